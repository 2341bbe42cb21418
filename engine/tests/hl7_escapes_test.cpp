// HL7 escape sequences: kept in the model as read, decoded for whoever shows or exports a value,
// and put in for delimiters a user types.
#include <gtest/gtest.h>

#include "engine/edi_hl7_escapes.h"
#include "engine/edi_seg.h"
#include "test_util.h"

namespace {

TEST(Hl7Escapes, DecodedForDisplay) {
  const CEDIDelimiters d = DelimitersOf(EDIStandard::HL7);
  struct Case {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"SMITH \\T\\ SONS", "SMITH & SONS"},
      {"A\\S\\B\\R\\C\\F\\D\\E\\E", "A^B~C|D\\E"},
      {"CR\\X0D\\LF\\X0a\\", "CR\rLF\n"},
      {"\\H\\bold\\N\\", "\\H\\bold\\N\\"},     // formatting kept as read
      {"line\\.br\\two", "line\\.br\\two"},
      {"\\X0\\ and \\Xzz\\", "\\X0\\ and \\Xzz\\"},  // no hex data: as read
      {"open \\S and more", "open \\S and more"},    // no closing escape
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(DecodeHL7Value(c.stored, d), c.shown);
  }
  // Other encoding characters: the escapes stand for the interchange's own delimiters.
  CEDIDelimiters other = d;
  other.component = '!';
  other.release = '%';
  EXPECT_EQ(DecodeHL7Value("A%S%B\\S\\", other), "A!B\\S\\");
  // A packed separator ends an escape that is not closed before it.
  const std::string packed("A\\S\0\3B\\", 7);
  EXPECT_EQ(DecodeHL7Value(packed, d), packed);
}

TEST(Hl7Escapes, TypedDelimitersAreEscapedAndComeBackDecoded) {
  const CEDIDelimiters d = DelimitersOf(EDIStandard::HL7);
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"SNACK & CO <X>", "SNACK \\T\\ CO <X>"},
      {"A^B~C|D\\E", "A\\S\\B\\R\\C\\F\\D\\E\\E"},
      {"two\rlines", "two\\X0D\\lines"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(EncodeHL7Value(c.typed, d), c.stored);
    EXPECT_EQ(DecodeHL7Value(c.stored, d), c.typed);
  }
}

// Escape sequences hold no delimiter: a segment with them reads into the values they stand in
// and writes back byte for byte.
TEST(Hl7Escapes, SegmentsKeepTheirEscapesThroughReadAndWrite) {
  CEDIDelimiters d = DelimitersOf(EDIStandard::HL7);
  d.terminator = '\r';
  const char* lines[] = {
      "DG1|1||\\S\\|DIAG \\T\\ NOTE|\\R\\\r",
      "NTE|1||A\\E\\B\\F\\C\\H\\bold\\N\\\\.br\\x\r",
      "AL1|1|DA|^PENICILLIN \\T\\ CO^L|\\X0D0A\\\r",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const std::string text(line);
    CEDISeg seg(text.substr(0, 3).c_str());
    ASSERT_EQ(ReadSegment(seg, text.substr(4), d), 1);
    EXPECT_EQ(WriteSegment(seg, d), text);
  }
  CEDISeg dg1("DG1");
  ReadSegment(dg1, "1||\\S\\|DIAG \\T\\ NOTE|\\R\\\r", d);
  EXPECT_EQ(dg1.GetElement(2), "\\S\\");
  EXPECT_EQ(dg1.GetElement(3), "DIAG \\T\\ NOTE");
  EXPECT_EQ(dg1.GetComponentCount(3, 0), 1);
  // A typed value stored escaped keeps the structure.
  dg1.SetElement(3, EncodeHL7Value("A^B&C", d));
  EXPECT_EQ(dg1.GetComponentCount(3, 0), 1);
  EXPECT_EQ(WriteSegment(dg1, d), "DG1|1||\\S\\|A\\S\\B\\T\\C|\\R\\\r");
}

}  // namespace
