#include "app/file_types.h"

#include <filesystem>

#include "common/app_folders.h"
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

// Creates `path` with `text`: unless it exists, or anew; false when it cannot be written.
bool WriteDesktopFile(const std::filesystem::path& path, const std::string& text, Registration how) {
  std::error_code ec;
  if (how == Registration::kIfMissing && std::filesystem::exists(path, ec)) return true;
  std::filesystem::create_directories(path.parent_path(), ec);
  return WriteFileReplacing(path.string(), text);
}

}  // namespace

std::string GetUserDataFolder() { return XdgDataHome(); }

int RegisterEdiTypes(const std::string& program, Registration how) {
  const std::filesystem::path base = GetUserDataFolder();
  if (!WriteDesktopFile(base / kMimePackage, res::kMimePackage, how)) return 0;
  if (!WriteDesktopFile(base / kIcon, res::kIconSvg, how)) return 0;
  if (!WriteDesktopFile(base / kDesktopEntry, DesktopEntryText(program), how)) return 0;
  return 1;
}

bool HasInstalledDesktopEntry(const std::string& prefix) {
  std::error_code ec;
  return !prefix.empty() &&
         std::filesystem::is_regular_file(std::filesystem::path(prefix) / "share" / kDesktopEntry, ec);
}

int RegisterForStart(const std::string& program, bool registrationRun) {
  if (registrationRun) return RegisterEdiTypes(program, Registration::kRefresh);
  if (HasInstalledDesktopEntry(PrefixOfProgram(program))) return 1;
  return RegisterEdiTypes(program, Registration::kIfMissing);
}

}  // namespace tarn
