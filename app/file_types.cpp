#include "app/file_types.h"

#include <filesystem>
#include <utility>

#include "common/app_folders.h"
#include "common/control_logic.h"
#include "common/file_util.h"
#include "res/desktop_files.h"

namespace tarn {
namespace {

constexpr const char* kMimePackage = "mime/packages/tarnwell.xml";
constexpr const char* kDesktopEntry = "applications/tarnwell.desktop";
constexpr const char* kIcon = "icons/hicolor/scalable/apps/tarnwell.svg";
constexpr std::string_view kExecKey = "\nExec=";

// The installed desktop entry with its Exec line naming `program`, quoted by the desktop entry
// rules: the path in double quotes, '"', '`', '$', '\\' escaped.
std::string DesktopEntryText(const std::string& program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += "\" %F";
  std::string entry = res::kDesktopEntry;
  const std::size_t exec = entry.find(kExecKey);
  if (exec == std::string::npos) return entry;
  const std::size_t value = exec + kExecKey.size();
  entry.replace(value, entry.find('\n', value) - value, quoted);
  return entry;
}

enum class Written { kKept, kWritten, kFailed };

// Creates `path` with `text`: unless it exists, or anew.
Written WriteDesktopFile(const std::filesystem::path& path, const std::string& text, Registration how) {
  std::error_code ec;
  if (how == Registration::kIfMissing && std::filesystem::exists(path, ec)) return Written::kKept;
  std::filesystem::create_directories(path.parent_path(), ec);
  return WriteFileReplacing(path.string(), text) ? Written::kWritten : Written::kFailed;
}

// Writes the three files; true when none failed, false at the first failure. `wrote` tells
// whether any was written.
bool WriteDesktopFiles(const std::string& program, Registration how, bool& wrote) {
  const std::filesystem::path base = GetUserDataFolder();
  wrote = false;
  const std::pair<std::filesystem::path, std::string> files[] = {
      {base / kMimePackage, res::kMimePackage},
      {base / kIcon, res::kIconSvg},
      {base / kDesktopEntry, DesktopEntryText(program)},
  };
  for (const auto& [path, text] : files) {
    const Written w = WriteDesktopFile(path, text, how);
    if (w == Written::kFailed) return false;
    wrote = wrote || w == Written::kWritten;
  }
  return true;
}

}  // namespace

std::string GetUserDataFolder() { return XdgDataHome(); }

bool RegisterEdiTypes(const std::string& program, Registration how) {
  bool wrote = false;
  return WriteDesktopFiles(program, how, wrote);
}

bool RefreshDesktopDatabases(const std::string& share) {
  // Each tool is run with an argument list, never through a shell; a desktop without them
  // reads the files at its next start.
  const std::filesystem::path base = share;
  std::string error;
  const bool mime = RunProgramAndWait({"update-mime-database", (base / "mime").string()}, &error) == 0;
  const bool desktop = RunProgramAndWait({"update-desktop-database", "-q", (base / "applications").string()}, &error) == 0;
  return mime && desktop;
}

bool HasInstalledDesktopEntry(const std::string& prefix) {
  std::error_code ec;
  return !prefix.empty() &&
         std::filesystem::is_regular_file(std::filesystem::path(prefix) / "share" / kDesktopEntry, ec);
}

bool RegisterForStart(const std::string& program, bool registrationRun) {
  if (!registrationRun && HasInstalledDesktopEntry(PrefixOfProgram(program))) return true;
  bool wrote = false;
  const bool ok = WriteDesktopFiles(program, registrationRun ? Registration::kRefresh : Registration::kIfMissing, wrote);
  // The desktop reads its caches, not the files: .edi files become the program's only once
  // the MIME database and the desktop entries' cache are rebuilt.
  if (ok && wrote) RefreshDesktopDatabases(GetUserDataFolder());
  return ok;
}

}  // namespace tarn
