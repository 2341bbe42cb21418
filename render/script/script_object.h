// The one dispatch interface through which host objects reach scripts.
//
// An object answers property reads, property writes and method calls by member name
// (names compare without regard to case; use NameEquals) and may offer an enumerator
// for For Each. The empty name "" is the default member: a script that indexes the
// object itself (`seg(3)`), or uses it where a value is needed, reads "" with those
// arguments. Arguments arrive in script order (the first parameter first), already
// evaluated; objects among them arrive as objects.
//
// Return false when the object has no such member: the script then gets run-time
// error 438 "Object doesn't support this property or method". To fail a call with
// another error, throw ScriptError (for example ScriptError(kErrInvalidArgument)).
// Objects live as long as the last std::shared_ptr to them: scripts may keep them in
// variables beyond the event call that handed them out.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "render/script/variant.h"

namespace tarn::script {

using ScriptArgs = std::span<const Variant>;

class IScriptEnumerator {
 public:
  virtual ~IScriptEnumerator() = default;
  // Fills `out` with the next item and returns true; false at the end.
  virtual bool Next(Variant& out) = 0;
};

class IScriptObject {
 public:
  virtual ~IScriptObject() = default;
  // What TypeName() answers for this object.
  virtual std::string_view TypeName() const { return "Object"; }
  // Property read, or a method call whose result is used (`x = obj.Item(2)`).
  virtual bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) = 0;
  // Property write (`obj.Data(3) = x`, `Set obj.Parent = p`).
  virtual bool PutProperty(std::string_view name, ScriptArgs args, const Variant& value) {
    (void)name; (void)args; (void)value;
    return false;
  }
  // Method call as a statement (`obj.Add "N1"`); the result is dropped. By default the
  // same as a property read.
  virtual bool Call(std::string_view name, ScriptArgs args) {
    Variant ignored;
    return GetProperty(name, args, ignored);
  }
  // For Each; null when the object is no collection (error 451).
  virtual std::unique_ptr<IScriptEnumerator> Enumerate() { return nullptr; }
};

// Run-time error numbers the language raises (the numbers scripts see in Err.Number).
enum ScriptErrorNumber : int {
  kErrInvalidArgument = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscript = 9,
  kErrFixedArray = 10,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrOutOfStack = 28,
  kErrPermissionDenied = 70,
  kErrObjectNotSet = 91,
  kErrInvalidNull = 94,
  kErrObjectRequired = 424,
  kErrCannotCreateObject = 429,
  kErrNoSuchMember = 438,
  kErrWrongArguments = 450,
  kErrNotCollection = 451,
  kErrUndefinedVariable = 500,
  kErrIllegalAssignment = 501,
  kErrUserDefault = 0,
};

// The standard text of a run-time error number ("Unknown runtime error" for others).
std::string_view ErrorText(int number);

// A run-time error on its way out of the statement that raised it. `detail`, when
// given, is appended to the description as ": 'detail'".
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(int number, std::string_view detail = {});
  ScriptError(int number, std::string description, bool /*custom*/);
  int number;
  std::string description;
  std::string source;  // empty: the language's own run-time error source
  int line = 0;        // filled in by the statement that raised it
  int text = 0;        // which added text that line belongs to
};

}  // namespace tarn::script
