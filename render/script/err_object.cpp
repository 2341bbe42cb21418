/*
 * Keeps the number, description and source of a script error and serves them by name. Reads and
 * method calls both arrive in GetProperty, so Clear and Raise run there, while assignments go
 * through PutProperty. An empty name means Number in both, and an unknown name returns false.
 * Raise leaves the stored fields alone and throws a ScriptError.
 */
#include "render/script/err_object.h"

#include "render/script/messages.h"

namespace tarn::script {

void ErrObject::Set(int number, std::string description, std::string source) {
  number_ = number;
  description_ = std::move(description);
  source_ = source.empty() ? std::string(kRuntimeErrorSource) : std::move(source);
}

void ErrObject::Clear() {
  number_ = 0;
  description_.clear();
  source_.clear();
}

bool ErrObject::GetProperty(std::string_view name, ScriptArgs args, Variant& out) {
  if (name.empty() || NameEquals(name, "Number")) {
    out = Variant::Long(number_);
  } else if (NameEquals(name, "Description")) {
    out = Variant::String(description_);
  } else if (NameEquals(name, "Source")) {
    out = Variant::String(source_);
  } else if (NameEquals(name, "Clear")) {
    Clear();
    out = Variant();
  } else if (NameEquals(name, "Raise")) {
    // Raise number [, source [, description]]
    if (args.empty() || args.size() > 5) throw ScriptError(kErrWrongArguments, "Err.Raise");
    const int number = ToLong(args[0]);
    // Refuses 0 and anything above 65535 but lets negative numbers through, such as vbObjectError
    // + 1 = -2147221503.
    if (number <= 0 || number > 65535) {
      if (number >= 0) throw ScriptError(kErrInvalidArgument);
    }
    // An Empty argument counts as left out, so the text for the number is used instead.
    std::string description = args.size() > 2 && !args[2].IsEmpty() ? ToString(args[2]) : std::string(ErrorText(number));
    ScriptError e(number, std::move(description), true);
    if (args.size() > 1 && !args[1].IsEmpty()) e.source = ToString(args[1]);
    throw e;
  } else if (NameEquals(name, "HelpFile") || NameEquals(name, "HelpContext")) {
    out = Variant();
  } else {
    return false;
  }
  if (!args.empty() && !NameEquals(name, "Raise")) throw ScriptError(kErrWrongArguments, name);
  return true;
}

bool ErrObject::PutProperty(std::string_view name, ScriptArgs args, const Variant& value) {
  if (!args.empty()) return false;
  if (name.empty() || NameEquals(name, "Number")) number_ = ToLong(value);
  else if (NameEquals(name, "Description")) description_ = ToString(value);
  else if (NameEquals(name, "Source")) source_ = ToString(value);
  else return false;
  return true;
}

}  // namespace tarn::script
