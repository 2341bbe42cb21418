#pragma once
// One HTTP(S) POST through libcurl, for the small request/reply services of the program
// (TLS verified, only http and https, a time limit).
#include <atomic>
#include <cstddef>
#include <string>

namespace tarn {

struct HttpReply {
  long status = 0;    // the HTTP status code
  std::string body;   // the reply's bytes
  std::string error;  // why no reply was had (the connection, the time, a reply too large)
  bool connected = false;  // the server took the connection (whatever happened after)
  bool timedOut = false;   // the time limit ended the exchange
  bool cancelled = false;  // the caller's cancel flag ended it
  bool tooLarge = false;   // the reply was longer than the limit and was cut off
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
