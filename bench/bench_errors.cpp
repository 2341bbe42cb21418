// tarnix-bench errors FILE [EVERY]: parses a file, gives every EVERY-th segment (default 1:
// every segment) a finding, and times the Errors pane's fill: the report's lines in the pane's
// row store (the list draws only the rows in view, so this is the whole cost of a fill); then,
// apart, the HTML report that Print writes; then the fill a part (an interchange) at a time as
// the pane makes it: how soon the first lines are there, and the whole. Prints the findings,
// the rows and the times.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "app/error_report.h"
#include "app/error_rows.h"
#include "bench/bench.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

namespace {

using namespace tarn::bench;

long MarkSegments(CEDIFile& file, long every) {
  long n = 0, findings = 0;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext())
      for (CEDITxn* t = g->GetFirstTransaction(); t; t = t->GetNext())
        for (CEDISeg* s = t->GetFirstSegment(); s; s = s->GetNext())
          if (++n % every == 0) {
            s->Messages().AddErrorF(999, "Element 1 of segment %s is not valid.", s->GetTag());
            ++findings;
          }
  return findings;
}

int RunErrorsBench(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnix-bench errors FILE [EVERY]\n");
    return 2;
  }
  const long every = argc > 2 ? std::max(1L, std::atol(argv[2])) : 1;
  CEDIFile file;
  if (file.ParseFile(argv[1]) == EDIParseResult::kNotRead || !file.GetFirstEnvelope()) {
    std::fprintf(stderr, "tarnix-bench: no interchange in '%s'\n", argv[1]);
    return 1;
  }
  const long before = file.GetErrorCount();
  const long findings = MarkSegments(file, every) + before;
  tarn::CErrorRows rows(nullptr);
  const double start = NowSeconds();
  const std::clock_t cpuStart = std::clock();
  tarn::CErrorReport lines(rows, nullptr, false);
  lines.Build(&file);
  const double filled = NowSeconds() - start;
  const double filledCpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  // Print's report, made only when Print is pressed.
  const double printStart = NowSeconds();
  tarn::CNoErrorLines noLines;
  tarn::CErrorReport report(noLines, nullptr);
  const std::string page = tarn::CErrorReport::Page(nullptr, report.Build(&file), {});
  const double printed = NowSeconds() - printStart;
  std::printf("findings: %ld, rows: %d, report %.0f MB\n", findings, rows.Size(),
              static_cast<double>(page.size()) / (1024.0 * 1024.0));
  std::printf("errors: %.2f s (CPU %.2f s) for %.2f million findings (the pane's lines)\n", filled, filledCpu,
              static_cast<double>(findings) / 1e6);
  std::printf("print report: %.2f s, peak %.0f MB\n", printed, PeakMemoryMB());
  // A part at a time.
  tarn::CErrorRows sliced(nullptr);
  const double slicedStart = NowSeconds();
  tarn::CErrorReport parts(sliced, nullptr, false);
  double first = 0;
  int partsMade = 0;
  int firstRows = 0;
  if (parts.StartLines(&file)) {
    bool more = true;
    while (more) {
      more = parts.NextLines();
      if (++partsMade == 1) {
        first = NowSeconds() - slicedStart;
        firstRows = sliced.Size();
      }
    }
  }
  const double slicedAll = NowSeconds() - slicedStart;
  std::printf("errors in parts: first lines after %.1f ms (%d rows), all %.2f s in %d parts, rows %s\n", first * 1e3,
              firstRows, slicedAll, partsMade, sliced.Size() == rows.Size() ? "the same" : "DIFFER");
  return 0;
}

const bool registered = Register("errors", "FILE [EVERY]", RunErrorsBench);

}  // namespace
