// The download refuses a server whose certificate it cannot verify.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "common/app_globals.h"
#include "common/tests/app_test_support.h"

namespace tarn {
namespace {

// A TLS server on 127.0.0.1 with a fresh self-signed certificate; it answers one
// connection with "200 OK" when the client completes the handshake.
class SelfSignedTlsServer {
 public:
  // The listening socket and the TLS context exist before the thread starts, because ServeOne uses
  // both at once. The thread comes last, so a client may connect as soon as the constructor
  // returns.
  SelfSignedTlsServer() {
    m_key = EVP_EC_gen("P-256");
    m_cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
    // Valid from a minute ago until an hour ahead, so the dates give a client no reason to refuse
    // it.
    X509_gmtime_adj(X509_getm_notBefore(m_cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600);
    X509_set_pubkey(m_cert, m_key);
    X509_NAME* name = X509_get_subject_name(m_cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Subject and issuer are the same name and the certificate's own key signs it, which makes it
    // self-signed. Signing comes last because the signature covers the fields set above.
    X509_set_issuer_name(m_cert, name);
    X509_sign(m_cert, m_key, EVP_sha256());
    m_ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(m_ctx, m_cert);
    SSL_CTX_use_PrivateKey(m_ctx, m_key);

    m_listen = test::ListenOnLoopback(m_port);
    m_thread = std::thread([this] { ServeOne(); });
  }
  // Shutting the socket down wakes an accept4 that still waits, so the join also ends when no
  // client ever connected. The context is freed only after the join, since ServeOne uses it.
  ~SelfSignedTlsServer() {
    ::shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
    SSL_CTX_free(m_ctx);
    X509_free(m_cert);
    EVP_PKEY_free(m_key);
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
  bool handshakeDone = false;  // read after the destructor's join only

 private:
  void ServeOne() {
    int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    SSL* ssl = SSL_new(m_ctx);
    SSL_set_fd(ssl, fd);
    // A client that rejects the certificate breaks off the handshake; SSL_accept then does not
    // return 1 and no reply is sent.
    if (SSL_accept(ssl) == 1) {
      handshakeDone = true;
      char buf[2048];
      SSL_read(ssl, buf, sizeof buf);
      static const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      SSL_write(ssl, kReply, sizeof kReply - 1);
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(fd);
  }

  EVP_PKEY* m_key = nullptr;
  X509* m_cert = nullptr;
  SSL_CTX* m_ctx = nullptr;
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};

TEST(DownloadTls, UnverifiableCertificateFails) {
  ::setenv("no_proxy", "*", 1);
  test::PrivateTempEnv env;
  test::ScratchDir dir;
  CAppGlobals globals;
  std::string target = dir / "secret.txt", contentType, error;
  {
    // The inner scope ends the server and joins its thread before the remaining checks run.
    SelfSignedTlsServer server;
    EXPECT_EQ(globals.DownloadUrl(server.Url(), "", target, contentType, error, false), -1);
  }
  // Checking the name as well as the -1 keeps a download that failed for some other reason from
  // passing.
  EXPECT_EQ(error, "ERROR_INTERNET_INVALID_CA");
  EXPECT_FALSE(test::Exists(target));
}

}  // namespace
}  // namespace tarn
