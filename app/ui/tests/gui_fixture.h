#pragma once
// Shared parts of the window tests: each test gets an empty settings folder, events are
// pumped through the toolkit, and frames are closed the way the user closes them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "common/quiet.h"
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

// Presses a button of a shown dialog as the user does.
inline void Click(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// Answers the modal boxes that would be shown, counting them.
class Answers : public wxModalDialogHook {
 public:
  explicit Answers(std::function<int(wxDialog*)> answer) : answer_(std::move(answer)) { Register(); }
  ~Answers() override { Unregister(); }
  int shown = 0;
  std::vector<wxString> messages;

 protected:
  int Enter(wxDialog* dialog) override {
    ++shown;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) messages.push_back(box->GetMessage());
    return answer_(dialog);
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<int(wxDialog*)> answer_;
};

// Boxes are shown in these tests (the window tests run quiet otherwise).
class Loud {
 public:
  Loud() : old_(GetQuietFlag()) { SetQuietFlag(0); }
  ~Loud() { SetQuietFlag(old_); }

 private:
  int old_;
};

// The answer a user who goes on gives a message box: Yes to a question, else OK.
inline int AgreeTo(wxDialog* dialog) {
  auto* box = dynamic_cast<wxMessageDialog*>(dialog);
  return box && (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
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
