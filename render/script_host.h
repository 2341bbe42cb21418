// The host side of the rendering scripts: the engine object that loads one script
// file and calls its procedures, the site that hands the engine its named objects and
// reports script errors, and the "document" output stream with "write" and "writeln".
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/script/interpreter.h"
#include "render/script/script_object.h"

namespace tarn {

using script::IScriptObject;
using script::ScriptErrorInfo;
using script::Variant;

// Engine states, numbered as the renderer sets them.
enum class ScriptState { Uninitialized = 0, Started = 1, Connected = 2, Disconnected = 3, Closed = 4, Initialized = 5 };

// Named-item flag: the item is visible to scripts under its name.
inline constexpr unsigned kScriptItemIsVisible = 0x2;

enum class ScriptResult {
  Ok,
  Failed,              // a step failed; script errors have been reported through the site
  InvalidArgument,     // unreadable script file
  UnknownName,         // no such procedure or named item
  ClassNotRegistered,  // no engine for that program id
  NotCreated,          // the engine was not created
};

inline bool Succeeded(ScriptResult r) { return r == ScriptResult::Ok; }

// The text of a script error as the site shows it: "%s\n[Line: %d] %s\n%s" with the
// source, line, description and source line, cut to 1,023 characters.
std::string FormatScriptErrorMessage(const ScriptErrorInfo& info);

// The same as one log line: "Script error: " and the message with its line breaks blanked.
std::string FormatScriptErrorLogLine(const ScriptErrorInfo& info);

// Where script errors go when a site has no handler of its own: the window installs a
// reporter that shows a box titled "Error" (or logs while the quiet flag is set).
// Without a reporter, a quiet (batch) process writes the error as a line of the day's
// batch log and any other process writes it to standard error.
using ScriptErrorReporter = std::function<void(const std::string& message, const ScriptErrorInfo& info)>;
void SetScriptErrorReporter(ScriptErrorReporter reporter);
ScriptErrorReporter GetScriptErrorReporter();

// The site: the engine's named objects (at most 32, names compared exactly) and the
// receiver of script errors. It keeps a reference to each object it lists.
class CActiveScriptSite {
 public:
  static constexpr std::size_t kMaxNamedItems = 32;
  static constexpr int kLocale = 9;  // English

  // False (and nothing added) when the list is full.
  bool AddNamedItem(std::string name, std::shared_ptr<IScriptObject> object);
  std::shared_ptr<IScriptObject> FindNamedItem(std::string_view name) const;
  // The object of a named item; UnknownName (and a null object) for an unknown name.
  ScriptResult GetItemInfo(std::string_view name, std::shared_ptr<IScriptObject>& object) const;
  int GetLCID() const { return kLocale; }
  std::string GetDocVersionString() const { return {}; }
  // Shows a compilation or run-time error: through the handler given to this site,
  // else through the process-wide reporter.
  void OnScriptError(const ScriptErrorInfo& info);
  void SetErrorHandler(std::function<void(const ScriptErrorInfo&)> handler) { handler_ = std::move(handler); }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<IScriptObject>>> items_;
  std::function<void(const ScriptErrorInfo&)> handler_;
};

// Reads a script file as text: every byte kept, the text ending at the first zero byte.
// Empty when the file cannot be read.
std::optional<std::string> ReadScriptFile(const std::string& path);

// One script engine with one loaded script file.
class CScriptEngine {
 public:
  CScriptEngine();
  ~CScriptEngine();
  CScriptEngine(const CScriptEngine&) = delete;
  CScriptEngine& operator=(const CScriptEngine&) = delete;

  // Creates the engine for a program id ("VBScript") with the given site, or a new
  // site when none is given.
  ScriptResult Create(std::unique_ptr<CActiveScriptSite> site, std::string_view progId);
  // Started (1) and Connected (2) run global code that was loaded before.
  ScriptResult SetState(ScriptState state);
  // Loads the file as the engine's code; InvalidArgument when it cannot be read, Failed
  // after a reported compilation (or global-code run-time) error. The path is
  // remembered in either case.
  ScriptResult LoadFile(const std::string& path);
  ScriptResult AddNamedItem(const std::string& name, unsigned flags, std::shared_ptr<IScriptObject> object);
  // Calls a Sub or Function with the arguments in parameter order. UnknownName when
  // the script defines no such procedure (nothing is reported), Failed after a
  // reported run-time error.
  ScriptResult CallProcedure(std::string_view name, std::span<const Variant> args = {});

  const std::string& GetLoadedFile() const { return file_; }
  CActiveScriptSite* GetSite() const { return site_.get(); }

 private:
  ScriptResult ParseText(std::string_view text);

  std::unique_ptr<CActiveScriptSite> site_;
  std::unique_ptr<script::Interpreter> engine_;
  ScriptState state_ = ScriptState::Uninitialized;
  std::string file_;
};

// The script-visible output stream "document": "write" puts the bytes of its text into
// the output file, "writeln" adds one line feed. Points at the file of the stream that
// owns it; writes nothing while it has none.
class CMessageViewStream : public IScriptObject {
 public:
  explicit CMessageViewStream(std::FILE* file = nullptr) : file_(file) {}
  void SetFile(std::FILE* file) { file_ = file; }
  std::FILE* GetFile() const { return file_; }

  bool GetProperty(std::string_view name, script::ScriptArgs args, Variant& out) override;

 private:
  std::FILE* file_;
};

}  // namespace tarn
