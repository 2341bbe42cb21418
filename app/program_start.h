#pragma once
// The start of the two programs: `tarnix`, which runs every job without a display and links no
// window toolkit, and `tarnix-window`, beside it, which runs the window. A batch run thus never
// loads (nor relocates, nor initialises) the toolkit's libraries; an interactive start of
// `tarnix` replaces itself with `tarnix-window`, which makes the same start again and opens the
// window.
#include <functional>
#include <string>
#include <vector>

#include "common/app_folders.h"  // ProgramBesideSelf, which the starts use

namespace tarn {

class CVeltraApp;

// The name of the window program, beside `tarnix`.
inline constexpr char kWindowProgramName[] = "tarnix-window";
inline constexpr char kProgramName[] = "tarnix";
inline constexpr char kWindowProgramFailed[] = "tarnix: cannot start the window program '%s': %s\n";

// Runs the interactive start: the application is started (its command line parsed) and the
// run is neither help, registration nor batch. Returns the process exit code.
using InteractiveRun = std::function<int(int argc, char** argv, CVeltraApp& app)>;

// Everything a start of either program does: help, registration, temporary files, the
// application's start and the batch job; an interactive start goes to `interactive`.
// `program` is the path that the desktop entry names (the path of `tarnix`).
int RunProgram(int argc, char** argv, const std::string& program, const InteractiveRun& interactive);

// The files an interactive start opens, in the order it opens them: all of them when `all`
// (a selection path or a server was given), else the first only. The first file named opens
// last, so that it ends as the active document.
std::vector<std::string> CommandLineOpenOrder(const std::vector<std::string>& files, bool all);

// Replaces the process with `window` (the same arguments); returns only when that fails,
// with the exit code of a failed start (after saying why on standard error).
int ExecWindowProgram(const std::string& window, char** argv);

}  // namespace tarn
