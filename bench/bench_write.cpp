// tarnix-bench write FILE: parses FILE once, then writes the model back (CEDIFile::Write)
// into memory and through a file stream to /dev/null, three times each, and reports the best
// throughput of each in MB of output per second; the headline is the slower of the two.
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "engine/edi_file.h"
#include "engine/edi_stream.h"

namespace {

using namespace tarn::bench;

constexpr int kRounds = 3;
constexpr double kMB = 1024.0 * 1024.0;

// Best MB/s of `rounds` writes of the model; `write` returns the bytes written or -1.
template <typename Fn>
double BestRate(Fn&& write) {
  double best = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double start = NowSeconds();
    const double bytes = write();
    const double seconds = NowSeconds() - start;
    if (bytes < 0) return 0;
    if (seconds > 0 && bytes / kMB / seconds > best) best = bytes / kMB / seconds;
  }
  return best;
}

int RunWriteBench(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnix-bench write FILE\n");
    return 2;
  }
  CEDIFile file;
  const double parseStart = NowSeconds();
  const EDIParseResult result = file.ParseFile(argv[1]);
  const double parseSeconds = NowSeconds() - parseStart;
  if (file.GetEnvelopeCount() == 0) {
    std::fprintf(stderr, "tarnix-bench: no interchange in '%s' (parse result %d)\n", argv[1],
                 ParseResultNumber(result));
    return 1;
  }
  std::string out;
  const double memory = BestRate([&]() -> double {
    out.clear();
    CFileStream stream;
    stream.OpenMemoryOutput(out);
    file.Write(stream);
    return static_cast<double>(out.size());
  });
  const double size = static_cast<double>(out.size());
  out = std::string();
  const double toFile = BestRate([&]() -> double {
    CFileStream stream;
    if (!stream.OpenWrite("/dev/null")) return -1;
    const bool ok = file.Write(stream) == EDIWriteResult::kWritten;
    return stream.Close() && ok ? size : -1;
  });
  std::printf("file: %s, parse result %d, %d interchanges, %d errors, %.1f MB written\n", argv[1],
              ParseResultNumber(result), file.GetEnvelopeCount(), file.GetErrorCount(), size / kMB);
  std::printf("parse: %.3f s\n", parseSeconds);
  std::printf("write to memory: %.0f MB/s\n", memory);
  std::printf("write to a file stream: %.0f MB/s\n", toFile);
  std::printf("peak memory: %.0f MB\n", PeakMemoryMB());
  std::printf("write: %.0f MB/s\n", memory < toFile ? memory : toFile);
  return toFile > 0 ? 0 : 1;
}

const bool registered = Register("write", "FILE", RunWriteBench);

}  // namespace
