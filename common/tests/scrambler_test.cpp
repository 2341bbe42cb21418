#include "common/scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tarn {
namespace {

// Scrambles in a buffer of `size` bytes and returns the stored value.
std::string Stored(const std::string& password, std::size_t size = 1024) {
  std::string buf(size, '\0');
  std::memcpy(buf.data(), password.c_str(), password.size() + 1);
  EXPECT_EQ(ScramblePassword(buf.data(), size), 0);
  return buf.c_str();
}

std::string ReadBack(const std::string& stored) {
  std::string buf(stored.size() + 1, '\0');
  std::memcpy(buf.data(), stored.c_str(), stored.size() + 1);
  EXPECT_EQ(UnscramblePassword(buf.data(), buf.size()), 0);
  return buf.c_str();
}

TEST(Scrambler, PasswordsComeBack) {
  std::string allPrintable;
  for (char c = 0x20; c < 0x7F; ++c) allPrintable += c;
  const std::string cases[] = {
      "secret",
      "",
      allPrintable,
      std::string(146, 'x'),        // reuses the first key character for its last byte
      std::string(200, '.'),        // full stops: equal to key bytes, scrambled to "00"
      "Analysts",                   // every byte equals the key: all "00"
  };
  for (const auto& pw : cases) {
    SCOPED_TRACE(pw);
    std::string stored = Stored(pw);
    EXPECT_EQ(stored.substr(0, 5), "::S1:");
    EXPECT_EQ(stored.size(), 5 + 2 * pw.size());
    EXPECT_TRUE(std::none_of(stored.begin(), stored.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    EXPECT_TRUE(IsScrambledValue(stored));
    EXPECT_EQ(ReadBack(stored), pw);
    std::string viaString;
    ASSERT_TRUE(UnscrambledPassword(ScrambledPassword(pw), viaString));
    EXPECT_EQ(viaString, pw);
  }
}

TEST(Scrambler, StoredFormIsFixed) {
  EXPECT_EQ(Stored(""), "::S1:");
  EXPECT_EQ(ReadBack("::S1:"), "");
  // A byte equal to the key phrase's byte at its position is written as "00".
  EXPECT_EQ(Stored("A"), "::S1:00");
  EXPECT_EQ(Stored("Analysts"), "::S1:0000000000000000");
  // 146 bytes: the 146th byte is combined with the key's first character again.
  std::string longer(145, 'x');
  longer += 'A';
  EXPECT_EQ(Stored(longer).substr(5 + 2 * 145), "00");
  EXPECT_EQ(Stored("B"), "::S1:03");  // 'B' ^ 'A'
}

TEST(Scrambler, MarkerAndSchemeRules) {
  EXPECT_FALSE(IsScrambledValue("::S1"));
  EXPECT_FALSE(IsScrambledValue(""));
  EXPECT_TRUE(IsScrambledValue("::S1:"));
  EXPECT_TRUE(IsScrambledValue("::xx:anything"));
  EXPECT_FALSE(IsScrambledValue(":;S1:"));

  char already[32] = "::S1:0102";
  EXPECT_EQ(ScramblePassword(already, sizeof already), 1);  // never scrambled twice
  EXPECT_STREQ(already, "::S1:0102");

  char unknown[32] = "::S2:0102";
  EXPECT_EQ(UnscramblePassword(unknown, sizeof unknown), kScrambleFail);
  EXPECT_STREQ(unknown, "::S2:0102");
  std::string out = "untouched";
  EXPECT_FALSE(UnscrambledPassword("::S2:0102", out));

  char plain[32] = "plain words";  // stored before scrambling: passes through
  EXPECT_EQ(UnscramblePassword(plain, sizeof plain), 0);
  EXPECT_STREQ(plain, "plain words");
}

TEST(Scrambler, OverlongPasswordIsRefusedNeverCut) {
  // A 256-byte buffer holds "::S1:", 2 x 125 digits and the zero byte.
  EXPECT_EQ(ReadBack(Stored(std::string(125, 'p'), 256)), std::string(125, 'p'));
  char buf[256];
  std::memset(buf, 'p', 126);
  buf[126] = '\0';
  EXPECT_EQ(ScramblePassword(buf, sizeof buf), kScrambleFail);
  EXPECT_STREQ(buf, "");  // nothing left to store in clear
}

TEST(Scrambler, SwitchAndTextHelpers) {
  char buf[32] = "pw";
  SetPasswordScrambling(false);
  EXPECT_EQ(ScramblePassword(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "pw");
  SetPasswordScrambling(true);
  EXPECT_EQ(ScramblePassword(buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf).substr(0, 5), "::S1:");

  char text[16] = "BB";
  ScrambleText(text, sizeof text);
  EXPECT_STREQ(text, "032C");  // 'B'^'A', 'B'^'n'
  UnscrambleText(text);
  EXPECT_STREQ(text, "BB");
  char cut[4] = "BB";
  ScrambleText(cut, sizeof cut);
  EXPECT_STREQ(cut, "032");
  char odd[8] = "032";  // a last odd digit is ignored
  UnscrambleText(odd);
  EXPECT_STREQ(odd, "B");
}

TEST(Scrambler, KeyPhraseCanBeReplacedOnlyByAValidOne) {
  EXPECT_FALSE(SetScrambleKeyPhrase("short"));
  std::string endsInALineBreak(144, 'k');  // built in place: GCC -O1 saw a false bound in a sum
  endsInALineBreak += '\n';
  EXPECT_FALSE(SetScrambleKeyPhrase(endsInALineBreak));
  std::string before = Stored("pw");
  ASSERT_TRUE(SetScrambleKeyPhrase(std::string(145, 'k')));
  EXPECT_NE(Stored("pw"), before);
  EXPECT_EQ(ReadBack(Stored("pw")), "pw");
  ASSERT_TRUE(SetScrambleKeyPhrase(
      "Analysts.open.large.damaged.files.and.expect.every.byte.kept.every.error.located."
      "and.answers.at.once.so.the.workbench.reads.each.segment.withcare"));
  EXPECT_EQ(Stored("pw"), before);
}

}  // namespace
}  // namespace tarn
