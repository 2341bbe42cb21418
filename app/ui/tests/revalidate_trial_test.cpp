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

#include "document/settings.h"
#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "document/veltra_doc.h"
#include "common/quiet.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tools/ui/segment_edit_dialog.h"
#include "document/edi_nodes.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"
#include "tarnix_build_dirs.h"

namespace tarn::ui::test {
namespace {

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

class RevalidateTrialTest : public TrialWindowTest {
 protected:
  std::string PaneText() const {
    frame_->GetErrorsPane()->FinishFill();
    return frame_->GetErrorsPane()->GetClipboardText();
  }
  // Whether the tree marks the object's item as holding errors.
  bool Marked(const CEDIParseObject* object) const {
    const wxTreeItemId item = Tree()->FindObjectItem(object);
    return item.IsOk() && Tree()->GetItemImage(item) >= kNodeImageErrorOffset;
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
