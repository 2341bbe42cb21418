#pragma once
// Helpers shared by the engine tests.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "engine/edi_delimiters.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"

// The packed buffer in a readable form: separators as * : & ^, the end dropped.
inline std::string Show(const CEDISeg& seg) {
  std::string out;
  std::string scratch;
  std::string_view b = seg.GetBuffer(scratch);
  for (std::size_t i = 0; i + 2 <= b.size(); ++i) {
    if (b[i] != 0) {
      out += b[i];
      continue;
    }
    char level = b[++i];
    if (level == 0) break;
    out += "?*:&^"[static_cast<int>(level)];
  }
  return out;
}

// Delimiters of a standard with its defaults.
inline CEDIDelimiters DelimitersOf(int standard) {
  CEDIDelimiters d;
  d.SetStandardDefaults(standard);
  return d;
}

// X12 delimiters '*', ':' and '~' with '^' for repeats.
inline CEDIDelimiters X12Delimiters() {
  CEDIDelimiters d = DelimitersOf(EDIStandard::X12);
  d.component = ':';
  d.terminator = '~';
  return d;
}

// Reads one segment from text (the tag and the separator after it already taken away).
inline int ReadSegment(CEDISeg& seg, std::string_view text, CEDIDelimiters& d) {
  CFileStream in;
  in.OpenMemory(text);
  return seg.Read(in, d);
}

inline std::string WriteSegment(const CEDISeg& seg, const CEDIDelimiters& d) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  seg.Write(stream, d);
  return out;
}

// Threads of this process now (helper threads start and end with the work that uses them).
inline std::size_t ThreadCount() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

// The thread count once it is `expected` (up to two seconds): a joined thread can stay listed in
// /proc/self/task for a moment after the join returns, until the kernel has reaped it.
inline std::size_t ThreadCountOnceItIs(std::size_t expected) {
  std::size_t n = ThreadCount();
  for (int i = 0; i < 200 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = ThreadCount();
  }
  return n;
}
