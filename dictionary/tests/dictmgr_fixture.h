// Temporary data folders and minimal dictionary files for the manager and standards tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/registry_store.h"
#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_standard_info.h"
#include "tarnix_build_dirs.h"

namespace dictmgr_test {

using TempFolder = tarn::test::ScratchDir;
using ScopedRegistry = tarn::test::ScopedRegistry;

// Names the data folder as the machine-wide "DataPath" value of the test's registry (a
// ScopedRegistry must live): every manager initialised from now on reads it.
inline void NameDataFolder(const std::string& dataFolder) {
  EXPECT_EQ(tarn::reg::PutValue(tarn::reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath",
                                tarn::reg::REG_SZ, dataFolder.c_str(),
                                static_cast<std::uint32_t>(dataFolder.size() + 1)),
            tarn::reg::ERROR_SUCCESS);
}

// A dictionary manager started on a data folder as the program starts its own: the folder
// is the machine-wide "DataPath" value of the test's registry (a ScopedRegistry must live).
inline std::unique_ptr<CEDIDictionaryManager> StartManagerOn(const std::string& dataFolder) {
  ResetStandardVersionLists();
  NameDataFolder(dataFolder);
  auto manager = std::make_unique<CEDIDictionaryManager>();
  manager->Initialize();
  return manager;
}

// Tests against the dictionaries the program ships, through a manager started on their folder.
class ShippedDictionariesTest : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = StartManagerOn(TARNIX_SHIPPED_DICTIONARY_DIR); }
  void TearDown() override {
    manager_.reset();
    ResetStandardVersionLists();
  }

  ScopedRegistry registry_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// The bytes of a dictionary with a header and empty tables: enough for the manager to
// load, name and mark it. An empty version name leaves the version to the file name.
inline std::string MinimalDictionary(const std::string& versionName, bool custom = false,
                                     std::uint32_t standardCode = 0x200) {
  std::string b(170 + (custom ? 96 : 0), '\0');
  Put32(b, 0, 0x32FA);
  for (int t = 0; t < 16; ++t) Put32(b, 4 + 4 * t, 170);
  static const std::uint16_t kSizes[16] = {24, 28, 296, 0, 28, 108, 22, 24, 18};
  for (int t = 0; t < 16; ++t) Put16(b, 100 + 2 * t, kSizes[t]);
  if (!versionName.empty()) {
    Put32(b, 132, 0xAB34);
    b.replace(146, versionName.size(), versionName);
  }
  Put16(b, 136, static_cast<std::uint16_t>(0x500 | (custom ? 1 : 0)));
  Put32(b, 142, standardCode);
  if (custom) b.replace(170, 11, "custom test");
  return b;
}

inline void WriteDictionary(const std::string& path, const std::string& versionName,
                            bool custom = false, std::uint32_t standardCode = 0x200) {
  WriteText(path, MinimalDictionary(versionName, custom, standardCode));
}

}  // namespace dictmgr_test
