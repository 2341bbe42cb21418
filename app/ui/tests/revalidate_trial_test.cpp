// Findings after an edit, with input through the display server: a value typed in the segment
// editor checks the edited transaction again at once, and every finding the open made that the
// edit does not touch stays in the Errors pane and on the tree's marks, as the batch job finds
// them in the saved bytes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/settings.h"
#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/veltra_doc.h"
#include "common/quiet.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tools/ui/segment_edit_dialog.h"
#include "views/edi_nodes.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

std::string Sample(const std::string& relative) {
  const std::string bytes = ReadAll((samples::Dir() / relative).string());
  EXPECT_FALSE(bytes.empty()) << "no sample " << relative;
  return bytes;
}

// A mailbag of an X12 ship notice (two of its segments repeat an element more often than its
// dictionary allows) and an EDIFACT price list.
std::string Mailbag() {
  return std::string("IH*00304*LOGON*PWD*ZZ*SENDER*ZZ*RECEIVER*261213*1030*UT*123*P~IA*123*A~") +
         Sample("x12/nodex12__856.edi") + Sample("edifact/medici__pricat.edi") + "IT*123*1*2~";
}

// The findings the batch job's verbose log names, each as "In segment"-free text after its
// last " - " (the quoted finding).
std::vector<std::string> LoggedFindings(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find(" - '");
    if (open == std::string::npos || line.size() < open + 5) continue;
    found.push_back(line.substr(open + 4, line.size() - open - 5));
  }
  return found;
}

class RevalidateTrialTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    // The dictionaries the program ships, codes checked as the program's settings say.
    UseShippedDictionaries();
    manager_->SetVerifyCodes(EdiSettings::VerifyCodes());
    quiet_ = GetQuietFlag();
    SetQuietFlag(1);
    ShowFrame(1100, 760);
  }
  void TearDown() override {
    SetQuietFlag(quiet_);
    DocumentWindowTest::TearDown();
  }

  CVeltraDoc* Doc() const { return frame_->GetActiveChild()->GetDocument(); }
  CEDITreeView* Tree() const { return frame_->GetActiveChild()->GetTreeView(); }
  CEDIListView* List() const { return dynamic_cast<CEDIListView*>(frame_->GetActiveChild()->GetSecondView()); }
  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(0).ToStdString(); }
  std::string PaneText() const {
    frame_->GetErrorsPane()->FinishFill();
    return frame_->GetErrorsPane()->GetClipboardText();
  }
  // Whether the tree marks the object's item as holding errors.
  bool Marked(const CEDIParseObject* object) const {
    const wxTreeItemId item = Tree()->FindObjectItem(object);
    return item.IsOk() && Tree()->GetItemImage(item) >= kNodeImageErrorOffset;
  }


  // Clicks the transaction in the tree, double-clicks `value` in the row starting with `row`,
  // and in the segment editor types `typed` over element `element`'s value and clicks OK.
  void EditValue(const CEDITxn* txn, const std::string& row, const std::string& value, int element,
                 const std::string& typed) {
    frame_->Raise();
    const wxTreeItemId item = Tree()->FindObjectItem(txn);
    ASSERT_TRUE(item.IsOk());
    ClickTreeItem(Tree(), item);
    ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == txn; }));
    CEDIListView* list = List();
    const int r = RowStarting(list, row);
    const std::size_t at = list->GetRows().GetCellText(r, 1).find(value);
    ASSERT_NE(at, std::string::npos) << value;
    const auto control = [element]() -> wxWindow* {
      CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
      if (!editor) return nullptr;
      const std::vector<int> rows = editor->GetModel().RowsOfElement(element);
      if (rows.empty()) return nullptr;
      wxWindow* field = editor->GetValueControl(rows[0], 0);
      return field && field->IsShownOnScreen() ? field : nullptr;
    };
    const auto ok = []() -> wxWindow* {
      return ShownDialog<CSegmentEdit>() ? ShownDialog<CSegmentEdit>()->FindWindow(wxID_OK) : nullptr;
    };
    EXPECT_TRUE(RunScript(Steps({
        ClickAtStep(list, ValuePoint(list, r, static_cast<int>(at) + 1), true),
        ClickOn(control),
        KeyPress('A', wxMOD_CONTROL),
        Typing(typed),
        ClickOn(ok),
        {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
    })));
    if (CSegmentEdit* left = ShownDialog<CSegmentEdit>()) left->EndModal(wxID_CANCEL);
    Settle(10);
  }

  // Ctrl+S on the tree; the bytes written.
  std::string SaveWithKeys() {
    const std::string path = Doc()->GetPathName();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "replaced";
    frame_->Raise();
    Tree()->SetFocus();
    Pump();
    PressKey('s', wxMOD_CONTROL);
    std::string saved;
    WaitFor([&] { return (saved = ReadAll(path)) != "replaced"; }, 300);
    Settle(10);
    return saved;
  }

  // The findings `tarnix FILE /VALIDATE /VERBOSE` logs for the file.
  std::vector<std::string> BatchFindings(const std::string& path) const {
    const std::string log = path + ".log";
    std::filesystem::remove(log);  // (the job adds to a log that is there)
    const std::string command =
        std::string(TARNIX_BIN_DIR) + "/tarnix '" + path + "' /VALIDATE /VERBOSE:'" + log + "' >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), -1);
    return LoggedFindings(ReadAll(log));
  }

  int quiet_ = 1;
};

// A value of the mailbag's ship notice typed in the segment editor: the notice's own findings
// (element repeats the edit does not touch) stay listed and marked, the pane does not say
// "No errors found", the status bar ends in "Ready", and the saved bytes give the batch job the
// findings the pane lists.
TEST_F(RevalidateTrialTest, ValueEditedInMailbagKeepsEveryFindingListedAndMarked) {
  const std::string bytes = Mailbag();
  ASSERT_NE(OpenFile("mailbag.edi", bytes), nullptr);
  const CEDIFile* file = Doc()->GetFile();
  ASSERT_TRUE(file->IsMailbag());
  const CEDIEnv* first = file->GetFirstEnvelope();
  ASSERT_NE(first, nullptr);
  const CEDITxn* notice = first->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(notice, nullptr);
  const std::vector<std::string> batchBefore = BatchFindings(Doc()->GetPathName());
  ASSERT_FALSE(batchBefore.empty());
  const std::string before = PaneText();
  for (const std::string& finding : batchBefore) EXPECT_NE(before.find(finding), std::string::npos) << finding << "\n" << before;
  EXPECT_TRUE(Marked(notice));
  EXPECT_TRUE(Marked(first));

  EditValue(notice, "BSN*", "829716", 1, "829799");
  EXPECT_TRUE(Doc()->IsModified());
  EXPECT_TRUE(WaitFor([&] { return Status() == "Ready"; }, 300)) << Status();
  Shot("revalidate-mailbag-edited");
  const std::string after = PaneText();
  EXPECT_EQ(after.find("No errors found"), std::string::npos) << after;
  EXPECT_TRUE(Marked(notice));
  EXPECT_TRUE(Marked(first));

  const std::string saved = SaveWithKeys();
  EXPECT_EQ(saved, Replaced(bytes, "BSN*14*829716*", "BSN*14*829799*"));
  const std::vector<std::string> batchAfter = BatchFindings(Doc()->GetPathName());
  EXPECT_EQ(batchAfter, batchBefore);
  for (const std::string& finding : batchAfter) EXPECT_NE(after.find(finding), std::string::npos) << finding << "\n" << after;
}

}  // namespace
}  // namespace tarn::ui::test
