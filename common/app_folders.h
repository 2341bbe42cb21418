#pragma once
// Where the program finds what it ships and where it keeps what it writes: the user's base
// folders of the XDG base-directory rules, the program's own writable folder below the data
// one, and the installation prefix worked out from the running executable (<prefix>/bin/tarnix),
// so an installation moved to another prefix still finds its shared files. The build tree is
// laid out the same way (build/bin, build/share/tarnix).
#include <string>

namespace tarn {

// $XDG_DATA_HOME, $XDG_STATE_HOME: the variable when it holds an absolute path, else
// ~/.local/share and ~/.local/state ($HOME, else the account's home folder).
std::string XdgDataHome();
std::string XdgStateHome();

// The program's writable per-user folder: XdgDataHome()/tarnwell. Files the program writes at
// run time (the control-number store among them) live here, never in the build tree or the
// installed data folder.
std::string GetUserAppFolder();

// The installation prefix of the running executable: the folder above the one that holds it
// ("/opt/t/bin/tarnix" gives "/opt/t"); empty when the executable cannot be found.
std::string GetProgramPrefix();
// The same for any executable path (the part above, without the process).
std::string PrefixOfProgram(const std::string& executable);

// The folder below the prefix that holds the shipped data: <prefix>/share/tarnix.
inline constexpr char kSharedDataSubfolder[] = "share/tarnix";

// The path of the running executable (argv0 when it cannot be read).
std::string RunningProgramPath(const char* argv0);

// The program called `name` in the running executable's folder.
std::string ProgramBesideSelf(const char* name);

}  // namespace tarn
