// The parsed form of a script: expression and statement nodes that execute themselves
// against a Runtime. Names are bound to slots when the code is added, so running the
// code looks nothing up by name.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/script/script_object.h"
#include "render/script/variant.h"

namespace tarn::script {

struct Runtime;
struct Procedure;
class Expr;

using ArgValues = std::vector<Variant>;
using BuiltinFn = Variant (*)(Runtime&, ArgValues&);

struct Builtin {
  const char* name;
  int minArgs;
  int maxArgs;
  BuiltinFn fn;
};

// Looks up a built-in function or constant by lower-case name (null when none).
const Builtin* FindBuiltin(const std::string& lower);
bool FindIntrinsicConstant(const std::string& lower, Variant& out);

enum class BindKind : std::uint8_t {
  Unresolved,
  Local,       // slot in the procedure's frame
  Global,      // slot in the global storage
  Const,       // `value`
  Procedure,   // a Sub or Function of the script
  Builtin,
  Dynamic,     // a named item when one has this name, else an undeclared variable in `slot`
  FuncResult,  // the function's own name inside its body: its result slot
};

struct Binding {
  std::string name;
  BindKind kind = BindKind::Unresolved;
  bool global = false;  // Dynamic: `slot` is a global slot
  bool hard = false;    // a constant: compares as a literal
  int slot = -1;
  Variant value;
  Procedure* proc = nullptr;
  const Builtin* builtin = nullptr;
  std::shared_ptr<IScriptObject> item;  // Dynamic: the named item
};

using Scope = std::unordered_map<std::string, std::unique_ptr<Binding>>;

enum class Flow : std::uint8_t { Normal, ExitDo, ExitFor, ExitProc };

class Stmt {
 public:
  explicit Stmt(int l) : line(l) {}
  virtual ~Stmt() = default;
  virtual Flow Exec(Runtime& rt) const = 0;
  int line;
};

using Block = std::vector<std::unique_ptr<Stmt>>;
using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

struct Procedure {
  std::string name;
  int text = 0;
  bool isFunction = false;
  int line = 0;
  int paramCount = 0;
  std::vector<bool> byVal;
  int slotCount = 0;
  int resultSlot = -1;
  Scope scope;
  Block body;
};

class Expr {
 public:
  virtual ~Expr() = default;
  virtual Variant Eval(Runtime& rt) const = 0;
  // The variable this expression names, for ByRef passing and assignment; null when
  // it names none.
  virtual Variant* Ref(Runtime&) const { return nullptr; }
  // Assignment to the expression (`Set` when isSet).
  virtual void Assign(Runtime& rt, Variant value, bool isSet) const;
  // Used as a statement: a call whose result is dropped.
  virtual void Invoke(Runtime& rt) const { Eval(rt); }
  virtual bool IsLiteral() const { return false; }
  // The name reported in errors ("" when none).
  virtual std::string Describe() const { return {}; }
};

class LiteralExpr : public Expr {
 public:
  explicit LiteralExpr(Variant v) : value(std::move(v)) {}
  Variant Eval(Runtime&) const override { return value; }
  bool IsLiteral() const override { return true; }
  Variant value;
};

class NameExpr : public Expr {
 public:
  explicit NameExpr(Binding* b) : bind(b) {}
  Variant Eval(Runtime& rt) const override;
  Variant* Ref(Runtime& rt) const override;
  void Assign(Runtime& rt, Variant value, bool isSet) const override;
  void Invoke(Runtime& rt) const override;
  bool IsLiteral() const override { return bind->kind == BindKind::Const && bind->hard; }
  std::string Describe() const override { return bind->name; }
  Binding* bind;
};

// name(args): a procedure or built-in call, an array element or an object's default member.
class CallExpr : public Expr {
 public:
  CallExpr(Binding* b, ExprList a) : bind(b), args(std::move(a)) {}
  Variant Eval(Runtime& rt) const override;
  void Assign(Runtime& rt, Variant value, bool isSet) const override;
  void Invoke(Runtime& rt) const override;
  std::string Describe() const override { return bind->name; }
  Binding* bind;
  ExprList args;
};

// obj.name or obj.name(args); `object` null means the innermost With object.
class MemberExpr : public Expr {
 public:
  MemberExpr(ExprPtr o, std::string n) : object(std::move(o)), name(std::move(n)) {}
  Variant Eval(Runtime& rt) const override;
  void Assign(Runtime& rt, Variant value, bool isSet) const override;
  void Invoke(Runtime& rt) const override;
  std::string Describe() const override;
  ExprPtr object;
  std::string name;
  ExprList args;
  bool hasArgs = false;
};

// value(args) for any other value: array element or default member.
class IndexExpr : public Expr {
 public:
  IndexExpr(ExprPtr b, ExprList a) : base(std::move(b)), args(std::move(a)) {}
  Variant Eval(Runtime& rt) const override;
  void Assign(Runtime& rt, Variant value, bool isSet) const override;
  ExprPtr base;
  ExprList args;
};

class ParenExpr : public Expr {
 public:
  explicit ParenExpr(ExprPtr e) : inner(std::move(e)) {}
  Variant Eval(Runtime& rt) const override { return inner->Eval(rt); }
  bool IsLiteral() const override { return inner->IsLiteral(); }
  ExprPtr inner;
};

class BinaryExpr : public Expr {
 public:
  BinaryExpr(BinOp o, ExprPtr l, ExprPtr r)
      : op(o), left(std::move(l)), right(std::move(r)), leftLit(left->IsLiteral()), rightLit(right->IsLiteral()),
        rightSimple(dynamic_cast<const LiteralExpr*>(right.get()) || dynamic_cast<const NameExpr*>(right.get())) {}
  Variant Eval(Runtime& rt) const override;
  bool IsLiteral() const override { return false; }
  BinOp op;
  ExprPtr left, right;
  bool leftLit, rightLit;
  bool rightSimple;  // the right operand runs no code, so the left one may be read in place
};

class UnaryExpr : public Expr {
 public:
  UnaryExpr(bool n, ExprPtr e) : isNot(n), operand(std::move(e)) {}
  Variant Eval(Runtime& rt) const override;
  bool IsLiteral() const override { return !isNot && operand->IsLiteral(); }
  bool isNot;
  ExprPtr operand;
};

// ---------------------------------------------------------------- statements

class AssignStmt : public Stmt {
 public:
  AssignStmt(int l, ExprPtr t, ExprPtr v, bool s) : Stmt(l), target(std::move(t)), value(std::move(v)), isSet(s) {}
  Flow Exec(Runtime& rt) const override;
  ExprPtr target, value;
  bool isSet;
};

class CallStmt : public Stmt {
 public:
  CallStmt(int l, ExprPtr c) : Stmt(l), call(std::move(c)) {}
  Flow Exec(Runtime& rt) const override;
  ExprPtr call;
};

class IfStmt : public Stmt {
 public:
  using Stmt::Stmt;
  Flow Exec(Runtime& rt) const override;
  std::vector<std::pair<ExprPtr, Block>> branches;
  Block otherwise;
};

class SelectStmt : public Stmt {
 public:
  using Stmt::Stmt;
  Flow Exec(Runtime& rt) const override;
  struct Case {
    ExprList values;
    Block body;
  };
  ExprPtr subject;
  std::vector<Case> cases;
  Block otherwise;
  bool hasElse = false;
};

class ForStmt : public Stmt {
 public:
  using Stmt::Stmt;
  Flow Exec(Runtime& rt) const override;
  ExprPtr var, from, to, step;
  Block body;
};

class ForEachStmt : public Stmt {
 public:
  using Stmt::Stmt;
  Flow Exec(Runtime& rt) const override;
  ExprPtr var, collection;
  Block body;
};

class DoStmt : public Stmt {
 public:
  using Stmt::Stmt;
  Flow Exec(Runtime& rt) const override;
  enum class Test : std::uint8_t { None, Before, After };
  Test test = Test::None;
  bool until = false;
  ExprPtr cond;
  Block body;
};

class ExitStmt : public Stmt {
 public:
  ExitStmt(int l, Flow f) : Stmt(l), flow(f) {}
  Flow Exec(Runtime&) const override { return flow; }
  Flow flow;
};

class WithStmt : public Stmt {
 public:
  using Stmt::Stmt;
  Flow Exec(Runtime& rt) const override;
  ExprPtr slot;  // hidden variable holding the object
  ExprPtr object;
  Block body;
};

class OnErrorStmt : public Stmt {
 public:
  OnErrorStmt(int l, bool r) : Stmt(l), resumeNext(r) {}
  Flow Exec(Runtime& rt) const override;
  bool resumeNext;
};

// Dim name(bounds) and ReDim [Preserve] name(bounds).
class DimArrayStmt : public Stmt {
 public:
  using Stmt::Stmt;
  Flow Exec(Runtime& rt) const override;
  ExprPtr var;
  ExprList bounds;
  bool redim = false;
  bool preserve = false;
};

// ---------------------------------------------------------------- runtime

struct Frame {
  Variant** refs = nullptr;  // slot -> variable (own storage, or the caller's for ByRef)
  bool resumeNext = false;
};

class ErrObject;

struct Runtime {
  std::deque<Variant> globals;
  Frame* frame = nullptr;
  bool optionExplicit = false;
  int depth = 0;
  std::shared_ptr<ErrObject> err;
  int text = 0;  // the added text whose code runs now
};

// Runs a block; errors caught by On Error Resume Next set Err and continue.
Flow ExecBlock(Runtime& rt, const Block& block);
// Calls a script procedure with evaluated arguments (ByRef ones pointing at variables).
Variant CallProcedure(Runtime& rt, const Procedure& proc, std::vector<Variant*>& refArgs, ArgValues& values);
// Sets Err from a caught error.
void RecordError(Runtime& rt, const ScriptError& e);
// Assignment of a value to a variable: arrays are copied, Set checks for an object and
// Let takes an object's default value.
void StoreValue(Variant& dst, Variant value, bool isSet);

}  // namespace tarn::script
