#include <sys/resource.h>

#include <chrono>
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
