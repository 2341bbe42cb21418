#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/sanitizer.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "engine/edi_chunks.h"
#include "engine/edi_env.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_near_link.h"
#include "engine/edi_seg.h"
#include "engine/edi_shared_findings.h"
#include "test_util.h"

namespace {

// The packed values of a segment that keeps its own.
std::string OwnPacked(const CEDISeg& seg) {
  std::string scratch;
  EXPECT_FALSE(seg.ValuesInInput());
  return std::string(seg.GetBuffer(scratch));
}


// A segment holding the packed form of a readable text (* : & ^ as separators).
void Fill(CEDISeg& seg, std::string_view readable) {
  std::string packed;
  for (char c : readable) {
    const char* levels = "?*:&^";
    const char* at = c ? std::strchr(levels + 1, c) : nullptr;
    if (at) {
      packed += '\0';
      packed += static_cast<char>(at - levels);
    } else {
      packed += c;
    }
  }
  seg.SetBuffer(packed);
}

TEST(SegRead, X12ElementsAndTrailingEmpties) {
  CEDIDelimiters d = X12Delimiters();
  CEDISeg seg("N1");
  ASSERT_EQ(ReadSegment(seg, "ST*ACME~", d), 1);
  EXPECT_EQ(seg.GetElement(0), "ST");
  EXPECT_EQ(seg.GetElement(1), "ACME");
  EXPECT_EQ(seg.GetElementCount(), 2);
  EXPECT_EQ(seg.GetElement(5), "");

  CEDISeg empties("N1");
  ReadSegment(empties, "ST**~", d);
  EXPECT_EQ(empties.GetElementCount(), 3);  // read as it stands
  EXPECT_EQ(WriteSegment(empties, d), "N1*ST**~");  // and written as read
  empties.SetElement(0, "SF");
  EXPECT_EQ(empties.GetElementCount(), 1);  // a change cuts the trailing empties away
  EXPECT_EQ(WriteSegment(empties, d), "N1*SF~");
}

TEST(SegRead, StopsAtTerminatorAndLeavesTheRest) {
  CEDIDelimiters d = X12Delimiters();
  CFileStream in;
  in.OpenMemory("A*B~N2*C~");
  CEDISeg seg("N1");
  seg.Read(in, d);
  EXPECT_EQ(Show(seg), "A*B");
  EXPECT_EQ(in.GetByte(), 'N');

  // A trailing line-end byte after the terminator is consumed with the segment.
  d.trailing = '\n';
  in.OpenMemory("A~\nN2");
  seg.Read(in, d);
  EXPECT_EQ(in.GetByte(), 'N');
}

TEST(SegRead, X12RepeatsOnlyWithRepeatSupport) {
  CEDIDelimiters d = X12Delimiters();
  CEDIEnv env;
  CEDISeg seg("N1");
  seg.SetParent(&env);
  env.SetProperty(EDIKey::kX12RepeatSupport, "0");
  ReadSegment(seg, "X:Y^Z~", d);
  EXPECT_EQ(seg.GetRepeatCount(0), 1);
  EXPECT_EQ(seg.GetComponent(0, 1), "Y^Z");

  env.SetProperty(EDIKey::kX12RepeatSupport, "1");
  ReadSegment(seg, "X:Y^Z~", d);
  EXPECT_EQ(Show(seg), "X:Y^Z");
  EXPECT_EQ(seg.GetRepeatCount(0), 2);
  EXPECT_EQ(seg.GetElementChecked(0, 1), "Z");
  EXPECT_EQ(seg.GetElementChecked(0, 2), "");
}

TEST(SegRead, EdifactReleaseAndLineFeedTerminator) {
  CEDIDelimiters d = DelimitersOf(EDIStandard::EDIFACT);
  CFileStream in;
  in.OpenMemory("A?+B+C?'D'");
  CEDISeg seg("FTX");
  seg.Read(in, d);
  EXPECT_EQ(Show(seg), "A+B*C'D");

  // Segments ending in line feeds: the first that meets one switches the
  // interchange's terminator and gets code 4; later ones end at the line feed.
  in.OpenMemory("A+B\nC+D\nE\n");
  CEDISeg first("BGM"), second("DTM"), third("UNT");
  first.Read(in, d);
  EXPECT_EQ(Show(first), "A*B");
  EXPECT_EQ(d.terminator, '\n');
  ASSERT_NE(first.Messages().GetFirst(), nullptr);
  EXPECT_EQ(first.Messages().GetFirst()->GetCode(), 4);
  EXPECT_EQ(first.Messages().GetFirst()->GetText(),
            "Linefeed found in data. Changing segment delimiter to linefeed.");
  second.Read(in, d);
  EXPECT_EQ(Show(second), "C*D");
  EXPECT_EQ(second.GetErrorCount(), 0);
  third.Read(in, d);
  EXPECT_EQ(Show(third), "E");

  CEDIDelimiters cr = DelimitersOf(EDIStandard::EDIFACT);
  CEDISeg crSeg("BGM");
  ReadSegment(crSeg, "A\rB'", cr);
  EXPECT_EQ(cr.terminator, '\r');
  EXPECT_EQ(crSeg.Messages().GetFirst()->GetText(),
            "Carraige return found in data. Changing segment delimiter to a carriage return.");
}

TEST(SegRead, Hl7MshAndFields) {
  CEDIDelimiters d = DelimitersOf(EDIStandard::HL7);
  CEDISeg msh("MSH");
  ReadSegment(msh, "^~\\&|APP|FAC|R1~R2|A^B&C\r\n", d);
  EXPECT_EQ(msh.GetElement(0), "|");
  EXPECT_EQ(msh.GetElement(1), "^~\\&");
  EXPECT_EQ(msh.GetElement(2), "APP");
  EXPECT_EQ(msh.GetElement(4), "R1~R2");  // no repeats or sub-components inside MSH
  EXPECT_EQ(msh.GetComponent(5, 1), "B&C");

  CEDISeg pid("PID");
  ReadSegment(pid, "1|R1~R2|A^B&C|X\\F\\Y|\r\n", d);
  EXPECT_EQ(pid.GetElementCount(), 4);  // the empty field before the line end counts as none
  EXPECT_TRUE(pid.HasSeparatorBeforeLineEnd());
  EXPECT_EQ(pid.GetElement(1, 1), "R2");
  EXPECT_EQ(pid.GetSubComponent(2, 1, 1), "C");
  EXPECT_EQ(pid.GetSubComponentCount(2, 1), 2);
  EXPECT_EQ(pid.GetElement(3), "X\\F\\Y");  // escape sequences are kept as read
  CEDISeg pv1("PV1");
  ReadSegment(pv1, "2|^~|\n", d);
  EXPECT_EQ(WriteSegment(pv1, d), "PV1|2|^~|\n");  // empty fields, components and repeats as read
  pv1.ClearMessages();  // validation clears messages: the separator stays
  EXPECT_EQ(WriteSegment(pv1, d), "PV1|2|^~|\n");
  pv1.SetElement(0, "3");  // a change forgets it
  EXPECT_FALSE(pv1.HasSeparatorBeforeLineEnd());
  EXPECT_EQ(WriteSegment(pv1, d), "PV1|3\n");  // and the trailing empty positions

  // Written with other delimiters, MSH carries the new encoding characters.
  CEDIDelimiters other = d;
  other.element = '#';
  other.component = '!';
  other.repetition = '@';
  other.release = '%';
  other.subComponent = '$';
  other.terminator = '\r';
  EXPECT_EQ(WriteSegment(msh, other), "MSH#!@%$#APP#FAC#R1~R2#A!B&C\r");
}

// A segment longer than the reader's own buffer is read whole and reported; one the data ends in
// keeps what was read. A header is read within the buffer.
TEST(SegRead, LongSegmentIsReadWholeAndReported) {
  CEDIDelimiters d = X12Delimiters();
  const std::string big(20000, 'x');
  CEDISeg seg("TXT");
  EXPECT_EQ(ReadSegment(seg, big + "*y~", d), CEDISeg::kReadLong);
  EXPECT_EQ(seg.GetElement(0), big);
  EXPECT_EQ(seg.GetElement(1), "y");
  EXPECT_EQ(seg.GetErrorCount(), 1);
  CEDISeg cut("TXT");
  EXPECT_EQ(ReadSegment(cut, big, d), CEDISeg::kDataEnded);
  EXPECT_EQ(cut.GetElement(0), big);
  EXPECT_EQ(cut.GetErrorCount(), 0);
  CEDISeg header("STX");
  EXPECT_EQ(ReadSegment(header, big + "~", d), 0);
  EXPECT_LE(header.GetElement(0).size(), EDIPacked::kMaxReadBytes + 1);
}

TEST(SegWrite, EscapingByStandard) {
  struct Case {
    const char* name;
    CEDIDelimiters d;
    const char* value;
    const char* expected;
  };
  CEDIDelimiters edifact = DelimitersOf(EDIStandard::EDIFACT);
  CEDIDelimiters raw = edifact;
  raw.escapeValues = 0;
  CEDIDelimiters x12 = X12Delimiters();
  CEDIDelimiters plusX12 = x12;
  plusX12.element = '+';
  CEDIDelimiters tradacoms = DelimitersOf(EDIStandard::TRADACOMS);
  CEDIDelimiters noRelease = edifact;
  noRelease.release = 0;
  const Case cases[] = {
      {"EDIFACT releases", edifact, "a'b+c:d?e", "FTX+a?'b?+c?:d??e'"},
      {"EDIFACT unescaped", raw, "a'b+c:d?e", "FTX+a'b+c:d?e'"},
      {"X12 replaces", x12, "a*b:c~d", "FTX*a+b+c+d~"},
      {"X12 with + as element", plusX12, "a+b", "FTX+a-b~"},
      {"TRADACOMS releases", tradacoms, "a+b", "FTX=a?+b'"},
      {"EDIFACT without release", noRelease, "a+b", "FTX+a-b'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDISeg seg("FTX");
    seg.SetElement(0, c.value);
    EXPECT_EQ(WriteSegment(seg, c.d), c.expected);
  }
}

TEST(SegWrite, RoundTripsThroughTheReader) {
  struct Case {
    int standard;
    const char* text;
  };
  const Case cases[] = {
      {EDIStandard::EDIFACT, "A?+B+C:D?:E+?''"},
      {EDIStandard::TRADACOMS, "A?+B+C:D'"},
      {EDIStandard::X12, "A*B:C*D~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CEDIDelimiters d = c.standard == EDIStandard::X12 ? X12Delimiters() : DelimitersOf(c.standard);
    CEDISeg seg("TAG");
    ReadSegment(seg, c.text, d);
    std::string written = WriteSegment(seg, d);
    std::string expected = std::string("TAG") + (d.tagSeparator ? d.tagSeparator : d.element) + c.text;
    EXPECT_EQ(written, expected);
  }
}

// A segment whose values run over many of the slices the writer packs them in at a time, with
// released delimiters, components and elements on every side of each slice's end, is written
// back as it was read.
TEST(SegWrite, ALongSegmentIsWrittenAsReadPastEverySliceOfItsValues) {
  for (const int standard : {EDIStandard::EDIFACT, EDIStandard::X12}) {
    const bool x12 = standard == EDIStandard::X12;
    CEDIDelimiters d = x12 ? X12Delimiters() : DelimitersOf(standard);
    std::string text;
    for (int k = 0; text.size() < 5 * 64 * 1024; ++k)  // five of the slices the writer packs (64 KB)
      text += x12 ? (k % 2 ? "AB*C:D" : "EFGHIJ*K") : (k % 2 ? "AB?+C:D+E??F" : "X?:Y+Z:");
    text += x12 ? "~" : "'";
    SCOPED_TRACE(standard);
    CEDISeg seg("TAG");
    EXPECT_EQ(ReadSegment(seg, text, d), CEDISeg::kReadLong);
    const std::string written = WriteSegment(seg, d);
    EXPECT_TRUE(written == std::string("TAG") + d.element + text);
  }
}

TEST(SegWrite, EmptySegmentAndTrailingByte) {
  CEDIDelimiters d = X12Delimiters();
  d.trailing = '\n';
  CEDISeg seg("SE");
  EXPECT_EQ(WriteSegment(seg, d), "SE~\n");
  seg.SetElement(3, "");
  EXPECT_EQ(WriteSegment(seg, d), "SE~\n");
}

TEST(SegWrite, AcknowledgementMshWithEmptyEncodingElements) {
  CEDIDelimiters d = DelimitersOf(EDIStandard::HL7);
  CEDIEnv ack;
  ack.SetProperty(EDIKey::kAcknowledgement, "true");
  CEDISeg msh("MSH");
  msh.SetParent(&ack);
  msh.SetElement(2, "APP");
  msh.SetElement(3, "FAC");
  EXPECT_EQ(WriteSegment(msh, d), "MSH|^~\\&|APP|FAC\n");
}

TEST(SegValues, SetValuePadsPositions) {
  CEDISeg seg("N1");
  seg.SetElement(0, "A");
  seg.SetValue(3, 1, 0, "X");
  EXPECT_EQ(Show(seg), "A***:X");
  EXPECT_EQ(seg.GetElementCount(), 4);
  EXPECT_EQ(seg.GetComponent(3, 0), "");
  EXPECT_EQ(seg.GetComponent(3, 1), "X");

  seg.SetValue(3, 1, 0, "");  // empty at the last position: trimmed
  EXPECT_EQ(Show(seg), "A");
  EXPECT_EQ(seg.GetElementCount(), 1);

  seg.SetValue(1, 0, 2, "S");
  EXPECT_EQ(Show(seg), "A*&&S");
  seg.SetElement(1, "B");  // replaces the first sub-component only
  EXPECT_EQ(Show(seg), "A*B&&S");
  seg.SetValue(1, 0, -3, "C");  // a negative sub-component counts as 0
  EXPECT_EQ(Show(seg), "A*C&&S");
}

TEST(SegValues, SetValueCountsComponentsAcrossRepeats) {
  CEDISeg seg("N1");
  Fill(seg, "X:Y^Z*Q");
  seg.SetValue(0, 1, 0, "W");
  EXPECT_EQ(Show(seg), "X:W^Z*Q");
  seg.SetValue(0, 2, 0, "V");
  EXPECT_EQ(Show(seg), "X:W^Z:V*Q");
}

TEST(SegValues, RepeatIndexMinusOneRunsAcrossRepeats) {
  CEDISeg seg("N1");
  Fill(seg, "X^Y:Z");
  EXPECT_EQ(seg.GetComponent(0, 1, -1), "Z");
  EXPECT_EQ(seg.GetComponent(0, 1, 0), "");
  EXPECT_EQ(seg.GetComponent(0, 1, 1), "Z");
  EXPECT_EQ(seg.GetElement(0, -1), "X");
}

TEST(SegValues, Counts) {
  CEDISeg seg("XX");
  Fill(seg, "A:B&C&D^E*F");
  EXPECT_EQ(seg.GetElementCount(), 2);
  EXPECT_EQ(seg.GetRepeatCount(0), 2);
  EXPECT_EQ(seg.GetRepeatCount(7), 1);
  EXPECT_EQ(seg.GetComponentCount(0, 0), 2);
  EXPECT_EQ(seg.GetComponentCount(0, 1), 1);
  EXPECT_EQ(seg.GetComponentCount(0, 5), 1);
  EXPECT_EQ(seg.GetSubComponentCount(0, 1, 0), 3);
  EXPECT_EQ(seg.GetSubComponentCount(0, 2, 0), 0);  // component out of range
  EXPECT_EQ(seg.GetSubComponentCount(5, 0, 0), 0);  // element out of range
  EXPECT_EQ(seg.GetSubComponentCount(0, 0, 9), 1);  // repeat out of range
  EXPECT_EQ(seg.GetComponentRepeatCount(0, 0), 2);
  EXPECT_EQ(seg.GetComponentRepeatCount(0, 3), 1);
  EXPECT_EQ(seg.GetSubComponentRepeatCount(0, 1, 2), 2);
  EXPECT_EQ(seg.GetSubComponentRepeatCount(0, 1, 3), 1);
  EXPECT_EQ(seg.GetSubComponentChecked(0, 1, 2), "D");
  EXPECT_EQ(seg.GetSubComponentChecked(0, 1, 3), "");
  EXPECT_EQ(seg.GetComponentChecked(0, 0, 1), "E");
  EXPECT_EQ(seg.GetComponentChecked(0, 1, 1), "");

  CEDISeg none("YY");
  EXPECT_EQ(none.GetElementCount(), 0);
  EXPECT_EQ(none.GetElement(0), "");
  EXPECT_EQ(none.GetRepeatCount(0), 1);
  EXPECT_EQ(OwnPacked(none), std::string_view("\0\0", 2));
}

TEST(SegValues, RepeatEditors) {
  struct Case {
    const char* name;
    void (*edit)(CEDISeg&);
    const char* expected;
  };
  const Case cases[] = {
      {"remove component 1 of repeat 0", [](CEDISeg& s) { s.RemoveComponentRepeat(0, 1, 0); }, "X^Z"},
      {"remove the only value of repeat 1", [](CEDISeg& s) { s.RemoveElementRepeat(0, 1); }, "X:Y"},
      {"remove component 0 of repeat 0", [](CEDISeg& s) { s.RemoveComponentRepeat(0, 0, 0); }, ":Y^Z"},
      {"remove a repeat that is not there", [](CEDISeg& s) { s.RemoveElementRepeat(0, 4); }, "X:Y^Z"},
      {"set a new repeat", [](CEDISeg& s) { s.SetElementRepeat(0, 2, "W"); }, "X:Y^Z^W"},
      {"set a repeat far beyond", [](CEDISeg& s) { s.SetElementRepeat(0, 7, "W"); }, "X:Y^Z^W"},
      {"set a component in repeat 1", [](CEDISeg& s) { s.SetComponentRepeat(0, 2, 1, "Q"); }, "X:Y^Z::Q"},
      {"replace repeat 0", [](CEDISeg& s) { s.SetElementRepeat(0, 0, "A"); }, "A:Y^Z"},
      {"set a sub-component", [](CEDISeg& s) { s.SetSubComponentRepeat(0, 1, 1, 0, "S"); }, "X:Y&S^Z"},
      {"repeat of a new element", [](CEDISeg& s) { s.SetElementRepeat(2, 1, "R"); }, "X:Y^Z**^R"},
      {"empty every value of repeat 0",
       [](CEDISeg& s) {
         s.RemoveComponentRepeat(0, 1, 0);
         s.RemoveElementRepeat(0, 0);
       },
       "^Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDISeg seg("N1");
    Fill(seg, "X:Y^Z");
    c.edit(seg);
    EXPECT_EQ(Show(seg), c.expected);
  }

  CEDISeg seg("N1");
  Fill(seg, "X:Y&S&T^Z");
  seg.RemoveSubComponentRepeat(0, 1, 2, 0);  // the last sub-component goes with its separator
  EXPECT_EQ(Show(seg), "X:Y&S^Z");
  seg.RemoveSubComponentRepeat(0, 1, 0, 0);  // not the last: stays empty
  EXPECT_EQ(Show(seg), "X:&S^Z");
  EXPECT_EQ(seg.BuildWithRepeatValue(0, 0, 0, 1, "N"), std::string("\0\4N", 3));
  EXPECT_EQ(seg.BuildWithoutRepeat(0, 0, 0, 1), "");
}

TEST(SegValues, BinaryFlagsAndCopy) {
  CEDISeg seg("BIN");
  EXPECT_EQ(seg.GetBinaryFlag(3), 0u);
  seg.SetBinaryFlag(3, 7);
  seg.SetBinaryFlag(64, 1);  // outside the 64 flags: ignored
  EXPECT_EQ(seg.GetBinaryFlag(3), 7u);
  EXPECT_EQ(seg.GetBinaryFlag(64), 0u);
  Fill(seg, "A*B:C");
  seg.SetRowIndex(4);
  seg.Messages().AddErrorF(301, "%s", "x");

  CEDISeg copy;
  copy.CopyFrom(seg);
  EXPECT_STREQ(copy.GetTag(), "BIN");
  EXPECT_EQ(Show(copy), "A*B:C");
  EXPECT_EQ(copy.GetBinaryFlag(3), 7u);
  EXPECT_EQ(copy.GetRowIndex(), 4);
  EXPECT_EQ(copy.GetErrorCount(), 0);  // messages are not copied
  seg.SetElement(0, "changed");
  EXPECT_EQ(copy.GetElement(0), "A");

  CEDISeg longTag("ABCDEFGHIJ");
  EXPECT_STREQ(longTag.GetTag(), "ABCDEFGH");
}

TEST(SegValues, NulBytesNeverBreakThePackedForm) {
  CEDISeg seg("N1");
  seg.SetElement(0, std::string_view("A\0B", 3));
  EXPECT_EQ(seg.GetElement(0), "AB");
  EXPECT_EQ(seg.GetElementCount(), 1);
  CEDIDelimiters d = X12Delimiters();
  ReadSegment(seg, std::string_view("C\0D*E~", 6), d);
  EXPECT_EQ(Show(seg), "CD*E");
}

TEST(SegDictionaryHelpers, ValueLengthAndCodeCollector) {
  struct Case {
    int type;
    const char* text;
    char mark;
    int length;
  };
  const Case cases[] = {
      {'R', "-12.50", '.', 4}, {'N', "-125", '.', 3},  {'R', "12,5", ',', 3}, {'R', "1.2.3", '.', 4},
      {'A', "-1.5", '.', 4},   {'R', "--1", '.', 2},   {'N', "", '.', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GetValueLength(c.type, c.text, c.mark), c.length);
  }
  std::string codes;
  auto collect = EDICodeListCollector(codes);
  EXPECT_EQ(collect("AA"), 1);
  EXPECT_EQ(collect("BB"), 1);
  EXPECT_EQ(codes, "AA\nBB\n");

  CEDISeg unbound("N1");
  EXPECT_EQ(BindSegment(unbound), 0);  // no parent, no dictionary
  EXPECT_EQ(GetElementDef(unbound, 0), nullptr);
  EXPECT_EQ(GetElementDefValue(unbound, 1, 0, 0, -1), -1);
  std::string out = "kept";
  GetFormattedValue(unbound, out, 0, 0, 0, 0);
  EXPECT_EQ(out, "kept");
  std::string a, b, c, d, e;
  EXPECT_EQ(GetElementDefFields(unbound, -1, a, b, c, d, e), 0);
}

TEST(SegPool, BlocksDoubleAndRecordsReturn) {
  CEDISegPool pool;
  std::vector<CEDISeg*> segs;
  for (int i = 0; i < 1000; ++i) {
    CEDISeg* s = pool.Allocate("N1");
    s->SetElement(0, "value");
    segs.push_back(s);
  }
  EXPECT_EQ(pool.BlockSizes(), (std::vector<int>{512, 256, 128, 64, 32, 16, 8, 4}));
  EXPECT_STREQ(segs[999]->GetTag(), "N1");

  CEDISeg* victim = segs[10];
  EXPECT_EQ(pool.Release(victim), 1);
  EXPECT_EQ(pool.Release(victim), 0);  // already free
  CEDISeg loose("N1");
  EXPECT_EQ(pool.Release(&loose), 0);  // not from a pool
  CEDISegPool other;
  EXPECT_EQ(other.Release(segs[11]), 0);  // another pool's record

  for (CEDISeg* s : segs) pool.Release(s);
  pool.FreeAll();
  EXPECT_TRUE(pool.BlockSizes().empty());
}

TEST(SegPool, RecordsAreMadeAsTheyAreHandedOut) {
  CEDISegPool pool;
  std::vector<CEDISeg*> segs;
  for (int i = 0; i < 6; ++i) {  // the second block (8 records) holds 2
    CEDISeg* s = pool.Allocate("N1");
    s->SetElement(0, "value " + std::to_string(i));
    segs.push_back(s);
  }
  ASSERT_EQ(pool.BlockSizes(), (std::vector<int>{8, 4}));
  CEDISeg* unmade = segs.back() + 1;  // in the newest block, never handed out
  EXPECT_FALSE(pool.Owns(unmade));
  EXPECT_EQ(pool.Release(unmade), 0);
  EXPECT_TRUE(pool.Owns(segs.back()));
  CEDISeg* next = pool.Allocate("N2");  // the record after, made now and empty
  EXPECT_EQ(next, unmade);
  EXPECT_TRUE(pool.Owns(next));
  EXPECT_STREQ(next->GetTag(), "N2");
  EXPECT_EQ(next->GetElementCount(), 0);
  EXPECT_EQ(pool.Release(segs[1]), 1);
  CEDISeg* again = pool.Allocate("N3");  // a released record comes back before a fresh one
  EXPECT_EQ(again, segs[1]);
  EXPECT_EQ(again->GetElementCount(), 0);
  pool.FreeAll();  // destroys the made records only
  EXPECT_TRUE(pool.BlockSizes().empty());
}

// Freeing a pool frees most records with their blocks, without destroying each; a record that
// holds something outside them (findings, binary flags, a link or a parent far away, values of
// its own) still lets go of it. Each case: one such record among plain ones, in the first block or a later one.
TEST(SegPool, FreeAllLetsGoOfWhatRecordsHoldOutsideTheirBlocks) {
  struct Case {
    const char* what;
    int at;  // which of the records holds it
    void (*give)(CEDISeg& seg, CEDISeg& farAway, CEDIEnv& farParent);
  };
  const Case cases[] = {
      {"findings", 2, [](CEDISeg& s, CEDISeg&, CEDIEnv&) { s.Messages().AddErrorF(EDICode::kParse, "%s", "bad"); }},
      {"binary flags", 40, [](CEDISeg& s, CEDISeg&, CEDIEnv&) { s.SetBinaryFlag(1, 7); }},
      {"next link far away", 3, [](CEDISeg& s, CEDISeg& far, CEDIEnv&) { s.SetNext(&far); }},
      {"previous link far away", 70, [](CEDISeg& s, CEDISeg& far, CEDIEnv&) { s.SetPrev(&far); }},
      {"parent far away", 5, [](CEDISeg& s, CEDISeg&, CEDIEnv& env) { s.SetParent(&env); }},
      // Values of a record without a parent are its own, on the heap: the leak check sees them.
      {"values of its own", 9, [](CEDISeg& s, CEDISeg&, CEDIEnv&) { s.SetElement(0, "kept on the heap"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t farBefore = EDINearLinks::FarCount();
    const std::size_t extrasBefore = CEDISeg::ExtrasHeld();
    CEDISeg farAway("REF");
    CEDIEnv farParent;
    {
      CEDISegPool pool;
      for (int i = 0; i < 100; ++i) {  // several blocks
        CEDISeg* seg = pool.Allocate("N1");  // no parent, no values: nothing outside the block
        if (i == c.at) c.give(*seg, farAway, farParent);
      }
      pool.FreeAll();
      EXPECT_EQ(CEDISeg::ExtrasHeld(), extrasBefore);
      EXPECT_EQ(EDINearLinks::FarCount(), farBefore);
    }
  }
}

TEST(SegPool, TrimKeepsRecordsAndBytesAndGrowsAgain) {
  CEDISegPool pool;
  std::vector<CEDISeg*> segs;
  for (int i = 0; i < 300; ++i) {
    CEDISeg* s = pool.Allocate("N1");
    s->SetElement(0, "value " + std::to_string(i));
    segs.push_back(s);
  }
  EXPECT_EQ(pool.BlockSizes(), (std::vector<int>{256, 128, 64, 32, 16, 8, 4}));
  pool.Trim();
  EXPECT_EQ(pool.BlockSizes(), (std::vector<int>{48, 128, 64, 32, 16, 8, 4}));  // the records in use
  EXPECT_TRUE(pool.Owns(segs[299]));
  for (int i = 0; i < 300; ++i) EXPECT_EQ(segs[i]->GetElement(0), "value " + std::to_string(i));
  CEDISeg* later = pool.Allocate("N2");  // a new block, twice the trimmed one
  later->SetElement(0, "later");
  segs[299]->SetElement(0, "grown past its bytes");
  EXPECT_EQ(pool.BlockSizes(), (std::vector<int>{96, 48, 128, 64, 32, 16, 8, 4}));
  EXPECT_EQ(later->GetElement(0), "later");
  EXPECT_EQ(segs[299]->GetElement(0), "grown past its bytes");
  EXPECT_EQ(segs[298]->GetElement(0), "value 298");
  pool.Trim();
  pool.Trim();  // nothing left to give back
  for (CEDISeg* s : segs) EXPECT_EQ(pool.Release(s), 1);
  EXPECT_EQ(pool.Release(later), 1);
  pool.FreeAll();
}

// A first block made ahead holds the records asked for (a small interchange's few), and the
// blocks after it double from there; a pool with a block already keeps it.
TEST(SegPool, FirstBlockMadeAheadHoldsWhatWasAsked) {
  struct Case {
    int asked;
    int allocated;
    std::vector<int> blocks;
  };
  const Case cases[] = {
      {3, 3, {3}}, {5, 6, {10, 5}},       {1, 3, {4, 1}},  // doubled, but never below the usual first block
      {0, 1, {1}}, {5000, 65, {128, 64}},  // a big neighbour's count: bigger interchanges grow by doubling
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    CEDISegPool pool;
    pool.MakeFirstBlock(c.asked);
    pool.MakeFirstBlock(c.asked + 7);  // made already: nothing changes
    std::vector<CEDISeg*> segs;
    for (int i = 0; i < c.allocated; ++i) {
      segs.push_back(pool.Allocate("N1"));
      segs.back()->SetElement(0, "value " + std::to_string(i));
    }
    EXPECT_EQ(pool.BlockSizes(), c.blocks);
    EXPECT_EQ(pool.RecordCapacity(), std::accumulate(c.blocks.begin(), c.blocks.end(), 0));
    for (int i = 0; i < c.allocated; ++i) EXPECT_EQ(segs[i]->GetElement(0), "value " + std::to_string(i));
    for (CEDISeg* s : segs) EXPECT_EQ(pool.Release(s), 1);
  }
}

// An interchange's pool made like its neighbour's holds its first values behind its first
// records, in one chunk: what is not used is handed back after the parse, while every value
// stays as written (also when the values outgrow what was made ahead, when memory handed back is
// taken again by another pool, and when segments are added later).
TEST(SegPool, ValuesMadeAheadLiveBehindTheFirstRecords) {
  struct Case {
    const char* name;
    std::vector<std::string> values;
    bool alike;             // the neighbour's first values fit in one chunk
    std::size_t fewer = 0;  // this one holds fewer values (and records) than its neighbour
  };
  const Case cases[] = {
      {"short", {"ST*850", "BEG*00*SA*PO1", "SE*3"}, true},
      {"one long", {"a", std::string(300, 'l'), "b", "c"}, true},
      {"fewer", {"ST*850", "BEG*00*SA*PO1", "PO1*1*10*EA", "SE*3"}, true, 2},
      {"one big", {"a", std::string(9000, 'B'), "b"}, false},
      {"many", std::vector<std::string>(40, std::string(90, 'm')), false},
  };
  auto fill = [](CEDIEnv& env, const std::vector<std::string>& values) {
    std::vector<CEDISeg*> segs;  // records with a parent take their bytes from the pool
    for (const std::string& v : values) {
      segs.push_back(env.SegmentPool().Allocate("N1", &env));
      segs.back()->SetElement(0, v);
    }
    return segs;
  };
  auto check = [](const std::vector<CEDISeg*>& segs, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(segs[i]->GetElement(0), values[i]) << i;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv first, second;
    CEDISegPool& neighbour = first.SegmentPool();
    CEDISegPool& pool = second.SegmentPool();
    const std::vector<CEDISeg*> before = fill(first, c.values);
    neighbour.Trim();
    EXPECT_EQ(neighbour.FirstValueBytes() > 0, c.alike);
    pool.MakeFirstBlockLike(neighbour);
    const std::vector<std::string> values(c.values.begin(), c.values.end() - c.fewer);
    const std::vector<CEDISeg*> segs = fill(second, values);
    pool.Trim();
    if (!c.fewer) {
      EXPECT_EQ(pool.FirstValueBytes(), neighbour.FirstValueBytes());
    }
    EXPECT_EQ(pool.RecordCapacity(), neighbour.RecordCapacity());  // records before values stay
    if (c.values.size() <= 4) {
      EXPECT_EQ(pool.BlockSizes(), std::vector<int>{int(c.values.size())});
    }
    CEDIEnv other;  // takes the memory the two handed back
    const std::vector<std::string> others(64, std::string(100, 'x'));
    const std::vector<CEDISeg*> taken = fill(other, others);
    check(segs, values);
    check(before, c.values);
    check(taken, others);
    CEDISeg* added = pool.Allocate("CTT", &second);
    added->SetElement(0, "added later");
    check(segs, values);
    EXPECT_EQ(added->GetElement(0), "added later");
    // A record released gives its bytes back only while they are the latest: the others stay.
    EXPECT_EQ(pool.Release(segs.back()), 1);
    check(std::vector<CEDISeg*>(segs.begin(), segs.end() - 1),
          std::vector<std::string>(values.begin(), values.end() - 1));
  }
}

// A pool finds its own records by walking its few blocks, and through an index from eight
// blocks on; its byte chunks (the first one, later ones and requests of their own) all hold
// their values until the pool is freed.
TEST(SegPool, OwnsItsRecordsAndKeepsEveryByteKind) {
  struct Case {
    int records;
    std::size_t blocks;
  };
  for (const Case c : {Case{3, 1}, Case{40, 4}, Case{1100, 9}}) {
    SCOPED_TRACE(c.records);
    CEDISegPool pool, other;
    CEDISeg* foreign = other.Allocate("N1");
    CEDISeg loose("N1");
    std::vector<CEDISeg*> segs;
    for (int i = 0; i < c.records; ++i) {
      CEDISeg* s = pool.Allocate("N1");
      // Every 25th value is big enough for an allocation of its own.
      s->SetElement(
          0, i % 25 == 7 ? std::string(9000, static_cast<char>('a' + i % 26)) : "v" + std::to_string(i));
      segs.push_back(s);
    }
    EXPECT_EQ(pool.BlockSizes().size(), c.blocks);
    EXPECT_FALSE(pool.Owns(foreign));
    EXPECT_FALSE(pool.Owns(&loose));
    EXPECT_EQ(pool.Release(foreign), 0);
    EXPECT_EQ(pool.Release(&loose), 0);
    pool.Trim();
    for (int i = 0; i < c.records; ++i) {
      ASSERT_TRUE(pool.Owns(segs[i])) << i;
      const std::string expected =
          i % 25 == 7 ? std::string(9000, static_cast<char>('a' + i % 26)) : "v" + std::to_string(i);
      ASSERT_EQ(segs[i]->GetElement(0), expected) << i;
    }
    EXPECT_EQ(pool.Release(segs.back()), 1);
    EXPECT_FALSE(other.Owns(segs.front()));
    other.Release(foreign);
  }
}

TEST(SegPool, ReleasedRecordIsReusedFresh) {
  CEDISegPool pool;
  std::vector<CEDISeg*> segs;
  for (int i = 0; i < 252; ++i) segs.push_back(pool.Allocate("N1"));  // six blocks, full
  CEDISeg* victim = segs[10];
  victim->SetElement(0, "value");
  victim->SetRowIndex(3);
  victim->Messages().AddErrorF(301, "%s", "x");
  ASSERT_EQ(pool.Release(victim), 1);
  CEDISeg* again = pool.Allocate(nullptr);
  EXPECT_EQ(again, victim);
  EXPECT_STREQ(again->GetTag(), "");
  EXPECT_EQ(again->GetElementCount(), 0);
  EXPECT_EQ(again->GetRowIndex(), -1);
  EXPECT_EQ(again->GetErrorCount(), 0);
  EXPECT_EQ(pool.BlockSizes(), (std::vector<int>{128, 64, 32, 16, 8, 4}));
  EXPECT_EQ(pool.Allocate("X")->GetElementCount(), 0);  // the next one takes a new block
  EXPECT_EQ(pool.BlockSizes(), (std::vector<int>{256, 128, 64, 32, 16, 8, 4}));
}

// A record released while its bytes are the pool's latest (a group header read and let go) gives
// them back for the next record; bytes of an older record stay where they are. Either way every
// record in use keeps its values and tag.
TEST(SegPool, ReleasedRecordGivesBackItsLatestBytes) {
  struct Case {
    const char* name;
    const char* releasedTag;  // a numbered tag, or one kept behind the values
    bool releaseOlder;        // release the record before the latest one
    bool reused;
  };
  const Case cases[] = {
      {"latest, numbered tag", "GS", false, true},
      {"latest, tag behind the values", "ZZZZ", false, true},
      {"older", "GS", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;  // records with a parent take their bytes from the pool
    CEDISegPool& pool = env.SegmentPool();
    CEDISeg* kept = pool.Allocate("ST", &env);
    kept->SetElement(0, "850");
    CEDISeg* older = pool.Allocate(c.releasedTag, &env);
    older->SetElement(0, "PO*SENDER");
    CEDISeg* latest = pool.Allocate(c.releasedTag, &env);
    latest->SetElement(0, "RECEIVER");
    ASSERT_EQ(latest->OwnBytes().data(), older->OwnBytes().data() + older->OwnBytes().size() +
                                             (std::string_view(c.releasedTag).size() == 2 ? 0 : 5));
    CEDISeg* released = c.releaseOlder ? older : latest;
    const char* bytes = released->OwnBytes().data();
    ASSERT_EQ(pool.Release(released), 1);
    CEDISeg* next = pool.Allocate("BEG", &env);
    next->SetElement(0, "00");
    EXPECT_EQ(next->OwnBytes().data() == bytes, c.reused);
    EXPECT_EQ(kept->GetElement(0), "850");
    EXPECT_STREQ(kept->GetTag(), "ST");
    CEDISeg* other = c.releaseOlder ? latest : older;
    EXPECT_EQ(other->GetElement(0), c.releaseOlder ? "RECEIVER" : "PO*SENDER");
    EXPECT_STREQ(other->GetTag(), c.releasedTag);
    EXPECT_EQ(next->GetElement(0), "00");
    EXPECT_STREQ(next->GetTag(), "BEG");
    for (CEDISeg* s : {kept, other, next}) EXPECT_EQ(pool.Release(s), 1);
  }
}

}  // namespace

namespace {

// Tag and values share the record's bytes: every order of changes keeps both.
TEST(SegStorage, TagAndValuesSurviveEachOther) {
  struct Case {
    const char* name;
    void (*change)(CEDISeg&);
    const char* tag;
    const char* shown;
  };
  const Case cases[] = {
      {"tag then values", [](CEDISeg& s) { s.SetElement(1, "B"); }, "N1", "*B"},
      {"longer tag after values",
       [](CEDISeg& s) {
         s.SetElement(0, "A");
         s.SetTag("LONGTAG");
       },
       "LONGTAG", "A"},
      {"shorter tag after values",
       [](CEDISeg& s) {
         s.SetElement(0, "ABCDEFGHIJ");
         s.SetTag("X");
       },
       "X", "ABCDEFGHIJ"},
      {"values grow and shrink",
       [](CEDISeg& s) {
         s.SetElement(3, std::string(500, 'v'));
         s.SetElement(3, "");
         s.SetElement(0, "Z");
       },
       "N1", "Z"},
      {"buffer replaced", [](CEDISeg& s) { s.SetBuffer(std::string_view("A\0\1B", 4)); }, "N1", "A*B"},
      {"tag cleared",
       [](CEDISeg& s) {
         s.SetElement(0, "A");
         s.SetTag("");
       },
       "", "A"},
      // Common tags are held by number, others with the values: changes between the two.
      {"long tag and back to a common one",
       [](CEDISeg& s) {
         s.SetElement(1, "B");
         s.SetTag("ABCDEFGHIJ");
         s.SetElement(0, "A");
         s.SetTag("BEG");
       },
       "BEG", "A*B"},
      {"lower case and one letter stay with the values",
       [](CEDISeg& s) {
         s.SetTag("n1");
         s.SetElement(0, "A");
         s.SetTag("Q");
         s.SetElement(2, "C");
       },
       "Q", "A**C"},
      {"tag without values, then values",
       [](CEDISeg& s) {
         s.SetTag("ZZZZ");
         s.SetTag("PO1");
         s.SetBuffer(std::string_view("1\0\1\0\1EA", 7));
       },
       "PO1", "1**EA"},
  };
  CEDIEnv env;  // a parent with a pool: pooled records take their bytes there
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDISeg loose("N1");
    CEDISeg* pooled = env.SegmentPool().Allocate("N1", &env);
    for (CEDISeg* seg : {&loose, pooled}) {
      c.change(*seg);
      EXPECT_STREQ(seg->GetTag(), c.tag);
      EXPECT_EQ(Show(*seg), c.shown);
      EXPECT_EQ(OwnPacked(*seg).substr(OwnPacked(*seg).size() - 2), std::string_view("\0\0", 2));
    }
    env.SegmentPool().Release(pooled);
  }
}

TEST(SegStorage, CopiesAndCountsKeepTagsAndManyElements) {
  CEDIEnv env;
  struct Case {
    const char* tag;
    int elements;
  } cases[] = {{"N1", 3}, {"lower", 2}, {"N1", 254}, {"ABCDEFGH", 255}, {"PID", 300}, {"", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.elements));
    CEDISeg source(c.tag);
    source.SetElement(0, "first");
    source.SetElement(c.elements - 1, "last");
    ASSERT_EQ(source.GetElementCount(), c.elements);
    CEDISeg* pooled = env.SegmentPool().Allocate("X", &env);
    pooled->CopyFrom(source);
    CEDISeg loose("UNH");
    loose.CopyFrom(*pooled);
    for (CEDISeg* seg : {&source, pooled, &loose}) {
      EXPECT_STREQ(seg->GetTag(), c.tag);
      EXPECT_EQ(seg->GetElementCount(), c.elements);
      EXPECT_EQ(seg->GetElement(c.elements - 1), "last");
      EXPECT_EQ(OwnPacked(*seg), OwnPacked(source));
    }
    pooled->SetElement(c.elements - 1, "");  // trailing empties go: the first stays
    EXPECT_EQ(pooled->GetElementCount(), 1);
    EXPECT_STREQ(pooled->GetTag(), c.tag);
    env.SegmentPool().Release(pooled);
  }
}

TEST(SegStorage, PooledRecordsGrowInPlaceAndStayApart) {
  CEDIEnv env;
  std::vector<CEDISeg*> segs;
  for (int i = 0; i < 600; ++i) {  // across blocks and byte chunks
    CEDISeg* seg = env.SegmentPool().Allocate(i % 2 ? "PO1" : "N1", &env);
    seg->SetElement(0, std::to_string(i));
    seg->SetElement(2, std::string(i % 40, 'x'));
    segs.push_back(seg);
  }
  for (int i = 0; i < 600; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(segs[i]->GetTag(), i % 2 ? "PO1" : "N1");
    EXPECT_EQ(segs[i]->GetElement(0), std::to_string(i));
    EXPECT_EQ(segs[i]->GetElement(2), std::string(i % 40, 'x'));
  }
  for (CEDISeg* seg : segs) EXPECT_EQ(env.SegmentPool().Release(seg), 1);
}

// A record keeps the size of its values only below 256 bytes; larger ones end at the first NUL NUL,
// found eight bytes at a time. Values of many lengths on both sides of 256 at every alignment (pool
// bytes follow each other unaligned), with separators and the end on both sides of a word's edge,
// read back whole; the tag behind them stays apart.
TEST(SegStorage, MeasuresItsBytesAtEveryAlignment) {
  CEDIEnv env;
  struct Made {
    CEDISeg* seg;
    std::string packed;
  };
  std::vector<Made> made;
  for (int i = 0; i < 200; ++i) {
    CEDISeg* seg = env.SegmentPool().Allocate(i % 3 ? "NAD" : "LONGTAG", &env);
    const std::string first((i % 7 == 0 ? 250 : 0) + i % 19, static_cast<char>('A' + i % 26));
    std::string packed = first;
    seg->SetElement(0, first);
    if (i % 4 != 0) {  // a second element, and for some a component after an empty one
      seg->SetElement(1, std::string(1 + i % 7, 'v'));
      packed += std::string("\0\1", 2) + std::string(1 + i % 7, 'v');
      if (i % 5 == 0) {
        seg->SetValue(1, 2, 0, "\xC4");
        packed += std::string("\0\2\0\2\xC4", 5);
      }
    }
    packed += std::string("\0\0", 2);
    if (first.empty() && i % 4 == 0) packed = std::string("\0\0", 2);
    made.push_back({seg, packed});
  }
  for (const Made& m : made) {
    SCOPED_TRACE(m.packed.size());
    EXPECT_EQ(OwnPacked(*m.seg), m.packed);
  }
  for (std::size_t i = 0; i < made.size(); ++i) EXPECT_STREQ(made[i].seg->GetTag(), i % 3 ? "NAD" : "LONGTAG");
  // Records of their own (heap bytes, 16-byte aligned) of every length up to three words, and
  // around 256 bytes.
  for (std::size_t n = 0; n < 290; n += n < 26 || n >= 245 ? 1 : 219) {
    SCOPED_TRACE(n);
    CEDISeg loose("N1");
    loose.SetElement(0, std::string(n, 'x'));
    loose.SetElement(1, "y");
    EXPECT_EQ(OwnPacked(loose), std::string(n, 'x') + std::string("\0\1y\0\0", 5));
    EXPECT_EQ(loose.GetElement(1), "y");
  }
  for (const Made& m : made) env.SegmentPool().Release(m.seg);
}

TEST(SegStorage, MessagesAndFlagsOutOfLine) {
  CEDISeg seg("N1");
  const CEDISeg& view = seg;
  EXPECT_EQ(view.Messages().GetFirst(), nullptr);  // reading makes nothing
  EXPECT_EQ(view.GetErrorCount(), 0);
  seg.SetBinaryFlag(2, 9);
  seg.Messages().AddErrorF(301, "%s", "one");
  seg.Messages().AddFlaggedF(302, "%s", "two");
  EXPECT_EQ(view.GetErrorCount(), 1);
  EXPECT_EQ(view.GetFlaggedCount(), 1);
  seg.ClearMessages();
  EXPECT_EQ(view.GetErrorCount(), 0);
  EXPECT_EQ(seg.GetBinaryFlag(2), 9u);  // flags outlive the messages
  seg.SetBinaryFlag(2, 0);

  CEDISeg other("N1");
  other.Messages().AddErrorF(301, "%s", "own");
  EXPECT_EQ(other.GetErrorCount(), 1);
  EXPECT_EQ(view.GetErrorCount(), 0);  // each record has its own

  CEDIEnv env;
  CEDISeg* pooled = env.SegmentPool().Allocate("N1", &env);
  pooled->Messages().AddErrorF(301, "%s", "x");
  pooled->SetBinaryFlag(1, 3);
  ASSERT_EQ(env.SegmentPool().Release(pooled), 1);
  CEDISeg* again = env.SegmentPool().Allocate("N1");
  ASSERT_EQ(again, pooled);
  EXPECT_EQ(again->GetErrorCount(), 0);
  EXPECT_EQ(again->GetBinaryFlag(1), 0u);
}

// Segments binding on several threads at once get findings, lose them and get them again: each
// reads its own, whatever became of the others' (the entries are reused as they are let go). The
// findings differ by their code (a text is kept for the process: the test adds no new ones).
TEST(SegStorage, FindingsOfManySegmentsOnManyThreadsStayEachSegmentsOwn) {
  constexpr int kThreads = 4;
  constexpr int kEach = 3000;
  std::vector<std::vector<CEDISeg>> segs(kThreads);
  for (auto& some : segs) some = std::vector<CEDISeg>(kEach);
  const auto code = [](int t, int i, int round) { return (t * kEach + i) * 4 + round; };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kEach; ++i) {
          CEDISeg& seg = segs[t][i];
          seg.ClearMessages();
          if ((i + round) % 3 == 0) continue;  // a third has none this round
          seg.Messages().AddErrorF(code(t, i, round), "%s", "a finding of many");
          if (i % 7 == 0) seg.SetBinaryFlag(1, static_cast<std::uint32_t>(i));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      const CEDISeg& seg = segs[t][i];
      const CEDIParseMessage* first = seg.Messages().GetFirst();
      if ((i + 2) % 3 == 0) {
        EXPECT_EQ(first, nullptr) << t << "/" << i;
      } else {
        ASSERT_NE(first, nullptr) << t << "/" << i;
        EXPECT_EQ(first->GetCode(), code(t, i, 2));
        EXPECT_EQ(first->GetText(), "a finding of many");
        EXPECT_EQ(first->GetNext(), nullptr);
      }
      EXPECT_EQ(seg.GetBinaryFlag(1), i % 7 == 0 ? static_cast<std::uint32_t>(i) : 0u) << t << "/" << i;
    }
  }
}

// Two findings many segments repeat, as a segment's checks add them (texts the process holds
// once, whichever test met them first: one of them fills the table of shared texts).
void AddUnitFindings(CEDISeg& seg) {
  seg.Messages().AddErrorF(401, "%s", "required segment missing 'PO1'");
  seg.Messages().AddError(CEDIParseMessage::FormatAt(407, 3, "value %d not in list", 0));
}

void ExpectUnitFindings(const CEDISeg& seg, const char* where) {
  SCOPED_TRACE(where);
  const CEDIParseMessage* first = seg.Messages().GetFirst();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetCode(), 401);
  EXPECT_EQ(first->GetText(), "required segment missing 'PO1'");
  EXPECT_EQ(first->GetPosition(), -1);
  const CEDIParseMessage* second = first->GetNext();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetCode(), 407);
  EXPECT_EQ(second->GetText(), "value 0 not in list");
  EXPECT_EQ(second->GetPosition(), 3);
  EXPECT_EQ(second->GetNext(), nullptr);
  EXPECT_EQ(seg.GetErrorCount(), 2);
  EXPECT_EQ(seg.GetFlaggedCount(), 0);
}

// Segments checked with alike findings keep only the number of the process's copy of them: their
// entries go back, and they read, change, clear and die as segments holding their own.
TEST(SegStorage, SegmentsWithAlikeFindingsKeepOnlyTheirNumber) {
  constexpr int kSegments = 5000;
  const std::size_t heldBefore = CEDISeg::ExtrasHeld();
  std::vector<std::unique_ptr<CEDISeg>> segs;
  for (int i = 0; i < kSegments; ++i) segs.push_back(std::make_unique<CEDISeg>());
  for (auto& seg : segs) AddUnitFindings(*seg);
  segs[7]->SetBinaryFlag(2, 9);  // a segment with another out-of-line part keeps its entry
  EXPECT_EQ(CEDISeg::ExtrasHeld(), heldBefore + kSegments);
  const std::size_t withEntries = EDIChunks::CurrentUsage().smallObjectsInUse;
  for (const auto& seg : segs) EDIShareSegmentFindings(*seg);
  const std::size_t shared = EDIChunks::CurrentUsage().smallObjectsInUse;
  // Each entry (with its two messages) went; the one kept with its flags did not.
  EXPECT_GE(withEntries - shared, (kSegments - 1) * std::size_t{24});
  EXPECT_EQ(CEDISeg::ExtrasHeld(), heldBefore + kSegments);
  EXPECT_NE(EDISharedFindingsNumber(std::as_const(*segs[0]).Messages()), 0u);
  EXPECT_EQ(std::as_const(*segs[0]).Messages().GetFirst(), std::as_const(*segs[kSegments - 1]).Messages().GetFirst());
  for (int i = 0; i < kSegments; ++i) ExpectUnitFindings(*segs[i], std::to_string(i).c_str());
  EXPECT_EQ(segs[7]->GetBinaryFlag(2), 9u);
  // Another finding on one segment: it reads all three, its neighbours still two.
  segs[100]->Messages().AddFlaggedF(409, "%s", "a note");
  EXPECT_EQ(segs[100]->GetErrorCount(), 2);
  EXPECT_EQ(segs[100]->GetFlaggedCount(), 1);
  EXPECT_EQ(segs[100]->Messages().GetFirst()->GetNext()->GetNext()->GetText(), "a note");
  ExpectUnitFindings(*segs[99], "the one before");
  ExpectUnitFindings(*segs[101], "the one after");
  // Flags on a shared segment, then its findings cleared: the flags stay.
  segs[200]->SetBinaryFlag(1, 4);
  ExpectUnitFindings(*segs[200], "with flags");
  segs[200]->ClearMessages();
  EXPECT_EQ(segs[200]->GetErrorCount(), 0);
  EXPECT_EQ(segs[200]->GetBinaryFlag(1), 4u);
  // Cleared: nothing out of line is left.
  segs[300]->ClearMessages();
  EXPECT_EQ(std::as_const(*segs[300]).Messages().GetFirst(), nullptr);
  EXPECT_EQ(CEDISeg::ExtrasHeld(), heldBefore + kSegments - 1);
  // Half of them die, last first (some with entries): the others still read theirs.
  for (int i = 1; i < kSegments; i += 4) {
    segs[i]->ClearMessages();
    AddUnitFindings(*segs[i]);  // an entry of its own again
  }
  for (int i = kSegments - 1; i >= 0; i -= 2) segs[i].reset();
  for (int i = 0; i < kSegments; i += 2) {
    if (i == 100 || i == 200 || i == 300) continue;
    ExpectUnitFindings(*segs[i], ("kept " + std::to_string(i)).c_str());
  }
  segs.clear();
  EXPECT_EQ(CEDISeg::ExtrasHeld(), heldBefore);
}

// Threads take turns over one run of segments (each the segments of its own number): findings
// added, shared, cleared and added again side by side read as each segment's own.
TEST(SegStorage, SharedFindingsOfManySegmentsOnManyThreadsReadAsAdded) {
  constexpr int kThreads = 4;
  constexpr int kSegments = 12000;
  std::vector<CEDISeg> segs(kSegments);
  const auto work = [&segs](int thread) {
    for (int pass = 0; pass < 3; ++pass)
      for (int i = thread; i < kSegments; i += kThreads) {
        segs[i].ClearMessages();
        if ((i + pass) % 3 == 0) continue;
        AddUnitFindings(segs[i]);
        if (i % 5 == pass) segs[i].Messages().AddErrorF(400 + pass, "%s", "one more");
        EDIShareSegmentFindings(segs[i]);
      }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kSegments; ++i) {
    const CEDIParseMessage* first = std::as_const(segs[i]).Messages().GetFirst();
    if ((i + 2) % 3 == 0) {
      EXPECT_EQ(first, nullptr) << i;
      continue;
    }
    ASSERT_NE(first, nullptr) << i;
    ASSERT_NE(first->GetNext(), nullptr) << i;
    EXPECT_EQ(first->GetNext()->GetText(), "value 0 not in list");
    const CEDIParseMessage* third = first->GetNext()->GetNext();
    if (i % 5 == 2) {
      ASSERT_NE(third, nullptr) << i;
      EXPECT_EQ(third->GetCode(), 402);
    } else {
      EXPECT_EQ(third, nullptr) << i;
    }
  }
}

// A segment's findings entry is one of the model's small objects, of its own size (no 16-byte
// step: a file of many faulty segments has one for each), given back when its segment goes. In
// sanitizer builds it comes from the ordinary heap, so that a stale pointer to it is caught.
TEST(SegStorage, AFindingsEntryIsASmallObjectOfItsOwnSizeGivenBackWithItsSegment) {
  CEDISeg earlier("N1");
  earlier.SetBinaryFlag(1, 1);  // the table has its buckets: only the entry below comes and goes
  const void* entry = nullptr;
  std::size_t withEntry = 0;
  {
    CEDISeg seg("N1");
    const std::size_t before = EDIChunks::CurrentUsage().smallObjectsInUse;
    seg.SetBinaryFlag(2, 5);  // flags only: the rarer parts are not small objects
    withEntry = EDIChunks::CurrentUsage().smallObjectsInUse;
    EXPECT_GT(withEntry, before);
    entry = &std::as_const(seg).Messages();  // the messages are kept in the entry
    EXPECT_FALSE(tarn::AddressPoisoned(entry));
  }
  const std::size_t entryBytes = withEntry - EDIChunks::CurrentUsage().smallObjectsInUse;
  EXPECT_GT(entryBytes, 0u);
  EXPECT_LE(entryBytes, 40u);
  EXPECT_EQ(entryBytes % 8, 0u);
  if (tarn::kSanitizerBuild) {
    EXPECT_TRUE(tarn::AddressPoisoned(entry)) << "a freed entry must be caught when read";
  }
  EXPECT_EQ(earlier.GetBinaryFlag(1), 1u);
}

TEST(SegStorage, ElementsBeyondTheLimitAreIgnored) {
  CEDISeg seg("N1");
  seg.SetElement(CEDISeg::kMaxElements, "far");
  EXPECT_EQ(seg.GetElementCount(), 0);
  seg.SetElement(CEDISeg::kMaxElements - 1, "last");
  EXPECT_EQ(seg.GetElementCount(), CEDISeg::kMaxElements);
  EXPECT_EQ(seg.GetElement(CEDISeg::kMaxElements - 1), "last");
}

TEST(SegPool, ReleaseFindsRecordsOfEveryBlock) {
  CEDISegPool pool, other;
  std::vector<CEDISeg*> segs;
  for (int i = 0; i < 2000; ++i) segs.push_back(pool.Allocate("N1"));
  CEDISeg* foreign = other.Allocate("N1");
  EXPECT_EQ(pool.Release(foreign), 0);
  for (int i : {0, 255, 256, 767, 768, 1999}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(other.Release(segs[i]), 0);
    EXPECT_EQ(pool.Release(segs[i]), 1);
  }
}

}  // namespace

namespace {

// The interchange keeps its repeat support beside its delimiters; every change
// of the property reaches the segments read after it.
TEST(SegRead, InterchangeRepeatSupportFollowsItsProperty) {
  CEDIEnv env;
  CEDIDelimiters& d = env.Delimiters();
  d = X12Delimiters();
  d.segPool = &env.SegmentPool();
  struct Step {
    const char* support;  // null: the property never set
    int repeats;
  };
  const Step steps[] = {{nullptr, 1}, {"1", 2}, {"0", 1}, {"01", 2}, {"", 1}, {"1", 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.support ? s.support : "(unset)");
    if (s.support) env.SetProperty(EDIKey::kX12RepeatSupport, s.support);
    CEDISeg* seg = env.SegmentPool().Allocate("N1", &env);
    ReadSegment(*seg, "X:Y^Z~", d);
    EXPECT_EQ(seg->GetRepeatCount(0), s.repeats);
    env.SegmentPool().Release(seg);
  }
}

}  // namespace

// The segment's reader of every value of its first repeat gives, in one pass, what its own readers
// give value by value: each component of the first repeat of the first elements, their counts,
// and each element whole where it holds no separator; values kept two bytes a separator are left
// to those readers.
TEST(SegRead, FirstRepeatValuesReadAsTheSegmentsOwnReaders) {
  struct Case {
    const char* text;  // after the tag: X12 delimiters * : ~, repeats ^
    int elements;
  };
  const Case cases[] = {
      {"850*0001*005010X222~", 3},
      {"A:B:C*D^E:F*:G*::*~", 5},
      {"^X:Y*Z~", 2},
      {"A:B:C:D:E:F:G:H:I*J~", 2},  // more components than it keeps
      {"1*2*3*4*5*6*7*8*9*10*11*12*13*14~", 14},  // more elements than it keeps
      {"*~", 2},
      {"~", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CEDIEnv env;
    env.SetStandard(EDIStandard::X12);
    CEDIDelimiters& d = env.Delimiters();
    d.element = '*';
    d.component = ':';
    d.terminator = '~';
    d.repetition = '^';
    d.x12Repeats = 1;
    d.trailing = 0;
    CEDISeg seg("ST");
    seg.SetParent(&env);
    ReadSegment(seg, c.text, d);
    ASSERT_EQ(seg.GetElementCount(), c.elements);
    EDIFirstRepeatValues values;
    // A segment without values keeps none of its own: its readers answer for it.
    ASSERT_EQ(seg.GetFirstRepeatValues(values), c.elements > 0);
    if (c.elements == 0) continue;
    for (int e = 0; e < EDIFirstRepeatValues::kElements; ++e) {
      SCOPED_TRACE(e);
      EXPECT_EQ(values.ComponentCount(e), seg.GetComponentCount(e));
      for (int k = 0; k < std::min(seg.GetComponentCount(e), EDIFirstRepeatValues::kComponents); ++k)
        EXPECT_EQ(values.Component(e, k), seg.GetComponent(e, k)) << k;
      std::string_view whole;
      const bool plain = values.Plain(e, whole);
      const std::string element = seg.GetSimpleElement(e, &d);
      // Whole exactly where the element holds no separator.
      EXPECT_EQ(plain, e < c.elements && element.find_first_of("^:") == std::string::npos);
      if (plain) {
        EXPECT_EQ(whole, element);
      }
    }
    CEDISeg wide("ST");
    wide.CopyFrom(seg);
    wide.OwnValues();
    EDIFirstRepeatValues unread;
    EXPECT_FALSE(wide.GetFirstRepeatValues(unread));
  }
}
