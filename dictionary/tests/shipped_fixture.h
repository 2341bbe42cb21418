#pragma once
// Tests that bind standards dictionaries through the dictionary manager, the way the program
// binds them (the registry's DataPath names the data folder: by default the build's copy of the
// installed, shipped dictionaries), with a registry of their own and a control-number store of
// their own (an empty zevuzoz/controls.ini below a scratch program folder), in UTC.
#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "common/registry_store.h"
#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_clock.h"
#include "engine/edi_standard_info.h"
#include "tarnix_build_dirs.h"

class ShippedDictionariesTest : public ::testing::Test {
 protected:
  explicit ShippedDictionariesTest(std::string dataFolder = TARNIX_SHIPPED_DICTIONARY_DIR)
      : dataFolder_(std::move(dataFolder)) {}

  void SetUp() override {
    ::tzset();
    ResetStandardVersionLists();
    Put("SOFTWARE\\Corvane\\Dravo", "DataPath", dataFolder_);
    std::filesystem::create_directories(scratch_ / "server/zevuzoz");
    std::ofstream(scratch_ / "server/zevuzoz/controls.ini").flush();
    Put("SOFTWARE\\Halvern\\Quenby\\Directories", "ProgramDirectory", scratch_ / "server");
    manager_ = std::make_unique<CEDIDictionaryManager>();
    manager_->Initialize();
  }
  void TearDown() override {
    manager_.reset();
    ResetStandardVersionLists();
    EDIClock::Reset();
    ::tzset();
  }

  std::string ControlsPath() const { return scratch_ / "server/zevuzoz/controls.ini"; }
  CEDIDictionaryManager& Manager() { return *manager_; }

 private:
  static void Put(const char* key, const char* name, const std::string& value) {
    ASSERT_EQ(tarn::reg::PutValue(tarn::reg::HKEY_LOCAL_MACHINE, key, name, tarn::reg::REG_SZ, value.c_str(),
                                  static_cast<std::uint32_t>(value.size() + 1)),
              tarn::reg::ERROR_SUCCESS);
  }

  std::string dataFolder_;
  tarn::test::ScopedEnv tz_{"TZ", "UTC"};
  tarn::test::ScopedRegistry registry_;
  tarn::test::ScratchDir scratch_{"shipped-dict"};
  std::unique_ptr<CEDIDictionaryManager> manager_;
};
