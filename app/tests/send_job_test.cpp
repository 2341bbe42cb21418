// File > Send without a window: the required fields, the request made of the dialog's values,
// the exchange as the worker thread runs it, the results dialog's texts and the document's
// attachment in both formats.
#include "app/send_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/doc_test_util.h"
#include "app/tests/registry_sandbox.h"
#include "common/app_globals.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "common/scoped_override.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/mail_message.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_standard_info.h"
#include "tarnix_test_dir.h"

namespace tarn {
namespace {

std::string Fixture(const char* name) { return std::string(TARNIX_TEST_DIR) + "/data/" + name; }

using testing::ReadFileBytes;

// Dialog values with each required field filled, so a case that clears one fails for that field
// alone. Port and timeout are text here, as typed; MakeSendRequest turns them into numbers.
// saveType keeps its default, which the request treats as EDI.
SendToSettings Filled() {
  SendToSettings s;
  s.to = "buyer@example.com";
  s.from = "seller@example.com";
  s.subject = "Orders";
  s.server = "mail.example.com";
  s.port = "2525";
  s.timeout = "45";
  s.filename = "data.edi";
  s.username = "seller";
  s.password = "secret";
  s.useBasicAuth = true;
  s.message = "see attached";
  return s;
}

TEST(SendJob, RequiredFieldsInTheirOrder) {
  // Each case starts from a fresh Filled() and clears its fields through a plain function pointer,
  // which works because the lambdas capture nothing. A null expected text means that nothing is
  // missing.
  const struct {
    const char* name;
    void (*clear)(SendToSettings&);
    const char* expected;
  } cases[] = {
      {"all filled", [](SendToSettings&) {}, nullptr},
      {"to", [](SendToSettings& s) { s.to.clear(); }, "'Send To' cannot be left blank."},
      {"from", [](SendToSettings& s) { s.from.clear(); }, "'From' cannot be left blank."},
      {"server", [](SendToSettings& s) { s.server.clear(); }, "'Mail Server' cannot be left blank."},
      {"port", [](SendToSettings& s) { s.port.clear(); }, "'Port' cannot be left blank."},
      {"timeout", [](SendToSettings& s) { s.timeout.clear(); }, "'Timeout' cannot be left blank."},
      // Only the first empty one is named.
      {"to and from", [](SendToSettings& s) { s.to.clear(), s.from.clear(); },
       "'Send To' cannot be left blank."},
      {"port and timeout", [](SendToSettings& s) { s.port.clear(), s.timeout.clear(); },
       "'Port' cannot be left blank."},
      // These may stay empty.
      {"optional ones",
       [](SendToSettings& s) {
         s.subject.clear(), s.filename.clear(), s.username.clear(), s.password.clear();
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SendToSettings s = Filled();
    c.clear(s);
    const char* missing = MissingSendToField(s);
    // Null is turned into "(none)" on both sides, since a std::string must not be built from a
    // null pointer and two char pointers would compare by address.
    EXPECT_EQ(missing ? std::string(missing) : "(none)", c.expected ? std::string(c.expected) : "(none)")
        << c.name;
  }
}

TEST(SendJob, AttachmentNameFollowsTheFormat) {
  // Only the last extension is exchanged, so "a.b.c" becomes "a.b.edi". A dot at the very start
  // does not begin an extension: ".hidden" keeps its whole name and gets ".html" added.
  const struct {
    const char* name;
    bool html;
    const char* expected;
  } cases[] = {{"data.edi", true, "data.html"}, {"data.html", false, "data.edi"},
               {"report", true, "report.html"}, {".hidden", true, ".hidden.html"},
               {"a.b.c", false, "a.b.edi"},     {"", false, ".edi"}};
  for (const auto& c : cases)
    EXPECT_EQ(AttachmentNameForFormat(c.name, c.html), c.expected) << c.name << (c.html ? " html" : " edi");
}

// MakeSendRequest takes RequireTLS from the stored settings, so the test needs registry files of
// its own: the value must be unset at first, and the 1 written later must not reach other tests.
class SendRequest : public RegistrySandbox {};

TEST_F(SendRequest, DialogValuesBecomeTheMessageAndTheSession) {
  MailMessageFields fields;
  MailSession session;
  // The second argument picks the EDI content type: 1 gives application/edi-x12, 2 gives
  // application/edifact.
  MakeSendRequest(Filled(), 1, fields, session);
  EXPECT_EQ(fields.to, "buyer@example.com");
  EXPECT_EQ(fields.from, "seller@example.com");
  EXPECT_EQ(fields.subject, "Orders");
  EXPECT_EQ(fields.attachmentName, "data.edi");
  EXPECT_EQ(fields.contentType, "application/edi-x12");
  EXPECT_EQ(fields.messageText, "see attached");
  EXPECT_EQ(session.server, "mail.example.com");
  EXPECT_EQ(session.port, 2525);
  EXPECT_EQ(session.acceptTimeout, 45);
  EXPECT_EQ(session.user, "seller");
  EXPECT_EQ(session.password, "secret");
  EXPECT_TRUE(session.useBasicAuth);
  EXPECT_FALSE(session.requireTls);

  SendToSettings html = Filled();
  // With saveType 1 the content type is text/html, whatever the standard passed in; here that is
  // 2.
  html.saveType = 1;
  html.filename = "data.html";
  WriteProfileInt("SendTo", "RequireTLS", 1);
  MakeSendRequest(html, 2, fields, session);
  EXPECT_EQ(fields.contentType, "text/html");
  EXPECT_EQ(fields.attachmentName, "data.html");
  EXPECT_TRUE(session.requireTls);
  // fields and session are used again on purpose: what the HTML request left in them must be
  // overwritten, not kept.
  MakeSendRequest(Filled(), 2, fields, session);
  EXPECT_EQ(fields.contentType, "application/edifact");
}

// A client that keeps what it was given and reports what the test says.
class ScriptedClient : public IMailClient {
 public:
  // Reads the message file during the call, because RunMailSend has removed it by the time it
  // returns. Success depends on the reply alone: it must start with "250".
  bool SendMail(const MailSession& s, const std::string&, const std::string&,
                const std::string& path) override {
    ++calls;
    messagePath = path;
    message = ReadFileBytes(path);
    // Keeps the flag's address, not its value, so the test can tell that the job's own flag was
    // handed on and not a copy.
    sawCancelFlag = s.cancel;
    // The callback may be empty: the tests also run a send with nullptr for it.
    if (s.progress) s.progress(60);
    return reply.rfind("250", 0) == 0;
  }
  std::string GetLastReply() const override { return reply; }
  std::vector<std::string> GetTranscript() const override { return transcript; }

  int calls = 0;
  std::string messagePath, message;
  const std::atomic<bool>* sawCancelFlag = nullptr;
  std::string reply = "250 2.0.0 Ok: queued\r\n";
  std::vector<std::string> transcript{"< 220 ready\r\n", "> QUIT\n"};
};

class SendRun : public RegistrySandbox {
 protected:
  // Holds the quiet flag at 0. As a member it is made before SetUp and goes after TearDown, so it
  // covers both.
  ScopedOverride quiet_{GetQuietFlag, SetQuietFlag, 0};
};

TEST_F(SendRun, RunsTheExchangeWithTheJobsFlagAndProgress) {
  const std::string attachment = dir_ + "/a.edi";
  // The unnamed stream is closed at the end of this statement, so the attachment is complete on
  // disk before the send reads it.
  std::ofstream(attachment) << "ISA*00~";
  MailMessageFields fields;
  MailSession session;
  MakeSendRequest(Filled(), 1, fields, session);
  ScriptedClient client;
  std::atomic<bool> cancel{false};
  std::vector<int> progress;
  const SendOutcome outcome = RunMailSend(
      client, attachment, fields, session, [&](int p) { progress.push_back(p); }, cancel);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.lastReply, "250 2.0.0 Ok: queued\r\n");
  EXPECT_EQ(outcome.transcript, client.transcript);
  EXPECT_EQ(outcome.problem, "");
  EXPECT_EQ(client.sawCancelFlag, &cancel);
  // The 60 is the client's only report; it arrives unchanged and RunMailSend adds no steps of its
  // own.
  EXPECT_EQ(progress, std::vector<int>{60});
  EXPECT_NE(client.message.find("Subject: Orders\n"), std::string::npos);
  // The message file goes with the send; the attachment is the caller's.
  EXPECT_FALSE(std::ifstream(client.messagePath).good());
  EXPECT_TRUE(std::ifstream(attachment).good());

  client.reply = "554 no\r\n";
  // The client ignores the flag and just returns false for the 554 reply, so the outcome's
  // cancelled can only come from the flag itself.
  cancel = true;
  const SendOutcome refused = RunMailSend(client, attachment, fields, session, nullptr, cancel);
  EXPECT_EQ(refused.result, kMailFailed);
  EXPECT_TRUE(refused.cancelled);
}

TEST_F(SendRun, AProblemOfTheMessageIsKeptForTheWindow) {
  const std::string attachment = dir_ + "/a.edi";
  std::ofstream(attachment) << "ISA*00~";
  MailMessageFields fields;
  MailSession session;
  SendToSettings values = Filled();
  // The line break would end the Subject header and make the rest a Bcc header of its own. The
  // message is refused before the client is called, and the problem text names the field.
  values.subject = "Orders\r\nBcc: someone@example.com";
  MakeSendRequest(values, 1, fields, session);
  ScriptedClient client;
  std::atomic<bool> cancel{false};
  const SendOutcome outcome = RunMailSend(client, attachment, fields, session, nullptr, cancel);
  EXPECT_EQ(outcome.result, kMailFailed);
  EXPECT_EQ(client.calls, 0);
  EXPECT_NE(outcome.problem.find("Subject"), std::string::npos) << outcome.problem;
}

TEST(SendJob, ResultHeadlineAndLines) {
  SendOutcome accepted;
  accepted.result = 0;
  accepted.lastReply = "250 2.0.0 Ok: queued as 1A2B\r\n";
  EXPECT_EQ(SendResultHeadline(accepted), "Success!\n250 2.0.0 Ok: queued as 1A2B");
  // result is left at its default, which already counts as a failure; only a 0 set after a good
  // exchange means success.
  SendOutcome failed;
  failed.lastReply = "550 no such user\r\n";
  // The server's reply is not repeated in the headline of a failure, while an accepted send shows
  // it without its line end.
  EXPECT_EQ(SendResultHeadline(failed), "Your message failed to be sent\n");

  const std::vector<std::string> transcript{"< 220 ready\r\n",
                                            "< 250-mail\r\n250-SIZE 10\r\n250 AUTH PLAIN\r\n",
                                            "> (encoded password)", "- unknown recipient\n", ""};
  // One line for each entry, the empty one included. Line breaks are taken out inside an entry
  // too, so the three-line reply becomes a single line with its parts run together.
  EXPECT_EQ(SendResultLines(transcript),
            (std::vector<std::string>{"< 220 ready", "< 250-mail250-SIZE 10250 AUTH PLAIN",
                                      "> (encoded password)", "- unknown recipient", ""}));
}

// The document's attachment: the model as written, or every transaction as one HTML page.
class SendAttachment : public RegistrySandbox {
 protected:
  void SetUp() override {
    // The base goes first, so the manager and the document are made with the fixture's own
    // registry files in place.
    RegistrySandbox::SetUp();
    // The build's dictionaries and templates, bound through a manager as the program does.
    manager_ = dictmgr_test::StartManagerOn(TARNIX_BUILD_DICTIONARY_DIR);
    doc_ = std::make_unique<CVeltraDoc>(manager_.get());
    // Answers each prompt with its own preset, so a test runs on with nobody there to ask.
    doc_->SetReporter([](const DocPrompt& p) { return p.preset; });
  }
  // Undoes SetUp in reverse. The base comes last, so the registry files and the scratch folder are
  // still there while the document and the manager are destroyed.
  void TearDown() override {
    doc_.reset();  // its model points into the manager's dictionaries
    manager_.reset();
    ResetStandardVersionLists();
    RegistrySandbox::TearDown();
  }
  // Declared before doc_, so it is also destroyed after it if TearDown did not reset them.
  std::unique_ptr<CEDIDictionaryManager> manager_;
  ScopedOverride quiet_{GetQuietFlag, SetQuietFlag, 0};
  std::unique_ptr<CVeltraDoc> doc_;
};

TEST_F(SendAttachment, EdiOrRenderedPageInAPrivateTemporaryFile) {
  ASSERT_TRUE(doc_->OnOpenDocument(Fixture("good.x12.edi")));
  const std::string edi = doc_->WriteSendAttachment(false);
  ASSERT_FALSE(edi.empty());
  EXPECT_EQ(edi.rfind(GetPrivateTempFolder(), 0), 0u) << edi;
  // The file is compared with the model written out again, not with the bytes of the fixture that
  // was opened.
  EXPECT_EQ(ReadFileBytes(edi), doc_->WriteModel());
  const std::string html = doc_->WriteSendAttachment(true);
  ASSERT_FALSE(html.empty());
  EXPECT_NE(html, edi);
  const std::string page = ReadFileBytes(html);
  EXPECT_NE(page.find("<html>"), std::string::npos) << page.substr(0, 300);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_NE(page.find("BEG"), std::string::npos) << page;  // the transaction itself, rendered
  // A page that only reports a failure could still have its html tags, so that text is looked for
  // separately.
  EXPECT_EQ(page.find("could not be rendered"), std::string::npos) << page;
  // Both files outlast the call that wrote them, so the test removes them.
  std::remove(edi.c_str());
  std::remove(html.c_str());

  // With nothing opened there is nothing to write, and the returned path is empty.
  CVeltraDoc empty(manager_.get());
  EXPECT_EQ(empty.WriteSendAttachment(false), "");
}

TEST_F(SendAttachment, NoInterchangeNoSendAndErrorsAsk) {
  std::vector<DocPrompt> prompts;
  DocAnswer answer = DocAnswer::No;
  // answer is captured by reference, so setting it later changes what the next prompt gets.
  doc_->SetReporter([&](const DocPrompt& p) {
    prompts.push_back(p);
    return answer;
  });
  EXPECT_FALSE(doc_->CanSend(false));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "You must have at least one envelope to send.");

  ASSERT_TRUE(doc_->OnOpenDocument(Fixture("bad.x12.edi")));
  ASSERT_GT(doc_->GetFile()->GetErrorCount(), 0);
  // Opening a file with errors may prompt as well; the count below is to cover only the questions
  // about sending.
  prompts.clear();
  // Errors do not stop CanSend, which asks nothing here. Both prompts counted below come from the
  // two ConfirmSendWithErrors calls, and the answer decides their result.
  EXPECT_TRUE(doc_->CanSend(false));
  EXPECT_FALSE(doc_->ConfirmSendWithErrors(false));
  answer = DocAnswer::Yes;
  EXPECT_TRUE(doc_->ConfirmSendWithErrors(false));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].text, "EDI contains errors. Continue sending?");
  // Not asked when "EDI" "VerifyOnSend" is 0.
  WriteProfileInt("EDI", "VerifyOnSend", 0);
  // With No as the answer, a prompt would make the call return false; true and an unchanged count
  // of 2 show that none was made.
  answer = DocAnswer::No;
  EXPECT_TRUE(doc_->ConfirmSendWithErrors(false));
  EXPECT_EQ(prompts.size(), 2u);
}

}  // namespace
}  // namespace tarn
