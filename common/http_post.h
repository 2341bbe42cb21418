#pragma once
// One HTTP(S) POST through libcurl, for the small request/reply services of the program
// (TLS verified, only http and https, a time limit).
#include <atomic>
#include <cstddef>
#include <string>

namespace tarn {

// What a transfer that failed before an answer came knew of its connection.
struct TransferFailure {
  int code = 0;            // the libcurl result (0: none)
  int osError = 0;         // the errno of a connection that failed (CURLINFO_OS_ERRNO)
  bool connected = false;  // the server took the connection
  bool answered = false;   // some of the answer had come
  std::string host;        // the server as the user named it
  long port = 0;
  long seconds = 0;        // the limit that ran out, when one did
};
// Why a transfer failed, in plain words that name the server: its name not found, the
// connection refused, unreachable or not taken in time, no answer in time. Empty for the other
// failures, whose own text says them.
std::string TransferFailureText(const TransferFailure& failure);
// The failure of a handle's last transfer (`curl` a CURL handle) as far as the handle knows it;
// host, port and seconds are the caller's.
TransferFailure ReadTransferFailure(void* curl, int code);

struct HttpReply {
  long status = 0;    // the HTTP status code
  std::string body;   // the reply's bytes
  std::string error;  // why no reply was had (the connection, the time, a reply too large)
  bool connected = false;  // the server took the connection (whatever happened after)
  bool timedOut = false;   // the time limit ended the exchange
  bool cancelled = false;  // the caller's cancel flag ended it
  bool tooLarge = false;   // the reply was longer than the limit and was cut off
  TransferFailure failure; // what the failed exchange knew of its connection
};

// The most a reply may hold: a service that streams more is cut off and the POST fails.
inline constexpr std::size_t kMaxHttpReplyBytes = std::size_t{4} << 20;

// How a POST is made beyond its URL and body.
struct HttpPostOptions {
  std::string userAgent;
  long timeoutSeconds = 60;
  // Credentials sent with the request (HTTP Basic); none when the user is empty. They are
  // never written to a log or an error text.
  std::string user;
  std::string password;
  // A file of trusted certificates used in place of the system's (empty: the system's).
  std::string caFile;
  // The most the reply may hold.
  std::size_t maxReplyBytes = kMaxHttpReplyBytes;
  // Set by another thread to end the exchange early (looked at about once a second at least).
  const std::atomic<bool>* cancel = nullptr;
};

// Posts `body` with the content type to the URL. False (with the reply's error set) when no
// connection or request could be made, the time ran out, the reply grew beyond its bound or the
// exchange was cancelled; true with the status and the reply otherwise.
bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const std::string& userAgent, long timeoutSeconds, HttpReply& reply);
bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const HttpPostOptions& options, HttpReply& reply);

}  // namespace tarn
