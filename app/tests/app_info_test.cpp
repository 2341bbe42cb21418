/*
 * Checks the texts and paths that the app-info functions give: a version line, the credits read
 * from dictionary sources, the user guide and a configured tool. Most file checks run on a scratch
 * folder made by the test, but one reads the source tree's own dictionaries, so editing their head
 * comments can fail it. Where there is nothing to give, the functions are expected to return an
 * empty string or list.
 */
#include "tarnix_paths.h"
#include "document/app_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/tests/doc_test_util.h"
#include "common/app_folders.h"
#include "common/registry.h"
#include "common/tests/scratch.h"

namespace tarn {
namespace {

TEST(AppInfoTest, VersionLine) {
  EXPECT_EQ(VersionLine("0.1.0"), "Version: 0.1 (Build 0)");
  EXPECT_EQ(VersionLine("2.14.7"), "Version: 2.14 (Build 7)");
  // A missing third part counts as build 0, while text without numbers or a null pointer gives no
  // line at all.
  EXPECT_EQ(VersionLine("3.2"), "Version: 3.2 (Build 0)");
  EXPECT_EQ(VersionLine("beta"), "");
  EXPECT_EQ(VersionLine(nullptr), "");
}

TEST(AppInfoTest, LicencesOfTheShippedDictionaries) {
  testing::ScratchDir dir;
  // The file in this subfolder must be found too, so the search has to go below the folder it is
  // given.
  std::filesystem::create_directories(dir.File("standard"));
  testing::WriteFileBytes(dir.File("a.src"),
                          "# ANSI 4010, converted by x.py from pyx12 (github azoner/pyx12), BSD "
                          "licence.\nsegment ISA\n");
  testing::WriteFileBytes(dir.File("standard/b.src"),
                          "# UN/EDIFACT D96A, converted from edifact-mapping (github "
                          "php-edifact/edifact-mapping), LGPL-3.0 licence.\n");
  testing::WriteFileBytes(dir.File("standard/c.src"),
                          "# ANSI 5010, converted by x.py from pyx12 (github azoner/pyx12), BSD "
                          "licence.\n");
  // A credit below the head comment and files of other kinds do not count.
  testing::WriteFileBytes(dir.File("d.src"), "segment X\n# from late (x), MIT licence.\n");
  testing::WriteFileBytes(dir.File("e.report"), "# from report (x), MIT licence.\n");
  // Three credited files give two entries, because a.src and c.src name the same source. The
  // entries come in order of their text, not of the files: a.src's pyx12 stands last. The
  // converter's name is dropped.
  EXPECT_EQ(DataLicences(dir.path()),
            (std::vector<std::string>{"edifact-mapping (github php-edifact/edifact-mapping): LGPL-3.0",
                                      "pyx12 (github azoner/pyx12): BSD"}));
  EXPECT_TRUE(DataLicences(dir.File("missing")).empty());
}

TEST(AppInfoTest, ShippedDataNamesItsLicences) {
  // (the path built in place: GCC -O1 sees a false bound in a sum of temporaries for some folders' lengths)
  std::string folder(TARNIX_SOURCE_DIR);
  folder += "/data/dictionaries";
  const auto licences = DataLicences(folder);
  ASSERT_FALSE(licences.empty());
  bool bsd = false;
  for (const auto& l : licences) bsd = bsd || l.find("pyx12") != std::string::npos;
  EXPECT_TRUE(bsd);
}

TEST(AppInfoTest, UserGuideIsTheFirstThatExists) {
  testing::ScratchDir dir;
  testing::WriteFileBytes(dir.File("guide.html"), "<html></html>");
  EXPECT_EQ(FindUserGuide({dir.File("none.html"), dir.File("guide.html")}), dir.File("guide.html"));
  EXPECT_EQ(FindUserGuide({dir.File("none.html"), ""}), "");
  EXPECT_EQ(FindUserGuide({dir.path()}), "");  // a folder is no guide
}

TEST(AppInfoTest, TheGuideIsLookedForBelowTheProgramsPrefix) {
  EXPECT_EQ(UserGuideBelow("/opt/moved"), "/opt/moved/share/doc/tarnix/user-guide.html");
  // Without a prefix there must be no path, not one that starts at the root folder.
  EXPECT_EQ(UserGuideBelow(""), "");
  const std::vector<std::string> candidates = UserGuideCandidates();
  // Stops the test here if the list is empty, before its first element is read.
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0], UserGuideBelow(GetProgramPrefix()));
}

TEST(AppInfoTest, DictionaryToolMustBeAnExecutableFile) {
  test::ScopedRegistry registry;
  testing::ScratchDir dir;
  EXPECT_EQ(ConfiguredDictionaryTool(), "");
  const std::string tool = dir.File("lexdor");
  testing::WriteFileBytes(tool, "#!/bin/sh\n");
  WriteProfileString("Tools", "Lexdor", tool.c_str());
  EXPECT_EQ(ConfiguredDictionaryTool(), "");  // not executable
  ::chmod(tool.c_str(), 0700);
  // The setting was not written again, so the file's permission is looked at on each call.
  EXPECT_EQ(ConfiguredDictionaryTool(), tool);
  // A folder usually carries execute bits as well, so that permission alone must not be enough.
  WriteProfileString("Tools", "Lexdor", dir.path().c_str());
  EXPECT_EQ(ConfiguredDictionaryTool(), "");
}

}  // namespace
}  // namespace tarn
