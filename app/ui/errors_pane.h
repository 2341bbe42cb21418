#pragma once
// The Errors pane: the messages of the open document's model as an outline (one line per
// interchange, group, transaction and segment that has messages, the messages indented below
// them), with a Print button and a close button. Selecting a message selects its object in
// the document's tree. The lines live in a flat row store (`CErrorRows`) shown by a virtual
// list. A fill shows its first lines at once and adds the rest while the program is idle (an
// interchange at a time), so a file with a million findings shows and scrolls from the start.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <wx/treebase.h>
#include <wx/weakref.h>

#include "app/error_report.h"
#include "app/error_rows.h"
#include "app/ui/report_viewer.h"
#include "common/ui/control_bar.h"

class CEDIDictionaryManager;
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
  // `dictionaries`: the application's manager (not owned; null: none), whose data folder holds
  // the stylesheet of the printed report.
  explicit CEDIParseErrors(const CEDIDictionaryManager* dictionaries);
  ~CEDIParseErrors() override;
  // Creates the pane's window and controls inside `parent`.
  bool Create(wxWindow* parent);

  void ClearErrors();
  // Fills the pane with the messages of the object and everything below it (its own messages
  // are not listed); 1 when anything was listed. Null clears. The first lines come at once,
  // the rest in idle slices; anything that acts on the model (a command, a double click, a
  // drag, a button, a key outside the pane) has the fill finished first.
  int ShowErrors(const CEDIParseObject* object);
  // Whether the lines listed (or still to come) are those of `root` or an object below it.
  bool ListsLinesBelow(const CEDIParseObject& root) const;
  // Whether lines of the last fill are still to come, and making them all now.
  bool IsFilling() const { return fill_ != nullptr; }
  void FinishFill();
  // How long the first slice of a fill (in ShowErrors) and each idle slice make lines; each
  // makes at least one part. Tests set them to nothing to see a fill part by part.
  void SetFillSlices(std::chrono::nanoseconds first, std::chrono::nanoseconds idle) {
    first_slice_ = first;
    idle_slice_ = idle;
  }
  int HasErrors() const;
  void AddMessage(const std::string& text);
  // Adds the lines of one business-validation result (a title and the service's findings,
  // linked to their segment rows); a fault adds nothing.
  void AddValidationResult(const Valdation& result);
  // Selects the first line that links to that object item and row and scrolls it into view
  // (the select handler does not run: the row is on screen already).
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
  // The line's text as the list draws it.
  wxString GetShownText(const wxTreeItemId& item) const;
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
  const CEDIDictionaryManager* dictionaries_;
  // Makes lines of the fill under way for about `budget` (at least one part); false when the
  // fill ended.
  bool FillFor(std::chrono::nanoseconds budget);
  // The validation results' lines and the "no errors" line after the report's; whether
  // anything was listed.
  bool EndFill(bool errors);
  void OnIdleFill(wxIdleEvent& event);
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
  wxWeakRef<CReportViewer> viewer_;  // the report Print opened, while it is open
  const CEDIParseObject* report_object_ = nullptr;  // whose report is still to be written
  long report_counter_ = 0;
  std::function<void(const wxTreeItemId&, int)> on_select_;
  std::function<wxTreeItemId(const CEDIParseObject*)> resolve_;
  std::function<wxTreeItemId(const std::string&)> resolve_label_;
  // The fill under way: its report (lines only) and object.
  std::unique_ptr<CErrorReport> fill_;
  const CEDIParseObject* fill_object_ = nullptr;
  // A frame's time or so: the window answers and scrolls meanwhile.
  std::chrono::nanoseconds first_slice_ = std::chrono::milliseconds(30);
  std::chrono::nanoseconds idle_slice_ = std::chrono::milliseconds(15);
  class CFinishFirst;
  std::unique_ptr<CFinishFirst> finish_first_;
};

}  // namespace tarn::ui
