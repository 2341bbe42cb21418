/*
 * Converts between pane positions and the short texts saved for them: a side and row, or a
 * floating group, become "left2" or "float3", and such a text yields a side, row, group and size
 * key again. The functions work on plain values and share no state, so they may be called in any
 * order. Rows outside 1-5 read back as 1.
 */
#include "common/pane_layout.h"

#include <cstdio>

namespace tarn {

namespace {

const char* SideName(PaneSide side) {
  switch (side) {
    case kDockTop: return "top";
    case kDockLeft: return "left";
    case kDockRight: return "right";
    case kDockBottom: return "bottom";
    case kDockFloat: return "float";
  }
  // Reached only for a value outside the five ids.
  return "bottom";
}

bool IsHorizontal(PaneSide side) { return side == kDockTop || side == kDockBottom; }

}  // namespace

std::string FormatDockState(PaneSide side, int row) {
  if (row < 1) row = 1;
  // FormatDockState(kDockFloat, 2) gives "bottom2"; floating texts come from FormatFloatState.
  if (side == kDockFloat) side = kDockBottom;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d", SideName(side), row);
  return buf;
}

std::string FormatFloatState(int group) {
  if (group <= 0) return "float";
  char buf[32];
  std::snprintf(buf, sizeof buf, "float%d", group);
  return buf;
}

PaneDockDecision DecidePaneDock(std::string_view state, PaneSide side, bool useDefault,
                                int row) {
  PaneDockDecision d;
  d.side = side;
  d.row = row;
  if (state.empty() || state == "?" || useDefault) {
    // A floating or unknown side docks at the bottom here, so this branch never yields a floating
    // pane.
    if (side != kDockTop && side != kDockLeft && side != kDockRight) side = kDockBottom;
    d.side = side;
    d.key = FormatDockState(side, 1);
  } else {
    d.key = std::string(state);
    // Only a lower-case first letter picks the side. The row digit is left to QueueRowOf: "left3"
    // with row 2 stays in row 2.
    switch (state[0]) {
      case 'b': d.side = kDockBottom; break;
      case 'l': d.side = kDockLeft; break;
      case 'r': d.side = kDockRight; break;
      case 't': d.side = kDockTop; break;
      case 'f': d.side = kDockFloat; break;
      default: break;
    }
  }
  if (d.side == kDockFloat) {
    // Only the last character names the group: "float12" belongs to group 2.
    const char last = d.key.empty() ? '\0' : d.key.back();
    d.group = (last >= '1' && last <= '5') ? last - '0' : 0;
    d.row = 1;
    return d;
  }
  if (d.row < 1 || d.row > 5) d.row = 1;
  return d;
}

bool QueueRowOf(std::string_view state, bool useDefault, int row, int* out) {
  if (state.empty()) return false;
  const char last = state.back();
  // "left3" gives 3, while "left7" keeps the caller's row.
  if (last >= '1' && last <= '5' && !useDefault) row = last - '0';
  if (row < 1 || row > 5) row = 1;
  *out = row;
  return true;
}

std::vector<std::size_t> PanePlacementOrder(const std::vector<QueuedPane>& queue) {
  std::vector<std::size_t> order;
  // Rescanning the queue for each slot keeps equal entries in queue order.
  for (int row = 1; row <= 5; ++row)
    for (int tab = 0; tab < kMaxQueuedPanes; ++tab)
      for (std::size_t i = 0; i < queue.size(); ++i)
        if (queue[i].row == row && queue[i].tabPosition == tab) order.push_back(i);
  return order;
}

PaneSize RowSizeToSave(PaneSide side, PaneSize size, PaneSize client) {
  if (IsHorizontal(side)) {
    // With a client height of 900, 500 becomes 300 but 450 stays.
    if (size.cy == 0 || size.cy > client.cy / 2) size.cy = client.cy / 3;
  } else if (side == kDockLeft || side == kDockRight) {
    if (size.cx == 0 || size.cx > client.cx / 2) size.cx = client.cx / 3;
  }
  return size;
}

PaneSizes PaneSizesFor(PaneSide side, bool inFloatingGroup, int x, int y) {
  PaneSizes s;
  if (inFloatingGroup) {
    s.horz = s.vert = s.floating = {x, y};
  } else if (IsHorizontal(side)) {
    // (200, 150) gives vert (150, 200) and floating (150, 150).
    s.horz = {x, y};
    s.vert = {y, x};
    s.floating = {y, y};
  } else {
    s.vert = {x, y};
    s.horz = {y, x};
    s.floating = {x, x};
  }
  return s;
}

}  // namespace tarn
