// What the rendering and the views have to say reaches the user while the window is up: script
// errors of the templates and the renderer's warnings in boxes, the partner lookup's progress
// and the Text view's line-break note in the status bar.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "app/ui/child_frame.h"
#include "app/tests/python_server.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/registry.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"
#include "render/partner_display.h"
#include "render/script_host.h"
#include "render/script_renderer.h"
#include "render/tests/render_fixture.h"
#include "views/ui/second_view.h"
#include "views/ui/text_view.h"

namespace tarn::ui::test {
namespace {

std::string StatusText(CMainFrame& frame) { return frame.GetStatusBar()->GetStatusText(0).ToStdString(); }

class UserMessagesTest : public DocumentWindowTest {
 protected:
  UserMessagesTest() : DocumentWindowTest(kViewText) {}
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Asks for the display of an 850 from sender ZZ/SENDER through the script data/t.vbs.
  void LookupForSender() {
    CScriptRenderer renderer(manager_.get());
    ASSERT_TRUE(renderer.LoadScript(dir_ + "/data/t.vbs"));
    testing::MemoryStream page;
    renderer.AddNamedItem("document", page.GetDispatch());
    CEDIEnv env;
    env.SetProperty(EDIKey::kSenderQual, "ZZ");
    env.SetProperty(EDIKey::kSenderId, "SENDER");
    CEDIGrp group{nullptr, nullptr};
    CEDITxn txn{"850", nullptr, nullptr};
    PartnerDisplayFields fields;
    LookupPartnerDisplay(&env, &group, &txn, page, renderer, fields, false);
  }
};

TEST_F(UserMessagesTest, ScriptErrorsAndRenderWarningsShowInBoxes) {
  ShowFrame();
  Loud loud;
  std::vector<wxString> captions;
  Answers boxes([&captions](wxDialog* dialog) {
    captions.push_back(dialog->GetTitle());
    return wxID_OK;
  });
  // A template with a syntax error.
  CScriptEngine engine;
  ASSERT_EQ(engine.Create(nullptr, "VBScript"), ScriptResult::Ok);
  EXPECT_EQ(engine.LoadFile(Write("bad.vbs", "Sub On_Begin_850(x)\r\n  If Then\r\nEnd Sub\r\n")), ScriptResult::Failed);
  // A warning of the renderer (a template that is not there).
  ShowRenderWarning("The template 'missing.vbs' could not be loaded.", false);
  ASSERT_EQ(boxes.messages.size(), 2u);
  EXPECT_NE(boxes.messages[0].Find("[Line: 2]"), wxNOT_FOUND) << boxes.messages[0];
  EXPECT_EQ(captions[0], "Error");
  EXPECT_EQ(boxes.messages[1], "The template 'missing.vbs' could not be loaded.");
  // A quiet run shows no box.
  ShowRenderWarning("quiet", true);
  EXPECT_EQ(boxes.shown, 2);
  // With the window gone, nothing is shown any more.
  CloseWindows();
  ShowRenderWarning("after the window", false);
  EXPECT_EQ(boxes.shown, 2);
}

TEST_F(UserMessagesTest, PartnerLookupSaysWhatItWaitsForInTheStatusBar) {
  ShowFrame();
  std::filesystem::create_directories(dir_ + "/data");
  Write("data/tarnix.ini", "[Settings]\nPartnerServer=partners.example\n");
  Write("data/t.vbs", "Sub On_Set_Display(logo, color)\r\nEnd Sub\r\n");
  manager_->SetDataPath(dir_ + "/data");
  Loud loud;  // a quiet run changes no status text
  std::vector<std::string> seen;
  SetPartnerInfoTransport([&](const std::string&, const std::string&, long& status, std::string& reply) {
    seen.push_back(StatusText(*frame_));  // what the user reads while the service is asked
    status = 500;
    reply.clear();
    return true;
  });
  ASSERT_NO_FATAL_FAILURE(LookupForSender());
  SetPartnerInfoTransport(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0],
            "Retrieving trading partner rendering information from Corvane (To disable this option, go to "
            "TOOLS->SETTINGS).");
  EXPECT_EQ(StatusText(*frame_), "Ready");
}

// A service that takes the request and never answers: the window shows the wait with Cancel,
// and Cancel (the Escape key) ends the lookup at once, long before the request's time limit.
TEST_F(UserMessagesTest, PartnerLookupWaitsBehindAProgressBoxWithCancel) {
  ShowFrame();
  tarn::test::PythonServer silent({"-c",
                             "import socket,sys\n"
                             "s=socket.socket()\n"
                             "s.bind(('127.0.0.1',0))\n"
                             "s.listen(5)\n"
                             "print(s.getsockname()[1],flush=True)\n"
                             "c=s.accept()\n"
                             "sys.stdin.read()\n"});
  ASSERT_GT(silent.Port(), 0);
  std::filesystem::create_directories(dir_ + "/data");
  Write("data/tarnix.ini",
        "[Settings]\nPartnerServer=127.0.0.1\nPartnerPort=" + std::to_string(silent.Port()) + "\n");
  Write("data/t.vbs", "Sub On_Set_Display(logo, color)\r\nEnd Sub\r\n");
  manager_->SetDataPath(dir_ + "/data");
  Loud loud;
  std::atomic<int> shown{0};
  Answers boxes([&shown](wxDialog*) {
    ++shown;
    return wxID_NONE;
  });
  std::thread keys = PressKeyOnceShown(shown, "Escape", 500);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(LookupForSender());
  const auto took = std::chrono::steady_clock::now() - start;
  keys.join();
  EXPECT_EQ(shown, 1);
  EXPECT_LT(took, std::chrono::seconds(15));  // the request's own limit is 20 s
  // The failed request said so; the lookup ends with "Ready".
  EXPECT_EQ(StatusText(*frame_), "Ready");
}

TEST_F(UserMessagesTest, TextViewWithLineBreaksSaysSoInTheStatusBar) {
  WriteProfileInt("View", "TextViewLineBreaks", 1);
  ShowFrame();
  CChildFrame* child = OpenFile("orders.edi", Fixture("orders.x12.edi"));
  ASSERT_NE(child, nullptr);
  auto* text = dynamic_cast<CTextView*>(child->GetSecondView());
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->HasLineBreaks());
  EXPECT_EQ(StatusText(*frame_), "Viewing text with line breaks after each segment");
  Shot("text-view-line-breaks");
}

// The pointer passing over the toolbar shows each tool's help in the status bar; a tool without
// help leaves what the status bar says (before, it blanked it, and a message a view had just put
// there was lost while the pointer rested on such a tool). Leaving the toolbar brings the text back.
TEST_F(UserMessagesTest, PointerOverTheToolbarNeverBlanksTheStatusBar) {
  WriteProfileInt("View", "TextViewLineBreaks", 1);
  ShowFrame();
  CChildFrame* child = OpenFile("orders.edi", Fixture("orders.x12.edi"));
  ASSERT_NE(child, nullptr);
  const std::string message = "Viewing text with line breaks after each segment";
  ASSERT_EQ(StatusText(*frame_), message);
  wxToolBar* bar = frame_->GetToolBar();
  ASSERT_NE(bar, nullptr);
  int withoutHelp = 0;
  for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
    const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
    if (tool->IsButton() && tool->GetLongHelp().empty()) ++withoutHelp;
  }
  ASSERT_GT(withoutHelp, 0) << "every tool has help: the case this test is about is gone";
  std::vector<int> blanked;
  const int y = bar->GetClientSize().y / 2;
  for (int x = 4; x < bar->GetClientSize().x; x += 6) {
    MoveTo(bar, wxPoint(x, y));
    if (StatusText(*frame_).empty()) blanked.push_back(x);
  }
  EXPECT_TRUE(blanked.empty()) << blanked.size() << " pointer positions blanked the status bar, the first at x "
                               << (blanked.empty() ? -1 : blanked.front());
  MoveTo(child, wxPoint(child->GetClientSize().x / 2, child->GetClientSize().y / 2));
  EXPECT_TRUE(WaitFor([&] { return StatusText(*frame_) == message; })) << StatusText(*frame_);
}

}  // namespace
}  // namespace tarn::ui::test
