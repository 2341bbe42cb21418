/*
 * Gives the version as a string literal, which callers must not free.
 */
#include "common/version.h"

namespace tarn {

const char* VersionText() { return "0.1.0"; }

}  // namespace tarn
