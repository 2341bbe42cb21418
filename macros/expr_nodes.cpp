#include "macros/expr_nodes.h"

#include "macros/expr_lexer.h"

#include <cmath>

namespace {

// Real differences below this count as equal in comparisons.
constexpr double kRealTolerance = 0.00000000001;

enum class Truth { True, False, Unknown };

// The truth of a text: a number is true when not 0; yes/true/t/y and no/false/f/n by name.
Truth TextTruth(const std::string& text) {
  double v;
  if (ParseRealText(text, v)) return v != 0 ? Truth::True : Truth::False;
  for (const char* t : {"yes", "true", "t", "y"})
    if (EqualsNoCase(text, t)) return Truth::True;
  for (const char* f : {"no", "false", "f", "n"})
    if (EqualsNoCase(text, f)) return Truth::False;
  return Truth::Unknown;
}

// Truth for "and", "or" and "not": other texts and other kinds have none.
Truth LogicalTruth(const CExprVariant& v) {
  switch (v.Type()) {
    case ExprType::Boolean: return v.Boolean() ? Truth::True : Truth::False;
    case ExprType::Integer: return v.Integer() != 0 ? Truth::True : Truth::False;
    case ExprType::Real: return v.Real() != 0 ? Truth::True : Truth::False;
    case ExprType::Decimal: return v.Decimal().IsZero() ? Truth::False : Truth::True;
    case ExprType::Text: return TextTruth(v.Text());
    case ExprType::Empty: return Truth::Unknown;
  }
  return Truth::Unknown;
}

// Truth for if(): the empty text is false, any other text true; other kinds false.
bool ConditionTruth(const CExprVariant& v) {
  if (v.Type() == ExprType::Text) {
    if (v.Text().empty()) return false;
    return TextTruth(v.Text()) != Truth::False;
  }
  Truth t = LogicalTruth(v);
  return t == Truth::True;
}

// Brings both sides of a comparison to one kind; false when a conversion fails.
bool NormalizeForRelationalOp(CExprVariant& l, CExprVariant& r) {
  if (l.Type() == ExprType::Boolean || r.Type() == ExprType::Boolean)
    return l.ChangeType(ExprType::Boolean) && r.ChangeType(ExprType::Boolean);
  if (l.Type() == ExprType::Integer && r.Type() == ExprType::Real) l.ChangeType(ExprType::Real);
  if (l.Type() == ExprType::Real && r.Type() == ExprType::Integer) r.ChangeType(ExprType::Real);
  if (l.Type() != r.Type()) return l.ChangeType(ExprType::Text) && r.ChangeType(ExprType::Text);
  return true;
}

// -1, 0 or 1; values of the same kind.
int CompareValues(const CExprVariant& l, const CExprVariant& r) {
  switch (l.Type()) {
    case ExprType::Integer: return l.Integer() < r.Integer() ? -1 : l.Integer() > r.Integer();
    case ExprType::Real: {
      double d = l.Real() - r.Real();
      if (d > -kRealTolerance && d < kRealTolerance) return 0;
      return d < 0 ? -1 : 1;
    }
    case ExprType::Text: {
      int c = l.Text().compare(r.Text());  // ordinal, byte by byte, case-sensitive
      return c < 0 ? -1 : c > 0;
    }
    case ExprType::Boolean: return l.Boolean() == r.Boolean() ? 0 : (l.Boolean() ? 1 : -1);  // false < true
    default: return 0;
  }
}

int EvaluateRelational(int op, CExprVariant& l, CExprVariant& r, CExprVariant& result) {
  if (!NormalizeForRelationalOp(l, r)) return kExprFail;
  int c = CompareValues(l, r);
  bool v = false;
  switch (op) {
    case OP_EQ: v = c == 0; break;
    case OP_NE: v = c != 0; break;
    case OP_LT: v = c < 0; break;
    case OP_LE: v = c <= 0; break;
    case OP_GT: v = c > 0; break;
    case OP_GE: v = c >= 0; break;
    default: break;
  }
  result = CExprVariant::MakeBoolean(v);
  return kExprOk;
}

int EvaluateConcat(const CExprVariant& l, const CExprVariant& r, CExprVariant& result) {
  std::string a, b;
  if (!l.ToText(a) || !r.ToText(b)) {
    result.Clear();
    return kExprFail;
  }
  result = CExprVariant::MakeText(a + b);
  return kExprOk;
}

int EvaluateArithmetic(int op, const CExprVariant& l, const CExprVariant& r, CExprVariant& result) {
  if (op == OP_ADD && l.Type() == ExprType::Text && r.Type() == ExprType::Text)
    return EvaluateConcat(l, r, result);
  const bool integerResult = l.Type() == ExprType::Integer && r.Type() == ExprType::Integer && op != OP_DIV;
  CDecimal a, b, d;
  if (!l.ToDecimal(a) || !r.ToDecimal(b)) return kExprFail;
  double value = 0;
  DecimalStatus st = DecimalStatus::Ok;
  switch (op) {
    case OP_ADD: st = CDecimal::Add(a, b, d); break;
    case OP_SUB: st = CDecimal::Sub(a, b, d); break;
    case OP_MUL: st = CDecimal::Mul(a, b, d); break;
    case OP_DIV: st = CDecimal::Div(a, b, d); break;
    case OP_MOD: {
      double divisor = b.ToDouble();
      if (divisor == 0) return kExprFail;  // no remainder of a division by zero
      value = std::fmod(a.ToDouble(), divisor);
      break;
    }
    default: return kExprFail;
  }
  if (st != DecimalStatus::Ok) return kExprFail;  // overflow or division by zero
  if (op != OP_MOD) value = d.ToDouble();
  result = CExprVariant::MakeReal(value);
  if (integerResult) result.ChangeType(ExprType::Integer);  // stays real when out of range
  return kExprOk;
}

int EvaluateLogical(int op, const CExprVariant& l, const CExprVariant& r, CExprVariant& result) {
  Truth a = LogicalTruth(l);
  if (a == Truth::Unknown) return kExprFail;
  if (op == OP_NOT) {
    result = CExprVariant::MakeBoolean(a == Truth::False);
    return kExprOk;
  }
  Truth b = LogicalTruth(r);
  if (b == Truth::Unknown) return kExprFail;
  bool v = op == OP_AND ? (a == Truth::True && b == Truth::True) : (a == Truth::True || b == Truth::True);
  result = CExprVariant::MakeBoolean(v);
  return kExprOk;
}

// The integer value of an integer constant; text out of the 32-bit range reads as a real.
CExprVariant IntegerConstant(const std::string& text) {
  long long v = 0;
  bool negative = !text.empty() && text[0] == '-';
  for (std::size_t i = negative ? 1 : 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > 9999999999LL) break;
  }
  if (negative) v = -v;
  if (v < -2147483648LL || v > 2147483647LL) return CExprVariant::MakeReal(LeadingReal(text));
  return CExprVariant::MakeInteger(static_cast<std::int32_t>(v));
}

// Takes steps from the evaluation's budget (one for each node evaluated); false once it is spent.
bool TakeStep(EXPR_CONTEXT& ctx, long long steps) { return !ctx.run || ctx.run->Charge(steps); }

int EvaluateOperator(int op, CExprVariant& l, CExprVariant& r, CExprVariant& result) {
  switch (op) {
    case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE:
      return EvaluateRelational(op, l, r, result);
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD:
      return EvaluateArithmetic(op, l, r, result);
    case OP_AND: case OP_OR: case OP_NOT:
      return EvaluateLogical(op, l, r, result);
    case OP_CONCAT:
      return EvaluateConcat(l, r, result);
    default:
      return kExprFail;
  }
}

}  // namespace

CExprNode::~CExprNode() {
  // A chain of operators ("a + b + c ...", any length) nests in its left operands: it is taken
  // apart node by node, so its end does not recurse once for each term.
  std::unique_ptr<CExprObject> next = std::move(m_left);
  while (auto* node = dynamic_cast<CExprNode*>(next.get())) {
    std::unique_ptr<CExprObject> left = std::move(node->m_left);
    next = std::move(left);
  }
}

int CExprNode::Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const {
  // The chain of operators down the left operands is walked in a loop, not by recursion: a
  // chain of any length (the parser lets "1+1+..." run on) takes no stack of its own. Each node
  // takes its step before its left operand is evaluated, as the recursion did; the right
  // operands are bounded by the parser's depth.
  std::vector<const CExprNode*> chain;
  const CExprObject* bottom = this;
  for (const CExprNode* node; (node = dynamic_cast<const CExprNode*>(bottom));) {
    if (!TakeStep(ctx, 1)) return kExprTooComplex;
    chain.push_back(node);
    bottom = node->m_left.get();
  }
  CExprVariant left;
  if (bottom) {
    const int rc = bottom->Evaluate(left, ctx, pathText, strict);
    if (rc != kExprOk) return rc;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const CExprNode& node = **it;
    CExprVariant right;
    if (node.m_right) {
      const int rc = node.m_right->Evaluate(right, ctx, 0, strict);
      if (rc != kExprOk) return rc;
    }
    const bool last = it + 1 == chain.rend();
    CExprVariant value;
    CExprVariant& out = last ? result : value;
    const int rc = EvaluateOperator(node.m_operator, left, right, out);
    // A joined text costs its length: texts that double at each step cannot fill the memory.
    if (out.Type() == ExprType::Text && !TakeStep(ctx, static_cast<long long>(out.Text().size())))
      return kExprTooComplex;
    if (rc != kExprOk || last) return rc;
    left = std::move(value);
  }
  return kExprOk;  // not reached: the chain holds this node
}

int CExprValue::Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int, int strict) const {
  if (!TakeStep(ctx, 1)) return kExprTooComplex;
  return ctx.ResolveValue(m_name, result, strict);
}

int CExprConst::Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int, int) const {
  if (!TakeStep(ctx, 1)) return kExprTooComplex;
  switch (m_kind) {
    case CONST_INTEGER: result = IntegerConstant(m_text); break;
    case CONST_REAL: result = CExprVariant::MakeReal(LeadingReal(m_text)); break;
    case CONST_BOOLEAN: result = CExprVariant::MakeBoolean(IntegerConstant(m_text).Integer() != 0); break;
    default: result = CExprVariant::MakeText(m_text); break;
  }
  return kExprOk;
}

void CExprArgList::AddArgument(std::unique_ptr<CExprObject> arg) {
  if (m_args.size() < kMaxArguments) m_args.push_back(std::move(arg));
}

int CExprFnCall::Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const {
  if (!TakeStep(ctx, 1)) return kExprTooComplex;
  if (m_name == "count" || m_name == "sum") {
    if (m_args.size() != 1) return kExprBadParamCount;
    // Both search from the first segment whatever the caller's position: computed once.
    if (ctx.run) {
      if (const CExprRun::Result* kept = ctx.run->FindResult(this, pathText)) {
        result = kept->value;
        return kept->code;
      }
    }
    const int rc = m_name == "count" ? EvaluateCount(result, ctx, pathText) : EvaluateSum(result, ctx, pathText);
    if (rc == kExprTooComplex) return rc;
    if (ctx.run) ctx.run->KeepResult(this, pathText, rc, result);
    return rc;
  }
  if (m_name == "if") {
    if (m_args.size() != 2) return kExprBadParamCount;
    return EvaluateIf(result, ctx, pathText, strict);
  }
  return kExprFail;
}

int CExprFnCall::EvaluateCount(CExprVariant& result, const EXPR_CONTEXT& outer, int pathText) const {
  EXPR_CONTEXT ctx(outer.txn, 0, outer.run);
  const int segments = ctx.txn ? ctx.txn->GetSegmentCount() : 0;
  // Every position is tried, also after a first failure: a condition that the first segment
  // does not meet must not end the count (count(if(N101 = 'ST', N1)) with a BT loop first).
  double tally = 0;
  do {
    CExprVariant value;
    const int rc = m_args[0]->Evaluate(value, ctx, pathText, 1);
    if (rc == kExprOk) ++tally;
    if (rc == kExprTooComplex || (ctx.run && ctx.run->Exceeded())) return kExprTooComplex;
    ++ctx.segIndex;
  } while (ctx.segIndex < segments);
  result = CExprVariant::MakeReal(tally);
  return kExprOk;
}

namespace {

// Adds one found value to a running sum: a text is appended; anything else is added as a real.
// A total or value that is no number (text that does not read as one) leaves the total as it is.
void Accumulate(CExprVariant& total, const CExprVariant& value) {
  if (value.Type() == ExprType::Text) {
    if (total.Type() == ExprType::Text) {
      total.AppendText(value.Text());
      return;
    }
    CExprVariant joined;
    if (EvaluateConcat(total, value, joined) == kExprOk) total = std::move(joined);
    return;
  }
  double a, b;
  if (total.ToReal(a) && value.ToReal(b)) total = CExprVariant::MakeReal(a + b);
}

}  // namespace

int CExprFnCall::EvaluateSum(CExprVariant& result, const EXPR_CONTEXT& outer, int pathText) const {
  EXPR_CONTEXT ctx(outer.txn, 0, outer.run);
  const int segments = ctx.txn ? ctx.txn->GetSegmentCount() : 0;
  CExprVariant total;
  int rc = m_args[0]->Evaluate(total, ctx, pathText, 0);
  ++ctx.segIndex;
  if (rc == kExprOk) {
    while (ctx.segIndex < segments) {
      CExprVariant next;
      const int nextRc = m_args[0]->Evaluate(next, ctx, pathText, 0);
      if (nextRc == kExprOk) {
        if (next.Type() == ExprType::Text && !TakeStep(ctx, static_cast<long long>(next.Text().size())))
          return kExprTooComplex;
        Accumulate(total, next);
      }
      if (nextRc == kExprTooComplex || (ctx.run && ctx.run->Exceeded())) return kExprTooComplex;
      ++ctx.segIndex;
    }
  }
  result = std::move(total);
  return rc;
}

int CExprFnCall::EvaluateIf(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const {
  // Arguments are held last written first: [0] the value, [1] the condition.
  CExprVariant condition;
  int rc = m_args[1]->Evaluate(condition, ctx, pathText, strict);
  if (rc != kExprOk || !ConditionTruth(condition)) {
    result.Clear();
    return strict ? kExprFail : rc;
  }
  CExprVariant value;
  rc = m_args[0]->Evaluate(value, ctx, pathText, strict);
  result = std::move(value);
  return rc;
}

int CExprArrayCall::Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const {
  if (!TakeStep(ctx, 1)) return kExprTooComplex;
  std::vector<CExprVariant> values(m_args.size());
  for (std::size_t i = 0; i < m_args.size(); ++i) {
    int rc = m_args[i]->Evaluate(values[i], ctx, 1, strict);
    if (rc != kExprOk) return rc;
  }
  std::string path = m_name;
  for (std::size_t k = 0; k < values.size(); ++k) {  // in written order
    CExprVariant& v = values[values.size() - 1 - k];
    v.ChangeType(ExprType::Integer);  // a value that cannot become one stays as it is
    if (v.Type() == ExprType::Integer) {
      if (v.Integer() < 10) path += '0';
      else if (v.Integer() > 99 && k == 1) path += '_';
      if (k >= 2) path += '_';
      path += std::to_string(v.Integer());
    } else if (v.Type() == ExprType::Text) {
      if (k >= 1) path += '_';
      path += v.Text();
    } else {
      return kExprFail;
    }
  }
  if (pathText != 0 && pathText != 2) {
    result = CExprVariant::MakeText(std::move(path));
    return kExprOk;
  }
  return ctx.ResolveValue(path, result, 1);
}
