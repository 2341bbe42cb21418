#include "document/batch_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <cctype>
#include "common/tests/scratch.h"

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
    state_.emplace("XDG_STATE_HOME", dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
  std::optional<tarn::test::ScopedEnv> state_;  // given back after the test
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

// The lines of a log after their time stamps, each stamp's form checked; "<no stamp>" where a
// line has none.
std::string WithoutStamps(const std::string& log) {
  std::string out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    bool stamped = line.size() >= 22 && line.compare(19, 3, " - ") == 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
      stamped = stamped && std::isdigit(static_cast<unsigned char>(line[i]));
    out += stamped ? line.substr(22) + "\n" : "<no stamp> " + line + "\n";
  }
  return out;
}

// Lines written together are the lines WriteBatchLine writes one by one: the same log lines
// (time stamp, escaped text) appended behind what the log held, the same standard error.
TEST_F(BatchLog, LinesWrittenTogetherAreTheLinesWrittenOneByOne) {
  const std::vector<std::string> texts = {"Envelope Error/Warning - 000000001 - 'x'", "a\nb\r\x1b", "",
                                          "Segment Error/Warning - 1/2/3 - B.2300.CLM - 'element too short'",
                                          std::string(70000, 'L')};  // longer than a held piece
  for (const bool toLog : {true, false}) {
    SCOPED_TRACE(toLog ? "with a log" : "without a log");
    const std::string single = dir_ + "/single.log", together = dir_ + "/together.log";
    for (const std::string& path : {single, together}) std::ofstream(path) << "2026-12-01 10:00:00 - held before\n";
    testing::internal::CaptureStderr();
    for (const std::string& text : texts) EXPECT_TRUE(tarn::WriteBatchLine(text, toLog, single));
    const std::string singleErrors = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    {
      tarn::CBatchLogLines lines(toLog, together);
      for (const std::string& text : texts) lines.Add(text);
      EXPECT_TRUE(lines.Finish());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), singleErrors);
    EXPECT_EQ(WithoutStamps(ReadAll(together)), WithoutStamps(ReadAll(single)));
    EXPECT_EQ(ReadAll(together).rfind("2026-12-01 10:00:00 - held before\n", 0), 0u);
    if (toLog) {
      EXPECT_NE(ReadAll(together).find(std::string(70000, 'L') + "\n"), std::string::npos);
    }
  }
}

// Many lines (many held pieces) all arrive, in order; without a named file they go to the day's
// log in a folder made for it.
TEST_F(BatchLog, ManyLinesArriveInOrderInTheDaysLog) {
  std::string expected;
  testing::internal::CaptureStderr();
  {
    tarn::CBatchLogLines lines(true, "");
    for (int i = 0; i < 20000; ++i) {
      const std::string text = "Segment Error/Warning - 1/1/" + std::to_string(i) + " - SV1 - 'Invalid code'";
      lines.Add(text);
      expected += text + "\n";
    }
  }  // the destructor writes what is held
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  std::vector<std::string> logs;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/tarnwell/Logs")) logs.push_back(e.path());
  ASSERT_EQ(logs.size(), 1u);  // (unless the day turned during the test)
  EXPECT_EQ(WithoutStamps(ReadAll(logs[0])), expected);
}

// A log that cannot be written fails the lines; standard error still gets every one.
TEST_F(BatchLog, LinesTheLogCouldNotTakeAreReported) {
  for (const char* path : {"/proc/no/such/dir/x.log", "/dev/full"}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStderr();
    tarn::CBatchLogLines lines(true, path);
    lines.Add("one");
    lines.Add("two");
    EXPECT_FALSE(lines.Finish());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "one\ntwo\n");
  }
  tarn::CBatchLogLines none(false, "/proc/no/such/dir/x.log");
  testing::internal::CaptureStderr();
  none.Add("three");
  EXPECT_TRUE(none.Finish());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "three\n");
}

}  // namespace
