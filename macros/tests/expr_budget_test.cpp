// The cost of evaluating: steps grow linearly with the transaction for nested count() and sum(),
// a spent step budget stops the evaluation with its own code, and references made for one
// loop occurrence read that occurrence's segments.
#include <gtest/gtest.h>

#include <string>

#include "macros/expr_eval.h"
#include "macros/tests/expr_test_util.h"
#include "macros/tests/fake_txn.h"

namespace {

// `lines` PO1 lines, each with a REF, between a heading and a trailer.
FakeTxn MakeLines(int lines) {
  std::string text = "ST*850*0001~BEG*00*SA*PO123~";
  for (int i = 1; i <= lines; ++i)
    text += "PO1*" + std::to_string(i) + "*2*EA*1.5~REF*VN*ABCDEFGHIJ~";
  text += "CTT*" + std::to_string(lines) + "~SE*9*0001~";
  FakeTxn txn(text);
  txn.Type("PO1", 0, 0, -1, 'N').Type("PO1", 1, 0, -1, 'N');
  return txn;
}

// A transaction whose only two PO1 lines stand at its two ends.
FakeTxn MakeSparse(int between) {
  std::string text = "PO1*1*2~";
  for (int i = 0; i < between; ++i) text += "MSG*NOTE~";
  text += "PO1*2*3~";
  return FakeTxn(text);
}

struct Outcome {
  int rc = 0;
  std::string value;
  long long steps = 0;
};

Outcome Measure(const char* expression, const IExprTransaction& txn, long long budget = CExprRun::kDefaultSteps) {
  CExprEval eval;
  EXPECT_EQ(eval.Parse(expression), 0) << expression << ": " << eval.GetErrorText();
  CExprRun run(budget);
  EXPR_CONTEXT ctx(&txn, 0, &run);
  CExprVariant result;
  Outcome out;
  out.rc = eval.Evaluate(result, ctx, 1, 0);
  out.value = DumpValue(result);
  out.steps = run.StepsTaken();
  return out;
}

struct GrowthCase {
  const char* expression;
  bool sparse;            // the transaction of MakeSparse, else MakeLines
  const char* valueAt500;  // the value for 500 lines (or 500 segments between)
};

// Doubling the transaction at most doubles the steps (and a bit): nested count() is computed
// once per level, sum() of texts appends in place, and a reference that count() searches for
// again from every position does not walk the same segments twice.
TEST(ExprBudget, StepsGrowLinearlyWithTheTransaction) {
  const GrowthCase cases[] = {
      {"count(count(count(count(count(PO1)))))", false, "R:1004"},
      {"count(PO1)", false, "R:500"},
      {"count(PO1)", true, "R:2"},
      {"sum(PO102)", false, "R:1000"},
      {"count(if(PO101 > count(PO1) - 3, PO1))", false, "R:3"},
      {"count(count(PO1) + sum(PO102))", true, "R:502"},
  };
  for (const GrowthCase& c : cases) {
    const int n = 500;
    const Outcome small = c.sparse ? Measure(c.expression, MakeSparse(n)) : Measure(c.expression, MakeLines(n));
    const Outcome large = c.sparse ? Measure(c.expression, MakeSparse(2 * n)) : Measure(c.expression, MakeLines(2 * n));
    EXPECT_EQ(small.rc, kExprOk) << c.expression;
    EXPECT_EQ(large.rc, kExprOk) << c.expression;
    EXPECT_EQ(small.value, c.valueAt500) << c.expression;
    EXPECT_GT(small.steps, 0) << c.expression;
    EXPECT_LE(large.steps, small.steps * 2 + 100) << c.expression << ": " << small.steps << " then " << large.steps;
  }
}

// The sum of texts is joined whole, and its steps count the bytes joined.
TEST(ExprBudget, SumOfTextsJoinsEveryValueAndPaysForTheBytes) {
  const Outcome out = Measure("sum(REF02)", MakeLines(300));
  ASSERT_EQ(out.rc, kExprOk);
  std::string expected = "T:";
  for (int i = 0; i < 300; ++i) expected += "ABCDEFGHIJ";
  EXPECT_EQ(out.value, expected);
  EXPECT_GE(out.steps, 3000);
}

// A spent budget ends the evaluation with its own code and no value, also where count() would
// absorb the failure of its argument and where if() would turn it into its own.
TEST(ExprBudget, ASpentBudgetStopsTheEvaluation) {
  const FakeTxn txn = MakeLines(2000);
  const char* const expressions[] = {
      "count(PO1)",
      "count(if(PO101 > 0, PO1))",
      "if(count(PO1) > 0, 1)",
      "sum(REF02) & 'x'",
      "CTT01 + count(count(PO1))",
  };
  for (const char* expression : expressions) {
    const Outcome out = Measure(expression, txn, 1000);
    EXPECT_EQ(out.rc, kExprTooComplex) << expression;
    EXPECT_EQ(out.value, "E:") << expression;
    // It stops at the first step over the budget, give or take the bytes of one text.
    EXPECT_LE(out.steps, 1000 + 20) << expression;
    // With the default budget the same expression is answered.
    EXPECT_EQ(Measure(expression, txn).rc, kExprOk) << expression;
  }
}

// Texts that multiply at every level run into the default budget instead of the memory.
TEST(ExprBudget, SumsOfSumsOfTextsStopAtTheDefaultBudget) {
  const Outcome out = Measure("sum(sum(sum(REF02)))", MakeLines(1000));
  EXPECT_EQ(out.rc, kExprTooComplex);
  EXPECT_EQ(out.value, "E:");
  EXPECT_LE(out.steps, CExprRun::kDefaultSteps + 30000);
}

// An evaluator given a context without a run takes the default budget itself.
TEST(ExprBudget, AContextWithoutARunGetsTheDefaultBudget) {
  const FakeTxn txn = MakeLines(1000);
  CExprEval eval;
  ASSERT_EQ(eval.Parse("sum(sum(sum(REF02)))"), 0);
  EXPR_CONTEXT ctx(&txn, 0);
  CExprVariant result;
  EXPECT_EQ(eval.Evaluate(result, ctx, 1, 0), kExprTooComplex);
  EXPECT_EQ(ctx.run, nullptr);
  ASSERT_EQ(eval.Parse("count(count(count(PO1)))"), 0);
  EXPECT_EQ(eval.Evaluate(result, ctx, 1, 0), kExprOk);
  EXPECT_EQ(DumpValue(result), "R:2004");
}

// An order of two lines, each a PO1 loop; the second line has no PID, and an N1 loop nests in
// the first.
FakeTxn MakeLoops() {
  FakeTxn txn(
      "ST*850*0001~"         // 0
      "BEG*00*SA*PO123~"     // 1
      "PO1*1*10*EA*2.5*25~"  // 2
      "PID*F****GOOD~"       // 3
      "N1*ST*ACME~"          // 4
      "N3*MAIN ST~"          // 5
      "PO1*2*5*EA*3*99~"     // 6
      "REF*VN*X~"            // 7
      "CTT*2~"               // 8
      "SE*10*0001~");        // 9
  txn.Key(0, "H.ST").Key(1, "H.BEG").Key(2, "B.PO1.PO1").Key(3, "B.PO1.PID.PID").Key(4, "B.PO1.N1.N1");
  txn.Key(5, "B.PO1.N1.N3").Key(6, "B.PO1.PO1").Key(7, "B.PO1.REF").Key(8, "T.CTT.CTT").Key(9, "T.SE");
  txn.Type("PO1", 1, 0, -1, 'N').Type("PO1", 3, 0, -1, 'R');
  return txn;
}

std::string Scopes(const IExprTransaction& txn, int segment) {
  std::string out;
  for (const ExprLoopScope& s : FindLoopScopes(txn, segment))
    out += s.prefix + "[" + std::to_string(s.start) + "," + std::to_string(s.end) + ")";
  return out;
}

TEST(ExprBudget, LoopOccurrencesOfASegment) {
  const FakeTxn txn = MakeLoops();
  EXPECT_EQ(Scopes(txn, 1), "");
  EXPECT_EQ(Scopes(txn, 2), "B.PO1.[2,6)");
  EXPECT_EQ(Scopes(txn, 5), "B.PO1.N1.[4,6)B.PO1.[2,6)");
  EXPECT_EQ(Scopes(txn, 7), "B.PO1.[6,8)");
  EXPECT_EQ(Scopes(txn, 8), "T.CTT.[8,9)");
  EXPECT_EQ(Scopes(txn, 9), "");
  EXPECT_EQ(Scopes(txn, 42), "");
}

struct ScopedCase {
  const char* expression;
  int segment;  // the segment whose occurrence the references read; -1 for none
  const char* value;
};

// A reference made for a line reads that line; segments outside the loop are found as always,
// and count() still counts the whole transaction.
TEST(ExprBudget, ReferencesReadTheSegmentsOwnLoopOccurrence) {
  const FakeTxn txn = MakeLoops();
  const ScopedCase cases[] = {
      {"PO102 * PO104", -1, "R:25"},
      {"PO102 * PO104", 2, "R:25"},
      {"PO102 * PO104", 6, "R:15"},
      {"PO105", 6, "T:99"},
      {"PID05", 2, "T:GOOD"},
      {"PID05", 6, "R:0"},      // the second line has none: not the first line's
      {"PID05", -1, "T:GOOD"},
      {"BEG03", 6, "T:PO123"},  // outside the loop
      {"N301", 5, "T:MAIN ST"},
      {"PO101", 5, "T:1"},      // the enclosing line of the nested N1 loop
      {"count(PO1)", 6, "R:2"},
      {"CTT01", 6, "T:2"},
  };
  for (const ScopedCase& c : cases) {
    CExprEval eval;
    ASSERT_EQ(eval.Parse(c.expression), 0) << c.expression;
    EXPR_CONTEXT ctx(&txn, 0);
    if (c.segment >= 0) ctx.scopes = FindLoopScopes(txn, c.segment);
    CExprVariant result;
    EXPECT_EQ(eval.Evaluate(result, ctx, 1, 0), kExprOk) << c.expression << " at " << c.segment;
    EXPECT_EQ(DumpValue(result), c.value) << c.expression << " at " << c.segment;
  }
}

}  // namespace

namespace {

// `terms` copies of `term` joined by `op`.
std::string Chain(const std::string& term, const std::string& op, int terms) {
  std::string text = term;
  for (int i = 1; i < terms; ++i) text += op + term;
  return text;
}

}  // namespace

// A chain of operators of any length ("1+1+...", 50,000 terms; a user's macro can hold one) is
// parsed and evaluated without a stack frame for each term: it gives its value, or stops at the
// budget with its own code, and is taken apart again without recursion.
TEST(ExprBudget, LongChainsOfOperatorsAreEvaluatedWithoutRecursion) {
  FakeTxn txn("N1*ST*X~");
  const struct {
    std::string expression;
    long long budget;
    int rc;
    std::string value;
  } cases[] = {
      {Chain("1", "+", 50000), CExprRun::kDefaultSteps, kExprOk, "I:50000"},
      {"100000" + Chain("", "-1", 50000), CExprRun::kDefaultSteps, kExprOk, "I:50001"},
      {Chain("2", "*", 30) + Chain("", "/2", 29), CExprRun::kDefaultSteps, kExprOk, "R:4"},
      {Chain("N102", " & ", 2000), CExprRun::kDefaultSteps, kExprOk, "T:" + std::string(2000, 'X')},
      // Each join pays for the text it makes: the 20,000 terms cost more than the budget.
      {Chain("N102", " & ", 20000), CExprRun::kDefaultSteps, kExprTooComplex, "E:"},
      {Chain("1", "+", 50000), 1000, kExprTooComplex, "E:"},
      {Chain("1 = 1", " and ", 20000), CExprRun::kDefaultSteps, kExprOk, "B:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression.substr(0, 40));
    const Outcome out = Measure(c.expression.c_str(), txn, c.budget);
    EXPECT_EQ(out.rc, c.rc);
    EXPECT_EQ(out.value, c.value);
    EXPECT_LE(out.steps, c.budget + 50000);
  }
}
