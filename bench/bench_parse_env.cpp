// tarnix-bench parse-env FILE: parses every interchange of a file into the full
// model through CEDIEnv::Parse (blank lines between interchanges skipped) and
// keeps them all until the end, so the peak memory holds the whole model.
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench.h"
#include "engine/edi_env.h"
#include "engine/edi_stream.h"

namespace {

using namespace tarn::bench;

// Steps over line ends and blanks between interchanges; false at the end.
bool SkipBlanks(CFileStream& in) {
  for (;;) {
    int c = in.GetByte();
    if (c < 0) return false;
    if (c != '\r' && c != '\n' && c != ' ') {
      in.Seek(-1, CFileStream::Current);
      return true;
    }
  }
}

int RunParseEnvBench(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnix-bench parse-env FILE\n");
    return 2;
  }
  CFileStream in;
  if (!in.OpenRead(argv[1])) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<std::unique_ptr<CEDIEnv>> interchanges;
  int failed = 0;
  const double start = NowSeconds();
  while (SkipBlanks(in)) {
    auto env = std::make_unique<CEDIEnv>();
    const EDIParseResult result = env->Parse(in, nullptr);
    if (result != EDIParseResult::kParsed) ++failed;
    interchanges.push_back(std::move(env));
    if (result == EDIParseResult::kNotRead) break;
  }
  const double seconds = NowSeconds() - start;
  const double mb = static_cast<double>(in.Tell()) / 1e6;
  int errors = 0;
  for (const auto& env : interchanges) errors += env->GetErrorCount();
  std::printf("interchanges: %zu (%d not parsed), messages: %d, %.1f MB in %.3f s\n", interchanges.size(), failed,
              errors, mb, seconds);
  std::printf("parse-env: %.0f MB/s, peak %.0f MB\n", mb / seconds, PeakMemoryMB());
  return 0;
}

const bool kRegistered = Register("parse-env", "FILE", RunParseEnvBench);

}  // namespace
