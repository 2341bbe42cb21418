// dctdump: prints a ".dct" file as dictionary source text.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dictionary/dct_source.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: dctdump FILE.dct\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open the file\n", argv[1]);
    return 1;
  }
  // Takes the file byte for byte; ReadSource then receives the buffer by move, so it is not used
  // again here.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  dct::Source src;
  std::string error;
  if (!dct::ReadSource(argv[1], std::move(bytes), src, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string text = dct::PrintSource(src);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushes before returning so that a failure to write buffered output, such as a full disk,
  // reaches the exit status.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
