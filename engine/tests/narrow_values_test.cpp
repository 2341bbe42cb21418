// A segment keeps its own values one byte a separator where no value holds a byte from 1 to 4,
// and two bytes a separator where one does. Either way every reader reads what the two-byte form
// gives, every byte of every value comes back (released delimiters, HL7 escapes, 0xFF, control
// bytes), a change packs the values narrow again where it can, and the values take no more bytes
// than the segment takes in the file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "seg_readers_util.h"
#include "test_util.h"

namespace {

using namespace seg_readers;

std::unique_ptr<CEDIFile> Parse(const std::string& text) {
  auto file = std::make_unique<CEDIFile>();
  CFileStream stream;
  stream.OpenMemory(text);
  file->Parse(stream, -1);
  return file;
}

struct Value {
  const char* tag;
  int element;
  int component;
  int repeat;
  std::string text;
  int subComponent = 0;
};

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> wideTags;  // segments with a byte from 1 to 4 in a value
  std::vector<Value> values;          // what some of the values read
  bool writesAsRead;                  // the writer gives the text back byte for byte
};

std::string X12(const std::string& body) {
  return "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *210101*1200*^*00501*000000001*0*P*:~"
         "GS*PO*SENDER*RECEIVER*20210101*1200*1*X*005010~ST*850*0001~" +
         body + "SE*9*0001~GE*1*1~IEA*1*000000001~";
}

std::vector<Case> Cases() {
  using namespace std::string_literals;
  return {
      {"x12: empty elements, trailing empty components, repeats, 0xFF, control bytes",
       X12("BEG*00*SA*PO1**20210101~REF*ZZ*A^B^^C:D:~DTM*::::::~N1*ST***~MSG*\xFF\xFE\x7F end~"
           "PO1*1*\x01x\x02y\x03z\x04*EA~PID*F****\x05\x0E\x1F~"s),
       {"PO1"},
       {{"REF", 1, 0, 1, "B"}, {"REF", 1, 0, 2, ""}, {"REF", 1, 1, 3, "D"}, {"MSG", 0, 0, 0, "\xFF\xFE\x7F end"},
        {"PO1", 1, 0, 0, "\x01x\x02y\x03z\x04"}, {"PID", 4, 0, 0, "\x05\x0E\x1F"}, {"DTM", 0, 5, 0, ""}},
       true},
      {"x12: a NUL in a value is dropped as before",
       X12("BEG*00*SA*P\0O1**20210101~"s), {}, {{"BEG", 2, 0, 0, "PO1"}}, false},
      {"edifact: every delimiter as data through the release character, control bytes",
       "UNA:+.? 'UNB+UNOA:1+SENDER+RECEIVER+210101:1200+1'UNH+1+ORDERS:D:96A:UN'"
       "BGM+220+PO?+1?:2??3?'4+9'FTX+AAA+++a\x02" "b:c\x03'NAD+BY+123::9++NAME?:X+STREET'"
       "QTY+21:10:::'IMD+F++:::\xFF'UNS+S'UNT+8+1'UNZ+1+1'"s,
       {"FTX"},
       {{"BGM", 1, 0, 0, "PO+1:2?3'4"}, {"FTX", 3, 0, 0, "a\x02" "b"}, {"FTX", 3, 1, 0, "c\x03"},
        {"NAD", 3, 0, 0, "NAME:X"}, {"IMD", 2, 3, 0, "\xFF"}, {"QTY", 0, 1, 0, "10"}},
       true},
      {"hl7: escapes kept as read, repeats, sub-components, a field before the line end",
       "MSH|^~\\&|APP|FAC|APP2|FAC2|20210101||ADT^A01|1|P|2.5\r"
       "PID|1||123^^^HOSP&1.2&ISO~456~~||DOE^JOHN\\S\\X\\F\\Y||19700101|M\r"
       "OBX|1|ST|A^B||te\x04xt|\r"
       "NTE|1||plain note\r"
       "NK1|1|A~B~~C^D|E\r",
       {"OBX"},
       {{"NK1", 1, 0, 1, "B"}, {"NK1", 1, 0, 2, ""}, {"NK1", 1, 1, 3, "D"}, {"PID", 4, 0, 0, "DOE"}, {"PID", 4, 1, 0, "JOHN\\S\\X\\F\\Y"}, {"PID", 2, 3, 0, "HOSP"}, {"PID", 2, 3, 0, "1.2", 1}, {"PID", 2, 3, 0, "ISO", 2},
        {"PID", 2, 0, 1, "456"}, {"OBX", 4, 0, 0, "te\x04xt"}},
       true},
      {"tradacoms: released delimiters",
       "STX=ANA:1+5000000000000:SENDER+5010000000000:RECEIVER+210101:120000+1'"
       "MHD=1+ORDHDR:9'TYP=0430+NEW?+ORDERS'SDT=5000000000000:SUPPLIER?:X+SUPPLIER NAME'MTR=4'END=1'",
       {},
       {{"TYP", 1, 0, 0, "NEW+ORDERS"}, {"SDT", 0, 1, 0, "SUPPLIER:X"}},
       true},
  };
}

// Every segment's element, component and repeat as the test's values name them.
const CEDISeg* Find(const CEDIFile& file, const char* tag) {
  for (const CEDISeg* seg : Segments(file))
    if (std::string_view(seg->GetTag()) == tag) return seg;
  return nullptr;
}

bool Listed(const std::vector<std::string>& tags, const char* tag) {
  for (const std::string& t : tags)
    if (t == tag) return true;
  return false;
}

TEST(NarrowValues, EveryAwkwardByteReadsBackAsTheTwoByteFormGivesIt) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CEDIFile> narrow = Parse(c.text);
    std::unique_ptr<CEDIFile> wide = Parse(c.text);
    const std::vector<CEDISeg*> segs = Segments(*narrow);
    ASSERT_GE(segs.size(), 3u);
    for (CEDISeg* seg : Segments(*wide)) {
      seg->OwnValues();  // the two-byte form, as the changing calls write into
      EXPECT_FALSE(seg->ValuesNarrow()) << seg->GetTag();
    }
    for (const CEDISeg* seg : segs) {
      EXPECT_EQ(seg->ValuesNarrow(), !Listed(c.wideTags, seg->GetTag())) << seg->GetTag();
      EXPECT_FALSE(seg->ValuesInInput());
    }
    for (const Value& v : c.values) {
      SCOPED_TRACE(std::string(v.tag) + " " + std::to_string(v.element));
      const CEDISeg* seg = Find(*narrow, v.tag);
      ASSERT_NE(seg, nullptr);
      EXPECT_EQ(seg->GetSubComponent(v.element, v.component, v.subComponent, v.repeat), v.text);
      EXPECT_EQ(Find(*wide, v.tag)->GetSubComponent(v.element, v.component, v.subComponent, v.repeat), v.text);
    }
    ExpectSameModels(*narrow, *wide);
    if (c.writesAsRead) {
      EXPECT_EQ(Written(*narrow), c.text);
    }
  }
}

// The readers that take one pass read the narrow text through its own table.
TEST(NarrowValues, OnePassReadersGetTheTextAndItsTable) {
  CEDIDelimiters d = X12Delimiters();
  CEDISeg seg("REF");
  ASSERT_EQ(ReadSegment(seg, "ZZ*A^B:C*~", d), 1);
  ASSERT_TRUE(seg.ValuesNarrow());
  std::string_view text;
  const EDIByteKinds* kinds = nullptr;
  ASSERT_TRUE(seg.GetInputValues(text, kinds));
  EXPECT_EQ(kinds, &CEDISeg::NarrowKinds());
  EXPECT_EQ(text, std::string_view("ZZ\1A^B\2C\1", 9));  // X12 repeats off: '^' is data
  EXPECT_EQ(kinds->Of('\1'), EDIPacked::kElement);
  EXPECT_EQ(kinds->Of('\2'), EDIPacked::kComponent);
  EXPECT_EQ(kinds->Of('A'), 0);
  EXPECT_EQ(kinds->Of('\0'), 0);
  std::string scratch;
  EXPECT_EQ(seg.GetBuffer(scratch), std::string_view("ZZ\0\1A^B\0\2C\0\1\0\0", 14));
  seg.OwnValues();  // two bytes a separator: no table
  EXPECT_FALSE(seg.GetInputValues(text, kinds));
}

// Changes go through the two-byte form and end narrow where no value holds a byte from 1 to 4.
TEST(NarrowValues, ChangesPackNarrowAgainWhereTheyCan) {
  CEDIEnv env;
  struct Change {
    const char* name;
    std::function<void(CEDISeg&)> apply;
    bool narrow;
    std::string shown;  // Show: separators as * : & ^
  };
  const std::vector<Change> changes = {
      {"a value", [](CEDISeg& s) { s.SetValue(1, 1, 0, "X"); }, true, "A*B:X*C"},
      {"a value with a control byte", [](CEDISeg& s) { s.SetValue(1, 1, 0, "\x02"); }, false, "A*B:\x02*C"},
      {"that value taken out again",
       [](CEDISeg& s) {
         s.SetValue(1, 1, 0, "\x04");
         s.SetValue(1, 1, 0, "");
       },
       true, "A*B:*C"},
      {"a repeat", [](CEDISeg& s) { s.SetElementRepeat(2, 1, "R"); }, true, "A*B*C^R"},
      {"a repeat removed",
       [](CEDISeg& s) {
         s.SetElementRepeat(2, 1, "R");
         s.RemoveElementRepeat(2, 1);
       },
       true, "A*B*C"},
      {"an element whole", [](CEDISeg& s) { s.SetElementWhole(0, "P:Q", X12Delimiters()); }, true, "P:Q*B*C"},
      {"a tag kept behind the values", [](CEDISeg& s) { s.SetTag("LONGTAG"); }, true, "A*B*C"},
      {"packed bytes installed", [](CEDISeg& s) { s.SetBuffer(std::string("K\0\1\0\1L\0\0", 8)); }, true, "K**L"},
      {"the two-byte form asked for", [](CEDISeg& s) { s.OwnValues(); }, false, "A*B*C"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    CEDISeg loose("N1");
    CEDISeg* pooled = env.SegmentPool().Allocate("N1", &env);
    for (CEDISeg* seg : {&loose, pooled}) {
      seg->SetValue(0, 0, 0, "A");
      seg->SetValue(1, 0, 0, "B");
      seg->SetValue(2, 0, 0, "C");
      ASSERT_TRUE(seg->ValuesNarrow());
      c.apply(*seg);
      EXPECT_EQ(seg->ValuesNarrow(), c.narrow);
      EXPECT_EQ(Show(*seg), c.shown);
      EXPECT_STREQ(seg->GetTag(), std::string(c.name) == "a tag kept behind the values" ? "LONGTAG" : "N1");
      // A copy keeps the form and the values.
      CEDISeg copy;
      copy.CopyFrom(*seg);
      EXPECT_EQ(Show(copy), c.shown);
      EXPECT_STREQ(copy.GetTag(), seg->GetTag());
      std::string a, b;
      EXPECT_EQ(copy.GetBuffer(a), seg->GetBuffer(b));
      // Narrow values of a few bytes keep no end: they are the one-pass readers' text; two-byte
      // ones end at NUL NUL.
      const std::string_view own = seg->OwnBytes();
      if (c.narrow) {
        std::string_view text;
        const EDIByteKinds* kinds = nullptr;
        ASSERT_TRUE(seg->GetInputValues(text, kinds));
        EXPECT_EQ(own, text);
        EXPECT_EQ(own.find('\0'), std::string_view::npos);
      } else {
        ASSERT_GE(own.size(), 2u);
        EXPECT_EQ(own.substr(own.size() - 2), std::string_view("\0\0", 2));
      }
    }
    env.SegmentPool().Release(pooled);
  }
}

// Narrow values of 1 to 255 bytes keep no end byte (their size is kept beside the links), longer
// ones end at a NUL. Every reader stops at their size: for a record's own bytes the allocation
// ends there (the address sanitizer calls out a byte read beyond), for a pool record the next
// segment's values follow (a reader running on would count their separators). Each reads what
// the two-byte form gives, before and after a change that crosses the size kept, and the
// segment writes back as read.
TEST(NarrowValues, ValuesWithoutAnEndAreReadToTheirSizeAlone) {
  struct Case {
    const char* name;
    std::string text;     // the segment after its tag, terminator included
    std::string content;  // the narrow values it keeps
  };
  const std::string run(300, 'v');
  auto values = [&](std::size_t size) { return "P*" + run.substr(0, size - 2); };  // `size` bytes kept
  std::vector<Case> cases = {
      {"one byte", "A~", "A"},
      {"a trailing empty element", "A*~", "A\1"},
      {"only separators", "*:*~", "\1\2\1"},
      {"components and empty ones", "ZZ*A:B::C*D~", "ZZ\1A\2B\2\2C\1D"},
  };
  for (std::size_t size : {254, 255, 256, 257, 300}) {
    std::string content = values(size);
    content[1] = '\1';
    cases.push_back({"long", values(size) + "~", content});
  }
  CEDIDelimiters d = X12Delimiters();
  for (const Case& c : cases) {
    for (const char* tag : {"REF", "LONGTAG"}) {  // a numbered tag, one kept behind the values
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.content.size()) + " " + tag);
      CEDIEnv env;
      CEDISeg loose(tag);
      CEDISeg* pooled = env.SegmentPool().Allocate(tag, &env);
      ASSERT_EQ(ReadSegment(loose, c.text, d), 1);
      ASSERT_EQ(ReadSegment(*pooled, c.text, d), 1);
      CEDISeg* next = env.SegmentPool().Allocate("N1", &env);
      ASSERT_EQ(ReadSegment(*next, "Q*R:S*T*U~", d), 1);
      if (std::string_view(tag) == "REF") {  // the next values right behind
        ASSERT_EQ(next->OwnBytes().data(), pooled->OwnBytes().data() + pooled->OwnBytes().size());
      }
      for (CEDISeg* seg : {&loose, pooled}) {
        ASSERT_TRUE(seg->ValuesNarrow());
        const bool sized = c.content.size() <= 255;
        EXPECT_EQ(seg->OwnBytes(), sized ? c.content : c.content + std::string(1, '\0'));
        std::string_view text;
        const EDIByteKinds* kinds = nullptr;
        ASSERT_TRUE(seg->GetInputValues(text, kinds));
        EXPECT_EQ(text, c.content);
        EXPECT_STREQ(seg->GetTag(), tag);
        EXPECT_EQ(WriteSegment(*seg, d), tag + ("*" + c.text));
        CEDISeg wide;
        wide.CopyFrom(*seg);
        wide.OwnValues();
        ASSERT_FALSE(wide.ValuesNarrow());
        ExpectSameValues(*seg, wide, &d);
        // A change across the size kept: values kept with their size grow beyond it, longer
        // ones shrink to a few bytes.
        auto change = [&](CEDISeg& s) {
          if (sized) s.SetValue(1, 1, 0, run.substr(0, 256));
          else s.SetValue(1, 0, 0, "w");
        };
        change(*seg);
        change(wide);
        wide.OwnValues();
        const std::string_view own = seg->OwnBytes();
        if (sized) {
          EXPECT_GT(own.size(), 257u);
          EXPECT_EQ(own.back(), '\0');
        } else {
          EXPECT_EQ(own, std::string_view("P\1w", 3));
        }
        ASSERT_TRUE(seg->ValuesNarrow());
        EXPECT_STREQ(seg->GetTag(), tag);
        ExpectSameValues(*seg, wide, &d);
      }
      EXPECT_EQ(next->GetElementCount(), 4);
      EXPECT_EQ(next->GetComponent(1, 1), "S");
      EXPECT_EQ(next->GetElement(3), "U");
    }
  }
}

// Each segment's values (and a tag kept with them) take no more bytes than the segment in the
// file: its tag, separators, values and terminator.
TEST(NarrowValues, PackedBytesAreAtMostTheSegmentsBytesInTheFile) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CEDIFile> file = Parse(c.text);
    for (const CEDISeg* seg : Segments(*file)) {
      if (!seg->ValuesNarrow()) continue;  // a control byte in a value: two bytes a separator
      const CEDIDelimiters* d = seg->GetParent()->GetDelimiters();
      const std::string inFile = WriteSegment(*seg, *d);
      EXPECT_LE(seg->OwnBytes().size(), inFile.size() - d->LineEnd().size()) << inFile;
    }
  }
  // Short components and empty positions: two bytes a separator would take more than the file.
  CEDIDelimiters d = X12Delimiters();
  for (const char* text : {"::::::~", "*****~", "1:2:3:4:5~", "A^B^C^D~"}) {
    SCOPED_TRACE(text);
    CEDISeg seg("DTM");
    ASSERT_EQ(ReadSegment(seg, text, d), 1);
    EXPECT_TRUE(seg.ValuesNarrow());
    EXPECT_LE(seg.OwnBytes().size(), 4 + std::string_view(text).size());  // "DTM*" and the text
  }
}

}  // namespace
