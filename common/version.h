#pragma once

namespace tarn {

// The program's version text, e.g. "0.1.0".
const char* VersionText();

}  // namespace tarn
