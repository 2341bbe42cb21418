#pragma once
// A context menu of the program as the user meets it: RightClickMenu right-clicks a point of a
// window through the display server, and once the menu is up notes where it stands on the screen
// and what it offers, then picks the entry asked for with the keys, or closes it with Escape.
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"

namespace tarn::ui::test {

struct MenuEntry {
  std::string label;  // without its mnemonic mark
  bool enabled = false;
  wxRect screen;      // where it stands
};

// The menu on the screen (a mapped GTK menu on a popup window of this process), or null.
inline GtkWidget* ShownPopupMenu() {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l && !found; l = l->next) {
    GtkWindow* window = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(window) != GTK_WINDOW_POPUP || !gtk_widget_get_mapped(GTK_WIDGET(window))) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(child)) found = child;
  }
  g_list_free(all);
  return found;
}

// The screen rectangle of a widget.
inline wxRect ScreenRectOf(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GdkWindow* window = gtk_widget_get_window(top);
  int x = 0, y = 0, dx = 0, dy = 0;
  if (window) gdk_window_get_origin(window, &x, &y);
  gtk_widget_translate_coordinates(widget, top, 0, 0, &dx, &dy);
  return wxRect(x + dx, y + dy, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
}

inline std::vector<MenuEntry> EntriesOf(GtkWidget* menu) {
  std::vector<MenuEntry> entries;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* item = GTK_WIDGET(l->data);
    if (!GTK_IS_MENU_ITEM(item) || GTK_IS_SEPARATOR_MENU_ITEM(item) || !gtk_widget_get_visible(item)) continue;
    const gchar* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    std::string label;
    for (const char* c = text ? text : ""; *c; ++c)
      if (*c != '_') label += *c;
    while (!label.empty() && (label.back() == ' ' || label.back() == '\t')) label.pop_back();
    entries.push_back({label, gtk_widget_is_sensitive(item) != 0, ScreenRectOf(item)});
  }
  g_list_free(children);
  return entries;
}

// What a right-click brought.
struct MenuTrial {
  bool opened = false;       // a menu came on the screen
  bool closed = false;       // and went again
  bool picked = false;       // the entry asked for was there, enabled, and clicked
  bool again = false;        // a second menu came as the first closed (closed with Escape)
  wxPoint pointer;           // where the right-click was, on the screen
  wxRect at;                 // where the menu stood
  std::vector<MenuEntry> entries;
  // Whether the menu opened at the pointer: the pointer at its edge or inside it.
  bool AtPointer() const {
    wxRect around = at;
    return opened && around.Inflate(12).Contains(pointer);
  }
  bool Offers(const std::string& label, bool enabled) const {
    for (const MenuEntry& e : entries)
      if (e.label == label) return e.enabled == enabled;
    return false;
  }
  std::string Describe() const {
    std::string text;
    for (const MenuEntry& e : entries) text += "[" + e.label + (e.enabled ? "" : " (off)") + "] ";
    return text;
  }
};

// Right-clicks the client point `at` of `window` through the display server and clicks the
// menu's entry `pick` (the label without its mnemonic mark or trailing blanks; empty: none, the
// menu is closed with Escape).
inline MenuTrial RightClickMenu(wxWindow* window, const wxPoint& at, const std::string& pick) {
  MenuTrial trial;
  MoveTo(window, at);
  AwaitClickDue();
  trial.pointer = wxGetMousePosition();
  {
    PickFromNextPopup menu(MenuLabel{pick});
    // A menu that comes again once the first has closed runs its loop inside the wait below:
    // it is closed from there, so that the test fails instead of waiting in it.
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!menu.Closed() || trial.again || !ShownPopupMenu()) return;
      trial.again = true;
      wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    watch.Start(100);
    wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
    NoteClick();
    trial.closed = menu.Wait();
    trial.opened = menu.Opened();
    trial.at = menu.ShownAt();
    for (std::string label : menu.Shown()) {
      const bool off = label.size() > 6 && label.compare(label.size() - 6, 6, " (off)") == 0;
      if (off) label.resize(label.size() - 6);
      while (!label.empty() && (label.back() == ' ' || label.back() == '\t')) label.pop_back();
      trial.entries.push_back({label, !off, wxRect()});
      if (!off && label == pick) trial.picked = true;
    }
  }
  Settle(10);
  return trial;
}

// The same for a web page, whose menu is the web engine's own (a menu of the toolkit underneath,
// which tells the window's handlers nothing): once it is on the screen it is read, and the entry
// `pick` chosen with the keys (Escape when it has none such enabled); a menu still up ten
// seconds after the keys is closed with Escape and counted as not closed.
inline MenuTrial RightClickPageMenu(wxWindow* window, const wxPoint& at, const std::string& pick) {
  MenuTrial trial;
  MoveTo(window, at);
  AwaitClickDue();
  trial.pointer = wxGetMousePosition();
  wxUIActionSimulator sim;
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  NoteClick();
  GtkWidget* menu = nullptr;
  const auto onScreen = [&menu] {
    menu = ShownPopupMenu();
    GdkWindow* drawn = menu ? gtk_widget_get_window(gtk_widget_get_toplevel(menu)) : nullptr;
    return drawn && gdk_window_is_visible(drawn);
  };
  trial.opened = WaitFor(onScreen, 3000);
  if (!trial.opened) return trial;
  Settle(20);  // the menu takes the keys a moment after it maps
  if (!onScreen()) return trial;
  trial.entries = EntriesOf(menu);
  trial.at = ScreenRectOf(gtk_widget_get_toplevel(menu));
  int downs = 0;
  for (const MenuEntry& entry : trial.entries) {
    if (!entry.enabled || trial.picked) continue;
    ++downs;
    trial.picked = entry.label == pick;
  }
  for (int i = 0; trial.picked && i < downs; ++i) sim.Char(WXK_DOWN);
  sim.Char(trial.picked ? WXK_RETURN : WXK_ESCAPE);
  trial.closed = WaitFor([] { return ShownPopupMenu() == nullptr; }, 1000);
  if (!trial.closed) sim.Char(WXK_ESCAPE);
  Settle(10);
  return trial;
}

}  // namespace tarn::ui::test
