#include "common/http_post.h"

#include <curl/curl.h>

#include <memory>

namespace tarn {
namespace {

// The reply being collected, within its bound.
struct Collected {
  std::string* body;
  std::size_t limit;
  bool tooLarge = false;
};

// Taking fewer bytes than offered ends the transfer with a write error.
std::size_t CollectReply(char* data, std::size_t size, std::size_t count, void* user) {
  auto* collected = static_cast<Collected*>(user);
  const std::size_t n = size * count;
  if (collected->body->size() + n > collected->limit) {
    collected->tooLarge = true;
    return 0;
  }
  collected->body->append(data, n);
  return n;
}

// A non-zero answer ends the transfer (CURLE_ABORTED_BY_CALLBACK).
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel->load() ? 1 : 0;
}

}  // namespace

bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const std::string& userAgent, long timeoutSeconds, HttpReply& reply) {
  HttpPostOptions options;
  options.userAgent = userAgent;
  options.timeoutSeconds = timeoutSeconds;
  return HttpPost(url, contentType, body, options, reply);
}

bool HttpPost(const std::string& url, const std::string& contentType, const std::string& body,
              const HttpPostOptions& options, HttpReply& reply) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return false;
  const std::string header = "Content-Type: " + contentType;
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(curl_slist_append(nullptr, header.c_str()),
                                                              curl_slist_free_all);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectReply);
  Collected collected{&reply.body, options.maxReplyBytes};
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &collected);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, options.timeoutSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
  if (!options.user.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(c, CURLOPT_USERNAME, options.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, options.password.c_str());
  }
  if (options.cancel) {
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancel));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode rc = curl_easy_perform(c);
  curl_off_t connectTime = 0;
  curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
  reply.connected = connectTime > 0;
  reply.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
  reply.cancelled = rc == CURLE_ABORTED_BY_CALLBACK;
  reply.tooLarge = rc != CURLE_OK && collected.tooLarge;
  if (rc != CURLE_OK) {
    reply.body.clear();
    reply.error = collected.tooLarge ? "The reply is larger than " + std::to_string(options.maxReplyBytes) + " bytes"
                                     : curl_easy_strerror(rc);
    return false;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return true;
}

}  // namespace tarn
