/*
 * Checks that what is typed into a property page reaches the tree object and the saved file, and
 * that no other line of the file moves. A page is filled from its interchange, group or
 * transaction, set up with OnInitDialog, edited by grid category and row name, stored with Save
 * and then written back to the object. After an accepted envelope or group edit, a Changed call
 * and DocumentAfterProperties follow before the document is saved. The saved bytes are then
 * compared with the opened text, either whole or as the list of lines that differ.
 */
#include "views/tree_properties.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "tools/envelope_sheet.h"
#include "tools/group_sheet.h"
#include "tools/tests/sheet_fixture.h"
#include "tools/txn_sheet.h"

namespace tarn {
namespace {

// A final newline adds no empty line: "a", newline, "b" gives two lines with or without a newline
// after the "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The lines that differ between two texts of the same line count.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
  const auto a = Lines(before), b = Lines(after);
  // A differing count fails the test without ending it, so the loop below has to stay within both
  // sizes.
  EXPECT_EQ(a.size(), b.size());
  std::vector<std::string> changed;
  // Only the new text of a line is kept, in file order, which is why the expected lists name a
  // header before its trailer.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) changed.push_back(b[i]);
  return changed;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so the comparison in the caller fails.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class TreePropertiesTest : public test::SheetDocTest {
 protected:
  // Runs the envelope sheet as the command does, with `edit` as the user's work on the grid.
  template <typename Edit>
  void EnvelopeSheet(Edit edit) {
    // A new page for each call, so no edit is left over from an earlier sheet.
    CEnvGeneralPage page;
    FillEnvelopePage(page, Env(), "", false);
    page.OnInitDialog();
    edit(page);
    // ASSERT needs a function returning void and leaves only this helper when it fails; the
    // calling test runs on.
    ASSERT_TRUE(page.Save());
    WriteEnvelopePage(manager_.get(), page, Env());
    EnvelopeChanged(manager_.get(), Env());
    DocumentAfterProperties(*doc_, kPropertiesOk);
  }
  // Saves under a name of its own in the fixture's directory and returns the bytes. It returns a
  // value, so the check has to be EXPECT and not ASSERT.
  std::string SaveAndRead() {
    const std::string out = dir_.Path() + "/out.edi";
    EXPECT_TRUE(doc_->OnSaveDocument(out));
    return ReadAll(out);
  }
};

TEST_F(TreePropertiesTest, UnchangedSheetsKeepTheFileBytes) {
  for (const char* text : {test::kX12Order, test::kEdifactOrder}) {
    SCOPED_TRACE(text);
    Open(text);
    // The empty edit still goes through Save, the write back and the change handling, so a value
    // that is reformatted on the way shows up as a byte difference.
    EnvelopeSheet([](CEnvGeneralPage&) {});
    CGrpGeneralProperty group;
    FillGroupPage(group, Group(), "");
    group.OnInitDialog();
    ASSERT_TRUE(group.Save());
    WriteGroupPage(group, Group());
    EXPECT_EQ(SaveAndRead(), text);
  }
}

TEST_F(TreePropertiesTest, UnchangedTransactionSheetsKeepTheFileBytes) {
  Open(test::kEdifactOrder);
  CEdifactTxnGeneralPage edifact;
  FillEdifactTxnPage(edifact, Txn());
  edifact.OnInitDialog();
  ASSERT_TRUE(edifact.Save());
  WriteEdifactTxnPage(edifact, Txn());
  EXPECT_EQ(SaveAndRead(), test::kEdifactOrder);

  // The second Open puts the HL7 message in place of the EDIFACT order, so Txn() below is a
  // different object from the one above.
  Open(test::kHL7Admit, "in.hl7");
  CHL7TxnGeneralPage hl7;
  FillHL7TxnPage(hl7, Txn());
  hl7.OnInitDialog();
  ASSERT_TRUE(hl7.Save());
  WriteHL7TxnPage(hl7, Txn());
  EXPECT_EQ(SaveAndRead(), test::kHL7Admit);
}

TEST_F(TreePropertiesTest, ChangedInterchangeControlNumberReachesTheSavedFileAlone) {
  Open(test::kX12Order);
  EnvelopeSheet(
      [](CEnvGeneralPage& page) { page.Grid().ApplyEdit("General", "Control Number", "000000777"); });
  // An accepted sheet sets both flags; a cancelled one sets only the refresh flag, as
  // CancelLeavesTheDocumentUnmodified shows.
  EXPECT_TRUE(doc_->IsModified());
  EXPECT_TRUE(doc_->IsRefreshNeeded());
  const std::string saved = SaveAndRead();
  // The header and the trailer that repeats its number; nothing else.
  EXPECT_EQ(ChangedLines(test::kX12Order, saved),
            (std::vector<std::string>{"ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
                                      "*261213*1030*U*00401*000000777*0*T*>~",
                                      "IEA*1*000000777~"}));
}

TEST_F(TreePropertiesTest, ChangedEdifactControlNumberReachesTheSavedFileAlone) {
  Open(test::kEdifactOrder);
  // An EDIFACT control number has no fixed width: 303 is written without padding in both UNB and
  // UNZ, unlike the nine digits of the ISA header.
  EnvelopeSheet([](CEnvGeneralPage& page) { page.Grid().ApplyEdit("General", "Control Number", "303"); });
  EXPECT_EQ(ChangedLines(test::kEdifactOrder, SaveAndRead()),
            (std::vector<std::string>{"UNB+UNOA:2+SENDER:ZZ+RECEIVER:ZZ+261213:1030+303'", "UNZ+1+303'"}));
}

// A GEIS header around an X12 order: its parties, date, time and control number are the page's
// to change; the order inside keeps its own.
TEST_F(TreePropertiesTest, ChangedGeisHeaderReachesTheSavedFileAlone) {
  // The header line has fixed columns: 12 characters up to the version, two parties of 2 + 15,
  // date and time 6 + 4, control number 9, blanks 14, and the final X make 80.
  const std::string header = "GESGEIS1.000ZZSENDER         ZZRECEIVER       2612131030000000042" + std::string(14, ' ');
  const std::string geis = header + "X\n" + test::kX12Order + "GEE000009000000042\n";
  Open(geis);
  ASSERT_EQ(Env().GetStandard(), EDIStandard::GEIS);
  // The edits span three categories and must each land in their own columns. NEWSENDER has 9
  // characters, so 6 blanks follow it to fill 15 and the receiver stays in place.
  EnvelopeSheet([](CEnvGeneralPage& page) {
    page.Grid().ApplyEdit("Sender", "Sender Identifier", "NEWSENDER");
    page.Grid().ApplyEdit("Receiver", "Receiver Qualifier", "01");
    page.Grid().ApplyEdit("General", "Time", "1145");
    page.Grid().ApplyEdit("General", "Control Number", "000000043");
  });
  // The property holds the bare identifier; the padding appears only in the file.
  EXPECT_EQ(Env().GetProperty(EDIKey::kSenderId), "NEWSENDER");
  EXPECT_EQ(Env().GetProperty(EDIKey::kControl), "000000043");
  EXPECT_EQ(ChangedLines(geis, SaveAndRead()),
            (std::vector<std::string>{"GESGEIS1.000ZZNEWSENDER      01RECEIVER       2612131145000000043" +
                                          std::string(14, ' ') + "X",
                                      "GEE000009000000043"}));
}

TEST_F(TreePropertiesTest, ChangedGroupControlNumberReachesTheSavedFileAlone) {
  Open(test::kX12Order);
  CGrpGeneralProperty page;
  // Has to be read before WriteGroupPage changes the group, because GroupChanged is handed the
  // version as it was.
  const std::string oldVersion = Group().GetProperty(EDIKey::kVersion);
  FillGroupPage(page, Group(), "");
  page.OnInitDialog();
  page.Grid().ApplyEdit("General", "Control Number", "555");
  ASSERT_TRUE(page.Save());
  WriteGroupPage(page, Group());
  GroupChanged(doc_.get(), Group(), oldVersion);
  DocumentAfterProperties(*doc_, kPropertiesOk);
  EXPECT_EQ(ChangedLines(test::kX12Order, SaveAndRead()),
            (std::vector<std::string>{"GS*PO*SENDER*RECEIVER*20261213*1030*555*X*004010~", "GE*1*555~"}));
}

TEST_F(TreePropertiesTest, X12RepeatCharacterFollowsTheVersion) {
  struct Case {
    const char* version;
    const char* repeat;
    char byte;
    const char* isa11;
  };
  // The same typed character gives two results. At 00401 the ISA11 field holds the standards
  // identifier, so it stays U and the caret is not taken; at 00501 that field is the repetition
  // separator and becomes the caret.
  const Case cases[] = {{"00401", "^", 'U', "U"}, {"00501", "^", '^', "^"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Open(test::kX12Order);
    EnvelopeSheet([&](CEnvGeneralPage& page) {
      page.Grid().ApplyEdit("General", "Version", c.version);
      page.Grid().ApplyEdit("Delimiters", "Repeat Character", c.repeat);
    });
    EXPECT_EQ(Env().Delimiters().repetition, c.byte);
    EXPECT_EQ(Env().GetProperty(EDIKey::kStandard), c.isa11);
    EXPECT_EQ(Env().GetProperty(EDIKey::kVersion), c.version);
  }
}

TEST_F(TreePropertiesTest, DelimiterTextsReachTheInterchange) {
  Open(test::kX12Order);
  CEnvGeneralPage page;
  FillEnvelopePage(page, Env(), "", false);
  // Printable delimiters are shown as themselves. The repeat text is U because this order is
  // version 00401.
  EXPECT_EQ(page.terminator, "~");
  EXPECT_EQ(page.subElement, ">");
  EXPECT_EQ(page.repeat, "U");
  page.OnInitDialog();
  // Two hex digits stand for a character that cannot be typed: 0A becomes the line feed, and 1d,
  // in lower case, becomes byte 0x1d.
  page.Grid().ApplyEdit("Delimiters", "Segment Terminator (TR)", "0A");
  page.Grid().ApplyEdit("Delimiters", "Element Separator (GS)", "1d");
  ASSERT_TRUE(page.Save());
  WriteEnvelopePage(manager_.get(), page, Env());
  EXPECT_EQ(Env().Delimiters().terminator, '\n');
  EXPECT_EQ(Env().Delimiters().element, '\x1d');
}

TEST_F(TreePropertiesTest, CancelLeavesTheDocumentUnmodified) {
  Open(test::kX12Order);
  CEnvGeneralPage page;
  FillEnvelopePage(page, Env(), "", false);
  page.OnInitDialog();
  // Neither Save nor WriteEnvelopePage follows, so the edit stays in the grid and the interchange
  // keeps 000000101.
  page.Grid().ApplyEdit("General", "Control Number", "000000999");
  DocumentAfterProperties(*doc_, kPropertiesCancel);
  EXPECT_EQ(Env().GetProperty(EDIKey::kControl), "000000101");
  EXPECT_FALSE(doc_->IsModified());
  EXPECT_TRUE(doc_->IsRefreshNeeded());
  EXPECT_EQ(SaveAndRead(), test::kX12Order);
}

TEST_F(TreePropertiesTest, EdifactGroupVersionSplitsIntoVersionAndRelease) {
  Open(test::kEdifactOrder);
  CGrpGeneralProperty page;
  FillGroupPage(page, Group(), "");
  // Set on the page itself and not through the grid; it comes back as the text "true" in the
  // group's property.
  page.visible = 1;
  page.OnInitDialog();
  // The text is split at the dot: D goes to the version and 96A to the release.
  page.Grid().ApplyEdit("General", "Version", "D.96A");
  ASSERT_TRUE(page.Save());
  WriteGroupPage(page, Group());
  EXPECT_EQ(Group().GetProperty(EDIKey::kVersion), "D");
  EXPECT_EQ(Group().GetProperty(EDIKey::kRelease), "96A");
  EXPECT_EQ(Group().GetProperty(EDIKey::kVisible), "true");
}

TEST_F(TreePropertiesTest, EdifactTransactionWritesCodesBack) {
  Open(test::kEdifactOrder);
  struct Case {
    const char* firstLast;
    const char* agency;
    const char* storedFirstLast;
    const char* storedAgency;
  };
  // The code before the equals sign is stored, so "F=Final" gives F. "(No Data)", an empty text
  // and a text without an equals sign, such as "U", all store nothing. The last case runs on the
  // transaction that the second one left with F and UN, so it also shows that old codes are
  // cleared.
  const Case cases[] = {
      {"(No Data)", "(No Data)", "", ""},
      {"F=Final", "UN=UN/ECE/TRADE/WP.4, United Nations Standard Messages (UNSM)", "F", "UN"},
      {"", "U", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLast);
    CEdifactTxnGeneralPage page;
    FillEdifactTxnPage(page, Txn());
    EXPECT_EQ(page.version, "D.96A");
    EXPECT_EQ(page.txnId, "ORDERS");
    // The fields are set directly, without the grid or Save, so this covers only the write back.
    page.firstLast = c.firstLast;
    page.subsetAgency = c.agency;
    WriteEdifactTxnPage(page, Txn());
    EXPECT_EQ(Txn().GetProperty("firstlast"), c.storedFirstLast);
    EXPECT_EQ(Txn().GetProperty("subset-agency"), c.storedAgency);
    // The page shows the two joined as D.96A, and writing it back must separate them again.
    EXPECT_EQ(Txn().GetProperty(EDIKey::kVersion), "D");
    EXPECT_EQ(Txn().GetProperty(EDIKey::kRelease), "96A");
  }
}

TEST_F(TreePropertiesTest, EnablingRules) {
  Open(test::kX12Order);
  EXPECT_FALSE(PropertiesEnabled(nullptr, false));
  EXPECT_TRUE(PropertiesEnabled(&Env(), false));
  EXPECT_TRUE(PropertiesEnabled(&Txn(), false));
  // The second argument stands for free-form editing, which turns the sheet off for an X12 group.
  EXPECT_FALSE(PropertiesEnabled(&Group(), true));
  EXPECT_FALSE(PropertiesEnabled(doc_->GetFile(), false));
  Open(test::kHL7Admit, "in.hl7");
  // A bare HL7 message stands in a hidden envelope and batch.
  EXPECT_EQ(Env().GetProperty(EDIKey::kVisible), "false");
  EXPECT_FALSE(PropertiesEnabled(&Env(), false));
  EXPECT_FALSE(PropertiesEnabled(&Txn(), false));
  // The envelope stays hidden here, so it is the group's own flag that enables both the group and
  // its transaction.
  Group().SetProperty(EDIKey::kVisible, "true");
  EXPECT_TRUE(PropertiesEnabled(&Group(), false));
  EXPECT_TRUE(PropertiesEnabled(&Txn(), true));  // HL7 ignores free-form editing
}

}  // namespace
}  // namespace tarn
