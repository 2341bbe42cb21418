/*
 * Derives per-user folders from the environment and the program's own location from the
 * /proc/self/exe link. Everything here only builds path text: no folder is created or checked for
 * existence.
 */
#include "common/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace tarn {
namespace {

std::string HomeFolder() {
  // An empty HOME counts as unset, so the account's password entry decides next.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/";
}

// A base folder: the variable when it is an absolute path (the rules ignore relative ones),
// else its default below the home folder.
std::string XdgFolder(const char* variable, const char* homeDefault) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  return HomeFolder() + "/" + homeDefault;
}

}  // namespace

std::string XdgDataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string XdgStateHome() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

std::string GetUserAppFolder() { return XdgDataHome() + "/tarnwell"; }

std::string PrefixOfProgram(const std::string& executable) {
  if (executable.empty()) return {};
  // Normalizing first keeps ".." from counting as a folder: "/opt/t/bin/../bin/tarnix" becomes
  // "/opt/t/bin/tarnix", and two parents up is "/opt/t".
  return std::filesystem::path(executable).lexically_normal().parent_path().parent_path().string();
}

std::string GetProgramPrefix() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : PrefixOfProgram(exe.string());
}

std::string RunningProgramPath(const char* argv0) {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so one byte is held back for it.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return argv0 ? argv0 : "";
  buf[n] = '\0';
  return buf;
}

std::string ProgramBesideSelf(const char* name) {
  const std::string self = RunningProgramPath(nullptr);
  const auto slash = self.find_last_of('/');
  // With no readable path, self is empty and the bare name is returned.
  return slash == std::string::npos ? std::string(name) : self.substr(0, slash + 1) + name;
}

}  // namespace tarn
