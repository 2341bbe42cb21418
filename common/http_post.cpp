/*
 * Sends one HTTP POST through libcurl, collects the reply within a size bound and turns a failed
 * transfer into facts and then into words. HttpPost sets up a handle of its own for each call and
 * blocks until the transfer ends; meanwhile libcurl calls CollectReply for arriving data and, when
 * a cancel flag was given, CheckCancel. After a failure ReadTransferFailure reads the handle while
 * it still exists, and TransferFailureText can later word the result without it.
 */
#include "common/http_post.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/curl_calls.h"
#include "common/utility_texts.h"

namespace tarn {
namespace {

// The reply being collected, within its bound.
struct Collected {
  // Not owned: it points into the caller's reply, which must outlive the transfer.
  std::string* body;
  std::size_t limit;
  bool tooLarge = false;
};

// Taking fewer bytes than offered ends the transfer with a write error.
std::size_t CollectReply(char* data, std::size_t size, std::size_t count, void* user) {
  auto* collected = static_cast<Collected*>(user);
  const std::size_t n = size * count;
  // The bound covers the whole body, not the single piece, and a piece is taken whole or not at
  // all. With a limit of 10 and 8 bytes held, a piece of 3 is refused and the body stays at 8.
  if (collected->body->size() + n > collected->limit) {
    collected->tooLarge = true;
    return 0;
  }
  collected->body->append(data, n);
  return n;
}

// A non-zero answer ends the transfer (CURLE_ABORTED_BY_CALLBACK).
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // The flag is read while the transfer runs, so another thread may set it; it must stay alive
  // until HttpPost returns.
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel->load() ? 1 : 0;
}

// A text of the server's name and port, then the seconds waited.
std::string Format(const char* format, const std::string& host, long port, long seconds) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, host.c_str(), port, seconds);
  return buf;
}

}  // namespace

// Must be called after the transfer and before the handle is cleaned up or used again, as libcurl
// keeps these values in the handle. The host, port and seconds are not filled in here;
// TransferFailureText needs them from the caller.
TransferFailure ReadTransferFailure(void* curl, int code) {
  TransferFailure failure;
  failure.code = code;
  long osError = 0;
  CurlGetInfo(static_cast<CURL*>(curl), CURLINFO_OS_ERRNO, &osError);
  failure.osError = static_cast<int>(osError);
  curl_off_t connectTime = 0;
  CurlGetInfo(static_cast<CURL*>(curl), CURLINFO_CONNECT_TIME_T, &connectTime);
  // The connect time stays 0 until a connection is made, which tells a server that was never
  // reached from one that was reached but did not finish.
  failure.connected = connectTime > 0;
  curl_off_t received = 0;
  CurlGetInfo(static_cast<CURL*>(curl), CURLINFO_SIZE_DOWNLOAD_T, &received);
  long header = 0;
  CurlGetInfo(static_cast<CURL*>(curl), CURLINFO_HEADER_SIZE, &header);
  // Headers alone count as an answer, so a reply that stops before its body is worded as stalled
  // and not as silent.
  failure.answered = received > 0 || header > 0;
  return failure;
}

std::string TransferFailureText(const TransferFailure& f) {
  switch (f.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return Format(utiltext::kServerNameUnknown, f.host, f.port, 0);
    case CURLE_COULDNT_CONNECT: {
      if (f.osError == ECONNREFUSED) return Format(utiltext::kServerRefused, f.host, f.port, 0);
      char buf[512];
      // This text takes a reason in words as its third value where Format passes a number, so it
      // is formatted here.
      std::snprintf(buf, sizeof buf, utiltext::kServerUnreachable, f.host.c_str(), f.port,
                    f.osError ? std::strerror(f.osError) : "the connection failed");
      return buf;
    }
    case CURLE_OPERATION_TIMEDOUT:
      // The order matters: a server that was never connected has not answered either, so the
      // connection is tested first.
      if (!f.connected) return Format(utiltext::kServerNotTaking, f.host, f.port, f.seconds);
      if (!f.answered) return Format(utiltext::kServerSilent, f.host, f.port, f.seconds);
      return Format(utiltext::kServerStalled, f.host, f.port, f.seconds);
    default:
      // Any other code gives an empty text, which leaves the wording to the caller.
      return {};
  }
}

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
  CurlSetOption(c, CURLOPT_URL, url.c_str());
  CurlSetOption(c, CURLOPT_USERAGENT, options.userAgent.c_str());
  // libcurl keeps only the pointer, so body must stay unchanged until the transfer ends. The size
  // set next lets a body with zero bytes in it go out whole.
  CurlSetOption(c, CURLOPT_POSTFIELDS, body.c_str());
  CurlSetOption(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  // Replaces the form content type libcurl would otherwise send with a POST. The list is not
  // copied and has to live through the transfer.
  CurlSetOption(c, CURLOPT_HTTPHEADER, headers.get());
  CurlSetOption(c, CURLOPT_WRITEFUNCTION, CollectReply);
  Collected collected{&reply.body, options.maxReplyBytes};
  CurlSetOption(c, CURLOPT_WRITEDATA, &collected);
  CurlSetOption(c, CURLOPT_TIMEOUT, options.timeoutSeconds);
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
  // several threads run.
  CurlSetOption(c, CURLOPT_NOSIGNAL, 1L);
  CurlSetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
  CurlSetOption(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to carry the name of the host in the URL, in addition to the chain
  // check above.
  CurlSetOption(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) CurlSetOption(c, CURLOPT_CAINFO, options.caFile.c_str());
  if (!options.user.empty()) {
    CurlSetOption(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    CurlSetOption(c, CURLOPT_USERNAME, options.user.c_str());
    CurlSetOption(c, CURLOPT_PASSWORD, options.password.c_str());
  }
  if (options.cancel) {
    CurlSetOption(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    CurlSetOption(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancel));
    // libcurl calls the progress function only when progress is switched on; without this line the
    // cancel flag would never be looked at.
    CurlSetOption(c, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode rc = curl_easy_perform(c);
  curl_off_t connectTime = 0;
  CurlGetInfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
  reply.connected = connectTime > 0;
  reply.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
  reply.cancelled = rc == CURLE_ABORTED_BY_CALLBACK;
  reply.tooLarge = rc != CURLE_OK && collected.tooLarge;
  if (rc != CURLE_OK) {
    reply.failure = ReadTransferFailure(c, rc);
    reply.failure.seconds = options.timeoutSeconds;
    // A part of a reply is not handed on: the body is emptied on every failed transfer.
    reply.body.clear();
    reply.error = collected.tooLarge ? "The reply is larger than " + std::to_string(options.maxReplyBytes) + " bytes"
                                     : curl_easy_strerror(rc);
    return false;
  }
  // True means that an HTTP answer arrived, whatever its status: a 404 or 500 also gets here, so
  // the caller has to check the status.
  CurlGetInfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return true;
}

}  // namespace tarn
