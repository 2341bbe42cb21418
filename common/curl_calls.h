#pragma once
// Typed calls that set a transfer's options and read its information through the network
// library, which common/curl_on_demand.cpp loads when first called. Each value goes on as the
// type the option's number says the library reads it as.
#include <curl/curl.h>

namespace tarn {

// Numbers: long, and curl_off_t for the *_LARGE options (the same type on this platform).
CURLcode CurlSetOption(CURL* curl, CURLoption option, long value);
// Strings, objects and lists.
CURLcode CurlSetOption(CURL* curl, CURLoption option, const void* value);
// Callbacks.
CURLcode CurlSetFunctionOption(CURL* curl, CURLoption option, void (*function)());
template <class Result, class... Arguments>
CURLcode CurlSetOption(CURL* curl, CURLoption option, Result (*function)(Arguments...)) {
  return CurlSetFunctionOption(curl, option, reinterpret_cast<void (*)()>(function));
}
// Reads one kind of information into `where` (a pointer of the kind's type).
CURLcode CurlGetInfo(CURL* curl, CURLINFO info, void* where);

}  // namespace tarn
