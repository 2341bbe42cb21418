#include "app/file_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class FileTypes : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarnix-data-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FileTypes, WritesTypesAndDesktopEntry) {
  ASSERT_EQ(tarn::RegisterEdiTypes("/opt/my $dir/tarnix"), 1);
  const std::string mime = ReadAll(dir_ / "mime/packages/tarnwell.xml");
  for (const char* type : {"application/edi-x12", "application/edifact", "application/edi-hl7",
                           "application/edi-consent", "*.edi", "*.hl7"}) {
    SCOPED_TRACE(type);
    EXPECT_NE(mime.find(type), std::string::npos);
  }
  const std::string desktop = ReadAll(dir_ / "applications/tarnwell.desktop");
  EXPECT_NE(desktop.find("Exec=\"/opt/my \\$dir/tarnix\" %F\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-edi-document;application/edi-x12;"), std::string::npos);
}

TEST_F(FileTypes, ExistingRegistrationIsLeftAlone) {
  std::filesystem::create_directories(dir_ / "applications");
  { std::ofstream(dir_ / "applications/tarnwell.desktop") << "mine"; }
  ASSERT_EQ(tarn::RegisterEdiTypes("/usr/bin/tarnix"), 1);
  EXPECT_EQ(ReadAll(dir_ / "applications/tarnwell.desktop"), "mine");
}

TEST_F(FileTypes, UnwritableFolderFails) {
  setenv("XDG_DATA_HOME", "/proc/tarnix-none", 1);
  EXPECT_EQ(tarn::RegisterEdiTypes("/usr/bin/tarnix"), 0);
}

}  // namespace
