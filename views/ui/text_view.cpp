#include "views/ui/text_view.h"

#include <unistd.h>

#include <wx/menu.h>
#include <wx/utils.h>

#include "common/app_globals.h"
#include "document/command_ids.h"
#include "document/print_tool.h"
#include "document/safe_save.h"
#include "document/settings.h"
#include "engine/edi_file.h"
#include "render/text_view_text.h"
#include "tools/text_search.h"
#include "views/ui/view_frame.h"
#include "views/view_texts.h"

namespace tarn::ui {
namespace {

// The view's own context-menu commands (the menu's other items use the common ids).
constexpr int kIdLineBreaks = WxIdOf(32827);
constexpr int kIdCut = WxIdOf(57635);
constexpr int kIdSelectAll = WxIdOf(57642);

}  // namespace

wxFont TextViewFont() {
  return wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
}

void LoadControlBytes(wxStyledTextCtrl* control, std::string_view bytes, bool writable) {
  control->SetReadOnly(false);
  const int events = control->GetModEventMask();
  control->SetModEventMask(0);
  control->SetUndoCollection(false);
  control->ClearAll();
  control->Allocate(static_cast<int>(bytes.size()));
  control->AddTextRaw(bytes.data(), static_cast<int>(bytes.size()));
  control->SetUndoCollection(true);
  control->EmptyUndoBuffer();
  control->SetModEventMask(events);
  control->SetReadOnly(!writable);
}

CTextView::CTextView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame)
    : wxStyledTextCtrl(parent, wxID_ANY), CContentView(doc, kViewText), m_frame(frame) {
  StyleSetFont(wxSTC_STYLE_DEFAULT, TextViewFont());
  StyleClearAll();
  SetMarginWidth(1, 0);
  SetWrapMode(wxSTC_WRAP_NONE);
  SetUseHorizontalScrollBar(true);
  // The bytes as they are: the control's own menu would offer edits past the read-only state.
  UsePopUp(wxSTC_POPUP_NEVER);
  m_lineBreaks = ViewSettings::TextViewLineBreaks();
  Bind(wxEVT_CONTEXT_MENU, &CTextView::OnContextMenu, this);
  for (int id : {kIdCut, int(ID_EDIT_COPY), int(ID_EDIT_PASTE), int(ID_EDIT_DELETE), int(ID_EDIT_FIND), kIdSelectAll,
                 kIdLineBreaks, int(ID_FREE_FORM_EDIT)}) {
    Bind(wxEVT_MENU, &CTextView::OnMenu, this, id);
    Bind(wxEVT_UPDATE_UI, &CTextView::OnUpdateMenu, this, id);
  }
  ReloadText();
}

CTextView::~CTextView() {
  if (m_freeForm && GetDocument()) GetDocument()->SetFreeFormEditing(false);
}

void CTextView::OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload& payload) {
  NoteHint(hint, payload);
  // The typed text is the document until the edit ends: nothing reloads it from the model.
  if (m_freeForm) return;
  if (hint == UpdateHint::kHintLineBreaks) {
    ToggleLineBreaks();
  } else if (hint != UpdateHint::kHintSelectPath && hint != UpdateHint::kHintBindingDone &&
             !IsSelectionHint(hint)) {  // binding leaves the bytes
    ReloadText();
  }
}

void CTextView::ReloadText() {
  CVeltraDoc* doc = GetDocument();
  if (!doc) return;
  wxBusyCursor wait;
  if (doc->IsModified() && doc->GetFile()) doc->RebuildRawData();
  m_breakTerminator = m_lineBreaks && doc->GetFile() ? FirstTerminator(doc->GetFile()) : -1;
  // Without breaks the control is fed straight from the document's bytes.
  if (m_breakTerminator < 0)
    LoadControlBytes(this, doc->GetRawData(), m_freeForm);
  else
    LoadControlBytes(this, MakeViewText(doc->GetRawData(), m_breakTerminator), m_freeForm);
  GotoPos(0);
  // The status bar says that the breaks are the view's, not the file's.
  if (m_breakTerminator >= 0 && m_frame) m_frame->ShowStatusText(GetStatusText(true));
}

std::string CTextView::GetStatusText(bool show) const {
  return show && m_lineBreaks ? viewtext::kLineBreakStatus : std::string();
}

void CTextView::ToggleLineBreaks() {
  m_lineBreaks = !m_lineBreaks;
  ReloadText();
}

std::string CTextView::GetTextBytes() const {
  const int length = GetLength();
  const char* text = const_cast<CTextView*>(this)->GetCharacterPointer();
  return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

int CTextView::ParseBytes(const std::string& bytes) {
  CVeltraDoc* doc = GetDocument();
  std::string temp, error;
  if (!MakeTempFilePath(temp, "edi", false) || !SaveFileSafely(temp, bytes, error)) return -1;
  const int parsed = doc->ParseFile(temp, true, false);
  ::unlink(temp.c_str());
  const CEDIFile* file = doc->GetFile();
  if (parsed != 1 || !file) return -1;
  return HasParseErrors(*file) ? 0 : 1;
}

void CTextView::SetFreeForm(bool on) {
  m_freeForm = on;
  if (CVeltraDoc* doc = GetDocument()) doc->SetFreeFormEditing(on);
}

void CTextView::EndFreeForm() {
  SetFreeForm(false);
  m_savedText.clear();
  CVeltraDoc* doc = GetDocument();
  doc->UpdateAllViews(nullptr, UpdateHint::kHintRebuild);
  doc->SetSelectionPath("-");
}

DocAnswer CTextView::Ask(const DocPrompt& prompt) {
  if (m_prompter) return m_prompter(prompt);
  return GetDocument() ? GetDocument()->Ask(prompt) : prompt.preset;
}

void CTextView::OnFreeFormEdit() {
  CVeltraDoc* doc = GetDocument();
  if (!doc) return;
  if (!m_freeForm) {
    if (doc->GetPathName().empty()) {
      Ask({viewtext::kFreeFormNotSaved, DocIcon::Information, DocButtons::Ok, DocAnswer::Ok, {}});
      return;
    }
    m_savedText = GetTextBytes();
    SetFreeForm(true);
    doc->SetModifiedFlag(true);
    SetReadOnly(false);
    SetFocus();
    return;
  }
  FinishFreeForm();
}

bool CTextView::EndFreeFormForSave() {
  return !m_freeForm || FinishFreeForm();
}

bool CTextView::FinishFreeForm() {
  CVeltraDoc* doc = GetDocument();
  if (!doc) return false;
  // The bytes the text stands for: the breaks the view put in come out again, so a terminator
  // shown by its code is written back as the byte itself.
  const int terminator = m_breakTerminator;
  const std::string path = doc->GetPathName();
  if (m_frame) m_frame->ListErrors(nullptr);
  const int parsed = ParseBytes(ViewTextBytes(GetTextBytes(), terminator));
  bool taken = false;
  if (parsed == 1) {
    taken = true;
    doc->SetModifiedFlag(true);
    doc->SetRefreshNeeded(true);
    EndFreeForm();
  } else if (parsed == 0) {
    // The parse replaced the model: the other views let go of the objects they showed before
    // the question's loop lets them paint or update their commands.
    doc->UpdateAllViews(this, UpdateHint::kHintRebuild);
    if (m_frame) {
      m_frame->ShowErrorsPane();
      m_frame->ListErrors(doc->GetFile());
    }
    const DocAnswer answer =
        Ask({viewtext::kFreeFormParseErrors, DocIcon::Error, DocButtons::YesNoCancel, DocAnswer::Yes, {}});
    if (answer == DocAnswer::Yes) {
      // The user goes on typing where the text is: the keys come back to it, not to the
      // rebuilt tree.
      SetReadOnly(false);
      TakeFocusBack();
      return false;
    }
    if (m_frame) m_frame->ListErrors(nullptr);
    if (answer == DocAnswer::Cancel) {
      ParseBytes(ViewTextBytes(m_savedText, terminator));
    } else {
      doc->ParseFile(path, true, false);
      doc->SetModifiedFlag(false);
      doc->SetRefreshNeeded(false);
    }
    EndFreeForm();
  } else {
    doc->UpdateAllViews(this, UpdateHint::kHintRebuild);  // the failed parse may have dropped the model
    Ask({viewtext::kFreeFormParseFailed, DocIcon::Information, DocButtons::Ok, DocAnswer::Ok, {}});
    if (m_frame) m_frame->ListErrors(nullptr);
    doc->ParseFile(path, true, false);
    doc->SetModifiedFlag(false);
    doc->SetRefreshNeeded(false);
    EndFreeForm();
  }
  doc->SetPathName(path);
  SetReadOnly(!m_freeForm);
  SetFocus();
  return taken;
}

void CTextView::TakeFocusBack() {
  SetFocus();
  // The closing box hands the focus back to the window it was taken from once it is gone.
  CallAfter([this] {
    if (m_freeForm) SetFocus();
  });
}

// ---- context menu -----------------------------------------------------------------------------

void CTextView::OnContextMenu(wxContextMenuEvent&) {
  wxMenu menu;
  menu.Append(kIdCut, "Cu&t");
  menu.Append(ID_EDIT_COPY, "&Copy");
  menu.Append(ID_EDIT_PASTE, "&Paste");
  menu.Append(ID_EDIT_DELETE, "&Delete");
  menu.AppendSeparator();
  menu.Append(ID_EDIT_FIND, "&Find...");
  menu.Append(kIdSelectAll, "Select &All");
  menu.AppendCheckItem(kIdLineBreaks, "View With Line Breaks");
  menu.AppendCheckItem(ID_FREE_FORM_EDIT, "Free-form Edit");
  PopupMenu(&menu);
}

void CTextView::OnMenu(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id == kIdCut) {
    Cut();
  } else if (id == ID_EDIT_COPY) {
    Copy();
  } else if (id == ID_EDIT_PASTE) {
    Paste();
  } else if (id == ID_EDIT_DELETE) {
    if (GetSelectionEmpty()) CharRightExtend();
    ReplaceSelection(wxString());
  } else if (id == kIdSelectAll) {
    SelectAll();
  } else if (id == kIdLineBreaks) {
    ToggleLineBreaks();
  } else if (id == ID_FREE_FORM_EDIT) {
    OnFreeFormEdit();
  } else {
    event.Skip();  // Find goes to the window's Find pane
  }
}

void CTextView::OnUpdateMenu(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  if (id == kIdCut) {
    event.Enable(m_freeForm && !GetSelectionEmpty());
  } else if (id == ID_EDIT_COPY) {
    event.Enable(CanCopyToClipboard());
  } else if (id == ID_EDIT_PASTE || id == ID_EDIT_DELETE) {
    event.Enable(m_freeForm);
  } else if (id == kIdLineBreaks) {
    // Breaks put in while editing would become part of the edited text.
    event.Enable(!m_freeForm);
    event.Check(m_lineBreaks);
  } else if (id == ID_FREE_FORM_EDIT) {
    event.Check(m_freeForm);
  }
}

// ---- printing and search ------------------------------------------------------------------------

void CTextView::Print(bool preview, bool prompt) {
  (void)preview;  // the print program has no preview: it shows its print dialog instead
  std::string temp, error;
  if (!MakeTempFilePath(temp, "txt", true) || !SaveFileSafely(temp, GetTextBytes(), error)) return;
  HtmlPrintRequest request;
  request.file = temp;
  request.prompt = prompt || preview;
  RunHtmlPrint(request, &error);
}

std::vector<std::string> CTextView::GetResultColumns() const { return SearchColumnsOf(SearchTargetType::RichEdit); }

std::unique_ptr<ISearchRun> CTextView::StartSearch(const CTextMatcher& matcher) {
  return StartLineSearch(GetTextBytes(), matcher, false);
}

bool CTextView::ShowSearchResult(const SearchResultRow& row) {
  if (row.data < 0 || row.data > GetLength()) return false;
  const int line = LineFromPosition(static_cast<int>(row.data));
  SetSelection(PositionFromLine(line), GetLineEndPosition(line));
  EnsureCaretVisible();
  return true;
}

}  // namespace tarn::ui
