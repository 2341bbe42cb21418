#pragma once
// Registration of the EDI file and content types with the desktop: the shared-mime-info types,
// the desktop entry and its icon in the user's data folder. An installation puts the same files
// below its prefix (share/applications, share/icons, share/mime/packages); a start of an
// installed program then writes nothing, and "tarnix /r" refreshes the user's copy.
#include <string>

namespace tarn {

// The user's data folder: $XDG_DATA_HOME, default ~/.local/share.
std::string GetUserDataFolder();

enum class Registration {
  kIfMissing,  // files that exist are left unchanged
  kRefresh,    // every file written anew
};

// Writes the MIME type definitions, the icon and the desktop entry for `program` (the full path
// of the executable, which the entry's Exec line names). True when every step succeeded, false
// at the first failure (the remaining steps are skipped).
bool RegisterEdiTypes(const std::string& program, Registration how = Registration::kIfMissing);

// Rebuilds the desktop's caches below a data folder (`share`): the MIME database (mime/) and
// the desktop entries' MIME cache (applications/). False when a tool is missing or failed.
bool RefreshDesktopDatabases(const std::string& share);

// True when the installation below `prefix` holds the program's desktop entry.
bool HasInstalledDesktopEntry(const std::string& prefix);

// The registration a start makes: the registration run ("/r") refreshes the user's copy; a
// start of the window writes the missing files, unless the program runs from an installation
// that put its own in place (batch jobs make none). Whatever was written, the desktop's MIME
// and desktop-entry databases are rebuilt after it. Answers as RegisterEdiTypes (true when
// nothing had to be written).
bool RegisterForStart(const std::string& program, bool registrationRun);

}  // namespace tarn
