#pragma once
// Docking panes of the main window on wxAUI: the pane window every pane is built on
// (COurControlBarClient), the bar that hosts one pane and saves and restores its place under
// "Panes" (COurControlBar), and the restore queue that docks the bars at start.
#include <string>

#include <wx/panel.h>

class wxDC;
class wxPaintEvent;

#include "common/pane_layout.h"

class wxAuiManager;
class wxFrame;
struct wxAuiPaneInfo;

namespace tarn {

class COurControlBar;

// The window of one pane. LayoutControl places child controls in a toolbar row, a left
// column or over the whole pane.
class COurControlBarClient : public wxPanel {
 public:
  COurControlBarClient() = default;
  bool CreatePane(wxWindow* parent, int id);

  // Modes in place of a control: 0 start a toolbar row of `height` (30 when 0), 1 or 2 advance
  // the cursor by the mode value, 3 start a left column of `width` (100 when 0), 4 reset.
  int LayoutControl(int mode, int width, int height);
  int LayoutControl(wxWindow* control, int width, int height);

  void SetBar(COurControlBar* bar) { bar_ = bar; }
  COurControlBar* GetBar() const { return bar_; }
  bool HasPaneFocus() const;
  // Takes the pane background of the active theme (the system's without one).
  void ApplyThemeBackground();
  // The pane's background as drawn: the theme's pane colour in a gradient from its light
  // colour down the toolbar row (or from the left across a left column), the rest of the pane
  // on the window colour in a shadow-coloured frame.
  void PaintBackground(wxDC& dc);

  // The pane's "Properties" item: menu text (empty when the pane has none).
  virtual std::string GetPropertiesItem(bool run) { (void)run; return {}; }

 private:
  void OnPaint(wxPaintEvent& event);

  int cursor_ = 5;
  int mode_value_ = 30;
  COurControlBar* bar_ = nullptr;
};

// One docking bar: an AUI pane around a COurControlBarClient.
class COurControlBar {
 public:
  COurControlBar() = default;
  COurControlBar(const COurControlBar&) = delete;
  COurControlBar& operator=(const COurControlBar&) = delete;

  // Adds the pane to the manager of `dockSite` with the caption `name`; 0 or -1.
  int CreateBar(wxFrame* dockSite, wxAuiManager* manager, const std::string& name, int id,
                COurControlBarClient* client);
  // 1 = the bar has a close button, 2 = no auto-hide button; before CreateBar.
  void AddBarFlags(unsigned flags) { flags_ |= flags; }

  bool IsCreated() const { return client_ != nullptr && manager_ != nullptr; }
  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }
  COurControlBarClient* GetClient() const { return client_; }

  void ShowBar(bool show);
  bool IsBarVisible() const;

  void SaveLayout();
  void QueueRestore(PaneSide side, bool useDefault, int row);
  void DockBar(PaneSide side, bool useDefault, int row);

  PaneSize GetBarSize() const;
  int GetDockRow() const;      // 1-based; 0 when floating
  int GetTabPosition() const;  // 1-based position in a shared dock row; 0 when alone
  PaneSide GetSide() const;    // kDockFloat when floating

 private:
  wxAuiPaneInfo* Pane() const;
  std::string Read(const char* value, const char* def) const;

  std::string name_;
  int id_ = 0;
  unsigned flags_ = 0;
  wxFrame* dock_site_ = nullptr;
  wxAuiManager* manager_ = nullptr;
  COurControlBarClient* client_ = nullptr;
};

// Opens the layout key below the application key ("Panes").
void OpenPaneLayoutKey(const std::string& subkey);
// The same, then empties the restore queue and the dock slots.
void BeginPaneLayoutRestore(const std::string& subkey);
// Places every queued bar (rows 1-5, tab positions 0-19, queue order) and updates the manager.
void DockQueuedBars();

}  // namespace tarn
