// libFuzzer entry: any bytes are read as a compiled dictionary (".dct" image). A damaged image
// must be refused with a message or read whole: the reader walks every table and record as
// dctdump does, then prints the source. Nothing may crash, hang, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dct_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<unsigned char> image(data, data + size);
  dct::Source source;
  std::string error;
  if (dct::ReadSource("fuzz.dct", std::move(image), source, error)) (void)dct::PrintSource(source);
  return 0;
}
