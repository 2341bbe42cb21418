// Segment and element checks against small dictionaries compiled from source
// text and against the build's test dictionaries.
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <vector>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_seg_checks.h"
#include "dictionary/tests/check_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// An X12 dictionary with one segment of every kind the checks need.
const char kX12Source[] = R"(standard X12
version 4010
format 0x500
transaction 850 PO Purchase Order
  row 1 0 ST M 1
  row 1 0 N1 O 1
  row 1 0 DTM O 1
  row 1 0 AMT O 1
  row 1 0 NTS O 1
  row 1 0 TXT O 1
  row 1 0 RPT O 1
  row 1 0 CMP O 1
  row 1 0 BIN O 1
  row 1 0 SE M 1
end
segment ST Header
  pos 143 M 1
  pos 329 M 1
end
segment SE Trailer
  pos 96 M 1
  pos 329 M 1
end
segment N1 Name
  notes R0203|P0304
  pos 98 M 1
  pos 93 M 1
  pos 66 C 1
  pos 67 C 1
end
segment DTM Date/Time Reference
  notes C0405
  pos 374 O 1
  pos 373 O 1
  pos 337 O 1
  pos 373 O 1
  pos 337 O 1
end
segment NTS Notes
  notes E0102|L020304|X0102
  pos 93 O 1
  pos 93 O 1
  pos 93 O 1
  pos 93 O 1
end
segment AMT Amount
  pos 522 M 1
  pos 782 O 1
  pos 96 O 1
end
segment TXT Text
  pos 93 O 1
end
segment QTY Quantity
  pos 380 M 1
  pos 554 O 1
end
segment RPT Repeated
  pos 93 O 2
end
segment CMP Composite
  pos C040 M 1
end
segment BIN Binary Data
  pos 784 M 1
  pos 785 M 1
end
element 66 ID 1 2 Identification Code Qualifier
  code 92=Assigned by Buyer
end
element 67 AN 2 80 Identification Code
end
element 93 AN 1 10 Name
end
element 96 N0 1 3 Number of Included Segments
end
element 98 ID 2 3 Entity Identifier Code
  code ST=Ship To
  code BY=Buying Party
end
element 127 AN 1 30 Reference Identification
end
element 128 ID 2 3 Reference Identification Qualifier
  code PO=Purchase Order Number
end
element 143 ID 3 3 Transaction Set Identifier Code
  code 850=Purchase Order
end
element 329 AN 4 9 Transaction Set Control Number
end
element 337 TM 4 8 Time
end
element 373 DT 8 8 Date
end
element 374 ID 3 3 Date/Time Qualifier
  code 002=Delivery Requested
end
element 380 R 2 5 Quantity
end
element 522 ID 1 3 Amount Qualifier Code
  code TT=Total
end
element 782 R 1 18 Monetary Amount
end
element 554 N0 2 4 Assigned Number
end
element 784 N0 1 15 Length of Binary Data
end
element 785 B 1 999999 Binary Data
end
composite C040 Reference Identifier
  comp 128 M
  comp 127 M
  comp 128 C
  comp 127 C
end
)";

class SegChecksTest : public ::testing::Test {
 protected:
  SegChecksTest() : x12(EDIStandard::X12, '*', ':', '~'), dict(LoadFixture(kX12Source)) {}

  // Validates the one segment of `text` inside an 850 and answers its result.
  bool Check(std::string_view text, CEDIRecordingValidateContext* sink = nullptr, bool repeats = false) {
    txn = x12.Build(*dict, "850", std::string("ST*850*0001~") + std::string(text) + "~SE*3*0001");
    seg = SegmentAt(*txn, 1);
    EXPECT_NE(seg, nullptr);
    return seg && ValidateSegment(*seg, sink, repeats);
  }

  CheckFixture x12;
  std::unique_ptr<CEDIDictionary> dict;
  std::unique_ptr<CEDITxn> txn;
  CEDISeg* seg = nullptr;
};

TEST_F(SegChecksTest, FindingsOfOneSegment) {
  struct Case {
    const char* name;
    const char* segment;
    bool answer;
    std::vector<int> codes;
    Texts texts;
  } cases[] = {
      {"valid", "N1*ST*ACME*92*12345", true, {}, {}},
      {"mandatory N102 missing", "N1*ST**92*12345", false, {401},
       {"Mandatory element missing for segment 'N1' at position 2"}},
      {"N104 missing: paired note", "N1*ST*ACME*92", false, {410},
       {"If one is present, then all must be: N103, N104"}},
      {"too many elements", "N1*ST*ACME*92*12345*EXTRA", false, {403}, {"Too many elements for segment 'N1'"}},
      {"too short", "N1*ST*ACME*92*1", true, {404}, {"element too short '1' - actually:1, standard:2"}},
      {"too long", "N1*ST*ACMEACMEACME*92*12", true, {405},
       {"element too long 'ACMEACMEACME' - actually:12, standard:10"}},
      {"invalid date", "DTM*002*20261332", true, {408}, {"Invalid date '20261332'"}},
      {"invalid time", "DTM*002*20261231*2561", true, {409}, {"Invalid time '2561'"}},
      {"invalid real", "AMT*TT*12.3.4", true, {406}, {"Invalid real '12.3.4'"}},
      {"invalid number", "AMT*TT*1*1.5", true, {406}, {"Invalid number '1.5'"}},
      {"N0 length without sign", "AMT*TT*1*-123", true, {}, {}},
      {"invalid character", "TXT*AB\x01" "C", true, {406}, {"Invalid character '\x01' (0x1) in string 'AB\x01" "C'"}},
      // The finding's text stays valid UTF-8: a letter written in UTF-8 is quoted whole (with its
      // code point), a lone byte from 0x80 on as an escape.
      {"invalid UTF-8 letter", "TXT*D\xC3\xA9" "F", true, {406}, {"Invalid character '\xC3\xA9' (0xe9) in string 'D\xC3\xA9" "F'"}},
      {"invalid lone byte", "TXT*D\x81" "F", true, {406}, {"Invalid character '\\x81' (0x81) in string 'D\\x81" "F'"}},
      {"sub-elements on a simple element", "TXT*A:B", false, {403},
       {"Too many sub-elements for segment 'TXT', at position 1"}},
      {"composite component checked", "CMP*PO:X:PO", true, {}, {}},
      // The mandatory element rules hold for the components of a composite that is there: one
      // sent empty or left out is missing.
      {"composite mandatory first missing", "CMP*:ABC", true, {401}, {"Mandatory element missing for segment 'CMP' at position 1"}},
      {"composite mandatory second empty", "CMP*PO:", true, {401}, {"Mandatory element missing for segment 'CMP' at position 1"}},
      {"composite mandatory second left out", "CMP*PO", true, {401}, {"Mandatory element missing for segment 'CMP' at position 1"}},
      {"composite conditional components left out", "CMP*PO:X", true, {}, {}},
      // Binary data may hold any byte, the component separator too: it is one value.
      {"binary data with separators", "BIN*9*<a:b:c/>", true, {}, {}},
      {"binary data is one value", "BIN*1*:", true, {}, {}},
      {"composite too long component", "CMP*PO:0123456789012345678901234567890", true, {405},
       {"element too long '0123456789012345678901234567890' - actually:31, standard:30"}},
      {"unknown segment", "XYZ*1", false, {301}, {"Segment could not be found in the standard 'XYZ'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(c.segment), c.answer);
    EXPECT_EQ(MessageCodes(seg->Messages()), c.codes);
    EXPECT_EQ(MessageTexts(seg->Messages()), c.texts);
  }
}

TEST_F(SegChecksTest, SinkReportsAndPositions) {
  CEDIRecordingValidateContext sink;
  EXPECT_FALSE(Check("N1*ST**92", &sink));
  // 401 names the element at its index, the failed note is reported as written.
  EXPECT_EQ(Reports(sink), (Texts{"401 (missing)", "410 P0304"}));
  ASSERT_NE(seg->Messages().GetFirst(), nullptr);
  EXPECT_EQ(seg->Messages().GetFirst()->GetPosition(), 1);
  EXPECT_EQ(sink.Events().front().call, CEDIRecordingValidateContext::Call::Begin);
  EXPECT_EQ(sink.Events().back().call, CEDIRecordingValidateContext::Call::End);
  EXPECT_EQ(sink.currentSegment, nullptr);

  CEDIRecordingValidateContext values;
  Check("DTM*002*20261332", &values);
  ASSERT_EQ(Reports(values), (Texts{"408 20261332"}));
  EXPECT_EQ(values.Events()[1].elementPosition, 2);
  EXPECT_EQ(values.Events()[1].elementRef, "373");

  CEDIRecordingValidateContext composite;
  Check("CMP*PO:0123456789012345678901234567890", &composite);
  ASSERT_EQ(composite.Events().size(), 3u);
  // A finding in a component names the component's element and its position in the composite.
  EXPECT_EQ(composite.Events()[1].elementRef, "127");
  EXPECT_EQ(composite.Events()[1].elementPosition, 1);
  EXPECT_EQ(composite.Events()[1].componentPosition, 2);

  CEDIRecordingValidateContext unknown;
  EXPECT_FALSE(Check("XYZ*1", &unknown));
  EXPECT_TRUE(Reports(unknown).empty());  // the structure validator reports unknown segments
}

TEST_F(SegChecksTest, ElementFindingsDoNotChangeTheAnswer) {
  // 404-409 leave the answer true; 401 and 403 make it false.
  EXPECT_TRUE(Check("N1*ST*ACME*92*1"));
  EXPECT_FALSE(Check("N1*ST**92*12"));
  EXPECT_FALSE(Check("N1*ST*ACME*92*12*X"));
}

TEST_F(SegChecksTest, RepeatsAreCheckedOnlyWhenAsked) {
  Check("RPT*A");
  seg->SetElementRepeat(0, 1, "B");
  seg->SetElementRepeat(0, 2, "C");
  seg->ClearMessages();
  EXPECT_TRUE(ValidateSegment(*seg, nullptr, false));
  EXPECT_TRUE(MessageCodes(seg->Messages()).empty());
  EXPECT_FALSE(ValidateSegment(*seg, nullptr, true));
  EXPECT_EQ(MessageTexts(seg->Messages()), Texts{"Repeat count exceeded for segment 'RPT', at position 1"});

  Check("TXT*A");
  seg->SetElementRepeat(0, 1, "B:C");
  seg->ClearMessages();
  EXPECT_FALSE(ValidateSegment(*seg, nullptr, true));
  EXPECT_EQ(MessageTexts(seg->Messages()),
            (Texts{"Repeat count exceeded for segment 'TXT', at position 1"}));
}

TEST_F(SegChecksTest, SyntaxNotes) {
  struct Case {
    const char* name;
    const char* segment;
    Texts texts;
  } cases[] = {
      {"C0405 with 04 empty", "DTM*002**1200", {}},
      {"C0405 with 04 present, 05 empty", "DTM*002**1200*20260101",
       {"If DTM04 is used then so must DTM05"}},
      {"E0102 one present, L020304 first absent", "NTS*A", {}},
      {"E0102 two present", "NTS*A*B*C", {"At most one is allowed: NTS01, NTS02"}},
      {"L020304 first and one", "NTS**B", {"If the first is used, then at least two others: NTS02, NTS03, NTS04"}},
      {"R0203 none", "N1*ST", {"At least one is required: N102, N103", "Mandatory element missing for segment 'N1' at position 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Check(c.segment);
    Texts texts = MessageTexts(seg->Messages());
    std::sort(texts.begin(), texts.end());
    Texts want = c.texts;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(texts, want);
  }
  struct Text {
    const char *note, *tag, *text;
  } texts[] = {
      {"P0102", "N1", "If one is present, then all must be: N101, N102"},
      {"C040506", "DTM", "If DTM04 is used then so must DTM05, DTM06"},
      {"E0102", "N1", "At most one is allowed: N101, N102"},
      {"L010203", "N1", "If the first is used, then at least two others: N101, N102, N103"},
      {"R0203", "N1", "At least one is required: N102, N103"},
      {"X0102", "N1", "(Unknown code) N101, N102"},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.note);
    std::string out;
    GetSyntaxNoteText(t.note, out, t.tag);
    EXPECT_EQ(out, t.text);
  }
}

TEST_F(SegChecksTest, InvalidCharacterReplacement) {
  CEDIDelimiters& d = x12.Delimiters();
  EXPECT_TRUE(Check("TXT*AB\x7F"));
  EXPECT_EQ(seg->GetElement(0), "AB\x7F");
  EXPECT_EQ(seg->GetErrorCount(), 1);
  d.replaceInvalid = 1;
  d.replacement = '?';
  seg->ClearMessages();
  EXPECT_TRUE(ValidateSegment(*seg, nullptr, false));
  EXPECT_EQ(seg->GetElement(0), "AB?");
  ASSERT_NE(seg->Messages().GetFirst(), nullptr);
  EXPECT_TRUE(seg->Messages().GetFirst()->IsFlagged());
  EXPECT_EQ(seg->Messages().GetFirst()->GetText(), "Invalid character '\x7F' (0x7f) in string 'AB\x7F', changed to '?' (0x3f)");
  EXPECT_EQ(seg->GetErrorCount(), 0);
  EXPECT_EQ(seg->GetFlaggedCount(), 1);
  d.replaceInvalid = 0;
}

TEST_F(SegChecksTest, CodesAreVerifiedByFlagOrInContext) {
  x12.Delimiters().verifyPartnerCodes = 0;
  EXPECT_TRUE(Check("N1*XX*ACME"));
  EXPECT_TRUE(MessageCodes(seg->Messages()).empty());
  seg->ClearMessages();
  EXPECT_FALSE(ValidateSegmentInContext(*seg, nullptr, false, false));  // silent: answers only
  EXPECT_TRUE(MessageCodes(seg->Messages()).empty());
  EXPECT_TRUE(ValidateSegmentInContext(*seg, nullptr, true, false));
  EXPECT_EQ(MessageTexts(seg->Messages()), Texts{"Invalid code 'XX'"});
  // "ZZ" passes as mutually defined.
  Check("N1*ZZ*ACME");
  EXPECT_TRUE(ValidateSegmentInContext(*seg, nullptr, false, false));
  // The partner's verify flag turns the check on for the ordinary driver.
  x12.Delimiters().verifyPartnerCodes = 1;
  Check("N1*XX*ACME");
  EXPECT_EQ(MessageTexts(seg->Messages()), Texts{"Invalid code 'XX'"});
  Check("N1*BY*ACME");
  EXPECT_TRUE(MessageCodes(seg->Messages()).empty());
  x12.Delimiters().verifyPartnerCodes = 0;
}

// Notes given as text: each position named counts once per naming, and a position the segment
// does not reach counts as absent.
TEST_F(SegChecksTest, SyntaxNotesByPositions) {
  struct Case {
    const char* segment;
    const char* notes;
    bool holds;
  } cases[] = {
      {"NTS*A*B", "P0102", true},
      {"NTS*A", "P0102", false},
      {"NTS*A", "P0101", true},  // named twice: both namings present
      {"NTS*A", "P010102", false},
      {"NTS**B", "C0102", true},
      {"NTS*A", "C0102", false},
      {"NTS*A*B", "C0102", true},
      {"NTS*A*B*C", "E0103", false},
      {"NTS*A**C", "E0102", true},
      {"NTS*A", "R0203", false},
      {"NTS*A", "R0103", true},
      {"NTS*A*B", "L010203", true},
      {"NTS*A", "L010203", false},
      {"NTS*A", "P0125", false},  // position 25 is past the segment's end
      {"NTS*A*B", "P0226", true},  // position 26 is past what notes name
      {"NTS**", "R01", false},
      {"NTS*A*B", "P0102|E0102", false},
      {"NTS*A", "X0102|R01", true},  // an unknown note kind holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.segment) + " " + c.notes);
    Check(c.segment);
    EXPECT_EQ(CheckSegmentSyntaxNotes(*seg, c.notes, nullptr, false), c.holds);
  }
}

// The notes of a segment's checks are answered from the positions filled where they held for
// the same positions before: a segment that breaks a note is still reported, whether it is
// checked after segments that kept the notes or changed in place after its own check. Each
// answer is what the checks give without the shortcuts.
TEST_F(SegChecksTest, NotesKeptBeforeAnswerOnlyTheSamePositions) {
  const char* const sequence[] = {"NTS*A",    "NTS*A*B", "NTS*A",    "NTS*A*B", "NTS**B", "NTS**B*C",
                                  "NTS**B",   "NTS*A",   "NTS**B*C", "NTS*A*B*C", "NTS*A", "NTS**B**D"};
  const bool holds[] = {true, false, true, false, false, true, false, true, true, false, true, true};
  auto run = [&](bool shortcuts) {
    const bool before = EDIUsePlainValueShortcut(shortcuts);
    std::vector<Texts> told;
    for (std::size_t n = 0; n < std::size(sequence); ++n) {
      SCOPED_TRACE(sequence[n]);
      EXPECT_EQ(Check(sequence[n]), holds[n]);
      told.push_back(MessageTexts(seg->Messages()));
      EXPECT_EQ(told.back().empty(), holds[n]);
    }
    // A segment changed after its check is checked by what it holds now.
    Check("NTS*A");
    told.push_back(MessageTexts(seg->Messages()));
    seg->SetElement(1, "B");
    seg->ClearMessages();
    EXPECT_FALSE(ValidateSegment(*seg, nullptr, false));
    told.push_back(MessageTexts(seg->Messages()));
    seg->SetElement(0, "");
    seg->ClearMessages();
    EXPECT_FALSE(ValidateSegment(*seg, nullptr, false));  // NTS02 without NTS03 or NTS04
    told.push_back(MessageTexts(seg->Messages()));
    EDIUsePlainValueShortcut(before);
    return told;
  };
  const std::vector<Texts> checked = run(false);
  EXPECT_EQ(run(true), checked);
  EXPECT_EQ(run(true), checked);  // and again with every pattern kept from the run before
}

// Coded values are looked up exactly as written: no trimming, no case folding.
TEST_F(SegChecksTest, CodedValuesMatchByteForByte) {
  x12.Delimiters().verifyPartnerCodes = 1;
  struct Case {
    const char* segment;
    Texts messages;
  } cases[] = {
      {"N1*BY*ACME", {}},
      {"N1*ST*ACME", {}},
      {"N1*ZZ*ACME", {}},  // mutually defined
      {"N1*ZZZ*ACME", {}},
      {"N1*by*ACME", {"Invalid code 'by'"}},
      {"N1*BY *ACME", {"Invalid code 'BY '"}},
      {"N1* BY*ACME", {"Invalid code ' BY'"}},
      {"N1*BYS*ACME", {"Invalid code 'BYS'"}},
      {"N1*ZZZZ*ACME", {"element too long 'ZZZZ' - actually:4, standard:3", "Invalid code 'ZZZZ'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segment);
    Check(c.segment);
    EXPECT_EQ(MessageTexts(seg->Messages()), c.messages);
    // The context checks read the same lists.
    seg->ClearMessages();
    EXPECT_EQ(ValidateSegmentInContext(*seg, nullptr, false, false), c.messages.empty());
  }
  x12.Delimiters().verifyPartnerCodes = 0;
}

// The walk skips a usage whose code list lacks the segment's first value without checking it
// there: that answer must be given only where the context check itself fails, and left to the
// check for every value whose answer takes more than the list (empty, mutually defined, in
// components, not coded).
TEST_F(SegChecksTest, FirstCodeIsRejectedOnlyWhereTheContextCheckFails) {
  struct Case {
    const char* segment;
    bool rejected;
  } cases[] = {
      {"N1*BY*ACME", false},
      {"N1*by*ACME", true},
      {"N1*BYS*ACME", true},
      {"N1*ZZ*ACME", false},  // mutually defined: the check decides
      {"N1**ACME", false},    // empty: a missing element, not a code
      {"N1*XX:YY*ACME", false},  // components: the check reads them
      {"AMT*TT*1", false},
      {"AMT*XX*1", true},
      {"DTM*002*20240101", false},
      {"DTM*003*20240101", true},
      {"TXT*QQ", false},  // not coded
      {"CMP*PO", false},
      {"CMP*XX", true},  // a composite's first component sent alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segment);
    Check(c.segment);
    const CEDIDictSeg* def = DefinitionOf(*seg);
    ASSERT_NE(def, nullptr);
    ASSERT_NE(def->GetElementDef(0), nullptr);
    EXPECT_EQ(EDIFirstCodeRejected(*seg, *def->GetElementDef(0)), c.rejected);
    EXPECT_EQ(EDIFirstCodeRejected(*seg), c.rejected);  // through the checks' plan
    if (c.rejected) {
      EXPECT_FALSE(ValidateSegmentInContext(*seg, nullptr, false, false));
    }
  }
  // Values the segment keeps as its own, one byte or two a separator, answer alike.
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "two bytes a separator" : "one byte a separator");
    for (const auto& [value, rejected] : {std::pair{"QQ", true}, std::pair{"ST", false}, std::pair{"", false}}) {
      Check("N1*BY*ACME");
      seg->SetElement(0, value);
      if (wide) seg->OwnValues();
      std::string_view text;
      const EDIByteKinds* kinds = nullptr;
      ASSERT_EQ(seg->GetInputValues(text, kinds), !wide);
      EXPECT_EQ(EDIFirstCodeRejected(*seg, *DefinitionOf(*seg)->GetElementDef(0)), rejected) << value;
      EXPECT_EQ(EDIFirstCodeRejected(*seg), rejected) << value;
    }
  }
}

TEST_F(SegChecksTest, DisplayValues) {
  Check("N1*ST*ACME*92*12345");
  std::string out = "unchanged";
  GetElementDisplayValue(*seg, out, 0, 0, 0);
  EXPECT_EQ(out, "Ship To");
  GetElementDisplayValue(*seg, out, 1, 0, 0);
  EXPECT_EQ(out, "ACME");
  GetElementDisplayValue(*seg, out, 9, 0, 0);
  EXPECT_EQ(out, "");
  CEDISeg unbound("N1");
  out = "unchanged";
  GetElementDisplayValue(unbound, out, 0, 0, 0);
  EXPECT_EQ(out, "unchanged");
}

TEST(SegChecksOtherStandards, Hl7AndEdifact) {
  // HL7: a Z segment without a definition answers false without a message.
  CheckFixture hl7(EDIStandard::HL7, '|', '^', '\r');
  auto hl7Dict = LoadBuilt("hl725.dct");
  auto msg = hl7.Build(*hl7Dict, "ADT_A01", "MSH|^~\\&|APP\rZPI|1\r");
  CEDISeg* z = SegmentAt(*msg, 1);
  ASSERT_NE(z, nullptr);
  EXPECT_FALSE(ValidateSegment(*z, nullptr, false));
  EXPECT_EQ(z->GetErrorCount(), 0);

  // EDIFACT: values are not scanned for characters, 'N' counts without sign and mark.
  CheckFixture un(EDIStandard::EDIFACT, '+', ':', '\'');
  un.Delimiters().replaceInvalid = 1;
  auto unDict = LoadFixture(R"(standard EDIFACT
version D96A
format 0x500
transaction ORDERS - Order
  row 1 0 UNH M 1
  row 1 0 QTY M 1
  row 1 0 UNT M 1
end
segment UNH Message header
  pos 0062 M 1
end
segment UNT Message trailer
  pos 0062 M 1
end
segment QTY Quantity
  pos 6060 M 1
  pos 4440 O 1
end
element 0062 AN 1 14 Message reference number
end
element 6060 N 1 3 Quantity
end
element 4440 AN 1 5 Free text
end
)");
  auto orders = un.Build(*unDict, "ORDERS", "QTY+-12.5+AB\x7F'");
  CEDISeg* qty = SegmentAt(*orders, 0);
  ASSERT_NE(qty, nullptr);
  EXPECT_TRUE(ValidateSegment(*qty, nullptr, false));
  EXPECT_EQ(MessageCodes(qty->Messages()), std::vector<int>{});
  EXPECT_EQ(qty->GetElement(1), "AB\x7F");
}

}  // namespace

namespace {

// Positions the segment does not reach: the sink names the element of each
// finding, and ends on the definition's last position.
TEST_F(SegChecksTest, SinkPositionsOfAbsentElements) {
  struct Case {
    const char* segment;
    Texts reports;
    int reportPosition;  // of the first report
    const char* reportRef;
    int endPosition;
    const char* endRef;
  } cases[] = {
      {"N1*ST", {"401 (missing)", "410 R0203"}, 2, "93", 4, "67"},
      {"AMT*TT", {}, 0, "", 3, "96"},
      {"DTM*002", {}, 0, "", 5, "337"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segment);
    CEDIRecordingValidateContext sink;
    Check(c.segment, &sink);
    EXPECT_EQ(Reports(sink), c.reports);
    for (const auto& e : sink.Events()) {
      if (e.call != CEDIRecordingValidateContext::Call::Report) continue;
      EXPECT_EQ(e.elementPosition, c.reportPosition);
      EXPECT_EQ(e.elementRef, c.reportRef);
      break;
    }
    ASSERT_FALSE(sink.Events().empty());
    EXPECT_EQ(sink.Events().back().elementPosition, c.endPosition);
    EXPECT_EQ(sink.Events().back().elementRef, c.endRef);
  }
}

}  // namespace

namespace {

// Everything the checks of one segment tell: answers, messages and sink calls of the ordinary
// checks, the ordinary checks with repeats, the context checks silent and reporting, and the
// code misfit.
struct Transcript {
  bool answer = false, repeats = false, silent = false, context = false;
  int misfit = 0;
  std::vector<int> codes, repeatCodes, contextCodes;
  Texts texts, events;
  bool operator==(const Transcript&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Transcript& t) {
  out << "answers " << t.answer << t.repeats << t.silent << t.context << ", misfit " << t.misfit << ", texts";
  for (const std::string& text : t.texts) out << " [" << text << "]";
  out << ", events";
  for (const std::string& e : t.events) out << " [" << e << "]";
  return out;
}

class ShortcutTest : public SegChecksTest {
 protected:
  Transcript Record(const std::string& segment) {
    Transcript t;
    CEDIRecordingValidateContext sink;
    t.answer = Check(segment, &sink);
    if (!seg) return t;
    t.codes = MessageCodes(seg->Messages());
    t.texts = MessageTexts(seg->Messages());
    for (const auto& e : sink.Events())
      t.events.push_back(std::to_string(static_cast<int>(e.call)) + " " + std::to_string(e.code) + " " + e.text +
                         " @" + std::to_string(e.elementPosition) + " " + e.elementRef);
    seg->ClearMessages();
    t.repeats = ValidateSegment(*seg, nullptr, true);
    t.repeatCodes = MessageCodes(seg->Messages());
    seg->ClearMessages();
    t.silent = ValidateSegmentInContext(*seg, nullptr, false, false);
    t.context = ValidateSegmentInContext(*seg, nullptr, true, false);
    t.contextCodes = MessageCodes(seg->Messages());
    t.misfit = EDICodeMisfit(*seg);
    return t;
  }
  // The transcript with the plain-value shortcut on and off.
  std::pair<Transcript, Transcript> BothWays(const std::string& segment) {
    const bool before = EDIUsePlainValueShortcut(true);
    Transcript fast = Record(segment);
    EDIUsePlainValueShortcut(false);
    Transcript general = Record(segment);
    EDIUsePlainValueShortcut(before);
    return {fast, general};
  }
};

// The shortcut for values without separators finds, reports and answers what the general
// steps do: plain values of every kind, empty ones, composites, repeats and binary data.
TEST_F(ShortcutTest, PlainValuesAreCheckedAsTheGeneralStepsCheckThem) {
  std::vector<std::string> segments = {
      "N1*ST*ACME*92*12345", "N1*ST**92*12345", "N1*ST*ACME*92", "N1*ST*ACME*92*12345*EXTRA", "N1*ST*ACME*92*1",
      "N1*ST*ACMEACMEACME*92*12", "N1*XX*ACME*92*12345", "N1**ACME", "N1", "N1*ST*ABCDEFG*92*1234567",
      "N1*ST*ABCDEFGH*92*12345678", "N1*ST*ABCDEFGHIJ*92*ABCDEFGHIJKLMNOP", "DTM*002*20261332",
      "DTM*002*20261231*2561", "DTM*002*20261231*1200", "DTM***", "DTM*002*20261231*1200*20261231",
      "AMT*TT*12.3.4", "AMT*TT*1*1.5", "AMT*TT*1*-123", "AMT*T1*12", "AMT**12", "TXT*AB\x01" "C", "TXT*A:B",
      "TXT*", "CMP*PO:X:PO", "CMP*:ABC", "CMP*PO:", "CMP*PO", "CMP*PO:X", "CMP*", "BIN*9*<a:b:c/>", "BIN*1*:",
      "RPT*A", "RPT*A^B", "NTS*A*B*C*D", "NTS*A**C", "NTS***C*D", "XYZ*1"};
  // Values of every length up to two words around the eight-byte steps of the separator search.
  for (int n = 0; n <= 18; ++n) segments.push_back("TXT*" + std::string(static_cast<std::size_t>(n), 'A'));
  for (int n = 0; n <= 18; ++n) segments.push_back("N1*ST*" + std::string(static_cast<std::size_t>(n), 'B') + "*92*XY");
  x12.Delimiters().repetition = '^';
  int withFindings = 0;
  for (const std::string& segment : segments) {
    SCOPED_TRACE(segment);
    const auto [fast, general] = BothWays(segment);
    EXPECT_EQ(fast, general);
    if (!general.codes.empty() || !general.contextCodes.empty()) ++withFindings;
  }
  // The table holds clean segments and segments with findings of every check.
  EXPECT_GT(withFindings, 30);
  EXPECT_LT(withFindings, static_cast<int>(segments.size()) - 10);
}

// Values that pass every check of their component at once (lengths, characters, codes, dates
// and times) are answered before the general checks, syntax notes are read as masks and
// positions past the last mandatory one are not walked: under
// every setting those read, clean and faulty values, components, repeats and notes, the
// shortcuts find, change and tell what the general steps do.
TEST_F(ShortcutTest, ValuesPassingAtOnceAreCheckedAsTheGeneralStepsCheckThem) {
  const std::vector<std::string> segments = {
      "N1*ST*ACME*92*12345", "N1*BY*ACME*92*12345", "N1*XX*ACME*92*12345", "N1*ZZ*ACME*92*12345",
      "N1*S*ACME*92*12345", "N1*STX*ACME*92*12345", "N1*ST*AC\xE9ME*92*12345", "N1*ST*AC\x01ME*92*12345",
      "N1*ST*ACME\xFF*92*12345", "N1*ST*ACME*9*12345", "N1*ST*ACME*92*1", "N1*ST*ACME*ZZZ*12345",
      "N1*ST*ACMEACMEACME*92*12", "N1*ST*ACME*92*12345^ABC", "N1*ST^BY*ACME*92*12345", "DTM*002*20261231*1200",
      "DTM*002*20260230*1200", "DTM*002*2026123*1200", "DTM*002*20261231*2460", "DTM*002*20261231*12",
      "DTM*002*20261231*120000", "DTM*002*20261231*12000000", "DTM*003*20261231", "DTM*002*2026123X",
      "AMT*TT*12.5*-123", "AMT*TT*1234*12", "AMT*TX*1*1", "CMP*PO:ABC:PO:DEF", "CMP*PO:ABC:XX:DEF",
      "CMP*PO:AB\x01Z", "CMP*P:ABC", "CMP*PO:ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH", "ST*850*0001",
      "ST*851*0001", "ST*850*001", "BIN*3*A:B", "RPT*A^B^C", "RPT*A^\x02", "TXT*abc", "TXT*a\x7Fz",
      // syntax notes: every kind with none, one, some and all of its positions there
      "N1*ST", "N1*ST*ACME", "N1*ST**92", "N1*ST***12345", "N1*ST*ACME**12345", "NTS", "NTS*A", "NTS**B",
      "NTS*A*B", "NTS**B*C", "NTS***C", "NTS**B*C*D", "NTS*A*B*C", "DTM*002***1200", "DTM*002****20261231",
      "DTM*002***1200*20261231", "DTM*002*20261231**1200*20261231",
      // positions the segment does not reach, mandatory or not
      "AMT*TT", "AMT*TT*1", "AMT", "DTM*002", "DTM", "BIN*3", "BIN", "CMP", "ST*850", "ST"};
  struct Setting {
    const char* name;
    std::uint8_t verifyCodes, replaceInvalid;
    std::int32_t restrictExtended;
  } settings[] = {{"plain", 0, 0, 1}, {"codes verified", 1, 0, 1}, {"invalid replaced", 0, 1, 1},
                  {"extended allowed", 1, 0, 0}, {"everything", 1, 1, 0}};
  x12.Delimiters().repetition = '^';
  int withFindings = 0, clean = 0;
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    x12.Delimiters().verifyPartnerCodes = setting.verifyCodes;
    x12.Delimiters().replaceInvalid = setting.replaceInvalid;
    x12.Delimiters().restrictExtended = setting.restrictExtended;
    for (const std::string& segment : segments) {
      SCOPED_TRACE(segment);
      const auto [fast, general] = BothWays(segment);
      EXPECT_EQ(fast, general);
      const bool found = !general.codes.empty() || !general.contextCodes.empty() || !general.repeatCodes.empty();
      ++(found ? withFindings : clean);
    }
  }
  x12.Delimiters().verifyPartnerCodes = 0;
  x12.Delimiters().replaceInvalid = 0;
  x12.Delimiters().restrictExtended = 1;
  // Both kinds under every setting.
  EXPECT_GT(withFindings, 5 * 20);
  EXPECT_GT(clean, 5 * 6);
}

// Numbers (AMT02 a real number of 1 to 18 digits, AMT03 an integer of 1 to 3, QTY01 a real
// number of 2 to 5 digits, QTY02 an integer of 2 to 4) are answered at once only where the
// general checks find nothing: signs, decimal marks (one, several, alone, first or last), other
// characters and lengths counted without the mark, with the decimal mark a point, a comma, a
// digit or none, and read as real numbers where the standard reads them so.
TEST_F(ShortcutTest, NumbersAreCheckedAsTheGeneralStepsCheckThem) {
  const char* const numbers[] = {
      "0",    "7",     "0012", "1234567890", "12345678901", "123456789012345678", "1234567890123456789",
      "12.5", "12.",   ".5",   ".",          "1.2.3",       "..",                 "-1",
      "-1.5", "1-",    "1,5",  "1,2,5",      ",5",          "+1",                 "1e5",
      " 1",   "15",    "155",  "5.5",        "5.",          "1.",                 "12.3",
      "1234.5", "12345.6", "123456789.0", "1234567890.5", "12345678901234567.8"};
  const char marks[] = {'.', ',', '5', '\0'};
  const int standards[] = {EDIStandard::X12, EDIStandard::EDIFACT, EDIStandard::TRADACOMS};
  int withFindings = 0, clean = 0;
  for (const int standard : standards) {
    for (const char mark : marks) {
      SCOPED_TRACE(testing::Message() << "standard " << standard << ", mark " << static_cast<int>(mark));
      x12.Delimiters().standard = standard;
      x12.Delimiters().decimal = mark;
      for (const char* number : numbers) {
        for (const std::string& segment : {std::string("AMT*TT*") + number + "*" + number,
                                          std::string("QTY*") + number + "*" + number}) {
          SCOPED_TRACE(segment);
          const auto [fast, general] = BothWays(segment);
          EXPECT_EQ(fast, general);
          ++(general.codes.empty() ? clean : withFindings);
        }
      }
    }
  }
  x12.Delimiters().standard = EDIStandard::X12;
  x12.Delimiters().decimal = '.';
  EXPECT_GT(withFindings, 3 * 4 * 20);
  EXPECT_GT(clean, 3 * 4 * 4);
}

}  // namespace
