#include "views/ui/hex_view.h"

#include <algorithm>

#include <memory>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "document/command_ids.h"
#include "render/hex_dump.h"
#include "views/hex_search.h"
#include "views/ui/text_printout.h"
#include "views/ui/text_view.h"
#include "views/view_texts.h"

namespace tarn::ui {
namespace {

// What the character pane shows for kHexUnprintable: a middle dot (one column, like a byte).
constexpr char kUnprintableShown[] = "\xC2\xB7";

// StyleClearAll copies the default style to the others, so the font has to be set before it. The
// control's own popup is off because the view shows its own menu. A pane made without a scroll bar
// is moved through its partner or the wheel.
wxStyledTextCtrl* MakePane(wxWindow* parent, bool scrollBar) {
  auto* pane = new wxStyledTextCtrl(parent, wxID_ANY);
  pane->StyleSetFont(wxSTC_STYLE_DEFAULT, TextViewFont());
  pane->StyleClearAll();
  pane->SetMarginWidth(1, 0);
  pane->SetWrapMode(wxSTC_WRAP_NONE);
  pane->SetUseHorizontalScrollBar(false);
  pane->SetUseVerticalScrollBar(scrollBar);
  pane->SetCaretLineVisible(false);
  pane->UsePopUp(wxSTC_POPUP_NEVER);
  pane->SetReadOnly(true);
  return pane;
}

// The character pane's text for the control: each kHexUnprintable becomes the dot.
std::string ShownChars(const std::string& chars) {
  // The reserved size is a lower bound, since the dot takes two bytes: five characters with two
  // unprintable ones among them become seven bytes.
  std::string out;
  out.reserve(chars.size());
  for (const char c : chars) {
    if (c == kHexUnprintable)
      out += kUnprintableShown;
    else
      out.push_back(c);
  }
  return out;
}

// The commands of the context menu this view answers (Find goes on to the window's Find pane).
constexpr int kContextCommands[] = {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE,
                                    ID_EDIT_SELECT_ALL};

}  // namespace

// The first dump uses the initial m_perLine; a later size event adapts it to the real width. The
// mouse and update events are bound on the panes themselves, so the handlers can tell from the
// event object which pane was meant.
CHexView::CHexView(wxWindow* parent, CVeltraDoc* doc) : wxPanel(parent, wxID_ANY), CContentView(doc, kViewHex) {
  m_code = MakePane(this, true);
  m_chars = MakePane(this, false);
  Bind(wxEVT_SIZE, &CHexView::OnSize, this);
  for (wxStyledTextCtrl* pane : {m_code, m_chars}) {
    pane->Bind(wxEVT_STC_UPDATEUI, &CHexView::OnPaneUpdate, this);
    pane->Bind(wxEVT_MOUSEWHEEL, &CHexView::OnWheel, this);
    pane->Bind(wxEVT_CONTEXT_MENU, &CHexView::OnContextMenu, this);
  }
  for (int id : kContextCommands) {
    Bind(wxEVT_MENU, &CHexView::OnMenu, this, id);
    Bind(wxEVT_UPDATE_UI, &CHexView::OnUpdateMenu, this, id);
  }
  Layout2();
  BuildDump();
}

// The address of the raw data is compared with the one the dump was made of, not the contents.
// With the same string and no rebuild hint a repaint is enough.
void CHexView::OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload& payload) {
  NoteHint(hint, payload);
  // A save may have made the document's bytes anew: the dump is made again from them.
  CVeltraDoc* doc = GetDocument();
  if (hint == UpdateHint::kHintRebuild || (doc && &doc->GetRawData() != m_shown))
    BuildDump();
  else Refresh();
}

// The hex pane gets three quarters of the width and the character pane the rest after a gap of one
// pixel: 800 gives 600 and 199. The lower limit of 1 keeps the sizes positive in a very small
// window.
void CHexView::Layout2() {
  const wxSize size = GetClientSize();
  const int codeWidth = std::max(1, size.x - size.x / 4);
  m_code->SetSize(0, 0, codeWidth, size.y);
  m_chars->SetSize(codeWidth + 1, 0, std::max(1, size.x - codeWidth - 1), size.y);
}

// The panes are laid out first because the hex pane's new width is measured next, in widths of the
// letter m. The dump is built anew only when the bytes per line change, which spares large
// documents the work during most of a drag.
void CHexView::OnSize(wxSizeEvent& event) {
  Layout2();
  const int before = m_perLine;
  wxClientDC dc(m_code);
  dc.SetFont(TextViewFont());
  const int em = std::max(1, dc.GetTextExtent("m").x);
  m_perLine = HexBytesPerLine(m_code->GetClientSize().x / em);
  if (m_perLine != before) BuildDump();
  event.Skip();
}

void CHexView::BuildDump() {
  CVeltraDoc* doc = GetDocument();
  if (!doc) return;
  wxBusyCursor wait;
  // The bytes are brought up to date before the reference is taken, so that both panes and m_shown
  // refer to the same data.
  if (doc->IsModified() && doc->GetFile()) doc->RebuildRawData();
  const std::string& bytes = doc->GetRawData();
  m_shown = &bytes;
  m_syncing = true;
  LoadControlBytes(m_code, MakeHexCodeText(bytes, m_perLine), false);
  // The dots are put in after the lines are laid out, so the layout still counts one character for
  // a byte.
  LoadControlBytes(m_chars, ShownChars(MakeHexCharText(bytes, m_perLine)), false);
  m_syncing = false;
}

// The two panes keep the same first line, and a selection in one selects the same bytes in
// the other. The hex pane holds single-byte characters, so its positions are the dump text's
// offsets; the character pane is addressed by line and column (its dot takes two bytes).
void CHexView::OnPaneUpdate(wxStyledTextEvent& event) {
  event.Skip();
  if (m_syncing) return;
  auto* from = dynamic_cast<wxStyledTextCtrl*>(event.GetEventObject());
  if (!from) return;
  wxStyledTextCtrl* to = from == m_code ? m_chars : m_code;
  const std::size_t count = GetDocument() ? GetDocument()->GetRawLength() : 0;
  m_syncing = true;
  // Scrolling is matched on any update, also on one whose selection is not carried over.
  if (to->GetFirstVisibleLine() != from->GetFirstVisibleLine()) to->SetFirstVisibleLine(from->GetFirstVisibleLine());
  const int start = from->GetSelectionStart(), end = from->GetSelectionEnd();
  // Compares with what the last sync set in this pane; a match means the report is an echo of our
  // own change.
  const SyncedSelection& synced = from == m_code ? m_codeSynced : m_charsSynced;
  const bool echo = start == synced.start && end == synced.end;
  // An empty selection is not carried over, so moving the caret leaves the other pane's selection
  // as it was.
  if ((event.GetUpdated() & wxSTC_UPDATE_SELECTION) && count > 0 && start != end && !echo) {
    const CHexPaneMap map(count, m_perLine);
    const std::size_t n = static_cast<std::size_t>(m_perLine);
    if (from == m_code) {
      const std::size_t first = map.ByteOfCodePos(static_cast<std::size_t>(start));
      // The selection's end is exclusive, so the last selected character is at end - 1.
      const std::size_t last = map.ByteOfCodePos(static_cast<std::size_t>(end - 1));
      const auto place = [&](std::size_t byte, int after) {
        return to->FindColumn(static_cast<int>(2 + byte / n), static_cast<int>(1 + byte % n) + after);
      };
      to->SetSelection(place(first, 0), place(last, 1));
    } else {
      const auto byteAt = [&](int pos, int back) {
        const int line = from->LineFromPosition(pos);
        const int column = std::max(0, from->GetColumn(pos) - back);
        if (line < 2) return std::size_t{0};
        return map.ByteOfCharPos(2 + static_cast<std::size_t>(line - 2) * (n + 2) + static_cast<std::size_t>(column));
      };
      const std::size_t first = byteAt(start, 0), last = byteAt(end, 1);
      // The 2 takes in both hex digits of the last byte.
      to->SetSelection(static_cast<int>(map.CodePosOfByte(first)), static_cast<int>(map.CodePosOfByte(last) + 2));
    }
    (to == m_code ? m_codeSynced : m_charsSynced) = {to->GetSelectionStart(), to->GetSelectionEnd()};
  }
  m_syncing = false;
}

void CHexView::OnWheel(wxMouseEvent& event) {
  auto* from = dynamic_cast<wxStyledTextCtrl*>(event.GetEventObject());
  const int delta = event.GetWheelDelta() > 0 ? event.GetWheelRotation() / event.GetWheelDelta() : 0;
  const int first = (from ? from->GetFirstVisibleLine() : m_code->GetFirstVisibleLine()) - 3 * delta;
  m_syncing = true;
  m_code->SetFirstVisibleLine(std::max(0, first));
  m_chars->SetFirstVisibleLine(std::max(0, first));
  m_syncing = false;
}

// ---- context menu ----------------------------------------------------------------------------

wxMenu* CHexView::BuildContextMenu() const {
  // The caller owns the menu; OnContextMenu holds it until PopupMenu returns.
  auto* menu = new wxMenu;
  menu->Append(ID_EDIT_CUT, viewtext::kMenuCutShort);
  menu->Append(ID_EDIT_COPY, viewtext::kMenuCopy);
  menu->Append(ID_EDIT_PASTE, viewtext::kMenuPaste);
  menu->Append(ID_EDIT_DELETE, viewtext::kMenuDelete);
  menu->AppendSeparator();
  menu->Append(ID_EDIT_FIND, viewtext::kMenuFind);
  menu->Append(ID_EDIT_SELECT_ALL, viewtext::kMenuSelectAll);
  return menu;
}

// The focus decides, then the pane last right-clicked, then the hex pane, so the result is not
// null once the panes exist.
wxStyledTextCtrl* CHexView::ActivePane() const {
  const wxWindow* focus = wxWindow::FindFocus();
  if (focus == m_chars) return m_chars;
  if (focus == m_code) return m_code;
  return m_menuPane ? m_menuPane : m_code;
}

void CHexView::OnContextMenu(wxContextMenuEvent& event) {
  m_menuPane = dynamic_cast<wxStyledTextCtrl*>(event.GetEventObject());
  // The focus moves to the clicked pane so that Copy and Select All act on it.
  if (m_menuPane) m_menuPane->SetFocus();
  std::unique_ptr<wxMenu> menu(BuildContextMenu());
  PopupMenu(menu.get());
}

bool CHexView::CanCopyToClipboard() const { return !ActivePane()->GetSelectedText().empty(); }

void CHexView::CopyToClipboard() {
  if (CanCopyToClipboard()) ActivePane()->Copy();
}

void CHexView::OnMenu(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_EDIT_COPY: CopyToClipboard(); return;
    case ID_EDIT_SELECT_ALL: ActivePane()->SelectAll(); return;
    default: return;  // the dump is read-only: nothing is cut, pasted or deleted
  }
}

void CHexView::OnUpdateMenu(wxUpdateUIEvent& event) {
  switch (event.GetId()) {
    case ID_EDIT_COPY: event.Enable(CanCopyToClipboard()); return;
    case ID_EDIT_SELECT_ALL: event.Enable(GetDocument() && GetDocument()->GetRawLength() > 0); return;
    default: event.Enable(false); return;
  }
}

bool CHexView::CanPrint() const { return GetDocument() && GetDocument()->GetRawLength() > 0; }

void CHexView::Print(bool preview, bool prompt) {
  CVeltraDoc* doc = GetDocument();
  if (!CanPrint()) return;
  wxBusyCursor wait;
  const std::string path = doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName();
  PrintText(this, viewtext::kHexPrintTitle, MakeHexPrintText(path, doc->GetRawData()), preview, prompt);
}

std::vector<std::string> CHexView::GetResultColumns() const { return SearchColumnsOf(SearchTargetType::HexPane); }

std::unique_ptr<ISearchRun> CHexView::StartSearch(const CTextMatcher& matcher) {
  // The user searches for what the file says: the characters, lines joined, by file position.
  CVeltraDoc* doc = GetDocument();
  if (!doc) return nullptr;
  // A result row gives just the hit's first byte, so the length is kept here for ShowSearchResult.
  m_hitLength = static_cast<int>(matcher.GetLength());
  return StartHexSearch(doc->GetRawData(), matcher, m_perLine);
}

// Refuses a row whose offset lies outside the present bytes, as can happen when the document has
// shrunk since the search.
bool CHexView::ShowSearchResult(const SearchResultRow& row) {
  const std::size_t count = GetDocument() ? GetDocument()->GetRawLength() : 0;
  if (row.data < 0 || static_cast<std::size_t>(row.data) >= count) return false;
  // The hit's bytes in the character pane, over the line ends it crosses.
  const std::size_t n = static_cast<std::size_t>(m_perLine);
  const std::size_t first = static_cast<std::size_t>(row.data);
  // The hit is cut at the end of the data: with 20 bytes, a hit of length 5 at byte 18 ends at
  // byte 19.
  const std::size_t last = std::min(count, first + static_cast<std::size_t>(std::max(1, m_hitLength))) - 1;
  const auto place = [&](std::size_t byte, int after) {
    return m_chars->FindColumn(static_cast<int>(2 + byte / n), static_cast<int>(1 + byte % n) + after);
  };
  // m_syncing stays off here, so that the pane's update can carry the selection to the hex pane.
  m_chars->SetSelection(place(first, 0), place(last, 1));
  m_chars->EnsureCaretVisible();
  return true;
}

}  // namespace tarn::ui
