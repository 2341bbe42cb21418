// The functions of the TLS library the mail client calls, loading the library when one is first
// called. Linked with the program's own objects, these stand for the library's: the program
// starts without it and its crypto library, whose pages would otherwise sit in every batch job's
// memory (about 1.7 MiB) though only sending mail with STARTTLS uses them. The build links with
// --as-needed, so the libraries are not named as needed while every function called is one of
// these. Should the library be missing, no context can be had: the STARTTLS step fails as it
// does when the library refuses it.
#include <dlfcn.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

// The library's functions the mail client calls.
#define TARNIX_TLS_FUNCTIONS(X)                                                                      \
  X(TLS_client_method) X(SSL_CTX_new) X(SSL_CTX_free) X(SSL_CTX_set_verify) X(SSL_CTX_ctrl)          \
  X(SSL_CTX_set_default_verify_paths) X(SSL_CTX_load_verify_locations) X(SSL_new) X(SSL_free)      \
  X(SSL_set_fd) X(SSL_ctrl) X(SSL_get0_param) X(X509_VERIFY_PARAM_set1_ip_asc)                     \
  X(X509_VERIFY_PARAM_set1_host) X(SSL_connect) X(SSL_read) X(SSL_write) X(SSL_pending)             \
  X(SSL_get_error) X(SSL_get_version) X(ERR_get_error) X(ERR_error_string_n) X(ERR_clear_error)

namespace {

constexpr const char* kLibrary = "libssl.so.3";

struct TlsLibrary {
#define TARNIX_TLS_MEMBER(name) decltype(&name) the_##name = nullptr;
  TARNIX_TLS_FUNCTIONS(TARNIX_TLS_MEMBER)
#undef TARNIX_TLS_MEMBER
};

// Every function from the library (the crypto library's too: it is loaded with it), or none
// when it cannot be loaded or lacks one.
TlsLibrary Load() {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);  // kept for the life of the process
  if (!handle) return {};
  TlsLibrary found;
  bool all = true;
#define TARNIX_TLS_FIND(name)                                                     \
  found.the_##name = reinterpret_cast<decltype(&name)>(dlsym(handle, #name)); \
  all = all && found.the_##name != nullptr;
  TARNIX_TLS_FUNCTIONS(TARNIX_TLS_FIND)
#undef TARNIX_TLS_FIND
  return all ? found : TlsLibrary{};
}

const TlsLibrary& Library() {
  static const TlsLibrary lib = Load();
  return lib;
}

}  // namespace

// Each stands in with what the library answers on a failure when there is no library.
#define TARNIX_TLS_FUNCTION(name) const auto f = Library().the_##name

extern "C" {

const SSL_METHOD* TLS_client_method() {
  TARNIX_TLS_FUNCTION(TLS_client_method);
  return f ? f() : nullptr;
}

SSL_CTX* SSL_CTX_new(const SSL_METHOD* method) {
  TARNIX_TLS_FUNCTION(SSL_CTX_new);
  return f ? f(method) : nullptr;
}

void SSL_CTX_free(SSL_CTX* context) {
  if (!context) return;
  TARNIX_TLS_FUNCTION(SSL_CTX_free);
  if (f) f(context);
}

void SSL_CTX_set_verify(SSL_CTX* context, int mode, SSL_verify_cb callback) {
  TARNIX_TLS_FUNCTION(SSL_CTX_set_verify);
  if (f) f(context, mode, callback);
}

long SSL_CTX_ctrl(SSL_CTX* context, int command, long number, void* pointer) {
  TARNIX_TLS_FUNCTION(SSL_CTX_ctrl);
  return f ? f(context, command, number, pointer) : 0;
}

int SSL_CTX_set_default_verify_paths(SSL_CTX* context) {
  TARNIX_TLS_FUNCTION(SSL_CTX_set_default_verify_paths);
  return f ? f(context) : 0;
}

int SSL_CTX_load_verify_locations(SSL_CTX* context, const char* file, const char* folder) {
  TARNIX_TLS_FUNCTION(SSL_CTX_load_verify_locations);
  return f ? f(context, file, folder) : 0;
}

SSL* SSL_new(SSL_CTX* context) {
  TARNIX_TLS_FUNCTION(SSL_new);
  return f ? f(context) : nullptr;
}

void SSL_free(SSL* ssl) {
  if (!ssl) return;
  TARNIX_TLS_FUNCTION(SSL_free);
  if (f) f(ssl);
}

int SSL_set_fd(SSL* ssl, int fd) {
  TARNIX_TLS_FUNCTION(SSL_set_fd);
  return f ? f(ssl, fd) : 0;
}

long SSL_ctrl(SSL* ssl, int command, long number, void* pointer) {
  TARNIX_TLS_FUNCTION(SSL_ctrl);
  return f ? f(ssl, command, number, pointer) : 0;
}

X509_VERIFY_PARAM* SSL_get0_param(SSL* ssl) {
  TARNIX_TLS_FUNCTION(SSL_get0_param);
  return f ? f(ssl) : nullptr;
}

int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM* param, const char* address) {
  TARNIX_TLS_FUNCTION(X509_VERIFY_PARAM_set1_ip_asc);
  return f ? f(param, address) : 0;
}

int X509_VERIFY_PARAM_set1_host(X509_VERIFY_PARAM* param, const char* name, size_t length) {
  TARNIX_TLS_FUNCTION(X509_VERIFY_PARAM_set1_host);
  return f ? f(param, name, length) : 0;
}

int SSL_connect(SSL* ssl) {
  TARNIX_TLS_FUNCTION(SSL_connect);
  return f ? f(ssl) : -1;
}

int SSL_read(SSL* ssl, void* buffer, int size) {
  TARNIX_TLS_FUNCTION(SSL_read);
  return f ? f(ssl, buffer, size) : -1;
}

int SSL_write(SSL* ssl, const void* buffer, int size) {
  TARNIX_TLS_FUNCTION(SSL_write);
  return f ? f(ssl, buffer, size) : -1;
}

int SSL_pending(const SSL* ssl) {
  TARNIX_TLS_FUNCTION(SSL_pending);
  return f ? f(ssl) : 0;
}

int SSL_get_error(const SSL* ssl, int result) {
  TARNIX_TLS_FUNCTION(SSL_get_error);
  return f ? f(ssl, result) : SSL_ERROR_SSL;
}

const char* SSL_get_version(const SSL* ssl) {
  TARNIX_TLS_FUNCTION(SSL_get_version);
  return f ? f(ssl) : "unknown";
}

unsigned long ERR_get_error() {
  TARNIX_TLS_FUNCTION(ERR_get_error);
  return f ? f() : 0;
}

void ERR_error_string_n(unsigned long error, char* buffer, size_t size) {
  TARNIX_TLS_FUNCTION(ERR_error_string_n);
  if (f) f(error, buffer, size);
  else if (size > 0) buffer[0] = 0;
}

void ERR_clear_error() {
  TARNIX_TLS_FUNCTION(ERR_clear_error);
  if (f) f();
}

}  // extern "C"

#undef TARNIX_TLS_FUNCTION
#undef TARNIX_TLS_FUNCTIONS
