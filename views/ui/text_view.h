#pragma once
// The Text view: the document's bytes in a fixed-pitch editor, optionally with a line break
// after every segment terminator, read-only except in free-form editing, where the edited text
// is parsed back into the document. The control holds the bytes as they are (a NUL included);
// a byte that is no character of the text shows as its code.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/stc/stc.h>

#include "tools/search_target.h"
#include "views/ui/content_view.h"

namespace tarn::ui {

class IViewFrame;

// "Courier New" 10 points, or the fixed-pitch font standing in for it; the text and hex views'.
wxFont TextViewFont();
// Replaces the control's text by the bytes, exactly as they are, in one insertion: no undo copy and no change notifications while a large file goes in. The
// control is read-only afterwards unless `writable`.
void LoadControlBytes(wxStyledTextCtrl* control, std::string_view bytes, bool writable);

class CTextView : public wxStyledTextCtrl, public CContentView, public ISearchTarget {
 public:
  CTextView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame);
  ~CTextView() override;

  wxWindow* GetWindow() override { return this; }
  // Edit > Copy copies the selected text.
  bool CanCopyToClipboard() const override { return !GetSelectionEmpty(); }
  void CopyToClipboard() override { Copy(); }
  void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) override;

  // Fills the control from the document's bytes (rebuilt first when the model changed).
  void ReloadText();
  // The status-bar text: the line-break note when `show` and line breaks are on.
  std::string GetStatusText(bool show) const;
  // The line-break note while the shown text has the breaks.
  std::string GetViewStatus() const override { return m_breakTerminator >= 0 ? GetStatusText(true) : std::string(); }
  bool HasLineBreaks() const { return m_lineBreaks; }
  void ToggleLineBreaks();
  bool IsFreeFormEditing() const override { return m_freeForm; }
  // Starts free-form editing, or ends it by parsing the edited text into the document.
  void OnFreeFormEdit();
  bool ToggleFreeFormEdit() override {
    OnFreeFormEdit();
    return true;
  }
  // Ends a free-form edit before the document is saved, as the user's own end of the edit
  // would (same questions); true when there is no edit or its text became the model.
  bool EndFreeFormForSave() override;
  // Where the view's questions go (tests); none: the document's reporter.
  void SetPrompter(DocReporter prompter) { m_prompter = std::move(prompter); }
  // The control's whole text as bytes.
  std::string GetTextBytes() const;

  // ---- printing: the text through the print program ----
  bool CanPrint() const override { return GetLength() > 0; }
  void Print(bool preview, bool prompt) override;

  // ---- search ----
  SearchTargetType GetSearchType() const override { return SearchTargetType::RichEdit; }
  std::vector<std::string> GetResultColumns() const override;
  std::unique_ptr<ISearchRun> StartSearch(const CTextMatcher& matcher) override;
  bool ShowSearchResult(const SearchResultRow& row) override;

 private:
  // Parses the bytes into the document through a temporary file: 1 clean, 0 with messages,
  // -1 when the parse failed.
  int ParseBytes(const std::string& bytes);
  void SetFreeForm(bool on);  // the view's flag and the document's together
  void EndFreeForm();
  void TakeFocusBack();
  bool FinishFreeForm();  // parses the edited text back; true when it was taken
  DocAnswer Ask(const DocPrompt& prompt);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnUpdateMenu(wxUpdateUIEvent& event);

  IViewFrame* m_frame;
  bool m_lineBreaks = false;
  int m_breakTerminator = -1;  // the terminator the shown text breaks after; -1: none
  bool m_freeForm = false;
  std::string m_savedText;  // the bytes when free-form editing began
  DocReporter m_prompter;
};

}  // namespace tarn::ui
