// tarnix: the Tarnwell program. Decides the run kind (help, registration, batch, interactive)
// before any window toolkit starts, so registration and batch runs need no display; an
// interactive start first hands its files to a running instance.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/file_types.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/smtp_mail_client.h"
#include "app/ui/run_interactive.h"
#include "app/veltra_app.h"
#include "common/app_globals.h"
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
  // Temporary files go also when the program is told to end; a killed run's are purged later.
  tarn::InstallTempFileCleanupOnSignals();
  tarn::PurgeStaleTempFiles(std::time(nullptr));
  tarn::CVeltraApp app;
  app.SetMailClientFactory(tarn::MakeSmtpMailClient);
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
  return tarn::ui::RunInteractive(argc, argv, app, start == tarn::InstanceStart::Owner);
}
