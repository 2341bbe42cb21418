// The settings sheet's values without a window: defaults, checks, what is written back, the
// delimiter texts and checks, colour texts and the theme table.
#include <gtest/gtest.h>

#include <string>

#include "app/tests/registry_sandbox.h"
#include "common/app_globals.h"
#include "common/registry.h"
#include "common/scrambler.h"
#include "document/settings_sheet.h"

namespace {

using namespace tarn;

class SettingsSheet : public RegistrySandbox {};

// Merges the pages into one set of values. The keys are the addresses of the setting rows, so a
// row found by its key name can be looked up whichever page loaded it. If two pages held the same
// row, insert would keep the value of the earlier page.
SheetValues LoadAll() {
  SheetValues all;
  for (int i = 0; i < kSettingsPageCount; ++i) {
    SheetValues page = LoadSheetPage(static_cast<SettingsPageId>(i));
    all.numbers.insert(page.numbers.begin(), page.numbers.end());
    all.texts.insert(page.texts.begin(), page.texts.end());
  }
  return all;
}

TEST_F(SettingsSheet, EveryValueLoadsWithItsDefault) {
  const struct {
    const char* key;
    int number;        // -1: a text
    const char* text;
  } cases[] = {
      {"DisableSplash", 0, nullptr},   {"OpenMultipleInstances", 0, nullptr}, {"EnableWelcome", 1, nullptr},
      {"DefaultDir", -1, ""},          {"DefaultLayout", 0, nullptr},        {"Theme", 29764, nullptr},
      {"DefaultView", 0, nullptr},     {"DefaultLevel", 0, nullptr},         {"DynamicLookup", 1, nullptr},
      {"PromptLargeHTML", 1, nullptr}, {"AutoExpandHTML", 0, nullptr},       {"ListHighlight", -1, "#9696FF"},
      {"ListHighlightForeground", -1, "#000000"}, {"ListAutoQuickEntry", 0, nullptr},
      {"ListQuickEntryPreload", 0, nullptr},      {"TextViewLineBreaks", 0, nullptr},
      {"VerifyCodes", 1, nullptr},     {"VerifyOnSend", 1, nullptr},         {"UnknownPartnerPrompting", 0, nullptr},
      {"DefaultStandard", 1, nullptr}, {"DefaultVersion", -1, "004010"},
      {"X12Segment", 10, nullptr},     {"X12Element", 42, nullptr},          {"X12SubElement", 126, nullptr},
      {"X12Repeat", 43, nullptr},      {"UNSegment", 39, nullptr},           {"UNElement", 43, nullptr},
      {"UNSubElement", 58, nullptr},   {"UNRelease", 42, nullptr},           {"UNRepeat", 63, nullptr},
      {"UNDecimal", 46, nullptr},      {"HL7Segment", 10, nullptr},          {"HL7Element", 124, nullptr},
      {"HL7SubElement", 94, nullptr},  {"HL7SubSubElement", 38, nullptr},    {"HL7Release", 126, nullptr},
      {"HL7Repeat", 92, nullptr},      {"TallvexEnabled", 1, nullptr},       {"TallvexValidate", 1, nullptr},
      {"TallvexUpdate", 0, nullptr},   {"TallvexCreate", 1, nullptr},        {"TallvexHLTotal", 1, nullptr},
      {"TallvexBGTotal", -1, "#FFFDA0"}, {"TallvexFGTotal", -1, "#000000"},  {"TallvexHLUpdaters", 0, nullptr},
      {"TallvexBGUpdaters", -1, "#CFFFA0"}, {"TallvexFGUpdaters", -1, "#000000"},
      {"User", -1, ""},                {"Pass", -1, ""},                     {"Level", 2, nullptr},
  };
  // The loop below sees just the keys listed in the table. Comparing the counts makes a setting
  // added to the sheet fail here until it gets a row of its own.
  EXPECT_EQ(std::size(cases), GetSheetSettings().size());
  const SheetValues values = LoadAll();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Setting* row = FindSheetSetting(c.key);
    ASSERT_NE(row, nullptr);
    // A number of 0 or more marks a numeric row, whose text is null and must not be compared. The
    // presence check comes first, so a value missing from its map is reported as missing and not
    // as a wrong value.
    if (c.number >= 0) {
      ASSERT_TRUE(values.numbers.count(row));
      EXPECT_EQ(values.Number(*row), c.number);
    } else {
      ASSERT_TRUE(values.texts.count(row));
      EXPECT_EQ(values.Text(*row), c.text);
    }
  }
}

// Bad stored values are replaced while loading. A three-digit colour is widened by putting a 0
// after each digit, not by doubling it, so "#abc" becomes "#A0B0C0" and not "#AABBCC". Colours
// that do not parse, or are empty, give way to the row's default, as do the level 7 (to 2) and the
// standard 0 (to 1).
TEST_F(SettingsSheet, StoredValuesAreCheckedWhenLoaded) {
  WriteProfileString("View", "ListHighlight", "#abc");
  WriteProfileString("View", "ListHighlightForeground", "#zzzzzz");
  WriteProfileString("View", "TallvexBGTotal", "");
  WriteProfileInt("Validation", "Level", 7);
  WriteProfileInt("EDI", "DefaultStandard", 0);
  SheetValues views = LoadSheetPage(SettingsPageId::Views);
  EXPECT_EQ(views.Text(setting::kListHighlight), "#A0B0C0");
  EXPECT_EQ(views.Text(setting::kListHighlightForeground), "#000000");
  EXPECT_EQ(LoadSheetPage(SettingsPageId::Tallvex).Text(setting::kTallvexBgTotal), "#FFFDA0");
  EXPECT_EQ(LoadSheetPage(SettingsPageId::Validation).Number(setting::kValidationLevel), 2);
  EXPECT_EQ(LoadSheetPage(SettingsPageId::Edi).Number(setting::kDefaultStandard), 1);
  // The release defaults by the stored standard.
  WriteProfileInt("EDI", "DefaultStandard", 2);
  // DefaultVersion itself has not been written in this test, so the answer follows the standard
  // alone: 2 gives "D.00A", 5 gives "1998".
  EXPECT_EQ(LoadSheetPage(SettingsPageId::Edi).Text(setting::kDefaultVersion), "D.00A");
  WriteProfileInt("EDI", "DefaultStandard", 5);
  EXPECT_EQ(LoadSheetPage(SettingsPageId::Edi).Text(setting::kDefaultVersion), "1998");
}

// A page is stored whole, including rows still at their defaults, and its rows may lie in several
// sections: the Views page also writes to "PartnerInfo". Reading back with the fallback -1 tells a
// key that was written from one that is absent.
TEST_F(SettingsSheet, StoringWritesEveryValueOfThePageAndOnlyThose) {
  SheetValues views = LoadSheetPage(SettingsPageId::Views);
  views.numbers[&setting::kDefaultView] = 4;
  views.numbers[&setting::kAutoExpandHtml] = 1;
  views.texts[&setting::kListHighlight] = "#102030";
  EXPECT_FALSE(StoreSheetPage(SettingsPageId::Views, views));
  EXPECT_EQ(GetProfileInt("View", "DefaultView", -1), 4);
  EXPECT_EQ(GetProfileInt("View", "AutoExpandHTML", -1), 1);
  EXPECT_EQ(GetProfileInt("PartnerInfo", "DynamicLookup", -1), 1);  // the default, written
  EXPECT_EQ(GetProfileString("View", "ListHighlight", ""), "#102030");
  EXPECT_EQ(GetProfileString("View", "ListHighlightForeground", ""), "#000000");
  EXPECT_EQ(GetProfileInt("EDI", "VerifyCodes", -1), -1);  // another page's
  // A value the caller does not edit stays as stored.
  views.numbers.erase(&setting::kDefaultLevel);
  // The value loaded earlier was the default 0. Had its entry stayed in the map, the next store
  // would put 0 over this 3; a row without an entry is skipped.
  WriteProfileInt("View", "DefaultLevel", 3);
  StoreSheetPage(SettingsPageId::Views, views);
  EXPECT_EQ(GetProfileInt("View", "DefaultLevel", -1), 3);
}

// The result of StoreSheetPage compares the new line break value with the one stored before the
// call. Unset counts as 0, so storing 1 reports a change, storing 1 again does not, and going back
// to 0 does.
TEST_F(SettingsSheet, LineBreaksChangeIsReported) {
  SheetValues views = LoadSheetPage(SettingsPageId::Views);
  views.numbers[&setting::kTextViewLineBreaks] = 1;
  EXPECT_TRUE(StoreSheetPage(SettingsPageId::Views, views));
  EXPECT_FALSE(StoreSheetPage(SettingsPageId::Views, views));
  views.numbers[&setting::kTextViewLineBreaks] = 0;
  EXPECT_TRUE(StoreSheetPage(SettingsPageId::Views, views));
}

// Two rows have conditions for being written. A theme of 0 leaves the key absent, while 29757 is
// stored. The partner prompt is skipped under the default options even though the map holds a
// value for it, and is written once partnerPromptShown is set.
TEST_F(SettingsSheet, ThemeZeroAndAHiddenPartnerPromptAreNotWritten) {
  SheetValues workspace = LoadSheetPage(SettingsPageId::Workspace);
  workspace.numbers[&setting::kTheme] = 0;
  StoreSheetPage(SettingsPageId::Workspace, workspace);
  EXPECT_EQ(GetProfileInt("Settings", "Theme", -1), -1);
  workspace.numbers[&setting::kTheme] = 29757;
  StoreSheetPage(SettingsPageId::Workspace, workspace);
  EXPECT_EQ(GetProfileInt("Settings", "Theme", -1), 29757);

  SheetValues edi = LoadSheetPage(SettingsPageId::Edi);
  edi.numbers[&setting::kUnknownPartnerPrompting] = 1;
  StoreSheetPage(SettingsPageId::Edi, edi);
  EXPECT_EQ(GetProfileInt("EDI", "UnknownPartnerPrompting", -1), -1);
  SheetStoreOptions shown;
  shown.partnerPromptShown = true;
  StoreSheetPage(SettingsPageId::Edi, edi, shown);
  EXPECT_EQ(GetProfileInt("EDI", "UnknownPartnerPrompting", -1), 1);
}

TEST_F(SettingsSheet, PasswordIsStoredScrambledAndShownInTheClear) {
  // A password stored in the clear (an old store) is shown as it is and scrambled on OK.
  WriteProfileString("Validation", "Pass", "plain secret");
  SheetValues page = LoadSheetPage(SettingsPageId::Validation);
  EXPECT_EQ(page.Text(setting::kValidationPass), "plain secret");
  StoreSheetPage(SettingsPageId::Validation, page);
  const std::string stored = GetProfileString("Validation", "Pass", "");
  EXPECT_TRUE(IsScrambledValue(stored)) << stored;
  // Recognising the scrambled form is not enough: the readable part of the password must not
  // appear in the stored text either.
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_EQ(LoadSheetPage(SettingsPageId::Validation).Text(setting::kValidationPass), "plain secret");
  // At most 255 characters of it.
  page.texts[&setting::kValidationPass] = std::string(300, 'p');
  StoreSheetPage(SettingsPageId::Validation, page);
  // The length is measured after loading, so the limit applies to the plain password and not to
  // its scrambled form: 300 characters go in and 255 come back.
  EXPECT_EQ(LoadSheetPage(SettingsPageId::Validation).Text(setting::kValidationPass), std::string(255, 'p'));
}

// Printable codes show as the character itself. Control codes, the space and DEL show as two hex
// digits with a name, such as 29 as "0x1d (GS)", and codes from 128 up as bare hex.
TEST(SettingsSheetDelimiters, DisplayTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{10, "0x0a (LF)"}, {0, "0x00 (NUL)"}, {32, "0x20 (SP)"}, {29, "0x1d (GS)"}, {127, "0x7f (DEL)"},
               {128, "0x80"},     {255, "0xff"},     {'*', "*"},       {'~', "~"},          {'|', "|"}};
  for (const auto& c : cases) EXPECT_EQ(DelimiterDisplayText(c.code), c.text) << c.code;
}

// The reverse of the display text. A single character stands for its own code; anything longer
// needs a 0x or 0X prefix, and what follows the hex digits is ignored, so "0x0a (LF)" reads as 10.
// Text that cannot be read gives 0. The result is not limited to a byte: "0x1ff" gives 511, which
// leaves the range check to the caller.
TEST(SettingsSheetDelimiters, TextValues) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"~", 126},  {"0x0a (LF)", 10}, {"0x0a", 10}, {"0X1D", 29}, {"0x80", 128},
               {"ab", 0},   {"", 0},           {"0x", 0},    {"0xzz", 0},  {"0x1ff", 511}};
  for (const auto& c : cases) EXPECT_EQ(DelimiterTextValue(c.text), c.value) << c.text;
}

// The order is the list's own and not ascending: 29 is legal, yet 23 at index 22 is followed
// directly by '!', which is 33. Code that searches the list must not assume it is sorted.
TEST(SettingsSheetDelimiters, LegalListHasFiftyTwoCodesInOrder) {
  const auto& legal = GetLegalDelimiters();
  ASSERT_EQ(legal.size(), 52u);
  EXPECT_EQ(legal.front(), 7);
  EXPECT_EQ(legal[22], 23);
  EXPECT_EQ(legal[23], '!');
  EXPECT_EQ(legal.back(), '^');
  EXPECT_TRUE(IsLegalDelimiter(29));
  EXPECT_FALSE(IsLegalDelimiter(0x80));
  EXPECT_FALSE(IsLegalDelimiter('A'));
}

// Gives the delimiter rows the texts of their default codes, such as "0x0a (LF)" for 10, as a
// starting point that passes the checks until a case changes one entry.
std::map<const Setting*, std::string> DefaultDelimiterTexts() {
  std::map<const Setting*, std::string> texts;
  for (const Setting* s : GetSheetSettings())
    if (s->kind == SettingKind::Delimiter) texts[s] = DelimiterDisplayText(s->defaultNumber);
  return texts;
}

// A clash is reported at the later row of the pair: "~" is 126, the default of X12SubElement, so
// changing X12Segment blames X12SubElement. Likewise "+" meets UNElement (43) and "^" meets
// HL7SubElement (94). A code that is readable but not in the legal list is put to the callback
// once, and its answer decides. "ab" reads as 0 and "0x100" as 256; both are refused without a
// question or a message.
TEST(SettingsSheetDelimiters, ChecksFindTheFirstProblem) {
  const struct {
    const char* key;
    const char* text;
    bool answer;           // the answer to the legality question
    bool ok;
    const char* problemKey;
    const char* message;   // a part of the message; "" for none
    int asked;
  } cases[] = {
      {"X12Segment", "~", true, false, "X12SubElement", "ANSI X12 element, subelement", 0},
      {"UNDecimal", "+", true, false, "UNDecimal", "UN/EDIFACT element", 0},
      {"HL7Repeat", "^", true, false, "HL7Repeat", "HL7 segment", 0},
      {"X12Repeat", "*", true, true, "", "", 0},  // the repeat is not checked against the others
      {"X12Segment", "0x1d", true, true, "", "", 0},
      {"X12Segment", "0x80", true, true, "", "", 1},
      {"X12Segment", "0x80", false, false, "X12Segment", "not a legal delimiter", 1},
      {"UNSegment", "ab", true, false, "UNSegment", "", 0},
      {"UNSegment", "0x100", true, false, "UNSegment", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.text);
    auto texts = DefaultDelimiterTexts();
    const Setting* row = FindSheetSetting(c.key);
    ASSERT_NE(row, nullptr);
    texts[row] = c.text;
    int asked = 0;
    std::map<const Setting*, int> values;
    DelimiterProblem problem;
    // The callback counts its calls, so a case also fails when the question is asked needlessly or
    // left out.
    const bool ok = CheckDelimiters(
        texts, [&](const std::string&) { ++asked; return c.answer; }, values, problem);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(asked, c.asked);
    if (c.ok) {
      EXPECT_EQ(values.size(), 16u);
      EXPECT_EQ(values[row], DelimiterTextValue(c.text));
    } else {
      ASSERT_NE(problem.setting, nullptr);
      EXPECT_STREQ(problem.setting->key, c.problemKey);
      if (*c.message) {
        EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
      }
      else EXPECT_TRUE(problem.message.empty()) << problem.message;
    }
  }
}

// The two mappings are not exact inverses. Standard 3 shares the third entry with 5, so it goes to
// index 2 and comes back as 5; standard 0 shares the first entry with 1.
TEST(SettingsSheetStandards, ComboIndexesAndDefaultReleases) {
  EXPECT_EQ(StandardOfComboIndex(0), 1);
  EXPECT_EQ(StandardOfComboIndex(1), 2);
  EXPECT_EQ(StandardOfComboIndex(2), 5);
  EXPECT_EQ(ComboIndexOfStandard(0), 0);
  EXPECT_EQ(ComboIndexOfStandard(1), 0);
  EXPECT_EQ(ComboIndexOfStandard(2), 1);
  EXPECT_EQ(ComboIndexOfStandard(3), 2);
  EXPECT_EQ(ComboIndexOfStandard(5), 2);
  EXPECT_EQ(DefaultReleaseOf(1), "004010");
  EXPECT_EQ(DefaultReleaseOf(2), "D.00A");
  EXPECT_EQ(DefaultReleaseOf(5), "1998");
}

TEST(SettingsSheetColours, TextsAndSample) {
  EXPECT_EQ(CheckedColourText("#abc", "#9696FF"), "#A0B0C0");
  EXPECT_EQ(CheckedColourText("#zzzzzz", "#9696FF"), "#9696FF");
  EXPECT_EQ(CheckedColourText("", "#FFFDA0"), "#FFFDA0");
  EXPECT_EQ(CheckedColourText("#0a0B0c", "#000000"), "#0A0B0C");
  // The bytes are turned round for the text: 0x10 is red, 0xFF green and 0xA0 blue, giving
  // "#10FFA0".
  EXPECT_EQ(ColourText(0x00A0FF10), "#10FFA0");  // red in the low byte
  EXPECT_EQ(ColourSampleText("#000000", "#9696FF"), "#000000 on #9696FF");
}

TEST(SettingsSheetThemes, TableHoldsNineteenThemesWithTheDefault) {
  CAppGlobals globals;
  AddThemes(globals);
  // The count relies on GetTheme answering an entry with a null paintManager just past the last
  // theme; without that end mark the loop would not stop at 19.
  std::size_t count = 0;
  while (globals.GetTheme(count).paintManager) ++count;
  EXPECT_EQ(count, 19u);
  EXPECT_EQ(globals.GetTheme(0).id, 29754);
  EXPECT_EQ(globals.GetTheme(4).id, kDefaultThemeId);
  EXPECT_EQ(globals.GetTheme(4).name, "Office 2010");
  EXPECT_EQ(globals.GetTheme(18).name, "Studio 2010");
  EXPECT_STREQ(globals.FindPaintManager(29768)->paintManager, "CExtPaintManagerStudio2010");
  // An unknown id yields the shared default palette, compared here by address, and not null.
  EXPECT_EQ(globals.FindPaintManager(1), &GetDefaultThemePalette());
}

}  // namespace
