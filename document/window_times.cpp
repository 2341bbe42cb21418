/*
 * Writes timing, memory and CPU figures of a run as text lines, each flushed at once with
 * std::endl. Get hands out one shared recorder or null, so callers must test the pointer. Mark,
 * MarkMemory and MarkCpu keep their keys in one set, which lets a stage through only the first
 * time. Gap measuring is a separate sequence: StartGaps, then Beat repeatedly, then EndGaps, and
 * it cannot be started again.
 */
#include "document/window_times.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "document/process_tree.h"
#include "engine/edi_chunks.h"

namespace tarn {

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CWindowTimes* CWindowTimes::Get() {
  // The environment is read on the first call only; a log that fails to open also gives null for
  // the rest of the run.
  static const std::unique_ptr<CWindowTimes> times = []() -> std::unique_ptr<CWindowTimes> {
    const char* path = std::getenv("TARNIX_WINDOW_TIMES");
    if (!path || !*path) return nullptr;
    auto made = std::make_unique<CWindowTimes>(path);
    return made->IsOpen() ? std::move(made) : nullptr;
  }();
  return times.get();
}

std::string CWindowTimes::PagePath() {
  const char* path = std::getenv("TARNIX_WINDOW_TIMES_PAGE");
  return path ? path : "";
}

CWindowTimes::CWindowTimes(const std::string& logPath) : out_(logPath, std::ios::trunc) {}

void CWindowTimes::Mark(const std::string& name) {
  if (!marked_.insert(name).second) return;
  out_ << name << ' ' << NowMs() << std::endl;
}

void CWindowTimes::MarkMemory(const std::string& stage, const std::vector<std::pair<std::string, std::size_t>>& parts) {
  // The prefix keeps this key apart from a plain Mark of the same stage, as both share marked_.
  if (!marked_.insert("memory " + stage).second) return;
  const struct mallinfo2 heap = mallinfo2();
  const EDIChunks::Usage chunks = EDIChunks::CurrentUsage();
  const auto kib = [](std::size_t bytes) { return bytes / 1024; };
  out_ << "memory " << stage << " heap-used " << kib(heap.uordblks) << " heap-free " << kib(heap.fordblks)
       << " heap-mapped " << kib(heap.hblkhd) << " chunk-regions " << kib(chunks.regionBytes) << " chunk-own "
       << kib(chunks.ownMappingBytes) << " small-objects " << kib(chunks.smallObjectBytes);
  for (const auto& [name, bytes] : parts) out_ << ' ' << name << ' ' << kib(bytes);
  out_ << std::endl;
}

void CWindowTimes::MarkCpu(const std::string& stage) {
  if (!marked_.insert("cpu " + stage).second) return;
  long long others = 0;
  const std::vector<ProcessInfo> started = DescendantsOf(getpid());
  for (const ProcessInfo& info : started) others += info.cpuMs;
  rusage ended{};
  // RUSAGE_CHILDREN covers only ended children that were waited for, so it complements the running
  // ones summed above. Seconds and microseconds are added separately: 1.6 s user and 0.7 s system
  // give 1000 + 1300 = 2300 ms.
  if (getrusage(RUSAGE_CHILDREN, &ended) == 0)
    others += static_cast<long long>(ended.ru_utime.tv_sec + ended.ru_stime.tv_sec) * 1000 +
              (ended.ru_utime.tv_usec + ended.ru_stime.tv_usec) / 1000;
  rusage thread{};
  long long threadMs = 0;
  if (getrusage(RUSAGE_THREAD, &thread) == 0)
    threadMs = static_cast<long long>(thread.ru_utime.tv_sec + thread.ru_stime.tv_sec) * 1000 +
               (thread.ru_utime.tv_usec + thread.ru_stime.tv_usec) / 1000;
  out_ << "cpu " << stage << " own-ms " << OwnCpuMs() << " window-thread-ms " << threadMs << " others-ms " << others
       << " others " << started.size() << std::endl;
}

void CWindowTimes::Beat() {
  // The steady clock measures gaps, so setting the system clock cannot distort them.
  const auto now = std::chrono::steady_clock::now();
  if (measuring_) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_beat_);
    if (gap > longest_) longest_ = gap;
    // Each freeze of the window is written down with the time it ended, to be matched with
    // the stages around it.
    if (gap >= kLongGap) out_ << "gap " << gap.count() << " ended-at " << NowMs() << std::endl;
  }
  last_beat_ = now;
}

void CWindowTimes::StartGaps() {
  if (measuring_ || ended_) return;
  measuring_ = true;
  // Counting starts here, so that idle time before the call is not taken for a gap.
  last_beat_ = std::chrono::steady_clock::now();
}

void CWindowTimes::EndGaps() {
  if (!measuring_) return;
  // Closes the gap still open while measuring_ is set; otherwise a freeze lasting until now would
  // be missed.
  Beat();
  measuring_ = false;
  ended_ = true;
  out_ << "longest-gap " << LongestGapMs() << std::endl;
}

}  // namespace tarn
