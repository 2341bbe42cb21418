#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/bench.h"

namespace tarn::bench {
namespace {

struct Entry {
  const char* name;
  const char* usage;
  BenchFn fn;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}

}  // namespace

bool Register(const char* name, const char* usage, BenchFn fn) {
  Entries().push_back({name, usage, fn});
  return true;
}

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

int main(int argc, char** argv) {
  using tarn::bench::Entries;
  if (argc >= 2) {
    for (const auto& e : Entries()) {
      if (std::strcmp(e.name, argv[1]) == 0) return e.fn(argc - 1, argv + 1);
    }
  }
  std::fprintf(stderr, "usage: tarnix-bench KIND [ARGS...]\n");
  for (const auto& e : Entries()) std::fprintf(stderr, "  %s %s\n", e.name, e.usage);
  return 2;
}
