#pragma once
// The samples folder of real-world files shared by the whole-sample tests: its path
// (TARNIX_SAMPLES_DIR, default ../shared/samples beside the source tree), its MANIFEST.tsv and
// its files. A test that reads it fails when it is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <algorithm>
#include <vector>

#include "tarnix_paths.h"

namespace samples {

inline std::filesystem::path Dir() {
  const char* dir = std::getenv("TARNIX_SAMPLES_DIR");
  return dir && *dir ? std::filesystem::path(dir)
                     : std::filesystem::path(TARNIX_SOURCE_DIR).parent_path() / "shared/samples";
}

// File (relative path) -> the manifest's "expected" column ("ok", "bad", "unknown").
inline std::map<std::string, std::string> ReadManifest(const std::filesystem::path& dir) {
  std::map<std::string, std::string> expected;
  std::ifstream in(dir / "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    if (fields.size() > 8) expected[fields[0]] = fields[8];
  }
  return expected;
}

// The sample files (relative paths, sorted), without the folder's own notes.
inline std::vector<std::string> Files(const std::filesystem::path& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), dir).string();
    if (name == "MANIFEST.tsv" || name == "README.md" || name == ".gitattributes") continue;
    files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes of the sample `relative` (a path below Dir()); a test failure, at the caller's line,
// when there are none. The caller's file and line come from the builtins both GCC and clang
// evaluate at the call as default arguments (clang 14 has no std::source_location).
inline std::string Sample(const std::string& relative, const char* file = __builtin_FILE(),
                          int line = __builtin_LINE()) {
  std::string bytes = ReadBytes(Dir() / relative);
  if (bytes.empty()) ADD_FAILURE_AT(file, line) << "no sample " << (Dir() / relative);
  return bytes;
}

}  // namespace samples
