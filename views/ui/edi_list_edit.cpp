// The Edit view's editing: insert, delete, the segment editor, find and replace, loop
// selection, undo and redo, its commands and its context menu.
#include <algorithm>
#include <cstdio>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "document/app_info.h"
#include "document/command_ids.h"
#include "views/ui/dictionary_tool_launch.h"
#include "common/ui/wx_text.h"
#include "common/control_logic.h"
#include "common/ui/popup_menu.h"
#include "common/quiet.h"
#include "common/settings_table.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "macros/tallvex_options.h"
#include "tools/ui/segment_edit_dialog.h"
#include "views/dictionary_tool.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/view_frame.h"
#include "views/view_texts.h"

namespace tarn::ui {

namespace {

// Compares pointers only and does not read txn, which may therefore belong to an object that is
// gone. ApplyUndo relies on this for transactions held by old undo steps.
bool InDocument(const CVeltraDoc* doc, const CEDITxn* txn) {
  const CEDIFile* file = doc ? doc->GetFile() : nullptr;
  if (!file || !txn) return false;
  for (CEDIEnv* env = file->GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (CEDITxn* t : grp->Transactions())
        if (t == txn) return true;
  return false;
}

// BindEditing gives each of these ids both OnMenuCommand and OnUpdateMenuCommand. An id without a
// case of its own there falls to the defaults: it does nothing when chosen and is enabled.
constexpr int kEditCommands[] = {ID_FILE_PROPERTIES, ID_PROPERTIES_AT_MENU,   ID_EDIT_UNDO,
                                 ID_EDIT_REDO,       ID_EDIT_DELETE,          ID_EDIT_COPY,
                                 ID_EDIT_PASTE,      ID_SELECT_SEGMENT_GROUP, ID_VIEW_DICTIONARY,
                                 ID_VIEW_ERRORS,     ID_LIST_FREE_FORM_EDIT,  ID_LIST_NO_OP};

}  // namespace

void CEDIListView::BindEditing() {
  for (int id : kEditCommands) {
    Bind(wxEVT_MENU, &CEDIListView::OnMenuCommand, this, id);
    Bind(wxEVT_UPDATE_UI, &CEDIListView::OnUpdateMenuCommand, this, id);
  }
  Bind(wxEVT_MENU, &CEDIListView::OnMenuCommand, this, kInsertCommandFirst, kInsertCommandLast);
  Bind(wxEVT_CONTEXT_MENU, &CEDIListView::OnContextMenu, this);
  Bind(wxEVT_LEFT_DCLICK, &CEDIListView::OnDoubleClick, this);
  for (auto type :
       {wxEVT_FIND, wxEVT_FIND_NEXT, wxEVT_FIND_REPLACE, wxEVT_FIND_REPLACE_ALL, wxEVT_FIND_CLOSE})
    Bind(type, &CEDIListView::OnFindDialog, this);
}

// Returns true for a key that is used up here; OnKeyDown then does not skip the event, so the list
// box does not act on it as well. Ctrl+Z undoes and Ctrl+Y redoes; with Shift held too, neither
// does.
bool CEDIListView::HandleEditKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.ControlDown() && !event.ShiftDown() && (key == 'Z' || key == 'Y')) {
    ApplyUndo(key == 'Y');
    return true;
  }
  if (event.HasAnyModifiers()) return false;
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    OnProperties();
    return true;
  }
  if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE) {
    OnEditDelete();
    return true;
  }
  return false;
}

// ---- rows after an edit -------------------------------------------------------------------------

void CEDIListView::SyncRows() {
  // Shows the same transaction again after its segments changed. Unlike FillSegments it keeps the
  // scroll position, the column widths and the macro map. It leaves nothing selected, so callers
  // select rows afterwards.
  CEDITxn* txn = m_rows.GetTransaction();
  if (!txn) return;
  const size_t top = GetVisibleRowsBegin();
  DeselectAll();
  m_rows.ShowTransaction(txn, GetDocument() ? GetDocument()->GetRowStyle() : 0);
  const int rows = m_rows.GetRowCount();
  m_checked.assign(static_cast<std::size_t>(rows), false);
  ClearHot(true);
  SetItemCount(static_cast<size_t>(rows));
  // The old top row may no longer exist: with top 40 and 30 rows left, the list scrolls to row 29.
  if (rows > 0) ScrollToRow(std::min<size_t>(top, static_cast<size_t>(rows - 1)));
  EvaluateMacroResults();
  Refresh();
}

// A row outside the list only skips the repaint part; the macro results and a pending tree refresh
// are still handled.
void CEDIListView::SetRowTexts(int row) {
  if (row >= 0 && static_cast<std::size_t>(row) < m_checked.size()) {
    m_checked[static_cast<std::size_t>(row)] = false;
    RefreshRow(static_cast<size_t>(row));
    RelocateHot(row);
  }
  // A changed value may change what a macro on another row computes.
  if (GetMacroMap()) {
    EvaluateMacroResults();
    Refresh();
  }
  CVeltraDoc* doc = GetDocument();
  if (doc && doc->IsTreeRefreshPending()) {
    doc->UpdateAllViews(this, UpdateHint::kHintRefreshTree);
    doc->SetTreeRefreshPending(false);
  }
}

void CEDIListView::RecheckAfterEdit() {
  CEDITxn* txn = ShownTransaction();
  if (!txn) return;
  CVeltraDoc* doc = GetDocument();
  RecheckTransaction(DictionariesOf(doc), *txn, !doc || doc->GetPlaceOnOpen());
  std::fill(m_checked.begin(), m_checked.end(), true);
  Refresh();
  if (doc) {
    doc->UpdateAllViews(this, UpdateHint::kHintRefreshTree);
    doc->SetTreeRefreshPending(false);
  }
  if (IViewFrame* frame = Frame())
    if (IDocumentTree* tree = frame->GetDocumentTree()) tree->RefreshErrors();
}

void CEDIListView::MarkModified() {
  if (CVeltraDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
}

// The text is stored even in quiet mode, when no box is shown, so m_lastMessage tells what would
// have been said.
void CEDIListView::Tell(const std::string& message, bool error) {
  m_lastMessage = message;
  if (!IsQuiet())
    wxMessageBox(ToWx(message), kAppTitle, wxOK | (error ? wxICON_ERROR : wxICON_INFORMATION), this);
}

// Adds to the selection without clearing it; for ApplyUndo, SyncRows has done that before. Rows
// outside the list are passed over, and SelectRow makes the first one current and scrolls to it.
void CEDIListView::SelectRows(const std::vector<int>& rows) {
  for (int row : rows)
    if (row >= 0 && row < m_rows.GetRowCount()) Select(static_cast<size_t>(row), true);
  if (!rows.empty()) SelectRow(rows.front());
}

// ---- delete, insert, undo -------------------------------------------------------------------------

bool CEDIListView::CanDelete() const {
  // Selected rows come in ascending order, so testing the first is enough to refuse a selection
  // that contains row 0.
  const std::vector<int> rows = GetSelectedRows();
  return m_rows.GetMode() == CSegmentRows::Mode::Segments && !rows.empty() && rows.front() != 0;
}

void CEDIListView::OnEditDelete() {
  CEDITxn* txn = m_rows.GetTransaction();
  const std::vector<int> rows = GetSelectedRows();
  if (!txn || !CanDelete()) return;
  const CEDISeg* first = m_rows.GetSegment(rows.front());
  // Tested before an undo step is opened, so a refused delete leaves the undo and redo lists as
  // they were.
  if (!first || IsControlSegmentTag(m_rows.GetStandard(), first->GetTag())) return;
  m_undo.AddAction(UndoType::Delete, txn, false, true);
  int deleted = 0;
  for (int row : rows) {
    // Each deletion moves the later rows up by one. With rows 3, 5 and 6 selected the calls delete
    // at 3, 4 and 4, while the undo step records the old numbers 3, 5 and 6. A row that gives back
    // no copy does not count as deleted.
    auto copy = DeleteSegmentRow(*txn, row - deleted);
    if (!copy) continue;
    m_undo.AddToHeadAction(std::move(copy), row, false);
    ++deleted;
  }
  MarkModified();
  UpdateTrailerCount(*txn);
  SyncRows();
  RunMacrosAfterEdit();
  RecheckAfterEdit();
  // Selected last, because running macros may refill the list and scroll it to the top. If rows 8
  // and 9 of ten are deleted, min(8, 7) selects the new last row, 7.
  if (m_rows.GetRowCount() > 0) SelectRow(std::min(rows.front(), m_rows.GetRowCount() - 1));
}

// Undo and redo take the same path; the flag picks the list. The step's transaction is brought
// into the list before the step is applied, so the rows selected afterwards belong to it.
void CEDIListView::ApplyUndo(bool redo) {
  const CUndoAction* head = m_undo.Head(redo);
  if (!head) return;
  CEDITxn* txn = head->GetTransaction();
  // An action never reaches a transaction the document no longer holds.
  if (!InDocument(GetDocument(), txn)) {
    m_undo.Clear();
    return;
  }
  if (txn != m_rows.GetTransaction()) {
    if (IViewFrame* frame = Frame())
      if (IDocumentTree* tree = frame->GetDocumentTree()) tree->SelectObject(txn);
    // Selecting the object in the tree may already have filled the list; this fills it when there
    // is no tree or the selection did not lead to it.
    if (txn != m_rows.GetTransaction()) FillSegments(txn, true);
  }
  const UndoResult result = m_undo.Apply(redo);
  if (!result.applied) return;
  MarkModified();
  SyncRows();
  SelectRows(result.selectRows);
  for (int row : result.selectRows) SetRowTexts(row);
  RecheckAfterEdit();
}

void CEDIListView::OnEditUndo() { ApplyUndo(false); }
void CEDIListView::OnEditRedo() { ApplyUndo(true); }

void CEDIListView::OnInsertSegment(int definitionRow) {
  CEDITxn* txn = m_rows.GetTransaction();
  const std::vector<int> rows = GetSelectedRows();
  if (!txn || rows.empty()) return;
  const int row = InsertDefinitionRow(*txn, rows.front(), definitionRow);
  if (row < 0) return;
  m_undo.AddAction(UndoType::Add, txn, false, true);
  m_undo.AddToHeadAction(nullptr, row, false);
  MarkModified();
  UpdateTrailerCount(*txn);
  SyncRows();
  // OnProperties edits only when a single row is selected. SyncRows has cleared the selection, so
  // the new row is the one it takes.
  SelectRow(row);
  // The request holds only for this one call of OnProperties and is cleared right after. The
  // editor opens a Change step of its own, so cancelling it leaves the inserted segment and its
  // Add step in place.
  if (ReadFlag(setting::kListAutoQuickEntry)) m_quickEntryRequest = true;
  OnProperties();
  m_quickEntryRequest = false;
  RecheckAfterEdit();
}

// ---- the segment editor ---------------------------------------------------------------------------

void CEDIListView::SetEditorStart(int element, int component, int repeat) {
  // Positions count from 0, and -1 means no particular start. The values stay until they are set
  // again, so callers reset them after OnProperties, or the next plain call would open at the old
  // value.
  m_startElement = element;
  m_startComponent = component;
  m_startRepeat = repeat;
}

// The editor works on the segment itself, not on a copy. The state before it is therefore copied
// first, and the undo step opened in advance is kept only when the segment's text differs
// afterwards.
void CEDIListView::OnProperties() {
  CEDITxn* txn = m_rows.GetTransaction();
  const std::vector<int> rows = GetSelectedRows();
  CEDISeg* segment = rows.size() == 1 ? m_rows.GetSegment(rows.front()) : nullptr;
  if (!txn || !segment) {
    // Several rows or a property row: the tree's own sheet.
    if (IViewFrame* frame = Frame())
      if (IDocumentTree* tree = frame->GetDocumentTree()) tree->ShowProperties({});
    return;
  }
  if (IsControlSegmentTag(m_rows.GetStandard(), segment->GetTag())) {
    Tell(viewtext::kControlSegmentsNotEditable, false);
    return;
  }
  if (!DefinitionOf(*segment)) {
    Tell(viewtext::kSegmentNotInStandard, false);
    return;
  }
  const int row = rows.front();
  std::unique_ptr<CEDISeg> before = CopySegment(*segment);
  m_undo.AddAction(UndoType::Change, txn, false, true);
  const bool quick = m_quickEntryRequest && ReadFlag(setting::kListAutoQuickEntry);
  int result = wxID_CANCEL;
  {
    CSegmentEdit editor(this, *segment, m_rows.GetStandard(), std::max(m_startElement, 0), m_startComponent,
                        m_startRepeat, quick);
    result = RunSegmentDialog(editor);
    // Leaving the dialog in any way but OK puts the old values back, since the editor may have
    // changed the segment directly.
    if (result != wxID_OK) editor.GetModel().Restore();
  }
  std::string scratchBefore, scratchAfter;
  if (result != wxID_OK || before->GetBuffer(scratchBefore) == segment->GetBuffer(scratchAfter)) {
    // Nothing changed (OK writes every code back as it was): the step is dropped (the redo list
    // stays emptied) and the document stays as it was.
    m_undo.RemoveHead(false);
    return;
  }
  // Set before SetRowTexts, which sees the flag, tells the other views and clears it.
  if (CVeltraDoc* doc = GetDocument()) doc->SetTreeRefreshPending(true);
  MarkModified();
  m_undo.AddToHeadAction(std::move(before), row, false);
  SetRowTexts(row);
  RecheckAfterEdit();
  if (IViewFrame* frame = Frame())
    if (IDocumentTree* tree = frame->GetDocumentTree()) tree->OnViewErrors();
  RunMacrosAfterEdit();
}

// False when the point is on no character or the character belongs to no value. Element 0 counts
// as found here; the callers ask for more than 0 before they subtract 1 to get the editor's
// position.
bool CEDIListView::ValueAtPoint(const wxPoint& point, int row, ValueLocation& at) const {
  bool right = false;
  const int index = CharIndexFromPoint(point, row, &right);
  if (index < 0) return false;
  at = m_rows.LocateValue(row, index, right);
  return at.element >= 0;
}

void CEDIListView::OnPropertiesAtMenuElement() {
  SetEditorStart(m_menuElement, m_menuComponent, -1);
  OnProperties();
  SetEditorStart(-1, -1, -1);
}

void CEDIListView::OnRowDoubleClick(const wxPoint& point) {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return;
  if (rows.size() != 1 || !m_rows.GetSegment(rows.front())) {
    if (IViewFrame* frame = Frame())
      if (IDocumentTree* tree = frame->GetDocumentTree())
        tree->ShowProperties(m_rows.GetCellText(rows.front(), 0));
    return;
  }
  ValueLocation at;
  // The editor counts elements from 0: element 3 here opens it at position 2. With no value under
  // the mouse it opens at the first element.
  if (ValueAtPoint(point, rows.front(), at) && at.element > 0)
    SetEditorStart(at.element - 1, at.component, at.repeat);
  OnProperties();
  SetEditorStart(-1, -1, -1);
}

void CEDIListView::OnDoubleClick(wxMouseEvent& event) {
  const int row = RowFromPoint(event.GetPosition());
  // A double click on a row already selected keeps the whole selection, so several rows lead to
  // the tree's property sheet in OnRowDoubleClick.
  if (row >= 0 && !IsSelected(static_cast<size_t>(row))) {
    DeselectAll();
    SelectRow(row);
  }
  OnRowDoubleClick(event.GetPosition());
}

// ---- loops ----------------------------------------------------------------------------------------

void CEDIListView::OnSelectSegmentGroup() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.size() != 1) return;
  const std::vector<int> group = SegmentGroupRows(m_rows, rows.front());
  if (group.empty()) return;
  for (int row : group) Select(static_cast<size_t>(row), true);
  DoSetCurrent(group.front());
  Refresh();
}

// ---- find and replace -----------------------------------------------------------------------------

FindReplaceOutcome CEDIListView::FindReplace(const FindReplaceRequest& request) {
  m_lastMessage.clear();
  CEDITxn* txn = m_rows.GetTransaction();
  if (!txn || m_rows.GetMode() != CSegmentRows::Mode::Segments) return {};
  const std::vector<int> rows = GetSelectedRows();
  // The search gets the first selected row as its starting point, or -1 without a selection.
  // m_undo goes along so that replacements can be undone.
  const FindReplaceOutcome out = FindReplaceInRows(*txn, request, rows.empty() ? -1 : rows.front(), &m_undo);
  if (out.delimiterRefused) Tell(viewtext::kNoDelimitersInSearch, true);
  if (out.refused) return out;
  if (out.replacements > 0) {
    MarkModified();
    for (int row : out.changedRows) SetRowTexts(row);
    RecheckAfterEdit();
  }
  if (request.replaceAll) {
    char text[80];
    std::snprintf(text, sizeof text, viewtext::kReplacementsDone, out.replacements);
    Tell(text, false);
    if (out.lastHitRow >= 0) {
      DeselectAll();
      SelectRow(out.lastHitRow);
    }
    return out;
  }
  // SelectRow only adds to the selection, so the old one is cleared or the hits would pile up.
  DeselectAll();
  if (out.hitRow >= 0) {
    SelectRow(out.hitRow);
    return out;
  }
  Tell(viewtext::kFinishedSearching, false);
  // Back to row 0, so that the next search starts from the top.
  SelectRow(0);
  return out;
}

bool CEDIListView::ShowReplaceDialog() {
  // One dialog is kept while it is open; a second request only brings it to the front. It uses
  // m_findData through a pointer, so that member must live as long as the dialog.
  if (!m_replaceDialog) {
    m_findData.SetFlags(wxFR_DOWN);
    m_replaceDialog = new wxFindReplaceDialog(this, &m_findData, viewtext::kReplaceTitle,
                                              wxFR_REPLACEDIALOG | wxFR_NOUPDOWN | wxFR_NOWHOLEWORD);
    // The toolkit makes the main window the dialog's parent and sends the dialog's requests
    // there, where no handler knows the list: the list takes them at the dialog itself.
    for (auto type :
         {wxEVT_FIND, wxEVT_FIND_NEXT, wxEVT_FIND_REPLACE, wxEVT_FIND_REPLACE_ALL, wxEVT_FIND_CLOSE})
      m_replaceDialog->Bind(type, &CEDIListView::OnFindDialog, this);
  }
  m_replaceDialog->Show();
  m_replaceDialog->Raise();
  return true;
}

void CEDIListView::OnFindDialog(wxFindDialogEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_FIND_CLOSE) {
    // Destroy, not delete, because the dialog may still be handling this very event. The pointer
    // is cleared so that the next ShowReplaceDialog makes a new one.
    if (m_replaceDialog) m_replaceDialog->Destroy();
    m_replaceDialog = nullptr;
    return;
  }
  FindReplaceRequest request;
  request.find = FromWx(event.GetFindString());
  request.replace = FromWx(event.GetReplaceString());
  request.matchCase = (event.GetFlags() & wxFR_MATCHCASE) != 0;
  request.replaceOne = type == wxEVT_FIND_REPLACE;
  request.replaceAll = type == wxEVT_FIND_REPLACE_ALL;
  FindReplace(request);
}

// ---- commands and the context menu ----------------------------------------------------------------

void CEDIListView::OnMenuCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id >= kInsertCommandFirst && id <= kInsertCommandLast) {
    // Reverses the sum made in GetContextMenuItems: the command kInsertCommandFirst + 5 inserts
    // definition row 5.
    OnInsertSegment(id - kInsertCommandFirst);
    return;
  }
  switch (id) {
    case ID_FILE_PROPERTIES:
      OnProperties();
      return;
    case ID_PROPERTIES_AT_MENU:
      OnPropertiesAtMenuElement();
      return;
    case ID_EDIT_UNDO:
      OnEditUndo();
      return;
    case ID_EDIT_REDO:
      OnEditRedo();
      return;
    case ID_EDIT_DELETE:
      OnEditDelete();
      return;
    case ID_EDIT_COPY:
      CopySelectedRows();
      return;
    case ID_SELECT_SEGMENT_GROUP:
      OnSelectSegmentGroup();
      return;
    case ID_VIEW_ERRORS:
      if (IViewFrame* frame = Frame())
        if (IDocumentTree* tree = frame->GetDocumentTree()) tree->OnViewErrors();
      return;
    case ID_LIST_FREE_FORM_EDIT: {
      // The window switches to free-form editing in the Text view.
      wxCommandEvent command(wxEVT_MENU, ID_FREE_FORM_EDIT);
      if (wxWindow* top = wxGetTopLevelParent(this)) top->GetEventHandler()->ProcessEvent(command);
      return;
    }
    case ID_VIEW_DICTIONARY:
      if (const CEDITxn* txn = m_rows.GetTransaction())
        LaunchDictionaryTool(this, DictionaryToolArgv(DictionaryToolArgsOf(*txn)));
      return;
    default:
      return;  // Paste and the spare command do nothing here
  }
}

void CEDIListView::OnUpdateMenuCommand(wxUpdateUIEvent& event) {
  const std::size_t selected = GetSelectedCount();
  switch (event.GetId()) {
    case ID_FILE_PROPERTIES:
      event.Enable(selected == 1);
      return;
    case ID_EDIT_UNDO:
      event.Enable(m_undo.CanUndo());
      return;
    case ID_EDIT_REDO:
      event.Enable(m_undo.CanRedo());
      return;
    case ID_EDIT_DELETE:
      event.Enable(CanDelete());
      return;
    case ID_EDIT_COPY:
      event.Enable(selected > 0);
      return;
    case ID_EDIT_PASTE:
      event.Enable(false);
      return;
    default:
      event.Enable(true);
      return;
  }
}

// Builds the items and, as a side effect, stores the value under the mouse that the Properties and
// macro commands use later, so it has to run before those commands are handled.
std::vector<CEDIListView::MenuItem> CEDIListView::GetContextMenuItems(const wxPoint& point) {
  std::vector<MenuItem> items;
  CEDITxn* txn = m_rows.GetTransaction();
  const std::vector<int> rows = GetSelectedRows();
  if (!txn || rows.empty() || m_rows.GetMode() != CSegmentRows::Mode::Segments) return items;
  if (rows.size() == 1 && DefinitionOf(*txn)) {
    for (const InsertChoice& choice : GetInsertChoices(*txn, rows.front()))
      items.push_back({kInsertCommandFirst + choice.definitionRow, choice.label});
    // An entry with id 0 becomes a separator in OnContextMenu; it is added here only when there
    // are insert choices above it.
    if (!items.empty()) items.push_back({0, ""});
  }
  items.push_back({ID_EDIT_COPY, viewtext::kMenuCopy});
  if (rows.front() != 0) items.push_back({ID_EDIT_DELETE, viewtext::kMenuDelete});
  items.push_back({ID_SELECT_SEGMENT_GROUP, viewtext::kMenuSelectGroup});
  items.push_back({0, ""});
  // The value under the mouse: where Properties opens the editor, what the macro items name.
  ValueLocation at;
  const bool located = ValueAtPoint(point, rows.front(), at);
  if (located && at.element > 0) {
    m_menuElement = at.element - 1;
    m_menuComponent = at.component;
  }
  if (rows.size() == 1) {
    if (!ConfiguredDictionaryTool().empty()) {
      char text[200];
      std::snprintf(text, sizeof text, viewtext::kMenuViewDictionary,
                    DefinitionOf(*txn) ? DefinitionOf(*txn)->GetId() : "");
      items.push_back({ID_VIEW_DICTIONARY, text});
      items.push_back({0, ""});
    }
    bool right = false;
    const int index = CharIndexFromPoint(point, rows.front(), &right);
    const std::vector<MacroMenuItem> macroItems = PrepareMacroMenu(rows.front(), index, right);
    for (const MacroMenuItem& item : macroItems) items.push_back({item.command, item.label});
    if (!macroItems.empty()) items.push_back({0, ""});
  }
  items.push_back({ID_LIST_FREE_FORM_EDIT, viewtext::kMenuFreeFormEdit});
  items.push_back({ID_PROPERTIES_AT_MENU, viewtext::kMenuProperties});
  return items;
}

void CEDIListView::OnContextMenu(wxContextMenuEvent& event) {
  wxPoint screen = event.GetPosition();
  // A menu opened from the keyboard has no position; it is then placed near the top of the list,
  // at the start of the second column.
  if (screen == wxDefaultPosition) screen = ClientToScreen(wxPoint(m_col0 + 4, 4));
  const std::vector<MenuItem> items = GetContextMenuItems(ScreenToClient(screen));
  if (items.empty()) return;
  COurPopupMenu menu(this);
  menu.Create();
  for (const MenuItem& item : items) {
    if (item.id == 0)
      menu.AppendItem(kMenuSeparator, 0, "");
    else
      menu.AppendItem(item.id == ID_PROPERTIES_AT_MENU ? kMenuDefault : kMenuString, item.id, item.text);
  }
  menu.Track(0, screen.x, screen.y);
}

}  // namespace tarn::ui
