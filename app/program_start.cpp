#include "app/program_start.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/command_line.h"
#include "app/file_types.h"
#include "app/smtp_mail_client.h"
#include "app/veltra_app.h"
#include "common/app_globals.h"

namespace tarn {

int RunProgram(int argc, char** argv, const std::string& program, const InteractiveRun& interactive) {
  if (IsHelpRequest(argc, argv)) {
    std::fputs(CommandLineHelp(), stdout);
    return 0;
  }
  if (IsVersionRequest(argc, argv)) {
    std::printf("%s\n", VersionBanner().c_str());
    return 0;
  }
  // Only the registration run and a start of the window touch the desktop's folders: a batch
  // job (a cron job, a server without a desktop) writes nothing there.
  if (CVeltraApp::IsRegistrationRun(argc, argv)) {
    RegisterForStart(program, true);  // silent: a user without a data folder gets no registration
    return 0;
  }
  // Temporary files go also when the program is told to end; a killed run's are purged later.
  InstallTempFileCleanupOnSignals();
  PurgeStaleTempFiles(std::time(nullptr));
  CVeltraApp app;
  app.SetMailClientFactory(MakeSmtpMailClient);
  switch (app.StartCore(argc, argv)) {
    case RunKind::Registration:
      return 0;
    case RunKind::UsageError:
      std::fputs(UsageMessage(app.CommandLine().m_usageError).c_str(), stderr);
      return kUsageExitCode;
    case RunKind::Batch:
      return app.RunBatch(true);  // the process ends with it
    case RunKind::Interactive:
      break;
  }
  RegisterForStart(program, false);
  return interactive(argc, argv, app);
}

int ExecWindowProgram(const std::string& window, char** argv) {
  std::fflush(nullptr);
  ::execv(window.c_str(), argv);
  const int error = errno;
  std::fprintf(stderr, kWindowProgramFailed, window.c_str(), std::strerror(error));
  return 1;
}

std::vector<std::string> CommandLineOpenOrder(const std::vector<std::string>& files, bool all) {
  if (files.empty()) return {};
  if (!all) return {files.front()};
  std::vector<std::string> order(files.begin() + 1, files.end());
  order.push_back(files.front());
  return order;
}

}  // namespace tarn
