// Files opened the way the user opens them (File > Open hands the path to the main frame):
// the engine parses them, the tree shows what it found with error images, the Errors pane
// lists the engine's messages, a click on a transaction reaches the second view, and the
// layout comes back after the window is closed and opened again.
#include <wx/aui/auibook.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/edi_document.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/registry.h"
#include "common/registry_store.h"
#include "common/ui/our_tree.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/second_view.h"

namespace tarn::ui::test {
namespace {

namespace reg = tarn::reg;

class OpenFileTest : public DocumentWindowTest {
 protected:
  // The build's dictionaries (X12 4010 with the 850 and the 997) bound through a manager, as
  // the program binds its own (DocumentWindowTest).
  CMainFrame* NewFrame() { return ShowFrame(); }
  CChildFrame* OpenFixture(const std::string& fixture, const std::string& as) { return OpenFile(as, Fixture(fixture)); }
};

// The tree's items, one line each: indentation by depth, text and image.
std::string Dump(const COurTree& tree) {
  std::string out;
  const wxTreeItemId root = tree.GetRootItem();
  if (!root.IsOk()) return out;
  for (wxTreeItemId i = tree.GetNextItemInOrder(root); i.IsOk(); i = tree.GetNextItemInOrder(i)) {
    out.append(2 * tree.GetDepth(i), ' ');
    out += tree.GetItemText(i).ToStdString() + " [" + std::to_string(tree.GetItemImage(i)) + "]\n";
  }
  return out;
}

// Two X12 interchanges: two purchase orders (the second with a wrong segment count in its
// trailer) and an acknowledgement.
constexpr const char* kOrdersTree =
    "ZZ/SENDER->ZZ/RECEIVER, Ctrl=000000101 [3]\n"
    "  SENDER->RECEIVER, Ctrl=11 [4]\n"
    "    850 Ctrl=0001 [2]\n"
    "    850 Ctrl=0002 [5]\n"
    "ZZ/RECEIVER->ZZ/SENDER, Ctrl=000000102 [0]\n"
    "  RECEIVER->SENDER, Ctrl=12 [1]\n"
    "    997 Ctrl=0003 [2]\n";

TEST_F(OpenFileTest, TreeShowsTheParsedInterchangesWithErrorImages) {
  NewFrame();
  CChildFrame* child = OpenFixture("orders.x12.edi", "orders.edi");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Dump(*child->GetTreeView()), kOrdersTree);
  CEDIFile* file = child->GetDocument()->GetFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetEnvelopeCount(), 2);
  EXPECT_EQ(child->GetTreeView()->GetSelectedObject(), file->GetFirstEnvelope());

  // The engine's finding is in the Errors pane, which came up by itself.
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  EXPECT_TRUE(frame_->GetAuiManager().GetPane(pane).IsShown());
  EXPECT_EQ(pane->HasErrors(), 1);
  const std::string listed = pane->GetClipboardText();
  EXPECT_NE(listed.find("At message 850 Ctrl=0002"), std::string::npos) << listed;
  EXPECT_NE(listed.find("The trailer reports 6 segments but there are really 4."), std::string::npos) << listed;
  EXPECT_EQ(listed.find("Ctrl=0001"), std::string::npos) << "the good order is not listed\n" << listed;
}

TEST_F(OpenFileTest, FilesWithoutInterchangesOrUnreadableDoNotOpen) {
  NewFrame();
  struct Case {
    const char* name;
    const char* bytes;  // null: the file does not exist
  };
  const Case cases[] = {{"notes.edi", "just some text\n"}, {"empty.edi", ""}, {"missing.edi", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.bytes ? WriteFile(c.name, c.bytes) : dir_ + "/" + c.name;
    EXPECT_FALSE(frame_->OpenDocumentFile(path, true));
    EXPECT_EQ(frame_->GetDocumentCount(), 0);
  }
  ASSERT_NE(OpenFixture("order.edifact.edi", "order.edi"), nullptr);
  EXPECT_EQ(frame_->GetDocumentCount(), 1);
}

// The Diagnostics pane's lines that begin with `head`.
int DiagnosticLines(CMainFrame& frame, const std::string& head) {
  int count = 0;
  for (const DiagnosticRow& row : frame.GetDiagnosticsPane()->GetLog().GetRows())
    if (row.details.rfind(head, 0) == 0) ++count;
  return count;
}

TEST_F(OpenFileTest, ACancelledOpenIsNoFailure) {
  NewFrame();
  const std::string path = WriteFile("orders.edi", Fixture("order.edifact.edi"));
  ASSERT_TRUE(frame_->OpenDocumentFile(path));
  ASSERT_EQ(DiagnosticLines(*frame_, "Opened '"), 1);
  CloseUnsaved(frame_);
  frame_ = nullptr;
  NewFrame();
  ASSERT_EQ(frame_->GetRecentFiles().front(), path);
  // The user presses Cancel while the file is read: no window, no line, no box, and the file
  // stays in the recent list (opened again from there, cancelled again).
  int runs = 0;
  SetOpenJobRunner([&runs](CBackgroundJob& job) {
    ++runs;
    job.Cancel();
    job.Wait();
    return false;
  });
  Loud loud;
  Answers boxes([](wxDialog*) { return wxID_OK; });
  EXPECT_FALSE(frame_->OpenDocumentFile(path));
  EXPECT_TRUE(frame_->WasOpenCancelled());
  wxCommandEvent recent(wxEVT_MENU, ID_FILE_MRU_FIRST);
  frame_->GetEventHandler()->ProcessEvent(recent);
  SetOpenJobRunner(nullptr);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(frame_->GetDocumentCount(), 0);
  EXPECT_EQ(DiagnosticLines(*frame_, "Could not open"), 0);
  EXPECT_EQ(boxes.shown, 0);
  ASSERT_FALSE(frame_->GetRecentFiles().empty());
  EXPECT_EQ(frame_->GetRecentFiles().front(), path);
  // A file that cannot be read is still a failure, with its line.
  EXPECT_FALSE(frame_->OpenDocumentFile(dir_ + "/missing.edi", true));
  EXPECT_FALSE(frame_->WasOpenCancelled());
  EXPECT_EQ(DiagnosticLines(*frame_, "Could not open") + DiagnosticLines(*frame_, "Cannot open"), 1);
}

TEST_F(OpenFileTest, ClickOnATransactionReachesTheSecondView) {
  NewFrame();
  CChildFrame* child = OpenFixture("orders.x12.edi", "orders.edi");
  ASSERT_NE(child, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CEDIFile* file = child->GetDocument()->GetFile();
  CEDITxn* second = CEDIGrp::NextOf(file->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
  ASSERT_NE(second, nullptr);
  const wxTreeItemId item = tree->FindObjectItem(second);
  ASSERT_TRUE(item.IsOk());

  ClickTreeItem(tree, item);
  ASSERT_EQ(tree->GetFocusedItem(), item);

  CContentView* view = child->GetSecondView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetLastHint(), UpdateHint::kHintTransaction);
  EXPECT_EQ(view->GetLastObject(), second);
  EXPECT_EQ(child->GetActiveNode(), second);
  // The Edit view lists the segments of the transaction clicked.
  auto* list = dynamic_cast<CEDIListView*>(view);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetRows().GetCellText(0, 1), "ST*850*0002");
}

TEST_F(OpenFileTest, CloseAndReopenKeepsTheLayout) {
  NewFrame();
  ASSERT_NE(OpenFixture("orders.x12.edi", "orders.edi"), nullptr);
  wxAuiPaneInfo& errors = frame_->GetAuiManager().GetPane(frame_->GetErrorsPane());
  ASSERT_TRUE(errors.IsShown());
  errors.Left().Row(0).BestSize(250, 300);
  frame_->GetAuiManager().Update();
  Pump();
  CloseFrame(frame_);
  frame_ = nullptr;
  EXPECT_EQ(ReadAppRegistryString(HKEY_CURRENT_USER, "Panes\\Errors", "Dockstate", ""), "left1");
  EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), dir_ + "/orders.edi");

  NewFrame();
  wxAuiPaneInfo& restored = frame_->GetAuiManager().GetPane(frame_->GetErrorsPane());
  EXPECT_EQ(restored.dock_direction, wxAUI_DOCK_LEFT);
  // The file opens again from the recent-file list with the same tree, and its errors bring
  // the pane up where it was left.
  ASSERT_EQ(frame_->GetRecentFiles().front(), dir_ + "/orders.edi");
  ASSERT_TRUE(frame_->OpenDocumentFile(frame_->GetRecentFiles().front()));
  Pump();
  ASSERT_NE(frame_->GetActiveChild(), nullptr);
  EXPECT_EQ(Dump(*frame_->GetActiveChild()->GetTreeView()), kOrdersTree);
  EXPECT_TRUE(restored.IsShown());
  EXPECT_EQ(restored.dock_direction, wxAUI_DOCK_LEFT);
}

}  // namespace
}  // namespace tarn::ui::test
