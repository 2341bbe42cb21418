// Interchange parsing: headers by start tag, the body parser, implicit groups,
// TA1 records, trailer checks and damaged data, driven through CEDIEnv::Parse
// on a stream over the bytes of each case.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "common/tests/scratch.h"
#include "engine/tests/txn_fixture.h"

namespace {

// The parse results the cases expect.
constexpr EDIParseResult kParsed = EDIParseResult::kParsed;
// Expected where the data does not begin with a header the parser accepts. The cases using it also
// expect no messages and an empty shape, so nothing may be left behind in the interchange.
constexpr EDIParseResult kNotRead = EDIParseResult::kNotRead;
// Expected where a header was recognised but the read could not reach its proper trailer. Groups
// read up to that point stay in the interchange, so a case can still check their shape.
constexpr EDIParseResult kDamaged = EDIParseResult::kDamaged;


// A 106-byte ISA with '*', ':' and the terminator given.
std::string Isa(const char* control = "000000001", char terminator = '~') {
  // The ISA has fixed widths, so the blanks count: this part is 90 bytes and ends with the
  // separator in front of the control number. Losing or adding one blank moves the component
  // separator and the terminator away from offsets 104 and 105.
  std::string isa = "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *231114*1200*U*00401*";
  isa += control;
  isa += "*0*P*:";
  isa += terminator;
  // The sum is 90 bytes, 9 for the control number, 6 for `*0*P*:` and 1 for the terminator. A
  // control number that is not nine characters long is reported here and not only as a puzzling
  // parse result later.
  EXPECT_EQ(isa.size(), 106u);
  return isa;
}

// The text broken into lines of `width` bytes, each ended by `lineEnd`.
std::string Wrapped(const std::string& text, std::size_t width, const char* lineEnd = "\n") {
  // The last line may be shorter than `width` and still gets its line end, because substr stops at
  // the end of the text. `width` must not be zero, or the loop below would never advance.
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += width) out += text.substr(i, width) + lineEnd;
  return out;
}

// One transaction whose trailers are right: SE01 is 4 for ST, BEG, PO1 and SE, and GE01 is 1 for
// the one transaction. BEG has an empty fourth element, so the group also shows that empty values
// are kept.
const char kGroup1[] =
    "GS*PO*SENDER*RECEIVER*20231114*1200*1*X*004010~"
    "ST*850*0001~BEG*00*SA*PO1**20231114~PO1*1*2*EA*9.5~SE*4*0001~"
    "GE*1*1~";
// Two transactions of three segments each, under control number 2. Together with kGroup1 it makes
// two groups, which is the number IEA01 has to give.
const char kGroup2[] =
    "GS*IN*SENDER*RECEIVER*20231114*1200*2*X*004010~"
    "ST*810*0002~BIG*20231114*INV1~SE*3*0002~"
    "ST*810*0003~BIG*20231114*INV2~SE*3*0003~"
    "GE*2*2~";

// Every message of the interchange and everything in it, in document order:
// kind letter, code, blank, text.
std::vector<std::string> AllMessages(const CEDIEnv& env) {
  // The order of this list is part of what the cases check, since the vectors are compared as a
  // whole. An interchange cut off inside a transaction therefore lists its E line first, then the
  // G line, then the T line.
  std::vector<std::string> out;
  auto add = [&out](char kind, const CEDIMessageList& list) {
    // Adding the char to a std::string appends text and does no arithmetic: kind 'E' with code 21
    // gives `E21 ` and then the message text.
    for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext())
      out.push_back(kind + std::to_string(m->GetCode()) + " " + m->GetText());
  };
  // The interchange's own findings come before those of its groups, whatever order the parser
  // raised them in.
  add('E', env.Messages());
  for (const CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext()) {
    add('G', g->Messages());
    for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) {
      add('T', t->Messages());
      // Segment messages follow the messages of their own transaction, before the next transaction
      // is looked at.
      for (const CEDISeg* s = t->GetFirstSegment(); s; s = s->GetNext()) add('S', s->Messages());
    }
  }
  return out;
}

// Tags of a transaction's segments joined by blanks.
std::string Tags(const CEDITxn& txn) {
  std::string out;
  // The header and trailer segments are part of the list, so a plain transaction reads `ST BEG SE`
  // and the number of tags is the number its SE01 has to give.
  for (const CEDISeg* s = txn.GetFirstSegment(); s; s = s->GetNext()) {
    if (!out.empty()) out += ' ';
    out += s->GetTag();
  }
  return out;
}

// Each transaction of the interchange as "type(tags)", groups separated by " | ".
std::string Shape(const CEDIEnv& env) {
  std::string out;
  for (const CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext()) {
    // Comparing with the first group, and not testing whether `out` is empty, keeps the separator
    // after a group without transactions: an empty group followed by a full one gives ` | 850(ST
    // SE)`.
    if (g != env.GetFirstGroup()) out += " | ";
    // A leading '~' marks a group that is not visible, such as the one that holds EDIFACT messages
    // sent without a UNG.
    out += g->IsVisible() ? "" : "~";
    for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) {
      if (t != g->GetFirstTransaction()) out += ' ';
      // The type comes from the transaction's property and the tags from its segments, so the
      // shape checks both the type found and where each segment ended up.
      out += t->GetProperty(EDIKey::kTxn) + "(" + Tags(*t) + ")";
    }
  }
  return out;
}

// One row of a table run by RunCases: the bytes to read, how to start the parse, and what must be
// true afterwards. The members are filled by position, so a new one changes every table in this
// file that builds rows.
struct Case {
  const char* name;
  // When `startTag` is set, the text must begin after those three bytes, as if a scanner had
  // already taken them from the stream.
  std::string text;
  const char* startTag;  // what the scanner consumed; null to read it here
  EDIParseResult result;
  // Compared with the whole of AllMessages, so an extra message fails the case just as a missing
  // one does. An empty list means the data must be read without any finding.
  std::vector<std::string> messages;
  // An empty string is a real expectation, namely that the interchange has no groups, which is why
  // leaving the shape unchecked needs a mark of its own.
  std::string shape;  // "-" not checked
  // Further checks on the interchange after the parse; nullptr leaves the function empty and
  // RunCases skips it.
  std::function<void(CEDIEnv&)> check;
};

// The stream ends with this call, so whatever a case looks at afterwards has to be held by the
// interchange itself.
EDIParseResult ParseText(CEDIEnv& env, const std::string& text, const char* startTag) {
  CFileStream in;
  in.OpenMemory(text);
  return env.Parse(in, startTag);
}

// The checks here are EXPECTs, so one failing case does not hide the ones after it. An ASSERT
// inside a `check` lambda leaves only that lambda, and the loop goes on with the next case.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The tables share these few lines, so without the name in the trace a failure would not tell
    // which case it came from.
    SCOPED_TRACE(c.name);
    // Made anew for each case, so messages, delimiters and groups of one case cannot leak into the
    // next.
    CEDIEnv env;
    EXPECT_EQ(ParseText(env, c.text, c.startTag), c.result);
    EXPECT_EQ(AllMessages(env), c.messages);
    if (c.shape != "-") {
      EXPECT_EQ(Shape(env), c.shape);
    }
    // Calling an empty std::function throws, so the test is needed for the cases that pass
    // nullptr.
    if (c.check) c.check(env);
  }
}

// Pins the engine's clock for the length of each test, so a value taken from the time of day would
// be the same in every run.
class EnvParseTest : public ::testing::Test {
 protected:
  void SetUp() override { EDIClock::Set(1700000000); }
  // The clock setting outlives the fixture object, so it is put back here; otherwise tests run
  // later in the same process would see the pinned time.
  void TearDown() override { EDIClock::Reset(); }
};

// Each trailer is checked against what was really read: IEA01 against groups, GE01 against
// transactions, SE01 against segments with ST and SE included. SE01 of 5 over ST, BEG, PO1 and SE
// gives `5 segments but there are really 4`. A wrong count is only a finding, and the result is
// still kParsed.
TEST_F(EnvParseTest, X12Interchanges) {
  // Two groups holding three transactions, so a trailer check that counted transactions in place
  // of groups would show up against IEA01 of 2.
  const std::string two = std::string(kGroup1) + kGroup2;
  RunCases({
      {"two groups, IEA01 2, IEA02 1 against ISA13 000000001",
       Isa() + two + "IEA*2*1~",
       nullptr,
       kParsed,
       {},
       "850(ST BEG PO1 SE) | 810(ST BIG SE) 810(ST BIG SE)",
       [](CEDIEnv& env) {
         EXPECT_EQ(env.GetProperty("envelope"), "ISA");
         EXPECT_EQ(env.GetProperty("trailer-count"), "2");
         // The trailer's control number is kept as it was written and not padded to nine digits,
         // although it is accepted as equal to 000000001.
         EXPECT_EQ(env.GetProperty("trailer-control"), "1");
         EXPECT_EQ(env.GetGroupCount(), 2);
         EXPECT_EQ(env.Delimiters().standard, EDIStandard::X12);
         // The second group is used because it has two transactions, which makes its count differ
         // from that of the first.
         CEDIGrp* g = env.GetFirstGroup()->GetNext();
         EXPECT_EQ(g->GetTransactionCount(), 2);
         EXPECT_EQ(g->GetProperty("trailer-count"), "2");
         EXPECT_EQ(g->GetProperty("trailer-control"), "2");
         CEDITxn* t = g->GetFirstTransaction();
         // Unlike the interchange's number, a transaction's control number is text, so its leading
         // zeros have to survive.
         EXPECT_EQ(t->GetProperty("control"), "0002");
         EXPECT_EQ(t->GetProperty("trailer-count"), "3");
         // The links upward must be set while parsing: a transaction points to its group and a
         // segment to its transaction.
         EXPECT_EQ(t->GetParent(), g);
         EXPECT_EQ(t->GetFirstSegment()->GetParent(), t);
       }},
      {"IEA01 3 with two groups", Isa() + two + "IEA*3*1~", nullptr, kParsed,
       {"E21 The contained object count in interchange trailer is wrong. 3 reported vs 2 real"}, "-", nullptr},
      {"IEA02 differs from ISA13", Isa() + kGroup1 + "IEA*1*000000002~", nullptr, kParsed,
       {"E1 The interchange's control numbers do not match. 000000001 vs 000000002 (trailer)"}, "-", nullptr},
      {"stale SE count",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~BEG*00*SA*1**20231114~PO1*1~SE*5*0001~GE*1*1~IEA*1*1~",
       nullptr, kParsed, {"T204 The trailer reports 5 segments but there are really 4."}, "850(ST BEG PO1 SE)", nullptr},
      {"SE control differs",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~BEG*00~SE*3*0009~GE*1*1~IEA*1*1~", nullptr, kParsed,
       {"T203 The transaction controls don't match: 0009 vs 0001."}, "850(ST BEG SE)", nullptr},
      {"GE count and control differ",
       Isa() + "GS*PO*S*R*20231114*1200*7*X*004010~ST*850*0001~SE*2*0001~GE*3*8~IEA*1*1~", nullptr, kParsed,
       {"G21 The transaction counts in group don't match reality. 3 vs 1.",
        "G1 The group's control numbers do not match. 7 vs 8 (trailer)."},
       "850(ST SE)", nullptr},
      {"damaged segment is skipped, the next one kept",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~ABCDEF*1~BEG*00~SE*3*0001~GE*1*1~IEA*1*1~",
       nullptr, kParsed, {"E500 Skipping damaged segment 'ABCDEF*1~'"}, "850(ST BEG SE)", nullptr},
      {"TA1 between ISA and GS is a record, XYZ a stray segment",
       Isa() + "TA1*000000007*231114*1200*A*000~XYZ*1~TA3*1~" + kGroup1 + "IEA*1*1~", nullptr, kParsed,
       {"E302 A XYZ segment was found outside of a transaction."}, "850(ST BEG PO1 SE)",
       [](CEDIEnv& env) {
         // Only the TA1 makes a record. XYZ is reported as a stray, and the TA3 that follows
         // passes without a message and without adding to this count. ASSERT stops here if there
         // is no record, since the next line fetches the first one.
         ASSERT_EQ(env.GetInterchangeAckCount(), 1);
         const CEDIInterchangeAck& ta1 = env.GetInterchangeAck(0);
         // The five fields follow the order of the TA1's five elements, which are all different in
         // the input so that two swapped fields would be noticed.
         EXPECT_EQ(ta1.control, "000000007");
         EXPECT_EQ(ta1.date, "231114");
         EXPECT_EQ(ta1.time, "1200");
         EXPECT_EQ(ta1.ackCode, "A");
         EXPECT_EQ(ta1.noteCode, "000");
       }},
      {"service and security segments are kept where they stood, without a message",
       Isa() + "ISB*1~ISE*261214*0515*04~S1S*1*A~" + kGroup1 + "S1E*1~TA3*X~IEA*1*1~", nullptr, kParsed, {},
       "850(ST BEG PO1 SE)",
       [](CEDIEnv& env) {
         // Asserted before the loop, which reads the indexes 0 to 4.
         ASSERT_EQ(env.GetServiceSegmentCount(), 5);
         // The number is how many groups had been read when the segment came by: ISB, ISE and S1S
         // stand before the only group and have 0, S1E and TA3 stand after it and have 1.
         const std::pair<const char*, int> want[] = {{"ISB", 0}, {"ISE", 0}, {"S1S", 0}, {"S1E", 1}, {"TA3", 1}};
         for (int i = 0; i < 5; ++i) {
           EXPECT_STREQ(env.GetServiceSegment(i).segment->GetTag(), want[i].first);
           EXPECT_EQ(env.GetServiceSegment(i).groupsBefore, want[i].second);
         }
         // Elements are counted from zero without the tag, so 2 is the third value of
         // `ISE*261214*0515*04`.
         EXPECT_EQ(env.GetServiceSegment(1).segment->GetElement(2), "04");
       }},
      {"file wrapped at 80 columns: line ends inside the ISA, tags and values are left out",
       Wrapped(Isa() + kGroup1 + "IEA*1*000000001~", 80), nullptr, kParsed, {"E4 Embedded NEWLINE in the ISA."},
       "850(ST BEG PO1 SE)",
       [](CEDIEnv& env) {
         // Eighty columns cut the ISA inside its time, with `120` on the first line and `0` on the
         // second. The control number lies behind that break and the date before it, so the fixed
         // positions are right only if the line end is not counted.
         EXPECT_EQ(env.GetProperty("control"), "000000001");
         EXPECT_EQ(env.GetProperty("date"), "231114");
         EXPECT_EQ(env.Delimiters().terminator, '~');
         // Every value of the interchange, in order, without a line end in any.
         std::string values;
         // The second break falls directly after `ST*850*`, so 0001 is the value that would carry
         // a line end in front. Joining all tags and values into one string checks that none has a
         // stray byte and that none is missing.
         for (CEDISeg* s = env.GetFirstGroup()->GetFirstTransaction()->GetFirstSegment(); s; s = s->GetNext()) {
           values += s->GetTag();
           for (int i = 0; i < s->GetElementCount(); ++i) {
             values += '|';
             values += s->GetElement(i);
           }
           values += ";";
         }
         // The doubled bar in BEG is its empty fourth element; leaving it out would move the date
         // one place forward.
         EXPECT_EQ(values, "ST|850|0001;BEG|00|SA|PO1||20231114;PO1|1|2|EA|9.5;SE|4|0001;");
         // The group's own header values must come through the wrapped text as well.
         EXPECT_EQ(env.GetFirstGroup()->GetProperty("control"), "1");
       }},
      {"CR LF wrapped at 104 columns, the break right before ISA16",
       Wrapped(Isa() + kGroup1 + "IEA*1*000000001~", 104, "\r\n"), nullptr, kParsed, {"E4 Embedded NEWLINE in the ISA."},
       "850(ST BEG PO1 SE)", [](CEDIEnv& env) { EXPECT_EQ(env.Delimiters().component, ':'); }},
      {"TA1 of four elements is dropped", Isa() + "TA1*7*231114*1200*A~" + kGroup1 + "IEA*1*1~", nullptr, kParsed, {},
       "-", [](CEDIEnv& env) { EXPECT_EQ(env.GetInterchangeAckCount(), 0); }},
      {"UNZ inside X12 stops the parse", Isa() + kGroup1 + "UNZ*1*1~IEA*1*1~", nullptr, kDamaged,
       {"E302 An UN/EDIFACT UNZ segment was found inside the ANSI X12 interchange."}, "-", nullptr},
      // What was read stays in the interchange, with the missing trailers as findings.
      {"file ends before IEA", Isa() + kGroup1, nullptr, kDamaged, {"E23 The envelope is not complete; missing a trailer."},
       "850(ST BEG PO1 SE)", nullptr},
      {"ISA shorter than its fixed size", Isa().substr(0, 60), nullptr, kDamaged, {"E4 Not enough data for an ISA"}, "",
       nullptr},
      {"unknown start", "XYZ*1~", nullptr, kNotRead, {}, "", nullptr},
      {"fewer than three bytes", "IS", nullptr, kNotRead, {}, "", nullptr},
      {"nested groups: one message, both kept",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~GS*PO*S*R*20231114*1200*2*X*004010~ST*850*0001~SE*2*0001~"
               "GE*1*2~IEA*2*1~",
       nullptr, kParsed, {"E302 Nested functional groups"}, " | 850(ST SE)", nullptr},
      {"new group while a transaction is open",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~BEG*00~GE*1*1~GS*PO*S*R*20231114*1200*2*X*004010~"
               "REF*1~SE*4*0001~GE*0*2~IEA*2*1~",
       nullptr, kParsed,
       {"E302 Unclosed transaction but a new group is starting."}, "850(ST BEG REF SE) | ", nullptr},
      {"group and transaction trailers outside", Isa() + "SE*2*0001~GE*1*1~" + kGroup1 + "IEA*1*1~", nullptr, kParsed,
       {"E302 A SE segment was found without an active transaction or message.",
        "E302 A GE segment was found outside of an active group."},
       "850(ST BEG PO1 SE)", nullptr},
      {"transaction outside any group is kept in a hidden group",
       Isa() + "ST*850*0005~BEG*00~SE*3*0005~" + kGroup1 + "ST*850*0006~SE*2*0006~IEA*1*1~", nullptr, kParsed,
       {"E302 A ST segment was found outside of a functional group; its transaction is kept in a hidden group."},
       "~850(ST BEG SE) | 850(ST BEG PO1 SE) | ~850(ST SE)",
       [](CEDIEnv& env) { EXPECT_EQ(env.GetGroupCount(), 3); }},
      {"segment running on for 270 bytes",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~ABCDEFGH" + std::string(300, 'x'), nullptr, kDamaged,
       {"E21 The envelope is not complete; missing a trailer.", "G103 The group is not complete; missing a trailer.",
        "T202 The transaction is not complete; missing a trailer."},
       "850(ST)", [](CEDIEnv& env) { EXPECT_TRUE(env.IsTrailerMissing()); }},
      // A segment longer than the reader's own buffer is read whole and reported on itself; the
      // interchange is read on to its trailer and writes back as it was read.
      {"segment over the reader's buffer",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~NTE*" + std::string(10000, 'x') +
           "~PO1*1~SE*4*0001~GE*1*1~IEA*1*1~",
       nullptr, kParsed, {"S302 Segment too long; could be an abormally terminated interchange followed by another. "},
       "850(ST NTE PO1 SE)",
       [](CEDIEnv& env) {
         // The segment after ST is the NTE, because the over-long segment keeps its place in the
         // transaction.
         const CEDISeg* nte = env.GetFirstGroup()->GetFirstTransaction()->GetFirstSegment()->GetNext();
         EXPECT_EQ(nte->GetElement(0), std::string(10000, 'x'));
         // The over-long segment raises this flag even though its element holds all 10000
         // characters. The neighbouring case with 9990 characters expects it down and no message,
         // which puts the limit between the two lengths.
         EXPECT_TRUE(env.DroppedBytes());
       }},
      {"segment just within the reader's buffer",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~NTE*" + std::string(9990, 'x') +
           "~PO1*1~SE*4*0001~GE*1*1~IEA*1*1~",
       nullptr, kParsed, {}, "850(ST NTE PO1 SE)", [](CEDIEnv& env) { EXPECT_FALSE(env.DroppedBytes()); }},
      {"segment over the reader's buffer cut by the end of the data",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~PO1*1~NTE*" + std::string(12000, 'x'), nullptr,
       kDamaged,
       {"E23 The envelope is not complete; missing a trailer.", "G103 The group is not complete; missing a trailer.",
        "T202 The transaction is not complete; missing a trailer."},
       "850(ST PO1)", nullptr},
  });
}

// The byte after the ISA's terminator decides how line ends are treated in the rest of the data.
// The cases vary that byte, and the last two also leave the line end out after some segments,
// which must neither lose a byte nor give a message.
TEST_F(EnvParseTest, X12LineEnds) {
  RunCases({
      {"CR LF after a CR terminator makes LF the terminator",
       [] {
         // The CR stands at the terminator's fixed place in the ISA and the LF follows it, so the
         // data looks CR-terminated until the next byte is seen.
         std::string s = Isa("000000001", '\r') + "\n";
         for (const char* seg : {"GS*PO*S*R*20231114*1200*1*X*004010", "ST*850*0001", "BEG*00*SA", "SE*3*0001",
                                 "GE*1*1", "IEA*1*1"})
           s += std::string(seg) + "\r\n";
         return s;
       }(),
       nullptr, kParsed, {}, "850(ST BEG SE)",
       [](CEDIEnv& env) {
         // With LF as the terminator, the CR in front of it belongs to the line end and must not
         // become part of a value.
         EXPECT_EQ(env.Delimiters().terminator, '\n');
         CEDISeg* beg = env.GetFirstGroup()->GetFirstTransaction()->GetFirstSegment()->GetNext();
         // SA is the last value before the line end, so it would read `SA\r` if the CR were kept.
         EXPECT_EQ(beg->GetElement(1), "SA");
       }},
      {"CR-only line ends",
       Isa("000000001", '\r') + "GS*PO*S*R*20231114*1200*1*X*004010\rST*850*0001\rBEG*00\rSE*3*0001\rGE*1*1\rIEA*1*1\r",
       nullptr, kParsed, {}, "850(ST BEG SE)", [](CEDIEnv& env) { EXPECT_EQ(env.Delimiters().terminator, '\r'); }},
      {"'~' followed by LF makes LF the trailing byte",
       Isa() + "\nGS*PO*S*R*20231114*1200*1*X*004010~\nST*850*0001~\nBEG*00~\nSE*3*0001~\nGE*1*1~\nIEA*1*1~\n",
       nullptr, kParsed, {}, "850(ST BEG SE)",
       [](CEDIEnv& env) {
         // The terminator stays '~', and the LF is only remembered as the byte that usually
         // follows it.
         EXPECT_EQ(env.Delimiters().trailing, '\n');
         EXPECT_EQ(env.Delimiters().terminator, '~');
       }},
      {"a segment without the usual line end loses no byte",
       Isa() + "\nGS*PO*S*R*20231114*1200*1*X*004010~\nST*850*0001~BEG*00~\nSE*3*0001~GE*1*1~\nIEA*1*1~", nullptr, kParsed,
       {}, "850(ST BEG SE)", nullptr},
      {"line-wrapped file: segments broken across lines at the terminator",
       Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~\r\nBEG*00~SE*3*0001~\r\nGE*1*1~IEA*1*1~\r\n", nullptr,
       kParsed, {}, "850(ST BEG SE)", nullptr},
  });
}

// The older BG envelope has no fixed widths, and its lines here end with LF. Its trailer also has
// the order reversed: `EG*42*1` gives the control number first and the count second, where IEA
// gives the count first.
TEST_F(EnvParseTest, BGEnvelope) {
  RunCases({
      {"BG ... EG",
       "BG*AUTH*SEC*SENDER*RECEIVER*231114*1200*42\nGS*PO*S*R*20231114*1200*1*X*004010\nST*850*0001\nSE*2*0001\n"
       "GE*1*1\nEG*42*1\n",
       nullptr, kParsed, {}, "850(ST SE)",
       [](CEDIEnv& env) {
         EXPECT_EQ(env.GetProperty("envelope"), "BG");
         // The header's 42 is padded to nine digits, while the trailer's is kept as written. The
         // case expects no message, so the two forms have to compare as equal.
         EXPECT_EQ(env.GetProperty("control"), "000000042");
         EXPECT_EQ(env.GetProperty("trailer-control"), "42");
         EXPECT_EQ(env.GetProperty("trailer-count"), "1");
       }},
  });
}

// An interchange header with the usual EDIFACT separators, so it can be read without a UNA in
// front. Its control reference REF1 is what UNZ02 has to repeat.
const char kUnb[] = "UNB+UNOA:3+SENDER:ZZ+RECEIVER:ZZ+231114:1200+REF1'";

// UNZ01 is accepted or refused by what the interchange holds: without a UNG it has to be the
// number of messages, so 2 passes and 1 is reported as `1 reported vs 2 real`; with a UNG it is
// the number of groups, and 1 is right for the same two messages.
TEST_F(EnvParseTest, EdifactInterchanges) {
  // Two messages of different length, three and four segments with UNH and UNT included, so that
  // their trailer counts cannot be mixed up unnoticed.
  const std::string messages =
      "UNH+1+ORDERS:D:96A:UN'BGM+220+PO1'UNT+3+1'"
      "UNH+2+ORDERS:D:96A:UN'BGM+220+PO2'DTM+137:20231114:102'UNT+4+2'";
  RunCases({
      {"no UNG: one hidden group holds every message, UNZ01 counts messages",
       std::string(kUnb) + messages + "UNZ+2+REF1'", nullptr, kParsed, {},
       "~ORDERS(UNH BGM UNT) ORDERS(UNH BGM DTM UNT)",
       [](CEDIEnv& env) {
         EXPECT_EQ(env.GetStandard(), EDIStandard::EDIFACT);
         EXPECT_EQ(env.GetProperty("envelope"), "UNB");
         // Asserted because the following lines use the first group without testing it for null.
         ASSERT_EQ(env.GetGroupCount(), 1);
         CEDIGrp* g = env.GetFirstGroup();
         // The group exists only to hold the messages, since the data has no UNG, and its visible
         // property says so.
         EXPECT_EQ(g->GetProperty("visible"), "false");
         // With no UNG to read, the type, version and release must agree with what the messages
         // carry in `ORDERS:D:96A`.
         EXPECT_EQ(g->GetProperty("group"), "ORDERS");
         EXPECT_EQ(g->GetProperty("version"), "D");
         EXPECT_EQ(g->GetProperty("release"), "96A");
         EXPECT_EQ(g->GetProperty("control"), "1");
       }},
      {"no UNG, UNZ01 counts groups", std::string(kUnb) + messages + "UNZ+1+REF1'", nullptr, kParsed,
       {"E21 The contained object count in interchange trailer is wrong. 1 reported vs 2 real"}, "-", nullptr},
      {"UNA, then UNB on the next line, with UNG",
       "UNA:+.? '\r\n" + std::string(kUnb) + "UNG+ORDERS+S+R+231114:1200+5+UN+D:96A'" + messages +
           "UNE+2+5'UNZ+1+REF1'",
       nullptr, kParsed, {}, "ORDERS(UNH BGM UNT) ORDERS(UNH BGM DTM UNT)",
       [](CEDIEnv& env) {
         // That a UNA was present is remembered separately, as the envelope property still names
         // the UNB.
         EXPECT_TRUE(env.HadUNA());
         EXPECT_EQ(env.GetProperty("envelope"), "UNB");
         EXPECT_EQ(env.GetFirstGroup()->GetProperty("trailer-count"), "2");
       }},
      {"release character before the terminator", std::string(kUnb) + "UNH+1+ORDERS:D:96A:UN'FTX+AAI+++IT?'S'UNT+3+1'UNZ+1+REF1'",
       nullptr, kParsed, {}, "~ORDERS(UNH FTX UNT)",
       [](CEDIEnv& env) {
         // The segment after UNH is the FTX with the released quote.
         CEDISeg* ftx = env.GetFirstGroup()->GetFirstTransaction()->GetFirstSegment()->GetNext();
         // In `IT?'S` the '?' takes away the quote's meaning as terminator and is itself left out
         // of the value. The index is 3 because the two empty elements after AAI count too.
         EXPECT_EQ(ftx->GetElement(3), "IT'S");
       }},
      {"IEA inside EDIFACT stops the parse", std::string(kUnb) + messages + "IEA+1+1'", nullptr, kDamaged,
       {"E302 An ANSI X12 IEA segment was found inside the EDIFACT interchange."}, "-", nullptr},
      {"UNA followed by something else", "UNA:+.? 'UNH+1'", nullptr, kNotRead, {}, "", nullptr},
      {"tab-indented segments read as segments",
       std::string(kUnb) + "UNH+1+ORDERS:D:96A:UN'\n\tBGM+220+1'\n\t\tDTM+137:20231114:102'\nUNT+4+1'UNZ+1+REF1'",
       nullptr, kParsed, {}, "~ORDERS(UNH BGM DTM UNT)", nullptr},
      {"stray segment between messages", std::string(kUnb) + "UNH+1+ORDERS:D:96A:UN'UNT+2+1'FOO+1'UNZ+1+REF1'",
       nullptr, kParsed, {"E302 A FOO segment was found outside of a transaction."}, "-", nullptr},
  });
}

// A transaction trailer's count is read as a number the way strtoll reads it (blanks and a sign
// before the digits, anything after them left, leading zeros, more digits than a long long's
// eighteen); its control number is compared with the header's as text.
TEST_F(EnvParseTest, TransactionTrailerCountsAndControls) {
  // Puts the given trailer behind ST and BEG. The real number of segments is therefore 3 and the
  // control number to match is 0001.
  auto x12 = [](const char* trailer) {
    return Isa() + "GS*PO*S*R*20231114*1200*1*X*004010~ST*850*0001~BEG*00~" + trailer + "GE*1*1~IEA*1*1~";
  };
  // The same for EDIFACT: UNH, BGM and the trailer make 3 segments, and the control number to
  // match is 17, which has no leading zeros.
  auto edifact = [](const char* trailer) {
    return std::string(kUnb) + "UNH+17+ORDERS:D:96A:UN'BGM+220'" + trailer + "UNZ+1+REF1'";
  };
  const char* const wrong3 = "T204 The trailer reports %s segments but there are really 3.";
  // Fills the number as the message prints it, which is not always as the trailer wrote it: an
  // empty count is passed as `0`, and eighteen digits ending in 4 as `4`.
  auto countWrong = [&](const char* reported) {
    std::string text = wrong3;
    // Replaces the two characters of the placeholder, so `4` gives `T204 The trailer reports 4
    // segments but there are really 3.`
    return text.replace(text.find("%s"), 2, reported);
  };
  // Count and control number follow different rules: `003` is a right count for three segments,
  // but control `1` does not match `0001`. Where both are wrong, the count's message comes first.
  RunCases({
      {"count with leading zeros", x12("SE*003*0001~"), nullptr, kParsed, {}, "850(ST BEG SE)", nullptr},
      {"count after a sign", x12("SE*+3*0001~"), nullptr, kParsed, {}, "850(ST BEG SE)", nullptr},
      {"count after a blank", x12("SE* 3*0001~"), nullptr, kParsed, {}, "850(ST BEG SE)", nullptr},
      {"count before letters", x12("SE*3X*0001~"), nullptr, kParsed, {}, "850(ST BEG SE)", nullptr},
      {"count of nineteen digits",
       x12("SE*0000000000000000003*0001~"),
       nullptr,
       kParsed,
       {},
       "850(ST BEG SE)",
       nullptr},
      {"count of eighteen digits",
       x12("SE*000000000000000004*0001~"),
       nullptr,
       kParsed,
       {countWrong("4")},
       "850(ST BEG SE)",
       nullptr},
      {"negative count", x12("SE*-3*0001~"), nullptr, kParsed, {countWrong("-3")}, "850(ST BEG SE)", nullptr},
      {"empty count", x12("SE**0001~"), nullptr, kParsed, {countWrong("0")}, "850(ST BEG SE)", nullptr},
      {"control without its leading zeros",
       x12("SE*3*1~"),
       nullptr,
       kParsed,
       {"T203 The transaction controls don't match: 1 vs 0001."},
       "850(ST BEG SE)",
       nullptr},
      {"no control",
       x12("SE*3~"),
       nullptr,
       kParsed,
       {"T203 The transaction controls don't match:  vs 0001."},
       "850(ST BEG SE)",
       [](CEDIEnv& env) {
         CEDITxn* txn = env.GetFirstGroup()->GetFirstTransaction();
         // A trailer without the element gives an empty property, and the mismatch message then
         // shows nothing before `vs`.
         EXPECT_EQ(txn->GetProperty(EDIKey::kTrailerControl), "");
         EXPECT_EQ(txn->GetProperty(EDIKey::kTrailerCount), "3");
         // The header's control number is a property of its own, so reading a trailer does not
         // overwrite it.
         EXPECT_EQ(txn->GetProperty(EDIKey::kControl), "0001");
       }},
      {"count and control both wrong",
       edifact("UNT+4+18'"),
       nullptr,
       kParsed,
       {countWrong("4"), "T203 The transaction controls don't match: 18 vs 17."},
       "~ORDERS(UNH BGM UNT)",
       [](CEDIEnv& env) {
         CEDITxn* txn = env.GetFirstGroup()->GetFirstTransaction();
         // Wrong trailer values are reported but kept as they were read, and are not replaced by
         // the right ones.
         EXPECT_EQ(txn->GetProperty(EDIKey::kTrailerControl), "18");
         EXPECT_EQ(txn->GetProperty(EDIKey::kTrailerCount), "4");
         // This is the number the trailer claims, 4, and not the three segments the transaction
         // really has.
         EXPECT_EQ(txn->GetTrailerSegmentCount(), 4);
       }},
      {"count and control with components",
       x12("SE*3:1*00:01~"),
       nullptr,
       kParsed,
       {"T203 The transaction controls don't match: 00:01 vs 0001."},
       "850(ST BEG SE)",
       nullptr},
      {"a third element", x12("SE*3*0001*X~"), nullptr, kParsed, {}, "850(ST BEG SE)", nullptr},
      {"released separator in the control",
       edifact("UNT+3+1?+7'"),
       nullptr,
       kParsed,
       {"T203 The transaction controls don't match: 1+7 vs 17."},
       "~ORDERS(UNH BGM UNT)",
       nullptr},
      {"count and control right",
       edifact("UNT+3+17'"),
       nullptr,
       kParsed,
       {},
       "~ORDERS(UNH BGM UNT)",
       [](CEDIEnv& env) {
         // The counterpart of the case with both values wrong: with a right trailer the same
         // properties are filled, so they do not depend on a mismatch.
         CEDITxn* txn = env.GetFirstGroup()->GetFirstTransaction();
         EXPECT_EQ(txn->GetProperty(EDIKey::kTrailerControl), "17");
         EXPECT_EQ(txn->GetTrailerSegmentCount(), 3);
       }},
  });
}

// A file of messages, from its header message to its trailer message, becomes one transaction. It
// takes its type from the message after the header, ORDERS behind ORDHDR; a file with nothing but
// its header message keeps the name ORDHDR.
TEST_F(EnvParseTest, TradacomsTransmissions) {
  // The tag is followed by '=' and not by the element separator, and the control reference REF1
  // stands only in this header.
  const std::string stx = "STX=ANA:1+SENDER:S NAME+RECEIVER:R NAME+231114:120000+REF1'";
  RunCases({
      {"ORDHDR and INVHDR files without BAT",
       stx +
           "MHD=1+ORDHDR:9'TYP=0430'MTR=3'"
           "MHD=2+ORDERS:9'ORD=1'MTR=3'"
           "MHD=3+ORDERS:9'ORD=2'MTR=3'"
           "MHD=4+ORDTLR:9'OFT=2'MTR=3'"
           "MHD=5+INVHDR:9'TYP=0700'MTR=3'"
           "MHD=6+INVOIC:9'INV=1'MTR=3'"
           "END=6'",
       nullptr, kParsed, {},
       "~ORDERS(MHD TYP MTR MHD ORD MTR MHD ORD MTR MHD OFT MTR) INVOIC(MHD TYP MTR MHD INV MTR)",
       [](CEDIEnv& env) {
         EXPECT_EQ(env.GetStandard(), EDIStandard::TRADACOMS);
         // Without a BAT both files go into one hidden group, and the next check needs that group
         // to exist.
         ASSERT_EQ(env.GetGroupCount(), 1);
         // Each transaction stands once in the list and counts once.
         EXPECT_EQ(env.GetFirstGroup()->GetTransactionCount(), 2);
         // `END=6` carries a count and no control number, yet the property reads REF1, the
         // reference of the STX.
         EXPECT_EQ(env.GetProperty("trailer-control"), "REF1");
       }},
      {"END01 counts MTR segments", stx + "MHD=1+ORDHDR:9'MTR=2'MHD=2+ORDERS:9'MTR=2'END=5'", nullptr, kParsed,
       {"E21 The contained object count in interchange trailer is wrong. 5 reported vs 2 real"}, "-", nullptr},
      {"batches", stx + "BAT=1'MHD=1+ORDHDR:9'MTR=2'MHD=2+ORDERS:9'MTR=2'EOB=2'BAT=2'MHD=3+INVHDR:9'MTR=2'EOB=1'END=3'",
       nullptr, kParsed, {"E21 The contained object count in interchange trailer is wrong. 3 reported vs 2 real"},
       "ORDERS(MHD MTR MHD MTR) | INVHDR(MHD MTR)", nullptr},
      {"messages after EOB start a new file", stx + "BAT=1'MHD=1+ORDHDR:9'MTR=2'EOB=1'MHD=2+ORDERS:9'MTR=2'END=2'",
       nullptr, kParsed, {}, "ORDHDR(MHD MTR) | ~ORDERS(MHD MTR)", nullptr},
  });
}

// The type field has only two parts, `ADT^A01`, and the cases expect the transaction type ADT_A01
// made from them. The segment ends with CR, so a text built from it can simply be put together.
const char kMsh1[] = "MSH|^~\\&|APP|FAC|RAPP|RFAC|202311141200||ADT^A01|MSG1|P|2.5\r";
// The trigger is A04 but the third part names the structure ADT_A01. The expected type follows the
// structure, so this message is listed as ADT_A01 and not as ADT_A04.
const char kMsh2[] = "MSH|^~\\&|APP|FAC|RAPP|RFAC|202311141200||ADT^A04^ADT_A01|MSG2|P|2.5\r";
// A different type from the other two, so that one group holding mixed message types is covered as
// well.
const char kMsh3[] = "MSH|^~\\&|APP|FAC|RAPP|RFAC|202311141200||ORU^R01|MSG3|P|2.5\r";

// The text with every CR made LF.
std::string Lf(std::string text) {
  // Works on its own copy of the text and swaps byte for byte, so the length stays the same; a CR
  // LF pair would turn into two LFs.
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

TEST_F(EnvParseTest, HL7Files) {
  // The first three bytes are cut off because the case passes `MSH` as the tag already consumed;
  // leaving them in would present the tag twice.
  const std::string bare = std::string(kMsh1).substr(3) + "PID|1||123\r" + kMsh2 + "EVN|A04\r" + kMsh3;
  // BTS claims 4 messages where three follow. The case using this text expects no message about
  // it, because its interchange has no visible value set.
  const std::string batch = Lf("FHS|^~\\&|APP|FAC\nBHS|^~\\&|APP|FAC|RAPP|RFAC|202311141200\n" +
                               std::string(kMsh1) + "PID|1\n" + kMsh2 + kMsh3 + "BTS|4|COMMENT\nFTS|1\n");
  RunCases({
      {"bare messages end with the file", bare, "MSH", kParsed, {}, "~ADT_A01(MSH PID) ADT_A01(MSH EVN) ORU_R01(MSH)",
       [](CEDIEnv& env) {
         EXPECT_EQ(env.GetStandard(), EDIStandard::HL7);
         // The data has no FHS at all, so the envelope is one the parser supplies, and it is
         // marked as not visible.
         EXPECT_EQ(env.GetProperty("envelope"), "FHS");
         EXPECT_EQ(env.GetProperty("visible"), "false");
         EXPECT_EQ(env.Delimiters().terminator, '\r');
         CEDIGrp* g = env.GetFirstGroup();
         // The group's version is the one given in the MSH segments, as there is no batch header
         // to take it from.
         EXPECT_EQ(g->GetProperty("version"), "2.5");
         CEDITxn* t = g->GetFirstTransaction();
         EXPECT_EQ(t->GetProperty("control"), "MSG1");
         // Indexes in an MSH run one higher than elsewhere: the encoding characters are at 1 and
         // the sending application at 2. That agrees with HL7, where the first field of MSH is the
         // field separator itself.
         EXPECT_EQ(t->GetFirstSegment()->GetElement(2), "APP");
         EXPECT_EQ(t->GetFirstSegment()->GetElement(1), "^~\\&");
       }},
      {"bare messages with LF line ends", Lf(std::string(kMsh1).substr(3) + "PID|1\r\n" + kMsh3 + "\n"), "MSH", kParsed, {}, "~ADT_A01(MSH PID) ORU_R01(MSH)", nullptr},
      {"batch file read into an interchange without a visible value", batch, nullptr, kParsed, {},
       "ADT_A01(MSH PID) ADT_A01(MSH) ORU_R01(MSH)",
       [](CEDIEnv& env) {
         EXPECT_EQ(env.GetProperty("envelope"), "FHS");
         // The number is the one claimed by BTS and not the three messages that were read.
         EXPECT_EQ(env.GetProperty("message-count"), "4");
         CEDIGrp* g = env.GetFirstGroup();
         // The second BTS field is kept on the group, beside the count that went to the
         // interchange.
         EXPECT_EQ(g->GetProperty("trailer-comment"), "COMMENT");
         EXPECT_EQ(g->GetProperty("sender-app"), "APP");
       }},
      {"file header without a batch keeps its messages",
       Lf("FHS|^~\\&|APP|FAC\n" + std::string(kMsh1) + "PID|1\n" + kMsh3 + "FTS|2\n"), nullptr, kParsed, {},
       "~ADT_A01(MSH PID) ORU_R01(MSH)", nullptr},
  });
}

TEST_F(EnvParseTest, HL7MessageCountCheckOnlyForVisibleInterchange) {
  // Three messages under a trailer that claims 4, so the count check has something to report
  // whenever it runs.
  const std::string batch =
      Lf("FHS|^~\\&|APP|FAC\nBHS|^~\\&|APP|FAC\n" + std::string(kMsh1) + kMsh2 + kMsh3 + "BTS|4\nFTS|1\n");
  // Both runs read the same bytes; only the property differs.
  for (const char* visible : {"true", "false"}) {
    SCOPED_TRACE(visible);
    CEDIEnv env;
    // Must be set before the parse, as the count check happens while the trailer is being read.
    env.SetProperty("visible", visible);
    EXPECT_EQ(ParseText(env, batch, nullptr), kParsed);
    std::vector<std::string> expected;
    // For the hidden interchange the expected list stays empty, although the counts differ in just
    // the same way.
    if (std::string(visible) == "true")
      expected.push_back("E21 The contained object count in interchange trailer is wrong. 4 reported vs 3 real");
    EXPECT_EQ(AllMessages(env), expected);
  }
}

// Reads single tags without a surrounding interchange. On success the stream has moved past the
// tag and the byte that ended it, so a second call goes on from there.
TEST_F(EnvParseTest, ReadSegmentTag) {
  struct TagCase {
    const char* input;
    int result;
    // Checked on failure too, where it holds the characters gathered so far: `ABCDEF*` leaves
    // ABCDE and `AB` at the end of the data leaves AB.
    const char* tag;
    // Either the element separator or the terminator, as `SE~` shows for a segment without
    // elements. It is compared only when the read succeeded.
    char separator;
    // What must have been copied to the second stream: the tag with the byte that ended it,
    // without the blanks and newlines skipped in front, and nothing when the read fails.
    const char* sink;
  };
  const TagCase cases[] = {
      {"ST*850", 1, "ST", '*', "ST*"},  {"  \n\nBEG*", 1, "BEG", '*', "BEG*"}, {"SE~", 1, "SE", '~', "SE~"},
      {"ABCDEF*", 0, "ABCDE", 0, ""},   {"AB", 0, "AB", 0, ""},               {"", 0, "", 0, ""},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.input);
    CEDIEnv env;
    // No header is read here, so the terminator has to be set by hand for `SE~` to end at the '~'.
    env.Delimiters().terminator = '~';
    CFileStream in;
    in.OpenMemory(c.input);
    // Declared before the stream that writes to it, so it is destroyed after it. It is compared
    // while the stream is still open, so the bytes have to arrive without a close.
    std::string sunk;
    CFileStream sink;
    sink.OpenMemoryOutput(sunk);
    // Room for the five characters a failed read can leave and the closing zero.
    char tag[8];
    char separator = 0;
    EXPECT_EQ(env.ReadSegmentTag(in, tag, separator, &sink), c.result);
    EXPECT_STREQ(tag, c.tag);
    if (c.result) {
      EXPECT_EQ(separator, c.separator);
    }
    EXPECT_EQ(sunk, c.sink);
  }
  // Newlines with no terminator are reported once per interchange.
  CEDIEnv env;
  // With no terminator known, a newline cannot be explained as part of one, and skipping it is
  // worth a message.
  env.Delimiters().terminator = 0;
  CFileStream in;
  // There are newlines before A and again before B, so both reads skip some, but only one message
  // may result.
  in.OpenMemory("\n\nA*\nB*");
  char tag[8];
  char separator;
  EXPECT_EQ(env.ReadSegmentTag(in, tag, separator), 1);
  EXPECT_EQ(env.ReadSegmentTag(in, tag, separator), 1);
  EXPECT_EQ(AllMessages(env), std::vector<std::string>{"E302 Skipping extraneous newlines in data."});
}

TEST_F(EnvParseTest, ParsesFromAFile) {
  // Line ends stand after the ISA, the groups and the IEA but not between the segments inside a
  // group, and this mixture must be read without a message.
  const std::string text = Isa() + "\n" + kGroup1 + "\n" + kGroup2 + "\nIEA*2*000000001~\n";
  tarn::test::ScratchDir dir("env-parse");
  const std::string path = dir / "env_parse_test.edi";
  // Binary mode keeps the bytes as they are, without any conversion of line ends.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  // Closed before the reading stream opens the path, so that all buffered bytes are in the file by
  // then.
  std::fclose(f);
  CFileStream in;
  ASSERT_TRUE(in.OpenRead(path));
  CEDIEnv env;
  EXPECT_EQ(env.Parse(in, nullptr), kParsed);
  EXPECT_EQ(AllMessages(env), std::vector<std::string>{});
  EXPECT_EQ(Shape(env), "850(ST BEG PO1 SE) | 810(ST BIG SE) 810(ST BIG SE)");
  std::remove(path.c_str());
}

TEST_F(EnvParseTest, CopySwappedHeaderExchangesParties) {
  CEDIEnv source;
  ASSERT_EQ(ParseText(source, Isa() + kGroup1 + "IEA*1*1~", nullptr), kParsed);
  // The parsed header has ZZ for both qualifiers, so a swap would not show. Four values that
  // differ from each other make every wrong assignment visible.
  source.SetProperty("sender-qual", "ZZ");
  source.SetProperty("sender-id", "ABC");
  source.SetProperty("receiver-qual", "01");
  source.SetProperty("receiver-id", "XYZ");
  CEDIEnv reply;
  source.CopySwappedHeader(reply);
  EXPECT_EQ(reply.GetProperty("sender-qual"), "01");
  EXPECT_EQ(reply.GetProperty("sender-id"), "XYZ");
  EXPECT_EQ(reply.GetProperty("receiver-qual"), "ZZ");
  EXPECT_EQ(reply.GetProperty("receiver-id"), "ABC");
  // Everything that does not name a party goes over unchanged, the control number included, so a
  // reply that needs its own number has to set it afterwards.
  for (const char* key : {"auth-qual", "auth-id", "security-qual", "security-id", "date", "time", "standard",
                          "version", "control", "ack", "test"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(reply.GetProperty(key), source.GetProperty(key));
  }
  // An EDIFACT reply takes the UNB keys, return addresses exchanged too.
  CEDIEnv unb;
  unb.SetProperty("sender-return", "S-RET");
  unb.SetProperty("app-ref", "APP");
  CEDIEnv edifactReply;
  // Set before the copy, because the keys copied depend on the standard of the reply; nothing is
  // set on the source's side.
  edifactReply.SetStandard(EDIStandard::EDIFACT);
  unb.CopySwappedHeader(edifactReply);
  EXPECT_EQ(edifactReply.GetProperty("receiver-return"), "S-RET");
  // The source had no return address for its receiver, so the exchanged key reads as empty.
  EXPECT_EQ(edifactReply.GetProperty("sender-return"), "");
  EXPECT_EQ(edifactReply.GetProperty("app-ref"), "APP");
}

TEST_F(EnvParseTest, CopyFromIsDeepAndLeavesTA1Records) {
  CEDIEnv source;
  ASSERT_EQ(ParseText(source, Isa() + "TA1*000000007*231114*1200*A*000~ISB*1~" + kGroup1 + kGroup2 + "IEA*2*1~", nullptr), kParsed);
  ASSERT_EQ(source.GetInterchangeAckCount(), 1);
  CEDIEnv copy;
  // The copy returns its own address.
  EXPECT_EQ(copy.CopyFrom(source), &copy);
  EXPECT_EQ(copy.GetInterchangeAckCount(), 0);
  EXPECT_EQ(copy.GetServiceSegmentCount(), 0);  // interchange records stay with the original
  EXPECT_EQ(Shape(copy), Shape(source));
  EXPECT_EQ(copy.GetGroupCount(), 2);
  EXPECT_EQ(copy.GetProperty("control"), "000000001");
  EXPECT_EQ(copy.Delimiters().terminator, '~');
  // The copied delimiters must refer to the copy's own segment pool. Were the source's pointer
  // simply carried over, the copy would depend on the source staying alive.
  EXPECT_EQ(copy.Delimiters().segPool, &copy.SegmentPool());
  CEDIGrp* g = copy.GetFirstGroup();
  // The links upward have to lead into the copy and not back to the source.
  EXPECT_EQ(g->GetParent(), &copy);
  EXPECT_EQ(g->GetDelimiters(), &copy.Delimiters());
  // Different addresses show that the transactions were copied and are not shared.
  EXPECT_NE(g->GetFirstTransaction(), source.GetFirstGroup()->GetFirstTransaction());
  EXPECT_EQ(copy.GetSegmentCount(), source.GetSegmentCount());
  // The sum is 2 for ISA and IEA, two groups with GS and GE each, and transactions of 4, 3 and 3
  // segments, 16 in all. The source gives the same number, so its TA1 and ISB are not counted.
  EXPECT_EQ(copy.GetSegmentCount(), 2 + 2 * 2 + 4 + 3 + 3);

  // A raw body goes with the copy and stays a raw body.
  CEDIEnv raw;
  // The flag and the body are set separately, and both have to arrive in the copy.
  raw.SetRawBodyFlag(true);
  raw.SetRawBody("LINE 1\nLINE 2\n");
  CEDIEnv rawCopy;
  rawCopy.CopyFrom(raw);
  EXPECT_TRUE(rawCopy.HasRawBody());
  EXPECT_EQ(rawCopy.GetRawBody(), "LINE 1\nLINE 2\n");
}

TEST_F(EnvParseTest, InsertBeforeAndAfterInAFile) {
  // Walks the list forward, so the string shows the order as well as any entry lost or linked
  // twice.
  auto names = [](const CEDIFile& file) {
    std::string out;
    for (CEDIEnv* e = file.GetFirstEnvelope(); e; e = e->GetNext()) out += e->GetProperty("control") + " ";
    return out;
  };
  auto make = [](const char* control) {
    auto env = std::make_unique<CEDIEnv>();
    env->SetProperty("control", control);
    return env;
  };
  CEDIFile file;
  file.AddEnvelope(make("B"));
  // A plain pointer to an entry the file owns; it stays usable while others are inserted around
  // it.
  CEDIEnv* b = file.GetFirstEnvelope();
  auto a = make("A");
  // Inserting before the first entry has to move the head of the list, and the insertion after A
  // further down relies on that.
  EXPECT_EQ(b->InsertBefore(a), 1);
  // The insert takes the interchange out of the caller's pointer, so ownership has passed to the
  // file.
  EXPECT_EQ(a, nullptr);
  auto c = make("C");
  // B was the last entry, so this has to move the end of the list too, which the GetLastEnvelope
  // checks confirm.
  EXPECT_EQ(b->InsertAfter(c), 1);
  auto a2 = make("A2");
  // Goes between A and B, so neither end of the list changes.
  EXPECT_EQ(file.GetFirstEnvelope()->InsertAfter(a2), 1);
  auto b0 = make("B0");
  EXPECT_EQ(b->InsertBefore(b0), 1);
  // The steps give B, then A B, then A B C, then A A2 B C, and at last A A2 B0 B C.
  EXPECT_EQ(names(file), "A A2 B0 B C ");
  EXPECT_EQ(file.GetEnvelopeCount(), 5);
  EXPECT_EQ(file.GetLastEnvelope()->GetProperty("control"), "C");
  EXPECT_EQ(file.GetLastEnvelope()->GetParent(), &file);

  // Outside a file nothing happens and the other interchange stays with the caller.
  CEDIEnv loose;
  auto d = make("D");
  EXPECT_EQ(loose.InsertAfter(d), 0);
  EXPECT_EQ(loose.InsertBefore(d), 0);
  // A refused insert must leave the pointer filled, or the interchange would be lost to the
  // caller.
  ASSERT_NE(d, nullptr);
}

TEST_F(EnvParseTest, ValidateSkipsAcknowledgementGroups) {
  CEDIEnv env;
  // The acknowledgement group stands first, so skipping it has to leave the ordinary group behind
  // it to be visited.
  const std::string fa = "GS*FA*S*R*20231114*1200*9*X*004010~ST*997*0001~AK1*PO*1~SE*3*0001~GE*1*9~";
  ASSERT_EQ(ParseText(env, Isa() + fa + kGroup1 + "IEA*2*1~", nullptr), kParsed);
  CEDIRecordingValidateContext sink;
  EXPECT_EQ(ValidateInterchange(env, sink), 1);
  std::string calls;
  for (const auto& e : sink.Events()) {
    // One letter for the kind of call and one for the level make the whole sequence readable as a
    // single string.
    calls += e.call == CEDIRecordingValidateContext::Call::Begin ? "B" : e.call == CEDIRecordingValidateContext::Call::End ? "E" : "R";
    calls += e.kind;
    calls += ' ';
  }
  // The interchange opens and closes around just one pair of group calls, although two groups were
  // read.
  EXPECT_EQ(calls, "BE BG EG EE ");
  // The skipped group still counts, so the ordinal is the position in the interchange and not
  // among the validated groups.
  EXPECT_EQ(sink.groupOrdinal, 2);
  // The context must not keep pointing to the interchange once validation is over.
  EXPECT_EQ(sink.currentInterchange, nullptr);
  EXPECT_EQ(sink.reply999, 0);
}

TEST_F(EnvParseTest, FileBindsEveryInterchangeAndCopiesDeep) {
  // The first interchange's group asks for a version nobody has; the second's is found.
  std::string unknown = kGroup1;
  // The replacement is as long as the original, and only the version in the GS contains that text.
  unknown.replace(unknown.find("004010"), 6, "004020");
  const std::string text = Isa("000000001") + unknown + "IEA*1*000000001~" + Isa("000000002") + kGroup1 + kGroup2 +
                           "IEA*2*000000002~";
  CEDIFile file;
  CFileStream in;
  in.OpenMemory(text);
  ASSERT_EQ(file.Parse(in, -1), kParsed);
  ASSERT_EQ(file.GetEnvelopeCount(), 2);
  // Set on the file itself and not on an interchange, to show later that the copy takes the file's
  // own properties too.
  file.SetProperty("sender-id", "MAILBAG-SENDER");

  auto manager = TestDictionaryManager();
  CEDIDictionary* dict = manager->GetDictionary(EDIStandard::X12, "4010");
  ASSERT_NE(dict, nullptr);
  // The failing interchange is the first on purpose: if loading stopped at a failure, the groups
  // of the second would have no dictionary below.
  EXPECT_EQ(LoadFileDictionaries(manager.get(), file, 1), 0);  // one interchange failed...
  const CEDIEnv* second = file.GetLastEnvelope();
  const CEDIGrp* unknownGroup = file.GetFirstEnvelope()->GetFirstGroup();
  EXPECT_EQ(unknownGroup->GetDictionary(), nullptr);
  ASSERT_NE(unknownGroup->Messages().GetFirst(), nullptr);
  EXPECT_EQ(unknownGroup->Messages().GetFirst()->GetText(),
            "The version ANSI X12 '4020' is unsupported by this application.");
  // ...and every one was asked.
  for (const CEDIGrp* g = second->GetFirstGroup(); g; g = g->GetNext()) EXPECT_EQ(g->GetDictionary(), dict);
  EXPECT_NE(DefinitionOf(*second->GetFirstGroup()->GetFirstTransaction()), nullptr);

  CEDIFile copy;
  EXPECT_EQ(copy.CopyFrom(file), &copy);
  ASSERT_EQ(copy.GetEnvelopeCount(), 2);
  EXPECT_EQ(copy.GetProperty("sender-id"), "MAILBAG-SENDER");
  // Both files were asserted to hold two interchanges, so the joint walk cannot end early on one
  // side and pass over a missing entry.
  for (const CEDIEnv *a = file.GetFirstEnvelope(), *b = copy.GetFirstEnvelope(); a && b; a = a->GetNext(), b = b->GetNext()) {
    EXPECT_NE(a, b);
    EXPECT_EQ(b->GetParent(), &copy);
    EXPECT_EQ(Shape(*a), Shape(*b));
    EXPECT_EQ(a->GetProperty("control"), b->GetProperty("control"));
  }
  std::string written, copyWritten;
  CFileStream out1, out2;
  out1.OpenMemoryOutput(written);
  out2.OpenMemoryOutput(copyWritten);
  file.Write(out1);
  copy.Write(out2);
  EXPECT_EQ(copyWritten, written);
  // Comparing with the input as well as with the other output shows that the text is written back
  // byte for byte, and not just that both files write the same thing.
  EXPECT_EQ(copyWritten, text);
  // The copy lives on its own.
  file.DeleteEnvelopes();
  // Read after the original's interchanges are gone, so the copy cannot be borrowing any part of
  // them.
  EXPECT_EQ(Shape(*copy.GetLastEnvelope()), "850(ST BEG PO1 SE) | 810(ST BIG SE) 810(ST BIG SE)");
}

TEST_F(EnvParseTest, SmallAccessors) {
  CEDIEnv env;
  env.SetVersion("00501");
  EXPECT_EQ(env.GetProperty("version"), "00501");
  // An empty indicator falls on opposite sides: in X12 anything tested here but `P` means test
  // data, while in EDIFACT the empty value means live data and `1` means test.
  struct TestCase {
    int standard;
    const char* test;
    bool isTest;
  };
  const TestCase cases[] = {{EDIStandard::X12, "P", false}, {EDIStandard::X12, "T", true},
                            {EDIStandard::X12, "", true},   {EDIStandard::EDIFACT, "", false},
                            {EDIStandard::EDIFACT, "1", true}};
  for (const TestCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.standard) + c.test);
    CEDIEnv e;
    e.SetStandard(c.standard);
    e.SetProperty("test", c.test);
    EXPECT_EQ(e.IsTest(), c.isTest);
  }
  // Without groups no dictionary has to be looked up, so even a null manager gives success.
  EXPECT_EQ(LoadInterchangeDictionaries(nullptr, env, 0),
            1);  // no groups: nothing fails
}

}  // namespace

// An interchange made for a file's reader to read an ISA holds after the read what one made with
// the defaults holds, on every way out of the header: the header sets each default it skipped.
TEST(EnvParseIsa, ReadingAnIsaLeavesNoDefaultUnset) {
  // Compares two interchanges after the same read, one made with the defaults and one made for
  // reading an ISA. The inputs end the header in different ways: complete, with repeats, cut
  // short, misplaced, and with nothing behind it.
  std::string misplaced = Isa();
  misplaced[6] = '|';  // ISA01's separator out of place
  const std::string whole = Isa() + kGroup1 + "IEA*1*000000001~";
  std::string repeats = whole;
  // Nine characters replace nine, so the fields behind them stay at their fixed places.
  repeats.replace(repeats.find("*U*00401*"), 9, "*^*00402*");
  const std::pair<const char*, std::string> cases[] = {
      {"whole", whole},
      {"repeats on", repeats},
      {"header cut short", "ISA*00*    "},
      {"separators out of place", misplaced + kGroup1},
      {"header alone", Isa()},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    CEDIEnv defaults;
    CEDIEnv reading{CEDIEnv::ReadingISA{}};
    std::vector<std::vector<std::pair<std::string, std::string>>> listed;
    std::vector<EDIParseResult> results;
    // The order matters for the checks below: index 0 is the interchange with defaults and index 1
    // the one made for reading.
    for (CEDIEnv* env : {&defaults, &reading}) {
      env->SetProperty(EDIKey::kEnvelope, "");  // as the file's reader does
      // The tag is passed to Parse as already consumed, so its three bytes are taken off the data.
      const std::string afterTag = bytes.substr(3);
      CFileStream in;
      in.OpenMemory(afterTag);
      results.push_back(env->Parse(in, "ISA"));
      listed.emplace_back();
      // Flattened into plain pairs so that keys and values are compared together, in the order the
      // map gives them.
      for (const auto& [key, value] : env->GetPropertyMap()) listed.back().emplace_back(key, value);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(listed[0], listed[1]);
    // Two empty lists would be equal as well, so this keeps the comparison from passing with
    // nothing compared.
    EXPECT_FALSE(listed[1].empty());
    EXPECT_EQ(defaults.GetErrorCount(), reading.GetErrorCount());
    EXPECT_EQ(defaults.GetStandard(), reading.GetStandard());
    const CEDIDelimiters& a = *defaults.GetDelimiters();
    const CEDIDelimiters& b = *reading.GetDelimiters();
    // The strings are built from lists of characters, so a delimiter that is zero takes part in
    // the comparison and does not end the string.
    EXPECT_EQ(std::string({a.terminator, a.element, a.component, a.repetition, a.decimal, a.release}),
              std::string({b.terminator, b.element, b.component, b.repetition, b.decimal, b.release}));
    EXPECT_EQ(a.x12Repeats, b.x12Repeats);
  }
}
