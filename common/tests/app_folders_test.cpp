/*
 * Drives the folder functions with tables of inputs and expected paths, one test through
 * environment variables and one through program paths; the second ends with the running test
 * program's real location.
 */
#include "common/app_folders.h"

#include <gtest/gtest.h>

#include "common/tests/scratch.h"
#include "tarnix_build_dirs.h"

namespace {

using tarn::test::ScopedEnv;

// The XDG variables count only when they hold an absolute path; else the home folder's default.
TEST(AppFolders, XdgFoldersAndTheirDefaults) {
  // A fixed home makes the expected defaults the same for whoever runs the test.
  const ScopedEnv home("HOME", "/home/ann");
  const struct {
    const char* value;
    const char* data;
    const char* state;
  } kCases[] = {
      {"/srv/x", "/srv/x", "/srv/x"},
      {"relative/x", "/home/ann/.local/share", "/home/ann/.local/state"},
      {"", "/home/ann/.local/share", "/home/ann/.local/state"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    const ScopedEnv data("XDG_DATA_HOME", c.value);
    const ScopedEnv state("XDG_STATE_HOME", c.value);
    EXPECT_EQ(tarn::XdgDataHome(), c.data);
    EXPECT_EQ(tarn::XdgStateHome(), c.state);
  }
  const ScopedEnv data("XDG_DATA_HOME", "/srv/data");
  EXPECT_EQ(tarn::GetUserAppFolder(), "/srv/data/tarnwell");
}

// Dot parts must be resolved before the last two names are dropped:
// "/work/build/bin/../bin/tarnix" becomes "/work/build/bin/tarnix", then "/work/build"; cutting
// the raw text would leave "/work/build/bin/..".
TEST(AppFolders, PrefixIsTheFolderAboveTheProgramsFolder) {
  const struct {
    const char* executable;
    const char* prefix;
  } kCases[] = {
      {"/usr/bin/tarnix", "/usr"},
      {"/opt/a b/bin/tarnix", "/opt/a b"},
      {"/work/build/bin/./tarnix", "/work/build"},
      {"/work/build/bin/../bin/tarnix", "/work/build"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(tarn::PrefixOfProgram(c.executable), c.prefix);
  }
  // This test program lies in the build tree's bin folder.
  EXPECT_EQ(tarn::GetProgramPrefix() + "/bin", TARNIX_BIN_DIR);
}

}  // namespace
