#pragma once
// What a document view asks of the window around it. Views talk to their frame through this
// interface only: they never reach for the main window or cast their parents. The document
// window (app/ui/child_frame) implements it and passes itself to the views it makes.
#include <memory>
#include <string>

#include <wx/treebase.h>

#include "document/veltra_doc.h"

class CEDIEnv;
class CEDIGrp;
class CEDIParseObject;
class CEDITxn;
class wxWindow;

namespace tarn::ui {

class CContentView;
struct CTreeNodeRequest;

// What the views of a document window ask of its interchange tree (views/ui/edi_tree_view.h).
class IDocumentTree {
 public:
  virtual ~IDocumentTree() = default;

  // The tree's window (disabled while a view builds a page from the marked items).
  virtual wxWindow* TreeWindow() = 0;
  // The first marked item in display order, else the caret item.
  virtual wxTreeItemId GetFirstSelectedItem() const = 0;
  // Moves the cursor (invalid: before the first item) to the next marked item in depth-first
  // order and gives its kind letter with the item's interchange, group and transaction (the
  // deeper ones null); -1 when no marked item follows or it is the mailbag item.
  virtual int GetNextSelected(CEDIEnv** env, CEDIGrp** grp, CEDITxn** txn, wxTreeItemId* cursor) const = 0;
  // Switches to the Edit view and selects the first item that shows the object.
  virtual void SelectObject(CEDIParseObject* object) = 0;
  // Delivers the request with kHintProperties once the current event has been handled.
  virtual void QueueNodeRequest(std::unique_ptr<CTreeNodeRequest> request) = 0;
  // The sheet of the selected object, the row named `propertyName` focused (empty: none).
  virtual void ShowProperties(const std::string& propertyName) = 0;
  // Lists the errors in the Errors pane again: and brings the pane up (OnViewErrors) or not.
  virtual void OnViewErrors() = 0;
  virtual void RefreshErrors() = 0;
};

class IViewFrame {
 public:
  virtual ~IViewFrame() = default;

  // The view mode chosen in the main window's view combo; the document's own without one.
  virtual ViewMode ChosenViewMode() const = 0;
  // Shows a mode in the view combo only.
  virtual void SelectViewMode(ViewMode mode) = 0;
  // Puts the second view of a mode beside the tree (the document takes the mode too).
  virtual void ShowSecondView(ViewMode mode) = 0;
  // The tree's width, kept for the next document window.
  virtual void SetTreeWidth(int width) = 0;
  // Empties the Errors pane and lists the errors below `root`: how many; -1 without a pane.
  virtual int ListErrors(CEDIParseObject* root) = 0;
  // The model below `root` changes next: the Errors pane lets go of its lines when they are
  // that model's (it reads them from the model); lines of another document stay.
  virtual void ReleaseErrorsOf(const CEDIParseObject* root) = 0;
  virtual void ShowErrorsPane() = 0;
  // Selects the Errors pane's line of a segment row under a tree item, when it lists one.
  virtual void SelectErrorFor(const wxTreeItemId& /*treeItem*/, int /*segmentRow*/) {}
  // The object the window's views show (a node of the tree), or null.
  virtual CEDIParseObject* GetActiveNode() const = 0;
  virtual void SetActiveNode(CEDIParseObject* node) = 0;
  // The view beside the tree (null when there is none).
  virtual CContentView* GetSecondView() const = 0;
  // The window's interchange tree (null when there is none).
  virtual IDocumentTree* GetDocumentTree() const = 0;
  // Shows a text in the main window's status bar (its first field).
  virtual void ShowStatusText(const std::string& /*text*/) {}

  // Opens a file the view made (an acknowledgement) in a document window of its own; false
  // when it could not be opened.
  virtual bool OpenResultFile(const std::string& path) = 0;

  // Both: the combo shows the mode and its view is put in place.
  void ShowViewMode(ViewMode mode) {
    SelectViewMode(mode);
    ShowSecondView(mode);
  }
};

}  // namespace tarn::ui
