#pragma once
// The interactive run of tarnix: single-instance hand-off, then the window toolkit and the
// main frame. Called only after the run kind is decided, so batch runs never start the toolkit.
namespace tarn {
class CTarnixCommandLineInfo;
}

namespace tarn::ui {
// Returns the process exit code.
int RunInteractive(int argc, char** argv, const CTarnixCommandLineInfo& info);
}  // namespace tarn::ui
