#include "app/ui/tests/display_state.h"

#include <X11/Xlib.h>

namespace tarn::ui::test {
namespace {

// A connection of its own, kept for the program's life: the toolkit's is not touched.
Display* TheDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

}  // namespace

bool ResetDisplayFocus() {
  Display* display = TheDisplay();
  if (!display) return false;
  const int screen = DefaultScreen(display);
  XWarpPointer(display, 0, RootWindow(display, screen), 0, 0, 0, 0, DisplayWidth(display, screen) / 2,
               DisplayHeight(display, screen) / 2);
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  return true;
}

bool DisplayFocusFollowsPointer() {
  Display* display = TheDisplay();
  if (!display) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus == PointerRoot;
}

}  // namespace tarn::ui::test
