#pragma once
// A test fixture with registry files of its own and a scratch folder, so tests that write
// machine-wide set-up values do not meet each other's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/registry.h"

class RegistrySandbox : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarnix-sandbox-XXXXXX";
    dir_ = mkdtemp(tmpl);
    if (const char* saved = std::getenv("TARNIX_REGISTRY_DIR")) saved_ = saved;
    std::filesystem::create_directories(dir_ + "/reg");
    setenv("TARNIX_REGISTRY_DIR", (dir_ + "/reg").c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) {
      unsetenv("TARNIX_REGISTRY_DIR");
    } else {
      setenv("TARNIX_REGISTRY_DIR", saved_.c_str(), 1);
    }
    std::filesystem::remove_all(dir_);
  }
  static void Set(tarn::reg::HKEY root, std::string_view key, const char* name, const std::string& text) {
    std::string error;
    ASSERT_TRUE(tarn::SetRegistry(root, key, name, text, error)) << error;
  }
  static void Set(tarn::reg::HKEY root, std::string_view key, const char* name, std::uint32_t value) {
    std::string error;
    ASSERT_TRUE(tarn::SetRegistry(root, key, name, value, error)) << error;
  }
  std::string dir_;
  std::string saved_;
};
