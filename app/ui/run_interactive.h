#pragma once
// The interactive run of tarnix: the window toolkit and the main frame. Called only after the
// run kind is decided and the single-instance test is done, so batch runs never start the toolkit.
namespace tarn {
class CTarnixCommandLineInfo;
}

namespace tarn::ui {
// Returns the process exit code. `instanceOwner`: this start holds the instance lock and runs
// the hand-off receiver.
int RunInteractive(int argc, char** argv, const CTarnixCommandLineInfo& info, bool instanceOwner);
}  // namespace tarn::ui
