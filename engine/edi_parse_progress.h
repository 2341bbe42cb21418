#pragma once
// How far a parse has read, told to the caller now and then, and the caller's answer whether the
// parse goes on. The stream a parse reads carries it (CFileStream::SetProgress); a stream without
// one costs the parse one test per segment.
#include <cstdint>
#include <functional>

struct CEDIParseProgress {
  // Told the bytes read so far and `total`; false stops the parse.
  std::function<bool(std::int64_t done, std::int64_t total)> report;
  // The size of the data (0 when unknown), handed to `report` as it is.
  std::int64_t total = 0;
  // Bytes between two reports.
  std::int64_t every = std::int64_t{1} << 20;
  // Where the next report is due; set once `report` answered false.
  std::int64_t next = 0;
  bool stopped = false;

  // Called by the parse with its position; false once the parse must stop.
  bool GoesOn(std::int64_t done) {
    if (stopped) return false;
    if (done < next) return true;
    next = done + (every > 0 ? every : 1);
    stopped = report && !report(done, total);
    return !stopped;
  }
};
