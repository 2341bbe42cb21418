// One fault at a time, injected into a clean file (cut from scripts/gen-edi output, in faults/),
// validated against the shipped dictionaries: each fault gives exactly the findings it should,
// in the place it should (the segment's position, tag and loop), and nothing else. A clean base
// gives none. (The 837 base declares ':' as its component separator; the generator's '>' would
// make its composites plain values.)

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/tests/scratch.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/edi_validate_context.h"
#include "dictionary/tests/model_errors.h"
#include "dictionary/tests/shipped_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tarnix_test_dir.h"

namespace {

// Every report as "S<position> <tag> <loop> <kind> <code> <text>": the segment's position in its
// transaction, its tag and the last loop of the row it ends bound to (the row path without area
// and tag); a segment report at the end of the message (no current segment) as
// "S<position> end <kind> <code> <text>"; a report outside any segment as "<kind> <code> <text>".
class FindingSink : public CEDIValidateContext {
 public:
  void Report(char kind, int code, std::string_view text) override {
    m_found.push_back({kind, code, std::string(text), kind == 'S' || kind == 'L' ? currentSegment : nullptr,
                       segmentPosition});
  }
  void Begin(char) override {}
  void End(char) override {}

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Found& f : m_found) {
      std::string line;
      if (f.segment) line = "S" + std::to_string(f.position) + " " + f.segment->GetTag() + " " + LoopOf(*f.segment) + " ";
      // A segment finding without a segment: the end of the message (after its last segment).
      if (!f.segment && (f.kind == 'S' || f.kind == 'L')) line = "S" + std::to_string(f.position) + " end ";
      line += std::string(1, f.kind) + " " + std::to_string(f.code) + " " + f.text;
      lines.push_back(line);
    }
    return lines;
  }

 private:
  struct Found {
    char kind;
    int code;
    std::string text;
    const CEDISeg* segment;
    int position;
  };
  // "2300" of "B1.2000B.2300.CLM"; "-" at the top level or unbound.
  static std::string LoopOf(const CEDISeg& seg) {
    const std::string& key = seg.GetTableKey();
    const std::size_t last = key.rfind('.');
    if (last == std::string::npos) return "-";
    const std::size_t before = key.rfind('.', last - 1);
    if (before == std::string::npos) return "-";
    return key.substr(before + 1, last - before - 1);
  }
  std::vector<Found> m_found;
};

std::string ReadFixture(const std::string& name) {
  std::ifstream in(name.find('/') == std::string::npos ? std::string(TARNIX_TEST_DIR) + "/faults/" + name : name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One fault: `find` (its first occurrence) is replaced by `replace` in the base file.
struct Fault {
  std::string name;
  std::string find;
  std::string replace;
  std::vector<std::string> expected;
};

class FaultInjectionTest : public ShippedDictionariesTest {
 protected:
  void SetUp() override {
    ShippedDictionariesTest::SetUp();
    Manager().SetVerifyCodes(1);  // as the program does by default
  }

  // The findings of the base file with the fault applied, and how many messages the model holds.
  // The base file with the fault applied, parsed and bound as the program opens it.
  void Open(const std::string& base, const Fault& fault, CEDIFile& file) {
    std::string text = ReadFixture(base);
    EXPECT_FALSE(text.empty()) << base;
    if (!fault.find.empty()) {
      const std::size_t at = text.find(fault.find);
      EXPECT_NE(at, std::string::npos) << fault.find;
      if (at != std::string::npos) text.replace(at, fault.find.size(), fault.replace);
    }
    const std::string path = scratch_ / "fault.edi";
    std::ofstream(path, std::ios::binary) << text;
    file.ParseFile(path);
    LoadFileDictionaries(&Manager(), file, 0);
  }
  std::vector<std::string> Validate(const std::string& base, const Fault& fault, int* messages = nullptr) {
    CEDIFile file;
    Open(base, fault, file);
    FindingSink sink;
    for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) ValidateInterchange(*env, sink);
    if (messages) *messages = CountMessages(file);
    return sink.Lines();
  }

  // A base written for one test, in the scratch folder; Validate reads it by its full name.
  void WriteFixture(const std::string& name, const std::string& text) {
    m_written = scratch_ / name;
    std::ofstream(m_written, std::ios::binary) << text;
  }
  std::string Written() const { return m_written; }

  void RunTable(const std::string& base, const std::vector<Fault>& faults) {
    {
      SCOPED_TRACE(base + ": clean");
      EXPECT_EQ(Validate(base, Fault{"clean", "", "", {}}), std::vector<std::string>{});
    }
    for (const Fault& f : faults) {
      SCOPED_TRACE(base + ": " + f.name);
      int messages = 0;
      const std::vector<std::string> found = Validate(base, f, &messages);
      EXPECT_EQ(found, f.expected) << Joined(found);
      // Each finding stands once in the model too (the Errors pane's list).
      EXPECT_EQ(messages, static_cast<int>(f.expected.size()));
    }
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
  }

 private:
  static int CountMessages(const CEDIFile& file) {
    int n = 0;
    auto count = [&](const CEDIMessageList& list) {
      for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) n += m->IsFlagged() ? 0 : 1;
    };
    for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
      count(env->Messages());
      for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
        count(grp->Messages());
        for (const CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
          count(txn->Messages());
          for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) count(seg->Messages());
        }
      }
    }
    return n;
  }

  tarn::test::ScratchDir scratch_{"faults"};
  std::string m_written;
};

const std::string k61(61, 'D');

TEST_F(FaultInjectionTest, X12_837Professional) {
  RunTable("837p.edi",
           {
               {"NM103 of the subscriber 61 long", "NM1*IL*1*DOE*", "NM1*IL*1*" + k61 + "*", {"S13 NM1 2010BA L 405 " + k61}},
               {"NM108 of the subscriber 'QQ'", "****MI*1434", "****QQ*1434", {"S13 NM1 2010BA L 407 QQ"}},
               // 'Mutually defined' is a code of the standard's list, not of this usage's (II, MI).
               {"NM108 of the subscriber 'ZZ'", "****MI*1434", "****ZZ*1434", {"S13 NM1 2010BA L 407 ZZ"}},
               {"too many elements in N3", "N3*1 HEALTH WAY~", "N3*1 HEALTH WAY*B*C~", {"S8 N3 2010AA L 403 "}},
               {"SV102 not a number", "SV1*HC:99213*259.00*", "SV1*HC:99213*2X9.00*", {"S19 SV1 2400 L 406 2X9.00"}},
               {"SE01 wrong", "SE*33*0001~", "SE*34*0001~", {"T 204 "}},
               {"N4 before N3", "N3*1 HEALTH WAY~\nN4*CITY*NY*10001~", "N4*CITY*NY*10001~\nN3*1 HEALTH WAY~", {"S8 N4 - S 306 N4"}},
               {"N3 missing in 2010AA", "N3*1 HEALTH WAY~\n", "", {"T 204 ", "S8 N4 2010AA S 303 N3"}},
               {"CLM missing", "CLM*54500440*852.00***11:B:1*Y*A*Y*Y~\n", "", {"T 204 ", "S16 HI 2300 S 303 CLM"}},
               {"HL of the subscriber missing", "HL*2*1*22*0~\n", "", {"T 204 ", "S11 SBR 2000B S 303 HL"}},
               {"HI01-2 empty", "HI*ABK:J209~", "HI*ABK:~", {"S17 HI 2300 L 401 (missing)"}},
               {"HI01-1 'XYZ' (the guide allows ABK and BK)", "HI*ABK:J209~", "HI*XYZ:J209~", {"S17 HI 2300 L 407 XYZ"}},
               // A mandatory component left empty is missing, and no code to look up.
               {"HI01-1 empty", "HI*ABK:J209~", "HI*:J209~", {"S17 HI 2300 L 401 (missing)"}},
               // A letter written in UTF-8 is one character, whatever its bytes.
               {"NM103 with a UTF-8 letter", "NM1*IL*1*DOE*", "NM1*IL*1*D\xC3\xA9OE*", {"S13 NM1 2010BA L 406 D\xC3\xA9OE"}},
               // Mandatory loops never entered, and mandatory segments at the end of a loop.
               {"payer name loop 2010BB missing", "NM1*PR*2*INSURER*****PI*32183~\n", "", {"T 204 ", "S15 CLM 2300 S 303 NM1"}},
               {"billing provider loop 2010AA missing",
                "NM1*85*2*CLINIC 14*****XX*9677197024~\nN3*1 HEALTH WAY~\nN4*CITY*NY*10001~\nREF*EI*892178135~\n", "",
                {"T 204 ", "S7 HL 2000B S 303 NM1"}},
               {"DTP*472 missing in a service line", "SV1*HC:99213*296.00*UN*1***1~\nDTP*472*D8*20261201~\n",
                "SV1*HC:99213*296.00*UN*1***1~\n", {"T 204 ", "S23 LX 2400 S 303 DTP"}},
               // The subscriber's address, and its demographics moved before it.
               {"subscriber with an address", "NM1*IL*1*DOE*JOHN****MI*143428946~\n",
                "NM1*IL*1*DOE*JOHN****MI*143428946~\nN3*2 MAIN ST~\nN4*CITY*NY*10001~\n", {"T 204 "}},
               {"DMG before N3 in 2010BA", "NM1*IL*1*DOE*JOHN****MI*143428946~\nDMG*D8*19700101*M~\n",
                "NM1*IL*1*DOE*JOHN****MI*143428946~\nDMG*D8*19700101*M~\nN3*2 MAIN ST~\nN4*CITY*NY*10001~\n",
                {"T 204 ", "S14 DMG - S 306 DMG"}},
               {"DTP*472 missing in the last service line", "SV1*HC:99213*79.00*UN*1***1~\nDTP*472*D8*20261201~\n",
                "SV1*HC:99213*79.00*UN*1***1~\n", {"T 204 ", "S32 SE - S 303 DTP"}},
                          });
}

// Claims of two subscribers, a patient's among them: a service line's mandatory date missing
// where the next subscriber's HL closes the line, the claim and the subscriber's level, is
// named as it is where the line's own REF follows.
TEST_F(FaultInjectionTest, X12_837ProfessionalClaims) {
  RunTable("837p-claims.edi",
           {
               {"DTP*472 missing in the last service line before the next HL",
                "DTP*472*D8*20261128~\nREF*6R*231915127696~\n", "", {"T 204 ", "S55 HL 2000B S 303 DTP"}},
               {"DTP*472 missing before its REF in the last service line before the next HL",
                "DTP*472*D8*20261128~\n", "", {"T 204 ", "S55 REF 2400 S 303 DTP"}},
               // A subscriber's SBR after the claims of the subscriber before it, without its HL: the
               // HL is named once, at the SBR, and the subscriber's segments are read as its own.
               {"HL of the second subscriber missing", "HL*3*1*22*1~\n", "", {"T 204 ", "S57 SBR 2000B S 303 HL"}},
           });
}

// Validation after opening tells the sink what the binding walk remembered instead of walking
// again (the 837's claims are walked in their guide's context; the ORDERS' searches depend on
// bindings its walk changes, so it is walked again); with or without a fault, it
// tells the sink, the rows and the model exactly what walking again does.
TEST_F(FaultInjectionTest, RememberedWalksTellWhatFullWalksTell) {
  const std::vector<std::pair<std::string, Fault>> cases = {
      {"837p.edi", {"clean", "", "", {}}},
      {"837p.edi", {"N3 missing in 2010AA", "N3*1 HEALTH WAY~\n", "", {}}},
      {"837p.edi", {"HI01-1 'XYZ'", "HI*ABK:J209~", "HI*XYZ:J209~", {}}},
      {"837p.edi", {"NM108 'QQ'", "****MI*1434", "****QQ*1434", {}}},
      {"850.edi", {"clean", "", "", {}}},
      {"850.edi", {"N4 before N3", "N3*8498 MAIN STREET~\nN4*SPRINGFIELD*IL*62701*US~",
                   "N4*SPRINGFIELD*IL*62701*US~\nN3*8498 MAIN STREET~", {}}},
      {"orders.edi", {"clean", "", "", {}}},
  };
  for (const auto& [base, fault] : cases) {
    SCOPED_TRACE(base + ": " + fault.name);
    CEDIFile told, walked;
    Open(base, fault, told);
    Open(base, fault, walked);
    const int remembered = ForgetStructureMemos(walked);
    if (fault.find.empty() && base != "orders.edi") {
      EXPECT_GT(remembered, 0);  // a clean X12 base is remembered by its binding walk
    }
    const std::string text = ValidationTranscript(told);
    EXPECT_EQ(text, ValidationTranscript(walked));
    if (fault.find.empty()) {
      EXPECT_EQ(text.find("0 S"), std::string::npos) << text;  // no segment reported
    }
  }
}

// Claims as clearing houses send them: billing provider, subscribers, a patient, claims with
// their references, providers and another payer, and service lines whose REFs each stand in a
// later usage of their tag (the walk tries the first usage, then moves them on). A clean walk
// that moved segments so is remembered all the same; with or without a fault, validation then
// tells the sink, the rows and the model what walking again tells them.
TEST_F(FaultInjectionTest, WalksThatMoveSegmentsToLaterUsagesAreRemembered) {
  const std::vector<Fault> cases = {
      {"clean", "", "", {}},
      {"REF*6R without its value", "REF*6R*", "REF*6R**", {}},
      {"subscriber's birth date with a qualifier of no code list", "DMG*D8*19", "DMG*Q8*19", {}},
      {"claim REF with a qualifier no usage takes", "REF*EA*", "REF*ZZ*", {}},
      {"claim without its service lines' dates", "DTP*472*D8*", "DTP*999*D8*", {}},
  };
  for (const Fault& fault : cases) {
    SCOPED_TRACE(fault.name);
    CEDIFile told, walked;
    Open("837p-claims.edi", fault, told);
    Open("837p-claims.edi", fault, walked);
    const int remembered = ForgetStructureMemos(walked);
    const std::string text = ValidationTranscript(told);
    EXPECT_EQ(text, ValidationTranscript(walked));
    if (fault.find.empty()) {
      EXPECT_EQ(remembered, 1);  // binding walked the one transaction clean
      EXPECT_EQ(Validate("837p-claims.edi", fault), std::vector<std::string>{});
    } else {
      EXPECT_NE(Validate("837p-claims.edi", fault), std::vector<std::string>{});
      EXPECT_EQ(remembered, 0) << text;  // a walk with findings leaves no memo
    }
  }
}

// A change made to every transaction of an opened file (as an edit in the window makes it):
// segment `index` gets `tag`, or its first element `first` where given.
struct Edit {
  int index;
  const char* tag;
  const char* first;
};

void ApplyEdits(CEDIFile& file, const std::vector<Edit>& edits) {
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (CEDITxn* txn : grp->Transactions())
        for (const Edit& e : edits) {
          CEDISeg* seg = txn->GetFirstSegment();
          for (int i = 0; seg && i < e.index; ++i) seg = seg->GetNext();
          ASSERT_NE(seg, nullptr) << e.index;
          if (e.tag) seg->SetTag(e.tag);
          if (e.first) seg->SetElement(0, e.first);
        }
}

// The walks remember the answers of their look-ahead probes (the row the next segment finds once
// a segment stands on a row) and answer the same question from them later, in this walk or
// another. Opened and validated with them and without, each base, clean or with a fault (segments
// moved to later usages, dropped, given another qualifier or out of order), tells the sink, the
// rows and the model the same; so does each file edited after its first validation (tags and
// qualifiers changed), validated again.
TEST_F(FaultInjectionTest, RememberedProbesAnswerWhatProbingAgainAnswers) {
  struct Case {
    std::string base;
    Fault fault;
    std::vector<Edit> edits;
  };
  const std::vector<Case> cases = {
      {"837p-claims.edi", {"clean", "", "", {}}, {}},
      {"837p-claims.edi", {"claim REF with a qualifier no usage takes", "REF*EA*", "REF*ZZ*", {}}, {}},
      {"837p-claims.edi", {"claim without its service lines' dates", "DTP*472*D8*", "DTP*999*D8*", {}}, {}},
      {"837p-claims.edi", {"N3 missing in 2010AA", "N3*8557 ELM ST~\n", "", {}}, {}},
      {"837p-claims.edi", {"REF before its DTP", "DTP*431*D8*20260506~\nREF*G1*1596956922~",
                           "REF*G1*1596956922~\nDTP*431*D8*20260506~", {}}, {}},
      {"837p-claims.edi", {"clean, edited", "", "", {}}, {{26, nullptr, "EA"}, {14, "N3", nullptr}, {35, "REF", nullptr}}},
      {"837p-claims.edi", {"clean, other edits", "", "", {}}, {{25, nullptr, "472"}, {36, "LX", nullptr}}},
      {"837p.edi", {"clean", "", "", {}}, {}},
      {"837p.edi", {"NM108 'QQ'", "****MI*1434", "****QQ*1434", {}}, {}},
      {"837p.edi", {"clean, edited", "", "", {}}, {{9, "REF", nullptr}, {12, nullptr, "XX"}}},
      {"850.edi", {"N4 before N3", "N3*8498 MAIN STREET~\nN4*SPRINGFIELD*IL*62701*US~",
                   "N4*SPRINGFIELD*IL*62701*US~\nN3*8498 MAIN STREET~", {}}, {}},
      {"850.edi", {"clean, edited", "", "", {}}, {{5, "N4", nullptr}, {3, "PER", nullptr}}},
      {"orders.edi", {"clean", "", "", {}}, {}},
  };
  const std::uint64_t answeredBefore = EDIRememberedLookAheadProbes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base + ": " + c.fault.name);
    CEDIFile remembered, probed;
    Open(c.base, c.fault, remembered);
    const bool was = EDIRememberLookAheadProbes(false);
    Open(c.base, c.fault, probed);
    std::string expected = ValidationTranscript(probed);
    if (!c.edits.empty()) {
      ApplyEdits(probed, c.edits);
      expected += ValidationTranscript(probed);
    }
    EDIRememberLookAheadProbes(was);
    std::string text = ValidationTranscript(remembered);
    if (!c.edits.empty()) {
      ApplyEdits(remembered, c.edits);
      text += ValidationTranscript(remembered);
    }
    EXPECT_EQ(text, expected);
  }
  // (the walks did answer from what they remembered)
  EXPECT_GT(EDIRememberedLookAheadProbes(), answeredBefore);
}

// A base whose one message (from `first` up to and including the line starting `last`) is sent
// `copies` times in its interchange; `change(k, message)` may change copy k.
std::string RepeatedMessage(const std::string& base, const std::string& first, const std::string& last, int copies,
                            const std::function<void(int, std::string&)>& change = {}) {
  const std::string text = ReadFixture(base);
  const std::size_t begin = text.find(first);
  const std::size_t end = text.find('\n', text.find(last, begin)) + 1;
  std::string out = text.substr(0, begin);
  for (int k = 0; k < copies; ++k) {
    std::string message = text.substr(begin, end - begin);
    if (change) change(k, message);
    out += message;
  }
  return out + text.substr(end);
}

void Replace(std::string& text, const std::string& find, const std::string& with) {
  const std::size_t at = text.find(find);
  ASSERT_NE(at, std::string::npos) << find;
  text.replace(at, find.size(), with);
}

// Whether each transaction holds the memo of a clean walk, "1" or "0" each.
std::string StructureMemos(CEDIFile& file) {
  std::string out;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (CEDITxn* txn : grp->Transactions()) out += txn->GetStructureMemo() != 0 ? '1' : '0';
  return out;
}

// The ordinary walks remember where a clean walk placed the segments of a transaction, and place
// a later transaction of the same tags and rows there without searching. Files of several
// messages alike, clean or with faults in some (a segment out of order, one unknown, a value
// wrong, a segment doubled), opened, validated, edited (tags and values) and validated again with
// the memo and without, tell the sink, the rows and the model the same, and leave the same
// memos of clean walks.
TEST_F(FaultInjectionTest, RememberedWalkShapesPlaceWhatWalkingAgainPlaces) {
  const std::string po = "ST*850*", poEnd = "SE*", orders = "UNH+", ordersEnd = "UNT+";
  struct Case {
    std::string name;
    std::string text;
    std::vector<Edit> edits;
  };
  const std::vector<Case> cases = {
      {"850 four alike", RepeatedMessage("850.edi", po, poEnd, 4), {}},
      {"850 N4 before N3 in the second",
       RepeatedMessage("850.edi", po, poEnd, 4,
                       [](int k, std::string& m) {
                         if (k == 1) Replace(m, "N3*8498 MAIN STREET~\nN4*SPRINGFIELD*IL*62701*US~",
                                             "N4*SPRINGFIELD*IL*62701*US~\nN3*8498 MAIN STREET~");
                       }),
       {}},
      {"850 PO102 not a number in the third",
       RepeatedMessage("850.edi", po, poEnd, 4,
                       [](int k, std::string& m) {
                         if (k == 2) Replace(m, "PO1*1*15*EA", "PO1*1*1X5*EA");
                       }),
       {}},
      {"850 an unknown segment in the first",
       RepeatedMessage("850.edi", po, poEnd, 4,
                       [](int k, std::string& m) {
                         if (k == 0) Replace(m, "REF*DP*849~", "REF*DP*849~\nZZZ*1~");
                       }),
       {}},
      {"850 a PID doubled in every other",
       RepeatedMessage("850.edi", po, poEnd, 4,
                       [](int k, std::string& m) {
                         if (k % 2 == 1) Replace(m, "PID*F****WIDGET MODEL 295, BLUE~", "PID*F****WIDGET MODEL 295, BLUE~\nPID*F****A~");
                       }),
       {}},
      {"850 four alike, edited", RepeatedMessage("850.edi", po, poEnd, 4),
       {{5, "N4", nullptr}, {3, "PER", nullptr}, {7, nullptr, "X"}}},
      {"850 four alike, a value edited", RepeatedMessage("850.edi", po, poEnd, 4), {{7, nullptr, "1X"}}},
      {"ORDERS three alike", RepeatedMessage("orders.edi", orders, ordersEnd, 3), {}},
      {"ORDERS a QTY lost in the second",
       RepeatedMessage("orders.edi", orders, ordersEnd, 3,
                       [](int k, std::string& m) {
                         if (k == 1) Replace(m, "QTY+21:22'\n", "");
                       }),
       {{4, "DTM", nullptr}}},
  };
  const std::uint64_t placedBefore = EDIRememberedWalkShapes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFixture("repeated.edi", c.text);
    std::string texts[2];
    for (const bool remember : {true, false}) {
      const bool was = EDIRememberWalkShapes(remember);
      CEDIFile file;
      Open(Written(), Fault{c.name, "", "", {}}, file);
      std::string& text = texts[remember ? 0 : 1];
      text = StructureMemos(file) + "\n";
      ForgetStructureMemos(file);
      text += ValidationTranscript(file) + StructureMemos(file) + "\n";
      if (!c.edits.empty()) {
        ApplyEdits(file, c.edits);
        text += ValidationTranscript(file) + StructureMemos(file) + "\n";
        ForgetStructureMemos(file);
        text += ValidationTranscript(file) + StructureMemos(file) + "\n";
      }
      EDIRememberWalkShapes(was);
    }
    EXPECT_EQ(texts[0], texts[1]);
  }
  // (the walks did place transactions from what they remembered)
  EXPECT_GT(EDIRememberedWalkShapes(), placedBefore);
}

const std::string k23(23, 'P');

// Two transactions of one group under one control number: the second is reported, once, and
// holds the message that fails validation (the acknowledgement rejects it with AK5 code 23).
TEST_F(FaultInjectionTest, X12RepeatedTransactionControl) {
  std::string text = RepeatedMessage("850.edi", "ST*850*", "SE*", 2);
  Replace(text, "GE*1*1~", "GE*2*1~");
  WriteFixture("repeated.edi", text);
  int messages = 0;
  EXPECT_EQ(Validate(Written(), Fault{"repeated ST02", "", "", {}}, &messages), std::vector<std::string>{"T 223 "});
  EXPECT_EQ(messages, 1);
  CEDIFile file;
  Open(Written(), Fault{"repeated ST02", "", "", {}}, file);
  EXPECT_EQ(file.GetErrorCount(), 1);
  const CEDITxn* second = CEDIGrp::NextOf(file.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->Messages().GetFirst(), nullptr);
  EXPECT_EQ(second->Messages().GetFirst()->GetText(), "The transaction control number 0001 is used before in its group.");
}

// A claim naming a guide that is not shipped (the dental 837's, 005010X224A2) is checked against
// the 837 of its release, and the group says so once; the guide that is shipped says nothing.
TEST_F(FaultInjectionTest, X12GuideCheckedAgainstItsRelease) {
  const Fault before{"005010X224A2", "*X*005010X222A1~\nST*837*0001*005010X222A1~",
                     "*X*005010X224A2~\nST*837*0001*005010X224A2~", {}};
  for (const Fault& fault : {before, Fault{"clean", "", "", {}}}) {
    SCOPED_TRACE(fault.name);
    CEDIFile file;
    Open("837p.edi", fault, file);
    const CEDIGrp* group = file.GetFirstEnvelope()->GetFirstGroup();
    ASSERT_NE(group, nullptr);
    std::vector<std::string> notes;
    for (const CEDIParseMessage* m = group->Messages().GetFirst(); m; m = m->GetNext())
      notes.push_back(std::to_string(m->GetCode()) + (m->IsFlagged() ? " flagged " : " ") + m->GetText());
    if (fault.find.empty()) {
      EXPECT_EQ(notes, std::vector<std::string>{});
    } else {
      EXPECT_EQ(notes, std::vector<std::string>{"100 flagged The version ANSI X12 '005010X224A2' is unsupported by this "
                                                "application: checked against '5010' instead."});
    }
    EXPECT_EQ(group->Messages().GetErrorCount(), 0);
  }
}

TEST_F(FaultInjectionTest, X12PurchaseOrder4010) {
  RunTable("850.edi",
           {
               {"BEG03 23 long", "BEG*00*SA*PO8288913*", "BEG*00*SA*" + k23 + "*", {"S2 BEG - L 405 " + k23}},
               {"too many elements in N3", "N3*8498 MAIN STREET~", "N3*8498 MAIN STREET*B*C~", {"S6 N3 N1 L 403 "}},
               {"PO102 not a number", "PO1*1*15*EA", "PO1*1*1X5*EA", {"S8 PO1 PO1 L 406 1X5"}},
               {"BEG05 not a date", "**20261213~", "**20261313~", {"S2 BEG - L 408 20261313"}},
               {"SE01 wrong", "SE*13*0001~", "SE*14*0001~", {"T 204 "}},
               // N3 and N4 are optional here: the N4 that would strand the N3 is the one out of order.
               {"N4 before N3", "N3*8498 MAIN STREET~\nN4*SPRINGFIELD*IL*62701*US~",
                "N4*SPRINGFIELD*IL*62701*US~\nN3*8498 MAIN STREET~", {"S6 N4 - S 307 N4"}},
               {"BEG missing", "BEG*00*SA*PO8288913**20261213~\n", "", {"T 204 ", "S2 REF - S 303 BEG"}},
               {"N1 missing", "N1*ST*ACME STORE 229*92*11866~\n", "", {"T 204 ", "S5 N3 N1 S 303 N1"}},
               // Codes no 4010 list has (each element carries its complete 4010 list).
               {"N101 'I0'", "N1*ST*ACME", "N1*I0*ACME", {"S5 N1 N1 L 407 I0"}},
               {"BEG01 '99'", "BEG*00*SA*", "BEG*99*SA*", {"S2 BEG - L 407 99"}},
               {"PO103 'XX'", "PO1*1*15*EA*", "PO1*1*15*XX*", {"S8 PO1 PO1 L 407 XX"}},
           });
}

// A purchase order with the heading's currency, contact, terms and summary amount: a segment
// moved within the heading is the one named, once; nothing after it is missing or out of order.
const std::string k850Terms =
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000001*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO8288913**20261213~\n"
    "CUR*BY*USD~\n"
    "REF*DP*849~\n"
    "PER*BD*JANE DOE*TE*5555551234~\n"
    "FOB*PP~\n"
    "ITD*01*3~\n"
    "DTM*002*20261220~\n"
    "N1*ST*ACME STORE 229*92*11866~\n"
    "N3*8498 MAIN STREET~\n"
    "N4*SPRINGFIELD*IL*62701*US~\n"
    "PO1*1*15*EA*148.10**UP*059173628459*VN*ITEM47123~\n"
    "PID*F****WIDGET MODEL 295, BLUE~\n"
    "CTT*1~\n"
    "AMT*TT*2221.50~\n"
    "SE*16*0001~\n"
    "GE*1*1~\n"
    "IEA*1*000000001~\n";

TEST_F(FaultInjectionTest, X12PurchaseOrderMovedSegments) {
  WriteFixture("850terms.edi", k850Terms);
  RunTable(Written(), {
                          {"DTM moved before CUR",
                           "CUR*BY*USD~\nREF*DP*849~\nPER*BD*JANE DOE*TE*5555551234~\nFOB*PP~\nITD*01*3~\nDTM*002*20261220~\n",
                           "DTM*002*20261220~\nCUR*BY*USD~\nREF*DP*849~\nPER*BD*JANE DOE*TE*5555551234~\nFOB*PP~\nITD*01*3~\n",
                           {"S3 DTM - S 307 DTM"}},
                          {"REF after FOB", "REF*DP*849~\nPER*BD*JANE DOE*TE*5555551234~\nFOB*PP~\n",
                           "PER*BD*JANE DOE*TE*5555551234~\nFOB*PP~\nREF*DP*849~\n", {"S6 REF - S 307 REF"}},
                          // Codes no 4010 list has: FOB01 (146) and ITD01 (336; ITD's elements are X12's).
                          {"FOB01 'XQ'", "FOB*PP~", "FOB*XQ~", {"S6 FOB - L 407 XQ"}},
                          {"ITD01 'X'", "ITD*01*3~", "ITD*X*3~", {"S7 ITD - L 404 X", "S7 ITD - L 407 X"}},
                          {"ITD after N1's address", "ITD*01*3~\nDTM*002*20261220~\nN1*ST*ACME STORE 229*92*11866~\nN3*8498 MAIN STREET~\nN4*SPRINGFIELD*IL*62701*US~\n",
                           "DTM*002*20261220~\nN1*ST*ACME STORE 229*92*11866~\nN3*8498 MAIN STREET~\nN4*SPRINGFIELD*IL*62701*US~\nITD*01*3~\n",
                           {"S11 ITD - S 307 ITD"}},
                      });
}

// An interchange whose ISA lacks ISA16 (the terminator right after ISA15's separator): one
// finding on the interchange, the segments read whole with no finding of their own, and the file
// written back as it was read.
TEST_F(FaultInjectionTest, X12InterchangeWithoutISA16) {
  const std::vector<Fault> faults = {
      {"ISA16 missing", "*0*P*>~", "*0*P*~", {}},
      {"ISA16 missing, GS on the ISA's line", "*0*P*>~\n", "*0*P*~", {}},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    int messages = 0;
    EXPECT_EQ(Validate("850.edi", fault, &messages), std::vector<std::string>{});
    EXPECT_EQ(messages, 1);
    CEDIFile file;
    Open("850.edi", fault, file);
    const CEDIEnv* env = file.GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    const CEDIParseMessage* finding = env->Messages().GetFirst();
    ASSERT_NE(finding, nullptr);
    EXPECT_EQ(finding->GetCode(), 27);
    EXPECT_EQ(finding->GetText(), "The ISA has no sub-element delimiter (ISA16): the segment delimiter follows ISA15.");
    const CEDITxn* txn = env->GetFirstGroup()->GetFirstTransaction();
    ASSERT_NE(txn, nullptr);
    EXPECT_EQ(txn->GetSegmentCount(), 13);
    EXPECT_EQ(std::string(txn->GetFirstSegment()->GetNext()->GetElement(2)), "PO8288913");
    // Written back byte for byte (a file whose segments end in different ways is written with
    // one line end: that of the first case only).
    if (&fault != &faults.front()) continue;
    std::string text = ReadFixture("850.edi");
    text.replace(text.find(fault.find), fault.find.size(), fault.replace);
    WriteFixture("back.edi", "");
    ASSERT_EQ(file.WriteFile(Written(), false), EDIWriteResult::kWritten);
    EXPECT_EQ(ReadFixture(Written()), text);
  }
}

TEST_F(FaultInjectionTest, EdifactOrders) {
  RunTable("orders.edi",
           {
               {"QTY02 not a number", "QTY+21:98'", "QTY+21:9X8'", {"S8 QTY SG25 L 406 9X8"}},
               {"UNT01 wrong", "UNT+18+1'", "UNT+19+1'", {"T 204 "}},
               {"too many elements in UNS", "UNS+S'", "UNS+S+X'", {"S16 UNS - L 403 "}},
               {"CUX after BGM", "BGM+220+PO6217540+9'\n", "BGM+220+PO6217540+9'\nCUX+2:EUR:9'\n", {"T 204 ", "S3 CUX - S 307 CUX"}},
               {"BGM missing", "BGM+220+PO6217540+9'\n", "", {"T 204 ", "S2 DTM - S 303 BGM"}},
               // The buyer's group: its place, references and contact.
               {"buyer with place, reference and contact", "NAD+BY+6969329093111::9'\n",
                "NAD+BY+6969329093111::9'\nLOC+7+STORE1'\nRFF+VA:GB123'\nCTA+PD+:JOHN'\nCOM+555:TE'\n", {"T 204 "}},
               {"NAD+BY missing before its group", "NAD+BY+6969329093111::9'\n",
                "LOC+7+STORE1'\nRFF+VA:GB123'\nCTA+PD+:JOHN'\nCOM+555:TE'\n", {"T 204 ", "S5 LOC SG2 S 303 NAD"}},
               // (the reference stands as one of the message's own: nothing tells it apart)
               {"NAD+BY missing before its reference and contact", "NAD+BY+6969329093111::9'\n",
                "RFF+VA:GB123'\nCTA+PD+:JOHN'\nCOM+555:TE'\n", {"T 204 ", "S6 CTA SG5 S 303 NAD"}},
               {"NAD+BY missing", "NAD+BY+6969329093111::9'\n", "", {"T 204 "}},
               // A line item without its LIN: the next line's QTY starts the group again.
               {"LIN of the second line missing", "LIN+2++0386060290139:EN'\n", "", {"T 204 ", "S10 QTY SG25 S 303 LIN"}},
               {"LIN of the last line missing", "LIN+3++1530359143258:EN'\n", "", {"T 204 ", "S13 QTY SG25 S 303 LIN"}},
               // A container type of ISO's list (3055 5) is not looked up in UN's list; one that
               // names UN's (3055 6) is.
               {"EQD with an ISO 6346 type", "LIN+1+", "EQD+CN+ABCU1234567+22G1::5'\nLIN+1+", {"T 204 "}},
               {"EQD with a type UN's list lacks", "LIN+1+", "EQD+CN+ABCU1234567+22G1::6'\nLIN+1+",
                {"T 204 ", "S7 EQD SG14 L 407 22G1"}},
           });
  // A directory's release under a message version that names none: the version is named as the
  // one unsupported (not the release).
  CEDIFile file;
  Open("orders.edi", Fault{"message version '0'", "ORDERS:D:96A:UN", "ORDERS:0:96A:UN", {}}, file);
  const CEDIGrp* group = file.GetFirstEnvelope()->GetFirstGroup();
  ASSERT_NE(group, nullptr);
  std::vector<std::string> errors;
  for (const CEDIParseMessage* m = group->Messages().GetFirst(); m; m = m->GetNext())
    if (!m->IsFlagged()) errors.push_back(m->GetText());
  EXPECT_EQ(errors, std::vector<std::string>{"The version UN/EDIFACT '0' is unsupported by this application."});
}

// A real order response (EANCOM ORDRSP D01B, well-formed) with one heading segment moved later:
// the moved segment is named, once; the groups after it stand where they are.
TEST_F(FaultInjectionTest, EdifactOrderResponseWithAMovedHeadingSegment) {
  const std::string sample = (samples::Dir() / "edifact/edireader__ORDERS-D01B-UNOC.edi").string();
  const std::string text = ReadFixture(sample);
  ASSERT_FALSE(text.empty()) << "no sample " << sample;
  // Its one finding with code lists checked: UNS+Z names no section (D or S).
  const std::string uns = "S244 UNS - L 407 Z";
  EXPECT_EQ(Validate(sample, Fault{"clean", "", "", {}}), std::vector<std::string>{uns});
  // The segment starting at `tag` (its first occurrence), with its terminator and line end.
  auto cut = [&](const std::string& from, const std::string& tag) {
    const std::size_t at = from.find(tag);
    std::size_t end = at;
    while ((end = from.find('\'', end + 1)) != std::string::npos && from[end - 1] == '?') {
    }
    std::size_t stop = end + 1;
    while (stop < from.size() && (from[stop] == '\n' || from[stop] == '\r')) ++stop;
    return std::make_pair(at, stop);
  };
  const struct {
    const char* name;
    std::string segment;  // the segment moved (its tag and first element)
    std::string before;   // moved to just before this segment
    std::vector<std::string> expected;
  } cases[] = {
      {"heading IMD after the references", "IMD+S+", "AJT+", {"S16 IMD - S 307 IMD", uns}},
      {"heading IMD after the parties", "IMD+S+", "TAX+", {"S33 IMD - S 307 IMD", uns}},
      {"heading DTM before BGM", "DTM+101", "BGM+", {"S2 DTM - S 307 DTM", uns}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string moved = text;
    const auto [at, stop] = cut(moved, c.segment);
    ASSERT_NE(at, std::string::npos);
    const std::string segment = moved.substr(at, stop - at);
    moved.erase(at, stop - at);
    const std::size_t to = moved.find(c.before);
    ASSERT_NE(to, std::string::npos);
    moved.insert(to, segment);
    WriteFixture("ordrsp.edi", moved);
    int messages = 0;
    const std::vector<std::string> found = Validate(Written(), Fault{c.name, "", "", {}}, &messages);
    EXPECT_EQ(found, c.expected) << Joined(found);
    EXPECT_EQ(messages, static_cast<int>(c.expected.size()));
  }
}

TEST_F(FaultInjectionTest, HL7Admission) {
  RunTable("adt.hl7",
           {
               {"PID-7 not a date", "||19700101|", "||20251340|", {"S3 PID - L 408 20251340"}},
               {"EVN-2 not a time stamp", "EVN|A01|20261213120000", "EVN|A01|2025134099", {"S2 EVN - L 408 2025134099"}},
               {"MSH-11 'Q' (not a processing id)", "|P|2.5", "|Q|2.5", {"S1 MSH - L 407 Q"}},
               // A header without its message type names the field, not an unknown message.
               {"MSH-9 empty", "||ADT^A01|", "|||", {"S1 MSH - L 401 (missing)"}},
               {"PID-1 not a number", "PID|1|", "PID|A|", {"S3 PID - L 406 A"}},
               {"MSH-10 21 long", "|MSG00000001|", "|MSG000000000000000001|", {"S1 MSH - L 405 MSG000000000000000001"}},
               {"too many fields in EVN", "EVN|A01|20261213120000\r", "EVN|A01|20261213120000||||||X\r",
                {"S2 EVN - L 403 "}},
               {"EVN missing", "EVN|A01|20261213120000\r", "", {"S2 PID - S 303 EVN"}},
               {"PV1 missing at the end", "PV1|1|I|WARD^9^3||||85319^SMITH^ANNA\r", "", {"S4 end S 303 PV1"}},
               {"EVN after PID", "EVN|A01|20261213120000\rPID|1||43464097^^^HOSP^MR||DOE^JOHN^Q||19700101|M|||1 MAIN ST^^CITY^ST^12345||555-0100\r",
                "PID|1||43464097^^^HOSP^MR||DOE^JOHN^Q||19700101|M|||1 MAIN ST^^CITY^ST^12345||555-0100\rEVN|A01|20261213120000\r",
                {"S2 PID - S 307 PID"}},
           });
}

// HL7 messages whose repeats their definitions allow: no finding.
TEST_F(FaultInjectionTest, HL7RepeatsTheDefinitionAllows) {
  const std::string msh = "MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213120000||";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"ADT^A24 with two PID", msh + "ADT^A24^ADT_A24|M1|P|2.5\rEVN|A24|20261213120000\rPID|1||111^^^H^MR||DOE^JOHN\r"
                                      "PID|2||222^^^H^MR||DOE^JANE\r"},
      {"OMD^O03 with two ODS", msh + "OMD^O03^OMD_O03|M2|P|2.5\rORC|NW|1\rODS|D||DIET1\rODS|D||DIET2\r"},
      {"OML^O21 with two orders", msh + "OML^O21^OML_O21|M3|P|2.5\rORC|NW|1\rOBR|1||A1|CBC\rORC|NW|2\rOBR|2||A2|CBC\r"},
      {"OML^O21 2.4 with two orders", msh + "OML^O21|M3|P|2.4\rORC|NW|1\rOBR|1||A1|CBC\rORC|NW|2\rOBR|2||A2|CBC\r"},
      {"OML^O21 2.4 with two orders of a patient",
       msh + "OML^O21|M3|P|2.4\rPID|1||1^^^H^MR||DOE^JOHN\rORC|NW|1\rOBR|1||A1|CBC\rORC|NW|2\rOBR|2||A2|CBC\r"},
      {"OML^O21 2.4 with a container before two orders",
       msh + "OML^O21|M3|P|2.4\rSAC|1\rORC|NW|1\rOBR|1||A1|CBC\rORC|NW|2\rOBR|2||A2|CBC\r"},
      // (ORC is optional in an ORU's order group: OBR begins each group)
      {"ORU^R01 2.2 with three orders without ORC",
       "MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213120000||ORU^R01|M4|P|2.2\rPID|1||1||DOE^JOHN\rOBR|1||A1|CBC\r"
       "OBR|2||A2|CBC\rOBX|1|ST|X||1||||||F\rOBR|3||A3|CBC\r"},
      {"OML^O21 2.5.1 with two orders", msh + "OML^O21^OML_O21|M3|P|2.5.1\rORC|NW|1\rOBR|1||A1|CBC\rORC|NW|2\rOBR|2||A2|CBC\r"},
      {"OML^O21 2.6 with two orders", msh + "OML^O21^OML_O21|M3|P|2.6\rORC|NW|1\rTQ1|1\rOBR|1||A1|CBC\rORC|NW|2\rTQ1|1\rOBR|2||A2|CBC\r"},
  };
  // Two orders of a patient, each with its specimen (SPM) and its timing (TQ1): the second ORC
  // starts the order group again (not a prior result's order, which only follows an OBX).
  std::vector<std::pair<std::string, std::string>> oml;
  for (const char* version : {"2.5", "2.5.1", "2.6", "2.7"}) {
    const std::string head = msh + "OML^O21^OML_O21|M3|P|" + version + "\rPID|1||1^^^H^MR||DOE^JOHN\r";
    oml.emplace_back(std::string(version) + " two orders with specimens",
                     head + "ORC|NW|1\rOBR|1||A1|CBC\rSPM|1|||BLD\rORC|NW|2\rOBR|2||A2|CBC\rSPM|2|||BLD\r");
    oml.emplace_back(std::string(version) + " two orders with timing and specimens",
                     head + "ORC|NW|1\rTQ1|1\rOBR|1||A1|CBC\rSPM|1|||BLD\rORC|NW|2\rTQ1|1\rOBR|2||A2|CBC\rSPM|2|||BLD\r");
  }
  for (const auto& [name, text] : oml) {
    SCOPED_TRACE(name);
    WriteFixture("oml.hl7", text);
    EXPECT_EQ(Validate(Written(), Fault{name, "", "", {}}), std::vector<std::string>{});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFixture("hl7.hl7", c.text);
    EXPECT_EQ(Validate(Written(), Fault{c.name, "", "", {}}), std::vector<std::string>{});
  }
}

// Values of user-defined tables (a site's own codes) are no finding in any version; values of
// HL7-defined tables are checked.
TEST_F(FaultInjectionTest, HL7UserDefinedTables) {
  const std::string msh = "MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213120000||ADT^A01|M1|P|";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"2.2 PV1-10 'GYN' and PID-10 'C'",
       msh + "2.2\rEVN|A01|20261213120000\rPID|1||1||DOE^JOHN||19700101|M||C\rPV1|1|I|||||||||GYN\r", {}},
      {"2.1 PV1-10 'GYN' and PID-10 'C'",
       msh + "2.1\rEVN|A01|20261213120000\rPID|1||1||DOE^JOHN||19700101|M||C\rNK1|1|DOE^JANE\r"
             "PV1|1|I|W1|||||||GYN\r",
       {}},
      {"2.5 PV1-10 'GYN'", msh + "2.5\rEVN|A01|20261213120000\rPID|1||1^^^H^MR||DOE^JOHN\rPV1|1|I|||||||||GYN\r", {}},
      // The processing id (table 0103) is HL7's own.
      {"2.2 MSH-11 'Q'",
       "MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213120000||ADT^A01|M1|Q|2.2\rEVN|A01|20261213120000\r"
       "PID|1||1||DOE^JOHN||19700101|M||C\rPV1|1|I|||||||||GYN\r",
       {"S1 MSH - L 407 Q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFixture("tables.hl7", c.text);
    EXPECT_EQ(Validate(Written(), Fault{c.name, "", "", {}}), c.expected);
  }
  // The dictionaries tell the tables apart: PV1-10 of a user-defined table, with its suggested
  // values; MSH-11 of an HL7-defined one.
  WriteFixture("tables.hl7", cases[0].text);
  CEDIFile file;
  Open(Written(), Fault{"types", "", "", {}}, file);
  const CEDITxn* txn = file.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  const CEDISeg* header = txn->GetFirstSegment();
  const CEDISeg* pv1 = header;
  while (pv1 && std::string_view(pv1->GetTag()) != "PV1") pv1 = pv1->GetNext();
  ASSERT_NE(pv1, nullptr);
  const CEDIDictElem* hospitalService = GetElementDef(*pv1, 9);
  const CEDIDictElem* processingId = GetElementDef(*header, 10);
  ASSERT_NE(hospitalService, nullptr);
  ASSERT_NE(processingId, nullptr);
  EXPECT_EQ(hospitalService->GetDataType(0), 'I');
  EXPECT_EQ(hospitalService->GetDataTypeSuffix(0), 'S');
  EXPECT_TRUE(hospitalService->HasCodeList(0));
  EXPECT_EQ(processingId->GetDataType(0), 'I');
  EXPECT_EQ(processingId->GetDataTypeSuffix(0), 0);
}

// A file of HL7 messages of several versions: each message is validated against its own
// version; one without a dictionary gets one finding and stops nothing.
TEST_F(FaultInjectionTest, HL7MessageOfAnUnsupportedVersion) {
  const std::string msh = "MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213120000||ADT^A01|";
  WriteFixture("mixed.hl7", msh + "M1|P|2.5\rEVN|A01|20261213120000\rPID|1||1^^^H^MR||DOE^JOHN\rPV1|1|I\r" +
                                msh + "M2|P|2.8\rEVN|A01|20261213120000\rPID|1||2^^^H^MR||DOE^JANE\rPV1|1|I\r" +
                                msh + "M3|P|2.5\rPID|1||3^^^H^MR||DOE^JIM\rPV1|1|I\r");
  EXPECT_EQ(Validate(Written(), Fault{"mixed", "", "", {}}), (std::vector<std::string>{"T 206 ADT_A01", "S2 PID - S 303 EVN"}));
}

}  // namespace

namespace {

// An institutional claim (837I): the statement dates (DTP*434) must be a range (RD8).
const std::string k837I =
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*^*00501*000000001*0*P*:~\n"
    "GS*HC*SENDER*RECEIVER*20261213*1200*1*X*005010X223A2~\n"
    "ST*837*0001*005010X223A2~\n"
    "BHT*0019*00*9320869*20261213*1200*CH~\n"
    "NM1*41*2*BILLING SERVICE*****46*277943081~\n"
    "PER*IC*JANE*TE*5555551234~\n"
    "NM1*40*2*PAYER NAME*****46*58356~\n"
    "HL*1**20*1~\n"
    "NM1*85*2*HOSPITAL 14*****XX*9677197024~\n"
    "N3*1 HEALTH WAY~\n"
    "N4*CITY*NY*10001~\n"
    "REF*EI*892178135~\n"
    "HL*2*1*22*0~\n"
    "SBR*P*18*******CI~\n"
    "NM1*IL*1*DOE*JOHN****MI*143428946~\n"
    "NM1*PR*2*INSURER*****PI*32183~\n"
    "CLM*54500440*852.00***11:A:1**A*Y*Y~\n"
    "DTP*434*RD8*20261201-20261205~\n"
    "CL1*1*1*01~\n"
    "HI*ABK:J209~\n"
    "LX*1~\n"
    "SV2*0450*HC:99213*852.00*UN*1~\n"
    "DTP*472*D8*20261201~\n"
    "SE*22*0001~\n"
    "GE*1*1~\n"
    "IEA*1*000000001~\n";

// A 5010 271 whose EB03, and a 270 whose EQ01, repeat as often as the 5010 base sets allow (99;
// no guide named: the base sets).
TEST_F(FaultInjectionTest, X12EligibilityRepeats5010) {
  const auto eligibility = [](const std::string& set, const std::string& group, const std::string& last) {
    const std::string body = "BHT*0022*11*10001234*20261213*1200~HL*1**20*1~NM1*PR*2*PAYER*****PI*12345~"
                             "HL*2*1*21*1~NM1*1P*1*DOE*JANE****XX*1234567893~HL*3*2*22*0~"
                             "NM1*IL*1*DOE*JOHN****MI*11122333~" + last + "~";
    int segments = 2;
    for (char c : body) segments += c == '~' ? 1 : 0;
    return "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*^*00501*000000001*0*P*:~\n"
           "GS*" + group + "*SENDER*RECEIVER*20261213*1200*1*X*005010~\nST*" + set + "*0001~" + body + "SE*" +
           std::to_string(segments) + "*0001~\nGE*1*1~\nIEA*1*000000001~\n";
  };
  const auto repeated = [](int n) {
    std::string codes;
    for (int k = 0; k < n; ++k) codes += (k ? "^" : "") + std::string(k % 2 ? "1" : "30");
    return codes;
  };
  // One repeat more than the limit is found, on the segment, once.
  for (int n : {2, 14, 38, 99, 100, 140}) {
    SCOPED_TRACE(n);
    const auto over = [&](const std::string& line) { return n > 99 ? std::vector<std::string>{line} : std::vector<std::string>{}; };
    WriteFixture("271.edi", eligibility("271", "HB", "EB*1**" + repeated(n)));
    int messages = 0;
    EXPECT_EQ(Validate(Written(), Fault{"EB03 repeats", "", "", {}}, &messages), over("S9 EB EB L 411 "));
    EXPECT_EQ(messages, n > 99 ? 1 : 0);
    WriteFixture("270.edi", eligibility("270", "HS", "EQ*" + repeated(n)));
    EXPECT_EQ(Validate(Written(), Fault{"EQ01 repeats", "", "", {}}, &messages), over("S9 EQ EQ L 411 "));
    EXPECT_EQ(messages, n > 99 ? 1 : 0);
  }
}

// HL7 tables are those of the message's version: OBX-2 'CE' and 'TS' are value types of 2.3 to
// 2.6 (2.7 dropped them), and MSH-18 "UNICODE UTF-8" a character set of every version from 2.3;
// with it declared, a letter written in UTF-8 is a valid character.
TEST_F(FaultInjectionTest, HL7TablesOfTheMessageVersion) {
  const auto message = [](const std::string& version, const std::string& charset, const std::string& type,
                          const std::string& name) {
    return "MSH|^~\\&|APP|FAC|RAPP|RFAC|20261213120000||ORU^R01^ORU_R01|M1|P|" + version + "||||||" + charset +
           "\rPID|1||1^^^H^MR||" + name + "\rOBR|1||A1|CBC\rOBX|1|" + type + "|X^Y||1||||||F\r";
  };
  const std::string letter = "\xC5\x81OPEZ^JOHN";  // a letter outside the 44 accented ones
  const struct {
    std::string version, charset, type, name;
    std::vector<std::string> expected;
  } cases[] = {
      {"2.3", "", "CE", "DOE^JOHN", {}},
      {"2.3.1", "", "TS", "DOE^JOHN", {}},
      {"2.4", "", "CE", "DOE^JOHN", {}},
      {"2.5", "", "TS", "DOE^JOHN", {}},
      {"2.5.1", "", "CE", "DOE^JOHN", {}},
      {"2.6", "", "CE", "DOE^JOHN", {}},
      {"2.3", "UNICODE UTF-8", "ST", letter, {}},
      {"2.4", "UNICODE UTF-8", "ST", letter, {}},
      {"2.5", "UNICODE UTF-8", "ST", letter, {}},
      {"2.5.1", "UNICODE UTF-8", "ST", letter, {}},
      {"2.6", "UNICODE UTF-8", "ST", letter, {}},
      {"2.7", "UNICODE UTF-8", "ST", letter, {}},
      {"2.7.1", "UNICODE UTF-8", "ST", letter, {}},
      // Values no list of the version has are still found.
      {"2.7", "", "CE", "DOE^JOHN", {"S4 OBX OBSERVATION L 407 CE"}},
      {"2.5", "", "XX", "DOE^JOHN", {"S4 OBX OBSERVATION L 407 XX"}},
  };
  // (the findings of codes and characters: the cut-down messages lack fields some versions require)
  const auto codesAndCharacters = [&](const std::string& text) {
    WriteFixture("oru.hl7", text);
    std::vector<std::string> found;
    for (const std::string& line : Validate(Written(), Fault{"table", "", "", {}}))
      if (line.find(" L 407 ") != std::string::npos || line.find(" L 406 ") != std::string::npos) found.push_back(line);
    return found;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version + " " + c.charset + " " + c.type);
    EXPECT_EQ(codesAndCharacters(message(c.version, c.charset, c.type, c.name)), c.expected);
  }
}

TEST_F(FaultInjectionTest, X12_837Institutional) {
  WriteFixture("837i.edi", k837I);
  RunTable(Written(), {
                          // The qualifier names the usage: the format is the value in fault.
                          {"DTP*434 with a single date", "DTP*434*RD8*20261201-20261205~", "DTP*434*D8*20261201~",
                           {"S16 DTP 2300 L 407 D8"}},
                      });
}

}  // namespace


