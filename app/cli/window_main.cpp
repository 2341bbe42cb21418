// tarnix-window: the Tarnwell program with its window, started by `tarnix` for an interactive
// run (it makes the same start again). An interactive start first hands its files to a running
// instance. The desktop entry it registers names `tarnix` beside it.
#include "app/program_start.h"
#include "app/single_instance.h"
#include "app/ui/run_interactive.h"
#include "app/veltra_app.h"
#include "document/settings.h"

namespace {

// How long a second start waits for the running instance to answer.
constexpr int kHandOffTimeoutMs = 5000;

int RunWindow(int argc, char** argv, tarn::CVeltraApp& app) {
  const tarn::CTarnixCommandLineInfo& info = app.CommandLine();
  tarn::CInstanceLock lock;
  const tarn::InstanceStart start =
      tarn::StartSingleInstance(lock, info.m_fileNames, info.m_printText || info.m_printHex,
                                tarn::EdiSettings::OpenMultipleInstances(), kHandOffTimeoutMs, info.m_selectionPath);
  if (start == tarn::InstanceStart::HandedOff) return 0;
  return tarn::ui::RunInteractive(argc, argv, app, start == tarn::InstanceStart::Owner);
}

}  // namespace

int main(int argc, char** argv) {
  return tarn::RunProgram(argc, argv, tarn::ProgramBesideSelf(tarn::kProgramName), RunWindow);
}
