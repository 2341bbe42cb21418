#pragma once
// COskanConnect: the client of the maker's EDI server (Oskan). It fetches server files into
// local files over one of three transports, chosen per request:
//   - the server's web service over HTTP or HTTPS (libcurl; one kept-alive connection to one
//     server and port, Basic credentials, TLS always verified, optionally against a CA file
//     named in the server's definition);
//   - the local file system, when the server is this machine and its install folder is known;
//   - the server's file share (port 0), read through the folder it is mounted on
//     ("ShareRoot"/<server>/Oskan/...).
// Server-relative paths are written as on the server ("\\DATA\\x.dct", "oskan.inf").
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tarn {

class COskanConnect {
 public:
  COskanConnect();
  virtual ~COskanConnect();
  COskanConnect(const COskanConnect&) = delete;
  COskanConnect& operator=(const COskanConnect&) = delete;

  // Stores the server and login and prepares a connection (no request is sent). 1 when usable,
  // else 0: an empty password gives 0 at once. A server that is this machine is always usable.
  int Connect(std::string_view server, std::string_view user, std::string_view password, int port, int ssl);
  // Connects with the stored definition of the server (port, login, SSL, CA file).
  int ConnectToServer(std::string_view name);
  void Disconnect();

  // Fetches a server file (or the listing of a server folder) into `target`. 1 on success; 0
  // with LastError() set. In the repository cases `target` is replaced by the path actually used.
  int GetFile(std::string_view path, std::string& target);
  // One GET of a server URL (only its path is used: the request goes over the stored
  // connection) into the target file. 1 on success.
  int DownloadUrl(std::string_view url, const std::string& target);

  static bool IsLocalServer(std::string_view name);
  // The URL of a server file: the dictionary service for paths that contain ".dct", else getdata.
  static std::string FileUrl(std::string_view path, std::string_view server, int ssl);

  const std::string& LastError() const { return last_error_; }
  const std::string& Server() const { return server_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  int Port() const { return port_; }
  int Ssl() const { return ssl_; }
  int RepositoryMode() const { return repository_mode_; }
  // Whether a connection object exists and whether its handle is open (a failed request or a
  // 401 answer closes the handle; the next request reconnects).
  bool HasConnection() const { return has_connection_; }
  bool IsHandleOpen() const { return handle_open_; }
  // How many network connections the client has opened so far (kept-alive requests share one).
  long ConnectionsMade() const { return connections_made_; }

  // A certificate authority file the server's certificate is checked against, beside the
  // system's authorities (from the server's definition; empty: the system's only).
  void SetCaFile(std::string file) { ca_file_ = std::move(file); }
  // The longest one fetch (GetFile, DownloadUrl) may take, connection, transfer and the one
  // retry together (a server that trickles its answer is cut off, and not asked again); default
  // 300 s.
  void SetRequestDeadline(long seconds) { request_deadline_ = seconds; }
  // A transfer that moves less than a byte a second for this long has stalled and fails (a
  // server that accepts and never answers costs this wait once); default 60 s.
  void SetStallSeconds(long seconds) { stall_seconds_ = seconds; }
  // The largest answer kept: a longer one is cut off and fails the fetch, and nothing of it
  // stays on disk; default kMaxAnswerBytes.
  void SetMaxBytes(long long bytes) { max_bytes_ = bytes; }
  static constexpr long long kMaxAnswerBytes = 256LL << 20;
  // A flag another thread sets to end the request under way (it fails with LastError() set)
  // and every later one at once; null: none.
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  // Test seam: the address a host name resolves to (libcurl's "HOST:PORT:ADDRESS" form).
  void SetResolve(std::string entry) { resolve_ = std::move(entry); }

 private:
  struct Handle;
  enum class Sent { Status, Failed };
  bool OpenHandle();
  void CloseHandle();
  Sent Send(const std::string& object, const std::string& temp, long& status);
  // The last failed send in words: its cause, then on a line of its own the advice about the
  // SSL setting when the secure connection was what failed.
  std::string SendFailure() const;
  int Receive(const std::string& temp, const std::string& target);
  void SetStatusError(long status);
  int GetLocalFile(std::string_view path, std::string& target);
  int GetShareFile(std::string_view path, std::string& target);
  std::string RepositoryFolder() const;

  std::unique_ptr<Handle> handle_;
  bool has_connection_ = false;
  bool handle_open_ = false;
  long connections_made_ = 0;
  std::string server_;
  std::string user_;
  std::string password_;
  std::string last_error_;
  std::string ca_file_;
  std::string resolve_;
  int port_ = 3120;
  int ssl_ = 0;
  int repository_mode_ = 0;
  long request_deadline_ = 300;
  long stall_seconds_ = 60;
  long long max_bytes_ = kMaxAnswerBytes;
  int last_code_ = 0;  // the libcurl code of the last failed send
  std::chrono::steady_clock::time_point fetch_deadline_{};
  const std::atomic<bool>* cancel_ = nullptr;
};

// Writes the listing of a folder as the server's directory XML ("<directory>", one "<file>"
// per entry, "." and ".." included). False when the file cannot be written.
bool WriteDirectoryListingXml(const std::string& folder, const std::string& file);
// Copies a server file to `target` for this user alone (0600: server files such as OSKAN.INF
// hold the scrambled database password), through a new file beside it renamed over it once
// whole. 0, or the errno of the step that failed.
int CopyServerFile(const std::string& source, const std::string& target);
// A time as UTC text "%Y-%m-%dT%H:%M:%S".
std::string FormatFileTime(long long seconds);

}  // namespace tarn
