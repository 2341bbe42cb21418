#pragma once
// Figures of the window for its benchmark (scripts/bench window). When the environment names a
// log file in TARNIX_WINDOW_TIMES, the window writes there when it reached each stage of an
// open ("NAME MS", milliseconds of the system clock, each name once) and, while the findings of
// the file and its first page come in, the longest time it went without handling its events
// ("longest-gap MS").
// Without it nothing is recorded.
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tarn {

class CWindowTimes {
 public:
  // Gaps between window events from this long on are logged one by one ("gap MS ended-at MS").
  static constexpr std::chrono::milliseconds kLongGap{100};
  // The program's recorder; null unless TARNIX_WINDOW_TIMES names a file.
  static CWindowTimes* Get();
  // The selection path the benchmark shows as a page once the findings are in
  // (TARNIX_WINDOW_TIMES_PAGE; empty: none).
  static std::string PagePath();

  explicit CWindowTimes(const std::string& logPath);
  bool IsOpen() const { return out_.is_open(); }
  // Writes the stage and the time it was first reached; later calls with the name do nothing.
  void Mark(const std::string& name);
  bool Reached(const std::string& name) const { return marked_.count(name) > 0; }
  // The window's heartbeat: the gap since the last beat counts while gaps are measured.
  void Beat();
  void StartGaps();
  // Writes what the program's own memory holds at a stage, once per stage, in KiB: "memory STAGE
  // heap-used N heap-free N heap-mapped N chunk-regions N chunk-own N small-objects N" (the
  // ordinary heap's blocks in use, its free bytes still mapped and its blocks with a mapping of
  // their own; the model's chunk regions, chunks mapped alone, and the small objects' share of
  // the regions).
  // `parts` adds figures of the caller's own (name, bytes).
  void MarkMemory(const std::string& stage, const std::vector<std::pair<std::string, std::size_t>>& parts = {});
  // Writes the CPU time spent by a stage, once per stage: "cpu STAGE own-ms N window-thread-ms N
  // others-ms N others N" (the window's process, all its threads; the calling thread, the
  // window's; the processes it started, the web engine's among them, those still running and
  // those ended; how many still run).
  void MarkCpu(const std::string& stage);
  // Ends the measuring and writes "longest-gap MS" (once).
  void EndGaps();
  long LongestGapMs() const { return static_cast<long>(longest_.count()); }

 private:
  std::ofstream out_;
  std::set<std::string> marked_;
  bool measuring_ = false;
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_beat_{};
  std::chrono::milliseconds longest_{0};
};

}  // namespace tarn
