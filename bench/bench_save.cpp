// tarnix-bench save FILE [OUT]: parses FILE once, then saves it as the document window's Save
// does (the model written into memory, then to OUT through a temporary file that is flushed to
// the disk and renamed over it), three times, and prints the seconds of each part of the best
// round; the headline is that round's whole save in seconds.
#include <cstdio>
#include <string>

#include "app/doc_engine.h"
#include "app/safe_save.h"
#include "bench/bench.h"
#include "engine/edi_file.h"

namespace {

using namespace tarn;
using namespace tarn::bench;

constexpr int kRounds = 3;
constexpr double kMB = 1024.0 * 1024.0;

int RunSaveBench(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tarnix-bench save FILE [OUT]\n");
    return 2;
  }
  const std::string out = argc == 3 ? argv[2] : std::string(argv[1]) + ".saved";
  CEDIFile file;
  file.ParseFile(argv[1]);
  if (file.GetEnvelopeCount() == 0) {
    std::fprintf(stderr, "tarnix-bench: no interchange in '%s'\n", argv[1]);
    return 1;
  }
  double bestWrite = 0, bestSave = 0, best = -1;
  std::size_t size = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double start = NowSeconds();
    std::string bytes;
    WriteModelBytes(file, bytes);
    const double written = NowSeconds();
    std::string error;
    if (!SaveFileSafely(out, bytes, error)) {
      std::fprintf(stderr, "tarnix-bench: %s\n", error.c_str());
      return 1;
    }
    const double saved = NowSeconds();
    size = bytes.size();
    if (best < 0 || saved - start < best) {
      best = saved - start;
      bestWrite = written - start;
      bestSave = saved - written;
    }
  }
  if (argc == 2) std::remove(out.c_str());
  std::printf("file: %s, %.1f MB saved\n", argv[1], static_cast<double>(size) / kMB);
  std::printf("model written: %.3f s, file written, flushed and renamed: %.3f s\n", bestWrite, bestSave);
  std::printf("save: %.3f s\n", best);
  return 0;
}

const bool registered = Register("save", "FILE [OUT]", RunSaveBench);

}  // namespace
