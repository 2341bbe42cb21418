// Golden tests: `tarnix-probe dump` of every input in tests/golden/ must equal
// the stored NAME.dump beside it (with the options of NAME.args, when there is
// one). To regenerate after a deliberate change run
//   TARNIX_UPDATE_GOLDEN=1 build/bin/probe_tests --gtest_filter='Golden*'
// and review the diff; without the variable the test only compares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "probe_run.h"
#include "tarnix_test_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr char kClock[] = "--clock=1700000000";

std::string Dump(const fs::path& input, int& status, const std::string& extra = "") {
  return probe_test::Run("'" TARNIX_BIN_DIR "/tarnix-probe' dump " + std::string(kClock) + " " + extra + " '" + input.string() +
                 "'",
             status);
}

std::vector<fs::path> GoldenInputs() {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(fs::path(TARNIX_TEST_DIR) / "golden")) {
    const fs::path ext = entry.path().extension();
    if (entry.is_regular_file() && ext != ".dump" && ext != ".args") inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(Golden, DumpOfEveryInputMatches) {
  const bool update = std::getenv("TARNIX_UPDATE_GOLDEN") != nullptr;
  const std::vector<fs::path> inputs = GoldenInputs();
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    int status = 0;
    fs::path args = input;
    args += ".args";
    std::string options = fs::exists(args) ? probe_test::ReadAll(args) : "";
    while (!options.empty() && (options.back() == '\n' || options.back() == '\r')) options.pop_back();
    const std::string got = Dump(input, status, options);
    EXPECT_EQ(status, 0);
    fs::path expected = input;
    expected += ".dump";
    if (update) {
      std::ofstream(expected, std::ios::binary) << got;
      continue;
    }
    ASSERT_TRUE(fs::exists(expected)) << "no " << expected << " (TARNIX_UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(got, probe_test::ReadAll(expected));
  }
}

TEST(Golden, DumpReportsBadUseAndMissingFiles) {
  int status = 0;
  Dump(fs::path(TARNIX_TEST_DIR) / "golden" / "no-such-file.edi", status);
  EXPECT_NE(status, 0);
  Dump(fs::path(TARNIX_TEST_DIR) / "golden" / "hello.txt", status, "--with=no-such-extension");
  EXPECT_NE(status, 0);
}

}  // namespace
