#pragma once
// The program built here, started by a window test beside itself as a user starts it.
#include <filesystem>
#include <string>
#include <vector>

#include "tarnix_build_dirs.h"

namespace tarn::ui::test {

// The words that start the program (through env) with its runtime, state and data folders below
// `run`, which is made first; `more` follows the program's name (files to open, say).
inline std::vector<std::string> ProgramWithFoldersIn(const std::string& run, std::vector<std::string> more = {}) {
  std::filesystem::create_directories(run);
  std::vector<std::string> words = {"env", "XDG_RUNTIME_DIR=" + run, "XDG_STATE_HOME=" + run + "/state",
                                    "XDG_DATA_HOME=" + run + "/data", std::string(TARNIX_BIN_DIR) + "/tarnix"};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

}  // namespace tarn::ui::test
