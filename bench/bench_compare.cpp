// tarnix-bench compare LEFT RIGHT: reads both files, pairs them and builds the difference
// report in memory, and prints the seconds of each step and the report's size; the headline
// is the MB of input compared per second.
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "tools/file_compare.h"

namespace {

using namespace tarn;
using namespace tarn::bench;

constexpr double kMB = 1024.0 * 1024.0;

int RunCompareBench(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarnix-bench compare LEFT RIGHT\n");
    return 2;
  }
  std::string leftBytes, rightBytes;
  if (!ReadWholeFile(argv[1], leftBytes) || !ReadWholeFile(argv[2], rightBytes)) return 1;
  const double start = NowSeconds();
  CFilePartition left, right, leftOut, rightOut;
  left.LoadFile(argv[1], FileDisplayName(argv[1]));
  right.LoadFile(argv[2], FileDisplayName(argv[2]));
  const double loaded = NowSeconds();
  CDiffEngine engine;
  engine.Compare(left, right, leftOut, rightOut);
  const double compared = NowSeconds();
  std::string report;
  engine.BuildHtml(report, leftOut, rightOut);
  const double built = NowSeconds();
  const double input = static_cast<double>(leftBytes.size() + rightBytes.size()) / kMB;
  std::printf("lines: %zu and %zu, rows %zu, differences %d\n", left.GetCount(), right.GetCount(), leftOut.GetCount(),
              CDiffEngine::CountDifferences(leftOut, rightOut));
  std::printf("read %.2f s, compare %.2f s, report %.2f s (%.1f MB), peak %.0f MB\n", loaded - start,
              compared - loaded, built - compared, static_cast<double>(report.size()) / kMB, PeakMemoryMB());
  std::printf("compare: %.1f MB/s, %.2f s in all\n", input / (built - start), built - start);
  return 0;
}

const bool registered = Register("compare", "LEFT RIGHT", RunCompareBench);

}  // namespace
