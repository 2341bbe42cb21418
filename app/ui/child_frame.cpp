#include "app/ui/child_frame.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "common/registry.h"
#include "common/ui/job_progress_dialog.h"
#include "document/command_state.h"
#include "document/doc_texts.h"
#include "document/doc_util.h"
#include "document/settings.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/second_view.h"

namespace tarn::ui {

namespace {
constexpr int kDefaultTreeWidth = 180;
// The tree opening at the left is made as wide as the labels of its first items (as many as a
// window shows), with a little room after the longest.
constexpr int kTreeLabelsMeasured = 100;
constexpr int kTreeLabelsMargin = 8;
// A save that ends within this time shows no progress dialog.
constexpr int kShowSaveProgressAfterMs = 500;
}  // namespace

CSplitter::CSplitter(wxWindow* parent, IViewFrame* frame)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D),
      frame_(frame) {}

bool CSplitter::ReplaceView(int, int column, ViewMode mode, int, int) {
  auto* old = dynamic_cast<CContentView*>(GetPane(column));
  if (!old || old->GetMode() == mode) return false;
  wxWindow* oldWindow = old->GetWindow();
  const bool hadFocus = wxWindow::FindFocus() == oldWindow;
  CContentView* view = CreateSecondView(this, old->GetDocument(), mode, frame_);
  if (!view) return false;
  ReplaceWindow(oldWindow, view->GetWindow());
  oldWindow->Destroy();
  if (hadFocus) view->GetWindow()->SetFocus();
  return true;
}

CChildFrame::CChildFrame(wxWindow* parent, CMainFrame* mainFrame, std::unique_ptr<CVeltraDoc> doc, int treeWidth)
    : wxPanel(parent, wxID_ANY), main_(mainFrame), doc_(std::move(doc)) {
  // No width below the least pane size was the user's choice (a window laid out before it had
  // its size reports such widths): the default takes its place.
  int width = treeWidth < kMinTreeWidth ? kDefaultTreeWidth : treeWidth;
  splitter_ = new CSplitter(this, this);
  splitter_->SetMinimumPaneSize(kMinTreeWidth);
  const bool treeRight = ViewSettings::DefaultLayout() == 1;
  if (treeRight) width = std::min(width, kDefaultTreeWidth);
  tree_ = new CEDITreeView(splitter_, doc_.get(), this);
  // The open has chosen the document's view (Text or Hex for data without a usable
  // dictionary, Edit for a large file); a new document starts in "View" "DefaultView".
  const ViewMode stored = doc_ ? doc_->GetViewMode() : StoredViewMode(ViewSettings::DefaultView());
  if (doc_ && !IsViewMode(stored)) doc_->SetViewMode(kViewHtml);
  CContentView* view = IsViewMode(stored) ? CreateSecondView(splitter_, doc_.get(), stored, this) : nullptr;
  wxWindow* second = view ? view->GetWindow() : nullptr;
  if (!second) {
    splitter_->Initialize(tree_);
  } else if (treeRight) {
    tree_column_ = 1;
    second_column_ = 0;
    splitter_->SetSashGravity(1.0);
    splitter_->SplitVertically(second, tree_, -width);
    // The sash is counted from the left: it is placed once the splitter has its width, and
    // the tree keeps its width as the window grows.
    pending_right_width_ = width;
    splitter_->Bind(wxEVT_SIZE, &CChildFrame::OnSplitterSize, this);
  } else {
    splitter_->SplitVertically(tree_, second, width);
    fit_tree_ = treeWidth < kMinTreeWidth;
  }
  splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& event) {
    event.Skip();
    if (main_) main_->NoteTreeWidthChosen();
  });
  // The document's own switches of the view (to Text or Hex for data it cannot show otherwise)
  // replace the second view and move the view combo with them.
  if (doc_)
    doc_->SetViewCommandHandler([this](ViewMode newMode) {
      ApplyViewMode(newMode);
      if (main_) main_->SelectViewMode(newMode);
    });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(splitter_, 1, wxEXPAND);
  SetSizer(sizer);
  if (doc_) {
    // The results are applied after the event that bound the last interchange: a command that
    // had the binding finished must not find its view replaced under it.
    doc_->SetBindingDoneListener([this] { CallAfter(&CChildFrame::OnBindingDone); });
    // A save writes on a worker thread behind a modal progress dialog; meanwhile nothing of the
    // document is drawn, since the writing may renumber message headers the views show.
    doc_->SetSaveRunner([this](const std::string& path, const CBackgroundJob::Work& work) {
      wxWindowUpdateLocker frozen(this);
      CBackgroundJob job(work);
      const bool done = RunJobWithProgress(main_ ? static_cast<wxWindow*>(main_) : this, doctext::kCaption,
                                           wxString::FromUTF8(path), job, kShowSaveProgressAfterMs);
      job.Wait();
      return done;
    });
    bind_first_ = std::make_unique<CBindFirst>(doc_.get());
    wxEvtHandler::AddFilter(bind_first_.get());
    Bind(wxEVT_IDLE, &CChildFrame::OnIdleBind, this);
  }
}

CChildFrame::~CChildFrame() {
  if (bind_first_) wxEvtHandler::RemoveFilter(bind_first_.get());
  if (doc_) doc_->SetBindingDoneListener({});
  if (doc_) doc_->SetSaveRunner({});
  // The views go before the document they point to.
  DestroyChildren();
}

int CChildFrame::CBindFirst::FilterEvent(wxEvent& event) {
  if (!doc_->IsBinding()) return Event_Skip;
  const wxEventType type = event.GetEventType();
  // Showing the selected node another way, a pane or a dialog of the program waits for nothing.
  if (type == wxEVT_MENU && CommandLeavesModelAlone(event.GetId())) return Event_Skip;
  if (type == wxEVT_MENU || type == wxEVT_TREE_ITEM_ACTIVATED || type == wxEVT_TREE_BEGIN_DRAG ||
      type == wxEVT_TREE_BEGIN_RDRAG || type == wxEVT_LEFT_DCLICK || type == wxEVT_BUTTON ||
      type == wxEVT_TEXT_ENTER)
    doc_->FinishBinding();
  return Event_Skip;
}

void CChildFrame::OnIdleBind(wxIdleEvent& event) {
  event.Skip();
  if (!doc_->IsBinding()) return;
  if (!doc_->BindFor(bind_slice_)) return;
  event.RequestMore();
  if (main_ && main_->GetActiveDocument() == doc_.get()) {
    const std::size_t total = doc_->GetBindingTotal();
    main_->ShowStatusText(FormatDocText(doctext::kBindingStatus, doc_->GetTitle().c_str(),
                                       total - doc_->GetBindingLeft(), total));
    binding_status_shown_ = true;
  }
}

void CChildFrame::OnBindingDone() {
  doc_->ApplyBindingResults();
  // The Errors pane belongs to the active document.
  // The status bar says "Ready" again also when another document came to the front while this
  // one's progress showed there.
  if (main_ && (binding_status_shown_ || main_->GetActiveDocument() == doc_.get()))
    main_->ShowStatusText(doctext::kReadyStatus);
  binding_status_shown_ = false;
  if (!main_ || main_->GetActiveDocument() == doc_.get()) tree_->OnViewErrors();
}

bool CChildFrame::OpenResultFile(const std::string& path) {
  return main_ && main_->OpenDocumentFile(path);
}

IDocumentTree* CChildFrame::GetDocumentTree() const { return tree_; }

CContentView* CChildFrame::GetSecondView() const {
  return dynamic_cast<CContentView*>(splitter_->GetPane(second_column_));
}

wxWindow* CChildFrame::FocusToRestore() const {
  wxWindow* noted = last_focus_.get();
  // (A view replaced since is destroyed, and the weak reference empty.)
  if (noted && noted->IsShown() && IsDescendant(noted)) return noted;
  return tree_;
}

int CChildFrame::GetSecondViewWidth() const {
  const wxWindow* w = splitter_->GetPane(second_column_);
  return w ? w->GetClientSize().x : 0;
}

bool CChildFrame::ApplyViewMode(ViewMode mode) {
  if (doc_) doc_->SetViewMode(mode);
  return splitter_->ReplaceView(0, second_column_, mode, 100, 100);
}

void CChildFrame::InitialUpdate() {
  tree_->OnInitialUpdate();
  if (fit_tree_) Bind(wxEVT_IDLE, &CChildFrame::OnIdleFitTree, this);
}

void CChildFrame::OnIdleFitTree(wxIdleEvent& event) {
  event.Skip();
  // A window behind another tab has no labels laid out: it is fitted once it is shown.
  if (!tree_->IsShownOnScreen()) return;
  // (the tree lays its labels out on its own idle turn, and draws them: another turn follows)
  if (!FitTreeToLabels()) return;
  fit_tree_ = false;
  Unbind(wxEVT_IDLE, &CChildFrame::OnIdleFitTree, this);
}

bool CChildFrame::FitTreeToLabels() {
  if (!splitter_->IsSplit() || splitter_->GetWindow1() != tree_) return true;
  // The items shown when the window opens: the top ones, through the open items.
  int right = 0;
  int measured = 0;
  wxTreeItemIdValue cookie;
  // A tree without items yet (a new document while its first envelope is being made) is fitted
  // once they come.
  if (!tree_->GetRootItem().IsOk() || !tree_->GetFirstChild(tree_->GetRootItem(), cookie).IsOk()) return false;
  std::vector<wxTreeItemId> open{tree_->GetRootItem()};
  while (!open.empty() && measured < kTreeLabelsMeasured) {
    const wxTreeItemId parent = open.back();
    open.pop_back();
    std::vector<wxTreeItemId> children;
    for (wxTreeItemId item = tree_->GetFirstChild(parent, cookie); item.IsOk(); item = tree_->GetNextChild(parent, cookie))
      children.push_back(item);
    for (const wxTreeItemId& item : children) {
      wxRect rect;
      if (++measured > kTreeLabelsMeasured || !tree_->GetBoundingRect(item, rect, true)) break;
      // A label the tree has not measured yet: the layout comes on its idle turn.
      if (rect.width <= 0) return false;
      right = std::max(right, rect.GetRight() + 1);
    }
    // (depth first, the first child's items next)
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (tree_->IsExpanded(*it)) open.push_back(*it);
  }
  if (right == 0) return true;
  const int frame = tree_->GetSize().x - tree_->GetClientSize().x;
  const int wanted = right + kTreeLabelsMargin + frame;
  const int limit = std::max(kDefaultTreeWidth, splitter_->GetClientSize().x / 2);
  const int width = std::clamp(wanted, kDefaultTreeWidth, limit);
  if (width > splitter_->GetSashPosition()) splitter_->SetSashPosition(width);
  return true;
}

ViewMode CChildFrame::ShowViewForSelection(ViewMode mode) {
  const ViewMode shown = doc_ ? doc_->ViewForSelection(mode, GetActiveNode()) : mode;
  ApplyViewMode(shown);
  if (shown != mode && main_) main_->SelectViewMode(shown);
  return shown;
}

ViewMode CChildFrame::ChosenViewMode() const {
  if (main_) return ToViewMode(main_->GetViewComboMode());
  return ToViewMode(doc_ ? doc_->GetViewMode() : kViewHtml);
}

void CChildFrame::SelectViewMode(ViewMode mode) {
  if (main_) main_->SelectViewMode(mode);
}

void CChildFrame::SetTreeWidth(int width) {
  // Sizes of the layout on its way are not the user's width.
  if (pending_right_width_ > 0 || width < kMinTreeWidth) return;
  if (main_) main_->SetTreeWidth(width);
}

void CChildFrame::OnSplitterSize(wxSizeEvent& event) {
  event.Skip();
  if (pending_right_width_ <= 0 || splitter_->GetClientSize().x < pending_right_width_ + 2 * kMinTreeWidth) return;
  // After the splitter has handled its own size.
  CallAfter([this] {
    if (pending_right_width_ <= 0 || !splitter_->IsSplit()) return;
    const int width = pending_right_width_;
    splitter_->SetSashPosition(splitter_->GetClientSize().x - width - splitter_->GetSashSize());
    pending_right_width_ = 0;
  });
}

int CChildFrame::ListErrors(CEDIParseObject* root) {
  CEDIParseErrors* pane = main_ ? main_->GetErrorsPane() : nullptr;
  if (!pane) return -1;
  pane->ClearErrors();
  return pane->ShowErrors(root);
}

void CChildFrame::ReleaseErrorsOf(const CEDIParseObject* root) {
  CEDIParseErrors* pane = main_ ? main_->GetErrorsPane() : nullptr;
  if (pane && (!root || pane->ListsLinesBelow(*root))) pane->ClearErrors();
}

void CChildFrame::ShowStatusText(const std::string& text) {
  if (main_) main_->ShowStatusText(text);
}

void CChildFrame::SelectErrorFor(const wxTreeItemId& treeItem, int segmentRow) {
  if (CEDIParseErrors* pane = main_ ? main_->GetErrorsPane() : nullptr) pane->SelectErrorFor(treeItem, segmentRow);
}

void CChildFrame::ShowErrorsPane() {
  if (main_) main_->ShowErrorsPane();
}

void CChildFrame::SwitchPaneOrder() {
  wxWindow* left = splitter_->GetWindow1();
  wxWindow* right = splitter_->GetWindow2();
  if (!left || !right) return;
  const int leftWidth = left->GetSize().x;
  splitter_->Unsplit();
  left->Show();
  right->Show();
  splitter_->SplitVertically(right, left, splitter_->GetClientSize().x - leftWidth);
  std::swap(tree_column_, second_column_);
  if (doc_) {
    doc_->UpdateAllViews(nullptr, UpdateHint::kHintRebuild, nullptr);
    doc_->SetSelectionPath("-");
  }
}

}  // namespace tarn::ui
