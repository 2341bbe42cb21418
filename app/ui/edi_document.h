#pragma once
// The window side's document: one open EDI file with its byte copy, view mode and selection
// path. It stands in for the GUI-free document until that lands and keeps the same names, so
// the views can move over to it unchanged.
#include <memory>
#include <string>
#include <vector>

class CEDIFile;

namespace tarn::ui {

class CDocView;
class CEDITreeView;

class CVeltraDoc {
 public:
  CVeltraDoc();
  ~CVeltraDoc();
  CVeltraDoc(const CVeltraDoc&) = delete;
  CVeltraDoc& operator=(const CVeltraDoc&) = delete;

  // Reads and parses the file; false with a message naming the file when it cannot be read.
  // Data with problems opens: its messages stay on the model for the Errors pane.
  bool OpenFile(const std::string& path, std::string* error);

  // The parsed model; null before a parse.
  CEDIFile* GetFile() const { return file_.get(); }
  // Replaces the model (the views are not told; send hint 1).
  void SetFile(std::unique_ptr<CEDIFile> file);
  // The document's tree view, set by the view itself.
  CEDITreeView* GetTreeView() const { return tree_view_; }
  void SetTreeView(CEDITreeView* view) { tree_view_ = view; }

  const std::string& GetPathName() const { return path_; }
  // Sets the path and the title (the path's last part).
  void SetPathName(const std::string& path);
  const std::string& GetTitle() const { return title_; }
  const std::string& GetBytes() const { return bytes_; }

  int GetViewMode() const { return view_mode_; }
  void SetViewMode(int mode) { view_mode_ = mode; }
  const std::string& GetSelectionPath() const { return selection_path_; }
  // Stores the path and sends hint 4.
  void SetSelectionPath(const std::string& path);
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified) { modified_ = modified; }
  bool IsLoading() const { return loading_; }
  void SetLoading(bool loading) { loading_ = loading; }

  // Views register themselves; hints go to every registered view except the sender.
  void AddView(CDocView* view);
  void RemoveView(CDocView* view);
  void UpdateAllViews(CDocView* sender, int hint, void* object);

 private:
  std::unique_ptr<CEDIFile> file_;
  CEDITreeView* tree_view_ = nullptr;
  std::string path_;
  std::string title_;
  std::string bytes_;
  std::string selection_path_ = "-";
  int view_mode_ = 0;
  bool modified_ = false;
  bool loading_ = false;
  std::vector<CDocView*> views_;
};

// A view of a document: receives update hints.
class CDocView {
 public:
  virtual ~CDocView() = default;
  virtual void OnUpdate(CDocView* sender, int hint, void* object) = 0;
};

// Update hints.
enum UpdateHint : int {
  kHintRedraw = 0,
  kHintRebuild = 1,
  kHintClear = 2,
  kHintProperties = 3,
  kHintSelectPath = 4,
  kHintLineBreaks = 5,
  kHintRefreshTree = 6,
  kHintEditView = 7,
  kHintRefill = 82,
  kHintCopyRows = 4097,
};

}  // namespace tarn::ui
