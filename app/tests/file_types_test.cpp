/*
 * Registers the EDI file types in a throwaway data folder and reads back what was written. The
 * fixture points XDG_DATA_HOME to a new folder under /tmp before each test, and the calls under
 * test put their MIME package, desktop entry and icon below it. Some tests point the variable
 * elsewhere to try an installed program or a folder that cannot be written.
 */
#include "app/file_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include "common/tests/scratch.h"

namespace {

// A file that is missing gives an empty string, so a registration that wrote nothing shows up as a
// failed search in the text.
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
    data_.emplace("XDG_DATA_HOME", dir_.string());
  }
  // The folder goes first; the variable gets its old value back when the fixture object, and data_
  // with it, is destroyed.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::optional<tarn::test::ScopedEnv> data_;  // given back after the test (the tests change it too)
};

TEST_F(FileTypes, WritesTypesAndDesktopEntry) {
  // The path has a space and a dollar sign on purpose, as both need care in an Exec line.
  ASSERT_TRUE(tarn::RegisterEdiTypes("/opt/my $dir/tarnix"));
  const std::string mime = ReadAll(dir_ / "mime/packages/tarnwell.xml");
  for (const char* type : {"application/edi-x12", "application/edifact", "application/edi-hl7",
                           "application/edi-consent", "*.edi", "*.hl7"}) {
    SCOPED_TRACE(type);
    EXPECT_NE(mime.find(type), std::string::npos);
  }
  const std::string desktop = ReadAll(dir_ / "applications/tarnwell.desktop");
  // The program's path stands in double quotes because of the space, and the dollar sign inside
  // them gets a backslash. The C++ literal doubles that backslash; the file holds one.
  EXPECT_NE(desktop.find("Exec=\"/opt/my \\$dir/tarnix\" %F\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-edi-document;application/edi-x12;"), std::string::npos);
  // The entry names its icon, which is written beside it in the icon theme's folder.
  EXPECT_NE(desktop.find("\nIcon=tarnwell\n"), std::string::npos) << desktop;
  EXPECT_EQ(desktop.find("Exec=tarnix"), std::string::npos) << desktop;
  const std::string icon = ReadAll(dir_ / "icons/hicolor/scalable/apps/tarnwell.svg");
  EXPECT_NE(icon.find("<svg"), std::string::npos);
}

TEST_F(FileTypes, RegistrationRunRefreshesTheUsersCopy) {
  std::filesystem::create_directories(dir_ / "applications");
  { std::ofstream(dir_ / "applications/tarnwell.desktop") << "mine"; }
  // With false an existing entry is kept; the same call with true, below, replaces it.
  ASSERT_TRUE(tarn::RegisterForStart("/opt/t/bin/tarnix", false));
  EXPECT_EQ(ReadAll(dir_ / "applications/tarnwell.desktop"), "mine") << "a start leaves it alone";
  ASSERT_TRUE(tarn::RegisterForStart("/opt/t/bin/tarnix", true));
  const std::string desktop = ReadAll(dir_ / "applications/tarnwell.desktop");
  EXPECT_EQ(desktop.rfind("[Desktop Entry]\n", 0), 0u) << desktop;
  EXPECT_NE(desktop.find("\nExec=\"/opt/t/bin/tarnix\" %F\n"), std::string::npos) << desktop;
  // The desktop's caches are rebuilt: the MIME database knows the types, their globs and the
  // first bytes that tell X12, EDIFACT and HL7, and the entry's types point to the program.
  const std::string globs = ReadAll(dir_ / "mime/globs2");
  EXPECT_NE(globs.find("application/x-edi-document:*.edi"), std::string::npos) << globs;
  const std::string magic = ReadAll(dir_ / "mime/magic");
  for (const char* header : {"ISA", "UNA", "UNB", "MSH|"}) EXPECT_NE(magic.find(header), std::string::npos) << header;
  EXPECT_NE(ReadAll(dir_ / "applications/mimeinfo.cache").find("application/x-edi-document=tarnwell.desktop"),
            std::string::npos);
}

TEST_F(FileTypes, DatabasesOfAnotherFolder) {
  EXPECT_FALSE(tarn::RefreshDesktopDatabases((dir_ / "nothing-here").string()));
  // The call that failed for a missing folder succeeds once these two exist, even with no package
  // or entry in them.
  std::filesystem::create_directories(dir_ / "share/mime/packages");
  std::filesystem::create_directories(dir_ / "share/applications");
  EXPECT_TRUE(tarn::RefreshDesktopDatabases((dir_ / "share").string()));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "share/mime/mime.cache"));
}

// An installation that put its own desktop entry in place needs no copy of the user's; a
// program without one (the build tree, a bare copy) writes it.
TEST_F(FileTypes, StartOfAnInstalledProgramWritesNothing) {
  // The program's path is prefix/bin/tarnix, and its installed entry is looked for under
  // prefix/share/applications. No program file is needed there.
  const std::filesystem::path prefix = dir_ / "prefix";
  std::filesystem::create_directories(prefix / "share/applications");
  { std::ofstream(prefix / "share/applications/tarnwell.desktop") << "installed"; }
  // This folder is not created here, so its mere existence after a call shows that something was
  // written.
  const std::filesystem::path user = dir_ / "user";
  setenv("XDG_DATA_HOME", user.c_str(), 1);
  EXPECT_TRUE(tarn::HasInstalledDesktopEntry(prefix.string()));
  ASSERT_TRUE(tarn::RegisterForStart((prefix / "bin/tarnix").string(), false));
  EXPECT_FALSE(std::filesystem::exists(user));

  std::filesystem::remove(prefix / "share/applications/tarnwell.desktop");
  EXPECT_FALSE(tarn::HasInstalledDesktopEntry(prefix.string()));
  // The same call as before now writes the user's copy, since the installed entry is gone.
  ASSERT_TRUE(tarn::RegisterForStart((prefix / "bin/tarnix").string(), false));
  EXPECT_TRUE(std::filesystem::exists(user / "applications/tarnwell.desktop"));
  EXPECT_TRUE(std::filesystem::exists(user / "mime/packages/tarnwell.xml"));
}

TEST_F(FileTypes, ExistingRegistrationIsLeftAlone) {
  std::filesystem::create_directories(dir_ / "applications");
  { std::ofstream(dir_ / "applications/tarnwell.desktop") << "mine"; }
  // Finding an entry already there counts as success, and its content stays as it was.
  ASSERT_TRUE(tarn::RegisterEdiTypes("/usr/bin/tarnix"));
  EXPECT_EQ(ReadAll(dir_ / "applications/tarnwell.desktop"), "mine");
}

TEST_F(FileTypes, UnwritableFolderFails) {
  // No folder can be made under /proc, not even by root, so the failure does not depend on who
  // runs the test.
  setenv("XDG_DATA_HOME", "/proc/tarnix-none", 1);
  EXPECT_FALSE(tarn::RegisterEdiTypes("/usr/bin/tarnix"));
}

}  // namespace
