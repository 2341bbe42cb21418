// Every sample file parses without a crash, and a well-formed one ("ok" in the
// folder's MANIFEST.tsv) parses cleanly. The folder comes from TARNIX_SAMPLES_DIR
// (default ../shared/samples beside the source tree); the test is skipped when it is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "samples_util.h"

namespace fs = std::filesystem;

namespace {

TEST(Samples, EveryFileParsesWithoutACrash) {
  const fs::path dir = samples::Dir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  const std::map<std::string, std::string> expected = samples::ReadManifest(dir);
  int parsed = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir).string();
    SCOPED_TRACE(name);
    CEDIFile file;
    const EDIParseResult result = file.ParseFile(entry.path().string());
    ++parsed;
    EXPECT_NE(result, EDIParseResult::kStopped);
    int listed = 0;
    for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
      EXPECT_EQ(env->GetParent(), &file);
      ++listed;
    }
    EXPECT_EQ(listed, file.GetEnvelopeCount());
    auto it = expected.find(name);
    if (it != expected.end() && it->second == "ok") {
      EXPECT_EQ(result, EDIParseResult::kParsed);
      EXPECT_GT(file.GetEnvelopeCount(), 0);
      EXPECT_EQ(file.Messages().GetErrorCount(), 0);
    }
  }
  EXPECT_GT(parsed, 0);
}

}  // namespace
