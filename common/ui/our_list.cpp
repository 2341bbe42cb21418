/*
 * Runs a report list that keeps one RowDetails record beside each row the control shows.
 * InsertRow, DeleteRow and SwapRows change the control and rows_ together, so that rows_[i]
 * describes control row i, and changes made past them would break that pairing. Text, value and
 * bold setters write to the record, and ApplyRowColour turns its flags into colours. Key presses
 * pass through OnKeyDown to HandleKey, where the options from SetOptions decide which of them act
 * on the selection. Mouse moves over the inner row window are turned into list coordinates to find
 * the cell whose text becomes the tip.
 */
#include "common/ui/our_list.h"

#include <wx/settings.h>

#include "common/control_logic.h"
#include "common/string_util.h"

namespace tarn {

COurList::COurList(wxWindow* parent, wxWindowID id, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style | wxLC_REPORT) {
  const wxColour bg = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  band_colour_ = wxColour(BandChannel(bg.Red()), BandChannel(bg.Green()), BandChannel(bg.Blue()));
  Bind(wxEVT_KEY_DOWN, &COurList::OnKeyDown, this);
  Bind(wxEVT_LIST_COL_CLICK, &COurList::OnColumnClick, this);
  // The rows are drawn by an inner window in this toolkit: the tips follow the mouse there.
  if (wxWindow* rows = RowsWindow()) rows->Bind(wxEVT_MOTION, &COurList::OnMouseMotion, this);
}

wxWindow* COurList::RowsWindow() const {
  // The type behind m_mainWin is private to the toolkit, so the child is found by comparing plain
  // addresses and is handed out as an ordinary wxWindow.
  for (wxWindow* child : GetChildren())
    if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin)) return child;
  return nullptr;
}

void COurList::SetOptions(int sortableMask, bool moveRows, bool selectAll, bool deleteRows,
                          bool redChanged, bool tooltips) {
  sortable_mask_ = sortableMask;
  move_rows_ = moveRows;
  select_all_ = selectAll;
  delete_rows_ = deleteRows;
  red_changed_ = redChanged;
  tooltips_ = tooltips;
}

long COurList::InsertColumn(long column, const wxString& heading, int format, int width,
                            int value) {
  // The value is kept under the index passed in. The lookups below take the first record that
  // matches and answer 0 when none does.
  columns_.push_back({column, heading, value});
  return wxListCtrl::InsertColumn(column, heading, format, width);
}

int COurList::GetColumnValue(int column) const {
  for (const auto& c : columns_)
    if (c.column == column) return c.value;
  return 0;
}

int COurList::GetColumnValueByHeading(const wxString& heading) const {
  // A blank heading never matches, even if a column was inserted with one. The stripping serves
  // this test only: the comparison below uses the heading as given.
  if (heading.Strip(wxString::both).empty()) return 0;
  for (const auto& c : columns_)
    if (c.heading.CmpNoCase(heading) == 0) return c.value;
  return 0;
}

// Only stores the size, with 0 or less turning banding off. Rows already in the list keep their
// flags until RebandRows runs.
void COurList::SetBandSize(int rows) { band_size_ = rows > 0 ? rows : 0; }

void COurList::RebandRows() {
  // With banding off nothing is renumbered either, so RowDetails::index keeps its old value.
  if (band_size_ == 0) return;
  const std::vector<bool> flags = BandFlags(static_cast<int>(rows_.size()), band_size_);
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i]->band = flags[i];
    rows_[i]->index = static_cast<long>(i);
    ApplyRowColour(static_cast<long>(i));
  }
}

void COurList::OnColumnClick(wxListEvent& event) {
  // The list never reorders its rows; a sortable column re-bands them.
  const int column = event.GetColumn();
  // Bit n of the mask stands for column n: a mask of 5 makes columns 0 and 2 react. The bounds
  // keep the shift within an int, and a click beside the columns gives a negative index.
  if (column >= 0 && column < 31 && (sortable_mask_ >> column & 1)) RebandRows();
}

long COurList::HitTestCell(const wxPoint& point, wxRect* cell, int* column) const {
  const long count = GetItemCount();
  if (count == 0) return -1;
  const long top = GetTopItem();
  // The bound is inclusive, so the scan reaches one row beyond the full page and also finds a row
  // cut off at the bottom.
  const long last = std::min(top + GetCountPerPage(), count - 1);
  const int client = GetClientSize().x;
  for (long row = std::max(top, 0L); row <= last; ++row) {
    wxRect bounds;
    if (!GetItemRect(row, bounds, wxLIST_RECT_BOUNDS) || !bounds.Contains(point)) continue;
    int left = bounds.x;
    for (int col = 0; col < GetColumnCount(); ++col) {
      const int width = GetColumnWidth(col);
      if (point.x >= left && point.x < left + width) {
        // A cell that runs past the client area is cut there: left 180 and width 100 in a client
        // 250 wide give a rectangle 70 wide.
        if (cell) *cell = wxRect(left, bounds.y, std::min(left + width, client) - left,
                                 bounds.height);
        if (column) *column = col;
        return row;
      }
      left += width;
    }
  }
  return -1;
}

wxString COurList::GetCellTipText(const wxPoint& point) const {
  if (!tooltips_) return wxString();
  int column = 0;
  const long row = HitTestCell(point, nullptr, &column);
  if (row < 0) return wxString();
  const wxString text = GetItemText(row, column);
  return text.Left(79);
}

void COurList::OnMouseMotion(wxMouseEvent& event) {
  event.Skip();
  if (!tooltips_) return;
  wxWindow* rows = RowsWindow();
  if (!rows) return;
  // The position is relative to the inner window, while HitTestCell works in the list's own client
  // coordinates, so it is converted by way of the screen.
  const wxString tip = GetCellTipText(ScreenToClient(rows->ClientToScreen(event.GetPosition())));
  // The tip is set again only when its text differs, so moving within one cell leaves it alone.
  if (tip.empty()) rows->UnsetToolTip();
  else if (!rows->GetToolTip() || rows->GetToolTipText() != tip) rows->SetToolTip(tip);
}

long COurList::InsertRow(long row, const wxString& text, int image, long value) {
  auto rec = std::make_unique<RowDetails>();
  rec->value = value;
  // The band follows the running counter, not the place: a row inserted in the middle takes the
  // next flag in turn until RebandRows counts from row 0 again.
  rec->band = band_size_ != 0 && band_counter_ >= band_size_;
  rec->index = row;
  // With a band size of 2 the counter runs 0, 1 (plain), 2, 3 (banded) and returns to 0 on
  // reaching 4.
  if (band_size_ != 0 && ++band_counter_ >= 2 * band_size_) band_counter_ = 0;
  rec->texts[0] = std::make_unique<wxString>(text);
  const long at = InsertItem(row, text, image);
  if (at < 0) return -1;
  // The record enters rows_ only once the control has accepted the row, and at the index the
  // control reported, which keeps both in step.
  rows_.insert(rows_.begin() + at, std::move(rec));
  ApplyRowColour(at);
  return at;
}

// The list owns the record. The pointer survives other insertions, because rows_ holds the records
// by pointer, but not the deletion of its row.
const COurList::RowDetails* COurList::GetRow(long row) const {
  return row >= 0 && row < static_cast<long>(rows_.size()) ? rows_[row].get() : nullptr;
}

bool COurList::SetCellText(long row, int column, const wxString& text) {
  if (row < 0 || row >= static_cast<long>(rows_.size())) return false;
  RowDetails& rec = *rows_[row];
  if (column >= 0 && column < 10) {
    auto& copy = rec.texts[column];
    if (copy) {
      // The first text of a cell is no change. A later write marks its column if the text differs
      // and otherwise clears the row's mark, whichever column held it: "5" to "6" in column 2
      // gives 2, then the same text again in column 3 gives -1.
      rec.changedColumn = -1;
      if (*copy != text) rec.changedColumn = column;
    }
    copy = std::make_unique<wxString>(text);
    ApplyRowColour(row);
  }
  SetItem(row, column, text);
  return true;
}

bool COurList::SetItemInt(long row, int column, int number) {
  return SetCellText(row, column, wxString::Format("%d", number));
}

long COurList::GetRowValue(long row) const {
  const RowDetails* r = GetRow(row);
  return r ? r->value : 0;
}

void COurList::SetItemBold(long row, bool bold, int first, int last) {
  if (row < 0 || row >= static_cast<long>(rows_.size())) return;
  RowDetails& rec = *rows_[row];
  rec.bold = bold;
  rec.firstBold = first;
  // A negative last means one column: first 2 and last -1 give the range 2 to 2. The range only
  // feeds IsItemBold, while the font below is set for the whole row.
  rec.lastBold = last < 0 ? first : last;
  wxFont font = GetFont();
  if (bold) font.MakeBold();
  SetItemFont(row, font);
}

bool COurList::IsItemBold(long row, int column) const {
  const RowDetails* r = GetRow(row);
  return r && r->bold && r->firstBold <= column && column <= r->lastBold;
}

// The row must exist in both rows_ and the control, as nothing is checked here. The red of a
// changed row outranks the row's own text colour.
void COurList::ApplyRowColour(long row) {
  const RowDetails& rec = *rows_[row];
  if (red_changed_ && rec.changedColumn >= 0) SetItemTextColour(row, *wxRED);
  else if (rec.textColour.IsOk()) SetItemTextColour(row, rec.textColour);
  if (band_size_ != 0)
    SetItemBackgroundColour(row, rec.band ? band_colour_ : GetBackgroundColour());
}

long COurList::FindItemText(int column, const wxString& text) const {
  for (long row = 0; row < GetItemCount(); ++row)
    if (GetItemText(row, column) == text) return row;
  return -1;
}

bool COurList::DeleteRow(long row) {
  if (row < 0 || row >= static_cast<long>(rows_.size())) return false;
  rows_.erase(rows_.begin() + row);
  const bool done = DeleteItem(row);
  // The rows below have moved up by one, so their bands and indexes are counted again.
  RebandRows();
  return done;
}

void COurList::DeleteSelectedItems() {
  // From the bottom up, so the remaining rows keep their order.
  for (long row = GetItemCount() - 1; row >= 0; --row)
    if (GetItemState(row, wxLIST_STATE_SELECTED)) DeleteRow(row);
}

void COurList::SelectAll() {
  const long n = GetItemCount();
  if (n == 0) return;
  for (long row = 0; row < n; ++row)
    SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
}

void COurList::SwapRows(long a, long b) {
  const long n = GetItemCount();
  // HandleKey relies on this check: moving the first row up asks for row -1, and moving the last
  // one down asks for a row past the end.
  if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
  const long mask = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  const long sa = GetItemState(a, mask), sb = GetItemState(b, mask);
  for (int col = 0; col < GetColumnCount(); ++col) {
    const wxString ta = GetItemText(a, col), tb = GetItemText(b, col);
    SetItem(a, col, tb);
    SetItem(b, col, ta);
  }
  std::swap(rows_[a], rows_[b]);
  // Selection and focus travel with the texts, so a row moved by keyboard stays selected and can
  // be moved again.
  SetItemState(a, sb, mask);
  SetItemState(b, sa, mask);
  // RebandRows does nothing when banding is off, so the two rows are coloured here first.
  ApplyRowColour(a);
  ApplyRowColour(b);
  RebandRows();
  EnsureVisible(b);
}

std::string COurList::GetCopyText() const {
  std::string text;
  bool first = true;
  const int columns = GetColumnCount();
  for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    // A flag is used instead of testing for empty text, because a first row with one empty cell
    // must still be followed by a separator.
    if (!first) text += '\n';
    first = false;
    for (int col = 0; col < columns; ++col) {
      if (col) text += '\t';
      const wxCharBuffer buf = GetItemText(row, col).To8BitData();
      text.append(buf.data(), buf.length());
    }
  }
  return text;
}

void COurList::CopySelection() { CopyTextToClipboard(GetCopyText()); }

long COurList::SelectedCount() const {
  long n = 0;
  for (long row = 0; row < GetItemCount(); ++row)
    if (GetItemState(row, wxLIST_STATE_SELECTED)) ++n;
  return n;
}

bool COurList::HandleKey(int keyCode, bool ctrl) {
  const long selected = SelectedCount();
  const long mark = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (ctrl && move_rows_ && (keyCode == WXK_UP || keyCode == WXK_DOWN)) {
    // With exactly one row selected, mark is that row: Ctrl+Up on row 3 swaps 3 and 2. The key is
    // consumed even when nothing can move, so the control doesn't move its focus instead.
    if (selected == 1) SwapRows(mark, keyCode == WXK_UP ? mark - 1 : mark + 1);
    return true;
  }
  if (delete_rows_ && keyCode == WXK_DELETE) {
    DeleteSelectedItems();
    return true;
  }
  if (ctrl && select_all_ && (keyCode == 'A' || keyCode == 'a')) {
    SelectAll();
    return true;
  }
  if (keyCode == WXK_F2 && selected == 1 && HasFlag(wxLC_EDIT_LABELS)) {
    EditLabel(mark);
    // Reported as not consumed, so OnKeyDown also passes F2 on to the control.
    return false;
  }
  if (ctrl && (keyCode == 'C' || keyCode == 'c')) {
    CopySelection();
    return true;
  }
  return false;
}

void COurList::OnKeyDown(wxKeyEvent& event) {
  if (!HandleKey(event.GetKeyCode(), event.ControlDown())) event.Skip();
}

}  // namespace tarn
