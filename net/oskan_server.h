#pragma once
// What the program knows about the maker's EDI servers (Oskan): the current server, the server
// list, the stored connection settings of each named server (its definition: a ".server" file
// in the user's folder and a registry key), the local folder that holds each server's files
// with the server's settings file "OSKAN.INF", and whether a server name denotes this machine.
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// One stored server connection.
struct ServerDefinition {
  int port = 3120;
  std::string user;
  std::string password;  // plain; stored only scrambled
  int ssl = 0;
  std::string alias;
  std::string ca_file;  // a certificate authority the server's certificate is checked against
};

// The settings file's entries that the program reads, by index.
enum ServerSetting {
  kSettingDbServer = 0,
  kSettingDatabase = 1,
  kSettingVardelPath = 2,
  kSettingRouter = 3,
  kSettingMailboxes = 4,
  kSettingPort = 5,
  kSettingProvider = 6,
  kSettingDriver = 7,
  kSettingUsername = 8,
  kSettingPassword = 9,
};

class COskanServer {
 public:
  // Named after the current server (empty when there is none).
  COskanServer();
  explicit COskanServer(std::string_view name) { SetName(name); }

  // The user's current server ("Server" of the set-up key); when none is stored and the server
  // product is installed here, this computer's name; else empty.
  static std::string GetCurrentServer();
  static void SetCurrentServer(std::string_view name);

  void SetName(std::string_view name);  // at most 63 characters
  const std::string& Name() const { return name_; }

  // The folder that holds the server's files: for this machine the server product's data root
  // with "OskanData" appended (empty when the product names none); otherwise the user's folder
  // "Oskan/<server>" (created when missing).
  std::string GetDataFolder() const;
  // The path of "OSKAN.INF" in the data folder (empty when there is no data folder).
  std::string GetSettingsFilePath() const;
  // One value of the settings file by index (see ServerSetting); false for an empty value or an
  // index of 10 or more.
  bool GetSetting(int index, std::string& value) const;
  // Any value of the settings file; empty when absent.
  std::string GetProfileString(std::string_view section, std::string_view key) const;

 private:
  std::string name_;
};

// The server list, most recently added first.
std::vector<std::string> GetServerList();
void SetServerList(const std::vector<std::string>& names);

// Loads the definition of a server into `def`: from its ".server" file when there is one (keys
// absent from the file leave `def` as it was), else from the registry (the user's key, or the
// machine's). False when neither holds one (`def` keeps its values, SSL cleared).
bool LoadServerDefinition(std::string_view name, ServerDefinition& def);
// Writes the definition to the user's registry key and then to its ".server" file (mode 0600);
// the password is stored scrambled in both.
void SaveServerDefinition(std::string_view name, const ServerDefinition& def, bool with_alias);
// The folder of the definition files ("Corvane/Oskan/Servers" in the program's user folder),
// created when missing; and the file of one server.
std::string GetServerStoreFolder();
std::string GetServerDefinitionPath(std::string_view name);

// The registry form of a password: its length in one byte, each byte masked, then up to 15
// filler bytes from a fixed-seed generator (the same password always gives the same text).
std::string ScrambleServerPassword(std::string_view password);
std::string UnscrambleServerPassword(std::string_view scrambled);

// Whether the name denotes this machine: empty, "localhost", "127.0.0.1", this computer's name,
// or a name or address that resolves to one of this computer's addresses. Cached per name for
// the life of the process.
bool IsLocalServer(std::string_view name);

// The server product's install folder on this machine ("OskanPath"); empty when not installed.
std::string GetOskanInstallFolder();
// Whether the server's files are read on this machine: the name denotes it and the server
// product is installed here. A name of this machine without the product (a tunnel to the server
// on "localhost") is a server like any other, asked over the network.
bool IsLocalInstall(std::string_view name);
// Where the server's file share is mounted on this machine (setting "ShareRoot" of the set-up
// key); empty when none is configured.
std::string GetShareRoot();

}  // namespace tarn
