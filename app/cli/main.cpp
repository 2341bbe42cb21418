// tarnix: the Tarnwell program. Decides the run kind (help, registration, batch, interactive)
// and runs every job without a display; it links no window toolkit, so a batch run loads none.
// An interactive start replaces the process with the window program beside it.
#include "app/program_start.h"

int main(int argc, char** argv) {
  return tarn::RunProgram(argc, argv, tarn::RunningProgramPath(argv[0]),
                          [](int, char** args, tarn::CVeltraApp&) {
                            return tarn::ExecWindowProgram(tarn::ProgramBesideSelf(tarn::kWindowProgramName), args);
                          });
}
