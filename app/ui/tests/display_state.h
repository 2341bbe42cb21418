#pragma once
// What a window test leaves on the virtual display besides its windows. There is no window
// manager: nobody gives a new window the keyboard, so a key goes where the display's input focus
// points. A fresh display has the pointer in the middle of the screen, over the tests' windows,
// and lets the keyboard follow it. A test leaves the pointer where its last click was (beside
// the next test's windows, maybe), and a raised frame takes the keyboard for itself and, once
// that frame is gone, leaves it on the screen's root window: a key pressed for a box of the next
// test is then lost.

namespace tarn::ui::test {

// Puts the pointer back in the middle of the screen and gives the keyboard back to it, as on a
// fresh display. False when the display could not be reached.
bool ResetDisplayFocus();

// Whether the keyboard follows the pointer (the focus is no single window).
bool DisplayFocusFollowsPointer();

}  // namespace tarn::ui::test
