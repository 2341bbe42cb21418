// tarnix: the Tarnwell program. Decides the run kind (registration, batch, interactive) before
// any window toolkit starts, so registration and batch runs need no display.
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/file_types.h"
#include "app/ui/run_interactive.h"
#include "common/version.h"

namespace {

void PrintUsage() {
  std::printf(
      "Tarnwell %s - EDI workbench\n"
      "usage: tarnix [FILE...] [/SWITCH[:value]...]\n"
      "  /VALIDATE               validate the file; exit code -1 when it has errors\n"
      "  /VERBOSE[:LOGFILE]      log one line per finding\n"
      "  /FA:OUT                 build an acknowledgement into OUT\n"
      "  /PRINT:XML /target:OUT  export the file as XML\n"
      "  /LOG:LOGFILE            write the batch log to LOGFILE\n"
      "  /r                      register the file types and exit\n",
      tarn::VersionText());
}

std::string ProgramPath(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return argv0;
  buf[n] = '\0';
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = ProgramPath(argv[0]);
  tarn::RegisterEdiTypes(program);
  if (argc == 2 && strcasecmp(argv[1], "/r") == 0) return 0;

  tarn::CTarnixCommandLineInfo info;
  info.ParseCommandLine(argc, argv);
  // Printing as text or hex runs in the window; every other batch job runs without one.
  if (info.m_batch && !info.m_printText && !info.m_printHex) {
    PrintUsage();
    return 0;
  }
  return tarn::ui::RunInteractive(argc, argv, info);
}
