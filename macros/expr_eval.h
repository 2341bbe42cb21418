// CExprEval: parses one Tallvex expression into an evaluation tree and evaluates it against a
// transaction. Each evaluator keeps its own parser state, so evaluators on different threads
// need no lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "macros/expr_lexer.h"
#include "macros/expr_nodes.h"

class CExprEval {
public:
  // Parser limits: nested calls and nested indexed references, and parser states (each open
  // parenthesis, pending operator or argument holds one or two). Deeper input is refused.
  static constexpr int kMaxNesting = 32;
  static constexpr int kMaxParserStack = 500;

  CExprEval();
  ~CExprEval();
  CExprEval(const CExprEval&) = delete;
  CExprEval& operator=(const CExprEval&) = delete;

  // 0 when the text was parsed into a tree, 1 when it was not (GetErrorText tells why).
  int Parse(std::string_view text);
  std::string GetErrorText() const { return m_error; }
  // 0 or a negative code; an evaluator without a tree fails without touching the result. The
  // evaluation takes its steps from the context's run (a run of the default budget when the
  // context has none) and ends with kExprTooComplex when they are spent.
  int Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const;

  const CExprObject* GetRoot() const { return m_root.get(); }

private:
  friend class CExprParser;
  int Tokenize(std::string_view text);
  // The parser's token source: 0 at the end, else the token's number (its record in 'value').
  int NextToken(const LEX_TOKEN*& value);
  void SetError(const char* message);

  std::vector<LEX_TOKEN> m_tokens;
  int m_readPos = 0;
  int m_callDepth = 0;
  int m_indexDepth = 0;
  std::unique_ptr<CExprObject> m_root;
  std::string m_error;
};
