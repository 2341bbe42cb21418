// libFuzzer entry: any bytes are compiled as a template script (lexer and parser; the code is
// not run, since a script may loop for ever by design). A script the interpreter cannot read
// goes to the error sink. Nothing may crash, hang, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "render/script/interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarn::script::Interpreter interpreter;
  int errors = 0;
  interpreter.SetErrorSink([&errors](const tarn::script::ScriptErrorInfo&) { ++errors; });
  (void)interpreter.AddCode(std::string_view(reinterpret_cast<const char*>(data), size), false);
  (void)interpreter.HasProcedure("Main");
  return 0;
}
