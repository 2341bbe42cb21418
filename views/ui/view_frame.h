#pragma once
// What a document view asks of the window around it. Views talk to their frame through this
// interface only: they never reach for the main window or cast their parents. The document
// window (app/ui/child_frame) implements it and passes itself to the views it makes.
#include <string>

#include <wx/treebase.h>

#include "app/veltra_doc.h"

class CEDIParseObject;

namespace tarn::ui {

class CContentView;
class CEDITreeView;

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
  virtual CEDITreeView* GetTreeView() const = 0;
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
