/*
 * Exercises the envelope property page without a window. A test fills the page's public fields,
 * calls OnInitDialog to turn them into grid rows, edits rows by category and caption, then calls
 * Save, which brings the rows back into the fields or into the properties of an attached CEDIEnv.
 * Fields that the rows start from therefore have to be set before OnInitDialog. Questions and
 * deferred work go through callbacks in page.host, which some tests replace to record or answer
 * them. Captions, options and shown values are compared as whole texts, trailing blanks and tabs
 * included.
 */
#include "tools/envelope_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/tests/scratch.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "tools/property_pages.h"

namespace tarn {
namespace {

// The marker text survives when the lookup writes nothing, so a missing row stands out in a
// failure and cannot be mistaken for a row whose value is blank.
std::string Text(const CEnvGeneralPage& page, const char* category, const char* caption) {
  std::string text = "<no row>";
  page.Grid().GetPropertyText(category, caption, text);
  return text;
}

// Keeps the grid's row order, so comparing the result with a whole vector checks the order of the
// rows as well as their presence. A category without rows gives an empty vector.
std::vector<std::string> Captions(const CEnvGeneralPage& page, const char* category) {
  std::vector<std::string> out;
  for (const auto& row : page.Grid().Rows())
    if (row.category == category) out.push_back(row.caption);
  return out;
}

// An X12 page filled as the tree's command fills it.
void FillX12(CEnvGeneralPage& page) {
  page.standard = EDIStandard::X12;
  page.version = "00401";
  page.senderQual = "ZZ";
  page.senderId = "SENDER";
  page.receiverQual = "01";
  page.receiverId = "RECEIVER";
  page.control = "000000101";
  page.terminator = "~";
  page.element = "*";
  page.subElement = ">";
  page.repeat = "U";
}

class EnvelopeSheetTest : public ::testing::Test {
 protected:
  // registry_ is a member, so it is already constructed when this runs and lives until the test
  // body is done. The reset starts a test from fresh version lists, whatever an earlier test
  // loaded.
  void SetUp() override { ResetStandardVersionLists(); }
  test::ScopedRegistry registry_;
};

TEST(DelimiterText, FormatAndParse) {
  struct Case {
    char byte;
    const char* text;
  };
  // Printing characters stand for themselves; the space, control characters and bytes from 7F up
  // become two upper-case hex digits. E9 is the case that is negative where char is signed, so it
  // must not come out sign-extended, and the zero byte must give the text 00 rather than an empty
  // string.
  const Case cases[] = {{'*', "*"},     {'~', "~"},     {'!', "!"},     {'\n', "0A"}, {' ', "20"},
                        {'\x1c', "1C"}, {'\x7f', "7F"}, {'\xe9', "E9"}, {'\0', "00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatDelimiter(c.byte), c.text);
    EXPECT_EQ(ParseDelimiter(c.text), c.byte);
  }
  // Parsing takes lower-case hex digits too, although formatting writes upper-case ones.
  EXPECT_EQ(ParseDelimiter("1c"), '\x1c');
  // EDIFACT joins version and release with a dot and gives nothing when the version is blank. X12
  // returns its version as it is and ignores the third argument, here x.
  EXPECT_EQ(FormatVersionRelease(EDIStandard::EDIFACT, "D", "96A"), "D.96A");
  EXPECT_EQ(FormatVersionRelease(EDIStandard::EDIFACT, "", "96A"), "");
  EXPECT_EQ(FormatVersionRelease(EDIStandard::X12, "004010", "x"), "004010");
}

TEST_F(EnvelopeSheetTest, X12RowsAndTitles) {
  CEnvGeneralPage page;
  FillX12(page);
  page.OnInitDialog();
  EXPECT_EQ(page.SheetTitle(), "Envelope Properties");
  // Set after OnInitDialog on purpose: the title follows the flag at the time of the call and is
  // not fixed when the rows are built.
  page.newEnvelope = true;
  EXPECT_EQ(page.SheetTitle(), "New Envelope Properties");
  EXPECT_EQ(Captions(page, "General"),
            (std::vector<std::string>{"Version", "Standard", "Date", "Time", "Test Indicator",
                                      "Acknowledgement", "Control Number"}));
  EXPECT_EQ(Captions(page, "Delimiters"),
            (std::vector<std::string>{"Segment Terminator (TR)", "Element Separator (GS)",
                                      "Subelement Separator (US)", "Repeat Character"}));
  // The field holds the bare code ZZ, while the row shows the code, a blank and the description.
  // Save has to undo this.
  EXPECT_EQ(Text(page, "Sender", "Sender Qualifier"), "ZZ Mutually Defined");
  EXPECT_EQ(Text(page, "Receiver", "Receiver Qualifier"), "01 Duns (Dun & Bradstreet)");
  EXPECT_EQ(Text(page, "General", "Standard"), "ANSI X12");
  EXPECT_EQ(Text(page, "General", "Version"), "00401");
  EXPECT_EQ(page.Grid().FindCategory("Sender")->parent, "Addressing");
  const CHalvernPropertyValue* standard = page.Grid().FindRow("General", "Standard");
  // HL7 is missing from this list; an X12 interchange is offered three standards.
  EXPECT_EQ(standard->options, (std::vector<std::string>{"ANSI X12", "UN/EDIFACT", "ANA TRADACOMS"}));
}

TEST_F(EnvelopeSheetTest, UnknownQualifierIsOfferedAsItselfAndSavedWithoutTheBlank) {
  CEnvGeneralPage page;
  FillX12(page);
  page.receiverQual = "XX";
  page.OnInitDialog();
  const CHalvernPropertyValue* row = page.Grid().FindRow("Receiver", "Receiver Qualifier");
  ASSERT_NE(row, nullptr);
  // The row keeps the code, blank, description form even when there is no description, which
  // leaves XX with a trailing blank. The same text is appended to the options so that the current
  // value can be selected.
  EXPECT_EQ(row->text, "XX ");
  EXPECT_EQ(row->options.back(), "XX ");
  ASSERT_TRUE(page.Save());
  // Save cuts the row text at the blank: "XX " gives XX, and "ZZ Mutually Defined" on the other
  // side gives ZZ.
  EXPECT_EQ(page.receiverQual, "XX");
  EXPECT_EQ(page.senderQual, "ZZ");
}

TEST_F(EnvelopeSheetTest, SameUnknownQualifierOnBothSidesIsOfferedOnce) {
  CEnvGeneralPage page;
  FillX12(page);
  page.receiverQual = "XX";
  page.senderQual = "XX";
  page.OnInitDialog();
  const auto& options = page.Grid().FindRow("Sender", "Sender Qualifier")->options;
  // Both qualifier rows bring the same unlisted code, yet the sender's options must hold it a
  // single time.
  EXPECT_EQ(std::count(options.begin(), options.end(), "XX "), 1);
  EXPECT_EQ(Text(page, "Sender", "Sender Qualifier"), "XX ");
}

TEST_F(EnvelopeSheetTest, SwitchingX12ToEdifactAsksForTheDelimiters) {
  CEnvGeneralPage page;
  FillX12(page);
  std::vector<std::string> asked;
  page.host.askYesNo = [&](const std::string& text, const std::string& caption) {
    asked.push_back(caption + ": " + text);
    return true;
  };
  std::vector<std::function<void()>> posted;
  // Keeps the posted work instead of running it, so the test can look at the page between the edit
  // and the question.
  page.host.post = [&](std::function<void()> work) { posted.push_back(std::move(work)); };
  page.OnInitDialog();
  // The edit itself changes the standard, adds the EDIFACT rows and replaces the version list. The
  // checks below hold before any posted work has run.
  ASSERT_EQ(page.Grid().ApplyEdit("General", "Standard", "UN/EDIFACT"), kGridOk);
  EXPECT_EQ(page.standard, EDIStandard::EDIFACT);
  EXPECT_EQ(Text(page, "General", "Standard"), "UN/EDIFACT");
  EXPECT_EQ(Text(page, "General", "Character Encoding"), "UNOA: A-Z, 0-9 (ISO 646)\t\t");
  EXPECT_EQ(page.Grid().FindRow("General", "Version")->description, "EDI envelope version");
  EXPECT_EQ(page.Grid().FindRow("General", "Version")->options,
            FindStandardInfo(EDIStandard::EDIFACT)->GetEnvelopeVersions());
  // The question comes after the edit has been taken.
  EXPECT_TRUE(asked.empty());
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  ASSERT_EQ(asked.size(), 1u);
  // The recorded entry is the caption, a colon and the question, as put together by the askYesNo
  // callback above.
  EXPECT_EQ(asked[0],
            "Corvane Veltra: Would you like to change the delimiters to the standard's recommended values?\n"
            "If not Corvane Tarnwell's default delimiters will be used.");
  const char* rows[] = {"Segment Terminator (TR)", "Element Separator (GS)", "Subelement Separator (US)",
                        "Release Character",       "Repeat Character",       "Decimal Character"};
  // Runs parallel to rows: values[i] is the recommended delimiter for rows[i]. Release shows * and
  // Repeat shows ?, so keep the two arrays in step when changing either.
  const char* values[] = {"'", "+", ":", "*", "?", "."};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_EQ(Text(page, "Delimiters", rows[i]), values[i]);
  }
  // Back to X12: the EDIFACT rows go again.
  page.Grid().ApplyEdit("General", "Standard", "ANSI X12");
  EXPECT_EQ(page.Grid().FindRow("General", "Character Encoding"), nullptr);
  EXPECT_EQ(page.Grid().FindRow("Delimiters", "Release Character"), nullptr);
  EXPECT_EQ(page.Grid().FindRow("Delimiters", "Decimal Character"), nullptr);
  // Choosing the same standard again changes nothing and asks nothing more.
  page.Grid().ApplyEdit("General", "Standard", "ANSI X12");
  // Two switches of standard posted work, X12 to EDIFACT and back. The third edit chose the
  // standard already in force and posted nothing. The second piece of work is never run here.
  EXPECT_EQ(posted.size(), 2u);
}

TEST_F(EnvelopeSheetTest, AnsweringNoTakesTheSettingsDelimiters) {
  // The release character from the settings; the others from their built-in defaults.
  WriteProfileInt("EDI", "UNRelease", '!');
  CEnvGeneralPage page;
  FillX12(page);
  // No post callback is set in this test, yet the delimiters are checked right after the edit:
  // without one the question is put and answered before ApplyEdit returns.
  page.host.askYesNo = [](const std::string&, const std::string&) { return false; };
  page.OnInitDialog();
  page.Grid().ApplyEdit("General", "Standard", "UN/EDIFACT");
  EXPECT_EQ(Text(page, "Delimiters", "Segment Terminator (TR)"), "'");
  EXPECT_EQ(Text(page, "Delimiters", "Element Separator (GS)"), "+");
  EXPECT_EQ(Text(page, "Delimiters", "Subelement Separator (US)"), ":");
  EXPECT_EQ(Text(page, "Delimiters", "Release Character"), "!");
  EXPECT_EQ(Text(page, "Delimiters", "Repeat Character"), "?");
  EXPECT_EQ(Text(page, "Delimiters", "Decimal Character"), ".");
  // TRADACOMS has no defaults of its own: No leaves the rows alone.
  page.Grid().ApplyEdit("General", "Standard", "ANA TRADACOMS");
  // The plus sign is what the EDIFACT step left behind.
  EXPECT_EQ(Text(page, "Delimiters", "Element Separator (GS)"), "+");
}

TEST_F(EnvelopeSheetTest, EdifactCharacterSets) {
  struct Case {
    const char* charset;
    const char* shown;
  };
  // A blank charset falls back to UNOA. Known codes show their description followed by two tabs,
  // which belong to the text, while the unlisted UNOW shows as the bare code.
  const Case cases[] = {{"", "UNOA: A-Z, 0-9 (ISO 646)\t\t"},
                        {"UNOC", "UNOC: Latin-1 Western European (ISO 8859-1)\t\t"},
                        {"KECA", "KECA: Korean (Windows 949)\t\t"},
                        {"UNOW", "UNOW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    CEnvGeneralPage page;
    page.standard = EDIStandard::EDIFACT;
    page.version = "3";
    page.senderId = "SENDER";
    page.receiverId = "RECEIVER";
    page.charset = c.charset;
    page.OnInitDialog();
    EXPECT_EQ(Text(page, "General", "Character Encoding"), c.shown);
    ASSERT_TRUE(page.Save());
    // Save keeps the code in front of the colon. The expression tests the first character of the
    // case's charset, so the blank case expects UNOA, the value the row was filled with.
    EXPECT_EQ(page.charset, *c.charset ? c.charset : "UNOA");
  }
  EXPECT_EQ(CEnvGeneralPage::CharsetOptions().size(), 14u);
}

TEST_F(EnvelopeSheetTest, EdifactSavesItsOwnProperties) {
  // Declared before the page because the page holds a plain pointer to it, and locals are
  // destroyed in reverse order.
  CEDIEnv env;
  env.SetStandard(EDIStandard::EDIFACT);
  env.SetProperty(EDIKey::kSecurityId, "PASSWORD");
  CEnvGeneralPage page;
  page.env = &env;
  page.standard = EDIStandard::EDIFACT;
  page.version = "3";
  page.senderId = "SENDER";
  page.receiverId = "RECEIVER";
  page.OnInitDialog();
  EXPECT_EQ(Text(page, "Security", "Recipient Reference Details"), "PASSWORD");
  page.Grid().ApplyEdit("General", "Processing Priority Code", "A");
  page.Grid().ApplyEdit("General", "Application Reference", "INVOIC");
  page.Grid().ApplyEdit("Security", "Interchange Agreement Identifier", "AGR");
  page.Grid().ApplyEdit("Delimiters", "Release Character", "!");
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(env.GetProperty(EDIKey::kPriority), "A");
  EXPECT_EQ(env.GetProperty(EDIKey::kAppRef), "INVOIC");
  EXPECT_EQ(env.GetProperty(EDIKey::kAuthId), "AGR");
  // This row was shown but not edited; saving must write back the same value and not clear it.
  EXPECT_EQ(env.GetProperty(EDIKey::kSecurityId), "PASSWORD");
  // The release character goes into the page's own field, unlike the four values above, which are
  // saved as properties of the envelope.
  EXPECT_EQ(page.release, "!");
}

TEST_F(EnvelopeSheetTest, HL7HiddenEnvelopeOpensReadOnlyAndVisibleFlips) {
  CEDIEnv env;
  env.SetStandard(EDIStandard::HL7);
  auto group = std::make_unique<CEDIGrp>(nullptr, nullptr);
  // Taken before the move, because group is empty afterwards. The pointer is used at the end to
  // look at the group that now sits in the envelope.
  CEDIGrp* grp = group.get();
  env.AddGroup(std::move(group));
  CEnvGeneralPage page;
  page.env = &env;
  page.standard = EDIStandard::HL7;
  page.hl7Visible = 0;
  page.OnInitDialog();
  for (const char* category : {"General", "Delimiters"}) {
    SCOPED_TRACE(category);
    // Lookup goes by the plain category name even while the shown caption carries the read-only
    // suffix.
    EXPECT_EQ(page.Grid().FindCategory(category)->caption, std::string(category) + " [Read-Only]");
    EXPECT_TRUE(page.Grid().FindCategory(category)->readOnly);
  }
  EXPECT_EQ(page.Grid().FindCategory("Delimiters")->parent, "General");
  // The category with the switch stays editable; otherwise a hidden envelope could not be made
  // visible again.
  EXPECT_FALSE(page.Grid().FindCategory("HL7")->readOnly);
  EXPECT_TRUE(page.Grid().FindRow("General", "Sender")->readOnly);
  // The standard list of an HL7 interchange names HL7 too; choosing it changes nothing.
  EXPECT_EQ(page.Grid().FindRow("General", "Standard")->options.back(), "HL7");
  // Takes effect at once: captions and rows lose their read-only state before Save is called.
  page.Grid().ApplyEdit("HL7", "Visible", "1");
  EXPECT_FALSE(page.HL7ReadOnly());
  EXPECT_EQ(page.Grid().FindCategory("General")->caption, "General");
  EXPECT_FALSE(page.Grid().FindRow("General", "Sender")->readOnly);
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(env.GetProperty(EDIKey::kVisible), "true");
  // Saving the envelope's switch also reaches its group, and both store it as the text true, not
  // as the 1 typed into the row.
  EXPECT_EQ(grp->GetProperty(EDIKey::kVisible), "true");
  EXPECT_EQ(page.standard, EDIStandard::HL7);
}

TEST_F(EnvelopeSheetTest, FocusCaptionSelectsTheRow) {
  CEnvGeneralPage page;
  FillX12(page);
  // The caption given here differs from the row's own caption; the page maps it to the receiver's
  // identifier row.
  page.focusCaption = "Interchange Receiver";
  page.OnInitDialog();
  ASSERT_NE(page.Grid().FocusRow(), nullptr);
  EXPECT_EQ(page.Grid().FocusRow()->caption, "Receiver Identifier");
}

TEST_F(EnvelopeSheetTest, TradacomsRowsAndSave) {
  CEDIEnv env;
  env.SetStandard(EDIStandard::TRADACOMS);
  env.SetProperty(EDIKey::kSenderName, "OLD NAME");
  CEnvGeneralPage page;
  page.env = &env;
  page.standard = EDIStandard::TRADACOMS;
  page.control = "17";
  page.OnInitDialog();
  // TRADACOMS has no qualifier row on the sender side, but a name row instead.
  EXPECT_EQ(Captions(page, "Sender"), (std::vector<std::string>{"Sender Identifier", "Sender Name"}));
  EXPECT_EQ(Text(page, "General", "Standard"), "ANA TRADACOMS");
  EXPECT_EQ(Text(page, "Sender", "Sender Name"), "OLD NAME");
  page.Grid().ApplyEdit("Sender", "Sender Name", "NEW NAME");
  page.Grid().ApplyEdit("General", "Sender's Transmission Reference", "18");
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(env.GetProperty(EDIKey::kSenderName), "NEW NAME");
  // The transmission reference is the control number under another caption, so it returns to
  // page.control, while the sender name goes into the envelope's properties.
  EXPECT_EQ(page.control, "18");
}

TEST_F(EnvelopeSheetTest, VersionOutsideTheListIsKept) {
  CEnvGeneralPage page;
  FillX12(page);
  page.version = "00999";
  page.OnInitDialog();
  // A version missing from the standard's list must neither blank the row nor be replaced by a
  // listed one, as Save would then change an envelope nobody edited.
  EXPECT_EQ(Text(page, "General", "Version"), "00999");
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(page.version, "00999");
}

}  // namespace
}  // namespace tarn
