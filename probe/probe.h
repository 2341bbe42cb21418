#pragma once
// tarnix-probe: a developer tool that shows what the engine makes of a file.
// Each subcommand (dump, xml, roundtrip, ...) lives in its own source file and registers
// itself: `static bool reg = tarn::probe::Register("dump", "FILE", RunDump);`.
#include "common/subcommand.h"

namespace tarn::probe {

bool Register(const char* name, const char* usage, SubcommandFn fn);

}  // namespace tarn::probe
