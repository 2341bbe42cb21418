#include <gtest/gtest.h>

#include <random>

#include "macros/expr_eval.h"
#include "macros/tests/fake_txn.h"

namespace {

// Random texts from the language's own pieces and from arbitrary bytes: every one must tokenize,
// parse and evaluate to a result or a failure code, never to a crash (ASan and UBSan watch).
TEST(ExprRobustness, RandomTextsNeverCrash) {
  const char* pieces[] = {"(", ")", "[", "]", ",", "-", "+", "*", "/", "&", "=", "<>", "<", ">=", "not ", " and ",
                          " or ", " mod ", "count(", "sum(", "if(", "PO1", "PO102", "N101", "REF0102", "'x'",
                          "\"y\\\"\"", "1", "2.5", "1e3", ".", "true", "0", "99999999999", "-2147483648", " "};
  FakeTxn txn("ST*850*1~N1*ST*A~PO1*1*2*EA~PO1*2*x~REF*A:B^C*~SE*5*1~");
  txn.Type("PO1", 1, 0, -1, 'N');
  std::mt19937 rng(20261213);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    int n = int(rng() % 24);
    for (int i = 0; i < n; ++i) {
      if (rng() % 10 == 0) text += char(rng() % 256);
      else text += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    }
    SCOPED_TRACE(text);
    CExprEval eval;
    int rc = eval.Parse(text);
    EXPECT_TRUE(rc == 0 || rc == 1);
    EXPR_CONTEXT ctx(&txn, 0);
    CExprVariant result;
    int code = eval.Evaluate(result, ctx, int(rng() % 3), int(rng() % 2));
    EXPECT_TRUE(code == kExprOk || code == kExprFail || code == kExprBadParamCount);
  }
}

}  // namespace
