/*
 * Runs a script file in an interpreter and carries its errors back to the host. Create ties the
 * interpreter to a site through two callbacks, one that looks up named objects in the site's list
 * and one that hands it script errors. An error goes to the site's own handler if it has one, else
 * to a process-wide reporter kept behind a mutex, else to the log or standard error. Create must
 * succeed first, since state changes, loading, adding items and calls answer NotCreated without an
 * interpreter.
 */
#include "render/script_host.h"

#include "common/log_file.h"
#include "common/quiet.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

namespace tarn {

using script::CallStatus;
using script::NameEquals;
using script::ScriptError;

namespace {

constexpr std::size_t kMaxErrorMessage = 1023;
constexpr std::size_t kMaxProgId = 256;

// Built on first use, so a reporter can be installed even while other static objects are still
// being constructed.
std::mutex& ReporterMutex() {
  static std::mutex m;
  return m;
}

// Hands out a reference to shared state, so callers hold ReporterMutex for as long as they use it.
ScriptErrorReporter& Reporter() {
  static ScriptErrorReporter reporter;
  return reporter;
}

}  // namespace

std::string FormatScriptErrorMessage(const ScriptErrorInfo& info) {
  std::string text = info.source;
  text += "\n[Line: ";
  text += std::to_string(info.line);
  text += "] ";
  text += info.description;
  text += '\n';
  text += info.sourceText;
  // The cut takes bytes off the end, so an overlong source line is lost before the line number or
  // description.
  if (text.size() > kMaxErrorMessage) text.resize(kMaxErrorMessage);
  return text;
}

std::string FormatScriptErrorLogLine(const ScriptErrorInfo& info) {
  std::string line = FormatScriptErrorMessage(info);
  for (char& c : line) {
    // One blank replaces one character, so the length is kept: at most 14 + 1023 = 1037 bytes with
    // the prefix.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return "Script error: " + line;
}

void SetScriptErrorReporter(ScriptErrorReporter reporter) {
  std::lock_guard<std::mutex> lock(ReporterMutex());
  Reporter() = std::move(reporter);
}

ScriptErrorReporter GetScriptErrorReporter() {
  std::lock_guard<std::mutex> lock(ReporterMutex());
  // Returns a copy, which the caller can run after the lock is released.
  return Reporter();
}

// ---------------------------------------------------------------- site

bool CActiveScriptSite::AddNamedItem(std::string name, std::shared_ptr<IScriptObject> object) {
  if (items_.size() >= kMaxNamedItems) return false;
  items_.emplace_back(std::move(name), std::move(object));
  return true;
}

std::shared_ptr<IScriptObject> CActiveScriptSite::FindNamedItem(std::string_view name) const {
  // The first match wins: an item added later under the same name takes a slot but is not found.
  for (const auto& [itemName, object] : items_) {
    if (itemName == name) return object;
  }
  return nullptr;
}

ScriptResult CActiveScriptSite::GetItemInfo(std::string_view name, std::shared_ptr<IScriptObject>& object) const {
  object = FindNamedItem(name);
  return object ? ScriptResult::Ok : ScriptResult::UnknownName;
}

void CActiveScriptSite::OnScriptError(const ScriptErrorInfo& info) {
  if (handler_) {
    handler_(info);
    return;
  }
  const std::string message = FormatScriptErrorMessage(info);
  // The reporter is copied under the lock and called outside it, so it may itself set or read the
  // reporter without deadlock.
  ScriptErrorReporter reporter;
  {
    std::lock_guard<std::mutex> lock(ReporterMutex());
    reporter = Reporter();
  }
  if (reporter) {
    reporter(message, info);
  } else if (IsQuiet()) {
    // A batch job: no box (it would hang a job without a window); one log line.
    WriteLog(FormatScriptErrorLogLine(info), std::string());
  } else {
    std::fprintf(stderr, "Error: %s\n", message.c_str());
  }
}

// ---------------------------------------------------------------- file

std::optional<std::string> ReadScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

// ---------------------------------------------------------------- engine

CScriptEngine::CScriptEngine() = default;
// Members are destroyed in reverse order of declaration, so the interpreter goes before the site
// its callbacks point to.
CScriptEngine::~CScriptEngine() = default;

ScriptResult CScriptEngine::Create(std::unique_ptr<CActiveScriptSite> site, std::string_view progId) {
  if (progId.size() > kMaxProgId || !NameEquals(progId, "VBScript")) return ScriptResult::ClassNotRegistered;
  site_ = site ? std::move(site) : std::make_unique<CActiveScriptSite>();
  engine_ = std::make_unique<script::Interpreter>();
  // The callbacks keep this plain pointer, so the site must live as long as the interpreter; site_
  // owns it at a fixed address.
  CActiveScriptSite* s = site_.get();
  engine_->SetItemResolver([s](const std::string& name) {
    std::shared_ptr<IScriptObject> object;
    // The result can be ignored because an unknown name leaves the object null, and null is what
    // the resolver then returns.
    s->GetItemInfo(name, object);
    return object;
  });
  engine_->SetErrorSink([s](const ScriptErrorInfo& info) { s->OnScriptError(info); });
  state_ = ScriptState::Initialized;
  return ScriptResult::Ok;
}

ScriptResult CScriptEngine::SetState(ScriptState state) {
  if (!engine_) return ScriptResult::NotCreated;
  state_ = state;
  if (state == ScriptState::Started || state == ScriptState::Connected) {
    return engine_->Start() ? ScriptResult::Ok : ScriptResult::Failed;
  }
  return ScriptResult::Ok;
}

ScriptResult CScriptEngine::ParseText(std::string_view text) {
  // Once started, new code is added with the run flag set; before that it waits for SetState to
  // start the interpreter.
  const bool run = state_ == ScriptState::Started || state_ == ScriptState::Connected;
  return engine_->AddCode(text, run) ? ScriptResult::Ok : ScriptResult::Failed;
}

ScriptResult CScriptEngine::LoadFile(const std::string& path) {
  file_ = path;
  if (!engine_) return ScriptResult::NotCreated;
  const std::optional<std::string> text = ReadScriptFile(path);
  if (!text) return ScriptResult::InvalidArgument;
  return ParseText(*text);
}

ScriptResult CScriptEngine::AddNamedItem(const std::string& name, unsigned flags,
                                         std::shared_ptr<IScriptObject> object) {
  if (!engine_) return ScriptResult::NotCreated;
  if (!object) return ScriptResult::InvalidArgument;
  // The site takes the object before the interpreter hears the name, so a full list returns Failed
  // with no name announced that cannot be resolved.
  if (!site_->AddNamedItem(name, std::move(object))) return ScriptResult::Failed;
  if (flags & kScriptItemIsVisible) engine_->AddNamedItem(name);
  return ScriptResult::Ok;
}

ScriptResult CScriptEngine::CallProcedure(std::string_view name, std::span<const Variant> args) {
  if (!engine_) return ScriptResult::NotCreated;
  switch (engine_->Call(name, args)) {
    case CallStatus::Ok: return ScriptResult::Ok;
    case CallStatus::UnknownName: return ScriptResult::UnknownName;
    case CallStatus::Failed: break;
  }
  return ScriptResult::Failed;
}

// ---------------------------------------------------------------- output stream

bool CMessageViewStream::GetProperty(std::string_view name, script::ScriptArgs args, Variant& out) {
  const bool line = NameEquals(name, "writeln");
  if (!line && !NameEquals(name, "write")) return false;
  // Arguments are checked before the file is, so a wrong call raises the same script error with or
  // without an output file.
  if (args.size() != 1) throw ScriptError(script::kErrWrongArguments, name);
  if (args[0].type == script::VarType::Null || args[0].type == script::VarType::Array)
    throw ScriptError(script::kErrTypeMismatch, name);
  out = Variant();
  if (!file_) return true;
  // Strings go out by length straight from their buffer, so embedded zero bytes survive; other
  // types are converted to text first.
  if (args[0].type == script::VarType::String) {
    std::fwrite(args[0].s.data(), 1, args[0].s.size(), file_);
  } else {
    const std::string text = script::ToString(args[0]);
    std::fwrite(text.data(), 1, text.size(), file_);
  }
  if (line) std::fputc('\n', file_);
  return true;
}

}  // namespace tarn
