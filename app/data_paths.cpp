/*
 * Works out where the shared data lies from the stored set-up values and builds paths below it.
 * CDataPaths::Resolve reads the mode first, then the local folder, and from these derives the
 * global and server folders. GetDataFolder resolves everything again on each call, so a changed
 * setting takes effect at once, but a call can also create a folder and store a setting.
 */
#include "app/data_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>

#include "common/settings_table.h"

namespace tarn {
namespace {

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string ServerName() {
  std::string server;
  if (ReadRegistrySetting(registry_setting::kCurrentServer, server)) return server;
  ReadRegistrySetting(registry_setting::kOskanGroup, server);
  return server;
}

// The production folder of modes 0 and 1: "GlobalDataPath", else "Production" under the
// local folder (made and, with write back, stored in mode 1).
void ResolveProduction(CDataPaths& paths, bool writeBack) {
  if (ReadRegistrySetting(registry_setting::kGlobalDataPath, paths.globalDataPath)) return;
  paths.globalDataPath = paths.localDataPath + "/Production";
  // Modes other than 1 only compute the path: with "/data" as local folder they get
  // "/data/Production", but nothing is created or stored.
  if (paths.mode != CDataPaths::kLocalProduction) return;
  std::error_code ec;
  // The error code keeps a failure from throwing; the path is kept and stored all the same.
  std::filesystem::create_directories(paths.globalDataPath, ec);
  if (writeBack) WriteRegistrySetting(registry_setting::kGlobalDataPath, paths.globalDataPath);
}

}  // namespace

void CDataPaths::Resolve(bool writeBack) {
  *this = CDataPaths{};
  std::uint32_t value = 0;
  mode = ReadRegistrySettingNumber(registry_setting::kDataMode, value) ? static_cast<int>(value) : kLocal;
  if (!ReadRegistrySetting(registry_setting::kLocalDataPath, localDataPath)) {
    localDataPath = kDefaultLocalDataPath;
  }
  // Must be settled before ResolveProduction, which appends to this path.
  if (!IsFolder(localDataPath)) localDataPath = CurrentFolder();

  if (mode == kServer) {
    server = ServerName();
    char share[300];
    // A server "ED1" gives "//ED1/Oskan"; a name too long for the buffer is cut.
    std::snprintf(share, sizeof share, kServerShareFormat, server.c_str());
    globalDataPath = share;
    // In server mode the stored global path fills serverDataPath, since globalDataPath already
    // holds the share.
    ReadRegistrySetting(registry_setting::kGlobalDataPath, serverDataPath);
    return;
  }
  ResolveProduction(*this, writeBack);
  if (mode == kLocalProduction) serverDataPath = globalDataPath;
}

std::string GetDataFolder(unsigned flags, std::string_view subPath) {
  CDataPaths paths;
  paths.Resolve(true);
  std::string result;
  switch (flags & 0xF) {
    case kDataLocal: result = paths.localDataPath; break;
    case kDataGlobal: result = paths.globalDataPath; break;
    case kDataServer: result = paths.serverDataPath; break;
    default: break;
  }
  // The parts are exact values, not flags to combine: 0x201 gives the local folder plus
  // "/Scripts", while 0x301 adds no part.
  switch (flags & 0xF00) {
    case kDataLinks: result += "/DataLinks"; break;
    case kDataScripts: result += "/Scripts"; break;
    case kDataTemplates: result += "/Templates"; break;
    case kDataDocuments: result += "/Documents"; break;
    default: break;
  }
  if (!subPath.empty()) {
    subPath = subPath.substr(0, 1023);
    if (subPath.front() != '/' && subPath.front() != '\\') result += '/';
    result += subPath;
  }
  return result;
}

}  // namespace tarn
