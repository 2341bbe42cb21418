#pragma once
// Test helpers shared by every folder's tests: a scratch folder removed with
// everything in it, an environment variable set for a scope, and a registry of
// the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "common/file_util.h"

namespace tarn::test {

// A fresh folder below the system's temporary folder. Permissions are given back
// before removal, so tests may make parts of it read-only.
class ScratchDir {
 public:
  explicit ScratchDir(const char* prefix = "tarnwell-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    m_path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Sets an environment variable and gives the old value (or its absence) back at the end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else ::unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// A registry of its own (TARNIX_REGISTRY_DIR in a scratch folder) for the object's lifetime.
class ScopedRegistry {
 public:
  ScopedRegistry() : m_env("TARNIX_REGISTRY_DIR", m_dir.Path()) {}
  const std::string& Path() const { return m_dir.Path(); }

 private:
  ScratchDir m_dir{"tarnwell-registry"};
  ScopedEnv m_env;
};

// Makes every file replacement fail for the object's lifetime: the rename over the target is
// refused (EIO), so the target keeps its old contents, as on a full or read-only disk.
class ScopedReplaceFailure {
 public:
  ScopedReplaceFailure() : m_real(GetFileReplaceCalls()) {
    GetFileReplaceCalls().rename = [](const char*, const char*) {
      errno = EIO;
      return -1;
    };
  }
  ~ScopedReplaceFailure() { GetFileReplaceCalls() = m_real; }
  ScopedReplaceFailure(const ScopedReplaceFailure&) = delete;
  ScopedReplaceFailure& operator=(const ScopedReplaceFailure&) = delete;

 private:
  FileReplaceCalls m_real;
};

// True when a replacement of `path` left its temporary file (".<name>.XXXXXX") behind.
inline bool ReplacementLeftBehind(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string prefix = "." + p.filename().string() + ".";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace tarn::test
