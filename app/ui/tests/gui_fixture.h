#pragma once
// Shared parts of the window tests: each test gets an empty settings folder, events are
// pumped through the toolkit, and frames are closed the way the user closes them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "common/registry.h"

namespace tarn::ui::test {

// Lets the toolkit deliver pending events (size, paint, CallAfter).
inline void Pump(int rounds = 6) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxTheApp->ProcessIdle();
  }
}

// Closes a frame as the user would (its close handler runs) and destroys it.
inline void CloseFrame(wxFrame* frame) {
  frame->Close(true);
  Pump();
}

// The bytes of a fixture file of tests/data.
inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TARNIX_TEST_DIR) + "/data/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Saves a picture of the virtual display when TARNIX_SHOT_DIR names a folder (to look at what
// a test drew).
inline void Shot(const std::string& name) {
  const char* dir = getenv("TARNIX_SHOT_DIR");
  if (!dir || !*dir) return;
  // The toolkit paints on its frame clock: give it time to bring the screen up to date.
  for (int i = 0; i < 25; ++i) {
    Pump(1);
    wxMilliSleep(20);
  }
  const std::string cmd = "import -window root '" + std::string(dir) + "/" + name + ".png'";
  if (system(cmd.c_str()) != 0) ADD_FAILURE() << "screenshot failed: " << cmd;
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarngui-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("TARNIX_REGISTRY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    Pump();
    std::filesystem::remove_all(dir_);
  }

  // Writes a file below the test folder and returns its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;

  std::string dir_;
};

}  // namespace tarn::ui::test
