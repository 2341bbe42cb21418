// libFuzzer entry: any bytes are parsed as a file and the model is written; what was written
// is parsed and written again. Nothing may crash, hang, leak or trip a sanitizer. (Whether the
// second writing equals the first is checked on real files by the round-trip tests: input
// whose delimiters collide, such as a release character equal to the field separator, may
// legitimately read back otherwise.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/edi_file.h"
#include "engine/edi_stream.h"

namespace {

std::string ParseAndWrite(std::string_view bytes) {
  CFileStream in;
  in.OpenMemory(bytes);
  CEDIFile file;
  file.Parse(in, -1);
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  file.Write(stream);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string first = ParseAndWrite({reinterpret_cast<const char*>(data), size});
  ParseAndWrite(first);
  return 0;
}
