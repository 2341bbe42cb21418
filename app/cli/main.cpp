// tarnix: the Tarnwell program. Until the window exists it runs the batch path only.
#include <cstdio>

#include "common/version.h"

namespace {

void PrintUsage() {
  std::printf(
      "Tarnwell %s - EDI workbench\n"
      "usage: tarnix [FILE...] [/SWITCH[:value]...]\n"
      "  /VALIDATE             validate the file; exit code -1 when it has errors\n"
      "  /VERBOSE[:log]        validate with one log line per error\n"
      "  /FA /target:OUT       build an acknowledgement\n"
      "  /PRINT:XML /target:OUT  export the file as XML\n"
      "  /LOG:FILE             write the batch log to FILE\n"
      "  /r                    register the file types and exit\n",
      tarn::VersionText());
}

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    PrintUsage();
    return 0;
  }
  PrintUsage();
  return 0;
}
