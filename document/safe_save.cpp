/*
 * Writes a file's new contents by one route: both forms that take bytes wrap them in a producer
 * and pass it to SaveFileSafelyWith, which picks writing in place or replacing the file. Failures
 * arrive there as errno values, and Fail turns them into a message with the path the caller gave,
 * not the resolved one.
 */
#include "document/safe_save.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "document/doc_texts.h"
#include "document/doc_util.h"

namespace tarn {
namespace {

// The file a save writes: the target of a symbolic link, else the path itself.
std::string ResolveTarget(const std::string& path) {
  // A rename onto a link would replace the link itself, so the real path is needed; a link that
  // cannot be resolved keeps its own path.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return path;
}

bool Fail(const std::string& path, int err, std::string& error) {
  error = FormatDocText(doctext::kCouldNotSave, path.c_str(), std::strerror(err));
  return false;
}

}  // namespace

bool SaveFileSafely(const std::string& path, std::string_view bytes, std::string& error) {
  return SaveFileSafelyWith(
      path, [bytes](const FilePieceWriter& write) { return write(bytes); }, error);
}

bool SaveFileSafelyChecked(const std::string& path, std::string_view bytes, const StepCheck& check,
                           std::string& error) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  return SaveFileSafelyWith(
      path,
      [bytes, &check](const FilePieceWriter& write) {
        // For 2.5 MiB the check sees 0, 0.4 and 0.8, then 1.0 after the last piece; empty bytes
        // write no piece and ask just for 1.0.
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
          if (check && !check(static_cast<double>(at) / static_cast<double>(bytes.size()))) return false;
          if (!write(bytes.substr(at, kPiece))) return false;
        }
        return !check || check(1.0);
      },
      error);
}

bool SaveFileSafelyWith(const std::string& path, const FileContentsProducer& produce, std::string& error) {
  if (path.empty()) return Fail(path, ENOENT, error);
  // Links are judged on the path as given, because ResolveTarget hides a final link.
  if (const int refused = CheckLinksMayBeFollowed(path)) return Fail(path, refused, error);
  const std::string target = ResolveTarget(path);
  const int err = IsWrittenInPlace(target)
                      ? WriteContentsInPlace(target, produce)
                      : ReplaceFileContentsWith(target, produce, ReplacementMode(target));
  return err == 0 ? true : Fail(path, err, error);
}

}  // namespace tarn
