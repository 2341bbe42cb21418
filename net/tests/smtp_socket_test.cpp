// The SMTP client against a scripted server on 127.0.0.1: the dialogue, the login choice, the
// error replies, time-outs, the data transparency and the transcript file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/tests/closed_port.h"
#include "common/tests/scratch.h"
#include "net/smtp_socket.h"

namespace tarn {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A one-connection server that answers each command line by the first word(s) it starts with.
// A reply holding '\x01' is sent in pieces split there, 100 ms apart. DATA answered 354 collects
// the data up to the end mark, which is answered with `dataReply`.
class ScriptedServer {
 public:
  std::map<std::string, std::string> replies{{"EHLO", "250 hello\r\n"},      {"HELO", "250 hello\r\n"},
                                             {"MAIL", "250 ok\r\n"},         {"RCPT", "250 ok\r\n"},
                                             {"DATA", "354 go ahead\r\n"},   {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                                             {"AUTH PLAIN", "334 \r\n"}};
  std::string greeting = "220 test ready\r\n";
  std::string dataReply = "250 2.0.0 Ok: queued\r\n";
  std::string loginReply = "235 ok\r\n";  // any other line, i.e. a login step
  bool silent = false;
  bool dropInData = false;  // the connection ends when the message's first bytes come

  std::vector<std::string> commands;  // the lines received, without CR LF
  std::string data;                   // the data as received, end mark included
  std::atomic<bool> connected{false};     // the client's connection was taken
  std::atomic<bool> dataReceived{false};  // the message's end mark came

  ScriptedServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    EXPECT_EQ(::listen(listener_, 1), 0);
  }
  ~ScriptedServer() {
    Stop();
    ::close(listener_);
  }
  int Port() const { return port_; }
  void Start() { thread_ = std::thread([this] { Serve(); }); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  // Waits for bytes or a connection; asked to stop, it still takes what the client has already
  // sent (the client does not wait for the reply to QUIT, so QUIT may arrive after Stop()).
  bool Readable(int fd) {
    for (;;) {
      const bool stopping = stop_;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, stopping ? 0 : 50) > 0) return true;
      if (stopping) return false;
    }
  }
  void Send(int fd, const std::string& reply) {
    std::istringstream pieces(reply);
    std::string piece;
    bool first = true;
    while (std::getline(pieces, piece, '\x01')) {
      if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      first = false;
      ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
    }
  }
  // The reply of the longest key the line starts with as a word; a line after "AUTH LOGIN" (the
  // user name) asks for the password; any other line is a login step.
  std::string Answer(const std::string& line) {
    const std::string previous = previous_;
    previous_ = line;
    std::string best;
    for (const auto& entry : replies) {
      const std::string& key = entry.first;
      if (line.rfind(key, 0) == 0 && (line.size() == key.size() || line[key.size()] == ' ') && key.size() > best.size())
        best = key;
    }
    if (!best.empty()) return replies.at(best);
    if (previous == "AUTH LOGIN") return "334 UGFzc3dvcmQ6\r\n";
    return loginReply;
  }
  void Serve() {
    if (!Readable(listener_)) return;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    connected = true;
    if (silent) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::close(fd);
      return;
    }
    Send(fd, greeting);
    std::string pending;
    bool inData = false;
    while (Readable(fd)) {
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      if (inData && dropInData) break;  // the connection ends in the middle of the message
      if (inData) {
        const auto end = pending.find("\r\n.\r\n");
        if (end == std::string::npos && pending != ".\r\n") continue;
        const std::size_t stop = end == std::string::npos ? 3 : end + 5;
        data = pending.substr(0, stop);
        dataReceived = true;
        pending.erase(0, stop);
        inData = false;
        Send(fd, dataReply);
      }
      std::size_t eol;
      while (!inData && (eol = pending.find("\r\n")) != std::string::npos) {
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 2);
        commands.push_back(line);
        if (line == "QUIT") {
          ::close(fd);
          return;
        }
        const std::string reply = Answer(line);
        Send(fd, reply);
        if (line == "DATA" && reply.rfind("354", 0) == 0) inData = true;
      }
    }
    ::close(fd);
  }

  std::string previous_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Points a client at the test server, from and to one address, with its transcript at `transcript`
// and replies awaited 10 s.
void AimAt(CSMTPSocket& smtp, const ScriptedServer& server, const std::string& transcript) {
  smtp.SetServer("127.0.0.1");
  smtp.m_port = server.Port();
  smtp.SetSender("from@example.com");
  smtp.AddRecipient("to@example.com");
  smtp.m_transcriptPath = transcript;
  smtp.m_replyTimeout = 10;
}

class SmtpSocket : public ::testing::Test {
 protected:
  // Runs one exchange with the server and the message text; the result.
  bool Send(const std::string& message = "Subject: hi\n\nbody\n") {
    server_.Start();
    smtp_.SetServer("127.0.0.1");
    smtp_.m_port = server_.Port();
    smtp_.SetSender("from@example.com");
    smtp_.AddRecipient("to@example.com");
    smtp_.m_transcriptPath = TranscriptPath();
    smtp_.m_replyTimeout = 10;
    std::istringstream in(message);
    const bool sent = smtp_.SendMail(in);
    server_.Stop();
    return sent;
  }
  std::string TranscriptPath() const { return dir_ / "logs/sio.log"; }
  std::string Transcript() const {
    std::string all;
    for (const auto& e : smtp_.GetTranscript()) all += e + '\n';
    return all;
  }

  test::ScratchDir dir_{"smtp-socket"};
  ScriptedServer server_;
  CSMTPSocket smtp_;
};

TEST_F(SmtpSocket, FullExchangeWithoutLogin) {
  ASSERT_TRUE(Send()) << Transcript();
  ASSERT_GE(server_.commands.size(), 5u);
  EXPECT_EQ(server_.commands[0].rfind("EHLO ", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(server_.commands.begin() + 1, server_.commands.end()),
            (std::vector<std::string>{"MAIL FROM: <from@example.com>", "RCPT TO: <to@example.com>", "DATA", "QUIT"}));
  EXPECT_EQ(server_.data, "Subject: hi\r\n\r\nbody\r\n.\r\n");
  EXPECT_EQ(smtp_.GetReplyCode(), 250);
  EXPECT_EQ(smtp_.GetAcceptanceReply(), "250 2.0.0 Ok: queued");
  const auto& t = smtp_.GetTranscript();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0], "< 220 test ready\r\n");
  EXPECT_EQ(t.back(), "> QUIT\n");
  // The file holds the whole transcript, each entry followed by a line feed.
  EXPECT_EQ(ReadFile(TranscriptPath()), Transcript());
}

TEST_F(SmtpSocket, EhloRefusedFallsBackToHelo) {
  server_.replies["EHLO"] = "500 unknown command\r\n";
  ASSERT_TRUE(Send()) << Transcript();
  ASSERT_GE(server_.commands.size(), 2u);
  EXPECT_EQ(server_.commands[0].rfind("EHLO ", 0), 0u);
  EXPECT_EQ(server_.commands[1].rfind("HELO ", 0), 0u);
  EXPECT_NE(Transcript().find("> HELO "), std::string::npos);
}

TEST_F(SmtpSocket, HeloRefusedToo) {
  server_.replies["EHLO"] = "500 unknown command\r\n";
  server_.replies["HELO"] = "501 go away\r\n";
  EXPECT_FALSE(Send());
  EXPECT_EQ(smtp_.GetTranscript().back(), "- unknown response");
  EXPECT_EQ(ReadFile(TranscriptPath()), Transcript());
}

TEST_F(SmtpSocket, RefusedRecipientsStopBeforeData) {
  const struct {
    const char* reply;
    const char* entry;
  } cases[] = {{"550 5.1.1 no such user\r\n", "> unknown recipient\n"},
               {"551 not here\r\n", "> user not local\n"},
               {"552 too many\r\n", "> Too many recipients\n"},
               {"553 bad mailbox\r\n", "> Unknown problem with user\n"}};
  for (const auto& c : cases) {
    ScriptedServer server;
    server.replies["RCPT"] = c.reply;
    server.Start();
    CSMTPSocket smtp;
    smtp.SetServer("127.0.0.1");
    smtp.m_port = server.Port();
    smtp.AddRecipient("nobody@example.com");
    smtp.m_transcriptPath = TranscriptPath();
    std::istringstream in("x\n");
    EXPECT_FALSE(smtp.SendMail(in)) << c.reply;
    server.Stop();
    EXPECT_EQ(smtp.GetTranscript().back(), c.entry);
    EXPECT_EQ(std::count(server.commands.begin(), server.commands.end(), "DATA"), 0) << c.reply;
    EXPECT_EQ(smtp.GetReplyCode(), std::atoi(c.reply));
  }
}

TEST_F(SmtpSocket, OnlyTwoFiftyAcceptsTheMessage) {
  server_.dataReply = "251 forwarded\r\n";
  EXPECT_FALSE(Send());
  EXPECT_EQ(smtp_.GetReplyCode(), 251);
  EXPECT_EQ(smtp_.GetAcceptanceReply(), "251 forwarded");
  EXPECT_EQ(std::count(server_.commands.begin(), server_.commands.end(), "QUIT"), 0);
}

TEST_F(SmtpSocket, SilentServerTimesOut) {
  server_.silent = true;
  smtp_.m_replyTimeout = 1;
  server_.Start();
  smtp_.SetServer("127.0.0.1");
  smtp_.m_port = server_.Port();
  smtp_.m_transcriptPath = TranscriptPath();
  std::istringstream in("x\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(smtp_.SendMail(in));
  const auto took = std::chrono::steady_clock::now() - start;
  server_.Stop();
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(smtp_.GetTranscript(), std::vector<std::string>{"- timeout on waiting for greeting from remote host"});
  EXPECT_EQ(smtp_.GetLastReply(), "");
  EXPECT_EQ(ReadFile(TranscriptPath()), "- timeout on waiting for greeting from remote host\n");
}

TEST_F(SmtpSocket, AcceptanceTimeOut) {
  server_.dataReply = "";  // the end mark is never answered
  smtp_.m_acceptanceTimeout = 1;
  EXPECT_FALSE(Send());
  EXPECT_EQ(smtp_.GetTranscript().back(), "- timeout on waiting for message acceptance\n");
}

// A connection the server ends in the middle of the message is named as such, not as a time-out.
TEST_F(SmtpSocket, ConnectionDroppedInTheMiddleOfDataIsNamed) {
  server_.dropInData = true;
  EXPECT_FALSE(Send("Subject: hi\n\n" + std::string(200000, 'b') + "\n"));
  EXPECT_EQ(smtp_.GetFailure(), "The server closed the connection.") << Transcript();
  EXPECT_EQ(Transcript().find("timeout"), std::string::npos) << Transcript();
}

// A first line that is no SMTP reply ends the wait at once (the test's waits are 10 s) and is
// named with what came.
TEST_F(SmtpSocket, GreetingThatIsNoReplyIsNamedAtOnce) {
  server_.greeting = "HTTP/1.1 400 Bad Request\r\n";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Send());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9)) << "waited for the time-out";
  EXPECT_EQ(smtp_.GetFailure(), "The server's answer is not an SMTP reply: 'HTTP/1.1 400 Bad Request'");
}

// A reply far longer than any SMTP reply (a greeting of 10 MB, an answer to MAIL FROM of 1 MB) is
// named as too long, not as a wait that timed out.
TEST(SmtpReplies, ReplyTooLongIsNamedAsSuch) {
  const struct {
    const char* name;
    const char* command;  // answered with the long reply; "" for the greeting
    std::size_t size;
  } cases[] = {{"greeting", "", 10u << 20}, {"MAIL FROM", "MAIL", 1u << 20}};
  test::ScratchDir dir{"smtp-too-long"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    const bool greeting = std::string(c.command).empty();
    const std::string reply = std::string(greeting ? "220 " : "250 ") + std::string(c.size, 'x') + "\r\n";
    if (greeting)
      server.greeting = reply;
    else
      server.replies[c.command] = reply;
    server.Start();
    CSMTPSocket smtp;
    AimAt(smtp, server, dir / "sio.log");
    std::istringstream in("Subject: hi\n\nbody line\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(smtp.SendMail(in));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9)) << "waited for the time-out";
    server.Stop();
    std::string transcript;
    for (const auto& e : smtp.GetTranscript()) transcript += e + '\n';
    EXPECT_EQ(smtp.GetFailure(),
              "The server's reply is too long (more than 32767 bytes): no SMTP reply is that long.")
        << transcript;
    EXPECT_EQ(transcript.find("timeout"), std::string::npos) << transcript;
  }
}

TEST(SmtpData, ReplyLineStarts) {
  EXPECT_TRUE(StartsAsReply("220 ready\r\n"));
  EXPECT_TRUE(StartsAsReply("250-first\r\n"));
  EXPECT_TRUE(StartsAsReply("220\r\n"));
  EXPECT_TRUE(StartsAsReply("HTTP"));  // not a whole line yet
  EXPECT_FALSE(StartsAsReply("HTTP/1.1 400 Bad Request\r\n"));
  EXPECT_FALSE(StartsAsReply("22 short\r\n"));
  EXPECT_FALSE(StartsAsReply("\r\n"));
}

TEST_F(SmtpSocket, MultiLineReplyInPiecesIsOneEntry) {
  server_.replies["EHLO"] = "250-test.example\r\n\x01" "250-SIZE 1000\r\n\x01" "250 AUTH=LOGIN\r\n";
  smtp_.SetUserName("user");
  smtp_.SetPassword("pw");
  smtp_.m_allowLoginWithoutTls = true;
  ASSERT_TRUE(Send()) << Transcript();
  EXPECT_NE(Transcript().find("< 250-test.example\r\n250-SIZE 1000\r\n250 AUTH=LOGIN\r\n\n"), std::string::npos)
      << Transcript();
  // The older advertisement asks for AUTH LOGIN.
  ASSERT_GE(server_.commands.size(), 2u);
  EXPECT_EQ(server_.commands[1], "AUTH LOGIN");
}

TEST_F(SmtpSocket, LoginMechanismChoice) {
  const struct {
    const char* ehlo;
    bool flag;
    std::vector<std::string> login;
  } cases[] = {
      // user "seller", password "s3cret!"
      {"250-x\r\n250 AUTH LOGIN PLAIN\r\n", false, {"AUTH PLAIN", "AHNlbGxlcgBzM2NyZXQh"}},
      {"250-x\r\n250 AUTH=LOGIN\r\n", false, {"AUTH LOGIN", "c2VsbGVy", "czNjcmV0IQ=="}},
      {"250-x\r\n250 AUTH LOGIN PLAIN\r\n", true, {"AUTH LOGIN", "c2VsbGVy", "czNjcmV0IQ=="}},
      {"250 x\r\n", false, {"AUTH PLAIN", "AHNlbGxlcgBzM2NyZXQh"}},
  };
  for (const auto& c : cases) {
    ScriptedServer server;
    server.replies["EHLO"] = c.ehlo;
    server.Start();
    CSMTPSocket smtp;
    smtp.SetServer("127.0.0.1");
    smtp.m_port = server.Port();
    smtp.SetUserName("seller");
    smtp.SetPassword("s3cret!");
    smtp.m_useAuthLogin = c.flag;
    smtp.m_allowLoginWithoutTls = true;
    smtp.AddRecipient("to@example.com");
    smtp.m_transcriptPath = TranscriptPath();
    std::istringstream in("x\n");
    EXPECT_TRUE(smtp.SendMail(in)) << c.ehlo;
    server.Stop();
    ASSERT_GE(server.commands.size(), 1 + c.login.size()) << c.ehlo;
    EXPECT_EQ(std::vector<std::string>(server.commands.begin() + 1, server.commands.begin() + 1 + c.login.size()),
              c.login)
        << c.ehlo;
    // Neither the password nor its encodings reach the transcript or its file.
    std::string all;
    for (const auto& e : smtp.GetTranscript()) all += e + '\n';
    EXPECT_EQ(ReadFile(TranscriptPath()), all);
    for (const char* secret : {"s3cret!", "czNjcmV0IQ==", "AHNlbGxlcgBzM2NyZXQh"})
      EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    EXPECT_NE(all.find("> (encoded password)"), std::string::npos);
  }
}

TEST_F(SmtpSocket, NoUserNoLogin) {
  server_.replies["EHLO"] = "250-x\r\n250 AUTH LOGIN PLAIN\r\n";
  server_.replies["MAIL"] = "530 authentication required\r\n";
  EXPECT_FALSE(Send());
  for (const auto& line : server_.commands) EXPECT_EQ(line.rfind("AUTH", 0), std::string::npos) << line;
  EXPECT_EQ(smtp_.GetTranscript().back(), "- The server refused the sender.");
}

TEST_F(SmtpSocket, RefusedLogin) {
  server_.replies["EHLO"] = "250-x\r\n250 AUTH LOGIN PLAIN\r\n";
  server_.loginReply = "535 5.7.8 authentication failed\r\n";
  smtp_.SetUserName("seller");
  smtp_.SetPassword("wrong");
  smtp_.m_allowLoginWithoutTls = true;
  EXPECT_FALSE(Send());
  EXPECT_EQ(smtp_.GetTranscript().back(), "- unknown response to AUTH PLAIN string");
  EXPECT_EQ(std::count(server_.commands.begin(), server_.commands.end(), "DATA"), 0);
}

// Any refusal (4xx or 5xx) ends the exchange where it came: nothing more is sent, and the
// failure says why.
TEST(SmtpRefusals, EveryRefusalStopsTheExchange) {
  const struct {
    const char* name;
    const char* command;  // answered with the reply; "" for the greeting
    const char* reply;
    const char* failure;
    const char* lastCommand;  // the last line the server got ("" for none)
  } cases[] = {
      {"greeting", "", "554 5.3.2 no service\r\n", "The server refused the connection.", ""},
      {"sender refused", "MAIL", "550 5.7.1 sender refused\r\n", "The server refused the sender.",
       "MAIL FROM: <from@example.com>"},
      {"sender deferred", "MAIL", "451 4.3.0 try later\r\n", "The server refused the sender.",
       "MAIL FROM: <from@example.com>"},
      {"recipient deferred", "RCPT", "450 4.2.1 mailbox busy\r\n", "Recipient deferred by the server",
       "RCPT TO: <to@example.com>"},
      {"data refused", "DATA", "554 5.7.1 no data today\r\n", "The server refused to take the message.", "DATA"},
      {"message refused", "", "", "The server did not accept the message.", ""},
  };
  test::ScratchDir dir{"smtp-refusals"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    if (std::string(c.name) == "greeting") server.greeting = c.reply;
    else if (std::string(c.name) == "message refused") server.dataReply = "552 5.3.4 too big\r\n";
    else server.replies[c.command] = c.reply;
    server.Start();
    CSMTPSocket smtp;
    AimAt(smtp, server, dir / "sio.log");
    std::istringstream in("Subject: hi\n\nbody line\n");
    EXPECT_FALSE(smtp.SendMail(in));
    server.Stop();
    EXPECT_EQ(smtp.GetFailure(), c.failure);
    if (*c.lastCommand) {
      ASSERT_FALSE(server.commands.empty());
      EXPECT_EQ(server.commands.back(), c.lastCommand) << "nothing is sent after the refusal";
    }
    for (const auto& line : server.commands) EXPECT_NE(line, "body line") << "the message went out as commands";
    EXPECT_EQ(std::count(server.commands.begin(), server.commands.end(), "QUIT"), 0);
  }
}

// A login goes only through TLS unless the user allows it in the clear.
TEST_F(SmtpSocket, NoLoginInTheClearUnlessAllowed) {
  server_.replies["EHLO"] = "250-x\r\n250 AUTH LOGIN PLAIN\r\n";
  smtp_.SetUserName("seller");
  smtp_.SetPassword("s3cret!");
  EXPECT_FALSE(Send());
  EXPECT_EQ(smtp_.GetFailure(), "Server '127.0.0.1' does not offer STARTTLS; the login was not sent in the clear.");
  for (const auto& line : server_.commands) {
    EXPECT_EQ(line.rfind("AUTH", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("MAIL", 0), std::string::npos) << line;
  }
}

TEST_F(SmtpSocket, DotsAtLineStartsAreDoubled) {
  ASSERT_TRUE(Send("Subject: dots\n\n.\n..two\nmid.dle\r\n.last")) << Transcript();
  EXPECT_EQ(server_.data, "Subject: dots\r\n\r\n..\r\n...two\r\nmid.dle\r\n..last\r\n.\r\n");
}

TEST_F(SmtpSocket, EmptyMessageGetsTheFullEndMark) {
  ASSERT_TRUE(Send("")) << Transcript();
  EXPECT_EQ(server_.data, "\r\n.\r\n");
}

TEST(SmtpData, StuffingFollowsLineStartsAcrossChunks) {
  bool atLineStart = true;
  std::string out = StuffDataChunk(".a\r\nb\n", atLineStart);
  EXPECT_TRUE(atLineStart);
  out += StuffDataChunk(".c", atLineStart);
  EXPECT_FALSE(atLineStart);
  out += StuffDataChunk(".d\n", atLineStart);
  EXPECT_EQ(out, "..a\r\nb\r\n..c.d\r\n");
}

TEST(SmtpData, FinalReplyLine) {
  const struct {
    const char* reply;
    bool final;
  } cases[] = {{"250 ok\r\n", true},       {"250-a\r\n", false},  {"250-a\r\n250 b\r\n", true},
               {"250\r\n", true},          {"25", false},         {"250", false},
               {"abc def\r\n", false},     {"", false},           {"250-a\r\n2", false},
               {"354\tgo\r\n", true}};
  for (const auto& c : cases) EXPECT_EQ(HasFinalReplyLine(c.reply), c.final) << c.reply;
}

TEST(SmtpData, Base64OnOneLine) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},           {"f", "Zg=="},        {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(EncodeBase64Line(in), out) << in;
  // A long login stays on one line.
  const std::string encoded = EncodeBase64Line(std::string(300, 'x'));
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

TEST_F(SmtpSocket, HostLookupFailure) {
  smtp_.SetServer("no-such-host.invalid");
  smtp_.m_transcriptPath = TranscriptPath();
  std::istringstream in("x\n");
  EXPECT_FALSE(smtp_.SendMail(in));
  EXPECT_EQ(smtp_.GetTranscript(), std::vector<std::string>{"* Host lookup for 'no-such-host.invalid' failed."});
  EXPECT_EQ(ReadFile(TranscriptPath()), "* Host lookup for 'no-such-host.invalid' failed.\n");
}

TEST_F(SmtpSocket, RefusedConnection) {
  const test::ClosedPort closed;
  const int port = closed.Port();
  smtp_.SetServer("127.0.0.1");
  smtp_.m_port = port;
  smtp_.m_transcriptPath = TranscriptPath();
  std::istringstream in("x\n");
  EXPECT_FALSE(smtp_.SendMail(in));
  EXPECT_EQ(smtp_.GetTranscript(),
            std::vector<std::string>{"- Could not connect to server '127.0.0.1' on port " + std::to_string(port) + "."});
}

// A wait cut short by the cancel flag: the server stays silent (greeting) or never accepts
// the message; the reply time-out is far off, so only the flag can end the exchange early. The
// flag is set once the client waits there (the connection taken, or the message received), not
// after a fixed time: on a busy machine the exchange may not have come so far by then.
TEST_F(SmtpSocket, CancelEndsAWaitAtOnce) {
  const struct {
    const char* name;
    bool silent;
    bool dataSent;  // the message reached the server before the cancel
  } cases[] = {{"greeting", true, false}, {"acceptance", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    server.silent = c.silent;
    server.dataReply = "";  // the end mark is never answered
    server.Start();
    CSMTPSocket smtp;
    std::atomic<bool> cancel{false};
    smtp.m_cancel = &cancel;
    smtp.SetServer("127.0.0.1");
    smtp.m_port = server.Port();
    smtp.m_replyTimeout = 30;
    smtp.m_acceptanceTimeout = 30;
    smtp.m_transcriptPath = TranscriptPath();
    std::thread canceller([&] {
      const std::atomic<bool>& waiting = c.dataSent ? server.dataReceived : server.connected;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!waiting && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // A moment more, so that the client is in its wait as a rule (the checks hold either way).
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      cancel = true;
    });
    std::istringstream in("Subject: x\n\nbody\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(smtp.SendMail(in));
    const auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    server.Stop();
    EXPECT_LT(took, std::chrono::seconds(5));
    ASSERT_FALSE(smtp.GetTranscript().empty());
    EXPECT_EQ(smtp.GetTranscript().back(), "- The send was cancelled.");
    EXPECT_EQ(std::count(server.commands.begin(), server.commands.end(), "QUIT"), 0);
    EXPECT_EQ(!server.data.empty(), c.dataSent);
    const std::string file = ReadFile(TranscriptPath());
    EXPECT_TRUE(("\n" + file).ends_with("\n- The send was cancelled.\n")) << file;
  }
}

TEST_F(SmtpSocket, CancelledBeforeTheStartSendsNothing) {
  std::atomic<bool> cancel{true};
  smtp_.m_cancel = &cancel;
  EXPECT_FALSE(Send());
  EXPECT_TRUE(server_.commands.empty());
  EXPECT_EQ(smtp_.GetTranscript().back(), "- The send was cancelled.");
}

// The figures of a whole exchange: from 0 to 100, never going back, the message's bytes in
// between (a message of several 32 KB chunks gives figures between the envelope and the end).
TEST_F(SmtpSocket, ProgressRisesThroughTheExchange) {
  std::vector<int> figures;
  smtp_.m_progress = [&](int percent) { figures.push_back(percent); };
  std::string message = "Subject: big\n\n";
  while (message.size() < 200000) message += std::string(70, 'x') + "\n";
  ASSERT_TRUE(Send(message)) << Transcript();
  ASSERT_GE(figures.size(), 6u);
  EXPECT_EQ(figures.front(), 0);
  EXPECT_EQ(figures.back(), 100);
  EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
  EXPECT_TRUE(std::any_of(figures.begin(), figures.end(), [](int p) { return p > 30 && p < 95; }));
  for (int step : {10, 25, 30, 95})
    EXPECT_NE(std::find(figures.begin(), figures.end(), step), figures.end()) << step;
}

TEST(SmtpTranscript, DefaultsToTheLogFolder) {
  test::ScratchDir dir("smtp-state");
  test::ScopedEnv state("XDG_STATE_HOME", dir.Path());
  EXPECT_EQ(GetTranscriptPath(), dir.Path() + "/tarnwell/Logs/sio.log");
  EXPECT_EQ(CSMTPSocket().m_transcriptPath, GetTranscriptPath());
}

}  // namespace
}  // namespace tarn
