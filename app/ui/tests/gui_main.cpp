// Entry of the window tests: starts the toolkit once (on the virtual display given by
// xvfb-run), sends its log to stderr so that no message box can block a headless run, and runs
// every test on the UI thread.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/ui/tests/display_state.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/string_util.h"
#include "common/ui/wx_clipboard.h"
#include "document/batch_log.h"
#include "views/ui/browser_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {

std::string GuiTest::WriteFile(const std::string& name, const std::string& bytes) const {
  const std::string path = dir_ + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

}  // namespace tarn::ui::test

namespace {
class CTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Every test starts on the display as a fresh one is: the pointer in the middle of the screen and
// the keyboard following it, wherever an earlier test left the pointer and whatever window it
// raised (see display_state.h), and the clipboard empty (what an earlier test copied would
// enable Paste).
class CFreshDisplay : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (!tarn::ui::test::ResetDisplayFocus())
      ADD_FAILURE() << "the display's pointer and keyboard focus could not be reset";
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Clear();
      wxTheClipboard->Close();
    }
  }
};
}  // namespace

// A failed toolkit assertion fails the running test instead of opening a dialog.
void OnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
              const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond << " " << msg << " in " << func << " at "
                << file << ":" << line;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxSetAssertHandler(OnAssert);
  wxApp::SetInstance(new CTestApp);
  // The web views draw as the program's do.
  tarn::ui::DrawWebPagesInSoftware();
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "gui_tests: the toolkit could not start (no display?)\n");
    return 1;
  }
  tarn::ui::ToolkitStarted();
  tarn::ui::DrawTreeButtonsWithoutIconFiles();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxTheApp->CallOnInit();
  tarn::SetQuietFlag(1);
  tarn::SetClipboard(tarn::GetWxClipboard());
  ::testing::UnitTest::GetInstance()->listeners().Append(new CFreshDisplay);
  const int result = RUN_ALL_TESTS();
  tarn::SetClipboard(nullptr);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
