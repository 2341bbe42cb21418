// tarnix-bench open FILE: the work the window runs on its worker thread when it opens a file
// (read the bytes, parse with progress reports, bind the shipped dictionaries), timed whole
// with the moments of its progress figures; then the same run cancelled at half way, timed
// from the cancel to the work's return (how long Cancel leaves the user waiting); then the open
// as the window runs it, with the binding of a large file's interchanges left until after the
// tree shows: the work before the tree and the binding after it, timed apart.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/bench.h"
#include "dictionary/edi_dictionary_manager.h"
#include "document/doc_engine.h"
#include "document/veltra_doc.h"

namespace {

using namespace tarn::bench;

int RunOpenBench(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnix-bench open FILE\n");
    return 2;
  }
  CEDIDictionaryManager* manager = StartDictionaryManager(nullptr, 0);
  tarn::ParsedFile parsed;
  std::atomic<bool> cancel{false};
  double start = NowSeconds();
  double parseDone = 0;
  std::clock_t parseCpu = 0;
  int reports = 0;
  const std::clock_t cpuStart = std::clock();
  tarn::ReadParseAndBind(manager, argv[1], parsed, [&](int percent) {
    ++reports;
    if (percent >= 70 && parseDone == 0) {
      parseDone = NowSeconds();
      parseCpu = std::clock() - cpuStart;
    }
  }, cancel);
  const double done = NowSeconds();
  const double whole = done - start;
  const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  if (!parsed.read || !parsed.file) {
    std::fprintf(stderr, "tarnix-bench: cannot read '%s'\n", argv[1]);
    return 1;
  }
  const int interchanges = parsed.file->GetEnvelopeCount();
  parsed = tarn::ParsedFile();
  std::printf("interchanges: %d, progress reports: %d\n", interchanges, reports);
  // The first run's read and parse start in a fresh process, as the window's do: its CPU time
  // is what a window that binds every interchange after its tree spends before it.
  std::printf("read and parse %.2f s (CPU %.3f s, the process's first), bind %.2f s, whole %.2f s (CPU %.2f s), "
              "peak %.0f MB\n", parseDone - start, static_cast<double>(parseCpu) / CLOCKS_PER_SEC, done - parseDone,
              whole, cpu, PeakMemoryMB());
  // Cancelled at half way.
  double cancelledAt = 0;
  start = NowSeconds();
  tarn::ReadParseAndBind(manager, argv[1], parsed, [&](int percent) {
    if (percent >= 35 && cancelledAt == 0) {
      cancelledAt = NowSeconds();
      cancel.store(true);
    }
  }, cancel);
  const double returned = NowSeconds();
  std::printf("cancelled at %.2f s: returned %.1f ms later, model %s\n", cancelledAt - start,
              (returned - cancelledAt) * 1e3, parsed.file ? "kept (wrong)" : "dropped");
  // Binding left for later, as the window opens a file.
  cancel.store(false);
  const tarn::DeferBinding defer{tarn::CVeltraDoc::kDeferBindingOver, tarn::CVeltraDoc::kDeferInterchangeUpTo};
  start = NowSeconds();
  const std::clock_t cpuBeforeTree = std::clock();
  tarn::ReadParseAndBind(manager, argv[1], parsed, [](int) {}, cancel, true, true, defer);
  const double shown = NowSeconds();
  const double cpuToTree = static_cast<double>(std::clock() - cpuBeforeTree) / CLOCKS_PER_SEC;
  const std::size_t left = parsed.deferred.Total();
  parsed.deferred.BindAll();
  const double later = NowSeconds();
  std::printf("binding left for later (%zu of %d interchanges): to the tree %.2f s (CPU %.3f s), binding afterwards "
              "%.2f s\n", left, interchanges, shown - start, cpuToTree, later - shown);
  std::printf("open: %.2f s (read, parse and bind); %.2f s before the tree, binding left for later\n", whole,
              shown - start);
  return 0;
}

const bool kRegistered = Register("open", "FILE", RunOpenBench);

}  // namespace
