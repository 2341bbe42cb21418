#pragma once
// A test fixture with registry files of its own and a scratch folder, so tests that write
// machine-wide set-up values do not meet each other's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/registry.h"
#include "common/tests/scratch.h"

class RegistrySandbox : public testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("tarnix-sandbox");
    dir_ = scratch_->Path();
    std::filesystem::create_directories(dir_ + "/reg");
    registry_.emplace("TARNIX_REGISTRY_DIR", dir_ + "/reg");
  }
  void TearDown() override {
    registry_.reset();
    scratch_.reset();
  }
  static void Set(tarn::reg::HKEY root, std::string_view key, const char* name, const std::string& text) {
    std::string error;
    ASSERT_TRUE(tarn::SetRegistry(root, key, name, text, error)) << error;
  }
  static void Set(tarn::reg::HKEY root, std::string_view key, const char* name, std::uint32_t value) {
    std::string error;
    ASSERT_TRUE(tarn::SetRegistry(root, key, name, value, error)) << error;
  }
  std::optional<tarn::test::ScratchDir> scratch_;
  std::optional<tarn::test::ScopedEnv> registry_;
  std::string dir_;
};
