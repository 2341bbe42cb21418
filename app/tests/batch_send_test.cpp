// The /SEND batch job through a mail client the test supplies: the values of the command line
// and the stored settings, the message handed to the client, and refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/batch_log.h"
#include "document/mail_message.h"
#include "app/send_settings.h"
#include "app/tests/registry_sandbox.h"
#include "app/veltra_app.h"
#include "common/registry.h"
#include "document/mime_wrap.h"
#include "common/scoped_override.h"
#include "net/mime_codec.h"
#include "tarnix_test_dir.h"

namespace tarn {
namespace {

std::string Fixture(const char* name) { return std::string(TARNIX_TEST_DIR) + "/data/" + name; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one send gave the client.
struct SentMail {
  int calls = 0;
  MailSession session;
  std::string sender, recipient, message;
  std::string reply = "250 2.0.0 Ok: queued";
};

class RecordingClient : public IMailClient {
 public:
  explicit RecordingClient(SentMail& sent) : sent_(sent) {}
  bool SendMail(const MailSession& session, const std::string& sender, const std::string& recipient,
                const std::string& messagePath) override {
    ++sent_.calls;
    sent_.session = session;
    sent_.sender = sender;
    sent_.recipient = recipient;
    sent_.message = ReadAll(messagePath);
    return true;
  }
  std::string GetLastReply() const override { return sent_.reply; }
  std::vector<std::string> GetTranscript() const override { return {}; }

 private:
  SentMail& sent_;
};

class BatchSend : public RegistrySandbox {
 protected:
  // The fixture is written against the build's test dictionaries: the registry names them.
  void SetUp() override {
    RegistrySandbox::SetUp();
    Set(tarn::reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath", TARNIX_BUILD_DICTIONARY_DIR);
  }
  // A batch run sets the quiet flag; put back as it was after each test.
  ScopedOverride quiet_{GetQuietFlag, SetQuietFlag, 0};
  // Runs tarnix FILE /SEND /LOG:... with the further words; the exit code.
  int Run(std::vector<std::string> words, bool withClient = true) {
    words.insert(words.begin(), {"tarnix", Fixture("good.x12.edi"), "/SEND", "/LOG:" + LogPath()});
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    CVeltraApp app;
    EXPECT_EQ(app.StartCore(static_cast<int>(argv.size()), argv.data()), RunKind::Batch);
    if (withClient) app.SetMailClientFactory([this] { return std::make_unique<RecordingClient>(sent_); });
    return app.RunBatch();
  }
  std::string LogPath() const { return dir_ + "/send.log"; }
  SentMail sent_;
};

TEST_F(BatchSend, CommandLineValuesReachTheClientWithTheFileAttached) {
  ASSERT_EQ(Run({"/to:buyer@example.com", "/from:seller@example.com", "/subject:Orders", "/server:127.0.0.1",
                 "/port:2525", "/user:seller", "/password:secret", "/use_basic", "/smtp_timeout:9", "/nodefault"}),
            0);
  ASSERT_EQ(sent_.calls, 1);
  EXPECT_EQ(sent_.sender, "seller@example.com");
  EXPECT_EQ(sent_.recipient, "buyer@example.com");
  EXPECT_EQ(sent_.session.server, "127.0.0.1");
  EXPECT_EQ(sent_.session.port, 2525);
  EXPECT_EQ(sent_.session.user, "seller");
  EXPECT_EQ(sent_.session.password, "secret");
  EXPECT_TRUE(sent_.session.useBasicAuth);
  EXPECT_EQ(sent_.session.acceptTimeout, 9);
  EXPECT_EQ(sent_.message.rfind("Date: ", 0), 0u) << sent_.message;
  EXPECT_NE(sent_.message.find("\nFrom: seller@example.com\nTo: buyer@example.com\nSubject: Orders\n"), std::string::npos)
      << sent_.message;
  EXPECT_NE(sent_.message.find("Content-Type: application/edi-x12; name=\"good.x12.edi\"\n"), std::string::npos);
  EXPECT_NE(sent_.message.find(EncodeBase64Text(ReadAll(Fixture("good.x12.edi")), false)), std::string::npos);
  EXPECT_FALSE(std::ifstream(LogPath()).good()) << ReadAll(LogPath());
}

// The rendered page of the message's base64 attachment, decoded.
std::string AttachedPage(const std::string& message) {
  const auto head = message.rfind("Content-Transfer-Encoding: base64\n");
  const auto body = head == std::string::npos ? head : message.find("\n\n", head);
  if (body == std::string::npos) return {};
  std::istringstream in(message.substr(body + 2));
  std::ostringstream out;
  DecodeBase64(in, out);
  return out.str();
}

TEST_F(BatchSend, HtmlFormSendsTheRenderedPage) {
  ASSERT_EQ(Run({"/to:buyer@example.com", "/format:HTML", "/nodefault", "/server:mail.example.com"}), 0)
      << ReadAll(LogPath());
  ASSERT_EQ(sent_.calls, 1);
  EXPECT_NE(sent_.message.find("Content-Type: text/html; name=\"good.x12.html\"\n"), std::string::npos)
      << sent_.message;
  const std::string page = AttachedPage(sent_.message);
  EXPECT_NE(page.find("<html>"), std::string::npos) << sent_.message;
  EXPECT_NE(page.find("charset=iso-8859-1"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_NE(page.find("BEG"), std::string::npos) << page;
  // The EDI file itself is not what was sent.
  EXPECT_EQ(sent_.message.find(EncodeBase64Text(ReadAll(Fixture("good.x12.edi")), false)), std::string::npos);
  EXPECT_FALSE(std::ifstream(LogPath()).good()) << ReadAll(LogPath());
}

TEST_F(BatchSend, StoredSettingsFillWhatTheCommandLineLeavesEmpty) {
  SendToSettings stored = LoadSendToSettings();
  stored.to = "stored-to@example.com";
  stored.from = "stored-from@example.com";
  stored.server = "mail.example.com";
  stored.port = "587";
  stored.timeout = "45";
  SaveSendToSettings(stored);

  ASSERT_EQ(Run({"/to:given@example.com"}), 0);
  ASSERT_EQ(sent_.calls, 1);
  EXPECT_EQ(sent_.recipient, "given@example.com");
  EXPECT_EQ(sent_.sender, "stored-from@example.com");
  EXPECT_EQ(sent_.session.server, "mail.example.com");
  EXPECT_EQ(sent_.session.port, 587);
  EXPECT_EQ(sent_.session.acceptTimeout, 45);
  EXPECT_NE(sent_.message.find("Subject: EDI Data\n"), std::string::npos);

  // With nodefault nothing stored is used.
  sent_ = SentMail();
  ASSERT_EQ(Run({"/to:given@example.com", "/nodefault", "/server:given.example.com"}), 0);
  EXPECT_EQ(sent_.session.server, "given.example.com");
  EXPECT_EQ(sent_.session.port, 25);
  EXPECT_EQ(sent_.sender, "");

  // Nor the stored server: with none on the command line the job names the missing setting and
  // never reaches the client.
  sent_ = SentMail();
  std::remove(LogPath().c_str());
  EXPECT_EQ(Run({"/to:given@example.com", "/nodefault"}), -1);
  EXPECT_EQ(sent_.calls, 0);
  EXPECT_NE(ReadAll(LogPath()).find("ERROR - No mail server is given: name one with /server:HOST"),
            std::string::npos)
      << ReadAll(LogPath());
}

TEST_F(BatchSend, NoServerAnywhereFailsBeforeTheClientIsAsked) {
  // Nothing stored, nothing given: the job says which setting is missing, not a host lookup of ''.
  EXPECT_EQ(Run({"/to:given@example.com"}), -1);
  EXPECT_EQ(sent_.calls, 0);
  const std::string log = ReadAll(LogPath());
  EXPECT_NE(log.find("ERROR - No mail server is given: name one with /server:HOST, or in File > Send To"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Host lookup"), std::string::npos) << log;
}

TEST_F(BatchSend, RequiredTlsSettingHoldsEvenWithoutDefaults) {
  ASSERT_EQ(Run({"/to:given@example.com", "/nodefault", "/server:mail.example.com"}), 0);
  EXPECT_FALSE(sent_.session.requireTls);
  WriteProfileInt("SendTo", "RequireTLS", 1);
  for (const char* more : {"/nodefault", "/subject:x"}) {
    sent_ = SentMail();
    ASSERT_EQ(Run({"/to:given@example.com", "/server:mail.example.com", more}), 0);
    EXPECT_TRUE(sent_.session.requireTls) << more;
  }
}

TEST_F(BatchSend, RefusalsFailTheJobWithItsLogLine) {
  const std::string line = "ERROR - Command failed /SEND '" + Fixture("good.x12.edi") + "'";
  const struct {
    const char* name;
    std::vector<std::string> words;
    const char* reply;
    bool client;
    int calls;
    std::string reason;  // the line before the job's
  } cases[] = {
      {"line break in the subject",
       {"/server:mail.example.com", "/to:a@example.com", "/subject:Hi\r\nBcc: all@example.com"},
       "250 Ok",
       true,
       0,
       "ERROR - The mail header 'Subject' may not hold a line break."},
      {"line feed in the recipient",
       {"/server:mail.example.com", "/to:a@example.com\nb@example.com"},
       "250 Ok",
       true,
       0,
       "ERROR - The mail header 'To' may not hold a line break."},
      {"server refuses",
       {"/server:mail.example.com", "/to:a@example.com"},
       "550 5.7.1 Relaying denied",
       true,
       1,
       "ERROR - The message was not sent: the server answered '550 5.7.1 Relaying denied'"},
      {"no reply",
       {"/server:mail.example.com", "/to:a@example.com"},
       "",
       true,
       1,
       "ERROR - The message was not sent: the server gave no answer"},
      {"no mail client",
       {"/server:mail.example.com", "/to:a@example.com"},
       "250 Ok",
       false,
       0,
       "ERROR - No mail client is available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(LogPath().c_str());
    sent_ = SentMail();
    sent_.reply = c.reply;
    EXPECT_EQ(Run(c.words, c.client), -1);
    EXPECT_EQ(sent_.calls, c.calls);
    // The reason, then the job's line, each stamped.
    const std::string log = ReadAll(LogPath());
    const std::size_t second = log.find('\n') + 1;
    EXPECT_EQ(log.substr(log.find(" - ") + 3, second - log.find(" - ") - 3), c.reason + "\n");
    EXPECT_EQ(log.substr(log.find(" - ", second) + 3), line + "\n");
  }
}

}  // namespace
}  // namespace tarn
