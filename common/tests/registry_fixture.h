/*
 * A test fixture that holds a ScopedRegistry from SetUp to TearDown, with helpers that read and
 * write hive files as raw bytes without going through the store.
 */
#pragma once
// Gives each test its own empty registry folder through TARNIX_REGISTRY_DIR.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "common/registry_store.h"
#include "common/tests/scratch.h"

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.emplace();
    dir_ = registry_->Path();
  }
  void TearDown() override {
    // An injected write error would outlast the test that set it, so it is cleared here.
    tarn::reg::seam::FailWritesWith(0);
    registry_.reset();
  }

  std::string UserFile() const { return dir_ + "/user.reg"; }
  std::string MachineFile() const { return dir_ + "/machine.reg"; }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::optional<tarn::test::ScopedRegistry> registry_;
  std::string dir_;
};
