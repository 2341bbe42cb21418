// tarnix-bench split FILE [FOLDER]: parses a file and splits every interchange by transaction,
// one file per transaction, into FOLDER (default: a new folder below the temporary folder,
// removed afterwards), as `tarnix FILE /SPLIT:FOLDER/... /txn` does. Prints the seconds of the
// parse and of the split; the headline is the split's time and files per second.
#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/bench.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "tools/split.h"

namespace {

using namespace tarn;
using namespace tarn::bench;

constexpr char kPattern[] = "split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi";

int RunSplitBench(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tarnix-bench split FILE [FOLDER]\n");
    return 2;
  }
  // The split draws partner numbers from the settings store: a run of its own leaves the
  // machine's and the user's settings alone.
  std::string registry = (std::filesystem::temp_directory_path() / "tarnix-split-reg-XXXXXX").string();
  if (!std::getenv("TARNIX_REGISTRY_DIR") && ::mkdtemp(registry.data()))
    ::setenv("TARNIX_REGISTRY_DIR", registry.c_str(), 1);
  else
    registry.clear();
  std::string folder;
  const bool own = argc == 2;
  if (own) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-split-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("tarnix-bench: mkdtemp");
      return 1;
    }
    folder = pattern;
  } else {
    folder = argv[2];
  }
  const double start = NowSeconds();
  CEDIFile file;
  const EDIParseResult parsed = file.ParseFile(argv[1]);
  const double read = NowSeconds();
  if (!file.GetFirstEnvelope()) {
    std::fprintf(stderr, "tarnix-bench: no interchange in '%s' (parse result %d)\n", argv[1],
                 ParseResultNumber(parsed));
    return 1;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int seq = 0;
  SplitResult result = SplitResult::kDone;
  std::string error;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env && result == SplitResult::kDone;
       env = env->GetNext()) {
    const auto names = BuildTransactionNames(*env, ExpandSplitPattern(kPattern, *env, &local), seq);
    result = SplitFileByTransaction(file, *env, folder, names, {}, &error);
  }
  const double split = NowSeconds();
  if (own) std::filesystem::remove_all(folder);
  if (!registry.empty()) std::filesystem::remove_all(registry);
  if (result != SplitResult::kDone) {
    std::fprintf(stderr, "tarnix-bench: split failed (%d) %s\n", static_cast<int>(result), error.c_str());
    return 1;
  }
  std::printf("interchanges %d, files %d, parse %.2f s, peak %.0f MB\n", file.GetEnvelopeCount(), seq,
              read - start, PeakMemoryMB());
  std::printf("split: %.2f s, %.0f files/s (parse and split %.2f s)\n", split - read, seq / (split - read),
              split - start);
  return 0;
}

const bool registered = Register("split", "FILE [FOLDER]", RunSplitBench);

}  // namespace
