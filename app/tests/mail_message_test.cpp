#include "app/mail_message.h"

#include <gtest/gtest.h>

#include "app/mime_wrap.h"
#include "app/tests/doc_test_util.h"

namespace tarn {
namespace {

using testing::FileExists;
using testing::ReadFileBytes;

MailMessageFields Fields(std::string text, std::string name) {
  MailMessageFields f;
  f.to = "to@example.com";
  f.from = "from@example.com";
  f.subject = "EDI Data";
  f.attachmentName = std::move(name);
  f.contentType = MailContentType(1);
  f.messageText = std::move(text);
  return f;
}

TEST(MailMessage, NamedAttachmentWithoutText) {
  const std::string edi = "ISA*00~\nIEA*1~\n";
  EXPECT_EQ(ComposeMailMessage(Fields("", "data.edi"), edi),
            "From: from@example.com\nTo: to@example.com\nSubject: EDI Data\n"
            "Content-Type: application/edi-x12; name=\"data.edi\"\n"
            "Content-Disposition: attachment; filename=\"data.edi\"\n"
            "Content-Transfer-Encoding: base64\n"
            "X-Corvane: This EDI was produced using Corvane Tarnwell\n\n" +
                EncodeBase64Text(edi, true));
}

TEST(MailMessage, MessageTextMakesItMultipart) {
  const std::string m = ComposeMailMessage(Fields(" ", "data.edi"), "ISA~");
  const std::string b = "----=_Part_5_1144706373.1367350285929";
  EXPECT_NE(m.find("Subject: EDI Data\nContent-Type: multipart/mixed;\r\n\tboundary=\"" + b + "\"\n\n--" + b +
                   "\nContent-type: text/plain; charset=us-ascii\n\n \n\n--" + b + "\nContent-Type: application/edi-x12"),
            std::string::npos)
      << m;
  EXPECT_EQ(m.substr(m.size() - b.size() - 6), "\n--" + b + "--\n");
  EXPECT_EQ(ComposeMailMessage(Fields("", "data.edi"), "ISA~").find("multipart"), std::string::npos);
}

TEST(MailMessage, UnnamedAttachmentEncodingFollowsTheFirstLine) {
  std::string wrapped80;
  for (int i = 0; i < 4; ++i) wrapped80 += std::string(80, 'A') + "\n";
  const struct {
    const char* name;
    std::string data;
    bool base64;
  } cases[] = {
      {"300 characters without a line feed", std::string(300, 'A'), true},
      {"a line feed every 80 characters", wrapped80, false},
      {"250 characters exactly", std::string(250, 'A'), false},
      {"251 characters", std::string(251, 'A'), true},
      {"control byte", "ISA\x1c", true},
      {"byte above 127", "ISA\xe9", true},
      {"control byte after the first line", "ISA\n\x01", false},
      {"empty file", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NeedsBase64(c.data), c.base64);
    const std::string m = ComposeMailMessage(Fields("", ""), c.data);
    EXPECT_EQ(m.find("Content-Transfer-Encoding: base64\n") != std::string::npos, c.base64);
    EXPECT_NE(m.find("Content-Type: application/edi-x12\nX-Corvane"), c.base64 ? 0 : std::string::npos);
    if (!c.base64) {
      ASSERT_GE(m.size(), c.data.size());
      EXPECT_EQ(m.substr(m.size() - c.data.size()), c.data);
    }
  }
}

TEST(MailMessage, HeadersWithLineBreaksAreRefused) {
  std::string error;
  EXPECT_TRUE(CheckMailHeaders(Fields("text\r\nwith lines", "data.edi"), error));
  const struct {
    const char* name;
    std::string MailMessageFields::*field;
    const char* value;
  } cases[] = {
      {"To", &MailMessageFields::to, "a@b\r\nBcc: c@d"},
      {"From", &MailMessageFields::from, "a@b\nX: y"},
      {"Subject", &MailMessageFields::subject, "hi\rthere"},
      {"Filename", &MailMessageFields::attachmentName, "a\n.edi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MailMessageFields f = Fields("", "data.edi");
    f.*c.field = c.value;
    EXPECT_FALSE(CheckMailHeaders(f, error));
    EXPECT_EQ(error, std::string("The mail header '") + c.name + "' may not hold a line break.");
  }
}

TEST(MailMessage, ContentTypeNamesAndReplies) {
  EXPECT_EQ(MailContentType(1), "application/edi-x12");
  EXPECT_EQ(MailContentType(2), "application/edifact");
  EXPECT_EQ(MailContentType(3), "application/edifact");
  EXPECT_EQ(MailContentType(0), "");
  EXPECT_EQ(OfferedAttachmentName("order.txt"), "order.edi");
  EXPECT_EQ(OfferedAttachmentName("a.b.c"), "a.b.edi");
  EXPECT_EQ(OfferedAttachmentName("noext"), "noext");
  EXPECT_EQ(OfferedAttachmentName(".hidden"), ".hidden");
  EXPECT_TRUE(IsAcceptedReply("250 2.0.0 Ok"));
  EXPECT_TRUE(IsAcceptedReply("250"));
  EXPECT_FALSE(IsAcceptedReply("251 ok"));
  EXPECT_FALSE(IsAcceptedReply("2500 x"));
  EXPECT_FALSE(IsAcceptedReply(""));
}

// A client that keeps what it was given.
class FakeClient : public IMailClient {
 public:
  explicit FakeClient(std::string reply) : reply_(std::move(reply)) {}
  bool SendMail(const MailSession& session, const std::string& sender, const std::string& recipient,
                const std::string& messagePath) override {
    server = session.server;
    from = sender;
    to = recipient;
    path = messagePath;
    message = ReadFileBytes(messagePath);
    return true;
  }
  std::string GetLastReply() const override { return reply_; }
  std::vector<std::string> GetTranscript() const override { return {}; }

  std::string server, from, to, path, message;

 private:
  std::string reply_;
};

TEST(MailMessage, BuildSendsTheMessageFileAndDeletesIt) {
  testing::ScratchDir dir;
  const std::string attachment = dir.File("tmpsend.edi");
  testing::WriteFileBytes(attachment, "ISA*00~");
  MailSession session;
  session.server = "127.0.0.1";
  FakeClient ok("250 Ok");
  EXPECT_EQ(BuildMailMessage(true, ok, attachment, Fields("", "data.edi"), session, nullptr), 0);
  EXPECT_EQ(ok.server, "127.0.0.1");
  EXPECT_EQ(ok.from, "from@example.com");
  EXPECT_EQ(ok.to, "to@example.com");
  EXPECT_EQ(ok.message, ComposeMailMessage(Fields("", "data.edi"), "ISA*00~"));
  EXPECT_FALSE(FileExists(ok.path));

  FakeClient refused("554 no");
  EXPECT_EQ(BuildMailMessage(true, refused, attachment, Fields("", "data.edi"), session, nullptr), kMailFailed);

  // A header with a line break is reported and nothing is sent.
  FakeClient unused("250 Ok");
  MailMessageFields bad = Fields("", "data.edi");
  bad.to = "a@b\r\nRCPT TO:<c@d>";
  std::string shown;
  const auto reporter = [&](const DocPrompt& p) {
    shown = p.text;
    return DocAnswer::Ok;
  };
  EXPECT_EQ(BuildMailMessage(false, unused, attachment, bad, session, reporter), kMailFailed);
  EXPECT_EQ(shown, "The mail header 'To' may not hold a line break.");
  EXPECT_TRUE(unused.path.empty());
}

}  // namespace
}  // namespace tarn
