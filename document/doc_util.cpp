#include "document/doc_util.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/huge_pages.h"
#include "document/doc_texts.h"

namespace tarn {

std::string FormatDocText(const char* format, ...) {
  // Most texts fit the buffer and are formatted once (a verbose batch log formats one per
  // finding); a longer one is formatted again into a string of its length.
  char buffer[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string text;
  if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
    text.assign(buffer, static_cast<std::size_t>(n));
  } else if (n > 0) {
    text.resize(static_cast<std::size_t>(n));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, int& err) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    err = errno;
    return false;
  }
  // A regular file is read straight into a string of its size (no growing copies); a pipe,
  // or a file that grew meanwhile, in pieces after that.
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(st.st_size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  }
  // A pipe has no size to trust: it is read up to a bound, so one without end (a device behind
  // it) fails instead of filling the memory.
  char buffer[65536];
  std::size_t n;
  bool tooLarge = false;
  while (!tooLarge && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    tooLarge = bytes.size() + n > kMaxStreamBytes;
    if (!tooLarge) bytes.append(buffer, n);
  }
  const bool ok = !std::ferror(f) && !tooLarge;
  err = ok ? 0 : tooLarge ? EFBIG : EIO;
  if (tooLarge) std::string().swap(bytes);
  std::fclose(f);
  return ok;
}

namespace {

// Bytes of text files do not hold NUL; a file that does, or whose bytes are mostly control
// bytes, is binary. The separators EDI takes from the control range (0x1C to 0x1F) count as
// text.
bool LooksBinary(std::string_view head) {
  std::size_t control = 0;
  for (const char ch : head) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) return true;
    if (c < 0x1C && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++control;
  }
  return control * 4 > head.size();
}

}  // namespace

std::string OpenFailureReason(const std::string& path, int readError) {
  if (readError == EFBIG) return FormatDocText(doctext::kReasonTooLarge, kMaxStreamBytes);
  if (readError != 0 && readError != ENOENT)
    return FormatDocText(doctext::kReasonUnreadable, std::strerror(readError));
  return OpenFailureReason(path);
}

std::string OpenFailureReason(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT ? doctext::kReasonMissing : FormatDocText(doctext::kReasonUnreadable, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return doctext::kReasonFolder;
  if (S_ISFIFO(st.st_mode)) return doctext::kReasonNoEnvelopes;
  if (!S_ISREG(st.st_mode)) return doctext::kReasonNotAFile;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return FormatDocText(doctext::kReasonUnreadable, std::strerror(errno));
  char head[1000];
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  const std::string reason = ContentFailureReason(std::string_view(head, n));
  return reason.empty() ? doctext::kReasonNoEnvelopes : reason;
}

std::string ContentFailureReason(std::string_view bytes) {
  if (bytes.empty()) return doctext::kReasonEmpty;
  if (LooksBinary(bytes.substr(0, 1000))) return doctext::kReasonBinary;
  return {};
}

}  // namespace tarn
