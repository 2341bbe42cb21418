// The dialogs of the document tools: Manage Control Numbers, Split Envelope, Purge and Report.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/ui/job_progress_dialog.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_keys.h"
#include "tools/control_numbers.h"
#include "tools/report.h"
#include "tools/split.h"
#include "tools/ui/control_numbers_dialog.h"
#include "tools/ui/purge_dialog.h"
#include "tools/ui/report_dialog.h"
#include "tools/ui/split_dialog.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

// The split fixture of the tools' tests: ZZ/SENDER1 to ZZ/ACME, control 000000905, transactions
// 0001 and 0002; then a second interchange to 01/OTHER/CO:1 holding transaction "../../x".
std::string SplitFixture() {
  // The path climbs three directories from TARNIX_TEST_DIR, so moving the test directory or the
  // tools' data breaks the split, purge and report tests, which parse this file in SetUp.
  return std::string(TARNIX_TEST_DIR) + "/../../../tools/tests/data/split.x12.edi";
}

// UTF-8 whatever the locale, so the result can be compared with the plain string literals of the
// tests.
std::string Text(wxTextCtrl* edit) { return edit->GetValue().utf8_string(); }

// Reads one cell per column of the list, so a comparison with the result also checks how many
// columns there are. The row must exist, which is why callers assert the item count first.
std::vector<std::string> Row(wxListCtrl* list, long row) {
  std::vector<std::string> cells;
  for (int column = 0; column < list->GetColumnCount(); ++column)
    cells.push_back(list->GetItemText(row, column).utf8_string());
  return cells;
}

// Clicks a button of a dialog (the event its click sends).
void Click(wxWindow* button) {
  // ProcessEvent runs the handlers before it returns, so a test can check the result on the next
  // line. No mouse, focus or shown dialog is needed.
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  // A command event made by hand has no sender; without this a handler asking for the event object
  // would get null.
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// Gives each test a parent frame and a runtime directory of its own. The tests build their dialogs
// on the stack as children of frame_, so a dialog must be gone before TearDown destroys the frame:
// a wxWidgets parent deletes the children it still has.
class ToolDialogTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The 1 replaces a value already in the environment, so the tests don't work in the user's
    // real runtime directory. The report test expects its file below dir_.
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    frame_ = new wxFrame(nullptr, wxID_ANY, "tools", wxDefaultPosition, wxSize(700, 500));
    frame_->Show();
  }
  void TearDown() override {
    // Destroy rather than delete: wxWidgets frees a top-level window later, once its pending
    // events are handled. The base's TearDown comes after it.
    frame_->Destroy();
    GuiTest::TearDown();
  }
  // TARNIX_SHOT_DIR set: a picture of the screen with the dialog, for a person to look at.
  void Shot(wxDialog& dialog, const char* name) {
    const char* shots = std::getenv("TARNIX_SHOT_DIR");
    if (!shots) return;
    dialog.Show();
    // The dialog has to be laid out and painted before the screen is grabbed, which takes some
    // turns of the event loop.
    Pump(12);
    const std::string command = "import -window root '" + std::string(shots) + "/" + name + ".png'";
    // Non-zero also when the import command of ImageMagick isn't installed, so asking for pictures
    // without it fails the test.
    EXPECT_EQ(std::system(command.c_str()), 0);
    // Hidden again because a test may go on to call ShowModal on the same dialog, as the purge
    // test does.
    dialog.Hide();
  }
  // Released by Destroy in TearDown, never by delete.
  wxFrame* frame_ = nullptr;
};

using ControlNumbersDialogTest = ToolDialogTest;

// The texts are read as numbers before they are stored: "0007" becomes 7 and an empty edit 0,
// giving "7,12,0" under the key "ZZ,SENDER1". The edits and the list then show what was stored,
// not what was typed.
TEST_F(ControlNumbersDialogTest, AddStoresTheNumbersAsReadAndShowsThem) {
  CDlgControlNrMgt dlg(frame_);
  // Showing a dialog normally triggers this. The dialog here is never shown, so the test has to
  // call it to get the controls filled.
  dlg.InitDialog();
  EXPECT_TRUE(dlg.GetSequence()->GetValue());
  EXPECT_EQ(dlg.GetAddButton()->GetLabel(), "Add");
  EXPECT_FALSE(dlg.GetDeleteButton()->IsEnabled());
  // SetValue sends a text event as typing does, where ChangeValue would not. The label and the
  // Delete button, checked further down, follow the edits through such events.
  dlg.GetQualifier()->SetValue("ZZ");
  dlg.GetIdentifier()->SetValue("SENDER1");
  dlg.GetNumber(0)->SetValue("0007");
  dlg.GetNumber(1)->SetValue("12");
  dlg.GetNumber(2)->SetValue("");
  Click(dlg.GetAddButton());
  EXPECT_EQ(ReadControlNrs()["ZZ,SENDER1"], "7,12,0");
  EXPECT_EQ(Text(dlg.GetNumber(0)), "7");
  EXPECT_EQ(Text(dlg.GetNumber(1)), "12");
  EXPECT_EQ(Text(dlg.GetNumber(2)), "0");
  // Asserted, since Row below reads row 0 and needs it to exist.
  ASSERT_EQ(dlg.GetList()->GetItemCount(), 1);
  EXPECT_EQ(Row(dlg.GetList(), 0), (std::vector<std::string>{"ZZ,SENDER1", "7", "12", "0"}));
  EXPECT_EQ(dlg.GetAddButton()->GetLabel(), "Update");
  EXPECT_TRUE(dlg.GetDeleteButton()->IsEnabled());
  // Typing another partner makes it an Add again; typing the stored one back, an Update.
  dlg.GetIdentifier()->SetValue("SENDER2");
  EXPECT_EQ(dlg.GetAddButton()->GetLabel(), "Add");
  EXPECT_FALSE(dlg.GetDeleteButton()->IsEnabled());
  // Lower case on purpose: the partner stored as SENDER1 is found whatever the case of the typed
  // identifier.
  dlg.GetIdentifier()->SetValue("sender1");
  EXPECT_EQ(dlg.GetAddButton()->GetLabel(), "Update");
  // An empty identifier adds nothing.
  dlg.GetIdentifier()->SetValue("");
  Click(dlg.GetAddButton());
  EXPECT_EQ(dlg.GetList()->GetItemCount(), 1);
  // Both the list and the store are checked, as a row could be missing from one and present in the
  // other.
  EXPECT_EQ(ReadControlNrs().size(), 1u);
}

TEST_F(ControlNumbersDialogTest, TimerStoresTheEmptyTextAndEmptiesTheColumns) {
  // Stored before the dialog is made, so that it finds the entry on opening. The leading zeros
  // matter: the list shows the stored text "000000041", the edits the number 41.
  ASSERT_TRUE(WriteControlNr("ZZ,ACME", "000000041,17,0005"));
  CDlgControlNrMgt dlg(frame_);
  // The partner has to be set before InitDialog, which selects the matching row. The row is found
  // by qualifier and identifier; the group name matches nothing stored here.
  dlg.SetPartner("ZZ", "ACME", "ACMEGROUP");
  dlg.InitDialog();
  ASSERT_EQ(dlg.GetList()->GetItemCount(), 1);
  EXPECT_EQ(dlg.GetList()->GetSelectedItemCount(), 1);
  EXPECT_EQ(Row(dlg.GetList(), 0), (std::vector<std::string>{"ZZ,ACME", "000000041", "17", "0005"}));
  EXPECT_EQ(Text(dlg.GetNumber(0)), "41");
  EXPECT_EQ(Text(dlg.GetNumber(2)), "5");
  EXPECT_EQ(Text(dlg.GetQualifier()), "ZZ");
  EXPECT_EQ(dlg.GetAddButton()->GetLabel(), "Update");
  Shot(dlg, "control-numbers-dialog");

  dlg.ChooseTimer();
  // Choosing Timer only disables the edits. The numbers are dropped at the click, when an empty
  // text is stored in their place.
  EXPECT_FALSE(dlg.GetNumber(0)->IsEnabled());
  EXPECT_EQ(Text(dlg.GetNumber(0)), "41") << "the texts stay";
  Click(dlg.GetAddButton());
  // operator[] gives an empty text for a missing key too; the row checked next shows that the
  // entry is still listed.
  EXPECT_EQ(ReadControlNrs()["ZZ,ACME"], "");
  EXPECT_EQ(Row(dlg.GetList(), 0), (std::vector<std::string>{"ZZ,ACME", "", "", ""}));
  // Shown again, a Timer entry checks Timer and empties the disabled edits.
  dlg.ShowSelectedRow();
  EXPECT_TRUE(dlg.GetTimer()->GetValue());
  EXPECT_EQ(Text(dlg.GetNumber(1)), "");
  // Back to Sequence: the empty edits read "0".
  dlg.ChooseSequence();
  EXPECT_TRUE(dlg.GetNumber(1)->IsEnabled());
  EXPECT_EQ(Text(dlg.GetNumber(1)), "0");
}

// A partner without a stored entry is offered for adding: its names are put in the edits, no row
// is selected and the three numbers start at 0.
TEST_F(ControlNumbersDialogTest, PresetsThatMatchNoRow) {
  ASSERT_TRUE(WriteControlNr("ZZ,ACME", "1,2,3"));
  {
    CDlgControlNrMgt dlg(frame_);
    dlg.SetPartner("01", "NEWONE", "");
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetList()->GetSelectedItemCount(), 0);
    EXPECT_EQ(Text(dlg.GetQualifier()), "01");
    EXPECT_EQ(Text(dlg.GetIdentifier()), "NEWONE");
    EXPECT_EQ(dlg.GetAddButton()->GetLabel(), "Add");
    for (int level = 0; level < 3; ++level) EXPECT_EQ(Text(dlg.GetNumber(level)), "0");
  }
  {
    // Qualifier and identifier empty but a group receiver: the key is a lone comma.
    CDlgControlNrMgt dlg(frame_);
    dlg.SetPartner("", "", "GROUPRCV");
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetList()->GetSelectedItemCount(), 0);
    EXPECT_EQ(Text(dlg.GetQualifier()), "");
    EXPECT_EQ(Text(dlg.GetIdentifier()), "");
    EXPECT_EQ(dlg.GetAddButton()->GetLabel(), "Add");
  }
}

// With no row left to select, the dialog must fall back to the state of an unknown partner: Add,
// and nothing to delete.
TEST_F(ControlNumbersDialogTest, DeletingTheLastRowLeavesAdd) {
  ASSERT_TRUE(WriteControlNr("ZZ,ONE", "1,2,3"));
  CDlgControlNrMgt dlg(frame_);
  dlg.SetPartner("ZZ", "ONE", "");
  dlg.InitDialog();
  ASSERT_TRUE(dlg.GetDeleteButton()->IsEnabled());
  Click(dlg.GetDeleteButton());
  EXPECT_EQ(dlg.GetList()->GetItemCount(), 0);
  EXPECT_TRUE(ReadControlNrs().empty());
  EXPECT_EQ(dlg.GetAddButton()->GetLabel(), "Add");
  EXPECT_FALSE(dlg.GetDeleteButton()->IsEnabled());
}

// Shown as the user meets it, opened on a stored partner: its row is selected and shown in the
// edits. Typing a new partner and its numbers, clicking Add, selecting the first row and
// clicking Delete store each change at the click; Close then takes nothing back.
TEST_F(ControlNumbersDialogTest, ClickedAndTypedChangesAreStoredAtTheClick) {
  ASSERT_TRUE(WriteControlNr("ZZ,ACME", "1,2,3"));
  CDlgControlNrMgt dlg(frame_);
  dlg.SetPartner("ZZ", "ACME", "");
  // Both results are filled by steps of the script while the dialog is open, so they are declared
  // before the script that refers to them.
  std::vector<std::string> shownOnOpening;
  std::map<std::string, std::string> afterAdd;
  // The click moves the focus to the edit and Ctrl+A selects its old text, so the typed text
  // replaces it instead of being added to it.
  auto typeInto = [](wxTextCtrl* edit, const std::string& text) {
    return Steps({ClickOn([edit] { return edit; }), KeyPress('A', wxMOD_CONTROL), Typing(text)});
  };
  // The script is made before ShowModal, which returns only once the dialog is closed; its steps
  // run from the dialog's own event loop. The last step must therefore close the dialog, or the
  // test would hang. The third number is typed as "x" to show what becomes of text that is no
  // number.
  InputScript script(Steps({{Until([&] { return dlg.IsShownOnScreen(); }), Pause(4), Do([&] {
                               shownOnOpening = {Text(dlg.GetQualifier()), Text(dlg.GetIdentifier()),
                                                 Text(dlg.GetNumber(2)), dlg.GetAddButton()->GetLabel().utf8_string()};
                             })},
                            typeInto(dlg.GetIdentifier(), "SENDER1"), typeInto(dlg.GetNumber(0), "0007"),
                            typeInto(dlg.GetNumber(1), "12"), typeInto(dlg.GetNumber(2), "x"),
                            ClickOn([&] { return dlg.GetAddButton(); }),
                            {Pause(2), Do([&] { afterAdd = ReadControlNrs(); })},
                            {Do([&] {  // the first row: the stored partner
                               wxRect row;
                               // Measured when the step runs, after Add has changed the list. The
                               // rectangle is relative to the list, while the simulated mouse
                               // wants screen coordinates, hence ClientToScreen below.
                               dlg.GetList()->GetItemRect(0, row);
                               wxUIActionSimulator sim;
                               sim.MouseMove(dlg.GetList()->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2)));
                               sim.MouseClick();
                             }),
                             Pause(4)},
                            ClickOn([&] { return dlg.GetDeleteButton(); }),
                            {Pause(2)},
                            ClickOn([&] { return dlg.FindWindow(wxID_CANCEL); })}));
  const int result = dlg.ShowModal();
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }));  // the pause after the last click
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(shownOnOpening, (std::vector<std::string>{"ZZ", "ACME", "3", "Update"}));
  // Read while the dialog was still open, so Add itself stored the entry. The "x" became 0.
  EXPECT_EQ(afterAdd, (std::map<std::string, std::string>{{"ZZ,ACME", "1,2,3"}, {"ZZ,SENDER1", "7,12,0"}}));
  // The deleted partner stays deleted although the dialog was left with wxID_CANCEL.
  EXPECT_EQ(ReadControlNrs(), (std::map<std::string, std::string>{{"ZZ,SENDER1", "7,12,0"}}));
}

// Parses the fixture afresh for each test. document_ is only a path: no file is written there, but
// the folder of the default pattern is taken from it.
class SplitDialogTest : public ToolDialogTest {
 protected:
  void SetUp() override {
    ToolDialogTest::SetUp();
    // A failed assertion in SetUp makes GoogleTest skip the test body, so the tests can use the
    // first envelope without checking for null.
    ASSERT_EQ(file_.ParseFile(SplitFixture()), EDIParseResult::kParsed);
    document_ = dir_ + "/in.edi";
  }
  CEDIFile file_;
  std::string document_;
};

// The default pattern filled in for the first interchange: {seq} counts from 1, {env} is the
// control number 000000905, {txn} is 0001 and then 0002, and {qual},{id} name the receiver,
// ZZ,ACME. The folder is shown apart from the names.
TEST_F(SplitDialogTest, PreviewFollowsThePattern) {
  const CEDIEnv& env = *file_.GetFirstEnvelope();
  CDlgSplitEnvelope dlg(frame_, file_, env, document_, [](const std::string&, bool) {});
  EXPECT_EQ(Text(dlg.GetSender()), "ZZ/SENDER1");
  EXPECT_EQ(Text(dlg.GetReceiver()), "ZZ/ACME");
  EXPECT_EQ(Text(dlg.GetPattern()), dir_ + "/split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi");
  EXPECT_EQ(Text(dlg.GetFolder()), dir_ + "/");
  EXPECT_EQ(dlg.GetNames(), (std::vector<std::string>{"split1_env=000000905_txn=0001_tp=ZZ,ACME.edi",
                                                      "split2_env=000000905_txn=0002_tp=ZZ,ACME.edi"}));
  Shot(dlg, "split-dialog");

  dlg.GetPattern()->SetValue("p{seq}:{txn}.edi");
  // A pattern without a slash has no folder part.
  EXPECT_EQ(Text(dlg.GetFolder()), "");
  // The colon of the pattern comes out as an underscore in the file names.
  EXPECT_EQ(dlg.GetNames(), (std::vector<std::string>{"p1_0001.edi", "p2_0002.edi"}));
  // Editing alone stores nothing.
  EXPECT_EQ(ReadSplitPattern(document_), DefaultSplitPattern(document_));
}

TEST_F(SplitDialogTest, OkWritesTheFilesAndRemembersThePattern) {
  const std::string out = dir_ + "/out";
  // The split doesn't create folders, as the failing run into "missing" below shows, so this one
  // must be there first.
  std::filesystem::create_directories(out);
  // The second interchange, for its transaction "../../x": the slashes of a value become
  // underscores, giving ".._.._x", so a value from the document can't lead the file out of the
  // chosen folder.
  const CEDIEnv& env = *file_.GetFirstEnvelope()->GetNext();
  std::vector<std::pair<std::string, bool>> told;
  CDlgSplitEnvelope dlg(frame_, file_, env, document_,
                        [&](const std::string& text, bool ok) { told.emplace_back(text, ok); });
  dlg.GetPattern()->SetValue(out + "/{txn}-{seq}.edi");
  EXPECT_EQ(dlg.GetNames(), std::vector<std::string>{".._.._x-1.edi"});
  EXPECT_EQ(dlg.RunSplit(), SplitResult::kDone);
  // Exactly one message for a run, and asserted because told[0] is read next.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::make_pair(std::string("Splitting complete."), true));
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/.._.._x-1.edi"));
  // The pattern is stored as typed, with its placeholders, not as the names made from it.
  EXPECT_EQ(ReadSplitPattern(document_), out + "/{txn}-{seq}.edi");

  dlg.GetPattern()->SetValue(dir_ + "/missing/{seq}.edi");
  EXPECT_EQ(dlg.RunSplit(), SplitResult::kWriteFailed);
  ASSERT_EQ(told.size(), 2u);
  // The message names the file that failed, with {seq} already filled in as 1, and ends with the
  // system's reason.
  EXPECT_EQ(told[1],
            std::make_pair("Splitting failed.\nCould not write '" + dir_ + "/missing/1.edi': No such file or directory.",
                           false));
}

TEST_F(SplitDialogTest, CancelLeavesTheStoredPattern) {
  // A stored pattern unlike the default one, so that keeping it can be told from falling back to
  // the default.
  WriteSplitPattern("/kept/{seq}.edi");
  CDlgSplitEnvelope dlg(frame_, file_, *file_.GetFirstEnvelope(), document_,
                        [](const std::string&, bool) { ADD_FAILURE() << "no split on Cancel"; });
  EXPECT_EQ(Text(dlg.GetPattern()), "/kept/{seq}.edi");
  dlg.GetPattern()->SetValue("/other/{seq}.edi");
  // Queued before ShowModal and run by its event loop. ShowModal blocks, so a click placed after
  // it would never be reached.
  wxTheApp->CallAfter([&dlg] { Click(dlg.FindWindow(wxID_CANCEL)); });
  EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(ReadSplitPattern(document_), "/kept/{seq}.edi");
}

// Purging changes the parsed file, so each test gets its own.
class PurgeDialogTest : public ToolDialogTest {
 protected:
  void SetUp() override {
    ToolDialogTest::SetUp();
    ASSERT_EQ(file_.ParseFile(SplitFixture()), EDIParseResult::kParsed);
  }
  CEDIFile file_;
};

TEST_F(PurgeDialogTest, ListsEveryInterchangeAndRemovesTheDeletedRows) {
  // A third interchange, so that one stays after two are deleted.
  CEDIFile more;
  // The copy is taken from a second parse of the fixture and given a control number of its own,
  // 000000999, to tell it from the first interchange.
  ASSERT_EQ(more.ParseFile(SplitFixture()), EDIParseResult::kParsed);
  auto copy = std::make_unique<CEDIEnv>();
  copy->CopyFrom(*more.GetFirstEnvelope());
  copy->SetProperty(EDIKey::kControl, "000000999");
  // The file takes ownership; copy is null from here on.
  file_.AddEnvelope(std::move(copy));
  // Counts the calls of the dialog's callback, which comes once for a purge, not once for each
  // envelope.
  int cleared = 0;
  CEDIPurge dlg(frame_, file_, [&] { ++cleared; });
  ASSERT_EQ(dlg.GetList()->GetItemCount(), 3);
  EXPECT_EQ(Row(dlg.GetList(), 0), (std::vector<std::string>{"000000905", "SENDER1", "ACME", "00401"}));
  EXPECT_EQ(Row(dlg.GetList(), 1), (std::vector<std::string>{"000000906", "SENDER1", "OTHER/CO:1", "00401"}));
  Shot(dlg, "purge-dialog");
  // Rows 0 and 2, with a gap between them: once row 0 is gone, row 2 has become row 1, so a
  // deletion that reused the old numbers would miss it.
  dlg.GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dlg.GetList()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dlg.DeleteSelected();
  ASSERT_EQ(dlg.GetList()->GetItemCount(), 1);
  EXPECT_EQ(file_.GetEnvelopeCount(), 3) << "the file is not touched before OK";
  wxTheApp->CallAfter([&dlg] { Click(dlg.FindWindow(wxID_OK)); });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_EQ(file_.GetEnvelopeCount(), 3) << "OK only closes the dialog";
  EXPECT_EQ(dlg.ApplyPurge(), 2);  // the caller's work after OK
  EXPECT_EQ(cleared, 1);
  ASSERT_EQ(file_.GetEnvelopeCount(), 1);
  // The middle interchange is the one left, so the removed rows were matched to the right
  // envelopes.
  EXPECT_EQ(file_.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "000000906");
}

TEST_F(PurgeDialogTest, OkWithoutDeletingAndCancelKeepEverything) {
  int cleared = 0;
  {
    CEDIPurge dlg(frame_, file_, [&] { ++cleared; });
    // Nothing was deleted in the list, so nothing is removed and the callback isn't called.
    EXPECT_EQ(dlg.ApplyPurge(), 0);
  }
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(file_.GetEnvelopeCount(), 2);
  {
    CEDIPurge dlg(frame_, file_);
    dlg.GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg.GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg.DeleteSelected();
    // The rows leave the list at once, but the envelopes go only with ApplyPurge, which isn't
    // called after Cancel.
    EXPECT_EQ(dlg.GetList()->GetItemCount(), 0);
    wxTheApp->CallAfter([&dlg] { Click(dlg.FindWindow(wxID_CANCEL)); });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
  }
  EXPECT_EQ(file_.GetEnvelopeCount(), 2);
  {
    CEDIPurge dlg(frame_, file_);
    dlg.GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg.GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg.DeleteSelected();
    ASSERT_TRUE(dlg.TransferDataFromWindow());  // what OK does
    EXPECT_EQ(dlg.ApplyPurge(), 2);
  }
  // Removing every envelope is allowed and leaves an empty file.
  EXPECT_EQ(file_.GetEnvelopeCount(), 0);
}

class ReportDialogTest : public ToolDialogTest {
 protected:
  void SetUp() override {
    ToolDialogTest::SetUp();
    ASSERT_EQ(file_.ParseFile(SplitFixture()), EDIParseResult::kParsed);
  }
  CEDIFile file_;
};

// The column layout lets only the interchange boxes be chosen. The group and transaction boxes are
// disabled but keep their check marks, and the hierarchical layout enables them.
TEST_F(ReportDialogTest, LayoutDecidesWhichBoxesCanBeChosen) {
  CDlgReport dlg(frame_, file_, nullptr, [](const std::string&) {});
  EXPECT_TRUE(dlg.GetColumns()->GetValue());
  EXPECT_TRUE(dlg.GetBox(0, reportflag::kEnvControl)->GetValue());
  EXPECT_FALSE(dlg.GetBox(0, reportflag::kEnvVersion)->GetValue());
  EXPECT_TRUE(dlg.GetBox(0, reportflag::kEnvSender)->IsEnabled());
  EXPECT_FALSE(dlg.GetBox(1, reportflag::kGrpType)->IsEnabled());
  EXPECT_FALSE(dlg.GetBox(2, reportflag::kTxnReference)->IsEnabled());
  EXPECT_TRUE(dlg.GetBox(2, reportflag::kTxnReference)->GetValue());
  Shot(dlg, "report-dialog");
  dlg.GetHierarchical()->SetValue(true);
  // SetValue on a radio button sends no event, so the one a user's click would send is sent by
  // hand; the boxes are enabled in answer to it.
  wxCommandEvent radio(wxEVT_RADIOBUTTON, dlg.GetHierarchical()->GetId());
  radio.SetEventObject(dlg.GetHierarchical());
  dlg.GetHierarchical()->GetEventHandler()->ProcessEvent(radio);
  EXPECT_TRUE(dlg.GetBox(1, reportflag::kGrpType)->IsEnabled());
  EXPECT_TRUE(dlg.GetBox(2, reportflag::kTxnReference)->IsEnabled());
}

TEST_F(ReportDialogTest, OkWritesAndOpensTheReportAndCancelStoresTheChoices) {
  // Set by the callback that opens the report, so an empty text means nothing was opened.
  std::string opened;
  {
    CDlgReport dlg(frame_, file_, nullptr, [&](const std::string& path) { opened = path; });
    dlg.GetBox(0, reportflag::kEnvControl)->SetValue(false);
    dlg.GetBox(2, reportflag::kTxnSegments)->SetValue(false);
    // Runs inside the event loop that ShowModal starts on the next line.
    wxTheApp->CallAfter([&dlg] { Click(dlg.FindWindow(wxID_OK)); });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_TRUE(opened.empty()) << "OK only closes the dialog";
    ASSERT_TRUE(dlg.WriteAndOpen());  // the caller's work after OK
    EXPECT_EQ(opened, dlg.GetReportPath());
  }
  ASSERT_FALSE(opened.empty());
  // rfind with position 0 looks only at the start, so this checks that the path begins with the
  // prefix; the rest of the name is left open.
  EXPECT_EQ(opened.rfind(dir_ + "/tarnwell/rpt", 0), 0u) << opened;
  // With the control box cleared and the version box unchecked by default, only sender and
  // receiver are left as columns. The identifiers keep their padding to the 15 characters of the
  // X12 interchange header.
  EXPECT_EQ(ReadAll(opened),
            "SENDER\tRECEIVER\r\nZZ:SENDER1        \tZZ:ACME           \t\r\nZZ:SENDER1        "
            "\t01:OTHER/CO:1     \t\r\n");
  ReportOptions stored = ReadReportOptions();
  EXPECT_TRUE(stored.columns);
  EXPECT_EQ(stored.envFlags, 3u);
  EXPECT_EQ(stored.txnFlags, 0x1Du) << "the disabled boxes are stored as they are checked";

  // Cleared so that the check after the second dialog speaks of that dialog alone.
  opened.clear();
  {
    CDlgReport dlg(frame_, file_, nullptr, [&](const std::string& path) { opened = path; });
    // The second dialog starts from the choices stored by the first.
    EXPECT_FALSE(dlg.GetBox(0, reportflag::kEnvControl)->GetValue());
    dlg.GetHierarchical()->SetValue(true);
    dlg.GetBox(0, reportflag::kEnvVersion)->SetValue(true);
    wxTheApp->CallAfter([&dlg] { Click(dlg.FindWindow(wxID_CANCEL)); });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
  }
  EXPECT_TRUE(opened.empty());
  stored = ReadReportOptions();
  EXPECT_FALSE(stored.columns);
  // Cancel stores the choices too: the 3 from before plus 8 for the version box checked just now
  // makes 0x0B.
  EXPECT_EQ(stored.envFlags, 0x0Bu);
}

// The text of the first static text inside a window (a dialog's message).
std::string MessageOf(wxWindow* window) {
  // Looks at direct children only, in the order the window holds them, and takes the first static
  // text.
  for (wxWindow* child : window->GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel().utf8_string();
  // Empty when the window has no static text of its own.
  return {};
}

// A report that takes a while: OK clicked, the caller's work brings up the progress dialog,
// which says what it does above its gauge; Cancel clicked there stops the report, and nothing
// is written or opened.
TEST_F(ReportDialogTest, LongReportSaysWhatItDoesAndStopsAtCancel) {
  Loud loud;  // the progress dialog shows only where a person may see it
  std::string opened;
  CDlgReport dlg(frame_, file_, nullptr, [&](const std::string& path) { opened = path; });
  // Atomic because the writer may set it on another thread than the one that checks it.
  std::atomic<bool> started{false};
  // Stands in for the real report and ends only when cancel is set. It handles no window events
  // while it waits, so the progress dialog can answer the click only if the writer runs off the
  // window's thread.
  dlg.SetWriter([&](const CEDIFile&, const ReportOptions&, std::time_t, std::string&, std::string&,
                    const JobProgress& progress, const std::atomic<bool>& cancel) {
    started = true;
    progress(30);
    while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ReportOutcome::kCancelled;
  });
  {
    InputScript ok(Steps({{Until([&] { return dlg.IsShownOnScreen(); }), Pause(4)},
                          ClickOn([&] { return dlg.FindWindow(wxID_OK); })}));
    // The first script ends with this dialog and is gone before the second one starts, so the two
    // never send input at the same time.
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_TRUE(WaitFor([&] { return ok.Done(); }));
  }
  std::string message;
  // Made before WriteAndOpen, which doesn't return until the report has ended. The progress dialog
  // doesn't exist yet, so the first step keeps looking for it; its message is read while it is
  // still up.
  InputScript progress(Steps({{Until([] {
                                 auto* shown = ShownDialog<CJobProgressDialog>();
                                 return shown && shown->IsShownOnScreen();
                               }),
                               Pause(6), Do([&] {
                                 message = MessageOf(ShownDialog<CJobProgressDialog>());
                                 ShotNow("report-progress");
                               })},
                              ClickOn(ProgressCancel)}));
  // True although the report was cancelled: stopping it is not a failure. The empty report path
  // below tells the two endings apart.
  EXPECT_TRUE(dlg.WriteAndOpen());
  EXPECT_TRUE(WaitFor([&] { return progress.Done(); }));
  // Shows that the writer really ran, as nothing being opened would also hold if it had never
  // started.
  EXPECT_TRUE(started);
  EXPECT_EQ(message, "Writing the report...");
  EXPECT_TRUE(dlg.GetReportPath().empty());
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace tarn::ui::test
