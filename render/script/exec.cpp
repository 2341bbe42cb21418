// Execution of the parsed statements and expressions.
#include <cmath>
#include <new>

#include "render/script/ast.h"
#include "render/script/err_object.h"

namespace tarn::script {

namespace {

// Script calls nest on the native stack through Eval and ExecBlock, so their depth is capped and
// endless recursion ends in a script error. CallProcedure refuses a further call while 200 are
// active.
constexpr int kMaxCallDepth = 200;

// Finds the storage behind a variable binding. Globals are indexed directly in rt.globals. The
// rest go through the pointer table of the current frame, which is what lets a by-reference
// parameter lead to the caller's variable.
Variant& Slot(Runtime& rt, const Binding& b) {
  switch (b.kind) {
    case BindKind::Global: return rt.globals[static_cast<std::size_t>(b.slot)];
    case BindKind::Dynamic:
      if (b.global) return rt.globals[static_cast<std::size_t>(b.slot)];
      return *rt.frame->refs[b.slot];
    default: return *rt.frame->refs[b.slot];
  }
}

// The variable of a binding, or null when the name is no variable. Undeclared names
// under Option Explicit raise "Variable is undefined".
Variant* VariableOf(Runtime& rt, const Binding& b) {
  switch (b.kind) {
    case BindKind::Local:
    case BindKind::Global:
    case BindKind::FuncResult: return &Slot(rt, b);
    case BindKind::Dynamic:
      // Tested before Option Explicit, because a named item needs no declaration.
      if (b.item) return nullptr;
      // Raised when the name is used, not when the text is parsed, so On Error Resume Next can
      // catch it.
      if (rt.optionExplicit) throw ScriptError(kErrUndefinedVariable, b.name);
      return &Slot(rt, b);
    case BindKind::Unresolved: throw ScriptError(kErrUndefinedVariable, b.name);
    default: return nullptr;
  }
}

void EvalArgs(Runtime& rt, const ExprList& args, ArgValues& out) {
  out.reserve(args.size());
  for (const auto& a : args) out.push_back(a->Eval(rt));
}

// Copies bounds and elements. Elements that are arrays themselves stay shared with the original
// until IndexAssign writes to one of them.
std::shared_ptr<ScriptArray> CloneArray(const ScriptArray& a) {
  auto copy = std::make_shared<ScriptArray>();
  copy->upper = a.upper;
  copy->data = a.data;
  return copy;
}

// A value about to live in a variable: an array that is shared becomes its own copy.
void Detach(Variant& v) {
  // A count of 1 means nobody else holds the array, as with one just built by a function, and the
  // copy is saved.
  if (v.type == VarType::Array && v.arr && v.arr.use_count() > 1) v.arr = CloneArray(*v.arr);
}

// The count is checked here, so f.fn can rely on getting between minArgs and maxArgs values.
Variant CallBuiltin(Runtime& rt, const Builtin& f, ArgValues& vals) {
  const int n = static_cast<int>(vals.size());
  if (n < f.minArgs || n > f.maxArgs) throw ScriptError(kErrWrongArguments, f.name);
  return f.fn(rt, vals);
}

// Each argument ends up in refs or in vals, at the index of its parameter. A by-reference
// parameter takes the variable's address when Ref gives one. When Ref gives null, as for a
// constant or a function name, the expression is evaluated and the procedure works on that value
// alone.
Variant CallWithExprs(Runtime& rt, const Procedure& p, const ExprList& args) {
  if (static_cast<int>(args.size()) != p.paramCount) throw ScriptError(kErrWrongArguments, p.name);
  std::vector<Variant*> refs(args.size(), nullptr);
  ArgValues vals(args.size());
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (!p.byVal[k]) {
      if (Variant* r = args[k]->Ref(rt)) {
        refs[k] = r;
        continue;
      }
    }
    vals[k] = args[k]->Eval(rt);
  }
  return CallProcedure(rt, p, refs, vals);
}

std::vector<std::int32_t> Subscripts(const ArgValues& vals) {
  std::vector<std::int32_t> idx;
  idx.reserve(vals.size());
  for (const Variant& v : vals) idx.push_back(ToLong(v));
  return idx;
}

Variant& ElementOf(Variant& arrayValue, const ArgValues& vals) {
  return arrayValue.arr->At(Subscripts(vals));
}

// Reads container(args): an array element or an object's default member.
Variant IndexValue(const Variant& container, ArgValues& vals, const std::string& name) {
  if (container.type == VarType::Array) return container.arr->At(Subscripts(vals));
  if (container.type == VarType::Object) {
    if (!container.obj) throw ScriptError(kErrObjectNotSet, name);
    Variant out;
    if (!container.obj->GetProperty("", vals, out)) throw ScriptError(kErrNoSuchMember, name);
    return out;
  }
  throw ScriptError(kErrTypeMismatch, name);
}

// Writes container(args) = value. An array with another holder is cloned before the write, so the
// other holder keeps its elements; container itself then points to the clone and must therefore be
// the real variable, not a copy of it.
void IndexAssign(Variant& container, ArgValues& vals, Variant value, bool isSet, const std::string& name) {
  if (container.type == VarType::Array) {
    if (container.arr.use_count() > 1) container.arr = CloneArray(*container.arr);
    StoreValue(ElementOf(container, vals), std::move(value), isSet);
    return;
  }
  if (container.type == VarType::Object) {
    if (!container.obj) throw ScriptError(kErrObjectNotSet, name);
    // Without Set, an object on the right is replaced by its value before the container sees it.
    if (!isSet) value = ValueOf(value);
    if (!container.obj->PutProperty("", vals, value)) throw ScriptError(kErrNoSuchMember, name);
    return;
  }
  throw ScriptError(kErrTypeMismatch, name);
}

// The returned pointer shares ownership, so the object outlives the call made on it even if the
// script releases its variable meanwhile. A value that is no object and an object variable that
// holds nothing raise different errors.
std::shared_ptr<IScriptObject> ObjectOf(Runtime& rt, const Expr& e) {
  Variant v = e.Eval(rt);
  if (v.type != VarType::Object) throw ScriptError(kErrObjectRequired, e.Describe());
  if (!v.obj) throw ScriptError(kErrObjectNotSet, e.Describe());
  return std::move(v.obj);
}

// An operand without copying a variable's value.
const Variant& Operand(Runtime& rt, const Expr& e, Variant& tmp) {
  // The result refers either to a variable or to tmp, so tmp must live as long as the result, and
  // the variable must not change while the result is in use.
  if (Variant* r = e.Ref(rt)) return *r;
  tmp = e.Eval(rt);
  return tmp;
}

}  // namespace

// The checks and conversions run before dst is touched, so a failed assignment leaves the old
// value in place. Detach comes after ValueOf because it must see the value that is really stored.
void StoreValue(Variant& dst, Variant value, bool isSet) {
  if (isSet) {
    if (value.type != VarType::Object) throw ScriptError(kErrObjectRequired);
  } else if (value.type == VarType::Object) {
    value = ValueOf(value);
  }
  Detach(value);
  dst = std::move(value);
}

void Expr::Assign(Runtime&, Variant, bool) const { throw ScriptError(kErrIllegalAssignment, Describe()); }

// ---------------------------------------------------------------- names

Variant NameExpr::Eval(Runtime& rt) const {
  // A bare name bound to a procedure or builtin is a call without arguments. A FuncResult binding
  // goes to the default case instead: it reads the result assigned so far and does not recurse.
  switch (bind->kind) {
    case BindKind::Const: return bind->value;
    case BindKind::Procedure: {
      std::vector<Variant*> refs;
      ArgValues vals;
      if (bind->proc->paramCount != 0) throw ScriptError(kErrWrongArguments, bind->name);
      return CallProcedure(rt, *bind->proc, refs, vals);
    }
    case BindKind::Builtin: {
      ArgValues vals;
      return CallBuiltin(rt, *bind->builtin, vals);
    }
    case BindKind::Dynamic:
      if (bind->item) return Variant::Object(bind->item);
      [[fallthrough]];
    default: return *VariableOf(rt, *bind);
  }
}

Variant* NameExpr::Ref(Runtime& rt) const { return VariableOf(rt, *bind); }

void NameExpr::Assign(Runtime& rt, Variant value, bool isSet) const {
  Variant* v = VariableOf(rt, *bind);
  if (!v) throw ScriptError(kErrIllegalAssignment, bind->name);
  StoreValue(*v, std::move(value), isSet);
}

void NameExpr::Invoke(Runtime& rt) const {
  // A named item used as a statement is called through its default method. Other names are
  // evaluated and the result is dropped.
  if (bind->kind == BindKind::Dynamic && bind->item) {
    ArgValues none;
    if (!bind->item->Call("", none)) throw ScriptError(kErrNoSuchMember, bind->name);
    return;
  }
  Eval(rt);
}

// ---------------------------------------------------------------- name(args)

Variant CallExpr::Eval(Runtime& rt) const {
  switch (bind->kind) {
    case BindKind::Procedure: return CallWithExprs(rt, *bind->proc, args);
    case BindKind::Builtin: {
      ArgValues vals;
      EvalArgs(rt, args, vals);
      return CallBuiltin(rt, *bind->builtin, vals);
    }
    // With arguments, a function's name inside its own body is a recursive call. With empty
    // brackets it falls through to the variable read below and gives the current result.
    case BindKind::FuncResult:
      if (!args.empty()) return CallWithExprs(rt, *bind->proc, args);
      break;
    default: break;
  }
  // The subscripts are evaluated before the variable is looked up, so if a function among them
  // replaces the array, the element comes from the new one.
  ArgValues vals;
  EvalArgs(rt, args, vals);
  if (bind->kind == BindKind::Dynamic && bind->item) return IndexValue(Variant::Object(bind->item), vals, bind->name);
  if (bind->kind == BindKind::Const) return IndexValue(bind->value, vals, bind->name);
  // Empty brackets after a variable give its whole value, not an element.
  if (args.empty()) return *VariableOf(rt, *bind);
  return IndexValue(*VariableOf(rt, *bind), vals, bind->name);
}

// By the time this runs, AssignStmt has evaluated the right side. The subscripts follow, and the
// variable is looked up last, so no pointer to it is held while script code runs.
void CallExpr::Assign(Runtime& rt, Variant value, bool isSet) const {
  ArgValues vals;
  EvalArgs(rt, args, vals);
  if (bind->kind == BindKind::Dynamic && bind->item) {
    Variant item = Variant::Object(bind->item);
    return IndexAssign(item, vals, std::move(value), isSet, bind->name);
  }
  Variant* v = VariableOf(rt, *bind);
  if (!v) throw ScriptError(kErrIllegalAssignment, bind->name);
  if (args.empty()) return StoreValue(*v, std::move(value), isSet);
  IndexAssign(*v, vals, std::move(value), isSet, bind->name);
}

void CallExpr::Invoke(Runtime& rt) const {
  switch (bind->kind) {
    case BindKind::Procedure:
    case BindKind::Builtin:
    case BindKind::FuncResult: Eval(rt); return;
    default: break;
  }
  ArgValues vals;
  EvalArgs(rt, args, vals);
  // A named item is used directly; otherwise the name has to be a variable. Copying the variable
  // into target keeps its object alive during the call, even if the script clears the variable.
  Variant target = bind->kind == BindKind::Dynamic && bind->item ? Variant::Object(bind->item) : Variant();
  if (target.type != VarType::Object) {
    Variant* v = VariableOf(rt, *bind);
    if (v && v->type == VarType::Object) target = *v;
    else if (v && v->type == VarType::Array) return;  // reading an element as a statement: nothing to do
    else throw ScriptError(kErrTypeMismatch, bind->name);
  }
  if (!target.obj) throw ScriptError(kErrObjectNotSet, bind->name);
  if (!target.obj->Call("", vals)) throw ScriptError(kErrNoSuchMember, bind->name);
}

// ---------------------------------------------------------------- obj.member

std::string MemberExpr::Describe() const {
  const std::string base = object->Describe();
  return base.empty() ? name : base + "." + name;
}

Variant MemberExpr::Eval(Runtime& rt) const {
  // The object is fetched before the arguments are evaluated, so an argument that reassigns the
  // object variable does not change which object is asked.
  const std::shared_ptr<IScriptObject> target = ObjectOf(rt, *object);
  ArgValues vals;
  EvalArgs(rt, args, vals);
  Variant out;
  if (!target->GetProperty(name, vals, out)) throw ScriptError(kErrNoSuchMember, Describe());
  return out;
}

void MemberExpr::Assign(Runtime& rt, Variant value, bool isSet) const {
  const std::shared_ptr<IScriptObject> target = ObjectOf(rt, *object);
  ArgValues vals;
  EvalArgs(rt, args, vals);
  // The same rule as in StoreValue, repeated because the value goes to PutProperty and not into a
  // variable.
  if (isSet) {
    if (value.type != VarType::Object) throw ScriptError(kErrObjectRequired);
  } else {
    value = ValueOf(value);
  }
  if (!target->PutProperty(name, vals, value)) throw ScriptError(kErrNoSuchMember, Describe());
}

void MemberExpr::Invoke(Runtime& rt) const {
  const std::shared_ptr<IScriptObject> target = ObjectOf(rt, *object);
  ArgValues vals;
  EvalArgs(rt, args, vals);
  if (!target->Call(name, vals)) throw ScriptError(kErrNoSuchMember, Describe());
}

// ---------------------------------------------------------------- value(args)

Variant IndexExpr::Eval(Runtime& rt) const {
  const Variant base_value = base->Eval(rt);
  ArgValues vals;
  EvalArgs(rt, args, vals);
  return IndexValue(base_value, vals, base->Describe());
}

void IndexExpr::Assign(Runtime& rt, Variant value, bool isSet) const {
  ArgValues vals;
  EvalArgs(rt, args, vals);
  // A base with a variable behind it is written in place, so that IndexAssign can swap a shared
  // array for its clone there.
  if (Variant* r = base->Ref(rt)) return IndexAssign(*r, vals, std::move(value), isSet, base->Describe());
  Variant tmp = base->Eval(rt);
  // An array in tmp would take the new element and then vanish with it, so the assignment is
  // refused. An object is accepted because the write reaches the object itself.
  if (tmp.type != VarType::Object) throw ScriptError(kErrIllegalAssignment, base->Describe());
  IndexAssign(tmp, vals, std::move(value), isSet, base->Describe());
}

// ---------------------------------------------------------------- operators

Variant BinaryExpr::Eval(Runtime& rt) const {
  Variant ta, tb;
  const Variant* a = &ta;
  // The left side is used without a copy when rightSimple is set. Otherwise its value is copied
  // first, because a function on the right may change the same variable: in x + f(), the x read
  // before the call must count.
  if (rightSimple) a = &Operand(rt, *left, ta);
  else ta = left->Eval(rt);
  const Variant& b = Operand(rt, *right, tb);
  return Apply(op, *a, b, leftLit, rightLit);
}

Variant UnaryExpr::Eval(Runtime& rt) const {
  Variant t;
  const Variant& v = Operand(rt, *operand, t);
  return isNot ? LogicalNot(v) : Negate(v);
}

// ---------------------------------------------------------------- statements

Flow AssignStmt::Exec(Runtime& rt) const {
  // The right side is evaluated completely before the target resolves its object, subscripts or
  // variable.
  target->Assign(rt, value->Eval(rt), isSet);
  return Flow::Normal;
}

Flow CallStmt::Exec(Runtime& rt) const {
  call->Invoke(rt);
  return Flow::Normal;
}

Flow IfStmt::Exec(Runtime& rt) const {
  for (const auto& [cond, body] : branches) {
    // Conditions after the first true one are not evaluated, so their side effects and errors do
    // not occur.
    if (ToCondition(cond->Eval(rt))) return ExecBlock(rt, body);
  }
  return ExecBlock(rt, otherwise);
}

Flow SelectStmt::Exec(Runtime& rt) const {
  // The subject is evaluated once. Case values are evaluated in order until one matches, and the
  // rest are skipped.
  const Variant value = subject->Eval(rt);
  const bool subjectLit = subject->IsLiteral();
  for (const Case& c : cases) {
    for (const auto& e : c.values) {
      if (Compare(value, e->Eval(rt), subjectLit, e->IsLiteral()) == 0) return ExecBlock(rt, c.body);
    }
  }
  return ExecBlock(rt, otherwise);
}

Flow ForStmt::Exec(Runtime& rt) const {
  // Start, end and step are evaluated once, before the counter is set. A body that changes n in
  // For i = 1 To n does not move the limit.
  const Variant first = ValueOf(from->Eval(rt));
  const Variant last = ValueOf(to->Eval(rt));
  const Variant increment = step ? ValueOf(step->Eval(rt)) : Variant::Integer(1);
  const double limit = ToDouble(last);
  const double stepValue = ToDouble(increment);
  // The result is not needed. The conversion is made so that a start value that fails it does so
  // before the counter is assigned.
  ToDouble(first);
  var->Assign(rt, first, false);
  while (true) {
    // The counter is read back from its variable on each pass, so a body that assigns to it
    // changes the number of passes. For i = 1 To 3 runs at 1, 2 and 3, then stops with i at 4.
    Variant* counter = var->Ref(rt);
    const double current = ToDouble(*counter);
    // A step of 0 counts as upward: with the start not above the end, the loop goes on until the
    // body exits or changes the counter.
    if (stepValue >= 0 ? current > limit : current < limit) break;
    const Flow f = ExecBlock(rt, body);
    // Exit For is used up here and skips the increment. Other exits go on to the enclosing block.
    if (f == Flow::ExitFor) break;
    if (f != Flow::Normal) return f;
    counter = var->Ref(rt);
    *counter = Apply(BinOp::Add, *counter, increment);
  }
  return Flow::Normal;
}

Flow ForEachStmt::Exec(Runtime& rt) const {
  Variant items = collection->Eval(rt);
  // Objects are assigned as with Set, otherwise the loop variable would receive the object's value
  // instead of the object.
  auto visit = [&](Variant item) -> Flow {
    const bool isObject = item.type == VarType::Object;
    var->Assign(rt, std::move(item), isObject);
    return ExecBlock(rt, body);
  };
  if (items.type == VarType::Array) {
    // This extra reference makes the array count as shared, so an element write or ReDim in the
    // body clones it first and the loop keeps walking the original elements.
    const std::shared_ptr<ScriptArray> arr = items.arr;
    for (std::size_t k = 0; k < arr->data.size(); ++k) {
      const Flow f = visit(arr->data[k]);
      if (f == Flow::ExitFor) break;
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }
  if (items.type != VarType::Object) throw ScriptError(kErrNotCollection, collection->Describe());
  if (!items.obj) throw ScriptError(kErrObjectNotSet, collection->Describe());
  std::unique_ptr<IScriptEnumerator> en = items.obj->Enumerate();
  if (!en) throw ScriptError(kErrNotCollection, collection->Describe());
  Variant item;
  while (en->Next(item)) {
    const Flow f = visit(std::move(item));
    // The item was moved from, so it is reset before the enumerator fills it again. This also
    // drops a leftover reference.
    item = Variant();
    if (f == Flow::ExitFor) break;
    if (f != Flow::Normal) return f;
  }
  return Flow::Normal;
}

Flow DoStmt::Exec(Runtime& rt) const {
  while (true) {
    // One comparison serves both forms: While has until false and leaves on a false condition,
    // Until has it true and leaves on a true one. A loop with neither test ends through an exit or
    // an error.
    if (test == Test::Before && ToCondition(cond->Eval(rt)) == until) break;
    const Flow f = ExecBlock(rt, body);
    if (f == Flow::ExitDo) break;
    if (f != Flow::Normal) return f;
    if (test == Test::After && ToCondition(cond->Eval(rt)) == until) break;
  }
  return Flow::Normal;
}

Flow WithStmt::Exec(Runtime& rt) const {
  Variant target = object->Eval(rt);
  if (target.type != VarType::Object) throw ScriptError(kErrObjectRequired, object->Describe());
  // The object expression is evaluated once and parked in a variable slot, so the body keeps using
  // the same object whatever happens to the variables it came from.
  Variant* holder = slot->Ref(rt);
  *holder = std::move(target);
  // Empties the slot on every way out, including a thrown error, so the object is not kept alive
  // after the block.
  struct Clear {
    Runtime& rt;
    const Expr& slot;
    ~Clear() { *slot.Ref(rt) = Variant(); }
  } clear{rt, *slot};
  return ExecBlock(rt, body);
}

Flow OnErrorStmt::Exec(Runtime& rt) const {
  // The flag belongs to the frame, so it ends with the procedure that set it. Turning the mode on
  // or off also clears Err.
  rt.frame->resumeNext = resumeNext;
  rt.err->Clear();
  return Flow::Normal;
}

Flow DimArrayStmt::Exec(Runtime& rt) const {
  Variant* v = var->Ref(rt);
  if (!v) throw ScriptError(kErrIllegalAssignment, var->Describe());
  std::vector<std::int32_t> upper;
  for (const auto& b : bounds) upper.push_back(ToLong(b->Eval(rt)));
  // ReDim of an existing array resizes it in place. A shared array is cloned first, so that other
  // holders keep their size.
  if (redim && v->type == VarType::Array && v->arr) {
    if (v->arr->fixed) throw ScriptError(kErrFixedArray);
    if (v->arr.use_count() > 1) v->arr = CloneArray(*v->arr);
    v->arr->Resize(upper, preserve);
    return Flow::Normal;
  }
  auto arr = std::make_shared<ScriptArray>();
  // Dim a(3) makes a fixed array, which a later ReDim refuses. Dim a() makes an array without
  // bounds, which ReDim can size.
  arr->fixed = !redim && !upper.empty();
  if (!upper.empty()) arr->Resize(upper, false);
  *v = Variant::Array(std::move(arr));
  return Flow::Normal;
}

// ---------------------------------------------------------------- blocks and calls

void RecordError(Runtime& rt, const ScriptError& e) { rt.err->Set(e.number, e.description, e.source); }

// Runs statements in order and stops at the first that returns an exit, handing it to the caller.
// With resumeNext set in the current frame, a failed statement is recorded in Err and the next one
// in this same block runs, so an error inside an If body continues inside that body.
Flow ExecBlock(Runtime& rt, const Block& block) {
  for (const auto& s : block) {
    try {
      const Flow f = s->Exec(rt);
      if (f != Flow::Normal) return f;
    } catch (ScriptError& e) {
      // The innermost block stamps the position. Outer blocks see a line other than 0 and leave
      // it, so the error keeps pointing to the statement that failed and not to the call that led
      // there.
      if (e.line == 0) {
        e.line = s->line;
        e.text = rt.text;
      }
      if (!rt.frame->resumeNext) throw;
      RecordError(rt, e);
    } catch (const std::bad_alloc&) {
      // Turned into a script error so that On Error Resume Next covers it and it carries a
      // position like the others.
      ScriptError e(kErrOutOfMemory);
      e.line = s->line;
      e.text = rt.text;
      if (!rt.frame->resumeNext) throw e;
      RecordError(rt, e);
    }
  }
  return Flow::Normal;
}

// Parameters take the first slots, in order; further slots serve the rest of the procedure, with
// resultSlot holding a function's result. The depth test comes before the new frame is set, so its
// error is charged to the calling statement.
Variant CallProcedure(Runtime& rt, const Procedure& p, std::vector<Variant*>& refArgs, ArgValues& values) {
  if (rt.depth >= kMaxCallDepth) throw ScriptError(kErrOutOfStack);
  const std::size_t n = static_cast<std::size_t>(p.slotCount);
  std::vector<Variant> storage(n);
  // Up to 16 slots need no heap allocation for the pointer table.
  Variant* inlineRefs[16];
  std::vector<Variant*> heapRefs;
  Variant** refs = inlineRefs;
  if (n > 16) {
    heapRefs.resize(n);
    refs = heapRefs.data();
  }
  // Each slot starts out pointing to its own storage. By-reference parameters are then redirected
  // to the caller's variable, and their own storage stays unused.
  for (std::size_t k = 0; k < n; ++k) refs[k] = &storage[k];
  for (std::size_t k = 0; k < static_cast<std::size_t>(p.paramCount); ++k) {
    if (k < refArgs.size() && refArgs[k]) {
      refs[k] = refArgs[k];
    } else if (k < values.size()) {
      storage[k] = std::move(values[k]);
      // An array passed by value becomes a private copy here, so changes in the procedure do not
      // reach the caller.
      Detach(storage[k]);
    }
  }
  Frame frame;
  frame.refs = refs;
  // Puts back the caller's frame and text on return and on a thrown error alike. It is declared
  // after frame and storage and so is destroyed before them, which keeps rt.frame from pointing to
  // a dead frame.
  struct Restore {
    Runtime& rt;
    Frame* frame;
    int text;
    ~Restore() {
      rt.frame = frame;
      rt.text = text;
      --rt.depth;
    }
  } restore{rt, rt.frame, rt.text};
  rt.frame = &frame;
  rt.text = p.text;
  ++rt.depth;
  // The returned flow is dropped: an exit from the procedure has done its work once its block
  // ends.
  ExecBlock(rt, p.body);
  if (!p.isFunction) return Variant();
  // A function that never assigned its result returns a default Variant.
  return std::move(storage[static_cast<std::size_t>(p.resultSlot)]);
}

}  // namespace tarn::script
