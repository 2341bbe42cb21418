/*
 * Fetches one server file to a target path, over HTTP or HTTPS with libcurl, from a local install
 * or repository folder, or from a share folder. Connect or ConnectToServer comes first, as it
 * stores the server, account, port and SSL choice that GetFile and DownloadUrl rely on. GetFile
 * picks the source from the port, the kind of server and the path. For HTTP, DownloadUrl sets one
 * deadline, Send writes the answer to a part file, and Receive renames that file over the target.
 * Transfer errors pass through the handle's error buffer, which SendFailure turns into last_error_
 * while the handle is still open.
 */
#include "net/oskan_connect.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

#include "common/app_globals.h"
#include "common/curl_calls.h"
#include "common/file_util.h"
#include "common/http_post.h"
#include "net/oskan_server.h"
#include "net/server_texts.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// The cut is made before SendFailure adds the SSL advice, so the advice is kept whole and the
// final text can be longer than this.
constexpr std::size_t kMaxErrorText = 512;
constexpr long kConnectTimeoutSeconds = 30;

// A non-zero answer ends the transfer (CURLE_ABORTED_BY_CALLBACK).
int EndWhenCancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // libcurl calls this again and again during a transfer, so a flag set by another thread ends a
  // request that is already under way.
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// The format must hold exactly one %s. The result is cut at 1023 bytes.
std::string Format(const char* format, const std::string& a) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, format, a.c_str());
  return buf;
}

// Tests the first five characters without regard to letter case: "\data\a.xml" passes, while
// "DATA\a.xml" and "/data/a.xml" do not.
bool IsDataPath(std::string_view path) {
  return path.size() >= 5 && strncasecmp(path.data(), "\\DATA", 5) == 0;
}

// One leading "/" or "\" goes.
std::string_view StripLeadingSeparator(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) path.remove_prefix(1);
  return path;
}

// A server path below a local folder: separators become "/", leading ones go. Empty when a
// component would leave the folder ("..").
std::string JoinLocal(const std::string& folder, std::string_view path) {
  // Example: folder "/srv/x" and path "\DATA\a.xml" give "/srv/x/DATA/a.xml". A path of nothing
  // but separators gives the folder itself.
  std::string rel(path);
  for (char& c : rel)
    if (c == '\\') c = '/';
  while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  // This runs after the backslashes are turned, since fs::path splits only at "/" here and would
  // take "a\..\b" for a single component. Only a whole ".." is refused; a name such as "a..b"
  // passes.
  for (const auto& part : fs::path(rel))
    if (part == "..") return {};
  // The leading separators had to go first: joining an absolute path with fs::path's "/" drops the
  // folder on the left.
  return rel.empty() ? folder : (fs::path(folder) / rel).string();
}

// The error code keeps create_directories from throwing. The failure is not reported from here.
void CreateFolderPath(const std::string& file) {
  std::error_code ec;
  const fs::path parent = fs::path(file).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
}

bool SameFile(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Characters other than these are written %XX into a URL path.
bool IsUrlPathChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// "DATA\a b.xml" becomes "DATA/a%20b.xml". A "%" or "?" in a name is written as %25 or %3F, so it
// cannot be read as an escape or as the start of a query.
std::string UrlPath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : path) {
    // Unsigned, so that the shift and the mask below give indexes from 0 to 15 for bytes above
    // 0x7F too: 0xC3 gives "%C3".
    const unsigned char c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
    if (IsUrlPathChar(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The path (and query) of a URL; a text that begins with "/" is one already.
std::string ObjectPath(std::string_view url) {
  if (!url.empty() && url[0] == '/') return std::string(url);
  const auto scheme = url.find("://");
  const std::size_t host = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto slash = url.find('/', host);
  return slash == std::string_view::npos ? std::string("/") : std::string(url.substr(slash));
}

// Where an answer goes: a file, with the most it may take.
struct AnswerSink {
  FILE* file = nullptr;
  long long written = 0;
  long long limit = 0;
  // libcurl reports any short count as CURLE_WRITE_ERROR; this flag lets Send tell the limit from
  // a failed disk write.
  bool tooLarge = false;
};

// A short count (an answer beyond the limit, a failed write) ends the transfer.
std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<AnswerSink*>(user);
  const std::size_t bytes = size * count;
  // The limit itself is still allowed: with a limit of 100 and 90 written, a piece of 10 bytes
  // passes and one of 11 is refused whole.
  if (sink.written + static_cast<long long>(bytes) > sink.limit) {
    sink.tooLarge = true;
    return 0;
  }
  sink.written += static_cast<long long>(bytes);
  return std::fwrite(data, 1, bytes, sink.file);
}

// A failure of the secure connection itself, or the signs of a client and listener that
// disagree on it (a plain answer to a TLS hello, a TLS answer to a plain request): the cases the
// advice about the SSL setting is for.
bool IsTlsFailure(CURLcode rc) {
  switch (rc) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_UNSUPPORTED_PROTOCOL:  // an HTTP/0.9 answer: TLS bytes read as plain text
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
      return true;
    default:
      return false;
  }
}

// A failure that the one retry cannot mend: time or patience ran out, or the answer was refused.
bool IsFinalFailure(CURLcode rc) {
  // Send also sets these codes itself: a write error when the part file cannot be opened or
  // closed, and CURLE_FILESIZE_EXCEEDED when WriteToFile met the limit. A timeout covers the stall
  // guard and the connect limit as well as the fetch's deadline.
  return rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_WRITE_ERROR ||
         rc == CURLE_FILESIZE_EXCEEDED;
}

void GlobalInit() {
  // call_once makes a second thread wait until the first has finished the set-up, so no handle is
  // made on a half-started library.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Owns what libcurl only points to: the two lists and the error buffer are not copied by it. They
// must outlive the easy handle, so that is cleaned up first, and the object stays at one heap
// address under a unique_ptr.
struct COskanConnect::Handle {
  CURL* curl = nullptr;
  curl_slist* resolve = nullptr;
  curl_slist* headers = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
    curl_slist_free_all(resolve);
    curl_slist_free_all(headers);
  }
};

// The library and its TLS stack start with the first connection, not with the object: a batch
// job that never connects keeps their pages out of its memory.
COskanConnect::COskanConnect() = default;

COskanConnect::~COskanConnect() { Disconnect(); }

bool COskanConnect::IsLocalServer(std::string_view name) { return tarn::IsLocalServer(name); }

// A path with ".dct" anywhere in it, in lower case, takes the dictionary address and others the
// data address. Both formats receive the "s" of https, the server and the escaped path, in that
// order. The port is left out, as Send adds it.
std::string COskanConnect::FileUrl(std::string_view path, std::string_view server, int ssl) {
  path = StripLeadingSeparator(path);
  const char* format =
      path.find(".dct") != std::string_view::npos ? server_text::kDictionaryUrl : server_text::kGetDataUrl;
  char buf[1024];
  std::snprintf(buf, sizeof buf, format, ssl ? "s" : "", std::string(server).c_str(), UrlPath(path).c_str());
  return buf;
}

// Sets the options that hold for the handle's whole life; those of a single request are set in
// Send. Nothing is sent yet, so true does not mean that the server was reached. ca_file_, resolve_
// and the account are read here only, and a later change needs a new handle.
bool COskanConnect::OpenHandle() {
  CloseHandle();
  GlobalInit();
  auto h = std::make_unique<Handle>();
  h->curl = curl_easy_init();
  if (!h->curl) return false;
  CURL* c = h->curl;
  CurlSetOption(c, CURLOPT_USERAGENT, server_text::kAgent);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  CurlSetOption(c, CURLOPT_NOSIGNAL, 1L);
  CurlSetOption(c, CURLOPT_PROXY, "");  // direct access
  CurlSetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back as its own 3xx status, which DownloadUrl treats as an error.
  CurlSetOption(c, CURLOPT_FOLLOWLOCATION, 0L);
  CurlSetOption(c, CURLOPT_SSL_VERIFYPEER, 1L);
  CurlSetOption(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file_.empty()) {
    // The server's own authority beside the system's.
    CurlSetOption(c, CURLOPT_CAINFO, ca_file_.c_str());
    // CAINFO takes the place of the default bundle file, so the system's certificates are offered
    // through their folder.
    CurlSetOption(c, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  CurlSetOption(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  CurlSetOption(c, CURLOPT_USERNAME, user_.c_str());
  CurlSetOption(c, CURLOPT_PASSWORD, password_.c_str());
  CurlSetOption(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Works together with CURLOPT_LOW_SPEED_TIME in Send: a transfer below 1 byte per second for
  // stall_seconds_ ends as a timeout.
  CurlSetOption(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  CurlSetOption(c, CURLOPT_ERRORBUFFER, h->error);
  h->headers = curl_slist_append(nullptr, "Pragma: no-cache");
  h->headers = curl_slist_append(h->headers, "Cache-Control: no-cache");
  CurlSetOption(c, CURLOPT_HTTPHEADER, h->headers);
  if (!resolve_.empty()) {
    h->resolve = curl_slist_append(nullptr, resolve_.c_str());
    CurlSetOption(c, CURLOPT_RESOLVE, h->resolve);
  }
  handle_ = std::move(h);
  handle_open_ = true;
  return true;
}

// Leaves has_connection_ as it is. This lets DownloadUrl open a new handle with the stored
// settings; after Disconnect it refuses instead.
void COskanConnect::CloseHandle() {
  handle_.reset();
  handle_open_ = false;
}

void COskanConnect::Disconnect() {
  CloseHandle();
  has_connection_ = false;
}

// Returns 1 when files can be fetched and 0 when not. An empty password is refused before anything
// is changed.
int COskanConnect::Connect(std::string_view server, std::string_view user, std::string_view password,
                           int port, int ssl) {
  if (password.empty()) return 0;
  COskanServer settings(server);
  // Read on every call, even when the open handle is kept. A missing or non-numeric setting counts
  // as 0.
  repository_mode_ = std::atoi(settings.GetProfileString("Data", "RepositoryMode").c_str());
  if (has_connection_ && server == server_ && user == user_ && password == password_ && port == port_ &&
      ssl == ssl_) {
    if (handle_open_) return 1;
    Disconnect();
  }
  server_ = std::string(server);
  user_ = std::string(user);
  password_ = std::string(password);
  port_ = port;
  ssl_ = ssl;
  Disconnect();
  has_connection_ = OpenHandle();
  if (!has_connection_) last_error_ = "The connection could not be made.";
  // A local install can serve files from its folders without HTTP, so it counts as connected even
  // when no handle could be made.
  if (IsLocalInstall(server_)) return 1;
  return has_connection_ ? 1 : 0;
}

// The current port, account and SSL choice are the starting values that LoadServerDefinition may
// change.
int COskanConnect::ConnectToServer(std::string_view name) {
  if (name != server_) Disconnect();
  ServerDefinition def;
  def.port = port_;
  def.user = user_;
  def.password = password_;
  def.ssl = ssl_;
  LoadServerDefinition(name, def);
  // Set before Connect, because OpenHandle reads it.
  ca_file_ = def.ca_file;
  // Connect would return on an empty password without storing anything, so the rest of the
  // definition is stored here.
  if (def.password.empty()) {
    server_ = std::string(name);
    user_ = def.user;
    password_.clear();
    port_ = def.port;
    ssl_ = def.ssl;
    return 0;
  }
  return Connect(name, def.user, def.password, def.port, def.ssl);
}

// Makes one GET request into the file temp. Sent::Status means that a whole answer arrived,
// whatever its HTTP status, and only then is status written. Sent::Failed leaves the reason in
// last_code_ and the handle's error buffer. The caller must have an open handle and have set
// fetch_deadline_.
COskanConnect::Sent COskanConnect::Send(const std::string& object, const std::string& temp, long& status) {
  last_code_ = 0;
  if (cancel_ && cancel_->load()) {
    std::snprintf(handle_->error, sizeof handle_->error, "%s", server_text::kCancelled);
    last_code_ = CURLE_ABORTED_BY_CALLBACK;
    return Sent::Failed;
  }
  // What is left of the fetch's time: a retry gets no more than the first send left over.
  const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                             fetch_deadline_ - std::chrono::steady_clock::now())
                             .count();
  // With a deadline of 60 seconds and a first send that failed after 45, the retry gets 15000 ms.
  // Zero must not go on to CURLOPT_TIMEOUT_MS, where it means no limit at all.
  if (left <= 0) {
    std::snprintf(handle_->error, sizeof handle_->error, server_text::kFetchDeadline, request_deadline_);
    last_code_ = CURLE_OPERATION_TIMEDOUT;
    return Sent::Failed;
  }
  AnswerSink sink;
  sink.limit = max_bytes_;
  // Opening with "wb" empties the file, so a retry does not add to the part of an answer left by
  // the first send.
  sink.file = std::fopen(temp.c_str(), "wb");
  if (!sink.file) {
    std::snprintf(handle_->error, sizeof handle_->error, "%s", std::strerror(errno));
    last_code_ = CURLE_WRITE_ERROR;
    return Sent::Failed;
  }
  const std::string url =
      std::string(ssl_ ? "https://" : "http://") + server_ + ":" + std::to_string(port_) + object;
  CURL* c = handle_->curl;
  handle_->error[0] = '\0';
  CurlSetOption(c, CURLOPT_URL, url.c_str());
  CurlSetOption(c, CURLOPT_HTTPGET, 1L);
  CurlSetOption(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  CurlSetOption(c, CURLOPT_LOW_SPEED_TIME, stall_seconds_);
  // Refuses an answer by its announced length. WriteToFile counts the bytes as well, for answers
  // that announce none.
  CurlSetOption(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes_));
  if (cancel_) {
    CurlSetOption(c, CURLOPT_XFERINFOFUNCTION, EndWhenCancelled);
    CurlSetOption(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
    CurlSetOption(c, CURLOPT_NOPROGRESS, 0L);
  } else {
    // The handle is reused, so an earlier request may have left its callback and flag set; this
    // keeps libcurl from calling them.
    CurlSetOption(c, CURLOPT_NOPROGRESS, 1L);
  }
  CurlSetOption(c, CURLOPT_WRITEFUNCTION, WriteToFile);
  // The sink lives only as long as this call, so its address has to be set again for every
  // request.
  CurlSetOption(c, CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(c);
  // Closing flushes what is still buffered, so a full disk may show only here. It is checked after
  // libcurl's own result.
  const bool written = std::fclose(sink.file) == 0;
  long made = 0;
  CurlGetInfo(c, CURLINFO_NUM_CONNECTS, &made);
  // libcurl counts the new connections of the last transfer; a request over a kept connection adds
  // 0.
  connections_made_ += made;
  // The limit is tested first because it arrives as a plain write error when WriteToFile stopped
  // the transfer. The 50 ms of slack in the next branch lets a timer that ends slightly early
  // still count as the fetch's deadline; an earlier timeout gets the plain-words text instead.
  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    std::snprintf(handle_->error, sizeof handle_->error, server_text::kAnswerTooLarge, max_bytes_);
    rc = CURLE_FILESIZE_EXCEEDED;
  } else if (rc == CURLE_OPERATION_TIMEDOUT &&
             std::chrono::steady_clock::now() >= fetch_deadline_ - std::chrono::milliseconds(50)) {
    // The fetch's own deadline (not the stall guard) ended it.
    std::snprintf(handle_->error, sizeof handle_->error, server_text::kFetchDeadline, request_deadline_);
  } else if (rc != CURLE_OK) {
    // A name not found, a connection refused or not answered: said in plain words.
    TransferFailure failure = ReadTransferFailure(c, rc);
    failure.host = server_;
    failure.port = port_;
    // Once connected, the wait that ran out is the stall guard; before that, it is the connect
    // limit.
    failure.seconds = failure.connected ? stall_seconds_ : kConnectTimeoutSeconds;
    const std::string plain = TransferFailureText(failure);
    if (!plain.empty()) std::snprintf(handle_->error, sizeof handle_->error, "%s", plain.c_str());
  }
  if (rc != CURLE_OK) {
    last_code_ = rc;
    // libcurl does not fill the buffer for every failure, so its general text for the code stands
    // in.
    if (!handle_->error[0])
      std::snprintf(handle_->error, sizeof handle_->error, "%s", curl_easy_strerror(rc));
    return Sent::Failed;
  }
  if (!written) {
    std::snprintf(handle_->error, sizeof handle_->error, "%s", std::strerror(errno));
    last_code_ = CURLE_WRITE_ERROR;
    return Sent::Failed;
  }
  CurlGetInfo(c, CURLINFO_RESPONSE_CODE, &status);
  return Sent::Status;
}

// Must be called before CloseHandle, which frees the buffer read here.
std::string COskanConnect::SendFailure() const {
  std::string text = std::string(handle_->error).substr(0, kMaxErrorText);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (IsTlsFailure(static_cast<CURLcode>(last_code_))) text += std::string("\n") + server_text::kSslAdvice;
  return text;
}

// A rename within one folder replaces the target in a single step, so a reader sees either the old
// file or the whole new one.
int COskanConnect::Receive(const std::string& temp, const std::string& target) {
  std::error_code ec;
  fs::rename(temp, target, ec);
  return ec ? 0 : 1;
}

void COskanConnect::SetStatusError(long status) {
  if (status >= 200 && status <= 299) {
    last_error_.clear();
    return;
  }
  switch (status) {
    case 400:
      last_error_ = server_text::k400;
      return;
    case 401:
      last_error_ = server_text::k401;
      return;
    case 404:
      last_error_ = server_text::k404;
      return;
    case 408:
      last_error_ = server_text::k408;
      return;
    case 500:
      last_error_ = server_text::k500;
      return;
    case 502:
      last_error_ = server_text::k502;
      return;
    default:
      break;
  }
  // Statuses without a text of their own end here, such as 503 or a redirect that was not
  // followed.
  char buf[128];
  std::snprintf(buf, sizeof buf, server_text::kUnknownStatus, status);
  last_error_ = buf;
}

// Returns 1 only when the target was replaced by a complete 2xx answer. A failed transfer or a 401
// gets one more send; any other status is reported at once. After an error status the handle is
// closed, and the next fetch opens a fresh one.
int COskanConnect::DownloadUrl(std::string_view url, const std::string& target) {
  const std::string object = ObjectPath(url);
  if (!has_connection_) return 0;
  // The copies keep Connect's views from pointing into the very members it assigns.
  if (!handle_open_ &&
      !Connect(std::string(server_), std::string(user_), std::string(password_), port_, ssl_))
    return 0;
  // Needed because Connect returns 1 for a local install even without a handle.
  if (!handle_open_) return 0;
  // One deadline for the whole fetch, its retry included.
  fetch_deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(request_deadline_);
  // The answer goes to a file beside the target and replaces it only when it is whole; the
  // signal cleanup removes it when the program is stopped meanwhile, and the next fetch of the
  // target one a killed program left.
  CreateFolderPath(target);
  std::string temp;
  int slot = -1;
  const int fd = CreatePartFile(target, temp, slot);
  if (fd < 0) {
    last_error_ = std::strerror(errno);
    return 0;
  }
  ::close(fd);
  auto is2xx = [](long s) { return s >= 200 && s <= 299; };
  int result = 0;
  long status = 0;
  if (Send(object, temp, status) == Sent::Failed) {
    last_error_ = SendFailure();
    // Sent once more, unless time or patience ran out or the answer was refused; a failure of
    // this one leaves the text above.
    long again = 0;
    if (!IsFinalFailure(static_cast<CURLcode>(last_code_)) && Send(object, temp, again) == Sent::Status) {
      if (is2xx(again)) {
        result = Receive(temp, target);
      } else {
        SetStatusError(again);
        CloseHandle();
      }
    }
  } else if (is2xx(status)) {
    result = Receive(temp, target);
  } else if (status == 401) {
    // The 401 is tried once more on the same handle, which is then closed whatever came back.
    long again = 0;
    if (Send(object, temp, again) == Sent::Status) {
      if (is2xx(again))
        result = Receive(temp, target);
      else
        SetStatusError(again);
    } else {
      last_error_ = SendFailure();
    }
    CloseHandle();
  } else {
    SetStatusError(status);
    CloseHandle();
  }
  std::error_code ec;
  // After a successful rename there is nothing left to remove; otherwise this drops the partial
  // answer. The signal slot is released last, so a stop before the removal still cleans up.
  fs::remove(temp, ec);
  ReleaseForSignals(slot);
  return result;
}

// An empty answer means no repository: GetFile then leaves the target alone and GetLocalFile turns
// to the install folder.
std::string COskanConnect::RepositoryFolder() const {
  return COskanServer(server_).GetProfileString("Data", "Repository");
}

// Port 0 means the share folder. With a port, a remote server is asked over HTTP and a local
// install is read from disk, except that a \DATA path in repository mode goes over HTTP too.
// target is also an output: it can be changed to a path in the repository, where the caller then
// finds the file.
int COskanConnect::GetFile(std::string_view path, std::string& target) {
  const bool local = IsLocalInstall(server_);
  const bool data = IsDataPath(path);
  if (port_ != 0 && (!local || (repository_mode_ && data))) {
    if (repository_mode_ && local && data) {
      const std::string repository = RepositoryFolder();
      if (!repository.empty())
        target = JoinLocal(repository, path.substr(std::min<std::size_t>(6, path.size())));
    }
    return DownloadUrl(FileUrl(path, server_, ssl_), target);
  }
  if (port_ != 0) return GetLocalFile(path, target);
  return GetShareFile(path, target);
}

// A \DATA path is looked up in the repository if there is one, other paths below the install
// folder. A folder is answered with an XML listing.
int COskanConnect::GetLocalFile(std::string_view path, std::string& target) {
  const std::string install = GetOskanInstallFolder();
  std::string source;
  const std::string repository = IsDataPath(path) ? RepositoryFolder() : std::string();
  if (!repository.empty()) {
    // Six characters go, "\DATA" and its separator: "\DATA\x\a.xml" becomes "x\a.xml" below the
    // repository. The min covers a bare "\DATA" of five, where substr(6) would throw.
    source = JoinLocal(repository, path.substr(std::min<std::size_t>(6, path.size())));
    // A repository file is used where it lies, so the check below only asks whether it exists.
    target = source;
  } else if (!install.empty()) {
    source = JoinLocal(install, path);
  }
  std::error_code ec;
  if (!source.empty() && fs::is_directory(source, ec)) {
    if (install.empty()) return 0;
    return WriteDirectoryListingXml(source, target) ? 1 : 0;
  }
  bool ok = false;
  if (!source.empty()) {
    if (SameFile(source, target)) {
      ok = fs::exists(source, ec);
    } else if (fs::is_regular_file(source, ec)) {
      CreateFolderPath(target);
      ok = CopyServerFile(source, target) == 0;
    }
  }
  if (!ok) last_error_ = Format(server_text::kErrorGettingFile, std::string(path));
  return ok ? 1 : 0;
}

// Reads from the share root: root "/mnt", server "abc" and path "\bin\a.txt" give
// "/mnt/abc/Oskan/bin/a.txt".
int COskanConnect::GetShareFile(std::string_view path, std::string& target) {
  std::error_code ec;
  if (IsLocalServer(server_)) {
    const std::string install = GetOskanInstallFolder();
    const std::string own = install.empty() ? std::string() : JoinLocal(install, path);
    // The target is the install's own file, so there is nothing to copy.
    if (!own.empty() && SameFile(own, target)) return fs::exists(own, ec) ? 1 : 0;
  }
  const std::string root = GetShareRoot();
  // The server name becomes one folder below the root, so a name that is empty, ".." or holds "/"
  // gives no share path.
  const std::string share =
      root.empty() || server_.empty() || server_ == ".." || server_.find('/') != std::string::npos
          ? std::string()
          : JoinLocal((fs::path(root) / server_ / "Oskan").string(), path);
  CreateFolderPath(target);
  if (!share.empty() && fs::is_directory(share, ec)) return WriteDirectoryListingXml(share, target) ? 1 : 0;
  // Stays in place when no share path could be built; the message then names the requested path
  // instead of a share file.
  int code = ENOENT;
  if (!share.empty()) {
    code = CopyServerFile(share, target);
    if (code == 0) return 1;
  }
  char buf[1400];
  std::snprintf(buf, sizeof buf, server_text::kErrorGettingShareFile, static_cast<unsigned>(code),
                (share.empty() ? std::string(path) : share).c_str());
  last_error_ = buf;
  return 0;
}

// Returns 0 or an errno value, which GetShareFile puts in its message. The file passes through in
// pieces of 32 KB, so its size does not matter for memory.
int CopyServerFile(const std::string& source, const std::string& target) {
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) return errno ? errno : ENOENT;
  const int code = ReplaceFileContentsWith(
      target,
      [in](const FilePieceWriter& write) {
        char piece[1 << 15];
        std::size_t n = 0;
        while ((n = std::fread(piece, 1, sizeof piece, in)) > 0)
          if (!write(std::string_view(piece, n))) return false;
        // fread returns 0 both at the end and on an error; without this test, a file cut short by
        // a read error would pass for complete.
        return std::ferror(in) == 0;
      },
      0600);
  std::fclose(in);
  return code;
}

// The time is UTC without a zone mark: 0 gives "1970-01-01T00:00:00".
std::string FormatFileTime(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// Lists the folder itself, its parent and then the entries in the order the system gives them,
// which is not sorted.
bool WriteDirectoryListingXml(const std::string& folder, const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  auto entry = [&](const std::string& name, const std::string& path) {
    struct stat st {};
    // An entry that cannot be examined, such as a link to nothing, is left out and the listing
    // goes on.
    if (::stat(path.c_str(), &st) != 0) return;
    unsigned attributes = S_ISDIR(st.st_mode) ? 0x10u : 0x80u;   // directory, normal
    // The flags add up: a file this process may not write gets 0x81, such a folder 0x11.
    if (::access(path.c_str(), W_OK) != 0) attributes |= 0x01u;  // read-only
    char line[1400];
    std::snprintf(
        line, sizeof line,
        "<name>%s</name><lastmodified>%s</lastmodified><bytes>%ld</bytes><attributes>0x%X</attributes>\r\n",
        name.c_str(), FormatFileTime(st.st_mtime).c_str(),
        static_cast<long>(static_cast<std::int32_t>(st.st_size)), attributes);
    out << "<file>\r\n" << line << "</file>\r\n";
  };
  out << "<directory>\r\n";
  entry(".", folder);
  entry("..", folder + "/..");
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    entry(e.path().filename().string(), e.path().string());
  out << "</directory>\r\n";
  return static_cast<bool>(out);
}

}  // namespace tarn
