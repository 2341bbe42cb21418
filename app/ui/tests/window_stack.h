#pragma once
// What a window manager shows of the program's windows: the stacking order it keeps on the root
// window (_NET_CLIENT_LIST_STACKING, bottom first), the window it made active and whether one
// runs at all. The window tests that check stacking and focus run beside one (scripts/with-wm).
#include <vector>

class wxTopLevelWindow;
class wxWindow;

namespace tarn::ui::test {

// Whether a window manager runs on the display (it names itself on the root window).
bool WindowManagerRuns();
// The X window of a shown top-level window (0 before it has one).
unsigned long XWindowOf(wxTopLevelWindow* window);
// The manager's stacking order, bottom first.
std::vector<unsigned long> StackingOrder();
// The place of a window in the manager's stacking order (0 the bottom); -1 when it is not there.
int StackPlace(unsigned long window);
// The window the manager made active (0 when none).
unsigned long ActiveWindow();
// Whether `upper` is stacked above `lower` and is the active window.
bool OnTopWithTheKeys(wxTopLevelWindow* upper, wxTopLevelWindow* lower);
// Whether the centre of `window` lies within `slack` pixels of the centre of `parent`.
bool CentredOn(wxTopLevelWindow* window, wxWindow* parent, int slack = 40);

}  // namespace tarn::ui::test
