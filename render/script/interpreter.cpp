/*
 * Ties parser and executor together into one engine that hosts can feed with script texts. AddCode
 * parses a text into the shared Program, grows the globals, binds named items and keeps the global
 * code, which RunCode executes at once or on Start. Call runs a procedure from that Program on the
 * same Runtime, so texts and calls share globals and Err. Each text has an index that is the same
 * in lines, code and ran, and errors carry it so that Report can quote the source line. Script
 * errors end here: they go to the sink and the caller gets a status.
 */
#include "render/script/interpreter.h"

#include <new>

#include "render/script/err_object.h"
#include "render/script/messages.h"
#include "render/script/parser.h"

namespace tarn::script {

struct Interpreter::State {
  Program program;
  Runtime rt;
  Frame globalFrame;
  std::vector<std::string> itemNames;
  std::vector<std::vector<std::string>> lines;  // per added text
  std::vector<Block> code;                      // global code per added text
  // Marks code that Start must not run: code already started, and texts that failed to parse.
  std::vector<bool> ran;
  Variant errValue;
  ItemResolver resolver;
  ErrorSink sink;
  std::size_t boundDynamics = 0;  // dynamics already matched against the named items
};

namespace {

// Splits at CR, LF and CR LF, as the lexer does, so that its line numbers fit this list. A final
// line end yields an empty last line: "a" plus LF gives two entries.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || text[k] == '\n' || text[k] == '\r') {
      lines.emplace_back(text.substr(start, k - start));
      if (k + 1 < text.size() && text[k] == '\r' && text[k + 1] == '\n') ++k;
      start = k + 1;
    }
  }
  return lines;
}

}  // namespace

// The runtime and errValue share one Err object. The executor records errors in the first, and the
// parser gets the second, so scripts read what was recorded.
Interpreter::Interpreter() : state_(std::make_unique<State>()) {
  auto err = std::make_shared<ErrObject>();
  state_->rt.err = err;
  state_->errValue = Variant::Object(err);
  state_->rt.frame = &state_->globalFrame;
}

Interpreter::~Interpreter() = default;

void Interpreter::SetItemResolver(ItemResolver resolver) { state_->resolver = std::move(resolver); }
void Interpreter::SetErrorSink(ErrorSink sink) { state_->sink = std::move(sink); }

void Interpreter::AddNamedItem(const std::string& name) {
  State& s = *state_;
  s.itemNames.push_back(name);
  if (!s.resolver) return;
  for (Binding* b : s.program.dynamics) {
    // A name that already has its object keeps it, even if the same item is added again.
    if (!b->item && NameEquals(b->name, name)) b->item = s.resolver(name);
  }
}

bool Interpreter::AddCode(std::string_view text, bool run) {
  State& s = *state_;
  const int index = static_cast<int>(s.lines.size());
  // Stored before parsing, so that Report can quote the line of a compilation error.
  s.lines.push_back(SplitLines(text));
  const std::size_t procsBefore = s.program.procs.size();
  Block block;
  try {
    block = ParseScript(s.program, text, s.errValue);
  } catch (const CompileError& ce) {
    ScriptError e(ce.number, std::string(CompileErrorText(ce.number)), true);
    e.source = std::string(kCompileErrorSource);
    e.line = ce.line;
    e.text = index;
    Report(e, ce.column);
    // An empty block marked as run keeps code and ran in step with lines, so later texts still get
    // matching indexes.
    s.code.emplace_back();
    s.ran.push_back(true);
    return false;
  }
  // Procedures from this text remember its index, so an error in a later call is traced to the
  // right source.
  for (std::size_t k = procsBefore; k < s.program.procs.size(); ++k) s.program.procs[k]->text = index;
  s.rt.optionExplicit = s.program.optionExplicit;
  while (s.rt.globals.size() < static_cast<std::size_t>(s.program.globalSlots)) s.rt.globals.emplace_back();
  // Names that no declaration claimed may be named items.
  if (s.resolver) {
    for (std::size_t k = s.boundDynamics; k < s.program.dynamics.size(); ++k) {
      Binding* b = s.program.dynamics[k];
      for (const std::string& item : s.itemNames) {
        if (NameEquals(b->name, item)) {
          b->item = s.resolver(item);
          break;
        }
      }
    }
  }
  s.boundDynamics = s.program.dynamics.size();
  s.code.push_back(std::move(block));
  s.ran.push_back(false);
  return run ? RunCode(s.code.size() - 1) : true;
}

bool Interpreter::Start() {
  bool ok = true;
  for (std::size_t k = 0; k < state_->code.size(); ++k) {
    // RunCode stands first in the expression, so the remaining texts still run after one has
    // failed.
    if (!state_->ran[k]) ok = RunCode(k) && ok;
  }
  return ok;
}

bool Interpreter::RunCode(std::size_t index) {
  State& s = *state_;
  // Set before execution, so code that fails is not run again by Start.
  s.ran[index] = true;
  s.rt.text = static_cast<int>(index);
  // On Error Resume Next in one global text does not carry over to the next, nor into a later
  // Call.
  s.globalFrame.resumeNext = false;
  try {
    ExecBlock(s.rt, s.code[index]);
  } catch (const ScriptError& e) {
    Report(e);
    return false;
  }
  return true;
}

bool Interpreter::HasProcedure(std::string_view name) const {
  return state_->program.procByName.count(LowerName(name)) != 0;
}

CallStatus Interpreter::Call(std::string_view name, std::span<const Variant> args, Variant* result) {
  State& s = *state_;
  const auto it = s.program.procByName.find(LowerName(name));
  if (it == s.program.procByName.end()) return CallStatus::UnknownName;
  const Procedure& proc = *it->second;
  s.globalFrame.resumeNext = false;
  try {
    if (static_cast<int>(args.size()) != proc.paramCount) {
      // Thrown inside the try so that it is reported like other errors, with the procedure's own
      // line as its position.
      ScriptError e(kErrWrongArguments, proc.name);
      e.line = proc.line;
      e.text = proc.text;
      throw e;
    }
    // With refs left empty, CallProcedure takes all arguments from values, so changes to
    // by-reference parameters do not reach args.
    std::vector<Variant*> refs;
    ArgValues values(args.begin(), args.end());
    Variant r = CallProcedure(s.rt, proc, refs, values);
    if (result) *result = std::move(r);
  } catch (const ScriptError& e) {
    Report(e);
    return CallStatus::Failed;
  } catch (const std::bad_alloc&) {
    Report(ScriptError(kErrOutOfMemory));
    return CallStatus::Failed;
  }
  return CallStatus::Ok;
}

void Interpreter::Report(const ScriptError& e, int column) {
  if (!state_->sink) return;
  ScriptErrorInfo info;
  info.number = e.number;
  info.source = e.source.empty() ? std::string(kRuntimeErrorSource) : e.source;
  info.description = e.description;
  info.line = e.line;
  info.column = column;
  const auto& lines = state_->lines;
  if (e.text >= 0 && static_cast<std::size_t>(e.text) < lines.size() && e.line >= 1 &&
      static_cast<std::size_t>(e.line) <= lines[e.text].size()) {
    info.sourceText = lines[e.text][e.line - 1];
  }
  state_->sink(info);
}

}  // namespace tarn::script
