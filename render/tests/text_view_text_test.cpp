/*
 * Checks the text view's conversions in both directions, and the questions the view asks of a
 * parsed file. Each row of the round-trip table feeds its bytes through MakeViewText and its text
 * through ViewTextBytes, so one row pins both functions. The parser tests load literal X12 data
 * from memory, parse it into a CEDIFile and ask for its first terminator or for errors.
 */
#include "render/text_view_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/edi_file.h"
#include "engine/edi_stream.h"

namespace tarn {
namespace {

using namespace std::string_literals;

// The cases sit on both sides of the printable range: 0x20 and 0x7f lie just outside 33-126 and
// show as codes, while '!' (33) is the lowest value shown as itself.
TEST(TextViewText, BreakTextShowsTheTerminatorOrItsCode) {
  const struct {
    unsigned char terminator;
    const char* text;
  } cases[] = {{'~', "~\n"}, {'!', "!\n"}, {0x85, "<0x85>\n"}, {0x0a, "<0x0a>\n"},
               {0x00, "<0x00>\n"}, {' ', "<0x20>\n"}, {0x7f, "<0x7f>\n"}, {0xff, "<0xff>\n"}};
  for (const auto& c : cases) {
    // The cast makes a failure print a number; an unsigned char would print as a raw character,
    // unreadable for 0x00 or 0x85.
    SCOPED_TRACE(static_cast<int>(c.terminator));
    EXPECT_EQ(LineBreakText(c.terminator), c.text);
  }
}

TEST(TextViewText, ViewTextAndItsBytesRoundTrip) {
  const struct {
    const char* name;
    // A string with its own length, since a char pointer would end the "NUL inside" case at its
    // zero byte; its literals need the s suffix for the same reason.
    std::string bytes;
    int terminator;
    std::string text;
  } cases[] = {
      {"no breaks", "ISA*00~GS*PO~", -1, "ISA*00~GS*PO~"},
      {"printable", "ISA*00~GS*PO~", '~', "ISA*00~\nGS*PO~\n"},
      {"code", "UNA\x85UNB+1\x85", 0x85, "UNA<0x85>\nUNB+1<0x85>\n"},
      {"line end after terminator kept", "A~\nB~\n", '~', "A~\n\nB~\n\n"},
      {"line feed as terminator", "A\nB\n", '\n', "A<0x0a>\nB<0x0a>\n"},
      {"NUL inside", "A\0B~C~"s, '~', "A\0B~\nC~\n"s},
      {"empty", "", '~', ""},
      // Cut inside the last segment: no line end after it, with breaks or without.
      {"cut, no breaks", "A~\nB*1", -1, "A~\nB*1"},
      {"cut", "A~B*1", '~', "A~\nB*1"},
      {"cut, line feed as terminator", "A\nB*1", '\n', "A<0x0a>\nB*1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakeViewText(c.bytes, c.terminator), c.text);
    // The inverse runs on the expected text, not on MakeViewText's result, so a mistake made alike
    // in both directions still shows.
    EXPECT_EQ(ViewTextBytes(c.text, c.terminator), c.bytes);
  }
}

TEST(TextViewText, EditedTextGetsTheRealTerminatorBack) {
  // A segment typed in the shown form, with the terminator's code and a line break.
  const std::string edited = "UNB+1<0x85>\nNEW+2<0x85>\nUNZ+1<0x85>\n";
  // A hex escape takes in every hex digit after it, so a segment name starting with A to F could
  // not directly follow \x85 in one literal.
  EXPECT_EQ(ViewTextBytes(edited, 0x85), "UNB+1\x85NEW+2\x85UNZ+1\x85");
  EXPECT_EQ(ViewTextBytes("A~\nB~\n", '~'), "A~B~");
  EXPECT_EQ(ViewTextBytes("A~B", -1), "A~B");
  // A value typed at the end of a segment that was cut short, then its terminator: the bytes
  // hold what was typed and nothing the view added.
  EXPECT_EQ(ViewTextBytes(MakeViewText("A~B*1", '~') + "23~", '~'), "A~B*123~");
  EXPECT_EQ(ViewTextBytes(MakeViewText("A\nB*1", -1) + "23\n", -1), "A\nB*123\n");
}

TEST(TextViewText, FirstTerminatorIsTheFirstInterchanges) {
  EXPECT_EQ(FirstTerminator(nullptr), -1);
  CEDIFile empty;
  EXPECT_EQ(FirstTerminator(&empty), -1);
  const std::string data =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000001*0*P*:\x85"
      "GS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010\x85ST*850*0001\x85SE*2*0001\x85GE*1*1\x85IEA*1*000000001\x85";
  CEDIFile file;
  CFileStream stream;
  stream.OpenMemory(data);
  file.Parse(stream, -1);
  // Without an envelope FirstTerminator gives -1, so stopping here tells a failed parse from a
  // wrongly read terminator.
  ASSERT_NE(file.GetFirstEnvelope(), nullptr);
  EXPECT_EQ(FirstTerminator(&file), 0x85);
}

// Errors anywhere in an edited text count, not only those of the file itself.
TEST(TextViewText, ParseErrorsAnywhereInTheText) {
  const std::string isa =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000001*0*P*:~";
  const std::string gs = "GS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010~";
  // The SE count includes ST and SE themselves: ST, BEG and SE make 3.
  const std::string st = "ST*850*0001~BEG*00*SA*PO1**20261213~SE*3*0001~";
  const std::string tail = "GE*1*1~IEA*1*000000001~";
  const struct {
    const char* name;
    std::string text;
    bool errors;
  } cases[] = {
      {"clean", isa + gs + st + tail, false},
      {"a segment between the group header and a transaction", isa + gs + "XYZ*1~" + st + tail, true},
      {"a wrong transaction trailer count", isa + gs + "ST*850*0001~BEG*00*SA*PO1**20261213~SE*9*0001~" + tail,
       true},
      {"text after the interchange", isa + gs + st + tail + "HELLO WORLD", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFileStream in;
    in.OpenMemory(c.text);
    CEDIFile file;
    file.Parse(in, -1);
    EXPECT_EQ(HasParseErrors(file), c.errors);
  }
}

}  // namespace
}  // namespace tarn
