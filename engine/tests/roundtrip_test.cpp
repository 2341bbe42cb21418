// Round trips: a file parsed and written back gives its own bytes again, or exactly the
// normalised form the writers promise. The fixtures in tests/roundtrip hold one file per case;
// a case whose written form differs ("norm-NAME") has its expected output beside it
// ("norm-NAME.expected") and its reason in kNormalisedFixtures. The samples folder is checked
// the same way, with the documented differences of each sample listed in kNormalisedSamples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/tests/scratch.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "samples_util.h"
#include "write_util.h"
#include "tarnix_test_dir.h"

namespace {

namespace fs = std::filesystem;

struct RoundTrip {
  EDIParseResult result = EDIParseResult::kNotRead;
  int errors = 0;
  int envelopes = 0;
  std::string written;
};

RoundTrip ParseAndWrite(std::string_view bytes) {
  RoundTrip r;
  CFileStream in;
  in.OpenMemory(bytes);
  CEDIFile file;
  r.result = file.Parse(in, -1);
  r.errors = file.GetErrorCount();
  r.envelopes = file.GetEnvelopeCount();
  r.written = WrittenText(file);
  return r;
}

// Where two texts first differ, for failure messages (bytes escaped).
std::string FirstDifference(const std::string& expected, const std::string& written) {
  std::size_t i = 0;
  while (i < expected.size() && i < written.size() && expected[i] == written[i]) ++i;
  const std::size_t from = i > 30 ? i - 30 : 0;
  auto show = [&](const std::string& s) {
    std::string out;
    for (char c : s.substr(from, 60)) {
      if (c == '\r') out += "\\r";
      else if (c == '\n') out += "\\n";
      else out += c;
    }
    return out;
  };
  return "at byte " + std::to_string(i) + ": expected \"" + show(expected) + "\", written \"" + show(written) + "\"";
}

// What the writer wrote reads back without errors and writes the same bytes again.
void ExpectStable(const RoundTrip& first) {
  const RoundTrip second = ParseAndWrite(first.written);
  EXPECT_EQ(second.result, EDIParseResult::kParsed);
  EXPECT_EQ(second.errors, 0);
  EXPECT_EQ(second.envelopes, first.envelopes);
  EXPECT_TRUE(second.written == first.written) << FirstDifference(first.written, second.written);
}

// Fixtures whose written form differs from the input, and why. What remains corrects the file
// (counts and control numbers taken from the model), follows a fixed form the writers are
// given (GEIS and mailbag records), or lies outside the model (layout blanks, text that is
// no EDI).
const std::map<std::string, const char*> kNormalisedFixtures = {
    {"norm-x12-stale-counts.edi", "SE, GE and IEA counts are computed from the model"},
    {"norm-edifact-stale-counts.edi", "UNT, UNE and UNZ counts are computed from the model"},
    {"norm-x12-layout.edi",
     "blanks before a tag and after a terminator are skipped (a tab before a tag is a blank too)"},
    {"norm-geis-crlf.edi", "GES and GEE lines end with LF; the body is kept as read"},
    {"norm-text-around-interchanges.edi",
     "a text line between interchanges is not part of the model (the byte-order mark is kept)"},
    {"norm-mailbag-line-breaks.edi", "mailbag records are written without line breaks"},
};

std::vector<fs::path> Fixtures() {
  std::vector<fs::path> list;
  for (const auto& entry : fs::directory_iterator(fs::path(TARNIX_TEST_DIR) / "roundtrip"))
    if (entry.path().extension() != ".expected") list.push_back(entry.path());
  std::sort(list.begin(), list.end());
  return list;
}

TEST(RoundTrip, FixturesWriteBackAsReadOrAsNormalised) {
  const std::vector<fs::path> fixtures = Fixtures();
  ASSERT_GE(fixtures.size(), 20u);
  std::size_t normalised = 0;
  for (const fs::path& path : fixtures) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string input = samples::ReadBytes(path);
    const RoundTrip first = ParseAndWrite(input);
    EXPECT_GT(first.envelopes, 0);
    fs::path expectedPath = path;
    expectedPath += ".expected";
    if (name.rfind("norm-", 0) == 0) {
      ++normalised;
      ASSERT_TRUE(kNormalisedFixtures.count(name)) << "no reason given for " << name;
      ASSERT_TRUE(fs::exists(expectedPath));
      const std::string expected = samples::ReadBytes(expectedPath);
      EXPECT_NE(expected, input) << "a normalised case must differ from its input";
      EXPECT_TRUE(first.written == expected) << FirstDifference(expected, first.written);
    } else {
      EXPECT_FALSE(fs::exists(expectedPath));
      EXPECT_EQ(first.result, EDIParseResult::kParsed);
      EXPECT_EQ(first.errors, 0);
      EXPECT_TRUE(first.written == input) << FirstDifference(input, first.written);
    }
    ExpectStable(first);
  }
  EXPECT_EQ(normalised, kNormalisedFixtures.size());
}

// Inputs with findings write back in a form that reads back the same: what follows the last
// segment (a line end or none) is noted only for a segment that was kept.
TEST(RoundTrip, WrittenFormReadsBackTheSame) {
  const struct {
    const char* name;
    const char* input;
    const char* written;
  } cases[] = {
      {"HL7 ending in a damaged line",
       "MSH|^~\\&|A|B|C|D|20261213||ADT^A08|M1|P|2.5\nPID|1\n/*",
       "MSH|^~\\&|A|B|C|D|20261213||ADT^A08|M1|P|2.5\nPID|1\n"},
      {"HL7 ending without a line end",
       "MSH|^~\\&|A|B|C|D|20261213||ADT^A08|M1|P|2.5\nPID|1",
       "MSH|^~\\&|A|B|C|D|20261213||ADT^A08|M1|P|2.5\nPID|1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RoundTrip first = ParseAndWrite(c.input);
    EXPECT_EQ(first.written, c.written);
    EXPECT_EQ(ParseAndWrite(first.written).written, first.written);
  }
}

// Where the parse stops (a stop of the scan, a mailbag inside a mailbag) everything after is kept
// as read and written back unchanged, so saving such a file never makes it shorter. An
// interchange whose data ended before its trailer, or that could not be read on (a trailer of
// another standard), is in the model with what was read; what it did not take (a segment cut
// short, the foreign trailer, a mailbag trailer) is kept behind it.
TEST(RoundTrip, UnusableInterchangesWriteBackAsRead) {
  const std::string x12 =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
      "*261213*1200*U*00401*000000105*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1200*105*X*004010~\nST*850*0001~\nBEG*00*SA*PO1**20261213~\nSE*3*0001~"
      "\n";
  const std::string x12Trailers = "GE*1*105~\nIEA*1*000000105~\n";
  const std::string edifact =
      "UNB+UNOA:1+SENDER+RECEIVER+261213:1200+REF2'UNH+M1+INVOIC:D:01B:UN:EAN010'BGM+380+INV9+9'UNT+3+M1'";
  const std::string mailbagHeader = "IH*00304*LOGON*SECRET*ZZ*SENDER*01*RECEIVER*261213*120000*UT*123*P~";
  std::string manyLines;
  for (int i = 0; i < 30; ++i) manyLines += "line " + std::to_string(i) + "\n";
  const struct {
    const char* name;
    std::string input;
    int envelopesKept;   // interchanges in the model when the parse stopped
    std::size_t tailAt;  // where the kept bytes begin
    std::string written = {};  // when not the input: the text outside the model is left out
  } cases[] = {
      {"X12 without GE and IEA", x12, 1, x12.size()},
      {"X12 cut inside a segment", x12 + "REF*DP*12", 1, x12.size()},
      {"X12 cut inside a tag", x12 + "RE", 1, x12.size()},
      {"X12 without IEA after a whole one", x12 + x12Trailers + x12 + "GE*1*105~\n", 2,
       (x12 + x12Trailers + x12 + "GE*1*105~\n").size()},
      {"X12 closed by an UNZ", x12 + "GE*1*105~\nUNZ*1*000000105~\n", 1, (x12 + "GE*1*105~\n").size()},
      {"EDIFACT without UNZ, then text", edifact + "\nsome text\n", 1, edifact.size() + 1},
      {"text before an interchange without trailer", "hello\n" + x12, 1, x12.size() + 6, x12},
      {"inside a mailbag", mailbagHeader + x12 + x12Trailers + x12 + "IT*123*0*2~", 2,
       (mailbagHeader + x12 + x12Trailers + x12).size()},
      {"a mailbag inside a mailbag", mailbagHeader + x12 + x12Trailers + mailbagHeader + x12 + x12Trailers + "IT*123*0*1~",
       1, (mailbagHeader + x12 + x12Trailers).size()},
      {"the scan gave up on text before an interchange", manyLines + x12 + x12Trailers, 0, 0},
      {"a mailbag trailer with a bad date, then more",
       "IH*00304*L*P*ZZ*S*01*R*261399*120000*UT*9*P~IT*9*0*0~" + x12 + x12Trailers, 0,
       std::string("IH*00304*L*P*ZZ*S*01*R*261399*120000*UT*9*P~").size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFileStream in;
    in.OpenMemory(c.input);
    CEDIFile file;
    EXPECT_NE(file.Parse(in, -1), EDIParseResult::kParsed);
    EXPECT_EQ(file.GetEnvelopeCount(), c.envelopesKept);
    EXPECT_EQ(file.GetUnreadTailOffset(), static_cast<std::int64_t>(c.tailAt));
    EXPECT_EQ(file.GetUnreadTail(), c.input.substr(c.tailAt));
    const std::string expected = c.written.empty() ? c.input : c.written;
    const std::string written = WrittenText(file);
    EXPECT_TRUE(written == expected) << FirstDifference(expected, written);
    EXPECT_EQ(ParseAndWrite(written).written, written);
  }
}

// A start whose header cannot be read (a damaged ISA, a word such as "VISA") keeps the bytes
// around it: in front of the next interchange, or after the last one as the unread tail. Text
// without such a start is still left out, as reported when read.
TEST(RoundTrip, DamagedHeadersWriteBackAsRead) {
  const std::string x12 =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
      "*261213*1200*U*00401*000000105*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1200*105*X*004010~\nST*850*0001~\nBEG*00*SA*PO1**20261213~\nSE*3*0001~"
      "\nGE*1*105~\nIEA*1*000000105~\n";
  const std::string damaged = "ISA*00*  broken header~\nGS*PO*X~\n";
  const struct {
    const char* name;
    std::string input;
    std::string expected;      // the file as written
    std::string secondBefore;  // text kept before the second interchange
    std::string tail;          // kept after the last one
  } cases[] = {
      {"between two interchanges", x12 + damaged + x12, x12 + damaged + x12, damaged, ""},
      {"with text around it", x12 + "note\n" + damaged + "more\n" + x12,
       x12 + "note\n" + damaged + "more\n" + x12, "note\n" + damaged + "more\n", ""},
      {"a word holding the tag", x12 + "paid by VISA\n" + x12, x12 + "paid by VISA\n" + x12, "paid by VISA\n",
       ""},
      {"after the last interchange", x12 + x12 + damaged, x12 + x12 + damaged, "", damaged},
      {"plain text still left out", x12 + "note\n" + x12, x12 + x12, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFileStream in;
    in.OpenMemory(c.input);
    CEDIFile file;
    file.Parse(in, -1);
    ASSERT_EQ(file.GetEnvelopeCount(), 2);
    EXPECT_EQ(file.GetFirstEnvelope()->GetTextBefore(), "");
    EXPECT_EQ(file.GetLastEnvelope()->GetTextBefore(), c.secondBefore);
    EXPECT_EQ(file.GetUnreadTail(), c.tail);
    const std::string written = WrittenText(file);
    EXPECT_TRUE(written == c.expected) << FirstDifference(c.expected, written);
    EXPECT_EQ(ParseAndWrite(written).written, written);
    CEDIFile copy;
    copy.CopyFrom(file);
    EXPECT_EQ(WrittenText(copy), written);
  }
  // Before the first interchange.
  const std::string first = damaged + x12;
  CFileStream in;
  in.OpenMemory(first);
  CEDIFile file;
  file.Parse(in, -1);
  ASSERT_EQ(file.GetEnvelopeCount(), 1);
  EXPECT_EQ(file.GetFirstEnvelope()->GetTextBefore(), damaged);
  EXPECT_EQ(WrittenText(file), first);
}

// A letter or digit as component separator (ISA16) is reported, and the simple elements of the
// group header are read whole: the sender is "SENDER", not "S". Unchanged they write back as
// read; a changed sender holding the separator letter writes back whole and reads back the same.
TEST(RoundTrip, GroupHeaderValuesStayWholeUnderALetterSeparator) {
  const struct {
    const char* name;
    char separator;
    const char* key;
    const char* was;  // the field as written before the change, with its delimiters
    const char* value;
  } cases[] = {
      {"E", 'E', "sender", "*SENDER*", "NEWSENDER"},
      {"R", 'R', "sender", "*SENDER*", "RECEIVER2"},
      // Under a digit, "004010" (the last element) ends in the separator: a change elsewhere in
      // the header keeps its last digit, and a new last value ending in the digit keeps it too.
      {"digit 0", '0', "sender", "*SENDER*", "NEWSENDER"},
      {"digit 0, new value ending in it", '0', "sender", "*SENDER*", "SENDER10"},
      {"digit 0, new last value ending in it", '0', "version", "*004010~", "005000"},
      {"digit 1, new last value ending in it", '1', "version", "*004010~", "004011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = std::string(
                                  "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
                                  "*261213*1200*U*00401*000000105*0*P*") +
                              c.separator +
                              "~\nGS*PO*SENDER*RECEIVER*20261213*1200*105*X*004010~\nST*850*0001~\n"
                              "BEG*00*SA*PO1**20261213~\nSE*3*0001~\nGE*1*105~\nIEA*1*000000105~\n";
    CFileStream in;
    in.OpenMemory(input);
    CEDIFile file;
    ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
    CEDIEnv* env = file.GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetFlaggedCount(), 1);
    CEDIGrp* group = env->GetFirstGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetProperty("sender"), "SENDER");
    EXPECT_EQ(group->GetProperty("receiver"), "RECEIVER");
    EXPECT_EQ(group->GetProperty("control"), "105");
    EXPECT_EQ(WrittenText(file), input);

    group->SetProperty(c.key, c.value);
    const std::string written = WrittenText(file);
    const std::string was = c.was;
    std::string expected = input;
    expected.replace(expected.find(was), was.size(), was.front() + std::string(c.value) + was.back());
    EXPECT_EQ(written, expected);
    CFileStream again;
    again.OpenMemory(written);
    CEDIFile reread;
    ASSERT_EQ(reread.Parse(again, -1), EDIParseResult::kParsed);
    EXPECT_EQ(reread.GetFirstEnvelope()->GetFirstGroup()->GetProperty(c.key), c.value);
  }
}

// Counts and control numbers the writers put in themselves (UNT, UNE, UNZ, UNB) are released like
// any value: under a UNA component separator '0' the message reference "M10" stays M10 in the
// trailer as in the header. A file whose values collide with delimiters that cannot be released
// (X12) does not read back the same, and WriteReadingBackTheSame says so.
TEST(RoundTrip, CountsAndControlNumbersAreReleased) {
  const std::string input =
      "UNA0+.? 'UNB+UNOA01+SENDER+RECEIVER+261213012?0?0+REF1?0'UNH+M1?0+INVOIC0D001B0UN'BGM+380+INV9+9'"
      "UNT+3+M1?0'UNZ+1+REF1?0'";
  CFileStream in;
  in.OpenMemory(input);
  CEDIFile file;
  ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
  ASSERT_EQ(file.GetErrorCount(), 0);
  const CEDIEnv& env = *file.GetFirstEnvelope();
  EXPECT_EQ(env.GetProperty("control"), "REF10");
  EXPECT_EQ(env.GetFirstGroup()->GetFirstTransaction()->GetProperty("control"), "M10");
  std::string bytes;
  EXPECT_TRUE(file.WriteReadingBackTheSame(bytes));
  EXPECT_TRUE(bytes == input) << FirstDifference(input, bytes);

  // The same message built again (no header as read): the UNB from its properties.
  CEDIFile copy;
  copy.CopyFrom(file);
  EXPECT_TRUE(copy.WriteReadingBackTheSame(bytes)) << bytes;

  const std::string x12 =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
      "*261213*1200*U*00401*000000105*0*P*>~"
      "GS*PO*SENDER*RECEIVER*20261213*1200*105*X*004010~ST*850*0001~BEG*00*SA*PO1**20261213~SE*3*0001~GE*1*"
      "105~"
      "IEA*1*000000105~";
  CFileStream x12In;
  x12In.OpenMemory(x12);
  CEDIFile collides;
  ASSERT_EQ(collides.Parse(x12In, -1), EDIParseResult::kParsed);
  EXPECT_TRUE(collides.WriteReadingBackTheSame(bytes));
  collides.GetFirstEnvelope()->GetFirstGroup()->SetProperty("control", "1*5");
  EXPECT_FALSE(collides.WriteReadingBackTheSame(bytes));
}

// A file written to be read back is made in one text of its own size: a reply of many write
// pieces (here some 420 KB) is written whole, as the plain writer writes it, without the spare
// room a growing text keeps.
TEST(RoundTrip, WrittenToReadBackInATextOfItsOwnSize) {
  std::string input =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
      "*261213*1200*U*00401*000000105*0*P*>~GS*PO*SENDER*RECEIVER*20261213*1200*105*X*004010~";
  const int transactions = 7000;
  for (int t = 1; t <= transactions; ++t) {
    const std::string control = std::to_string(1000 + t);
    input += "ST*850*" + control + "~BEG*00*SA*PO" + control + "**20261213~REF*DP*038~SE*4*" + control + "~";
  }
  input += "GE*" + std::to_string(transactions) + "*105~IEA*1*000000105~";
  ASSERT_GT(input.size(), 400000u);
  CFileStream in;
  in.OpenMemory(input);
  CEDIFile file;
  ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
  std::string bytes = "left from before";
  ASSERT_TRUE(file.WriteReadingBackTheSame(bytes));
  EXPECT_TRUE(bytes == input) << FirstDifference(input, bytes);
  EXPECT_EQ(bytes.capacity(), bytes.size());
  EXPECT_TRUE(bytes == WrittenText(file));
}

// A caller that wants only the bytes has the model dropped once it is written: the bytes are
// the same, they are still checked against the control numbers the model had, and a file whose
// values collide with its delimiters still fails.
TEST(RoundTrip, ModelDroppedOnceWrittenIsStillReadBackAgainstIt) {
  std::string input =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
      "*261213*1200*U*00401*000000105*0*P*>~GS*PO*SENDER*RECEIVER*20261213*1200*105*X*004010~";
  for (int t = 1; t <= 300; ++t) {
    const std::string control = std::to_string(1000 + t);
    input += "ST*850*" + control + "~BEG*00*SA*PO" + control + "**20261213~SE*3*" + control + "~";
  }
  input += "GE*300*105~IEA*1*000000105~";
  for (const bool collide : {false, true}) {
    SCOPED_TRACE(collide);
    CFileStream in;
    in.OpenMemory(input);
    CEDIFile file;
    ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
    if (collide) file.GetFirstEnvelope()->GetFirstGroup()->SetProperty("control", "1*5");
    std::string bytes;
    EXPECT_EQ(file.WriteReadingBackTheSame(bytes, true), !collide);
    EXPECT_EQ(file.GetFirstEnvelope(), nullptr);
    EXPECT_EQ(file.GetEnvelopeCount(), 0);
    if (!collide) {
      EXPECT_TRUE(bytes == input) << FirstDifference(input, bytes);
    }
  }
}

// Values between the first byte chunk (2 KB) and the size that gets an allocation of its own
// (8 KB) come first in a fresh interchange and still come back whole.
TEST(RoundTrip, LongValuesInASmallInterchange) {
  for (std::size_t length : {2000u, 2100u, 5000u, 8200u}) {
    SCOPED_TRACE(length);
    const std::string input =
        "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
        "*261213*1200*U*00401*000000105*0*P*>~\n"
        "GS*PO*SENDER*RECEIVER*20261213*1200*105*X*004010~\nST*850*0001~\nBEG*00*SA*" +
        std::string(length, 'v') + "**20261213~\nMSG*" + std::string(length, 'w') +
        "~\nSE*4*0001~\nGE*1*105~\nIEA*1*000000105~\n";
    const RoundTrip first = ParseAndWrite(input);
    EXPECT_EQ(first.result, EDIParseResult::kParsed);
    EXPECT_TRUE(first.written == input) << FirstDifference(input, first.written);
  }
}

// A whole file keeps no tail; nor does a parse that stops at the caller's limit.
TEST(RoundTrip, NothingKeptWhenTheParseReadAll) {
  const std::string one =
      "GESGEIS1.000ZZSENDER         01RECEIVER       2612131200        1              X\nbody\nGEE000003     "
      "   1\n";
  for (int limit : {-1, 1}) {
    SCOPED_TRACE(limit);
    CFileStream in;
    const std::string text = one + one;
    in.OpenMemory(text);
    CEDIFile file;
    EXPECT_EQ(file.Parse(in, limit), EDIParseResult::kParsed);
    EXPECT_TRUE(file.GetUnreadTail().empty());
    EXPECT_EQ(WrittenText(file), limit == 1 ? one : text);
  }
}

// --- The samples folder ----------------------------------------------------------------

// The documented differences a sample's written form may show; each is undone on the input
// by Normalise, so the comparison stays exact.
enum Normalisation : unsigned {
  kBlanksAroundTags = 1,  // blanks and tabs before a tag or after a terminator are skipped
};

struct NormalisedSample {
  const char* file;
  unsigned normalisations;
};
const NormalisedSample kNormalisedSamples[] = {
    {"x12/edifabric__X12_810_00204_TrailingBlanks.txt", kBlanksAroundTags},
    {"x12/pyx12__example834_5010.txt", kBlanksAroundTags},
    {"x12/staedi__sample837-HL-nested.edi", kBlanksAroundTags},
    {"x12/staedi__sample837-original.edi", kBlanksAroundTags},
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  lines.push_back(text.substr(start));  // empty when the text ends with a line end
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// The input as the writers give it back under the listed normalisations (the samples have one
// segment per line).
std::string Normalise(std::string text, unsigned what) {
  std::vector<std::string> lines = SplitLines(text);
  for (std::string& line : lines) {
    if (what & kBlanksAroundTags) {
      line.erase(0, line.find_first_not_of(" \t") == std::string::npos ? line.size() : line.find_first_not_of(" \t"));
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
  }
  return JoinLines(lines);
}

TEST(RoundTrip, SampleNormalisationsUndoOnlyWhatTheyName) {
  const struct {
    const char* name;
    const char* input;
    unsigned what;
    const char* expected;
  } cases[] = {
      {"blanks around tags", "  A*1~ \n\tB~\n", kBlanksAroundTags, "A*1~\nB~\n"},
      {"a line without blanks stays", "GS*A*B*C*20071214~\n", kBlanksAroundTags, "GS*A*B*C*20071214~\n"},
      {"nothing named", "  GS*A*B*C*20071214~ ", 0, "  GS*A*B*C*20071214~ "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Normalise(c.input, c.what), c.expected);
  }
}

// Every well-formed sample (not marked bad in the manifest, parsed with result 0 and no
// errors) writes back byte for byte, or as its listed normalisations say.
TEST(RoundTrip, SamplesWriteBackByteForByte) {
  const fs::path dir = samples::Dir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  const std::map<std::string, std::string> manifest = samples::ReadManifest(dir);
  std::map<std::string, unsigned> listed;
  for (const NormalisedSample& s : kNormalisedSamples) listed[s.file] = s.normalisations;
  int wellFormed = 0;
  for (const std::string& name : samples::Files(dir)) {
    if (fs::file_size(dir / name) > (64u << 20)) continue;  // benchmark-sized files
    SCOPED_TRACE(name);
    const auto expected = manifest.find(name);
    const bool bad = expected != manifest.end() && expected->second == "bad";
    const std::string input = samples::ReadBytes(dir / name);
    const RoundTrip r = ParseAndWrite(input);
    const auto normalised = listed.find(name);
    if (bad || r.result != EDIParseResult::kParsed || r.errors != 0) {
      EXPECT_TRUE(normalised == listed.end()) << "listed as normalised but not well-formed";
      continue;
    }
    ++wellFormed;
    const unsigned what = normalised == listed.end() ? 0 : normalised->second;
    const std::string want = Normalise(input, what);
    if (what) {
      EXPECT_NE(want, input) << "listed as normalised but written as read";
    }
    EXPECT_TRUE(r.written == want) << FirstDifference(want, r.written);
    ExpectStable(r);
  }
  EXPECT_GT(wellFormed, 20);
}

// Why a sample is not written back byte for byte.
enum class Rewritten {
  kTrailers,       // counts or control numbers of trailers that do not match: written as the model counts
                   // (layout blanks, when the file has them, left out as well)
  kBlanks,         // blanks and tabs before a tag or after a terminator: layout outside the model
  kNoInterchange,  // no interchange could be read: nothing of the file is in the model
  kTextBefore,     // text before the first interchange: no part of the model
  kModelForm,      // damaged data whose model writes its own form (the reason says which)
};

struct RewrittenSample {
  const char* file;
  Rewritten why;
  const char* reason;
};

const RewrittenSample kRewrittenSamples[] = {
    {"bad/edifabric__X12_810_00204_ValidAndInvalidMessage.txt", Rewritten::kTrailers, "a stale SE count"},
    {"bad/imsweb__x12_segments_out_of_order.txt", Rewritten::kTrailers, "a stale SE count"},
    {"bad/smooks__bad-paxlst.txt", Rewritten::kTrailers, "a stale UNT count"},
    {"bad/staedi__invalid997_min.edi", Rewritten::kTrailers, "stale SE and GE counts"},
    {"bad/staedi__invalid999.edi", Rewritten::kTrailers, "a stale SE count"},
    {"big/imsweb__x12_many_claims.txt", Rewritten::kTrailers, "a stale SE count"},
    {"edifact/edinet__edifact.01.edi", Rewritten::kTrailers, "stale UNT counts"},
    {"edifact/edinet__edifact.D95B.CUSCAR.EDI", Rewritten::kTrailers, "a stale UNT count"},
    {"edifact/edinet__edifact.Issue149.SegmentGroups.edi", Rewritten::kTrailers, "a stale UNT count"},
    {"edifact/edinet__edifact.Issue188.edi", Rewritten::kTrailers, "stale UNT counts"},
    {"edifact/edinet__edifact.Paiement.Issue139.EDI", Rewritten::kTrailers, "a stale UNT count"},
    {"edifact/pydifact__aperak_rejected.edi", Rewritten::kTrailers, "a stale UNT count"},
    {"edifact/smooks__INVOIC_D.03B_Interchange_with_UNA.txt", Rewritten::kTrailers, "a stale UNT count"},
    {"edifact/staedi__orders-with-group.edi", Rewritten::kTrailers, "a stale UNE count"},
    {"tradacoms/edinet__tradacoms.utilitybill.escape2.edi", Rewritten::kTrailers, "a stale MTR count"},
    {"x12/edinet__204-MGCTLYST-SAMPLE.EDI", Rewritten::kTrailers, "a stale SE count"},
    {"x12/imsweb__x12_multiple_gs.txt", Rewritten::kTrailers, "stale GE and IEA counts"},
    {"x12/imsweb__x12_multiple_isa.txt", Rewritten::kTrailers, "stale trailer counts"},
    {"x12/imsweb__x270.txt", Rewritten::kTrailers, "stale SE, GE and IEA trailers"},
    {"bad/nhapi__id_000092,sig_02,src_001582+001861,op_splice,rep_16", Rewritten::kBlanks,
     "a blank before a tag"},
    {"bad/nhapi__id_000119,sig_02,src_001911,op_havoc,rep_64", Rewritten::kBlanks, "a blank before a tag"},
    {"x12/edifabric__X12_810_00204_TrailingBlanks.txt", Rewritten::kBlanks, "blanks after terminators"},
    {"x12/pyx12__example834_5010.txt", Rewritten::kBlanks, "indented segments"},
    {"x12/staedi__sample837-HL-nested.edi", Rewritten::kBlanks, "indented segments"},
    {"x12/staedi__sample837-original.edi", Rewritten::kBlanks, "indented segments"},
    {"bad/nhapi__nullref1", Rewritten::kNoInterchange, "no readable MSH"},
    {"odd/apfelfrisch__edifact.txt", Rewritten::kNoInterchange, "messages without UNB or UNA"},
    {"odd/hapi__messages.txt", Rewritten::kTextBefore, "a comment block before the messages"},
    {"bad/nhapi__id_000213,sig_02,src_001353+000130,op_splice,rep_8", Rewritten::kTextBefore,
     "a control byte before MSH"},
    {"bad/nhapi__id_000055,sig_02,src_000959+000226,op_splice,rep_16", Rewritten::kModelForm,
     "a line feed inside an HL7 field before the segment's CR: the segment ends as the model keeps it"},
    {"bad/nhapi__id_000064,sig_02,src_000051+000380,op_splice,rep_16", Rewritten::kModelForm,
     "an MSH shorter than its fields: the header is written with all of them"},
    {"bad/nhapi__id_000146,sig_02,src_000682+002159,op_splice,rep_4", Rewritten::kModelForm,
     "NUL and control bytes in HL7 fields, which the model leaves out"},
    {"bad/nhapi__id_000176,sig_02,src_002656+002699,op_splice,rep_32", Rewritten::kModelForm,
     "NUL and control bytes in HL7 fields, which the model leaves out"},
    {"bad/nhapi__stackoverflow2", Rewritten::kModelForm,
     "an MSH with one encoding character: the header is written with all four"},
    {"odd/edinet__x12.214.edi", Rewritten::kModelForm,
     "an ISA wrapped at a fixed line length: written unwrapped"},
    {"odd/staedi__ts210_80char.edi", Rewritten::kModelForm,
     "an interchange wrapped at 80 characters: written unwrapped"},
};

// The trailer tag a line starts with, or "".
std::string TrailerTag(const std::string& line) {
  static const std::vector<std::string> kTrailers = {"SE", "GE", "IEA", "UNT", "UNE", "UNZ", "MTR", "END"};
  for (const std::string& tag : kTrailers)
    if (line.size() > tag.size() && line.compare(0, tag.size(), tag) == 0 &&
        !std::isalnum(static_cast<unsigned char>(line[tag.size()])))
      return tag;
  return {};
}

// Whether the written form differs from the input only in trailer lines (one segment a line),
// each written as a trailer of the same tag.
bool OnlyTrailersDiffer(const std::string& input, const std::string& written) {
  const std::vector<std::string> in = SplitLines(input), out = SplitLines(written);
  if (in.size() != out.size()) return false;
  for (std::size_t i = 0; i < in.size(); ++i)
    if (in[i] != out[i] && (TrailerTag(in[i]).empty() || TrailerTag(in[i]) != TrailerTag(out[i])))
      return false;
  return true;
}

// Every file of the samples folder, well-formed or not, is written back byte for byte, trailing
// bytes included, or is listed with the reason it is not: the reason's kind is checked (only
// trailers differ, only layout blanks, nothing read, text before the first interchange), and the
// written form reads back the same (damaged data rewritten in the model's form aside). A listed
// file that comes back whole fails the list.
TEST(RoundTrip, EverySampleWritesBackAsReadOrSaysWhy) {
  const fs::path dir = samples::Dir();
  ASSERT_TRUE(fs::is_directory(dir)) << "no samples folder " << dir;
  std::map<std::string, const RewrittenSample*> listed;
  for (const RewrittenSample& s : kRewrittenSamples) listed[s.file] = &s;
  std::size_t seen = 0, whole = 0;
  for (const std::string& name : samples::Files(dir)) {
    SCOPED_TRACE(name);
    const std::string input = samples::ReadBytes(dir / name);
    const RoundTrip r = ParseAndWrite(input);
    const auto entry = listed.find(name);
    if (entry == listed.end()) {
      EXPECT_TRUE(r.written == input) << FirstDifference(input, r.written);
      ++whole;
      continue;
    }
    ++seen;
    const RewrittenSample& why = *entry->second;
    EXPECT_FALSE(r.written == input) << "listed (" << why.reason << ") but written back as read";
    switch (why.why) {
      case Rewritten::kTrailers:
        EXPECT_TRUE(OnlyTrailersDiffer(Normalise(input, kBlanksAroundTags), r.written)) << why.reason;
        break;
      case Rewritten::kBlanks:
        EXPECT_TRUE(r.written == Normalise(input, kBlanksAroundTags)) << why.reason;
        break;
      case Rewritten::kNoInterchange:
        EXPECT_EQ(r.envelopes, 0) << why.reason;
        break;
      case Rewritten::kTextBefore: {
        // The input from the first interchange's start on comes back whole.
        const std::string head = r.written.substr(0, std::min<std::size_t>(r.written.size(), 3));
        const std::size_t start = input.find(head);
        EXPECT_GT(start, 0u) << why.reason;
        EXPECT_TRUE(start != std::string::npos && r.written == input.substr(start)) << why.reason;
        break;
      }
      case Rewritten::kModelForm:
        EXPECT_GT(r.envelopes, 0) << why.reason;
        break;
    }
    // Damaged data may be read back another way again (the reason says why it is rewritten).
    if (r.envelopes > 0 && why.why != Rewritten::kModelForm) {
      EXPECT_EQ(ParseAndWrite(r.written).written, r.written) << "the written form reads back the same";
    }
  }
  EXPECT_EQ(seen, std::size(kRewrittenSamples)) << "a listed sample is missing from the folder";
  EXPECT_GT(whole, 40u);
}

// Samples that parse to the end but with findings (trailer counts or control numbers that do
// not match, dates that are no dates) come back with corrected trailers and every other line
// as read.
TEST(RoundTrip, SamplesWithFindingsChangeOnlyTheirTrailers) {
  const fs::path dir = samples::Dir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  const std::map<std::string, std::string> manifest = samples::ReadManifest(dir);
  int checked = 0;
  for (const std::string& name : samples::Files(dir)) {
    if (fs::file_size(dir / name) > (64u << 20)) continue;
    const auto expected = manifest.find(name);
    if (expected != manifest.end() && expected->second == "bad") continue;
    const std::string input = samples::ReadBytes(dir / name);
    const RoundTrip r = ParseAndWrite(input);
    // One segment per line: the lines pair up (layout blanks are skipped, as listed).
    const std::vector<std::string> in = SplitLines(Normalise(input, kBlanksAroundTags));
    const std::vector<std::string> out = SplitLines(r.written);
    if (r.result != EDIParseResult::kParsed || r.errors == 0 || in.size() < 4 || in.size() != out.size())
      continue;
    SCOPED_TRACE(name);
    ++checked;
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in[i] == out[i]) continue;
      const std::string tag = TrailerTag(in[i]);
      EXPECT_FALSE(tag.empty()) << "line " << i + 1 << " changed: \"" << in[i] << "\" -> \"" << out[i] << "\"";
      EXPECT_EQ(TrailerTag(out[i]), tag);
    }
  }
  EXPECT_GT(checked, 5);
}

// The messages of an object's own list, as "code text".
std::vector<std::string> OwnMessages(const CEDIParseObject& object) {
  std::vector<std::string> out;
  for (const CEDIParseMessage* m = object.Messages().GetFirst(); m; m = m->GetNext())
    out.push_back(std::to_string(m->GetCode()) + " " + m->GetText());
  return out;
}

bool Holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Real files that lack only their trailers (a 270 without GE and IEA, an ORDRSP without UNZ) open
// with every segment read and the missing trailers among their findings; written back, only the
// trailers the model corrects differ (a stale SE count of the 270).
TEST(RoundTrip, SamplesWithoutTheirTrailersKeepWhatTheyHold) {
  const fs::path dir = samples::Dir();
  ASSERT_TRUE(fs::is_directory(dir)) << "no samples folder " << dir;
  const struct {
    const char* file;
    std::vector<std::string> dropped;  // tags of the lines taken out
    std::vector<std::string> groupMessages;
    std::vector<std::string> txnMessages;
  } cases[] = {
      {"x12/imsweb__x270.txt", {"GE", "IEA"}, {"103 The group is not complete; missing a trailer."}, {}},
      {"edifact/edireader__ORDERS-D01B-UNOC.edi", {"UNZ"}, {}, {}},
      {"edifact/edireader__ORDERS-D01B-UNOC.edi", {"UNT", "UNZ"}, {}, {"202 The transaction is not complete; missing a trailer."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " without " + c.dropped.back());
    const std::vector<std::string> lines = SplitLines(samples::ReadBytes(dir / c.file));
    ASSERT_GT(lines.size(), 10u);
    std::vector<std::string> kept;
    int segments = 0;  // segments of the transaction left in the file
    for (const std::string& line : lines) {
      bool drop = false;
      for (const std::string& tag : c.dropped)
        drop = drop || (line.size() > tag.size() && line.compare(0, tag.size(), tag) == 0 &&
                        !std::isalnum(static_cast<unsigned char>(line[tag.size()])));
      if (drop) continue;
      kept.push_back(line);
      if (line.rfind("ST*", 0) == 0 || line.rfind("UNH+", 0) == 0) segments = 0;
      if (!line.empty()) ++segments;
    }
    const std::string input = JoinLines(kept);
    CFileStream in;
    in.OpenMemory(input);
    CEDIFile file;
    EXPECT_EQ(file.Parse(in, -1), EDIParseResult::kDamaged);
    ASSERT_EQ(file.GetEnvelopeCount(), 1);
    EXPECT_TRUE(file.GetUnreadTail().empty());
    EXPECT_TRUE(Holds(OwnMessages(file), "500 An envelope could not be completely parsed and cannot be used. Position:1, ICN:" +
                                             file.GetFirstEnvelope()->GetProperty("control") + "."));
    const CEDIEnv& env = *file.GetFirstEnvelope();
    EXPECT_TRUE(env.IsTrailerMissing());
    EXPECT_TRUE(Holds(OwnMessages(env), "23 The envelope is not complete; missing a trailer."));
    ASSERT_EQ(env.GetGroupCount(), 1);
    const CEDIGrp& group = *env.GetFirstGroup();
    EXPECT_EQ(OwnMessages(group), c.groupMessages);
    ASSERT_EQ(group.GetTransactionCount(), 1);
    const CEDITxn& txn = *group.GetFirstTransaction();
    EXPECT_EQ(txn.GetSegmentCount(), segments);
    for (const std::string& m : c.txnMessages) EXPECT_TRUE(Holds(OwnMessages(txn), m)) << m;

    const std::vector<std::string> out = SplitLines(WrittenText(file));
    ASSERT_EQ(out.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (out[i] == kept[i]) continue;
      EXPECT_EQ(kept[i].substr(0, 3), "SE*") << "line " << i + 1 << " changed: \"" << kept[i] << "\" -> \"" << out[i] << "\"";
    }
  }
}

// A file cut off anywhere (a transfer broken off) keeps what it holds and writes back as it was:
// every cut of well-formed samples of three standards. An interchange cut before its trailer is
// in the model, reported as missing it.
TEST(RoundTrip, SamplesCutAnywhereWriteBackAsRead) {
  const fs::path dir = samples::Dir();
  ASSERT_TRUE(fs::is_directory(dir)) << "no samples folder " << dir;
  for (const char* name : {"x12/pyx12__multiple_st_loops.txt", "x12/staedi__simple997-multiple-interchanges.edi",
                           "edifact/phpedifact__D95BCOARRI.edi", "edifact/medici__pricat.edi",
                           "tradacoms/edinet__tradacoms.order9.edi"}) {
    const std::string whole = samples::ReadBytes(dir / name);
    ASSERT_GT(whole.size(), 200u) << name;
    ASSERT_EQ(ParseAndWrite(whole).written, whole) << name;
    int keptCut = 0;
    // A cut inside a start tag leaves text that is no EDI (left out as such): not among the cuts.
    auto insideStartTag = [&whole](std::size_t at) {
      for (const char* tag : {"ISA*", "UNA:", "UNB+", "STX="}) {
        const std::size_t from = at < 4 ? 0 : at - 4;
        const std::size_t found = whole.find(tag, from);
        if (found != std::string::npos && found < at && at <= found + 4) return true;
      }
      return false;
    };
    for (std::size_t at = 8; at < whole.size(); at += 7) {  // after a byte-order mark
      if (insideStartTag(at)) continue;
      const std::string cut = whole.substr(0, at);
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(at));
      CFileStream in;
      in.OpenMemory(cut);
      CEDIFile file;
      const EDIParseResult result = file.Parse(in, -1);
      const std::string written = WrittenText(file);
      ASSERT_TRUE(written == cut) << FirstDifference(cut, written);
      const CEDIEnv* last = file.GetLastEnvelope();
      if (result != EDIParseResult::kParsed && last && last->IsTrailerMissing()) {
        ++keptCut;
        EXPECT_TRUE(Holds(OwnMessages(*last), "23 The envelope is not complete; missing a trailer."));
      }
      EXPECT_EQ(ParseAndWrite(written).written, written);
    }
    EXPECT_GT(keptCut, 10) << name;
  }
}

// A mailbag header inside a mailbag ends the parse at once, however many follow: a probe of
// 50,000 of them gives one finding of it (and the missing trailer), and every byte comes back.
TEST(RoundTrip, NestedMailbagHeadersStopTheParse) {
  const std::string header = "IH*00304*L*P*ZZ*S*01*R*261213*120000*UT*123*P~\n";
  std::string input;
  for (int i = 0; i <= 50000; ++i) input += header;
  CFileStream in;
  in.OpenMemory(input);
  CEDIFile file;
  EXPECT_EQ(file.Parse(in, -1), EDIParseResult::kDamaged);
  const std::size_t tailAt = header.size() - 1;
  EXPECT_EQ(OwnMessages(file), (std::vector<std::string>{
                                   "500 Mailbag start (IH) encountered while already inside a mailbag.",
                                   "500 Reading stopped at byte " + std::to_string(tailAt) + ": the " +
                                       std::to_string(input.size() - tailAt) +
                                       " bytes from there to the end are kept as read.",
                                   "505 Mailbag IH (control: 123) found, but no matching IT"}));
  EXPECT_EQ(file.GetUnreadTailOffset(), static_cast<std::int64_t>(header.size() - 1));
  const std::string written = WrittenText(file);
  EXPECT_EQ(written.size(), input.size());
  EXPECT_TRUE(written == input) << FirstDifference(input, written);
}

}  // namespace

namespace {

std::string Sample(const char* relative) { return samples::ReadBytes(samples::Dir() / relative); }

// `text` with its first `from` replaced by `to` (a failure when there is none).
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text without its line ends, broken every `width` bytes with LF (inside segments as well).
std::string HardWrapped(const std::string& text, std::size_t width) {
  std::string flat;
  for (const char c : text)
    if (c != '\n' && c != '\r') flat += c;
  std::string out;
  for (std::size_t at = 0; at < flat.size(); at += width) out += flat.substr(at, width) + "\n";
  return out;
}

struct ReadBack {
  CEDIFile file;
  std::string written;
  std::vector<std::string> messages;  // the file's own, then each interchange's
};

void ParseInto(ReadBack& r, const std::string& input) {
  CFileStream in;
  in.OpenMemory(input);
  r.file.Parse(in, -1);
  r.written = WrittenText(r.file);
  r.messages = OwnMessages(r.file);
  const auto take = [&r](const std::vector<std::string>& own) { r.messages.insert(r.messages.end(), own.begin(), own.end()); };
  for (const CEDIEnv* env = r.file.GetFirstEnvelope(); env; env = env->GetNext()) {
    take(OwnMessages(*env));
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) {
      take(OwnMessages(*g));
      for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) {
        take(OwnMessages(*t));
        for (const CEDISeg* seg = t->GetFirstSegment(); seg; seg = seg->GetNext())
          for (const CEDIParseMessage* m = seg->Messages().GetFirst(); m; m = m->GetNext())
            r.messages.push_back(std::to_string(m->GetCode()) + " " + m->GetText());
      }
    }
  }
}

bool AnyHolds(const std::vector<std::string>& list, const std::string& part) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

}  // namespace

// Damaged files made from the samples: whatever the reader makes of each, what it read comes
// back byte for byte, and the parser says what it found. An interchange that cannot be read to its
// end stays in the model with what was read (its findings with it), the rest kept as read; an
// interchange whose model lacks segments it was read with (segments outside of any transaction,
// a damaged one skipped, a terminator that changed on the way) is written back as it was read.
TEST(RoundTrip, DamagedShapesFromSamplesWriteBackByteForByte) {
  ASSERT_TRUE(fs::is_directory(samples::Dir())) << "no samples folder " << samples::Dir();
  const std::string order = Sample("x12/nodex12__856.edi");
  const std::string invoice = Sample("edifact/edifabric__Edifact_INVOIC_D00A_DefaultUNA.txt");
  const std::string invoiceNoUna = Sample("edifact/edifabric__Edifact_INVOIC_D00A_Group.txt");
  const std::string admission = Sample("hl7/hapi__adt_a03.txt");
  ASSERT_FALSE(order.empty() || invoice.empty() || invoiceNoUna.empty() || admission.empty());
  std::string nbsp = order;
  {
    // No-break spaces (C2 A0) where the ISA has its blanks.
    const std::size_t isaEnd = nbsp.find('~');
    std::string isa = nbsp.substr(0, isaEnd);
    std::string padded;
    for (const char c : isa) padded += c == ' ' ? std::string("\xC2\xA0") : std::string(1, c);
    nbsp.replace(0, isaEnd, padded);
  }
  const std::string shortSender = Replaced(order, "*4405197800     *", "*4405197800    *");
  std::string shortSenderOneLine;
  for (const char c : shortSender)
    if (c != '\n') shortSenderOneLine += c;
  // EDIFACT whose first interchange ends its segments with a line end, the next with '.
  std::string lineEnded = invoiceNoUna;
  for (std::size_t at = 0; (at = lineEnded.find("'\n", at)) != std::string::npos;) lineEnded.erase(at, 1);
  std::string quoteEnded;
  for (const char c : invoiceNoUna)
    if (c != '\n') quoteEnded += c;
  const struct {
    const char* name;
    std::string input;
    const char* said;  // a finding the parse reports
    int envelopes;     // interchanges in the model
  } cases[] = {
      {"X12 with a stray UNZ inside", Replaced(order, "\nHL*1**S~", "\nUNZ*1*000000049~\nHL*1**S~"),
       "An UN/EDIFACT UNZ segment was found inside the ANSI X12 interchange.", 1},
      {"EDIFACT with a stray IEA inside", Replaced(invoice, "\nDTM+137", "\nIEA+1+000000131'\nDTM+137"),
       "An ANSI X12 IEA segment was found inside the EDIFACT interchange.", 1},
      {"EDIFACT whose FTX text holds CR LF", Replaced(invoice, "Free text Free text", "Free text\r\nFree text"),
       "Carraige return found in data", 1},
      {"EDIFACT INVOIC hard-wrapped at 60 columns", HardWrapped(invoice, 60), "Linefeed found in data", 1},
      {"EDIFACT INVOIC hard-wrapped at 80 columns", HardWrapped(invoice, 80), "Linefeed found in data", 1},
      {"EDIFACT whose terminator changes between interchanges", lineEnded + quoteEnded, "", 2},
      {"X12 ISA padded with no-break spaces", nbsp, "at or near ISA04 (security-id)", 0},
      {"X12 ISA06 one byte short", shortSender, "at or near ISA06 (sender-id)", 0},
      {"X12 ISA06 one byte short, one line", shortSenderOneLine, "at or near ISA06 (sender-id)", 0},
      {"HL7 segment of empty fields", Replaced(admission, "\nPR1|", "\nTQ1|\nPR1|"), "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBack r;
    ParseInto(r, c.input);
    EXPECT_EQ(r.file.GetEnvelopeCount(), c.envelopes);
    if (*c.said) {
      EXPECT_TRUE(AnyHolds(r.messages, c.said)) << ::testing::PrintToString(r.messages);
    }
    EXPECT_EQ(r.written.size(), c.input.size());
    EXPECT_TRUE(r.written == c.input) << FirstDifference(c.input, r.written);
    // Where reading stopped before the end, the file says at which byte.
    if (!r.file.GetUnreadTail().empty()) {
      EXPECT_TRUE(AnyHolds(r.messages, "Reading stopped at byte " + std::to_string(r.file.GetUnreadTailOffset())))
          << ::testing::PrintToString(r.messages);
    }
  }
}

// An interchange kept as read writes its bytes as read while its model is unchanged; once an
// edit changes what the model writes, the interchange says so (a caller refuses to save it).
TEST(RoundTrip, InterchangeKeptAsReadTellsWhenEdited) {
  const std::string input = HardWrapped(Sample("edifact/edifabric__Edifact_INVOIC_D00A_DefaultUNA.txt"), 80);
  ReadBack r;
  ParseInto(r, input);
  ASSERT_EQ(r.file.GetEnvelopeCount(), 1);
  CEDIEnv* env = r.file.GetFirstEnvelope();
  EXPECT_TRUE(env->HasBytesAsRead());
  EXPECT_FALSE(env->EditedSinceRead());
  EXPECT_TRUE(r.written == input) << FirstDifference(input, r.written);
  env->SetProperty("control", "999");
  EXPECT_TRUE(env->EditedSinceRead());
  EXPECT_NE(WrittenText(r.file), input);
  env->SetProperty("control", "131");
  EXPECT_FALSE(env->EditedSinceRead());
  EXPECT_TRUE(WrittenText(r.file) == input);
}

// A mailbag whose first IH record is malformed: the header is no part of the model, and every
// record after it comes back as read, the last one included (50,000 records of 30 bytes).
TEST(RoundTrip, MailbagWithMalformedFirstHeaderKeepsEveryRecord) {
  const std::string bad = "IH*00304*L*ZZ*S*01*R*2612131~\n";  // seven values: malformed
  const std::string ack = "IA*123*A*T1*S1*A1*B1*C1*J1*X~\n";
  ASSERT_EQ(bad.size(), 30u);
  ASSERT_EQ(ack.size(), 30u);
  std::string input = bad;
  for (int i = 1; i < 49999; ++i) input += ack;
  input += "IT*123*49998*000000000000000~\n";
  ASSERT_EQ(input.size(), 1500000u);
  ReadBack r;
  ParseInto(r, input);
  EXPECT_TRUE(AnyHolds(r.messages, "501 Bad mailbag header")) << ::testing::PrintToString(r.messages);
  EXPECT_FALSE(r.file.IsMailbag());
  EXPECT_EQ(r.written.size(), input.size());
  EXPECT_TRUE(r.written == input) << FirstDifference(input, r.written);
  // The same with interchanges between the records.
  const std::string order = Sample("x12/nodex12__856.edi");
  const std::string withInterchanges = bad + order + ack + order + "IT*123*1*2~\n";
  ReadBack m;
  ParseInto(m, withInterchanges);
  EXPECT_EQ(m.file.GetEnvelopeCount(), 2);
  EXPECT_TRUE(m.written == withInterchanges) << FirstDifference(withInterchanges, m.written);
}

namespace {

// What a model holds, one line per interchange, group and transaction with its segments' tags
// (a segment with findings of its own followed by their codes), then the file's unread tail.
std::string Outline(const CEDIFile& file) {
  std::string out;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    out += "E " + std::string(env->GetProperty("control")) + "\n";
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      out += " G\n";
      for (const CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
        out += "  T";
        for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) {
          out += std::string(" ") + seg->GetTag();
          for (const CEDIParseMessage* m = seg->Messages().GetFirst(); m; m = m->GetNext())
            out += "!" + std::to_string(m->GetCode());
        }
        out += "\n";
      }
    }
  }
  out += "tail " + std::to_string(file.GetUnreadTail().size()) + "\n";
  return out;
}

// The segments that carry the long segment's finding, as "tag:size of its values".
std::vector<std::string> LongSegments(const CEDIFile& file) {
  std::vector<std::string> out;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (const CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn))
        for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext())
          for (const CEDIParseMessage* m = seg->Messages().GetFirst(); m; m = m->GetNext())
            if (std::string(m->GetText()) == EDIText::kSegmentTooLong) out.push_back(seg->GetTag());
  return out;
}

std::string X12Order(const char* control, const std::string& note) {
  return std::string("ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*") +
         control + "*0*P*>~\nGS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010~\nST*850*0001~\n"
                   "BEG*00*SA*PO1**20261213~\nNTE*GEN*" + note + "~\nPO1*1*2*EA*3.5~\nSE*5*0001~\nGE*1*1~\nIEA*1*" +
         control + "~\n";
}

}  // namespace

// Segments longer than the reader's own buffer (a long note, a terminator lost over several
// lines of a real invoice): each is read whole and reported on itself, its interchange and the
// rest of the file are read on, every byte comes back as read, and the saved file opens again
// with the same outline, read from memory or from a file.
TEST(RoundTrip, LongSegmentsAreReportedAndReadBackTheSame) {
  const std::string invoices = Sample("bad/edifabric__X12_810_00204_MultipleInvalidMessages.txt");
  ASSERT_FALSE(invoices.empty());
  const struct {
    const char* name;
    std::string input;
    int envelopes;
    std::vector<std::string> longSegments;
  } cases[] = {
      {"an 8,200-byte note", X12Order("000000001", std::string(8200, 'n')) + X12Order("000000002", "short"), 2, {}},
      {"a 12,000-byte note", X12Order("000000001", std::string(12000, 'n')) + X12Order("000000002", "short"), 2,
       {"NTE"}},
      {"a 12,000-byte note in the last interchange",
       X12Order("000000001", "short") + X12Order("000000002", std::string(12000, 'n')), 2, {"NTE"}},
      {"a 100,000-byte note of many elements",
       X12Order("000000001", [] {
         std::string s;
         while (s.size() < 100000) s += "ELEMENT*";
         return s + "END";
       }()),
       1, {"NTE"}},
      {"an invoice whose N1 lost its terminator over ten lines", invoices, 1, {"N1"}},
      {"an EDIFACT free text of 12,000 bytes",
       "UNA:+.? 'UNB+UNOA:2+SENDER+RECEIVER+261214:0500+1'\nUNH+1+ORDERS:D:96A:UN'\nFTX+AAA+++" +
           std::string(12000, 'F') + "'\nQTY+21:48'\nUNT+4+1'\nUNZ+1+1'\n",
       1, {"FTX"}},
      {"an HL7 observation of 30,000 bytes",
       "MSH|^~\\&|APP|FAC|RCV|RFAC|20261213120000||ORU^R01|MSG1|P|2.5\rPID|1||123\rOBX|1|ED|PDF||" +
           std::string(30000, 'A') + "\rOBX|2|NM|WT||72\r",
       1, {"OBX"}},
  };
  tarn::test::ScratchDir dir("tarnwell-long-segments");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBack r;
    ParseInto(r, c.input);
    EXPECT_EQ(r.file.GetEnvelopeCount(), c.envelopes);
    EXPECT_EQ(LongSegments(r.file), c.longSegments);
    EXPECT_TRUE(r.file.GetUnreadTail().empty()) << "reading goes on after a long segment";
    EXPECT_EQ(r.written.size(), c.input.size());
    EXPECT_TRUE(r.written == c.input) << FirstDifference(c.input, r.written);
    const std::string outline = Outline(r.file);
    // Saved and opened again from the file.
    const std::string path = dir / "saved.edi";
    {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(std::fwrite(r.written.data(), 1, r.written.size(), f), r.written.size());
      std::fclose(f);
    }
    CEDIFile again;
    again.ParseFile(path);
    EXPECT_EQ(Outline(again), outline);
    EXPECT_EQ(LongSegments(again), c.longSegments);
    EXPECT_TRUE(WrittenText(again) == c.input);
  }
}
