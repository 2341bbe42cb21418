#pragma once
// The Hex view: the document's bytes as a hex dump (offset and hex codes) beside a character
// pane with the same bytes as characters. The panes scroll together and a selection in one is
// shown in the other; the bytes per line follow the width of the hex pane. Printing lays the
// dump out again at 20 bytes a line.
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

class wxMenu;
#include <wx/stc/stc.h>

#include "tools/search_target.h"
#include "views/ui/content_view.h"

namespace tarn::ui {

class CHexView : public wxPanel, public CContentView, public ISearchTarget {
 public:
  CHexView(wxWindow* parent, CVeltraDoc* doc);

  wxWindow* GetWindow() override { return this; }
  void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) override;

  // Builds both panes from the document's bytes (rebuilt first when the model changed).
  void BuildDump();
  int GetBytesPerLine() const { return m_perLine; }
  wxStyledTextCtrl* GetCodePane() const { return m_code; }
  wxStyledTextCtrl* GetCharPane() const { return m_chars; }

  bool CanPrint() const override;
  // Copy takes the selection of the pane that has the focus (or was clicked last).
  bool CanCopyToClipboard() const override;
  void CopyToClipboard() override;
  // The context menu: Cut, Copy, Paste, Delete, Find, Select All (the dump is read-only, so
  // Cut, Paste and Delete stay disabled; Find goes to the window's Find pane).
  wxMenu* BuildContextMenu() const;
  void Print(bool preview, bool prompt) override;

  SearchTargetType GetSearchType() const override { return SearchTargetType::HexPane; }
  std::vector<std::string> GetResultColumns() const override;
  std::unique_ptr<ISearchRun> StartSearch(const CTextMatcher& matcher) override;
  bool ShowSearchResult(const SearchResultRow& row) override;

 private:
  void OnSize(wxSizeEvent& event);
  void OnPaneUpdate(wxStyledTextEvent& event);
  void OnWheel(wxMouseEvent& event);
  void Layout2();
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnUpdateMenu(wxUpdateUIEvent& event);
  wxStyledTextCtrl* ActivePane() const;

  wxStyledTextCtrl* m_code = nullptr;
  wxStyledTextCtrl* m_chars = nullptr;
  int m_perLine = 8;
  const std::string* m_shown = nullptr;  // the document's bytes the dump was made of
  wxStyledTextCtrl* m_menuPane = nullptr;  // the pane the context menu was opened over
  bool m_syncing = false;  // stops the panes' updates from feeding each other
  // The selection the last sync gave each pane: the pane reports it when it repaints, and that
  // report is not taken back to the other pane (it would narrow a selection to whole bytes).
  struct SyncedSelection {
    int start = -1, end = -1;
  };
  SyncedSelection m_codeSynced, m_charsSynced;
  int m_hitLength = 1;     // the length of the text last searched for
};

}  // namespace tarn::ui
