#pragma once
// One HTTP(S) POST through libcurl, for the small request/reply services of the program
// (TLS verified, only http and https, a time limit).
#include <string>

namespace tarn {

struct HttpReply {
  long status = 0;    // the HTTP status code
  std::string body;   // the reply's bytes
};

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
};

// Posts `body` with the content type to the URL. False when no connection or request could be
// made (or the time ran out); true with the status and the reply otherwise.
bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const std::string& userAgent, long timeoutSeconds, HttpReply& reply);
bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const HttpPostOptions& options, HttpReply& reply);

}  // namespace tarn
