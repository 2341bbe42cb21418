/*
 * Looks at the test display from outside the toolkit: window stacking, the active window, frame
 * extents and titles are read as X window properties, many of which exist only while a window
 * manager publishes them. The root window's lists feed the checks of who is on top and who has the
 * keys. A second group starts another program, waits until its window stands still, lets the
 * caller look at it and ends the program again. Window ids are plain numbers throughout, with 0
 * for no window.
 */
#include "app/ui/tests/window_stack.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/ui/tests/display_state.h"
#include "tools/ui/property_grid_control.h"
// (Last: the X headers define names such as None and Status as macros.)
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tarn::ui::test {
namespace {

// The 32-bit items of a window's property of the type `type` (none when it is not set).
std::vector<unsigned long> WindowItems(unsigned long window, const char* property, Atom type) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // With True the atom is only looked up, not created: None means no client has ever named this
  // property, so no window can carry it.
  const Atom atom = XInternAtom(display, property, True);
  std::vector<unsigned long> items;
  if (atom == None || window == 0) return items;
  Atom got = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // (A window of another program may be gone by now.)
  GdkDisplay* gdk = gdk_display_get_default();
  // Without the trap, an error for a window that has vanished would reach GDK's own handler, which
  // ends the whole test program.
  gdk_x11_display_error_trap_push(gdk);
  const int read = XGetWindowProperty(display, window, atom, 0, 4096, False, type, &got, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(gdk);
  if (read == Success && data && format == 32) {
    // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so a cast to a
    // 32-bit type would read wrong values.
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    items.assign(ids, ids + count);
  }
  if (data) XFree(data);
  return items;
}

// The windows a root window property lists, in order.
std::vector<unsigned long> RootWindows(const char* property) {
  return WindowItems(DefaultRootWindow(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())), property, XA_WINDOW);
}

}  // namespace

// Starts a manager only when the display has none. pid_ stays 0 if one was already there or the
// start failed, and the destructor then leaves everything alone.
WindowManagerBeside::WindowManagerBeside() {
  if (DisplayHasWindowManager()) return;
  char name[] = "openbox";
  char session[] = "--sm-disable";
  char* args[] = {name, session, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, name, nullptr, nullptr, args, environ) != 0) return;
  pid_ = pid;
  // Waits at most 200 times 25 ms, 5 seconds, and returns either way; Runs() tells whether a
  // manager came up.
  for (int i = 0; i < 200 && !DisplayHasWindowManager(); ++i) wxMilliSleep(25);
}

WindowManagerBeside::~WindowManagerBeside() {
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  // A manager that could not clean up leaves its name behind: the next test would take it for one.
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  if (const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True); check != None) {
    XDeleteProperty(display, DefaultRootWindow(display), check);
    // Waits until the server has carried out the deletion, so that a following check cannot still
    // see the old name.
    XSync(display, False);
  }
}

bool WindowManagerBeside::Runs() const { return DisplayHasWindowManager(); }

// Gives 0 for a null window, one that has no GDK window yet, and one that is not on an X11
// display.
unsigned long XWindowOf(wxTopLevelWindow* window) {
  auto* widget = static_cast<GtkWidget*>(window ? window->GetHandle() : nullptr);
  GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
  return gdk && GDK_IS_X11_WINDOW(gdk) ? GDK_WINDOW_XID(gdk) : 0;
}

std::vector<unsigned long> StackingOrder() { return RootWindows("_NET_CLIENT_LIST_STACKING"); }

// The list runs from bottom to top, so a larger place is nearer the top: in {A, B, C} window C has
// place 2. A window not listed gives -1.
int StackPlace(unsigned long window) {
  const std::vector<unsigned long> order = StackingOrder();
  const auto at = std::find(order.begin(), order.end(), window);
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

unsigned long ActiveWindow() {
  const std::vector<unsigned long> active = RootWindows("_NET_ACTIVE_WINDOW");
  return active.empty() ? 0 : active.front();
}

bool HoldsTheKeys(wxTopLevelWindow* window) {
  auto* widget = static_cast<GtkWidget*>(window ? window->GetHandle() : nullptr);
  if (!widget || !GTK_IS_WINDOW(widget) || !gtk_widget_get_mapped(widget) ||
      !gtk_window_has_toplevel_focus(GTK_WINDOW(widget)))
    return false;
  // Without a manager nobody keeps the active window property, so GTK's own focus state has to be
  // enough.
  return !DisplayHasWindowManager() || (XWindowOf(window) != 0 && ActiveWindow() == XWindowOf(window));
}

bool OnTopWithTheKeys(wxTopLevelWindow* upper, wxTopLevelWindow* lower) {
  const unsigned long up = XWindowOf(upper);
  const int above = StackPlace(up);
  // A lower window that is not listed counts as -1, so an upper window at place 0 still passes as
  // above it.
  return up != 0 && above >= 0 && above > StackPlace(XWindowOf(lower)) && ActiveWindow() == up;
}

bool CentredOn(wxTopLevelWindow* window, wxWindow* parent, int slack) {
  const wxRect a = window->GetScreenRect();
  const wxRect b = parent->GetScreenRect();
  return std::abs((a.x + a.width / 2) - (b.x + b.width / 2)) <= slack &&
         std::abs((a.y + a.height / 2) - (b.y + b.height / 2)) <= slack;
}

std::string RectText(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

wxRect FramedRect(unsigned long window) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Atom atom = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
  if (!display || window == 0 || atom == None) return {};
  long extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool framed = XGetWindowProperty(display, window, atom, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                                         &after, &data) == Success &&
                      data && format == 32 && count == 4;
  if (framed) std::copy_n(reinterpret_cast<const long*>(data), 4, extents);
  if (data) XFree(data);
  if (!framed) return {};
  XWindowAttributes attributes{};
  int x = 0, y = 0;
  Window child = 0;
  // The translation to root coordinates is needed because a manager usually puts the window inside
  // its frame, and the attributes' own x and y are relative to that parent.
  if (!XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    return {};
  // A client area at 105,130 of 400x300 with extents 5, 5, 30, 5 gives 100,100 410x335.
  return wxRect(x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
                attributes.width + static_cast<int>(extents[0] + extents[1]),
                attributes.height + static_cast<int>(extents[2] + extents[3]));
}

std::vector<unsigned long> ProgramWindows(int pid) {
  std::vector<unsigned long> windows;
  for (unsigned long window : StackingOrder()) {
    const std::vector<unsigned long> owner = WindowItems(window, "_NET_WM_PID", XA_CARDINAL);
    if (!owner.empty() && owner.front() == static_cast<unsigned long>(pid)) windows.push_back(window);
  }
  return windows;
}

std::string WindowTitle(unsigned long window) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Atom name = XInternAtom(display, "_NET_WM_NAME", True);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  if (window == 0 || name == None || utf8 == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  GdkDisplay* gdk = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk);
  const int read = XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(gdk);
  if (read == Success && data && format == 8)
    title.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return title;
}

// Returns the process id, which the caller must pass to EndProgram to have the child reaped, or
// -1. The words are copied because argv needs writable strings, and args must at least hold the
// program's name.
int StartProgram(const std::vector<std::string>& args) {
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void EndProgram(int pid) {
  // To kill(), 0 or a negative number means a process group or every reachable process, so such a
  // value must not get through.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // If the loop already reaped the child, this call returns -1 rather than 0, so SIGKILL is not
  // sent to an id that may belong to another process.
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
}

bool WhileProgramWindowShown(const std::vector<std::string>& args, const std::string& title,
                             const std::function<void(unsigned long window, const wxRect& framed)>& look) {
  // This process answers no selection request while it waits below: a clipboard or a primary
  // selection it still owns (an earlier test copied, or selected a page's text) would hold up the
  // started program as it asks what it could paste, and with it the keys sent to its window.
  for (GdkAtom selection : {GDK_SELECTION_CLIPBOARD, GDK_SELECTION_PRIMARY})
    gtk_clipboard_clear(gtk_clipboard_get(selection));
  // The clears may still wait in Xlib's buffer, and no event loop runs below to send them.
  gdk_display_flush(gdk_display_get_default());
  const int pid = StartProgram(args);
  if (pid < 0) return false;
  // The window's id, as xdotool finds it by its title.
  const auto find = [&title]() -> unsigned long {
    // xdotool reads the title as a regular expression; the anchors keep longer titles that merely
    // contain it from matching.
    const std::string command = "xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return 0;
    unsigned long id = 0;
    if (std::fscanf(out, "%lu", &id) != 1) id = 0;
    ::pclose(out);
    return id;
  };
  wxRect placed;
  unsigned long window = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int same = 0;
  while (std::chrono::steady_clock::now() < until && same < 4) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    window = find();
    const wxRect now = window ? FramedRect(window) : wxRect();
    // The first framed reading sets 0, and each equal one after it adds 1, so five equal readings
    // in a row are needed, about a second of rest. A move or a missing frame starts the count
    // again.
    same = !now.IsEmpty() && now == placed ? same + 1 : 0;
    placed = now;
  }
  // The window exists only during this call, as the program is ended right after it. If the 30
  // seconds ran out, look is not called.
  if (same >= 4 && look) look(window, placed);
  EndProgram(pid);
  return same >= 4;
}

// Window 0 captures the whole screen. The picture stays at path, and an image that is not IsOk()
// reports a failed capture.
wxImage DisplayImage(const std::string& path, unsigned long window) {
  const std::string command =
      "import -window " + (window ? std::to_string(window) : std::string("root")) + " '" + path + "'";
  if (std::system(command.c_str()) != 0) return {};
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  return wxImage(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

// The rectangle stays empty when the window never appeared or never came to rest.
wxRect ProgramWindowFrame(const std::vector<std::string>& args, const std::string& title) {
  wxRect placed;
  WhileProgramWindowShown(args, title, [&placed](unsigned long, const wxRect& framed) { placed = framed; });
  return placed;
}

wxPoint ValueCellOnScreen(CHalvernPropertyGridControl* grid, const std::string& category, const std::string& caption) {
  wxPropertyGrid* pg = grid->GetGrid();
  wxPGProperty* p = grid->FindRowProperty(category, caption);
  if (!p) return {};
  // Scrolling comes first, since the position computed below depends on the scroll offset.
  pg->EnsureVisible(p);
  const wxRect rect = pg->GetPropertyRect(p, p);
  // Takes a point 30 pixels right of the splitter, inside the value column, at half the row's
  // height.
  const wxPoint at = pg->CalcScrolledPosition(wxPoint(pg->GetSplitterPosition() + 30, rect.y + rect.height / 2));
  return pg->GetPanel()->ClientToScreen(at);
}

}  // namespace tarn::ui::test
