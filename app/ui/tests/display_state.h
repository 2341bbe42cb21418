#pragma once
// What a window test leaves on the virtual display besides its windows. The tests run beside a
// window manager, as users do (scripts/with-wm): it gives a new window the keyboard, stacks it
// and places it. A fresh display has the pointer in the middle of the screen, over the tests'
// windows; a test leaves the pointer where its last click was (beside the next test's windows,
// maybe). Without a manager (a test program run on a bare display by hand) nobody gives a new
// window the keyboard: the keyboard then follows the pointer, as on a fresh bare display, and a
// raised frame that is gone leaves it on the screen's root window, where a key pressed for a box
// of the next test would be lost.

namespace tarn::ui::test {

// Puts the pointer back in the middle of the screen and, on a display without a window manager,
// gives the keyboard back to it, as on a fresh display. False when the display could not be
// reached.
bool ResetDisplayFocus();

// Whether a window manager runs on the display (it has announced itself on the root window).
bool DisplayHasWindowManager();


}  // namespace tarn::ui::test
