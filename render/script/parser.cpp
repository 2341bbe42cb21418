/*
 * Compiles script text into a tree of statements by recursive descent, in one pass over the token
 * list. Statement methods take tokens through a shared position and call the expression methods,
 * which climb from the loosest operator down to names and constants. Names become Binding objects
 * in the scope of the current procedure or of the program, and the tree points at them. Many stay
 * open until the whole text is read, so a name may be used above its declaration; a last step then
 * settles them. Finished procedures reach the program after that step, and a compilation error
 * removes the global names this run had added.
 */
#include "render/script/parser.h"

#include <algorithm>
#include <initializer_list>

#include "render/script/messages.h"

namespace tarn::script {

namespace {

// Words that may not name a variable, procedure or constant. Keywords that matter in one place,
// such as "step", "preserve" and "explicit", are left out and stay usable as names. Entries must
// be lower case, since they are compared with Token::lower.
constexpr std::string_view kReserved[] = {
    "and",  "byref", "byval", "call",    "case",    "class",  "const",  "dim",   "do",     "each",
    "else", "elseif", "empty", "end",    "eqv",     "exit",   "false",  "for",   "function", "if",
    "imp",  "in",    "is",    "loop",    "mod",     "new",    "next",   "not",   "nothing", "null",
    "on",   "option", "or",   "private", "public",  "redim",  "select", "set",   "sub",    "then",
    "to",   "true",  "until", "wend",    "while",   "with",   "xor",    "me",
};

// Counts guarded calls, not brackets. "x = 1" reaches depth 4: the statement, ParseExpr, the Not
// level and ParseUnary. A pair of parentheses around the value adds the last three again, so 132
// pairs give 4 + 396 = 400 and pass, while 133 pairs fail with kCeTooDeep.
constexpr int kMaxNesting = 400;

bool IsReserved(const std::string& lower) {
  return std::find(std::begin(kReserved), std::end(kReserved), lower) != std::end(kReserved);
}

// Serves a single Run: the position, depth counters and pending procedures are not reset
// afterwards. It holds references to the program and the error object, so both must outlive it.
class Parser {
 public:
  Parser(Program& prog, std::vector<Token> toks, const Variant& err) : prog_(prog), t_(std::move(toks)), err_(err) {}

  Block Run() {
    Block code;
    try {
      SkipNewlines();
      if (IsKw("option")) {
        Next();
        ExpectKw("explicit", kCeSyntax);
        prog_.optionExplicit = true;
        EndOfStatement();
      }
      while (true) {
        SkipNewlines();
        if (At(Tok::End)) break;
        ParseStatement(code, true);
      }
      // Must wait for the last statement, because a later line may still declare a name used
      // earlier, and must come before newProcs_ is emptied below, because it walks that list.
      Resolve();
    } catch (const CompileError&) {
      // Takes back the names this run created, so that a script which failed to compile does not
      // leave open bindings in the program. Names from earlier scripts are not in the list and
      // stay.
      for (const std::string& key : createdGlobals_) prog_.globals.erase(key);
      throw;
    }
    // The program learns of the procedures once nothing can fail to compile any more. Moving the
    // unique_ptr leaves the Procedure at its address, so the raw pointers in procByName and in the
    // bindings stay good.
    for (auto& p : newProcs_) {
      prog_.procByName[LowerName(p->name)] = p.get();
      prog_.procs.push_back(std::move(p));
    }
    return code;
  }

 private:
  // ------------------------------------------------------------ tokens
  const Token& Peek(std::size_t ahead = 0) const {
    // Looking past the end gives the last token again. The list must not be empty, or size() - 1
    // would wrap around.
    const std::size_t k = std::min(pos_ + ahead, t_.size() - 1);
    return t_[k];
  }
  // Stops on the last token instead of running off the list. The returned reference stays valid
  // after the step, since the token list does not change during parsing; several callers read the
  // token after moving on.
  const Token& Next() {
    const Token& t = t_[pos_];
    if (pos_ + 1 < t_.size()) ++pos_;
    return t;
  }
  bool At(Tok k) const { return Peek().kind == k; }
  bool IsKw(std::string_view kw, std::size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::Name && t.lower == kw;
  }
  bool AcceptKw(std::string_view kw) {
    if (!IsKw(kw)) return false;
    Next();
    return true;
  }
  bool Accept(Tok k) {
    if (!At(k)) return false;
    Next();
    return true;
  }
  // Reports the place of the current token. Code that has already moved past the offending name
  // throws CompileError itself, with a token it kept.
  [[noreturn]] void Fail(int number) const { throw CompileError{number, Peek().line, Peek().column}; }
  void Expect(Tok k, int number) {
    if (!Accept(k)) Fail(number);
  }
  void ExpectKw(std::string_view kw, int number) {
    if (!AcceptKw(kw)) Fail(number);
  }
  // "Else" counts as an end because of the one-line If: in "If c Then Foo Else Bar", Foo must not
  // take Else as the start of an argument.
  bool AtEndOfStatement() const { return At(Tok::Newline) || At(Tok::End) || IsKw("else"); }
  // Accepts the end of the text without consuming it, so the last line needs no line break. A ':'
  // also passes, as it arrives as a Newline token.
  void EndOfStatement() {
    if (At(Tok::End)) return;
    if (!At(Tok::Newline)) Fail(kCeExpectedEndOfStatement);
    Next();
  }
  void SkipNewlines() {
    while (At(Tok::Newline)) Next();
  }
  std::string ExpectName() {
    const Token& t = Peek();
    if (t.kind != Tok::Name || IsReserved(t.lower)) Fail(kCeExpectedIdentifier);
    Next();
    return t.text;
  }

  // ------------------------------------------------------------ scopes
  Scope& CurrentScope() { return proc_ ? proc_->scope : prog_.globals; }

  // Finds or creates the name in the current scope alone. Inside a procedure it does not look at
  // the globals, because a matching global may be declared further down; Resolve makes that link
  // later. The key is in lower case, while the binding keeps the spelling of the first use.
  Binding* Lookup(const std::string& name) {
    const std::string key = LowerName(name);
    Scope& scope = CurrentScope();
    auto it = scope.find(key);
    if (it != scope.end()) return it->second.get();
    auto b = std::make_unique<Binding>();
    b->name = name;
    Binding* raw = b.get();
    scope.emplace(key, std::move(b));
    if (!proc_) createdGlobals_.push_back(key);
    return raw;
  }

  int NewSlot() { return proc_ ? proc_->slotCount++ : prog_.globalSlots++; }

  // A name that was merely used so far is still Unresolved and can be declared now, and the
  // earlier uses share the binding. A second Dim, or a Dim of a constant or procedure in the same
  // scope, is refused. The token `at` supplies the error place, as the name has been consumed.
  Binding* Declare(const std::string& name, const Token& at) {
    Binding* b = Lookup(name);
    if (b->kind != BindKind::Unresolved) throw CompileError{kCeNameRedefined, at.line, at.column};
    b->kind = proc_ ? BindKind::Local : BindKind::Global;
    b->slot = NewSlot();
    return b;
  }

  // Reserves a variable that holds the object of a With block. Its kind is set at once, so Resolve
  // passes over it. In a procedure the key begins with a blank, apart from ordinary names, and the
  // slot number keeps nested With blocks distinct; at the top level it stays out of the globals
  // altogether.
  ExprPtr HiddenSlot() {
    auto b = std::make_unique<Binding>();
    b->name = "With";
    b->kind = proc_ ? BindKind::Local : BindKind::Global;
    b->slot = NewSlot();
    Binding* raw = b.get();
    if (proc_) {
      proc_->scope.emplace(" with" + std::to_string(raw->slot), std::move(b));
    } else {
      prog_.hidden.push_back(std::move(b));
    }
    return std::make_unique<NameExpr>(raw);
  }

  // Binds what the text left open: global names first (built-ins, constants, then
  // undeclared variables or named items), then each new procedure's names.
  void Resolve() {
    // Globals go first because the procedures below copy from them; the other order would copy
    // bindings that are still Unresolved. Names settled by earlier scripts are skipped.
    for (auto& [key, b] : prog_.globals) {
      if (b->kind == BindKind::Unresolved) ResolveOpen(key, *b, true);
    }
    for (auto& p : newProcs_) {
      for (auto& [key, b] : p->scope) {
        if (b->kind != BindKind::Unresolved) continue;
        // The procedure's binding becomes a copy of the global one: if the script declares "total"
        // in global slot 3, "total" in the procedure turns into a Global with slot 3. A global of
        // the script therefore wins over a built-in function of the same name.
        auto g = prog_.globals.find(key);
        if (g != prog_.globals.end()) {
          const Binding& src = *g->second;
          b->kind = src.kind;
          // For a Dynamic binding this flag tells which counter the slot came from: true for the
          // program's, false for the procedure's. The copy is a separate Binding, so it is entered
          // in dynamics as well.
          b->global = src.kind == BindKind::Dynamic ? true : src.global;
          b->hard = src.hard;
          b->slot = src.slot;
          b->value = src.value;
          b->proc = src.proc;
          b->builtin = src.builtin;
          if (b->kind == BindKind::Dynamic) prog_.dynamics.push_back(b.get());
        } else if (!ResolveBuiltin(key, *b)) {
          // Known neither to the script's globals nor to the built-ins, the name gets a slot of
          // the procedure's own.
          b->kind = BindKind::Dynamic;
          b->global = false;
          b->slot = p->slotCount++;
          prog_.dynamics.push_back(b.get());
        }
      }
    }
  }

  // Tries the error object, then constants, then functions, and returns false with the kind
  // untouched if none fits. It is called for Unresolved names alone, so a script's own declaration
  // of such a name takes precedence.
  bool ResolveBuiltin(const std::string& key, Binding& b) {
    if (key == "err") {
      b.kind = BindKind::Const;
      b.value = err_;
      return true;
    }
    if (FindIntrinsicConstant(key, b.value)) {
      b.kind = BindKind::Const;
      b.hard = true;
      return true;
    }
    if (const Builtin* f = FindBuiltin(key)) {
      b.kind = BindKind::Builtin;
      b.builtin = f;
      return true;
    }
    return false;
  }

  void ResolveOpen(const std::string& key, Binding& b, bool global) {
    if (ResolveBuiltin(key, b)) return;
    b.kind = BindKind::Dynamic;
    b.global = global;
    b.slot = prog_.globalSlots++;
    prog_.dynamics.push_back(&b);
  }

  // ------------------------------------------------------------ statements
  // Statements up to (not including) a line that starts with one of the words.
  Block ParseBlock(std::initializer_list<std::string_view> enders) {
    Block block;
    while (true) {
      SkipNewlines();
      // Running out of text is not reported here: the caller's ExpectKw for the closing word fails
      // next and names what is missing.
      if (At(Tok::End)) return block;
      for (std::string_view e : enders) {
        if (IsKw(e)) return block;
      }
      ParseStatement(block, false);
    }
  }

  // Chooses the parser by the first word. `topLevel` is true just for calls from Run, which
  // confines procedures and Public or Private to the outermost level. ParseDim expects its keyword
  // to be gone already; the other statement parsers step over their own.
  void ParseStatement(Block& out, bool topLevel) {
    DepthGuard guard(*this);
    const Token& first = Peek();
    const int line = first.line;
    if (first.kind == Tok::Name) {
      const std::string& kw = first.lower;
      if (kw == "public" || kw == "private") {
        if (!topLevel || proc_) Fail(kCeSyntax);
        Next();
        if (IsKw("sub") || IsKw("function")) return ParseProcedure();
        if (IsKw("const")) return ParseConst();
        // Dim is optional here: "Public x" and "Public Dim x" both continue at the name.
        AcceptKw("dim");
        return ParseDim(out, line);
      }
      if (kw == "sub" || kw == "function") {
        if (!topLevel || proc_) Fail(kCeSyntax);
        return ParseProcedure();
      }
      if (kw == "dim") {
        Next();
        return ParseDim(out, line);
      }
      if (kw == "redim") return ParseRedim(out, line);
      if (kw == "const") return ParseConst();
      if (kw == "if") return ParseIf(out, line);
      if (kw == "select") return ParseSelect(out, line);
      if (kw == "for") return ParseFor(out, line);
      if (kw == "do") return ParseDo(out, line);
      if (kw == "while") return ParseWhile(out, line);
      if (kw == "with") return ParseWith(out, line);
      if (kw == "option") Fail(kCeMustBeFirst);
      if (kw == "loop") Fail(kCeLoopWithoutDo);
    } else if (first.kind != Tok::Dot) {
      Fail(kCeExpectedStatement);
    }
    // Stray closing words such as "next" or "wend" end up here too and are refused as reserved
    // words.
    ParseSimpleStatement(out);
    EndOfStatement();
  }

  void ParseAssignOrCall(Block& out, int line) {
    const std::size_t start = pos_;
    lastParen_ = 0;
    // ParseChain stops before operators, so the first '=' is left over and marks an assignment. In
    // "a = b = c" the rest goes to ParseExpr, and a receives the result of comparing b with c.
    ExprPtr target = ParseChain();
    if (Accept(Tok::Eq)) {
      ExprPtr value = ParseExpr();
      out.push_back(std::make_unique<AssignStmt>(line, std::move(target), std::move(value), false));
      return;
    }
    if (!AtEndOfStatement()) {
      // Arguments without parentheses. A parenthesised group right after the name was
      // the start of the first argument ("Foo (a) + 1, b"): parse the name again
      // without it.
      if (lastParen_ > start && lastParenEnd_ == pos_) {
        // For "Foo (a) + 1" with Foo at token 0, the first parse read the group at tokens 1 to 3
        // and stopped at 4. Going back to 0 with stop = 1 yields the bare name, and ParseArgList
        // then reads "(a) + 1" whole. Repeating the parse is harmless to the scopes, as Lookup
        // finds the names it made before.
        const std::size_t stop = lastParen_;
        pos_ = start;
        target = ParseChain(stop);
      }
      ExprList args = ParseArgList();
      target = AttachArgs(std::move(target), std::move(args));
    } else if (auto* call = dynamic_cast<CallExpr*>(target.get()); call && call->args.size() == 1) {
      // "Foo (a)" as a statement: the parentheses belong to the argument, which is
      // then passed by value.
      call->args[0] = std::make_unique<ParenExpr>(std::move(call->args[0]));
    }
    out.push_back(std::make_unique<CallStmt>(line, std::move(target)));
  }

  // Loose arguments fit a bare name or a member without arguments. A target that already carries
  // some, as in "Foo(1)(2) 3", is rejected.
  ExprPtr AttachArgs(ExprPtr target, ExprList args) {
    if (auto* n = dynamic_cast<NameExpr*>(target.get())) {
      return std::make_unique<CallExpr>(n->bind, std::move(args));
    }
    if (auto* m = dynamic_cast<MemberExpr*>(target.get()); m && !m->hasArgs) {
      m->args = std::move(args);
      m->hasArgs = true;
      return target;
    }
    Fail(kCeExpectedEndOfStatement);
  }

  // Needs at least one expression; ParseParenArgs deals with "()" itself. A gap, as in "a, , b",
  // fails with kCeExpectedExpression.
  ExprList ParseArgList() {
    ExprList args;
    args.push_back(ParseExpr());
    while (Accept(Tok::Comma)) args.push_back(ParseExpr());
    return args;
  }

  void ParseProcedure() {
    const bool isFunction = Peek().lower == "function";
    const int line = Peek().line;
    Next();
    const Token nameTok = Peek();
    const std::string name = ExpectName();
    // Must come before proc_ is set, so that the procedure's name lands in the global scope.
    Binding* gb = Lookup(name);
    if (gb->kind != BindKind::Unresolved) throw CompileError{kCeNameRedefined, nameTok.line, nameTok.column};
    auto proc = std::make_unique<Procedure>();
    proc->name = name;
    proc->isFunction = isFunction;
    proc->line = line;
    gb->kind = BindKind::Procedure;
    gb->proc = proc.get();
    proc_ = proc.get();
    if (Accept(Tok::LParen)) {
      if (!At(Tok::RParen)) {
        do {
          bool byVal = false;
          if (AcceptKw("byval")) byVal = true;
          else AcceptKw("byref");
          const Token at = Peek();
          const std::string param = ExpectName();
          if (Accept(Tok::LParen)) Expect(Tok::RParen, kCeExpectedRParen);
          // Parameters are declared before anything else in the procedure, so they take its first
          // slots in order. byVal grows in step with them, one entry per parameter; without ByVal
          // a parameter counts as ByRef.
          Declare(param, at);
          proc_->byVal.push_back(byVal);
          ++proc_->paramCount;
        } while (Accept(Tok::Comma));
      }
      Expect(Tok::RParen, kCeExpectedRParen);
    }
    if (isFunction) {
      // The same name again, now in the procedure's own scope, stands for the return value. Its
      // slot follows the parameters: F(a, b) lays out a, b and then the result. A parameter named
      // like the function is caught by the check below.
      Binding* self = Lookup(name);
      if (self->kind != BindKind::Unresolved) throw CompileError{kCeNameRedefined, nameTok.line, nameTok.column};
      self->kind = BindKind::FuncResult;
      self->slot = proc_->slotCount++;
      self->proc = proc.get();
      proc_->resultSlot = self->slot;
    }
    EndOfStatement();
    loopDepth_ = forDepth_ = 0;
    // Inner If, Select and With blocks consume their own End, so the first one left over belongs
    // to the procedure.
    proc_->body = ParseBlock({"end"});
    ExpectKw("end", isFunction ? kCeExpectedFunction : kCeExpectedSub);
    ExpectKw(isFunction ? "function" : "sub", isFunction ? kCeExpectedFunction : kCeExpectedSub);
    EndOfStatement();
    // Names on the following lines must go to the global scope again.
    proc_ = nullptr;
    newProcs_.push_back(std::move(proc));
  }

  // A plain "Dim x" reserves a slot and emits no statement; the array forms emit a DimArrayStmt
  // for the run. "Dim a()" leaves the bounds empty, and "Dim a(n)" fails, as bounds here must be
  // number tokens.
  void ParseDim(Block& out, int line) {
    do {
      const Token at = Peek();
      Binding* b = Declare(ExpectName(), at);
      if (Accept(Tok::LParen)) {
        auto stmt = std::make_unique<DimArrayStmt>(line);
        stmt->var = std::make_unique<NameExpr>(b);
        if (!At(Tok::RParen)) {
          do {
            if (!At(Tok::Number)) Fail(kCeExpectedInteger);
            stmt->bounds.push_back(std::make_unique<LiteralExpr>(Next().number));
          } while (Accept(Tok::Comma));
        }
        Expect(Tok::RParen, kCeExpectedRParen);
        out.push_back(std::move(stmt));
      }
    } while (Accept(Tok::Comma));
    EndOfStatement();
  }

  void ParseRedim(Block& out, int line) {
    Next();
    const bool preserve = AcceptKw("preserve");
    do {
      auto stmt = std::make_unique<DimArrayStmt>(line);
      stmt->redim = true;
      stmt->preserve = preserve;
      // Lookup instead of Declare: ReDim may name an existing variable, and an unknown name stays
      // open for Resolve. Unlike in Dim, the bounds are full expressions.
      stmt->var = std::make_unique<NameExpr>(Lookup(ExpectName()));
      Expect(Tok::LParen, kCeExpectedLParen);
      stmt->bounds = ParseArgList();
      Expect(Tok::RParen, kCeExpectedRParen);
      out.push_back(std::move(stmt));
    } while (Accept(Tok::Comma));
    EndOfStatement();
  }

  // Produces no statement. The value is computed during parsing and kept in the binding, so it
  // also holds for uses of the name above this line in the same scope.
  void ParseConst() {
    Next();
    do {
      const Token at = Peek();
      const std::string name = ExpectName();
      Expect(Tok::Eq, kCeExpectedEquals);
      Variant value = ParseConstValue();
      Binding* b = Lookup(name);
      if (b->kind != BindKind::Unresolved) throw CompileError{kCeNameRedefined, at.line, at.column};
      b->kind = BindKind::Const;
      b->hard = true;
      b->value = std::move(value);
    } while (Accept(Tok::Comma));
    EndOfStatement();
  }

  Variant ParseConstValue() {
    // Each minus flips the sign, so "--5" is 5.
    bool negative = false;
    while (At(Tok::Minus) || At(Tok::Plus)) negative ^= Next().kind == Tok::Minus;
    Variant v;
    if (At(Tok::Number)) v = Next().number;
    else if (At(Tok::Text)) v = Variant::String(Next().text);
    else if (AcceptKw("true")) v = Variant::Bool(true);
    else if (AcceptKw("false")) v = Variant::Bool(false);
    else if (AcceptKw("empty")) v = Variant();
    else if (AcceptKw("null")) v = Variant::Null();
    else if (At(Tok::Name) && FindIntrinsicConstant(Peek().lower, v)) Next();
    else Fail(kCeExpectedLiteral);
    return negative ? Negate(v) : v;
  }

  void ParseIf(Block& out, int line) {
    Next();
    auto stmt = std::make_unique<IfStmt>(line);
    ExprPtr cond = ParseExpr();
    ExpectKw("then", kCeExpectedThen);
    // A real line break after Then opens the block form. A ':' is a Newline token too, with
    // `colon` set, so "If c Then: a" remains a one-line If.
    if (!At(Tok::Newline) || Peek().colon) {
      // One-line form: If c Then a: b Else c: d
      Block then = ParseLineStatements();
      stmt->branches.emplace_back(std::move(cond), std::move(then));
      if (AcceptKw("else")) stmt->otherwise = ParseLineStatements();
      // A closing End If on the same line is optional, as in "If c Then x = 1 End If".
      if (AcceptKw("end")) ExpectKw("if", kCeExpectedIf);
      out.push_back(std::move(stmt));
      return EndOfStatement();
    }
    Block then = ParseBlock({"elseif", "else", "end"});
    stmt->branches.emplace_back(std::move(cond), std::move(then));
    while (AcceptKw("elseif")) {
      ExprPtr c = ParseExpr();
      ExpectKw("then", kCeExpectedThen);
      EndOfStatement();
      Block b = ParseBlock({"elseif", "else", "end"});
      stmt->branches.emplace_back(std::move(c), std::move(b));
    }
    if (AcceptKw("else")) {
      EndOfStatement();
      stmt->otherwise = ParseBlock({"end"});
    }
    ExpectKw("end", kCeExpectedEnd);
    ExpectKw("if", kCeExpectedIf);
    out.push_back(std::move(stmt));
    EndOfStatement();
  }

  // Statements of a one-line If up to Else or the line's end.
  Block ParseLineStatements() {
    Block block;
    while (true) {
      while (At(Tok::Newline) && Peek().colon) Next();
      // Colons were skipped above, but the real line break is left for the EndOfStatement in
      // ParseIf. Compound statements cannot stand here, since ParseSimpleStatement refuses their
      // reserved words.
      if (At(Tok::Newline) || At(Tok::End) || IsKw("else") || IsKw("end")) return block;
      ParseSimpleStatement(block);
    }
  }

  // A statement that fits on part of a line (also after a one-line If's Then): Exit,
  // Set, Call, On Error, an assignment or a call.
  void ParseSimpleStatement(Block& block) {
    // Leaves the separator after the statement unread: ParseStatement checks it, while
    // ParseLineStatements must still see Else or the line's end.
    const int line = Peek().line;
    std::unique_ptr<Stmt> stmt;
    if (AcceptKw("exit")) {
      stmt = std::make_unique<ExitStmt>(line, ExitKind());
    } else if (AcceptKw("set")) {
      ExprPtr target = ParseChain();
      Expect(Tok::Eq, kCeExpectedEquals);
      stmt = std::make_unique<AssignStmt>(line, std::move(target), ParseExpr(), true);
    } else if (AcceptKw("call")) {
      // "Call Foo(a)" keeps the argument as it is, without the ParenExpr that "Foo (a)" gets in
      // ParseAssignOrCall.
      stmt = std::make_unique<CallStmt>(line, ParseChain());
    } else if (AcceptKw("on")) {
      stmt = OnErrorTail(line);
    } else {
      if (Peek().kind == Tok::Name && IsReserved(Peek().lower)) Fail(kCeExpectedStatement);
      return ParseAssignOrCall(block, line);
    }
    block.push_back(std::move(stmt));
  }

  void ParseSelect(Block& out, int line) {
    Next();
    ExpectKw("case", kCeExpectedCase);
    auto stmt = std::make_unique<SelectStmt>(line);
    stmt->subject = ParseExpr();
    EndOfStatement();
    SkipNewlines();
    while (AcceptKw("case")) {
      if (AcceptKw("else")) {
        if (At(Tok::Newline)) Next();
        stmt->otherwise = ParseBlock({"case", "end"});
        // Tells an empty Case Else from none at all.
        stmt->hasElse = true;
        // Case Else has to be the last one: another Case after it meets the ExpectKw for End and
        // fails.
        break;
      }
      SelectStmt::Case c;
      c.values = ParseArgList();
      if (At(Tok::Newline)) Next();
      c.body = ParseBlock({"case", "end"});
      stmt->cases.push_back(std::move(c));
    }
    ExpectKw("end", kCeExpectedEnd);
    ExpectKw("select", kCeExpectedSelect);
    out.push_back(std::move(stmt));
    EndOfStatement();
  }

  void ParseFor(Block& out, int line) {
    Next();
    if (AcceptKw("each")) return ParseForEach(out, line);
    auto stmt = std::make_unique<ForStmt>(line);
    const Token at = Peek();
    stmt->var = std::make_unique<NameExpr>(LoopVariable(at));
    Expect(Tok::Eq, kCeExpectedEquals);
    stmt->from = ParseExpr();
    ExpectKw("to", kCeExpectedTo);
    stmt->to = ParseExpr();
    // "Step" is not an operator or a reserved word; the expression before it simply ends there.
    if (AcceptKw("step")) stmt->step = ParseExpr();
    stmt->body = ParseForBody();
    out.push_back(std::move(stmt));
    EndOfStatement();
  }

  // The statements of a For or For Each loop through "Next [name]".
  Block ParseForBody() {
    EndOfStatement();
    // Counted apart from loopDepth_, so Exit For is valid in a Do loop that stands inside a For,
    // and the other way round.
    ++forDepth_;
    Block body = ParseBlock({"next"});
    --forDepth_;
    ExpectKw("next", kCeExpectedNext);
    // The name after Next is skipped without comparing it with the loop's variable.
    if (At(Tok::Name)) Next();
    return body;
  }

  // `at` must be a copy of the current token, which is consumed here. The variable needs no Dim,
  // as Lookup leaves an unknown name for Resolve.
  Binding* LoopVariable(const Token& at) {
    if (at.kind != Tok::Name || IsReserved(at.lower)) Fail(kCeInvalidForVariable);
    Next();
    return Lookup(at.text);
  }

  void ParseForEach(Block& out, int line) {
    auto stmt = std::make_unique<ForEachStmt>(line);
    const Token at = Peek();
    stmt->var = std::make_unique<NameExpr>(LoopVariable(at));
    ExpectKw("in", kCeExpectedIn);
    stmt->collection = ParseExpr();
    stmt->body = ParseForBody();
    out.push_back(std::move(stmt));
    EndOfStatement();
  }

  // "While cond" or "Until cond" at the top or the bottom of a Do loop.
  void LoopTest(DoStmt& stmt, DoStmt::Test where) {
    // The caller has checked that the next word is While or Until, so anything but "until" means
    // While.
    stmt.until = Next().lower == "until";
    stmt.test = where;
    stmt.cond = ParseExpr();
  }

  void ParseDo(Block& out, int line) {
    Next();
    auto stmt = std::make_unique<DoStmt>(line);
    if (IsKw("while") || IsKw("until")) LoopTest(*stmt, DoStmt::Test::Before);
    EndOfStatement();
    ++loopDepth_;
    stmt->body = ParseBlock({"loop"});
    --loopDepth_;
    ExpectKw("loop", kCeExpectedLoop);
    if (IsKw("while") || IsKw("until")) {
      // A loop may carry its test at the top or at the bottom, not both. With neither, test stays
      // None.
      if (stmt->test != DoStmt::Test::None) Fail(kCeExpectedEndOfStatement);
      LoopTest(*stmt, DoStmt::Test::After);
    }
    out.push_back(std::move(stmt));
    EndOfStatement();
  }

  // Shares DoStmt with "Do While" but does not raise loopDepth_, so Exit Do is refused in a While
  // loop that no Do encloses.
  void ParseWhile(Block& out, int line) {
    Next();
    auto stmt = std::make_unique<DoStmt>(line);
    stmt->test = DoStmt::Test::Before;
    stmt->cond = ParseExpr();
    EndOfStatement();
    stmt->body = ParseBlock({"wend"});
    ExpectKw("wend", kCeExpectedWend);
    out.push_back(std::move(stmt));
    EndOfStatement();
  }

  void ParseWith(Block& out, int line) {
    Next();
    auto stmt = std::make_unique<WithStmt>(line);
    // Parsed before the new slot is pushed, so in "With .Font" the dot still refers to the
    // enclosing With.
    stmt->object = ParseExpr();
    stmt->slot = HiddenSlot();
    EndOfStatement();
    // The top of this stack is the innermost With, which ParsePrimary uses for a leading dot.
    // Procedures cannot begin inside a With, so the slots on it belong to the current scope.
    withSlots_.push_back(static_cast<NameExpr*>(stmt->slot.get())->bind);
    stmt->body = ParseBlock({"end"});
    withSlots_.pop_back();
    ExpectKw("end", kCeExpectedEnd);
    ExpectKw("with", kCeExpectedWith);
    out.push_back(std::move(stmt));
    EndOfStatement();
  }

  // Checks that the thing to leave surrounds the statement. Sub and Function give the same Flow
  // but are not interchangeable: "Exit Sub" in a function is an error.
  Flow ExitKind() {
    if (AcceptKw("do")) {
      if (loopDepth_ == 0) Fail(kCeInvalidExit);
      return Flow::ExitDo;
    }
    if (AcceptKw("for")) {
      if (forDepth_ == 0) Fail(kCeInvalidExit);
      return Flow::ExitFor;
    }
    if (AcceptKw("sub")) {
      if (!proc_ || proc_->isFunction) Fail(kCeInvalidExit);
      return Flow::ExitProc;
    }
    if (AcceptKw("function")) {
      if (!proc_ || !proc_->isFunction) Fail(kCeInvalidExit);
      return Flow::ExitProc;
    }
    Fail(kCeInvalidExit);
  }

  std::unique_ptr<Stmt> OnErrorTail(int line) {
    if (!AcceptKw("error")) Fail(kCeSyntax);
    if (AcceptKw("resume")) {
      ExpectKw("next", kCeSyntax);
      return std::make_unique<OnErrorStmt>(line, true);
    }
    ExpectKw("goto", kCeSyntax);
    // Zero is the one accepted target, and it must be of type Integer; a zero of another number
    // type fails.
    if (!At(Tok::Number) || Peek().number.i != 0 || Peek().number.type != VarType::Integer) Fail(kCeSyntax);
    Next();
    return std::make_unique<OnErrorStmt>(line, false);
  }

  // ------------------------------------------------------------ expressions
  // Bounds the nesting of expressions and blocks, so a hostile text cannot exhaust the
  // stack of the parser or of the evaluator.
  struct DepthGuard {
    explicit DepthGuard(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxNesting) parser.Fail(kCeTooDeep);
    }
    ~DepthGuard() { --parser.depth_; }
    Parser& parser;
  };

  ExprPtr ParseExpr() {
    DepthGuard guard(*this);
    return ParseLevel(0);
  }

  // Binary operators by precedence, lowest first; the level of Not sits between And
  // and the comparisons. Each level's operands are the next level's expressions.
  struct OpSpec {
    Tok tok;
    const char* keyword;  // for Tok::Name
    BinOp op;
  };
  // Both constants are row indexes into Levels(), where row 5 is the empty one. A row added or
  // removed before them must change them too.
  static constexpr std::size_t kNotLevel = 5;
  static constexpr std::size_t kCompareLevel = 6;
  static const std::vector<std::vector<OpSpec>>& Levels() {
    static const std::vector<std::vector<OpSpec>> levels = {
        {{Tok::Name, "imp", BinOp::Imp}},
        {{Tok::Name, "eqv", BinOp::Eqv}},
        {{Tok::Name, "xor", BinOp::Xor}},
        {{Tok::Name, "or", BinOp::Or}},
        {{Tok::Name, "and", BinOp::And}},
        {},  // Not
        {{Tok::Eq, "", BinOp::Eq}, {Tok::Ne, "", BinOp::Ne}, {Tok::Lt, "", BinOp::Lt}, {Tok::Gt, "", BinOp::Gt},
         {Tok::Le, "", BinOp::Le}, {Tok::Ge, "", BinOp::Ge}, {Tok::Name, "is", BinOp::Is}},
        {{Tok::Amp, "", BinOp::Concat}},
        {{Tok::Plus, "", BinOp::Add}, {Tok::Minus, "", BinOp::Sub}},
        {{Tok::Name, "mod", BinOp::Mod}},
        {{Tok::Backslash, "", BinOp::IntDiv}},
        {{Tok::Star, "", BinOp::Mul}, {Tok::Slash, "", BinOp::Div}},
    };
    return levels;
  }

  const OpSpec* MatchOp(const std::vector<OpSpec>& ops) const {
    for (const OpSpec& o : ops) {
      if (Peek().kind == o.tok && (o.tok != Tok::Name || Peek().lower == o.keyword)) return &o;
    }
    return nullptr;
  }

  // Reads an operand one level tighter, then joins further operators of this level in a loop,
  // which groups to the left: "10 - 4 - 3" becomes (10 - 4) - 3. In "1 + 2 * 3" the right operand
  // of '+' comes from a tighter level and arrives as 2 * 3. Past the last row, ParseUnary takes
  // over.
  ExprPtr ParseLevel(std::size_t level) {
    const auto& levels = Levels();
    if (level == levels.size()) return ParseUnary();
    if (level == kNotLevel) {
      // "Not Not a" recurses here without passing ParseExpr, so the depth needs its own guard. The
      // operand includes comparisons: "Not a = b" means Not (a = b).
      DepthGuard guard(*this);
      if (AcceptKw("not")) return std::make_unique<UnaryExpr>(true, ParseLevel(level));
      return ParseLevel(level + 1);
    }
    ExprPtr e = ParseLevel(level + 1);
    while (const OpSpec* op = MatchOp(levels[level])) {
      Next();
      e = std::make_unique<BinaryExpr>(op->op, std::move(e), ParseLevel(level + 1));
    }
    return e;
  }

  ExprPtr ParseUnary() {
    DepthGuard guard(*this);
    if (Accept(Tok::Minus)) {
      // The operand includes powers, so "-2 ^ 2" is -(2 ^ 2). A literal is folded on the spot;
      // nested signs fold one after the other.
      ExprPtr operand = ParseUnary();
      if (auto* lit = dynamic_cast<LiteralExpr*>(operand.get())) {
        // A constant is folded only where negating it is no error ("-Nothing" is one): the
        // error belongs to the run, where it is reported, not to the compile.
        try {
          return std::make_unique<LiteralExpr>(Negate(lit->value));
        } catch (const ScriptError&) {
        }
      }
      // Also reached when Negate threw; the operand has not been moved by then.
      return std::make_unique<UnaryExpr>(false, std::move(operand));
    }
    if (Accept(Tok::Plus)) return ParseUnary();
    return ParsePow();
  }
  // Powers group to the left: "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2 = 64. One minus may precede an exponent
  // and covers just that operand.
  ExprPtr ParsePow() {
    ExprPtr e = ParseChain();
    while (Accept(Tok::Caret)) {
      ExprPtr r;
      if (Accept(Tok::Minus)) r = std::make_unique<UnaryExpr>(false, ParseChain());
      else r = ParseChain();
      e = std::make_unique<BinaryExpr>(BinOp::Pow, std::move(e), std::move(r));
    }
    return e;
  }

  // A primary with its member accesses and argument lists. `stop` (a token index)
  // ends the chain before a parenthesised group that starts there.
  ExprPtr ParseChain(std::size_t stop = 0) {
    ExprPtr e = ParsePrimary(stop);
    while (true) {
      // A dot after a blank starts a new operand, so in "Foo .x" the member of the With object is
      // an argument to Foo.
      if (At(Tok::Dot) && !Peek().spaceBefore) {
        Next();
        e = std::make_unique<MemberExpr>(std::move(e), MemberName());
      } else if (At(Tok::LParen) && pos_ != stop) {
        ExprList args = ParseParenArgs();
        // The first group after a member is its argument list, and a further one indexes the
        // result: "a.b(1)(2)" is an IndexExpr over a.b(1).
        if (auto* m = dynamic_cast<MemberExpr*>(e.get()); m && !m->hasArgs) {
          m->args = std::move(args);
          m->hasArgs = true;
        } else {
          e = std::make_unique<IndexExpr>(std::move(e), std::move(args));
        }
      } else {
        return e;
      }
    }
  }

  // "(a, b)" after a name; remembers where the group stood for ParseAssignOrCall.
  ExprList ParseParenArgs() {
    const std::size_t open = pos_;
    Next();
    ExprList args;
    if (!At(Tok::RParen)) args = ParseArgList();
    Expect(Tok::RParen, kCeExpectedRParen);
    // Recorded after the arguments are parsed, so for "f(g(1))" the outer group overwrites the
    // inner one.
    lastParen_ = open;
    lastParenEnd_ = pos_;
    return args;
  }

  // Reserved words are allowed after a dot, as in "rs.Next".
  std::string MemberName() {
    if (!At(Tok::Name)) Fail(kCeExpectedIdentifier);
    return Next().text;
  }

  ExprPtr ParsePrimary(std::size_t stop) {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::Number: Next(); return std::make_unique<LiteralExpr>(t.number);
      case Tok::Text: Next(); return std::make_unique<LiteralExpr>(Variant::String(t.text));
      case Tok::LParen: {
        Next();
        ExprPtr inner = ParseExpr();
        Expect(Tok::RParen, kCeExpectedRParen);
        return std::make_unique<ParenExpr>(std::move(inner));
      }
      case Tok::Dot: {
        if (withSlots_.empty()) Fail(kCeInvalidCharacter);
        Next();
        auto m = std::make_unique<MemberExpr>(std::make_unique<NameExpr>(withSlots_.back()), MemberName());
        return m;
      }
      case Tok::Name: break;
      default: Fail(kCeExpectedExpression);
    }
    if (t.lower == "true") { Next(); return std::make_unique<LiteralExpr>(Variant::Bool(true)); }
    if (t.lower == "false") { Next(); return std::make_unique<LiteralExpr>(Variant::Bool(false)); }
    if (t.lower == "empty") { Next(); return std::make_unique<LiteralExpr>(Variant()); }
    if (t.lower == "null") { Next(); return std::make_unique<LiteralExpr>(Variant::Null()); }
    if (t.lower == "nothing") { Next(); return std::make_unique<LiteralExpr>(Variant::Nothing()); }
    if (t.lower == "not") {  // "a + Not b": Not inside an operand takes a comparison
      Next();
      DepthGuard guard(*this);
      return std::make_unique<UnaryExpr>(true, ParseLevel(kCompareLevel));
    }
    if (IsReserved(t.lower)) Fail(kCeExpectedExpression);
    Next();
    Binding* b = Lookup(t.text);
    // An array element and a function call look alike here; both become a CallExpr, and the
    // binding tells them apart later.
    if (At(Tok::LParen) && pos_ != stop) return std::make_unique<CallExpr>(b, ParseParenArgs());
    return std::make_unique<NameExpr>(b);
  }

  Program& prog_;
  std::vector<Token> t_;
  const Variant& err_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  // Token index of the '(' of the group finished last; the next field is the index just after its
  // ')'. Zero means none, as a group cannot follow a name at index 0.
  std::size_t lastParen_ = 0;
  std::size_t lastParenEnd_ = 0;
  // Null at the top level. Decides which scope and slot counter new names use.
  Procedure* proc_ = nullptr;
  int loopDepth_ = 0;
  int forDepth_ = 0;
  std::vector<Binding*> withSlots_;
  // Keys this run added to the globals, for removal if compilation fails.
  std::vector<std::string> createdGlobals_;
  std::vector<std::unique_ptr<Procedure>> newProcs_;
};

}  // namespace

// Tokenizing comes first, so a bad character or an unterminated text throws before the program is
// touched.
Block ParseScript(Program& program, std::string_view text, const Variant& errObject) {
  Parser parser(program, Tokenize(text), errObject);
  return parser.Run();
}

}  // namespace tarn::script
