#pragma once
// The Errors pane: the messages of the open document's model as an outline (one line per
// interchange, group, transaction and segment that has messages, the messages indented below
// them), with a Print button and a close button. Selecting a message selects its object in
// the document's tree. The lines live in a flat row store (`CErrorRows`) shown by a virtual
// list, so a file with a million findings fills in a moment and scrolls freely.
#include <functional>
#include <memory>
#include <string>

#include <wx/treebase.h>

#include "app/error_report.h"
#include "app/error_rows.h"
#include "common/ui/control_bar.h"

class CEDIParseObject;
class wxButton;
class wxBitmapButton;
class wxImageList;
class wxVListBox;

namespace tarn {
struct Valdation;
}

namespace tarn::ui {

// Images of the error lines (the report's numbers).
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

// What an error line links to: the document tree's item of the object, the segment row, and
// for business-validation lines their flag and label.
struct ErrorItemData {
  ErrorItemData() = default;
  ErrorItemData(wxTreeItemId object, int segmentRow, bool validation = false,
                std::string label = {})
      : objectItem(object), row(segmentRow), validation(validation), text(std::move(label)) {}
  wxTreeItemId objectItem;
  int row = 0;
  bool validation = false;
  std::string text;
};

class CErrorList;

// Lines are named by wxTreeItemId handles (the row's index plus one), so callers add lines
// under lines they added before as they would in a tree.
class CEDIParseErrors : public COurControlBarClient {
 public:
  CEDIParseErrors();
  ~CEDIParseErrors() override;
  // Creates the pane's window and controls inside `parent`.
  bool Create(wxWindow* parent);

  void ClearErrors();
  // Fills the pane with the messages of the object and everything below it (its own messages
  // are not listed); 1 when anything was listed. Null clears.
  int ShowErrors(const CEDIParseObject* object);
  int HasErrors() const;
  void AddMessage(const std::string& text);
  // Adds the lines of one business-validation result (a title and the service's findings,
  // linked to their segment rows); a fault adds nothing.
  void AddValidationResult(const Valdation& result);
  // Selects the first line that links to that object item and row and scrolls it into view.
  void SelectErrorFor(const wxTreeItemId& objectItem, int row);
  // The lines in order, each as its depth in tabs, its text and "\n".
  std::string GetClipboardText() const;

  // Appends a line under `parent` (invalid: a top-level line); `data` is taken over.
  wxTreeItemId AddItem(const wxTreeItemId& parent, const std::string& text, int image,
                       ErrorItemData* data = nullptr);

  // ---- the lines ----
  const CErrorRows& GetRows() const { return rows_; }
  wxTreeItemId FindItemText(const std::string& text) const;
  // The line under which the next line at that depth goes (as the report places them).
  wxTreeItemId GetLastItemAtDepth(int depth) const;
  int GetItemImage(const wxTreeItemId& item) const;
  std::string GetItemText(const wxTreeItemId& item) const;
  // What the line links to; the object item is invalid when it links to nothing.
  ErrorItemData GetItemData(const wxTreeItemId& item) const;
  // Selects the line as a click does (the select handler runs).
  void SelectItem(const wxTreeItemId& item);
  wxTreeItemId GetSelection() const;
  // The first line on screen.
  wxTreeItemId GetFirstVisibleItem() const;

  // The list that shows the lines.
  wxVListBox* GetList() const;
  wxButton* GetPrintButton() const { return print_; }
  // The HTML report of the last fill, written to a file the first time it is asked for.
  const std::string& GetReportPath();
  void SetReportPath(const std::string& path) { report_path_ = path; }
  long NextReportCounter() { return ++report_counter_; }

  // Called with the document tree's item and row when the user selects an error.
  void SetSelectHandler(std::function<void(const wxTreeItemId&, int)> handler) {
    on_select_ = std::move(handler);
  }
  // Finds the document tree's item of a line's object (looked up when a line is selected).
  void SetObjectResolver(std::function<wxTreeItemId(const CEDIParseObject*)> resolver) {
    resolve_ = std::move(resolver);
  }
  // Finds the document tree's item of a label (business-validation lines name their
  // transaction by its label).
  void SetLabelResolver(std::function<wxTreeItemId(const std::string&)> resolver) {
    resolve_label_ = std::move(resolver);
  }

 private:
  void OnSize(wxSizeEvent& event);
  void OnRowSelected(wxCommandEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnCopy(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);
  void OnPrint(wxCommandEvent& event);
  void DoLayout();
  void ShowRows();
  wxTreeItemId ObjectItemOf(int row) const;

  CErrorRows rows_;
  CErrorList* list_ = nullptr;
  wxButton* print_ = nullptr;
  wxBitmapButton* close_ = nullptr;
  std::unique_ptr<wxImageList> images_;
  std::string report_path_;
  const CEDIParseObject* report_object_ = nullptr;  // whose report is still to be written
  long report_counter_ = 0;
  std::function<void(const wxTreeItemId&, int)> on_select_;
  std::function<wxTreeItemId(const CEDIParseObject*)> resolve_;
  std::function<wxTreeItemId(const std::string&)> resolve_label_;
};

}  // namespace tarn::ui
