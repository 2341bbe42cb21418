/*
 * Checks the macro editor's rules without opening a window: how a partner text is split, what OK
 * refuses, what Check answers, and what the version, document and manager lists hold. The refusal
 * and Check tests start from ValidX12Macro, break chosen fields and compare the exact message, so
 * a change of wording shows up here. The list tests read the shipped dictionaries or write small
 * files into a scratch folder. The MacroManagerList tests load a store from three default macros
 * and follow them through filter, row texts and editor values.
 */
#include "macros/macro_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/file_util.h"
#include "common/tests/scratch.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "macros/tests/macro_editor_fixture.h"
#include "tarnix_build_dirs.h"

namespace {

using dictmgr_test::ShippedDictionariesTest;

// Only the first underscore separates, so 01_A_B gives the qualifier 01 and the identifier A_B. A
// text with no underscore is all identifier.
TEST(MacroEditor, PartnerSplitsAtTheFirstUnderscore) {
  struct Case {
    const char* partner;
    const char* qualifier;
    const char* identifier;
  } cases[] = {
      {"ZZ_ACME", "ZZ", "ACME"},
      {"ACME", "", "ACME"},
      {"01_A_B", "01", "A_B"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Both outputs start out stale, so the cases with an empty part prove that the split
    // overwrites them instead of leaving the old text.
    std::string q = "stale", id = "stale";
    SplitMacroPartner(c.partner, q, id);
    EXPECT_EQ(q, c.qualifier) << c.partner;
    EXPECT_EQ(id, c.identifier) << c.partner;
  }
  EXPECT_EQ(JoinMacroPartner("ZZ", "ACME"), "ZZ_ACME");
  // Two empty parts join to an empty text, not to a lone underscore, so "no partner" survives the
  // round trip.
  EXPECT_EQ(JoinMacroPartner("", ""), "");
}

// The document list of every shipped EDIFACT directory names each message with its title
// ("ORDERS - Purchase order message"), never a bare "APERAK - ".
TEST_F(ShippedDictionariesTest, DocumentListNamesEveryEdifactMessage) {
  int directories = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TARNIX_SHIPPED_DICTIONARY_DIR)) {
    const std::string file = entry.path().filename().string();
    // A rfind from position 0 can match only at the start, so this keeps the .dct files whose
    // names begin with und.
    if (file.rfind("und", 0) != 0 || entry.path().extension() != ".dct") continue;
    // The three characters after und are the release: und96a.dct gives D96a, which the next line
    // turns into D96A.
    std::string version = "D" + file.substr(3, 3);
    // toupper is undefined for negative values, hence the cast to unsigned char before the call.
    for (char& ch : version) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    SCOPED_TRACE(version);
    ++directories;
    const std::vector<std::string> items = MacroEditorDocuments(manager_.get(), 2, version);
    EXPECT_GT(items.size(), 50u);
    for (const std::string& item : items) {
      const std::size_t cut = item.find(" - ");
      // This has to stop the test on failure, because the next check adds 3 to the position found,
      // and npos + 3 would wrap round to 2 and pass.
      ASSERT_NE(cut, std::string::npos) << item;
      // The separator is three characters long. For a bare "APERAK - " the cut is 6 and the size
      // 9, and 9 > 9 fails, so at least one character of title is required.
      EXPECT_GT(item.size(), cut + 3) << item;
    }
    if (version == "D96A") {
      EXPECT_NE(std::find(items.begin(), items.end(), "ORDERS - Purchase order message"), items.end());
      EXPECT_NE(std::find(items.begin(), items.end(), "APERAK - Application error and acknowledgement message"),
                items.end());
    }
  }
  // The exact count catches a directory that is missing and also a name filter that matches
  // nothing, when the loop would pass without checking anything.
  EXPECT_EQ(directories, 62);
}

// OK refuses in this order; the first refusal that applies is the one shown.
TEST(MacroEditor, RefusalsInTheirOrder) {
  // The change is a plain function pointer, so the lambdas below can't capture anything. An empty
  // refusal means that the macro is accepted.
  struct Case {
    const char* name;
    void (*change)(MacroEditorValues&);
    const char* refusal;
  } cases[] = {
      {"valid", [](MacroEditorValues&) {}, ""},
      {"no standard, no document",
       [](MacroEditorValues& v) {
         // Two parts are missing at once to pin the order: the standard is the one named. The next
         // cases overlap in the same way.
         v.standard.clear();
         v.document.clear();
       },
       "Unable to create Tallvex Macro without a Standard."},
      {"no document, no element",
       [](MacroEditorValues& v) {
         v.document.clear();
         v.element.clear();
       },
       "Unable to create Tallvex Macro without a Document."},
      {"no element",
       [](MacroEditorValues& v) {
         v.element.clear();
         v.expression.clear();
       },
       "Unable to create Tallvex Macro without an Element."},
      {"no expression",
       [](MacroEditorValues& v) {
         // The version limit is set with no version, which is a refusal of its own, but the
         // missing expression is reported before it.
         v.expression.clear();
         v.versionLimit = true;
       },
       "Unable to create Tallvex Macro without a Macro."},
      {"version limit without version",
       [](MacroEditorValues& v) {
         // ValidX12Macro leaves version and partner empty, so both limits are unmet here and the
         // version is the one reported.
         v.versionLimit = true;
         v.partnerLimit = true;
       },
       "Unable to associate to an unspecified Dictionary."},
      {"partner limit without identifier",
       [](MacroEditorValues& v) {
         v.partnerLimit = true;
         // A qualifier alone is not a partner: "ZZ_" has nothing after the underscore. SE01 would
         // be refused as well, so the partner check is shown to come before the one for control
         // segments.
         v.partner = "ZZ_";
         v.element = "SE01";
       },
       "Unable to associate to an unspecified Partner."},
      {"partner limit with identifier",
       [](MacroEditorValues& v) {
         v.partnerLimit = true;
         v.partner = "ZZ_ACME";
       },
       ""},
      {"X12 SE",
       [](MacroEditorValues& v) {
         // The expression is left unclosed on purpose: the control segment is reported before the
         // expression is parsed.
         v.element = "SE01";
         v.expression = "count(";
       },
       "Unable to create Tallvex Macros for Control Segments."},
      {"X12 ST", [](MacroEditorValues& v) { v.element = "ST02"; },
       "Unable to create Tallvex Macros for Control Segments."},
      {"EDIFACT UNT",
       [](MacroEditorValues& v) {
         v.standard = "EDIFACT";
         v.element = "UNT01";
       },
       "Unable to create Tallvex Macros for Control Segments."},
      {"TRADACOMS MTR",
       [](MacroEditorValues& v) {
         v.standard = "TRADACOMS";
         v.element = "MTR01";
       },
       "Unable to create Tallvex Macros for Control Segments."},
      {"HL7 MSH",
       [](MacroEditorValues& v) {
         v.standard = "HL7";
         v.element = "MSH10";
       },
       "Unable to create Tallvex Macros for Control Segments."},
      {"EDIFACT ST is no control segment",
       [](MacroEditorValues& v) {
         // STS01 starts with the same letters as the refused X12 ST02, yet it is accepted under
         // EDIFACT.
         v.standard = "EDIFACT";
         v.element = "STS01";
       },
       ""},
      {"expression does not parse", [](MacroEditorValues& v) { v.expression = "count(PO1"; },
       "Tallvex Macro is invalid, please correct any issues."},
  };
  for (const auto& c : cases) {
    // Each case changes a fresh valid macro, so nothing carries over from the case before.
    MacroEditorValues v = ValidX12Macro();
    c.change(v);
    EXPECT_EQ(RefuseMacro(v), c.refusal) << c.name;
  }
}

// Check returns whether the macro passes and fills the message in both cases, so success has a
// text of its own too.
TEST(MacroEditor, CheckNamesTheMissingPartOrTheParseError) {
  std::string message;
  MacroEditorValues v = ValidX12Macro();
  EXPECT_TRUE(CheckMacroExpression(v, message));
  EXPECT_EQ(message, "No errors found.");
  v.expression = "count(PO1";
  EXPECT_FALSE(CheckMacroExpression(v, message));
  // The message quotes the whole expression, then a blank line, then the parser's own text.
  EXPECT_EQ(message, "Error parsing: count(PO1\n\nsyntax error");
  struct Case {
    void (*change)(MacroEditorValues&);
    const char* message;
  } cases[] = {
      {[](MacroEditorValues& v) { v.standard.clear(); }, "Tallvex Macros require a Standard."},
      {[](MacroEditorValues& v) { v.document.clear(); }, "Tallvex Macros require a Document."},
      {[](MacroEditorValues& v) { v.element.clear(); }, "Tallvexs Macro require an Element."},
      {[](MacroEditorValues& v) { v.expression.clear(); }, "Empty Tallvex Macros are not valid."},
  };
  for (const auto& c : cases) {
    MacroEditorValues w = ValidX12Macro();
    c.change(w);
    EXPECT_FALSE(CheckMacroExpression(w, message));
    EXPECT_EQ(message, c.message);
  }
}

// A call that fails whatever the data is refused by Check with the call named; the calls that
// evaluate pass, nested ones too.
TEST(MacroEditor, CheckRefusesACallWithTheWrongArgumentsOrAnUnknownFunction) {
  // The cases hold only the tail of the message; the loop puts the common start and the expression
  // in front of it.
  const struct Case {
    const char* expression;
    const char* error;  // empty: no errors
  } cases[] = {
      {"if(PO104 > 0, PO104, 1)", "wrong number of arguments for if()"},
      {"if(PO104 > 0)", "wrong number of arguments for if()"},
      {"count(PO1, N1)", "wrong number of arguments for count()"},
      {"sum()", "wrong number of arguments for sum()"},
      {"2 * sum(if(PO104 > 0, PO104, 1))", "wrong number of arguments for if()"},
      {"max(PO102, 1)", "unknown function max()"},
      {"if(PO104 > 0, PO104)", ""},
      {"count(if(N101 = 'ST', N1)) + sum(PO102)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    MacroEditorValues v = ValidX12Macro();
    v.expression = c.expression;
    std::string message;
    // The empty error drives both expectations: Check must return true, and the message must be
    // the one for success.
    EXPECT_EQ(CheckMacroExpression(v, message), std::string(c.error).empty());
    EXPECT_EQ(message, std::string(c.error).empty() ? std::string("No errors found.")
                                                    : "Error parsing: " + v.expression + "\n\n" + c.error);
  }
}

TEST(MacroEditor, DocumentItemsAndPrefixSearch) {
  // The document is the part before " - ". An item without that separator yields an empty text,
  // not the item itself.
  EXPECT_EQ(MacroDocumentOfItem("850 - Purchase Order"), "850");
  EXPECT_EQ(MacroDocumentOfItem("850"), "");  // a definition that did not load
  const std::vector<std::string> items{"4010", "5010", "custom\\ACME", "D.96A"};
  // The result is the index of the first item that starts with the text: "50" passes over 4010 at
  // 0 and finds 5010 at 1. Letter case is ignored, and -1 means that nothing matched.
  EXPECT_EQ(FindItemByPrefix(items, "50"), 1);
  EXPECT_EQ(FindItemByPrefix(items, "CUSTOM\\acme"), 2);
  EXPECT_EQ(FindItemByPrefix(items, "d.96a"), 3);
  EXPECT_EQ(FindItemByPrefix(items, "6030"), -1);
  // The argument is the standard id: 1 is X12, 2 EDIFACT, 3 HL7 and 5 TRADACOMS.
  EXPECT_EQ(DefaultMacroVersion(1), "6030");
  EXPECT_EQ(DefaultMacroVersion(2), "D.11A");
  EXPECT_EQ(DefaultMacroVersion(5), "1998");
  EXPECT_EQ(DefaultMacroVersion(3), "2.7");
}

// Custom dictionaries are listed for the standard their header names, before the releases.
TEST(MacroEditor, CustomDictionariesOfTheStandardComeFirst) {
  tarn::test::ScratchDir dir("tarnix-custom");
  std::filesystem::create_directories(dir.Path() + "/custom");
  const auto write = [&](const char* name, std::uint32_t kind, std::size_t size) {
    std::string bytes(size, '\0');
    // The size is checked for each byte, so a file of 100 bytes gets no kind at all and nothing is
    // written past its end.
    for (int i = 0; i < 4 && 142 + i < int(size); ++i)
      bytes[std::size_t(142 + i)] = char((kind >> (8 * i)) & 0xFF);
    // A failed ASSERT inside a lambda leaves only the lambda; the test itself goes on.
    ASSERT_TRUE(tarn::WriteFileReplacing(dir.Path() + "/custom/" + name, bytes));
  };
  write("ACME.dct", 512, 200);
  // The extension is in upper case and must still count. 170 bytes are enough, as the kind ends at
  // byte 145.
  write("EUROPE.DCT", 256, 170);
  write("SHORT.dct", 512, 100);  // no full header: not listed
  write("NOTES.txt", 512, 200);
  const std::vector<std::string> x12 = MacroEditorVersions(1, dir.Path());
  // front() on an empty vector is undefined, so the test has to stop here if the list is empty.
  ASSERT_FALSE(x12.empty());
  EXPECT_EQ(x12.front(), "custom\\ACME");
  EXPECT_EQ(std::count(x12.begin(), x12.end(), "custom\\EUROPE"), 0);
  EXPECT_EQ(std::count(x12.begin(), x12.end(), "custom\\SHORT"), 0);
  // rfind with position 0 returns 0 only for a text that starts with "00", so no listed version
  // may begin that way.
  for (const std::string& v : x12) EXPECT_NE(v.rfind("00", 0), 0u) << v;
  const std::vector<std::string> edifact = MacroEditorVersions(2, dir.Path());
  ASSERT_FALSE(edifact.empty());
  EXPECT_EQ(edifact.front(), "custom\\EUROPE");
}

// Loads a store from a scratch folder that holds three default macros and no user file. The
// members are destroyed in reverse order, so the store goes first, then the environment variable
// is given back, and the folder goes last.
class MacroManagerList : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("tarnix-manager");
    registry_.emplace("TARNIX_REGISTRY_DIR", scratch_->Path());
    // A line is the key, a tab, then element=expression, ended by CR LF.
    ASSERT_TRUE(tarn::WriteFileReplacing(scratch_->Path() + "/Tallvex_Defaults.map",
                                         "X12.850.*.*\tCTT01=count(PO1)\r\n"
                                         "X12.850.*.*\tCTT02=sum(PO102)\r\n"
                                         "X12.810.*.*\tTDS01=sum(IT102)\r\n"));
    // Nothing creates the user folder, so the store starts with the defaults alone.
    store_.SetFolders(scratch_->Path(), scratch_->Path() + "/user");
    store_.Load();
  }
  // The version is left out of the text, so two macros that differ only in version would look the
  // same here.
  static std::vector<std::string> Elements(const std::vector<CTallvexMacro*>& macros) {
    std::vector<std::string> out;
    for (const CTallvexMacro* m : macros)
      out.push_back(m->GetStandard() + "." + m->GetDocument() + "." + m->GetElement() + "." +
                    m->GetPartner());
    return out;
  }
  std::optional<tarn::test::ScratchDir> scratch_;
  std::optional<tarn::test::ScopedEnv> registry_;
  CTallvexMacroStore store_;
};

TEST_F(MacroManagerList, WithoutFilterEveryMacroWithAnExpression) {
  // A null first argument makes a new macro; given the partner, it stands beside the default CTT01
  // instead of replacing it.
  CTallvexMacro* partner = store_.UpdateMacro(nullptr, "X12", "850", "CTT01", "count(PO1)+0", "ZZ_ACME", "");
  ASSERT_NE(partner, nullptr);
  // The emptied CTT02 stays in the store, but it must be absent from the list below, which shows
  // only macros with an expression.
  for (const auto& [key, macro] : store_.GetMacros())
    if (macro->GetElement() == "CTT02") store_.RemoveMacro(macro.get());  // a default: kept empty
  EXPECT_EQ(Elements(ListManagerMacros(store_, {})),
            (std::vector<std::string>{"X12.810.TDS01.", "X12.850.CTT01.", "X12.850.CTT01.ZZ_ACME"}));
  // For one 850 of the partner: the most specific macro per element.
  MacroManagerFilter filter;
  filter.standard = 1;
  filter.document = "850";
  filter.partner = "ZZ_ACME";
  // The general CTT01 also applies to this partner but gives way to the partner's own, so one row
  // is left.
  EXPECT_EQ(Elements(ListManagerMacros(store_, filter)), (std::vector<std::string>{"X12.850.CTT01.ZZ_ACME"}));
  // A partner without a macro of its own gets the general one, and ZZ_ACME's macro must not show.
  filter.partner = "ZZ_OTHER";
  EXPECT_EQ(Elements(ListManagerMacros(store_, filter)), (std::vector<std::string>{"X12.850.CTT01."}));
  // The columns are standard, document, element with expression, version and partner; the empty
  // fourth one means any version.
  EXPECT_EQ(MacroRowTexts(*partner),
            (std::vector<std::string>{"X12", "850", "CTT01 = count(PO1)+0", "", "ZZ_ACME"}));
  const MacroManagerFilter of = MacroFilterOf(*partner);
  EXPECT_EQ(of.standard, 1);
  EXPECT_EQ(of.document, "850");
  EXPECT_EQ(of.partner, "ZZ_ACME");
}

TEST_F(MacroManagerList, EditorValuesTakeTheFilterWhereTheMacroHasNoLimit) {
  MacroManagerFilter filter;
  filter.version = "4010";
  filter.partner = "ZZ_ACME";
  // The list is a temporary, but the macro it points to belongs to store_, so the pointer stays
  // good after this line.
  const CTallvexMacro* general = ListManagerMacros(store_, {}).front();
  MacroEditorValues v = MacroEditorValuesOf(*general, filter);
  EXPECT_FALSE(v.versionLimit);
  EXPECT_FALSE(v.partnerLimit);
  // The filter's version and partner are only proposed in the fields; both limits stay off, so the
  // macro remains general.
  EXPECT_EQ(v.version, "4010");
  EXPECT_EQ(v.partner, "ZZ_ACME");
  CTallvexMacro* limited = store_.UpdateMacro(nullptr, "X12", "850", "CTT01", "1", "01_X", "5010");
  v = MacroEditorValuesOf(*limited, filter);
  EXPECT_TRUE(v.versionLimit);
  EXPECT_TRUE(v.partnerLimit);
  // A macro with limits of its own keeps them: 5010 and 01_X win over the filter's 4010 and
  // ZZ_ACME.
  EXPECT_EQ(v.version, "5010");
  EXPECT_EQ(v.partner, "01_X");
  EXPECT_EQ(v.expression, "1");
}

}  // namespace
