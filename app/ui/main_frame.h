#pragma once
// The program's top-level window: menu bar and toolbar from the command table, the view-mode
// combo, status bar, the tabbed document area, and the docked Find and Errors panes whose
// layout is kept under "Panes". It receives files handed over by a second start and dropped
// files, keeps the recent-file list and saves its placement when it closes.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/menu.h>

#include "common/ui/control_bar.h"
#include "document/doc_commands.h"
#include "document/veltra_doc.h"
#include "tools/ui/search_all.h"

class wxChoice;
class wxMenu;
class wxAuiNotebook;
class CEDIDictionaryManager;
class CEDIParseObject;

namespace tarn {
class CHandOffQueue;
class CHandOffServer;
class COurTree;
}

namespace tarn::ui {

class CChildFrame;
class CDebugWindow;
class CEDITreeView;
class CEDIParseErrors;
class CStartupView;
class CWindowCommands;

struct MainFrameOptions {
  // Run the hand-off receiver (the instance lock is held). Printing as text or hex never opens
  // the window: it is a batch run.
  bool handOff = false;
  std::string informationUrl;  // the start page's information panel source; empty: none
  // Called after File > Select Server closed with OK (the program connects the chosen server).
  std::function<void()> serverChosen;
};

class CMainFrame : public wxFrame, public ISearchHost {
 public:
  // `dictionaries`: the application's manager (not owned), which every document of the window
  // binds with; null only where a window is tried without dictionaries.
  explicit CMainFrame(CEDIDictionaryManager* dictionaries, const MainFrameOptions& options = {});
  ~CMainFrame() override;

  // ---- services of the frame ----
  void SelectViewMode(int mode);
  int GetViewComboMode() const;
  CChildFrame* GetActiveChild() const;
  // Replaces the active document's second view by one of `mode`; true when it was replaced.
  bool ReplaceSecondView(int row, int column, int mode, int width, int height);
  int GetSecondViewColumn() const;
  int GetSecondViewWidth() const;
  bool IsTreeRight() const;
  CEDIParseObject* GetActiveNode() const;
  void SetActiveNode(CEDIParseObject* node);
  // Swaps the active document's tree and second view; false without a document.
  bool SwitchPaneOrder();
  void SetActiveDocument(CVeltraDoc* doc);
  CVeltraDoc* GetActiveDocument() const { return active_doc_; }
  CEDIDictionaryManager* GetDictionaryManager() const { return dictionaries_; }
  void OnDocumentClosed(CVeltraDoc* doc);
  // The first field of the status bar (none without a status bar).
  void ShowStatusText(const std::string& text);
  COurControlBar* GetPaneBar(int id);
  void ShowPane(int id) override;
  // Shows the Find pane's bar when it is hidden.
  void ShowFindPane() override;
  bool IsFindPaneVisible() const override;
  void ShowErrorsPane();
  CEDIParseErrors* GetErrorsPane() const { return errors_pane_; }
  CDebugWindow* GetDiagnosticsPane() const { return diagnostics_pane_; }

  // The start page: opened as a document tab (brought to the front when it is open already).
  CStartupView* OpenWelcomePage();
  // The open start page; null when there is none.
  CStartupView* GetWelcomePage() const;

  // Tools > Settings (on the page given) and Options: modal; on OK the open documents are
  // redrawn, and the text view re-applies its line breaks when they changed. True on OK.
  bool ShowSettings(int startPage = 0);
  bool ShowOptions();
  // What a confirmed settings dialog changes at once.
  void ApplySettingsChanges(bool lineBreaksChanged);
  // The tree of the active document; null without one.
  COurTree* GetTreeCtrl() const;
  CSearchAll* GetFindPane() const { return find_pane_; }
  wxAuiManager& GetAuiManager() { return aui_; }
  wxAuiNotebook* GetDocumentTabs() const { return tabs_; }
  // Print, Print Preview and the toolbar's Print hand the command to `hook` instead of the
  // printer when one is set (the command-table tests, which must not print on paper).
  void SetPrintHook(std::function<void(int command)> hook) { print_hook_ = std::move(hook); }
  wxChoice* GetViewCombo() const { return view_combo_; }
  int GetTreeWidth() const { return tree_width_; }
  void SetTreeWidth(int width) { tree_width_ = width; }
  // The user dragged a tree's sash: later windows open their trees at that width, not fitted to
  // their labels.
  void NoteTreeWidthChosen() { tree_width_chosen_ = true; }

  // Locations for the Find pane: 1 the tree, 2 the second view, 3 the transactions (the tree),
  // 130 the Find pane, 132 the Diagnostics pane, 133 the Errors pane, 0 anything else.
  int GetLocationKind(const wxWindow* window) const override;
  // A menu item's or tool's help in the status bar while it is pointed at; one without help
  // leaves the status bar's text as it is.
  void DoGiveHelp(const wxString& text, bool show) override;
  std::string GetLocationName(int kind) const override;
  wxWindow* GetLocationWindow(int kind) const override;
  // The context menu of a document tab (the caller owns it).
  wxMenu* BuildTabMenu() const;
  // The title of a document's tab: its title, with " *" while it is modified.
  static wxString TabText(const CVeltraDoc& doc);
  // The window's title for the active document (none: the program's title alone).
  static wxString FrameTitle(const CVeltraDoc* doc);

  // Opens a file in a new document window at the default tree level; false (with a message
  // unless quiet) when it cannot be read, and false without any when the user cancelled it.
  bool OpenDocumentFile(const std::string& path, bool quiet = false);
  bool WasOpenCancelled() const { return open_cancelled_; }
  // Whether a file is being opened (its progress or its questions may be up), or files named
  // at the start wait to open (SetFilesWaiting).
  bool IsOpeningFile() const { return opening_ || files_waiting_; }
  // Files named at the start will open once the window is on the screen: until then the start
  // page, which they will cover, starts no web engine.
  void SetFilesWaiting(bool waiting) { files_waiting_ = waiting; }
  // Shows a loaded document in a new document window and makes it the active one.
  CChildFrame* OpenDocument(std::unique_ptr<CVeltraDoc> doc);
  int GetDocumentCount() const;
  CChildFrame* GetChildAt(int index) const;
  // The window of a document; null when it has none.
  CChildFrame* FindChild(const CVeltraDoc* doc) const;

  // Recent files: at most six, newest first.
  void AddRecentFile(const std::string& path);
  void RemoveRecentFile(const std::string& path);
  std::vector<std::string> GetRecentFiles() const;

  // The folder the first Open or Save As dialog of the run starts in ("EDI" "DefaultDir", read
  // when the frame is made); empty after the first call, so later dialogs start where the
  // toolkit remembers.
  // The folders the file choosers of this run start in.
  DialogFolders& Folders() { return folders_; }

  // Writes placement, tree width and pane layout (also done when the frame closes).
  void SaveState();

  // The document and application commands (the first handler of the frame's events).
  CWindowCommands* GetCommands() const { return commands_; }

 private:
  // GetTreeCtrl as the interchange tree it is.
  CEDITreeView* ActiveTree() const;
  void CreateBars();
  void CreatePanes();
  void RestorePlacement();
  void SavePlacement();
  void LoadRecentFiles();
  void SaveRecentFiles();
  // Puts the recent-file items of the File menu back in step with the list.
  void RefreshRecentMenu();
  void StartHandOff();
  bool OpenOneFile(const std::string& path, bool quiet);
  // Opens the files handed over by later starts, in order; they wait while a modal box is up
  // or another file is being opened, and open once it is closed or done.
  void OpenHandedFiles();
  bool CanOpenHandedFiles() const;
  // A file arrived from a second start: a parse-error summary up closes for it (its messages
  // go to the Errors pane), then the waiting files open when they can.
  void OnFileHandedOver();
  // The Errors pane of the active document, once no open is under way, when a closed summary
  // asked for it.
  void ShowErrorsOfClosedSummary();

  void OnClose(wxCloseEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnDropFiles(wxDropFilesEvent& event);
  void OnIdle(wxIdleEvent& event);
  // Once shown, the window is moved again to the place it was given before: a window manager
  // places a new window as it likes and takes only a move of a shown window as the program's.
  void OnShow(wxShowEvent& event);
  // The status bar's CAP, NUM and SCRL panes follow the lock keys.
  void ShowLockKeys();
  // Puts the Tools menu's "Trading Partners" in its place, or takes it out (and keeps it).
  void ShowTradingPartnersMenu(bool show);
  void OnFileOpen(wxCommandEvent& event);
  void OnRecentFile(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnSelectServer(wxCommandEvent& event);
  void OnPaneToggle(wxCommandEvent& event);
  void OnUpdatePaneToggle(wxUpdateUIEvent& event);
  void OnViewMode(wxCommandEvent& event);
  // Points a visible Find pane at the content view after a change of view and searches again;
  // false when the pane is hidden or searches the transactions.
  bool RetargetFindPane();
  // The Find pane's target and the status bar follow the document and view in front.
  void FollowActiveView();
  void ShowViewStatus();
  void OnViewCombo(wxCommandEvent& event);
  void OnViewErrors(wxCommandEvent& event);
  void OnSettings(wxCommandEvent& event);
  void OnEditFind(wxCommandEvent& event);
  void OnFindInTransactions(wxCommandEvent& event);
  void OnProperties(wxCommandEvent& event);
  void OnUpdateProperties(wxUpdateUIEvent& event);
  void OnPrint(wxCommandEvent& event);
  void OnUpdatePrint(wxUpdateUIEvent& event);
  // Edit > Copy goes to the view beside the tree.
  void OnEditCopy(wxCommandEvent& event);
  void OnUpdateEditCopy(wxUpdateUIEvent& event);
  // Edit > Free-form Edit: the Text view, then its free-form editing switched on or off.
  void OnFreeFormEdit(wxCommandEvent& event);
  void OnUpdateFreeFormEdit(wxUpdateUIEvent& event);
  void OnTabChanged(wxAuiNotebookEvent& event);
  void OnTabClose(wxAuiNotebookEvent& event);
  void OnTabRightUp(wxAuiNotebookEvent& event);

  CEDIDictionaryManager* dictionaries_;
  MainFrameOptions options_;
  wxAuiManager aui_;
  COurControlBar find_bar_;
  COurControlBar diagnostics_bar_;
  CDebugWindow* diagnostics_pane_ = nullptr;
  COurControlBar errors_bar_;
  CSearchAll* find_pane_ = nullptr;
  CEDIParseErrors* errors_pane_ = nullptr;
  wxChoice* view_combo_ = nullptr;
  wxAuiNotebook* tabs_ = nullptr;
  std::function<void(int)> print_hook_;
  wxFileHistory history_;
  wxMenuItem* recent_separator_ = nullptr;
  CVeltraDoc* active_doc_ = nullptr;
  bool open_cancelled_ = false;  // the last OpenDocumentFile was cancelled by the user
  int tree_width_ = -1;
  bool tree_width_chosen_ = false;  // a width kept from before, or dragged in this run
  DialogFolders folders_;
  wxRect normal_rect_;
  wxPoint place_after_show_ = wxDefaultPosition;  // where the window goes once it is shown
  std::unique_ptr<CHandOffServer> hand_off_;
  std::shared_ptr<CHandOffQueue> handed_;
  class CModalWatch;
  std::unique_ptr<CModalWatch> modal_watch_;
  // Every dialog of the program opens over the window it belongs to, with the keyboard.
  std::unique_ptr<wxModalDialogHook> dialogs_on_top_;
  std::unique_ptr<wxMenuItem> partners_menu_;  // "Trading Partners" while it is out of the menu
  size_t partners_menu_at_ = 0;
  bool opening_ = false;  // a file is being opened (its boxes and progress may be up)
  bool files_waiting_ = false;  // files named at the start wait to open
  bool errors_after_open_ = false;  // a summary closed for a handed file: show the Errors pane
  std::shared_ptr<std::atomic<bool>> closing_;
  CWindowCommands* commands_ = nullptr;
};

}  // namespace tarn::ui
