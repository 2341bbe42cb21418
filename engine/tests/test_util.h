#pragma once
// Helpers shared by the engine tests.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// True when the thread is on its way out: its flags (the ninth field of its stat line) hold
// PF_EXITING. Such a thread may stay listed for a while after it was joined, the longer the
// busier the machine, until the kernel has reaped it.
inline bool ThreadIsEnding(const std::filesystem::path& task) {
  std::ifstream in(task / "stat");
  std::string line;
  std::getline(in, line);
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return true;  // gone between the listing and the reading
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  unsigned long flags = 0;
  for (int i = 3; i < 9 && fields >> field;) ++i;  // state, ppid, pgrp, session, tty, tpgid
  if (!(fields >> flags)) return true;
  constexpr unsigned long kExiting = 0x4;  // PF_EXITING
  return (flags & kExiting) != 0;
}

// Threads of this process now (helper threads start and end with the work that uses them),
// without those already ending, so a thread of an earlier test that was joined but is not yet
// reaped is not counted.
inline std::size_t ThreadCount() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    if (!ThreadIsEnding(entry.path())) ++n;
  return n;
}

// The thread count once it is `expected` (up to two seconds): a thread told to end may still be
// running for a moment after its owner let it go.
inline std::size_t ThreadCountOnceItIs(std::size_t expected) {
  std::size_t n = ThreadCount();
  for (int i = 0; i < 200 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = ThreadCount();
  }
  return n;
}
