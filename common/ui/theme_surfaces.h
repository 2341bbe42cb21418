#pragma once
// The surfaces a theme recolours besides the program's own controls: a main window's bars (menu
// bar, tool bar, status bar), the frames, captions and sashes of its docked panes and its tab
// strips; and a themed dialog's own surfaces (the dialog, its pages and page tabs, its group
// boxes and the labels of its fields and boxes). Entry fields, lists and buttons keep the
// system's colours. Without a theme each surface goes back to the system's colours.
class wxFrame;
class wxWindow;

namespace tarn {

// The colours of the active theme for a main window's bars, panes and tab strips.
void ThemeWindowSurfaces(wxFrame* frame);
// The colours of the active theme for a dialog and the surfaces inside it.
void ThemeDialogSurfaces(wxWindow* dialog);

}  // namespace tarn
