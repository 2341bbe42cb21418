#include "app/ui/tests/window_stack.h"

#include <algorithm>
#include <cstdlib>

#include <gtk/gtk.h>
#include <wx/toplevel.h>
// (Last: the X headers define names such as None and Status as macros.)
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tarn::ui::test {
namespace {

// The windows a root window property lists, in order.
std::vector<unsigned long> RootWindows(const char* property) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Atom atom = XInternAtom(display, property, True);
  std::vector<unsigned long> windows;
  if (atom == None) return windows;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 4096, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data) XFree(data);
  return windows;
}

}  // namespace

bool WindowManagerRuns() { return !RootWindows("_NET_SUPPORTING_WM_CHECK").empty(); }

unsigned long XWindowOf(wxTopLevelWindow* window) {
  auto* widget = static_cast<GtkWidget*>(window ? window->GetHandle() : nullptr);
  GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
  return gdk && GDK_IS_X11_WINDOW(gdk) ? GDK_WINDOW_XID(gdk) : 0;
}

std::vector<unsigned long> StackingOrder() { return RootWindows("_NET_CLIENT_LIST_STACKING"); }

int StackPlace(unsigned long window) {
  const std::vector<unsigned long> order = StackingOrder();
  const auto at = std::find(order.begin(), order.end(), window);
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

unsigned long ActiveWindow() {
  const std::vector<unsigned long> active = RootWindows("_NET_ACTIVE_WINDOW");
  return active.empty() ? 0 : active.front();
}

bool OnTopWithTheKeys(wxTopLevelWindow* upper, wxTopLevelWindow* lower) {
  const unsigned long up = XWindowOf(upper);
  const int above = StackPlace(up);
  return up != 0 && above >= 0 && above > StackPlace(XWindowOf(lower)) && ActiveWindow() == up;
}

bool CentredOn(wxTopLevelWindow* window, wxWindow* parent, int slack) {
  const wxRect a = window->GetScreenRect();
  const wxRect b = parent->GetScreenRect();
  return std::abs((a.x + a.width / 2) - (b.x + b.width / 2)) <= slack &&
         std::abs((a.y + a.height / 2) - (b.y + b.height / 2)) <= slack;
}

}  // namespace tarn::ui::test
