#pragma once
// Helpers of the helper-object and download tests: a scratch folder that is removed
// afterwards, and the environment pointing the private temporary folder into it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tarn::test {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwell-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    m_path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Points $XDG_RUNTIME_DIR at a scratch folder for the test's lifetime.
class PrivateTempEnv {
 public:
  PrivateTempEnv() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    m_had = old != nullptr;
    if (old) m_old = old;
    ::setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
  }
  ~PrivateTempEnv() {
    if (m_had) ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::string Folder() const { return m_dir.Path() + "/tarnwell/"; }
  const ScratchDir& Dir() const { return m_dir; }

 private:
  ScratchDir m_dir;
  bool m_had = false;
  std::string m_old;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace tarn::test
