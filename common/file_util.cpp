#include "common/file_util.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "common/app_globals.h"

namespace tarn {

namespace {

// Flushes the folder entry of a renamed file; best effort (some file systems refuse).
void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

FileReplaceCalls& GetFileReplaceCalls() {
  static FileReplaceCalls calls{&::write, &::fsync, &::rename};
  return calls;
}

mode_t ReplacementMode(const std::string& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The folder of a path ("." for a bare name, "/" for a file in the root).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// Writes all of `bytes` through the replaceable write call; 0, or the errno of the failure.
int WriteAllOf(int fd, std::string_view bytes) {
  const auto& calls = GetFileReplaceCalls();
  while (!bytes.empty()) {
    const ssize_t n = calls.write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? EIO : errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

namespace {

// The head of the names of a target's new files: ".<name>.tarnix<pid>.", then six characters.
std::string TemporaryHead(const std::string& target, pid_t pid) {
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return "." + name + ".tarnix" + std::to_string(pid) + ".";
}

constexpr std::string_view kTemporaryMark = ".tarnix";
constexpr std::string_view kPartMark = ".part";

// The pid in the name of a new file beside a target (".<name><mark><pid>.XXXXXX"), or 0 when
// the name is none of those.
pid_t TemporaryOwner(std::string_view name, std::string_view kMark = kTemporaryMark) {
  if (name.size() < 2 || name[0] != '.') return 0;
  const std::size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  const std::string_view rest = name.substr(mark + kMark.size());  // "<pid>.XXXXXX"
  const std::size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || rest.size() != dot + 7) return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dot)) {
    if (c < '0' || c > '9' || pid >= 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Removes from `folder` the new files that a killed run left there (their process has ended):
// a kill -9 during a large export leaves one no signal handler could remove. Only those whose
// names begin with `head` (".<name>.tarnix" for one target's; "." for all of them) and carry
// `mark` before the pid.
void RemoveStaleTemporariesIn(const std::string& folder, std::string_view head,
                              std::string_view mark = kTemporaryMark) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name.substr(0, head.size()) != head) continue;
    const pid_t pid = TemporaryOwner(name, mark);
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

void RemoveStaleTemporaries(const std::string& target) {
  const std::string head = TemporaryHead(target, 0);
  RemoveStaleTemporariesIn(FolderOf(target), head.substr(0, head.size() - 2));  // ".<name>.tarnix"
}

// Creates a new file named `head` and six characters of chance, exclusively (never an existing
// entry), its name held for the signal cleanup before the file exists: a signal between the two
// then finds a name with no file, never a file without its name. The descriptor, with the name
// in `path` and its hold in `slot`, or -1 with errno.
int CreateHeldFile(const std::string& head, std::string& path, int& slot) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand chance{std::random_device{}()};  // small: every thread carries it
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = head;
    for (int i = 0; i < 6; ++i) path += kLetters[pick(chance)];
    slot = HoldForSignals(path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    const int err = errno;
    ReleaseForSignals(slot);
    slot = -1;
    if (err != EEXIST) {
      errno = err;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int CreatePartFile(const std::string& target, std::string& path, int& slot) {
  const std::size_t slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string head = "." + name + std::string(kPartMark);
  RemoveStaleTemporariesIn(FolderOf(target), head, kPartMark);
  return CreateHeldFile(FolderOf(target) + "/" + head + std::to_string(::getpid()) + ".", path, slot);
}

// Writes what `produce` hands over to a new temporary file beside `target` (created exclusively,
// so nothing planted there is followed or overwritten), with `mode`, flushed to disk when
// `flush`. 0 with the file's name in `temp` (held for the signal cleanup in `slot`), or the
// errno of the step that failed (EIO when `produce` gave up without a failed write); the file
// is removed then.
int WriteTemporaryBeside(const std::string& target, const FileContentsProducer& produce, mode_t mode,
                         bool flush, std::string& temp, int& slot) {
  const int fd = CreateHeldFile(FolderOf(target) + "/" + TemporaryHead(target, ::getpid()), temp, slot);
  if (fd < 0) return errno;
  const auto& calls = GetFileReplaceCalls();
  int err = 0;
  if (::fchmod(fd, mode) != 0) err = errno;
  if (err == 0) {
    const bool produced = produce([&](std::string_view piece) {
      if (err == 0) err = WriteAllOf(fd, piece);
      return err == 0;
    });
    if (!produced && err == 0) err = EIO;
  }
  if (flush && err == 0 && calls.fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    ReleaseForSignals(slot);
    slot = -1;
  }
  return err;
}

namespace {

// The producer of bytes already at hand.
FileContentsProducer AllOf(std::string_view bytes) {
  return [bytes](const FilePieceWriter& write) { return write(bytes); };
}

}  // namespace

bool IsWrittenInPlace(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode));
}

int WriteContentsInPlace(const std::string& path, const FileContentsProducer& produce) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  const bool produced = produce([&](std::string_view piece) {
    if (err == 0) err = WriteAllOf(fd, piece);
    return err == 0;
  });
  if (!produced && err == 0) err = EIO;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

int ReplaceFileContents(const std::string& target, std::string_view bytes, mode_t mode) {
  return ReplaceFileContentsWith(target, AllOf(bytes), mode);
}

int ReplaceFileContentsWith(const std::string& target, const FileContentsProducer& produce, mode_t mode) {
  RemoveStaleTemporaries(target);
  std::string temp;
  int slot = -1;
  int err = WriteTemporaryBeside(target, produce, mode, true, temp, slot);
  if (err != 0) return err;
  const auto& calls = GetFileReplaceCalls();
  if (calls.rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  ReleaseForSignals(slot);
  if (err != 0) return err;
  SyncFolderOf(target);
  return 0;
}

CFileReplaceBatch::~CFileReplaceBatch() { Discard(0); }

void CFileReplaceBatch::Discard(std::size_t from) {
  for (std::size_t i = from; i < m_pending.size(); ++i) {
    ::unlink(m_pending[i].temp.c_str());
    ReleaseForSignals(m_pending[i].slot);
  }
  m_pending.clear();
  m_bytes = 0;
}

int CFileReplaceBatch::Add(const std::string& target, std::string_view bytes, mode_t mode) {
  return Add(target, AllOf(bytes), mode);
}

int CFileReplaceBatch::Add(const std::string& target, const FileContentsProducer& produce, mode_t mode) {
  // The first file for a folder clears what a killed run of a batch left in it, once the way to
  // the folder is known to hold no link planted by another user (the new file is renamed over
  // the target's own name, which is replaced, never followed).
  std::string folder = FolderOf(target);
  if (std::find(m_cleaned.begin(), m_cleaned.end(), folder) == m_cleaned.end()) {
    if (const int refused = CheckLinksMayBeFollowed(folder)) return refused;
    RemoveStaleTemporariesIn(folder, ".");
    m_cleaned.push_back(std::move(folder));
  }
  std::string temp;
  int slot = -1;
  std::size_t size = 0;
  const int err = WriteTemporaryBeside(
      target,
      [&](const FilePieceWriter& write) {
        return produce([&](std::string_view piece) {
          size += piece.size();
          return write(piece);
        });
      },
      mode, false, temp, slot);
  if (err != 0) return err;
  m_pending.push_back({std::move(temp), target, slot});
  m_bytes += size;
  return 0;
}

int CFileReplaceBatch::Commit(std::string* failed) {
  if (m_pending.empty()) return 0;
  const auto& calls = GetFileReplaceCalls();
  std::vector<std::string> folders;
  for (const Pending& p : m_pending) {
    std::string folder = FolderOf(p.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  // One flush of each file system holding the new files, before any target is replaced.
  for (const std::string& folder : folders) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = dfd < 0 ? errno : ::syncfs(dfd) == 0 ? 0 : errno;
    if (dfd >= 0) ::close(dfd);
    if (err != 0) {
      if (failed) *failed = m_pending.front().target;
      Discard(0);
      return err;
    }
  }
  for (std::size_t i = 0; i < m_pending.size(); ++i) {
    if (calls.rename(m_pending[i].temp.c_str(), m_pending[i].target.c_str()) != 0) {
      const int err = errno;
      if (failed) *failed = m_pending[i].target;
      Discard(i);
      return err;
    }
    ReleaseForSignals(m_pending[i].slot);
  }
  m_pending.clear();
  m_bytes = 0;
  for (const std::string& folder : folders) SyncFolderOf(folder + "/");
  return 0;
}

bool WriteToHandle(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // A pipe or device cannot be flushed to disk (EINVAL); its written bytes count.
  bool ok = WriteToHandle(fd, bytes) && (::fsync(fd) == 0 || errno == EINVAL);
  return ::close(fd) == 0 && ok;
}

namespace {

// The names of a path, in order ("" and "." left out).
void PushNamesInFront(std::vector<std::string>& rest, std::string_view path) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view name = path.substr(at, slash - at);
    if (!name.empty() && name != ".") names.emplace_back(name);
    at = slash + 1;
  }
  // `rest` is taken from its back: the first name goes last.
  rest.insert(rest.end(), names.rbegin(), names.rend());
}

// Whether the link `link` (as lstat saw it) in the folder `folder` (no link: the walk resolved
// it) was planted by another user in a sticky folder others may write to.
bool IsPlantedLink(const struct stat& link, const std::string& folder) {
  struct stat dir {};
  return ::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) &&
         link.st_uid != ::geteuid() && link.st_uid != dir.st_uid;
}

}  // namespace

int CheckLinksMayBeFollowed(const std::string& given) {
  if (given.empty()) return 0;
  // The path is walked name by name from the root or the current folder, each link on the way
  // (a folder in the middle as much as the last name) judged and then followed in place.
  std::string done;  // the walked part: no links, no "." or ".."
  if (given[0] != '/') {
    char* here = ::getcwd(nullptr, 0);
    if (!here) return 0;
    done = here;
    std::free(here);
  }
  std::vector<std::string> rest;
  PushNamesInFront(rest, given);
  // As many links as the system follows in one path.
  int hops = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.back());
    rest.pop_back();
    if (name == "..") {
      const std::size_t slash = done.rfind('/');
      done.resize(slash == std::string::npos ? 0 : slash);
      continue;
    }
    const std::string next = done + "/" + name;
    struct stat link {};
    // What does not exist (yet) is no link: the names after it cannot be either.
    if (::lstat(next.c_str(), &link) != 0) return 0;
    if (!S_ISLNK(link.st_mode)) {
      done = next;
      continue;
    }
    if (IsPlantedLink(link, done.empty() ? "/" : done)) return EACCES;
    if (++hops > 40) return 0;  // the system refuses the path itself
    std::string to(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(next.c_str(), to.data(), to.size());
    if (n <= 0) return 0;
    to.resize(static_cast<std::size_t>(n));
    if (to[0] == '/') done.clear();
    PushNamesInFront(rest, to);
  }
  return 0;
}

bool WriteFileReplacing(const std::string& given, std::string_view bytes) {
  if (CheckLinksMayBeFollowed(given) != 0) return false;
  // A link is saved through: the file it names is replaced, the link stays.
  std::string path = given;
  if (char* real = ::realpath(given.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  if (IsWrittenInPlace(path)) return WriteContentsInPlace(path, AllOf(bytes)) == 0;
  return ReplaceFileContents(path, bytes, ReplacementMode(path)) == 0;
}

std::string WhyModuleIsNotWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  ElfW(Ehdr) header{};
  const bool read = ::fstat(fd, &st) == 0 && ::pread(fd, &header, sizeof header, 0) == sizeof header;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  std::string why;
  const auto beyond = [size](std::uint64_t offset, std::uint64_t bytes) {
    return offset > size || bytes > size - offset;
  };
  if (!read || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    why = "not an ELF file";
  } else if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
             header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) {
    why = "not a shared object of this program's kind";
  } else if (beyond(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr))) ||
             beyond(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize)) {
    why = "cut short: its tables lie beyond its " + std::to_string(size) + " bytes";
  } else {
    for (int i = 0; i < header.e_phnum && why.empty(); ++i) {
      ElfW(Phdr) segment{};
      const off_t at = static_cast<off_t>(header.e_phoff + static_cast<std::uint64_t>(i) * sizeof segment);
      if (::pread(fd, &segment, sizeof segment, at) != sizeof segment)
        why = "cut short";
      else if (segment.p_type == PT_LOAD && beyond(segment.p_offset, segment.p_filesz))
        why = "cut short: " + std::to_string(size) + " bytes of " +
              std::to_string(segment.p_offset + segment.p_filesz);
    }
  }
  ::close(fd);
  return why;
}

CFileLock::CFileLock(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  int rc;
  while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    ::close(fd);
    return;
  }
  m_fd = fd;
}

CFileLock::~CFileLock() {
  if (m_fd < 0) return;
  // Unlocked before the close: a child forked meanwhile shares the descriptor, and a close
  // alone releases the lock only when the child's copy is closed too.
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
}

}  // namespace tarn
