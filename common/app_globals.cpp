#include "common/app_globals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>

#include "common/format_util.h"
#include "common/utility_texts.h"

namespace tarn {
namespace {

constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | (g << 8) | (b << 16);
}


}  // namespace

std::uint32_t CThemePalette::Colour(int number) const {
  switch (number) {
    case 1001: return hotFill;
    case 1002: return fill;
    case 1015: return text;
    case 1016: return hotText;
    case 1032: return paneBack;
    default: return 0;
  }
}

const std::vector<CThemePalette>& GetThemePalettes() {
  static const std::vector<CThemePalette> kPalettes = {
      {"CExtPaintManagerStudio2005", Rgb(193, 210, 238), Rgb(236, 233, 216), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(229, 229, 215)},
      {"CExtPaintManagerXP", Rgb(182, 189, 210), Rgb(236, 233, 216), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(239, 237, 222)},
      {"CExtPaintManagerNativeXP", Rgb(182, 189, 210), Rgb(236, 233, 216), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(236, 233, 216)},
      {"CExtPaintManagerOffice2007_R1", Rgb(255, 231, 162), Rgb(221, 236, 254), Rgb(21, 66, 139), Rgb(21, 66, 139), Rgb(191, 219, 255)},
      {utiltext::kDefaultPainter, Rgb(252, 228, 158), Rgb(233, 238, 245), Rgb(30, 57, 91), Rgb(30, 57, 91), Rgb(220, 226, 234)},
      {"CExtPaintManagerOffice2010_R2_Blue", Rgb(253, 228, 148), Rgb(223, 233, 245), Rgb(30, 57, 91), Rgb(30, 57, 91), Rgb(207, 221, 238)},
      {"CExtPaintManagerOffice2010_R2_Silver", Rgb(253, 228, 148), Rgb(240, 241, 242), Rgb(59, 59, 59), Rgb(59, 59, 59), Rgb(225, 228, 232)},
      {"CExtPaintManagerOffice2010_R2_Black", Rgb(253, 228, 148), Rgb(120, 120, 120), Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(80, 80, 80)},
      {"CExtPaintManager", Rgb(192, 192, 192), Rgb(212, 208, 200), Rgb(0, 0, 0), Rgb(0, 0, 128), Rgb(212, 208, 200)},
      {"CExtPaintManagerOffice2003", Rgb(255, 238, 194), Rgb(221, 236, 254), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(196, 218, 250)},
      {"CExtPaintManagerOffice2003NoThemes", Rgb(182, 189, 210), Rgb(236, 233, 216), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(236, 233, 216)},
      {"CExtPaintManagerStudio2008", Rgb(193, 210, 238), Rgb(240, 240, 234), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(233, 236, 238)},
      {"CExtPaintManagerOffice2007_R2_LunaBlue", Rgb(255, 231, 162), Rgb(221, 236, 254), Rgb(21, 66, 139), Rgb(21, 66, 139), Rgb(191, 219, 255)},
      {"CExtPaintManagerOffice2007_R2_Obsidian", Rgb(255, 231, 162), Rgb(83, 83, 83), Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(83, 83, 83)},
      {"CExtPaintManagerOffice2007_R2_Silver", Rgb(255, 231, 162), Rgb(233, 235, 238), Rgb(76, 83, 92), Rgb(76, 83, 92), Rgb(208, 212, 221)},
      {"CExtPaintManagerOffice2007_R3_LunaBlue", Rgb(255, 231, 162), Rgb(227, 239, 255), Rgb(21, 66, 139), Rgb(21, 66, 139), Rgb(201, 224, 255)},
      {"CExtPaintManagerOffice2007_R3_Obsidian", Rgb(255, 231, 162), Rgb(95, 95, 95), Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(95, 95, 95)},
      {"CExtPaintManagerOffice2007_R3_Silver", Rgb(255, 231, 162), Rgb(238, 240, 243), Rgb(76, 83, 92), Rgb(76, 83, 92), Rgb(215, 219, 227)},
      {"CExtPaintManagerStudio2010", Rgb(255, 252, 244), Rgb(207, 214, 229), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(41, 57, 85)},
  };
  return kPalettes;
}

const CThemePalette* FindThemePalette(std::string_view paintManager) {
  for (const auto& p : GetThemePalettes())
    if (paintManager == p.paintManager) return &p;
  return nullptr;
}

const CThemePalette& GetDefaultThemePalette() { return *FindThemePalette(utiltext::kDefaultPainter); }

CAppGlobals::CAppGlobals() : m_clock([] { return std::time(nullptr); }) {}

CAppGlobals::~CAppGlobals() { DeleteTempFiles(); }

void CAppGlobals::SetTheme(std::size_t index, std::string name, std::int32_t id,
                           const CThemePalette* paintManager) {
  if (index >= kMaxThemes) return;
  m_themes[index] = ThemeInfo{std::move(name), id, paintManager};
  if (index + 1 < kMaxThemes) m_themes[index + 1] = ThemeInfo{};
}

ThemeInfo CAppGlobals::GetTheme(std::size_t index) const {
  return index < kMaxThemes ? m_themes[index] : ThemeInfo{};
}

const CThemePalette* CAppGlobals::FindPaintManager(std::int32_t id) const {
  for (const auto& t : m_themes) {
    if (!t.paintManager) break;
    if (t.id == id) return t.paintManager;
  }
  return &GetDefaultThemePalette();
}

const char* CAppGlobals::GetTempFolder() const {
  std::lock_guard lock(m_mutex);
  return m_tempFolder.empty() ? nullptr : m_tempFolder.c_str();
}

void CAppGlobals::SetTempFolder(std::string folder) {
  std::lock_guard lock(m_mutex);
  m_tempFolder = std::move(folder);
}

namespace {

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

namespace {

// The recorded paths again, for the signal handler: tables it can read without taking a lock
// or touching the heap. A slot is 0 free, 1 being written, 2 holding a path: in the slot, or
// for a path too long for it in a block made when it was recorded (read, never freed, by the
// handler). The first table is built by the compiler, not at start: a loop at start would write
// all of its half megabyte into every process's memory, though a job holds a few paths at most.
// A job that holds more (a split keeps thousands of new files until they are put in place)
// chains further tables to it, made when needed and kept to the end, so every recorded path
// is cleaned however many there are.
constexpr std::size_t kSignalSlots = 1024;
constexpr std::size_t kSignalPathMax = 512;
struct SignalSlot {
  std::atomic<int> state{0};
  char path[kSignalPathMax]{};
  char* longPath = nullptr;
  const char* Path() const { return longPath ? longPath : path; }
};
struct SignalTable {
  SignalSlot slots[kSignalSlots];
  std::atomic<SignalTable*> next{nullptr};
};
constinit SignalTable g_signalTable;
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots without a lock");
static_assert(std::atomic<SignalTable*>::is_always_lock_free, "the handler follows the chain without a lock");

// The first table that may have a free slot: a job holding thousands of paths does not search
// the full tables before it for each new one.
std::atomic<std::size_t> g_firstFreeTable{0};

// Calls `visit` with every slot of every table from table `from` on, and its number, until it
// answers true.
template <typename Visit>
bool ForEachSignalSlot(const Visit& visit, std::size_t from = 0) {
  std::size_t number = 0;
  for (SignalTable* table = &g_signalTable; table; table = table->next.load(), ++number) {
    if (number < from) continue;
    for (std::size_t i = 0; i < kSignalSlots; ++i)
      if (visit(table->slots[i], number * kSignalSlots + i)) return true;
  }
  return false;
}

void NoteFreeTable(std::size_t number) {
  std::size_t first = g_firstFreeTable.load();
  while (number < first && !g_firstFreeTable.compare_exchange_weak(first, number)) {
  }
}

int RememberForSignals(const std::string& path) {
  for (;;) {
    int index = -1;
    const std::size_t from = g_firstFreeTable.load();
    ForEachSignalSlot([&](SignalSlot& slot, std::size_t i) {
      int free = 0;
      if (!slot.state.compare_exchange_strong(free, 1)) return false;
      char* to = slot.path;
      if (path.size() >= kSignalPathMax) to = slot.longPath = new char[path.size() + 1];
      std::memcpy(to, path.c_str(), path.size() + 1);
      slot.state.store(2);
      index = static_cast<int>(i);
      return true;
    }, from);
    if (index >= 0) {
      std::size_t first = from;
      g_firstFreeTable.compare_exchange_strong(first, static_cast<std::size_t>(index) / kSignalSlots);
      return index;
    }
    // Every table is full: one more at the end of the chain (another thread may have put one
    // there first; then that one is tried).
    SignalTable* last = &g_signalTable;
    while (SignalTable* next = last->next.load()) last = next;
    auto* added = new (std::nothrow) SignalTable;
    if (!added) return -1;
    SignalTable* none = nullptr;
    if (!last->next.compare_exchange_strong(none, added)) delete added;
  }
}

void FreeSignalSlot(SignalSlot& slot, std::size_t index) {
  delete[] slot.longPath;
  slot.longPath = nullptr;
  slot.state.store(0);
  NoteFreeTable(index / kSignalSlots);
}

void ForgetForSignals(const std::string& path) {
  ForEachSignalSlot([&](SignalSlot& slot, std::size_t i) {
    int held = 2;
    if (slot.state.load() != 2 || path != slot.Path() || !slot.state.compare_exchange_strong(held, 1))
      return false;
    FreeSignalSlot(slot, i);
    return true;
  });
}

// The process's own temporary folders (see GetProcessTempFolder), for the signal handler to
// remove once the files in them are gone: written before a folder is used, never freed.
constexpr std::size_t kProcessFolderSlots = 8;
struct ProcessFolderSlot {
  std::atomic<bool> set{false};
  char path[kSignalPathMax]{};
};
constinit ProcessFolderSlot g_processFolders[kProcessFolderSlots];

void RememberProcessFolderForSignals(const std::string& folder) {
  if (folder.size() >= kSignalPathMax) return;
  for (ProcessFolderSlot& slot : g_processFolders) {
    if (slot.set.load()) continue;
    std::memcpy(slot.path, folder.c_str(), folder.size() + 1);
    slot.set.store(true);
    return;
  }
}

extern "C" void DeleteTempFilesOnSignal(int signal) {
  ForEachSignalSlot([](SignalSlot& slot, std::size_t) {
    if (slot.state.load() == 2) ::unlink(slot.Path());
    return false;
  });
  for (ProcessFolderSlot& slot : g_processFolders)
    if (slot.set.load()) ::rmdir(slot.path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A name MakeTempFilePath gives: 36 characters of an upper-case GUID text, a dot, an extension.
bool IsTempFileName(std::string_view name) {
  if (name.size() < 38 || name[36] != '.') return false;
  for (std::size_t i = 0; i < 36; ++i) {
    const char c = name[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return name.find('/') == std::string_view::npos;
}

// The pid in a hex or decimal number text; 0 when it is none.
pid_t PidOfText(std::string_view text, int base) {
  pid_t pid = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : base;
    if (digit >= base || pid > 0x7ffffff) return 0;
    pid = pid * base + digit;
  }
  return pid;
}

// A stream file's name, "tarnix-file<hex time>-<hex pid>.<ext>": the pid that made it, or 0.
pid_t StreamFileOwner(std::string_view name) {
  constexpr std::string_view kHead = "tarnix-file";
  if (name.substr(0, kHead.size()) != kHead) return 0;
  const std::size_t dash = name.find('-', kHead.size());
  const std::size_t dot = name.find('.', kHead.size());
  if (dash == std::string_view::npos || dot == std::string_view::npos || dot <= dash + 1) return 0;
  return PidOfText(name.substr(dash + 1, dot - dash - 1), 16);
}

constexpr std::string_view kProcessFolderHead = "run-";

// A process's folder's name, "run-<pid>-XXXXXX": the pid that made it, or 0.
pid_t ProcessFolderOwner(std::string_view name) {
  if (name.substr(0, kProcessFolderHead.size()) != kProcessFolderHead) return 0;
  const std::size_t dash = name.find('-', kProcessFolderHead.size());
  if (dash == std::string_view::npos || name.size() - dash != 7) return 0;
  return PidOfText(name.substr(kProcessFolderHead.size(), dash - kProcessFolderHead.size()), 10);
}

bool ProcessHasEnded(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes a folder of an ended process with what is in it (links are removed, not followed).
bool RemoveFolderOfEndedProcess(const std::string& dir, int dirFd, const char* name) {
  struct stat st;
  if (!ProcessHasEnded(ProcessFolderOwner(name)) || ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  std::error_code error;
  return std::filesystem::remove_all(dir + name, error) > 0 && !error;
}

}  // namespace

int HoldForSignals(const std::string& path) { return RememberForSignals(path); }

void ReleaseForSignals(int index) {
  if (index < 0) return;
  SignalTable* table = &g_signalTable;
  for (std::size_t i = static_cast<std::size_t>(index) / kSignalSlots; table && i > 0; --i) table = table->next.load();
  if (!table) return;
  SignalSlot& slot = table->slots[static_cast<std::size_t>(index) % kSignalSlots];
  int held = 2;
  if (slot.state.compare_exchange_strong(held, 1)) FreeSignalSlot(slot, static_cast<std::size_t>(index));
}

void InstallTempFileCleanupOnSignals() {
  struct sigaction action {};
  action.sa_handler = DeleteTempFilesOnSignal;
  sigemptyset(&action.sa_mask);
  // A closed terminal (SIGHUP) and a quit key (SIGQUIT) end a job as a kill or Ctrl+C do. A
  // signal the program was started to ignore (nohup) stays ignored.
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int PurgeStaleTempFiles(std::time_t now, const std::string& folder) {
  const std::string dir = folder.empty() ? GetPrivateTempFolder() : folder;
  if (dir.empty()) return 0;
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (RemoveFolderOfEndedProcess(dir, ::dirfd(listing), entry->d_name)) {
      ++removed;
      continue;
    }
    const bool stream = ProcessHasEnded(StreamFileOwner(entry->d_name));
    if (!stream && !IsTempFileName(entry->d_name)) continue;
    struct stat st;
    if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (!stream && st.st_mtime > now - CAppGlobals::kPurgeMinAge) continue;
    if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

void CAppGlobals::AddTempFile(const std::string& path) {
  if (path.empty()) return;
  std::lock_guard lock(m_mutex);
  std::time_t now = m_clock();
  bool purgeAllowed = m_lastPurge == -1 || m_lastPurge < now - kPurgeInterval;
  if (m_tempFiles.size() > kPurgeAbove && purgeAllowed) PurgeLocked(now);
  m_tempFiles.push_back(path);
  RememberForSignals(path);

  // The ".tmp" companion of a file that this program named: recorded only inside the
  // program's own temporary folder, so that an unrelated ".tmp" file beside a recorded
  // path elsewhere is never deleted.
  std::string_view p(path);
  if (p.ends_with(utiltext::kCompanionSuffix)) return;
  std::string folder = m_tempFolder.empty() ? GetPrivateTempFolder() : m_tempFolder;
  if (!StartsWith(path, folder) || path.find("/..", folder.size() - 1) != std::string::npos) return;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < folder.size()) return;
  std::string companion = path.substr(0, dot) + utiltext::kCompanionSuffix;
  if (FileExists(companion)) {
    RememberForSignals(companion);
    m_tempFiles.push_back(std::move(companion));
  }
}

void CAppGlobals::PurgeLocked(std::time_t now) {
  bool deleting = false;
  // From the newest path that may be purged back to the oldest.
  for (std::size_t i = m_tempFiles.size() - kPurgeKeepNewest; i-- > 0;) {
    struct stat st;
    if (::lstat(m_tempFiles[i].c_str(), &st) != 0) continue;  // gone: stays listed
    if (!deleting && st.st_mtime > now - kPurgeMinAge) continue;  // too young
    deleting = true;
    ::unlink(m_tempFiles[i].c_str());
    ForgetForSignals(m_tempFiles[i]);
    m_tempFiles.erase(m_tempFiles.begin() + static_cast<std::ptrdiff_t>(i));
  }
  m_lastPurge = now;
}

std::vector<std::string> CAppGlobals::GetTempFiles() const {
  std::lock_guard lock(m_mutex);
  return m_tempFiles;
}

void CAppGlobals::DeleteTempFiles() {
  std::lock_guard lock(m_mutex);
  for (const auto& path : m_tempFiles) {
    ::unlink(path.c_str());
    ForgetForSignals(path);
  }
  m_tempFiles.clear();
}

std::int64_t CAppGlobals::LastPurge() const {
  std::lock_guard lock(m_mutex);
  return m_lastPurge;
}

void CAppGlobals::SetClock(std::function<std::time_t()> clock) {
  std::lock_guard lock(m_mutex);
  m_clock = std::move(clock);
}

namespace {

std::terminate_handler g_previousTerminate = nullptr;

void RemoveProcessTempFolders();

[[noreturn]] void DeleteTempFilesAndTerminate() {
  GetAppGlobals().DeleteTempFiles();
  RemoveProcessTempFolders();
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

}  // namespace

CAppGlobals& GetAppGlobals() {
  static CAppGlobals* instance = [] {
    static CAppGlobals globals;
    g_previousTerminate = std::set_terminate(DeleteTempFilesAndTerminate);
    return &globals;
  }();
  return *instance;
}

namespace {

// A folder that only this user can enter: made with mode 0700, or an existing real
// folder (no link) of this user, whose mode is narrowed to 0700.
bool EnsurePrivateFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

bool IsUsableBase(const char* dir) { return dir && dir[0] == '/'; }

}  // namespace

std::string GetPrivateTempFolder() {
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsUsableBase(runtime)) {
    dir = std::string(runtime) + "/" + utiltext::kTempSubfolder;
    if (EnsurePrivateFolder(dir)) return dir + "/";
  }
  const char* tmp = std::getenv("TMPDIR");
  dir = std::string(IsUsableBase(tmp) ? tmp : "/tmp") + "/" + utiltext::kTempSubfolder + "-" +
        std::to_string(::geteuid());
  return EnsurePrivateFolder(dir) ? dir + "/" : std::string();
}

namespace {

// The folders GetProcessTempFolder made, the one in use last; removed, with what is in them,
// when the program ends.
// A child forked without a new program leaves its parent's folders alone.
struct ProcessTempFolders {
  std::mutex mutex;
  std::vector<std::string> made;
  pid_t maker = ::getpid();
  ~ProcessTempFolders() { RemoveAll(); }
  void RemoveAll() {
    std::lock_guard lock(mutex);
    if (::getpid() != maker) return;
    std::error_code error;
    for (const std::string& folder : made) std::filesystem::remove_all(folder, error);
    made.clear();
  }
};

ProcessTempFolders& GetProcessTempFolders() {
  static ProcessTempFolders folders;
  return folders;
}

void RemoveProcessTempFolders() { GetProcessTempFolders().RemoveAll(); }

bool IsOwnFolder(const std::string& dir) {
  struct stat st;
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

std::string GetProcessTempFolder() {
  const std::string parent = GetPrivateTempFolder();
  if (parent.empty()) return {};
  ProcessTempFolders& folders = GetProcessTempFolders();
  std::lock_guard lock(folders.mutex);
  if (!folders.made.empty()) {
    const std::string& last = folders.made.back();
    if (last.compare(0, parent.size(), parent) == 0 && IsOwnFolder(last)) return last;
  }
  std::string pattern = parent + std::string(kProcessFolderHead) + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  folders.made.push_back(pattern + "/");
  RememberProcessFolderForSignals(pattern);
  return folders.made.back();
}

std::string MakeGuidText() {
  CGuid g = NewGuid();
  char buf[40];
  FormatText(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2,
             g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
             g.data4[6], g.data4[7]);
  return buf;
}

namespace {

bool MakeTempFileIn(CAppGlobals& globals, const std::string& folder, std::string& path, std::string_view ext,
                    bool record) {
  if (folder.empty()) return false;
  std::string suffix = "." + std::string(ext.empty() ? std::string_view(utiltext::kTempExtension) : ext);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string candidate = folder + MakeGuidText() + suffix;
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    ::close(fd);
    if (record) globals.AddTempFile(candidate);
    path = std::move(candidate);
    return true;
  }
  return false;
}

}  // namespace

bool MakeTempFilePath(CAppGlobals& globals, std::string& path, std::string_view ext, bool record) {
  const char* override = globals.GetTempFolder();
  return MakeTempFileIn(globals, override ? std::string(override) : GetPrivateTempFolder(), path, ext, record);
}

bool MakeTempFilePath(std::string& path, std::string_view ext, bool record) {
  return MakeTempFilePath(GetAppGlobals(), path, ext, record);
}

bool MakePageFilePath(std::string& path, std::string_view ext) {
  CAppGlobals& globals = GetAppGlobals();
  const char* override = globals.GetTempFolder();
  return MakeTempFileIn(globals, override ? std::string(override) : GetProcessTempFolder(), path, ext, true);
}

}  // namespace tarn
