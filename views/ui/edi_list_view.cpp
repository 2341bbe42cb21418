/*
 * Shows a document's content as a two-column list: the segments of a transaction, or the
 * properties of another tree node. A document update picks FillSegments or FillProperties; both
 * load m_rows and call SetRowCount, which resets the highlight, the per-row checks and the column
 * widths. Painting then reads m_rows, checks a segment when its row is first drawn, and lays the
 * value under the mouse and the macro values over the text. The macro map is built during a
 * segment fill and used only while the macro store is unchanged, so work on the store is followed
 * by a rebuild.
 */
#include "views/ui/edi_list_view.h"

#include <algorithm>
#include <map>
#include <set>

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "views/ui/view_frame.h"
#include "document/command_ids.h"
#include "document/command_state.h"
#include "common/ui/wx_text.h"
#include "common/settings_table.h"
#include "common/string_util.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "common/html_text.h"
#include "common/quiet.h"
#include "macros/tallvex_options.h"
#include "macros/ui/tallvex_manager.h"
#include "views/ui/list_print_helper.h"

namespace tarn::ui {

namespace {

// Colour values of the settings have red in the lowest byte.
wxColour FromColorValue(std::uint32_t v) { return wxColour(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

constexpr std::uint32_t kErrorText = 0x0000FFFF;         // yellow
constexpr std::uint32_t kErrorBackground = 0x000000FF;   // red
constexpr std::uint32_t kControlText = 0x00777777;       // grey
constexpr std::uint32_t kTipBackground = 0x00DCFFFF;     // light yellow
// Longest part of a row's text that is measured or drawn: far wider than any screen.
constexpr std::size_t kDrawnChars = 2000;


// A part of a row's Data text drawn on colours of its own (the hot value, a macro's value).
struct TextRun {
  // Offset into the Data string. DrawRuns drops a run that starts past its end and shortens one
  // that reaches beyond it.
  std::size_t start = 0;
  std::size_t length = 0;
  wxColour text;
  wxColour background;
  bool frame = false;  // a black frame around it
};

// Draws text left-aligned and vertically centred in a rectangle, cut with an ellipsis at the
// end when `ellipsis` and it does not fit.
void DrawCell(wxDC& dc, const wxString& text, const wxRect& r, bool ellipsis) {
  // DrawRuns narrows its rectangle part by part, so the width can reach zero or less in a narrow
  // list; nothing is drawn then.
  if (text.empty() || r.width <= 0) return;
  const wxString shown = ellipsis ? wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, r.width) : text;
  wxDCClipper clip(dc, r);
  dc.DrawLabel(shown, r, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

// Draws a row's Data text with its runs on their own colours; the last part is cut with an
// ellipsis when it does not fit.
void DrawRuns(wxDC& dc, const std::string& data, wxRect r, const wxColour& text, std::vector<TextRun> runs) {
  // The first run wins where two overlap (the hot value over a macro's value).
  std::vector<TextRun> kept;
  for (TextRun& run : runs) {
    if (run.start > data.size()) continue;
    run.length = std::min(run.length, data.size() - run.start);
    // Both ranges are half open. With a run at 4 of length 3 kept, one at 7 does not overlap and
    // stays, while one at 5 of length 4 does (5 < 7 and 4 < 9) and is dropped.
    const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const TextRun& k) {
      return run.start < k.start + k.length && k.start < run.start + run.length;
    });
    if (!overlaps) kept.push_back(run);
  }
  // Sorting comes after the overlap test: the order of arrival decides which run wins, the order
  // in the text how they are drawn.
  std::sort(kept.begin(), kept.end(), [](const TextRun& a, const TextRun& b) { return a.start < b.start; });
  std::size_t at = 0;
  // Draws the text from at up to end in the row's own colour, then moves the rectangle and at past
  // it. The full width is measured even when part of it was clipped, so later parts keep their
  // places.
  const auto plain = [&](std::size_t end, bool last) {
    const wxString part = ToWx(std::string_view(data).substr(at, end - at));
    DrawCell(dc, part, r, last);
    const int width = dc.GetTextExtent(part).x;
    r.x += width;
    r.width -= width;
    at = end;
  };
  for (const TextRun& run : kept) {
    plain(run.start, false);
    const wxString value = ToWx(std::string_view(data).substr(run.start, run.length));
    if (!value.empty() && r.width > 0) {
      const wxSize extent = dc.GetTextExtent(value);
      const wxRect box(r.x, r.y + (r.height - extent.y) / 2, std::min(extent.x, r.width), extent.y);
      dc.SetBrush(wxBrush(run.background));
      dc.SetPen(run.frame ? *wxBLACK_PEN : *wxTRANSPARENT_PEN);
      dc.DrawRectangle(box);
      dc.SetTextForeground(run.text);
      DrawCell(dc, value, r, false);
      dc.SetTextForeground(text);
      r.x += extent.x;
      r.width -= extent.x;
    }
    // Moves on even when the value had no room, so its text is not drawn again as plain.
    at = run.start + run.length;
  }
  plain(data.size(), true);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CEDIListView, wxVListBox)
  EVT_MENU(ID_MANAGE_MACROS, CEDIListView::OnMacroCommand)
  EVT_MENU(ID_ADD_EDIT_MACRO, CEDIListView::OnMacroCommand)
  EVT_MENU(ID_REMOVE_MACRO, CEDIListView::OnMacroCommand)
  EVT_MENU(ID_EXECUTE_MACRO, CEDIListView::OnMacroCommand)
  EVT_MENU(ID_EXECUTE_ALL_MACROS, CEDIListView::OnMacroCommand)
  EVT_UPDATE_UI(ID_MANAGE_MACROS, CEDIListView::OnUpdateMacroCommand)
  EVT_UPDATE_UI(ID_ADD_EDIT_MACRO, CEDIListView::OnUpdateMacroCommand)
  EVT_UPDATE_UI(ID_REMOVE_MACRO, CEDIListView::OnUpdateMacroCommand)
  EVT_UPDATE_UI(ID_EXECUTE_MACRO, CEDIListView::OnUpdateMacroCommand)
  EVT_UPDATE_UI(ID_EXECUTE_ALL_MACROS, CEDIListView::OnUpdateMacroCommand)
wxEND_EVENT_TABLE()
    // clang-format on

    CEDIListView::CEDIListView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_MULTIPLE | wxBORDER_SUNKEN),
      CContentView(doc, kEditViewMode),
      m_frame(frame) {
  // The list paints its whole background itself, so the system must not erase it first, which
  // would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  ReadColours();
  m_tooltip.SetOwner(this);
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  // Measured before any rows are set, since OnMeasureItem gives this one height for every row: a
  // character height of 16 makes rows of 20.
  m_rowHeight = dc.GetCharHeight() + 4;
  Bind(wxEVT_MOTION, &CEDIListView::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &CEDIListView::OnLeave, this);
  Bind(wxEVT_MOUSEWHEEL, &CEDIListView::OnWheel, this);
  for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                    wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                    wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &CEDIListView::OnScroll, this);
  Bind(wxEVT_SET_FOCUS, &CEDIListView::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CEDIListView::OnFocus, this);
  Bind(wxEVT_SIZE, &CEDIListView::OnSize, this);
  Bind(wxEVT_KEY_DOWN, &CEDIListView::OnKeyDown, this);
  // A press anywhere in the list makes it the view with the keys: the tip over a value goes,
  // and one about to show stays away (a double click opens the editor over it).
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN})
    Bind(type, [this](wxMouseEvent& event) {
      m_tooltip.Cancel();
      event.Skip();
    });
  // The right button, as in any list, works on the row under the mouse: a row outside the
  // selection becomes the selection (the context menu's commands then act on it); a press on a
  // selected row keeps the rows selected with it.
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
    event.Skip();
    const int row = RowFromPoint(event.GetPosition());
    if (row < 0 || IsSelected(static_cast<size_t>(row))) return;
    ClearSelection();
    SelectRow(row);
  });
  // A click or a key on one row shows that row's finding in the Errors pane.
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    event.Skip();
    ShowRowFinding();
  });
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
    event.Skip();
    ShowRowFinding();
  });
  BindEditing();
  // Each value a macro changes and each segment it makes becomes a step of its own to undo.
  m_macroHook.changing = [this](int row, const CEDISeg& before) {
    // The segment comes by reference and belongs to the caller, so the step gets a copy of its
    // own. The step is filed under the shown transaction, so macros must be run on that one.
    m_undo.AddAction(UndoType::Change, ShownTransaction(), false, true);
    m_undo.AddToHeadAction(CopySegment(before), row, false);
  };
  m_macroHook.created = [this](int row) {
    m_undo.AddAction(UndoType::Add, ShownTransaction(), false, true);
    m_undo.AddToHeadAction(nullptr, row, false);
  };
}

CEDIListView::~CEDIListView() { m_tooltip.Cancel(); }

void CEDIListView::ReadColours() {
  m_highlightBg = FromColorValue(ReadColour(setting::kListHighlight));
  m_highlightFg = FromColorValue(ReadColour(setting::kListHighlightForeground));
}

// ---- updates and filling ------------------------------------------------------------------------

const CEDIParseObject* CEDIListView::ActiveNode() const {
  return m_frame ? m_frame->GetActiveNode() : nullptr;
}

// Some hints are finished inside the switch; the others, rebuild and clear among them, go on to
// reload the list from the active node.
void CEDIListView::OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload& payload) {
  NoteHint(hint, payload);
  // The structure changed (a tree command, a new parse): recorded rows and transactions may
  // be gone.
  if (hint == UpdateHint::kHintRebuild || hint == UpdateHint::kHintClear) m_undo.Clear();
  switch (hint) {
    case UpdateHint::kHintTransaction:
    case UpdateHint::kHintRefill:
      // With these hints the payload's node is cast without looking at its kind, so senders must
      // pass a transaction or null. Null stands for the transaction already held, and only a
      // refill forces loading the same one again.
      FillSegments(payload.node ? static_cast<CEDITxn*>(payload.node) : m_rows.GetTransaction(),
                   hint == UpdateHint::kHintRefill);
      return;
    case UpdateHint::kHintCopyRows:
      CopyAllRows();
      return;
    case UpdateHint::kHintSelectPath:
      return;
    case UpdateHint::kHintEditView:
      // Runs without a message box, and only when macros and their update option are on and there
      // is a current map.
      if (IsTallvexEnabled() && IsTallvexUpdateOn() && GetMacroMap()) RunAllMacros(true);
      return;
    default: break;
  }
  ReadColours();
  const CEDIParseObject* node = ActiveNode();
  if (node && node->GetKind() == CEDINodeKind::Transaction) {
    // An unforced fill: if this transaction is already shown with rows, its scroll position and
    // selection stay.
    FillSegments(const_cast<CEDITxn*>(static_cast<const CEDITxn*>(node)), false);
  } else if (node) {
    FillProperties(node);
  } else {
    m_rows.Clear();
    SetRowCount(0);
  }
}

// Must run after m_rows has its new content, as the column widths are measured from it. The checks
// are sized before the item count, so painting finds an entry for each row.
void CEDIListView::SetRowCount(int rows) {
  ClearHot(true);
  m_tooltip.Cancel();
  m_checked.assign(static_cast<std::size_t>(rows), false);
  SetItemCount(static_cast<size_t>(rows));
  if (rows > 0) ScrollToRow(0);
  AutoSizeColumns();
  Refresh();
}

void CEDIListView::FillSegments(CEDITxn* txn, bool force) {
  if (!force && txn == m_rows.GetTransaction() && m_rows.GetRowCount() > 0) return;
  wxBusyCursor wait;
  // Keeps OnSize from recomputing the second column while the rows and the first column do not yet
  // match.
  m_filling = true;
  const int style = GetDocument() ? GetDocument()->GetRowStyle() : 0;
  m_rows.ShowTransaction(txn, style);
  // Done before SetRowCount, so marks and results belong to the new rows when they are painted.
  RebuildMacroMap();
  SetRowCount(m_rows.GetRowCount());
  m_filling = false;
}

// ---- Tallvex macros -------------------------------------------------------------------------

void CEDIListView::RebuildMacroMap() {
  // The old map goes first, so every early return leaves the list without one.
  m_macroMap.reset();
  m_macroPrefix.clear();
  const CTallvexMacroStore* store = GetAppMacroStore();
  const CEDITxn* txn = ShownTransaction();
  if (!store || !txn) return;
  m_macroMap = BuildTransactionMacroMap(*store, *txn);
  if (!m_macroMap) {
    m_macroResults.Clear();
    return;
  }
  m_macroPrefix = GetMacroScope(*txn, true).prefix;
  m_macroStore = store;
  m_macroStoreChanges = store->GetChangeCount();
  // Needs the store and the change count set just above: EvaluateMacroResults gets the map from
  // GetMacroMap, which returns null until both match.
  EvaluateMacroResults();
}

void CEDIListView::EvaluateMacroResults() {
  m_macroResults.Clear();
  const CTallvexMacroMap* map = GetMacroMap();
  const CEDITxn* txn = ShownTransaction();
  if (!map || !txn || !IsTallvexEnabled()) return;
  wxBusyCursor wait;
  m_macroResults.Evaluate(*map, *txn);
}

const CTallvexMacroMap* CEDIListView::GetMacroMap() const {
  // A map built before the store changed may point at macros that are gone.
  const CTallvexMacroStore* store = GetAppMacroStore();
  // Once the store changes, marks, menu lookups and tips do without macros until RebuildMacroMap
  // runs again. Callers must fetch the map anew rather than keep the pointer, which a rebuild
  // makes invalid.
  if (!m_macroMap || store != m_macroStore || !store || store->GetChangeCount() != m_macroStoreChanges)
    return nullptr;
  return m_macroMap.get();
}

// Null while properties are shown, so this also tells the macro code whether there are segments to
// work on.
CEDITxn* CEDIListView::ShownTransaction() const {
  return m_rows.GetMode() == CSegmentRows::Mode::Segments ? m_rows.GetTransaction() : nullptr;
}

std::vector<MacroMark> CEDIListView::GetMacroMarks(int row) const {
  const CTallvexMacroMap* map = GetMacroMap();
  if (!map || !IsTallvexEnabled() || !IsTallvexHighlightOn()) return {};
  // With validation off, null is passed in place of the results, so the marks carry no outcome
  // from them.
  return FindMacroMarks(m_rows, row, *map, m_macroPrefix, IsTallvexValidateOn() ? &m_macroResults : nullptr);
}

void CEDIListView::NoteMacroChange() {
  if (CVeltraDoc* doc = GetDocument()) {
    doc->SetTreeRefreshPending(true);
    doc->SetModifiedFlag(true);
  }
}

// The message comes back to the caller whether or not a box was shown; an empty text can also mean
// that there was no map or no transaction.
std::string CEDIListView::RunAllMacros(bool quiet) {
  CEDITxn* txn = ShownTransaction();
  const CTallvexMacroMap* map = GetMacroMap();
  if (!map || !txn) return {};
  // The tarn:: prefix is needed, as the member of the same name would hide the free function.
  const MacroRunResult run = tarn::RunAllMacros(*map, *txn, IsTallvexCreateOn() != 0, &m_macroHook);
  if (run.changed) NoteMacroChange();
  const std::string message = run.Message();
  if (!message.empty() && !IsQuiet(quiet))
    wxMessageBox(ToWx(message), wxTheApp->GetAppDisplayName(), wxOK, this);
  FillSegments(txn, true);
  return message;
}

// True means the macros ran and the list was refilled, which scrolls it to the top; callers that
// want a row in view select it afterwards.
bool CEDIListView::RunMacrosAfterEdit() {
  CEDITxn* txn = ShownTransaction();
  if (!txn) return false;
  const MacroRunResult run = tarn::RunMacrosAfterEdit(GetMacroMap(), *txn, &m_macroHook);
  if (!run.ran) return false;
  if (run.changed) NoteMacroChange();
  FillSegments(txn, true);
  return true;
}

// ---- Tallvex macro commands ---------------------------------------------------------------------

MacroValue CEDIListView::MenuMacroValue() const {
  MacroValue value;
  value.element = MacroElementOfDescription(m_menuDescription);
  value.keyName = m_menuKeyName;
  return value;
}

// Called when a menu is prepared and by commands once they have read the value, so a later macro
// command cannot act on an old one.
void CEDIListView::ForgetMenuValue() {
  m_menuDescription.clear();
  m_menuKeyName.clear();
}

std::vector<MacroMenuItem> CEDIListView::PrepareMacroMenu(int row, int charIndex, bool rightHalf) {
  ForgetMenuValue();
  // The remembered value is already cleared here, so a menu without macro items leaves nothing for
  // the commands.
  if (!IsTallvexEnabled() || GetSelectedRows().size() != 1 || row < 0 || row >= m_rows.GetRowCount())
    return {};
  const ValueLocation at = m_rows.LocateValue(row, charIndex, rightHalf);
  ValueDescription described;
  if (at.element >= 0 &&
      m_rows.DescribeValue(row, at.element, at.component, at.subComponent, at.repeat, described)) {
    m_menuDescription = described.description;
    m_menuKeyName = described.keyName;
  }
  const MacroValue value = DescribeMacroValue(m_rows, row, at);
  return MacroMenuItems(value, FindMacroOfValue(GetMacroMap(), m_macroPrefix, value),
                        IsTallvexUpdateOn() != 0);
}

std::vector<MacroMenuItem> CEDIListView::PrepareMacroMenu(const wxPoint& point) {
  const int row = RowFromPoint(point);
  bool right = false;
  const int index = row < 0 ? -1 : CharIndexFromPoint(point, row, &right);
  return PrepareMacroMenu(row, index, right);
}

void CEDIListView::RunMacroManager(const MacroManagerRequest& request) {
  CTallvexMacroStore* store = GetAppMacroStore();
  if (!store) return;
  {
    // The manager lives only in this block, so it is gone before the list is filled again.
    CTallvexMacroManager manager(this, DictionariesOf(GetDocument()), *store, request.filter, request.element,
                                 request.context, request.create);
    manager.ShowModal();
  }
  // Filling also rebuilds the map, which changes to the store may have made unusable; without
  // segments only the map needs renewing.
  if (CEDITxn* txn = ShownTransaction())
    FillSegments(txn, true);
  else
    RebuildMacroMap();
}

void CEDIListView::ManageMacros() {
  MacroManagerRequest request;
  if (const CEDITxn* txn = ShownTransaction()) request.filter = ManagerFilterOf(*txn);
  RunMacroManager(request);
}

void CEDIListView::AddEditMacro() {
  const CEDITxn* txn = ShownTransaction();
  if (!txn) return;
  const MacroManagerRequest request =
      AddEditMacroRequest(GetMacroMap(), m_macroPrefix, MenuMacroValue(), *txn);
  ForgetMenuValue();
  RunMacroManager(request);
}

void CEDIListView::RemoveMacro() {
  CTallvexMacroStore* store = GetAppMacroStore();
  CEDITxn* txn = ShownTransaction();
  if (!store || !txn) return;
  RemoveValueMacro(*store, GetMacroMap(), m_macroPrefix, MenuMacroValue());
  ForgetMenuValue();
  // If the removal changed the store, the map is stale until this fill builds a new one.
  FillSegments(txn, true);
}

void CEDIListView::ExecuteMacro() {
  CEDITxn* txn = ShownTransaction();
  if (!txn) return;
  const MacroExecuteResult run = ExecuteValueMacro(GetMacroMap(), m_macroPrefix, MenuMacroValue(), *txn,
                                                   IsTallvexCreateOn() != 0, &m_macroHook);
  ForgetMenuValue();
  if (!run.found) return;
  if (!run.message.empty()) {
    if (!IsQuiet()) wxMessageBox(ToWx(run.message), wxTheApp->GetAppDisplayName(), wxOK, this);
    return;
  }
  if (run.applied.changed) NoteMacroChange();
  FillSegments(txn, true);
}

void CEDIListView::OnMacroCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_MANAGE_MACROS:
      ManageMacros();
      return;
    case ID_ADD_EDIT_MACRO:
      AddEditMacro();
      return;
    case ID_REMOVE_MACRO:
      RemoveMacro();
      return;
    case ID_EXECUTE_MACRO:
      ExecuteMacro();
      return;
    case ID_EXECUTE_ALL_MACROS:
      RunAllMacros(false);
      return;
    default:
      event.Skip();
  }
}

void CEDIListView::OnUpdateMacroCommand(wxUpdateUIEvent& event) {
  CommandContext context;
  context.hasDocument = GetDocument() != nullptr;
  context.macrosEnabled = IsTallvexEnabled() != 0;
  context.listTransaction = ShownTransaction() != nullptr;
  event.Enable(EvaluateCommand(event.GetId(), context).enabled);
}

void CEDIListView::FillProperties(const CEDIParseObject* object) {
  if (!object) {
    m_rows.Clear();
    SetRowCount(0);
    return;
  }
  m_rows.ShowProperties(PropertyRows(*object));
  SetRowCount(m_rows.GetRowCount());
}

void CEDIListView::AutoSizeColumns() {
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  // The widest texts are among the longest: measure the distinct texts of the top lengths.
  std::map<std::size_t, std::set<std::string>, std::greater<>> byLength;
  std::size_t kept = 0;
  for (int row = 0; row < m_rows.GetRowCount(); ++row) {
    std::string text = m_rows.GetCellText(row, 0);
    // The longest text need not be the widest in a proportional font, so near lengths are kept
    // too. With a longest text of 20 so far, one of 17 is kept and one of 16 is passed over.
    if (!byLength.empty() && text.size() + 3 < byLength.begin()->first) continue;
    auto& set = byLength[text.size()];
    if (set.size() < 50 && set.insert(std::move(text)).second) ++kept;
  }
  int widest = dc.GetTextExtent(ToWx(m_rows.GetColumnTitle(0))).x;
  int measured = 0;
  for (const auto& [length, texts] : byLength) {
    for (const auto& t : texts) widest = std::max(widest, dc.GetTextExtent(ToWx(t)).x);
    // The limit is tested after a whole length is measured: four lengths of 50 texts make 200 and
    // go on, a fifth makes 250 and ends it.
    if ((measured += static_cast<int>(texts.size())) > 200) break;
  }
  const int blank = dc.GetTextExtent(" ").x;
  // Column 0 holds its widest text, three blanks and one pixel: a text of 100 with blanks of 4
  // gives 113. OnDrawItem takes the three blanks off again, which leaves 101 for the text, so the
  // ellipsis is not needed.
  m_col0 = m_rows.GetRowCount() > 0 || m_rows.GetMode() != CSegmentRows::Mode::Empty
              ? widest + 3 * blank + 1
              : m_rows.GetColumnWidth(0);
  m_col1 = std::max(0, GetClientSize().x - m_col0);
}

wxCoord CEDIListView::OnMeasureItem(size_t) const { return m_rowHeight; }

// ---- painting -------------------------------------------------------------------------------

void CEDIListView::GetRowColours(int row, wxColour* text, wxColour* background) const {
  // The states are tested in order: a selected row with the focus, a selected one without it, then
  // findings, then control segments. So a selected row does not show its error colours.
  const bool selected = row >= 0 && IsSelected(static_cast<size_t>(row));
  const bool highlighted = selected && HasFocus();
  *text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  *background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  if (highlighted) {
    *text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    *background = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    return;
  }
  if (selected) {
    *background = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    return;
  }
  const RowLook look = m_rows.GetRowLook(row);
  if (look.errors > 0) {
    *text = FromColorValue(kErrorText);
    *background = FromColorValue(kErrorBackground);
  } else if (look.control) {
    *text = FromColorValue(kControlText);
  }
}

void CEDIListView::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  // Every row is checked once after a fill, when it is first shown, so that its colours
  // never depend on where it stands in the list.
  if (n < m_checked.size() && !m_checked[n]) {
    m_checked[n] = true;
    // (Element repeats are counted as the open counted them: else a finding of too many
    // repeats would go at the first sight of its row.)
    const CVeltraDoc* doc = GetDocument();
    if (CEDISeg* segment = m_rows.GetSegment(static_cast<int>(n)))
      RecheckSegment(*segment, !doc || doc->GetPlaceOnOpen());
  }
  wxColour text, background;
  // Comes after the check above, because the colours depend on the findings it leaves.
  GetRowColours(static_cast<int>(n), &text, &background);
  dc.SetBrush(wxBrush(background));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(rect);
  if (HasFocus() && IsCurrent(n)) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(text, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(rect);
  }
}

// Must use the same margin as OnDrawItem, or the character found under the mouse would not be the
// one drawn there.
int CEDIListView::TextLeft() const {
  wxClientDC dc(const_cast<CEDIListView*>(this));
  dc.SetFont(GetFont());
  return m_col0 + 2 * dc.GetTextExtent(" ").x;
}

void CEDIListView::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  const int row = static_cast<int>(n);
  wxColour text, background;
  GetRowColours(row, &text, &background);
  dc.SetFont(GetFont());
  dc.SetTextForeground(text);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int blank = dc.GetTextExtent(" ").x;
  const int margin = 2 * blank;
  // Column 0, one blank in from the left and two from its right edge.
  DrawCell(dc, ToWx(m_rows.GetCellText(row, 0)),
           wxRect(rect.x + blank, rect.y, m_col0 - 3 * blank, rect.height), true);
  // Column 1 over the rest of the row, narrowed by the margin on both sides.
  std::string data = m_rows.GetCellText(row, 1);
  // CharIndexFromPoint cuts at the same length, so hit testing and drawing see the same text.
  if (data.size() > kDrawnChars) data.resize(kDrawnChars);
  const int right = std::max(rect.GetRight() + 1, GetClientSize().x);
  // With a row starting at 0, a first column of 113, blanks of 4 and a right edge of 600, the cell
  // starts at 121 and is 471 wide. It ends at 592, one margin of 8 before the edge.
  const wxRect cell(rect.x + m_col0 + margin, rect.y, right - rect.x - m_col0 - 2 * margin, rect.height);
  std::vector<TextRun> runs;
  // Added before the macro marks, because the order of the runs decides which is kept. The start
  // is tested against the text, which may be cut shorter than the value's place.
  if (row == m_hotRow && m_hotStart >= 0 && m_hotStart <= static_cast<int>(data.size()))
    runs.push_back({static_cast<std::size_t>(m_hotStart), static_cast<std::size_t>(std::max(m_hotLength, 0)),
                    m_highlightFg, m_highlightBg, false});
  const std::vector<MacroMark> marks = GetMacroMarks(row);
  if (!marks.empty()) {
    std::uint32_t totalText = 0, totalBack = 0;
    GetTallvexTotalColors(totalText, totalBack);
    for (const MacroMark& mark : marks)
      runs.push_back({static_cast<std::size_t>(mark.start), static_cast<std::size_t>(mark.length),
                      FromColorValue(mark.failed ? kErrorText : totalText),
                      FromColorValue(mark.failed ? kErrorBackground : totalBack), true});
  }
  DrawRuns(dc, data, cell, text, std::move(runs));
}

// ---- selection ------------------------------------------------------------------------------

std::vector<int> CEDIListView::GetSelectedRows() const {
  // The rows come in ascending order; the editing code relies on it when it takes front() as the
  // topmost row.
  std::vector<int> rows;
  unsigned long cookie = 0;
  for (int i = GetFirstSelected(cookie); i != wxNOT_FOUND; i = GetNextSelected(cookie)) rows.push_back(i);
  return rows;
}

void CEDIListView::ClearSelection() { DeselectAll(); }

// Adds the row to the selection and makes it current; callers that want it alone clear the
// selection first. A row outside the list is ignored.
void CEDIListView::SelectRow(int row) {
  if (row < 0 || row >= m_rows.GetRowCount()) return;
  Select(static_cast<size_t>(row), true);
  DoSetCurrent(row);
  if (!IsRowVisible(static_cast<size_t>(row))) ScrollToRow(static_cast<size_t>(row));
  RefreshRow(static_cast<size_t>(row));
}

int CEDIListView::RowFromPoint(const wxPoint& point) const {
  const int row = VirtualHitTest(point.y);
  return row == wxNOT_FOUND || row >= m_rows.GetRowCount() ? -1 : row;
}

// ---- values under the mouse -------------------------------------------------------------------

int CEDIListView::CharIndexFromPoint(const wxPoint& point, int row, bool* rightHalf) const {
  *rightHalf = false;
  // Only the second column can hold a value: a point over the first one gives -1.
  if (point.x < m_col0 || point.x >= m_col0 + std::max(m_col1, GetClientSize().x - m_col0)) return -1;
  const int offset = point.x - TextLeft();
  if (offset < 0) return -1;
  std::string text = m_rows.GetCellText(row, 1);
  if (text.size() > kDrawnChars) text.resize(kDrawnChars);
  if (text.empty()) return -1;
  wxClientDC dc(const_cast<CEDIListView*>(this));
  dc.SetFont(GetFont());
  wxArrayInt widths;
  if (!dc.GetPartialTextExtents(ToWx(text), widths)) return -1;
  // The widths are cumulative. With 8, 16 and 24 and an offset of 13, the second character (index
  // 1) is found; its middle is 12, so the point is in the right half.
  for (size_t n = 0; n < widths.size(); ++n) {
    if (widths[n] <= offset) continue;
    const int previous = n ? widths[n - 1] : 0;
    *rightHalf = offset >= (previous + widths[n]) / 2;
    return static_cast<int>(n);
  }
  return -1;
}

std::string CEDIListView::GetTooltipText(const wxPoint& point) {
  // Looking up the tip also moves the hot value. It is forgotten first and set again only when
  // there is a text to show, so highlight and tip agree; RelocateHot calls this for the hot value
  // alone.
  m_hotRow = m_hotStart = m_hotLength = -1;
  const int row = RowFromPoint(point);
  if (row < 0) return {};
  bool right = false;
  const int index = CharIndexFromPoint(point, row, &right);
  if (index < 0) return {};
  const ValueLocation at = m_rows.LocateValue(row, index, right);
  std::string text = m_rows.GetTooltipText(row, at, [&](const ValueDescription& d) -> std::string {
    const CTallvexMacroMap* map = GetMacroMap();
    if (!map || !IsTallvexEnabled() || !m_rows.GetTransaction()) return {};
    const CTallvexMacro* macro = FindValueMacro(*map, m_macroPrefix, d.keyName, d.description);
    const MacroOutcome* outcome = IsTallvexValidateOn() ? m_macroResults.Find(*macro, row) : nullptr;
    return macro ? MacroTooltipLine(*macro, outcome, d.value) : "";
  });
  if (text.empty()) return {};
  m_hotRow = row;
  m_hotStart = at.start;
  m_hotLength = at.length;
  return text;
}

void CEDIListView::RefreshHotRow() {
  if (m_hotRow >= 0 && m_hotRow < m_rows.GetRowCount()) RefreshRow(static_cast<size_t>(m_hotRow));
}

void CEDIListView::ClearHot(bool forget) {
  // Repainting comes before the row number is forgotten; otherwise the highlight would stay on the
  // screen.
  RefreshHotRow();
  if (forget) m_hotRow = m_hotStart = m_hotLength = -1;
}

void CEDIListView::RelocateHot(int row) {
  if (row < 0 || row != m_hotRow) return;
  RefreshHotRow();
  // After an edit the value under the mouse is looked up anew. The hot row is painted before and
  // after, since the value may end up elsewhere or nowhere.
  const wxPoint at = ScreenToClient(wxGetMousePosition());
  if (GetClientRect().Contains(at))
    GetTooltipText(at);
  else
    m_hotRow = m_hotStart = m_hotLength = -1;
  RefreshHotRow();
}

void CEDIListView::OnMotion(wxMouseEvent& event) {
  // The old place is kept, because GetTooltipText overwrites it and the old row needs painting
  // too.
  const int row = m_hotRow, start = m_hotStart, length = m_hotLength;
  const std::string text = GetTooltipText(event.GetPosition());
  const bool changed = row != m_hotRow || start != m_hotStart || length != m_hotLength;
  if (changed) {
    // A new value shows its tip in this event and once more at the next motion, when the countdown
    // drops from 1 to 0; further motions over the same value return early.
    m_tipCountdown = 1;
  } else if (m_tipCountdown == 0) {
    return;
  } else {
    --m_tipCountdown;
  }
  if (row >= 0 && row < m_rows.GetRowCount()) RefreshRow(static_cast<size_t>(row));
  if (text.empty()) {
    m_tooltip.Hide();
    return;
  }
  RefreshHotRow();
  m_tooltip.AddTool(this, text, FromColorValue(kTipBackground), *wxBLACK);
  const wxPoint screen = ClientToScreen(event.GetPosition());
  m_tooltip.ShowAt(screen.x, screen.y);
}

void CEDIListView::OnLeave(wxMouseEvent& event) {
  // Leaving for the tip itself keeps the value.
  ClearHot(true);
  m_tooltip.Cancel();
  event.Skip();
}

void CEDIListView::OnScroll(wxScrollWinEvent& event) {
  ClearHot(true);
  m_tooltip.Cancel();
  event.Skip();
}

void CEDIListView::OnWheel(wxMouseEvent& event) {
  ClearHot(true);
  m_tooltip.Cancel();
  event.Skip();
}

void CEDIListView::OnFocus(wxFocusEvent& event) {
  // A tip belongs to the view the user works in.
  if (event.GetEventType() == wxEVT_KILL_FOCUS) m_tooltip.Cancel();
  // Selected rows change colour with the focus.
  for (int row : GetSelectedRows()) RefreshRow(static_cast<size_t>(row));
  // The dotted frame of the current row depends on the focus too, and that row need not be
  // selected.
  if (m_rows.GetRowCount() > 0) RefreshRows(GetVisibleRowsBegin(), GetVisibleRowsEnd());
  event.Skip();
}

void CEDIListView::OnSize(wxSizeEvent& event) {
  // Column 0 keeps its width; only the second one takes the change.
  if (!m_filling) {
    m_col1 = std::max(0, GetClientSize().x - m_col0);
    Refresh();
  }
  event.Skip();
}

void CEDIListView::OnKeyDown(wxKeyEvent& event) {
  // A key acts on the rows: a tip would show a value that may be gone.
  m_tooltip.Cancel();
  ClearHot(true);
  if (event.ControlDown() && (event.GetKeyCode() == 'C' || event.GetKeyCode() == WXK_INSERT)) {
    CopySelectedRows();
    return;
  }
  // HandleEditKey comes before the list box, which gets only the keys that neither copy nor edit.
  if (HandleEditKey(event)) return;
  event.Skip();
}

void CEDIListView::ShowRowFinding() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.size() != 1 || m_rows.GetMode() != CSegmentRows::Mode::Segments) return;
  const int row = rows.front();
  const CEDISeg* seg = m_rows.GetSegment(row);
  IViewFrame* frame = Frame();
  IDocumentTree* tree = frame ? frame->GetDocumentTree() : nullptr;
  // Only a row with a message of its own moves the selection in the Errors pane.
  if (!seg || !seg->Messages().GetFirst() || !tree) return;
  frame->SelectErrorFor(tree->GetFirstSelectedItem(), row);
  // Selecting the finding may move the focus; taking it back lets the keys go on working in the
  // list.
  if (FindFocus() != this) SetFocus();
}

// ---- copying ----------------------------------------------------------------------------------

void CEDIListView::CopySelectedRows() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty()) return;
  CopyTextToClipboard(m_rows.GetRowsText(rows));
}

void CEDIListView::CopyAllRows() {
  if (m_rows.GetRowCount() == 0) return;
  CopyTextToClipboard(m_rows.GetAllRowsText());
}

// ---- printing ---------------------------------------------------------------------------------

void CEDIListView::Print(bool preview, bool prompt) {
  if (!CanPrint()) return;
  const std::string title = GetDocument() ? GetDocument()->GetTitle() : std::string();
  PrintList(this, title, preview, prompt);
}

// ---- search -----------------------------------------------------------------------------------

std::vector<std::string> CEDIListView::GetResultColumns() const {
  return SearchColumnsOf(SearchTargetType::SegmentList);
}

std::unique_ptr<ISearchRun> CEDIListView::StartSearch(const CTextMatcher& matcher) {
  std::vector<SearchResultRow> hits;
  // The whole search is done here, so the run handed back is already finished. The row number goes
  // into data, which ShowSearchResult uses to find the row again.
  for (int row : m_rows.FindRows([&](const std::string& text) { return matcher.Matches(text); })) {
    SearchResultRow hit;
    hit.cells = {m_rows.GetCellText(row, 0), m_rows.GetCellText(row, 1)};
    hit.data = row;
    hits.push_back(std::move(hit));
  }
  return std::make_unique<CFinishedSearchRun>(std::move(hits));
}

bool CEDIListView::ShowSearchResult(const SearchResultRow& row) {
  // The list may have been filled anew since the search, so a number outside the present rows is
  // refused.
  if (row.data < 0 || row.data >= m_rows.GetRowCount()) return false;
  ClearSelection();
  SelectRow(static_cast<int>(row.data));
  return true;
}

}  // namespace tarn::ui
