#pragma once
// A context menu as the user meets it, whoever made it (the program's own menus or the web
// engine's): a GTK menu on a popup window of this process. RightClickMenu right-clicks a point
// of a window through the display server, waits from a timer (which the menu's own loop runs
// too) until a menu is on the screen and has stayed where it is, notes where it stands and what
// it offers, and then clicks the entry asked for, or closes the menu with Escape.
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

class MenuProbe : public wxTimer {
 public:
  MenuProbe(MenuTrial& trial, std::string pick) : trial_(trial), pick_(std::move(pick)) {}
  ~MenuProbe() override { Stop(); }
  bool Done() const { return done_; }

  void Notify() override {
    ++ticks_;
    GtkWidget* menu = ShownPopupMenu();
    wxUIActionSimulator sim;
    switch (step_) {
      case Step::Await: {
        if (!menu) {
          // A loaded display may drop the menu before it is shown (the pointer grab failed):
          // the user clicks again.
          if (ticks_ % kClickAgainTicks == 0 && clicksAgain_ < 2) {
            ++clicksAgain_;
            sim.MouseClick(wxMOUSE_BTN_RIGHT);
          }
          if (ticks_ > kGiveUpTicks) Finish();
          return;
        }
        const wxRect rect = ScreenRectOf(gtk_widget_get_toplevel(menu));
        stable_ = rect == last_ ? stable_ + 1 : 0;
        last_ = rect;
        if (stable_ < kStableTicks) return;
        trial_.opened = true;
        trial_.at = rect;
        trial_.entries = EntriesOf(menu);
        for (const MenuEntry& e : trial_.entries) {
          if (pick_.empty() || e.label != pick_ || !e.enabled) continue;
          sim.MouseMove(e.screen.GetPosition() + wxPoint(e.screen.width / 2, e.screen.height / 2));
          trial_.picked = true;
          step_ = Step::Click;
          since_ = ticks_;
          return;
        }
        sim.Char(WXK_ESCAPE);
        step_ = Step::Close;
        since_ = ticks_;
        return;
      }
      case Step::Click:
        if (ticks_ - since_ < 3) return;
        sim.MouseClick();
        step_ = Step::Close;
        since_ = ticks_;
        return;
      case Step::Close:
        if (!menu) {
          trial_.closed = true;
          Finish();
        } else if (ticks_ - since_ == kGiveUpTicks / 2) {
          sim.Char(WXK_ESCAPE);
        } else if (ticks_ - since_ > kGiveUpTicks) {
          Finish();
        }
        return;
    }
  }

 private:
  enum class Step { Await, Click, Close };
  static constexpr int kStableTicks = 3;
  static constexpr int kClickAgainTicks = 60;
  static constexpr int kGiveUpTicks = 400;
  void Finish() {
    done_ = true;
    Stop();
  }

  MenuTrial& trial_;
  std::string pick_;
  Step step_ = Step::Await;
  wxRect last_;
  int stable_ = 0;
  int ticks_ = 0;
  int since_ = 0;
  int clicksAgain_ = 0;
  bool done_ = false;
};

// Right-clicks the client point `at` of `window` through the display server and clicks the
// menu's entry `pick` (the label without its mnemonic mark or trailing blanks; empty: none, the
// menu is closed with Escape).
inline MenuTrial RightClickMenu(wxWindow* window, const wxPoint& at, const std::string& pick) {
  MenuTrial trial;
  MoveTo(window, at);
  AwaitClickDue();
  trial.pointer = wxGetMousePosition();
  MenuProbe probe(trial, pick);
  probe.Start(50);
  wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
  NoteClick();
  for (int i = 0; i < 4000 && !probe.Done(); ++i) {
    Pump(1);
    wxMilliSleep(10);
  }
  Pump();
  return trial;
}

}  // namespace tarn::ui::test
