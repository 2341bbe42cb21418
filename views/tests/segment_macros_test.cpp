/*
 * Tests the macros that compute segment values, from storing an expression to undoing what it
 * wrote. The fixture keeps a macro store in a scratch folder, builds the map of macros that apply
 * to a transaction, and shows that transaction as rows. From there one path evaluates the map and
 * marks rows whose stored value differs from the result, and another writes results into the
 * segments and tells a hook about it. Macros have to be added before the map is built, because a
 * map reflects the store at that moment.
 */
#include "document/segment_rows.h"
#include "views/segment_macros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "document/command_ids.h"
#include "common/registry.h"
#include "common/tests/scratch.h"
#include "engine/tests/po_fixture.h"
#include "macros/expr_context.h"
#include "document/segment_rows.h"
#include "views/segment_undo.h"
#include "document/doc_engine.h"
#include "engine/edi_seg.h"

namespace tarn {
namespace {

// An 850 with three line items whose CTT01 still says 1.
constexpr char kThreeLinePo[] =
    "ST*850*0001~BEG*00*SA*PO123**20261213~N1*BT*BILL~PO1*1*10*EA:X1~PO1*2*5*EA~PO1*3*1*EA~CTT*1~SE*8*0001~";

// Gives each test its own folder, settings and store, so macros, switches and saved files do not
// carry over from one test to the next.
class SegmentMacros : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scratch folder comes first because the settings folder and both store folders are named
    // from its path.
    scratch_.emplace("tarnix-macros");
    registry_.emplace("TARNIX_REGISTRY_DIR", scratch_->Path());
    store_.SetFolders(scratch_->Path() + "/dict", scratch_->Path() + "/user");
    store_.Load();
  }
  // The assertion ends this helper alone, not the calling test, so a failed Add is reported while
  // the test runs on.
  void Add(const char* element, const char* expression) {
    ASSERT_NE(store_.UpdateMacro(nullptr, "X12", "850", element, expression, "", ""), nullptr);
  }
  std::unique_ptr<CTallvexMacroMap> Map(const CEDITxn& txn) { return BuildTransactionMacroMap(store_, txn); }
  // The row of the first segment with the tag.
  static int RowOf(const CSegmentRows& rows, const char* tag) {
    // Returns the first match, so for PO1 this is line item 1; later items have to be reached from
    // a neighbouring row. A tag that does not occur gives -1.
    for (int row = 0; row < rows.GetRowCount(); ++row)
      if (rows.GetSegment(row)->GetTag() == std::string_view(tag)) return row;
    return -1;
  }
  // Walks the segment list itself instead of the shown rows, which lets a test check that a
  // reported row number fits the real order. Past the last segment it returns null.
  static CEDISeg* SegmentAt(const CEDITxn& txn, int row) {
    CEDISeg* seg = txn.GetFirstSegment();
    for (; seg && row > 0; --row) seg = seg->GetNext();
    return seg;
  }
  // Element and component count from zero here, while macro names count from one: CTT01 is element
  // 0, and PO10302 is element 2, component 1. A missing segment gives (none), which keeps it apart
  // from an empty value.
  static std::string Value(CEDITxn& txn, const char* tag, int element, int component = 0) {
    CEDISeg* seg = txn.FindSegment(tag);
    return seg ? std::string(seg->GetComponent(element, component, 0)) : "(none)";
  }
  // Adds the purchase order and shows it in rows_ with the macros that apply (map_).
  void Show(const char* po = kThreeLinePo) {
    // When no map can be built, the assertion leaves this helper before any rows are shown. Tests
    // that need the rows therefore wrap the call in ASSERT_NO_FATAL_FAILURE.
    txn_ = po_.AddPo(po);
    map_ = Map(*txn_);
    ASSERT_NE(map_, nullptr);
    rows_.ShowTransaction(txn_, 0);
  }
  // The value at an element (1-based, 0 the tag; component 0) of the first row with the tag,
  // located and described as the context menu does it.
  MacroValue ValueAt(const char* tag, int element) const {
    const int row = RowOf(rows_, tag);
    std::string text;
    std::vector<ValueSpan> spans;
    rows_.ComposeRow(row, text, &spans);
    // Starts on the tag at index 0, which is the answer for element 0. For a higher element the
    // loop replaces it with the location at the start of the matching span.
    ValueLocation at = rows_.LocateValue(row, 0, false);
    for (const ValueSpan& span : spans)
      if (element > 0 && span.element == element && span.component <= 0 && span.repeat == 0)
        at = rows_.LocateValue(row, span.start, false);
    // Catches a wanted element that has no span in the row: the location would still be the tag's,
    // with element 0.
    EXPECT_EQ(at.element, element) << tag;
    return DescribeMacroValue(rows_, row, at);
  }

  // Optional because it is built in SetUp. Members are destroyed in reverse order, so the
  // environment setting below goes away before the folder it points to.
  std::optional<test::ScratchDir> scratch_;
  std::optional<test::ScopedEnv> registry_;
  CTallvexMacroStore store_;
  PoFile po_;
  CEDITxn* txn_ = nullptr;
  std::unique_ptr<CTallvexMacroMap> map_;
  CSegmentRows rows_;
};

// The line count macro marks CTT01 as failed while it says 1, writes 3, and the saved file
// carries the new count.
TEST_F(SegmentMacros, LineCountMacroMarksCtt01AndWritesTheCountIntoTheSavedFile) {
  Add("CTT01", "count(PO1)");
  ASSERT_NO_FATAL_FAILURE(Show());
  // The prefix, standard and document joined by a dot, is the first half of a map key such as
  // X12.850::CTT01, and FindMacroMarks needs it to find the macros of a row.
  const MacroScope scope = GetMacroScope(*txn_, true);
  EXPECT_EQ(scope.prefix, "X12.850");
  EXPECT_EQ(scope.partner, "ZZ_RECEIVER");

  const int ctt = RowOf(rows_, "CTT");
  ASSERT_GE(ctt, 0);
  std::string text;
  rows_.ComposeRow(ctt, text, nullptr);
  CMacroResults results;
  results.Evaluate(*map_, *txn_);
  auto marks = FindMacroMarks(rows_, ctt, *map_, scope.prefix, &results);
  ASSERT_EQ(marks.size(), 1u);
  // Start and length index the composed row text, so the mark on CTT*1 covers the single character
  // at 4.
  EXPECT_EQ(text.substr(std::size_t(marks[0].start), std::size_t(marks[0].length)), "1");
  EXPECT_TRUE(marks[0].failed);
  EXPECT_EQ(marks[0].element, "CTT01");
  // Without validation the value is marked, not failed; other rows carry no mark.
  EXPECT_FALSE(FindMacroMarks(rows_, ctt, *map_, scope.prefix, nullptr)[0].failed);
  EXPECT_TRUE(FindMacroMarks(rows_, RowOf(rows_, "PO1"), *map_, scope.prefix, &results).empty());

  // The last argument allows missing segments to be made. Here CTT exists, so just its value
  // changes.
  const MacroRunResult run = RunAllMacros(*map_, *txn_, true);
  EXPECT_EQ(run.Message(), "");
  EXPECT_TRUE(run.changed);
  EXPECT_EQ(Value(*txn_, "CTT", 0), "3");
  // Evaluates again after the write, so the mark is judged by a fresh result, 3, against the
  // stored 3.
  results.Evaluate(*map_, *txn_);
  marks = FindMacroMarks(rows_, ctt, *map_, scope.prefix, &results);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_FALSE(marks[0].failed);
  // A second run finds nothing to change.
  EXPECT_FALSE(RunAllMacros(*map_, *txn_, true).changed);

  const std::string path = scratch_->Path() + "/po.edi";
  ASSERT_EQ(po_.file.WriteFile(path, false), EDIWriteResult::kWritten);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The terminators on both sides pin whole segments. SE stays at 8 because the run changed a
  // value and added no segment.
  EXPECT_NE(saved.find("~CTT*3~SE*8*0001~"), std::string::npos) << saved;
}

// A tag names every segment of the tag, a table key only the segments of that row.
TEST_F(SegmentMacros, TableKeyOrTagDecidesWhichRowsAreMarked) {
  Add("N102", "'X'");
  Add("H.BEG03", "BEG03");
  // The name reads as tag PO1, element 03, component 01. The first line item has EA:X1 there, so
  // its component 1 is EA and the rule holds.
  Add("B.PO1.PO10301", "'EA'");
  ASSERT_NO_FATAL_FAILURE(Show());
  CMacroResults results;
  results.Evaluate(*map_, *txn_);
  struct Case {
    const char* tag;
    const char* element;  // empty: no mark
    bool failed;
  } cases[] = {
      {"N1", "N102", true},             // BILL is not X
      {"BEG", "H.BEG03", false},        // a table key reference on a real segment
      {"PO1", "B.PO1.PO10301", false},  // a component by the row key of the loop PO1
      {"CTT", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto marks = FindMacroMarks(rows_, RowOf(rows_, c.tag), *map_, "X12.850", &results);
    if (!*c.element) {
      EXPECT_TRUE(marks.empty());
      continue;
    }
    ASSERT_EQ(marks.size(), 1u);
    // The mark carries the element name as the macro was stored, table key included, and not the
    // plain tag form.
    EXPECT_EQ(marks[0].element, c.element);
    EXPECT_EQ(marks[0].failed, c.failed);
  }
}

// Results go in by plain tag or by table key, but not past what the dictionary defines. For a
// refused name the wanted value is the one that has to remain, so each refusal also proves that
// nothing was written.
TEST_F(SegmentMacros, ResultsAreWrittenByTagOrTableKeyInsideTheDefinition) {
  struct Case {
    const char* element;
    bool ok;
    const char* tag;  // where to look
    // Both positions count from zero, one less than the digits in the macro name.
    int elem, comp;
    const char* want;
  } cases[] = {
      {"BEG03", true, "BEG", 2, 0, "NEW"},    {"H.BEG03", true, "BEG", 2, 0, "NEW"},
      {"PO10302", true, "PO1", 2, 1, "NEW"},   // second component of C001
      {"BEG09", false, "BEG", 2, 0, "PO123"},  // past the definition's five elements
      {"PO10303", false, "PO1", 2, 2, ""},     // C001 has two components
      {"BEG0", false, "BEG", 2, 0, "PO123"},   // odd rest: no segment matches, none made
      {"ZZZ01", false, "BEG", 2, 0, "PO123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // A new transaction for each case, so that one case's NEW cannot make a later one pass.
    PoFile po;
    CEDITxn* txn = po.AddPo(kThreeLinePo);
    const MacroApply applied = ApplyMacroResult(*txn, c.element, "NEW", false);
    EXPECT_EQ(applied.ok, c.ok);
    // NEW differs from the stored value in each accepted case, so here changed goes along with ok.
    EXPECT_EQ(applied.changed, c.ok);
    EXPECT_EQ(Value(*txn, c.tag, c.elem, c.comp), c.want);
  }
}

TEST_F(SegmentMacros, AMissingSegmentIsMadeOnlyWhenCreatingIsOn) {
  // Five segments and no CTT. Rows 0 to 3 are ST, BEG and the two PO1, which puts a new CTT at row
  // 4 and moves SE to row 5.
  const char* noCtt = "ST*850*0001~BEG*00*SA*PO123**20261213~PO1*1*10*EA~PO1*2*5*EA~SE*5*0001~";
  {
    PoFile po;
    CEDITxn* txn = po.AddPo(noCtt);
    EXPECT_FALSE(ApplyMacroResult(*txn, "CTT01", "2", false).ok);
    EXPECT_EQ(txn->FindSegment("CTT"), nullptr);
  }
  PoFile po;
  CEDITxn* txn = po.AddPo(noCtt);
  const MacroApply applied = ApplyMacroResult(*txn, "CTT01", "2", true);
  ASSERT_TRUE(applied.ok);
  ASSERT_NE(applied.created, nullptr);
  EXPECT_EQ(applied.created->GetTag(), std::string_view("CTT"));
  EXPECT_EQ(Value(*txn, "CTT", 0), "2");
  // After the last line item, before the trailer, whose count takes it in.
  EXPECT_EQ(applied.created->GetPrev()->GetTag(), std::string_view("PO1"));
  EXPECT_EQ(applied.created->GetNext()->GetTag(), std::string_view("SE"));
  EXPECT_EQ(applied.row, 4);
  EXPECT_EQ(Value(*txn, "SE", 0), "6");

  // The undo of the list hears of the new segment at its row, and of a change before it is made.
  PoFile again;
  CEDITxn* other = again.AddPo(noCtt);
  std::vector<std::string> heard;
  MacroEditHook hook;
  // Called before the value is replaced, so the segment still shows the old one: writing 7 over 2
  // is heard as change 4 2.
  hook.changing = [&](int row, const CEDISeg& seg) {
    heard.push_back("change " + std::to_string(row) + " " + std::string(seg.GetElement(0, 0)));
  };
  // Called once the segment is in the list with its value set; reading row 4 from the list already
  // gives 2. Making a segment sends no separate change message.
  hook.created = [&](int row) {
    heard.push_back("made " + std::to_string(row) + " " +
                    std::string(SegmentAt(*other, row)->GetElement(0, 0)));
  };
  ASSERT_TRUE(ApplyMacroResult(*other, "CTT01", "2", true, &hook).ok);
  ASSERT_TRUE(ApplyMacroResult(*other, "CTT01", "7", true, &hook).ok);
  ASSERT_TRUE(ApplyMacroResult(*other, "CTT01", "7", true, &hook).ok);  // unchanged: nothing to hear
  EXPECT_EQ(heard, (std::vector<std::string>{"made 4 2", "change 4 2"}));
}

// Each changed value and each made segment is told to the hook, so that a run of the macros
// is undone step by step back to the very bytes before it.
TEST_F(SegmentMacros, WriteBacksAndMadeSegmentsAreUndone) {
  // One macro makes a segment and the other changes one, so a single run produces both kinds of
  // undo step.
  Add("CTT01", "count(PO1)");
  Add("BEG03", "'PO999'");
  CEDITxn* txn = po_.AddPo("ST*850*0001~BEG*00*SA*PO123**20261213~PO1*1*10*EA~PO1*2*5*EA~SE*5*0001~");
  auto map = Map(*txn);
  ASSERT_NE(map, nullptr);
  std::string before;
  // The bytes have to be taken before the run, as they are the yardstick for the undo at the end.
  WriteModelBytes(po_.file, before);
  CUndoStack undo;
  std::vector<std::string> told;
  MacroEditHook hook;
  hook.changing = [&](int row, const CEDISeg& seg) {
    told.push_back("change " + std::to_string(row) + " " + seg.GetTag());
    // AddAction opens a new step and AddToHeadAction fills it, so the two calls go in this order.
    // The segment is copied here because its old value is gone once the hook returns.
    undo.AddAction(UndoType::Change, txn, false, true);
    undo.AddToHeadAction(CopySegment(seg), row, false);
  };
  hook.created = [&](int row) {
    told.push_back("made " + std::to_string(row));
    undo.AddAction(UndoType::Add, txn, false, true);
    // A made segment has no earlier state to keep, so the row alone is recorded and the segment is
    // null.
    undo.AddToHeadAction(nullptr, row, false);
  };
  const MacroRunResult run = RunAllMacros(*map, *txn, true, &hook);
  EXPECT_EQ(run.Message(), "");
  // Sorted because this test does not fix the order in which the run takes its macros.
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<std::string>{"change 1 BEG", "made 4"}));
  EXPECT_EQ(Value(*txn, "BEG", 2), "PO999");
  EXPECT_EQ(Value(*txn, "CTT", 0), "2");
  while (undo.CanUndo()) undo.Apply(false);
  std::string after;
  WriteModelBytes(po_.file, after);
  // Equal bytes also cover the trailer count, which has to return to 5 after the made CTT is taken
  // out.
  EXPECT_EQ(after, before);
  EXPECT_EQ(txn->FindSegment("CTT"), nullptr);
}

// A whole number comes out without decimals, 12.00 as 12, and a fraction with two, 12.5 as 12.50.
// References give the text of the segment value. An empty or broken expression counts as failed.
TEST_F(SegmentMacros, ResultTextsByType) {
  CEDITxn* txn = po_.AddPo(kThreeLinePo);
  struct Case {
    const char* expression;
    bool ok;
    const char* text;
  } cases[] = {
      {"12.00", true, "12"},      {"12.5", true, "12.50"},     {"7", true, "7"}, {"count(PO1)", true, "3"},
      {"H.BEG03", true, "PO123"}, {"B.N1.N102", true, "BILL"}, {"", false, ""},  {"(", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    // A store of its own for each case: the macro has the same element name every time, and
    // nothing is saved to the shared folder.
    CTallvexMacroStore store;
    store.SetFolders(scratch_->Path(), scratch_->Path());
    store.Load();
    CTallvexMacro* macro = store.UpdateMacro(nullptr, "X12", "850", "CTT01", c.expression, "", "");
    ASSERT_NE(macro, nullptr);
    // Preset so that a failed evaluation has to clear the text; leaving it alone would show as
    // stale.
    std::string text = "stale";
    EXPECT_EQ(EvaluateMacro(*macro, *txn, text) == kExprOk, c.ok);
    EXPECT_EQ(text, c.text);
  }
}

// Two kinds of failure are kept apart. The expressions for CTT01 and BEG03 cannot be evaluated and
// share one line; BEG09 evaluates to X but lies past the definition, so it gets a line for the
// failed update. BEG03 is named first although CTT01 was added first.
TEST_F(SegmentMacros, RunAllListsFailuresInOneMessage) {
  Add("CTT01", "(");
  Add("BEG03", "count(");
  Add("BEG09", "'X'");
  ASSERT_NO_FATAL_FAILURE(Show());
  const MacroRunResult run = RunAllMacros(*map_, *txn_, false);
  EXPECT_EQ(run.Message(),
            "Error executing Tallvex Macros 'BEG03', 'CTT01'\nError updating Tallvex Macro 'BEG09'");
  EXPECT_FALSE(run.changed);
  EXPECT_EQ(Value(*txn_, "CTT", 0), "1");
}

// A per-line rule reads its own line: the line whose price breaks the rule is the one marked,
// the good lines are not, and a line count on the trailer still sees every line.
TEST_F(SegmentMacros, ALineRuleIsCheckedAgainstItsOwnLine) {
  // The rule gives 20, 10 and 2 for the three lines. The stored prices are 20, 7 and 2, so only
  // the second line breaks it.
  Add("PO104", "PO102 * 2");
  Add("CTT01", "count(PO1)");
  ASSERT_NO_FATAL_FAILURE(Show("ST*850*0001~BEG*00*SA*PO123**20261213~PO1*1*10*EA*20~PID*F****GOOD~"
                                "PO1*2*5*EA*7~PO1*3*1*EA*2~CTT*3~SE*8*0001~"));
  CMacroResults results;
  results.Evaluate(*map_, *txn_);
  std::vector<std::pair<std::string, bool>> seen;
  // Goes through the rows in order and keeps each mark with its tag and first element, so the
  // comparison also shows that BEG, PID and the control rows have none.
  for (int row = 0; row < rows_.GetRowCount(); ++row)
    for (const MacroMark& mark : FindMacroMarks(rows_, row, *map_, "X12.850", &results))
      seen.emplace_back(std::string(rows_.GetSegment(row)->GetTag()) + " " + std::string(rows_.GetSegment(row)->GetElement(0, 0)),
                        mark.failed);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"PO1 1", false}, {"PO1 2", true}, {"PO1 3", false}, {"CTT 3", false}};
  EXPECT_EQ(seen, expected);
  // One evaluation per line (each its own loop occurrence) and one for the trailer.
  EXPECT_EQ(results.GetEvaluationCount(), 4);
  // A map key is the scope prefix, two colons and the element name.
  const CTallvexMacro& rule = *map_->at("X12.850::PO104");
  // RowOf would stop at the first PO1. The single PID sits between lines one and two, so the row
  // after it is the second line, whose result is 5 * 2 = 10.
  const int second = RowOf(rows_, "PID") + 1;
  ASSERT_NE(results.Find(rule, second), nullptr);
  EXPECT_EQ(results.Find(rule, second)->text, "10");
  EXPECT_EQ(results.Find(*map_->at("X12.850::PO104"), RowOf(rows_, "BEG")), nullptr);
}

// A macro that runs out of steps is marked failed, says so in its tooltip line and in the
// messages of Execute All and Execute; nothing is written.
TEST_F(SegmentMacros, AMacroStoppedForTooManyStepsIsReported) {
  // Sums nested this deep multiply the work until the evaluator's step limit ends it.
  Add("CTT01", "sum(sum(sum(sum(sum(sum(sum(sum(sum(PO103)))))))))");
  ASSERT_NO_FATAL_FAILURE(Show());
  CMacroResults results;
  results.Evaluate(*map_, *txn_);
  const int ctt = RowOf(rows_, "CTT");
  const CTallvexMacro& macro = *map_->at("X12.850::CTT01");
  // A stopped evaluation still leaves a result for the row; its status is what the mark and the
  // tooltip read.
  ASSERT_NE(results.Find(macro, ctt), nullptr);
  EXPECT_EQ(results.Find(macro, ctt)->status, kExprTooComplex);
  const auto marks = FindMacroMarks(rows_, ctt, *map_, "X12.850", &results);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(marks[0].failed);
  EXPECT_EQ(MacroTooltipLine(macro, results.Find(macro, ctt), "1"),
            "CTT01=" + macro.GetMacro() + "=(stopped: too many steps)");

  // A stopped macro appears twice in the message: in the general error line, and in a line of its
  // own that gives the reason.
  const MacroRunResult run = RunAllMacros(*map_, *txn_, false);
  EXPECT_EQ(run.Message(),
            "Error executing Tallvex Macro 'CTT01'\nTallvex Macro 'CTT01' stopped: too many steps to evaluate");
  EXPECT_FALSE(run.changed);
  MacroValue value;
  // The element name is enough for ExecuteValueMacro to find the macro, so the other fields keep
  // their defaults.
  value.element = "CTT01";
  const MacroExecuteResult execute = ExecuteValueMacro(map_.get(), "X12.850", value, *txn_, false);
  EXPECT_EQ(execute.message,
            "Error updating Tallvex Macro for 'CTT01'\nTallvex Macro 'CTT01' stopped: too many steps to evaluate");
  EXPECT_EQ(Value(*txn_, "CTT", 0), "1");
}

TEST_F(SegmentMacros, TooltipLineEndsWithTheEvaluatedValueWhenItDiffers) {
  Add("CTT01", "count(PO1)");
  ASSERT_NO_FATAL_FAILURE(Show());
  const int ctt = RowOf(rows_, "CTT");
  const ValueLocation at = rows_.LocateValue(ctt, 4, false);  // "CTT*1": the 1
  ASSERT_EQ(at.element, 1);
  CMacroResults results;
  results.Evaluate(*map_, *txn_);
  // Builds the callback that GetTooltipText uses to add a macro line to the description of a
  // value. The inner lambda copies validate, since that parameter is gone when the outer one
  // returns; what it takes by reference lives until the end of the test.
  const auto line = [&](bool validate) {
    return [&, validate](const ValueDescription& d) -> std::string {
      const CTallvexMacro* macro = FindValueMacro(*map_, "X12.850", d.keyName, d.description);
      // A null result stands for validation being off, and the line then ends with the expression.
      return macro ? MacroTooltipLine(*macro, validate ? results.Find(*macro, ctt) : nullptr, d.value) : "";
    };
  };
  const std::string checked = rows_.GetTooltipText(ctt, at, line(true));
  EXPECT_NE(checked.find("\nCTT01=count(PO1)=3"), std::string::npos) << checked;
  const std::string plain = rows_.GetTooltipText(ctt, at, line(false));
  // The expected line has 17 characters with its line feed, so comparing the last 17 proves that
  // nothing follows the expression.
  EXPECT_EQ(plain.substr(plain.size() - 17), "\nCTT01=count(PO1)") << plain;
  // A stored value equal to the result adds nothing after the expression.
  ASSERT_TRUE(ApplyMacroResult(*txn_, "CTT01", "3", false).ok);
  // The old results were taken before the write. The location can be kept, because 3 is as long as
  // 1 and stands in the same place.
  results.Evaluate(*map_, *txn_);
  const std::string equal = rows_.GetTooltipText(ctt, at, line(true));
  EXPECT_EQ(equal.substr(equal.size() - 17), "\nCTT01=count(PO1)") << equal;
}

// The key name is tried, and a description gives the element name as its part before the dash. A
// macro stored with an empty expression counts as none.
TEST_F(SegmentMacros, ValueMacroByKeyNameThenByDescription) {
  Add("CTT01", "count(PO1)");
  Add("CTT02", "");
  ASSERT_NO_FATAL_FAILURE(Show());
  struct Case {
    const char* key;
    const char* description;
    bool found;
  } cases[] = {
      {"CTT01", "", true},
      {"", "CTT01 - Number of Line Items", true},
      {"X", "CTT01", false},                   // no " - ": an empty name
      {"CTT02", "CTT02 - Hash Total", false},  // no expression
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindValueMacro(*map_, "X12.850", c.key, c.description) != nullptr, c.found)
        << c.key << c.description;
}

// The value at a row's element (component 0), located as the context menu locates it.
std::vector<int> Commands(const std::vector<MacroMenuItem>& items) {
  // Reduces a menu to its command ids in their order, so one comparison covers which items there
  // are and how they are arranged.
  std::vector<int> ids;
  for (const MacroMenuItem& item : items) ids.push_back(item.command);
  return ids;
}

TEST_F(SegmentMacros, ContextMenuItemsFollowTheValueAndItsMacro) {
  using namespace tarn::ui;
  Add("CTT01", "count(PO1)");
  Show();
  const MacroValue ctt = ValueAt("CTT", 1);
  EXPECT_EQ(ctt.element, "CTT01");
  // The value has two names, one by tag and one by the segment's table key, since a macro may be
  // stored under either form.
  EXPECT_EQ(ctt.keyName, txn_->FindSegment("CTT")->GetTableKey() + "01");
  EXPECT_EQ(ctt.elementNumber, 1);
  EXPECT_FALSE(ctt.controlSegment);

  struct Case {
    const char* tag;
    int element;
    // With automatic updates on, the Execute item is left out, while Edit and Remove stay.
    bool updateOn;
    bool withMap;
    std::vector<int> commands;
  } cases[] = {
      {"CTT", 1, false, true, {ID_EXECUTE_MACRO, ID_ADD_EDIT_MACRO, ID_REMOVE_MACRO}},
      {"CTT", 1, true, true, {ID_ADD_EDIT_MACRO, ID_REMOVE_MACRO}},  // updates run by themselves
      {"CTT", 1, false, false, {ID_ADD_EDIT_MACRO}},                 // no map: Add
      {"N1", 2, false, true, {ID_ADD_EDIT_MACRO}},                   // no macro: Add
      {"BEG", 0, false, true, {}},                                   // the tag: no element to add
      {"ST", 1, false, true, {}},                                    // control segments
      {"SE", 1, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + std::to_string(c.element) + (c.updateOn ? " update" : "") +
                 (c.withMap ? "" : " no map"));
    // The value is described from the rows and its macro looked up in the map, so the menu depends
    // on nothing but these two and the update switch.
    const MacroValue value = ValueAt(c.tag, c.element);
    const CTallvexMacro* macro = FindMacroOfValue(c.withMap ? map_.get() : nullptr, "X12.850", value);
    EXPECT_EQ(Commands(MacroMenuItems(value, macro, c.updateOn)), c.commands);
  }
  const auto labels = MacroMenuItems(ctt, FindMacroOfValue(map_.get(), "X12.850", ctt), false);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].label, "Execute Tallvex Macro");
  EXPECT_EQ(labels[1].label, "Edit Tallvex Macro");
  EXPECT_EQ(labels[2].label, "Remove Tallvex Macro");
  // Add and Edit share one command id and differ in the label, which depends on whether a macro
  // was found.
  EXPECT_EQ(MacroMenuItems(ValueAt("N1", 2), nullptr, false)[0].label, "Add Tallvex Macro");
  // A value the row cannot describe is no value.
  EXPECT_EQ(DescribeMacroValue(rows_, RowOf(rows_, "CTT"), ValueLocation{}).elementNumber, -1);
}

TEST_F(SegmentMacros, ExecuteWritesTheValuesMacroOrReportsItsFailedEvaluation) {
  Add("CTT01", "count(PO1)");
  Add("BEG03", "count(");
  Show();
  std::vector<std::string> heard;
  MacroEditHook hook;
  hook.changing = [&](int row, const CEDISeg& seg) {
    heard.push_back(std::to_string(row) + " " + std::string(seg.GetElement(0, 0)));
  };

  // The hook hears the row and the old value, 1, although CTT holds 3 by the time the call
  // returns.
  MacroExecuteResult run = ExecuteValueMacro(map_.get(), "X12.850", ValueAt("CTT", 1), *txn_, false, &hook);
  EXPECT_TRUE(run.found);
  EXPECT_EQ(run.message, "");
  EXPECT_TRUE(run.applied.changed);
  EXPECT_EQ(run.applied.row, RowOf(rows_, "CTT"));
  EXPECT_EQ(Value(*txn_, "CTT", 0), "3");
  EXPECT_EQ(heard, std::vector<std::string>{std::to_string(RowOf(rows_, "CTT")) + " 1"});

  // Found and applied are separate answers: the broken expression belongs to an existing macro, so
  // found is true, but nothing is written and the message names the element.
  run = ExecuteValueMacro(map_.get(), "X12.850", ValueAt("BEG", 3), *txn_, false, &hook);
  EXPECT_TRUE(run.found);
  EXPECT_EQ(run.message, "Error updating Tallvex Macro for 'BEG03'");
  EXPECT_FALSE(run.applied.ok);
  EXPECT_EQ(Value(*txn_, "BEG", 2), "PO123");

  run = ExecuteValueMacro(map_.get(), "X12.850", ValueAt("N1", 2), *txn_, false, &hook);
  EXPECT_FALSE(run.found);
  EXPECT_EQ(Value(*txn_, "N1", 1), "BILL");
  EXPECT_FALSE(ExecuteValueMacro(nullptr, "X12.850", ValueAt("CTT", 1), *txn_, false).found);
  // Still the one entry from CTT, so neither the failed evaluation nor the value without a macro
  // reached the hook.
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(SegmentMacros, RemoveTakesTheMacroOutOfTheStoreAndTheUsersFile) {
  Add("CTT01", "count(PO1)");
  Add("N102", "'X'");
  // Saved first, so that the user's file holds both macros and the removal has something to take
  // out of it.
  ASSERT_EQ(store_.SaveCustomMacros(), 1);
  Show();
  const MacroValue ctt = ValueAt("CTT", 1);
  // Shows whether the store was touched: it has to stay the same when there is no macro to remove
  // and differ after a real removal.
  const auto changes = store_.GetChangeCount();

  EXPECT_FALSE(RemoveValueMacro(store_, map_.get(), "X12.850", ValueAt("BEG", 3)));
  EXPECT_EQ(store_.GetChangeCount(), changes);
  EXPECT_TRUE(RemoveValueMacro(store_, map_.get(), "X12.850", ctt));
  EXPECT_NE(store_.GetChangeCount(), changes);  // maps built before are stale
  // The old map was built before the removal and must not be used for lookups any more, so it is
  // built again.
  map_ = Map(*txn_);
  ASSERT_NE(map_, nullptr);
  EXPECT_EQ(FindMacroOfValue(map_.get(), "X12.850", ctt), nullptr);

  // No save is called after the removal, so this file shows that RemoveValueMacro writes the
  // change itself and keeps N102.
  std::ifstream in(store_.GetCustomFilePath(), std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved.find("CTT01"), std::string::npos) << saved;
  EXPECT_NE(saved.find("N102='X'"), std::string::npos) << saved;
}

TEST_F(SegmentMacros, AddEditOpensTheManagerOnTheMacroOrCreatesOneForTheValue) {
  Add("CTT01", "count(PO1)");
  // Set in mixed case before the requests are made, to show that the partner filter keeps the
  // spelling: qualifier ZZ, an underscore, then Acme.
  po_.env->SetProperty(EDIKey::kReceiverId, "Acme");
  Show();

  // For an existing macro the request points to it and takes the filter from the macro. For a
  // value without one, the filter comes from the transaction and its dictionary.
  const MacroManagerRequest edit = AddEditMacroRequest(map_.get(), "X12.850", ValueAt("CTT", 1), *txn_);
  ASSERT_NE(edit.context, nullptr);
  EXPECT_EQ(edit.context->GetElement(), "CTT01");
  EXPECT_FALSE(edit.create);
  EXPECT_EQ(edit.filter.standard, EDIStandard::X12);
  EXPECT_EQ(edit.filter.document, "850");
  EXPECT_EQ(edit.filter.partner, "");  // the macro's own: any partner

  const MacroManagerRequest add = AddEditMacroRequest(map_.get(), "X12.850", ValueAt("N1", 2), *txn_);
  EXPECT_EQ(add.context, nullptr);
  EXPECT_TRUE(add.create);
  EXPECT_EQ(add.element, "N102");
  EXPECT_EQ(add.filter.standard, EDIStandard::X12);
  EXPECT_EQ(add.filter.document, "850");
  EXPECT_EQ(add.filter.version, po_.dict->GetVersion());
  EXPECT_EQ(add.filter.partner, "ZZ_Acme");  // as the interchange holds it
  const MacroManagerFilter manage = ManagerFilterOf(*txn_);
  EXPECT_EQ(manage.partner, "ZZ_Acme");
  EXPECT_EQ(manage.version, add.filter.version);
  // Without a map every value is added.
  EXPECT_TRUE(AddEditMacroRequest(nullptr, "X12.850", ValueAt("CTT", 1), *txn_).create);
}

// The run needs both the enabled and the update switch. The create switch decides only whether a
// missing CTT is made.
TEST_F(SegmentMacros, QuietRunAfterAnEditFollowsTheSwitches) {
  Add("CTT01", "count(PO1)");
  struct Case {
    int enabled, update, create;
    const char* text;
    bool ran;
    const char* ctt;  // CTT01 afterwards
  } cases[] = {
      {1, 1, 1, kThreeLinePo, true, "3"},
      {1, 0, 1, kThreeLinePo, false, "1"},
      {0, 1, 1, kThreeLinePo, false, "1"},
      {1, 1, 0, "ST*850*0001~BEG*00*SA*PO123**20261213~PO1*1*10*EA~SE*4*0001~", true, "(none)"},
      {1, 1, 1, "ST*850*0001~BEG*00*SA*PO123**20261213~PO1*1*10*EA~SE*4*0001~", true, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enabled) + std::to_string(c.update) + std::to_string(c.create));
    PoFile po;
    CEDITxn* txn = po.AddPo(c.text);
    // The map is built with the switch on and the case's value is set afterwards, so the cases
    // with 0 test RunMacrosAfterEdit and not the building of the map.
    WriteProfileInt("View", "TallvexEnabled", 1);
    auto map = Map(*txn);
    ASSERT_NE(map, nullptr);
    WriteProfileInt("View", "TallvexEnabled", c.enabled);
    WriteProfileInt("View", "TallvexUpdate", c.update);
    WriteProfileInt("View", "TallvexCreate", c.create);
    const MacroRunResult run = RunMacrosAfterEdit(map.get(), *txn);
    EXPECT_EQ(run.ran, c.ran);
    EXPECT_EQ(Value(*txn, "CTT", 0), c.ctt);
    // Nothing is reported, but a result that could not be written is known.
    EXPECT_EQ(run.updateErrors.size(), std::string(c.ctt) == "(none)" ? 1u : 0u);
  }
  PoFile po;
  WriteProfileInt("View", "TallvexEnabled", 1);
  // The switches allow a run here, with update and create still 1 from the last case, so the
  // missing map is the reason that nothing ran.
  EXPECT_FALSE(RunMacrosAfterEdit(nullptr, *po.AddPo(kThreeLinePo)).ran);
}

// The same tag may be a control segment in one standard and plain data in another: ST is one in
// X12 but not in EDIFACT. Element names add two digits for each level and leave out the levels
// given as 0, so PID with 1, 2, 3 becomes PID010203.
TEST(SegmentMacroNames, ControlSegmentsAndElementNames) {
  struct Case {
    int standard;
    const char* tag;
    bool control;
  } cases[] = {
      {EDIStandard::X12, "ST", true},      {EDIStandard::X12, "SE", true},
      {EDIStandard::X12, "BEG", false},    {EDIStandard::EDIFACT, "UNH", true},
      {EDIStandard::EDIFACT, "UNT", true}, {EDIStandard::EDIFACT, "ST", false},
      {EDIStandard::HL7, "MSH", true},     {EDIStandard::HL7, "PID", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsControlSegmentTag(c.standard, c.tag), c.control) << c.tag;
  EXPECT_EQ(MacroElementName("CTT", 1, 0, 0), "CTT01");
  EXPECT_EQ(MacroElementName("PO1", 3, 2, 0), "PO10302");
  EXPECT_EQ(MacroElementName("PID", 1, 2, 3), "PID010203");
}

}  // namespace
}  // namespace tarn
