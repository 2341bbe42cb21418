#include "engine/edi_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "common/app_folders.h"
#include "common/file_util.h"
#include "common/ini_file.h"
#include "common/registry_path.h"
#include "common/settings_table.h"
#include "engine/edi_clock.h"
#include "engine/edi_keys.h"
#include "engine/edi_parse_object.h"

namespace {

constexpr char kStoreFile[] = "controls.ini";
constexpr char kServerFolder[] = "zevuzoz";

constexpr char kEnvelopeKey[] = "ENVELOPE";
constexpr char kGroupKey[] = "GROUP";
constexpr char kTxnKey[] = "TXN";
constexpr char kEnvelopeFormat[] = "%9.9ld";
constexpr char kGroupFormat[] = "%d";
constexpr char kTxnFormat[] = "%5.5d";

// Control numbers run from 1 to 999999999 (nine digits, the widest any envelope takes); the
// number after the last one is 1 again.
constexpr std::int64_t kLastControl = 999999999;

std::int64_t NextAfter(std::int64_t last) {
  return last < 0 || last >= kLastControl ? 1 : last + 1;
}

// Formats with one of the store's three formats ("%ld" or "%d" forms).
std::string FormatNumber(const char* format, std::int64_t value) {
  char buffer[32];
  const std::string_view f(format);
  if (f.find('l') != std::string_view::npos)
    std::snprintf(buffer, sizeof buffer, format, static_cast<long>(value));
  else
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
  return buffer;
}

std::string JoinPath(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A machine-wide store: a controls.ini that an administrator put into the data folder the
// registry names, which this user may change (the file, and the folder for its lock and the
// replacing file).
bool IsWritableStore(const std::string& folder) {
  const std::string file = JoinPath(folder, kStoreFile);
  return IsFile(file) && ::access(file.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

// A stored number: digits only (blanks around them dropped by the reader).
bool IsStoredNumber(const std::string& value) {
  if (value.empty()) return false;
  for (const char c : value)
    if (c < '0' || c > '9') return false;
  return true;
}

// A stored number that can be a control number of its field (nine digits after the leading
// zeros at most, up to kLastControl): one beyond would be taken for the last number, and the
// numbering would start again at one, handing out numbers already used.
bool IsControlNumber(const std::string& value) {
  const std::size_t first = value.find_first_not_of('0');
  if (first == std::string::npos) return true;
  return value.size() - first <= 9 && std::stoll(value.substr(first)) <= kLastControl;
}

// Why the partner's numbers cannot be trusted: the section cut or garbled, or a number that
// is none; empty when they can.
std::string CheckControls(const tarn::CIniFile& file, const std::string& section) {
  std::string problem = file.CheckSection(section);
  if (!problem.empty()) return problem;
  for (const char* key : {kEnvelopeKey, kGroupKey, kTxnKey}) {
    if (!file.HasKey(section, key)) continue;
    const std::string value = file.GetString(section, key, "");
    if (!IsStoredNumber(value)) return std::string(key) + " is no number: '" + value + "'";
    if (!IsControlNumber(value)) return std::string(key) + " is too large: '" + value + "'";
  }
  return {};
}

// What keeps the store file at `path` from being locked, read or replaced.
std::string DiagnoseStore(const std::string& path) {
  const std::string lockPath = path + ".lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return "its lock '" + lockPath + "' cannot be taken: " + std::strerror(errno);
  ::close(fd);
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), R_OK) != 0)
    return std::string("it cannot be read: ") + std::strerror(errno);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
    return "its folder cannot be written: " + std::string(std::strerror(errno));
  return "it cannot be read or replaced";
}

}  // namespace

// The store file while held: locked, read once, written back by Release.
struct CEDIDatabase::Held {
  std::string path;
  std::unique_ptr<tarn::CFileLock> lock;
  tarn::CIniFile file;
  bool read = false;     // locked and read
  bool failed = false;   // could not be locked or read
  bool changed = false;  // a change waits for Release
};

CEDIDatabase::CEDIDatabase() = default;
CEDIDatabase::~CEDIDatabase() { Release(); }

void CEDIDatabase::Hold() {
  if (!m_held) m_held = std::make_unique<Held>();
}

bool CEDIDatabase::Release() {
  if (!m_held) return true;
  const std::unique_ptr<Held> held = std::move(m_held);
  const bool stored = !held->failed && (!held->changed || held->file.Save(held->path));
  if (!stored) {
    m_writeFailed = true;
    if (m_problem.empty()) m_problem = DiagnoseStore(held->path);
  }
  return stored;
}

void CEDIDatabase::NoteOutcome(bool stored, const std::string& path, std::string problem) {
  m_writeFailed = !stored;
  if (stored) m_problem.clear();
  else m_problem = problem.empty() ? DiagnoseStore(path) : std::move(problem);
}

bool CEDIDatabase::Update(const std::function<bool(tarn::CIniFile&)>& change) {
  if (!m_held) {
    // A change refused (a garbled section) writes nothing: the file stays as it was found.
    const std::string path = GetWritableStorePath();
    tarn::CFileLock lock(path + ".lock");
    tarn::CIniFile file;
    if (!lock.IsLocked() || !file.Load(path)) return false;
    return !change(file) || file.Save(path);
  }
  Held& held = *m_held;
  if (!held.read && !held.failed) {
    held.path = GetWritableStorePath();
    held.lock = std::make_unique<tarn::CFileLock>(held.path + ".lock");
    held.read = held.lock->IsLocked() && held.file.Load(held.path);
    held.failed = !held.read;
  }
  if (!held.read) return false;
  if (change(held.file)) held.changed = true;
  return true;
}

std::string CEDIDatabase::GetStoreFolder() {
  std::string folder;
  if (tarn::ReadRegistrySettingBytes(tarn::registry_setting::kProgramDirectory, folder) && !folder.empty()) {
    folder = JoinPath(folder, kServerFolder);
    if (IsFile(JoinPath(folder, kStoreFile))) return folder;
  }
  if (tarn::ReadConfiguredDataPath(folder) && IsWritableStore(folder)) return folder;
  return tarn::GetUserAppFolder();
}

std::string CEDIDatabase::GetStorePath() const { return JoinPath(GetStoreFolder(), kStoreFile); }

std::string CEDIDatabase::GetWritableStorePath() const {
  const std::string folder = GetStoreFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return JoinPath(folder, kStoreFile);
}

std::string CEDIDatabase::GetSectionName(const CEDIParseObject* object) {
  if (!object) return "_";
  return object->GetProperty(EDIKey::kReceiverQual) + "_" +
         object->GetProperty(EDIKey::kReceiverId);
}

const char* CEDIDatabase::TakeNextControl(CEDIParseObject* object, const char* key,
                                          const char* format) {
  const std::string section = GetSectionName(object);
  std::string number;
  std::string problem;
  const bool updated = Update([&](tarn::CIniFile& file) {
    problem = CheckControls(file, section);
    if (!problem.empty()) return false;
    number = FormatNumber(format, NextAfter(file.GetInt(section, key, 0)));
    file.SetString(section, key, number);
    return true;
  });
  const bool stored = updated && problem.empty();
  NoteOutcome(stored, GetStorePath(), SectionProblem(section, problem));
  m_number = stored ? number : std::string();
  return m_number.c_str();
}

std::string CEDIDatabase::SectionProblem(const std::string& section, const std::string& problem) {
  return problem.empty() ? problem : "its section [" + section + "] is cut or garbled: " + problem;
}

bool CEDIDatabase::UpdateSection(const std::string& section,
                                 const std::function<void(tarn::CIniFile&)>& change) {
  // A section that cannot be read is never written to: the file stays as it was found.
  std::string problem;
  const bool updated = Update([&](tarn::CIniFile& file) {
    problem = CheckControls(file, section);
    if (!problem.empty()) return false;
    change(file);
    return true;
  });
  NoteOutcome(updated && problem.empty(), GetStorePath(), SectionProblem(section, problem));
  return updated && problem.empty();
}

void CEDIDatabase::StoreControl(CEDIParseObject* object, const char* key, const char* number,
                                const char* format) {
  const std::string value = FormatNumber(format, std::strtol(number ? number : "", nullptr, 10));
  const std::string section = GetSectionName(object);
  UpdateSection(section, [&](tarn::CIniFile& file) { file.SetString(section, key, value); });
}

const char* CEDIDatabase::GetNextEnvelopeControl(CEDIParseObject* object) {
  return TakeNextControl(object, kEnvelopeKey, kEnvelopeFormat);
}

const char* CEDIDatabase::GetNextGroupControl(CEDIParseObject* object, CEDIGrp*) {
  return TakeNextControl(object, kGroupKey, kGroupFormat);
}

const char* CEDIDatabase::GetNextTransactionControl(CEDIParseObject* object, CEDITxn*) {
  return TakeNextControl(object, kTxnKey, kTxnFormat);
}

void CEDIDatabase::SetEnvelopeControl(CEDIParseObject* object, const char* number) {
  StoreControl(object, kEnvelopeKey, number, kEnvelopeFormat);
}

void CEDIDatabase::SetGroupControl(CEDIParseObject* object, CEDIGrp*, const char* number) {
  StoreControl(object, kGroupKey, number, kGroupFormat);
}

void CEDIDatabase::SetTransactionControl(CEDIParseObject* object, CEDITxn*, const char* number) {
  StoreControl(object, kTxnKey, number, kTxnFormat);
}

const char* CEDIDatabase::GetDate(int length) {
  m_date = EDIClock::Format(length == 8 ? "%Y%m%d" : "%y%m%d");
  return m_date.c_str();
}

const char* CEDIDatabase::GetTime(int length) {
  m_time = EDIClock::Format("%H%M%S");
  if (length >= 0 && static_cast<std::size_t>(length) < m_time.size()) m_time.resize(length);
  return m_time.c_str();
}

void CEDIDatabase::RollBack(CEDIParseObject* object) {
  const std::string section = GetSectionName(object);
  UpdateSection(section, [&](tarn::CIniFile& file) {
    for (const char* key : {kEnvelopeKey, kGroupKey, kTxnKey}) {
      const std::int64_t last = file.GetInt(section, key, 0);
      if (last > 0) file.SetString(section, key, FormatNumber(kEnvelopeFormat, last - 1));
    }
  });
}

void CEDIDatabase::Close() {}
