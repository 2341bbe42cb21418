#pragma once
// The saved layout of the docking panes, without any window: the texts stored under "Panes"
// (values "Visibility", "Dockstate", "TabPosition", "SizeX", "SizeY", "PosX", "PosY") and the
// placement rules that turn them back into a side, a dock row and a size.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// Side ids of the dock sites.
enum PaneSide : int {
  kDockTop = 59419,
  kDockLeft = 59420,
  kDockRight = 59421,
  kDockBottom = 59422,
  kDockFloat = 59423,
};

inline constexpr const char* kPanesKey = "Panes";
inline constexpr int kMaxQueuedPanes = 20;
inline constexpr int kPaneDefaultSize = 300;
inline constexpr int kPaneDefaultPos = 100;

// "top%d", "bottom%d", "left%d" or "right%d" with the row (raised to 1 when below 1).
std::string FormatDockState(PaneSide side, int row);
// "float" for a pane floating alone, "float%d" for floating tabbed group n.
std::string FormatFloatState(int group);

// What a saved "Dockstate" text says, for placing one pane.
struct PaneDockDecision {
  PaneSide side = kDockBottom;
  int row = 1;        // dock row 1-5 (docked panes)
  int group = 0;      // floating group 1-5; 0 = floating alone (floating panes)
  std::string key;    // the key below "Panes" that holds the row's or group's size
};
// Decides side, row and group from the saved text `state` ("?" = nothing saved), the caller's
// side id, the use-default flag and the row asked for.
PaneDockDecision DecidePaneDock(std::string_view state, PaneSide side, bool useDefault, int row);

// The row a pane is queued in: the last character of `state` when it is a digit 1-5 and the
// use-default flag is clear, else `row`; a row outside 1-5 becomes 1. False for an empty state
// text (nothing to read a row from).
bool QueueRowOf(std::string_view state, bool useDefault, int row, int* out);

// The order in which queued panes are placed: by row 1-5, then tab position 0-19, then queue
// order. Entries with a tab position outside 0-19 are left out.
struct QueuedPane {
  int row = 1;
  int tabPosition = 0;
};
std::vector<std::size_t> PanePlacementOrder(const std::vector<QueuedPane>& queue);

// The size written for a docked row: docked at the top or bottom, a height of 0 or above half
// the dock site's client height is stored as a third of it; at the left or right the same for
// the width.
struct PaneSize {
  int cx = 0;
  int cy = 0;
};
PaneSize RowSizeToSave(PaneSide side, PaneSize size, PaneSize client);

// The three sizes a placed pane receives from the stored row size (x, y).
struct PaneSizes {
  PaneSize horz;   // docked at the top or bottom
  PaneSize vert;   // docked at the left or right
  PaneSize floating;
};
PaneSizes PaneSizesFor(PaneSide side, bool inFloatingGroup, int x, int y);

// Whether a "Visibility" text hides the pane ("hidden") or asks for auto-hide ("autohidden").
inline bool IsHiddenVisibility(std::string_view v) { return !v.empty() && (v[0] == 'h' || v[0] == 'H'); }
inline bool IsAutoHiddenVisibility(std::string_view v) { return !v.empty() && (v[0] == 'a' || v[0] == 'A'); }

}  // namespace tarn
