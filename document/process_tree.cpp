/*
 * Takes snapshots of the process table out of /proc and walks the parent links in one to list what
 * runs below a given pid. ReadProcesses opens the stat file of each numbered folder and keeps the
 * records that ParseStat accepts; DescendantsOf then works on that list alone, so several
 * questions can be answered from one snapshot. OwnCpuMs stands apart and asks the kernel about the
 * calling process.
 */
#include "document/process_tree.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tarn {

namespace {

long long TicksToMs(long long ticks) {
  // With 100 ticks a second, 250 ticks give 2500 ms; an unknown rate gives 0.
  const long perSecond = sysconf(_SC_CLK_TCK);
  return perSecond > 0 ? ticks * 1000 / perSecond : 0;
}

// /proc/PID/stat: "pid (name) state ppid ..."; the name may hold spaces and parentheses, so the
// fields are counted from its last ')'. utime and stime are the 14th and 15th fields.
bool ParseStat(const std::string& text, ProcessInfo& info) {
  // For "12 (a) b) S 1 ..." the first '(' and the last ')' give the name "a) b".
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  info.pid = static_cast<pid_t>(std::atol(text.c_str()));
  info.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  std::string field;
  long long utime = 0, stime = 0;
  // Counting starts at 3 because the first field after the name is the state; text that ends
  // before field 15 is refused.
  for (int i = 3; rest >> field; ++i) {
    if (i == 4) info.parent = static_cast<pid_t>(std::atol(field.c_str()));
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) {
      stime = std::atoll(field.c_str());
      info.cpuMs = TicksToMs(utime + stime);
      return info.pid > 0;
    }
  }
  return false;
}

}  // namespace

std::vector<ProcessInfo> ReadProcesses() {
  std::vector<ProcessInfo> all;
  DIR* proc = opendir("/proc");
  if (!proc) return all;
  while (const dirent* entry = readdir(proc)) {
    const char* name = entry->d_name;
    if (*name < '1' || *name > '9') continue;
    // A process that has ended by now leaves the text empty, and ParseStat turns that down.
    std::ifstream in(std::string("/proc/") + name + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ProcessInfo info;
    if (ParseStat(text, info)) all.push_back(std::move(info));
  }
  closedir(proc);
  return all;
}

std::vector<ProcessInfo> DescendantsOf(pid_t pid, const std::vector<ProcessInfo>& all) {
  std::vector<ProcessInfo> found;
  std::vector<pid_t> parents{pid};
  // Breadth first: each round adds the children of the processes the round before found.
  while (!parents.empty()) {
    std::vector<pid_t> next;
    for (const ProcessInfo& info : all) {
      for (pid_t parent : parents) {
        // The start pid is never listed as its own descendant.
        if (info.parent != parent || info.pid == pid) continue;
        found.push_back(info);
        next.push_back(info.pid);
        break;
      }
    }
    parents = std::move(next);
  }
  return found;
}

std::vector<ProcessInfo> DescendantsOf(pid_t pid) { return DescendantsOf(pid, ReadProcesses()); }

long long OwnCpuMs() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  const auto ms = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace tarn
