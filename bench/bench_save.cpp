// tarnix-bench save FILE [OUT] [--whole]: parses FILE once, then saves it as the document
// window's Save does (the model handed to a temporary file beside OUT as the engine writes it,
// a piece at a time, then flushed to the disk and renamed over OUT), three times, and prints the
// seconds of the best round; then a save cancelled a quarter of the way in, timed from the
// cancel to the save's return (how long "Cancelling ..." stays up). With --whole the model is
// first written whole into memory and then saved, as saves went before they wrote in pieces
// (the cancel is then looked at only once the model is made). The peak memory (`/usr/bin/time
// -v`) of the two ways shows what the copy of the whole file costs. The headline is the best
// round's whole save in seconds.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bench/bench.h"
#include "document/doc_engine.h"
#include "document/safe_save.h"
#include "engine/edi_file.h"

namespace {

using namespace tarn;
using namespace tarn::bench;

constexpr int kRounds = 3;
constexpr double kMB = 1024.0 * 1024.0;

// One save of the model to `out`, stopped when `cancel` is set; the bytes saved (0 when it
// failed or was stopped).
std::size_t SaveOnce(CEDIFile& file, const std::string& out, bool whole, const std::atomic<bool>& cancel,
                     std::string& error) {
  std::size_t size = 0;
  bool saved = false;
  if (whole) {
    std::string bytes;
    WriteModelBytes(file, bytes);
    size = bytes.size();
    saved = !cancel.load() && SaveFileSafely(out, bytes, error);
  } else {
    saved = SaveFileSafelyWith(
        out,
        [&](const FilePieceWriter& write) {
          return WriteModelPieces(file, [&](std::string_view piece) {
            size += piece.size();
            return !cancel.load() && write(piece);
          });
        },
        error);
  }
  return saved ? size : 0;
}

int RunSaveBench(int argc, char** argv) {
  bool whole = false;
  if (argc >= 3 && std::strcmp(argv[argc - 1], "--whole") == 0) {
    whole = true;
    --argc;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tarnix-bench save FILE [OUT] [--whole]\n");
    return 2;
  }
  const std::string out = argc == 3 ? argv[2] : std::string(argv[1]) + ".saved";
  CEDIFile file;
  file.ParseFile(argv[1]);
  if (file.GetEnvelopeCount() == 0) {
    std::fprintf(stderr, "tarnix-bench: no interchange in '%s'\n", argv[1]);
    return 1;
  }
  const std::atomic<bool> never{false};
  double best = -1;
  std::size_t size = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double start = NowSeconds();
    std::string error;
    size = SaveOnce(file, out, whole, never, error);
    if (size == 0) {
      std::fprintf(stderr, "tarnix-bench: %s\n", error.c_str());
      return 1;
    }
    const double saved = NowSeconds() - start;
    if (best < 0 || saved < best) best = saved;
  }
  // Cancelled a quarter of the way in: the time from the cancel to the save's return.
  std::atomic<bool> cancel{false};
  double cancelledAt = 0;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(best / 4));
    cancelledAt = NowSeconds();
    cancel.store(true);
  });
  std::string error;
  const std::size_t cancelledSave = SaveOnce(file, out, whole, cancel, error);
  const double returned = NowSeconds();
  canceller.join();
  if (argc == 2) std::remove(out.c_str());
  std::printf("file: %s, %.1f MB saved (%s)\n", argv[1], static_cast<double>(size) / kMB,
              whole ? "model made whole first" : "written in pieces");
  std::printf("cancelled at a quarter: returned %.1f ms later, %s\n", (returned - cancelledAt) * 1e3,
              cancelledSave == 0 ? "the save stopped" : "the save ran to its end");
  std::printf("peak %.0f MB\n", PeakMemoryMB());
  std::printf("save: %.3f s\n", best);
  return 0;
}

const bool registered = Register("save", "FILE [OUT] [--whole]", RunSaveBench);

}  // namespace
