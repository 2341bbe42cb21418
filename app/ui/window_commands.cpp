#include "app/ui/window_commands.h"

#include "tools/ui/compare_dialog.h"
#include "tools/ui/control_numbers_dialog.h"
#include "tools/ui/purge_dialog.h"
#include "tools/ui/report_dialog.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include <wx/aui/auibook.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/utils.h>

#include "app/smtp_mail_client.h"
#include "app/ui/about_box.h"
#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/edi_document.h"
#include "app/ui/main_frame.h"
#include "app/ui/report_viewer.h"
#include "app/ui/send_dialogs.h"
#include "common/app_globals.h"
#include "common/control_logic.h"
#include "common/settings_table.h"
#include "common/string_util.h"
#include "common/ui/job_progress_dialog.h"
#include "common/ui/wx_text.h"
#include "common/ui/yes_no_dialogs.h"
#include "document/app_info.h"
#include "document/batch_log.h"
#include "document/doc_commands.h"
#include "document/doc_texts.h"
#include "document/doc_util.h"
#include "document/settings.h"
#include "document/shell_texts.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "macros/macro_store.h"
#include "macros/tallvex_options.h"
#include "macros/ui/tallvex_manager.h"
#include "net/partner_prompt.h"
#include "net/smtp_texts.h"
#include "tools/control_numbers.h"
#include "tools/tool_texts.h"
#include "views/ui/content_view.h"
#include "views/ui/dictionary_tool_launch.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui {

namespace {

DocPrompt Question(const std::string& text, DocButtons buttons, DocAnswer preset,
                   DocIcon icon = DocIcon::Question, const std::string& caption = {}) {
  DocPrompt prompt;
  prompt.text = text;
  prompt.icon = icon;
  prompt.buttons = buttons;
  prompt.preset = preset;
  prompt.caption = caption;
  return prompt;
}

DocAnswer Ask(const std::string& text, DocButtons buttons, DocAnswer preset,
              DocIcon icon = DocIcon::Question, const std::string& caption = {}) {
  return ShowDocPrompt(Question(text, buttons, preset, icon, caption));
}

// The commands this handler carries out; the others keep their handlers in the frame.
constexpr int kHandled[] = {
    ID_FILE_NEW,          ID_PASTE_NEW,      ID_FILE_SAVE,          ID_FILE_SAVE_AS,
    ID_FILE_RELOAD,       ID_VIEW_REFRESH,   ID_VIEW_SEGMENT_NAME,  ID_VIEW_SEGMENT_POSITION,
    ID_SWITCH_PANE_ORDER, ID_EDIT_INCREMENT, ID_FILE_PRINT_SETUP,   ID_HELP_CONTENTS,
    ID_TOOL_LEXDOR,       ID_APP_ABOUT,      ID_CLOSE_ALL_BUT_THIS, ID_FILE_CLOSE,
    ID_EDIT_PASTE,        ID_VIEW_HTML,      ID_MANAGE_MACROS,      ID_FILE_SEND,
    ID_TOOLS_PURGE,       ID_TOOLS_REPORT,   ID_MANAGE_CONTROL_NUMBERS, ID_RUN_BUSINESS_VALIDATION,
    ID_EDIT_REPLACE,      ID_FILE_COMPARE,   ID_HELP_WEB_SITE,      ID_HELP_SUPPORT,
};

constexpr size_t kLargeHtmlBytes = 1000000;

}  // namespace

CWindowCommands::CWindowCommands(CMainFrame* frame)
    : frame_(frame), mailClientFactory_(MakeSmtpMailClient) {
  handler_watch_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { WatchDesktopHandler(); });
  for (const auto& rule : GetCommandRules())
    if (rule.rule != CommandRule::Own) Bind(wxEVT_UPDATE_UI, &CWindowCommands::OnUpdate, this, rule.id);
  Bind(wxEVT_UPDATE_UI, &CWindowCommands::OnUpdate, this, ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST);
  for (int id : kHandled) Bind(wxEVT_MENU, &CWindowCommands::OnCommand, this, id);
  // The tree's commands in the main menu reach the active document's tree wherever the focus is.
  for (const auto& rule : GetCommandRules())
    if (IsTreeRule(rule.rule))
      Bind(wxEVT_MENU, &CWindowCommands::OnTreeCommand, this, rule.id);
  BindDocumentSwitching();
}

CWindowCommands::~CWindowCommands() {
  handler_watch_.Stop();
  ForgetWatchedProgram(handler_);
}

CChildFrame* CWindowCommands::Active() const { return frame_->GetActiveChild(); }

CommandContext CWindowCommands::GetContext() const {
  CommandContext c;
  c.documentCount = frame_->GetDocumentCount();
  c.comboMode = frame_->GetViewComboMode();
  c.macrosEnabled = IsTallvexEnabled() != 0;
  CChildFrame* child = Active();
  CVeltraDoc* doc = child ? child->GetDocument() : nullptr;
  if (!doc) return c;
  c.hasDocument = true;
  c.hasFile = doc->GetFile() != nullptr;
  c.modified = doc->IsModified();
  c.viewMode = doc->GetViewMode();
  c.rowStyle = doc->GetRowStyle();
  // While the text view is edited free-form its text is the document: nothing may change the
  // model, parse it again or replace the view until the edit ends.
  c.freeForm = doc->IsFreeFormEditing();
  c.hasTreeItems = child->GetTreeView() && child->GetTreeView()->GetCount() > 0;
  const CEDIParseObject* selected = child->GetTreeView() ? child->GetTreeView()->GetSelectedObject() : nullptr;
  c.transactionSelected = selected && selected->GetKind() == CEDINodeKind::Transaction;
  const CContentView* second = child->GetSecondView();
  c.listTransaction = second && second->ListsTransactionSegments();
  c.partnerDatabase = GetAppPartnerDatabase(false) != nullptr;
  return c;
}

void CWindowCommands::OnUpdate(wxUpdateUIEvent& event) {
  const CommandState state = EvaluateCommand(event.GetId(), GetContext());
  event.Enable(state.enabled);
  if (state.checkable) event.Check(state.checked);
  // Where the tree decides, it is asked once the rule allows the command.
  const CommandRuleEntry* rule = FindCommandRule(event.GetId());
  if (state.enabled && rule && IsTreeRule(rule->rule))
    if (!ForwardToTree(event)) event.Enable(false);
}

bool CWindowCommands::ForwardToTree(wxEvent& event) {
  CChildFrame* child = Active();
  CEDITreeView* tree = child ? child->GetTreeView() : nullptr;
  if (!tree || forwarding_) return false;
  forwarding_ = true;
  const bool handled = tree->GetEventHandler()->ProcessEventLocally(event);
  forwarding_ = false;
  return handled;
}

void CWindowCommands::OnTreeCommand(wxCommandEvent& event) {
  wxUpdateUIEvent update(event.GetId());
  OnUpdate(update);
  if (update.GetEnabled()) ForwardToTree(event);
}

void CWindowCommands::OnCommand(wxCommandEvent& event) {
  CChildFrame* child = Active();
  switch (event.GetId()) {
    case ID_FILE_NEW: NewDocument(); return;
    case ID_VIEW_HTML:
      // The frame switches the view once the size question is answered.
      if (ConfirmHtmlView(child)) event.Skip();
      return;
    case ID_EDIT_PASTE:
      // With a document its views paste; without one the clipboard makes a new document.
      if (child) {
        event.Skip();
        return;
      }
      [[fallthrough]];
    case ID_PASTE_NEW: {
      std::string text;
      PasteTextFromClipboard(text);
      PasteToNew(text);
      return;
    }
    case ID_FILE_SAVE: Save(child); return;
    case ID_FILE_SAVE_AS: SaveAsWithDialog(child); return;
    case ID_FILE_RELOAD: Reload(child); return;
    case ID_VIEW_REFRESH: Refresh(child); return;
    case ID_VIEW_SEGMENT_NAME: SetRowStyle(0); return;
    case ID_VIEW_SEGMENT_POSITION: SetRowStyle(1); return;
    case ID_SWITCH_PANE_ORDER: SwitchPaneOrder(); return;
    case ID_EDIT_INCREMENT:
      // (Its key may come before the menu's state was updated: during a free-form edit it waits.)
      if (EvaluateCommand(ID_EDIT_INCREMENT, GetContext()).enabled) IncrementControlNumbers();
      return;
    case ID_FILE_PRINT_SETUP: {
      wxPageSetupDialog dialog(frame_);
      dialog.ShowModal();
      return;
    }
    case ID_HELP_CONTENTS: OpenHelpContents(); return;
    case ID_HELP_WEB_SITE: OpenAddress(shelltext::kMakerWebSite); return;
    case ID_HELP_SUPPORT: OpenAddress(shelltext::kMakerSupportSite); return;
    case ID_TOOL_LEXDOR: LaunchDictionaryTool(); return;
    case ID_APP_ABOUT: ShowAbout(); return;
    case ID_FILE_COMPARE: CompareFiles(); return;
    case ID_FILE_SEND:
      SendDocument(child);
      return;
    case ID_TOOLS_PURGE: Purge(child); return;
    case ID_TOOLS_REPORT: Report(child); return;
    case ID_MANAGE_CONTROL_NUMBERS: ManageControlNumbers(); return;
    case ID_RUN_BUSINESS_VALIDATION:
      if (child && child->GetTreeView()) child->GetTreeView()->OnRunBusinessValidation();
      return;
    case ID_CLOSE_ALL_BUT_THIS: CloseAllButThis(); return;
    case ID_FILE_CLOSE: CloseDocument(child); return;
    case ID_MANAGE_MACROS: ManageMacros(); return;
    case ID_EDIT_REPLACE:
      if (CContentView* view = child ? child->GetSecondView() : nullptr) view->ShowReplaceDialog();
      return;
    default: event.Skip();
  }
}

// ---- the focused view first ---------------------------------------------------------------

bool CWindowCommands::TryBefore(wxEvent& event) {
  // Every command and its update go to the focused view first (the active view sees a command
  // before its frame); what the view does not take goes on to this handler's own handlers.
  const wxEventType type = event.GetEventType();
  if ((type == wxEVT_MENU || type == wxEVT_UPDATE_UI) && ForwardToFocusedView(event)) return true;
  return wxEvtHandler::TryBefore(event);
}

bool CWindowCommands::ForwardToFocusedView(wxEvent& event) {
  CChildFrame* child = Active();
  // A view's handler that hands the same command back to the frame must not come round again.
  if (!child || forwarding_) return false;
  wxWindow* views[] = {child->GetTreeView(),
                       child->GetSecondView() ? child->GetSecondView()->GetWindow() : nullptr};
  for (wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent()) {
    for (wxWindow* view : views)
      if (view && focus == view) {
        // Only the view's own handlers: the event must not climb back up to this frame.
        forwarding_ = true;
        const bool handled = view->GetEventHandler()->ProcessEventLocally(event);
        forwarding_ = false;
        return handled;
      }
    if (focus == child) break;
  }
  return false;
}

// ---- Tallvex macros ------------------------------------------------------------------------

void CWindowCommands::ManageMacros() {
  CTallvexMacroStore* store = GetAppMacroStore();
  if (!store) return;
  {
    CTallvexMacroManager manager(frame_, frame_->GetDictionaryManager(), *store, MacroManagerFilter{});
    manager.ShowModal();
  }
  // The segment lists build their macro maps again as they refill.
  if (CVeltraDoc* doc = frame_->GetActiveDocument()) doc->UpdateAllViews(nullptr, UpdateHint::kHintRefill);
}

// ---- new documents ------------------------------------------------------------------------

CChildFrame* CWindowCommands::NewDocument() {
  auto doc = std::make_unique<CVeltraDoc>(frame_->GetDictionaryManager());
  doc->SetReporter(ShowDocPrompt);
  doc->OnNewDocument();
  doc->SetTitle(UntitledTitle(++untitled_));
  CChildFrame* child = frame_->OpenDocument(std::move(doc));
  // A new document starts with the Insert Envelope of its tree.
  if (child && child->GetTreeView()) child->GetTreeView()->AddNewEnvelope();
  return child;
}

CChildFrame* CWindowCommands::PasteToNew(const std::string& text) {
  const int n = untitled_ + 1;
  const std::string folder = GetPrivateTempFolder();
  const std::string path = PasteFilePath(folder, n);
  bool written = false;
  if (!folder.empty()) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << PasteFileText(text);
    written = static_cast<bool>(out);
  }
  auto doc = std::make_unique<CVeltraDoc>(frame_->GetDictionaryManager());
  doc->SetReporter(ShowDocPrompt);
  // Opened quietly: data that is no EDI gets the one message below, nothing else.
  const bool opened = written && doc->OpenFile(path, true, false);
  if (!opened || !doc->GetFile() || doc->GetFile()->GetEnvelopeCount() < 1) {
    if (!IsQuiet())
      wxMessageBox(doctext::kPasteNotEdi, doctext::kPasteCaption, wxOK | wxICON_INFORMATION,
                   frame_);
    return nullptr;
  }
  // The path stays out, so closing asks where to save it.
  doc->SetTitle(UntitledTitle(n));
  untitled_ = n;
  doc->SetModifiedFlag(true);
  return frame_->OpenDocument(std::move(doc));
}

// ---- save ---------------------------------------------------------------------------------

bool CWindowCommands::Save(CChildFrame* child) {
  if (!child) return false;
  CVeltraDoc* doc = child->GetDocument();
  // A free-form edit's text is the document: it is parsed back first, and when it cannot be
  // taken nothing is saved (the edit stays, or the user chose to drop it).
  if (CContentView* view = child->GetSecondView(); view && !view->EndFreeFormForSave()) return false;
  if (doc->GetPathName().empty()) return SaveAsWithDialog(child);
  return KeepingThePlace(child, [&] { return doc->OnSaveDocument(doc->GetPathName()); });
}

bool CWindowCommands::SaveAs(CChildFrame* child, const std::string& path, bool asXml) {
  if (!child || path.empty()) return false;
  const bool saved = KeepingThePlace(child, [&] { return child->GetDocument()->SaveAs(path, asXml); });
  if (saved && !asXml) AfterRename(child);
  return saved;
}

bool CWindowCommands::KeepingThePlace(CChildFrame* child, const std::function<bool()>& save) {
  // A save may read the saved bytes into the model again: the tree is then built anew, and the
  // user goes on at the object they were at.
  CEDITreeView* tree = child->GetTreeView();
  const std::vector<int> place = tree ? tree->GetSelectedPlace() : std::vector<int>();
  const bool saved = save();
  // (A model that stood keeps its selection, and the segment list its rows and undo steps.)
  if (saved && tree && !place.empty() && child->GetTreeView() == tree && tree->GetSelectedPlace() != place)
    tree->SelectPlace(place);
  return saved;
}

void CWindowCommands::AfterRename(CChildFrame* child) {
  CVeltraDoc* doc = child->GetDocument();
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  const int page = tabs->GetPageIndex(child);
  if (page != wxNOT_FOUND) {
    tabs->SetPageText(page, CMainFrame::TabText(*doc));
    tabs->SetPageToolTip(page, PathToWx(doc->GetPathName()));
  }
  if (doc == frame_->GetActiveDocument()) frame_->SetTitle(CMainFrame::FrameTitle(doc));
  frame_->AddRecentFile(doc->GetPathName());
}

bool CWindowCommands::SaveAsWithDialog(CChildFrame* child) {
  if (!child) return false;
  CVeltraDoc* doc = child->GetDocument();
  bool asXml = false;
  std::string filter = doctext::kOpenFilter;
  std::string extension = "edi";
  if (doc->GetViewMode() == kViewXml && !IsQuiet() &&
      Ask(doctext::kSaveAsXml, DocButtons::YesNo, DocAnswer::No) == DocAnswer::Yes) {
    asXml = true;
    filter = doctext::kXmlFilter;
    extension = "xml";
  }
  wxFileDialog dialog(frame_, "Save As", PathToWx(frame_->Folders().Next(doc->GetPathName())),
                      PathToWx(doc->GetTitle()), ToWx(DialogFilter(filter)), wxFD_SAVE);
  if (!asXml) dialog.SetFilterIndex(OpenFilterIndex(doc->GetPathName()));
  if (dialog.ShowModal() != wxID_OK) return false;
  std::string path = PathFromWx(dialog.GetPath());
  frame_->Folders().Chosen(path);
  if (path.find('.', path.find_last_of('/') + 1) == std::string::npos) path += "." + extension;
  if (::access(path.c_str(), F_OK) == 0 &&
      Ask(FormatDocText(doctext::kOverwrite, path.c_str()), DocButtons::YesNo, DocAnswer::No) != DocAnswer::Yes)
    return false;
  return SaveAs(child, path, asXml);
}

// ---- reload, refresh, rows, panes ------------------------------------------------------------

void CWindowCommands::Reload(CChildFrame* child) {
  if (!child || child->GetDocument()->GetPathName().empty()) return;
  child->GetDocument()->OnFileReload();
  frame_->SetActiveDocument(child->GetDocument());
}

void CWindowCommands::Refresh(CChildFrame* child) {
  if (child) child->GetDocument()->OnViewRefresh();
}

void CWindowCommands::SetRowStyle(int style) {
  CChildFrame* child = Active();
  if (!child) return;
  child->GetDocument()->SetRowStyle(style);
  child->GetDocument()->UpdateAllViews(nullptr, UpdateHint::kHintRefill);
}

void CWindowCommands::SwitchPaneOrder() {
  if (!Active()) return;
  const bool wasRight = frame_->IsTreeRight();
  frame_->SwitchPaneOrder();
  if (IsQuiet()) return;
  CYesNoDontShowDlg ask(frame_);
  ask.SetCaption(kAppTitle);
  ask.SetMessage(doctext::kSwapDefault);
  ask.SetEntry(doctext::kSwapEntry);
  if (ask.DoModal() == 1) WriteNumber(setting::kDefaultLayout, wasRight ? 0 : 1);
}

void CWindowCommands::IncrementControlNumbers() {
  CChildFrame* child = Active();
  if (!child) return;
  // A partner with stored numbers gets its next ones; every other number is incremented.
  IncrementAllControlNumbers(*child->GetDocument(), 1,
                             [](int kind, const std::string& qualifier, const std::string& id) {
                               return GetNextControlNr(static_cast<ControlLevel>(kind), qualifier, id);
                             });
}

// ---- document tools -----------------------------------------------------------------------------

bool CWindowCommands::Purge(CChildFrame* child) {
  CVeltraDoc* doc = child ? child->GetDocument() : nullptr;
  if (!doc || !doc->GetFile()) return false;
  CEDIFile& file = *doc->GetFile();
  doc->SetBusy(true);
  // The tree lets go of its items before any interchange is removed, and the window of the
  // object shown beside it (which may be one of them).
  CEDIPurge dialog(frame_, file, [doc, child] {
    child->SetActiveNode(nullptr);
    doc->UpdateAllViews(nullptr, UpdateHint::kHintClear);
  });
  const bool purged = dialog.ShowModal() == wxID_OK;
  // OK without a row deleted leaves the document as it was.
  if (purged && dialog.ApplyPurge() > 0) {
    if (file.IsMailbag()) {
      if (!IsQuiet()) wxMessageBox(tooltext::kMailbagOff, kAppTitle, wxOK | wxICON_INFORMATION, frame_);
      file.SetMailbag(false);
    }
    doc->UpdateAllViews(nullptr, UpdateHint::kHintClear);
    doc->SetModifiedFlag(true);
    doc->RebuildRawData();
  }
  doc->SetBusy(false);
  doc->UpdateAllViews(nullptr, UpdateHint::kHintRebuild);
  return purged;
}

void CWindowCommands::Report(CChildFrame* child) {
  CVeltraDoc* doc = child ? child->GetDocument() : nullptr;
  if (!doc || !doc->GetFile()) return;
  CDlgReport dialog(frame_, *doc->GetFile(), doc->GetDictionaryManager(), [this](const std::string& report) {
    if (!IsQuiet()) ShowReportViewer(frame_, shelltext::kToolsReportTitle, report);
  });
  // A report that could not be written is reported, and the dialog comes back with its choices.
  while (dialog.ShowModal() == wxID_OK)
    if (dialog.WriteAndOpen()) return;
}

void CWindowCommands::ManageControlNumbers() {
  CDlgControlNrMgt dialog(frame_);
  dialog.ShowModal();
}

// ---- closing ------------------------------------------------------------------------------------

bool CWindowCommands::CanCloseDocument(CChildFrame* child) {
  if (!child || !child->GetDocument()->IsModified()) return true;
  CVeltraDoc* doc = child->GetDocument();
  // A quiet run asks nobody and saves nothing it was not told to; a person pressing Enter
  // saves: the changes are never thrown away by the default button.
  const DocPrompt prompt = Question(FormatDocText(doctext::kAskToSave, doc->GetTitle().c_str()),
                                    DocButtons::YesNoCancel, DocAnswer::No);
  DocButtonLook look;
  look.default_button = DocAnswer::Yes;
  look.yes_label = doctext::kSaveButton;
  look.no_label = doctext::kDiscardButton;
  switch (ShowDocQuestion(prompt, look)) {
    case DocAnswer::Yes: return Save(child);
    case DocAnswer::No: return true;
    default: return false;
  }
}

bool CWindowCommands::CloseDocument(CChildFrame* child) {
  if (!child || !CanCloseDocument(child)) return false;
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  const int page = tabs->GetPageIndex(child);
  if (page == wxNOT_FOUND) return false;
  frame_->OnDocumentClosed(child->GetDocument());
  tabs->DeletePage(page);
  if (CChildFrame* now = frame_->GetActiveChild()) frame_->SetActiveDocument(now->GetDocument());
  return true;
}

bool CWindowCommands::CloseAllButThis() {
  CChildFrame* keep = Active();
  for (int i = frame_->GetDocumentCount() - 1; i >= 0; --i) {
    CChildFrame* child = frame_->GetChildAt(i);
    if (!child || child == keep) continue;
    if (!CanCloseDocument(child)) return false;
    frame_->OnDocumentClosed(child->GetDocument());
    frame_->GetDocumentTabs()->DeletePage(i);
  }
  if (keep) {
    frame_->GetDocumentTabs()->SetSelection(frame_->GetDocumentTabs()->GetPageIndex(keep));
    frame_->SetActiveDocument(keep->GetDocument());
  }
  return true;
}

// ---- help, tools, about ---------------------------------------------------------------------

namespace {
constexpr int kHandlerWatchMs = 250;
constexpr int kHandlerWatchTicks = 240;  // a minute
}  // namespace

bool CWindowCommands::OpenHelpContents() {
  const std::string guide = FindUserGuide(UserGuideCandidates());
  if (guide.empty()) {
    if (!IsQuiet()) wxMessageBox(doctext::kGuideMissing, kAppTitle, wxOK | wxICON_WARNING, frame_);
    return false;
  }
  return HandToDesktop(guide, FormatDocText(doctext::kGuideNotShown, guide.c_str()));
}

bool CWindowCommands::OpenAddress(const std::string& address) {
  return HandToDesktop(address, FormatDocText(doctext::kCannotOpenAddress, address.c_str()));
}

bool CWindowCommands::HandToDesktop(const std::string& target, std::string notShown) {
  // A handler of an earlier press is no longer watched.
  handler_watch_.Stop();
  ForgetWatchedProgram(handler_);
  handler_ = 0;
  std::string error;
  const pid_t handler = StartWatchedProgram({"xdg-open", target}, &error);
  if (handler < 0) {
    TellNotShown(notShown);
    return false;
  }
  // xdg-open ends with a failure when the desktop has no program for the page, having shown
  // nothing: the box then comes once it has ended.
  handler_ = handler;
  not_shown_ = std::move(notShown);
  handler_ticks_ = 0;
  if (handler > 0) handler_watch_.Start(kHandlerWatchMs);
  return true;
}

void CWindowCommands::WatchDesktopHandler() {
  const int status = WatchedProgramEnded(handler_);
  if (status == -2 && ++handler_ticks_ < kHandlerWatchTicks) return;
  handler_watch_.Stop();
  if (status == -2) ForgetWatchedProgram(handler_);
  handler_ = 0;
  if (status != 0 && status != -2) TellNotShown(not_shown_);
}

void CWindowCommands::TellNotShown(const std::string& text) {
  if (!IsQuiet()) wxMessageBox(ToWx(text), kAppTitle, wxOK | wxICON_WARNING, frame_);
}

bool CWindowCommands::LaunchDictionaryTool() { return ui::LaunchDictionaryTool(frame_, {}); }

void CWindowCommands::CompareFiles() {
  std::vector<std::string> open;
  for (int i = 0; i < frame_->GetDocumentCount(); ++i) {
    const CChildFrame* child = frame_->GetChildAt(i);
    if (child && child->GetDocument() && !child->GetDocument()->GetPathName().empty())
      open.push_back(child->GetDocument()->GetPathName());
  }
  const CChildFrame* active = Active();
  const std::string current = active && active->GetDocument() ? active->GetDocument()->GetPathName() : std::string();
  CDlgFileDiff dialog(frame_, open, frame_->GetRecentFiles(), current, [this](const std::string& report) {
    if (!IsQuiet()) ShowReportViewer(frame_, shelltext::kCompareReportTitle, report);
  });
  // A comparison that failed is reported, and the dialog comes back with its two files.
  while (dialog.ShowModal() == wxID_OK)
    if (dialog.RunCompare()) return;
}

bool CWindowCommands::ConfirmHtmlView(CChildFrame* child) {
  if (!child) return true;
  CVeltraDoc* doc = child->GetDocument();
  if (doc->GetViewMode() == kViewHtml || doc->GetRawLength() <= kLargeHtmlBytes ||
      !ViewSettings::PromptLargeHtml() || IsQuiet())
    return true;
  if (Ask(doctext::kLargeHtmlSwitch, DocButtons::YesNo, DocAnswer::No) == DocAnswer::Yes)
    return true;
  frame_->SelectViewMode(doc->GetViewMode());
  return false;
}

// ---- send ------------------------------------------------------------------------------------------

bool CWindowCommands::SendDocument(CChildFrame* child) {
  if (!child || !child->GetDocument()->CanSend(false)) return false;
  CSendTo dialog(frame_, LoadSendToSettings());
  if (dialog.ShowModal() != wxID_OK) return false;
  SaveSendToSettings(dialog.GetValues());
  return SendDocumentAs(child, dialog.GetValues());
}

bool CWindowCommands::SendDocumentAs(CChildFrame* child, const SendToSettings& values) {
  if (!child) return false;
  CVeltraDoc* doc = child->GetDocument();
  if (!doc->CanSend(false) || !doc->ConfirmSendWithErrors(false)) return false;
  std::string attachment;
  {
    wxBusyCursor wait;
    attachment = doc->WriteSendAttachment(values.saveType == 1);
  }
  std::unique_ptr<IMailClient> client = mailClientFactory_ ? mailClientFactory_() : nullptr;
  if (attachment.empty() || !client) {
    if (!attachment.empty()) ::unlink(attachment.c_str());
    return false;
  }
  MailMessageFields fields;
  MailSession session;
  MakeSendRequest(values, doc->GetFirstEnvelope()->GetStandard(), fields, session);
  // The exchange waits on the server; the window stays drawn and the user may cancel.
  SendOutcome outcome;
  {
    CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) {
      outcome = RunMailSend(*client, attachment, fields, session, progress, cancel);
    });
    RunJobWithProgress(frame_, smtptext::kSendingTitle,
                       ToWx(FormatDocText(smtptext::kSendingMessage, session.server.c_str())), job);
    job.Wait();
  }
  ::unlink(attachment.c_str());
  lastSend_ = outcome;
  if (IsQuiet()) return outcome.result == 0;
  if (!outcome.problem.empty()) wxMessageBox(ToWx(outcome.problem), kAppTitle, wxOK | wxICON_ERROR, frame_);
  CSendResults results(frame_, SendResultHeadline(outcome), outcome.transcript);
  results.ShowModal();
  return outcome.result == 0;
}

void CWindowCommands::ShowAbout() {
  CAboutDlg about(frame_);
  about.ShowModal();
}

}  // namespace tarn::ui
