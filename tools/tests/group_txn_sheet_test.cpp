/*
 * Tests the property pages for functional groups and for messages of X12, EDIFACT and HL7. A page
 * gets its fields and, where needed, a pointer to the group or message, then OnInitDialog builds
 * what the user sees and Save checks it and writes it back. Group, EDIFACT and HL7 pages are
 * edited through a property grid, while the X12 message page is driven through its list of
 * transaction options. Message tests open a sample document first, because the page reads its
 * values and the dictionary's entries through the message. Refused saves are seen through
 * page.host.tell, which the tests replace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/edi_bound_definitions.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/tests/samples_util.h"
#include "tools/group_sheet.h"
#include "tools/tests/sheet_fixture.h"
#include "tools/txn_sheet.h"
#include "tarnix_build_dirs.h"

namespace tarn {
namespace {

// The shipped dictionaries of the build tree; built in place (GCC -O1 saw a false bound in a sum).
std::string ShippedDictionaries() {
  std::string path = TARNIX_BUILD_DICTIONARY_DIR;
  path.append("/../share/tarnix/dictionaries");
  return path;
}

// The packed values of a segment, wherever it keeps them.
std::string Packed(const CEDISeg& seg) {
  std::string scratch;
  // The buffer may point into scratch, so the bytes are copied into a string of their own before
  // scratch goes out of scope.
  return std::string(seg.GetBuffer(scratch));
}


// Works for any page with a Grid. A cut character shortens the text to what stands before it, so
// '=' leaves the code of a coded row; 0 returns the whole text.
template <typename Page>
std::string Text(const Page& page, const std::string& category, const std::string& caption, char cut = 0) {
  std::string text = "<no row>";
  page.Grid().GetPropertyText(category, caption, text, cut);
  return text;
}

class GroupSheetTest : public ::testing::Test {
 protected:
  // Same start for the tests here: fresh version lists, with registry_ already constructed.
  void SetUp() override { ResetStandardVersionLists(); }
  test::ScopedRegistry registry_;
};

TEST_F(GroupSheetTest, BlankVersionKeepsTheSheetOpenWithTheOtherEdits) {
  CGrpGeneralProperty page;
  page.standard = EDIStandard::X12;
  page.version = "004010";
  page.control = "101";
  std::vector<std::string> told;
  page.host.tell = [&](const std::string& text) { told.push_back(text); };
  page.OnInitDialog();
  page.Grid().ApplyEdit("General", "Control Number", "202");
  page.Grid().ApplyEdit("General", "Version", "");
  // The refusal must come before anything is lost: the grid keeps the new control number, and once
  // the version is filled in again the next Save delivers it to the field.
  EXPECT_FALSE(page.Save());
  EXPECT_EQ(told, (std::vector<std::string>{"Version cannot be left blank."}));
  EXPECT_EQ(Text(page, "General", "Control Number"), "202");
  page.Grid().ApplyEdit("General", "Version", "004010");
  EXPECT_TRUE(page.Save());
  EXPECT_EQ(page.control, "202");
  // Still the message from the refused save; the successful one tells nothing.
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(GroupSheetTest, X12VersionOutsideTheListIsAnExtraOption) {
  CGrpGeneralProperty page;
  page.standard = EDIStandard::X12;
  page.version = "009999";
  page.OnInitDialog();
  const CHalvernPropertyValue* row = page.Grid().FindRow("General", "Version");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text, "009999");
  // A version the list does not know is appended as the last option, so the row can show and keep
  // it. The row also takes typed text, not just a choice.
  EXPECT_EQ(row->options.back(), "009999");
  EXPECT_TRUE(row->editable);
}

TEST_F(GroupSheetTest, EdifactVisibleSwitchesGeneralReadOnly) {
  CGrpGeneralProperty page;
  page.standard = EDIStandard::EDIFACT;
  page.version = "D.96A";
  page.visible = 1;
  page.OnInitDialog();
  EXPECT_EQ(page.Grid().FindCategory("General")->caption, "General");
  // The switch acts at once, without Save: the rows of General lock, and its caption and
  // description change to say why. Switching back undoes this.
  page.Grid().ApplyEdit("EDIFACT", "Visible", "0");
  EXPECT_TRUE(page.Grid().FindRow("General", "Sender Identifier")->readOnly);
  EXPECT_EQ(page.Grid().FindCategory("General")->caption, "General [Read-Only]");
  EXPECT_EQ(
      page.Grid().FindCategory("General")->description,
      "General EDI group information.  This category is read-only when the EDIFACT group is not visible.");
  page.Grid().ApplyEdit("EDIFACT", "Visible", "1");
  EXPECT_FALSE(page.Grid().FindRow("General", "Sender Identifier")->readOnly);
  EXPECT_EQ(page.Grid().FindCategory("General")->caption, "General");
  page.Grid().ApplyEdit("EDIFACT", "Visible", "0");
  ASSERT_TRUE(page.Save());
  // The row's text 0 comes back as the number 0, and the read-only General category does not stop
  // the save.
  EXPECT_EQ(page.visible, 0);
}

TEST_F(GroupSheetTest, HL7GroupSwitchIsNeverEditable) {
  // The group's switch follows the envelope's, so it is locked in both cases. What differs is the
  // explanation in the description.
  for (int envelopeVisible : {0, 1}) {
    SCOPED_TRACE(envelopeVisible);
    CGrpGeneralProperty page;
    page.standard = EDIStandard::HL7;
    page.version = "2.3";
    page.visible = envelopeVisible;
    page.envelopeVisible = envelopeVisible;
    page.OnInitDialog();
    const PropertyCategory* hl7 = page.Grid().FindCategory("HL7");
    ASSERT_NE(hl7, nullptr);
    EXPECT_TRUE(hl7->readOnly);
    EXPECT_TRUE(page.Grid().FindRow("HL7", "Visible")->readOnly);
    EXPECT_EQ(hl7->caption, "HL7 [Read-Only]");
    EXPECT_EQ(hl7->description,
              std::string("HL7 specific group information") +
                  (envelopeVisible ? ".  To turn off HL7 group visibility, turn off HL7 envelope visiblity."
                                   : ".  This category is read-only when the HL7 envelope is not visible."));
    // Unlike the switch, the delimiters do depend on the envelope: they are read-only while it is
    // hidden and editable while it is visible.
    EXPECT_EQ(page.Grid().FindCategory("Delimiters")->readOnly, envelopeVisible == 0);
  }
}

TEST_F(GroupSheetTest, X12FunctionalCodeIsWrittenOnSave) {
  CEDIGrp group(nullptr, nullptr);
  group.SetProperty(EDIKey::kGroup, "PO");
  CGrpGeneralProperty page;
  page.group = &group;
  page.standard = EDIStandard::X12;
  page.version = "004010";
  // Not the caption of any row checked here; the page translates it into the row for the
  // functional identifier.
  page.focusCaption = "Functional Group Type";
  page.OnInitDialog();
  ASSERT_NE(page.Grid().FocusRow(), nullptr);
  EXPECT_EQ(page.Grid().FocusRow()->caption, "Functional ID Code");
  EXPECT_EQ(Text(page, "General", "Functional ID Code"), "PO");
  page.Grid().ApplyEdit("General", "Functional ID Code", "IN");
  // Not while the version is missing: a cancelled sheet leaves the group as it was.
  page.Grid().ApplyEdit("General", "Version", "");
  EXPECT_FALSE(page.Save());
  EXPECT_EQ(group.GetProperty(EDIKey::kGroup), "PO");
  page.Grid().ApplyEdit("General", "Version", "004010");
  EXPECT_TRUE(page.Save());
  // The edited code reaches the group's property with the save that succeeds, not at the time of
  // the edit.
  EXPECT_EQ(group.GetProperty(EDIKey::kGroup), "IN");
}

using TxnSheetTest = test::SheetDocTest;

// TxnSheetTest is an alias of the shared document fixture, which supplies Open, Txn and manager_.
// Open comes first because Txn refers to the message of the opened document.
TEST_F(TxnSheetTest, EdifactFirstAndLastTransferWithoutDataShowsNoData) {
  Open(test::kEdifactOrder);
  CEdifactTxnGeneralPage page;
  page.txn = &Txn();
  page.version = "D.96A";
  page.txnId = "ORDERS";
  page.control = "1";
  // An empty code has no line of its own in the list, so the row falls back to its first option.
  page.firstLast = "";
  page.OnInitDialog();
  EXPECT_EQ(Text(page, "Status of Transfer", "First and Last Transfer"), "(No Data)");
  EXPECT_EQ(page.Grid().FindRow("Status of Transfer", "First and Last Transfer")->options,
            (std::vector<std::string>{"(No Data)", "C=Creation", "F=Final"}));
  EXPECT_EQ(Text(page, "Message Subset Identitifier", "Subset Controlling Agency, Coded"), "(No Data)");
  EXPECT_EQ(Text(page, "Message Identitifier", "Transaction"), "ORDERS");
  ASSERT_TRUE(page.Save());
  // The placeholder text itself comes back, not the empty string that went in, so code that reads
  // these fields after Save has to recognise it.
  EXPECT_EQ(page.firstLast, "(No Data)");
  EXPECT_EQ(page.subsetAgency, "(No Data)");
}

TEST_F(TxnSheetTest, EdifactCodedRowsSelectByCodeAndSaveTheCode) {
  Open(test::kEdifactOrder);
  CEdifactTxnGeneralPage page;
  page.txn = &Txn();
  page.txnId = "ORDERS";
  page.firstLast = "F";
  page.migAgency = "UN";
  page.OnInitDialog();
  // The field holds the bare code F, and the row selects the option that starts with it.
  EXPECT_EQ(Text(page, "Status of Transfer", "First and Last Transfer"), "F=Final");
  EXPECT_EQ(Text(page, "Message Implementation Guideline Identification",
                 "Message Implementation Guideline Controlling Agency, Coded"),
            "UN=UN/ECE/TRADE/WP.4, United Nations Standard Messages (UNSM)");
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(page.firstLast, "F=Final");  // read whole; the caller keeps the first character
  // The two coded fields come back differently: the agency is cut to its code, while the transfer
  // status above keeps its whole line.
  EXPECT_EQ(page.migAgency, "UN");
}

TEST_F(TxnSheetTest, EdifactTransactionMustBeSelected) {
  Open(test::kEdifactOrder);
  CEdifactTxnGeneralPage page;
  page.txn = &Txn();
  // No such message type is offered, so the row starts without a valid selection and Save has to
  // refuse until one is chosen.
  page.txnId = "NOSUCH";
  std::vector<std::string> told;
  page.host.tell = [&](const std::string& text) { told.push_back(text); };
  page.OnInitDialog();
  EXPECT_FALSE(page.Save());
  EXPECT_EQ(told, (std::vector<std::string>{"A transaction must be selected."}));
  page.Grid().ApplyEdit("Message Identitifier", "Transaction", "ORDERS");
  EXPECT_TRUE(page.Save());
  EXPECT_EQ(page.txnId, "ORDERS");
}

TEST_F(TxnSheetTest, HL7MessageTypeGetsACategoryNamedByItsIdentifierAndPosition) {
  Open(test::kHL7Admit, "in.hl7");
  CHL7TxnGeneralPage page;
  page.txn = &Txn();
  // Checks the ground the test stands on: without a definition for the first segment there would
  // be no field names to build categories from.
  ASSERT_NE(DefinitionOf(*Txn().GetFirstSegment()), nullptr);
  page.OnInitDialog();
  const PropertyCategory* msh9 = page.Grid().FindCategory("CM_MSG09");
  ASSERT_NE(msh9, nullptr);
  EXPECT_EQ(msh9->description, "Message Type");
  std::vector<std::string> rows;
  for (const auto& row : page.Grid().Rows())
    if (row.category == "CM_MSG09") rows.push_back(row.caption);
  ASSERT_EQ(rows.size(), 2u);
  // The components hold MSH-9's values, coded ones as their code-list lines.
  EXPECT_EQ(Text(page, "CM_MSG09", rows[0], '='), "ADT");
  EXPECT_EQ(Text(page, "CM_MSG09", rows[1], '='), "A01");
  // Fields of one title keep rows of their own, and a save without edits changes nothing.
  const std::string before(Packed(*Txn().GetFirstSegment()));
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(std::string(Packed(*Txn().GetFirstSegment())), before);
  std::set<std::pair<std::string, std::string>> names;
  for (const auto& row : page.Grid().Rows()) {
    // emplace reports false for a pair already present, so two rows sharing category and caption
    // fail here. Edits find a row by this pair, so a duplicate could not be reached reliably.
    EXPECT_TRUE(names.emplace(row.category, row.caption).second) << row.category << "/" << row.caption;
  }
  // Keeps the loop above from passing on an empty or nearly empty grid.
  EXPECT_GT(names.size(), 10u);
}

// With the dictionaries the program ships, MSH's fields are named by their names: MSH-2
// "Encoding Characters" becomes the Delimiters category (no text row of its own), MSH-1 is the
// "Field Separator" row, and MSH-9 a category named by its identifier and position whose rows
// are named by the components' names.
// A message whose group names a version without a dictionary (UNG 7:77) offers the message
// types of its own version's dictionary (UNH D:00A) with its own selected, and OK keeps it;
// with no dictionary for either, "(No dictionary)" is offered and OK keeps the message type.
TEST_F(TxnSheetTest, EdifactMessageInAGroupWithoutDictionaryOffersItsOwnVersion) {
  // Replaces the fixture's manager before the document is opened, since the message is checked for
  // its dictionary right after Open.
  manager_ = dictmgr_test::StartManagerOn(ShippedDictionaries());
  const std::string sample = samples::Sample("edifact/edifabric__Edifact_INVOIC_D00A_Group.txt");
  ASSERT_FALSE(sample.empty());
  struct Case {
    const char* name;
    std::string bytes;
    const char* shown;
  } cases[] = {
      {"the message's version", sample, "INVOIC"},
      {"no dictionary at all", [&] {
         std::string b = sample;
         // Old and new text both have 12 characters, so the rest of the message keeps its place.
         // If the sample lacked the text, find would return npos and replace would throw instead
         // of leaving the case untested.
         b.replace(b.find("INVOIC:D:00A"), 12, "INVOIC:D:77Z");
         return b;
       }(),
       "(No dictionary)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.bytes);
    // Both cases need a group version without a dictionary; if one were found, the fallback to the
    // message's own version would not be exercised.
    ASSERT_EQ(Txn().GetDictionary(), nullptr) << "the group's version has a dictionary";
    CEdifactTxnGeneralPage page;
    page.txn = &Txn();
    page.dictionaries = manager_.get();
    // Matches the version in the bytes: D.00A for the untouched sample and D.77Z for the altered
    // copy.
    page.version = std::string(c.shown) == "INVOIC" ? "D.00A" : "D.77Z";
    page.txnId = "INVOIC";
    std::vector<std::string> told;
    page.host.tell = [&](const std::string& text) { told.push_back(text); };
    page.OnInitDialog();
    const CHalvernPropertyValue* row = page.Grid().FindRow("Message Identitifier", "Transaction");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Text(page, "Message Identitifier", "Transaction"), c.shown);
    EXPECT_NE(std::find(row->options.begin(), row->options.end(), c.shown), row->options.end());
    ASSERT_TRUE(page.Save());
    EXPECT_EQ(told, std::vector<std::string>{});
    // In the second case the row shows the placeholder, yet the saved type is still INVOIC and
    // nothing was told. A missing dictionary must not block the save or overwrite the type.
    EXPECT_EQ(page.txnId, "INVOIC");
  }
}

TEST_F(TxnSheetTest, HL7ShippedDictionaryNamesMshFields) {
  manager_ = dictmgr_test::StartManagerOn(ShippedDictionaries());
  Open(test::kHL7Admit, "in.hl7");
  ASSERT_NE(DefinitionOf(*Txn().GetFirstSegment()), nullptr);
  CHL7TxnGeneralPage page;
  page.txn = &Txn();
  page.element = "|";
  page.subElement = "^";
  page.repeat = "~";
  page.release = "\\";
  page.subSubElement = "&";
  page.OnInitDialog();
  ASSERT_NE(page.Grid().FindCategory("Delimiters"), nullptr);
  // The encoding characters are edited in the Delimiters category. A second row for them in the
  // segment would give one value two places to change.
  EXPECT_EQ(page.Grid().FindRow("Message Segment", "Encoding Characters"), nullptr);
  EXPECT_NE(page.Grid().FindRow("Message Segment", "Field Separator"), nullptr);
  EXPECT_EQ(Text(page, "Message Segment", "Message Control ID"), "MSG0001");
  std::vector<std::string> msh9;
  for (const auto& row : page.Grid().Rows())
    if (row.category == "MSH0909") msh9.push_back(row.caption);
  EXPECT_EQ(msh9, (std::vector<std::string>{"Message Type", "Trigger Event"}));
  EXPECT_EQ(Text(page, "MSH0909", "Trigger Event", '='), "A01");
  const std::string before(Packed(*Txn().GetFirstSegment()));
  ASSERT_TRUE(page.Save());
  // Opening the sheet and pressing OK must not alter the segment, even though its rows show
  // descriptions in place of some raw values.
  EXPECT_EQ(std::string(Packed(*Txn().GetFirstSegment())), before);
}

TEST_F(TxnSheetTest, X12ReferenceRowOnlyAfter4010) {
  Open(test::kX12Order);
  struct Case {
    const char* version;
    bool shown;
  };
  for (const Case& c : {Case{"004010", false}, Case{"005010", true}}) {
    SCOPED_TRACE(c.version);
    // The message's own version decides whether the reference row appears. The page's version
    // field stays at 004010 in both cases.
    Txn().SetProperty(EDIKey::kVersion, c.version);
    Txn().SetProperty(EDIKey::kIcRef, "005010X222A1");
    CTxnGeneralProperty page;
    page.dictionaries = manager_.get();
    page.txn = &Txn();
    page.version = "004010";
    page.txnId = "850";
    page.OnInitDialog();
    EXPECT_EQ(page.ShowsIcRef(), c.shown);
    // The property is set both times, but without the row the field stays blank and does not pick
    // up the stored value.
    EXPECT_EQ(page.icRef, c.shown ? "005010X222A1" : "");
    EXPECT_FALSE(page.ShowsVersion());
  }
}

TEST_F(TxnSheetTest, X12TransactionListFromTheDictionaryAndControlIntoSE) {
  Open(test::kX12Order);
  CTxnGeneralProperty page;
  page.dictionaries = manager_.get();
  page.txn = &Txn();
  page.standard = EDIStandard::X12;
  page.version = "004010";
  page.txnId = "850";
  page.control = "0001";
  page.OnInitDialog();
  EXPECT_TRUE(page.ShowsTxn());
  EXPECT_NE(std::find(page.TxnOptions().begin(), page.TxnOptions().end(), "850"), page.TxnOptions().end());
  page.OnVersionChanged("003070");
  // Changing the version rebuilds the list at once. The dictionaries used here have nothing for
  // 003070, which leaves a single placeholder, and going back to 004010 makes the save below
  // possible again.
  EXPECT_EQ(page.TxnOptions(), (std::vector<std::string>{"(No dictionary)"}));
  page.OnVersionChanged("004010");
  page.control = "0042";
  ASSERT_TRUE(page.Save());
  // Save writes through page.txn into the closing segment. The index counts from zero behind the
  // segment name: element 0 is the segment count and element 1 the control number.
  EXPECT_EQ(Txn().GetLastSegment()->GetElement(1), "0042");
}

// The list shows each set with its title; typing finds a set by the start of its identifier or
// title; a new transaction starts on the first set of its group's functional identifier.
TEST_F(TxnSheetTest, X12TransactionListTitlesFindingAndDefault) {
  Open(test::kX12Order);
  // Builds a page ready for checking. It is returned by pointer, so the page itself is neither
  // moved nor copied, and it refers to the message opened above, which must outlive it.
  auto opened = [&](const std::string& txnId, bool newTxn, const std::string& groupCode) {
    auto page = std::make_unique<CTxnGeneralProperty>();
    page->dictionaries = manager_.get();
    page->txn = &Txn();
    page->standard = EDIStandard::X12;
    page->version = "004010";
    page->txnId = txnId;
    page->newTxn = newTxn;
    page->groupCode = groupCode;
    page->OnInitDialog();
    return page;
  };
  // Turns an option index into its identifier. A negative index means no selection, and at()
  // throws for one beyond the list.
  auto idAt = [](const CTxnGeneralProperty& page, int n) {
    return n < 0 ? std::string("<none>") : page.TxnOptions().at(std::size_t(n));
  };
  const auto page = opened("850", false, "PO");
  std::vector<std::string> labels;
  for (std::size_t n = 0; n < page->TxnOptions().size(); ++n) labels.push_back(page->TxnLabel(n));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "850 - Purchase Order"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "997 - Functional Acknowledgment"), labels.end());

  // The typed text must be the start of an identifier or a title, in either case of letters. The
  // first match in the list wins, so 8 gives 820 and not 850. 8500 is longer than any identifier
  // it could begin, and empty input selects nothing.
  const std::pair<const char*, const char*> finds[] = {
      {"8", "820"}, {"85", "850"}, {"850", "850"}, {"9", "997"}, {"pur", "850"},
      {"PAYMENT", "820"}, {"Functional A", "997"}, {"8500", "<none>"}, {"x", "<none>"}, {"", "<none>"},
  };
  for (const auto& [typed, id] : finds) EXPECT_EQ(idAt(*page, page->FindTxnOption(typed)), id) << typed;

  struct Start {
    const char* txnId;
    bool newTxn;
    const char* groupCode;
    const char* selected;
  };
  // A listed identifier is selected as it is, even for a new transaction: 820 stays 820 in a PO
  // group. An unlisted one takes the first set of the group code if the transaction is new, so RA
  // leads to 820 and FA to 997. An existing transaction, or a blank or unknown group code, leaves
  // nothing selected.
  const Start starts[] = {
      {"997", false, "PO", "997"},     {"NONAME", true, "PO", "850"},  {"NONAME", true, "RA", "820"},
      {"NONAME", true, "FA", "997"},   {"NONAME", false, "PO", "<none>"}, {"NONAME", true, "", "<none>"},
      {"NONAME", true, "ZZ", "<none>"}, {"820", true, "PO", "820"},
  };
  for (const Start& c : starts) {
    const auto p = opened(c.txnId, c.newTxn, c.groupCode);
    EXPECT_EQ(idAt(*p, p->InitialTxnOption()), c.selected) << c.txnId << " " << c.groupCode;
  }
  // Without a dictionary the one entry is selected, and it has no title.
  const auto none = opened("850", true, "PO");
  none->OnVersionChanged("003070");
  EXPECT_EQ(none->InitialTxnOption(), 0);
  EXPECT_EQ(none->TxnLabel(0), "(No dictionary)");
  // The placeholder can be preselected but not found by typing, so the search returns -1.
  EXPECT_EQ(none->FindTxnOption("8"), -1);
}

}  // namespace
}  // namespace tarn
