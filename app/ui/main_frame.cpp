#include "app/ui/main_frame.h"

#include <gtk/gtk.h>
#include <strings.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "document/app_info.h"
#include "document/batch_log.h"
#include "document/settings.h"
#include "app/single_instance.h"
#include "app/ui/about_box.h"
#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/edi_document.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/errors_pane.h"
#include "app/ui/settings_dialogs.h"
#include "app/ui/start_view.h"
#include "app/ui/window_commands.h"
#include "common/ui/wx_text.h"
#include "document/doc_commands.h"
#include "document/doc_texts.h"
#include "document/shell_texts.h"
#include "common/file_util.h"
#include "common/registry.h"
#include "common/settings_table.h"
#include "common/ui/dialog_placement.h"
#include "common/ui/our_list.h"
#include "common/ui/small_controls.h"
#include "common/ui/theme_surfaces.h"
#include "engine/edi_parse_object.h"
#include "net/oskan_server.h"
#include "net/partner_prompt.h"
#include "net/ui/select_server_dialog.h"
#include "views/ui/content_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/file_drop.h"
#include "views/ui/second_view.h"
#include "views/view_texts.h"

namespace tarn::ui {

namespace {

constexpr int kRecentCount = 6;
constexpr int kSplashHoldMs = 2000;

// Show commands of the saved placement.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

}  // namespace

// Counts the modal boxes that are up. Files handed over meanwhile wait, and the frame opens
// them once the last box has closed.
class CMainFrame::CModalWatch : public wxModalDialogHook {
 public:
  explicit CModalWatch(CMainFrame* frame) : frame_(frame) { Register(); }
  bool IsModalUp() const { return !open_.empty(); }
  // The box shown last, which has the user's attention; null when none is up.
  wxDialog* Top() const { return open_.empty() ? nullptr : open_.back(); }

 protected:
  int Enter(wxDialog* dialog) override {
    open_.push_back(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (auto it = std::find(open_.rbegin(), open_.rend(), dialog); it != open_.rend()) open_.erase(std::next(it).base());
    if (open_.empty()) frame_->CallAfter(&CMainFrame::OpenHandedFiles);
  }

 private:
  CMainFrame* frame_;
  std::vector<wxDialog*> open_;
};

namespace {

// Closes a box that is up as its OK button would. A message box of the toolkit runs its own
// loop (the GTK dialog's), which only its response ends.
void CloseWithOk(wxDialog* box) {
  if (dynamic_cast<wxMessageDialog*>(box)) {
    if (GtkWidget* widget = static_cast<GtkWidget*>(box->GetHandle()); widget && GTK_IS_DIALOG(widget))
      gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
    return;
  }
  if (box->IsModal()) box->EndModal(wxID_OK);
}

}  // namespace

CMainFrame::CMainFrame(CEDIDictionaryManager* dictionaries, const MainFrameOptions& options)
    : wxFrame(nullptr, wxID_ANY, kAppTitle, wxDefaultPosition, wxSize(1000, 720)),
      dictionaries_(dictionaries),
      options_(options),
      history_(kRecentCount, ID_FILE_MRU_FIRST),
      closing_(std::make_shared<std::atomic<bool>>(false)) {
  // The partner lookup of a rendered page says what it waits for in the status bar (not once
  // the frame is closing).
  InstallWindowMessageHandlers([this, closing = closing_](const std::string& text) {
    if (!closing->load()) ShowStatusText(text);
  });
  aui_.SetManagedWindow(this);
  dialogs_on_top_ = PlaceDialogsOnTop();
  DragAcceptFiles(true);
  // Files dropped on a document's tree or view open as they do on the tab strip.
  SetFileDropHandler([this](const std::vector<std::string>& paths) {
    for (const std::string& path : paths) OpenDocumentFile(path);
  });
  CreateBars();
  CreatePanes();
  // The theme chosen before the window was made (the stored one, at the start).
  if (GetActiveThemePalette()) ThemeWindowSurfaces(this);
  tree_width_ = ApplicationSettings::TreeWidth();
  tree_width_chosen_ = tree_width_ >= CChildFrame::kMinTreeWidth;
  folders_ = DialogFolders(EdiSettings::DefaultDir());
  RestorePlacement();
  LoadRecentFiles();
  if (options_.handOff) StartHandOff();

  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  Bind(wxEVT_MOVE, &CMainFrame::OnMove, this);
  Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
  Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
  Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
  Bind(wxEVT_SHOW, &CMainFrame::OnShow, this);
  Bind(wxEVT_MENU, &CMainFrame::OnFileOpen, this, ID_FILE_OPEN);
  Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST);
  Bind(wxEVT_MENU, &CMainFrame::OnExit, this, ID_APP_EXIT);
  Bind(wxEVT_MENU, &CMainFrame::OnSelectServer, this, ID_SELECT_SERVER);
  for (int id : {int(ID_VIEW_FIND_PANE), int(ID_VIEW_DIAGNOSTICS_PANE), int(ID_VIEW_TOOLBAR),
                 int(ID_VIEW_STATUS_BAR)}) {
    Bind(wxEVT_MENU, &CMainFrame::OnPaneToggle, this, id);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdatePaneToggle, this, id);
  }
  for (int id : {int(ID_VIEW_HTML), int(ID_VIEW_EDIT), int(ID_VIEW_TEXT), int(ID_VIEW_HEX),
                 int(ID_VIEW_XML)}) {
    Bind(wxEVT_MENU, &CMainFrame::OnViewMode, this, id);
  }
  Bind(wxEVT_CHOICE, &CMainFrame::OnViewCombo, this, ID_VIEW_COMBO);
  Bind(wxEVT_MENU, &CMainFrame::OnViewErrors, this, ID_VIEW_ERRORS);
  Bind(wxEVT_MENU, &CMainFrame::OnSettings, this, ID_TOOLS_SETTINGS);
  Bind(wxEVT_MENU, &CMainFrame::OnSettings, this, ID_OPTIONS);
  // Commands and their enabled states: the command handler sees the frame's events first.
  commands_ = new CWindowCommands(this);
  PushEventHandler(commands_);
  Bind(wxEVT_MENU, &CMainFrame::OnEditFind, this, ID_EDIT_FIND);
  Bind(wxEVT_MENU, &CMainFrame::OnFindInTransactions, this, ID_FIND_IN_TRANSACTIONS);
  Bind(wxEVT_MENU, &CMainFrame::OnProperties, this, ID_FILE_PROPERTIES);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateProperties, this, ID_FILE_PROPERTIES);
  for (int id : {int(ID_FILE_PRINT), int(ID_FILE_PRINT_PREVIEW), int(ID_FILE_PRINT_DIRECT)}) {
    Bind(wxEVT_MENU, &CMainFrame::OnPrint, this, id);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdatePrint, this, id);
  }
  Bind(wxEVT_MENU, &CMainFrame::OnEditCopy, this, ID_EDIT_COPY);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateEditCopy, this, ID_EDIT_COPY);
  Bind(wxEVT_MENU, &CMainFrame::OnFreeFormEdit, this, ID_FREE_FORM_EDIT);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateFreeFormEdit, this, ID_FREE_FORM_EDIT);
  // The product picture while the window is made, unless turned off; the start waits two
  // seconds with it on the screen.
  if (!EdiSettings::DisableSplash() && CSplashWnd::ShowSplashScreen(this))
    CSplashWnd::HoldSplashScreen(kSplashHoldMs);
}

CMainFrame::~CMainFrame() {
  if (commands_) PopEventHandler(true);
  closing_->store(true);
  hand_off_.reset();
  modal_watch_.reset();
  dialogs_on_top_.reset();
  aui_.UnInit();
  SetFileDropHandler(nullptr);
  RemoveWindowMessageHandlers();
}

// ---- creation -------------------------------------------------------------------------------

void CMainFrame::CreateBars() {
  wxMenuBar* menuBar = BuildMenuBar();
  SetMenuBar(menuBar);
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, ID_VIEW_TOOLBAR);
  wxArrayString modes;
  for (const auto& name : GetViewModeNames()) modes.Add(wxString::FromUTF8(name));
  view_combo_ = new wxChoice(bar, ID_VIEW_COMBO, wxDefaultPosition, wxSize(100, -1), modes);
  const int mode = ViewSettings::DefaultView();
  if (mode >= 0 && mode < static_cast<int>(modes.size())) view_combo_->SetSelection(mode);
  // The dictionary browser is a separate program that this platform does not ship: its button
  // is there when the user has named one ("Tools" "Lexdor").
  BuildToolBar(bar, !ConfiguredDictionaryTool().empty(), view_combo_);
  bar->Realize();
  CreateStatusBar(4, wxSTB_DEFAULT_STYLE, ID_VIEW_STATUS_BAR);
  const int widths[] = {-1, 50, 50, 50};
  GetStatusBar()->SetStatusWidths(4, widths);
  ShowStatusText(doctext::kReadyStatus);
}

void CMainFrame::CreatePanes() {
  find_pane_ = new CSearchAll;
  find_pane_->Create(this, this);
  errors_pane_ = new CEDIParseErrors(dictionaries_);
  errors_pane_->Create(this);
  // Selecting a line of the Errors pane selects its object (and segment row) in the tree.
  errors_pane_->SetSelectHandler([this](const wxTreeItemId& item, int row) {
    if (CEDITreeView* tree = ActiveTree()) tree->SelectNodeAndSegment(item, row);
  });
  diagnostics_pane_ = new CDebugWindow;
  diagnostics_pane_->Create(this);
  // A line names its object; the active document's tree finds the object's item when the
  // line is selected.
  errors_pane_->SetObjectResolver([this](const CEDIParseObject* object) {
    CEDITreeView* tree = ActiveTree();
    return tree ? tree->FindObjectItem(object) : wxTreeItemId();
  });
  errors_pane_->SetLabelResolver([this](const std::string& label) {
    COurTree* tree = GetTreeCtrl();
    return tree ? tree->FindItemText(ToWx(label)) : wxTreeItemId();
  });
  find_bar_.AddBarFlags(2);
  errors_bar_.AddBarFlags(2);
  diagnostics_bar_.AddBarFlags(2);
  find_bar_.CreateBar(this, &aui_, "Find", ID_VIEW_FIND_PANE, find_pane_);
  errors_bar_.CreateBar(this, &aui_, "Errors", ID_ERRORS_PANE, errors_pane_);
  diagnostics_bar_.CreateBar(this, &aui_, "Diagnostics", ID_VIEW_DIAGNOSTICS_PANE, diagnostics_pane_);

  tabs_ = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxAUI_NB_DEFAULT_STYLE | wxAUI_NB_CLOSE_ON_ACTIVE_TAB);
  aui_.AddPane(tabs_, wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));
  tabs_->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CMainFrame::OnTabChanged, this);
  tabs_->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &CMainFrame::OnTabClose, this);
  tabs_->Bind(wxEVT_AUINOTEBOOK_TAB_RIGHT_UP, &CMainFrame::OnTabRightUp, this);
  // An interchange dragged onto another document's tab is copied into that document.
  AcceptObjectDropsOnTabs(tabs_, [this](const wxPoint& at) -> CEDITreeView* {
    CChildFrame* child = GetChildAt(tabs_->HitTest(at));
    return child ? child->GetTreeView() : nullptr;
  });

  BeginPaneLayoutRestore(kPanesKey);
  find_bar_.QueueRestore(kDockBottom, false, 0);
  errors_bar_.QueueRestore(kDockBottom, false, 0);
  diagnostics_bar_.QueueRestore(kDockBottom, false, 0);
  DockQueuedBars();
  // The panes start hidden; the tree brings the Errors pane up when a file has errors, View >
  // Diagnostics Pane shows the diagnostics.
  find_bar_.ShowBar(false);
  errors_bar_.ShowBar(false);
  diagnostics_bar_.ShowBar(false);
  aui_.Update();
}

// ---- placement --------------------------------------------------------------------------------

void CMainFrame::RestorePlacement() {
  const auto p = ApplicationSettings::ReadFramePlacement();
  if (p.top < 1 || p.right <= p.left || p.bottom <= p.top) {
    // A first start: the window's own size, no larger than the display, in its middle.
    const wxRect area = WorkAreaAround(wxRect());
    const wxSize size = GetSize();
    const wxRect placed = FitRectInside(
        wxRect(wxPoint(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2), size), area);
    SetSize(placed);
    place_after_show_ = placed.GetPosition();
    return;
  }
  // The place the window had, brought wholly onto the display it was on (a smaller one now, or
  // none any longer).
  const wxRect saved(p.left, p.top, p.right - p.left, p.bottom - p.top);
  const wxRect placed = FitRectInside(saved, WorkAreaAround(saved));
  SetSize(placed);
  normal_rect_ = placed;
  place_after_show_ = placed.GetPosition();
  if (p.showCmd == kShowMaximized) Maximize();
}

void CMainFrame::OnShow(wxShowEvent& event) {
  event.Skip();
  const wxPoint place = std::exchange(place_after_show_, wxDefaultPosition);
  // Not when the caller has placed the window itself since.
  if (!event.IsShown() || place == wxDefaultPosition || GetPosition() != place || IsMaximized()) return;
  // Asked of the window system itself: the toolkit's frame still holds the place it gave before
  // the manager placed the window (a window manager may overrule a program's position as it maps
  // the window, and openbox does), and would take the move for one to where the window is.
  CallAfter([this, place] {
    if (!IsMaximized() && !IsIconized()) gtk_window_move(GTK_WINDOW(GetHandle()), place.x, place.y);
  });
}

void CMainFrame::ShowLockKeys() {
  wxStatusBar* bar = GetStatusBar();
  GdkKeymap* keys = gdk_keymap_get_for_display(gdk_display_get_default());
  if (!bar || !keys) return;
  const bool on[] = {gdk_keymap_get_caps_lock_state(keys) != 0, gdk_keymap_get_num_lock_state(keys) != 0,
                     gdk_keymap_get_scroll_lock_state(keys) != 0};
  const char* const names[] = {shelltext::kCapsLockPane, shelltext::kNumLockPane, shelltext::kScrollLockPane};
  for (int i = 0; i < 3; ++i) {
    const wxString text = on[i] ? wxString(names[i]) : wxString();
    if (bar->GetStatusText(i + 1) != text) bar->SetStatusText(text, i + 1);
  }
}

void CMainFrame::SavePlacement() {
  wxRect r = normal_rect_;
  if (!IsMaximized() && !IsIconized()) r = GetRect();
  ApplicationSettings::FramePlacement p;
  p.showCmd = IsMaximized() ? kShowMaximized : IsIconized() ? kShowMinimized : kShowNormal;
  p.top = r.GetTop();
  p.bottom = r.GetTop() + r.GetHeight();
  p.left = r.GetLeft();
  p.right = r.GetLeft() + r.GetWidth();
  ApplicationSettings::WriteFramePlacement(p);
}

void CMainFrame::OnMove(wxMoveEvent& event) {
  if (!IsMaximized() && !IsIconized()) normal_rect_ = GetRect();
  event.Skip();
}

void CMainFrame::OnSize(wxSizeEvent& event) {
  if (!IsMaximized() && !IsIconized()) normal_rect_ = GetRect();
  event.Skip();
}

void CMainFrame::SaveState() {
  SavePlacement();
  ApplicationSettings::SetTreeWidth(tree_width_);
  OpenPaneLayoutKey(kPanesKey);
  for (COurControlBar* bar : {&find_bar_, &errors_bar_, &diagnostics_bar_})
    if (bar->IsCreated()) bar->SaveLayout();
  SaveRecentFiles();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  // Each modified document is offered for saving first; Cancel keeps the window open.
  for (int i = 0; i < GetDocumentCount(); ++i) {
    if (commands_ && !commands_->CanCloseDocument(GetChildAt(i)) && event.CanVeto()) {
      event.Veto();
      return;
    }
  }
  closing_->store(true);
  SaveState();
  if (hand_off_) hand_off_->Stop();
  event.Skip();
}


wxString CMainFrame::TabText(const CVeltraDoc& doc) {
  return PathToWx(doc.GetTitle()) + (doc.IsModified() ? " *" : "");
}

wxString CMainFrame::FrameTitle(const CVeltraDoc* doc) {
  // The document's title with the tab's modified mark, a dash and the program's title.
  return doc ? TabText(*doc) + " - " + kAppTitle : wxString(kAppTitle);
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
  // Tab texts and the window's title follow the documents' modified state.
  for (int i = 0; i < GetDocumentCount(); ++i) {
    CChildFrame* child = GetChildAt(i);
    if (!child || !child->GetDocument()) continue;
    const wxString text = TabText(*child->GetDocument());
    if (tabs_->GetPageText(i) != text) tabs_->SetPageText(i, text);
  }
  const wxString title = FrameTitle(active_doc_);
  if (GetTitle() != title) SetTitle(title);
  if (handed_ && !handed_->Empty()) OpenHandedFiles();
  ShowTradingPartnersMenu(GetAppPartnerDatabase(false) != nullptr);
  ShowLockKeys();
  event.Skip();
}

void CMainFrame::ShowTradingPartnersMenu(bool show) {
  // The partner commands need the partner database: without one connected the menu is gone.
  if (show == !partners_menu_) return;
  wxMenuBar* bar = GetMenuBar();
  const int tools = bar ? bar->FindMenu("Tools") : wxNOT_FOUND;
  if (tools == wxNOT_FOUND) return;
  wxMenu* menu = bar->GetMenu(static_cast<size_t>(tools));
  if (show) {
    menu->Insert(partners_menu_at_, partners_menu_.release());
    return;
  }
  for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    if (item->IsSubMenu() && item->GetItemLabelText() == FindSubmenu(kTradingPartnersMenu)->title) {
      partners_menu_at_ = i;
      partners_menu_.reset(menu->Remove(item));
      return;
    }
  }
}

// ---- recent files -------------------------------------------------------------------------------

void CMainFrame::LoadRecentFiles() {
  // Stored newest first as "File1".."File6"; added oldest first so the newest ends on top.
  for (int i = kRecentCount; i >= 1; --i) {
    const std::string entry = "File" + std::to_string(i);
    const std::string path = ReadEntryText(setting::kRecentFiles, entry);
    if (!path.empty()) history_.AddFileToHistory(PathToWx(path));
  }
  RefreshRecentMenu();
}

void CMainFrame::RefreshRecentMenu() {
  // The recent files stand above Exit, numbered, each with a separator after the list.
  wxMenu* file = GetMenuBar() ? GetMenuBar()->GetMenu(0) : nullptr;
  if (!file) return;
  for (int id = ID_FILE_MRU_FIRST; id <= ID_FILE_MRU_LAST; ++id)
    if (file->FindChildItem(id)) file->Destroy(id);
  if (recent_separator_) file->Destroy(recent_separator_);
  recent_separator_ = nullptr;
  size_t exitPos = 0;
  if (history_.GetCount() == 0 || !file->FindChildItem(ID_APP_EXIT, &exitPos)) return;
  for (size_t i = 0; i < history_.GetCount(); ++i) {
    const wxString path = history_.GetHistoryFile(i);
    const wxString name = path.AfterLast('/');
    file->Insert(exitPos + i, ID_FILE_MRU_FIRST + static_cast<int>(i),
                 wxString::Format("&%zu %s", i + 1, name), path);
  }
  recent_separator_ = file->InsertSeparator(exitPos + history_.GetCount());
}

void CMainFrame::SaveRecentFiles() {
  for (int i = 0; i < kRecentCount; ++i) {
    const std::string entry = "File" + std::to_string(i + 1);
    if (i < static_cast<int>(history_.GetCount()))
      WriteEntryText(setting::kRecentFiles, entry, PathFromWx(history_.GetHistoryFile(i)));
    else
      RemoveEntry(setting::kRecentFiles, entry);
  }
}

void CMainFrame::AddRecentFile(const std::string& path) {
  RemoveRecentFile(path);
  history_.AddFileToHistory(PathToWx(path));
  RefreshRecentMenu();
}

void CMainFrame::RemoveRecentFile(const std::string& path) {
  for (size_t i = 0; i < history_.GetCount(); ++i) {
    if (strcasecmp(PathFromWx(history_.GetHistoryFile(i)).c_str(), path.c_str()) == 0) {
      history_.RemoveFileFromHistory(i);
      RefreshRecentMenu();
      return;
    }
  }
}

std::vector<std::string> CMainFrame::GetRecentFiles() const {
  std::vector<std::string> files;
  for (size_t i = 0; i < history_.GetCount(); ++i)
    files.push_back(PathFromWx(history_.GetHistoryFile(i)));
  return files;
}

void CMainFrame::OnRecentFile(wxCommandEvent& event) {
  const int index = event.GetId() - ID_FILE_MRU_FIRST;
  if (index < 0 || index >= static_cast<int>(history_.GetCount())) return;
  const std::string path = PathFromWx(history_.GetHistoryFile(index));
  // A file that could not be opened leaves the list; one whose open was cancelled stays.
  if (!OpenDocumentFile(path) && !open_cancelled_) RemoveRecentFile(path);
}

// ---- documents ----------------------------------------------------------------------------------

bool CMainFrame::OpenDocumentFile(const std::string& givenPath, bool quiet) {
  // Every door a file comes in by (command line, hand-off, drop, dialogs, recent list) ends
  // here: the name is kept whole, so the tab, the recent list and the tools name the file
  // wherever the program's folder is.
  const std::string path = AbsolutePath(givenPath);
  // Files handed over while this one opens wait for it.
  const bool wasOpening = opening_;
  opening_ = true;
  const bool opened = OpenOneFile(path, quiet);
  opening_ = wasOpening;
  if (!wasOpening) ShowErrorsOfClosedSummary();
  if (!wasOpening && handed_ && !handed_->Empty()) CallAfter(&CMainFrame::OpenHandedFiles);
  return opened;
}

bool CMainFrame::OpenOneFile(const std::string& path, bool quiet) {
  // A file that is open already: its tab comes to the front.
  for (int i = 0; i < GetDocumentCount(); ++i) {
    CChildFrame* child = GetChildAt(i);
    if (child && IsSameFile(child->GetDocument()->GetPathName(), path)) {
      tabs_->SetSelection(i);
      SetActiveDocument(child->GetDocument());
      AddRecentFile(path);
      return true;
    }
  }
  std::string error;
  open_cancelled_ = false;
  std::unique_ptr<CVeltraDoc> doc = OpenEdiDocument(dictionaries_, path, &error, &open_cancelled_);
  // A cancel is the user's choice, not a failure: nothing to log or show.
  if (open_cancelled_) return false;
  if (!doc && diagnostics_pane_) diagnostics_pane_->AddEntry(error.empty() ? "Could not open '" + path + "'" : error, 3);
  if (!doc) {
    if (!quiet && !error.empty()) {
      DocPrompt prompt;
      prompt.text = error;
      prompt.icon = DocIcon::Error;
      ShowDocPrompt(prompt);
    }
    return false;
  }
  OpenDocument(std::move(doc));
  if (diagnostics_pane_) diagnostics_pane_->AddEntry("Opened '" + path + "'", 6);
  AddRecentFile(path);
  return true;
}

CChildFrame* CMainFrame::OpenDocument(std::unique_ptr<CVeltraDoc> doc) {
  const wxString title = TabText(*doc);
  const wxString path = PathToWx(doc->GetPathName());
  // Until the user chose a width, each tree opens as wide as its own labels (a second file
  // opened at start is not held to the width the first one's layout reported).
  auto* child = new CChildFrame(tabs_, this, std::move(doc), tree_width_chosen_ ? tree_width_ : -1);
  tabs_->AddPage(child, title, true);
  tabs_->SetPageToolTip(tabs_->GetPageIndex(child), path);
  SetActiveDocument(child->GetDocument());
  // The view combo shows the view the document opened in.
  SelectViewMode(child->GetDocument()->GetViewMode());
  child->InitialUpdate();
  child->GetDocument()->SetSelectionPath("-");
  FollowActiveView();
  return child;
}

int CMainFrame::GetDocumentCount() const { return static_cast<int>(tabs_->GetPageCount()); }

CChildFrame* CMainFrame::GetChildAt(int index) const {
  if (index < 0 || index >= GetDocumentCount()) return nullptr;
  return dynamic_cast<CChildFrame*>(tabs_->GetPage(index));
}

CChildFrame* CMainFrame::FindChild(const CVeltraDoc* doc) const {
  for (int i = 0; i < GetDocumentCount(); ++i)
    if (CChildFrame* child = GetChildAt(i); child && child->GetDocument() == doc) return child;
  return nullptr;
}

CChildFrame* CMainFrame::GetActiveChild() const {
  const int sel = tabs_ ? tabs_->GetSelection() : wxNOT_FOUND;
  return sel == wxNOT_FOUND ? nullptr : GetChildAt(sel);
}

void CMainFrame::SetActiveDocument(CVeltraDoc* doc) {
  active_doc_ = doc;
  if (diagnostics_pane_ && doc) diagnostics_pane_->SetDocument(doc);
  SetTitle(FrameTitle(doc));
  // The Find pane follows the active document's content view.
  if (find_pane_ && find_bar_.IsCreated()) find_pane_->FollowActiveView(nullptr);
  if (!errors_pane_) return;
  if (!doc) {
    errors_pane_->ClearErrors();
    return;
  }
  // The messages of the tree's root object (its parent when it has one).
  CChildFrame* child = FindChild(doc);
  CEDITreeView* tree = child ? child->GetTreeView() : nullptr;
  CEDIParseObject* root = tree ? tree->GetErrorsRoot() : nullptr;
  // A document still binding lists its findings when its binding ends.
  if (root && !doc->IsBinding()) errors_pane_->ShowErrors(root);
  else errors_pane_->ClearErrors();
}

COurTree* CMainFrame::GetTreeCtrl() const { return ActiveTree(); }

CEDITreeView* CMainFrame::ActiveTree() const {
  CChildFrame* child = active_doc_ ? FindChild(active_doc_) : GetActiveChild();
  return child ? child->GetTreeView() : nullptr;
}

void CMainFrame::OnDocumentClosed(CVeltraDoc* doc) {
  if (doc == active_doc_) SetActiveDocument(nullptr);
  if (diagnostics_pane_) diagnostics_pane_->RemoveDocument(doc);
}

// ---- start page and settings ------------------------------------------------------------------

CStartupView* CMainFrame::GetWelcomePage() const {
  for (size_t i = 0; i < tabs_->GetPageCount(); ++i)
    if (auto* page = dynamic_cast<CStartupView*>(tabs_->GetPage(i))) return page;
  return nullptr;
}

CStartupView* CMainFrame::OpenWelcomePage() {
  if (CStartupView* page = GetWelcomePage()) {
    tabs_->SetSelection(tabs_->GetPageIndex(page));
    return page;
  }
  auto* page = new CStartupView(tabs_, this, options_.informationUrl);
  tabs_->AddPage(page, shelltext::kWelcomeTitle, true);
  return page;
}

bool CMainFrame::ShowSettings(int startPage) {
  CSettingsSheet sheet(this, dictionaries_, static_cast<SettingsPageId>(startPage));
  if (sheet.ShowModal() != wxID_OK) return false;
  ApplySettingsChanges(sheet.IsLineBreaksChanged());
  return true;
}

bool CMainFrame::ShowOptions() {
  COptionsDlg dlg(this, dictionaries_);
  if (dlg.ShowModal() != wxID_OK) return false;
  ApplySettingsChanges(dlg.IsLineBreaksChanged());
  return true;
}

void CMainFrame::ApplySettingsChanges(bool lineBreaksChanged) {
  for (int i = 0; i < GetDocumentCount(); ++i)
    if (CChildFrame* child = GetChildAt(i))
      child->GetDocument()->UpdateAllViews(nullptr, UpdateHint::kHintRedraw);
  if (lineBreaksChanged && GetViewComboMode() == kViewText && active_doc_)
    active_doc_->UpdateAllViews(nullptr, UpdateHint::kHintLineBreaks);
}

void CMainFrame::OnSettings(wxCommandEvent& event) {
  if (event.GetId() == ID_OPTIONS) ShowOptions();
  else ShowSettings();
}

void CMainFrame::OnTabChanged(wxAuiNotebookEvent& event) {
  CChildFrame* child = GetChildAt(event.GetSelection());
  CVeltraDoc* doc = child ? child->GetDocument() : nullptr;
  if (doc != active_doc_) SetActiveDocument(doc);
  if (doc && doc->GetViewMode() != GetViewComboMode()) SelectViewMode(doc->GetViewMode());
  FollowActiveView();
  event.Skip();
}

void CMainFrame::FollowActiveView() {
  if (find_pane_ && find_bar_.IsCreated()) find_pane_->NameActiveView();
  ShowViewStatus();
}

void CMainFrame::ShowViewStatus() {
  CChildFrame* child = GetActiveChild();
  CContentView* view = child ? child->GetSecondView() : nullptr;
  const std::string status = view ? view->GetViewStatus() : std::string();
  if (!status.empty()) {
    ShowStatusText(status);
    return;
  }
  // Another view's note does not stay under a view it does not describe.
  wxStatusBar* bar = GetStatusBar();
  if (bar && FromWx(bar->GetStatusText(0)) == viewtext::kLineBreakStatus) ShowStatusText(doctext::kReadyStatus);
}

void CMainFrame::OnTabClose(wxAuiNotebookEvent& event) {
  CChildFrame* child = GetChildAt(event.GetSelection());
  if (child && commands_ && !commands_->CanCloseDocument(child)) {
    event.Veto();
    return;
  }
  if (child) OnDocumentClosed(child->GetDocument());
  event.Skip();
}

wxMenu* CMainFrame::BuildTabMenu() const {
  std::vector<int> items = {ID_FILE_PROPERTIES, 0, ID_FILE_SAVE, ID_FILE_CLOSE,
                            ID_CLOSE_ALL_BUT_THIS, 0, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW};
  if (active_doc_) items.insert(items.end(), {0, ID_FILE_COMPARE});
  return BuildMenu(items);
}

void CMainFrame::OnTabRightUp(wxAuiNotebookEvent& event) {
  // The menu's commands act on the tab that was clicked.
  if (event.GetSelection() != wxNOT_FOUND) tabs_->SetSelection(event.GetSelection());
  // The tab's tip (its file's path) would stay over the menu; the strip sets it again when the
  // pointer next moves over a tab.
  wxAuiTabCtrl* strip = nullptr;
  int at = 0;
  if (event.GetSelection() != wxNOT_FOUND && tabs_->FindTab(tabs_->GetPage(event.GetSelection()), &strip, &at) && strip)
    strip->UnsetToolTip();
  std::unique_ptr<wxMenu> menu(BuildTabMenu());
  PopupMenu(menu.get());
}

void CMainFrame::OnFileOpen(wxCommandEvent&) {
  wxFileDialog dlg(this, "Open", PathToWx(folders_.Next()), wxString(), DialogFilter(doctext::kOpenFilter),
                   wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  dlg.SetFilterIndex(OpenFilterIndex(active_doc_ ? active_doc_->GetPathName() : std::string()));
  if (dlg.ShowModal() != wxID_OK) return;
  wxArrayString paths;
  dlg.GetPaths(paths);
  if (!paths.empty()) folders_.Chosen(PathFromWx(paths[0]));
  for (const auto& p : paths) OpenDocumentFile(PathFromWx(p));
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
  for (int i = 0; i < event.GetNumberOfFiles(); ++i)
    OpenDocumentFile(PathFromWx(event.GetFiles()[i]));
}

void CMainFrame::OnExit(wxCommandEvent&) { Close(); }

void CMainFrame::OnSelectServer(wxCommandEvent&) {
  SelectServerValues preset;
  preset.server = COskanServer::GetCurrentServer();
  CSelectServer dialog(this, preset);
  if (dialog.ShowModal() != wxID_OK) return;
  wxBusyCursor wait;
  if (options_.serverChosen) options_.serverChosen();
}

// ---- view modes -------------------------------------------------------------------------------

namespace {
int ModeOfCommand(int id) {
  switch (id) {
    case ID_VIEW_HTML: return 0;
    case ID_VIEW_EDIT: return 1;
    case ID_VIEW_TEXT: return 2;
    case ID_VIEW_HEX: return 3;
    case ID_VIEW_XML: return 4;
    default: return -1;
  }
}
}  // namespace

int CMainFrame::GetViewComboMode() const { return view_combo_->GetSelection(); }

void CMainFrame::SelectViewMode(int mode) {
  if (mode >= 0 && mode < static_cast<int>(view_combo_->GetCount()) &&
      view_combo_->GetSelection() != mode)
    view_combo_->SetSelection(mode);
}

void CMainFrame::OnViewMode(wxCommandEvent& event) {
  const int mode = ModeOfCommand(event.GetId());
  CChildFrame* child = GetActiveChild();
  if (!child || !IsViewMode(mode)) return;
  SelectViewMode(child->ShowViewForSelection(ToViewMode(mode)));
  // The new view shows the active node at once.
  if (CEDIParseObject* node = child->GetActiveNode())
    if (CContentView* view = child->GetSecondView()) view->OnUpdate(nullptr, SelectionHint(*node), node);
  if (!RetargetFindPane()) find_pane_->NameActiveView();
  ShowViewStatus();
}

bool CMainFrame::RetargetFindPane() {
  // A visible Find pane searches the new view for its text again (a transaction search stays).
  if (!find_bar_.IsBarVisible() || find_pane_->GetTargetKind() == kSearchTransactions) return false;
  find_pane_->SetTarget(kSearchContentView, GetLocationWindow(kSearchContentView), false);
  find_pane_->Search();
  return true;
}

void CMainFrame::OnViewCombo(wxCommandEvent&) {
  static const int kIds[] = {ID_VIEW_HTML, ID_VIEW_EDIT, ID_VIEW_TEXT, ID_VIEW_HEX, ID_VIEW_XML};
  const int mode = GetViewComboMode();
  CChildFrame* child = GetActiveChild();
  if (!child || !IsViewMode(mode) || child->GetDocument()->GetViewMode() == mode) return;
  // Through the frame's handlers, so the command's own questions are asked.
  wxCommandEvent cmd(wxEVT_MENU, kIds[mode]);
  ProcessWindowEvent(cmd);
  // The view's handler has pointed a visible Find pane at the new view; the keys stay here.
  if (find_bar_.IsBarVisible() && find_pane_->GetTargetKind() != kSearchTransactions) view_combo_->SetFocus();
}

bool CMainFrame::ReplaceSecondView(int row, int column, int mode, int width, int height) {
  CChildFrame* child = GetActiveChild();
  if (!child || !IsViewMode(mode)) return false;
  return child->GetSplitter()->ReplaceView(row, column, ToViewMode(mode), width, height);
}

int CMainFrame::GetSecondViewColumn() const {
  CChildFrame* child = GetActiveChild();
  return child ? child->GetSecondViewColumn() : 1;
}

int CMainFrame::GetSecondViewWidth() const {
  CChildFrame* child = GetActiveChild();
  return child ? child->GetSecondViewWidth() : -1;
}

bool CMainFrame::IsTreeRight() const {
  CChildFrame* child = GetActiveChild();
  return child && child->IsTreeRight();
}

CEDIParseObject* CMainFrame::GetActiveNode() const {
  CChildFrame* child = GetActiveChild();
  return child ? child->GetActiveNode() : nullptr;
}

void CMainFrame::SetActiveNode(CEDIParseObject* node) {
  if (CChildFrame* child = GetActiveChild()) child->SetActiveNode(node);
}

bool CMainFrame::SwitchPaneOrder() {
  CChildFrame* child = GetActiveChild();
  if (!child) return false;
  child->SwitchPaneOrder();
  return true;
}

void CMainFrame::OnViewErrors(wxCommandEvent&) {
  if (CChildFrame* child = GetActiveChild()) child->GetTreeView()->OnViewErrors();
}


// ---- locations ----------------------------------------------------------------------------------

void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
  if (show && text.empty()) return;  // the toolkit would blank the status bar for it
  wxFrame::DoGiveHelp(text, show);
}

namespace {
// Whether a window is the interchange tree of one of the frame's documents.
bool IsDocumentTree(const CMainFrame& frame, const wxWindow* window) {
  for (int i = 0; i < frame.GetDocumentCount(); ++i)
    if (const CChildFrame* child = frame.GetChildAt(i); child && child->GetTreeView() == window) return true;
  return false;
}
}  // namespace

int CMainFrame::GetLocationKind(const wxWindow* window) const {
  if (!window) return 0;
  if (window == find_pane_ || window->GetParent() == find_pane_) return ID_VIEW_FIND_PANE;
  if (IsDocumentTree(*this, window)) return 1;
  if (dynamic_cast<const CContentView*>(window)) return 2;
  return 0;
}

std::string CMainFrame::GetLocationName(int kind) const {
  switch (kind) {
    case 1: return "EDI Tree";
    case 2:
      // The mode of the document in front (the combo follows it only after a tab switch).
      switch (GetActiveChild() ? GetActiveChild()->GetDocument()->GetViewMode() : GetViewComboMode()) {
        case 0: return "HTML view";
        case 1: return "Edit view";
        case 2: return "Text view";
        case 3: return "Hex view";
        default: return "EDI Content";
      }
    case 3: return "Transactions";
    case ID_VIEW_FIND_PANE: return "Find Pane";
    case ID_VIEW_DIAGNOSTICS_PANE: return "Diagnostic Pane";
    case ID_ERRORS_PANE: return "Error Pane";
    default: return "";
  }
}

wxWindow* CMainFrame::GetLocationWindow(int kind) const {
  CChildFrame* child = GetActiveChild();
  switch (kind) {
    case 1:
    case 3: return GetTreeCtrl();
    case 2: return child && child->GetSecondView() ? child->GetSecondView()->GetWindow() : nullptr;
    case ID_VIEW_FIND_PANE: return find_pane_;
    case ID_ERRORS_PANE: return errors_pane_;
    case ID_VIEW_DIAGNOSTICS_PANE: return diagnostics_pane_;
    default: return nullptr;
  }
}

// ---- panes and bars ---------------------------------------------------------------------------

void CMainFrame::ShowStatusText(const std::string& text) {
  if (GetStatusBar()) wxFrame::SetStatusText(ToWx(text), 0);
}

COurControlBar* CMainFrame::GetPaneBar(int id) {
  switch (id) {
    case ID_VIEW_FIND_PANE: return &find_bar_;
    case ID_VIEW_DIAGNOSTICS_PANE: return &diagnostics_bar_;
    case ID_ERRORS_PANE: return &errors_bar_;
    default: return nullptr;
  }
}

void CMainFrame::ShowPane(int id) {
  if (id < 100) return;
  COurControlBar* bar = GetPaneBar(id);
  if (bar && bar->IsCreated() && !bar->IsBarVisible()) bar->ShowBar(true);
}

void CMainFrame::ShowErrorsPane() { ShowPane(ID_ERRORS_PANE); }

void CMainFrame::ShowFindPane() {
  if (!find_bar_.IsBarVisible()) find_bar_.ShowBar(true);
}

bool CMainFrame::IsFindPaneVisible() const { return find_bar_.IsBarVisible(); }

// ---- find and print -----------------------------------------------------------------------

void CMainFrame::OnEditFind(wxCommandEvent&) {
  // Find from the tree searches the content view beside it; from anywhere else the content
  // view too.
  const wxWindow* focus = wxWindow::FindFocus();
  CChildFrame* child = GetActiveChild();
  if (!child) return;
  // The HTML and XML views find in their page with their own find bar.
  if (CContentView* view = child->GetSecondView(); view && view->ShowFindBar()) return;
  const bool inTree = focus && focus == child->GetTreeView();
  find_pane_->SetTarget(inTree ? kSearchTree : kSearchContentView,
                        inTree ? static_cast<wxWindow*>(child->GetTreeView()) : GetLocationWindow(kSearchContentView),
                        false);
}

void CMainFrame::OnFindInTransactions(wxCommandEvent&) {
  if (CChildFrame* child = GetActiveChild()) find_pane_->SetTarget(kSearchTransactions, child->GetTreeView(), false);
}

void CMainFrame::OnProperties(wxCommandEvent&) {
  if (CChildFrame* child = GetActiveChild()) child->GetTreeView()->ShowProperties();
}

void CMainFrame::OnUpdateProperties(wxUpdateUIEvent& event) {
  CChildFrame* child = GetActiveChild();
  event.Enable(child && child->GetTreeView()->CanShowProperties());
}

void CMainFrame::OnPrint(wxCommandEvent& event) {
  CChildFrame* child = GetActiveChild();
  CContentView* view = child ? child->GetSecondView() : nullptr;
  if (!view || !view->CanPrint()) return;
  if (print_hook_) {
    print_hook_(event.GetId());
    return;
  }
  view->Print(event.GetId() == ID_FILE_PRINT_PREVIEW, event.GetId() == ID_FILE_PRINT);
}

void CMainFrame::OnUpdatePrint(wxUpdateUIEvent& event) {
  CChildFrame* child = GetActiveChild();
  CContentView* view = child ? child->GetSecondView() : nullptr;
  event.Enable(view && view->CanPrint());
}

namespace {

// The window of class `Pane` (the Diagnostics pane, a pane's list) that holds the keyboard
// focus: Copy copies its rows, not the document's selection.
template <class Pane>
Pane* FocusedIn() {
  for (wxWindow* w = wxWindow::FindFocus(); w && !w->IsTopLevel(); w = w->GetParent())
    if (auto* pane = dynamic_cast<Pane*>(w)) return pane;
  return nullptr;
}

}  // namespace

void CMainFrame::OnEditCopy(wxCommandEvent&) {
  if (CDebugWindow* diagnostics = FocusedIn<CDebugWindow>()) {
    diagnostics->CopySelected();
    return;
  }
  if (COurList* list = FocusedIn<COurList>()) {
    list->CopySelection();
    return;
  }
  CChildFrame* child = GetActiveChild();
  CContentView* view = child ? child->GetSecondView() : nullptr;
  if (view && view->CanCopyToClipboard()) view->CopyToClipboard();
}

void CMainFrame::OnUpdateEditCopy(wxUpdateUIEvent& event) {
  if (CDebugWindow* diagnostics = FocusedIn<CDebugWindow>()) {
    event.Enable(diagnostics->SelectedCount() > 0);
    return;
  }
  if (COurList* list = FocusedIn<COurList>()) {
    event.Enable(list->SelectedCount() > 0);
    return;
  }
  CChildFrame* child = GetActiveChild();
  CContentView* view = child ? child->GetSecondView() : nullptr;
  event.Enable(view && view->CanCopyToClipboard());
}

void CMainFrame::OnFreeFormEdit(wxCommandEvent&) {
  CChildFrame* child = GetActiveChild();
  if (!child) return;
  if (child->GetDocument()->GetViewMode() != kViewText) {
    // Through the frame's handlers, as the view combo does.
    wxCommandEvent text(wxEVT_MENU, ID_VIEW_TEXT);
    ProcessWindowEvent(text);
  }
  if (CContentView* view = child->GetSecondView()) view->ToggleFreeFormEdit();
}

void CMainFrame::OnUpdateFreeFormEdit(wxUpdateUIEvent& event) {
  CChildFrame* child = GetActiveChild();
  const CContentView* view = child ? child->GetSecondView() : nullptr;
  event.Enable(child != nullptr);
  event.Check(view && view->IsFreeFormEditing());
}

void CMainFrame::OnPaneToggle(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_VIEW_TOOLBAR:
      GetToolBar()->Show(!GetToolBar()->IsShown());
      SendSizeEvent();
      return;
    case ID_VIEW_STATUS_BAR:
      GetStatusBar()->Show(!GetStatusBar()->IsShown());
      SendSizeEvent();
      return;
    default: break;
  }
  COurControlBar* bar = GetPaneBar(event.GetId());
  if (!bar || !bar->IsCreated()) return;
  // A pane that holds the focus is hidden rather than toggled.
  if (bar->GetClient()->HasPaneFocus()) bar->ShowBar(false);
  else bar->ShowBar(!bar->IsBarVisible());
}

void CMainFrame::OnUpdatePaneToggle(wxUpdateUIEvent& event) {
  switch (event.GetId()) {
    case ID_VIEW_TOOLBAR: event.Check(GetToolBar() && GetToolBar()->IsShown()); return;
    case ID_VIEW_STATUS_BAR: event.Check(GetStatusBar() && GetStatusBar()->IsShown()); return;
    default: break;
  }
  COurControlBar* bar = GetPaneBar(event.GetId());
  event.Enable(bar && bar->IsCreated());
  event.Check(bar && bar->IsBarVisible());
}

// ---- hand-off ---------------------------------------------------------------------------------

void CMainFrame::StartHandOff() {
  auto closing = closing_;
  auto queue = handed_ = std::make_shared<CHandOffQueue>();
  modal_watch_ = std::make_unique<CModalWatch>(this);
  // The receiver runs on its own thread: it takes each file at once and the UI thread opens
  // it when it can (not while a box waits for the user: the sender would wait with it, and
  // then start a window of its own). What goes wrong with the open is said here, in a box.
  // The frame is reached only while it is not closing: the flag outlives it.
  // The tree path a later start named (/DOC:) goes with the file handed over after it. Both
  // callbacks run on the receiver's thread, one after the other.
  auto selection = std::make_shared<std::string>();
  auto open = [this, closing, queue, selection](const std::string& path) -> int {
    if (closing->load()) return 0;
    queue->Push(path, std::exchange(*selection, std::string()));
    wxTheApp->CallAfter([this, closing] {
      if (!closing->load()) OnFileHandedOver();
    });
    return 1;
  };
  auto front = [this, closing] {
    wxTheApp->CallAfter([this, closing] {
      if (closing->load()) return;
      if (IsIconized()) Iconize(false);
      Show();
      Raise();
    });
  };
  auto select = [selection](const std::string& path) { *selection = path; };
  hand_off_ = std::make_unique<CHandOffServer>(open, front, select);
  if (!hand_off_->Start()) hand_off_.reset();
}

bool CMainFrame::CanOpenHandedFiles() const {
  return handed_ && !opening_ && !closing_->load() && !(modal_watch_ && modal_watch_->IsModalUp());
}

void CMainFrame::OpenHandedFiles() {
  std::string path;
  std::string selection;
  while (CanOpenHandedFiles() && handed_->Pop(path, selection)) {
    if (!OpenDocumentFile(path) || selection.empty()) continue;
    if (CVeltraDoc* doc = GetActiveDocument()) doc->SetSelectionPath(selection);
  }
}

void CMainFrame::OnFileHandedOver() {
  // Another box (a question, a dialog) keeps the file waiting until the user closes it.
  wxDialog* box = modal_watch_ ? modal_watch_->Top() : nullptr;
  if (box && box->GetTitle() == doctext::kParseErrorsCaption) {
    errors_after_open_ = true;
    CloseWithOk(box);
    CallAfter(&CMainFrame::ShowErrorsOfClosedSummary);
  }
  OpenHandedFiles();
}

void CMainFrame::ShowErrorsOfClosedSummary() {
  // The document whose summary it was is still being opened: its end calls again.
  if (!errors_after_open_ || opening_) return;
  errors_after_open_ = false;
  if (CChildFrame* child = GetActiveChild()) child->GetTreeView()->OnViewErrors();
}

}  // namespace tarn::ui
