#pragma once
// The program's report list: a record per row beside the control (caller value, copies of
// the first ten cell texts, the last changed column, text colour, bold range), keyboard
// shortcuts chosen by options, and a copy of the selected rows as tab-separated text.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <wx/listctrl.h>

namespace tarn {

class COurList : public wxListCtrl {
 public:
  struct RowDetails {
    long value = 0;
    std::array<std::unique_ptr<wxString>, 10> texts;
    int changedColumn = -1;
    wxColour textColour;
    bool bold = false;
    int firstBold = 0;
    int lastBold = 0;
    bool band = false;  // drawn on the band colour
    long index = 0;     // the row's place at insertion, renumbered by RebandRows
  };

  COurList(wxWindow* parent, wxWindowID id, long style = wxLC_REPORT);

  // Sortable-columns mask, Ctrl+Up/Down move rows, Ctrl+A selects all, Del deletes, changed
  // rows drawn red, cell tool tips.
  void SetOptions(int sortableMask, bool moveRows, bool selectAll, bool deleteRows,
                  bool redChanged, bool tooltips);

  long InsertColumn(long column, const wxString& heading, int format = wxLIST_FORMAT_LEFT,
                    int width = -1, int value = 0);
  // The value given with a column, by index or by heading (without regard to case); 0.
  int GetColumnValue(int column) const;
  int GetColumnValueByHeading(const wxString& heading) const;
  long InsertRow(long row, const wxString& text, int image = -1, long value = 0);
  bool SetCellText(long row, int column, const wxString& text);
  bool SetItemInt(long row, int column, int number);
  long GetRowValue(long row) const;
  void SetItemBold(long row, bool bold, int first, int last);
  bool IsItemBold(long row, int column) const;
  const RowDetails* GetRow(long row) const;

  // Rows per band: every other run of that many rows is drawn on the band colour (0: none).
  void SetBandSize(int rows);
  const wxColour& GetBandColour() const { return band_colour_; }
  // Gives every row its band flag and index again, counted from row 0.
  void RebandRows();

  // The row and column of the cell under a client point, with the cell's rectangle (its right
  // edge kept inside the client area); -1 when no visible cell is there.
  long HitTestCell(const wxPoint& point, wxRect* cell, int* column) const;
  // The tooltip text of the cell under a client point: at most 79 characters; empty when the
  // option is off or no cell is there.
  wxString GetCellTipText(const wxPoint& point) const;

  long FindItemText(int column, const wxString& text) const;
  bool DeleteRow(long row);
  void DeleteSelectedItems();
  void SelectAll();
  void SwapRows(long a, long b);
  // The number of selected rows, counted over the rows.
  long SelectedCount() const;
  // The selected rows, each row's cells joined by "\t", rows joined by "\n".
  std::string GetCopyText() const;
  // Puts GetCopyText on the clipboard (an empty text only empties it).
  void CopySelection();

  // The key handling, callable from tests: true when the key was consumed.
  bool HandleKey(int keyCode, bool ctrl);

 private:
  void OnKeyDown(wxKeyEvent& event);
  void OnColumnClick(wxListEvent& event);
  void OnMouseMotion(wxMouseEvent& event);
  // The inner window that draws the rows (and gets the mouse).
  wxWindow* RowsWindow() const;
  void ApplyRowColour(long row);

  struct ColumnDetails {
    long column = 0;
    wxString heading;
    int value = 0;
  };
  std::vector<ColumnDetails> columns_;
  wxColour band_colour_;
  int band_size_ = 0;
  int band_counter_ = 0;

  std::vector<std::unique_ptr<RowDetails>> rows_;
  int sortable_mask_ = 0;
  bool move_rows_ = false;
  bool select_all_ = false;
  bool delete_rows_ = false;
  bool red_changed_ = false;
  bool tooltips_ = false;
};

}  // namespace tarn
