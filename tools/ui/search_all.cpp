/*
 * Searches whichever window is the current target and lists the hits in a pane. SetTarget names
 * the target and sets up the columns; Search runs the first slice on the UI thread and gives the
 * rest to a worker, whose hits pass through the locked Hits buffer to a timer that moves them into
 * m_rows. The virtual result list draws straight from m_rows, which only the UI thread touches. A
 * search that got as far as its target finishes in EndSearch, which joins the worker before
 * releasing the run it uses. Selecting a row leads back to the place in the target.
 */
#include "tools/ui/search_all.h"

#include <algorithm>
#include <mutex>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "common/quiet.h"
#include "document/command_ids.h"
#include "common/ui/wx_text.h"
#include "common/string_util.h"
#include "common/ui/popup_menu.h"
#include "common/ui/small_controls.h"
#include "tools/tool_texts.h"
#include "tools/ui/window_search.h"
#include "views/ui/content_view.h"

namespace tarn::ui {

namespace {

// How often, in milliseconds, the timer collects the worker's hits.
constexpr int kStepMs = 15;
using namespace tooltext;

// Gives -1 when nothing is selected, which ends the loops that go on with NextSelected.
long FirstSelected(const wxListCtrl& list) { return list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
long NextSelected(const wxListCtrl& list, long after) {
  return list.GetNextItem(after, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

}  // namespace

// ---- the worker's hits and the input that stops it -----------------------------------------------

// What the worker found and the window has not listed yet.
struct CSearchAll::Hits {
  // Guards rows, which the worker fills while the UI thread empties it.
  std::mutex mutex;
  std::vector<SearchResultRow> rows;

  // Moves the rows out of the slice, so the caller must not use its contents afterwards. An empty
  // slice returns without taking the lock.
  void Add(std::vector<SearchResultRow>& found) {
    if (found.empty()) return;
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& row : found) rows.push_back(std::move(row));
  }
  std::vector<SearchResultRow> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    // Leaves an empty vector behind, so each hit is handed over once and the lock is held only for
    // the exchange.
    return std::exchange(rows, {});
  }
};

// Sees every event before it is handled: a key, a click, a command or a window closing outside
// the pane stops a search that reads the document's model, so nothing changes the model under
// the worker. (Painting, sizing, timers and the pane's own controls go on.)
class CSearchAll::CInputStop : public wxEventFilter {
 public:
  // wxWidgets keeps a plain pointer to the filter, so it is registered for exactly the object's
  // lifetime.
  explicit CInputStop(CSearchAll& pane) : m_pane(pane) { wxEvtHandler::AddFilter(this); }
  ~CInputStop() override { wxEvtHandler::RemoveFilter(this); }

  // StopSearch waits for the worker, so by the time the event goes on to its handler the model has
  // no reader left. Event_Skip lets normal handling continue either way. A search that does not
  // read the document is left running.
  int FilterEvent(wxEvent& event) override {
    if (m_pane.m_run && m_pane.m_run->ReadsDocument() && IsUserAction(event.GetEventType()) &&
        !InsidePane(event.GetEventObject()))
      m_pane.StopSearch();
    return Event_Skip;
  }

 private:
  // wxWidgets assigns event types at run time, so they are compared one by one and cannot be
  // switch labels.
  static bool IsUserAction(wxEventType type) {
    return type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN ||
           type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_DCLICK ||
           type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_DCLICK || type == wxEVT_MENU ||
           type == wxEVT_CONTEXT_MENU || type == wxEVT_CLOSE_WINDOW;
  }
  // Climbs from the event's window through its parents. A null object or one that is no window,
  // such as a menu, counts as outside and so stops the search.
  bool InsidePane(wxObject* object) const {
    for (auto* w = wxDynamicCast(object, wxWindow); w; w = w->GetParent())
      if (w == &m_pane) return true;
    return false;
  }

  CSearchAll& m_pane;
};

// ---- result list ------------------------------------------------------------------------------

CSearchAll::CResultList::CResultList(wxWindow* parent, const std::vector<SearchResultRow>* rows)
    : COurList(parent, wxID_ANY,
               wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxBORDER_SUNKEN),
      m_rows(rows) {
  SetOptions(0, false, true, false, false, false);
}

// The virtual list asks for text while it paints. The checks matter because its item count can
// briefly differ from m_rows: SetColumns sets a count of 1 with no rows present, and a row may
// have fewer cells than there are columns.
wxString CSearchAll::CResultList::OnGetItemText(long item, long column) const {
  if (item < 0 || item >= static_cast<long>(m_rows->size())) return wxString();
  const auto& cells = (*m_rows)[static_cast<size_t>(item)].cells;
  return column >= 0 && column < static_cast<long>(cells.size()) ? ToWx(cells[static_cast<size_t>(column)])
                                                                   : wxString();
}

int CSearchAll::CResultList::OnGetItemImage(long item) const {
  if (item < 0 || item >= static_cast<long>(m_rows->size())) return -1;
  return (*m_rows)[static_cast<size_t>(item)].image;
}

// ---- creation and layout ------------------------------------------------------------------------

CSearchAll::CSearchAll() = default;

CSearchAll::~CSearchAll() {
  // The timer goes first so that no tick looks at a job being destroyed. The job goes before the
  // other members because its worker uses m_run through a raw pointer.
  m_timer.Stop();
  m_job.reset();  // cancels the worker and waits for it
}

// The constructor makes no window; this does, and nothing is bound when it returns false. The
// controls must exist before the events are bound to them.
bool CSearchAll::Create(wxWindow* parent, ISearchHost* host) {
  m_host = host;
  if (!CreatePane(parent, kSearchFindPaneId)) return false;
  CreateControls();
  m_timer.SetOwner(this);
  m_inputStop = std::make_unique<CInputStop>(*this);
  Bind(wxEVT_TIMER, &CSearchAll::OnTimer, this);
  Bind(wxEVT_SIZE, &CSearchAll::OnSize, this);
  Bind(wxEVT_BUTTON, &CSearchAll::OnFind, this, kSearchFind);
  Bind(wxEVT_BUTTON, &CSearchAll::OnHide, this, kSearchHide);
  Bind(wxEVT_MENU, &CSearchAll::OnCopy, this, ID_EDIT_COPY);
  Bind(wxEVT_MENU, &CSearchAll::OnProperties, this, kSearchProperties);
  Bind(wxEVT_SET_FOCUS, &CSearchAll::OnFocus, this);
  m_combo->Bind(wxEVT_TEXT_ENTER, &CSearchAll::OnComboEnter, this);
  m_results->Bind(wxEVT_LIST_ITEM_SELECTED, &CSearchAll::OnResultSelected, this);
  m_results->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CSearchAll::OnResultActivated, this);
  m_results->Bind(wxEVT_CONTEXT_MENU, &CSearchAll::OnResultMenu, this);
  AskListMenuOncePerClick(m_results);
  DoLayout();
  return true;
}

void CSearchAll::CreateControls() {
  m_label = new wxStaticText(this, kSearchTargetLabel, kFindInNone);
  m_combo = new wxComboBox(this, kSearchCombo, wxString(), wxDefaultPosition, wxSize(200, -1),
                          wxArrayString(), wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  m_options = new wxStaticText(this, kSearchOptions, kFindOptions);
  // The program's own check boxes: drawn in the chosen theme's colours.
  m_wholeWord = new COurCheckbox(this, kSearchWholeWord, kMatchWholeWord);
  m_matchCase = new COurCheckbox(this, kSearchMatchCase, kMatchCase);
  m_find = new wxButton(this, kSearchFind, kFindButton, wxDefaultPosition, wxSize(70, -1));
  // The range is 100, so the progress values passed to the gauge are read as percentages.
  m_progress = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(100, 12));
  m_progress->Hide();
  // The list keeps this pointer and copies no rows, so a change in m_rows shows only after
  // SetItemCount or a refresh.
  m_results = new CResultList(this, &m_rows);
  m_hide = new wxBitmapButton(this, kSearchHide,
                             wxArtProvider::GetBitmap(wxART_CLOSE, wxART_BUTTON, wxSize(16, 15)),
                             wxDefaultPosition, wxSize(16, 15), wxBORDER_NONE);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_label, m_combo, m_options, m_wholeWord, m_matchCase, m_find, m_results})
    w->SetFont(GetFont());
}

// Picks one of three arrangements by client width: above 750 one row of controls over the results,
// up to 530 a column beside them, and between the two a fixed block of two rows above them.
// Heights come from the controls' best sizes with a minimum, so larger fonts still fit.
void CSearchAll::DoLayout() {
  if (!m_results) return;
  const wxSize size = GetClientSize();
  const int cx = size.x;
  const int comboHeight = std::max(20, m_combo->GetBestSize().y);
  const int buttonHeight = std::max(20, m_find->GetBestSize().y);
  const int check = std::max(15, m_matchCase->GetBestSize().y);
  int listTop = 0;
  if (cx > 750) {
    // One row of controls, the results below.
    int x = 5;
    const int y = 5;
    const int row = std::max(comboHeight, buttonHeight);
    const wxSize label = m_label->GetBestSize();
    // Centred in the row: with a row of 26 and a label 16 high, the label starts 5 below y. Its
    // width is at least 120, and x moves on by the same amount.
    m_label->SetSize(x, y + (row - label.y) / 2, std::max(120, label.x), label.y);
    x += std::max(120, label.x) + 5;
    m_combo->SetSize(x, y, 200, comboHeight);
    x += 205;
    m_find->SetSize(x, y, 70, buttonHeight);
    x += 80;
    const wxSize options = m_options->GetBestSize();
    m_options->SetSize(x, y + (row - options.y) / 2, options.x, options.y);
    x += options.x + 5;
    m_wholeWord->SetSize(x, y + (row - check) / 2, 150, check);
    x += 155;
    m_matchCase->SetSize(x, y + (row - check) / 2, 110, check);
    x += 115;
    // Takes the room that is left, up to 150, after keeping 30 for the hide button. At x = 700 and
    // cx = 800 that is 70; a negative rest becomes 0.
    m_progress->SetSize(x, y + (row - 12) / 2, std::max(0, std::min(150, cx - x - 30)), 12);
    listTop = y + row + 5;
  } else if (cx <= 530) {
    // A column of half the width (at most 90) beside the results. The target label keeps its
    // whole text ("Find in Segment List" is wider than the column): the results move aside.
    const int column = std::min(cx / 2, 90);
    const wxSize label = m_label->GetBestSize();
    const int labelWidth = std::max(column, label.x);
    int y = 5;
    m_label->SetSize(5, y, labelWidth, std::max(14, label.y));
    y += std::max(18, label.y + 4);
    // The search box keeps its 200 pixels (a typed value shows whole), the pane allowing.
    const int comboWidth = std::min(200, std::max(column, cx - 10));
    m_combo->SetSize(5, y, comboWidth, comboHeight);
    y += comboHeight + 4;
    const wxSize options = m_options->GetBestSize();
    m_options->SetSize(5, y, std::max(column, options.x), options.y);
    y += options.y + 4;
    m_wholeWord->SetSize(5, y, column + 60, check);
    y += check + 2;
    m_matchCase->SetSize(5, y, column + 60, check);
    y += check + 2;
    m_find->SetSize(5, y, 90, buttonHeight);
    y += buttonHeight + 4;
    m_progress->SetSize(5, y, column, 12);
    // The results beside the column, and the hide button beside the results, over neither.
    const int resultsLeft = std::max({column + 65, labelWidth + 10, comboWidth + 15});
    // Room for the button (16), its right margin (7) and a gap (4). At cx = 400 with a label 130
    // wide, the results start at max(155, 140, 215) = 215 and are 400 - 215 - 27 = 158 wide. They
    // end at 373, and the button starts at 377.
    const int hideRoom = 16 + 7 + 4;
    m_results->SetSize(resultsLeft, 5, std::max(0, cx - resultsLeft - hideRoom), std::max(0, size.y - 10));
    m_hide->SetSize(cx - 16 - 7, 7, 16, 15);
    SetColumnWidths();
    // The results and the hide button are already placed; the shared code below would move the
    // list under the controls.
    return;
  } else {
    m_label->SetSize(10, 6, 200, 14);
    m_combo->SetSize(10, 27, 250, comboHeight);
    m_find->SetSize(270, 27, 70, buttonHeight);
    m_options->SetSize(360, 6, 50, 14);
    m_wholeWord->SetSize(405, 3, 150, check);
    m_matchCase->SetSize(405, 27, 150, check);
    m_progress->SetSize(270, 27 + buttonHeight + 2, 70, 8);
    // Leaves room for the gauge. With controls 24 high the gauge ends at 27 + 24 + 2 + 8 = 61 and
    // the results start at 63.
    listTop = 27 + std::max(comboHeight, buttonHeight) + 12;
  }
  m_results->SetSize(5, listTop, std::max(0, cx - 10), std::max(0, size.y - listTop - 5));
  m_hide->SetSize(cx - 16 - 7, 7, 16, 15);
  // Kept on top because it can overlap a control: at cx = 540 it starts at 517, while the
  // whole-word box reaches to 555.
  m_hide->Raise();
  SetColumnWidths();
}

void CSearchAll::OnSize(wxSizeEvent& event) {
  DoLayout();
  event.Skip();
}

void CSearchAll::SetColumnWidths() {
  const int columns = m_results->GetColumnCount();
  if (columns == 0) return;
  // The widths depend on the list's client width, so each layout and each change of columns
  // computes them again.
  const std::vector<int> widths = ResultColumnWidths(m_targetKind, columns, m_results->GetClientSize().x);
  for (int c = 0; c < columns && c < static_cast<int>(widths.size()); ++c) m_results->SetColumnWidth(c, widths[c]);
}

void CSearchAll::SetColumns(const std::vector<std::string>& titles) {
  // The control keeps one line for the rows of a virtual list, made for the columns there were
  // then, and drops it only when items are deleted from a list that has some: a line kept over a
  // change of columns lacks the new ones, and drawing the rows fails the toolkit's checks.
  m_results->SetItemCount(1);
  m_results->DeleteAllItems();
  m_results->DeleteAllColumns();
  // Remembered so that Search can tell whether its target needs other columns.
  m_columns = titles;
  // The "Nr" column starts with no width but still exists, because a column's number is also its
  // cell's index in a row.
  for (size_t i = 0; i < titles.size(); ++i)
    m_results->InsertColumn(static_cast<long>(i), ToWx(titles[i]), wxLIST_FORMAT_LEFT, titles[i] == "Nr" ? 0 : 100);
  SetColumnWidths();
}

std::vector<std::string> CSearchAll::GetResultColumns() const { return m_columns; }

void CSearchAll::EnableControls(bool enable) {
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_combo, m_find, m_wholeWord, m_matchCase}) w->Enable(enable);
}

// ---- targets ------------------------------------------------------------------------------------

ISearchTarget* CSearchAll::ResolveTarget(wxWindow* window, std::unique_ptr<ISearchTarget>& holder) const {
  // The result belongs either to the window itself or to the holder, so it is valid only while
  // that one lives. Null means that the window cannot be searched. A window that is itself a
  // target wins over an adapter made for it.
  holder.reset();
  if (!window) return nullptr;
  if (auto* target = dynamic_cast<ISearchTarget*>(window)) return target;
  // A content view that cannot be searched (the HTML and XML views).
  if (dynamic_cast<CContentView*>(window)) return nullptr;
  holder = MakeWindowSearchTarget(window);
  return holder.get();
}

// Also refreshes m_locationName, which Search puts into its message when the window cannot be
// searched.
wxWindow* CSearchAll::TargetWindow() {
  if (!m_host || m_targetKind == kSearchNone) return nullptr;
  m_locationName = m_host->GetLocationName(m_targetKind);
  return m_host->GetLocationWindow(m_targetKind);
}

bool CSearchAll::SetTarget(int kind, wxWindow* window, bool follow) {
  if (!m_host) return false;
  // Find in the tree searches the content view beside it.
  if (kind == kSearchTree) {
    kind = kSearchContentView;
    window = m_host->GetLocationWindow(kSearchContentView);
  }
  // Either argument may be missing: a kind finds its window, and a window given with kSearchNone
  // finds its kind. If one still lacks the other, the target is refused below.
  if (!window) window = m_host->GetLocationWindow(kind);
  else if (kind == kSearchNone) kind = m_host->GetLocationKind(window);
  m_locationName.clear();
  if (!window || kind == kSearchNone) return false;
  NameTarget(kind);
  m_combo->SetFocus();
  // The last search text is kept per window, so returning to a window brings its own text back.
  const auto it = m_remembered.find(window);
  const std::string text = it == m_remembered.end() ? std::string() : it->second;
  m_combo->SetValue(ToWx(text));
  m_combo->SelectAll();
  // When the pane merely follows the view, it does not open itself for a window that has no
  // earlier search. By then the label and the text have already been changed.
  if (text.empty() && follow && !m_host->IsFindPaneVisible()) return false;
  // Stopping comes before clearing because EndSearch adds the last hits, or the line for no
  // results, to m_rows.
  StopSearch();
  m_rows.clear();
  std::unique_ptr<ISearchTarget> holder;
  ISearchTarget* target = ResolveTarget(window, holder);
  const SearchTargetType type = target ? target->GetSearchType() : SearchTargetType::None;
  SetColumns(target ? target->GetResultColumns() : std::vector<std::string>{});
  // The old images go first so that a target without any shows none. SetImageList does not take
  // ownership; the list stays with the window it came from.
  m_results->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
  if (type == SearchTargetType::Tree || type == SearchTargetType::List)
    m_results->SetImageList(WindowImageList(window), wxIMAGE_LIST_SMALL);
  EnableControls(type != SearchTargetType::None);
  m_host->ShowFindPane();
  Refresh();
  return true;
}

void CSearchAll::NameTarget(int kind) {
  m_locationName = m_host->GetLocationName(kind);
  m_targetKind = kind;
  m_label->SetLabel(ToWx(kFindIn + m_locationName));
  // The label's width depends on the name, and in two of the three layouts other controls are
  // placed after it.
  DoLayout();
}

void CSearchAll::NameActiveView() {
  // A search in the transactions keeps its name when the view changes.
  if (!m_host || m_targetKind == kSearchTransactions || !m_host->GetLocationWindow(kSearchContentView)) return;
  NameTarget(kSearchContentView);
}

void CSearchAll::FollowActiveView(wxWindow* view) {
  if (!m_host) return;
  // A given view is made the target even when the pane is hidden. Without one, the content view in
  // front is followed, and only while the pane is on screen.
  if (view) {
    if (SetTarget(kSearchContentView, view, false)) Search();
    return;
  }
  wxWindow* current = m_host->GetLocationWindow(kSearchContentView);
  if (!current) return;
  if (!IsShownOnScreen()) {
    // Hidden (or behind another pane's tab): the label names the view in front all the same,
    // and the pane searches it once it is shown.
    NameTarget(kSearchContentView);
    return;
  }
  if (SetTarget(kSearchContentView, current, true)) Search();
}

// ---- searching ----------------------------------------------------------------------------------

bool CSearchAll::Search() {
  // Works on the trimmed text. False means that nothing was started for lack of text or window;
  // true also covers a target that cannot be searched and a search that ended at once.
  const std::string text = TrimSearchText(FromWx(m_combo->GetValue()));
  if (text.empty()) return false;
  wxBusyCursor wait;
  // Ends a running search before the rows are cleared; otherwise its last hits would land in the
  // new list.
  StopSearch();
  m_rows.clear();
  m_results->SetItemCount(0);
  wxWindow* window = TargetWindow();
  if (!window) return false;
  // The holder is a member here, not a local, so that the target lasts as long as the run started
  // from it.
  ISearchTarget* target = ResolveTarget(window, m_runHolder);
  const SearchTargetType type = target ? target->GetSearchType() : SearchTargetType::None;
  if (type == SearchTargetType::None) {
    if (!GetQuietFlag())
      wxMessageBox(ToWx(kNotSupportedBefore + m_locationName + kNotSupportedAfter), "Find",
                   wxOK, this);
    m_runHolder.reset();
    // No run exists, so the window and the text are set by hand: EndSearch remembers them and adds
    // the line for no results.
    m_runWindow = window;
    m_runText = FromWx(m_combo->GetValue());
    EndSearch();
    return true;
  }
  // The list has the target's columns, also when the target was named while the pane was hidden.
  if (target->GetResultColumns() != m_columns) SetColumns(target->GetResultColumns());
  // The combo's list is the saved searches, newest first.
  const std::vector<std::string> saved = SaveSearchText(text);
  // The text is set again after the list is rebuilt, now in its trimmed form.
  m_combo->Clear();
  for (const auto& s : saved) m_combo->Append(ToWx(s));
  m_combo->SetValue(ToWx(text));
  m_runText = FromWx(m_combo->GetValue());
  m_runWindow = window;
  m_run = target->StartSearch(CTextMatcher(text, {m_matchCase->GetValue(), m_wholeWord->GetValue()}));
  if (!m_run) {
    EndSearch();
    return true;
  }
  // The first slice here, so that its hits show at once; the rest on a worker.
  std::vector<SearchResultRow> first;
  // No worker exists yet, so this call needs no lock. Once StartWorker has run, only the worker
  // steps the run.
  const bool done = m_run->Step(first);
  AddHits(first);
  if (done) {
    EndSearch();
    return true;
  }
  // Read before the worker starts; later progress comes from the job, not from the run.
  m_progress->SetValue(m_run->GetProgress());
  StartWorker();
  m_progress->Show();
  m_find->SetLabel(kStopButton);
  m_timer.Start(kStepMs);
  return true;
}

// The worker gets the run as a raw pointer, so m_run may be reset only after the job has ended,
// which EndSearch sees to. The hits are shared, so the buffer lives as long as either side holds
// it.
void CSearchAll::StartWorker() {
  m_hits = std::make_shared<Hits>();
  m_job = std::make_unique<CBackgroundJob>(
      [run = m_run.get(), hits = m_hits](const JobProgress& progress, const std::atomic<bool>& cancel) {
        // Cancel is looked at between slices, so stopping waits for at most the slice in progress.
        for (bool done = false; !done && !cancel.load();) {
          std::vector<SearchResultRow> slice;
          done = run->Step(slice);
          hits->Add(slice);
          progress(run->GetProgress());
        }
      });
}

void CSearchAll::AddHits(std::vector<SearchResultRow>& hits) {
  for (auto& row : hits) m_rows.push_back(std::move(row));
  // The count is raised before the selection because SelectResult refuses a row beyond it.
  m_results->SetItemCount(static_cast<long>(m_rows.size()));
  if (m_selectFirst && !m_rows.empty()) {
    // Cleared before selecting, so that only the first hit of a search is jumped to and later
    // slices leave the user's selection alone.
    m_selectFirst = false;
    SelectResult(0);
  }
}

// Lists what the worker found since the last look; ends the search once the worker is done.
void CSearchAll::TakeHits() {
  if (!m_job) return;
  const bool done = m_job->IsDone();  // read first: every hit of a finished worker is in m_hits
  std::vector<SearchResultRow> hits = m_hits->Take();
  AddHits(hits);
  if (done) EndSearch();
  else m_progress->SetValue(m_job->GetProgress());
}

void CSearchAll::OnTimer(wxTimerEvent&) {
  // The target went away (another document, another view): its hits would point nowhere.
  if (!m_host || m_host->GetLocationWindow(m_targetKind) != m_runWindow) {
    // Stopping still keeps the hits found so far in the list.
    StopSearch();
    return;
  }
  TakeHits();
}

// The common end of a search, whether it finished, was stopped or never had a run. The order
// matters: cancel, wait, take the last hits, drop the job, and only then release the run the
// worker was using.
void CSearchAll::EndSearch() {
  m_timer.Stop();
  if (m_job) {
    m_job->Cancel();
    m_job->Wait();
    std::vector<SearchResultRow> hits = m_hits->Take();  // found before it stopped
    AddHits(hits);
    m_job.reset();
    m_hits.reset();
  }
  m_run.reset();
  m_progress->Hide();
  m_find->SetLabel(kFindButton);
  SetColumnWidths();
  if (m_rows.empty()) {
    SearchResultRow none;
    // A single column gets the message itself; with more columns the first cell stays empty and
    // the message goes into the second.
    none.cells = m_results->GetColumnCount() == 1 ? std::vector<std::string>{kNoResults}
                                                 : std::vector<std::string>{"", kNoResults};
    m_rows.push_back(std::move(none));
  }
  m_results->SetItemCount(static_cast<long>(m_rows.size()));
  m_results->Refresh();
  if (m_runWindow) m_remembered[m_runWindow] = m_runText;
  // Otherwise a Find without hits would leave the flag set, and a later search that only follows
  // the view would jump to its first hit.
  m_selectFirst = false;
}

void CSearchAll::StopSearch() {
  // Without a run there is nothing to end, so callers need not check first.
  if (!m_run) return;
  EndSearch();
}

void CSearchAll::FinishSearch() {
  if (!m_job) return;
  // Blocks until the worker has gone through everything, without cancelling it. TakeHits then sees
  // the job done and ends the search.
  m_job->Wait();
  TakeHits();
}

// ---- results ------------------------------------------------------------------------------------

void CSearchAll::SelectResult(int row) {
  if (row < 0 || row >= m_results->GetItemCount()) return;
  // The old selection is cleared first, so that one row remains and NavigateToSelection, which
  // reads the first selected row, finds the new one.
  for (long i = FirstSelected(*m_results); i >= 0; i = NextSelected(*m_results, i))
    m_results->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  m_results->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_results->EnsureVisible(row);
  NavigateToSelection();
}

void CSearchAll::NavigateToSelection() {
  const long sel = FirstSelected(*m_results);
  if (sel < 0 || sel >= static_cast<long>(m_rows.size())) return;
  const SearchResultRow& row = m_rows[static_cast<size_t>(sel)];
  // A row with data -1 points to no place in the target.
  if (row.data == -1) return;
  wxWindow* window = TargetWindow();
  if (!window) return;
  // Target kinds from 100 up are panes and are brought into view before the hit is shown in them.
  if (m_targetKind >= 100) m_host->ShowPane(m_targetKind);
  std::unique_ptr<ISearchTarget> holder;
  if (ISearchTarget* target = ResolveTarget(window, holder)) target->ShowSearchResult(row);
  // Takes the focus back in case showing the hit moved it, so that the arrow keys go on through
  // the results.
  m_results->SetFocus();
}

std::string CSearchAll::GetCopyText() const {
  std::string text;
  for (long i = FirstSelected(*m_results); i >= 0; i = NextSelected(*m_results, i)) {
    if (i >= static_cast<long>(m_rows.size())) break;
    // The line break goes between rows, so the text does not end with one.
    if (!text.empty()) text += '\n';
    text += ResultCopyLine(m_rows[static_cast<size_t>(i)].cells);
  }
  return text;
}

void CSearchAll::OnFind(wxCommandEvent&) {
  // The same button serves as Stop while a search runs, and Enter in the search box follows this
  // path too.
  if (IsSearching()) {
    StopSearch();
    return;
  }
  // Set before Search because the first slice is listed inside it; if nothing starts, the flag is
  // taken back.
  m_selectFirst = true;
  if (!Search()) m_selectFirst = false;
  m_results->Refresh();
}

void CSearchAll::OnComboEnter(wxCommandEvent& event) {
  OnFind(event);
  m_results->SetFocus();
}

void CSearchAll::OnHide(wxCommandEvent&) {
  if (COurControlBar* bar = GetBar()) bar->ShowBar(false);
}

void CSearchAll::OnCopy(wxCommandEvent&) { CopyTextToClipboard(GetCopyText()); }

void CSearchAll::OnResultSelected(wxListEvent& event) {
  NavigateToSelection();
  event.Skip();
}

void CSearchAll::OnResultActivated(wxListEvent&) {
  // A double click or Enter on a result goes the same way as the menu command.
  wxCommandEvent cmd(wxEVT_MENU, kSearchProperties);
  OnProperties(cmd);
}

// The hit is selected in the target first, since the properties asked for are those of the
// target's current item.
void CSearchAll::OnProperties(wxCommandEvent&) {
  NavigateToSelection();
  wxWindow* window = TargetWindow();
  if (!window) return;
  if (auto* pane = dynamic_cast<COurControlBarClient*>(window)) {
    pane->GetPropertiesItem(true);
    return;
  }
  wxCommandEvent cmd(wxEVT_MENU, ID_FILE_PROPERTIES);
  // The command is queued and runs once this handler has returned.
  window->GetEventHandler()->AddPendingEvent(cmd);
}

void CSearchAll::OnResultMenu(wxContextMenuEvent& event) {
  const wxPoint at = ListContextMenuPoint(m_results, event);
  const int selected = m_results->GetSelectedItemCount();
  wxMenu menu;
  menu.Append(ID_EDIT_COPY, kResultCopyMenu);
  menu.Enable(ID_EDIT_COPY, selected > 0);
  std::unique_ptr<ISearchTarget> holder;
  wxWindow* window = TargetWindow();
  ISearchTarget* target = ResolveTarget(window, holder);
  const SearchTargetType type = target ? target->GetSearchType() : SearchTargetType::None;
  if (type == SearchTargetType::Transactions || type == SearchTargetType::SegmentList) {
    menu.AppendSeparator();
    menu.Append(kSearchProperties, kResultPropertiesMenu);
    menu.Enable(kSearchProperties, selected == 1);
  } else if (m_targetKind >= 100) {
    // The pane has to show the hit before it is asked, because its menu text depends on the
    // current item. An empty text means that it offers no properties.
    NavigateToSelection();
    auto* pane = dynamic_cast<COurControlBarClient*>(window);
    const std::string item = pane ? pane->GetPropertiesItem(false) : std::string();
    if (!item.empty()) {
      menu.AppendSeparator();
      menu.Append(kSearchProperties, ToWx(item));
      menu.Enable(kSearchProperties, selected == 1);
    }
  }
  // The menu is local: PopupMenu returns only after it has closed. The chosen command rises from
  // the list to the handlers bound on this pane.
  m_results->PopupMenu(&menu, at);
}

void CSearchAll::OnFocus(wxFocusEvent& event) {
  // The pane passes its focus on to the search text.
  if (m_combo) m_combo->SetFocus();
  event.Skip();
}

}  // namespace tarn::ui
