// Helpers shared by the expression tests: a tree printer and a value printer.
#pragma once

#include <string>

#include "macros/expr_nodes.h"

// "(op left right)" with "_" for a missing operand; calls and indexed references list their
// arguments in the order they are held (the last written first).
inline std::string DumpTree(const CExprObject* node) {
  if (!node) return "_";
  if (auto* n = dynamic_cast<const CExprNode*>(node)) {
    const char* op = "?";
    switch (n->Operator()) {
      case OP_AND: op = "and"; break;
      case OP_OR: op = "or"; break;
      case OP_NOT: op = "not"; break;
      case OP_EQ: op = "="; break;
      case OP_NE: op = "<>"; break;
      case OP_LT: op = "<"; break;
      case OP_LE: op = "<="; break;
      case OP_GT: op = ">"; break;
      case OP_GE: op = ">="; break;
      case OP_ADD: op = "+"; break;
      case OP_SUB: op = "-"; break;
      case OP_MUL: op = "*"; break;
      case OP_DIV: op = "/"; break;
      case OP_MOD: op = "mod"; break;
      case OP_CONCAT: op = "&"; break;
    }
    return std::string("(") + op + " " + DumpTree(n->Left()) + " " + DumpTree(n->Right()) + ")";
  }
  if (auto* v = dynamic_cast<const CExprValue*>(node)) return v->Name();
  if (auto* c = dynamic_cast<const CExprConst*>(node)) return c->Kind() == 1 ? "'" + c->Text() + "'" : c->Text();
  if (auto* a = dynamic_cast<const CExprArgList*>(node)) {
    bool call = dynamic_cast<const CExprFnCall*>(node) != nullptr;
    std::string out = a->Name() + (call ? "(" : "[");
    for (int i = 0; i < a->GetArgumentCount(); ++i) out += (i ? "," : "") + DumpTree(a->GetArgument(i));
    return out + (call ? ")" : "]");
  }
  return "?";
}

// "I:3", "R:3.5", "T:AB", "B:1", "E:".
inline std::string DumpValue(const CExprVariant& v) {
  switch (v.Type()) {
    case ExprType::Empty: return "E:";
    case ExprType::Integer: return "I:" + std::to_string(v.Integer());
    case ExprType::Real: return "R:" + FormatReal(v.Real());
    case ExprType::Text: return "T:" + v.Text();
    case ExprType::Boolean: return std::string("B:") + (v.Boolean() ? "1" : "0");
    case ExprType::Decimal: return "D:" + v.Decimal().ToText();
  }
  return "?";
}
