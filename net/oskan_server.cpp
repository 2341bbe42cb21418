/*
 * Keeps each server's connection settings in the registry and in one definition file per server,
 * and works out from a name whether its files lie on this machine. COskanServer holds only a name:
 * a settings read goes from GetDataFolder through GetSettingsFilePath to GetProfileString, and no
 * value is kept in the object. LoadServerDefinition prefers the file while SaveServerDefinition
 * writes both copies, so a change to a stored form has to be made in both functions. The state
 * shared between callers is the cache in IsLocalServer, which a mutex guards.
 */
#include "net/oskan_server.h"

#include <netdb.h>
#include <arpa/inet.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include "common/app_folders.h"
#include "common/file_util.h"
#include "common/ini_file.h"
#include "common/registry.h"
#include "common/scrambler.h"
#include "common/settings_table.h"
#include "net/server_texts.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxServerName = 63;
// Registry passwords are stored under this mask, so another value would make those already saved
// unreadable. The seed only shapes the filler, which UnscrambleServerPassword skips.
constexpr unsigned char kServerPasswordMask = 0x5A;
constexpr std::uint32_t kServerPasswordSeed = 0x0A11CE;

// The settings file's table: section and key of each index.
struct SettingEntry {
  const char* section;
  const char* key;
};
// The position in this table is the ServerSetting value, so both must keep the same order: index
// 5, kSettingPort, reads key Port of section Data.
constexpr SettingEntry kSettings[] = {
    {"Data", "Server"},       {"Data", "Database"}, {"Vardel", "Path"},   {"Options", "Router"},
    {"Options", "Mailboxes"}, {"Data", "Port"},     {"Data", "Provider"}, {"Data", "Driver"},
    {"Data", "Username"},     {"Data", "Password"},
};

// The stored text of a row; empty when none is stored.
std::string ReadStored(const RegistrySetting& row, bool* found = nullptr) {
  std::string value;
  const bool ok = ReadRegistrySetting(row, value);
  if (found) *found = ok;
  return value;
}

// A value of a server's definition under `root`.
std::string ReadDefinitionValue(RegistryRoot root, std::string_view server, std::string_view name, bool* found = nullptr) {
  std::string value;
  const bool ok = ReadRegistryEntry(registry_setting::kServerDefinition, root, server, name, value);
  if (found) *found = ok;
  return value;
}

std::string ComputerName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

// Everything from the first carriage return or line feed on is not part of a line's value.
std::string CutLineEnd(std::string line) {
  const auto end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return line;
}

// Reads the leading number and ignores the rest: "443x" gives 443, and text without a number gives
// 0.
int ToInt(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// Fills `def` line by line, so a key that occurs twice takes its last value and unknown keys are
// passed over. False means only that the file could not be opened.
bool ReadDefinitionFile(std::string_view name, ServerDefinition& def) {
  std::ifstream in(GetServerDefinitionPath(name), std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 1024) line.resize(1024);
    line = CutLineEnd(line);
    // The split is at the first equals sign, so a value may contain more of them. A line without
    // one is all key with an empty value: a bare "Port" sets the port to 0.
    const auto eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (key == "Port") {
      def.port = ToInt(value);
    } else if (key == "UseSSL") {
      def.ssl = ToInt(value);
    } else if (key == "Username") {
      def.user = value;
    } else if (key == "Password") {
      std::string plain;
      // Text that is not recognised as scrambled, or that fails to unscramble, is taken as the
      // password as it stands.
      def.password = IsScrambledValue(value) && UnscrambledPassword(value, plain) ? plain : value;
    } else if (key == "Alias") {
      def.alias = value;
    } else if (key == server_text::kCaFileValue) {
      def.ca_file = value;
    }
  }
  return true;
}

}  // namespace

COskanServer::COskanServer() { SetName(GetCurrentServer()); }

void COskanServer::SetName(std::string_view name) { name_ = std::string(name.substr(0, kMaxServerName)); }

std::string COskanServer::GetCurrentServer() {
  bool found = false;
  std::string name = ReadStored(registry_setting::kCurrentServer, &found);
  // The row's presence decides, not its content: a stored empty name is returned as it is, and the
  // computer's name is not tried.
  if (found) return name.substr(0, kMaxServerName);
  ReadStored(registry_setting::kOskanPath, &found);
  return found ? ComputerName().substr(0, kMaxServerName) : std::string();
}

void COskanServer::SetCurrentServer(std::string_view name) {
  WriteRegistrySetting(registry_setting::kCurrentServer, name);
}

std::string COskanServer::GetDataFolder() const {
  if (IsLocalInstall(name_)) {
    bool found = false;
    const std::string root = ReadStored(registry_setting::kOskanDirectory, &found);
    if (!found || root.empty()) return {};
    return (fs::path(root) / server_text::kDataFolderName).string();
  }
  const std::string folder = GetUserAppFolder() + "/Oskan/" + name_;
  // A failure to create the folder is not reported: the path is returned all the same, and later
  // file access has to cope with a missing folder.
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

std::string COskanServer::GetSettingsFilePath() const {
  const std::string folder = GetDataFolder();
  return folder.empty() ? std::string() : folder + "/" + server_text::kSettingsFileLocal;
}

bool COskanServer::GetSetting(int index, std::string& value) const {
  value.clear();
  if (index < 0 || index >= static_cast<int>(std::size(kSettings))) return false;
  value = GetProfileString(kSettings[index].section, kSettings[index].key);
  return !value.empty();
}

std::string COskanServer::GetProfileString(std::string_view section, std::string_view key) const {
  const std::string path = GetSettingsFilePath();
  if (path.empty()) return {};
  return ReadProfileString(path, section, key, "");
}

std::vector<std::string> GetServerList() {
  std::string list = ReadStored(registry_setting::kServerList);
  if (list.size() > 1024) list.resize(1024);
  std::vector<std::string> names;
  std::size_t start = 0;
  // Empty pieces are skipped, so the closing semicolon that SetServerList writes adds no name:
  // "a;;b;" gives a and b.
  while (start < list.size()) {
    auto end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void SetServerList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += n + ";";
  WriteRegistrySetting(registry_setting::kServerList, list);
}

std::string GetServerStoreFolder() {
  const std::string folder = GetUserAppFolder() + "/Corvane/Oskan/Servers";
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

std::string GetServerDefinitionPath(std::string_view name) {
  return GetServerStoreFolder() + "/" + std::string(name) + ".server";
}

bool LoadServerDefinition(std::string_view name, ServerDefinition& def) {
  // The name becomes part of a file path, so an empty one or one with a slash is refused before
  // either store is read.
  if (name.empty() || name.find('/') != std::string_view::npos) return false;
  if (ReadDefinitionFile(name, def)) return true;
  def.ssl = 0;
  bool found = false;
  // The presence of Username decides which root holds the definition. All values are then read
  // from that one root, so the user's and the machine's entries are not mixed.
  RegistryRoot root = RegistryRoot::User;
  ReadDefinitionValue(root, name, "Username", &found);
  if (!found) {
    root = RegistryRoot::Machine;
    ReadDefinitionValue(root, name, "Username", &found);
    if (!found) return false;
  }
  def.user = ReadDefinitionValue(root, name, "Username");
  const std::string password = ReadDefinitionValue(root, name, "Password");
  // A leading tab marks a scrambled registry password; without it the text is taken as plain.
  // SaveServerDefinition writes the same tab.
  def.password =
      !password.empty() && password[0] == '\t' ? UnscrambleServerPassword(password.substr(1)) : password;
  def.alias = ReadDefinitionValue(root, name, "Alias");
  def.port = ToInt(ReadDefinitionValue(root, name, "Port"));
  def.ssl = ToInt(ReadDefinitionValue(root, name, "UseSSL"));
  def.ca_file = ReadDefinitionValue(root, name, server_text::kCaFileValue);
  return true;
}

void SaveServerDefinition(std::string_view name, const ServerDefinition& def, bool with_alias) {
  // A name that would leave the definitions' folder is no server name.
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return;
  const auto write = [&](std::string_view value, std::string_view text) {
    WriteRegistryEntry(registry_setting::kServerDefinition, name, value, text);
  };
  write("Port", std::to_string(def.port));
  write("Username", "");
  write("Password", "");
  write("UseSSL", def.ssl ? "1" : "0");
  write("Username", def.user);
  write("Password", "\t" + ScrambleServerPassword(def.password));
  if (with_alias) write("Alias", def.alias);
  if (!def.ca_file.empty()) write(server_text::kCaFileValue, def.ca_file);

  // Once written, this file is the copy LoadServerDefinition uses, as it looks here before the
  // registry. The password takes the ScrambledPassword form, not the registry's tab and mask, and
  // an empty one stays an empty value.
  std::string text = "Port=" + std::to_string(def.port) + "\r\nUsername=" + def.user +
                     "\r\nUseSSL=" + (def.ssl ? "1" : "0") + "\r\nPassword=" +
                     (def.password.empty() ? std::string() : ScrambledPassword(def.password)) + "\r\n";
  if (with_alias) text += "Alias=" + def.alias + "\r\n";
  if (!def.ca_file.empty()) text += std::string(server_text::kCaFileValue) + "=" + def.ca_file + "\r\n";
  // The file holds the scrambled password: only its owner may read it.
  ReplaceFileContents(GetServerDefinitionPath(name), text, 0600);
}

// The length must fit one byte, so a password is cut at 255 bytes. "ab" (hex 61 62) becomes 02 3B
// 38, each character XORed with 5A, and then the filler. The generator restarts from the same seed
// on each call, so the filler is the same for every password; its bytes lie between 1 and 127.
std::string ScrambleServerPassword(std::string_view password) {
  if (password.size() > 255) password = password.substr(0, 255);
  std::string out(1, static_cast<char>(password.size()));
  for (char c : password) out += static_cast<char>(static_cast<unsigned char>(c) ^ kServerPasswordMask);
  std::minstd_rand gen(kServerPasswordSeed);
  const unsigned filler = gen() % 16;
  for (unsigned i = 0; i < filler; ++i) out += static_cast<char>(gen() % 127 + 1);
  return out;
}

std::string UnscrambleServerPassword(std::string_view scrambled) {
  if (scrambled.empty()) return {};
  // The stored length is capped by the bytes really present, so a shortened text yields a shorter
  // password instead of a read past the end.
  const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(scrambled[0]), scrambled.size() - 1);
  std::string out;
  for (std::size_t i = 1; i <= n; ++i)
    out += static_cast<char>(static_cast<unsigned char>(scrambled[i]) ^ kServerPasswordMask);
  return out;
}

namespace {

std::vector<std::string> AddressesOf(const std::string& host) {
  std::vector<std::string> out;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return out;
  for (addrinfo* a = res; a && out.size() < 63; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* addr =
        a->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
    if (inet_ntop(a->ai_family, addr, text, sizeof text)) out.push_back(text);
  }
  freeaddrinfo(res);
  return out;
}

// The tests run from cheap to costly: fixed names and the computer's own name are compared as
// text, and `name` is resolved only when this computer has addresses to compare with. A name that
// does not resolve counts as not local.
bool ComputeIsLocal(const std::string& name) {
  if (name.empty() || strcasecmp(name.c_str(), "localhost") == 0 || name == "127.0.0.1") return true;
  const std::string computer = ComputerName();
  if (!computer.empty() && strcasecmp(name.c_str(), computer.c_str()) == 0) return true;
  const std::vector<std::string> mine = AddressesOf(computer);
  if (mine.empty()) return false;
  for (const std::string& theirs : AddressesOf(name))
    for (const std::string& own : mine)
      if (theirs == own) return true;
  return false;
}

}  // namespace

bool IsLocalServer(std::string_view name) {
  static std::mutex lock;
  static std::map<std::string, bool> cache;
  const std::string key(name);
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  // The lookup runs outside the lock, because resolving a name can be slow and would hold up other
  // threads. Two threads may then resolve the same name at once; emplace keeps the first entry.
  const bool local = ComputeIsLocal(key);
  std::lock_guard<std::mutex> guard(lock);
  cache.emplace(key, local);
  return local;
}

std::string GetOskanInstallFolder() {
  return ReadStored(registry_setting::kOskanPath);
}

bool IsLocalInstall(std::string_view name) { return IsLocalServer(name) && !GetOskanInstallFolder().empty(); }

std::string GetShareRoot() {
  return ReadStored(registry_setting::kShareRoot);
}

}  // namespace tarn
