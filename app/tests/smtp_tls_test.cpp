// The SMTP client's STARTTLS against aiosmtpd: the login and the message go through TLS with
// the server's certificate verified; an untrusted certificate and a server without STARTTLS
// (when TLS is required) get nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/tests/smtp_sink.h"
#include "common/tests/scratch.h"
#include "net/smtp_socket.h"

namespace tarn {
namespace {

// Runs the SMTP client against a local mail sink and judges each send from two sides: the client's
// transcript, kept in memory, and the files the sink writes for a delivered message. A test starts
// its sink, sets the TLS options on the fixture's socket and then calls Send, which fills in the
// server, the addresses and the login. The last test needs no server and checks how a keyword is
// looked up in an EHLO reply.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SmtpTls : public ::testing::Test {
 protected:
  // Sends a small message as "seller" to the sink; the result.
  bool Send(test::SmtpSink& sink, const std::string& password = "s3cret") {
    // The TLS options are not touched here, so a test sets m_caFile or m_requireTls before it
    // calls Send.
    smtp_.SetServer("127.0.0.1");
    smtp_.m_port = sink.Port();
    smtp_.SetSender("seller@example.com");
    smtp_.AddRecipient("buyer@example.com");
    smtp_.SetUserName("seller");
    smtp_.SetPassword(password);
    smtp_.m_transcriptPath = dir_ / "sio.log";
    smtp_.m_replyTimeout = 20;
    // The line that starts with a dot exercises SMTP's dot stuffing: it must reach the sink with
    // its single dot.
    std::istringstream message("Subject: tls\n\nhello\n.dot line\n");
    return smtp_.SendMail(message);
  }
  std::string Transcript() const {
    std::string all;
    for (const auto& e : smtp_.GetTranscript()) all += e + '\n';
    return all;
  }

  // Declared before smtp_ and so destroyed after it, because the socket's transcript file lies in
  // this folder.
  test::ScratchDir dir_{"smtp-tls"};
  CSMTPSocket smtp_;
};

TEST_F(SmtpTls, LoginAndMessageGoThroughVerifiedTls) {
  test::SmtpSink sink(dir_ / "mail", "seller", "s3cret", true);
  if (!sink.Problem().empty()) GTEST_FAIL() << sink.Problem();
  smtp_.m_caFile = dir_ / "mail/cert.pem";
  ASSERT_TRUE(Send(sink)) << Transcript();
  // The text stops after "TLSv1." so that TLS 1.2 and 1.3 both match.
  EXPECT_NE(Transcript().find("- TLS started with '127.0.0.1' (TLSv1."), std::string::npos) << Transcript();
  EXPECT_EQ(ReadAll(sink.Message(1) + "auth"), "PLAIN seller\n");
  EXPECT_NE(ReadAll(sink.Message(1) + "part1.data").find("\n.dot line"), std::string::npos);
}

TEST_F(SmtpTls, UntrustedCertificateGetsNoLogin) {
  test::SmtpSink sink(dir_ / "mail", "seller", "s3cret", true);
  if (!sink.Problem().empty()) GTEST_FAIL() << sink.Problem();
  // The system's authorities do not know the sink's own certificate.
  EXPECT_FALSE(Send(sink));
  const std::string last = smtp_.GetTranscript().back();
  // A search backwards from position 0 can match at the very start alone, so this is a prefix
  // test.
  EXPECT_EQ(last.rfind("- TLS negotiation with '127.0.0.1' failed: ", 0), 0u) << Transcript();
  EXPECT_NE(last.find("certificate verify failed"), std::string::npos) << last;
  EXPECT_EQ(Transcript().find("> AUTH"), std::string::npos) << Transcript();
  EXPECT_FALSE(std::filesystem::exists(sink.Message(1)));
}

TEST_F(SmtpTls, RequiredTlsNotOfferedSendsNothing) {
  test::SmtpSink sink(dir_ / "mail", "seller", "s3cret");
  if (!sink.Problem().empty()) GTEST_FAIL() << sink.Problem();
  smtp_.m_requireTls = true;
  EXPECT_FALSE(Send(sink));
  EXPECT_EQ(smtp_.GetTranscript().back(), "- Server '127.0.0.1' does not offer STARTTLS; nothing was sent.");
  EXPECT_EQ(Transcript().find("> AUTH"), std::string::npos) << Transcript();
  EXPECT_EQ(Transcript().find("> MAIL FROM"), std::string::npos) << Transcript();
  EXPECT_FALSE(std::filesystem::exists(sink.Message(1)));
}

TEST(SmtpExtensions, OfferedKeywordIsAWholeLine) {
  EXPECT_TRUE(OffersExtension("250-mx\r\n250-STARTTLS\r\n250 SIZE 10\r\n", "STARTTLS"));
  EXPECT_TRUE(OffersExtension("250-mx\r\n250 starttls\r\n", "STARTTLS"));
  EXPECT_FALSE(OffersExtension("250-mx\r\n250 NOSTARTTLS\r\n", "STARTTLS"));
  // The keyword must follow the reply code and its separator directly; here "mx says" stands
  // between them.
  EXPECT_FALSE(OffersExtension("250 mx says STARTTLS\r\n", "STARTTLS"));
  EXPECT_FALSE(OffersExtension("", "STARTTLS"));
}

}  // namespace
}  // namespace tarn
