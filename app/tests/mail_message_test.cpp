/*
 * Pins down the text of a composed mail message and the way it is handed to a mail client. Fields
 * supplies a valid set of headers that a test then spoils or extends, and Stamp supplies a fixed
 * date, identity and boundary, so that composed text can be compared literally. The last test runs
 * the full path through BuildMailMessage with FakeClient in place of a server: headers are
 * checked, the message is written to a file, the client reads it, and its last reply decides the
 * result.
 */
#include "document/mail_message.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "app/tests/doc_test_util.h"
#include "common/tests/scratch.h"
#include "document/mime_wrap.h"

namespace tarn {
namespace {

using testing::FileExists;
using testing::ReadFileBytes;

// An empty text gives a message whose body is the attachment itself; a non-empty one gives a
// multipart message. Most tests vary just these two arguments.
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

// The process's time zone for the life of the object.
class ScopedTimeZone {
 public:
  // The C library takes over a changed TZ at tzset; a reentrant conversion such as localtime_r
  // need not look at the variable again by itself.
  explicit ScopedTimeZone(const char* zone) : env_(std::in_place, "TZ", zone) { tzset(); }
  // The override has to end before tzset runs. Left to the member's own destruction, which comes
  // after this body, tzset would read the zone that is about to go away. That is why env_ is an
  // optional.
  ~ScopedTimeZone() {
    env_.reset();
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<tarn::test::ScopedEnv> env_;
};

MailStamp Stamp() { return {"Thu, 17 Dec 2026 01:42:46 +0000", "<5f.abc@host>", "----=_Part_0123"}; }

// The whole message is compared, so the order of the headers counts, as does the single blank line
// before the base64 body.
TEST(MailMessage, NamedAttachmentWithoutText) {
  const std::string edi = "ISA*00~\nIEA*1~\n";
  EXPECT_EQ(ComposeMailMessage(Fields("", "data.edi"), edi, Stamp()),
            "Date: Thu, 17 Dec 2026 01:42:46 +0000\nFrom: from@example.com\nTo: to@example.com\n"
            "Subject: EDI Data\nMessage-ID: <5f.abc@host>\nMIME-Version: 1.0\n"
            "X-Corvane: This EDI was produced using Corvane Tarnwell\n"
            "Content-Type: application/edi-x12; name=\"data.edi\"\n"
            "Content-Transfer-Encoding: base64\n"
            "Content-Disposition: attachment; filename=\"data.edi\"\n\n" +
                EncodeBase64Text(edi, false));
  // The attachment's line feeds are encoded as they are, not as CR LF.
  EXPECT_EQ(EncodeBase64Text(edi, false), "SVNBKjAwfgpJRUEqMX4K\n");
}

// The attachment's name goes into both parameters so that a mail reader takes it whole: quoted
// with its quotes and backslashes escaped when it is printable ASCII, else encoded with its
// charset (RFC 2231), never as raw 8-bit bytes.
TEST(MailMessage, AttachmentNamesAreQuotedOrEncoded) {
  // The expected values start right after the parameter's name, so they include the "=" or "*="
  // that tells the two forms apart. In the second case an unescaped quote would end the value
  // after "a" and turn x=y.edi into a parameter of its own. The byte E9 alone is not valid UTF-8
  // and is labelled ISO-8859-1, while C3 A9 is. A tab is ASCII but not printable, so it is encoded
  // too.
  const struct {
    const char* name;
    std::string attachment;
    std::string contentType;  // the parameter as it follows "name"
    std::string disposition;  // ... and "filename"
  } cases[] = {
      {"plain", "data.edi", "=\"data.edi\"", "=\"data.edi\""},
      {"quote and semicolon", "a\"; x=y.edi", "=\"a\\\"; x=y.edi\"", "=\"a\\\"; x=y.edi\""},
      {"backslash", "dir\\a.edi", "=\"dir\\\\a.edi\"", "=\"dir\\\\a.edi\""},
      {"quote and an accented letter", "a\"; x=y \xC3\xA9.edi", "*=UTF-8''a%22%3B%20x%3Dy%20%C3%A9.edi",
       "*=UTF-8''a%22%3B%20x%3Dy%20%C3%A9.edi"},
      {"Latin-1 byte", "caf\xE9.edi", "*=ISO-8859-1''caf%E9.edi", "*=ISO-8859-1''caf%E9.edi"},
      {"tab", "a\tb.edi", "*=us-ascii''a%09b.edi", "*=us-ascii''a%09b.edi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string m = ComposeMailMessage(Fields("", c.attachment), "ISA~", Stamp());
    // The line feeds on both sides of the searched text tie it to a whole line: nothing may stand
    // before the header's name or after the parameter.
    EXPECT_NE(m.find("\nContent-Type: application/edi-x12; name" + c.contentType + "\n"), std::string::npos)
        << m;
    EXPECT_NE(m.find("\nContent-Disposition: attachment; filename" + c.disposition + "\n"), std::string::npos)
        << m;
    // No byte above 127 and no control byte but the line feed in the headers.
    const std::string headers = m.substr(0, m.find("\n\n"));
    // A byte above 127 fails whether char is signed or not: as a negative number it is below 0x20,
    // as a positive one it is not below 0x7F.
    for (const char b : headers)
      EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "byte " << int(static_cast<unsigned char>(b));
  }
}

// The header names the boundary bare, while each line that separates parts puts "--" before it.
// The text gets a line feed of its own, and a blank line follows before the next part.
TEST(MailMessage, MessageTextMakesItMultipart) {
  const std::string m = ComposeMailMessage(Fields("Hello", "data.edi"), "ISA~", Stamp());
  const std::string b = "----=_Part_0123";
  EXPECT_NE(m.find("MIME-Version: 1.0\nX-Corvane: This EDI was produced using Corvane Tarnwell\n"
                   "Content-Type: multipart/mixed;\n\tboundary=\"" +
                   b + "\"\n\nThis is a multi-part message in MIME format.\n\n--" + b +
                   "\nContent-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 7bit\n\nHello\n\n--" + b +
                   "\nContent-Type: application/edi-x12; name=\"data.edi\""),
            std::string::npos)
      << m;
  // Six characters surround the boundary in the closing line: a line feed and two dashes before
  // it, two dashes and a line feed after it.
  EXPECT_EQ(m.substr(m.size() - b.size() - 6), "\n--" + b + "--\n");
  EXPECT_EQ(ComposeMailMessage(Fields("", "data.edi"), "ISA~", Stamp()).find("multipart"), std::string::npos);
}

// Every message gets a date, an identity and a boundary of its own.
TEST(MailMessage, EachMessageHasItsOwnStamp) {
  // Two stamps made one right after the other usually fall into the same second, so values built
  // from the time in seconds alone would be equal here.
  const MailStamp a = MakeMailStamp();
  const MailStamp b = MakeMailStamp();
  EXPECT_NE(a.boundary, b.boundary);
  EXPECT_NE(a.messageId, b.messageId);
  // rfind with position 0 can match at the very start only, which makes it a test for a prefix.
  EXPECT_EQ(a.boundary.rfind("----=_Part_", 0), 0u);
  EXPECT_EQ(a.messageId.front(), '<');
  EXPECT_EQ(a.messageId.back(), '>');
  EXPECT_NE(a.messageId.find('@'), std::string::npos);
  // Without a stamp argument the message gets a fresh one, so just the form of its headers can be
  // checked.
  const std::string m = ComposeMailMessage(Fields("text", "data.edi"), "ISA~");
  EXPECT_EQ(m.rfind("Date: ", 0), 0u);
  EXPECT_NE(m.find("\nMessage-ID: <"), std::string::npos);
  EXPECT_NE(m.find("\nMIME-Version: 1.0\n"), std::string::npos);
}

// The day of the month has no leading zero. The sign in a TZ value is the reverse of the one in
// the date: "CET-1" is an hour ahead of UTC and gives +0100, "EST5" gives -0500. Five hours before
// 01:42 is 20:42 of the previous day, so weekday and day must change with the hour.
TEST(MailMessage, DateIsRfc5322InEnglishWithTheZoneOffset) {
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(MailDate(0), "Thu, 1 Jan 1970 00:00:00 +0000");
  EXPECT_EQ(MailDate(1797471766), "Thu, 17 Dec 2026 01:42:46 +0000");
  // The zones nest: each object replaces the zone of the one before, and they are undone in
  // reverse order at the end of the test.
  ScopedTimeZone berlin("CET-1");
  EXPECT_EQ(MailDate(1797471766), "Thu, 17 Dec 2026 02:42:46 +0100");
  ScopedTimeZone newYork("EST5");
  EXPECT_EQ(MailDate(1797471766), "Wed, 16 Dec 2026 20:42:46 -0500");
}

// The text part says the charset its bytes are in, and goes quoted-printable when it is not
// 7-bit text.
TEST(MailMessage, TextPartIsLabelledWithTheCharsetOfItsBytes) {
  // Bytes that do not form valid UTF-8 count as ISO-8859-1, which covers a lead byte with nothing
  // after it and an overlong form. A missing last line feed is added, a present one is not
  // doubled, and CR LF becomes a line feed. The literals are split before "e" because a hex escape
  // would otherwise take that letter as another digit.
  const struct {
    const char* name;
    std::string text;
    const char* charset;
    const char* encoding;
    const char* body;
  } cases[] = {
      {"plain", "Orders of today.\nSecond line.", "us-ascii", "7bit", "Orders of today.\nSecond line.\n"},
      {"Latin-1 letters", "Gr\xfc\xdf" "e aus K\xf6ln", "ISO-8859-1", "quoted-printable", "Gr=FC=DFe aus K=F6ln\n"},
      {"UTF-8 letters", "Gr\xc3\xbc\xc3\x9f" "e", "UTF-8", "quoted-printable", "Gr=C3=BC=C3=9Fe\n"},
      {"lone UTF-8 lead byte", "caf\xc3", "ISO-8859-1", "quoted-printable", "caf=C3\n"},
      {"overlong form", "\xe0\x80\xaf", "ISO-8859-1", "quoted-printable", "=E0=80=AF\n"},
      {"CR LF line ends", "a\r\nb\r\n", "us-ascii", "7bit", "a\nb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextCharset(c.text), c.charset);
    const std::string m = ComposeMailMessage(Fields(c.text, "data.edi"), "ISA~", Stamp());
    // Ending the searched text with the blank line and the dashes of the next boundary shows that
    // the body has nothing after its expected last line.
    const std::string head = std::string("Content-Type: text/plain; charset=") + c.charset +
                             "\nContent-Transfer-Encoding: " + c.encoding + "\n\n" + c.body + "\n--";
    EXPECT_NE(m.find(head), std::string::npos) << m;
  }
}

TEST(MailMessage, QuotedPrintableKeepsLinesShortAndEncodesTrailingBlanks) {
  // A blank or tab at the end of a line may be lost on the way, so it is encoded there; blanks
  // inside the line stay as they are.
  EXPECT_EQ(EncodeQuotedPrintable("a = b \nend\t"), "a =3D b=20\nend=09");
  const std::string long_line(100, 'x');
  const std::string qp = EncodeQuotedPrintable(long_line + "\n");
  // 75 characters and the "=" of the soft break fill the 76 a quoted-printable line may have; the
  // other 25 go to the next line.
  EXPECT_EQ(qp, std::string(75, 'x') + "=\n" + std::string(25, 'x') + "\n");
  // An encoded byte is never split by a soft break.
  const std::string qp2 = EncodeQuotedPrintable(std::string(74, 'x') + "\xe9\xe9");
  // After 74 characters a three-character "=E9" would reach 77, so the break comes before it and
  // the line stays one short of the limit.
  EXPECT_EQ(qp2, std::string(74, 'x') + "=\n=E9=E9");
  // A 7-bit line longer than a message may hold goes quoted-printable too.
  const std::string m = ComposeMailMessage(Fields(std::string(1200, 'y'), "data.edi"), "ISA~", Stamp());
  // 1200 characters exceed the 998 a mail line may have. The charset label stays us-ascii, as the
  // length changes the transfer encoding and not the bytes' meaning.
  EXPECT_NE(m.find("charset=us-ascii\nContent-Transfer-Encoding: quoted-printable\n"), std::string::npos);
}

TEST(MailMessage, SubjectWithLettersBeyondAsciiIsAnEncodedWord) {
  EXPECT_EQ(EncodeHeaderText("EDI Data"), "EDI Data");
  EXPECT_EQ(EncodeHeaderText("K\xf6ln"), "=?ISO-8859-1?B?S/Zsbg==?=");
  EXPECT_EQ(EncodeHeaderText("K\xc3\xb6ln"), "=?UTF-8?B?S8O2bG4=?=");
  // A long subject becomes several words on folded lines, no UTF-8 character split.
  std::string subject;
  for (int i = 0; i < 40; ++i) subject += "\xc3\xa9";
  const std::string encoded = EncodeHeaderText(subject);
  // The 40 letters take 80 bytes. 44 bytes give 60 base64 characters, and the remaining 36 give
  // 48. A 45th byte would still fit into the 60 characters but would cut the 23rd letter in half.
  // The substr calls on the base64 drop its final line feed.
  EXPECT_EQ(encoded, "=?UTF-8?B?" + EncodeBase64Text(subject.substr(0, 44), false).substr(0, 60) + "?=\n =?UTF-8?B?" +
                         EncodeBase64Text(subject.substr(44), false).substr(0, 48) + "?=");
  MailMessageFields f = Fields("", "data.edi");
  f.subject = "K\xf6ln";
  EXPECT_NE(ComposeMailMessage(f, "ISA~", Stamp()).find("\nSubject: =?ISO-8859-1?B?S/Zsbg==?=\n"), std::string::npos);
}

// Any attachment goes in base64, with a name or without one, so its bytes arrive unchanged.
TEST(MailMessage, AttachmentIsAlwaysBase64) {
  std::string wrapped80;
  for (int i = 0; i < 4; ++i) wrapped80 += std::string(80, 'A') + "\n";
  // One long line, text already broken into lines of 80, a control byte and no data at all.
  for (const std::string& data : {std::string(300, 'A'), wrapped80, std::string("ISA\x1c"), std::string()}) {
    for (const char* name : {"", "data.edi"}) {
      SCOPED_TRACE(name);
      const std::string m = ComposeMailMessage(Fields("", name), data, Stamp());
      EXPECT_NE(m.find("\nContent-Transfer-Encoding: base64\n"), std::string::npos);
      // Everything after the first blank line is the base64 text; for empty data that is nothing.
      EXPECT_EQ(m.substr(m.find("\n\n") + 2), EncodeBase64Text(data, false));
    }
  }
  // An empty content type falls back to application/octet-stream, and an empty name leaves the
  // name parameter out.
  MailMessageFields unknown = Fields("", "");
  unknown.contentType = "";
  EXPECT_NE(ComposeMailMessage(unknown, "x", Stamp()).find("\nContent-Type: application/octet-stream\n"),
            std::string::npos);
}

TEST(MailMessage, HeadersWithLineBreaksAreRefused) {
  std::string error;
  // Line breaks in the message text are allowed, since it goes into the body and not into a
  // header.
  EXPECT_TRUE(CheckMailHeaders(Fields("text\r\nwith lines", "data.edi"), error));
  // CR LF, a lone line feed and a lone CR are each refused. In the first case the rest of the
  // value would otherwise stand as a Bcc header of its own. The names are those the error message
  // uses, so attachmentName appears as "Filename".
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

// Types 2 and 3 share one name. Just the last extension is replaced, so "a.b.c" becomes "a.b.edi";
// a name without a dot, or with one at its start alone, stays as it is. A reply counts as accepted
// when its code is exactly 250, so "2500 x" fails although it begins with those digits.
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
    // The file has to be read during the call, because BuildMailMessage deletes it before the test
    // gets control back.
    message = ReadFileBytes(messagePath);
    // Reports success even when the reply is a refusal, so that the reply alone decides what
    // BuildMailMessage returns.
    return true;
  }
  std::string GetLastReply() const override { return reply_; }
  std::vector<std::string> GetTranscript() const override { return {}; }

  // What SendMail was given. An empty path afterwards means that it was not called.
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
  EXPECT_NE(ok.message.find("\nContent-Disposition: attachment; filename=\"data.edi\"\n\n" +
                            EncodeBase64Text("ISA*00~", false)),
            std::string::npos)
      << ok.message;
  EXPECT_FALSE(FileExists(ok.path));

  FakeClient refused("554 no");
  // The client's SendMail returned true here too; the 554 reply is what makes the sending fail.
  EXPECT_EQ(BuildMailMessage(true, refused, attachment, Fields("", "data.edi"), session, nullptr), kMailFailed);

  // A header with a line break is reported and nothing is sent.
  FakeClient unused("250 Ok");
  MailMessageFields bad = Fields("", "data.edi");
  bad.to = "a@b\r\nRCPT TO:<c@d>";
  std::string shown;
  // Keeps the text of the prompt so that it can be compared with the error of CheckMailHeaders.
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
