#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench.h"
#include "common/subcommand.h"

namespace tarn::bench {
namespace {

SubcommandTable& Table() {
  static SubcommandTable table;
  return table;
}

// The instructions this process (and its threads) runs in user space, from the processor's
// counters; unavailable where the kernel or the machine (a virtual one without them) refuses.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof(attr);
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.inherit = 1;  // threads made later count too
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (m_fd < 0) {
      m_error = errno;
      return;
    }
    ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
    ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
  }
  ~InstructionCounter() {
    if (m_fd >= 0) close(m_fd);
  }
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;

  // "N" or "n/a (why)".
  std::string Text() const {
    if (m_fd < 0)
      return std::string("n/a (no processor counters: ") + std::strerror(m_error) +
             "; `scripts/bench --callgrind` counts them)";
    unsigned long long count = 0;
    if (read(m_fd, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count)))
      return "n/a (the counter could not be read)";
    return std::to_string(count);
  }

 private:
  int m_fd = -1;
  int m_error = 0;
};

std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(f >> one >> five >> fifteen)) return "n/a";
  return one + " " + five + " " + fifteen;
}

// What the whole process used, printed after a benchmark's own figures so that a figure taken
// on a busy machine can be judged: wall time, CPU time, instructions and the load around it.
void PrintProcessFigures(double wallStart, const std::string& loadBefore, const InstructionCounter& counter) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  const double user = seconds(ru.ru_utime), system = seconds(ru.ru_stime);
  std::printf("process: wall %.3f s, cpu %.3f s (user %.3f, system %.3f), instructions %s, load %s before, %s after\n",
              NowSeconds() - wallStart, user + system, user, system, counter.Text().c_str(), loadBefore.c_str(),
              LoadAverage().c_str());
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

int main(int argc, char** argv) {
  using namespace tarn::bench;
  const double start = NowSeconds();
  const std::string load = LoadAverage();
  const InstructionCounter counter;
  const int rc = Table().Run("tarnix-bench", argc, argv);
  if (argc >= 2 && Table().Has(argv[1])) {
    std::fflush(stdout);
    PrintProcessFigures(start, load, counter);
  }
  return rc;
}
