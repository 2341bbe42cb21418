#include "app/mime_wrap.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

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
  EXPECT_EQ(MimeHeaderValue("X:: \t value\n"), "value\n");
  EXPECT_EQ(MimeHeaderValue("no colon here\n"), "");
  EXPECT_TRUE(IsBase64Header("From: a\nContent-Transfer-Encoding: Base64\n"));
  EXPECT_TRUE(IsBase64Header("content-transfer-encoding:BASE64x\n"));
  EXPECT_FALSE(IsBase64Header("Content-Transfer-Encoding: 7bit\n"));
  EXPECT_FALSE(IsBase64Header("Subject: Content-Transfer-Encoding: base64\n"));
  EXPECT_FALSE(IsBase64Header(""));
}

TEST(MimeWrap, UnwrapsBase64AndPlainBodies) {
  const std::string edi = "ISA*00~GS*PO~\n";
  const std::string header = "From: a@b\nContent-Transfer-Encoding: Base64\nno colon line\n";
  std::string gotHeader, body;
  UnwrapMime(header + "\r\n" + EncodeBase64Text(edi, false), gotHeader, body);
  EXPECT_EQ(gotHeader, header);
  EXPECT_EQ(body, edi);

  UnwrapMime("Subject: x\n\nline 1\r\nline 2\n", gotHeader, body);
  EXPECT_EQ(gotHeader, "Subject: x\n");
  EXPECT_EQ(body, "line 1\r\nline 2\n");

  UnwrapMime("Subject: only headers\n", gotHeader, body);
  EXPECT_EQ(gotHeader, "Subject: only headers\n");
  EXPECT_EQ(body, "");
}

TEST(MimeWrap, WrapAgainRestoresTheData) {
  const std::string header = "Subject: x\nContent-Transfer-Encoding: base64\n";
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
  EXPECT_EQ(WrapMime("Subject: plain\n", "ISA~\n"), "Subject: plain\n\nISA~\n");
}

// A mail's header ends its lines in CR LF: the blank line after it and the base64 lines do too,
// so unwrapping and wrapping again gives the message's bytes back.
TEST(MimeWrap, CrLfHeaderKeepsCrLfBlankLineAndBase64Lines) {
  const std::string header = "Subject: x\r\nContent-Transfer-Encoding: base64\r\n";
  const std::string edi = std::string(60, 'X') + "~\r\n";
  std::string lines = EncodeBase64Text(edi, false);
  lines.replace(lines.find('\n'), 1, "\r\n");
  lines.replace(lines.size() - 1, 1, "\r\n");
  const std::string message = header + "\r\n" + lines;
  std::string gotHeader, body;
  UnwrapMime(message, gotHeader, body);
  EXPECT_EQ(gotHeader, header);
  EXPECT_EQ(body, edi);
  EXPECT_EQ(WrapMime(gotHeader, body), message);
  EXPECT_EQ(WrapMime("Subject: plain\r\n", "ISA~\n"), "Subject: plain\r\n\r\nISA~\n");
}

TEST(MimeWrap, Base64LinesAre72Characters) {
  const std::string text = EncodeBase64Text(std::string(100, 'a'), false);
  EXPECT_EQ(text.find('\n'), 72u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(EncodeBase64Text("", false), "");
}

}  // namespace
}  // namespace tarn
