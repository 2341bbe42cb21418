#include "tools/segment_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/edi_bound_definitions.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/po_fixture.h"

namespace tarn {
namespace {

// The packed values of a segment, wherever it keeps them.
std::string Packed(const CEDISeg& seg) {
  std::string scratch;
  return std::string(seg.GetBuffer(scratch));
}


constexpr char kPo[] =
    "ST*850*0001~BEG*00*SA*PO123**20261213~REF*DP*12~N1*BT*ACME~PO1*1*12*EA:X1*VP^UP~CTT*1~SE*7*0001~";

class SegmentEdit : public ::testing::Test {
 protected:
  CEDISeg& Seg(const char* tag) {
    CEDISeg* seg = txn_->FindSegment(tag);
    EXPECT_NE(seg, nullptr) << tag;
    return *seg;
  }
  CSegmentEditModel& Open(const char* tag) {
    EXPECT_TRUE(model_.Build(Seg(tag), EDIStandard::X12));
    return model_;
  }
  // The row of an element (0-based) and component.
  int Row(int element, int component = 0) {
    for (int r = 0; r < static_cast<int>(model_.Rows().size()); ++r)
      if (model_.Rows()[r].element == element && model_.Rows()[r].component == component) return r;
    ADD_FAILURE() << element << "/" << component;
    return 0;
  }
  SegmentEditSlot& Slot(int element, int component = 0) {
    return model_.Rows()[Row(element, component)].slots[0];
  }

  std::unique_ptr<CEDIDictionary> otherDict_;  // outlives the file whose segments use it
  PoFile po_;
  CEDITxn* txn_ = po_.AddPo(kPo);
  CSegmentEditModel model_;
};

TEST_F(SegmentEdit, RowsSlotsAndControlsFollowTheDefinition) {
  CSegmentEditModel& m = Open("PO1");
  EXPECT_EQ(m.GetCaption(), "PO1 - Baseline Item Data");
  ASSERT_EQ(m.Tabs().size(), 4u);
  EXPECT_EQ(m.Tabs()[2].label, "PO103");
  EXPECT_EQ(m.Tabs()[2].description, "Composite Unit of Measure");
  // One row per component: the composite C001 has two.
  ASSERT_EQ(m.Rows().size(), 5u);
  EXPECT_EQ(m.RowsOfElement(2), (std::vector<int>{2, 3}));
  EXPECT_EQ(m.ComponentLabel(3), "PO10302");
  EXPECT_EQ(Slot(0).kind, EditValueKind::Text);
  EXPECT_EQ(Slot(0).name, "Data:");
  EXPECT_EQ(Slot(1).kind, EditValueKind::Numeric);
  EXPECT_EQ(Slot(1).CharLimit(), 17);  // 15 digits, sign and mark
  EXPECT_EQ(Slot(1).text, "12");
  // Code lists: "=(None)" among the sorted codes, the stored code's entry chosen.
  const SegmentEditSlot& unit = Slot(2, 0);
  EXPECT_EQ(unit.kind, EditValueKind::Code);
  EXPECT_EQ(unit.entries, (std::vector<std::string>{"=(None)", "EA=Each"}));
  EXPECT_EQ(unit.text, "EA=Each");
  EXPECT_EQ(unit.standard, "355 I 2/2");
  EXPECT_EQ(Slot(2, 1).text, "X1");
  // Required: PO102 (M); the optional composite is not.
  EXPECT_EQ(m.Rows()[Row(1)].title, "Quantity Ordered (Required)");
  EXPECT_TRUE(m.Rows()[Row(1)].required);
  EXPECT_FALSE(m.Rows()[Row(2, 0)].required);
  // A date shows its form in the standard description.
  CSegmentEditModel beg;
  ASSERT_TRUE(beg.Build(Seg("BEG"), EDIStandard::X12));
  EXPECT_EQ(beg.Rows().back().slots[0].standard, "373 D 8/8 (CCYYMMDD)");
  // A segment without a definition builds nothing.
  CEDISeg loose("ZZZ");
  EXPECT_FALSE(CSegmentEditModel().Build(loose, EDIStandard::X12));
}

TEST_F(SegmentEdit, WriteBackRules) {
  struct Case {
    const char* name;
    int element, component;
    const char* typed;     // nullptr: leave the control alone
    const char* code;      // a code to choose (code lists)
    const char* expected;  // the segment's text after OK
  } cases[] = {
      {"nothing changed keeps every value", -1, 0, nullptr, nullptr, "PO1*1*12*EA:X1*VP^UP"},
      {"a typed value is written", 0, 0, "7", nullptr, "PO1*7*12*EA:X1*VP^UP"},
      {"free text keeps its equals sign", 2, 1, "A=B", nullptr, "PO1*1*12*EA:A=B*VP^UP"},
      {"a chosen code is written as its code", 2, 0, nullptr, "", "PO1*1*12*:X1*VP^UP"},
      {"a numeric edit keeps only what it accepts", 1, 0, "3.5x", nullptr, "PO1*1*3.5*EA:X1*VP^UP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PoFile po;
    CEDITxn* txn = po.AddPo(kPo);
    CSegmentEditModel m;
    CEDISeg& seg = *txn->FindSegment("PO1");
    ASSERT_TRUE(m.Build(seg, EDIStandard::X12));
    const std::string bufferBefore(Packed(seg));
    for (int r = 0; r < static_cast<int>(m.Rows().size()); ++r) {
      if (m.Rows()[r].element != c.element || m.Rows()[r].component != c.component) continue;
      if (c.typed) m.UserSetText(r, 0, c.typed);
      if (c.code) {
        EXPECT_TRUE(m.SelectCode(r, 0, c.code));
      }
    }
    // Nothing reaches the segment before OK (no repetition in this dictionary).
    EXPECT_EQ(std::string(Packed(seg)), bufferBefore);
    m.WriteBack();
    std::string text = seg.GetTag();
    for (int e = 0; e < seg.GetElementCount(); ++e)
      text += "*" + seg.GetElementWhole(e, *txn->GetDelimiters());
    EXPECT_EQ(text, c.expected);
    if (!c.typed && !c.code) {
      EXPECT_EQ(std::string(Packed(seg)), bufferBefore);
    }
  }
}

TEST_F(SegmentEdit, UnknownCodesStayAndEmptyValuesPastTheEndAreNotWritten) {
  Seg("PO1").SetValue(2, 0, 0, "ZZ");
  CSegmentEditModel& m = Open("PO1");
  EXPECT_EQ(Slot(2, 0).text, "ZZ=Unknown Code");
  EXPECT_EQ(Slot(2, 0).entries, (std::vector<std::string>{"=(None)", "EA=Each", "ZZ=Unknown Code"}));
  // BEG has no fourth value stored past the date; emptying REF02 (stored) is written, while
  // typing nothing into an element the segment does not hold writes nothing.
  CSegmentEditModel ref;
  CEDISeg& refSeg = Seg("REF");
  ASSERT_TRUE(ref.Build(refSeg, EDIStandard::X12));
  ASSERT_EQ(refSeg.GetElementCount(), 2);
  ref.UserSetText(1, 0, "");
  m.WriteBack();
  ref.WriteBack();
  EXPECT_EQ(Seg("PO1").GetComponent(2, 0), "ZZ");
  EXPECT_EQ(refSeg.GetElementCount(), 1);
}

TEST_F(SegmentEdit, NumericEditFilter) {
  struct Case {
    const char* text;
    int max;
    const char* kept;
  } cases[] = {
      {"-12.345", 5, "-12.345"}, {"-12.3456", 5, "-12.345"},    {"12a3", 5, "12"}, {"1.2.3", 5, "1.2"},
      {"1-2", 5, "1"},           {"123456789", 0, "123456789"}, {"", 3, ""},       {"12345", 3, "123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FilterNumericText(c.text, c.max), c.kept);
  }
  EXPECT_TRUE(AcceptNumericChar("-12.34", 6, '5', 5));
  EXPECT_FALSE(AcceptNumericChar("-12.345", 7, '6', 5));
  EXPECT_FALSE(AcceptNumericChar("1.2", 3, '.', 5));
  EXPECT_FALSE(AcceptNumericChar("12", 1, '-', 5));
  EXPECT_TRUE(AcceptNumericChar("12", 0, '-', 5));
  EXPECT_FALSE(AcceptNumericChar("12", 2, 'a', 5));
  EXPECT_TRUE(AcceptNumericChar("99999999", 8, '9', 0));
}

TEST_F(SegmentEdit, QuickEntryPreloadModes) {
  const QuickEntrySeparators seps = QuickEntrySeparatorsOf(*txn_->GetDelimiters(), EDIStandard::X12);
  EXPECT_EQ(seps.component, ":");
  // BEG: 00, SA, PO123, (empty), 20261213; its fourth element is optional.
  Open("BEG");
  EXPECT_EQ(model_.Prefix(seps), "BEG*");
  EXPECT_EQ(model_.PreloadLine(0, seps), "BEG*00*SA*PO123**20261213");
  model_.UserSetText(Row(4), 0, "");
  model_.UserSetText(Row(2), 0, "");
  EXPECT_EQ(model_.PreloadLine(0, seps), "BEG*00*SA");
  EXPECT_EQ(model_.PreloadLine(1, seps), "BEG*00*SA***");
  EXPECT_EQ(model_.PreloadLine(2, seps), "BEG*00*SA*BEG03**BEG05");
  EXPECT_EQ(model_.PreloadLine(3, seps), "BEG*00*SA*BEG03*BEG04*BEG05");
  EXPECT_EQ(model_.PreloadLine(9, seps), "BEG*00*SA");  // another mode counts as 0
  // Components join with the component separator; an empty first component keeps its place.
  CSegmentEditModel po1;
  ASSERT_TRUE(po1.Build(Seg("PO1"), EDIStandard::X12));
  EXPECT_EQ(po1.PreloadLine(0, seps), "PO1*1*12*EA:X1*VP");
  // A non-printing delimiter reads as its code.
  CEDIDelimiters d;
  d.element = 0x1D;
  d.component = ':';
  EXPECT_EQ(QuickEntrySeparatorsOf(d, EDIStandard::X12).element, "<1d>");
  EXPECT_EQ(QuickEntrySeparatorsOf(d, EDIStandard::X12).tag, "<1d>");
  EXPECT_EQ(model_.ElementListText().substr(0, 48), "BEG01: Transaction Set Purpose Code (Required)\r\n");
  EXPECT_EQ(model_.QuickEntryCaption(), "Segment Entry: BEG - Beginning Segment for Purchase Order");
}

TEST_F(SegmentEdit, QuickEntryParseResults) {
  const QuickEntrySeparators seps = QuickEntrySeparatorsOf(*txn_->GetDelimiters(), EDIStandard::X12);
  struct Case {
    const char* name;
    const char* line;
    bool failed;
    const char* message;
    const char* beg03;  // what the PO number control shows afterwards
  } cases[] = {
      {"placed", "BEG*00*SA*PO9", false, "", "PO9"},
      {"truncated", "BEG*00*SA*12345678901234567890123", false,
       "The EDI that you entered contained the following error:\nElement BEG03 was truncated\n",
       "1234567890123456789012"},
      {"invalid code", "BEG*00*XX*PO9", false,
       "The EDI that you entered contained the following error:\nElement BEG02 contained an invalid code\n",
       "PO9"},
      {"two errors", "BEG*00*XX*12345678901234567890123", false,
       "The EDI that you entered contained the following errors:\nElement BEG02 contained an invalid code\n"
       "Element BEG03 was truncated\n",
       "1234567890123456789012"},
      {"another tag", "REF*00*SA", true, "The EDI that you entered could not be parsed.", "PO123"},
      {"no tag separator", "BEG", true, "The EDI that you entered could not be parsed.", "PO123"},
      {"more elements than the segment has", "BEG*00*SA*PO7*1*20261213*9", true,
       "The EDI that you entered could not be parsed.", "PO7"},
      {"a component of a simple element", "BEG*00*SA*PO7:1", true,
       "The EDI that you entered could not be parsed.", "PO7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSegmentEditModel m;
    ASSERT_TRUE(m.Build(Seg("BEG"), EDIStandard::X12));
    const QuickEntryOutcome out = m.ParseQuickEntry(c.line, seps);
    EXPECT_EQ(out.failed, c.failed);
    EXPECT_EQ(out.Message(), c.message);
    EXPECT_EQ(m.Rows()[2].slots[0].text, c.beg03);
    // The controls changed; the segment is untouched until OK.
    EXPECT_EQ(Seg("BEG").GetElement(2), "PO123");
  }
  // Elements after the last value are emptied; an element left out between two keeps its value.
  CSegmentEditModel m;
  ASSERT_TRUE(m.Build(Seg("BEG"), EDIStandard::X12));
  EXPECT_FALSE(m.ParseQuickEntry("BEG*00**PO8", seps).failed);
  EXPECT_EQ(m.Rows()[1].slots[0].text, "SA=Stand-alone Order");
  EXPECT_EQ(m.Rows()[2].slots[0].text, "PO8");
  EXPECT_EQ(m.Rows()[4].slots[0].text, "");
  m.WriteBack();
  EXPECT_EQ(Seg("BEG").GetElement(2), "PO8");
  EXPECT_EQ(Seg("BEG").GetElementCount(), 3);
}

// A dictionary of a release with repetition: every change is stored at once, repeats are added
// and deleted, and Cancel puts the segment's bytes back exactly.
TEST_F(SegmentEdit, RepeatsAndCancelInRepetitionMode) {
  std::string source = kPoDictionarySource;
  source.replace(source.find("version 4010"), 12, "version 5010");
  otherDict_ = CompilePoDictionary(source);
  CEDIDictionary* dict = otherDict_.get();
  ASSERT_TRUE(dict->IsRepetitionSupported());
  auto owned = std::make_unique<CEDITxn>("850", dict, &po_.env->Delimiters());
  owned->SetStandard(EDIStandard::X12);
  owned->SetProperty(EDIKey::kX12RepeatSupport, "1");
  CEDITxn* txn = owned.get();
  AddSegments(*txn, kPo);
  const CEDIDictionaryBinder binder(nullptr);
  po_.grp->AddTransaction(std::move(owned), CEDIGrp::kDefinitionsOnly, &binder);
  txn->SetDictionary(dict);  // the group gave it its own
  PlaceRows(*txn);
  CEDISeg& po1 = *txn->FindSegment("PO1");
  DefinitionOf(po1)->SetMaxRepeat(3, 3);  // PO104 repeats up to three times
  const std::string before(Packed(po1));

  CSegmentEditModel m;
  ASSERT_TRUE(m.Build(po1, EDIStandard::X12));
  ASSERT_TRUE(m.HasRepetition());
  const int r = static_cast<int>(m.Rows().size()) - 1;  // PO104, up to three repeats
  SegmentEditSlot& slot = m.Rows()[r].slots[0];
  ASSERT_TRUE(slot.repeatable);
  EXPECT_EQ(slot.repeatCount, 2);
  EXPECT_EQ(slot.text, "VP=Vendor's (Seller's) Part Number");
  m.LoadRepeat(r, 0, 1);
  EXPECT_EQ(slot.text, "UP=U.P.C. Consumer Package Code");
  EXPECT_TRUE(m.AddRepeat(r, 0));
  EXPECT_EQ(slot.repeatCount, 3);
  EXPECT_EQ(slot.text, "=(None)");
  EXPECT_TRUE(m.SelectCode(r, 0, "VP"));
  EXPECT_EQ(po1.GetElement(3, 2), "VP");
  EXPECT_TRUE(m.DeleteRepeat(r, 0));  // the selected (third) repeat goes
  EXPECT_EQ(po1.GetRepeatCount(3), 2);
  EXPECT_EQ(slot.repeatCount, 2);
  EXPECT_EQ(slot.repeat, 1);
  EXPECT_EQ(slot.text, "UP=U.P.C. Consumer Package Code");
  EXPECT_TRUE(m.DeleteRepeat(r, 0));
  EXPECT_FALSE(m.DeleteRepeat(r, 0));  // one repeat is left: Delete is off
  m.UserSetText(0, 0, "44");           // a value that does not repeat is stored at once too
  EXPECT_EQ(po1.GetElement(0), "44");
  m.Restore();
  EXPECT_EQ(std::string(Packed(po1)), before);
}

}  // namespace
}  // namespace tarn
