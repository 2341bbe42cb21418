/*
 * Checks the trees, error texts and limits of CExprEval::Parse without evaluating anything. Trees
 * are compared in the printed form of DumpTree, which makes precedence and associativity visible
 * as brackets. Parse returns 0 or 1, and the tree and error text are read separately afterwards.
 * Both are state that can survive a later call, so some tests reuse one object on purpose while
 * the tables take a new one per case.
 */
#include <gtest/gtest.h>

#include "macros/expr_eval.h"
#include "macros/tests/expr_test_util.h"

namespace {

// The tree is compared when rc is 0; otherwise the root must be null. The error text is compared
// in both cases.
struct ParseCase {
  const char* input;
  int rc;
  const char* tree;   // when parsed
  const char* error;  // the error text
};

// The error names the token after the refused one: "1 2 3" is refused at 2 and reports 3, while "1
// 2" has nothing left to name. Unary minus covers a product but not a sum, so "- a * b" negates
// the product and "- a + b" negates a. "not" takes in a whole comparison. One trailing comma is
// accepted in a list, two are not.
TEST(ExprParser, GrammarAndErrors) {
  const ParseCase cases[] = {
      {"count(PO1)", 0, "count(po1)", ""},
      {"if(N101 = 'ST', 1)", 0, "if(1,(= n101 'ST'))", ""},
      {"f()", 0, "f()", ""},
      {"f(a,)", 0, "f(a)", ""},
      {"f(a, b, c)", 0, "f(c,b,a)", ""},
      {"f(,)", 1, "", "syntax error: )"},
      {"f(a,,)", 1, "", "syntax error: )"},
      {"1 + + 2", 1, "", "syntax error: 2"},
      {"1 +", 1, "", "syntax error"},
      {"(1", 1, "", "syntax error"},
      {"1 2", 1, "", "syntax error"},
      {"1 2 3", 1, "", "syntax error: 3"},
      {"a == b", 1, "", "syntax error: b"},
      {"a[b[1]]", 1, "", "syntax error"},
      {")", 1, "", "syntax error"},
      {") x", 1, "", "syntax error: x"},
      {"a = b = c", 0, "(= (= a b) c)", ""},
      {"-5", 0, "(- _ 5)", ""},
      {"x", 0, "x", ""},
      {"not a = b", 0, "(not (= a b) _)", ""},
      {"not a and b", 0, "(and (not a _) b)", ""},
      {"a = not b = c", 0, "(= a (not (= b c) _))", ""},
      {"a < b < c", 0, "(< (< a b) c)", ""},
      {"a <> b != c", 0, "(<> (<> a b) c)", ""},
      {"a <= b >= c", 0, "(>= (<= a b) c)", ""},
      {"- a * b", 0, "(- _ (* a b))", ""},
      {"- a + b", 0, "(+ (- _ a) b)", ""},
      {"a * - b", 0, "(* a (- _ b))", ""},
      {"a * - b + c", 0, "(+ (* a (- _ b)) c)", ""},
      {"a + b & c", 0, "(+ a (& b c))", ""},
      {"a & b * c", 0, "(* (& a b) c)", ""},
      {"a or b and c", 0, "(or a (and b c))", ""},
      {"a - b - c", 0, "(- (- a b) c)", ""},
      {"a / b mod c", 0, "(mod (/ a b) c)", ""},
      {"(a + b) * c", 0, "(* (+ a b) c)", ""},
      {"PO1[2]", 0, "po1[2]", ""},
      {"REF[1, 2]", 0, "ref[2,1]", ""},
      {"REF[]", 0, "ref[]", ""},
      {"REF[1,]", 0, "ref[1]", ""},
      {"if(a, b)(1)", 1, "", "syntax error: 1"},
      {"'A' & 1", 0, "(& 'A' 1)", ""},
      {"true", 0, "-1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    CExprEval eval;
    EXPECT_EQ(eval.Parse(c.input), c.rc);
    EXPECT_EQ(eval.GetErrorText(), c.error);
    if (c.rc == 0) {
      EXPECT_EQ(DumpTree(eval.GetRoot()), c.tree);
    }
    else EXPECT_EQ(eval.GetRoot(), nullptr);
  }
}

// A text without tokens returns 1 but touches neither tree nor error, so callers must go by the
// return code: after Parse("") the root is still the tree of "a + 1".
TEST(ExprParser, EmptyInputKeepsTheEarlierTreeAndError) {
  CExprEval eval;
  EXPECT_EQ(eval.Parse("1 +"), 1);
  EXPECT_EQ(eval.GetErrorText(), "syntax error");
  EXPECT_EQ(eval.Parse("   "), 1);
  EXPECT_EQ(eval.GetErrorText(), "syntax error");
  ASSERT_EQ(eval.Parse("a + 1"), 0);
  EXPECT_EQ(eval.GetErrorText(), "");
  EXPECT_EQ(eval.Parse(""), 1);
  EXPECT_EQ(DumpTree(eval.GetRoot()), "(+ a 1)");
  ASSERT_EQ(eval.Parse("b"), 0);  // a second parse replaces the tree
  EXPECT_EQ(DumpTree(eval.GetRoot()), "b");
  EXPECT_EQ(eval.Parse("!"), 1);  // nothing tokenized: the tree stays
  EXPECT_EQ(DumpTree(eval.GetRoot()), "b");
}

// The tokens before the bad character are still parsed. "a + 1" is complete, so its tree stays
// with an empty error although Parse returns 1; "a +" is incomplete, so the root becomes null.
TEST(ExprParser, TokenizerFailureAfterAcceptedTokensKeepsTheTree) {
  CExprEval eval;
  EXPECT_EQ(eval.Parse("a + 1 !"), 1);
  EXPECT_EQ(DumpTree(eval.GetRoot()), "(+ a 1)");
  EXPECT_EQ(eval.GetErrorText(), "");
  EXPECT_EQ(eval.Parse("a + 'open"), 1);
  EXPECT_EQ(eval.GetRoot(), nullptr);
  EXPECT_EQ(eval.GetErrorText(), "syntax error");
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Calls may nest 32 deep. The parser stack fills with symbols still waiting to be combined: 400
// open brackets fit, yet 240 levels of "1 * (" do not, as each leaves three symbols, 720 in all. A
// chain of 20000 additions passes because each sum is combined before the next plus is read.
TEST(ExprParser, NestingLimitsRefuseInsteadOfCrashing) {
  struct Case {
    std::string input;
    int rc;
    const char* error;  // prefix of the error text
  };
  const Case cases[] = {
      {Repeat("f(", 32) + "1" + Repeat(")", 32), 0, ""},
      {Repeat("f(", 33) + "1" + Repeat(")", 33), 1, "syntax error: 1"},
      // one index mode in the lexer: an inner "]" ends it, so nested indexes never parse
      {Repeat("a[", 40) + "1" + Repeat("]", 40), 1, "syntax error"},
      {Repeat("(", 400) + "1" + Repeat(")", 400), 0, ""},
      {Repeat("(", 600) + "1" + Repeat(")", 600), 1, "yacc stack overflow: ("},
      {Repeat("(", 100000), 1, "yacc stack overflow: ("},
      {Repeat("- ", 100000) + "1", 1, "yacc stack overflow: -"},
      {Repeat("not ", 100000) + "1", 1, "yacc stack overflow: not"},
      {"f(" + Repeat("1,", 300) + "1)", 1, "yacc stack overflow: ,"},
      {"1" + Repeat(" + 1", 20000), 0, ""},
      {Repeat("1 * (", 240) + "1" + Repeat(")", 240), 1, "yacc stack overflow"},
  };
  for (const auto& c : cases) {
    // Some inputs run to hundreds of thousands of characters, so the trace shows just the start.
    SCOPED_TRACE(c.input.substr(0, 40));
    CExprEval eval;
    EXPECT_EQ(eval.Parse(c.input), c.rc);
    EXPECT_EQ(eval.GetErrorText().substr(0, std::string(c.error).size()), c.error);
    EXPECT_LE(eval.GetErrorText().size(), 127u);
  }
}

// Arguments are held last first, so of 40 written, index 0 is 40 and index 31 is 9; 1 to 8 are
// dropped without an error.
TEST(ExprParser, ArgumentListsKeepTheLast32Written) {
  std::string text = "f(";
  for (int i = 1; i <= 40; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  text += ")";
  CExprEval eval;
  ASSERT_EQ(eval.Parse(text), 0);
  auto* call = dynamic_cast<const CExprFnCall*>(eval.GetRoot());
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->GetArgumentCount(), 32);
  EXPECT_EQ(DumpTree(call->GetArgument(0)), "40");
  EXPECT_EQ(DumpTree(call->GetArgument(31)), "9");
}

// The prefix "syntax error: " takes 14 characters, which leaves 113 of the 300 x's.
TEST(ExprParser, ErrorTextIsCutTo127Characters) {
  CExprEval eval;
  std::string longName(300, 'x');
  EXPECT_EQ(eval.Parse("1 + + " + longName), 1);
  EXPECT_EQ(eval.GetErrorText(), ("syntax error: " + longName).substr(0, 127));
}

}  // namespace
