#include "tools/control_numbers.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "common/file_util.h"
#include "common/registry.h"

namespace tarn {
namespace {

constexpr char kControlNrsKey[] = "ControlNrs";
// Beside the hive file: held across the read, the advance and the write of one value.
constexpr char kLockSuffix[] = ".ControlNrs.lock";
// Reading a value: names up to 258 characters, data up to 1,022, as the store's finder reads them.
constexpr std::size_t kMaxData = 1022;

int g_machineWritable = -1;

// atoi: optional leading blanks, an optional sign, the leading digits; 0 without digits. Held
// in 64 bits and saturated, so no text overflows.
long long ReadLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value < 100000000000000000LL) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// atoi(field) + 1 at least as wide as the field, zero-filled.
std::string NextField(std::string_view field) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%0*lld", static_cast<int>(field.size() > 40 ? 40 : field.size()),
                ReadLeadingNumber(field) + 1);
  return buffer;
}

// Whether a hive file (or the folder it would be made in) can be written by this user.
bool CanWriteHive(const std::string& file) {
  if (file.empty()) return false;
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  if (std::filesystem::exists(file, ec))
    return ::access(file.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
  // The nearest folder that exists must let the missing ones (and the file) be made.
  while (!folder.empty() && !std::filesystem::exists(folder, ec)) folder = folder.parent_path();
  return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

// Holds the store's lock (made beside the hive file) while it lives.
class ControlNrsLock {
 public:
  explicit ControlNrsLock(reg::HKEY root) : m_lock(LockPath(root)) {}
  bool IsLocked() const { return m_lock.IsLocked(); }

 private:
  static std::string LockPath(reg::HKEY root) {
    const std::string hive = reg::HiveFilePath(root);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(hive).parent_path(), ec);
    return hive + kLockSuffix;
  }
  CFileLock m_lock;
};

reg::HKEY OpenKeyIn(reg::HKEY root) {
  return OpenAppRegistrySubKey(kControlNrsKey, root, reg::KEY_READ | reg::KEY_WRITE);
}

// Closes a key when it goes.
struct KeyCloser {
  reg::HKEY key;
  ~KeyCloser() {
    if (key) reg::CloseKey(key);
  }
};

}  // namespace

namespace controlnrs::seam {
void SetMachineWritable(int writable) { g_machineWritable = writable; }
}  // namespace controlnrs::seam

std::string ControlNrsValueName(std::string_view qualifier, std::string_view identifier) {
  std::string name(qualifier);
  name += ',';
  name += identifier;
  return name;
}

reg::HKEY ControlNrsRoot() {
  const bool machine = g_machineWritable >= 0 ? g_machineWritable != 0
                                              : CanWriteHive(reg::HiveFilePath(reg::HKEY_LOCAL_MACHINE));
  return machine ? reg::HKEY_LOCAL_MACHINE : reg::HKEY_CURRENT_USER;
}

bool AdvanceControlField(std::string& data, ControlLevel level, std::string& field) {
  const std::size_t first = data.find(',');
  if (first == std::string::npos) return false;
  if (level == ControlLevel::Interchange) {
    field = data.substr(0, first);
    data = NextField(field) + data.substr(first);
    return true;
  }
  // The group and transaction fields need a character after the first comma and a second comma.
  if (first + 1 >= data.size()) return false;
  const std::size_t second = data.find(',', first + 1);
  if (second == std::string::npos) return false;
  if (level == ControlLevel::Group) {
    field = data.substr(first + 1, second - first - 1);
    data = data.substr(0, first + 1) + NextField(field) + data.substr(second);
  } else {
    field = data.substr(second + 1);
    data = data.substr(0, second + 1) + NextField(field);
  }
  return true;
}

std::string GetNextControlNr(ControlLevel level, std::string_view qualifier, std::string_view identifier) {
  const std::string name = ControlNrsValueName(qualifier, identifier);
  const reg::HKEY root = ControlNrsRoot();
  std::string field;
  // Most partners have no entry (or a Timer one): a read without the lock tells, as the store
  // replaces its file whole. A split asks this for every file it writes.
  std::string data = ReadAppRegistryString(root, kControlNrsKey, name, "");
  if (data.empty() || !AdvanceControlField(data, level, field)) return {};
  ControlNrsLock lock(root);
  if (!lock.IsLocked()) return {};
  KeyCloser key{OpenKeyIn(root)};
  if (!key.key) return {};
  data = FindRegistryString(key.key, name, "");
  if (data.size() > kMaxData) data.resize(kMaxData);
  if (data.empty() || !AdvanceControlField(data, level, field)) return {};
  if (WriteRegistryString(key.key, name, data) != reg::ERROR_SUCCESS) return {};
  return field;
}

bool HasSequenceControlNrs(std::string_view qualifier, std::string_view identifier) {
  return !ReadAppRegistryString(ControlNrsRoot(), kControlNrsKey, ControlNrsValueName(qualifier, identifier),
                                "")
              .empty();
}

std::string GetNextInterchangeControlNr(std::string_view qualifier, std::string_view identifier) {
  return GetNextControlNr(ControlLevel::Interchange, qualifier, identifier);
}

std::string GetNextGroupControlNr(std::string_view qualifier, std::string_view identifier) {
  return GetNextControlNr(ControlLevel::Group, qualifier, identifier);
}

std::string GetNextTransactionControlNr(std::string_view qualifier, std::string_view identifier) {
  return GetNextControlNr(ControlLevel::Transaction, qualifier, identifier);
}

std::map<std::string, std::string> ReadControlNrs() {
  // Looking makes nothing: the store's key (and, as root, the machine-wide settings file) is made
  // by the first number the user stores.
  return ReadAppRegistryValues(ControlNrsRoot(), kControlNrsKey);
}

bool WriteControlNr(std::string_view name, std::string_view data) {
  const reg::HKEY root = ControlNrsRoot();
  ControlNrsLock lock(root);
  KeyCloser key{OpenKeyIn(root)};
  return lock.IsLocked() && key.key && WriteRegistryString(key.key, name, data) == reg::ERROR_SUCCESS;
}

bool DeleteControlNr(std::string_view name) {
  const reg::HKEY root = ControlNrsRoot();
  ControlNrsLock lock(root);
  KeyCloser key{OpenKeyIn(root)};
  if (!lock.IsLocked() || !key.key) return false;
  const long rc = reg::DeleteValue(key.key, name);
  return rc == reg::ERROR_SUCCESS || rc == reg::ERROR_FILE_NOT_FOUND;
}

ControlColumns SplitControlColumns(std::string_view data) {
  std::string tokens[3];
  int n = 0;
  std::size_t start = 0;
  while (start <= data.size() && n < 3) {
    std::size_t comma = data.find(',', start);
    if (comma == std::string_view::npos) comma = data.size();
    if (comma > start) tokens[n++] = std::string(data.substr(start, comma - start));
    start = comma + 1;
  }
  return {tokens[0], tokens[1], tokens[2]};
}

std::string NormalizeControlNumber(std::string_view text) {
  // An int, as the dialog's "%d" of atoi prints it.
  const long long value = ReadLeadingNumber(text);
  const int clipped = value > 2147483647LL        ? 2147483647
                      : value < -2147483647LL - 1 ? -2147483647 - 1
                                                  : static_cast<int>(value);
  return std::to_string(clipped);
}

std::string FormatSequenceData(std::string_view interchange, std::string_view group,
                               std::string_view transaction) {
  return NormalizeControlNumber(interchange) + "," + NormalizeControlNumber(group) + "," +
         NormalizeControlNumber(transaction);
}

void SplitControlNrsName(std::string_view name, std::string& qualifier, std::string& identifier) {
  const std::size_t comma = name.find(',');
  if (comma == std::string_view::npos) {
    qualifier.clear();
    identifier = std::string(name);
    return;
  }
  qualifier = std::string(name.substr(0, comma));
  identifier = std::string(name.substr(comma + 1));
}

}  // namespace tarn
