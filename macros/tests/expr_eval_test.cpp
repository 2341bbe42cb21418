/*
 * Runs expression texts through parsing and evaluation against an in-memory order and compares
 * return code and printed value. The text goes to CExprEval::Parse, which builds a tree; Evaluate
 * then walks that tree with an EXPR_CONTEXT that supplies the transaction and a current segment
 * position. References search forward from that position and move it, so the position is state
 * shared by all parts of one expression. Parse has to succeed before Evaluate can give a value.
 * Later tests drive ResolveValue directly, evaluate without a tree and run over a long
 * transaction.
 */
#include <gtest/gtest.h>

#include "macros/expr_eval.h"
#include "macros/tests/expr_test_util.h"
#include "macros/tests/fake_txn.h"

namespace {

// An 850 with two N1 loops, an N10, three PO1 lines, an unbound ZZZ and the totals.
FakeTxn MakeOrder() {
  FakeTxn txn(
      "ST*850*0001~"
      "BEG*00*SA*PO123~"
      "REF*IA:VN*~"
      "N1*BT*BILL~"
      "N1*ST*ACME~"
      "N10*X*Y~"
      "PO1*1*10*EA*2.5~"
      "PO1*2*5*EA*3~"
      "PO1*3*1.5*EA*4~"
      "?ZZZ*9~"
      "AMT*1*~"
      "CTT*3*16.5~"
      "SE*12*0001~");
  // Elements are numbered from 0 here but from 01 in a reference, so element 1 of PO1 is PO102.
  // Positions without a type read as text, which is why PO103 gives T:EA and PO102 gives R:10.
  txn.Type("PO1", 1, 0, -1, 'N').Type("PO1", 3, 0, -1, 'R').Type("AMT", 1, 0, -1, 'R').Type("CTT", 0, 0, -1, 'N');
  return txn;
}

// The value is in DumpValue notation, so a case pins the result type too: "6 / 2" must be R:3, not
// I:3.
struct EvalCase {
  const char* input;
  int rc;
  const char* value;
  // With 1 an indexed reference yields the name it builds, so PO1[2] gives po102; with 0 or 2 it
  // yields the value, 10.
  int pathText = 0;
  // With 1 an unmet if and a reference that finds no segment fail; with 0 they give E: and R:0.
  int strict = 0;
};

// Several results follow from precedence. "1 & 2 * 3" is 36 because & binds tighter than *, giving
// '12' * 3. "-7 mod 2" is -1 because the minus applies to the finished 7 mod 2. Truth tests differ
// by place: if('abc', 1) takes its branch, while "1 and 'maybe'" fails. A segment name without an
// element is empty, which counts as 0 in "PO1 + 1" but is refused by "and".
TEST(ExprEval, OperatorsFunctionsAndReferences) {
  const EvalCase cases[] = {
      // arithmetic
      {"1 + 2", 0, "I:3"},
      {"7 / 2", 0, "R:3.5"},
      {"6 / 2", 0, "R:3"},
      {"7 mod 2", 0, "I:1"},
      {"7.5 mod 2", 0, "R:1.5"},
      {"-7 mod 2", 0, "R:-1"},
      {"3 * 4", 0, "I:12"},
      {"1 - 3", 0, "I:-2"},
      {"-5", 0, "R:-5"},
      {"(1 + 2) * 3", 0, "I:9"},
      {"0.1 + 0.2", 0, "R:0.3"},
      {"1 / 3", 0, "R:0.333333333333333"},
      {"2147483647 + 1", 0, "R:2147483648"},
      {"1e2 + 1", 0, "R:101"},
      {".", 0, "R:0"},
      {"1 / 0", kExprFail, "E:"},
      {"1 mod 0", kExprFail, "E:"},
      {"99999999999999999999999999999 * 10", kExprFail, "E:"},
      {"'A' + 'B'", 0, "T:AB"},
      {"'A' + 1", kExprFail, "E:"},
      {"'2' + 1", 0, "R:3"},
      {"'1,000.5' * 2", 0, "R:2001"},
      {"' 2 ' * '3'", 0, "R:6"},
      {"PO1 + 1", 0, "R:1"},
      // concatenation
      {"'A' & 'B'", 0, "T:AB"},
      {"'A' & 1", 0, "T:A1"},
      {"'A' & 1.5", 0, "T:A1.5"},
      {"'A' & true", 0, "T:A-1"},
      {"1 & 2 * 3", 0, "R:36"},
      // comparison
      {"0.1 + 0.2 = 0.3", 0, "B:1"},
      {"10 > 9.5", 0, "B:1"},
      {"9.5 < 10", 0, "B:1"},
      {"'10' > '9'", 0, "B:0"},
      {"'A' < 'a'", 0, "B:1"},
      {"'abc' = 'abc'", 0, "B:1"},
      {"'ab' < 'abc'", 0, "B:1"},
      {"1 = '1'", 0, "B:1"},
      {"1.0 = 1", 0, "B:1"},
      {"1 <> 2", 0, "B:1"},
      {"2 <= 2", 0, "B:1"},
      {"2 >= 3", 0, "B:0"},
      {"1.00000000000001 = 1", 0, "B:1"},
      {"1.0001 = 1", 0, "B:0"},
      {"true = 1", 0, "B:1"},
      {"true = 'true'", 0, "B:1"},
      {"true = 'abc'", kExprFail, "E:"},
      {"true < false", 0, "B:0"},
      {"true > false", 0, "B:1"},
      {"false > true", 0, "B:0"},
      {"false < true", 0, "B:1"},
      {"true = true", 0, "B:1"},
      // logic
      {"not 0", 0, "B:1"},
      {"not 'no'", 0, "B:1"},
      {"1 and 'yes'", 0, "B:1"},
      {"1 and 'maybe'", kExprFail, "E:"},
      {"'' and 1", kExprFail, "E:"},
      {"'t' or 0", 0, "B:1"},
      {"'N' or 0", 0, "B:0"},
      {"'2.5' and 'Y'", 0, "B:1"},
      {"PO1 and 1", kExprFail, "E:"},
      // if
      {"if(0, 5)", 0, "E:"},
      {"if(0, 5)", kExprFail, "E:", 0, 1},
      {"if(1, 5)", 0, "I:5"},
      {"if('', 1)", 0, "E:"},
      {"if('abc', 1)", 0, "I:1"},
      {"if('no', 1)", 0, "E:"},
      {"if(PO1, 1)", 0, "E:"},
      {"if(N101 = 'BT', N102)", 0, "T:BILL"},
      {"if(1)", kExprBadParamCount, "E:"},
      {"if(1, 2, 3)", kExprBadParamCount, "E:"},
      // count and sum
      {"count(PO1)", 0, "R:3"},
      {"count(N1)", 0, "R:2"},
      {"count(ZZZ)", 0, "R:0"},
      {"count(QQQ)", 0, "R:0"},
      {"count(if(0, 5))", 0, "R:0"},
      {"count(if(N101 = 'ST', N1))", 0, "R:1"},  // the first N1 is not ST
      {"count(if(N101 = 'BT', N1))", 0, "R:1"},
      {"count(if(N101 <> 'XX', N1))", 0, "R:2"},
      {"count(1)", 0, "R:13"},
      {"count()", kExprBadParamCount, "E:"},
      {"count(1, 2)", kExprBadParamCount, "E:"},
      {"sum(PO102)", 0, "R:16.5"},
      {"sum(PO104)", 0, "R:9.5"},
      {"sum(ZZZ01)", 0, "R:0"},
      {"sum(N101)", 0, "T:BTST"},
      {"sum(PO1)", 0, "R:0"},
      {"sum(1, 2)", kExprBadParamCount, "E:"},
      {"sum(PO102) = CTT02", 0, "B:1"},
      {"foo(1)", kExprFail, "E:"},
      // value references
      {"N102", 0, "T:BILL"},
      {"N1001", 0, "T:X"},
      {"N10", 0, "E:"},
      {"N101 & N102", 0, "T:BTBILL"},
      {"PO102", 0, "R:10"},
      {"PO102 * 2", 0, "R:20"},
      {"PO103", 0, "T:EA"},
      {"PO100", kExprFail, "E:"},
      {"PO109", kExprFail, "E:"},
      {"AMT02", 0, "R:0"},
      {"REF02", 0, "T:"},
      {"REF0102", 0, "T:VN"},
      {"REF0103", kExprFail, "E:"},
      {"REF010101", 0, "T:IA"},
      {"REF010102", kExprFail, "E:"},
      {"REF01020199", 0, "T:VN"},
      {"H.PO102", 0, "R:10"},
      {"ZZZ01", 0, "R:0"},
      {"ZZZ01", kExprFail, "E:", 0, 1},
      {"ST", 0, "E:"},
      // indexed references
      {"PO1[2]", 0, "R:10"},
      {"REF[1, 2]", 0, "T:VN"},
      {"PO1['02']", 0, "R:10"},
      {"PO1[2]", 0, "T:po102", 1},
      {"PO1[2]", 0, "R:10", 2},
      {"REF[1, 2, 3]", 0, "T:ref01020_3", 1},
      {"X[1, 100]", 0, "T:x01_100", 1},
      {"X[1, 'A']", 0, "T:x01_A", 1},
      {"X['A', 'B']", 0, "T:xA_B", 1},
      {"X[1.5]", 0, "T:x02", 1},
      {"X[true]", 0, "T:x00", 1},  // "true]" is read as a name
      {"X[(true)]", 0, "T:x0-1", 1},
      {"X[1e20]", kExprFail, "E:", 1},
      {"PO1[9]", kExprFail, "E:"},
      {"QQQ[1]", kExprFail, "E:"},
      {"PO1[2] & 'x'", 0, "T:po102x", 1},
      {"'x' & PO1[2]", 0, "T:x10"},
  };
  FakeTxn txn = MakeOrder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    CExprEval eval;
    // Each input must parse, so a nonzero code in the table comes from evaluation. A parse failure
    // ends the whole test, not just this case.
    ASSERT_EQ(eval.Parse(c.input), 0) << eval.GetErrorText();
    // A new context per case, since references in the previous expression have moved the old one's
    // position.
    EXPR_CONTEXT ctx(&txn, 0);
    CExprVariant result;
    EXPECT_EQ(eval.Evaluate(result, ctx, c.pathText, c.strict), c.rc);
    EXPECT_EQ(DumpValue(result), c.value);
  }
}

TEST(ExprEval, ReferencesMoveTheSearchPosition) {
  FakeTxn txn = MakeOrder();
  EXPR_CONTEXT ctx(&txn, 0);
  CExprVariant v;
  // Lower case matches too, and n1001 is read as element 01 of N10, so the search stops at
  // position 5 instead of at the first N1 at 3.
  EXPECT_EQ(ctx.ResolveValue("n1001", v, 0), 0);
  EXPECT_EQ(ctx.segIndex, 5);
  // Strict, because a search that finds nothing would otherwise succeed with R:0. A failed search
  // must leave the position alone.
  EXPECT_EQ(ctx.ResolveValue("N101", v, 1), kExprFail);  // no N1 at or after the N10
  EXPECT_EQ(ctx.segIndex, 5);
  EXPECT_EQ(ctx.ResolveValue("PO109", v, 0), kExprFail);  // found, then out of range: position kept
  EXPECT_EQ(ctx.segIndex, 6);
  // The search includes the current segment: from 7 it answers with the second PO1, whose first
  // element is 2, and stays there.
  ctx.segIndex = 7;
  EXPECT_EQ(ctx.ResolveValue("PO101", v, 0), 0);
  EXPECT_EQ(DumpValue(v), "T:2");
  EXPECT_EQ(ctx.segIndex, 7);
}

// Without a tree, Evaluate must fail before writing to the result, both on a new object and after
// a failed parse. The preset text "kept" would reveal any write.
TEST(ExprEval, WithoutTreeFailsAndLeavesTheResult) {
  FakeTxn txn = MakeOrder();
  EXPR_CONTEXT ctx(&txn, 0);
  CExprEval eval;
  CExprVariant result = CExprVariant::MakeText("kept");
  EXPECT_EQ(eval.Evaluate(result, ctx, 0, 0), kExprFail);
  EXPECT_EQ(DumpValue(result), "T:kept");
  EXPECT_EQ(eval.Parse("1 +"), 1);
  EXPECT_EQ(eval.Evaluate(result, ctx, 0, 0), kExprFail);
  EXPECT_EQ(DumpValue(result), "T:kept");
}

// The transaction has 20002 segments. count(ST) matches at the first one and must still search to
// the end, while the two PO1 expressions match 20000 times. Restarting each search from the top
// would cost hundreds of millions of steps and show as a long run.
TEST(ExprEval, CountOverALongTransactionStaysLinear) {
  std::string text = "ST*850*1~";
  for (int i = 0; i < 20000; ++i) text += "PO1*" + std::to_string(i) + "*2~";
  text += "SE*1*1~";
  FakeTxn txn(text);
  // The type makes sum add numbers; untyped values would be joined into one 20000-character text.
  txn.Type("PO1", 1, 0, -1, 'N');
  for (const char* expr : {"count(ST)", "sum(PO102)", "count(PO1)"}) {
    SCOPED_TRACE(expr);
    CExprEval eval;
    ASSERT_EQ(eval.Parse(expr), 0);
    EXPR_CONTEXT ctx(&txn, 0);
    CExprVariant result;
    EXPECT_EQ(eval.Evaluate(result, ctx, 0, 0), 0);
  }
}

}  // namespace
