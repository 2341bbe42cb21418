#pragma once
// One HTTP(S) POST through libcurl, for the small request/reply services of the program
// (TLS verified, only http and https, a time limit).
#include <string>

namespace tarn {

struct HttpReply {
  long status = 0;    // the HTTP status code
  std::string body;   // the reply's bytes
};

// Posts `body` with the content type to the URL. False when no connection or request could be
// made (or the time ran out); true with the status and the reply otherwise.
bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const std::string& userAgent, long timeoutSeconds, HttpReply& reply);

}  // namespace tarn
