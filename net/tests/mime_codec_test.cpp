/*
 * Checks the base64 encoder and decoder on in-memory streams, against fixed texts and by round
 * trip. Encode records a failure if the encoder returns nonzero, while Decode hands its return
 * code back so that failing input can be tested too.
 */
#include "net/mime_codec.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string Encode(const std::string& in, bool translate = false) {
  std::istringstream is(in);
  std::ostringstream os;
  EXPECT_EQ(tarn::EncodeBase64(is, os, translate), 0);
  return os.str();
}

// Fills `out` even when decoding fails, so a test can check what was written before the error.
int Decode(const std::string& in, std::string& out) {
  std::istringstream is(in);
  std::ostringstream os;
  int rc = tarn::DecodeBase64(is, os);
  out = os.str();
  return rc;
}

TEST(MimeCodec, EncodesGroupsWithPadding) {
  struct Case { const char* name; std::string in; std::string out; };
  // The explicit length 3 keeps the zero byte, which a plain C string would end at.
  const Case cases[] = {
      {"empty", "", ""},
      {"three bytes", "abc", "YWJj\n"},
      {"two bytes", "ab", "YWI=\n"},
      {"one byte", "a", "YQ==\n"},
      {"high bytes", std::string("\xff\xfe\x00", 3), "//4A\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.in), c.out);
  }
}

TEST(MimeCodec, BreaksLinesAfterSeventyTwoCharacters) {
  // 54 bytes make 18 groups, 72 characters, and a single line feed: a full last line gets no
  // second one.
  std::string out54 = Encode(std::string(54, 'x'));
  ASSERT_EQ(out54.size(), 73u);
  EXPECT_EQ(out54.find('\n'), 72u);

  std::string out55 = Encode(std::string(55, 'x'));
  ASSERT_EQ(out55.size(), 73u + 5u);
  EXPECT_EQ(out55.substr(73), "eA==\n");
}

TEST(MimeCodec, TranslateTurnsLineFeedIntoCrLf) {
  EXPECT_EQ(Encode("A\n", true), "QQ0K\n");  // "A\r\n": one full group
  EXPECT_EQ(Encode("A\n", false), "QQo=\n");
  // A CR already there is kept and another added, giving four bytes: one full group and one
  // padded.
  EXPECT_EQ(Encode("A\r\n", true), "QQ0NCg==\n");  // CR CR LF
}

TEST(MimeCodec, DecodeIgnoresLayoutOfGroups) {
  const std::string data = "ISA*00*          *00*~GS*PO*1*2~\nST*850*0001~";
  const std::string encoded = Encode(data);
  std::string compact;
  for (char c : encoded) if (c != '\n') compact += c;
  std::string by4, spaced;
  // `by4` breaks between groups, `spaced` inside them, after every character.
  for (size_t i = 0; i < compact.size(); ++i) {
    by4 += compact[i];
    if (i % 4 == 3) by4 += "\r\n";
    spaced += compact[i];
    spaced += (i % 2) ? " \t" : " ";
  }
  for (const std::string& form : {encoded, by4, spaced}) {
    SCOPED_TRACE(form);
    std::string out;
    EXPECT_EQ(Decode(form, out), 0);
    EXPECT_EQ(out, data);
  }
}

TEST(MimeCodec, DecodeStopsAtPadding) {
  struct Case { const char* name; std::string in; std::string out; };
  // Whatever follows the padding is dropped, even a valid group such as "YWJj".
  const Case cases[] = {
      {"pad in first two places ends", "YWJj=A==YWJj", "abc"},
      {"pad third writes one byte", "YQ==YWJj", "a"},
      {"pad fourth writes two bytes", "YWI=YWJj", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(Decode(c.in, out), 0);
    EXPECT_EQ(out, c.out);
  }
}

TEST(MimeCodec, IncompleteGroupFails) {
  // Even "YWJ", with bits enough for two bytes, adds nothing to the "abc" already written.
  for (const std::string tail : {"Y", "YW", "YWJ"}) {
    SCOPED_TRACE(tail);
    std::string out;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Decode("YWJj" + tail, out), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Premature EOF!\n");
    EXPECT_EQ(out, "abc");
  }
}

TEST(MimeCodec, RoundTripsEveryByte) {
  std::string all;
  // 256 bytes are 85 groups and one byte over, so line breaks and padding are crossed too.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string out;
  EXPECT_EQ(Decode(Encode(all), out), 0);
  EXPECT_EQ(out, all);
}

}  // namespace
