#pragma once
// The Errors pane: the messages of the open document's model as a tree (one item per
// interchange, group, transaction and segment that has messages, the messages below them),
// with a Print button and a close button. Selecting a message selects its object in the
// document's tree.
#include <functional>
#include <string>

#include <wx/treebase.h>

#include "app/error_report.h"
#include "common/ui/control_bar.h"

class CEDIParseObject;
class wxButton;
class wxBitmapButton;
class wxImageList;

namespace tarn {
class COurTree;
struct Valdation;
}

namespace tarn::ui {

// Images of the error tree (the report's numbers).
enum ErrorPaneImage : int {
  kImgEnvFlagged = kErrImgEnvFlagged,
  kImgGrpFlagged = kErrImgGrpFlagged,
  kImgTxnFlagged = kErrImgTxnFlagged,
  kImgEnvError = kErrImgEnvError,
  kImgGrpError = kErrImgGrpError,
  kImgTxnError = kErrImgTxnError,
  kImgPlain = kErrImgPlain,
  kImgError = kErrImgError,
  kImgFlagged = kErrImgFlagged,
};

// Data of an error-tree item: the document tree's item of the object, the segment row, and
// for business-validation lines their flag and label.
struct ErrorItemData : public wxTreeItemData {
  ErrorItemData(wxTreeItemId object, int segmentRow, bool validation = false,
                std::string label = {})
      : objectItem(object), row(segmentRow), validation(validation), text(std::move(label)) {}
  wxTreeItemId objectItem;
  int row = 0;
  bool validation = false;
  std::string text;
};

class CEDIParseErrors : public COurControlBarClient, private IErrorReportSink {
 public:
  CEDIParseErrors() = default;
  // Creates the pane's window and controls inside `parent`.
  bool Create(wxWindow* parent);

  void ClearErrors();
  // Fills the tree with the messages of the object and everything below it (its own messages
  // are not listed) and writes the HTML report; 1 when anything was listed. Null clears.
  int ShowErrors(const CEDIParseObject* object);
  int HasErrors() const;
  void AddMessage(const std::string& text);
  // Adds the lines of one business-validation result (a title and the service's findings,
  // linked to their segment rows); a fault adds nothing.
  void AddValidationResult(const Valdation& result);
  // Selects the first item whose data has that object item and row and scrolls it to the top.
  void SelectErrorFor(const wxTreeItemId& objectItem, int row);
  // The tree's items in depth-first order, each as its depth in tabs, its text and "\n".
  std::string GetClipboardText() const;

  // Appends an item under `parent` (invalid: a top-level item).
  wxTreeItemId AddItem(const wxTreeItemId& parent, const std::string& text, int image,
                       ErrorItemData* data = nullptr);

  COurTree* GetTree() const { return tree_; }
  wxButton* GetPrintButton() const { return print_; }
  const std::string& GetReportPath() const { return report_path_; }
  void SetReportPath(const std::string& path) { report_path_ = path; }
  long NextReportCounter() { return ++report_counter_; }

  // Called with the document tree's item and row when the user selects an error.
  void SetSelectHandler(std::function<void(const wxTreeItemId&, int)> handler) {
    on_select_ = std::move(handler);
  }

 private:
  void OnSize(wxSizeEvent& event);
  void OnSelChanged(wxTreeEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnCopy(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);
  void OnPrint(wxCommandEvent& event);
  void DoLayout();
  void AddLine(const ErrorLine& line) override;

  COurTree* tree_ = nullptr;
  wxButton* print_ = nullptr;
  wxBitmapButton* close_ = nullptr;
  wxImageList* images_ = nullptr;
  std::string report_path_;
  long report_counter_ = 0;
  std::function<void(const wxTreeItemId&, int)> on_select_;
};

}  // namespace tarn::ui
