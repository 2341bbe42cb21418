#include "app/ui/errors_pane.h"

#include <algorithm>
#include <fstream>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/app.h>
#include <wx/dc.h>
#include <wx/eventfilter.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

#include "document/batch_log.h"
#include "document/business_validation.h"
#include "document/command_state.h"
#include "app/validation_report.h"
#include "app/ui/commands.h"
#include "common/ui/edi_images.h"
#include "common/ui/tree_item_ids.h"
#include "app/ui/report_viewer.h"
#include "document/shell_texts.h"
#include "common/ui/wx_text.h"
#include "common/app_globals.h"
#include "common/string_util.h"
#include "engine/edi_parse_object.h"

namespace tarn::ui {

namespace {
constexpr int kListId = 10301;
constexpr int kIndent = 16;
// Longest part of a line drawn; a line is never wider than a screen.
constexpr size_t kDrawnChars = 1000;

// A line as it is drawn: its first part, valid UTF-8 (the file's own text quoted in a finding,
// a path) shown as such, other bytes one for one.
wxString ShownLineText(const CErrorRows& rows, int row) {
  return MessageHeadToWx(rows.Text(row), kDrawnChars);
}

int RowOf(const wxTreeItemId& item) {
  return item.IsOk() ? static_cast<int>(reinterpret_cast<intptr_t>(item.GetID()) - 1)
                     : CErrorRows::kNone;
}

wxTreeItemId ItemOf(int row) {
  return row < 0 ? wxTreeItemId() : wxTreeItemId(reinterpret_cast<void*>(intptr_t{row} + 1));
}

// The object a line of the group's leads to: a transaction's own findings are listed with its
// group as their owner, right after the transaction's line and at its depth, and lead to the
// transaction. (The group's own findings come before any transaction's line.)
const CEDIParseObject* TransactionOfFinding(const CErrorRows& rows, int row, const CEDIParseObject* group) {
  const auto finding = [&rows](int r) { return rows.Image(r) == kImgError || rows.Image(r) == kImgFlagged; };
  if (!finding(row)) return group;
  const int depth = rows.Depth(row);
  for (int s = row - 1; s > rows.Parent(row); --s) {
    if (rows.Depth(s) != depth || finding(s)) continue;
    const CEDIParseObject* header = rows.Object(s);
    return header && header->GetKind() == CEDINodeKind::Transaction && header->GetParent() == group ? header : group;
  }
  return group;
}

}  // namespace

// The virtual list that draws the pane's rows: only the rows in view are ever drawn.
class CErrorList : public wxVListBox {
 public:
  CErrorList(wxWindow* parent, const CErrorRows& rows, wxImageList* images)
      : wxVListBox(parent, kListId, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
        rows_(rows),
        images_(images) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    height_ = std::max(16, GetCharHeight()) + 2;
    // The system's colours changed: the defaults are asked for again.
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
      event.Skip();
      defaults_ = wxVListBox::GetDefaultAttributes();
    });
  }

  // The font and colours the list has not been given. The toolkit makes a list widget of its own
  // to read them at each call, and every row drawn asks for them: they are read once.
  wxVisualAttributes GetDefaultAttributes() const override { return defaults_; }

 private:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
    const int row = static_cast<int>(n);
    const int x = rect.x + 2 + rows_.Depth(row) * kIndent;
    if (images_) {
      images_->Draw(rows_.Image(row), dc, x, rect.y + (rect.height - 16) / 2,
                    wxIMAGELIST_DRAW_TRANSPARENT);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                       : GetForegroundColour());
    const wxString shown = ShownLineText(rows_, row);
    dc.DrawText(shown, x + 20, rect.y + (rect.height - dc.GetCharHeight()) / 2);
  }
  wxCoord OnMeasureItem(size_t) const override { return height_; }

  const CErrorRows& rows_;
  wxImageList* images_;
  int height_ = 18;
  wxVisualAttributes defaults_ = wxVListBox::GetDefaultAttributes();
};

// Finishes the fill under way before anything may change the model it walks.
class CEDIParseErrors::CFinishFirst : public wxEventFilter {
 public:
  explicit CFinishFirst(CEDIParseErrors& pane) : pane_(pane) {}
  int FilterEvent(wxEvent& event) override {
    if (!pane_.IsFilling()) return Event_Skip;
    const wxEventType type = event.GetEventType();
    // Keys move, mark and type; what they change in the model comes as a command or an edit,
    // and the views that change the model's structure list the findings again. Commands that
    // leave the model alone need no lines to wait for.
    if (type == wxEVT_MENU && CommandLeavesModelAlone(event.GetId())) return Event_Skip;
    if (type == wxEVT_MENU || type == wxEVT_TREE_ITEM_ACTIVATED || type == wxEVT_TREE_BEGIN_DRAG ||
        type == wxEVT_TREE_BEGIN_RDRAG || type == wxEVT_LEFT_DCLICK || type == wxEVT_BUTTON ||
        type == wxEVT_TEXT_ENTER)
      pane_.FinishFill();
    return Event_Skip;
  }

 private:
  CEDIParseErrors& pane_;
};

CEDIParseErrors::CEDIParseErrors(const CEDIDictionaryManager* dictionaries)
    : dictionaries_(dictionaries), rows_(dictionaries) {}

CEDIParseErrors::~CEDIParseErrors() {
  if (finish_first_) wxEvtHandler::RemoveFilter(finish_first_.get());
  if (wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &CEDIParseErrors::OnIdleFill, this);
}

bool CEDIParseErrors::Create(wxWindow* parent) {
  if (!CreatePane(parent, ID_ERRORS_PANE)) return false;
  print_ = new wxButton(this, ID_ERRORS_PRINT, "Print", wxDefaultPosition, wxSize(70, 20));
  images_.reset(MakeEdiImageList(9));
  list_ = new CErrorList(this, rows_, images_.get());
  close_ = new wxBitmapButton(this, ID_ERRORS_CLOSE,
                              wxArtProvider::GetBitmap(wxART_CLOSE, wxART_BUTTON, wxSize(16, 15)),
                              wxDefaultPosition, wxSize(16, 15), wxBORDER_NONE);
  Bind(wxEVT_SIZE, &CEDIParseErrors::OnSize, this);
  list_->Bind(wxEVT_LISTBOX, &CEDIParseErrors::OnRowSelected, this);
  list_->Bind(wxEVT_CONTEXT_MENU, &CEDIParseErrors::OnContextMenu, this);
  Bind(wxEVT_MENU, &CEDIParseErrors::OnCopy, this, ID_ERRORS_COPY);
  Bind(wxEVT_MENU, &CEDIParseErrors::OnPrint, this, ID_ERRORS_PRINT);
  Bind(wxEVT_BUTTON, &CEDIParseErrors::OnPrint, this, ID_ERRORS_PRINT);
  Bind(wxEVT_BUTTON, &CEDIParseErrors::OnClose, this, ID_ERRORS_CLOSE);
  report_counter_ = 0;
  // Idle time comes to the program whether the pane is shown or not.
  if (wxTheApp) wxTheApp->Bind(wxEVT_IDLE, &CEDIParseErrors::OnIdleFill, this);
  finish_first_ = std::make_unique<CFinishFirst>(*this);
  wxEvtHandler::AddFilter(finish_first_.get());
  ShowErrors(nullptr);
  DoLayout();
  return true;
}

wxVListBox* CEDIParseErrors::GetList() const { return list_; }

void CEDIParseErrors::ShowRows() {
  if (!list_) return;
  list_->SetItemCount(static_cast<size_t>(rows_.Size()));
  list_->Refresh();
}

void CEDIParseErrors::ClearErrors() {
  fill_.reset();
  fill_object_ = nullptr;
  if (!list_) return;
  list_->SetSelection(wxNOT_FOUND);
  rows_.Clear();
  report_object_ = nullptr;
  report_path_.clear();  // the report of what was listed before is no report of what comes
  ShowRows();
  print_->Enable(false);
}

bool CEDIParseErrors::ListsLinesBelow(const CEDIParseObject& root) const {
  return IsWithin(fill_object_, root) || rows_.ReadsFrom(root);
}

int CEDIParseErrors::HasErrors() const { return rows_.Empty() ? 0 : 1; }

wxTreeItemId CEDIParseErrors::AddItem(const wxTreeItemId& parent, const std::string& text,
                                      int image, ErrorItemData* data) {
  FinishFill();
  std::unique_ptr<ErrorItemData> owned(data);
  std::unique_ptr<ErrorRowLink> link;
  int segmentRow = 0;
  if (owned) {
    link = std::make_unique<ErrorRowLink>();
    link->objectItem = KeyOfItem(owned->objectItem);
    link->validation = owned->validation;
    link->text = std::move(owned->text);
    segmentRow = owned->row;
  }
  const int row = rows_.Add(RowOf(parent), text, image, nullptr, segmentRow, std::move(link));
  ShowRows();
  return ItemOf(row);
}

int CEDIParseErrors::ShowErrors(const CEDIParseObject* object) {
  ClearErrors();
  print_->Enable(true);
  if (!object) return 0;
  // The lines only: the HTML report is written when it is asked for (GetReportPath).
  fill_object_ = object;
  auto report = std::make_unique<CErrorReport>(rows_, dictionaries_, false);
  if (!report->StartLines(object)) return EndFill(false) ? 1 : 0;
  fill_ = std::move(report);
  FillFor(first_slice_);
  return 1;
}

bool CEDIParseErrors::FillFor(std::chrono::nanoseconds budget) {
  if (!fill_) return false;
  const auto end = std::chrono::steady_clock::now() + budget;
  bool more = true;
  do {
    more = fill_->NextLines();
  } while (more && std::chrono::steady_clock::now() < end);
  if (more) ShowRows();
  else EndFill(true);
  return more;
}

bool CEDIParseErrors::EndFill(bool errors) {
  const CEDIParseObject* object = fill_object_;
  fill_.reset();
  fill_object_ = nullptr;
  CValidationReport results(rows_);
  const bool validated = !results.BuildValidationReport(dictionaries_, object, AppValidationResults()).empty();
  if (!errors && !validated) rows_.Add(CErrorRows::kNone, kNoErrorsLine, kImgPlain);
  ShowRows();
  report_object_ = object;
  // An open report follows the pane to what it lists now.
  if (viewer_ && !GetReportPath().empty()) viewer_->Load(report_path_);
  return errors || validated;
}

void CEDIParseErrors::FinishFill() {
  while (FillFor(std::chrono::hours(1))) {
  }
}

void CEDIParseErrors::OnIdleFill(wxIdleEvent& event) {
  event.Skip();
  if (fill_ && FillFor(idle_slice_)) event.RequestMore();
}

const std::string& CEDIParseErrors::GetReportPath() {
  FinishFill();
  if (!report_object_) return report_path_;
  const CEDIParseObject* object = report_object_;
  report_object_ = nullptr;
  // The report file is kept for printing; a file that cannot be made leaves the last one.
  CNoErrorLines noLines;
  CErrorReport report(noLines, dictionaries_);
  report.SetCounter(report_counter_);
  std::string body = report.Build(object);
  report_counter_ = report.Counter();
  const std::string validation = CValidationReport(noLines).BuildValidationReport(dictionaries_, object, AppValidationResults());
  if (body.empty() && validation.empty()) body = kNoErrorsReport;
  std::string path;
  if (MakePageFilePath(path, "htm")) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << CErrorReport::Page(dictionaries_, body, validation);  // one copy of the body, written once
    if (out) report_path_ = path;
  }
  return report_path_;
}

void CEDIParseErrors::AddMessage(const std::string& text) {
  AddItem(wxTreeItemId(), text, kImgError, nullptr);
}

void CEDIParseErrors::AddValidationResult(const Valdation& result) {
  FinishFill();
  CValidationReport(rows_).AddValidationResult(result);
  ShowRows();
}

wxTreeItemId CEDIParseErrors::ObjectItemOf(int row) const {
  if (const ErrorRowLink* link = rows_.Link(row)) {
    if (link->objectItem != TreeItemKey::kNone) return ItemOfKey(link->objectItem);
    if (link->byLabel && resolve_label_) return resolve_label_(link->text);
    return wxTreeItemId();
  }
  const CEDIParseObject* object = rows_.Object(row);
  // An interchange's own findings are listed with the file as their owner and name nothing
  // themselves: they lead to the interchange whose line they stand below. (The file's own
  // findings stand below the "File" line, which names nothing either.)
  for (int up = rows_.Parent(row); !object && up != CErrorRows::kNone && !rows_.Link(up); up = rows_.Parent(up))
    object = rows_.Object(up);
  if (object && object->GetKind() == CEDINodeKind::Group) object = TransactionOfFinding(rows_, row, object);
  return object && resolve_ ? resolve_(object) : wxTreeItemId();
}

ErrorItemData CEDIParseErrors::GetItemData(const wxTreeItemId& item) const {
  const int row = RowOf(item);
  ErrorItemData data(ObjectItemOf(row), rows_.SegmentRow(row));
  if (const ErrorRowLink* link = rows_.Link(row)) {
    data.validation = link->validation;
    data.text = link->text;
  }
  return data;
}

void CEDIParseErrors::SelectErrorFor(const wxTreeItemId& objectItem, int row) {
  FinishFill();
  // One look-up per object, not per line: the lines of one object follow each other, and a part
  // of the report whose object and owner are not that item is passed over without reading it.
  const CEDIParseObject* lastObject = nullptr;
  wxTreeItemId lastItem;
  const auto itemOf = [&](const CEDIParseObject* object) {
    if (object != lastObject) {
      lastObject = object;
      lastItem = object && resolve_ ? resolve_(object) : wxTreeItemId();
    }
    return lastItem;
  };
  for (int i = 0; i < rows_.Size();) {
    const CErrorRows::Run run = rows_.RunOf(i);
    if (!run.whole && std::none_of(run.links.begin(), run.links.end(),
                                   [&](const CEDIParseObject* object) { return itemOf(object) == objectItem; })) {
      i = run.end;
      continue;
    }
    for (; i < run.end; ++i) {
      if (rows_.SegmentRow(i) != row) continue;
      const wxTreeItemId item = rows_.Link(i) || !rows_.Object(i) ? ObjectItemOf(i) : itemOf(rows_.Object(i));
      if (item.IsOk() && item == objectItem) {
        // The line follows the view that shows the row: the view is not sent there again.
        list_->SetSelection(i);
        list_->ScrollToRow(static_cast<size_t>(i));
        return;
      }
    }
  }
}

wxTreeItemId CEDIParseErrors::FindItemText(const std::string& text) const {
  return ItemOf(rows_.Find(text));
}

wxTreeItemId CEDIParseErrors::GetLastItemAtDepth(int depth) const {
  return ItemOf(rows_.LastAtDepth(depth));
}

int CEDIParseErrors::GetItemImage(const wxTreeItemId& item) const {
  return rows_.Image(RowOf(item));
}

std::string CEDIParseErrors::GetItemText(const wxTreeItemId& item) const {
  return std::string(rows_.Text(RowOf(item)));
}

wxString CEDIParseErrors::GetShownText(const wxTreeItemId& item) const {
  return ShownLineText(rows_, RowOf(item));
}

void CEDIParseErrors::SelectItem(const wxTreeItemId& item) {
  const int row = RowOf(item);
  if (row < 0 || row >= rows_.Size()) return;
  list_->SetSelection(row);
  wxCommandEvent event(wxEVT_LISTBOX, list_->GetId());
  event.SetEventObject(list_);
  event.SetInt(row);
  OnRowSelected(event);
}

wxTreeItemId CEDIParseErrors::GetSelection() const {
  return list_ ? ItemOf(list_->GetSelection()) : wxTreeItemId();
}

wxTreeItemId CEDIParseErrors::GetFirstVisibleItem() const {
  return list_ && !rows_.Empty() ? ItemOf(static_cast<int>(list_->GetVisibleBegin()))
                                 : wxTreeItemId();
}

std::string CEDIParseErrors::GetClipboardText() const { return rows_.ClipboardText(); }

void CEDIParseErrors::OnRowSelected(wxCommandEvent& event) {
  const int row = event.GetInt();
  const wxTreeItemId object = ObjectItemOf(row);
  if (object.IsOk() && on_select_) {
    on_select_(object, rows_.SegmentRow(row));
    list_->SetFocus();
  }
}

void CEDIParseErrors::OnContextMenu(wxContextMenuEvent& event) {
  wxMenu menu;
  menu.Append(ID_ERRORS_PRINT, "Print Contents");
  menu.Append(ID_ERRORS_COPY, "Copy to Clipboard");
  wxPoint at = event.GetPosition();
  at = at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at);
  PopupMenu(&menu, at);
}

void CEDIParseErrors::OnCopy(wxCommandEvent&) {
  FinishFill();
  CopyTextToClipboard(GetClipboardText());
}

void CEDIParseErrors::OnClose(wxCommandEvent&) {
  if (GetBar()) GetBar()->ShowBar(false);
}

void CEDIParseErrors::OnPrint(wxCommandEvent&) {
  // The report opens in the program's report window, whose Print button prints it.
  if (IsQuiet() || GetReportPath().empty()) return;
  if (viewer_) {
    if (viewer_->GetPath() != report_path_) viewer_->Load(report_path_);
    viewer_->Raise();
    return;
  }
  viewer_ = ShowReportViewer(wxGetTopLevelParent(this), shelltext::kErrorsReportTitle, report_path_);
}

void CEDIParseErrors::OnSize(wxSizeEvent& event) {
  DoLayout();
  event.Skip();
}

void CEDIParseErrors::DoLayout() {
  if (!list_) return;
  LayoutControl(0, 0, 30);
  LayoutControl(print_, 70, 20);
  LayoutControl(list_, 0, 0);
  const wxSize client = GetClientSize();
  close_->SetSize(client.x - 16 - 7, 7, 16, 15);
}

}  // namespace tarn::ui
