#pragma once
// What every second view of a document window (the view beside the tree) offers the child
// frame, the main frame and the tests: its view mode, its document, the last update it got,
// and printing where the view prints. Each view is also a window: GetWindow.
#include "app/veltra_doc.h"

class wxWindow;

namespace tarn::ui {

class CContentView : public CDocView {
 public:
  CContentView(CVeltraDoc* doc, int mode) : m_doc(doc), m_mode(mode) {
    if (m_doc) m_doc->AddView(this);
  }
  ~CContentView() override {
    if (m_doc) m_doc->RemoveView(this);
  }
  CContentView(const CContentView&) = delete;
  CContentView& operator=(const CContentView&) = delete;

  virtual wxWindow* GetWindow() = 0;
  int GetMode() const { return m_mode; }
  CVeltraDoc* GetDocument() const { return m_doc; }

  // The last hint and object received, and how many hints came.
  int GetLastHint() const { return m_lastHint; }
  void* GetLastObject() const { return m_lastObject; }
  int GetHintCount() const { return m_hintCount; }

  // Printing: whether the view has anything to print; Print prints (with the print dialog
  // when `prompt`) or shows the preview.
  virtual bool CanPrint() const { return false; }
  virtual void Print(bool preview, bool prompt) {
    (void)preview;
    (void)prompt;
  }
  // Edit > Copy: whether the view has something to copy, and the copy to the clipboard.
  virtual bool CanCopyToClipboard() const { return false; }
  virtual void CopyToClipboard() {}
  // What the status bar says while the view is in front (empty: nothing of its own).
  virtual std::string GetViewStatus() const { return {}; }

 protected:
  void NoteHint(int hint, void* object) {
    m_lastHint = hint;
    m_lastObject = object;
    ++m_hintCount;
  }

 private:
  CVeltraDoc* m_doc;
  int m_mode;
  int m_lastHint = -1;
  void* m_lastObject = nullptr;
  int m_hintCount = 0;
};

}  // namespace tarn::ui
