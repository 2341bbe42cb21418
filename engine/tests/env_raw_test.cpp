// GEIS and private-file envelopes read directly by the interchange's readers.
#include <gtest/gtest.h>

#include <string>

#include "engine/edi_env.h"
#include "engine/edi_keys.h"
#include "engine/edi_stream.h"
#include "engine/tests/raw_envelope_fixtures.h"

namespace {

// Holds what one direct read gave back: the reader's answer, the object count it reported and how
// much of the text it left. The starting values let a test notice a reader that set nothing.
struct RawRead {
  EDIParseResult result = EDIParseResult::kNotRead;  // neither reader answers it
  // Both readers fill this through their second argument. A count starts at 1 or more in the tests
  // that check it, so -1 means it was left alone.
  int count = -1;
  std::int64_t left = 0;  // bytes left in the stream afterwards
};

// Reads text that follows the start tag with ParseGEIS or ParsePrivateFile.
RawRead ReadRaw(CEDIEnv& env, const std::string& afterTag, bool geis) {
  // The readers expect the stream to stand just behind the three-letter tag, so callers cut it off
  // with substr(3) or write the text without it. Passing a whole file here would shift every
  // header column by three.
  CFileStream in;
  in.OpenMemory(afterTag);
  RawRead r;
  r.result = geis ? env.ParseGEIS(in, r.count) : env.ParsePrivateFile(in, r.count);
  // Tell is measured from the start of the shortened text, so the difference is the number of
  // bytes the reader did not take. With "after" behind a complete GEIS object it is 5.
  r.left = static_cast<std::int64_t>(afterTag.size()) - in.Tell();
  return r;
}

// Joins code and text with one blank, as in "4 Not enough data for a PRH". An interchange without
// messages gives an empty string, so the comparison fails cleanly instead of following a null
// pointer.
std::string FirstMessage(const CEDIEnv& env) {
  const CEDIParseMessage* m = env.Messages().GetFirst();
  return m ? std::to_string(m->GetCode()) + " " + m->GetText() : "";
}

// The parties, date and time the fixture builders write into both headers.
void ExpectFixtureHeader(const CEDIEnv& env) {
  EXPECT_EQ(env.GetProperty(EDIKey::kSenderQual), "ZZ");
  EXPECT_EQ(env.GetProperty(EDIKey::kSenderId), "SENDER");
  EXPECT_EQ(env.GetProperty(EDIKey::kReceiverQual), "01");
  EXPECT_EQ(env.GetProperty(EDIKey::kReceiverId), "RECEIVER");
  EXPECT_EQ(env.GetProperty(EDIKey::kDate), "261213");
  EXPECT_EQ(env.GetProperty(EDIKey::kTime), "1200");
}

// The raw body holds just the lines between GES and GEE, while the header and trailer go into
// properties. The line count covers all five lines, which is why the fixture trailer is built with
// 5.
TEST(GeisEnvelope, HeaderColumnsTrailerAndRawBody) {
  const std::string body = "ISA line one\nsecond line\nthird\n";
  const std::string file = GesLine("42") + body + GeeLine(5, "42") + "after";
  CEDIEnv env;
  RawRead r = ReadRaw(env, file.substr(3), true);
  EXPECT_EQ(r.result, EDIParseResult::kParsed);
  EXPECT_EQ(r.count, 5);  // GES, three body lines, GEE
  EXPECT_EQ(r.left, 5);   // stops right after the trailer line
  ExpectFixtureHeader(env);
  EXPECT_EQ(env.GetProperty(EDIKey::kControl), "42");
  EXPECT_EQ(env.GetProperty(EDIKey::kStandard), "X");
  EXPECT_EQ(env.GetProperty(EDIKey::kTrailerCount), "000005");
  // The control number sits right-aligned in nine columns, so "42" comes back behind seven blanks.
  // The header's control number, by contrast, comes back without padding.
  EXPECT_EQ(env.GetProperty(EDIKey::kTrailerControl), "       42");  // leading blanks kept
  EXPECT_TRUE(env.HasRawBody());
  EXPECT_EQ(env.GetRawBody(), body);
  EXPECT_EQ(env.Messages().GetFirst(), nullptr);
}

// LF, CR LF and a lone CR must each end one line. If CR LF counted twice, the four lines (GES,
// one, two, GEE) would give a higher count.
TEST(GeisEnvelope, LineEndsCountOneLinePerLine) {
  struct Case {
    const char* name;
    const char* eol;
  } cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = std::string("one") + c.eol + "two" + c.eol;
    const std::string file = GesLine("7", c.eol) + body + GeeLine(4, "7", c.eol);
    CEDIEnv env;
    RawRead r = ReadRaw(env, file.substr(3), true);
    EXPECT_EQ(r.result, EDIParseResult::kParsed);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(env.GetProperty(EDIKey::kStandard), "X");
    EXPECT_EQ(env.GetProperty(EDIKey::kTrailerControl), "        7");
    // Line ends stay in the body as they were read; nothing is turned into a plain LF.
    EXPECT_EQ(env.GetRawBody(), body);
  }
}

TEST(GeisEnvelope, IncompleteOrOverlongGivesCode21) {
  // All three inputs end in the same answer and message. The last one does have a GEE line, but
  // its 1100-byte body line is over the limit, so the trailer does not save it.
  struct Case {
    const char* name;
    std::string afterTag;
  } cases[] = {
      {"no trailer", GesLine("1").substr(3) + "body\n"},
      {"nothing after the tag", ""},
      {"body line over 1024 bytes", GesLine("1").substr(3) + std::string(1100, 'x') + "\n" + GeeLine(3, "1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    RawRead r = ReadRaw(env, c.afterTag, true);
    EXPECT_EQ(r.result, EDIParseResult::kDamaged);
    EXPECT_EQ(FirstMessage(env), "21 The GEIS object is incomplete; missing the GEE segment");
  }
}

TEST(GeisEnvelope, TrailerOnTheLastLineWithoutLineEnd) {
  // The trailer is written out by hand because it must end without a line end: the tag, six digits
  // of count, then nine columns of control number. The data's end closes the line, and it still
  // counts as the third.
  const std::string file = GesLine("9") + "body\n" + "GEE000003        9";
  CEDIEnv env;
  RawRead r = ReadRaw(env, file.substr(3), true);
  EXPECT_EQ(r.result, EDIParseResult::kParsed);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(env.GetProperty(EDIKey::kTrailerControl), "        9");
  EXPECT_EQ(env.GetProperty(EDIKey::kTrailerCount), "000003");
}

TEST(GeisEnvelope, ShortHeaderLineTakesOnlyWhatIsThere) {
  // The header stops after the sender qualifier: no field reaches past it.
  CEDIEnv env;
  // A new interchange already has a control number from the clock. It is saved here so that the
  // last check can show the empty value below came from the read and was not there before.
  const std::string before = env.GetProperty(EDIKey::kControl);
  // The header line breaks off after "ZZ". Fields beyond that point become empty; they neither
  // keep their defaults nor pick up characters from the GEE line that follows.
  RawRead r = ReadRaw(env, "GEIS1.000ZZ\nGEE000002         \n", true);
  EXPECT_EQ(r.result, EDIParseResult::kParsed);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(env.GetProperty(EDIKey::kSenderQual), "ZZ");
  EXPECT_EQ(env.GetProperty(EDIKey::kSenderId), "");
  EXPECT_EQ(env.GetProperty(EDIKey::kControl), "");
  EXPECT_NE(before, "");
}

TEST(PrivateFile, HeaderFieldsAndWholeFileAsRawBody) {
  // The byte 0x15 ends the records here in place of a line feed, which shows that the reader
  // follows the delimiter of the header record.
  const std::string file = PrhRecord("123", '\x15') + "record one\x15" + "record two\x15" + PrtRecord("000000001", "123", '\x15');
  CEDIEnv env;
  RawRead r = ReadRaw(env, file.substr(3) + "tail", false);
  EXPECT_EQ(r.result, EDIParseResult::kParsed);
  // A private file counts as one object however many records it holds; the two data records do not
  // add to the count.
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.left, 4);
  ExpectFixtureHeader(env);
  EXPECT_EQ(env.GetProperty(EDIKey::kVersion), "V1");
  EXPECT_EQ(env.GetProperty(EDIKey::kControl), "123");
  EXPECT_EQ(env.GetProperty(EDIKey::kTest), "T");
  EXPECT_EQ(env.GetProperty("appid"), "APP");
  EXPECT_EQ(env.GetProperty("format"), "F");
  EXPECT_EQ(env.GetProperty(EDIKey::kTrailerCount), "000000001");
  EXPECT_EQ(env.GetProperty(EDIKey::kTrailerControl), "123");
  // The text handed to the reader had lost its first three bytes, yet the raw body begins with
  // PRH, so the tag is put back in front. This differs from GEIS, whose raw body leaves out header
  // and trailer.
  EXPECT_EQ(env.GetRawBody(), file);  // PRH through PRT, byte for byte
}

// A blank or absent trailer count becomes "1", and a blank or absent trailer control number is
// taken from the header, here "123". Values that are present are kept as written, leading zeros
// included, apart from a CR before the delimiter.
TEST(PrivateFile, BlankTrailerFieldsTakeTheirDefaults) {
  struct Case {
    const char* name;
    std::string prt;
    const char* count;
    const char* control;
  } cases[] = {
      {"blank count", PrtRecord("", "555"), "1", "555"},
      {"blank control", PrtRecord("000000003", " "), "000000003", "123"},
      {"CR before the delimiter", PrtRecord("000000001", "9\r"), "000000001", "9"},
      {"record ends at the tag", "PRT\n", "1", "123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    RawRead r = ReadRaw(env, PrhRecord("123").substr(3) + c.prt, false);
    EXPECT_EQ(r.result, EDIParseResult::kParsed);
    EXPECT_EQ(env.GetProperty(EDIKey::kTrailerCount), c.count);
    EXPECT_EQ(env.GetProperty(EDIKey::kTrailerControl), c.control);
  }
}

TEST(PrivateFile, MissingTrailerAndShortHeader) {
  {
    SCOPED_TRACE("no PRT");
    CEDIEnv env;
    RawRead r = ReadRaw(env, PrhRecord("1").substr(3) + "data\n", false);
    EXPECT_EQ(r.result, EDIParseResult::kDamaged);
    EXPECT_EQ(FirstMessage(env), "21 The Sterling Commerce private file is incomplete; missing the PRT segment");
  }
  {
    SCOPED_TRACE("file ends inside the header");
    CEDIEnv env;
    // A value set beforehand shows whether a header that is cut short overwrites anything. The
    // eight bytes contain "SENDER", but the header is not complete, so no field is taken from it.
    env.SetProperty(EDIKey::kSenderId, "KEPT");
    RawRead r = ReadRaw(env, "ZZSENDER", false);
    EXPECT_EQ(r.result, EDIParseResult::kDamaged);
    // The reader uses up what is there even though it fails, so the stream stands at its end.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(FirstMessage(env), "4 Not enough data for a PRH");
    EXPECT_EQ(env.GetProperty(EDIKey::kSenderId), "KEPT");  // nothing taken from bytes never read
    EXPECT_EQ(env.GetRawBody(), "");
  }
}

}  // namespace
