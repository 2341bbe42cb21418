#include "common/ui/dialog_placement.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <wx/anybutton.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "common/control_logic.h"
#include "common/ui/small_controls.h"

namespace tarn::ui {
namespace {

// Whether a window manager stacks the windows and hands out the keyboard.
bool ManagerStacksWindows(GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(window))
    return gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(window),
                                               gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
#endif
  return true;
}

// Asks the manager to raise and focus the window, with the present time as the time of the
// request: a request older than the last input would be refused as focus stealing.
void PresentNow(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !ManagerStacksWindows(window)) return;
  guint32 now = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(window)) now = gdk_x11_get_server_time(window);
#endif
  gtk_window_present_with_time(GTK_WINDOW(widget), now);
}

gboolean OnMapped(GtkWidget* widget, GdkEvent*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnMapped), nullptr);
  PresentNow(widget);
  return FALSE;
}

// The toolkit's own dialogs, which place themselves over their parent.
bool IsToolkitDialog(const wxDialog* dialog) {
  return dynamic_cast<const wxMessageDialogBase*>(dialog) || dynamic_cast<const wxFileDialogBase*>(dialog) ||
         dynamic_cast<const wxDirDialogBase*>(dialog);
}

// A chooser comes up as large as the toolkit remembers or likes it and where the manager puts it
// (larger than the main window, at the screen's corner): once shown, it is made no larger than
// the window it belongs to and centred on it.
constexpr int kChooserMargin = 48;  // pixels left free of the main window on each side
void FitChooserOverParent(wxDialog* dialog, wxWindow* parent) {
  auto* widget = static_cast<GtkWidget*>(dialog->GetHandle());
  if (!widget || !GTK_IS_WINDOW(widget) || !parent || !parent->IsShown()) return;
  gint width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  // (with room for the manager's frame around it)
  const wxRect over = parent->GetScreenRect().Deflate(kChooserMargin);
  const wxRect fitted = FitRectInside(
      wxRect(wxPoint(over.x + (over.width - width) / 2, over.y + (over.height - height) / 2), wxSize(width, height)),
      over);
  gtk_window_resize(GTK_WINDOW(widget), fitted.width, fitted.height);
  gtk_window_move(GTK_WINDOW(widget), fitted.x, fitted.y);
}

// The program's own buttons and links, drawn by it: they act, they hold no value.
bool IsDefaultButtonLike(const wxWindow* window) {
  return dynamic_cast<const COurButton*>(window) || dynamic_cast<const CHyperLink*>(window) ||
         dynamic_cast<const COurStatic*>(window);
}

// The innermost control of `window` whose widget is, or holds, the toolkit's `focus`; null when
// none (ToolkitKeysHolder).
wxWindow* KeysHolder(wxWindow* window, GtkWidget* focus) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    auto* handle = static_cast<GtkWidget*>(child->GetHandle());
    if (!handle || (focus != handle && !gtk_widget_is_ancestor(focus, handle))) continue;
    wxWindow* inner = KeysHolder(child, focus);
    return inner ? inner : child;
  }
  return nullptr;
}

// Puts the keys of a dialog that holds them on no field of its own back in `chosen` (the
// control it gave them to as it was made), or else in its first field.
void KeysBackInField(wxDialog* dialog, wxWindow* chosen) {
  wxWindow* holder = ToolkitKeysHolder(dialog);
  if (IsDialogField(holder) || (holder && holder == chosen)) return;
  if (chosen && chosen->IsShownOnScreen() && chosen->IsEnabled())
    chosen->SetFocus();
  else
    FocusFirstField(dialog);
}

// Presses a dialog's default button, as a click on it would; false when it has none enabled.
bool PressDefaultButton(wxDialog* dialog) {
  wxWindow* button = dialog->GetDefaultItem();
  if (!button) button = dialog->FindWindow(dialog->GetAffirmativeId());
  if (!dynamic_cast<wxAnyButton*>(button) || !button->IsEnabled()) return false;
  wxCommandEvent pressed(wxEVT_BUTTON, button->GetId());
  pressed.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(pressed);
  return true;
}

// The keys of a dialog's drop-down as a field takes them (the toolkit would open the list on
// Return and let letters pass): letters and digits typed within a second of each other pick the
// first entry that starts with them, as a pick from the list would, and Return presses the
// dialog's default button. The open list keeps its own keys (Return there picks and closes it).
struct ChoiceKeys {
  wxChoice* choice;
  TypeAhead typed;
};

gboolean OnChoiceKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* keys = static_cast<ChoiceKeys*>(data);
  wxChoice* choice = keys->choice;
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) return FALSE;
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(choice));
    return dialog && PressDefaultButton(dialog);
  }
  const gunichar typed = gdk_keyval_to_unicode(event->keyval);
  if (typed == 0 || typed > 127 || !g_ascii_isalnum(static_cast<gchar>(typed))) return FALSE;
  std::vector<std::string> entries;
  for (unsigned i = 0; i < choice->GetCount(); ++i) entries.push_back(choice->GetString(i).utf8_string());
  const int hit = keys->typed.OnKey(static_cast<int>(typed), static_cast<std::int64_t>(std::time(nullptr)), entries);
  if (hit >= 0 && hit != choice->GetSelection()) {
    choice->SetSelection(hit);
    wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
    picked.SetEventObject(choice);
    picked.SetInt(hit);
    picked.SetString(choice->GetString(static_cast<unsigned>(hit)));
    choice->ProcessWindowEvent(picked);
  }
  return TRUE;  // a drop-down takes every letter, one that matches nothing changes nothing
}

void ForgetChoiceKeys(gpointer data, GClosure*) { delete static_cast<ChoiceKeys*>(data); }

// The buttons among a widget's children, internal ones included (a drop-down holds its button in
// a box of its own).
void CollectButtons(GtkWidget* widget, gpointer data) {
  if (GTK_IS_BUTTON(widget))
    static_cast<std::vector<GtkWidget*>*>(data)->push_back(widget);
  else if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), CollectButtons, data);
}

// Gives every drop-down of the window and its children the keys of a field, once.
void ChoicesTakeKeysAsFields(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    // (a combo box is a choice with a text entry, which holds the keys itself)
    if (auto* choice = dynamic_cast<wxChoice*>(child); choice && !dynamic_cast<wxTextEntry*>(child)) {
      auto* combo = static_cast<GtkWidget*>(choice->GetHandle());
      if (!combo || !GTK_IS_CONTAINER(combo) || g_object_get_data(G_OBJECT(combo), "tarn-choice-keys")) continue;
      g_object_set_data(G_OBJECT(combo), "tarn-choice-keys", combo);
      // (the key goes to the button the drop-down holds inside, which opens the list)
      std::vector<GtkWidget*> buttons;
      gtk_container_forall(GTK_CONTAINER(combo), CollectButtons, &buttons);
      for (GtkWidget* button : buttons)
        g_signal_connect_data(button, "key-press-event", G_CALLBACK(OnChoiceKey), new ChoiceKeys{choice, {}},
                              ForgetChoiceKeys, GConnectFlags(0));
      continue;
    }
    ChoicesTakeKeysAsFields(child);
  }
}

class CDialogsOnTop : public wxModalDialogHook {
 public:
  CDialogsOnTop() { Register(); }
  ~CDialogsOnTop() override { Unregister(); }
  CDialogsOnTop(const CDialogsOnTop&) = delete;
  CDialogsOnTop& operator=(const CDialogsOnTop&) = delete;

 protected:
  int Enter(wxDialog* dialog) override {
    const bool ours = !IsToolkitDialog(dialog);
    wxWindow* parent = dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
    if (ours && parent && parent->IsShown()) FitOnScreenOverParent(dialog);
    if (ours) ChoicesTakeKeysAsFields(dialog);
    // A control the dialog gave the keys to as it was made keeps them (until the dialog is
    // shown, the toolkit names the control asked for as the one with the keys); otherwise the
    // toolkit's own pick as the dialog shows (a tab strip, a read-only text, or none) gives way to
    // the first field.
    wxWindow* asked = wxWindow::FindFocus();
    wxWindow* holder = ToolkitKeysHolder(dialog);
    if (!holder && asked && asked != dialog && wxGetTopLevelParent(asked) == dialog) holder = asked;
    // (A button holds them where the toolkit made it the default: the first field, if any, comes
    // before it.)
    if (dynamic_cast<wxAnyButton*>(holder)) holder = nullptr;
    const bool chosen = holder != nullptr;
    // Once its loop runs the dialog is shown (a toolkit dialog has its window only then).
    const bool chooser = dynamic_cast<wxFileDialogBase*>(dialog) || dynamic_cast<wxDirDialogBase*>(dialog);
    dialog->CallAfter([dialog, ours, chosen, chooser, parent] {
      if (ours && !chosen) FocusFirstField(dialog);
      if (chooser) FitChooserOverParent(dialog, parent);
      PresentOnTop(dialog);
    });
    // The toolkit may hand the keys to the default button as the manager activates the dialog
    // (also away from a control the dialog chose): once active, and again once the activation
    // is over, a dialog whose keys are on no field of its own has them put back in the control
    // it chose, or else in its first field.
    if (ours) {
      auto done = std::make_shared<bool>(false);
      wxWeakRef<wxWindow> choice(holder);
      dialog->Bind(wxEVT_ACTIVATE, [dialog, done, choice](wxActivateEvent& event) {
        event.Skip();
        if (*done || !event.GetActive()) return;
        *done = true;
        KeysBackInField(dialog, choice);
        dialog->CallAfter([dialog, choice] { KeysBackInField(dialog, choice); });
      });
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

}  // namespace

wxWindow* ToolkitKeysHolder(wxTopLevelWindow* window) {
  auto* widget = static_cast<GtkWidget*>(window ? window->GetHandle() : nullptr);
  GtkWidget* focus = widget && GTK_IS_WINDOW(widget) ? gtk_window_get_focus(GTK_WINDOW(widget)) : nullptr;
  return focus ? KeysHolder(window, focus) : nullptr;
}

bool IsDialogField(const wxWindow* window) {
  if (!window || !window->IsShownOnScreen() || !window->IsEnabled() || !window->AcceptsFocusFromKeyboard()) return false;
  if (const auto* entry = dynamic_cast<const wxTextEntry*>(window)) return entry->IsEditable() || dynamic_cast<const wxItemContainer*>(window);
  // Buttons act, tabs only choose a page, labels and bare panels hold fields: none is a field.
  return !dynamic_cast<const wxAnyButton*>(window) && !dynamic_cast<const wxBookCtrlBase*>(window) &&
         !dynamic_cast<const wxStaticText*>(window) && !dynamic_cast<const wxPanel*>(window) &&
         !IsDefaultButtonLike(window);
}

wxWindow* FirstDialogField(wxWindow* parent) {
  for (wxWindow* child : parent->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShownOnScreen()) continue;
    if (IsDialogField(child)) return child;
    if (wxWindow* inner = FirstDialogField(child)) return inner;
  }
  return nullptr;
}

void FocusFirstField(wxDialog* dialog) {
  wxWindow* target = FirstDialogField(dialog);
  if (!target) target = dialog->GetDefaultItem();
  if (!target) target = dialog->FindWindow(dialog->GetAffirmativeId());
  if (target && target->IsShownOnScreen() && target->IsEnabled()) target->SetFocus();
}

std::unique_ptr<wxModalDialogHook> PlaceDialogsOnTop() { return std::make_unique<CDialogsOnTop>(); }

void PresentOnTop(wxTopLevelWindow* window) {
  auto* widget = static_cast<GtkWidget*>(window ? window->GetHandle() : nullptr);
  if (!widget || !GTK_IS_WINDOW(widget)) return;
  // A window the manager has not taken yet would not be known to it: it is presented as it is
  // mapped, which the manager does once it has taken it.
  if (!gtk_widget_get_mapped(widget)) {
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnMapped), nullptr);
    g_signal_connect(widget, "map-event", G_CALLBACK(OnMapped), nullptr);
    return;
  }
  PresentNow(widget);
}

bool PlacedByManager(const wxTopLevelWindow* window) {
  auto* widget = static_cast<GtkWidget*>(window ? window->GetHandle() : nullptr);
  GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!gdk || !gtk_widget_get_mapped(widget) || !gdk_window_is_viewable(gdk)) return false;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(gdk) && ManagerStacksWindows(gdk)) {
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    const bool framed = gdk_property_get(gdk, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"), GDK_NONE, 0, 16,
                                         FALSE, &type, &format, &length, &data) &&
                        data && length > 0;
    g_free(data);
    return framed;
  }
#endif
  return true;
}

bool PlacedStillTracker::Tick(const wxTopLevelWindow* window, const wxRect& place) {
  const wxRect now = PlacedByManager(window) ? place : wxRect();
  held_ = !now.IsEmpty() && now == last_ ? held_ + 1 : 0;
  last_ = now;
  return held_ >= ticks_;
}

bool PlacedStillTracker::Tick(const wxTopLevelWindow* window) {
  return Tick(window, window ? window->GetScreenRect() : wxRect());
}

void FitOnScreenOverParent(wxTopLevelWindow* window) {
  wxWindow* parent = window->GetParent() ? wxGetTopLevelParent(window->GetParent()) : nullptr;
  const int index = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  const wxSize size = window->GetSize();
  const wxRect over = parent ? parent->GetScreenRect() : area;
  window->SetSize(FitRectInside(wxRect(wxPoint(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2), size), area));
}

wxRect FitRectInside(const wxRect& wanted, const wxRect& area) {
  wxSize size = wanted.GetSize();
  size.x = std::min(size.x, area.width);
  size.y = std::min(size.y, area.height);
  wxPoint at = wanted.GetPosition();
  at.x = std::clamp(at.x, area.x, area.GetRight() + 1 - size.x);
  at.y = std::clamp(at.y, area.y, area.GetBottom() + 1 - size.y);
  return wxRect(at, size);
}

wxRect WorkAreaAround(const wxRect& rect) {
  const int index = wxDisplay::GetFromPoint(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

}  // namespace tarn::ui
