#include "app/ui/tests/display_state.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tarn::ui::test {
namespace {

// A connection of its own, kept for the program's life.
Display* TheDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

// An unmapped window of the toolkit's, to ask the display for its time.
GdkWindow* TimeWindow() {
  static GdkWindow* window = [] {
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 1;
    attributes.height = 1;
    attributes.event_mask = GDK_PROPERTY_CHANGE_MASK;
    return gdk_window_new(nullptr, &attributes, 0);
  }();
  return window;
}

}  // namespace

bool ResetDisplayFocus() {
  Display* display = TheDisplay();
  if (!display || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) return false;
  const int screen = DefaultScreen(display);
  XWarpPointer(display, 0, RootWindow(display, screen), 0, 0, 0, 0, DisplayWidth(display, screen) / 2,
               DisplayHeight(display, screen) / 2);
  // A window manager owns the keyboard's focus and gives it to each new window itself.
  if (!DisplayHasWindowManager()) XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  // The toolkit asks for the keyboard (a raised window) with the time of the user's last input,
  // and the display refuses a request older than its last change of focus, this reset included:
  // the program's last input is brought up to now, as if the user had just acted.
  GdkWindow* window = TimeWindow();
  gdk_x11_window_set_user_time(window, gdk_x11_get_server_time(window));
  return true;
}

bool DisplayHasWindowManager() {
  Display* display = TheDisplay();
  if (!display) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  const bool announced = status == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return announced;
}

}  // namespace tarn::ui::test
