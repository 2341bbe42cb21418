#pragma once
// Small file helpers shared by the subsystems.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// `path` made absolute against the current folder, with "." and ".." steps taken out: a file
// name the user gave keeps naming the same file after the program's folder changes or the name
// is handed to another process. Empty stays empty; a path that cannot be completed is returned
// as it is.
std::string AbsolutePath(const std::string& path);

// Replaces the file `target` (not a link: resolve it first) by `bytes`: they go to a new file
// with a unique name in the target's folder (created exclusively, so nothing planted there is
// followed or overwritten), are flushed to disk, given `mode` and renamed over the target. On
// any failure the target stays as it was and the new file is removed. Returns 0, or the errno
// of the step that failed.
int ReplaceFileContents(const std::string& target, std::string_view bytes, mode_t mode);

// Takes one piece of a file's new contents; false when it could not be written.
using FilePieceWriter = std::function<bool(std::string_view piece)>;
// Makes a file's new contents: hands them to the writer piece by piece, in order; false when it
// gave up (or the writer refused a piece).
using FileContentsProducer = std::function<bool(const FilePieceWriter& write)>;
// ReplaceFileContents for contents made while they are written (an export of any size without
// a copy of it in memory): the target is replaced only when `produce` finished and every piece
// was written. EIO when `produce` gave up without a failed write.
int ReplaceFileContentsWith(const std::string& target, const FileContentsProducer& produce, mode_t mode);

// True when `path` names an existing device or pipe (after links): such a target cannot be
// replaced by a rename without losing what it is, so its new contents are written to it.
bool IsWrittenInPlace(const std::string& path);
// Writes what `produce` hands over straight to the device or pipe `path` (IsWrittenInPlace);
// 0, or the errno of the step that failed (EIO when `produce` gave up without a failed write).
int WriteContentsInPlace(const std::string& path, const FileContentsProducer& produce);

// Creates the file a download writes beside its target until the answer is whole,
// ".<name>.part<pid>.XXXXXX" (mode 0600, never an existing entry), held for the signal cleanup
// in `slot` (give it back with ReleaseForSignals once the file is renamed or removed). Those a
// run that has ended left beside the target are removed first. The open descriptor (close on
// exec), or -1 with errno set.
int CreatePartFile(const std::string& target, std::string& path, int& slot);

// Replaces many files as one piece of work, with one flush to disk instead of one per file:
// Add writes a file's bytes to a new temporary file beside its target (created exclusively, as
// ReplaceFileContents does); Commit flushes every pending file with one sync of each file system
// they lie on, renames each over its target and flushes their folders. A target is only ever
// replaced by its complete new contents. Temporary files not committed are removed when the
// batch goes, or by a signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) however many are pending; those a killed run
// left in a folder go with the first file added for that folder.
class CFileReplaceBatch {
 public:
  CFileReplaceBatch() = default;
  ~CFileReplaceBatch();
  CFileReplaceBatch(const CFileReplaceBatch&) = delete;
  CFileReplaceBatch& operator=(const CFileReplaceBatch&) = delete;

  // 0, or the errno of the step that failed (its temporary file is removed then).
  int Add(const std::string& target, std::string_view bytes, mode_t mode);
  // The same for contents made while they are written (no copy of a large piece in memory).
  int Add(const std::string& target, const FileContentsProducer& produce, mode_t mode);
  // 0, or the errno of the first failure; `failed` (when given) names its target. Every file
  // not renamed by then is removed, so nothing is left pending either way.
  int Commit(std::string* failed = nullptr);
  std::size_t PendingFiles() const { return m_pending.size(); }
  std::size_t PendingBytes() const { return m_bytes; }

 private:
  void Discard(std::size_t from);
  struct Pending {
    std::string temp;
    std::string target;
    int slot;  // held for the signal cleanup
  };
  std::vector<Pending> m_pending;
  std::size_t m_bytes = 0;
  std::vector<std::string> m_cleaned;  // folders already cleared of a killed run's new files
};

// The permission bits for a replaced file: those of the existing file, else 0666 less the umask.
mode_t ReplacementMode(const std::string& target);

// The system calls of a replacement, replaceable by tests to make one of them fail.
struct FileReplaceCalls {
  ssize_t (*write)(int fd, const void* buf, size_t n);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};
FileReplaceCalls& GetFileReplaceCalls();

// Whether the symbolic links on the way from `path` to the file it names may be followed to
// write there (every folder of the path and the last name, and the links those lead to): 0, or
// EACCES when one of them lies in a sticky folder that others may write to (/tmp) and belongs to
// neither this user nor the folder's owner. Such a link may have been
// planted by another user to make this program overwrite a file of this user's; the kernel's
// protected_symlinks refuses it the same way.
int CheckLinksMayBeFollowed(const std::string& path);

// Writes `bytes` to `path` through ReplaceFileContents: the new bytes are flushed to disk and
// renamed over the target only when completely written, so a failed write or a crash
// never leaves half a file: the target holds either its old or its new contents. An existing
// target keeps its permission bits; a symbolic link is written through (the file it names is
// replaced), unless CheckLinksMayBeFollowed refuses it; a device or pipe is written to directly. Returns false (and removes the temporary
// file) on any failure.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

// Appends `bytes` to `path` (created when missing) and flushes them to disk; false when any
// part could not be written.
bool AppendToFile(const std::string& path, std::string_view bytes);

// Writes all of `bytes` to an open file descriptor (retrying short writes); false on failure.
bool WriteToHandle(int fd, std::string_view bytes);

// Why the shared library `path` cannot be loaded whole, in words: it cannot be read, it is no
// ELF shared object of this program's class, or it is cut short (a loaded segment, or the table
// of either, lies beyond its end: mapped, the missing part would end the program with SIGBUS
// when touched). Empty when the file holds all it names.
std::string WhyModuleIsNotWhole(const std::string& path);

// An exclusive advisory lock (flock) on a lock file, made when missing, held while the object
// lives. Guards read-change-write cycles of a file that is replaced by rename (the file itself
// cannot carry the lock: every replacement is a new inode).
class CFileLock {
 public:
  explicit CFileLock(const std::string& lockPath);
  ~CFileLock();
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;
  // False when the lock file could not be opened or locked.
  bool IsLocked() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace tarn
