/*
 * Replaces a file's contents in one step, so that a failure while writing leaves the old file in
 * place. SaveFileSafely fills a temporary file beside the target, syncs and closes it, and only
 * then renames it over the target. The first error number is kept in err and reaches the user's
 * message through Fail. Writing, syncing and renaming go through the table of GetSafeSaveCalls,
 * whose entries can be replaced.
 */
#include "app/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/doc_texts.h"
#include "app/doc_util.h"

namespace tarn {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save writes: the target of a symbolic link, else the path itself.
std::string ResolveTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A rename onto the link would replace the link itself, so the save goes to the file it leads
    // to. With a null buffer realpath allocates the result, which is freed here.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return path;
}

// Permission bits for the new file: those of the existing target, else 0666 less the umask.
mode_t ModeFor(const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  // The umask can only be read by setting it, so it is put back at once. A mask of 022 turns 0666
  // into 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = GetSafeSaveCalls().write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, and the caller reads errno for its message.
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes the folder's entry of the renamed file; a folder that cannot be synced is no error.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Fail(const std::string& path, int err, std::string& error) {
  error = FormatDocText(doctext::kCouldNotSave, path.c_str(), std::strerror(err));
  return false;
}

}  // namespace

SafeSaveCalls& GetSafeSaveCalls() {
  static SafeSaveCalls calls{&::write, &::fsync, &::rename};
  return calls;
}

bool SaveFileSafely(const std::string& path, std::string_view bytes, std::string& error) {
  if (path.empty()) return Fail(path, ENOENT, error);
  const std::string target = ResolveTarget(path);
  const std::string folder = FolderOf(target);
  // The temporary file shares the target's folder because rename cannot cross file systems. For
  // "/d/a.edi" the pattern is "/d/.a.edi.XXXXXX".
  std::string temp = folder + "/." + NameOf(target) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(path, errno, error);
  int err = 0;
  // The chain stops at the first failing call, so errno still belongs to that call when it is
  // copied.
  if (::fchmod(fd, ModeFor(target)) != 0 || !WriteAll(fd, bytes) || GetSafeSaveCalls().fsync(fd) != 0)
    err = errno;
  // The descriptor is closed even after a failure, but a close error does not hide an earlier one.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && GetSafeSaveCalls().rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return Fail(path, err, error);
  }
  SyncFolder(folder);
  return true;
}

}  // namespace tarn
