#pragma once
// The one search interface of the document views and panes: the Find pane asks its target
// for the result columns, runs a search in slices on a worker (so a large file keeps the
// window responsive and the user can stop it) and asks the target to show a result.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/search.h"

namespace tarn {

// What kind of window a target is; decides the result columns and how a hit is shown.
enum class SearchTargetType {
  None,          // not searchable: the pane disables its controls
  Tree,          // "Context", "Result"
  List,          // "Name", "Data" (a list's rows)
  SegmentList,   // the Edit view: column 1 only
  Transactions,  // "Transaction", "Segment", "Data", "Nr"
  RichEdit,      // "Line"
  HexPane,       // "Position", "Line"
};

// One result row: its cells, its image in the target's image list (-1: none) and what the
// target needs to show it (-1: the row that reports no results).
struct SearchResultRow {
  std::vector<std::string> cells;
  int image = -1;
  std::intptr_t data = -1;
};

// A running search. Step looks at the next slice of candidates, appends what matched and
// answers true when the search is complete. After its start a run is stepped on a worker
// thread: it reads only what it holds, or the document's model, which nothing changes while
// it runs (ReadsDocument).
class ISearchRun {
 public:
  virtual ~ISearchRun() = default;
  virtual bool Step(std::vector<SearchResultRow>& hits) = 0;
  // Done so far, 0 to 100.
  virtual int GetProgress() const = 0;
  // True when the run reads the document's model (not a copy of its own): the user's next
  // action, which could change the model, stops the run first.
  virtual bool ReadsDocument() const { return false; }
};

// A search whose rows are all known at once (small targets: lists, trees).
class CFinishedSearchRun : public ISearchRun {
 public:
  explicit CFinishedSearchRun(std::vector<SearchResultRow> rows) : m_rows(std::move(rows)) {}
  bool Step(std::vector<SearchResultRow>& hits) override {
    for (auto& r : m_rows) hits.push_back(std::move(r));
    m_rows.clear();
    return true;
  }
  int GetProgress() const override { return 100; }

 private:
  std::vector<SearchResultRow> m_rows;
};

class ISearchTarget {
 public:
  virtual ~ISearchTarget() = default;
  virtual SearchTargetType GetSearchType() const = 0;
  // The result list's column titles.
  virtual std::vector<std::string> GetResultColumns() const = 0;
  // Starts a search for the matcher's text; null when the target cannot be searched.
  virtual std::unique_ptr<ISearchRun> StartSearch(const CTextMatcher& matcher) = 0;
  // Shows the hit of a result row (selects it); false when it is no longer there.
  virtual bool ShowSearchResult(const SearchResultRow& row) = 0;
};

// The column titles of each target type.
std::vector<std::string> SearchColumnsOf(SearchTargetType type);

}  // namespace tarn
