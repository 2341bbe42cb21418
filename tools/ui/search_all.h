#pragma once
// The Find pane: searches one window of the program (its target: the content view beside the
// tree, the document's transactions, or a pane) for a text and lists the hits; selecting a
// hit shows it in the target. Texts searched for are kept as saved searches, and the last
// text searched in each target window is remembered. A long search (the transactions of a
// large file) runs on a worker (a CBackgroundJob) with a progress bar, its hits handed to the
// list in batches; the Find button stops it. A search over the document's model is stopped by
// the user's next key, click or command outside the pane, before it is handled: whatever
// changes the model starts from one of those.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/timer.h>

#include "common/background_job.h"
#include "common/ui/control_bar.h"
#include "common/ui/our_list.h"
#include "tools/search_target.h"

class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxGauge;
class wxStaticText;

namespace tarn {
class COurCheckbox;
}

namespace tarn::ui {

// What the pane needs of the main frame: its location kinds, names and windows, and showing
// panes.
class ISearchHost {
 public:
  virtual ~ISearchHost() = default;
  virtual int GetLocationKind(const wxWindow* window) const = 0;
  virtual std::string GetLocationName(int kind) const = 0;
  virtual wxWindow* GetLocationWindow(int kind) const = 0;
  // Shows the Find pane's bar (and brings its tab to the front).
  virtual void ShowFindPane() = 0;
  virtual bool IsFindPaneVisible() const = 0;
  // Shows the pane of a location kind of 100 or above.
  virtual void ShowPane(int id) = 0;
};

// Control ids of the pane.
enum SearchPaneId : int {
  kSearchTargetLabel = 104,
  kSearchCombo = 105,
  kSearchOptions = 106,
  kSearchMatchCase = 107,
  kSearchWholeWord = 108,
  kSearchFind = 109,
  kSearchHide = 138,
  kSearchProperties = 124,
  kSearchFindPaneId = 130,
};

class CSearchAll : public COurControlBarClient {
 public:
  // The result list: a virtual report list over the pane's result rows.
  class CResultList : public COurList {
   public:
    CResultList(wxWindow* parent, const std::vector<SearchResultRow>* rows);

   protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;

   private:
    const std::vector<SearchResultRow>* m_rows;
  };

  CSearchAll();
  ~CSearchAll() override;
  bool Create(wxWindow* parent, ISearchHost* host);

  // Points the pane at a target (kind 1 is taken as the content view); true when it was set
  // up for it.
  bool SetTarget(int kind, wxWindow* window, bool follow);
  int GetTargetKind() const { return m_targetKind; }
  const std::string& GetLocationName() const { return m_locationName; }
  // Searches the target for the combo's text; false when the text is empty. The first slice's
  // hits are listed at once; a long search goes on on a worker: IsSearching, and
  // FinishSearch to wait for it.
  bool Search();
  bool IsSearching() const { return m_run != nullptr; }
  // Stops a running search; the hits found so far stay listed.
  void StopSearch();
  void FinishSearch();
  // Retargets the pane when the active document or view changes. A pane not on the screen only
  // names its new target (the search runs when it is shown).
  void FollowActiveView(wxWindow* view);
  // Names the content view in front in the label (nothing else: no search, the keys stay),
  // unless the pane searches the transactions.
  void NameActiveView();

  // Selects a result row and shows its hit in the target.
  void SelectResult(int row);
  void NavigateToSelection();
  // The selected result rows as the Copy command puts them on the clipboard.
  std::string GetCopyText() const;

  wxComboBox* GetCombo() const { return m_combo; }
  COurCheckbox* GetMatchCase() const { return m_matchCase; }
  COurCheckbox* GetWholeWord() const { return m_wholeWord; }
  wxButton* GetFindButton() const { return m_find; }
  wxGauge* GetProgress() const { return m_progress; }
  CResultList* GetResultList() const { return m_results; }
  const std::vector<SearchResultRow>& GetResults() const { return m_rows; }
  std::vector<std::string> GetResultColumns() const;

 private:
  void CreateControls();
  void DoLayout();
  void SetColumnWidths();
  void SetColumns(const std::vector<std::string>& titles);
  void EnableControls(bool enable);
  void EndSearch();
  void AddHits(std::vector<SearchResultRow>& hits);
  void TakeHits();
  void StartWorker();
  ISearchTarget* ResolveTarget(wxWindow* window, std::unique_ptr<ISearchTarget>& holder) const;
  wxWindow* TargetWindow();

  void OnFind(wxCommandEvent& event);
  void OnHide(wxCommandEvent& event);
  void OnCopy(wxCommandEvent& event);
  void OnProperties(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnResultSelected(wxListEvent& event);
  void OnResultActivated(wxListEvent& event);
  void OnResultMenu(wxContextMenuEvent& event);
  void OnComboEnter(wxCommandEvent& event);
  void OnFocus(wxFocusEvent& event);

  // Takes `kind` as the target and names it in the label, nothing else.
  void NameTarget(int kind);

  ISearchHost* m_host = nullptr;
  int m_targetKind = kSearchNone;
  std::string m_locationName = "None";
  std::map<const wxWindow*, std::string> m_remembered;
  std::vector<std::string> m_columns;
  std::vector<SearchResultRow> m_rows;

  wxStaticText* m_label = nullptr;
  wxComboBox* m_combo = nullptr;
  wxStaticText* m_options = nullptr;
  COurCheckbox* m_wholeWord = nullptr;
  COurCheckbox* m_matchCase = nullptr;
  wxButton* m_find = nullptr;
  wxGauge* m_progress = nullptr;
  CResultList* m_results = nullptr;
  wxBitmapButton* m_hide = nullptr;

  // The running search: stepped by m_job on its worker, which puts its hits in m_hits for the
  // timer to list.
  struct Hits;
  class CInputStop;
  std::unique_ptr<ISearchRun> m_run;
  std::shared_ptr<Hits> m_hits;
  std::unique_ptr<CBackgroundJob> m_job;
  std::unique_ptr<CInputStop> m_inputStop;
  std::unique_ptr<ISearchTarget> m_runHolder;
  std::string m_runText;
  const wxWindow* m_runWindow = nullptr;
  wxTimer m_timer;
  bool m_selectFirst = false;
};

}  // namespace tarn::ui
