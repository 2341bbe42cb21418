#pragma once
// The interactive run of tarnix: the window toolkit and the main frame. Called only after the
// run kind is decided and the single-instance test is done, so batch runs never start the toolkit.
namespace tarn {
class CTarnixCommandLineInfo;
class CVeltraApp;
}

#include <wx/debug.h>

namespace tarn::ui {
// Sends every failed assertion of the window toolkit to the program's log (and standard error)
// instead of the toolkit's box, whose Stop ends the program at once with unsaved edits lost.
// Installed before the toolkit starts; returns the handler it replaced.
wxAssertHandler_t InstallAssertionLog();
// Returns the process exit code. `instanceOwner`: this start holds the instance lock and runs
// the hand-off receiver. The application's questions (the macro store's) are asked in boxes.
int RunInteractive(int argc, char** argv, CVeltraApp& app, bool instanceOwner);
}  // namespace tarn::ui
