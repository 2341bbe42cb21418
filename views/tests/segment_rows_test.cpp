/*
 * Tests how the segments of a transaction become rows of text and how a place in such a row leads
 * back to a value. Small messages are written to a scratch file, parsed into the model and shown
 * through CSegmentRows, whose cells, copies and located values are then compared. Other tests
 * cover the property rows of interchanges, groups and files. The last part binds shipped
 * dictionaries to sample files and finds the rows of a loop by its definition; there the file has
 * to be released before the dictionaries.
 */
#include "document/segment_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "app/ui/tests/model_fixture.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/tests/shipped_fixture.h"
#include "engine/tests/samples_util.h"
#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

// Parses EDI text from a scratch file.
std::unique_ptr<CEDIFile> Parse(const std::string& text) {
  test::ScratchDir dir("segment-rows");
  const std::string path = dir / "segment_rows_test.edi";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before ParseFile reads it. Binary mode keeps the carriage returns and control characters as
  // given.
  std::ofstream(path, std::ios::binary) << text;
  auto file = std::make_unique<CEDIFile>();
  file->ParseFile(path);
  // Removed right after parsing, so the tests work on what the returned object holds.
  std::remove(path.c_str());
  return file;
}

// Returns null as soon as a level is missing, so a message that failed to parse shows up as a null
// check and not as a crash.
CEDITxn* FirstTxn(CEDIFile& file) {
  CEDIEnv* env = file.GetFirstEnvelope();
  CEDIGrp* grp = env ? env->GetFirstGroup() : nullptr;
  return grp ? grp->GetFirstTransaction() : nullptr;
}

const char* kX12 =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~"
    "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~"
    "ST*850*0001~BEG*00*SA*PO123**20261213~PO1*1*10*EA*9.95**BP*ITEM1>X~SE*4*0001~"
    "GE*1*11~IEA*1*000000101~";

// Every row's Data text as the list composes it, by standard and separator.
TEST(SegmentRows, DataTextsFollowTheStandardsAndSeparators) {
  struct Case {
    const char* name;
    std::string edi;
    std::vector<std::string> rows;
  };
  // The literals are split after \x1d because a hex escape takes in all hex digits that follow;
  // \x1d and 00 written together would be read as one escape. In the expected rows this separator
  // appears as <1d>.
  const Case cases[] = {
      {"X12 with a composite", kX12,
       {"ST*850*0001", "BEG*00*SA*PO123**20261213", "PO1*1*10*EA*9.95**BP*ITEM1>X", "SE*4*0001"}},
      {"X12 with a non-printable element separator",
       "ISA\x1d" "00\x1d          \x1d" "00\x1d          \x1dZZ\x1dSENDER         \x1dZZ\x1dRECEIVER       "
       "\x1d" "261213\x1d" "1030\x1dU\x1d" "00401\x1d" "000000101\x1d" "0\x1dP\x1d>~"
       "GS\x1dPO\x1dS\x1dR\x1d" "20261213\x1d" "1030\x1d" "11\x1dX\x1d" "004010~"
       "ST\x1d" "850\x1d" "0001~BEG\x1d" "00\x1dSA~SE\x1d" "3\x1d" "0001~GE\x1d" "1\x1d" "11~IEA\x1d" "1\x1d" "000000101~",
       {"ST<1d>850<1d>0001", "BEG<1d>00<1d>SA", "SE<1d>3<1d>0001"}},
      {"EDIFACT", "UNB+UNOA:1+S+R+261213:1030+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO-50+9'UNT+3+1'UNZ+1+1'",
       {"UNH+1+ORDERS:D:96A:UN", "BGM+220+PO-50+9", "UNT+3+1"}},
      {"HL7 header and repeats",
       "MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213||ADT^A01|MSG1|P|2.5\rPID|1||123^^^H~456&X&Y||DOE^JOHN\r",
       {"MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213||ADT^A01|MSG1|P|2.5", "PID|1||123^^^H~456&X&Y||DOE^JOHN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = Parse(c.edi);
    CEDITxn* txn = FirstTxn(*file);
    ASSERT_NE(txn, nullptr);
    CSegmentRows rows;
    rows.ShowTransaction(txn, 0);
    // Has to hold before the loop, which indexes the expected texts by row number. The envelope
    // segments are not rows: the X12 text has eight segments and gives four rows, ST to SE.
    ASSERT_EQ(rows.GetRowCount(), static_cast<int>(c.rows.size()));
    for (int r = 0; r < rows.GetRowCount(); ++r) EXPECT_EQ(rows.GetCellText(r, 1), c.rows[r]) << r;
  }
}

TEST(SegmentRows, TradacomsRowsPutAnEqualsSignAfterTheTag) {
  auto file = Parse("STX=ANA:1+S:SN+R:RN+261213:103000+REF1'MHD=1+ORDHDR:9'TYP=0430+NEW-ORDERS'MTR=3'END=1'");
  CEDITxn* txn = FirstTxn(*file);
  ASSERT_NE(txn, nullptr);
  CSegmentRows rows;
  rows.ShowTransaction(txn, 0);
  ASSERT_GE(rows.GetRowCount(), 2);
  EXPECT_EQ(rows.GetCellText(0, 1), "MHD=1+ORDHDR:9");
  EXPECT_EQ(rows.GetCellText(1, 1), "TYP=0430+NEW-ORDERS");
}

TEST(SegmentRows, ColumnsAndFirstColumnByRowStyle) {
  auto file = Parse(kX12);
  CSegmentRows rows;
  // Before a transaction is shown, the second column is titled Comments; showing one turns it into
  // Data.
  EXPECT_EQ(rows.GetColumnTitle(0), "Pos");
  EXPECT_EQ(rows.GetColumnTitle(1), "Comments");
  EXPECT_EQ(rows.GetColumnWidth(1), 460);
  // Style 1 fills the first column with positions counted from one, so row 2 shows 3. Style 0 puts
  // the segment name there instead.
  rows.ShowTransaction(FirstTxn(*file), 1);
  EXPECT_EQ(rows.GetColumnTitle(0), "Pos");
  EXPECT_EQ(rows.GetColumnWidth(0), 32);
  EXPECT_EQ(rows.GetColumnTitle(1), "Data");
  EXPECT_EQ(rows.GetCellText(2, 0), "3");
  rows.ShowTransaction(FirstTxn(*file), 0);
  EXPECT_EQ(rows.GetColumnTitle(0), "Name");
  EXPECT_EQ(rows.GetColumnWidth(0), 80);
  // Without a bound row the tag names the segment.
  EXPECT_EQ(rows.GetCellText(1, 0), "BEG");
  EXPECT_EQ(rows.GetCellText(9, 0), "");
  // A null transaction is allowed and empties the list.
  rows.ShowTransaction(nullptr, 0);
  EXPECT_EQ(rows.GetRowCount(), 0);
}

TEST(SegmentRows, LongRowsAreCutForTheList) {
  auto file = Parse(kX12);
  CEDISeg* beg = FirstTxn(*file)->GetFirstSegment()->GetNext();
  // The index counts from zero, so the long value goes into the empty BEG04.
  beg->SetElement(3, std::string(12000, 'x'));
  CSegmentRows rows;
  rows.ShowTransaction(FirstTxn(*file), 0);
  // The cut applies to the composed row text, tag and separators included.
  EXPECT_EQ(rows.GetCellText(1, 1).size(), kMaxRowText);
  EXPECT_EQ(beg->GetElement(3).size(), 12000u);  // the segment keeps its value
}

TEST(SegmentRows, ControlRowsAndErrorsDecideTheLook) {
  struct Case {
    int standard;
    const char* tag;
    bool control;
  };
  const Case cases[] = {{1, "ST", true}, {1, "SE", true}, {1, "BEG", false}, {1, "UNH", false},
                        {2, "UNH", true}, {2, "UNT", true}, {2, "ST", false}, {3, "MSH", true},
                        {3, "PID", false}, {3, "ZPD", true}, {5, "MHD", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.standard) + c.tag);
    // Made from the tag alone, so it has no dictionary definition; that is what makes the
    // Z-segment ZPD a control row that hides its errors.
    CEDISeg seg(c.tag);
    EXPECT_EQ(SegmentRowLook(seg, c.standard).control, c.control);
    // Checked before an error is added, so the count of 1 below comes from that error.
    EXPECT_EQ(SegmentRowLook(seg, c.standard).errors, 0);
    seg.Messages().AddErrorF(301, "bad");
    // An HL7 Z-segment without a definition never shows its errors.
    EXPECT_EQ(SegmentRowLook(seg, c.standard).errors, std::string(c.tag) == "ZPD" && c.standard == 3 ? 0 : 1);
  }
}

// The value under the mouse: the left half of a separator belongs to the value before it,
// the right half to the value after it.
TEST(SegmentRows, LocateValueSplitsSeparatorsInHalves) {
  auto file = Parse(kX12);
  CEDITxn* txn = FirstTxn(*file);
  CSegmentRows rows;
  rows.ShowTransaction(txn, 0);
  // Without a definition nothing is located.
  EXPECT_EQ(rows.LocateValue(1, 5, false).element, -1);
  // A definition of its own lets the segment be located ("BEG*00*SA*PO123**20261213").
  CEDISeg* beg = txn->GetFirstSegment()->GetNext();
  // The definition is a local object, so the test holds a reference of its own and takes it off
  // the segment at the end. It goes out of scope before the parsed file does, and the segment must
  // not point to it by then.
  CEDIDictSeg def(nullptr);
  def.AddRef();
  beg->SetDefinition(&def);
  struct Case {
    int index;
    // Tells which half of the character was hit. This matters on a separator: index 15, after
    // PO123, gives element 3 on its left half and the empty element 4 on its right.
    bool right;
    int element, start, length;
  };
  // The row has 25 characters, indexes 0 to 24. Index 25 still gives the last element on its left
  // half and nothing on its right, and a negative index gives nothing.
  const Case cases[] = {
      {0, false, 0, 0, 3},    {2, true, 0, 0, 3},     {3, false, 0, 0, 3},   // tag, left of "*"
      {3, true, 1, 4, 2},     {4, false, 1, 4, 2},    {6, false, 1, 4, 2},   // "00"
      {6, true, 2, 7, 2},     {15, false, 3, 10, 5},  {15, true, 4, 16, 0},  // the empty BEG04
      {16, false, 4, 16, 0},  {16, true, 5, 17, 8},   {24, true, 5, 17, 8},
      {25, false, 5, 17, 8},  {25, true, -1, 0, 0},   {40, false, -1, 0, 0},
      {-1, false, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + (c.right ? " right" : " left"));
    const ValueLocation at = rows.LocateValue(1, c.index, c.right);
    EXPECT_EQ(at.element, c.element);
    if (at.element < 0) continue;
    EXPECT_EQ(at.start, c.start);
    EXPECT_EQ(at.length, c.length);
  }
  beg->SetDefinition(nullptr);
}

TEST(SegmentRows, LocateValueNamesComponentsRepeatsAndSubComponents) {
  auto file = Parse("MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213||ADT^A01|MSG1|P|2.5\rPID|1||123^^^H~456&X&Y\r");
  CEDITxn* txn = FirstTxn(*file);
  ASSERT_NE(txn, nullptr);
  CSegmentRows rows;
  rows.ShowTransaction(txn, 0);
  CEDISeg* pid = txn->GetFirstSegment()->GetNext();
  CEDIDictSeg def(nullptr);
  def.AddRef();
  pid->SetDefinition(&def);
  // "PID|1||123^^^H~456&X&Y": H at 13, 456 from 15, X at 19, Y at 21.
  struct Case {
    int index;
    int element, component, sub, repeat;
  };
  // The element counts from one, but component, subcomponent and repeat count from zero. H is the
  // fourth component of the first repeat, hence 3; X follows 456 in the second repeat, hence
  // subcomponent 1, repeat 1.
  const Case cases[] = {{13, 3, 3, 0, 0}, {16, 3, 0, 0, 1}, {19, 3, 0, 1, 1}, {21, 3, 0, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const ValueLocation at = rows.LocateValue(1, c.index, false);
    EXPECT_EQ(at.element, c.element);
    EXPECT_EQ(at.component, c.component);
    EXPECT_EQ(at.subComponent, c.sub);
    EXPECT_EQ(at.repeat, c.repeat);
  }
  pid->SetDefinition(nullptr);
}

TEST(SegmentRows, CopyTextsJoinRowsWithLineFeeds) {
  auto file = Parse(kX12);
  CSegmentRows rows;
  rows.ShowTransaction(FirstTxn(*file), 0);
  // Selected rows are copied with the name in front, while the copy of all rows has the data
  // alone. Neither ends with a line feed.
  EXPECT_EQ(rows.GetRowsText({1, 3}), "BEG: BEG*00*SA*PO123**20261213\nSE: SE*4*0001");
  EXPECT_EQ(rows.GetAllRowsText(),
            "ST*850*0001\nBEG*00*SA*PO123**20261213\nPO1*1*10*EA*9.95**BP*ITEM1>X\nSE*4*0001");
  rows.Clear();
  EXPECT_EQ(rows.GetAllRowsText(), "");
}

// Property rows: the key table's rows of the object's kind, then the acknowledgement rows.
TEST(SegmentRows, PropertyRowsOfInterchangesGroupsAndFiles) {
  auto file = ui::test::MakeTwoInterchanges();
  CEDIEnv* env = file->GetFirstEnvelope();
  const auto list = [](const CEDIParseObject& o) { return PropertyRows(o); };
  auto rows = list(*env);
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[5], (std::pair<std::string, std::string>("Interchange Sender", "A")));
  EXPECT_EQ(rows.back().first, "Application Reference");
  EXPECT_EQ(rows.back().second, "");

  auto ack = std::make_unique<CEDIInterchangeAck>();
  ack->control = "000000005";
  ack->ackCode = "A";
  ack->noteCode = "000";
  // The interchange takes over the acknowledgement, so the local pointer is empty from here on.
  env->AddInterchangeAck(std::move(ack));
  rows = list(*env);
  // The 15 property rows are followed by four more: index 15 is not checked, 16 is the heading, 17
  // the column titles and 18 the acknowledgement, its code and note joined by a blank.
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[16], (std::pair<std::string, std::string>("        <<<Acknowledgements>>>", "")));
  EXPECT_EQ(rows[17], (std::pair<std::string, std::string>("Control", "Code / Note")));
  EXPECT_EQ(rows[18], (std::pair<std::string, std::string>("000000005", "A 000")));

  env->SetStandard(5);
  rows = list(*env);
  // The set of rows depends on the standard: this row must be absent after the change to 5.
  for (const auto& r : rows) EXPECT_NE(r.first, "Interchange Test Indicator");

  rows = list(*env->GetFirstGroup());
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.front().first, "Functional Group Type");
  EXPECT_EQ(rows.back().first, "Functional Group Release");
  EXPECT_EQ(rows[5].second, "1");

  // The file always gets its acknowledgement heading, also without acknowledgements.
  rows = list(*file);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[12], (std::pair<std::string, std::string>("Control", "Code")));
}

TEST(SegmentRows, SeparatorTexts) {
  EXPECT_EQ(SeparatorText('*'), "*");
  EXPECT_EQ(SeparatorText('!'), "!");
  EXPECT_EQ(SeparatorText('~'), "~");
  EXPECT_EQ(SeparatorText('\x1d'), "<1d>");
  EXPECT_EQ(SeparatorText(' '), "<20>");
  EXPECT_EQ(SeparatorText('\x7f'), "<7f>");
  // The byte is printed as two hex digits even where char is signed and its value is negative.
  EXPECT_EQ(SeparatorText('\xe9'), "<e9>");
}

// The shipped dictionaries bound to the first transaction of a sample, shown as the list shows it.
class SegmentGroupTest : public ShippedDictionariesTest {
 protected:
  // The order matters: the dictionaries are bound to the parsed file before its transaction is
  // shown, because loops are found through the definitions.
  CSegmentRows& Show(const std::string& sample) {
    file_ = Parse(samples::Sample(sample));
    LoadFileDictionaries(&Manager(), *file_, 0);
    CEDITxn* txn = FirstTxn(*file_);
    EXPECT_NE(txn, nullptr);
    // The check above does not stop the helper, so the null transaction is guarded here as well.
    EXPECT_NE(txn ? txn->GetDefinition() : nullptr, nullptr) << sample;
    rows_.ShowTransaction(txn, 0);
    return rows_;
  }
  // The file goes before the dictionaries its transactions are bound to.
  void TearDown() override {
    // The rows point into the file's transaction, so they let go of it before the file is
    // destroyed.
    rows_.ShowTransaction(nullptr, 0);
    file_.reset();
    ShippedDictionariesTest::TearDown();
  }
  std::unique_ptr<CEDIFile> file_;
  CSegmentRows rows_;
};

// The loop that holds a row, by its definition: loops named by their first segment's tag (N1 of
// an 856), numbered loops of a guide (an 837P's 2010AA, 2000B, 2300, 2400) and EDIFACT segment
// groups; a loop stops before its next occurrence and before the rows of the loop around it.
TEST_F(SegmentGroupTest, EachLoopIsFoundByItsDefinition) {
  const struct {
    const char* sample;
    // Any row of a loop may be the marked one: the N3 and the N1 of the ship-from loop both have
    // to give the same three rows.
    const char* mark;   // the text the marked row starts with
    const char* first;  // the loop's first row
    std::size_t rows;
  } cases[] = {
      {"x12/nodex12__856.edi", "N3*31875 SOLON RD", "N1*SH*", 3},
      {"x12/nodex12__856.edi", "N1*SH*", "N1*SH*", 3},
      {"x12/imsweb__x12_multiple_gs.txt", "N3*3901", "NM1*85*", 6},
      {"x12/imsweb__x12_multiple_gs.txt", "SBR*P**SUBSCRIBER GROUP*", "HL*2*1*22*1", 9},
      {"x12/imsweb__x12_multiple_gs.txt", "HI*BK", "CLM*A37YH556", 5},
      {"x12/imsweb__x12_multiple_gs.txt", "DTP*472", "LX*1", 3},
      {"edifact/edifabric__Edifact_INVOIC_D00A_DefaultUNA.txt", "NAD+BY", "NAD+BY", 4},
      {"edifact/edifabric__Edifact_INVOIC_D00A_DefaultUNA.txt", "CTA+PD", "CTA+PD", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " " + c.mark);
    CSegmentRows& rows = Show(c.sample);
    const auto starting = [&rows](const std::string& text) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix. The first such row is taken, and a missing text is reported and gives -1.
      for (int r = 0; r < rows.GetRowCount(); ++r)
        if (rows.GetCellText(r, 1).rfind(text, 0) == 0) return r;
      ADD_FAILURE() << "no row " << text;
      return -1;
    };
    const int mark = starting(c.mark);
    const int first = starting(c.first);
    std::vector<int> expected;
    // A loop is expected as one unbroken run of rows from its first segment, nested loops
    // included.
    for (int r = first; r < first + static_cast<int>(c.rows); ++r) expected.push_back(r);
    EXPECT_EQ(SegmentGroupRows(rows, mark), expected);
  }
  // Outside any loop (the header's BHT), and on a row without a segment: nothing.
  CSegmentRows& rows = Show("x12/imsweb__x12_multiple_gs.txt");
  EXPECT_EQ(SegmentGroupRows(rows, 1), std::vector<int>{});
  EXPECT_EQ(SegmentGroupRows(rows, rows.GetRowCount()), std::vector<int>{});
}

}  // namespace
}  // namespace tarn
