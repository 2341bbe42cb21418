#include "app/batch_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class BatchLog : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarnix-log-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_STATE_HOME", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

std::tm Day(int hour) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 3;
  t.tm_hour = hour;
  t.tm_min = 4;
  t.tm_sec = 5;
  return t;
}

TEST_F(BatchLog, DayFileMadeInNewFolderAndAppended) {
  ASSERT_TRUE(tarn::WriteLogAt("ERROR - File 'a.edi' cannot be opened", "", Day(7)));
  ASSERT_TRUE(tarn::WriteLogAt("second", "", Day(8)));
  const std::string path = dir_ + "/tarnwell/Logs/Tarnix2026-12-03.log";
  EXPECT_EQ(ReadAll(path),
            "2026-12-03 07:04:05 - ERROR - File 'a.edi' cannot be opened\n"
            "2026-12-03 08:04:05 - second\n");
}

TEST_F(BatchLog, NamedLogFileIsUsed) {
  const std::string path = dir_ + "/my.log";
  ASSERT_TRUE(tarn::WriteLogAt("x", path, Day(23)));
  EXPECT_EQ(ReadAll(path), "2026-12-03 23:04:05 - x\n");
}

TEST_F(BatchLog, UnwritableLogReportsFailure) {
  EXPECT_FALSE(tarn::WriteLogAt("x", "/proc/no/such/dir/x.log", Day(1)));
}

TEST_F(BatchLog, ControlBytesAreWrittenVisibly) {
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      {"plain 'x' \\ text", "plain 'x' \\ text"},
      {"a\nb", "a\\nb"},
      {"a\r\nINFO - File validated OK", "a\\r\\nINFO - File validated OK"},
      {"tab\there\x1b[2J\x7f", "tab\\x09here\\x1B[2J\\x7F"},
      {"\xe9t\xe9", "\xe9t\xe9"},  // bytes of the code page stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(tarn::EscapeLogText(c.text), c.logged) << c.text;
  const std::string path = dir_ + "/escaped.log";
  ASSERT_TRUE(tarn::WriteLogAt("name\nfake line", path, Day(1)));
  EXPECT_EQ(ReadAll(path), "2026-12-03 01:04:05 - name\\nfake line\n");
}

// Every line of a batch job reaches standard error, escaped and without the time; the log only
// when asked, and a line the log could not take is reported.
TEST_F(BatchLog, BatchLinesGoToStandardErrorAndTheLogWhenAsked) {
  const std::string path = dir_ + "/job.log";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(tarn::WriteBatchLine("ERROR - File validation failed 'a\nb.edi'", false, path));
  EXPECT_TRUE(tarn::WriteBatchLine("Segment Error/Warning - 1/2/3 - SE:1 - 'x'", true, path));
  EXPECT_FALSE(tarn::WriteBatchLine("lost", true, "/proc/no/such/dir/x.log"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR - File validation failed 'a\\nb.edi'\nSegment Error/Warning - 1/2/3 - SE:1 - 'x'\nlost\n");
  const std::string log = ReadAll(path);
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.find(" - ") + 3), "Segment Error/Warning - 1/2/3 - SE:1 - 'x'\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/tarnwell")) << "no day file for a line not logged";
}

}  // namespace
