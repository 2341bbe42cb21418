#pragma once
// The document and application commands of the main window, as one event handler pushed
// onto the main frame: New, Paste to New, Save, Save As, Reload, Refresh, the segment row
// labels, pane order, control-number increment, Send, Print Setup, Help > Contents, the
// dictionary tool and About. Every command's enabled and checked state comes from the command state
// table; closing a modified document asks to save it first.
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

class wxMenu;
class wxMenuItem;

#include "app/send_job.h"
#include "app/veltra_app.h"
#include "document/command_state.h"

namespace tarn::ui {

class CMainFrame;
class CChildFrame;

class CWindowCommands : public wxEvtHandler {
 public:
  explicit CWindowCommands(CMainFrame* frame);
  ~CWindowCommands() override;
  CWindowCommands(const CWindowCommands&) = delete;
  CWindowCommands& operator=(const CWindowCommands&) = delete;

  // The facts the state table looks at, from the frame and its active document.
  CommandContext GetContext() const;

  // ---- the commands, callable without their menus ----
  // A new, empty document titled "EDI Document<n>".
  CChildFrame* NewDocument();
  // A document made from EDI text, titled "EDI Document<n>" and marked modified; null (after
  // the "not a legal EDI file" message) when the text holds no interchange.
  CChildFrame* PasteToNew(const std::string& text);
  // Saves to the document's path (through Save As when it has none); false when not saved.
  bool Save(CChildFrame* child);
  // Writes the document to `path` (as XML when asked); the tab, title and recent list
  // follow the new name of a saved EDI file.
  bool SaveAs(CChildFrame* child, const std::string& path, bool asXml);
  // Save As with its questions and file dialog.
  bool SaveAsWithDialog(CChildFrame* child);
  // Runs the save and selects again the object the tree had selected before it.
  bool KeepingThePlace(CChildFrame* child, const std::function<bool()>& save);
  void Reload(CChildFrame* child);
  void Refresh(CChildFrame* child);
  void SetRowStyle(int style);
  void SwitchPaneOrder();
  void IncrementControlNumbers();
  // Asks to save a modified document: false when the user cancels or the save fails.
  bool CanCloseDocument(CChildFrame* child);
  // Closes every document but the active one, each asked for as Close asks; false when the
  // user cancelled.
  bool CloseAllButThis();
  bool CloseDocument(CChildFrame* child);
  // Opens the user guide with the desktop's browser; false (with a message) when missing.
  // When the desktop's handler ends without showing it (no program for HTML), a box says
  // where the guide is.
  bool OpenHelpContents();
  // Help > Web and Help > Support: the address in the desktop's browser; false, with a message
  // naming the address, when no browser could be started; when the desktop's handler ends
  // without showing it (no browser), the same message then.
  bool OpenAddress(const std::string& address);
  // Starts the configured dictionary tool; false (with a message) when none can be found.
  bool LaunchDictionaryTool();
  void ShowAbout();
  // "Compare files": the active document's file on the left; the report opens in the
  // desktop's browser.
  void CompareFiles();
  // File > Send: the Send To dialog with the "SendTo" settings (stored back after OK), then
  // SendDocumentAs. False when nothing was sent.
  bool SendDocument(CChildFrame* child);
  // The send with the dialog's values: asks before sending errors, writes the EDI or the
  // rendered HTML page, runs the exchange on a worker thread behind a progress dialog that
  // can be cancelled, and shows the results dialog. True when the server accepted the message.
  bool SendDocumentAs(CChildFrame* child, const SendToSettings& values);
  // The outcome of the last send (for the results dialog and tests).
  const SendOutcome& GetLastSendOutcome() const { return lastSend_; }
  // The mail client sends go through (the SMTP client unless a test sets another).
  void SetMailClientFactory(MailClientFactory factory) { mailClientFactory_ = std::move(factory); }
  // Whether the HTML view may be shown: a file over 1,000,000 bytes asks first (unless
  // "View" "PromptLargeHTML" is 0); a No puts the view box back on the current mode.
  bool ConfirmHtmlView(CChildFrame* child);
  // Tools > Manage Tallvex Macros: the macro manager over every macro; the active document's
  // lists refill afterwards. From the menu the command first reaches the active document's view
  // that holds the focus (its tree or segment list), which opens the manager for its transaction.
  void ManageMacros();
  // Tools > Purge: the Purge dialog on the document's file; after OK the mailbag wrapping is
  // dropped, the document is marked modified and its views are rebuilt. True after OK.
  bool Purge(CChildFrame* child);
  // Tools > Report: the Report dialog on the document's file.
  void Report(CChildFrame* child);
  // Tools > Manage Control Numbers, without a partner.
  void ManageControlNumbers();
  int GetUntitledCount() const { return untitled_; }
  // Window > Next Document (+1) and Previous Document (-1), round the tabs; Ctrl+Tab,
  // Ctrl+Shift+Tab, Ctrl+PgDn and Ctrl+PgUp do the same.
  void StepDocument(int step);
  // Brings the tab at `index` to the front with its document active and its tree focused.
  void ShowDocumentAt(int index);
  // Lists the open documents at the end of the Window menu when they changed since the last call.
  void RefreshDocumentList();

 protected:
  // The one path by which commands and updates reach the focused view before this handler.
  bool TryBefore(wxEvent& event) override;

 private:
  void OnUpdate(wxUpdateUIEvent& event);
  void OnCommand(wxCommandEvent& event);
  CChildFrame* Active() const;
  void AfterRename(CChildFrame* child);
  // Hands a command (or its update) to the active document's view that holds the focus, as the
  // active view sees a command first; false when no such view handled it.
  bool ForwardToFocusedView(wxEvent& event);
  // Hands a command (or its update) of the tree to the active document's tree; false when it
  // has none or the tree did not take it.
  bool ForwardToTree(wxEvent& event);
  void OnTreeCommand(wxCommandEvent& event);
  // The Window menu's document list, Next and Previous Document and their keys.
  void BindDocumentSwitching();
  wxMenu* GetWindowMenu() const;
  void OnDocumentKey(wxKeyEvent& event);
  // Tab and Shift+Tab inside the HTML or XML page move the focus back to the tree; false when
  // the focus is not in such a page.
  bool LeaveBrowserPage();

  CMainFrame* frame_;
  bool forwarding_ = false;
  int untitled_ = 0;
  MailClientFactory mailClientFactory_;
  SendOutcome lastSend_;
  std::vector<wxString> listed_documents_;
  wxMenuItem* documents_separator_ = nullptr;
  // Hands a file or address to the desktop's handler (xdg-open), watched until it ends (or for
  // a minute): when it cannot be started, or ends without having shown it (no program for it),
  // the box `notShown` says so. False when it could not be started.
  bool HandToDesktop(const std::string& target, std::string notShown);
  void WatchDesktopHandler();
  void TellNotShown(const std::string& text);
  wxTimer handler_watch_;
  pid_t handler_ = 0;
  int handler_ticks_ = 0;
  std::string not_shown_;
};

}  // namespace tarn::ui
