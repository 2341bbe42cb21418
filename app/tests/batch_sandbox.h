#pragma once
// A registry sandbox whose data folder holds the dictionaries the program ships (or the test
// dictionaries, where DataFolder says so), with data and state folders of its own, in which batch
// jobs run in this process as a user starts them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/registry_sandbox.h"
#include "app/veltra_app.h"
#include "common/quiet.h"
#include "common/scoped_override.h"
#include "tarnix_build_dirs.h"

class BatchSandbox : public RegistrySandbox {
 protected:
  virtual const char* DataFolder() const { return TARNIX_SHIPPED_DICTIONARY_DIR; }
  void SetUp() override {
    RegistrySandbox::SetUp();
    Set(tarn::reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath", DataFolder());
    data_.emplace("XDG_DATA_HOME", dir_ + "/data");
    state_.emplace("XDG_STATE_HOME", dir_ + "/state");
  }
  // Starts tarnix with the words (the program's name put first) as a batch job in this process.
  static void Start(tarn::CVeltraApp& app, std::vector<std::string> words) {
    words.insert(words.begin(), "tarnix");
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    EXPECT_EQ(app.StartCore(static_cast<int>(argv.size()), argv.data()), tarn::RunKind::Batch);
  }
  // Runs tarnix with the words as a batch job in this process; its exit code.
  static int Tarnix(std::vector<std::string> words) {
    tarn::CVeltraApp app;
    Start(app, std::move(words));
    return app.RunBatch();
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  tarn::ScopedOverride quiet_{tarn::GetQuietFlag, tarn::SetQuietFlag, 0};
  std::optional<tarn::test::ScopedEnv> data_;
  std::optional<tarn::test::ScopedEnv> state_;
};
