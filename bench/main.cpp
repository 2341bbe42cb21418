#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/bench.h"
#include "common/subcommand.h"

namespace tarn::bench {
namespace {

SubcommandTable& Table() {
  static SubcommandTable table;
  return table;
}

}  // namespace

bool Register(const char* name, const char* usage, BenchFn fn) { return Table().Register(name, usage, fn); }

double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double PeakMemoryMB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

bool ReadWholeFile(const char* path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "tarnix-bench: cannot read '%s'\n", path);
    return false;
  }
  std::ostringstream s;
  s << f.rdbuf();
  out = std::move(s).str();
  return true;
}

}  // namespace tarn::bench

int main(int argc, char** argv) { return tarn::bench::Table().Run("tarnix-bench", argc, argv); }
