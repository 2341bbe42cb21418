// tarnix-bench parse FILE: parses a file from disk into the full model (file,
// interchanges, groups, transactions, segments) the way the document opens it,
// and reports the throughput and the process's peak memory.
#include <sys/stat.h>

#include <cstdio>

#include "bench/bench.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"

namespace {

using namespace tarn::bench;

int RunParseBench(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnix-bench parse FILE\n");
    return 2;
  }
  struct stat st {};
  if (stat(argv[1], &st) != 0) {
    std::fprintf(stderr, "tarnix-bench: cannot read '%s'\n", argv[1]);
    return 1;
  }
  const double mb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
  CEDIFile file;
  const double start = NowSeconds();
  const EDIParseResult result = file.ParseFile(argv[1]);
  const double seconds = NowSeconds() - start;
  long groups = 0, transactions = 0;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) {
      ++groups;
      transactions += g->GetTransactionCount();
    }
  }
  std::printf("file: %.1f MB, result %d, %d interchanges, %ld groups, %ld transactions, %d errors\n", mb,
              ParseResultNumber(result), file.GetEnvelopeCount(), groups, transactions, file.GetErrorCount());
  std::printf("time: %.3f s\n", seconds);
  std::printf("parse: %.0f MB/s, peak %.0f MB\n", seconds > 0 ? mb / seconds : 0.0, PeakMemoryMB());
  return result == EDIParseResult::kParsed ? 0 : 1;
}

const bool registered = Register("parse", "FILE", RunParseBench);

}  // namespace
