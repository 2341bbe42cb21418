#pragma once
// The program's shared data folders, resolved from the machine-wide set-up values
// (HKEY_LOCAL_MACHINE "SOFTWARE\Halvern\Shared\Setup"): a local data folder, a global
// (production) folder and, when the installation works against an EDI server, its share.
#include <string>
#include <string_view>

namespace tarn {

// The set-up key and the Linux forms of the Windows defaults.
inline constexpr char kSetupKey[] = "SOFTWARE\\Halvern\\Shared\\Setup";
inline constexpr char kOskanKey[] = "SOFTWARE\\Halvern\\Oskan";
// The installation's local data folder when the set-up names none.
inline constexpr char kDefaultLocalDataPath[] = "/opt/halvern/halvern pellum";
// A server's share: the Linux form of "\\server\Oskan".
inline constexpr char kServerShareFormat[] = "//%s/Oskan";

struct CDataPaths {
  enum Mode { kLocal = 0, kLocalProduction = 1, kServer = 2 };

  std::string globalDataPath;
  std::string serverDataPath;
  std::string localDataPath;
  std::string server;
  int mode = kLocal;

  // Fills the paths from the set-up values; with `writeBack`, a computed production
  // folder is stored as "GlobalDataPath".
  void Resolve(bool writeBack);

  int GetMode() const { return mode; }
};

// Folder choices of GetDataFolder: the low four bits pick the folder, bits 8-11 add a part.
enum DataFolderFlags : unsigned {
  kDataLocal = 1,
  kDataGlobal = 2,
  kDataServer = 3,
  kDataLinks = 0x100,
  kDataScripts = 0x200,
  kDataTemplates = 0x400,
  kDataDocuments = 0x800,
};

// Resolves the data paths anew (with write back) and builds a path in them: the chosen
// folder, the chosen part, then `subPath` (up to 1,023 characters) joined with one "/"
// unless it begins with "/" or "\".
std::string GetDataFolder(unsigned flags, std::string_view subPath = {});

}  // namespace tarn
