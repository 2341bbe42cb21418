/*
 * Checks how CDataPaths::Resolve works out the local, global and server data paths from setup
 * values in the registry, and how GetDataFolder builds a folder name from them. The stored mode
 * decides the layout, and modes 0, 1 and 2 are each covered. The fixture writes values through
 * RegistrySandbox and keeps its folders under dir_.
 */
#include "app/data_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/tests/registry_sandbox.h"
#include "common/registry.h"

namespace {

using tarn::reg::HKEY_CURRENT_USER;
using tarn::reg::HKEY_LOCAL_MACHINE;

class DataPaths : public RegistrySandbox {
 protected:
  void SetUp() override {
    RegistrySandbox::SetUp();
    std::filesystem::create_directories(dir_ + "/local");
  }
  // Hides the base class's Set and fixes the setup key, which is why the calls to the base are
  // qualified.
  static void Set(tarn::reg::HKEY root, const char* name, const std::string& text) {
    RegistrySandbox::Set(root, tarn::kSetupKey, name, text);
  }
  static void SetMode(std::uint32_t mode) { RegistrySandbox::Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", mode); }
  // The outcome of the read is ignored: a value that was never stored comes back as "", which the
  // tests use as proof of absence.
  std::string Stored(const char* name) {
    std::string value, error;
    tarn::ReadRegistryValue(HKEY_LOCAL_MACHINE, tarn::kSetupKey, name, value, error);
    return value;
  }
};

TEST_F(DataPaths, NoSetupValuesGiveModeZeroAndTheCurrentFolder) {
  // Run in a folder of our own: the current folder becomes the local data folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_ + "/local");
  tarn::CDataPaths paths;
  paths.Resolve(true);
  // Put back before the checks, so a failing one cannot leave later tests in this folder.
  std::filesystem::current_path(previous);
  EXPECT_EQ(paths.mode, 0);
  EXPECT_EQ(paths.localDataPath, dir_ + "/local");
  EXPECT_EQ(paths.globalDataPath, paths.localDataPath + "/Production");
  EXPECT_EQ(paths.serverDataPath, "");
  // Mode 0 neither makes the production folder nor stores it.
  EXPECT_FALSE(std::filesystem::exists(paths.globalDataPath));
  EXPECT_EQ(Stored("GlobalDataPath"), "");
}

TEST_F(DataPaths, ModeOneMakesAndStoresTheProductionFolder) {
  SetMode(1);
  Set(HKEY_LOCAL_MACHINE, "LocalDataPath", dir_ + "/local");
  tarn::CDataPaths paths;
  // With false the folder is made but its path is not stored; the second call, with true, stores
  // it.
  paths.Resolve(false);
  EXPECT_EQ(paths.globalDataPath, dir_ + "/local/Production");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/local/Production"));
  EXPECT_EQ(paths.serverDataPath, paths.globalDataPath);
  EXPECT_EQ(Stored("GlobalDataPath"), "");
  paths.Resolve(true);
  EXPECT_EQ(Stored("GlobalDataPath"), dir_ + "/local/Production");
}

TEST_F(DataPaths, ServerModeUsesTheUsersServerAndTheShare) {
  SetMode(2);
  // In mode 2 this stored path becomes the server path, while the global path is the share on the
  // named server.
  Set(HKEY_LOCAL_MACHINE, "GlobalDataPath", "/srv/oskan/data");
  RegistrySandbox::Set(HKEY_LOCAL_MACHINE, tarn::kOskanKey, "OskanGroup", "machine-server");
  tarn::CDataPaths paths;
  paths.Resolve(true);
  EXPECT_EQ(paths.server, "machine-server");
  // The user's own server takes precedence over the machine-wide one.
  Set(HKEY_CURRENT_USER, "Server", "user-server");
  paths.Resolve(true);
  EXPECT_EQ(paths.server, "user-server");
  EXPECT_EQ(paths.globalDataPath, "//user-server/Oskan");
  EXPECT_EQ(paths.serverDataPath, "/srv/oskan/data");
}

TEST_F(DataPaths, GetDataFolderJoinsFolderPartAndSubPath) {
  SetMode(2);
  Set(HKEY_LOCAL_MACHINE, "GlobalDataPath", "/srv/oskan");
  Set(HKEY_LOCAL_MACHINE, "LocalDataPath", dir_ + "/local");
  // A slash is added only when the sub path does not start with a slash or backslash, and an empty
  // one adds nothing. Flags naming no known folder leave just the sub path: "/z".
  struct Case {
    unsigned flags;
    const char* sub;
    std::string want;
  } cases[] = {
      {tarn::kDataServer | tarn::kDataLinks, "", "/srv/oskan/DataLinks"},
      {tarn::kDataServer | tarn::kDataLinks, "x.udl", "/srv/oskan/DataLinks/x.udl"},
      {tarn::kDataServer | tarn::kDataScripts, "/a.vbs", "/srv/oskan/Scripts/a.vbs"},
      {tarn::kDataServer | tarn::kDataTemplates, "\\b", "/srv/oskan/Templates\\b"},
      {tarn::kDataLocal | tarn::kDataDocuments, "", dir_ + "/local/Documents"},
      {tarn::kDataGlobal, "", "///Oskan"},  // no server named anywhere
      {7 | 0x300, "z", "/z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(tarn::GetDataFolder(c.flags, c.sub), c.want);
  }
}

}  // namespace
