// One script engine instance: the code added to it, its global variables, its named
// items and its Err object. Runs global code, calls procedures by name and reports
// compilation and run-time errors to a sink.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/script/script_object.h"

namespace tarn::script {

struct ScriptErrorInfo {
  int number = 0;
  std::string source;       // "Microsoft VBScript runtime error" or "... compilation error"
  std::string description;  // e.g. "Type mismatch: 'x'"
  int line = 0;             // from 1
  int column = 0;           // from 1; 0 when unknown
  std::string sourceText;   // the text of that line
};

enum class CallStatus { Ok, UnknownName, Failed };

class Interpreter {
 public:
  using ItemResolver = std::function<std::shared_ptr<IScriptObject>(const std::string& name)>;
  using ErrorSink = std::function<void(const ScriptErrorInfo&)>;

  Interpreter();
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Gives the object of a named item, asked with the name exactly as it was added.
  void SetItemResolver(ItemResolver resolver);
  void SetErrorSink(ErrorSink sink);

  // Makes a named item visible to scripts; script names match it without regard to case.
  void AddNamedItem(const std::string& name);
  // Parses the text (lines count from 1). Its global code runs now when `run`, else at
  // the next Start(). False after a reported compilation or run-time error.
  bool AddCode(std::string_view text, bool run);
  // Runs the global code that was added without running. False after a reported error.
  bool Start();
  // Calls a Sub or Function of the scripts by name with arguments in parameter order.
  CallStatus Call(std::string_view name, std::span<const Variant> args, Variant* result = nullptr);
  bool HasProcedure(std::string_view name) const;

 private:
  struct State;
  bool RunCode(std::size_t index);
  void Report(const ScriptError& e, int column = 0);
  std::unique_ptr<State> state_;
};

}  // namespace tarn::script
