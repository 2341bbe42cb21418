// Segments parsed from bytes held with the stream keep their values there: every reader must
// read exactly what it reads from a model parsed from a copy of the same bytes (whose values are
// packed), every change gives the segment its own copy and leaves the bytes alone, and the model
// keeps the bytes alive by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "samples_util.h"
#include "seg_readers_util.h"

namespace {

using namespace seg_readers;

// An X12 interchange with repeats ('^'), components (':'), trailing empty positions and an empty
// repeat; its line ends after each terminator are `lineEnd`.
std::string X12Text(const std::string& lineEnd, char element = '*') {
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *210101*1200*^*00501*000000001*0*P*:~"
      "GS*PO*SENDER*RECEIVER*20210101*1200*1*X*005010~ST*850*0001~BEG*00*SA*PO1**20210101~"
      "REF*ZZ*A^B^^C:D:~N1*ST*NAME:X:Y*92*123~PO1*1*10*EA*9.5**BP*ITEM1:SUB~DTM*002*20210101***~"
      "MSG*~SE*8*0001~GE*1*1~IEA*1*000000001~";
  std::string out;
  for (char c : text) {
    out += c == '*' ? element : c;
    if (c == '~') out += lineEnd;
  }
  return out;
}

const char* const kEdifact =
    "UNA:+.? 'UNB+UNOA:1+SENDER+RECEIVER+210101:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO?+1+9'"
    "DTM+137:20210101:102'NAD+BY+123::9++NAME?:X+STREET'LIN+1++ITEM:IN'QTY+21:10'UNS+S'UNT+8+1'UNZ+1+1'";

const char* const kHl7 =
    "MSH|^~\\&|APP|FAC|APP2|FAC2|20210101||ADT^A01|1|P|2.5\r"
    "PID|1||123^^^HOSP&1.2&ISO~456||DOE^JOHN\\S\\X||19700101|M\r"
    "OBX|1|ST|A^B||text|\r"
    "NTE|1||plain note\r";

const char* const kTradacoms =
    "STX=ANA:1+5000000000000:SENDER+5010000000000:RECEIVER+210101:120000+1'"
    "MHD=1+ORDHDR:9'TYP=0430+NEW-ORDERS'SDT=5000000000000:SUPPLIER+SUPPLIER NAME'MTR=4'END=1'";

struct Parsed {
  std::shared_ptr<const std::string> held;  // null for the copy parsed without held bytes
  std::unique_ptr<CEDIFile> file = std::make_unique<CEDIFile>();
};

Parsed ParseHeld(const std::string& text) {
  Parsed p;
  p.held = std::make_shared<const std::string>(text);
  CFileStream stream;
  stream.OpenHeldMemory(p.held);
  p.file->Parse(stream, -1);
  return p;
}

Parsed ParseCopy(const std::string& text) {
  Parsed p;
  CFileStream stream;
  stream.OpenMemory(text);
  p.file->Parse(stream, -1);
  return p;
}

int CountInInput(const CEDIFile& file) {
  int count = 0;
  for (const CEDISeg* seg : Segments(file)) count += seg->ValuesInInput() ? 1 : 0;
  return count;
}

struct Fixture {
  const char* name;
  std::string text;
  int inInputAtLeast;  // segments of the transactions that keep their values in the bytes
};

std::vector<Fixture> Fixtures() {
  return {
      {"x12", X12Text(""), 7},
      {"x12 CR LF", X12Text("\r\n"), 7},
      {"x12 LF", X12Text("\n"), 7},
      {"edifact with releases", kEdifact, 5},
      {"hl7", kHl7, 2},
      {"tradacoms", kTradacoms, 1},
  };
}

TEST(ValuesInInput, EveryReaderReadsWhatThePackedValuesGive) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    Parsed held = ParseHeld(f.text);
    Parsed copy = ParseCopy(f.text);
    EXPECT_GE(CountInInput(*held.file), f.inInputAtLeast);
    EXPECT_EQ(CountInInput(*copy.file), 0);
    ExpectSameModels(*held.file, *copy.file);
  }
}

TEST(ValuesInInput, ValuesTheReaderChangedStayPacked) {
  // A released delimiter and an HL7 field before the line end read otherwise than they stand.
  Parsed edifact = ParseHeld(kEdifact);
  for (const CEDISeg* seg : Segments(*edifact.file)) {
    const std::string tag = seg->GetTag();
    if (tag == "BGM" || tag == "NAD") {
      EXPECT_FALSE(seg->ValuesInInput()) << tag;
    } else if (tag == "DTM" || tag == "LIN") {
      EXPECT_TRUE(seg->ValuesInInput()) << tag;
    }
  }
  Parsed hl7 = ParseHeld(kHl7);
  for (const CEDISeg* seg : Segments(*hl7.file)) {
    const std::string tag = seg->GetTag();
    if (tag == "OBX" || tag == "MSH") {
      EXPECT_FALSE(seg->ValuesInInput()) << tag;
    } else if (tag == "PID" || tag == "NTE") {
      EXPECT_TRUE(seg->ValuesInInput()) << tag;
    }
  }
}

TEST(ValuesInInput, EverySampleReadsAlike) {
  const std::filesystem::path dir = samples::Dir();
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << "no samples folder " << dir;
  int inInput = 0;
  for (const std::string& name : samples::Files(dir)) {
    SCOPED_TRACE(name);
    const std::string text = samples::ReadBytes(dir / name);
    Parsed held = ParseHeld(text);
    Parsed copy = ParseCopy(text);
    inInput += CountInInput(*held.file);
    ExpectSameModels(*held.file, *copy.file);
  }
  EXPECT_GT(inInput, 1000);
}

// A change of any kind, made to the same segment of both models.
struct Edit {
  const char* name;
  std::function<void(CEDISeg&)> apply;
};

TEST(ValuesInInput, AChangeTakesACopyAndLeavesTheBytesAlone) {
  const std::vector<Edit> edits = {
      {"SetValue", [](CEDISeg& s) { s.SetValue(1, 1, 0, "changed"); }},
      {"SetElement past the end", [](CEDISeg& s) { s.SetElement(s.GetElementCount() + 2, "far"); }},
      {"SetElementRepeat", [](CEDISeg& s) { s.SetElementRepeat(1, 2, "again"); }},
      {"SetComponentRepeat", [](CEDISeg& s) { s.SetComponentRepeat(1, 1, 0, "part"); }},
      {"RemoveElementRepeat", [](CEDISeg& s) { s.RemoveElementRepeat(1, 0); }},
      {"RemoveComponentRepeat", [](CEDISeg& s) { s.RemoveComponentRepeat(1, 1, 0); }},
      {"ReplaceElement", [](CEDISeg& s) { s.ReplaceElement(0, "whole", 0); }},
      {"SetElementWhole",
       [](CEDISeg& s) { s.SetElementWhole(1, "A:B", *s.GetParent()->GetDelimiters()); }},
      {"SetBuffer of its own values",
       [](CEDISeg& s) {
         std::string scratch;
         const std::string packed(s.GetBuffer(scratch));
         s.SetBuffer(packed);
       }},
      {"SetTag", [](CEDISeg& s) { s.SetTag("ZZZ"); }},
      {"SetTag without a number", [](CEDISeg& s) { s.SetTag("LONGTAG"); }},
  };
  const std::string text = X12Text("\n");
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    Parsed held = ParseHeld(text);
    Parsed copy = ParseCopy(text);
    std::vector<CEDISeg*> a = Segments(*held.file);
    std::vector<CEDISeg*> b = Segments(*copy.file);
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!a[i]->ValuesInInput()) continue;
      edit.apply(*a[i]);
      edit.apply(*b[i]);
      EXPECT_FALSE(a[i]->ValuesInInput());
      ++changed;
    }
    EXPECT_EQ(changed, 7);
    EXPECT_EQ(*held.held, text);  // the bytes read are never written
    ExpectSameModels(*held.file, *copy.file);
  }
}

TEST(ValuesInInput, ACopyOfASegmentHoldsItsOwnValues) {
  const std::string text = X12Text("");
  Parsed held = ParseHeld(text);
  Parsed copy = ParseCopy(text);
  std::vector<CEDISeg*> a = Segments(*held.file);
  std::vector<CEDISeg*> b = Segments(*copy.file);
  CEDITxn* txn = held.file->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  for (std::size_t i = 0; i < a.size(); ++i) {
    CEDISeg* clone = txn->CloneSegment(*a[i]);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->ValuesInInput());
    ExpectSameValues(*clone, *b[i]);
    txn->ReleaseSegment(clone);
    CEDISeg onStack;
    onStack.CopyFrom(*a[i]);
    EXPECT_FALSE(onStack.ValuesInInput());
    std::string x, y;
    EXPECT_EQ(onStack.GetBuffer(x), b[i]->GetBuffer(y));
  }
}

TEST(ValuesInInput, MovingToAnotherPoolTakesACopyFirst) {
  // Two interchanges with their own pools and element separators.
  const std::string text = X12Text("\n", '*') + X12Text("\n", '|');
  Parsed held = ParseHeld(text);
  Parsed copy = ParseCopy(text);
  CEDIEnv* first = held.file->GetFirstEnvelope();
  CEDIEnv* second = first->GetNext();
  ASSERT_NE(second, nullptr);
  CEDITxn* txn1 = first->GetFirstGroup()->GetFirstTransaction();
  CEDITxn* txn2 = second->GetFirstGroup()->GetFirstTransaction();
  ASSERT_EQ(CountInInput(*held.file), 14);

  // One segment to a transaction of the other interchange and back; one to no parent and back.
  CEDISeg* moved = txn2->GetFirstSegment()->GetNext();
  ASSERT_TRUE(moved->ValuesInInput());
  moved->SetParent(txn1);
  EXPECT_FALSE(moved->ValuesInInput());
  moved->SetParent(txn2);
  CEDISeg* loose = moved->GetNext();
  ASSERT_TRUE(loose->ValuesInInput());
  loose->SetParent(nullptr);
  EXPECT_FALSE(loose->ValuesInInput());
  loose->SetParent(txn2);
  // A parent of the same pool keeps them where they are.
  CEDISeg* stays = loose->GetNext();
  ASSERT_TRUE(stays->ValuesInInput());
  stays->SetParent(second);
  EXPECT_TRUE(stays->ValuesInInput());
  stays->SetParent(txn2);

  // The whole transaction put under the other interchange's delimiters, and back.
  txn2->SetDelimiters(first->GetDelimiters());
  for (CEDISeg* seg = txn2->GetFirstSegment(); seg; seg = seg->GetNext()) EXPECT_FALSE(seg->ValuesInInput());
  txn2->SetDelimiters(second->GetDelimiters());
  EXPECT_EQ(CountInInput(*held.file), 7);  // the first interchange's stay
  ExpectSameModels(*held.file, *copy.file);
}

TEST(ValuesInInput, TheModelKeepsTheBytesItReadsFrom) {
  const std::string text = X12Text("\r\n");
  Parsed held = ParseHeld(text);
  Parsed copy = ParseCopy(text);
  const std::weak_ptr<const std::string> bytes = held.held;
  held.held.reset();
  EXPECT_FALSE(bytes.expired());  // the interchange's pool holds them
  ExpectSameModels(*held.file, *copy.file);
  held.file.reset();
  EXPECT_TRUE(bytes.expired());  // and lets them go with the model
}

}  // namespace
