#pragma once
// Where the program's windows come up under a window manager: a dialog centred on the window it
// belongs to, on top of it and with the keyboard (also one shown while the main window is still
// coming up, which a manager that prevents focus stealing would otherwise put under the window
// that has the focus); a viewer window whole on the display.
#include <memory>

#include <wx/gdicmn.h>

class wxDialog;
class wxModalDialogHook;
class wxTopLevelWindow;
class wxWindow;

namespace tarn::ui {

// While the returned hook lives, every modal dialog of the program opens centred on its parent
// (the toolkit's message boxes and choosers place themselves) and, once it is on the screen,
// comes to the top with the keyboard: in the control the dialog gave the keys to as it was
// made, or else in its first field (FocusFirstField).
std::unique_ptr<wxModalDialogHook> PlaceDialogsOnTop();

// The control of a top-level window whose widget the toolkit gives (or, before the window is
// shown, is asked to give) the window's keys; null when none. Asked of the toolkit: while a popup
// menu is up (a dialog picked from one opens under it) the window's own record of the focus names
// the control that had the keys before the menu.
wxWindow* ToolkitKeysHolder(wxTopLevelWindow* window);

// Whether a window of a dialog is a field the user types or picks a value in: shown, enabled,
// taking the keys, and no button, tab strip, label or bare panel (a read-only text is no field).
bool IsDialogField(const wxWindow* window);
// The first field of a window's children in their tab order, looking into panels and pages
// (null when none).
wxWindow* FirstDialogField(wxWindow* parent);
// Puts the keys of a shown dialog in its first field, or on its default button where it has no
// field.
void FocusFirstField(wxDialog* dialog);

// Brings a shown top-level window to the top with the keyboard, as a click on it would; one not
// mapped yet gets there as it is mapped. Without a window manager nothing stacks windows, and
// nothing is done.
void PresentOnTop(wxTopLevelWindow* window);

// Whether a top-level window stands where the user sees it: shown, mapped and, under a window
// manager, framed by it (the manager has told the size of its frame). A dialog centred on a
// window that is not yet so is centred on where the window was asked to be, not where it is.
bool PlacedByManager(const wxTopLevelWindow* window);

// Follows a top-level window tick by tick until it is placed by the manager and has stood still
// for a number of ticks in a row: a manager may move or size a window again a while after it
// framed it, and the toolkit learns the size of the frame only after the window is framed.
class PlacedStillTracker {
 public:
  explicit PlacedStillTracker(int ticks) : ticks_(ticks) {}
  // One tick: `place` is where the window (or the part of it that matters) stands on the screen
  // now. Whether it has stood there, placed, for the ticks asked.
  bool Tick(const wxTopLevelWindow* window, const wxRect& place);
  // The same with the window's own place.
  bool Tick(const wxTopLevelWindow* window);

 private:
  int ticks_;
  wxRect last_;  // where it stood, placed, at the last tick (empty: not placed)
  int held_ = 0;  // ticks it has stood there since
};

// Makes a top-level window no larger than the work area of the display its parent is on (the
// first display without a parent) and centres it on the parent, wholly inside that area.
void FitOnScreenOverParent(wxTopLevelWindow* window);

// `wanted` made no larger than `area` and moved the least way that puts it wholly inside.
wxRect FitRectInside(const wxRect& wanted, const wxRect& area);

// The work area of the display that holds the middle of `rect` (the first display when none).
wxRect WorkAreaAround(const wxRect& rect);

}  // namespace tarn::ui
