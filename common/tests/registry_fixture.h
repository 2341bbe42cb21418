#pragma once
// Gives each test its own empty registry folder through TARNIX_REGISTRY_DIR.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/registry_store.h"

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarnreg-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    if (const char* old = getenv("TARNIX_REGISTRY_DIR")) saved_ = old, hadSaved_ = true;
    setenv("TARNIX_REGISTRY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    tarn::reg::seam::FailWritesWith(0);
    if (hadSaved_) setenv("TARNIX_REGISTRY_DIR", saved_.c_str(), 1);
    else unsetenv("TARNIX_REGISTRY_DIR");
    std::filesystem::remove_all(dir_);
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

  std::string dir_;
  std::string saved_;
  bool hadSaved_ = false;
};
