// A segment of more elements than its record counts (127 and up) is read element after element
// through an index of where each element lies: reading every element walks the values once, in
// every form the values are kept in, and every change of the segment leaves each reader reading
// what a fresh segment of the same values reads.
#include <gtest/gtest.h>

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
#include "seg_readers_util.h"

namespace {

using namespace seg_readers;

// The value of element `e` of the wide segments below: every seventh a composite, every
// eleventh two repeats where the standard has a repeat separator (`repeat` not 0).
bool Repeated(int e, char repeat) { return repeat && e % 11 == 5; }
std::string WideValue(int e, char component, char repeat) {
  std::string value = "V" + std::to_string(e);
  if (e % 7 == 3) value += std::string(1, component) + "C" + std::to_string(e);
  if (Repeated(e, repeat)) value += std::string(1, repeat) + "R" + std::to_string(e);
  return value;
}

// One interchange of each standard whose transaction holds a segment of `elements` elements
// (WideValue each) between two short ones.
struct WideShape {
  const char* name;
  std::string (*text)(int elements);
  char component;
  char repeat;
};

std::string WideX12(int elements) {
  std::string wide = "REF";
  for (int e = 0; e < elements; ++e) wide += "*" + WideValue(e, ':', '^');
  return "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *210101*1200*^*00501*000000001*0*P*:~\n"
         "GS*PO*SENDER*RECEIVER*20210101*1200*1*X*005010~\nST*850*0001~\nBEG*00*SA*PO1**20210101~\n" +
         wide + "~\nDTM*002*20210101~\nSE*5*0001~\nGE*1*1~\nIEA*1*000000001~\n";
}

std::string WideEdifact(int elements) {
  std::string wide = "FTX";
  for (int e = 0; e < elements; ++e) wide += "+" + WideValue(e, ':', 0);
  return "UNA:+.? 'UNB+UNOA:4+SENDER+RECEIVER+210101:1200+1'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'" + wide +
         "'DTM+137:20210101:102'UNT+5+1'UNZ+1+1'";
}

std::string WideHl7(int elements) {
  std::string wide = "OBX";
  for (int e = 0; e < elements; ++e) wide += "|" + WideValue(e, '^', '~');
  return "MSH|^~\\&|APP|FAC|APP2|FAC2|20210101||ORU^R01|1|P|2.5\rPID|1||123\r" + wide + "\rNTE|1||note\r";
}

const WideShape kShapes[] = {{"x12", WideX12, ':', '^'}, {"edifact", WideEdifact, ':', 0}, {"hl7", WideHl7, '^', '~'}};

struct Parsed {
  std::shared_ptr<const std::string> held;
  std::unique_ptr<CEDIFile> file = std::make_unique<CEDIFile>();
};

// Parsed with the bytes held (values stay in them) or from a copy (values packed in the pool).
Parsed Parse(const std::string& text, bool held) {
  Parsed p;
  CFileStream stream;
  if (held) {
    p.held = std::make_shared<const std::string>(text);
    stream.OpenHeldMemory(p.held);
  } else {
    stream.OpenMemory(text);
  }
  p.file->Parse(stream, -1);
  return p;
}

// The segment of the most elements.
CEDISeg* Widest(const CEDIFile& file) {
  CEDISeg* widest = nullptr;
  for (CEDISeg* seg : Segments(file))
    if (!widest || seg->GetElementCount() > widest->GetElementCount()) widest = seg;
  return widest;
}

// Every element read as the page of a transaction reads it, in order: each reader at each
// element, the count asked before each.
void ReadEveryElement(const CEDISeg& seg, const CEDIDelimiters& d, int elements, const WideShape& shape) {
  for (int e = 0; e < elements; ++e) {
    ASSERT_EQ(seg.GetElementCount(), elements);
    ASSERT_EQ(seg.GetElementChecked(e), "V" + std::to_string(e)) << e;
    ASSERT_EQ(seg.GetRepeatCount(e), Repeated(e, shape.repeat) ? 2 : 1) << e;
    ASSERT_EQ(seg.GetComponentCount(e, 0), e % 7 == 3 ? 2 : 1) << e;
    ASSERT_EQ(seg.GetSubComponentCount(e, 0, 0), 1) << e;
    if (e % 7 == 3) {
      ASSERT_EQ(seg.GetComponentChecked(e, 1), "C" + std::to_string(e)) << e;
    }
    if (Repeated(e, shape.repeat)) {
      ASSERT_EQ(seg.GetElementChecked(e, 1), "R" + std::to_string(e)) << e;
    }
    ASSERT_EQ(seg.GetElementWhole(e, d), WideValue(e, shape.component, shape.repeat)) << e;
  }
}

// Each standard's 16,000-element segment, its values in the bytes read and packed in the pool:
// reading every element with every reader walks the values once (to make the index), where
// walking from the first element each time steps over some 16,000 * 16,000 / 2 elements.
TEST(ElementIndex, ReadingEveryElementOfAWideSegmentWalksItOnce) {
  constexpr int kElements = 16000;
  for (const WideShape& shape : kShapes) {
    for (const bool held : {true, false}) {
      SCOPED_TRACE(std::string(shape.name) + (held ? " held" : " copy"));
      Parsed parsed = Parse(shape.text(kElements), held);
      const CEDISeg* seg = Widest(*parsed.file);
      ASSERT_NE(seg, nullptr);
      ASSERT_EQ(seg->ValuesInInput(), held);
      const CEDIDelimiters* d = seg->GetParent()->GetDelimiters();
      ASSERT_NE(d, nullptr);
      const std::uint64_t before = CEDISeg::ElementsWalked();
      ReadEveryElement(*seg, *d, kElements, shape);
      EXPECT_LE(CEDISeg::ElementsWalked() - before, std::uint64_t{2} * kElements);
      EXPECT_GE(CEDISeg::ElementIndexesHeld(), 1u);
    }
  }
}

// The two-byte form (a value holding a control byte keeps it) and a record outside a pool.
TEST(ElementIndex, ReadingEveryElementOfAWideLooseSegmentWalksItOnce) {
  constexpr int kElements = 16000;
  CEDISeg seg("REF");
  std::string packed;
  for (int e = 0; e < kElements; ++e) {
    if (e) packed += std::string("\0\1", 2);
    packed += "V" + std::to_string(e);
  }
  packed += '\3';  // a level byte in the last value: the values stay two bytes a separator
  seg.SetBuffer(packed);
  ASSERT_FALSE(seg.ValuesNarrow());
  const std::uint64_t before = CEDISeg::ElementsWalked();
  for (int e = 0; e < kElements; ++e) {
    ASSERT_EQ(seg.GetElementCount(), kElements);
    const std::string expected = "V" + std::to_string(e) + (e + 1 == kElements ? "\3" : "");
    ASSERT_EQ(seg.GetElementChecked(e), expected) << e;
    ASSERT_EQ(seg.GetComponentCount(e, 0), 1) << e;
  }
  EXPECT_LE(CEDISeg::ElementsWalked() - before, std::uint64_t{2} * kElements);
}

// Every way a segment changes, after its index was made: each reader at each position reads what
// the same values read in a fresh record, and the change itself is where it was put.
TEST(ElementIndex, EveryChangeAfterTheIndexKeepsEveryReaderRight) {
  constexpr int kElements = 300;
  struct Edit {
    const char* name;
    std::function<void(CEDISeg&, CEDIFile&)> change;
    int count;         // the element count after it
    int element;       // an element to look at (-1: none)
    const char* value; // its first value then
  };
  const Edit edits[] = {
      {"set an element longer", [](CEDISeg& s, CEDIFile&) { s.SetElement(5, "A MUCH LONGER VALUE"); }, kElements, 5,
       "A MUCH LONGER VALUE"},
      {"set an element empty", [](CEDISeg& s, CEDIFile&) { s.SetElement(5, ""); }, kElements, 6, "V6"},
      {"insert beyond the last", [](CEDISeg& s, CEDIFile&) { s.SetElement(kElements + 9, "NEW"); }, kElements + 10,
       kElements + 9, "NEW"},
      {"delete the last", [](CEDISeg& s, CEDIFile&) { s.SetElement(kElements - 1, ""); }, kElements - 1,
       kElements - 2, "V298"},
      {"set a component", [](CEDISeg& s, CEDIFile&) { s.SetValue(8, 3, 0, "C3"); }, kElements, 9, "V9"},
      {"add a repeat", [](CEDISeg& s, CEDIFile&) { s.SetElementRepeat(9, 2, "R2"); }, kElements, 10, "V10"},
      {"remove a repeat", [](CEDISeg& s, CEDIFile&) { s.RemoveElementRepeat(16, 1); }, kElements, 17, "V17"},
      {"set the segment's text", [](CEDISeg& s, CEDIFile&) { s.SetBuffer(std::string("A\0\1B\0\1C", 7)); }, 3, 2,
       "C"},
      {"set a wider text",
       [](CEDISeg& s, CEDIFile&) {
         std::string packed;
         for (int e = 0; e < 2 * kElements; ++e) packed += (e ? std::string("\0\1", 2) : "") + "W" + std::to_string(e);
         s.SetBuffer(packed);
       },
       2 * kElements, 2 * kElements - 1, "W599"},
      {"set an element whole",
       [](CEDISeg& s, CEDIFile&) { s.SetElementWhole(2, "P:Q", *s.GetParent()->GetDelimiters()); }, kElements, 2,
       "P"},
      {"set a long tag", [](CEDISeg& s, CEDIFile&) { s.SetTag("LONGTAG1"); }, kElements, 150, "V150"},
      {"copy another segment",
       [](CEDISeg& s, CEDIFile&) {
         CEDISeg other("ZZZ");
         for (int e = 0; e < 200; ++e) other.SetElement(e, "O" + std::to_string(e));
         (void)other.GetElement(199);  // its own index made too
         s.CopyFrom(other);
       },
       200, 199, "O199"},
      {"own the values", [](CEDISeg& s, CEDIFile&) { s.OwnValues(); }, kElements, 299, "V299"},
      {"move to another interchange",
       [](CEDISeg& s, CEDIFile&) {
         CEDIParseObject* home = s.GetParent();
         CEDIEnv other;
         s.SetParent(&other);  // values kept in the bytes read are copied on the way
         s.SetParent(home);
         s.SetElement(0, "MOVED");
       },
       kElements, 0, "MOVED"},
  };
  for (const bool held : {true, false}) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(std::string(edit.name) + (held ? " held" : " copy"));
      Parsed parsed = Parse(WideX12(kElements), held);
      CEDISeg* seg = Widest(*parsed.file);
      ASSERT_NE(seg, nullptr);
      const CEDIDelimiters d = *seg->GetParent()->GetDelimiters();
      ASSERT_EQ(seg->GetElement(kElements - 1), "V299");  // the index is made
      edit.change(*seg, *parsed.file);
      EXPECT_EQ(seg->GetElementCount(), edit.count);
      if (edit.element >= 0) {
        const std::string_view value = seg->GetElementChecked(edit.element);
        EXPECT_EQ(std::string(value).substr(0, std::string_view(edit.value).size()), edit.value);
      }
      std::string scratch;
      CEDISeg fresh(seg->GetTag());
      fresh.SetBuffer(seg->GetBuffer(scratch));
      ExpectSameValues(*seg, fresh, &d);
    }
  }
}

// A record given back to its pool and handed out again reads its own values, not by the index of
// the one before; records freed with their pool's blocks leave no index behind; files made one
// after another read their own.
TEST(ElementIndex, AReleasedOrFreedRecordLeavesNoIndexBehind) {
  {
    CEDIEnv env;
    CEDISeg* first = env.SegmentPool().Allocate("REF", &env);
    for (int e = 0; e < 200; ++e) first->SetElement(e, "A" + std::to_string(e));
    ASSERT_EQ(first->GetElement(150), "A150");
    env.SegmentPool().Release(first);
    CEDISeg* second = env.SegmentPool().Allocate("REF", &env);
    ASSERT_EQ(second, first);  // the same record again
    for (int e = 0; e < 180; ++e) second->SetElement(e, "BB" + std::to_string(e));
    EXPECT_EQ(second->GetElementCount(), 180);
    EXPECT_EQ(second->GetElement(150), "BB150");
  }
  // Records freed with their pool's blocks, without being destroyed one by one: as many indexed
  // as the process keeps, then none once their interchange is gone.
  {
    std::string wide;
    for (int k = 0; k < 16; ++k) {
      wide += "REF";
      for (int e = 0; e < 130; ++e) wide += "*A" + std::to_string(e);
      wide += "~\n";
    }
    std::string text = WideX12(1);
    text.insert(text.find("DTM*"), wide);
    Parsed parsed = Parse(text, false);
    int indexed = 0;
    for (const CEDISeg* seg : Segments(*parsed.file)) {
      if (seg->GetElementCount() != 130) continue;
      ASSERT_EQ(seg->GetElement(129), "A129");
      ++indexed;
    }
    ASSERT_EQ(indexed, 16);
    ASSERT_EQ(CEDISeg::ElementIndexesHeld(), 16u);
  }
  EXPECT_EQ(CEDISeg::ElementIndexesHeld(), 0u);
  for (int round = 0; round < 3; ++round) {
    const int elements = 200 + 50 * round;  // each file's segment wider than the one before
    std::string text = WideX12(elements);
    Parsed parsed = Parse(text, round % 2 == 0);
    const CEDISeg* seg = Widest(*parsed.file);
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->GetElementCount(), elements);
    EXPECT_EQ(seg->GetElement(elements - 1), "V" + std::to_string(elements - 1));
  }
}

}  // namespace
