// The functions of the network library the program calls, loading the library when one is first
// called. Linked with the program's own objects, these stand for the library's: the program
// starts without it, and without the TLS, Kerberos, LDAP and SSH libraries it needs, whose pages
// would otherwise sit in every batch job's memory (about 4 MiB) though most jobs never connect.
// The build links with --as-needed, so the library is not named as needed while every function
// called is one of these. Should the library be missing, a handle cannot be had and the calls
// report a failed start.
#include <curl/curl.h>
#include <dlfcn.h>

#include <type_traits>

#include "common/curl_calls.h"

namespace {

constexpr const char* kLibrary = "libcurl.so.4";
constexpr const char* kNotLoaded = "libcurl.so.4 could not be loaded";

struct CurlLibrary {
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;
};

template <class F>
bool Find(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  return function != nullptr;
}

CurlLibrary Load() {
  CurlLibrary lib;
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return lib;
  CurlLibrary found;
  const bool all = Find(handle, "curl_global_init", found.globalInit) && Find(handle, "curl_easy_init", found.easyInit) &&
                   Find(handle, "curl_easy_setopt", found.easySetopt) &&
                   Find(handle, "curl_easy_getinfo", found.easyGetinfo) &&
                   Find(handle, "curl_easy_perform", found.easyPerform) &&
                   Find(handle, "curl_easy_cleanup", found.easyCleanup) &&
                   Find(handle, "curl_easy_strerror", found.easyStrerror) &&
                   Find(handle, "curl_slist_append", found.slistAppend) &&
                   Find(handle, "curl_slist_free_all", found.slistFreeAll);
  return all ? found : lib;  // the library stays loaded for the life of the process
}

const CurlLibrary& Library() {
  static const CurlLibrary lib = Load();
  return lib;
}

using AnyFunction = void (*)();
static_assert(std::is_same_v<curl_off_t, long>, "the number options take long and curl_off_t as one type");

}  // namespace

namespace tarn {

// The library's setopt and getinfo are variadic: each value is passed as the type the option's
// number says the library reads.
CURLcode CurlSetOption(CURL* curl, CURLoption option, long value) {
  const CurlLibrary& lib = Library();
  if (!lib.easySetopt) return CURLE_FAILED_INIT;
  if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) return lib.easySetopt(curl, option, curl_off_t{value});
  return lib.easySetopt(curl, option, value);
}

CURLcode CurlSetOption(CURL* curl, CURLoption option, const void* value) {
  const CurlLibrary& lib = Library();
  return lib.easySetopt ? lib.easySetopt(curl, option, value) : CURLE_FAILED_INIT;
}

CURLcode CurlSetFunctionOption(CURL* curl, CURLoption option, AnyFunction function) {
  const CurlLibrary& lib = Library();
  return lib.easySetopt ? lib.easySetopt(curl, option, function) : CURLE_FAILED_INIT;
}

CURLcode CurlGetInfo(CURL* curl, CURLINFO info, void* where) {
  const CurlLibrary& lib = Library();
  return lib.easyGetinfo ? lib.easyGetinfo(curl, info, where) : CURLE_FAILED_INIT;
}

}  // namespace tarn

extern "C" {

CURLcode curl_global_init(long flags) {
  const CurlLibrary& lib = Library();
  return lib.globalInit ? lib.globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const CurlLibrary& lib = Library();
  return lib.easyInit ? lib.easyInit() : nullptr;
}

CURLcode curl_easy_perform(CURL* curl) {
  const CurlLibrary& lib = Library();
  return lib.easyPerform ? lib.easyPerform(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl) {
  if (!curl) return;
  const CurlLibrary& lib = Library();
  if (lib.easyCleanup) lib.easyCleanup(curl);
}

const char* curl_easy_strerror(CURLcode code) {
  const CurlLibrary& lib = Library();
  return lib.easyStrerror ? lib.easyStrerror(code) : kNotLoaded;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const CurlLibrary& lib = Library();
  return lib.slistAppend ? lib.slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (!list) return;
  const CurlLibrary& lib = Library();
  if (lib.slistFreeAll) lib.slistFreeAll(list);
}

}  // extern "C"
