// dctc: compiles a dictionary source file into a ".dct" file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "common/file_util.h"
#include "dictionary/dct_source.h"

namespace {

// Status 2 marks a wrong command line; a run that fails later ends with 1.
int Usage() {
  std::fputs("usage: dctc SOURCE -o OUTPUT.dct [--version NAME]\n", stderr);
  return 2;
}

// A failed run leaves no half-written dictionary.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  return tarn::WriteFileReplacing(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, version;
  for (int i = 1; i < argc; ++i) {
    // An -o or --version without a value after it falls through to the test for a leading dash and
    // ends in the usage text, as does a second input name.
    if (!std::strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
    else if (!std::strcmp(argv[i], "--version") && i + 1 < argc) version = argv[++i];
    else if (argv[i][0] == '-' || !input.empty()) return Usage();
    else input = argv[i];
  }
  if (input.empty() || output.empty()) return Usage();

  // Read as raw bytes; the parser itself drops the carriage return of a CRLF line.
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open the file\n", input.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  dct::Source src;
  std::string error;
  if (!dct::ParseSource(text.str(), input, src, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // --version makes a copy of a dictionary under another version name.
  if (!version.empty()) src.version = dct::NormaliseVersion(src.standardId, version);
  std::vector<unsigned char> image;
  // The output is touched only after the whole image is built, so an error in the source leaves an
  // existing dictionary as it was.
  if (!dct::BuildImage(src, input, image, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!WriteFile(output, image)) {
    std::fprintf(stderr, "%s: cannot write the file\n", output.c_str());
    return 1;
  }
  return 0;
}
