// The evaluation tree of a parsed Tallvex expression. Every node owns its children.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "macros/expr_context.h"
#include "macros/expr_variant.h"

// Operator numbers of CExprNode.
enum ExprOperator : int {
  OP_AND = 1,
  OP_OR = 2,
  OP_NOT = 3,
  OP_EQ = 4,
  OP_NE = 5,
  OP_LT = 6,
  OP_LE = 7,
  OP_GT = 8,
  OP_GE = 9,
  OP_ADD = 256,
  OP_SUB = 257,
  OP_MUL = 258,
  OP_DIV = 259,
  OP_MOD = 260,
  OP_CONCAT = 512,
};

class CExprObject {
public:
  virtual ~CExprObject() = default;
  // pathText: other than 0 and 2, an indexed reference gives its path as text instead of its value.
  // strict: a reference that finds no segment, and if() with an unmet condition, fail.
  virtual int Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const = 0;
};

class CExprNode : public CExprObject {
public:
  CExprNode(int op, std::unique_ptr<CExprObject> left, std::unique_ptr<CExprObject> right)
      : m_left(std::move(left)), m_right(std::move(right)), m_operator(op) {}
  ~CExprNode() override;
  int Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const override;
  const CExprObject* Left() const { return m_left.get(); }
  const CExprObject* Right() const { return m_right.get(); }
  int Operator() const { return m_operator; }

private:
  std::unique_ptr<CExprObject> m_left, m_right;
  int m_operator;
};

// A value reference: a segment, element, component or sub-component named by its text.
class CExprValue : public CExprObject {
public:
  explicit CExprValue(std::string name) : m_name(std::move(name)) {}
  int Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const override;
  const std::string& Name() const { return m_name; }

private:
  std::string m_name;
};

class CExprConst : public CExprObject {
public:
  CExprConst(std::string text, int kind) : m_text(std::move(text)), m_kind(kind) {}
  int Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const override;
  const std::string& Text() const { return m_text; }
  int Kind() const { return m_kind; }

private:
  std::string m_text;
  int m_kind;
};

// Shared by calls and indexed references: a name and up to 32 argument nodes, held in the reverse
// of their written order (the last written first); appending to a full list drops the node.
class CExprArgList : public CExprObject {
public:
  static constexpr std::size_t kMaxArguments = 32;
  explicit CExprArgList(std::string name) : m_name(std::move(name)) {}
  void AddArgument(std::unique_ptr<CExprObject> arg);
  const std::string& Name() const { return m_name; }
  int GetArgumentCount() const { return static_cast<int>(m_args.size()); }
  const CExprObject* GetArgument(int i) const { return m_args[std::size_t(i)].get(); }

protected:
  std::string m_name;
  std::vector<std::unique_ptr<CExprObject>> m_args;
};

// count(x), sum(x), if(condition, value).
class CExprFnCall : public CExprArgList {
public:
  using CExprArgList::CExprArgList;
  int Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const override;

private:
  int EvaluateCount(CExprVariant& result, const EXPR_CONTEXT& ctx, int pathText) const;
  int EvaluateSum(CExprVariant& result, const EXPR_CONTEXT& ctx, int pathText) const;
  int EvaluateIf(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const;
};

// name[i, j, ...]: names the reference built from the name and the indexes (PO1[2] is PO102).
class CExprArrayCall : public CExprArgList {
public:
  using CExprArgList::CExprArgList;
  int Evaluate(CExprVariant& result, EXPR_CONTEXT& ctx, int pathText, int strict) const override;
};
