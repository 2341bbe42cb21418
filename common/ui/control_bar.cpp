/*
 * Docks panes through a wxAuiManager and keeps their place, size and visibility in the
 * application's settings. A restore begins with BeginPaneLayoutRestore, which clears the shared
 * tables and sets the key; QueueRestore then collects bars, and DockQueuedBars docks them in
 * placement order and updates the manager once. DockBar depends on that order, since the panes
 * already placed in a row or group decide where the next one goes. SaveLayout writes under the
 * same shared key, so one layout is open at a time. The client window paints its background and
 * arranges its child controls from one signed mode value.
 */
#include "common/ui/control_bar.h"

#include <algorithm>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "common/settings_table.h"
#include "common/ui/small_controls.h"

namespace tarn {

namespace {

// The layout key below the application key, and the tables that live during one restore.
struct RestoreState {
  std::string key = kPanesKey;
  struct Entry {
    COurControlBar* bar;
    PaneSide side;
    bool useDefault;
    int row;
    int tab;
  };
  // The entries hold plain pointers, so a queued bar must live until DockQueuedBars has run.
  std::vector<Entry> queue;
  // First bar placed per row (1-5) and side (top, left, right, bottom) or floating group.
  COurControlBar* slots[6][5] = {};
  // Panes placed so far in each slot, used as the dock position or the float offset of the next
  // one. Rows index the array directly from 1, hence six entries for five rows.
  int placed[6][5] = {};
};

RestoreState& State() {
  static RestoreState state;
  return state;
}

int SlotIndex(PaneSide side) {
  switch (side) {
    case kDockTop: return 0;
    case kDockLeft: return 1;
    case kDockRight: return 2;
    case kDockBottom: return 3;
    case kDockFloat: return 4;
  }
  return 3;
}

int AuiDirection(PaneSide side) {
  switch (side) {
    case kDockTop: return wxAUI_DOCK_TOP;
    case kDockLeft: return wxAUI_DOCK_LEFT;
    case kDockRight: return wxAUI_DOCK_RIGHT;
    // A floating side would end up here too; DockBar handles floating panes before it asks for a
    // direction.
    default: return wxAUI_DOCK_BOTTOM;
  }
}

// Pane names and dock state texts both go through here, so a dock row has a key of its own beside
// those of the panes.
std::string KeyOf(const std::string& name) { return State().key + "\\" + name; }
// One value of a pane's (or a dock row's) key, `key` as KeyOf makes it.
AppKeyValue PaneValue(const std::string& key, const char* value) {
  return AppKeyEntry(app_key_setting::kPaneLayout, key, value);
}

// A pane's light channel: 255 - ((255 - v) >> 3).
int LightenEighth(int v) { return 255 - ((255 - v) >> 3); }
// The channel of step `step` of `steps` (from 0) along a gradient from `from` to `to`.
int GradientChannel(int from, int to, int step, int steps) {
  // Step 0 gives `from` and the last step gives exactly `to`: from 100 to 200 in 5 steps, step 2
  // is 100 + 100 * 2 / 4 = 150. The test for one step avoids a division by zero.
  return steps <= 1 ? from : from + (to - from) * step / (steps - 1);
}

}  // namespace

// ---- COurControlBarClient ------------------------------------------------------------------

bool COurControlBarClient::CreatePane(wxWindow* parent, int id) {
  // With this style the background is not erased before painting, so PaintBackground has to cover
  // the whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!Create(parent, id, wxDefaultPosition, wxSize(300, 200), wxTAB_TRAVERSAL | wxCLIP_CHILDREN)) return false;
  Bind(wxEVT_PAINT, &COurControlBarClient::OnPaint, this);
  // The gradient and the frame depend on the full size, so a resize must repaint everything and
  // not just the uncovered strip. Skip lets the default size handling run as well.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Refresh();
    e.Skip();
  });
  ApplyThemeBackground();
  return true;
}

void COurControlBarClient::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintBackground(dc);
}

void COurControlBarClient::PaintBackground(wxDC& dc) {
  const wxSize client = GetClientSize();
  const wxColour base = ThemeColour(kThemeLight);
  // Each channel moves about seven eighths of the way to white: 192 becomes 255 - (63 >> 3) = 248.
  const wxColour light(LightenEighth(base.Red()), LightenEighth(base.Green()), LightenEighth(base.Blue()));
  auto along = [&](const wxColour& from, const wxColour& to, int step, int steps) {
    return wxColour(GradientChannel(from.Red(), to.Red(), step, steps),
                    GradientChannel(from.Green(), to.Green(), step, steps),
                    GradientChannel(from.Blue(), to.Blue(), step, steps));
  };
  auto framed = [&](int top) {
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    // The height is held at 0 or more, because the toolbar row can be taller than the pane.
    dc.DrawRectangle(0, top, client.x, std::max(0, client.y - top));
  };
  // The sign selects the layout: above 0 it is the height of a toolbar row, below 0 the negated
  // width of a label column, and 0 means one control fills the pane.
  const int r = mode_value_;
  if (r > 0) {
    // Down the toolbar row, from the light colour at the top to the pane colour at its foot.
    for (int y = 0; y < r && y < client.y; ++y) {
      dc.SetPen(wxPen(along(light, base, y, r)));
      dc.DrawLine(0, y, client.x, y);
    }
    framed(r - 1);
  } else if (r < 0) {
    // Across the pane, from the pane colour at the left to the light colour at the right.
    for (int x = 0; x < client.x; ++x) {
      dc.SetPen(wxPen(along(base, light, x, client.x)));
      dc.DrawLine(x, 0, x, client.y);
    }
  } else {
    framed(0);
  }
}

void COurControlBarClient::ApplyThemeBackground() {
  // The theme's pane colour, on which its labels and check boxes are drawn; without a theme
  // the system's.
  SetBackgroundColour(GetActiveThemePalette() ? ThemeColour(kThemeLight) : wxNullColour);
  Refresh();
}

bool COurControlBarClient::HasPaneFocus() const {
  // Climbing from the focused window finds the focus in nested child controls too. With no focused
  // window the loop does not run and the answer is false.
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == this) return true;
  return false;
}

int COurControlBarClient::LayoutControl(int mode, int width, int height) {
  // Modes 0, 3 and 4 start a layout: they reset the cursor and set the mode value, which the other
  // overload and PaintBackground read. One of them must therefore come before the controls are
  // placed. A size of 0 selects the default, 30 for the row and 100 for the column.
  switch (mode) {
    case 0:
      cursor_ = 5;
      mode_value_ = height ? height : 30;
      return 5;
    case 3:
      cursor_ = 5;
      mode_value_ = -(width ? width : 100);
      return 5;
    case 4:
      mode_value_ = 0;
      cursor_ = 5;
      return 5;
    case 1:
    case 2:
      // In a row 30 high this leaves a gap of 30 pixels, moving the cursor from 5 to 35.
      cursor_ += mode_value_;
      return cursor_;
    default:
      return cursor_;
  }
}

int COurControlBarClient::LayoutControl(wxWindow* control, int width, int height) {
  if (!control) return cursor_;
  const wxSize client = GetClientSize();
  const int r = mode_value_;
  if (r > 0) {
    // A control with a height goes into the row, centred on 30 pixels, so one 22 high sits at y =
    // 4. Without a height it fills the space below the row, and a width of 0 then means the full
    // width.
    if (height) {
      control->SetSize(cursor_, (30 - height) / 2, width, height);
      cursor_ += width;
    } else {
      control->SetSize(0, r, (width ? width : client.x) - 1, client.y - r - 1);
    }
  } else if (r < 0) {
    const int k = -r;
    // A width marks a field to the right of the label column, and the cursor then moves down. A
    // height alone marks a label, which leaves the cursor where it is so that its field lands on
    // the same line; the label must therefore be placed first. With neither, the control takes the
    // rest of the pane.
    if (width) {
      // The field is cut to leave 5 pixels at the right edge: with k = 100 and a pane 300 wide, a
      // width of 250 becomes 195.
      control->SetSize(k, cursor_, std::min(width, client.x - k - 5), height);
      cursor_ += height + 5;
    } else if (height) {
      control->SetSize(5, cursor_, k - 5, height);
    } else {
      control->SetSize(0, cursor_, client.x, client.y - cursor_);
    }
  } else {
    control->SetSize(0, 0, client.x - 1, client.y - 1);
  }
  control->Refresh();
  return cursor_;
}

// ---- COurControlBar --------------------------------------------------------------------------

int COurControlBar::CreateBar(wxFrame* dockSite, wxAuiManager* manager, const std::string& name,
                              int id, COurControlBarClient* client) {
  if (!dockSite || !manager || !client) return -1;
  name_ = name;
  id_ = id;
  dock_site_ = dockSite;
  manager_ = manager;
  // A client that already has its window is used as it is; otherwise its pane is created here as a
  // child of the dock site.
  if (!client->GetHandle() && !client->CreatePane(dockSite, wxID_ANY)) return -1;
  client_ = client;
  wxAuiPaneInfo info;
  // The name identifies the pane to the manager and also forms its settings key, so it must be
  // unique and stay the same between runs. DestroyOnClose(false) makes closing only hide the pane,
  // which keeps client_ valid and lets ShowBar bring it back.
  info.Name(wxString::FromUTF8(name)).Caption(wxString::FromUTF8(name)).Bottom().Row(0)
      .BestSize(600, 250).FloatingSize(kPaneDefaultSize, kPaneDefaultSize)
      .CloseButton((flags_ & 1) != 0).MaximizeButton(false).PinButton(false)
      .DestroyOnClose(false);
  if (!manager->AddPane(client, info)) return -1;
  client->SetBar(this);
  return 0;
}

wxAuiPaneInfo* COurControlBar::Pane() const {
  if (!IsCreated()) return nullptr;
  // The pane info is looked up on every call because the manager keeps its panes in an array that
  // can move when panes are added or removed. For an unknown window it returns an invalid entry,
  // hence the IsOk test.
  wxAuiPaneInfo& info = manager_->GetPane(client_);
  return info.IsOk() ? &info : nullptr;
}

void COurControlBar::ShowBar(bool show) {
  if (wxAuiPaneInfo* p = Pane()) {
    p->Show(show);
    // Show only changes the pane info; the window follows at Update.
    manager_->Update();
  }
}

bool COurControlBar::IsBarVisible() const {
  const wxAuiPaneInfo* p = Pane();
  return p && p->IsShown();
}

PaneSide COurControlBar::GetSide() const {
  const wxAuiPaneInfo* p = Pane();
  if (!p || p->IsFloating()) return kDockFloat;
  switch (p->dock_direction) {
    case wxAUI_DOCK_TOP: return kDockTop;
    case wxAUI_DOCK_LEFT: return kDockLeft;
    case wxAUI_DOCK_RIGHT: return kDockRight;
    default: return kDockBottom;
  }
}

int COurControlBar::GetDockRow() const {
  const wxAuiPaneInfo* p = Pane();
  if (!p || p->IsFloating()) return 0;
  // The manager counts rows from 0 and the saved layout from 1, which leaves 0 free for a floating
  // or missing pane.
  return p->dock_row + 1;
}

int COurControlBar::GetTabPosition() const {
  const wxAuiPaneInfo* p = Pane();
  if (!p || p->IsFloating()) return 0;
  // Panes that share the dock row stand for the tabs of one container.
  std::vector<int> positions;
  wxAuiPaneInfoArray& all = manager_->GetAllPanes();
  for (size_t i = 0; i < all.GetCount(); ++i) {
    const wxAuiPaneInfo& o = all.Item(i);
    if (o.IsToolbar() || o.IsFloating() || !o.IsShown()) continue;
    if (o.dock_direction == p->dock_direction && o.dock_layer == p->dock_layer &&
        o.dock_row == p->dock_row && o.dock_direction != wxAUI_DOCK_CENTER)
      positions.push_back(o.dock_pos);
  }
  // A pane alone in its row has no tab position, which 0 expresses.
  if (positions.size() < 2) return 0;
  std::sort(positions.begin(), positions.end());
  // The result is the rank in the row, not the raw position: with positions 0, 2 and 5, the pane
  // at 2 gets 2.
  return static_cast<int>(std::find(positions.begin(), positions.end(), p->dock_pos) -
                          positions.begin()) + 1;
}

PaneSize COurControlBar::GetBarSize() const {
  PaneSize s;
  const wxAuiPaneInfo* p = Pane();
  if (!p) return s;
  if (p->IsFloating()) {
    s = {p->floating_size.x, p->floating_size.y};
    // The floating frame's present size takes precedence over the stored one, since the user may
    // have resized it.
    if (p->frame) s = {p->frame->GetSize().x, p->frame->GetSize().y};
  } else {
    const wxSize w = client_->GetSize();
    s = {w.x, w.y};
  }
  if (s.cx == 0 || s.cy == 0) {
    const wxSize w = client_->GetSize();
    s = {w.x, w.y};
  }
  return s;
}

std::string COurControlBar::Read(const char* value, const char* def) const {
  return ReadAppKeyText(PaneValue(KeyOf(name_), value), def);
}

void COurControlBar::SaveLayout() {
  wxAuiPaneInfo* p = Pane();
  if (!p) return;
  const std::string own = KeyOf(name_);
  WriteAppKeyText(PaneValue(own, "Visibility"), p->IsShown() ? "visible" : "hidden");
  if (p->IsFloating()) {
    wxPoint pos = p->floating_pos;
    wxSize size = p->floating_size;
    if (p->frame) {
      pos = p->frame->GetPosition();
      size = p->frame->GetSize();
    }
    // Group 0 means no group. DockBar then reads size and position from the pane's own key, where
    // they are written below.
    WriteAppKeyText(PaneValue(own, "Dockstate"), FormatFloatState(0));
    WriteAppKeyNumber(PaneValue(own, "SizeX"), size.x);
    WriteAppKeyNumber(PaneValue(own, "SizeY"), size.y);
    WriteAppKeyNumber(PaneValue(own, "PosX"), pos.x);
    WriteAppKeyNumber(PaneValue(own, "PosY"), pos.y);
    return;
  }
  const PaneSide side = GetSide();
  const std::string state = FormatDockState(side, std::max(1, GetDockRow()));
  WriteAppKeyText(PaneValue(own, "Dockstate"), state);
  WriteAppKeyNumber(PaneValue(own, "TabPosition"), GetTabPosition());
  const wxSize client = dock_site_->GetClientSize();
  const PaneSize s = RowSizeToSave(side, GetBarSize(), {client.x, client.y});
  // The size belongs to the dock row, not the pane: panes with the same state text share this
  // entry and the last one saved sets it.
  WriteAppKeyNumber(PaneValue(KeyOf(state), "SizeX"), s.cx);
  WriteAppKeyNumber(PaneValue(KeyOf(state), "SizeY"), s.cy);
}

void COurControlBar::QueueRestore(PaneSide side, bool useDefault, int row) {
  const std::string state = Read("DockState", "bottom0");
  const int tab = static_cast<int>(
      ReadAppKeyNumber(PaneValue(KeyOf(name_), "TabPosition"), 0));
  int queued = 1;
  if (!QueueRowOf(state, useDefault, row, &queued)) return;
  RestoreState& st = State();
  // A bar beyond the limit is left out without notice, and its pane keeps the place it has.
  if (st.queue.size() >= static_cast<size_t>(kMaxQueuedPanes)) return;
  st.queue.push_back({this, side, useDefault, queued, tab});
}

void COurControlBar::DockBar(PaneSide side, bool useDefault, int row) {
  wxAuiPaneInfo* p = Pane();
  if (!p) return;
  const std::string own = KeyOf(name_);
  // Written before the visibility is read below, so docking by default replaces a saved "hidden".
  if (useDefault) WriteAppKeyText(PaneValue(own, "Visibility"), "visible");
  const std::string state = Read("DockState", "?");
  const bool hide = IsHiddenVisibility(Read("Visibility", "visible"));
  const PaneDockDecision d = DecidePaneDock(state, side, useDefault, row);
  RestoreState& st = State();

  auto readNum = [](const std::string& key, const char* value, int def) {
    return static_cast<int>(ReadAppKeyNumber(PaneValue(key, value), def));
  };

  if (d.side == kDockFloat) {
    // Members of a group read one shared position under the group's key, so they need the offset
    // below to avoid covering each other. A pane without a group uses its own key and gets no
    // offset.
    COurControlBar* first = d.group ? st.slots[d.group][4] : nullptr;
    const std::string key = d.group ? KeyOf(d.key) : own;
    wxPoint pos(readNum(key, "PosX", kPaneDefaultPos), readNum(key, "PosY", kPaneDefaultPos));
    wxSize size(readNum(key, "SizeX", kPaneDefaultSize), readNum(key, "SizeY", kPaneDefaultSize));
    if (first && first != this) {
      // A later member of a floating group floats beside the group's first pane.
      pos += wxPoint(20 * st.placed[d.group][4], 20 * st.placed[d.group][4]);
    } else if (d.group) {
      st.slots[d.group][4] = this;
    }
    // Counted after the offset was taken, so the first pane stays at the saved position, the
    // second moves by 20 pixels and the third by 40.
    if (d.group) ++st.placed[d.group][4];
    p->Float().FloatingPosition(pos).FloatingSize(size);
  } else {
    const int slot = SlotIndex(d.side);
    // The slot's count becomes the dock position below, so the order of the DockBar calls is the
    // order within the row. Row(d.row - 1) turns the saved row back into the manager's count from
    // 0.
    COurControlBar* target = st.slots[d.row][slot];
    int x = kPaneDefaultSize, y = kPaneDefaultSize;
    if (!useDefault) {
      x = readNum(KeyOf(d.key), "SizeX", kPaneDefaultSize);
      y = readNum(KeyOf(d.key), "SizeY", kPaneDefaultSize);
    }
    const wxSize client = dock_site_->GetClientSize();
    // A size saved in a larger frame may no longer fit. With a client width of 1000, values of 9
    // and 1000 fall back to the default while 999 is kept.
    if (x < 10 || x >= client.x) x = kPaneDefaultSize;
    if (y < 10 || y >= client.y) y = kPaneDefaultSize;
    const PaneSizes sizes = PaneSizesFor(d.side, false, x, y);
    const bool horz = d.side == kDockTop || d.side == kDockBottom;
    const PaneSize docked = horz ? sizes.horz : sizes.vert;
    if (!target) st.slots[d.row][slot] = this;
    // A pane placed onto an earlier one of its row shares that row after it.
    p->Dock().Direction(AuiDirection(d.side)).Layer(0).Row(d.row - 1)
        .Position(st.placed[d.row][slot]++)
        .BestSize(docked.cx, docked.cy)
        .FloatingSize(sizes.floating.cx, sizes.floating.cy);
    // The manager sizes the window only at its next Update; until then this lets GetBarSize report
    // the docked size.
    client_->SetSize(docked.cx, docked.cy);
  }
  // This only marks the pane info; the caller must still update the manager, as DockQueuedBars
  // does after its loop.
  if (useDefault) p->Show(true);
  else if (hide) p->Show(false);
  else p->Show(true);
}

// ---- Restore queue --------------------------------------------------------------------------

void OpenPaneLayoutKey(const std::string& subkey) { State().key = subkey; }

void BeginPaneLayoutRestore(const std::string& subkey) {
  RestoreState& st = State();
  // Slots and counts left from an earlier restore would push the new panes behind the old ones.
  // The fresh state also resets the key, so the key has to be set afterwards.
  st = RestoreState{};
  st.key = subkey;
}

void DockQueuedBars() {
  RestoreState& st = State();
  std::vector<QueuedPane> queue;
  // Copied in queue order, so the indices from PanePlacementOrder also fit st.queue.
  for (const auto& e : st.queue) queue.push_back({e.row, e.tab});
  wxAuiManager* manager = nullptr;
  for (std::size_t i : PanePlacementOrder(queue)) {
    const auto& e = st.queue[i];
    e.bar->DockBar(e.side, e.useDefault, e.row);
    // The last created bar supplies the manager for the single Update below, so the queued bars
    // must share one manager.
    if (e.bar->IsCreated()) manager = wxAuiManager::GetManager(e.bar->GetClient());
  }
  // Only the queue is emptied. Slots and counts stay until the next BeginPaneLayoutRestore, so a
  // later DockBar call still places its pane behind these.
  st.queue.clear();
  if (manager) manager->Update();
}

}  // namespace tarn
