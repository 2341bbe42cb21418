// Every sample file parses without a crash, and a well-formed one ("ok" in the
// folder's MANIFEST.tsv) parses cleanly. The folder comes from TARNIX_SAMPLES_DIR
// (default /work/shared/samples); the test is skipped when it is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/edi_env.h"
#include "engine/edi_file.h"

namespace fs = std::filesystem;

namespace {

fs::path SamplesDir() {
  const char* dir = std::getenv("TARNIX_SAMPLES_DIR");
  return dir && *dir ? fs::path(dir) : fs::path("/work/shared/samples");
}

// File (relative path) -> expected column of MANIFEST.tsv.
std::map<std::string, std::string> ReadManifest(const fs::path& dir) {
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

TEST(Samples, EveryFileParsesWithoutACrash) {
  const fs::path dir = SamplesDir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no samples folder " << dir;
  const std::map<std::string, std::string> expected = ReadManifest(dir);
  int parsed = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir).string();
    SCOPED_TRACE(name);
    CEDIFile file;
    const int result = file.ParseFile(entry.path().string());
    ++parsed;
    EXPECT_TRUE(result == 0 || result == 1 || result == 2 || result == 4) << result;
    int listed = 0;
    for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
      EXPECT_EQ(env->GetParent(), &file);
      ++listed;
    }
    EXPECT_EQ(listed, file.GetEnvelopeCount());
    auto it = expected.find(name);
    if (it != expected.end() && it->second == "ok") {
      EXPECT_EQ(result, 0);
      EXPECT_GT(file.GetEnvelopeCount(), 0);
      EXPECT_EQ(file.Messages().GetErrorCount(), 0);
    }
  }
  EXPECT_GT(parsed, 0);
}

}  // namespace
