#pragma once
// What every second view of a document window (the view beside the tree) offers the child
// frame, the main frame and the tests: its view mode, its document, the last update it got,
// and printing where the view prints. Each view is also a window: GetWindow.
#include <optional>

#include "document/veltra_doc.h"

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

  // The last hint and the object it came with, and how many hints came.
  std::optional<UpdateHint> GetLastHint() const { return m_lastHint; }
  CEDIParseObject* GetLastObject() const { return m_lastObject; }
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

  // What the main window asks of the view in front without knowing which view it is. A view
  // without the thing asked answers as the defaults do: false, not handled.
  // Edit > Find in the view's own find bar (the HTML and XML pages).
  virtual bool ShowFindBar() { return false; }
  // Whether a page is on its way into the view.
  virtual bool IsLoadingPage() const { return false; }
  // Whether Tab and Shift+Tab in the view's page hand the focus back to the tree.
  virtual bool HandsTabToTree() const { return false; }
  // Edit > Free Form Edit: starts free-form editing of the view's text, or ends it.
  virtual bool ToggleFreeFormEdit() { return false; }
  virtual bool IsFreeFormEditing() const { return false; }
  // Ends a free-form edit before the document is saved; false when its text could not become
  // the model (nothing is saved then). True without an edit.
  virtual bool EndFreeFormForSave() { return true; }
  // Whether the view lists the segment rows of one transaction (the Edit view).
  virtual bool ListsTransactionSegments() const { return false; }
  // Edit > Replace: the view's find-and-replace dialog.
  virtual bool ShowReplaceDialog() { return false; }

 protected:
  void NoteHint(UpdateHint hint, const UpdatePayload& payload) {
    m_lastHint = hint;
    m_lastObject = payload.node;
    ++m_hintCount;
  }

 private:
  CVeltraDoc* m_doc;
  int m_mode;
  std::optional<UpdateHint> m_lastHint;
  CEDIParseObject* m_lastObject = nullptr;
  int m_hintCount = 0;
};

}  // namespace tarn::ui
