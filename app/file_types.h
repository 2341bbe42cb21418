#pragma once
// Registration of the EDI file and content types with the desktop (shared-mime-info types and a
// desktop entry in the user's data folder), made at every start and by "tarnix /r".
#include <string>

namespace tarn {

// The user's data folder: $XDG_DATA_HOME, default ~/.local/share.
std::string GetUserDataFolder();

// Writes the MIME type definitions and the desktop entry for `program` (the full path of the
// executable) when they are missing; files that exist already are left unchanged. Returns 1
// when every step succeeded, 0 at the first failure (the remaining steps are skipped).
int RegisterEdiTypes(const std::string& program);

}  // namespace tarn
