/*
 * Checks how EDI data is taken out of a MIME message and put back into one. UnwrapMime and
 * SplitMime divide a message into header, body and, for multipart mail, a trailer; WrapMime joins
 * the pieces again, with the header deciding about base64 and line ends. Several tests therefore
 * go both ways and compare the result with the original bytes. Messages composed by
 * ComposeMailMessage serve as input as well, which ties the reading side to the writing side.
 */
#include "document/mime_wrap.h"

#include <gtest/gtest.h>

#include "document/mail_message.h"

namespace tarn {
namespace {

// Opening accepts ".mim" or ".MIM" but no mixed case; saving accepts lower-case ".mim" and ".doc".
// The extension must end the path: one in a folder's name or before another extension does not
// count.
TEST(MimeWrap, ExtensionDecidesAMimeFile) {
  const struct {
    const char* path;
    bool open;
    bool save;
  } cases[] = {
      {"/data/order.mim", true, true},
      {"/data/ORDER.MIM", true, false},
      {"/data/order.Mim", false, false},
      {"/data/order.doc", false, true},
      {"/data/order.DOC", false, false},
      {"/data/order.mim.edi", false, false},
      {"/data/mail.mim/order.edi", false, false},
      {"/data/x.mime", false, false},
      {"order.mim", true, true},
      {"/data/mim", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsMimePath(c.path), c.open);
    EXPECT_EQ(IsMimeSaveExtension(c.path), c.save);
  }
}

TEST(MimeWrap, HeaderValuesAndTransferEncoding) {
  EXPECT_EQ(MimeHeaderValue("Content-Type: text/plain\n"), "text/plain\n");
  // Further colons and blanks after the first colon are skipped, while the line feed stays part of
  // the value.
  EXPECT_EQ(MimeHeaderValue("X:: \t value\n"), "value\n");
  EXPECT_EQ(MimeHeaderValue("no colon here\n"), "");
  EXPECT_TRUE(IsBase64Header("From: a\nContent-Transfer-Encoding: Base64\n"));
  // Neither the case of name and value nor characters after "base64" matter, but the name must
  // start its line: inside a Subject it is ignored.
  EXPECT_TRUE(IsBase64Header("content-transfer-encoding:BASE64x\n"));
  EXPECT_FALSE(IsBase64Header("Content-Transfer-Encoding: 7bit\n"));
  EXPECT_FALSE(IsBase64Header("Subject: Content-Transfer-Encoding: base64\n"));
  EXPECT_FALSE(IsBase64Header(""));
}

TEST(MimeWrap, UnwrapsBase64AndPlainBodies) {
  const std::string edi = "ISA*00~GS*PO~\n";
  const std::string header = "From: a@b\nContent-Transfer-Encoding: Base64\nno colon line\n";
  std::string gotHeader, body;
  // The blank line may end in CR LF although the header's lines end in a line feed. It belongs to
  // neither result.
  UnwrapMime(header + "\r\n" + EncodeBase64Text(edi, false), gotHeader, body);
  EXPECT_EQ(gotHeader, header);
  EXPECT_EQ(body, edi);

  // Without a base64 header the body comes back untouched, mixed line ends included.
  UnwrapMime("Subject: x\n\nline 1\r\nline 2\n", gotHeader, body);
  EXPECT_EQ(gotHeader, "Subject: x\n");
  EXPECT_EQ(body, "line 1\r\nline 2\n");

  // Without a blank line everything is header. The body still holds the previous call's text at
  // this point, so the call must clear it.
  UnwrapMime("Subject: only headers\n", gotHeader, body);
  EXPECT_EQ(gotHeader, "Subject: only headers\n");
  EXPECT_EQ(body, "");
}

TEST(MimeWrap, WrapAgainRestoresTheData) {
  const std::string header = "Subject: x\nContent-Transfer-Encoding: base64\n";
  // A lone line feed is turned into CR LF before encoding, so such data comes back changed; an
  // existing CR LF is not doubled.
  const struct {
    const char* name;
    std::string edi;
    std::string decoded;
  } cases[] = {
      {"lone line feeds are sent as CR LF", "UNA:+.? 'UNB+UNOA'\nUNZ+1'\n", "UNA:+.? 'UNB+UNOA'\r\nUNZ+1'\r\n"},
      {"CR LF stays CR LF", "ISA~\r\nIEA~\r\n", "ISA~\r\nIEA~\r\n"},
      {"no line ends", std::string(200, 'X'), std::string(200, 'X')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wrapped = WrapMime(header, c.edi);
    EXPECT_EQ(wrapped.substr(0, header.size() + 1), header + "\n");
    std::string gotHeader, body;
    UnwrapMime(wrapped, gotHeader, body);
    EXPECT_EQ(gotHeader, header);
    EXPECT_EQ(body, c.decoded);
  }
  // Without base64 in the header the data is appended as it is, and its line feed stays alone.
  EXPECT_EQ(WrapMime("Subject: plain\n", "ISA~\n"), "Subject: plain\n\nISA~\n");
}

// A mail's header ends its lines in CR LF: the blank line after it and the base64 lines do too,
// so unwrapping and wrapping again gives the message's bytes back.
TEST(MimeWrap, CrLfHeaderKeepsCrLfBlankLineAndBase64Lines) {
  const std::string header = "Subject: x\r\nContent-Transfer-Encoding: base64\r\n";
  // (built in place: GCC -O1 sees a false bound in a sum of temporaries)
  std::string edi(60, 'X');
  // 63 bytes encode to 84 characters, a line of 72 and one of 12. That gives one line end inside
  // the base64 text and one at its end, and the two replacements below cover both.
  edi += "~\r\n";
  std::string lines = EncodeBase64Text(edi, false);
  lines.replace(lines.find('\n'), 1, "\r\n");
  lines.replace(lines.size() - 1, 1, "\r\n");
  const std::string message = header + "\r\n" + lines;
  std::string gotHeader, body;
  UnwrapMime(message, gotHeader, body);
  EXPECT_EQ(gotHeader, header);
  EXPECT_EQ(body, edi);
  EXPECT_EQ(WrapMime(gotHeader, body), message);
  // The blank line follows the header's CR LF, but a plain body keeps its own line feed.
  EXPECT_EQ(WrapMime("Subject: plain\r\n", "ISA~\n"), "Subject: plain\r\n\r\nISA~\n");
}

TEST(MimeWrap, Base64LinesAre72Characters) {
  // 100 bytes give 136 characters, so the first line is full and a second of 64 follows. The last
  // line ends in a line feed too, but empty data gives no line at all.
  const std::string text = EncodeBase64Text(std::string(100, 'a'), false);
  EXPECT_EQ(text.find('\n'), 72u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(EncodeBase64Text("", false), "");
}

// The message as it arrives: every line feed sent as CR LF.
std::string AsReceived(std::string_view message) {
  std::string out;
  for (const char c : message) {
    // Suits text with bare line feeds, as the composer writes it; a CR LF already present would
    // become CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

MailMessageFields MailWithText(std::string text) {
  MailMessageFields f;
  f.to = "buyer@example.com";
  f.from = "seller@example.com";
  f.subject = "Orders";
  f.attachmentName = "data.edi";
  f.contentType = MailContentType(1);
  f.messageText = std::move(text);
  return f;
}

// The program's own message with text: the EDI part is found, decoded byte for byte, and a save
// of the unchanged EDI gives the message back.
TEST(MimeWrap, MultipartMailOfTheProgramOpensItsEdiPart) {
  const std::string edi = "ISA*00*          *00~GS*PO~ST*850*0001~SE*2*0001~GE*1*1~IEA*1*1~";
  const std::string message = AsReceived(ComposeMailMessage(MailWithText("Orders of today.\nBye."), edi));
  const MimeParts parts = SplitMime(message);
  EXPECT_EQ(parts.body, edi);
  // Adding 2 keeps the CR LF that ends the last header line and leaves out the blank line. The
  // boundary is new for each message, so just its prefix is known.
  EXPECT_EQ(MultipartBoundary(message.substr(0, message.find("\r\n\r\n") + 2)).rfind("----=_Part_", 0), 0u);
  // The header piece is everything before the EDI, so it includes the text part and ends with the
  // EDI part's own headers.
  EXPECT_NE(parts.header.find("Orders of today.\r\nBye."), std::string::npos);
  const std::string partEnd = "Content-Disposition: attachment; filename=\"data.edi\"\r\n";
  ASSERT_GE(parts.header.size(), partEnd.size());
  EXPECT_EQ(parts.header.substr(parts.header.size() - partEnd.size()), partEnd);
  // The line break before the closing boundary belongs to the trailer, not to the body.
  EXPECT_EQ(parts.trailer.rfind("\r\n--", 0), 0u) << parts.trailer;
  EXPECT_EQ(parts.trailer.substr(parts.trailer.size() - 4), "--\r\n");
  EXPECT_EQ(WrapMime(parts.header, parts.body, parts.trailer), message);
  // Line feeds of the EDI come back as they were sent.
  const std::string withLines = "ISA*00~\nIEA*1~\n";
  // The EDI's line feeds are inside the base64 text, so the CR added to the message's lines does
  // not reach them.
  EXPECT_EQ(SplitMime(AsReceived(ComposeMailMessage(MailWithText("x"), withLines))).body, withLines);
}

TEST(MimeWrap, MultipartPartIsChosenByTypeThenAttachmentThenPlace) {
  // The boundary stands on a folded continuation line, and a preamble precedes the first part;
  // neither may disturb the split.
  const std::string top = "Subject: x\nMIME-Version: 1.0\nContent-Type: multipart/mixed;\n boundary=b1\n\npreamble\n";
  const std::string text = "--b1\nContent-Type: text/plain\n\nhello\n";
  const std::string edi = "--b1\nContent-Type: application/EDIFACT\nContent-Transfer-Encoding: base64\n\n" +
                          EncodeBase64Text("UNB+UNOA'", false);
  const std::string file = "--b1\nContent-Type: application/octet-stream\nContent-Disposition: attachment\n\nISA~\n";
  // An EDI content type wins over an attachment before it, and an attachment over the first part.
  // The line feed before a boundary line is not part of the body, so "hello\n" gives "hello".
  const struct {
    const char* name;
    std::string data;
    std::string body;
  } cases[] = {
      {"the EDI type, wherever it stands", top + text + file + edi + "--b1--\n", "UNB+UNOA'"},
      {"else the attachment", top + text + file + "--b1--\n", "ISA~"},
      {"else the first part", top + text + "--b1--\nepilogue\n", "hello"},
      {"a message cut short ends its last part with the data", top + text + edi, "UNB+UNOA'"},
      {"no boundary line: the body as it is", top + "hello\n", "preamble\nhello\n"},
      {"quoted boundary", "Content-Type: Multipart/Mixed; boundary=\"b1\"\n\n" + text + "--b1--\n", "hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MimeParts parts = SplitMime(c.data);
    EXPECT_EQ(parts.body, c.body);
    EXPECT_EQ(c.data.rfind(parts.header, 0), 0u);  // everything before the body, as it was
  }
  // A text part with base64 before an EDI part without a transfer encoding: the EDI's own header
  // decides.
  const std::string plainEdi = "--b1\nContent-Type: application/edi-x12\n\nISA~\n";
  const std::string textBase64 = "--b1\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\naGk=\n";
  const MimeParts mixed = SplitMime(top + textBase64 + plainEdi + "--b1--\n");
  EXPECT_EQ(mixed.body, "ISA~");
  // The header piece also contains the text part's base64 line, yet the EDI must go back as plain
  // text.
  EXPECT_EQ(WrapMime(mixed.header, "ISA~", mixed.trailer), top + textBase64 + plainEdi + "--b1--\n");
  // A boundary parameter counts for a multipart type only.
  EXPECT_EQ(MultipartBoundary("Content-Type: text/plain; boundary=x\n"), "");
}

}  // namespace
}  // namespace tarn
