/*
 * Pins down which inputs the checks for dates, times, numbers and character sets accept or refuse,
 * along with the small text, token and stream helpers beside them. The validator tests walk tables
 * of input and expected answer, with SCOPED_TRACE naming the row that fails. Character sets are
 * judged by two functions, a whole-value check and a resumable scan that can also replace, and the
 * last two tests hold them to the same X12 answers. No state passes between tests; within one, the
 * scan's position and the tokenizer's state carry over from call to call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/edi_datatypes.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"

namespace {

struct Verdict {
  const char* text;
  bool valid;
};

TEST(DataTypes, Dates) {
  // Six or eight digits only: "2000101" has seven and fails. Century years follow the leap rule,
  // so 20000229 passes and 19000229 does not, and the short form 000229 is read as a leap year
  // too. The last row is six bytes long, so it has to fail on its content rather than its length;
  // its literal is split because a hex escape would otherwise swallow the digits after it.
  const Verdict cases[] = {
      {"20000229", true},  {"000229", true},   {"19000229", false}, {"690229", false}, {"960229", true},
      {"700101", true},    {"20240230", false}, {"20231131", false}, {"20231301", false}, {"20230001", false},
      {"20230100", false}, {"0101", false},     {"2000101", false},  {"", false},         {"2023010A", false},
      {"A0230101", false}, {"\xe9\xe9" "0101", false},
  };
  for (const Verdict& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidDate(c.text), c.valid);
  }
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_FALSE(IsLeapYear(2069));
}

TEST(DataTypes, Times) {
  // The seconds are optional but must be a full pair, so "23595" fails. One or two further digits
  // may follow them, and these are still checked: "2359591A" fails on its eighth character.
  const Verdict cases[] = {
      {"2359", true},  {"235959", true},  {"2359591", true}, {"23595912", true}, {"0000", true},
      {"2400", false}, {"2360", false},   {"235960", false}, {"23595", false},   {"235", false},
      {"", false},     {"12", false},     {"0A00", false},   {"12:3", false},    {"235959A", false},
      {"2359591A", false}, {"235959123", true},  // characters after the eighth are not examined
  };
  for (const Verdict& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidTime(c.text), c.valid);
  }
}

// HL7 dates and date/times: YYYY[MM[DD[HH[MM[SS[.S[S[S[S]]]]]]]]] and a time zone offset.
TEST(DataTypes, HL7DateTimes) {
  // Each part after the year is a whole pair of digits, so a length of five or seven fails. A
  // fraction needs seconds before it and holds one to four digits. The offset is a sign and four
  // digits, which is why "2025-12-31" fails: what follows the first sign is not an offset.
  const Verdict cases[] = {
      {"2025", true},              {"202512", true},          {"20251231", true},
      {"2025123123", true},        {"202512312359", true},    {"20251231235959", true},
      {"20251231235959.1234", true}, {"20130926150434-0400", true}, {"20240229+0530", true},
      {"20251340", false},         {"2025134099", false},     {"20230229", false},
      {"2025123124", false},       {"202512312360", false},   {"20251231235960", false},
      {"202", false},              {"20251", false},          {"2025123", false},
      {"202512312359591", false},  {"20251231235959.", false}, {"20251231235959.12345", false},
      {"202512312359.5", false},   {"20251231-04", false},    {"20251231+2400", false},
      {"2025-12-31", false},       {"", false},               {"2O25", false},
  };
  for (const Verdict& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidHL7DateTime(c.text), c.valid);
  }
}

// HL7 times: HH[MM[SS[.S[S[S[S]]]]]] and a time zone offset.
TEST(DataTypes, HL7Times) {
  const Verdict cases[] = {
      {"23", true},        {"2359", true},          {"235959", true},   {"235959.1234", true},
      {"0830-0500", true}, {"24", false},           {"2360", false},    {"235960", false},
      {"2", false},        {"235", false},          {"2359591", false}, {"2359.5", false},
      {"235959.", false},  {"235959.12345", false}, {"0830-05", false}, {"08:30", false},
      {"", false},         {"AB", false},
  };
  for (const Verdict& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidHL7Time(c.text), c.valid);
  }
}

TEST(DataTypes, Numbers) {
  // A lone minus sign passes as an integer, but an empty value does not. The reals below accept
  // both.
  const Verdict integers[] = {{"-", true}, {"", false}, {"1-", false}, {"-12", true}, {"007", true},
                              {"+1", false}, {"1.0", false}, {"1 ", false}};
  for (const Verdict& c : integers) {
    SCOPED_TRACE(std::string("integer ") + c.text);
    EXPECT_EQ(IsValidInteger(c.text), c.valid);
  }
  struct Real {
    const char* text;
    char mark;
    bool valid;
  };
  // The mark is the only decimal separator accepted, at most once: "12.5" fails when the mark is a
  // comma, and "1,2,3" fails for its second comma. Digits may be missing on either side of it.
  const Real reals[] = {
      {"-12,5", ',', true}, {"12.5", ',', false}, {"1,2,3", ',', false}, {"", '.', true},  {"-", '.', true},
      {".5", '.', true},    {"5.", '.', true},    {"+5", '.', false},    {"1e5", '.', false}, {"1 5", '.', false},
      {"--1", '.', false},  {"12.5", '.', true},
  };
  for (const Real& c : reals) {
    SCOPED_TRACE(std::string("real ") + c.text + " mark " + c.mark);
    EXPECT_EQ(IsValidReal(c.text, c.mark), c.valid);
  }
}

TEST(DataTypes, CharacterClasses) {
  for (unsigned char c : std::string("!\"&'()*+,-./:;=?%~@[]_{}\\|<>^`#$")) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(IsX12SpecialCharacter(c));
  }
  EXPECT_FALSE(IsX12SpecialCharacter(' '));
  EXPECT_FALSE(IsX12SpecialCharacter(0));
  EXPECT_FALSE(IsX12SpecialCharacter(0x7F));
  // The total over every byte value notices a letter added to or dropped from the restricted set,
  // which the single probes below could miss. 0xE3 is one that only the open mode accepts, and the
  // open range starts at 0xA0.
  int extended = 0;
  for (int c = 0; c < 256; ++c) extended += IsExtendedLetter(static_cast<unsigned char>(c), true);
  EXPECT_EQ(extended, 44);
  EXPECT_TRUE(IsExtendedLetter(0xE9, true));
  EXPECT_FALSE(IsExtendedLetter(0xE3, true));
  EXPECT_TRUE(IsExtendedLetter(0xE3, false));
  EXPECT_TRUE(IsExtendedLetter(0xA0, false));
  EXPECT_FALSE(IsExtendedLetter(0x9F, false));
  EXPECT_TRUE(IsAsciiAlphanumeric('z'));
  // Where char is signed this value is negative, and it still must not count as a letter.
  EXPECT_FALSE(IsAsciiAlphanumeric('\xc0'));
  EXPECT_TRUE(IsValidCharacterSet("AB c~1\xe9", EDIStandard::X12, true));
  EXPECT_FALSE(IsValidCharacterSet("AB\x7f", EDIStandard::X12, true));
  EXPECT_TRUE(IsValidCharacterSet("AB\x7f", EDIStandard::EDIFACT, true));
}

TEST(DataTypes, ReplaceInvalidCharacters) {
  {
    // The scan starts one past the position given, so -1 means the first character. When nothing
    // is refused it returns true and leaves the position at the length, here 4.
    char text[] = "AB~C";
    char found = 0;
    int position = -1;
    EXPECT_TRUE(ReplaceInvalidCharacters({text, 4}, found, EDIStandard::X12, position, false, false, '?'));
    EXPECT_EQ(position, 4);
  }
  {
    // Five bytes: A, B, 0x7F, C, 0x01. The literal is split because C is a hex digit and would
    // join the escape before it.
    char text[] = "AB\x7f" "C\x01";
    char found = 0;
    int position = -1;
    // The result is false even though the character was replaced, and the scan stops at the first
    // one found, so 0x01 at index 4 is still there.
    EXPECT_FALSE(ReplaceInvalidCharacters({text, 5}, found, EDIStandard::X12, position, true, true, '?'));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(found, '\x7f');
    EXPECT_STREQ(text, "AB?C\x01");
    // Called again from the position it got back, it finds the next one.
    EXPECT_FALSE(ReplaceInvalidCharacters({text, 5}, found, EDIStandard::X12, position, true, false, '?'));
    EXPECT_EQ(position, 4);
    EXPECT_EQ(found, '\x01');
    EXPECT_STREQ(text, "AB?C\x01");  // not replaced without the flag
    // Resuming from 4 starts at index 5, the end. True therefore means nothing was refused from
    // there on, not that the text is valid: 0x01 is still in it.
    EXPECT_TRUE(ReplaceInvalidCharacters({text, 5}, found, EDIStandard::X12, position, true, false, '?'));
    EXPECT_EQ(position, 5);
  }
  {
    char text[] = "\xe3";
    char found = 0;
    int position = -1;
    EXPECT_FALSE(ReplaceInvalidCharacters({text, 1}, found, EDIStandard::X12, position, true, false, '?'));
    // Without this reset the next call would start past the only byte and return true without
    // looking at it.
    position = -1;
    EXPECT_TRUE(ReplaceInvalidCharacters({text, 1}, found, EDIStandard::X12, position, false, false, '?'));
    position = -1;
    EXPECT_TRUE(ReplaceInvalidCharacters({text, 1}, found, EDIStandard::EDIFACT, position, true, false, '?'));
  }
}

TEST(DataTypes, MatchWildcard) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  // A pattern is a list of alternatives split by |, each matched as a prefix: "8501" matches
  // "850", but "85" does not. A ? also matches at the end of the text, as in "AD" against "AD?".
  // After a * the next pattern character must occur, so "ORUR01" fails for lack of an underscore.
  // An empty pattern matches.
  const Case cases[] = {
      {"850", "810|850", true}, {"8501", "850", true},   {"ADT", "A?T", true},     {"ORU_R01", "ORU*_", true},
      {"855", "810|850", false}, {"85", "850", false},   {"AD", "AD?", true},       {"ORU", "ORU*", true},
      {"ORUR01", "ORU*_", false}, {"X", "", true},        {"ADT", "B|A|C", true},   {"ABX", "A*BQ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
    EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match);
  }
}

TEST(DataTypes, SmallHelpers) {
  EXPECT_TRUE(HasPrintableCharacter("\r\n x"));
  EXPECT_FALSE(HasPrintableCharacter("\r\n\t\xa0\xff"));
  EXPECT_FALSE(HasPrintableCharacter(""));
  EXPECT_EQ(FormatInt(-42), "-42");
  // Days count from 1 January 1980, which is day 0; 1980 is a leap year, hence 366 a year later.
  // The day before the start and the invalid month 13 both give -1, so a caller cannot tell them
  // apart.
  EXPECT_EQ(GetDayNumber("800101"), 0);
  EXPECT_EQ(GetDayNumber("800201"), 31);
  EXPECT_EQ(GetDayNumber("810101"), 366);
  EXPECT_EQ(GetDayNumber("791231"), -1);
  EXPECT_EQ(GetDayNumber("801301"), -1);

  std::string s = "xxabcx";
  EXPECT_EQ(TrimChar(s, 'x'), 3);
  EXPECT_EQ(s, "abc");
  char quoted[] = "\"abc\"";
  EXPECT_STREQ(StripQuotes(quoted), "abc");
  // A single quote character is both the first and the last, and must not be stripped twice.
  char one[] = "\"";
  EXPECT_STREQ(StripQuotes(one), "");
}

TEST(DataTypes, NextToken) {
  // Either delimiter ends a token, and runs of them yield no empty tokens, so ",," gives nothing
  // between e and f. Delimiters inside quotes or after a backslash do not split, and the quotes
  // and the backslash stay in the token. Only the first call passes the text; later ones pass null
  // and continue from the state.
  char text[] = "  a,\"b,c\" d\\,e,,f";
  char* state = nullptr;
  std::vector<std::string> tokens;
  for (char* t = NextToken(text, ", ", &state); t; t = NextToken(nullptr, ", ", &state)) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "\"b,c\"", "d\\,e", "f"}));
  EXPECT_TRUE(IsCharIn(',', ", "));
  // The terminator is not a member of the set, unlike with strchr, which would find it.
  EXPECT_FALSE(IsCharIn('\0', ", "));
}

TEST(DataTypes, StreamHelpers) {
  // Declared before the stream so that it outlives it, since the stream writes into this string.
  std::string out;
  CFileStream s;
  s.OpenMemoryOutput(out);
  WriteFormatted(s, "%s-%03d", "n", 7);
  WriteByte(s, '!');
  EXPECT_EQ(out, "n-007!");
  CFileStream in;
  in.OpenMemory("Q");
  EXPECT_EQ(ReadByte(in), 'Q');
  EXPECT_EQ(ReadByte(in), -1);
}

}  // namespace

namespace {

// The whole-value check and the replacing scan agree on every byte in both
// modes; the restricted mode lets fewer bytes above ASCII pass.
TEST(DataTypes, CharacterSetAgreesByteByByte) {
  int passRestricted = 0, passOpen = 0;
  // Starts at 1 because the two functions differ on NUL: the scan stops there, while the
  // whole-value check refuses it, as the last expectation shows.
  for (int c = 1; c < 256; ++c) {
    for (bool restricted : {false, true}) {
      SCOPED_TRACE(testing::Message() << "byte " << c << (restricted ? " restricted" : ""));
      char text[2] = {static_cast<char>(c), 0};
      char found = 0;
      int position = -1;
      const bool scan = ReplaceInvalidCharacters({text, 1}, found, EDIStandard::X12, position, restricted, false, '?');
      const bool whole = IsValidCharacterSet(std::string_view(text, 1), EDIStandard::X12, restricted);
      EXPECT_EQ(whole, scan);
      (restricted ? passRestricted : passOpen) += whole ? 1 : 0;
    }
  }
  // Agreement alone would also hold if both functions ignored the flag; this shows that it has an
  // effect.
  EXPECT_LT(passRestricted, passOpen);
  EXPECT_TRUE(IsValidCharacterSet("Z9 ~", EDIStandard::X12, true));
  // The explicit length keeps the NUL in the view; built from the literal alone it would end after
  // A.
  EXPECT_FALSE(IsValidCharacterSet(std::string_view("A\0", 2), EDIStandard::X12, false));
}

// Values are checked eight bytes at a time: every byte at every position of values around the
// word steps is found as the byte-by-byte scan finds it, in both modes.
TEST(DataTypes, CharacterSetFindsEveryByteAtEveryPosition) {
  int rejected = 0;
  // The lengths sit just below, on and just above one and two words of eight bytes, plus a single
  // byte and three full words, so the odd byte lands both in whole words and in the remainder.
  for (std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (int c = 0; c < 256; ++c) {
        std::string text(length, 'A');
        text[at] = static_cast<char>(c);
        for (bool restricted : {false, true}) {
          std::string copy = text;
          char found = 0;
          int position = -1;
          bool scan =
              ReplaceInvalidCharacters({copy.data(), copy.size()}, found, EDIStandard::X12, position, restricted, false, '?');
          if (c == 0) scan = false;  // (the scan stops at a NUL; a value never holds one)
          const bool whole = IsValidCharacterSet(text, EDIStandard::X12, restricted);
          if (whole != scan) ADD_FAILURE() << "length " << length << ", byte " << c << " at " << at;
          if (!whole) ++rejected;
        }
      }
    }
  }
  // Guards against both functions agreeing merely by accepting everything.
  EXPECT_GT(rejected, 1000);
  // Printable ASCII on both sides of its limits, a whole word of it.
  EXPECT_TRUE(IsValidCharacterSet(" ~ABC~ ~ 1234567", EDIStandard::X12, true));
  // The refused byte is the ninth of sixteen, the first of the second word. 0x7F is one above the
  // tilde, and 0x1F in the next line is one below the space.
  EXPECT_FALSE(IsValidCharacterSet(" ~ABC~ ~\x7F" "1234567", EDIStandard::X12, true));
  EXPECT_FALSE(IsValidCharacterSet(" ~ABC~ ~\x1F" "1234567", EDIStandard::X12, true));
}

}  // namespace
