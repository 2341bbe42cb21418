/*
 * Checks the search from the text comparison up to a complete run over parsed files. A matcher
 * built from the search text and its options is handed to a transaction search, which is stepped
 * until it reports that it is done and appends a row of cells for each matching segment. The saved
 * search list and the helpers that size, label and copy result columns are tested on their own,
 * without a file. Tests that touch saved searches hold a scratch registry for their whole length.
 */
#include "tools/search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/tests/scratch.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "tools/transaction_search.h"

namespace tarn {
namespace {

TEST(SearchMatch, CaseAndWholeWord) {
  struct Case {
    const char* text;
    bool matchCase, wholeWord;
    const char* candidate;
    bool hit;
  };
  // Whole word looks at the characters next to the first occurrence: in "SA*PO123" the text "PO12"
  // is followed by "3" and fails, while "SA" stands between separators and passes. In the Latin-1
  // rows the hex escapes end only because "t" and "y" are not hex digits; a digit or a letter from
  // a to f in that place would be read as part of the escape.
  const Case cases[] = {
      {"po123", false, false, "BEG*00*SA*PO123**20261213", true},
      {"po123", true, false, "BEG*00*SA*PO123**20261213", false},
      {"PO123", true, false, "BEG*00*SA*PO123**20261213", true},
      {"SA", false, true, "BEG*00*SA*PO123", true},        // "*" around it
      {"PO12", false, true, "BEG*00*SA*PO123", false},     // "3" follows
      {"BEG", false, true, "BEG*00", true},                // at the start
      {"123", false, true, "X*PO_123", false},             // "_" is part of a word
      {"seg", false, true, "segment seg", false},          // only the first occurrence counts
      {"seg", false, false, "segment seg", true},
      {"\xc9t\xc9", false, false, "x\xe9t\xe9y", true},    // Latin-1 letters lower too
      {"t", false, true, "\xe9t", false},                  // and are word characters
      {"", false, false, "anything", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.candidate);
    // The braces fill the options by position, case first and whole word second.
    EXPECT_EQ(CTextMatcher(c.text, {c.matchCase, c.wholeWord}).Matches(c.candidate), c.hit);
  }
  EXPECT_EQ(TrimSearchText("  PO1 \t"), "PO1");
  EXPECT_EQ(TrimSearchText("   "), "");
}

TEST(SearchSaved, MostRecentFirstTenKeptNoDuplicates) {
  test::ScopedRegistry registry;
  EXPECT_TRUE(LoadSavedSearches().empty());
  // One more than the list holds, so the oldest, "t1", drops off and "t2" is last.
  for (int i = 1; i <= 11; ++i) SaveSearchText("t" + std::to_string(i));
  std::vector<std::string> list = LoadSavedSearches();
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front(), "t11");
  EXPECT_EQ(list.back(), "t2");
  // A text already third moves to the top; the two above it move down; nothing repeats.
  list = SaveSearchText("t9");
  const std::vector<std::string> expected = {"t9", "t11", "t10", "t8", "t7", "t6", "t5", "t4", "t3", "t2"};
  EXPECT_EQ(list, expected);
  // Saving the first again changes nothing.
  EXPECT_EQ(SaveSearchText("t9"), expected);
}

TEST(SearchSaved, ShortListGrowsByOne) {
  test::ScopedRegistry registry;
  SaveSearchText("a");
  SaveSearchText("b");
  // Saving a known text reorders the list without lengthening it; only the new "c" makes it grow.
  EXPECT_EQ(SaveSearchText("a"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SaveSearchText("c"), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(SearchLayout, ResultColumnWidths) {
  struct Case {
    int kind, columns, width;
    std::vector<int> widths;
  };
  // The widths add up to the full width in each case. With room, the leading columns get fixed
  // sizes and the data column the rest: 600 - 250 - 150 = 200 for transactions. When the pane is
  // too narrow the leading columns shrink to 0 and the data column takes everything. The fourth
  // transaction column has width 0 in both cases.
  const Case cases[] = {
      {kSearchTransactions, 4, 600, {250, 150, 200, 0}},
      {kSearchTransactions, 4, 500, {0, 0, 500, 0}},
      {kSearchContentView, 2, 600, {120, 480}},
      {kSearchContentView, 2, 400, {0, 400}},
      {kSearchErrorsPane, 2, 600, {300, 300}},
      {kSearchErrorsPane, 2, 300, {0, 300}},
      {kSearchDiagnosticsPane, 3, 700, {150, 150, 400}},
      {kSearchContentView, 1, 333, {333}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.columns) + "/" + std::to_string(c.width));
    EXPECT_EQ(ResultColumnWidths(c.kind, c.columns, c.width), c.widths);
  }
}

TEST(SearchLayout, ContextPartsAndCopyLines) {
  EXPECT_EQ(TreeContextPart("ST*850 [3 errors]"), "ST*850");
  EXPECT_EQ(TreeContextPart("  Group A  "), "Group A");
  // The bracketed count is dropped together with the dash and spaces before it.
  EXPECT_EQ(TreeContextPart("Solutions - [2]"), "Solutions");
  EXPECT_EQ(ResultCopyLine({"850 Ctrl=0001", "B.PO1", "PO1*1", "2"}), "850 Ctrl=0001: B.PO1 ; PO1*1 (2)");
  // With two cells the separator for the third is still written, but the parentheses appear only
  // when there is a fourth.
  EXPECT_EQ(ResultCopyLine({"BEG", "BEG*00"}), "BEG: BEG*00 ; ");
  EXPECT_EQ(SearchColumnsOf(SearchTargetType::Transactions),
            (std::vector<std::string>{"Transaction", "Segment", "Data", "Nr"}));
  EXPECT_TRUE(SearchColumnsOf(SearchTargetType::None).empty());
}

// Parses one X12 interchange holding two orders of four segments each, ST to SE, so a full search
// covers eight segments. The helper steps a search to its end and can hand back how many steps
// that took.
class TransactionSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ScratchDir dir("transaction-search");
    const std::string path = dir / "transaction_search_test.edi";
    std::ofstream(path, std::ios::binary)
        << "ISA*00*          *00*          *ZZ*S              *ZZ*R              *261213*1030*U*00401*000000101*0*P*>~"
           "GS*PO*S*R*20261213*1030*11*X*004010~"
           "ST*850*0001~BEG*00*SA*PO123**20261213~PO1*1*10*EA*9.95**BP*ITEM1>X>Y~SE*4*0001~"
           "ST*850*0002~BEG*00*SA*PO124**20261213~PO1*1*2*EA*19.5**BP*ITEM2~SE*4*0002~"
           "GE*2*11~IEA*1*000000101~";
    ASSERT_EQ(file_.ParseFile(path), EDIParseResult::kParsed);
    // The tests search the parsed file after its source is deleted, so the search must work from
    // what was parsed and not go back to disk.
    std::remove(path.c_str());
  }
  // The slice is the number of segments examined in one step.
  std::vector<SearchResultRow> RunAll(const std::string& text, SearchOptions options, std::size_t slice,
                                      int* steps = nullptr) {
    CTransactionSearch search(file_, nullptr, CTextMatcher(text, options), slice, 0);
    std::vector<SearchResultRow> hits;
    // Starts at 1 because the step that finishes ends the loop without entering its body: eight
    // segments at one a step give seven unfinished steps and a last one.
    int n = 1;
    while (!search.Step(hits)) {
      // Progress may reach 100 only with the step that returns true, so a caller can take 100 as
      // finished.
      EXPECT_LT(search.GetProgress(), 100);
      ++n;
    }
    EXPECT_EQ(search.GetProgress(), 100);
    if (steps) *steps = n;
    return hits;
  }
  CEDIFile file_;
};

TEST_F(TransactionSearchTest, HitsNameTransactionSegmentTextAndNumber) {
  const auto hits = RunAll("item", {}, 1000);
  ASSERT_EQ(hits.size(), 2u);
  // Every component joined by the component separator; an unbound segment has no table key.
  EXPECT_EQ(hits[0].cells, (std::vector<std::string>{"850 Ctrl=0001", "", "PO1*1*10*EA*9.95**BP*ITEM1>X>Y", "2"}));
  EXPECT_EQ(hits[1].cells[0], "850 Ctrl=0002");
  EXPECT_EQ(hits[1].cells[3], "2");
  const CEDITxn* second = CEDIGrp::NextOf(file_.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
  // The row carries the transaction as an integer made from its CEDIParseObject pointer. The cast
  // to that base comes first because a base may lie at another address than the whole object; code
  // turning the integer back has to use the same type.
  EXPECT_EQ(hits[1].data, reinterpret_cast<std::intptr_t>(static_cast<const CEDIParseObject*>(second)));

  // The caller's labels (the tree's) name the transactions when given, once per transaction.
  int asked = 0;
  // "*" is the element separator and so occurs in every segment, giving a hit for each of the
  // eight.
  CTransactionSearch labelled(file_, nullptr, CTextMatcher("*", {}), 1000, 0, [&](const CEDITxn& txn) {
    ++asked;
    return "T" + txn.GetProperty("control");
  });
  std::vector<SearchResultRow> rows;
  while (!labelled.Step(rows)) {
  }
  // Eight rows and not twelve: the ISA, GS, GE and IEA segments contain "*" as well but are not
  // searched.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].cells[0], "T0001");
  EXPECT_EQ(rows[7].cells[0], "T0002");
  // Four hits share each transaction, so a label fetched per hit would have been asked for eight
  // times.
  EXPECT_EQ(asked, 2);
}

TEST_F(TransactionSearchTest, SlicesGiveTheSameHitsAsOneRun) {
  int steps = 0;
  const auto whole = RunAll("0002", {}, 1000, &steps);
  EXPECT_EQ(steps, 1);
  // A slice of 1 puts the two hits of the second transaction in different steps, which shows that
  // the position and the label carry over between calls.
  const auto sliced = RunAll("0002", {}, 1, &steps);
  EXPECT_EQ(steps, 8);  // eight segments, one a step
  ASSERT_EQ(whole.size(), 2u);  // ST and SE of the second transaction
  ASSERT_EQ(sliced.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(sliced[i].cells, whole[i].cells);
  EXPECT_EQ(whole[1].cells[2], "SE*4*0002");
  EXPECT_EQ(whole[1].cells[3], "3");
}

TEST_F(TransactionSearchTest, WholeWordAndCaseAndNothingToFind) {
  // "PO12" begins both order numbers, PO123 and PO124, and is no whole word in either.
  EXPECT_EQ(RunAll("PO12", {false, true}, 100).size(), 0u);
  EXPECT_EQ(RunAll("PO123", {false, true}, 100).size(), 1u);
  EXPECT_EQ(RunAll("beg", {true, false}, 100).size(), 0u);
  EXPECT_EQ(RunAll("beg", {false, false}, 100).size(), 2u);
  // A blank search text finds nothing instead of matching every segment.
  EXPECT_EQ(RunAll("", {}, 100).size(), 0u);
}

// The search text holds the first repeat of each element and the first sub-component of each
// component: a value only in a later repeat or sub-component is not found.
TEST(TransactionSearchText, FirstRepeatAndFirstSubComponentOnly) {
  test::ScratchDir dir("transaction-search-hl7");
  const std::string path = dir / "transaction_search_hl7.edi";
  // The header declares the separators: "|" for elements, "^" for components, "~" for repeats and
  // "&" for sub-components. The third PID field uses the last three, and each segment ends with a
  // carriage return.
  std::ofstream(path, std::ios::binary)
      << "MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213||ADT^A01|MSG1|P|2.5\rPID|1||123^^^H&SUB~456^^^K||DOE^JOHN\r";
  CEDIFile file;
  file.ParseFile(path);
  std::remove(path.c_str());
  // Each call runs a fresh search over the same parsed file, with the slice left at its default.
  const auto hits = [&](const std::string& text) {
    CTransactionSearch search(file, nullptr, CTextMatcher(text, {}));
    std::vector<SearchResultRow> rows;
    while (!search.Step(rows)) {
    }
    return rows;
  };
  const auto doe = hits("doe");
  ASSERT_EQ(doe.size(), 1u);
  // "123^^^H&SUB~456^^^K" is reduced to "123^^^H": the repeat after "~" goes first, then the part
  // after "&". The empty components between them keep their separators.
  EXPECT_EQ(doe[0].cells[2], "PID|1||123^^^H||DOE^JOHN");
  EXPECT_EQ(doe[0].cells[3], "1");
  EXPECT_TRUE(hits("456").empty());
  EXPECT_TRUE(hits("SUB").empty());
}

}  // namespace
}  // namespace tarn
