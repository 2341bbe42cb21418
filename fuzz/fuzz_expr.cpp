// libFuzzer entry: any bytes are parsed as a Tallvex expression. The parser refuses what it
// cannot read with a message and never nests deeper than its limits. Nothing may crash, hang,
// leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "macros/expr_eval.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CExprEval eval;
  if (eval.Parse(std::string_view(reinterpret_cast<const char*>(data), size)) != 0) (void)eval.GetErrorText();
  return 0;
}
