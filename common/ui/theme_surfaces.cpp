#include "common/ui/theme_surfaces.h"

#include <string>

#include <gtk/gtk.h>

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>
#include <wx/aui/tabart.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "common/ui/small_controls.h"

namespace tarn {

namespace {

bool Themed() { return GetActiveThemePalette() != nullptr; }

// The theme's colour, or the system's (none set) without a theme.
wxColour Surface(int id) { return Themed() ? ThemeColour(id) : wxNullColour; }

void Paint(wxWindow* window, bool withText) {
  window->SetBackgroundColour(Surface(kThemeLight));
  if (withText) window->SetForegroundColour(Surface(kThemeText));
  window->Refresh();
}

// The docked panes' frames, sashes and captions: the active pane's caption in the theme's hot
// colours, the others in its fill.
void ThemeDocking(wxAuiManager* manager) {
  wxAuiDockArt* art = manager ? manager->GetArtProvider() : nullptr;
  if (!art) return;
  art->UpdateColoursFromSystem();
  if (Themed()) {
    const wxColour light = ThemeColour(kThemeLight), fill = ThemeColour(kThemeFill), hot = ThemeColour(kThemeHotFill);
    art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, light);
    art->SetColour(wxAUI_DOCKART_SASH_COLOUR, light);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, fill);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, LightenedHalf(fill));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, ThemeColour(kThemeText));
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, hot);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, LightenedHalf(hot));
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, ThemeColour(kThemeHotText));
  }
}

// A tab strip on the theme's fill, its selected tab lighter (the strip's tabs are drawn with the
// system's text colour, which both keep readable).
void ThemeTabColours(wxAuiTabArt* art) {
  if (!art) return;
  art->UpdateColoursFromSystem();
  if (!Themed()) return;
  art->SetColour(ThemeColour(kThemeFill));
  art->SetActiveColour(LightenedHalf(ThemeColour(kThemeFill)));
}

// The notebook's own tab art (that of strips made later) and each strip's; where no page is,
// the notebook shows the theme's colour.
void ThemeTabs(wxAuiNotebook* tabs) {
  Paint(tabs, false);
  ThemeTabColours(tabs->GetArtProvider());
  for (wxWindow* child : tabs->GetChildren())
    if (auto* strip = dynamic_cast<wxAuiTabCtrl*>(child)) ThemeTabColours(strip->GetArtProvider());
  tabs->Refresh();
}

std::string CssColour(const wxColour& c) { return c.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }

// The toolkit draws a tool bar and a menu bar with its own theme's images over any colour the
// window sets: a style of the bar's own puts the theme's colours in their place (and is emptied
// without a theme).
void PaintBarWidget(GtkWidget* widget, bool withText) {
  static const char* const kStyleKey = "tarn-theme-style";
  auto* style = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget), kStyleKey));
  if (!style) {
    style = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(widget), kStyleKey, style, g_object_unref);
  }
  std::string css;
  if (Themed()) {
    css = "* { background-image: none; background-color: " + CssColour(ThemeColour(kThemeLight)) + ";";
    if (withText) css += " color: " + CssColour(ThemeColour(kThemeText)) + ";";
    css += " }";
  }
  gtk_css_provider_load_from_data(style, css.c_str(), -1, nullptr);
}

// The bar's widget, and the toolkit's bar inside it where the window wraps one.
void PaintBar(wxWindow* bar, bool withText) {
  GtkWidget* widget = bar ? static_cast<GtkWidget*>(bar->GetHandle()) : nullptr;
  if (!widget) return;
  PaintBarWidget(widget, withText);
  if (GTK_IS_BIN(widget))
    if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(widget))) PaintBarWidget(inner, withText);
  bar->Refresh();
}

void ThemeBars(wxFrame* frame) {
  if (wxStatusBar* status = frame->GetStatusBar()) Paint(status, true);
  PaintBar(frame->GetToolBar(), false);
  PaintBar(frame->GetMenuBar(), true);
}

// A dialog's surfaces below `window`: panels and page books take the theme's colours, group
// boxes and labels its text as well; what the user types into or clicks keeps its own.
void ThemeDialogChildren(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (dynamic_cast<wxTopLevelWindow*>(child)) continue;
    if (dynamic_cast<wxStaticBox*>(child) || dynamic_cast<wxStaticText*>(child) ||
        dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child)) {
      Paint(child, true);
    } else if (dynamic_cast<wxBookCtrlBase*>(child) || dynamic_cast<wxPanel*>(child)) {
      Paint(child, true);
      ThemeDialogChildren(child);
    }
  }
}

}  // namespace

void ThemeWindowSurfaces(wxFrame* frame) {
  if (!frame) return;
  ThemeBars(frame);
  for (wxWindow* child : frame->GetChildren())
    if (auto* tabs = dynamic_cast<wxAuiNotebook*>(child)) ThemeTabs(tabs);
  ThemeDocking(wxAuiManager::GetManager(frame));
  frame->Refresh();
}

void ThemeDialogSurfaces(wxWindow* dialog) {
  if (!dialog) return;
  Paint(dialog, true);
  ThemeDialogChildren(dialog);
}

}  // namespace tarn
