// A file named without its folder (as on a command line started in that folder) keeps its
// whole name: the tab, the recent list, the Diagnostics pane and the Split Envelope dialog name
// the file where it is, after the program's folder has changed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/command_line.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/popup_probe.h"
#include "app/ui/tests/real_input.h"
#include "common/settings_table.h"
#include "common/ui/wx_text.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "tools/ui/split_dialog.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

const char kOrders[] =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO123**20261213~\nPO1*1*10*EA*9.95**BP*ITEM1~\nSE*4*0001~\n"
    "ST*850*0002~\nBEG*00*SA*PO124**20261213~\nPO1*1*2*EA*19.5**BP*ITEM2~\nSE*4*0002~\n"
    "GE*2*11~\nIEA*1*000000101~\n";

// The program's current folder for a while.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// Files whose names begin with "split" in a folder.
std::vector<std::string> SplitFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind("split", 0) == 0) names.push_back(entry.path().filename().string());
  return names;
}

class RelativeNamesTest : public DocumentWindowTest {};

TEST_F(RelativeNamesTest, DISABLED_FileNamedWithoutItsFolderKeepsItsWholeName) {
  const std::string work = dir_ + "/work";
  const std::string elsewhere = dir_ + "/elsewhere";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(elsewhere);
  {
    std::ofstream out(work + "/837p.edi", std::ios::binary);
    out << kOrders;
  }
  const std::string whole = work + "/837p.edi";
  ShowFrame(1100, 800);
  {
    // "tarnix 837p.edi" started in the file's folder.
    InFolder in(work);
    CTarnixCommandLineInfo info;
    const char* words[] = {"tarnix", "837p.edi"};
    info.ParseCommandLine(2, words);
    ASSERT_EQ(info.m_fileNames, std::vector<std::string>{whole});
    ASSERT_TRUE(frame_->OpenDocumentFile(info.m_fileNames[0]));
    // A name that reaches the window bare (a drop, a hand-off of an older sender) is made
    // whole there too: the file is the one already open.
    ASSERT_TRUE(frame_->OpenDocumentFile("./837p.edi"));
    EXPECT_EQ(frame_->GetDocumentCount(), 1);
  }
  Pump();
  CChildFrame* child = frame_->GetActiveChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetDocument()->GetPathName(), whole);
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  EXPECT_EQ(PathFromWx(tabs->GetPageToolTip(tabs->GetPageIndex(child))), whole);
  EXPECT_EQ(frame_->GetRecentFiles(), std::vector<std::string>{whole});
  const auto& rows = frame_->GetDiagnosticsPane()->GetLog().GetRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().details, "Opened '" + whole + "'");

  // From another folder: Split Envelope, asked for on the interchange's menu, offers the
  // file's folder, and OK writes there.
  InFolder in(elsewhere);
  CEDITreeView* tree = child->GetTreeView();
  const wxTreeItemId env = tree->FindObjectItem(child->GetDocument()->GetFile()->GetFirstEnvelope());
  ASSERT_TRUE(env.IsOk());
  tree->EnsureVisible(env);
  Pump();
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(env, rect, true));
  std::string folderShown;
  InputScript ok(Steps({{Until([] {
                           auto* dialog = ShownDialog<CDlgSplitEnvelope>();
                           return dialog && PlacedOnScreen(dialog);
                         }),
                         Do([&] { folderShown = PathFromWx(ShownDialog<CDlgSplitEnvelope>()->GetFolder()->GetValue()); })},
                        ClickOn([] {
                          auto* dialog = ShownDialog<CDlgSplitEnvelope>();
                          return dialog ? dialog->FindWindow(wxID_OK) : nullptr;
                        })}));
  const MenuTrial trial = RightClickMenu(tree, rect.GetPosition() + wxPoint(6, rect.height / 2), "Split Envelope...");
  EXPECT_TRUE(trial.picked) << trial.Describe();
  ASSERT_TRUE(WaitFor([&] { return ok.Done() && !ShownDialog<CDlgSplitEnvelope>(); }, 1500));
  EXPECT_EQ(folderShown, work + "/");
  EXPECT_TRUE(WaitFor([&] { return SplitFilesIn(work).size() == 2; }, 1500)) << SplitFilesIn(work).size();
  EXPECT_TRUE(SplitFilesIn("/").empty());
  EXPECT_TRUE(SplitFilesIn(elsewhere).empty());

  // The recent list keeps the whole name across a restart, and File > 1 opens it from here.
  CloseWindows();
  EXPECT_EQ(ReadEntryText(setting::kRecentFiles, "File1"), whole);
  ShowFrame(1100, 800);
  wxCommandEvent recent(wxEVT_MENU, ID_FILE_MRU_FIRST);
  frame_->ProcessWindowEvent(recent);
  Pump();
  ASSERT_NE(frame_->GetActiveChild(), nullptr);
  EXPECT_EQ(frame_->GetActiveChild()->GetDocument()->GetPathName(), whole);
  EXPECT_EQ(frame_->GetRecentFiles(), std::vector<std::string>{whole});
}

}  // namespace
}  // namespace tarn::ui::test
