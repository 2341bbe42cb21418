#pragma once
// The processes a process has started, read from /proc: the web engine's processes behind the
// window's web views, counted by the window's benchmark and looked for by its tests.
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarn {

struct ProcessInfo {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string name;      // the command name the kernel keeps (at most 15 bytes)
  long long cpuMs = 0;   // user and system time so far
};

// Every process of the system that can be read now (one that ends meanwhile is left out).
std::vector<ProcessInfo> ReadProcesses();
// The processes started by `pid`, their own included, at any depth; in the order found.
std::vector<ProcessInfo> DescendantsOf(pid_t pid, const std::vector<ProcessInfo>& all);
std::vector<ProcessInfo> DescendantsOf(pid_t pid);
// The CPU time of the calling process (all its threads) so far.
long long OwnCpuMs();

}  // namespace tarn
