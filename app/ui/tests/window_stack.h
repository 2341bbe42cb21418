#pragma once
// What a window manager shows of the program's windows: the stacking order it keeps on the root
// window (_NET_CLIENT_LIST_STACKING, bottom first), the window it made active and whether one
// runs at all. The window tests that check stacking and focus run beside one (scripts/with-wm).
#include <functional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

class wxTopLevelWindow;
class wxWindow;

namespace tarn::ui {
class CHalvernPropertyGridControl;
}

namespace tarn::ui::test {

// The screen point of a property row's value cell, the row scrolled into view first; (0, 0)
// when the grid has no such row.
wxPoint ValueCellOnScreen(CHalvernPropertyGridControl* grid, const std::string& category, const std::string& caption);

// A window manager beside the test while it lives: the one that runs already, or openbox started
// for the test and ended with it (its name taken off the root window), so that the tests after it
// find the display as they did.
class WindowManagerBeside {
 public:
  WindowManagerBeside();
  ~WindowManagerBeside();
  WindowManagerBeside(const WindowManagerBeside&) = delete;
  WindowManagerBeside& operator=(const WindowManagerBeside&) = delete;
  // Whether a manager runs now.
  bool Runs() const;

 private:
  int pid_ = 0;  // the manager started here (0: none)
};
// The X window of a shown top-level window (0 before it has one).
unsigned long XWindowOf(wxTopLevelWindow* window);
// The manager's stacking order, bottom first.
std::vector<unsigned long> StackingOrder();
// The place of a window in the manager's stacking order (0 the bottom); -1 when it is not there.
int StackPlace(unsigned long window);
// The window the manager made active (0 when none).
unsigned long ActiveWindow();
// Whether a shown top-level window has the keyboard as the user sees it: the toolkit says it has
// the focus and, beside a window manager, the manager has made it the active window.
bool HoldsTheKeys(wxTopLevelWindow* window);
// Whether `upper` is stacked above `lower` and is the active window.
bool OnTopWithTheKeys(wxTopLevelWindow* upper, wxTopLevelWindow* lower);
// Whether the centre of `window` lies within `slack` pixels of the centre of `parent`.
bool CentredOn(wxTopLevelWindow* window, wxWindow* parent, int slack = 40);
// "x,y wxh" of a rectangle, for the messages of placement checks.
std::string RectText(const wxRect& r);
// Where a window the manager framed stands on the screen, its frame included (empty when the
// window is not there or not framed).
wxRect FramedRect(unsigned long window);
// The windows the manager keeps for the program running as `pid` (by the process each names),
// bottom first.
std::vector<unsigned long> ProgramWindows(int pid);
// The title a window shows (its UTF-8 name; empty when it has none).
std::string WindowTitle(unsigned long window);
// Starts a program (`args`, the first the program looked up on the path); its process id, -1 when
// it could not be started.
int StartProgram(const std::vector<std::string>& args);
// Ends a program started so (asked first, then killed when it has not ended in five seconds).
void EndProgram(int pid);
// Starts a program (`args`, the first the program looked up on the path), waits (up to thirty
// seconds) until a window titled `title` is shown and framed and has stayed put a moment, and
// answers where it stands, its frame included; the program is ended before the answer.
// A picture of the display as it is now (or of one window of it, by its X window), saved to
// `path`; not Ok when it could not be taken.
wxImage DisplayImage(const std::string& path, unsigned long window = 0);
wxRect ProgramWindowFrame(const std::vector<std::string>& args, const std::string& title);
// The same start and wait; `look` then runs with the window (its X window, where it stands with
// its frame) before the program is ended. Whether the window came.
bool WhileProgramWindowShown(const std::vector<std::string>& args, const std::string& title,
                             const std::function<void(unsigned long window, const wxRect& framed)>& look);

}  // namespace tarn::ui::test
