#include "app/ui/tests/display_state.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/window.h>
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

// Whether the window has the property (of any type).
bool HasProperty(Display* display, Window window, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, atom, 0, 1, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data);
  if (data) XFree(data);
  return status == Success && type != None;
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
  return display && HasProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
}

bool DisplayFocusFollowsPointer() {
  Display* display = TheDisplay();
  if (!display) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus == PointerRoot;
}

bool PlacedOnScreen(wxWindow* window) {
  Display* display = TheDisplay();
  if (!display || !window || !window->IsShownOnScreen()) return false;
  wxWindow* top = wxGetTopLevelParent(window);
  GtkWidget* widget = top ? top->GetHandle() : nullptr;
  GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return false;
  const Window xid = GDK_WINDOW_XID(gdk);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, xid, &attributes) || attributes.map_state != IsViewable) return false;
  return !DisplayHasWindowManager() || HasProperty(display, xid, "_NET_FRAME_EXTENTS");
}

}  // namespace tarn::ui::test
