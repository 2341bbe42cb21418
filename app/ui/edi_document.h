#pragma once
// The window side's document: one open EDI file with its byte copy, view mode and selection
// path. It stands in for the GUI-free document until that lands and keeps the same names, so
// the views can move over to it unchanged.
#include <string>
#include <vector>

namespace tarn::ui {

class CDocView;

class CVeltraDoc {
 public:
  CVeltraDoc();
  ~CVeltraDoc();
  CVeltraDoc(const CVeltraDoc&) = delete;
  CVeltraDoc& operator=(const CVeltraDoc&) = delete;

  // Reads the file; false with a message naming the file when it cannot be read.
  bool OpenFile(const std::string& path, std::string* error);

  const std::string& GetPathName() const { return path_; }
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
