// tarnix: the Tarnwell program. Decides the run kind (help, registration, batch, interactive)
// before any window toolkit starts, so registration and batch runs need no display; an
// interactive start first hands its files to a running instance.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "app/file_types.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/ui/run_interactive.h"
#include "app/veltra_app.h"
#include "common/registry.h"

namespace {

// How long a second start waits for the running instance to answer.
constexpr int kHandOffTimeoutMs = 5000;

std::string ProgramPath(const char* argv0) {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return argv0;
  buf[n] = '\0';
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (tarn::IsHelpRequest(argc, argv)) {
    std::fputs(tarn::CommandLineHelp(), stdout);
    return 0;
  }
  tarn::RegisterForStart(ProgramPath(argv[0]), tarn::CVeltraApp::IsRegistrationRun(argc, argv));
  tarn::CVeltraApp app;
  switch (app.StartCore(argc, argv)) {
    case tarn::RunKind::Registration:
      return 0;
    case tarn::RunKind::Batch:
      return app.RunBatch();
    case tarn::RunKind::Interactive:
      break;
  }
  const tarn::CTarnixCommandLineInfo& info = app.CommandLine();
  tarn::CInstanceLock lock;
  const tarn::InstanceStart start =
      tarn::StartSingleInstance(lock, info.m_fileNames, info.m_printText || info.m_printHex,
                                tarn::EdiSettings::OpenMultipleInstances(), kHandOffTimeoutMs);
  if (start == tarn::InstanceStart::HandedOff) return 0;
  return tarn::ui::RunInteractive(argc, argv, info, start == tarn::InstanceStart::Owner);
}
