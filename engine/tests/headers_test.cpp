/*
 * Checks how the CEDIEnv header readers turn the first segment of an X12, EDIFACT, TRADACOMS or
 * HL7 interchange into delimiters, named properties and a message list. Each reader starts on a
 * stream that already stands behind the segment's tag, returns 1 to go on or 0 to halt, and leaves
 * its findings in the environment. The tests then read these back through Delimiters, GetProperty
 * and Messages, where plain errors are kept apart from flagged delimiter conflicts. Most inputs
 * are a well-formed header with one thing changed, so an unexpected extra message also fails the
 * comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/edi_env.h"
#include "engine/edi_headers.h"
#include "engine/edi_keys.h"
#include "engine/edi_stream.h"
#include "test_util.h"

namespace {

// Builds an ISA header from defaults that read without a message, so a test sets just the member
// it wants to vary. The header has fixed-width fields, which is why replacements for members that
// Text() does not pad must keep their length.
struct Isa {
  char element = '*';
  char component = ':';
  char terminator = '~';
  std::string senderId = "ABC";
  std::string version = "00401";
  char isa11 = 'U';
  std::string date = "990101";
  std::string time = "1200";
  std::string control = "000000001";
  // Ten blanks, the full width of ISA02. Text() inserts this as it stands, so a replacement must
  // be ten bytes long too, as "AB\n" plus seven blanks is.
  std::string authId = "          ";

  std::string Text() const {
    // Because resize cuts as well as fills, a sender id longer than 15 bytes would be truncated
    // and the header would keep its length.
    auto pad = [](std::string s, std::size_t n) {
      s.resize(n, ' ');
      return s;
    };
    std::string e(1, element);
    std::string s = "ISA" + e + "00" + e + authId + e + "00" + e + pad("", 10) + e + "ZZ" + e + pad(senderId, 15) + e +
                    "ZZ" + e + pad("RECEIVER", 15) + e + date + e + time + e + isa11 + e + version + e + control + e +
                    "0" + e + "P" + e + component + terminator;
    return s;
  }
};

// Runs a header reader over text that follows the three-character tag.
int RunReader(CEDIEnv& env, int (CEDIEnv::*reader)(CFileStream&), const std::string& afterTag) {
  // The stream is local, so its position is lost on return. Tests that check where a reader stops
  // open a stream of their own.
  CFileStream in;
  in.OpenMemory(afterTag);
  return (env.*reader)(in);
}

// Drops the "ISA" tag, since ParseISA expects it to be consumed already. The text must hold at
// least three bytes, or substr throws.
int RunIsa(CEDIEnv& env, const std::string& text) { return RunReader(env, &CEDIEnv::ParseISA, text.substr(3)); }

// Renders the messages of one kind as "code text" in list order, for example "14 Invalid date
// '991332'". Callers compare whole vectors, so the order and number of messages are checked along
// with the wording.
std::vector<std::string> Texts(const CEDIMessageList& list, bool flagged) {
  std::vector<std::string> out;
  for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) {
    if (m->IsFlagged() == flagged) out.push_back(std::to_string(m->GetCode()) + " " + m->GetText());
  }
  return out;
}

TEST(IsaHeader, ReadsDelimitersAndFields) {
  Isa isa;
  // Later tests erase bytes at fixed offsets, which holds only while the default header is exactly
  // 106 bytes: the component separator at offset 104 and the terminator at 105.
  ASSERT_EQ(isa.Text().size(), 106u);
  CEDIEnv env;
  ASSERT_EQ(RunIsa(env, isa.Text()), 1);
  const CEDIDelimiters& d = env.Delimiters();
  EXPECT_EQ(d.element, '*');
  EXPECT_EQ(d.component, ':');
  EXPECT_EQ(d.terminator, '~');
  EXPECT_EQ(env.GetErrorCount(), 0);
  EXPECT_EQ(env.GetFlaggedCount(), 0);
  EXPECT_EQ(env.GetProperty("sender-id"), "ABC");  // trailing blanks cut
  EXPECT_EQ(env.GetProperty("receiver-id"), "RECEIVER");
  // ISA02 is all blanks, so cutting trailing blanks leaves nothing of it.
  EXPECT_EQ(env.GetProperty("auth-id"), "");
  EXPECT_EQ(env.GetProperty("auth-qual"), "00");
  EXPECT_EQ(env.GetProperty("control"), "000000001");
  EXPECT_EQ(env.GetProperty("version"), "00401");
  EXPECT_EQ(env.GetProperty("test"), "P");
}

// Separates what stops the reader from what it merely reports. A result of 0 means the delimiters
// cannot be used; bad field values and clashing delimiters still give 1, with the messages telling
// the two kinds apart.
TEST(IsaHeader, HaltsAndMessages) {
  struct Case {
    const char* name;
    Isa isa;
    int result;
    std::vector<std::string> errors;
    std::vector<std::string> flagged;
  };
  // Applies one change to a fresh default header and returns it, so no case inherits a change from
  // another.
  auto with = [](auto change) {
    Isa i;
    change(i);
    return i;
  };
  const Case cases[] = {
      {"alphanumeric terminator",
       with([](Isa& i) { i.terminator = 'A'; }),
       0,
       {"4 Parsing halted due to alpha-numeric as the segment terminator."},
       {}},
      {"blank terminator accepted", with([](Isa& i) { i.terminator = ' '; }), 1, {}, {}},
      {"blank element separator",
       with([](Isa& i) { i.element = ' '; }),
       0,
       {"26 Parsing halted due to alpha-numeric or space as the element delimiter."},
       {}},
      {"'#' element separator accepted", with([](Isa& i) { i.element = '#'; }), 1, {}, {}},
      {"element equals component",
       with([](Isa& i) { i.component = '*'; }),
       1,
       {},
       {"27 The sub-element delimiter is the same as the element delimiter. (Both are 0x2a)"}},
      {"terminator equals element",
       with([](Isa& i) { i.terminator = '*'; }),
       1,
       {},
       {"26 The element delimiter is the same as the segment delimiter. (Both are 0x2a)"}},
      {"bad date, time, control",
       with([](Isa& i) {
         // Month 13 with day 32, hour 24 with minute 60, and a letter in the control number: each
         // value keeps its field's width, so the layout stays intact. The control number is
         // expected first in the messages, although ISA13 stands behind the date and time.
         i.date = "991332";
         i.time = "2460";
         i.control = "00000000A";
       }),
       1,
       {"18 Invalid control number '00000000A'", "14 Invalid date '991332'", "15 Invalid time '2460'"},
       {}},
      {"embedded newline",
       with([](Isa& i) { i.authId = "AB\n       "; }),
       1,
       {"4 Embedded NEWLINE in the ISA."},
       {}},
      {"00501 with U",
       with([](Isa& i) {
         // With version 00501, ISA11 is the repetition separator, so the 'U' that passes without a
         // message under 00401 is flagged here.
         i.version = "00501";
         i.isa11 = 'U';
       }),
       1,
       {},
       {"29 The repeat delimiter is set to 'U'."}},
      {"00501 repetition equals component",
       with([](Isa& i) {
         // The colon is also the default component separator, which gives the clash at 0x3a. The
         // same ISA11 under 00401 is expected to pass.
         i.version = "00501";
         i.isa11 = ':';
       }),
       1,
       {},
       {"29 The repeat delimiter is the same as the sub-element delimiter. (Both are 0x3a)"}},
      {"00401 repetition equals component: not compared", with([](Isa& i) { i.isa11 = ':'; }), 1, {}, {}},
      {"letter as component separator",
       with([](Isa& i) { i.component = 'E'; }),
       1,
       {},
       {"27 The sub-element delimiter is a letter or digit and splits the values that hold it. (0x45)"}},
      {"digit as component separator",
       with([](Isa& i) { i.component = '0'; }),
       1,
       {},
       {"27 The sub-element delimiter is a letter or digit and splits the values that hold it. (0x30)"}},
      {"'>' as component separator", with([](Isa& i) { i.component = '>'; }), 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    EXPECT_EQ(RunIsa(env, c.isa.Text()), c.result);
    // Each case has its own environment, so these lists hold nothing from an earlier header. An
    // empty expected list asserts that no message of that kind was added.
    EXPECT_EQ(Texts(env.Messages(), false), c.errors);
    EXPECT_EQ(Texts(env.Messages(), true), c.flagged);
  }
}

// A field one byte short shifts ISA16 and the terminator by one: whatever follows the header
// then stands where the terminator belongs (the GS tag of a one-line file, a line end), and the
// terminator where ISA16 belongs. The field out of place is what is reported, in every layout.
TEST(IsaHeader, ShortFieldNamesFieldAndKey) {
  const struct {
    const char* name;
    const char* after;  // what follows the header's terminator
  } layouts[] = {
      {"one line", "GS*PO*SENDER*RECEIVER*20240101*1200*1*X*004010~ST*850*0001~"},
      {"a line end after each terminator", "\nGS*PO*SENDER*RECEIVER*20240101*1200*1*X*004010~\nST*850*0001~\n"},
      {"CR LF after each terminator", "\r\nGS*PO*SENDER*RECEIVER*20240101*1200*1*X*004010~\r\n"},
      {"a line end alone", "\n"},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Isa isa;
    isa.senderId = "ABC";
    std::string text = isa.Text();
    // ISA06 fills offsets 35 to 49, so this removes one of its padding blanks and leaves "ABC"
    // whole. The '~' moves from offset 105 to 104, and offset 105 now holds the first byte of the
    // layout: 'G', a line feed or a carriage return.
    text.erase(40, 1);  // ISA06 one byte short
    text += layout.after;
    CEDIEnv env;
    EXPECT_EQ(RunIsa(env, text), 0);
    // A single error is expected whichever byte landed in the terminator's place. Judging that
    // byte first would give a different answer for 'G', a letter, than for a line feed, which is a
    // legal terminator.
    EXPECT_EQ(Texts(env.Messages(), false),
              std::vector<std::string>{
                  "26 The ISA is not valid.  Some elements are missing or the wrong size at or near ISA06 (sender-id)\n"});
    EXPECT_EQ(Texts(env.Messages(), true), std::vector<std::string>{});
    EXPECT_EQ(env.GetProperty("auth-qual"), "00");
    EXPECT_EQ(env.GetProperty("sender-qual"), "ZZ");
    EXPECT_EQ(env.GetProperty("sender-id"), "");
  }
}

// A header that stops early leaves the fields it did not reach empty, whatever the interchange
// held before (a new one holds the clock's date, time and control number); the fields before the
// one out of place keep what the header says.
TEST(IsaHeader, FieldsNotReachedReadEmpty) {
  // The order follows the header from ISA01 to ISA15, because the check below compares an index
  // with the number of fields reached. ISA06 is index 5, so a header that breaks there has reached
  // 5 fields, indexes 0 to 4.
  const char* keys[] = {"auth-qual", "auth-id", "security-qual", "security-id", "sender-qual",
                        "sender-id", "receiver-qual", "receiver-id", "date",  "time",
                        "standard",  "version", "control",       "ack",   "test"};
  const std::string after = "GS*PO*SENDER*RECEIVER*20240101*1200*1*X*004010~";
  Isa good;
  CEDIEnv whole;
  // The intact header supplies the expected value of each field that was reached, so the
  // comparisons mean nothing unless it is read successfully.
  ASSERT_EQ(RunIsa(whole, good.Text() + after), 1);
  struct Case {
    const char* name;
    std::string text;
    std::size_t reached;  // the fields read before the header stopped
  };
  Isa letterTerminator;
  letterTerminator.terminator = 'A';
  Isa letterSeparator;
  letterSeparator.element = 'A';
  std::string isa06Short = good.Text(), isa13Short = good.Text(), isa14Short = good.Text();
  // The three offsets fall inside ISA06 (35 to 49), inside ISA13 (90 to 98) and on ISA14 (100).
  // The last erase removes the whole one-byte field and leaves two separators side by side.
  isa06Short.erase(40, 1);
  isa13Short.erase(92, 1);
  isa14Short.erase(100, 1);
  const Case cases[] = {
      {"not enough data", "ISA*00*", 0},
      {"a letter as terminator", letterTerminator.Text() + after, 0},
      {"a letter as element separator", letterSeparator.Text() + after, 0},
      {"ISA06 one byte short", isa06Short + after, 5},
      {"ISA13 one byte short", isa13Short + after, 12},
      {"ISA14 missing", isa14Short + after, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    // The values set here differ both from empty and from what the header holds (990101, 000000001
    // and 0), so a value left over from before cannot pass for either expected result.
    env.SetProperty("date", "991231");
    env.SetProperty("control", "000000077");
    env.SetProperty("ack", "1");
    ASSERT_EQ(RunIsa(env, c.text), 0);
    for (std::size_t k = 0; k < std::size(keys); ++k) {
      SCOPED_TRACE(keys[k]);
      // For the ISA13 case, indexes 0 to 11 must match the intact header, while control, ack and
      // test must be empty.
      EXPECT_EQ(env.GetProperty(keys[k]), k < c.reached ? whole.GetProperty(keys[k]) : "");
    }
  }
}

// Four bytes follow the tag where a full header has 103, so the reader reports the shortage and
// halts.
TEST(IsaHeader, NotEnoughData) {
  CEDIEnv env;
  EXPECT_EQ(RunIsa(env, "ISA*00*"), 0);
  EXPECT_EQ(Texts(env.Messages(), false), std::vector<std::string>{"4 Not enough data for an ISA"});
}

// Support and separator are separate results: with 'U' the delimiters still carry that character
// while X12RepeatSupport is "0". The repetition character alone therefore does not tell whether
// repeats apply.
TEST(IsaHeader, RepetitionSupport) {
  struct Case {
    const char* version;
    char isa11;
    const char* support;
    char repetition;
  };
  const Case cases[] = {
      {"00401", 'U', "0", 'U'},
      {"00501", '^', "1", '^'},
      {"00501", 'U', "0", 'U'},
      {"00501", ' ', "1", 0},  // blank ISA11 is cut away: no repetition separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " '" + c.isa11 + "'");
    Isa isa;
    isa.version = c.version;
    isa.isa11 = c.isa11;
    CEDIEnv env;
    ASSERT_EQ(RunIsa(env, isa.Text()), 1);
    EXPECT_EQ(env.GetProperty("X12RepeatSupport"), c.support);
    EXPECT_EQ(env.Delimiters().repetition, c.repetition);
  }
}

TEST(EdifactHeader, UnaThenUnb) {
  CEDIEnv env;
  env.SetStandard(EDIStandard::EDIFACT);
  CFileStream in;
  // The six bytes after the UNA tag are, in order, component, element, decimal mark, release,
  // repetition and terminator. The line end behind them belongs to no segment.
  std::string text = ":+.? '\r\nUNB+UNOA:1+abc:zz+XYZ:01+200101:1200+42'UNH";
  in.OpenMemory(text);
  ASSERT_EQ(env.ParseUNA(in), 1);
  EXPECT_TRUE(env.HadUNA());
  // This must come between the two parsers: it passes the line end and consumes the "UNB" tag,
  // leaving ParseUNB at the element separator.
  ASSERT_TRUE(env.ReadTagAfterUNA(in));
  ASSERT_EQ(env.ParseUNB(in), 1);
  const CEDIDelimiters& d = env.Delimiters();
  EXPECT_EQ(d.component, ':');
  EXPECT_EQ(d.element, '+');
  EXPECT_EQ(d.release, '?');
  EXPECT_EQ(d.repetition, ' ');
  EXPECT_EQ(d.terminator, '\'');
  EXPECT_EQ(d.standard, EDIStandard::EDIFACT);
  EXPECT_EQ(env.GetProperty("standard"), "UNOA");
  EXPECT_EQ(env.GetProperty("version"), "1");
  // The header has "abc:zz" in lower case; the id and its qualifier are both stored in upper case.
  EXPECT_EQ(env.GetProperty("sender-id"), "ABC");
  EXPECT_EQ(env.GetProperty("sender-qual"), "ZZ");
  EXPECT_EQ(env.GetProperty("receiver-id"), "XYZ");
  EXPECT_EQ(env.GetProperty("date"), "200101");
  EXPECT_EQ(env.GetProperty("time"), "1200");
  EXPECT_EQ(env.GetProperty("control"), "42");
  EXPECT_EQ(env.GetProperty("test"), "");  // UNB11 absent
  EXPECT_EQ(env.GetErrorCount(), 0);
  EXPECT_EQ(in.GetByte(), 'U');  // the stream stands behind the UNB
}

TEST(EdifactHeader, TagAfterUna) {
  struct Case {
    const char* text;
    bool unb;
  };
  // One line end or one blank may stand between the UNA and the UNB tag. Two line feeds, a
  // different tag or the end of the stream give false.
  const Case cases[] = {{"UNB", true}, {"\r\nUNB", true}, {"\nUNB", true}, {" UNB", true},
                        {"UNH", false}, {"\r\n", false}, {"\n\nUNB", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CEDIEnv env;
    CFileStream in;
    in.OpenMemory(c.text);
    EXPECT_EQ(env.ReadTagAfterUNA(in), c.unb);
  }
}

TEST(EdifactHeader, UnbCases) {
  {
    SCOPED_TRACE("control-character set");
    CEDIEnv env;
    // The first byte, 0x1d, selects the whole control-character set without a UNA, and that set
    // has no release character. The literal is split because a hex escape takes in every hex digit
    // that follows: "\x1d" and "A" written together would be one escape.
    std::string text = "\x1dUNOA\x1f" "1\x1d" "A\x1d" "B\x1d" "200101\x1f" "1200\x1d" "7\x1cUNH";
    EXPECT_EQ(RunReader(env, &CEDIEnv::ParseUNB, text), 1);
    EXPECT_EQ(env.Delimiters().terminator, '\x1c');
    EXPECT_EQ(env.Delimiters().element, '\x1d');
    EXPECT_EQ(env.Delimiters().component, '\x1f');
    EXPECT_EQ(env.Delimiters().release, 0);
    EXPECT_EQ(env.GetProperty("control"), "7");
    EXPECT_EQ(env.GetProperty("time"), "1200");
  }
  {
    SCOPED_TRACE("colon instead of plus");
    CEDIEnv env;
    EXPECT_EQ(RunReader(env, &CEDIEnv::ParseUNB, ":UNOA:1'"), 0);
    EXPECT_EQ(Texts(env.Messages(), false),
              std::vector<std::string>{"26 Parsing halted due to an unexpected value as the element delimiter."});
  }
  {
    SCOPED_TRACE("bad date and time are stored anyway");
    CEDIEnv env;
    // Month 13 and hour 25 are reported, yet the reader goes on and returns 1.
    EXPECT_EQ(RunReader(env, &CEDIEnv::ParseUNB, "+UNOA:1+A+B+201301:2500+1'"), 1);
    EXPECT_EQ(Texts(env.Messages(), false),
              (std::vector<std::string>{"14 Invalid date '201301'", "15 Invalid time '2500'"}));
    EXPECT_EQ(env.GetProperty("date"), "201301");
  }
  {
    SCOPED_TRACE("no terminator");
    CEDIEnv env;
    // A run of 12000 digits with no apostrophe leaves the header without an end. The reader
    // reports that but still returns 1 and keeps the fields it split off.
    EXPECT_EQ(RunReader(env, &CEDIEnv::ParseUNB, "+UNOA:1+A+B+200101:1200+" + std::string(12000, '9')), 1);
    EXPECT_EQ(Texts(env.Messages(), false),
              std::vector<std::string>{"4 Error parsing EDI. Unable to determine segment delimiter"});
    EXPECT_EQ(env.GetProperty("sender-id"), "A");
  }
  {
    SCOPED_TRACE("line feed in the header is reported on the interchange");
    CEDIEnv env;
    // The line feed stands where the apostrophe was expected, and it becomes the segment
    // terminator instead of halting the reader.
    EXPECT_EQ(RunReader(env, &CEDIEnv::ParseUNB, "+UNOA:1+A+B+200101:1200+1\nUNH"), 1);
    EXPECT_EQ(Texts(env.Messages(), false),
              std::vector<std::string>{"4 Linefeed found in data. Changing segment delimiter to linefeed."});
  }
}

TEST(TradacomsHeader, StxFieldsAndTimeCheck) {
  struct Case {
    const char* text;
    std::vector<std::string> errors;
  };
  // The time is an optional second component of the date: the first case leaves it out without an
  // error, the second has minute 61. The third has month 13 and leaves out both party names.
  const Case cases[] = {
      {"=ANA:1+5000:sender co+5010:RECEIVER+940321+REF1+PW+APP+B'", {}},
      {"=ANA:1+5000:sender co+5010:RECEIVER+940321:2561+REF1'", {"15 Invalid time '2561'"}},
      {"=ANA:1+5000+5010+941321+REF1'", {"14 Invalid date '941321'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CEDIEnv env;
    env.SetStandard(EDIStandard::TRADACOMS);
    EXPECT_EQ(RunReader(env, &CEDIEnv::ParseSTX, c.text), 1);
    EXPECT_EQ(Texts(env.Messages(), false), c.errors);
    EXPECT_EQ(env.Delimiters().tagSeparator, '=');
    EXPECT_EQ(env.Delimiters().standard, EDIStandard::TRADACOMS);
    EXPECT_EQ(env.GetProperty("standard"), "ANA");
    EXPECT_EQ(env.GetProperty("sender-id"), "5000");
    // In an STX the second component of a party is its name, not a qualifier, so it must not end
    // up here; it is read back as sender-name below.
    EXPECT_EQ(env.GetProperty("sender-qual"), "");
    EXPECT_EQ(env.GetProperty("control"), "REF1");
  }
  CEDIEnv env;
  // The id is stored in upper case while the name beside it keeps its case, so "abc:sender co"
  // reads as "ABC" and "sender co".
  RunReader(env, &CEDIEnv::ParseSTX, "=ANA:1+abc:sender co+5010:RECEIVER+940321+REF1+PW+APP+B'");
  EXPECT_EQ(env.GetProperty("sender-id"), "ABC");
  EXPECT_EQ(env.GetProperty("sender-name"), "sender co");
  EXPECT_EQ(env.GetProperty("auth-id"), "PW");
  EXPECT_EQ(env.GetProperty("app-ref"), "APP");
  EXPECT_EQ(env.GetProperty("priority"), "B");
  // The STX line carries no value for either test or ack; "P" and "0" are what they read without
  // one.
  EXPECT_EQ(env.GetProperty("test"), "P");
  EXPECT_EQ(env.GetProperty("ack"), "0");
}

TEST(Hl7Header, FhsLine) {
  CEDIEnv env;
  env.SetStandard(EDIStandard::HL7);
  CFileStream in;
  in.OpenMemory("|^~\\&|APP|FAC\nBHS");
  ASSERT_EQ(env.ParseFHS(in), 1);
  const CEDIDelimiters& d = env.Delimiters();
  EXPECT_EQ(d.element, '|');
  EXPECT_EQ(d.component, '^');
  EXPECT_EQ(d.repetition, '~');
  EXPECT_EQ(d.release, '\\');
  EXPECT_EQ(d.subComponent, '&');
  EXPECT_EQ(env.GetProperty("separator"), "|");
  EXPECT_EQ(env.GetProperty("encoding-chars"), "^~\\&");
  EXPECT_EQ(env.GetProperty("sender-app"), "APP");
  EXPECT_EQ(env.GetProperty("sender-id"), "FAC");
  EXPECT_EQ(env.GetFlaggedCount(), 0);
  EXPECT_EQ(in.GetByte(), 'B');
}

TEST(Hl7Header, FhsEdgeCases) {
  {
    SCOPED_TRACE("conflict");
    CEDIEnv env;
    RunReader(env, &CEDIEnv::ParseFHS, "||~\\&|APP\n");
    EXPECT_EQ(Texts(env.Messages(), true),
              std::vector<std::string>{"27 The sub-element delimiter is the same as the element delimiter. (Both are 0x7c)"});
  }
  {
    SCOPED_TRACE("repetition equals release: code 29");
    CEDIEnv env;
    // The third encoding character, the release, repeats the second. The clash gets code 29 as a
    // repeat delimiter problem, unlike the component clash above, which gets 27.
    RunReader(env, &CEDIEnv::ParseFHS, "|^~~&|APP\n");
    EXPECT_EQ(Texts(env.Messages(), true),
              std::vector<std::string>{"29 The release delimiter is the same as the repeat delimiter. (Both are 0x7e)"});
  }
  {
    SCOPED_TRACE("stream ends inside the encoding characters");
    CEDIEnv env;
    // With the standard set beforehand, the delimiters that the two-byte stream does not reach
    // have HL7 values to keep.
    env.SetStandard(EDIStandard::HL7);
    EXPECT_EQ(RunReader(env, &CEDIEnv::ParseFHS, "#^"), 1);
    EXPECT_EQ(env.Delimiters().element, '#');
    EXPECT_EQ(env.Delimiters().component, '^');
    EXPECT_EQ(env.Delimiters().repetition, '~');  // not read: unchanged
    EXPECT_EQ(env.GetProperty("encoding-chars"), "^");
  }
  {
    SCOPED_TRACE("line of 768 bytes without line end");
    CEDIEnv env;
    // The text is 1006 bytes, the six delimiter bytes and 1000 letters. The reader stops after 768
    // bytes, so 762 letters land in the first field and the rest stays in the stream.
    std::string text = "|^~\\&|" + std::string(1000, 'x');
    CFileStream in;
    in.OpenMemory(text);
    env.ParseFHS(in);
    EXPECT_EQ(env.GetProperty("sender-app").size(), 768u - 6u);
    EXPECT_EQ(in.Tell(), 768);
  }
  // The header line ends at CR (HL7's own segment terminator), LF or CR LF; the line end is
  // not part of the last field and the stream stands at the next line.
  for (const char* end : {"\r", "\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    CEDIEnv env;
    const std::string text = std::string("|^~\\&|APP|FAC") + end + "BHS|^~\\&\r";
    CFileStream in;
    in.OpenMemory(text);
    EXPECT_EQ(env.ParseFHS(in), 1);
    EXPECT_EQ(env.GetProperty("sender-app"), "APP");
    EXPECT_EQ(env.GetProperty("sender-id"), "FAC");
    // "|^~\&|APP|FAC" is 13 bytes, so the stream must stand at 14 after CR or LF and at 15 after
    // CR LF. Stopping at 14 in the last case would leave the line feed in front of the BHS.
    EXPECT_EQ(in.Tell(), static_cast<std::int64_t>(13 + std::strlen(end)));
  }
  {
    SCOPED_TRACE("more fields than keys");
    CEDIEnv env;
    // Each value is its own field number, with the separator as field 1 and the encoding
    // characters as field 2. The control number is therefore field 11, and the surplus fields must
    // not shift or overwrite the named ones.
    RunReader(env, &CEDIEnv::ParseFHS, "|^~\\&|3|4|5|6|7|8|9|10|11|12|13|14\n");
    EXPECT_EQ(env.GetProperty("control"), "11");
    EXPECT_EQ(env.GetProperty("reference-id"), "12");
  }
}

// Covers an HL7 message with no file header. ParseBareMSH takes the delimiters from the MSH and
// records an FHS envelope marked not visible, then puts the stream back behind the tag so that the
// segment can be read again as ordinary data.
TEST(Hl7Header, BareMshSetsDelimitersAndRewinds) {
  CEDIEnv env;
  CFileStream in;
  in.OpenMemory("|^~\\&|APP|FAC\nPID|1\n");
  ASSERT_EQ(env.ParseBareMSH(in), 1);
  EXPECT_EQ(env.GetStandard(), EDIStandard::HL7);
  EXPECT_EQ(env.GetProperty("envelope"), "FHS");
  EXPECT_EQ(env.GetProperty("visible"), "false");
  EXPECT_EQ(env.Delimiters().element, '|');
  EXPECT_EQ(env.Delimiters().subComponent, '&');
  EXPECT_EQ(env.Delimiters().terminator, '\n');
  // The body parser then reads the MSH segment itself.
  CEDISeg msh("MSH");
  msh.Read(in, env.Delimiters());
  // The separator counts as the first element of an MSH, and the encoding characters as the
  // second. They must come back unsplit, although they consist of delimiters.
  EXPECT_EQ(msh.GetElement(0), "|");
  EXPECT_EQ(msh.GetElement(1), "^~\\&");
  EXPECT_EQ(msh.GetElement(2), "APP");
  EXPECT_EQ(msh.GetElement(3), "FAC");

  CEDIEnv shortEnv;
  CFileStream tiny;
  tiny.OpenMemory("|^~");
  // Three bytes end before the release and sub-component characters, and here that fails.
  // ParseFHS, by contrast, returns 1 even for "#^".
  EXPECT_EQ(shortEnv.ParseBareMSH(tiny), 0);
}

TEST(X12Header, BgEnvelope) {
  CEDIEnv env;
  CFileStream in;
  // The text starts at the first field, so the tag and the separator behind it count as already
  // read. The line feed ends the header and becomes the terminator.
  in.OpenMemory("AUTH*SEC*SND*RCV*990101*1200*42\nST*810");
  ASSERT_EQ(env.ParseBG(in), 1);
  EXPECT_EQ(env.GetProperty("auth-id"), "AUTH");
  EXPECT_EQ(env.GetProperty("security-id"), "SEC");
  EXPECT_EQ(env.GetProperty("sender-id"), "SND");
  EXPECT_EQ(env.GetProperty("receiver-id"), "RCV");
  EXPECT_EQ(env.GetProperty("date"), "990101");
  EXPECT_EQ(env.GetProperty("time"), "1200");
  // "42" is filled with zeros on the left to nine digits, the width of an ISA control number.
  EXPECT_EQ(env.GetProperty("control"), "000000042");
  // The BG line has no field for a version or a qualifier, so this value and "ZZ" are supplied by
  // the reader.
  EXPECT_EQ(env.GetProperty("version"), "00401");
  EXPECT_EQ(env.GetProperty("sender-qual"), "ZZ");
  EXPECT_EQ(env.GetProperty("envelope"), "BG");
  EXPECT_EQ(env.Delimiters().terminator, '\n');
  EXPECT_EQ(in.GetByte(), 'S');
}

TEST(Delimiters, LegalityAndDescription) {
  EXPECT_EQ(IsLegalTerminator('~'), 1);
  EXPECT_EQ(IsLegalTerminator('\n'), 1);
  EXPECT_EQ(IsLegalTerminator('\x1c'), 1);
  EXPECT_EQ(IsLegalTerminator('\x08'), 0);
  EXPECT_EQ(IsLegalTerminator('\x18'), 0);
  EXPECT_EQ(IsLegalTerminator('*'), 0);
  EXPECT_EQ(IsLegalElementSeparator('*'), 1);
  EXPECT_EQ(IsLegalElementSeparator('|'), 1);
  // These checks are stricter than the ISA reader, which accepts '#' as element separator and a
  // blank as terminator in the cases above. Do not expect the two to agree.
  EXPECT_EQ(IsLegalElementSeparator('#'), 0);
  EXPECT_EQ(IsLegalElementSeparator(' '), 0);
  EXPECT_EQ(IsLegalSubElementSeparator('>'), 1);
  EXPECT_EQ(IsLegalSubElementSeparator('\x0f'), 0);
  // A visible character is shown in quotes with its code; a control character, a blank or a byte
  // above 0x7f gives the code alone.
  EXPECT_EQ(DescribeDelimiter('*'), "'*' (0x2a)");
  EXPECT_EQ(DescribeDelimiter('\n'), "0x0a");
  EXPECT_EQ(DescribeDelimiter(' '), "0x20");
  // Where char is signed this byte is negative, and it must still print as two hex digits rather
  // than sign-extended.
  EXPECT_EQ(DescribeDelimiter('\xe9'), "0xe9");
}

}  // namespace
