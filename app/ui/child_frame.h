#pragma once
// One document window: a page of the main frame's document tabs split into two columns, the
// interchange tree and the second view of the current view mode. The window owns its
// document.
#include <chrono>
#include <memory>

#include <wx/eventfilter.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/weakref.h>

#include "document/veltra_doc.h"
#include "views/ui/view_frame.h"

namespace tarn::ui {

class CEDITreeView;
class CContentView;
class CMainFrame;

// The two columns of a document window; the views it makes talk to `frame`.
class CSplitter : public wxSplitterWindow {
 public:
  CSplitter(wxWindow* parent, IViewFrame* frame);
  // Puts a second view of `mode` into `column`; true when it replaced the view, false when the
  // pane already holds a view of that mode or there is no second view to replace.
  bool ReplaceView(int row, int column, ViewMode mode, int width, int height);
  wxWindow* GetPane(int column) const { return column == 0 ? GetWindow1() : GetWindow2(); }

 private:
  IViewFrame* frame_;
};

// The document window: a tree and a second view in a splitter. It is the frame its views
// talk to (IViewFrame); what belongs to the main window (view combo, Errors pane, tree width)
// it passes on.
class CChildFrame : public wxPanel, public IViewFrame {
 public:
  // The least width of either column.
  static constexpr int kMinTreeWidth = 40;
  // `treeWidth` is the main frame's tree width (-1, or less than the least: the default of 180,
  // widened at the left to the labels the tree shows when it opens).
  // `mainFrame` (null in tests of the window alone) gets what belongs to the main window.
  CChildFrame(wxWindow* parent, CMainFrame* mainFrame, std::unique_ptr<CVeltraDoc> doc, int treeWidth);
  ~CChildFrame() override;

  CVeltraDoc* GetDocument() const { return doc_.get(); }
  CSplitter* GetSplitter() const { return splitter_; }
  CEDITreeView* GetTreeView() const { return tree_; }
  IDocumentTree* GetDocumentTree() const override;
  CContentView* GetSecondView() const override;
  int GetTreeColumn() const { return tree_column_; }
  int GetSecondViewColumn() const { return second_column_; }
  int GetSecondViewWidth() const;
  bool IsTreeRight() const { return tree_column_ == 1; }

  CEDIParseObject* GetActiveNode() const override { return active_node_; }
  void SetActiveNode(CEDIParseObject* node) override { active_node_ = node; }

  // IViewFrame.
  ViewMode ChosenViewMode() const override;
  void SelectViewMode(ViewMode mode) override;
  void ShowSecondView(ViewMode mode) override { ShowViewForSelection(mode); }
  void SetTreeWidth(int width) override;
  int ListErrors(CEDIParseObject* root) override;
  void ReleaseErrorsOf(const CEDIParseObject* root) override;
  void ShowErrorsPane() override;
  void SelectErrorFor(const wxTreeItemId& treeItem, int segmentRow) override;
  bool OpenResultFile(const std::string& path) override;
  void ShowStatusText(const std::string& text) override;

  // Sets the document's view mode and puts the second view of that mode in place; true when
  // the view was replaced.
  bool ApplyViewMode(ViewMode mode);
  // The view command of `mode` for the active node: puts in place the view the document gives
  // for it (Text for a transaction that has no HTML page), moves the view box to it when it
  // differs, and answers it.
  ViewMode ShowViewForSelection(ViewMode mode);
  // Swaps the tree and the second view; the tree is rebuilt at the default level.
  void SwitchPaneOrder();
  // Builds the tree and selects the default level.
  void InitialUpdate();
  // How long each idle turn binds (at least one step of an interchange). Tests set nothing to
  // see the binding step by step.
  void SetBindSlice(std::chrono::nanoseconds slice) { bind_slice_ = slice; }
  // The window of this document that had the keys when another document was brought forward;
  // it has them again when this one comes back (the tree when none was noted or it is gone).
  void NoteFocus(wxWindow* focus) { last_focus_ = focus; }
  wxWindow* FocusToRestore() const;

 private:
  // The document's interchanges left to bind after the open are bound in slices while the
  // window is idle; anything that acts on the model (a command, a double click, a drag, a
  // button) first has the rest bound. When the last is bound the tree shows its findings.
  class CBindFirst : public wxEventFilter {
   public:
    explicit CBindFirst(CVeltraDoc* doc) : doc_(doc) {}
    int FilterEvent(wxEvent& event) override;

   private:
    CVeltraDoc* doc_;
  };
  void OnIdleBind(wxIdleEvent& event);
  void OnSplitterSize(wxSizeEvent& event);
  // Widens the tree at the left, once it has laid out its labels, to show them whole (up to
  // half the window); false while the tree has not laid them out yet.
  bool FitTreeToLabels();
  void OnIdleFitTree(wxIdleEvent& event);
  void OnBindingDone();

  CMainFrame* main_;
  std::unique_ptr<CVeltraDoc> doc_;
  std::unique_ptr<CBindFirst> bind_first_;
  CSplitter* splitter_ = nullptr;
  CEDITreeView* tree_ = nullptr;
  wxWeakRef<wxWindow> last_focus_;
  CEDIParseObject* active_node_ = nullptr;
  int tree_column_ = 0;
  int second_column_ = 1;
  int pending_right_width_ = 0;
  // No width was chosen for the tree at the left: it opens as wide as its labels.
  bool fit_tree_ = false;
  // About a frame's time of binding per idle turn keeps the window answering.
  std::chrono::nanoseconds bind_slice_ = std::chrono::milliseconds(15);
  bool binding_status_shown_ = false;  // the status bar shows this document's binding  // the tree's width at the right, until the splitter has its size
};

}  // namespace tarn::ui
