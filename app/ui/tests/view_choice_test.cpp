// The second view a document window opens with is the one its open chose: Text for data whose
// dictionary is missing or that holds no interchange, Edit when the user answers Yes to the
// large-file question, else "View" "DefaultView".
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <wx/choice.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/popup_probe.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/window_stack.h"
#include "common/registry.h"
#include "document/doc_texts.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/second_view.h"

namespace tarn::ui::test {
namespace {

// An X12 purchase-order interchange of `count` transactions (about 60 bytes each).
std::string BigOrders(int count) {
  std::string out =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~\n";
  for (int i = 1; i <= count; ++i) {
    char control[16];
    std::snprintf(control, sizeof control, "%06d", i);
    out += std::string("ST*850*") + control + "~\nBEG*00*SA*PO" + control + "**20261213~\nSE*3*" + control + "~\n";
  }
  out += "GE*" + std::to_string(count) + "*11~\nIEA*1*000000101~\n";
  return out;
}

// The HTML view as the default, as a new profile has it.
class ViewChoiceTest : public DocumentWindowTest {
 protected:
  ViewChoiceTest() : DocumentWindowTest(kViewHtml) {}
};

TEST_F(ViewChoiceTest, TheViewTheOpenChoseIsTheOneShown) {
  const std::filesystem::path sample = samples::Dir() / "x12/edifabric__X12_810_00204_MultipleInterchanges.txt";
  ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
  struct Case {
    const char* name;
    std::string bytes;
    int mode;  // the second view's and the combo's mode
  };
  const Case cases[] = {
      // A version without a dictionary: a note on the group and the Text view.
      {"old-2040.edi", samples::ReadBytes(sample), kViewText},
      // A mailbag of records only: no interchange to show but its text.
      {"bag.edi", "IH*00304*LOGON*SECRET*ZZ*SENDER*01*RECEIVER*261213*120000*UT*123*P~IA*122*A~IT*123*0*0~", kViewText},
      // A version the build has: the default view.
      {"orders.edi", Fixture("orders.x12.edi"), kViewHtml},
  };
  ShowFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CChildFrame* child = OpenFile(c.name, c.bytes);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->GetSecondView(), nullptr);
    EXPECT_EQ(child->GetSecondView()->GetMode(), c.mode);
    EXPECT_EQ(child->GetDocument()->GetViewMode(), c.mode);
    EXPECT_EQ(frame_->GetViewComboMode(), c.mode);
  }
  // The 2040 groups carry the warning the user reads in the Errors pane.
  CChildFrame* old = frame_->GetChildAt(0);
  CEDIGrp* group = old->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
  ASSERT_NE(group, nullptr);
  bool warned = false;
  for (const CEDIParseMessage* m = group->Messages().GetFirst(); m; m = m->GetNext())
    if (m->GetText().find("is unsupported by this application") != std::string::npos) warned = true;
  EXPECT_TRUE(warned);
  // Going back to a tab shows its own view in the combo.
  frame_->GetDocumentTabs()->SetSelection(0);
  Pump();
  EXPECT_EQ(frame_->GetViewComboMode(), kViewText);
  Shot("view-choice-2040");
}

// Yes to the large-file question opens the Edit view, also for a version without a dictionary
// (the parse's own choice, Text, comes first and the user's choice after it).
TEST_F(ViewChoiceTest, YesToTheLargeFileQuestionOpensTheEditView) {
  std::string old = BigOrders(18000);
  old.replace(old.find("*X*004010~"), 10, "*X*002040~");
  ASSERT_GT(old.size(), CVeltraDoc::kLargeFile);
  ShowFrame();
  {
    // Quiet (the answer Yes without a box).
    CChildFrame* child = OpenFile("old-big.edi", old);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->GetSecondView(), nullptr);
    EXPECT_EQ(child->GetSecondView()->GetMode(), kViewEdit);
    EXPECT_EQ(frame_->GetViewComboMode(), kViewEdit);
  }
  const std::string bytes = BigOrders(18000);
  ASSERT_GT(bytes.size(), CVeltraDoc::kLargeFile);
  Loud loud;
  // The box is answered from the keyboard: Return takes its default button, Yes.
  std::atomic<int> shown{0};
  Answers boxes([&shown](wxDialog*) {
    ++shown;
    return wxID_NONE;
  });
  std::thread keys = PressKeyOnceShown(shown, "Return", 700);
  CChildFrame* child = OpenFile("big.edi", bytes);
  keys.join();
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_EQ(boxes.messages[0], doctext::kLargeHtml);
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->GetSecondView(), nullptr);
  EXPECT_EQ(child->GetSecondView()->GetMode(), kViewEdit);
  EXPECT_EQ(frame_->GetViewComboMode(), kViewEdit);
  Shot("view-choice-large");
}

// A transaction whose set its version's dictionary lacks: the file opens in the Text view; with
// its interchange clicked, View > HTML by the keys shows the page, and a click on that transaction
// then brings one box that says so (Return closes it) and takes the window back to the Text view.
// Clicks on it and on another transaction afterwards, and the arrow keys, bring no other box; the
// tree follows them.
TEST_F(ViewChoiceTest, ATransactionWithoutItsSetSwitchesToTheTextViewOnce) {
  std::string bytes = Fixture("orders.x12.edi");
  bytes.replace(bytes.find("ST*850*0002"), 11, "ST*123*0002");
  ShowFrame();
  CChildFrame* child = OpenFile("unknown-set.edi", bytes);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->GetSecondView()->GetMode(), kViewText);
  CEDITreeView* tree = child->GetTreeView();
  CEDIEnv* env = child->GetDocument()->GetFile()->GetFirstEnvelope();
  CEDITxn* known = env->GetFirstGroup()->GetFirstTransaction();
  CEDITxn* unknown = CEDIGrp::NextOf(known);
  ASSERT_NE(unknown, nullptr);
  frame_->Raise();
  ClickTreeItem(tree, tree->FindObjectItem(env));
  ASSERT_TRUE(WaitFor([&] { return child->GetActiveNode() == env; }));
  PressKey('v', wxMOD_ALT);
  ASSERT_TRUE(WaitFor([] { return ShownPopupMenu() != nullptr; }, 1000));
  PressKey('h');
  ASSERT_TRUE(WaitFor([&] { return child->GetSecondView()->GetMode() == kViewHtml; }, 1000));
  Loud loud;
  std::atomic<int> shown{0};
  Answers boxes([&shown](wxDialog*) {
    ++shown;
    return wxID_NONE;
  });
  std::thread keys = PressKeyOnceShown(shown, "Return", 300);
  ClickTreeItem(tree, tree->FindObjectItem(unknown));
  keys.join();
  ASSERT_TRUE(WaitFor([&] { return child->GetSecondView()->GetMode() == kViewText; }));
  EXPECT_EQ(boxes.messages, std::vector<wxString>{"Transaction set '123' does not exist in dictionary '004010'.\n"
                                                  "Transaction could not be rendered. Switching to Text view."});
  EXPECT_EQ(frame_->GetViewComboMode(), kViewText);
  EXPECT_EQ(child->GetDocument()->GetViewMode(), kViewText);
  ClickTreeItem(tree, tree->FindObjectItem(known));
  EXPECT_TRUE(WaitFor([&] { return child->GetActiveNode() == known; }));
  ClickTreeItem(tree, tree->FindObjectItem(unknown));
  EXPECT_TRUE(WaitFor([&] { return child->GetActiveNode() == unknown; }));
  PressKey(WXK_UP);
  EXPECT_TRUE(WaitFor([&] { return child->GetActiveNode() == known; }));
  PressKey(WXK_DOWN);
  EXPECT_TRUE(WaitFor([&] { return child->GetActiveNode() == unknown; }));
  EXPECT_EQ(boxes.shown, 1);
  EXPECT_EQ(child->GetSecondView()->GetMode(), kViewText);
  Shot("view-choice-unknown-set");
}

// The web engine's libraries the process `pid` has mapped, of the toolkit's web view, WebKit and
// the program's module that brings them, in that order, each once ("" when none is).
std::string WebEngineMapped(int pid) {
  const char* const names[] = {"libwx_gtk3u_webview", "libwebkit2gtk", "tarnix-web-engine.so", "tarnix-web.so"};
  constexpr int kNames = 4;
  bool mapped[kNames] = {};
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    for (int i = 0; i < kNames; ++i) mapped[i] = mapped[i] || line.find(names[i]) != std::string::npos;
  std::string found;
  for (int i = 0; i < kNames; ++i)
    if (mapped[i]) found += std::string(found.empty() ? "" : " ") + names[i];
  return found;
}

// The process that made an X window (0 when the window does not say).
int WindowProcess(unsigned long window) {
  FILE* out = ::popen(("xdotool getwindowpid " + std::to_string(window) + " 2>/dev/null").c_str(), "r");
  if (!out) return 0;
  int pid = 0;
  if (std::fscanf(out, "%d", &pid) != 1) pid = 0;
  ::pclose(out);
  return pid;
}

// The Text view as the default: no page is asked for when a file opens.
class ViewChoiceTextFirstTest : public DocumentWindowTest {
 protected:
  ViewChoiceTextFirstTest() : DocumentWindowTest(kViewText) {}
};

// The program started on a file, its view the Text view: the window and its tree are there and
// idle, and neither WebKit nor the toolkit's web view nor the module bringing them is loaded.
// View > HTML with the keys asks for the first page: the module, and WebKit with it, come then.
TEST_F(ViewChoiceTextFirstTest, TheWindowStartedOnAFileLoadsTheWebEngineOnlyWhenAPageIsAskedFor) {
  WriteProfileInt("EDI", "DisableSplash", 1);
  WriteProfileInt("EDI", "EnableWelcome", 0);
  const std::string path = WriteFile("orders.edi", Fixture("orders.x12.edi"));
  const std::string run = dir_ + "/run";
  std::filesystem::create_directories(run);
  int pid = 0;
  std::string atStart = "(not looked at)", afterHtml = "(not looked at)";
  const bool shown = WhileProgramWindowShown(
      {"env", "XDG_RUNTIME_DIR=" + run, "XDG_STATE_HOME=" + run + "/state", "XDG_DATA_HOME=" + run + "/data",
       std::string(TARNIX_BIN_DIR) + "/tarnix", path},
      "orders.edi - Corvane Tarnwell", [&](unsigned long window, const wxRect&) {
        pid = WindowProcess(window);
        if (pid <= 0) return;
        // The window has shown the file's tree and its text; a moment more of idle time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        atStart = WebEngineMapped(pid);
        ShotNow("window-started-text-view");
        // Alt+V opens the View menu, H picks HTML once the menu is up; on a busy machine the menu
        // may come after the H, so the keys are sent again (after Escape) until the page is asked for.
        const std::string id = std::to_string(window);
        for (int tries = 0; tries < 4 && afterHtml.find("libwebkit2gtk") == std::string::npos; ++tries) {
          const std::string keys = "xdotool windowactivate --sync " + id + (tries ? " key Escape Escape" : "") +
                                   " key alt+v sleep 0.7 key h >/dev/null 2>&1";
          if (std::system(keys.c_str()) != 0) ADD_FAILURE() << "xdotool failed";
          for (int look = 0; look < 60; ++look) {
            afterHtml = WebEngineMapped(pid);
            if (afterHtml.find("libwebkit2gtk") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }
        // The engine is mapped first, on a worker thread; the page control's module follows
        // once it is in.
        for (int look = 0; look < 100 && afterHtml.find("tarnix-web.so") == std::string::npos; ++look) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          afterHtml = WebEngineMapped(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ShotNow("window-started-html-view");
      });
  ASSERT_TRUE(shown) << "the program's window did not come";
  ASSERT_GT(pid, 0) << "the window names no process";
  EXPECT_EQ(atStart, "");
  EXPECT_EQ(afterHtml, "libwx_gtk3u_webview libwebkit2gtk tarnix-web-engine.so tarnix-web.so");
}

}  // namespace
}  // namespace tarn::ui::test
