// tarnix-bench find FILE TEXT: the Find pane's search over every transaction of a file, run
// in the slices the window runs it in: when the first hit is known, the longest slice (how
// long the window waits at most) and the whole search.
// tarnix-bench rows FILE: the segment list of the file's largest transaction: filling the
// rows, the first screen of row texts, the first column of every row (what sizing the column
// reads) and the last screen (scrolling to the end).
#include <algorithm>
#include <cstdio>

#include "bench/bench.h"
#include "document/segment_rows.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "tools/transaction_search.h"

namespace {

using namespace tarn::bench;

bool Load(const char* path, CEDIFile& file) {
  const double start = NowSeconds();
  const EDIParseResult result = file.ParseFile(path);
  if (!file.GetFirstEnvelope()) {
    std::fprintf(stderr, "tarnix-bench: no interchange in '%s' (parse result %d)\n", path,
                 ParseResultNumber(result));
    return false;
  }
  std::printf("parse: %.3f s\n", NowSeconds() - start);
  return true;
}

int RunFindBench(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tarnix-bench find FILE TEXT\n");
    return 2;
  }
  CEDIFile file;
  if (!Load(argv[1], file)) return 1;
  const double start = NowSeconds();
  tarn::CTransactionSearch search(file, nullptr, tarn::CTextMatcher(argv[2], {}));
  std::vector<tarn::SearchResultRow> hits;
  double first = -1, longest = 0;
  int steps = 0;
  for (bool done = false; !done; ++steps) {
    const double t = NowSeconds();
    done = search.Step(hits);
    longest = std::max(longest, NowSeconds() - t);
    if (first < 0 && !hits.empty()) first = NowSeconds() - start;
  }
  const double total = NowSeconds() - start;
  std::printf("segments: %zu, hits: %zu, slices: %d, longest slice: %.1f ms\n", search.GetSegmentsSearched(),
              hits.size(), steps, longest * 1000);
  std::printf("find: first hit %.3f s, all %.3f s, peak %.0f MB\n", first, total, PeakMemoryMB());
  return 0;
}

int RunRowsBench(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnix-bench rows FILE\n");
    return 2;
  }
  CEDIFile file;
  if (!Load(argv[1], file)) return 1;
  CEDITxn* largest = nullptr;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext())
      for (CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t))
        if (!largest || t->GetSegmentCount() > largest->GetSegmentCount()) largest = t;
  if (!largest) return 1;
  constexpr int kScreen = 60;
  tarn::CSegmentRows rows;
  double start = NowSeconds();
  rows.ShowTransaction(largest, 0);
  std::size_t bytes = 0;
  for (int r = 0; r < std::min(kScreen, rows.GetRowCount()); ++r) bytes += rows.GetCellText(r, 1).size();
  const double firstScreen = NowSeconds() - start;
  start = NowSeconds();
  for (int r = 0; r < rows.GetRowCount(); ++r) bytes += rows.GetCellText(r, 0).size();
  const double column = NowSeconds() - start;
  start = NowSeconds();
  for (int r = std::max(0, rows.GetRowCount() - kScreen); r < rows.GetRowCount(); ++r)
    bytes += rows.GetCellText(r, 1).size();
  const double lastScreen = NowSeconds() - start;
  std::printf("transaction: %d segments (%zu bytes of text composed)\n", rows.GetRowCount(), bytes);
  std::printf("rows: fill and first screen %.1f ms, first column of every row %.1f ms, last screen %.2f ms\n",
              firstScreen * 1000, column * 1000, lastScreen * 1000);
  return 0;
}

const bool registeredFind = Register("find", "FILE TEXT", RunFindBench);
const bool registeredRows = Register("rows", "FILE", RunRowsBench);

}  // namespace
