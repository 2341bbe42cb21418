// Profile files: reads with defaults, case-insensitive names, writes that create what is
// missing and keep everything else, and writes that fail leaving the file as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/file_util.h"
#include "common/ini_file.h"
#include "common/tests/scratch.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarnini-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/test.ini";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }

  std::string dir_;
  std::string path_;
};

TEST_F(IniFileTest, ReadsValuesWithWindowsProfileRules) {
  Write("; partners\n"
        "[ZZ_ACME]\n"
        "  Envelope = 000000041  \n"
        "GROUP=7\n"
        "Quoted=\"a b \"\n"
        "Text=x12\n"
        "Negative=-5\n"
        "NoDigits=abc\n"
        "Huge=99999999999999999999999\n"
        "[zz_acme]\n"
        "ENVELOPE=999\n"
        "[Other]\n"
        "GROUP=3\n");
  struct Case {
    const char* section;
    const char* key;
    const char* text;  // expected string read, default "DEF"
    std::int64_t number;  // expected integer read, default 77
  };
  const Case cases[] = {
      {"ZZ_ACME", "ENVELOPE", "000000041", 41},   // blanks around key and value dropped
      {"zz_acme", "envelope", "000000041", 41},   // first of duplicate sections, any case
      {"ZZ_ACME", "group", "7", 7},
      {"ZZ_ACME", "Quoted", "a b ", 0},           // matching quotes taken off
      {"ZZ_ACME", "Text", "x12", 0},              // no leading digits reads as 0
      {"ZZ_ACME", "Negative", "-5", -5},
      {"ZZ_ACME", "NoDigits", "abc", 0},
      {"ZZ_ACME", "Huge", "99999999999999999999999", INT64_MAX},
      {"ZZ_ACME", "TXN", "DEF", 77},              // missing key: default
      {"Missing", "GROUP", "DEF", 77},            // missing section: default
      {"other", "GROUP", "3", 3},
  };
  tarn::CIniFile file;
  ASSERT_TRUE(file.Load(path_));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(file.GetString(c.section, c.key, "DEF"), c.text);
    EXPECT_EQ(file.GetInt(c.section, c.key, 77), c.number);
    EXPECT_EQ(tarn::ReadProfileString(path_, c.section, c.key, "DEF"), c.text);
  }
  EXPECT_EQ(tarn::ReadProfileInt(dir_ + "/missing.ini", "A", "B", 12), 12);
}

// A UTF-8 byte-order mark before the first section (as some editors save) is no part of its
// name, and is written back as it was.
TEST(IniFileText, ByteOrderMarkIsSkippedAndKept) {
  tarn::CIniFile file;
  file.SetText("\xEF\xBB\xBF[ZZ_ACME]\r\nENVELOPE=000000777\r\n");
  EXPECT_TRUE(file.HasSection("ZZ_ACME"));
  EXPECT_EQ(file.GetString("ZZ_ACME", "ENVELOPE", ""), "000000777");
  EXPECT_EQ(file.CheckSection("ZZ_ACME"), "");
  file.SetString("ZZ_ACME", "ENVELOPE", "000000778");
  EXPECT_EQ(file.GetText(), "\xEF\xBB\xBF[ZZ_ACME]\r\nENVELOPE=000000778\r\n");
  file.SetText("[A]\nx=1\n");
  EXPECT_EQ(file.GetText(), "[A]\nx=1\n") << "no mark where none was";
}

TEST_F(IniFileTest, WritesCreateFileSectionAndKeyAndKeepOtherLines) {
  ASSERT_TRUE(tarn::WriteProfileString(path_, "ZZ_ACME", "ENVELOPE", "000000001"));
  EXPECT_EQ(Read(), "[ZZ_ACME]\nENVELOPE=000000001\n");

  Write("; keep me\r\n[zz_acme]\r\nenvelope=5\r\n\r\n[Other]\r\nA=1\r\n");
  ASSERT_TRUE(tarn::WriteProfileString(path_, "ZZ_ACME", "ENVELOPE", "6"));
  ASSERT_TRUE(tarn::WriteProfileString(path_, "ZZ_ACME", "GROUP", "1"));
  ASSERT_TRUE(tarn::WriteProfileString(path_, "New", "X", "y"));
  // The key keeps its place, a new key goes to the end of its section before the blank line,
  // a new section to the end of the file; the file's CR LF line ends are kept.
  EXPECT_EQ(Read(),
            "; keep me\r\n[zz_acme]\r\nENVELOPE=6\r\nGROUP=1\r\n\r\n[Other]\r\nA=1\r\n"
            "[New]\r\nX=y\r\n");
}

TEST_F(IniFileTest, NamesAndValuesFromOutsideNeverAddLines) {
  ASSERT_TRUE(tarn::WriteProfileString(path_, "ZZ_A]\n[B", "K=\nX", "v\r\n[C]"));
  EXPECT_EQ(Read(), "[ZZ_A___B]\nK__X=v  [C]\n");
  EXPECT_EQ(tarn::ReadProfileString(path_, "ZZ_A]\n[B", "K=\nX", ""), "v  [C]");
  EXPECT_FALSE(tarn::CIniFile().HasSection("C"));
}

TEST_F(IniFileTest, FailedWritesAreReportedAndLeaveTheFileAsItWas) {
  Write("[A]\nB=1\n");
  {
    tarn::test::ScopedReplaceFailure failing;  // the replacement cannot be written
    EXPECT_FALSE(tarn::WriteProfileString(path_, "A", "B", "2"));
  }
  EXPECT_EQ(Read(), "[A]\nB=1\n");

  // A lock that cannot be taken.
  std::filesystem::remove(path_ + ".lock");
  std::filesystem::create_directory(path_ + ".lock");
  EXPECT_FALSE(tarn::WriteProfileString(path_, "A", "B", "2"));
  EXPECT_EQ(Read(), "[A]\nB=1\n");
  std::filesystem::remove(path_ + ".lock");

  // A folder that does not exist.
  EXPECT_FALSE(tarn::WriteProfileString(dir_ + "/no/such/folder.ini", "A", "B", "2"));

  ASSERT_TRUE(tarn::WriteProfileString(path_, "A", "B", "2"));
  EXPECT_EQ(Read(), "[A]\nB=2\n");
  EXPECT_FALSE(tarn::test::ReplacementLeftBehind(path_));
}

TEST_F(IniFileTest, ReplacingKeepsThePermissionBits) {
  Write("[A]\nB=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  ASSERT_TRUE(tarn::WriteProfileString(path_, "A", "B", "2"));
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFileTest, ReplacingWritesThroughLinksAndIntoDevices) {
  Write("old");
  const std::string link = dir_ + "/link.ini";
  std::filesystem::create_symlink(path_, link);
  ASSERT_TRUE(tarn::WriteFileReplacing(link, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Read(), "new");
  // A device is written to, never replaced; a full one reports the failure.
  EXPECT_TRUE(tarn::WriteFileReplacing("/dev/null", "x"));
  EXPECT_FALSE(tarn::WriteFileReplacing("/dev/full", "x"));
  EXPECT_FALSE(std::filesystem::exists("/dev/full.tmp"));
  EXPECT_FALSE(tarn::AppendToFile("/dev/full", "x"));
  EXPECT_TRUE(tarn::AppendToFile(path_, "er"));
  EXPECT_EQ(Read(), "newer");
}

}  // namespace
