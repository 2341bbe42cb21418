#include "macros/expr_eval.h"

#include "macros/tallvex_texts.h"

namespace {

// Binding level of an infix operator (0: not infix); higher binds tighter.
int InfixLevel(int token) {
  switch (token) {
    case TOK_OR: return 1;
    case TOK_AND: return 2;
    case TOK_EQ: case TOK_NE: case TOK_LT: case TOK_LE: case TOK_GT: case TOK_GE: return 4;
    case TOK_PLUS: case TOK_MINUS: return 5;
    case TOK_MUL: case TOK_DIV: case TOK_MOD: return 6;
    case TOK_CONCAT: return 7;
    default: return 0;
  }
}

int InfixOperator(int token) {
  switch (token) {
    case TOK_OR: return OP_OR;
    case TOK_AND: return OP_AND;
    case TOK_EQ: return OP_EQ;
    case TOK_NE: return OP_NE;
    case TOK_LT: return OP_LT;
    case TOK_LE: return OP_LE;
    case TOK_GT: return OP_GT;
    case TOK_GE: return OP_GE;
    case TOK_PLUS: return OP_ADD;
    case TOK_MINUS: return OP_SUB;
    case TOK_MUL: return OP_MUL;
    case TOK_DIV: return OP_DIV;
    case TOK_MOD: return OP_MOD;
    default: return OP_CONCAT;
  }
}

constexpr int kNotOperandLevel = 4;    // "not" takes comparisons and tighter
constexpr int kMinusOperandLevel = 6;  // prefix "-" takes "*", "/", "mod", "&"

}  // namespace

// Precedence-climbing parser over the evaluator's tokens. It reads a token only where an LR parser
// of the grammar needs one to decide, so an error is found at the same token and the error text
// names the same neighbour. 'm_held' counts the parser states an LR parser would hold; input that
// would need more than kMaxParserStack is refused, which also bounds the recursion here.
class CExprParser {
public:
  explicit CExprParser(CExprEval& eval) : m_eval(eval) {}

  bool Run() {
    auto tree = ParseExpression(1);
    if (!tree) return false;
    if (Peek() != TOK_END) return Fail(tallvex_text::kSyntaxError);
    m_eval.m_root = std::move(tree);
    return true;
  }

private:
  using Node = std::unique_ptr<CExprObject>;

  int Peek() {
    if (m_token < 0) {
      m_token = m_eval.NextToken(m_value);
      if (m_token < 0) m_token = TOK_END;
    }
    return m_token;
  }

  // Shifts the current token; the state it needs is checked like any other.
  bool Shift() {
    m_token = -1;
    if (m_held >= CExprEval::kMaxParserStack) return Fail(tallvex_text::kStackOverflow);
    return true;
  }

  bool Hold(int n) {
    if (m_held + n > CExprEval::kMaxParserStack) return Fail(tallvex_text::kStackOverflow);
    m_held += n;
    return true;
  }

  bool Fail(const char* message) {
    if (!m_failed) m_eval.SetError(message);
    m_failed = true;
    return false;
  }

  Node ParseExpression(int minLevel) {
    Node left = ParseOperand();
    while (left) {
      int token = Peek();
      int level = InfixLevel(token);
      if (level == 0 || level < minLevel) return left;
      if (!Shift() || !Hold(2)) return nullptr;  // the left operand and the operator
      Node right = ParseExpression(level + 1);
      m_held -= 2;
      if (!right) return nullptr;
      left = std::make_unique<CExprNode>(InfixOperator(token), std::move(left), std::move(right));
    }
    return left;
  }

  Node ParsePrefix(int op, int operandLevel) {
    if (!Shift() || !Hold(1)) return nullptr;
    Node operand = ParseExpression(operandLevel);
    m_held -= 1;
    if (!operand) return nullptr;
    if (op == OP_NOT) return std::make_unique<CExprNode>(OP_NOT, std::move(operand), nullptr);
    return std::make_unique<CExprNode>(OP_SUB, nullptr, std::move(operand));
  }

  Node ParseOperand() {
    switch (Peek()) {
      case TOK_CONST: {
        const LEX_TOKEN* value = m_value;
        if (!Shift()) return nullptr;
        return std::make_unique<CExprConst>(value->text, value->kind);
      }
      case TOK_NAME: {
        std::string name = m_value->text;
        if (!Shift() || !Hold(1)) return nullptr;
        int next = Peek();
        m_held -= 1;
        if (next == TOK_LPAREN) return ParseList(std::make_unique<CExprFnCall>(name), TOK_RPAREN, m_eval.m_callDepth);
        if (next == TOK_LBRACKET)
          return ParseList(std::make_unique<CExprArrayCall>(name), TOK_RBRACKET, m_eval.m_indexDepth);
        return std::make_unique<CExprValue>(std::move(name));
      }
      case TOK_LPAREN: {
        if (!Shift() || !Hold(1)) return nullptr;
        Node inner = ParseExpression(1);
        m_held -= 1;
        if (!inner) return nullptr;
        if (Peek() != TOK_RPAREN) {
          Fail(tallvex_text::kSyntaxError);
          return nullptr;
        }
        if (!Shift()) return nullptr;
        return inner;
      }
      case TOK_NOT: return ParsePrefix(OP_NOT, kNotOperandLevel);
      case TOK_MINUS: return ParsePrefix(OP_SUB, kMinusOperandLevel);
      default: Fail(tallvex_text::kSyntaxError); return nullptr;
    }
  }

  // The argument list of a call or the index list of an indexed reference, after its name; the
  // opening "(" or "[" is the current token. A trailing comma is allowed, an empty item is not.
  template <class T>
  Node ParseList(std::unique_ptr<T> list, int closing, int& depth) {
    if (depth >= CExprEval::kMaxNesting) {
      Fail(tallvex_text::kSyntaxError);
      return nullptr;
    }
    if (!Shift() || !Hold(1)) return nullptr;
    ++depth;
    int held = 1;
    std::vector<Node> written;
    bool ok = true;
    if (Peek() != closing) {
      for (;;) {
        Node item = ParseExpression(1);
        if (!item) {
          ok = false;
          break;
        }
        written.push_back(std::move(item));
        if (Peek() != TOK_COMMA) break;
        if (!Shift() || !Hold(2)) {
          ok = false;
          break;
        }
        held += 2;
        if (Peek() == closing) break;
      }
    }
    if (ok && Peek() != closing) ok = Fail(tallvex_text::kSyntaxError);
    if (ok) ok = Shift();
    m_held -= held;
    --depth;
    if (!ok) return nullptr;
    // The list is right-recursive: its items are appended last written first.
    for (auto it = written.rbegin(); it != written.rend(); ++it) list->AddArgument(std::move(*it));
    return list;
  }

  CExprEval& m_eval;
  int m_token = -1;  // the lookahead token, -1 when none is read
  const LEX_TOKEN* m_value = nullptr;
  int m_held = 1;    // the start state
  bool m_failed = false;
};

CExprEval::CExprEval() = default;
CExprEval::~CExprEval() = default;

int CExprEval::Tokenize(std::string_view text) { return TokenizeExpression(text, m_tokens) ? 1 : 0; }

int CExprEval::NextToken(const LEX_TOKEN*& value) {
  if (m_readPos >= static_cast<int>(m_tokens.size())) return TOK_END;
  value = &m_tokens[std::size_t(m_readPos++)];
  return value->token;
}

void CExprEval::SetError(const char* message) {
  std::string text = message;
  if (m_readPos < static_cast<int>(m_tokens.size())) text += ": " + m_tokens[std::size_t(m_readPos)].text;
  if (text.size() > 127) text.resize(127);
  m_error = std::move(text);
}

int CExprEval::Parse(std::string_view text) {
  int tokenized = Tokenize(text);
  m_readPos = 0;
  m_callDepth = 0;
  m_indexDepth = 0;
  if (m_tokens.empty()) return 1;
  m_root.reset();
  m_error.clear();
  bool accepted = CExprParser(*this).Run();
  return accepted && tokenized ? 0 : 1;
}

int CExprEval::Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const {
  if (!m_root) return kExprFail;
  CExprRun ownRun;
  const bool borrowed = ctx.run == nullptr;
  if (borrowed) ctx.run = &ownRun;
  int rc = m_root->Evaluate(result, ctx, pathText, strict);
  // count() absorbs its argument's failures and if() turns them into its own: a spent budget
  // still ends the whole evaluation.
  if (ctx.run->Exceeded()) {
    result.Clear();
    rc = kExprTooComplex;
  }
  if (borrowed) ctx.run = nullptr;
  return rc;
}
