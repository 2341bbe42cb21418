/*
 * Shows the rows of the diagnostic log in a virtual list under a row of filter controls, and shows
 * one message in full in a dialog. The log owns the rows; the list stores no text and asks for
 * each cell as it draws. Every action therefore changes the log first and then calls Sync, which
 * tells the list the new row count. Create builds the controls from the stored settings and must
 * succeed before the selection, filter or menu methods are used, while adding entries, clearing
 * and changing the document work without a list. Rows are addressed by their index in the log, so
 * a selection means something only until the rows change.
 */
#include "app/ui/diagnostics_pane.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/ui/popup_menu.h"
#include "common/ui/small_controls.h"
#include "common/ui/wx_text.h"
#include "document/command_ids.h"
#include "document/shell_texts.h"

namespace tarn::ui {

namespace st = shelltext;

namespace {

constexpr int kListId = 101;
// The menu's commands, through the window id mapping as every other menu's.
enum : int {
  // These values are case labels in OnCommand, so they must be compile-time constants and differ
  // from one another and from ID_EDIT_COPY.
  kCmdSelectAll = WxIdOf(122),
  kCmdClearList = WxIdOf(123),
  kCmdProperties = WxIdOf(124),
  kCmdDeleteEntry = WxIdOf(32798)
};
// From this client width in pixels on, the time column is wide and the log is told so; both use
// the one limit in DoLayout.
constexpr int kWideList = 800;

// The art of images 0 error, 1 warning, 2 information, 3 debug.
wxBitmap SeverityBitmap(int image) {
  // The order matches the image numbers the log puts in its rows. A number outside 0 to 3, such as
  // -1 or 4, gets the error picture.
  static const char* const kArt[] = {wxART_ERROR, wxART_WARNING, wxART_INFORMATION, wxART_TIP};
  return wxArtProvider::GetBitmap(kArt[image < 0 || image > 3 ? 0 : image], wxART_MENU, wxSize(16, 16));
}

}  // namespace

// ---- the list -----------------------------------------------------------------------------------

CDebugWindow::CDebugList::CDebugList(wxWindow* parent, CDiagnosticLog& log)
    : wxListView(parent, kListId, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES),
      log_(log) {}

// Called by wx for each visible cell. The range test matters because the list's count is only
// brought up to date in Sync: between a change of the log and that call, wx may ask for a row that
// is gone, and gets an empty text.
wxString CDebugWindow::CDebugList::OnGetItemText(long item, long column) const {
  const auto& rows = log_.GetRows();
  if (item < 0 || item >= static_cast<long>(rows.size())) return {};
  const DiagnosticRow& row = rows[static_cast<std::size_t>(item)];
  switch (column) {
    case 0: return MessageToWx(row.time);
    case 1: return MessageToWx(row.severity);
    default: return MessageToWx(row.details);
  }
}

// The answer is an index into images_; -1 tells wx to draw no picture.
int CDebugWindow::CDebugList::OnGetItemImage(long item) const {
  const auto& rows = log_.GetRows();
  return item >= 0 && item < static_cast<long>(rows.size()) ? rows[static_cast<std::size_t>(item)].image : -1;
}

// ---- the pane -----------------------------------------------------------------------------------

bool CDebugWindow::Create(wxWindow* parent) {
  // On failure nothing has been built and list_ stays null, which DoLayout and Sync test for.
  if (!CreatePane(parent, ID_VIEW_DIAGNOSTICS_PANE)) return false;
  images_ = new wxImageList(16, 16, true, 4);
  // Added in the order 0 to 3, so that a row's image number is directly its index in the list's
  // pictures.
  for (int i = 0; i < 4; ++i) images_->Add(SeverityBitmap(i));
  // The program's own label and check box: drawn in the chosen theme's colours.
  label_ = new COurStatic(this, wxID_ANY, st::kSeverityFilter);
  // The stored level goes into the log before the box is filled, because the box takes its
  // selection from the log.
  log_.SetFilterLevel(ReadDiagnosticLevel());
  filter_ = new CComboBoxExIS(this, wxID_ANY);
  // Box positions equal indexes in GetDiagnosticFilterItems; ChooseFilter relies on this to turn a
  // position back into a level.
  for (const auto& item : GetDiagnosticFilterItems()) filter_->Append(item.text, SeverityBitmap(item.image));
  filter_->SetSelection(static_cast<int>(FilterItemOfLevel(log_.GetFilterLevel())));
  auto_refresh_ = new COurCheckbox(this, wxID_ANY, st::kAutoRefresh);
  log_.SetAutoRefresh(ReadDiagnosticAutoRefresh());
  auto_refresh_->SetValue(log_.GetAutoRefresh());
  list_ = new CDebugList(this, log_);
  list_->SetImageList(images_, wxIMAGE_LIST_SMALL);
  list_->AppendColumn(st::kColumnTime, wxLIST_FORMAT_LEFT, 150);
  list_->AppendColumn(st::kColumnSeverity, wxLIST_FORMAT_LEFT, 80);
  list_->AppendColumn(st::kColumnDetails, wxLIST_FORMAT_LEFT, 200);
  // The box is modal, so the log call that raises the warning does not return until the user
  // closes it.
  log_.SetWarning([this](const std::string& message) {
    wxMessageBox(ToWx(message), st::kTooMuchLoggingCaption, wxOK | wxICON_WARNING, this);
  });
  // Bound after the controls have their starting values, so restoring the settings does not pass
  // through the handlers.
  filter_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) { ChooseFilter(e.GetSelection()); });
  auto_refresh_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { ToggleAutoRefresh(e.IsChecked()); });
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { ShowProperties(); });
  list_->Bind(wxEVT_CONTEXT_MENU, &CDebugWindow::OnContextMenu, this);
  AskListMenuOncePerClick(list_);
  list_->Bind(wxEVT_KEY_DOWN, &CDebugWindow::OnKey, this);
  // Commands of the list's popup menu reach the pane because wx passes command events up from a
  // window to its parent.
  Bind(wxEVT_MENU, &CDebugWindow::OnCommand, this);
  Bind(wxEVT_SIZE, &CDebugWindow::OnSize, this);
  DoLayout();
  return true;
}

// Places the controls by hand and then divides the list's width among its columns. It runs at the
// end of Create and on each resize.
void CDebugWindow::DoLayout() {
  if (!list_) return;
  const wxSize client = GetClientSize();
  // The toolbar row: label, filter box and check box side by side, each at least its own width.
  const wxSize label = label_->GetBestSize();
  const wxSize filter = filter_->GetBestSize();
  // The box starts at 85 unless the label needs more: a label 60 wide ends at 71 with its margins
  // and leaves 85, one 100 wide moves the box to 111.
  const int filterX = std::max(85, 5 + label.x + 6);
  const int filterWidth = std::max(120, filter.x);
  const int rowHeight = std::max(30, filter.y + 6);
  label_->SetSize(5, (rowHeight - label.y) / 2, label.x, label.y);
  filter_->SetSize(filterX, (rowHeight - filter.y) / 2, filterWidth, filter.y);
  const wxSize check = auto_refresh_->GetBestSize();
  auto_refresh_->SetSize(filterX + filterWidth + 10, (rowHeight - check.y) / 2, check.x, check.y);
  // The list takes what is left below the row. The minimum of 10 keeps the size positive when the
  // pane is lower than the row itself.
  list_->SetSize(0, rowHeight, std::max(client.x - 1, 10), std::max(client.y - rowHeight - 1, 10));
  const int width = list_->GetClientSize().x;
  list_->SetColumnWidth(0, width >= kWideList ? 150 : 90);
  // Details gets the rest, so the time column has to be set first. With 600 pixels and a severity
  // column of 80 that is 600 - 90 - 80 = 430; with 1000 it is 1000 - 150 - 80 = 770. Below 40 it
  // shrinks no further.
  list_->SetColumnWidth(2, std::max(width - list_->GetColumnWidth(0) - list_->GetColumnWidth(1), 40));
  log_.SetWide(width >= kWideList);
}

void CDebugWindow::OnSize(wxSizeEvent& event) {
  DoLayout();
  event.Skip();
}

// Needed after every change to the log's rows. The repaint is asked for even when the count is
// unchanged, since a new filter or document can put other messages in the same number of rows. The
// list then scrolls to its last row.
void CDebugWindow::Sync() {
  if (!list_) return;
  const long count = static_cast<long>(log_.GetRows().size());
  list_->SetItemCount(count);
  list_->Refresh();
  if (count > 0) list_->EnsureVisible(count - 1);
}

void CDebugWindow::AddEntry(const std::string& text, int severity, long value, bool force, bool record) {
  log_.AddEntry(text, severity, value, force, record);
  Sync();
}

// The control remembers selection by row number, so without the loop the new document's rows would
// appear selected in place of the old ones.
void CDebugWindow::SetDocument(const CVeltraDoc* document) {
  wxBusyCursor wait;
  log_.SetDocument(document);
  if (list_) {
    for (long i = list_->GetFirstSelected(); i != -1; i = list_->GetNextSelected(i))
      list_->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  }
  Sync();
}

void CDebugWindow::Clear(bool clearStore) {
  log_.Clear(clearStore);
  Sync();
}

// Serves both the box's event and calls from code; for the latter the box is moved along. Setting
// the selection sends no event, so this does not call itself. A position outside the items,
// including -1 for no selection, is ignored.
void CDebugWindow::ChooseFilter(int position) {
  const auto& items = GetDiagnosticFilterItems();
  if (position < 0 || position >= static_cast<int>(items.size())) return;
  if (filter_->GetSelection() != position) filter_->SetSelection(position);
  log_.ChooseFilterLevel(items[static_cast<std::size_t>(position)].level);
  Sync();
}

void CDebugWindow::ToggleAutoRefresh(bool on) {
  auto_refresh_->SetValue(on);
  log_.ChooseAutoRefresh(on);
  Sync();
}

void CDebugWindow::SelectAll() {
  for (long i = 0; i < list_->GetItemCount(); ++i)
    list_->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// The indexes are collected before anything is removed, so all of them refer to the same state of
// the log. The rows are deselected first, because otherwise the messages that move up into those
// places would be selected.
void CDebugWindow::DeleteSelected() {
  std::vector<std::size_t> rows;
  for (long i = list_->GetFirstSelected(); i != -1; i = list_->GetNextSelected(i)) rows.push_back(static_cast<std::size_t>(i));
  for (std::size_t i : rows) list_->SetItemState(static_cast<long>(i), 0, wxLIST_STATE_SELECTED);
  log_.DeleteRows(rows);
  Sync();
}

// Takes the first selected row when several are selected and does nothing when there is none. The
// dialog puts the texts into its controls while it is constructed, so `row` is not read again once
// the modal loop runs.
void CDebugWindow::ShowProperties() {
  const long first = list_->GetFirstSelected();
  if (first < 0 || first >= static_cast<long>(log_.GetRows().size())) return;
  const DiagnosticRow& row = log_.GetRows()[static_cast<std::size_t>(first)];
  CDebugEntry entry(wxGetTopLevelParent(this), row.severity, row.details, row.image);
  entry.ShowModal();
}

// With `run` false the caller only learns the menu text; with true the dialog is shown and closed
// before the text is returned.
std::string CDebugWindow::GetPropertiesItem(bool run) {
  if (run) ShowProperties();
  return st::kProperties;
}

void CDebugWindow::OnContextMenu(wxContextMenuEvent& event) {
  const wxPoint at = ListContextMenuPoint(list_, event);
  const int selected = list_->GetSelectedItemCount();
  wxMenu menu;
  menu.Append(kCmdSelectAll, st::kSelectAll)->Enable(list_->GetItemCount() > 0);
  menu.AppendSeparator();
  menu.Append(ID_EDIT_COPY, st::kCopy)->Enable(selected > 0);
  menu.Append(kCmdDeleteEntry, st::kDeleteEntry)->Enable(selected > 0);
  menu.Append(kCmdClearList, st::kClearList);
  menu.AppendSeparator();
  // Properties shows a single message, so it needs exactly one row, while Copy and Delete accept
  // several.
  menu.Append(kCmdProperties, st::kProperties)->Enable(selected == 1);
  list_->PopupMenu(&menu, at);
  // Returns the keyboard to the list, so that Delete and Ctrl+A reach OnKey after the menu closes.
  list_->SetFocus();
}

void CDebugWindow::OnCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kCmdSelectAll: SelectAll(); return;
    case kCmdClearList: Clear(true); return;
    case kCmdProperties: ShowProperties(); return;
    case kCmdDeleteEntry: DeleteSelected(); return;
    case ID_EDIT_COPY: CopySelected(); return;
    // Skipping lets commands the pane does not know travel on to its parent windows.
    default: event.Skip();
  }
}

void CDebugWindow::CopySelected() {
  std::vector<std::size_t> rows;
  for (long i = list_->GetFirstSelected(); i != -1; i = list_->GetNextSelected(i)) rows.push_back(static_cast<std::size_t>(i));
  const wxString text = MessageToWx(log_.CopyText(rows));
  // With nothing to copy the clipboard is not opened and keeps its content; it also stays as it
  // was when it cannot be opened. The clipboard takes ownership of the data object.
  if (!text.empty() && wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
  }
}

void CDebugWindow::OnKey(wxKeyEvent& event) {
  // Key-down events report letters in upper case, so 'A' matches without Shift. Other keys are
  // skipped, or the list would lose its own arrow and page handling.
  if (event.GetKeyCode() == WXK_DELETE) DeleteSelected();
  else if (event.GetKeyCode() == 'A' && event.ControlDown()) SelectAll();
  else event.Skip();
}

// ---- the entry dialog ---------------------------------------------------------------------------

CDebugEntry::CDebugEntry(wxWindow* parent, const std::string& severity, const std::string& details, int severityClass)
    : wxDialog(parent, wxID_ANY, st::kEntryCaption, wxDefaultPosition, wxSize(650, 220)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  // An icon for errors, warnings and information; none for debug messages.
  static const char* const kIcons[] = {wxART_ERROR, wxART_WARNING, wxART_INFORMATION};
  // Class 3 and any number out of range show no icon, unlike SeverityBitmap, which falls back to
  // the error picture.
  if (severityClass >= 0 && severityClass <= 2)
    head->Add(new wxStaticBitmap(this, 128, wxArtProvider::GetBitmap(kIcons[severityClass], wxART_MESSAGE_BOX)), 0,
              wxRIGHT, 8);
  head->Add(new wxStaticText(this, 126, MessageToWx(st::kEntrySeverity + severity)), 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(head, 0, wxALL, 8);
  sizer->Add(new wxStaticText(this, wxID_ANY, st::kEntryDetails), 0, wxLEFT | wxRIGHT, 8);
  sizer->Add(new wxTextCtrl(this, 127, MessageToWx(details), wxDefaultPosition, wxSize(-1, 90),
                            wxTE_MULTILINE | wxTE_READONLY),
             1, wxEXPAND | wxALL, 8);
  // The wxID_OK id is enough for wx to end the modal loop, so the button needs no handler.
  auto* close = new wxButton(this, wxID_OK, st::kClose);
  close->SetDefault();
  sizer->Add(close, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 8);
  SetSizer(sizer);
  // The size asked for above is the window's: its client area is smaller by the frame, and the
  // content keeps at least the room it needs (Close is not cut off).
  const wxSize need = sizer->GetMinSize();
  const wxSize room = GetClientSize();
  // Each direction takes the larger value: a client area of 634 by 181 with content needing 300 by
  // 210 becomes 634 by 210.
  SetClientSize(std::max(room.x, need.x), std::max(room.y, need.y));
  SetMinClientSize(need);
}

}  // namespace tarn::ui
