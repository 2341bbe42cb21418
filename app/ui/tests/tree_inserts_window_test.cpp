// The tree's Insert Envelope (also File > New), Insert Transaction, Edit Sender and View
// Dictionary through the window.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>

#include "tarnix_paths.h"
#include "document/command_ids.h"
#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/registry.h"
#include "common/tests/program_starts.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "net/partner_database.h"
#include "net/partner_prompt.h"
#include "tools/control_numbers.h"
#include "tools/tests/sheet_fixture.h"
#include "tools/ui/property_grid_control.h"
#include "tools/ui/property_sheets.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

// One X12 order from ZZ/SENDER to 01/RECEIVER in a group of version 004010.
const char* const kOrder = tarn::test::kX12Order;

// Shows a sheet for a picture when pictures are asked for (TARNIX_SHOT_DIR).
void ShootSheet(wxDialog& sheet, const std::string& name) {
  // An unset variable gives null and one set to nothing gives an empty string; both mean no
  // pictures, and the sheet is then never shown.
  const char* dir = getenv("TARNIX_SHOT_DIR");
  if (!dir || !*dir) return;
  sheet.Show();
  Shot(name);
  sheet.Hide();
}

// Sheets are answered by a runner that each test installs with SetSheetRunner, so no test waits
// for a user. The partner database and the recorded messages are members because the callbacks
// installed here keep pointers to them for as long as the test lives.
class TreeInsertsWindowTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }
  void TearDown() override {
    // The runners capture locals of the test body, which are gone by now, and the partner access
    // points into this object. Both are dropped before the base class tears down, so nothing it
    // runs can call into them.
    SetSheetRunner(nullptr);
    SetAppPartnerAccess({});
    DocumentWindowTest::TearDown();
  }
  CEDITreeView* Open(const std::string& name, const std::string& bytes) {
    CChildFrame* child = OpenFile(name, bytes);
    EXPECT_NE(child, nullptr);
    CEDITreeView* tree = child->GetTreeView();
    // Listening starts after the file is open, so told_ holds what later commands say and nothing
    // from the loading itself.
    Listen(tree->GetDocument());
    return tree;
  }
  // The document's messages are recorded (and answered with OK).
  void Listen(CVeltraDoc* doc) {
    doc->SetReporter([this](const DocPrompt& prompt) {
      // Messages pile up from one command to the next, so a test that checks several steps clears
      // told_ between them.
      told_.push_back(prompt.text);
      return DocAnswer::Ok;
    });
  }
  static void Command(wxEvtHandler* target, int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    // ProcessEvent runs the handler before it returns; the pump after it gives events which the
    // handler queued their turn before the caller checks anything.
    target->ProcessEvent(command);
    Pump();
  }
  static bool Enabled(CEDITreeView* tree, int id) {
    // The menu is built anew for each question, so the answer reflects the selection and settings
    // of this moment. The caller owns the menu and frees it here.
    std::unique_ptr<wxMenu> menu(tree->BuildContextMenu());
    wxMenuItem* item = menu->FindItem(id);
    // A missing item and a greyed one both give false. Tests that must tell them apart call
    // FindItem on a menu of their own and compare with nullptr.
    return item && item->IsEnabled();
  }
  // A partner database (a new SQLite file) that the application hands the windows.
  void ConnectPartners() {
    // The helper returns void because the ASSERT macros leave a function with a plain return.
    const std::string path = dir_ + "/vardel100.mdb";
    ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + path + "' >/dev/null").c_str()), 0);
    ASSERT_EQ(partners_.OpenSqliteFile(path), kPartnerOk) << partners_.LastError();
    AppPartnerAccess access;
    // The windows get the address of a fixture member, not a copy, so this access must be
    // withdrawn before the fixture is destroyed; TearDown does that.
    access.database = [this](bool) { return &partners_; };
    access.server = [] { return std::string("(local)"); };
    SetAppPartnerAccess(std::move(access));
  }

  CPartnerDatabase partners_;
  std::vector<std::string> told_;
};

// The runner plays the user in the sheet, then the new document is checked three times over: the
// model, the tree and the saved bytes.
TEST_F(TreeInsertsWindowTest, FileNewRunsInsertEnvelope) {
  // The default must be stored before the command runs, because the new interchange takes its
  // version from it.
  WriteProfileString("EDI", "DefaultVersion", "005010");
  std::vector<std::string> titles;
  SetSheetRunner([&](wxDialog& sheet) {
    titles.push_back(sheet.GetTitle().ToStdString());
    auto* grid = dynamic_cast<CGridSheet*>(&sheet);
    EXPECT_NE(grid, nullptr);
    // An ASSERT macro cannot be used in a lambda that returns an int, so the failed cast is
    // reported by EXPECT and the runner leaves with Cancel by hand.
    if (!grid) return int(wxID_CANCEL);
    ShootSheet(sheet, "insert-envelope");
    // A new interchange needs both parties: the sheet refuses a blank one.
    EXPECT_TRUE(grid->GetGrid()->EditAsUser("Sender", "Sender Identifier", wxVariant("SELLER")));
    EXPECT_TRUE(grid->GetGrid()->EditAsUser("Receiver", "Receiver Identifier", wxVariant("ACME")));
    Pump();
    // As with the real OK button, OK counts if the sheet accepts its values; a refused transfer is
    // reported as Cancel and the checks below then fail.
    return sheet.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
  });
  Command(frame_->GetEventHandler(), ID_FILE_NEW);
  EXPECT_EQ(titles, (std::vector<std::string>{"New Envelope Properties"}));
  CChildFrame* child = frame_->GetActiveChild();
  ASSERT_NE(child, nullptr);
  CVeltraDoc* doc = child->GetDocument();
  ASSERT_NE(doc->GetFile(), nullptr);
  ASSERT_EQ(doc->GetFile()->GetEnvelopeCount(), 1);
  const CEDIEnv* env = doc->GetFirstEnvelope();
  EXPECT_EQ(env->GetStandard(), EDIStandard::X12);
  // The interchange header has room for five characters of version, so 005010 shows up as 00501.
  EXPECT_EQ(env->GetProperty(EDIKey::kVersion), "00501");  // "EDI" "DefaultVersion" 005010
  EXPECT_EQ(env->GetProperty(EDIKey::kReceiverId), "ACME");
  // From 00501 on the interchange repeats with '^'.
  EXPECT_EQ(env->GetProperty(EDIKey::kStandard), "^");
  // The property and the delimiter set must agree: the first is what the header states, the second
  // is what separates repetitions.
  EXPECT_EQ(env->Delimiters().repetition, '^');
  EXPECT_EQ(env->Delimiters().terminator, '\n');
  CEDITreeView* tree = child->GetTreeView();
  EXPECT_EQ(tree->GetSelectedObject(), env);
  EXPECT_EQ(tree->GetCount(), 1u);
  EXPECT_TRUE(doc->IsModified());
  Shot("new-document");
  // Written as an interchange of its own.
  const std::string saved = dir_ + "/new.edi";
  ASSERT_TRUE(doc->OnSaveDocument(saved));
  const std::string text = ReadAll(saved);
  EXPECT_EQ(text.compare(0, 4, "ISA*"), 0) << text;
  // The repetition separator and the version are neighbours in the ISA segment, so one search
  // checks both values and their order.
  EXPECT_NE(text.find("*^*00501*"), std::string::npos) << text;
  // The trailer counts groups, and the new interchange has none yet.
  EXPECT_NE(text.find("IEA*0*"), std::string::npos) << text;
}

// Cancelling stops the interchange, not the window: a child frame with a document stays, but that
// document has no file object, no tree items and no modified mark.
TEST_F(TreeInsertsWindowTest, CancelledNewEnvelopeLeavesAnEmptyDocument) {
  int sheets = 0;
  SetSheetRunner([&](wxDialog&) {
    ++sheets;
    return int(wxID_CANCEL);
  });
  Command(frame_->GetEventHandler(), ID_FILE_NEW);
  // The count proves that the sheet did come up, so the empty document results from Cancel and not
  // from a command that never ran.
  EXPECT_EQ(sheets, 1);
  CChildFrame* child = frame_->GetActiveChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetDocument()->GetFile(), nullptr);
  EXPECT_EQ(child->GetTreeView()->GetCount(), 0u);
  EXPECT_FALSE(child->GetDocument()->IsModified());
  // Insert Envelope is the one insert a document without objects offers.
  CEDITreeView* tree = child->GetTreeView();
  EXPECT_TRUE(Enabled(tree, ID_INSERT_ENVELOPE));
  EXPECT_FALSE(Enabled(tree, ID_INSERT_GROUP));
  EXPECT_FALSE(Enabled(tree, ID_INSERT_TRANSACTION));
}

TEST_F(TreeInsertsWindowTest, InsertGroupAndTransactionIntoTheSavedFile) {
  // The entry is keyed by the receiver's qualifier and identifier. Its second number is proposed
  // for the next group and its third for the next transaction, which the checks below follow:
  // 0055, then 0777.
  ASSERT_TRUE(WriteControlNr("01,RECEIVER", "1,0055,0777"));
  CEDITreeView* tree = Open("order.edi", kOrder);
  CVeltraDoc* doc = tree->GetDocument();
  CEDIEnv* env = doc->GetFirstEnvelope();
  // Insert Group under the interchange: the group sheet shows the proposals.
  tree->SetCaret(tree->FindObjectItem(env));
  // The caret is on an interchange, which names no group to put a transaction in.
  EXPECT_FALSE(Enabled(tree, ID_INSERT_TRANSACTION));
  std::vector<std::string> titles;
  SetSheetRunner([&](wxDialog& sheet) {
    titles.push_back(sheet.GetTitle().ToStdString());
    ShootSheet(sheet, "insert-group");
    // OK is returned with nothing edited, so the new group gets exactly the values the sheet
    // proposed.
    return int(wxID_OK);
  });
  Command(tree, ID_INSERT_GROUP);
  // The order came with one group; the inserted one is the second and stands last.
  ASSERT_EQ(env->GetGroupCount(), 2);
  CEDIGrp* group = env->GetLastGroup();
  EXPECT_EQ(group->GetProperty(EDIKey::kVersion), "004010");
  EXPECT_EQ(group->GetProperty(EDIKey::kControl), "0055");
  EXPECT_EQ(tree->GetSelectedObject(), group);
  // Insert Transaction under the new group: the user picks the 850.
  EXPECT_TRUE(Enabled(tree, ID_INSERT_TRANSACTION));
  std::vector<std::string> offered;
  SetSheetRunner([&](wxDialog& sheet) {
    titles.push_back(sheet.GetTitle().ToStdString());
    auto* page = dynamic_cast<CTxnPropertySheet*>(&sheet);
    EXPECT_NE(page, nullptr);
    if (!page) return int(wxID_CANCEL);
    sheet.TransferDataToWindow();  // as showing it does
    ShootSheet(sheet, "insert-transaction");
    // The choices are copied out while the sheet exists, and searched after the command is done.
    for (const wxString& s : page->TxnCombo()->GetStrings()) offered.push_back(s.ToStdString());
    EXPECT_EQ(page->ControlEdit()->GetValue(), "0777");
    page->TxnCombo()->SetStringSelection("850 - Purchase Order");
    return sheet.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
  });
  Command(tree, ID_INSERT_TRANSACTION);
  // Both runners add to the same list, so two titles mean one sheet for each of the two commands.
  EXPECT_EQ(titles.size(), 2u);
  EXPECT_NE(std::find(offered.begin(), offered.end(), "850 - Purchase Order"), offered.end());
  ASSERT_EQ(group->GetTransactionCount(), 1);
  CEDITxn* txn = group->GetFirstTransaction();
  EXPECT_EQ(txn->GetProperty(EDIKey::kControl), "0777");
  EXPECT_EQ(tree->GetSelectedObject(), txn);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_NE(txn->GetFirstSegment(), nullptr);
  EXPECT_STREQ(txn->GetFirstSegment()->GetTag(), "ST");
  EXPECT_STREQ(txn->GetLastSegment()->GetTag(), "SE");
  const int count = txn->GetSegmentCount();
  // ST and SE are counted too, so three is the smallest number that has something between them.
  EXPECT_GE(count, 3);
  // The saved file holds the new group and its transaction.
  const std::string saved = dir_ + "/saved.edi";
  ASSERT_TRUE(doc->OnSaveDocument(saved));
  const std::string text = ReadAll(saved);
  EXPECT_NE(text.find("~\nGS*PO*"), std::string::npos) << text;
  EXPECT_NE(text.find("ST*850*0777~\n"), std::string::npos) << text;
  // The trailer must state the same count the model gives, with ST and SE included, and repeat the
  // control number of the ST segment.
  EXPECT_NE(text.find("SE*" + std::to_string(count) + "*0777~\n"), std::string::npos) << text;
  EXPECT_NE(text.find("GE*1*0055~\n"), std::string::npos) << text;
  EXPECT_NE(text.find("IEA*2*"), std::string::npos) << text;
  // Each number used moves its entry on by one and keeps its leading zeros: 0055 becomes 0056 and
  // 0777 becomes 0778.
  EXPECT_EQ(ReadControlNrs()["01,RECEIVER"], "1,0056,0778");
}

TEST_F(TreeInsertsWindowTest, CancelledTransactionSheetAddsNothing) {
  CEDITreeView* tree = Open("order.edi", kOrder);
  CEDIGrp* group = tree->GetDocument()->GetFirstEnvelope()->GetFirstGroup();
  tree->SetCaret(tree->FindObjectItem(group));
  SetSheetRunner([](wxDialog&) { return int(wxID_CANCEL); });
  // The item count is taken before the command, so the later comparison shows that no item was
  // added, whatever the order holds.
  const size_t items = tree->GetCount();
  Command(tree, ID_INSERT_TRANSACTION);
  EXPECT_EQ(group->GetTransactionCount(), 1);
  EXPECT_EQ(tree->GetCount(), items);
  EXPECT_FALSE(tree->GetDocument()->IsModified());
}

// The checks build on each other: no database first, then a database with a blank sender
// qualifier, then a blank receiver identifier as well.
TEST_F(TreeInsertsWindowTest, EditSenderSaysWhatIsMissing) {
  Loud loud;
  CEDITreeView* tree = Open("order.edi", kOrder);
  CEDIEnv* env = tree->GetDocument()->GetFirstEnvelope();
  tree->SetCaret(tree->FindObjectItem(env));
  // Without a partner database.
  Command(tree, ID_EDIT_SENDER);
  EXPECT_EQ(told_, (std::vector<std::string>{"Vardel could not be initialized."}));
  std::unique_ptr<wxMenu> menu(tree->BuildContextMenu());
  EXPECT_EQ(menu->FindItem(ID_EDIT_SENDER), nullptr);  // no "Trading Partners" submenu
  ConnectPartners();
  // A menu already built does not change, so it is built again to show the effect of the connected
  // database.
  menu.reset(tree->BuildContextMenu());
  EXPECT_NE(menu->FindItem(ID_EDIT_SENDER), nullptr);
  EXPECT_TRUE(Enabled(tree, ID_EDIT_RECEIVER));
  // One blank half of the pair is enough for the refusal; the sender identifier is still filled
  // in.
  env->SetProperty(EDIKey::kSenderQual, "");
  told_.clear();
  Command(tree, ID_EDIT_SENDER);
  EXPECT_EQ(told_, (std::vector<std::string>{"Sender qualifier and identifier cannot be blank."}));
  env->SetProperty(EDIKey::kReceiverId, "");
  told_.clear();
  EXPECT_EQ(tree->EditReceiver(env, false, false), -1);
  EXPECT_EQ(told_, (std::vector<std::string>{"Receiver qualifier and identifier cannot be blank."}));
  // Silent: the same answer, nothing said.
  told_.clear();
  // Just the second argument differs from the call above, and it alone keeps the message back; the
  // result stays -1.
  EXPECT_EQ(tree->EditReceiver(env, true, false), -1);
  EXPECT_TRUE(told_.empty());
}

TEST_F(TreeInsertsWindowTest, HiddenHL7EnvelopeHasNoPartnerCommands) {
  // The database is connected here so that the missing partner commands can be put down to the
  // hidden interchange and not to a missing database.
  ConnectPartners();
  CEDITreeView* tree = Open("admit.hl7", tarn::test::kHL7Admit);
  CEDIEnv* env = tree->GetDocument()->GetFirstEnvelope();
  ASSERT_EQ(env->GetProperty(EDIKey::kVisible), "false");
  tree->SetCaret(tree->FindObjectItem(env->GetFirstGroup()->GetFirstTransaction()));
  std::unique_ptr<wxMenu> menu(tree->BuildContextMenu());
  EXPECT_EQ(menu->FindItem(ID_EDIT_SENDER), nullptr);
  // HL7 has no inserts.
  EXPECT_FALSE(Enabled(tree, ID_INSERT_TRANSACTION));
}

TEST_F(TreeInsertsWindowTest, ViewDictionaryStartsTheToolWithTheTransactionsArguments) {
  CEDITreeView* tree = Open("order.edi", kOrder);
  CEDITxn* txn = tree->GetDocument()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  const wxTreeItemId item = tree->FindObjectItem(txn);
  tree->SetCaret(item);
  // Without the tool the transaction's menu has no View Dictionary.
  std::unique_ptr<wxMenu> menu(tree->BuildContextMenu());
  EXPECT_EQ(menu->FindItem(ID_VIEW_DICTIONARY), nullptr);
  const std::string tool = WriteFile("lexdor", "#!/bin/sh\n");
  ::chmod(tool.c_str(), 0700);
  // The setting holds the full path of a file that exists and may be executed; with it the menu
  // offers the command.
  WriteProfileString("Tools", "Lexdor", tool.c_str());
  EXPECT_TRUE(Enabled(tree, ID_VIEW_DICTIONARY));
  tarn::test::RecordedStarts starts;
  tree->SelectRange(item, item);
  Command(tree, ID_VIEW_DICTIONARY);
  ASSERT_EQ(starts.count, 1);
  // The arguments come from the transaction's place in the file: X12 is passed as ANSI, version
  // 004010 as 4010, and the transaction set as 850.
  EXPECT_EQ(starts.last, (std::vector<std::string>{tool, "/S:ANSI", "/D:4010", "/M:850"}));
  // The interchange names the dictionary of its first transaction, and no message.
  const wxTreeItemId envItem = tree->FindObjectItem(tree->GetDocument()->GetFirstEnvelope());
  tree->SetCaret(envItem);
  tree->SelectRange(envItem, envItem);
  menu.reset(tree->BuildContextMenu());
  EXPECT_EQ(menu->FindItem(ID_VIEW_DICTIONARY), nullptr);  // never offered for an interchange
  // The method is called directly because the menu has no item for it here; it still works on the
  // marked interchange and leaves the message argument empty.
  EXPECT_TRUE(tree->ViewDictionary());
  EXPECT_EQ(starts.last, (std::vector<std::string>{tool, "/S:ANSI", "/D:4010", "/M:"}));
}

}  // namespace
}  // namespace tarn::ui::test
