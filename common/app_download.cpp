// URL download of the application-wide helper object, through libcurl.

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "common/app_globals.h"
#include "common/curl_calls.h"
#include "common/error_text.h"
#include "common/file_util.h"
#include "common/utility_texts.h"

namespace tarn {
namespace {

constexpr std::size_t kChunkBytes = 1023;       // data is handled in chunks of this size
constexpr std::size_t kContentTypeBytes = 127;  // longest content type kept
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 120;  // a transfer without a byte for this long fails
constexpr long kMaxRedirects = 10;

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};

// What one transfer collects while it runs.
struct Transfer {
  CURL* curl = nullptr;
  bool isHttp = false;
  bool toText = false;
  int fd = -1;
  std::string text;         // the data in text mode
  std::string contentType;  // from the headers, or sniffed
  bool contentTypeRead = false;
  std::string statusLine;   // the last "HTTP/..." line
  std::int64_t count = 0;
  std::int64_t limit = 0;  // the most bytes taken
  bool tooLarge = false;
  bool writeFailed = false;
};

void EnsureCurlInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void HandleChunk(Transfer& t, const char* data, std::size_t n) {
  t.count += static_cast<std::int64_t>(n);
  if (t.contentType.empty() && std::string_view(data, n).find(utiltext::kFeedMark) != std::string_view::npos)
    t.contentType = utiltext::kFeedContentType;
  if (t.toText) {
    t.text.append(data, strnlen(data, n));  // a text chunk ends at its first zero byte
  } else if (!WriteAll(t.fd, data, n)) {
    t.writeFailed = true;
  }
}

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t total = size * count;
  try {
    if (!t.contentTypeRead) {
      t.contentTypeRead = true;
      char* type = nullptr;
      if (t.isHttp && CurlGetInfo(t.curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        t.contentType.assign(type, strnlen(type, kContentTypeBytes));
    }
    if (t.count + static_cast<std::int64_t>(total) > t.limit) {
      t.tooLarge = t.writeFailed = true;
      return 0;
    }
    for (std::size_t off = 0; off < total && !t.writeFailed; off += kChunkBytes)
      HandleChunk(t, data + off, std::min(kChunkBytes, total - off));
  } catch (const std::exception&) {
    t.writeFailed = true;
  }
  return t.writeFailed ? 0 : total;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t total = size * count;
  std::string_view line(data, total);
  if (line.substr(0, 5) == "HTTP/") {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    t.statusLine.assign(line);
  }
  return total;
}

std::string FileWriteError(const std::string& path) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, utiltext::kFileWriteError, path.c_str());
  return buf;
}

// The file mode for a new file: the process's umask applied to 0666, read without
// changing the umask (which would race with other threads creating files).
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
  }
  return 0644;
}

// A file that sits beside the target until the transfer is complete: removed by the signal
// cleanup when the program is stopped meanwhile, and by the next download of the target when
// the program was killed.
struct PartFile {
  std::string path;
  int fd = -1;
  int slot = -1;

  bool Create(const std::string& target) {
    fd = CreatePartFile(target, path, slot);
    if (fd < 0) {
      path.clear();
      return false;
    }
    struct stat st;
    mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    ::fchmod(fd, mode);
    return true;
  }
  // Closes the file and moves it over the target; false when that failed.
  bool Commit(const std::string& target) {
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    fd = -1;
    ok = ok && ::rename(path.c_str(), target.c_str()) == 0;
    if (ok) path.clear();
    return ok;
  }
  ~PartFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
    ReleaseForSignals(slot);
  }
};

curl_slist* BuildHeaderList(const std::string& headers) {
  curl_slist* list = nullptr;
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) list = curl_slist_append(list, line.c_str());
    start = end + 1;
  }
  return list;
}

// Ends the transfer once the caller's cancel flag is set (libcurl asks about once a second).
int EndWhenCancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

void SetOptions(CURL* c, const std::string& url, curl_slist* headers, Transfer& t, char* errorBuffer,
                long deadlineSeconds, const std::atomic<bool>* cancel) {
  CurlSetOption(c, CURLOPT_URL, url.c_str());
  CurlSetOption(c, CURLOPT_USERAGENT, utiltext::kUserAgent);
  if (headers) CurlSetOption(c, CURLOPT_HTTPHEADER, headers);
  // Web addresses only: a redirect must not reach local files or other schemes.
  CurlSetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
  CurlSetOption(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  CurlSetOption(c, CURLOPT_FOLLOWLOCATION, 1L);
  CurlSetOption(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  CurlSetOption(c, CURLOPT_SSL_VERIFYPEER, 1L);
  CurlSetOption(c, CURLOPT_SSL_VERIFYHOST, 2L);
  CurlSetOption(c, CURLOPT_NOSIGNAL, 1L);
  CurlSetOption(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  CurlSetOption(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  CurlSetOption(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // The whole transfer, redirects included, within one deadline; an answer that says it is
  // larger than the limit is refused before its body.
  CurlSetOption(c, CURLOPT_TIMEOUT, deadlineSeconds);
  CurlSetOption(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
  CurlSetOption(c, CURLOPT_ERRORBUFFER, errorBuffer);
  CurlSetOption(c, CURLOPT_WRITEFUNCTION, OnData);
  CurlSetOption(c, CURLOPT_WRITEDATA, &t);
  CurlSetOption(c, CURLOPT_HEADERFUNCTION, OnHeader);
  CurlSetOption(c, CURLOPT_HEADERDATA, &t);
  if (cancel) {
    CurlSetOption(c, CURLOPT_NOPROGRESS, 0L);
    CurlSetOption(c, CURLOPT_XFERINFOFUNCTION, EndWhenCancelled);
    CurlSetOption(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  }
}

// The error text of a failed transfer; its code follows the internet codes.
std::string TransferError(CURLcode rc, const char* curlMessage) {
  std::uint32_t code = InternetErrorFromCurl(rc);
  if (code == kInternetExtendedError)
    SetInternetResponseText(*curlMessage ? curlMessage : curl_easy_strerror(rc));
  return GetErrorText(code);
}

}  // namespace

void CAppGlobals::SetDownloadLimits(std::int64_t maxBytes, long deadlineSeconds) {
  std::lock_guard lock(m_mutex);
  m_downloadMaxBytes = maxBytes;
  m_downloadDeadline = deadlineSeconds;
}

std::int64_t CAppGlobals::DownloadUrl(const std::string& url, const std::string& headers,
                                      std::string& target, std::string& contentType,
                                      std::string& error, bool toText, const std::atomic<bool>* cancel) {
  EnsureCurlInit();
  Transfer t;
  t.toText = toText;
  long deadline = 0;
  {
    std::lock_guard lock(m_mutex);
    t.limit = m_downloadMaxBytes;
    deadline = m_downloadDeadline;
  }
  t.isHttp = url.rfind("http", 0) == 0;

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    error = GetErrorText(InternetErrorFromCurl(CURLE_FAILED_INIT));
    return -1;
  }
  t.curl = curl.get();

  bool madeTarget = false;
  PartFile part;
  if (!toText) {
    if (target.empty()) {
      if (!MakeTempFilePath(*this, target, utiltext::kTempExtension, true)) return kDownloadFileError;
      madeTarget = true;
    }
    if (!part.Create(target)) {
      error = FileWriteError(target);
      return kDownloadFileError;
    }
    t.fd = part.fd;
  }
  // Whatever fails below leaves no file behind: not the part file, nor a temporary
  // target made for this call.
  auto fail = [&](std::int64_t result) {
    if (madeTarget) ::unlink(target.c_str());
    return result;
  };

  std::unique_ptr<curl_slist, SlistDeleter> headerList(BuildHeaderList(headers));
  char curlMessage[CURL_ERROR_SIZE] = {};
  SetOptions(curl.get(), url, headerList.get(), t, curlMessage, deadline, cancel);
  CURLcode rc = curl_easy_perform(curl.get());
  contentType = t.contentType;

  if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    char buf[1400];
    std::snprintf(buf, sizeof buf, utiltext::kDownloadTooLarge, url.substr(0, 1024).c_str(),
                  static_cast<long long>(t.limit));
    error = buf;
    return fail(-1);
  }
  if (t.writeFailed && !toText) {
    error = FileWriteError(target);
    return fail(kDownloadFileError);
  }
  if (rc != CURLE_OK) {
    error = TransferError(rc, curlMessage);
    return fail(-1);
  }
  long status = 0;
  CurlGetInfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (t.isHttp && status >= 400) {
    SetInternetResponseText(t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine);
    error = GetErrorText(kInternetExtendedError);
    return fail(-1);
  }
  if (toText) {
    target += t.text;
  } else if (!part.Commit(target)) {
    error = FileWriteError(target);
    return fail(kDownloadFileError);
  }
  return t.count;
}

}  // namespace tarn
