// The transaction structure validator: placement of segments on definition
// rows, loops, bounded loops, floating notes, maximum use and the context
// usages of dictionaries with extended tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/tests/check_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// An X12 purchase order: a floating note row, a loop of repeat 2, a body loop
// with a bounded loop (LS/LE) inside, a summary loop and the trailer.
const char kX12Source[] = R"(standard X12
version 4010
format 0x500
transaction 850 PO Purchase Order
  row 1 0 ST M 1
  row 1 0 BEG M 1
  row 1 0 NTE F 100
  row 1 0 REF O 1
  row 1 1 N1 O 1 loop N1 2
  row 1 1 N3 O 2
  row 2 1 PO1 M 1 loop PO1 999999
  row 2 1 LS O 1
  row 2 2 PID O 1 loop PID 5
  row 2 1 LE O 1
  row 3 1 CTT O 1 loop CTT 1
  row 3 0 SE M 1
end
segment ST Header
  pos 143 M 1
  pos 329 M 1
end
segment SE Trailer
  pos 96 M 1
  pos 329 M 1
end
segment BEG Beginning
  pos 353 M 1
end
segment NTE Note
  pos 352 M 1
end
segment REF Reference
  pos 352 M 1
end
segment N1 Name
  pos 352 M 1
end
segment N3 Address
  pos 352 M 1
end
segment PO1 Line
  pos 352 O 1
end
segment LS Loop Header
  pos 447 M 1
end
segment LE Loop Trailer
  pos 447 M 1
end
segment PID Description
  pos 352 O 1
end
segment CTT Totals
  pos 352 M 1
end
element 96 N0 1 10 Number of Included Segments
end
element 143 ID 3 3 Transaction Set Identifier Code
end
element 329 AN 4 9 Transaction Set Control Number
end
element 352 AN 1 80 Description
end
element 353 ID 2 2 Transaction Set Purpose Code
end
element 447 AN 1 4 Loop Identifier Code
end
)";

struct Outcome {
  int result = 0;
  Texts messages;  // the transaction's own messages
  Texts reports;   // the sink's 'S' reports
};

class StructureTest : public ::testing::Test {
 protected:
  StructureTest() : x12(EDIStandard::X12, '*', ':', '~'), dict(LoadFixture(kX12Source)) {}

  // Builds and validates a transaction of `body` between ST and SE.
  Outcome Run(std::string_view body) {
    txn = x12.Build(*dict, "850", std::string("ST*850*0001~") + std::string(body) + "SE*9*0001");
    CEDIRecordingValidateContext sink;
    Outcome out;
    out.result = ValidateStructure(*txn, &sink, 0);
    out.messages = MessageTexts(txn->Messages());
    for (const auto& e : sink.Events()) {
      if (e.call == CEDIRecordingValidateContext::Call::Report && e.kind == 'S')
        out.reports.push_back(std::to_string(e.code) + " " + e.text);
    }
    return out;
  }
  // Row paths of the transaction's segments.
  Texts Keys() {
    Texts keys;
    for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) keys.push_back(s->GetTableKey());
    return keys;
  }

  CheckFixture x12;
  std::unique_ptr<CEDIDictionary> dict;
  std::unique_ptr<CEDITxn> txn;
};

TEST_F(StructureTest, Findings) {
  struct Case {
    const char* name;
    const char* body;
    int result;
    Texts messages;
    Texts reports;
  } cases[] = {
      {"valid", "BEG*00~REF*A~N1*A~N3*B~PO1*1~CTT*1~", 1, {}, {}},
      {"deep row out of place", "BEG*00~PID*X~PO1*1~", 0, {"PID - doesn't belong in this set"}, {"306 PID"}},
      {"top-level row out of order", "BEG*00~REF*A~BEG*00~PO1*1~", 0, {"BEG - is out of order"}, {"307 BEG"}},
      {"LS out of order: sink only", "BEG*00~LS*1~PO1*1~", 0, {}, {"307 LS"}},
      {"maximum use", "BEG*00~REF*A~REF*B~REF*C~PO1*1~", 1, {"Segment 'REF' exceeds maximum use"},
       {"305 REF", "305 REF"}},
      {"loop entered a third time", "BEG*00~N1*A~N1*B~N1*C~PO1*1~", 1, {"segment loop maxed out 'N1'"},
       {"304 N1"}},
      {"bounded loop", "BEG*00~PO1*1~LS*1~PID*X~PID*Y~LE*1~CTT*1~", 1, {}, {}},
      {"empty bounded loop", "BEG*00~PO1*1~LS*1~LE*1~CTT*1~", 1, {}, {}},
      {"bounded loop ender without its loop", "BEG*00~PO1*1~LE*2~CTT*1~", 0,
       {"bounded loop ender out of order 'LE'"}, {"302 LE"}},
      {"floating notes", "BEG*00~NTE*B~NTE*C~REF*A~NTE*D~N1*A~NTE*E~N3*B~PO1*1~NTE*F~", 1, {}, {}},
      {"heading to trailer", "BEG*00~", 1, {"Mandatory segment 'PO1' missing"}, {"303 PO1"}},
      {"skipped top-level row", "REF*A~PO1*1~", 0, {"Mandatory segment 'BEG' missing"}, {"303 BEG"}},
      {"unknown segment", "BEG*00~ZZZ*1~PO1*1~", 1, {"unknown segment 'ZZZ'"}, {"301 ZZZ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out = Run(c.body);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.messages, c.messages);
    EXPECT_EQ(out.reports, c.reports);
  }
}

TEST_F(StructureTest, SegmentsAreBoundToTheirRows) {
  Run("BEG*00~NTE*A~N1*A~N3*B~PO1*1~LS*1~PID*X~LE*1~PO1*2~CTT*1~");
  EXPECT_EQ(Keys(), (Texts{"H.ST", "H.BEG", "H.NTE", "H.N1.N1", "H.N1.N3", "B.PO1.PO1", "B.PO1.LS",
                           "B.PO1.PID.PID", "B.PO1.LE", "B.PO1.PO1", "T.CTT.CTT", "T.SE"}));
  // A segment that cannot be placed keeps its earlier binding and gets no segment checks.
  Run("BEG*00~PID*X~PO1*1~");
  CEDISeg* pid = SegmentAt(*txn, 2);
  EXPECT_EQ(pid->GetRowIndex(), -1);
  EXPECT_EQ(pid->GetErrorCount(), 0);
}

TEST_F(StructureTest, SegmentChecksRunOnPlacedSegments) {
  CEDIRecordingValidateContext sink;
  txn = x12.Build(*dict, "850", "ST*850*0001~BEG~PO1*1~SE*4*0001");
  EXPECT_EQ(ValidateStructure(*txn, &sink, 0), 1);
  CEDISeg* beg = SegmentAt(*txn, 1);
  EXPECT_EQ(MessageTexts(beg->Messages()), Texts{"Mandatory element missing for segment 'BEG' at position 1"});
  EXPECT_EQ(Reports(sink), Texts{"401 (missing)"});
  // The sink saw the segment's position in the transaction.
  for (const auto& e : sink.Events()) {
    if (e.call == CEDIRecordingValidateContext::Call::Report) {
      EXPECT_EQ(e.segmentPosition, 2);
    }
  }
}

// Binding walks a transaction before validation walks it again; over data the
// first walk found clean the second is not repeated but told to the sink. What
// the sink sees must be what a full walk shows it, call by call.
TEST_F(StructureTest, CleanWalkToldAgainAsAFullWalkTellsIt) {
  using Call = CEDIRecordingValidateContext::Call;
  const char* bodies[] = {
      "BEG*00~REF*A~N1*A~N3*B~PO1*1~CTT*1~",
      "BEG*00~NTE*B~N1*A~N3*B~PO1*1~LS*1~PID*X~PID*Y~LE*1~PO1*2~CTT*1~",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    txn = x12.Build(*dict, "850", std::string("ST*850*0001~") + body + "SE*9*0001");
    ASSERT_NE(txn->GetStructureMemo(), 0u);  // the binding walk found nothing
    CEDIRecordingValidateContext told, walked;
    told.elementRef = walked.elementRef = "start";
    EXPECT_EQ(ValidateStructure(*txn, &told, 0), 1);
    const Texts keys = Keys();
    txn->SetStructureMemo(0);  // forgotten: the next run walks
    EXPECT_EQ(ValidateStructure(*txn, &walked, 0), 1);
    EXPECT_EQ(Keys(), keys);
    ASSERT_EQ(told.Events().size(), walked.Events().size());
    for (std::size_t n = 0; n < told.Events().size(); ++n) {
      const auto& a = told.Events()[n];
      const auto& b = walked.Events()[n];
      SCOPED_TRACE(n);
      EXPECT_EQ(a.call, b.call);
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.segmentPosition, b.segmentPosition);
      EXPECT_EQ(a.elementPosition, b.elementPosition);
      EXPECT_EQ(a.elementRef, b.elementRef);
    }
    EXPECT_EQ(told.segmentPosition, walked.segmentPosition);
    EXPECT_EQ(told.currentSegment, walked.currentSegment);
    EXPECT_TRUE(std::none_of(told.Events().begin(), told.Events().end(),
                             [](const auto& e) { return e.call == Call::Report; }));
  }
}

// The sink's calls with where each stood, and the rows and messages the walk left.
std::string WalkTranscript(const CEDIRecordingValidateContext& sink, CEDITxn& txn) {
  std::string out;
  for (const auto& e : sink.Events()) {
    out += std::to_string(static_cast<int>(e.call)) + e.kind + std::to_string(e.code) + " " + e.text + " @" +
           std::to_string(e.segmentPosition) + "/" + std::to_string(e.elementPosition) + " " + e.elementRef + "\n";
  }
  for (CEDISeg* s = txn.GetFirstSegment(); s; s = s->GetNext())
    out += s->GetTableKey() + " " + std::to_string(s->GetErrorCount()) + "\n";
  for (const std::string& m : MessageTexts(txn.Messages())) out += m + "\n";
  return out;
}

// A walk whose decisions depended on the segments' strictness (a segment not yet bound is
// searched strictly, one bound to a row inside its loop loosely) is remembered only when every
// such segment has the strictness it was searched with on the row it was left on. Over many
// transactions of the fixture's segments in any order, validating after the binding walk tells
// the sink, the rows and the messages exactly what walking again does.
TEST_F(StructureTest, ValidationAfterBindingEqualsAFullWalkInAnyOrder) {
  const char* pieces[] = {"BEG*00", "NTE*A", "REF*A", "N1*A", "N3*B", "PO1*1",
                          "LS*1",   "PID*X", "LE*1",  "CTT*1", "N1*B", "PO1*2"};
  std::mt19937 random(31);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  int remembered = 0;
  for (int n = 0; n < 3000; ++n) {
    // Mostly the definition's order with optional parts and repeats, some with a segment put
    // somewhere else or out.
    std::vector<std::string> segments{"BEG*00"};
    if (chance(30)) segments.push_back("NTE*A");
    if (chance(50)) segments.push_back("REF*A");
    for (int k = static_cast<int>(random() % 4); k > 0; --k) {
      segments.push_back("N1*A");
      for (int j = static_cast<int>(random() % 3); j > 0; --j) segments.push_back("N3*B");
    }
    for (int k = static_cast<int>(random() % 3); k >= 0; --k) {
      segments.push_back("PO1*1");
      if (chance(40)) {
        segments.push_back("LS*1");
        for (int j = static_cast<int>(random() % 3); j > 0; --j) segments.push_back("PID*X");
        segments.push_back("LE*1");
      } else if (chance(30)) {
        segments.push_back("PID*X");
      }
    }
    if (chance(60)) segments.push_back("CTT*1");
    if (chance(40)) {
      const auto at = segments.begin() + static_cast<long>(random() % (segments.size() + 1));
      segments.insert(at, pieces[random() % std::size(pieces)]);
    }
    if (chance(20) && segments.size() > 1) segments.erase(segments.begin() + static_cast<long>(random() % segments.size()));
    std::string body = "ST*850*0001~";
    for (const std::string& segment : segments) body += segment + "~";
    body += "SE*" + std::to_string(segments.size() + 2) + "*0001";
    SCOPED_TRACE(body);
    txn = x12.Build(*dict, "850", body);
    if (txn->GetStructureMemo() != 0) ++remembered;
    CEDIRecordingValidateContext told;
    const int toldResult = ValidateStructure(*txn, &told, 0);
    const std::string toldText = WalkTranscript(told, *txn);
    txn->SetStructureMemo(0);
    CEDIRecordingValidateContext walked;
    EXPECT_EQ(ValidateStructure(*txn, &walked, 0), toldResult);
    ASSERT_EQ(WalkTranscript(walked, *txn), toldText);
  }
  EXPECT_GT(remembered, 1000);
}

// Whatever changed since the clean walk is walked and checked again: a value
// of the same length, a removed segment, the check settings.
TEST_F(StructureTest, ChangesAfterACleanWalkAreCheckedAgain) {
  struct Case {
    const char* name;
    const char* ref;  // REF01
    int restrictedWhenBound;
    void (*change)(CEDITxn& txn, CEDIDelimiters& d);
    Texts reports;
  } cases[] = {
      {"value of the same length", "A", 1, [](CEDITxn& t, CEDIDelimiters&) { SegmentAt(t, 2)->SetElement(0, "\x01"); },
       {"406 \x01"}},
      {"segment removed", "A", 1, [](CEDITxn& t, CEDIDelimiters&) { t.DeleteSegment(SegmentAt(t, 1)); },
       {"303 BEG"}},
      {"character set restricted", "A\xA4", 0, [](CEDITxn&, CEDIDelimiters& d) { d.SetRestrictExtended(1); },
       {"406 A\xA4"}},
      // Nothing to report, but the walk puts the segment back on its row.
      {"row changed", "A", 1, [](CEDITxn& t, CEDIDelimiters&) { SegmentAt(t, 2)->SetRowIndex(7); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x12.Delimiters().SetRestrictExtended(c.restrictedWhenBound);
    txn = x12.Build(*dict, "850",
                    std::string("ST*850*0001~BEG*00~REF*") + c.ref + "~N1*A~N3*B~PO1*1~CTT*1~SE*8*0001");
    ASSERT_NE(txn->GetStructureMemo(), 0u);
    c.change(*txn, x12.Delimiters());
    CEDIRecordingValidateContext sink;
    ValidateStructure(*txn, &sink, 0);
    EXPECT_EQ(Reports(sink), c.reports);
    if (c.reports.empty()) {
      EXPECT_EQ(SegmentAt(*txn, 2)->GetTableKey(), "H.REF");
    }
  }
  x12.Delimiters().SetRestrictExtended(1);
}

// Loops with mandatory rows inside: one fault gives one finding, and the walk
// keeps its place for the segments after it.
// The transaction's own rows, with the segments and elements of the fixture above.
std::string LoopsSource() {
  const std::string shared(kX12Source);
  return std::string(R"(standard X12
version 4010
format 0x500
transaction 850 PO Purchase Order
  row 1 0 ST M 1
  row 1 0 BEG M 1
  row 1 0 DTM M 1
  row 1 0 REF O 1
  row 1 1 N1 O 1 loop N1 200
  row 1 1 N3 M 1
  row 1 1 N4 M 1
  row 1 1 PER O 1
  row 2 1 PO1 M 1 loop PO1 999999
  row 2 1 PID O 1
  row 3 0 SE M 1
end
segment DTM Date
  pos 352 M 1
end
segment N4 Place
  pos 352 M 1
end
segment PER Contact
  pos 352 M 1
end
)") + shared.substr(shared.find("segment ST"));
}

TEST(StructureLoops, OneFaultGivesOneFinding) {
  CheckFixture x12(EDIStandard::X12, '*', ':', '~');
  std::unique_ptr<CEDIDictionary> dict = LoadFixture(LoopsSource());
  struct Case {
    const char* name;
    const char* body;
    int result;
    Texts reports;
    Texts keys;  // row paths of the segments after ST, when given
  } cases[] = {
      {"valid", "BEG*00~DTM*A~N1*A~N3*A~N4*A~PO1*A~", 1, {}, {}},
      {"mandatory row skipped inside a loop", "BEG*00~DTM*A~N1*A~N4*A~PER*A~PO1*A~", 0, {"303 N3"}, {}},
      {"two rows of a loop swapped", "BEG*00~DTM*A~N1*A~N4*A~N3*A~PER*A~PO1*A~", 0, {"307 N4"},
       {"H.BEG", "H.DTM", "H.N1.N1", "", "H.N1.N3", "H.N1.PER", "B.PO1.PO1", "T.SE"}},
      {"two top-level rows swapped", "BEG*00~REF*A~DTM*A~N1*A~N3*A~N4*A~PO1*A~", 0, {"307 REF"}, {}},
      {"loop without its first segment", "BEG*00~DTM*A~N3*A~N4*A~PER*A~PO1*A~PID*A~", 0, {"303 N1"},
       {"H.BEG", "H.DTM", "H.N1.N3", "H.N1.N4", "H.N1.PER", "B.PO1.PO1", "B.PO1.PID", "T.SE"}},
      {"body loop without its first segment", "BEG*00~DTM*A~PID*A~", 0, {"303 PO1"}, {}},
      {"loop segment before the loop's first", "BEG*00~DTM*A~N3*A~N1*A~N3*A~N4*A~PO1*A~", 0, {"307 N3"}, {}},
      {"early segment before a mandatory row", "BEG*00~PID*A~DTM*A~PO1*A~", 0, {"307 PID"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CEDITxn> txn = x12.Build(*dict, "850", std::string("ST*850*0001~") + c.body + "SE*9*0001");
    CEDIRecordingValidateContext sink;
    EXPECT_EQ(ValidateStructure(*txn, &sink, 0), c.result);
    EXPECT_EQ(Reports(sink), c.reports);
    if (!c.keys.empty()) {
      Texts keys;
      for (CEDISeg* seg = txn->GetFirstSegment()->GetNext(); seg; seg = seg->GetNext()) keys.push_back(seg->GetTableKey());
      EXPECT_EQ(keys, c.keys);
    }
  }
}

// Mandatory rows after the last segment (a message cut short): each reported once, at the
// position after the last segment, for the loop still open and the top level; loops not entered
// are not looked into (as between two segments).
TEST(StructureLoops, MandatoryRowsAfterTheLastSegment) {
  CheckFixture x12(EDIStandard::X12, '*', ':', '~');
  std::unique_ptr<CEDIDictionary> dict = LoadFixture(LoopsSource());
  const struct {
    const char* name;
    const char* body;
    int result;
    Texts reports;
    int position;  // of the reports
  } cases[] = {
      {"complete", "BEG*00~DTM*A~N1*A~N3*A~N4*A~PO1*A~SE*8*0001", 1, {}, 0},
      {"no SE", "BEG*00~DTM*A~N1*A~N3*A~N4*A~PO1*A~PID*A", 0, {"303 SE"}, 9},
      {"cut inside the N1 loop", "BEG*00~DTM*A~N1*A", 0, {"303 N3", "303 N4", "303 SE"}, 5},
      {"cut after the heading", "BEG*00~DTM*A", 0, {"303 SE"}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CEDITxn> txn = x12.Build(*dict, "850", std::string("ST*850*0001~") + c.body);
    CEDIRecordingValidateContext sink;
    EXPECT_EQ(ValidateStructure(*txn, &sink, 0), c.result);
    EXPECT_EQ(Reports(sink), c.reports);
    for (const auto& e : sink.Events()) {
      if (e.call == CEDIRecordingValidateContext::Call::Report) {
        EXPECT_EQ(e.segmentPosition, c.position);
      }
    }
  }
}

// A definition changed after the clean walk (here its maximum repeats) is
// checked against again.
TEST_F(StructureTest, ChangedDefinitionIsCheckedAgain) {
  txn = x12.Build(*dict, "850", "ST*850*0001~BEG*00~REF*A~PO1*1~SE*5*0001");
  ASSERT_EQ(ValidateStructure(*txn, nullptr, 1), 1);  // element repeats checked: clean
  ASSERT_NE(txn->GetStructureMemo(), 0u);
  DefinitionOf(*SegmentAt(*txn, 2))->SetMaxRepeat(0, 0);
  CEDIRecordingValidateContext sink;
  ValidateStructure(*txn, &sink, 1);
  EXPECT_EQ(Reports(sink), Texts{"411 "});
  EXPECT_EQ(MessageTexts(SegmentAt(*txn, 2)->Messages()),
            Texts{"Repeat count exceeded for segment 'REF', at position 1"});
}

// A walk that found something is never taken as clean: validating twice
// reports twice.
TEST_F(StructureTest, WalkWithFindingsRunsEveryTime) {
  txn = x12.Build(*dict, "850", "ST*850*0001~BEG*00~REF*A~REF*B~PO1*1~SE*9*0001");
  EXPECT_EQ(txn->GetStructureMemo(), 0u);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    CEDIRecordingValidateContext sink;
    ValidateStructure(*txn, &sink, 0);
    EXPECT_EQ(Reports(sink), Texts{"305 REF"});
  }
}

TEST(StructureHl7, ZSegmentIsSkippedSilently) {
  CheckFixture hl7(EDIStandard::HL7, '|', '^', '\r');
  auto dict = LoadBuilt("hl725.dct");
  auto msg = hl7.Build(*dict, "ADT_A01", "MSH|^~\\&|APP\rEVN|A01\rZPI|1\rPID|1\rPV1|1\r");
  ASSERT_NE(DefinitionOf(*msg), nullptr);
  CEDIRecordingValidateContext sink;
  EXPECT_EQ(ValidateStructure(*msg, &sink, 0), 1);
  EXPECT_TRUE(MessageTexts(msg->Messages()).empty());
  for (const auto& e : sink.Events()) EXPECT_FALSE(e.call == CEDIRecordingValidateContext::Call::Report && e.kind == 'S');
  EXPECT_EQ(SegmentAt(*msg, 2)->GetRowIndex(), -1);
  EXPECT_EQ(SegmentAt(*msg, 3)->GetTableKey(), "H.PID");
}

// The 837 of the 5010X implementation guide: NM1 usages are told apart by their NM101 codes.
class ContextTest : public ::testing::Test {
 protected:
  ContextTest() : x12(EDIStandard::X12, '*', ':', '~'), dict(LoadBuilt("ansi5010x222a1.dct")) {}
  Outcome Run(std::string_view body) {
    txn = x12.Build(*dict, "837", std::string("ST*837*0001*005010X222A1~BHT*0019*00*1*20261213*1200*CH~") +
                                      "NM1*41*2*SUBMITTER*****46*12345~PER*IC*JANE*TE*5555551234~"
                                      "NM1*40*2*RECEIVER*****46*67890~" + std::string(body) + "SE*9*0001");
    CEDIRecordingValidateContext sink;
    Outcome out;
    out.result = ValidateStructure(*txn, &sink, 0);
    out.messages = MessageTexts(txn->Messages());
    for (const auto& e : sink.Events()) {
      if (e.call == CEDIRecordingValidateContext::Call::Report) out.reports.push_back(std::to_string(e.code) + " " + e.text);
    }
    return out;
  }
  CheckFixture x12;
  std::unique_ptr<CEDIDictionary> dict;
  std::unique_ptr<CEDITxn> txn;
};

TEST_F(ContextTest, UsagesAreToldApartByTheirCodes) {
  ASSERT_TRUE(dict->HasExtendedTables());
  Outcome out = Run("HL*1**20*1~NM1*85*2*CLINIC*****XX*1234567890~N3*1 WAY~N4*CITY*NY*10001~REF*EI*123~"
                    "NM1*87*2*PAYTO*****XX*1234567891~N3*2 WAY~N4*CITY*NY*10001~"
                    "HL*2*1*22*0~SBR*P*18*******CI~NM1*IL*1*DOE*JOHN****MI*12345~NM1*PR*2*INSURER*****PI*12345~");
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.messages, Texts{});
  EXPECT_EQ(out.reports, Texts{});
  EXPECT_EQ(SegmentAt(*txn, 2)->GetTableKey(), "H.1000A.NM1");
  EXPECT_EQ(SegmentAt(*txn, 4)->GetTableKey(), "H.1000B.NM1");
  EXPECT_EQ(SegmentAt(*txn, 6)->GetTableKey(), "B.2000A.2010AA.NM1");
  EXPECT_EQ(SegmentAt(*txn, 10)->GetTableKey(), "B.2000A.2010AB.NM1");
  EXPECT_EQ(SegmentAt(*txn, 13)->GetTableKey(), "B.2000B.HL");
  EXPECT_EQ(SegmentAt(*txn, 14)->GetTableKey(), "B.2000B.SBR");
  EXPECT_EQ(SegmentAt(*txn, 15)->GetTableKey(), "B.2000B.2010BA.NM1");
  EXPECT_EQ(SegmentAt(*txn, 16)->GetTableKey(), "B.2000B.2010BB.NM1");
}

TEST_F(ContextTest, SiblingUsageBindsTheSegment) {
  // The pay-to provider stands where the billing provider's usage is found first: it fails that
  // usage silently and is bound to its sibling, the pay-to loop, with the sibling's record.
  // (the billing provider's loop and the subscriber's level, mandatory, are missing: one finding each)
  Outcome out = Run("HL*1**20*1~NM1*87*2*PAYTO*****XX*1234567891~N3*2 WAY~N4*CITY*NY*10001~");
  EXPECT_EQ(out.messages, (Texts{"Mandatory segment 'NM1' missing", "Mandatory segment 'HL' missing"}));
  EXPECT_EQ(out.reports, (Texts{"303 NM1", "303 HL"}));
  CEDISeg* nm1 = SegmentAt(*txn, 6);
  EXPECT_EQ(nm1->GetTableKey(), "B.2000A.2010AB.NM1");
  EXPECT_EQ(nm1->GetErrorCount(), 0);
  ASSERT_NE(DefinitionOf(*nm1), nullptr);
  EXPECT_TRUE(DefinitionOf(*nm1)->GetElementDef(0)->HasCode(0, "87"));
  EXPECT_FALSE(DefinitionOf(*nm1)->GetElementDef(0)->HasCode(0, "85"));
  EXPECT_EQ(SegmentAt(*txn, 7)->GetTableKey(), "B.2000A.2010AB.N3");
}

TEST_F(ContextTest, NoUsageFitsReportsAgainstTheLastOne) {
  Outcome out = Run("HL*1**20*1~NM1*XX*2*NOBODY*****XX*1234567891~N3*2 WAY~N4*CITY*NY*10001~");
  CEDISeg* nm1 = SegmentAt(*txn, 6);
  EXPECT_EQ(MessageTexts(nm1->Messages()), Texts{"Invalid code 'XX'"});
  // It stands in the billing provider's usage, whose REF is missing; so is the subscriber's level.
  EXPECT_EQ(out.messages, (Texts{"Mandatory segment 'REF' missing", "Mandatory segment 'HL' missing"}));
}

// The X12 header and trailer segments with their elements, for the small definitions below.
const std::string kEnvelopeSource = "segment ST Header\n  pos 143 M 1\n  pos 329 M 1\nend\n"
                                    "segment SE Trailer\n  pos 96 M 1\n  pos 329 M 1\nend\n"
                                    "element 96 N0 1 10 Count\nend\nelement 143 ID 3 3 Id\nend\n"
                                    "element 329 AN 4 9 Control\nend\n";

// An 837 with the body between ST and SE, validated: it must pass without a message.
std::unique_ptr<CEDITxn> ValidateClean(CheckFixture& x12, CEDIDictionary& dict, const char* body) {
  auto txn = x12.Build(dict, "837", std::string("ST*837*0001~") + body + "SE*9*0001");
  CEDIRecordingValidateContext sink;
  EXPECT_EQ(ValidateStructure(*txn, &sink, 0), 1);
  EXPECT_EQ(MessageTexts(txn->Messages()), Texts{});
  return txn;
}

// Without usage tables, loops and rows of one tag in one place are told apart by order: a
// full loop gives way to the next loop of its tag, a loop whose rows do not take the next
// segment gives way to a later sibling loop that does, and a full row to the next row of its tag.
TEST(StructurePlain, SiblingLoopsAndRowsOfOneTag) {
  std::string src = R"(standard X12
version 4010
format 0x500
transaction 837 HC Claims
  row 1 0 ST M 1
  row 1 1 NM1 M 1 loop 1000A 1
  row 1 1 PER O 2
  row 1 1 NM1 M 1 loop 1000B 1
  row 2 1 CLM M 1 loop 2300 100
  row 2 1 DTP O 1
  row 2 1 DTP O 1
  row 2 2 NM1 O 1 loop 2310A 2
  row 2 2 PRV O 1
  row 2 2 NM1 O 1 loop 2310D 1
  row 2 2 N3 M 1
  row 2 2 N4 M 1
  row 3 0 SE M 1
end
)" + kEnvelopeSource;
  for (const char* tag : {"NM1", "PER", "CLM", "DTP", "PRV", "N3", "N4"})
    src += std::string("segment ") + tag + " Row\n  pos 352 O 1\nend\n";
  src += "element 352 AN 1 80 Text\nend\n";
  auto dict = LoadFixture(src);
  ASSERT_FALSE(dict->HasExtendedTables());
  CheckFixture x12(EDIStandard::X12, '*', ':', '~');
  struct Case {
    const char* body;
    std::vector<int> rows;  // rows of the segments after ST
  };
  const Case cases[] = {
      {"NM1*41~PER*IC~NM1*40~CLM*1~", {1, 2, 3, 4}},
      {"NM1*41~NM1*40~CLM*1~DTP*304~DTP*431~", {1, 3, 4, 5, 6}},
      {"NM1*41~NM1*40~CLM*1~NM1*77~N3*STREET~N4*CITY~", {1, 3, 4, 9, 10, 11}},
      {"NM1*41~NM1*40~CLM*1~NM1*DK~PRV*PE~", {1, 3, 4, 7, 8}},
      {"NM1*41~NM1*40~CLM*1~NM1*DK~NM1*DN~NM1*77~N3*STREET~N4*CITY~", {1, 3, 4, 7, 7, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto txn = ValidateClean(x12, *dict, c.body);
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(SegmentAt(*txn, static_cast<int>(i + 1))->GetRowIndex(), c.rows[i]) << i;
  }
}

// Hierarchical levels nested in the definition (2000C inside 2000B inside 2000A) but told apart
// by HL03 alone, all HL rows being sibling usages of one place: a second subscriber level is
// first found as the nested patient level, moves to its own usage and repeats that loop, so
// the rows inside it count their uses afresh.
TEST(StructureContext, UsageMovedToARepeatedLoopStartsItsCountsAgain) {
  const std::string src = R"(standard X12
version 5010X999
format 0x502
transaction 837 HC Claims
  row 1 0 ST M 1 ctx 0 - - 1
  row 2 1 HL M 1 loop 2000A 999999 ctx 1 - - 2
  row 2 2 HL M 1 loop 2000B 999999 ctx 2 - - 2
  row 2 2 SBR M 1 ctx 3 - - 3
  row 2 3 HL O 1 loop 2000C 999999 ctx 4 - - 2
  row 2 3 PAT M 1 ctx 5 - - 4
  row 3 0 SE M 1 ctx 6 - - 5
end
segment HL Hierarchical Level
  pos 628 M 1
  pos 734 O 1
  pos 735 M 1
  pos 736 O 1
end
segment SBR Subscriber
  pos 1138 M 1
end
segment PAT Patient
  pos 1069 O 1
end
element 628 AN 1 12 Hierarchical ID Number
end
element 734 AN 1 12 Hierarchical Parent ID Number
end
element 735 ID 1 2 Hierarchical Level Code
end
element 735 ID 1 2 Hierarchical Level Code
  context 1 3 837 -
  code 20=Billing
end
element 735 ID 1 2 Hierarchical Level Code
  context 2 3 837 -
  code 22=Subscriber
end
element 735 ID 1 2 Hierarchical Level Code
  context 4 3 837 -
  code 23=Patient
end
element 736 ID 1 1 Hierarchical Child Code
end
element 1069 ID 2 2 Relationship
end
element 1138 ID 1 1 Payer Responsibility
end
)" + kEnvelopeSource;
  auto dict = LoadFixture(src);
  ASSERT_TRUE(dict->HasExtendedTables());
  CheckFixture x12(EDIStandard::X12, '*', ':', '~');
  struct Case {
    const char* body;
    std::vector<const char*> keys;  // table keys of the segments after ST
  };
  const Case cases[] = {
      {"HL*1**20*1~HL*2*1*22*1~SBR*P~HL*3*2*23*0~PAT*01~HL*4*1*22*0~SBR*S~",
       {"B.2000A.HL", "B.2000A.2000B.HL", "B.2000A.2000B.SBR", "B.2000A.2000B.2000C.HL",
        "B.2000A.2000B.2000C.PAT", "B.2000A.2000B.HL", "B.2000A.2000B.SBR"}},
      {"HL*1**20*1~HL*2*1*22*0~SBR*P~HL*3*1*22*0~SBR*S~HL*4*1*22*0~SBR*T~",
       {"B.2000A.HL", "B.2000A.2000B.HL", "B.2000A.2000B.SBR", "B.2000A.2000B.HL", "B.2000A.2000B.SBR",
        "B.2000A.2000B.HL", "B.2000A.2000B.SBR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto txn = ValidateClean(x12, *dict, c.body);
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      EXPECT_EQ(SegmentAt(*txn, static_cast<int>(i + 1))->GetTableKey(), c.keys[i]) << i;
  }
}

// A definition deeper and longer than fixed tables would hold: 400 rows with
// context records, placed and counted without limits.
TEST(StructureLimits, RowsAndLevelsAreNotBounded) {
  std::string src = "standard X12\nversion 5010X999\nformat 0x502\ntransaction 999 FA Test\n";
  src += "  row 1 0 ST M 1 ctx HDR - - -\n";
  for (int r = 1; r < 400; ++r) src += "  row 1 0 S" + std::to_string(100 + r) + " O 1 ctx R - - -\n";
  src += "  row 1 0 SE M 1 ctx TRL - - -\nend\n";
  src += kEnvelopeSource;
  for (int r = 1; r < 400; ++r) src += "segment S" + std::to_string(100 + r) + " Row\n  pos 352 O 1\nend\n";
  src += "element 352 AN 1 80 Text\nend\n";
  auto dict = LoadFixture(src);
  ASSERT_TRUE(dict->HasExtendedTables());
  CheckFixture x12(EDIStandard::X12, '*', ':', '~');
  auto txn = x12.Build(*dict, "999", "ST*999*0001~S450*A~S451*B~S451*C~S480*D~SE*5*0001");
  CEDIRecordingValidateContext sink;
  EXPECT_EQ(ValidateStructure(*txn, &sink, 0), 1);
  EXPECT_EQ(MessageTexts(txn->Messages()), Texts{"Segment 'S451' exceeds maximum use"});
  EXPECT_EQ(SegmentAt(*txn, 4)->GetRowIndex(), 380);
}

// The purchase order (850) and the same with its heading's BEG and REF rows in the other order
// (851), and a purchase order to walk against either.
class StructureRowSearches : public ::testing::Test {
 protected:
  const std::unique_ptr<CEDIDictionary> dict = LoadFixture(std::string(kX12Source) + R"(transaction 851 PO Other Order
  row 1 0 ST M 1
  row 1 0 REF O 1
  row 1 0 BEG M 1
  row 1 1 N1 O 1 loop N1 2
  row 3 0 SE M 1
end
)");
  CheckFixture x12{EDIStandard::X12, '*', ':', '~'};
  std::unique_ptr<CEDITxn> txn = x12.Build(*dict, "850", "ST*850*0001~BEG*00~REF*B~N1*C~N1*D~SE*6*0001");
};

// Row searches are remembered by the rows they searched: a definition whose rows are loaded
// again (here another transaction's, into the same object) is searched afresh, and walks over its
// old and new rows each find what a definition loaded once finds.
TEST_F(StructureRowSearches, RowsLoadedAgainAreSearchedAgain) {
  // What a walk against a definition finds: the transaction's messages and each segment's row.
  auto walk = [&](const CEDIDictTxn& def) {
    txn->ClearMessages();
    for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) s->SetRowIndex(-1);
    CEDIValidator validator;
    validator.SetDefinition(&def);
    validator.SetTransaction(txn.get());
    Texts out;
    out.push_back("result " + std::to_string(validator.ValidateTransaction()));
    for (const std::string& m : MessageTexts(txn->Messages())) out.push_back(m);
    for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) out.push_back(std::to_string(s->GetRowIndex()));
    return out;
  };
  CEDIDictTxn po(dict.get()), other(dict.get());
  ASSERT_TRUE(po.Load(dict.get(), "850"));
  ASSERT_TRUE(other.Load(dict.get(), "851"));
  const Texts asPo = walk(po), asOther = walk(other);
  EXPECT_NE(asPo, asOther);  // the rows' order tells them apart
  CEDIDictTxn reloaded(dict.get());
  const std::uint64_t none = reloaded.GetRowsSerial();
  for (const char* id : {"850", "851", "850", "851"}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(reloaded.Load(dict.get(), id));
    EXPECT_NE(reloaded.GetRowsSerial(), none);
    EXPECT_EQ(walk(reloaded), std::string(id) == "850" ? asPo : asOther);
    EXPECT_EQ(walk(reloaded), std::string(id) == "850" ? asPo : asOther);  // searches remembered
  }
  EXPECT_NE(po.GetRowsSerial(), other.GetRowsSerial());
}

// The rows of a tag a walk searches are those of its own definition, whichever definition a walk
// before it searched (the lists are remembered across walks): two definitions with the same tags
// on other rows, walked in turn, place every segment on a row of its own tag.
TEST_F(StructureRowSearches, EachDefinitionSearchesItsOwnRowsOfATag) {
  CEDIDictTxn po(dict.get()), other(dict.get());
  ASSERT_TRUE(po.Load(dict.get(), "850"));
  ASSERT_TRUE(other.Load(dict.get(), "851"));
  ASSERT_NE(po.GetRowsOfTag("BEG"), other.GetRowsOfTag("BEG"));
  for (const CEDIDictTxn* def : {&po, &other, &po, &other}) {
    SCOPED_TRACE(def == &po ? "850" : "851");
    for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) s->SetRowIndex(-1);
    CEDIValidator validator;
    validator.SetDefinition(def);
    validator.SetTransaction(txn.get());
    validator.ValidateTransaction();
    int placed = 0;
    for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) {
      if (s->GetRowIndex() < 0) continue;
      ++placed;
      EXPECT_STREQ(def->GetRowTag(s->GetRowIndex()), s->GetTag()) << "row " << s->GetRowIndex();
    }
    EXPECT_GE(placed, 5);
    txn->ClearMessages();
  }
}

}  // namespace
