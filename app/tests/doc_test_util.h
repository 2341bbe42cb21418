/*
 * Each ScratchDir owns one folder under /tmp, from its constructor until its destructor removes it
 * with its contents. The free functions take full paths, such as those File() builds, and work in
 * binary mode, so bytes come back as they were written.
 */
#pragma once
// Helpers of the document tests: a scratch folder and whole-file reads and writes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <stdlib.h>

namespace tarn::testing {

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/tarnix-doc-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~ScratchDir() {
    std::error_code ec;
    // A test may have taken rights from the folder; without them remove_all could not empty it.
    // Filesystem errors go to ec instead of being thrown from a destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// A missing file reads as an empty string, just like an empty one; FileExists tells them apart.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// Names of the entries of a folder.
inline std::size_t CountEntries(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

}  // namespace tarn::testing
