// Damaged ".dct" files: every fault is rejected with a message, nothing is read outside the image.
#include <fstream>
#include <functional>
#include <string>

#include "common/tests/scratch.h"
#include "dictionary/dct_format.h"
#include "dictionary/tests/dict_fixture.h"

using namespace dct;

namespace {

// Tests below address records by number, which follows key order. Segments: AK4 is 0, N1 is 1, ST
// is 2. Elements: 143, 1528, 722, 93, 98 are 0 to 4, and the composite C030 takes 5, which makes
// six records. Adding a segment, element or row here changes the numbers in the expected messages.
const char* kSource = R"(
standard X12
version 4010
format 0x500
transaction 850 PO Purchase Order
  row 1 0 ST M 1
  row 1 1 N1 O 1 loop N1 200
  row 2 1 AK4 O 1
end
segment ST Transaction Set Header
  pos 143 M 1
end
segment N1 Name
  notes R0203
  pos 98 M 1
  pos 93 C 1
end
segment AK4 Data Element Note
  pos C030 M 1
end
element 93 AN 1 60 Name
end
element 98 ID 2 3 Entity Identifier Code
  code BT=Bill-to-Party
  code ST=Ship To
end
element 143 ID 3 3 Transaction Set Identifier Code
end
element 722 N0 1 2 Element Position in Segment
end
element 1528 N0 1 2 Component Data Element Position in Composite
end
composite C030 Position in Segment
  comp 722 M
  comp 1528 O
end
)";

using Image = std::vector<unsigned char>;

// Returns a decoded copy; changing it does not touch the image until it is encoded back, which is
// what SetHeader does.
CEDIDictHeader Hdr(const Image& img) { return DecodeHeader(img.data()); }
// Finds record `n` of table `t` from the image's own header: table offset plus n times the record
// size, so segment 1 starts 296 bytes after segment 0. Nothing is checked, so the header must
// still be intact and `n` in range. The pointer is lost once the image is resized.
unsigned char* Rec(Image& img, int t, int n) {
  CEDIDictHeader h = Hdr(img);
  return img.data() + h.offsets[t] + std::size_t(n) * std::size_t(h.sizes[t]);
}
void SetHeader(Image& img, const std::function<void(CEDIDictHeader&)>& change) {
  CEDIDictHeader h = Hdr(img);
  change(h);
  EncodeHeader(h, img.data());
}

// Walks everything a loaded dictionary offers, so that a damaged image that passes the checks
// is exercised as well.
void Exercise(CEDIDictionary& dict) {
  dict.EnumerateItems('T', [&](std::span<const unsigned char> r) {
    // Looks the record up again by the identifier in its raw bytes. Damage may have altered that
    // identifier or the order of the table, so the lookup can fail in an image that loaded, and
    // null is passed over.
    if (CEDIDictTxn* t = dict.GetTransaction(std::string(Text(r.data(), kTxnIdLen)))) {
      t->GetTitle();
      for (int i = 0; i < t->GetRowCount(); ++i) {
        t->GetRowPath(i);
        t->GetLoopEndRow(i);
      }
    }
    return 0;
  });
  dict.EnumerateItems('S', [&](std::span<const unsigned char> r) {
    if (CEDIDictSeg* s = dict.GetSegment(std::string(Text(r.data(), kTagLen)))) {
      s->GetTitle();
      s->GetSyntaxNotes();
      for (int i = 0; i < s->GetElementCount(); ++i) s->GetMaxRepeat(i);
    }
    return 0;
  });
  dict.EnumerateItems('L', [&](std::span<const unsigned char> r) {
    // No null check here, unlike the two lookups above: GetElementSet answers with an object of
    // zero components even for a dictionary that is not loaded, as the fault test below expects,
    // and the loop then does nothing.
    CEDIDictElem* e = dict.GetElementSet(std::string(Text(r.data(), kElemIdLen)));
    std::string out;
    for (int c = 0; c < e->GetComponentCount(); ++c) {
      e->GetCodeDescription("BT", out, c);
      std::vector<std::string> lines;
      e->GetCodeList(c, lines);
      e->GetComponentTitle(c);
      // Component and subcomponent are packed into one number, a hundred per component:
      // subcomponent 3 of component 2 is asked for as 203.
      for (int s = 0; s < e->GetSubComponentCount(c); ++s) e->GetSubTitle(100 * c + s);
    }
    return 0;
  });
}

TEST(DictionaryDamaged, EachFaultIsRejectedWithAClearMessage) {
  const Image good = CompileFixture(kSource);
  {
    // The undamaged image has to load first. Otherwise the cases below could be refused for a
    // reason that has nothing to do with their damage.
    CEDIDictionary dict;
    ASSERT_TRUE(dict.ReadImage("good.dct", good)) << dict.GetLoadError();
  }
  // Most cases change one field and sit just past a limit: element index 6 in a table of 6
  // records, 41 positions where 40 fit. Rows "2 to 4" come from moving the first row to 2 while
  // the count stays 3. The offset 0xFFFFFFF0 is chosen near the top of 32 bits: adding the 24
  // bytes of the record there would wrap round to 8, which looks harmless, so the end must be
  // worked out in a wider type.
  struct Case {
    const char* name;
    std::function<void(Image&)> damage;
    const char* message;
  } cases[] = {
      {"empty file", [](Image& i) { i.clear(); }, "shorter than a dictionary header (0 bytes)"},
      {"cut inside the header", [](Image& i) { i.resize(169); }, "shorter than a dictionary header (169 bytes)"},
      {"wrong magic", [](Image& i) { i[0] = 0x33; }, "not a dictionary file (magic 0x3233)"},
      {"cut inside the tables", [](Image& i) { i.resize(Hdr(i).offsets[kDctSegments] + 10); },
       "segment table: 3 records of 296 bytes"},
      {"table offset past the end",
       [](Image& i) { SetHeader(i, [&](CEDIDictHeader& h) { h.offsets[kDctTransactions] = 0xFFFFFFF0u; }); },
       "transaction table: 1 records of 24 bytes at offset 4294967280 run past the end"},
      {"table inside the header",
       [](Image& i) { SetHeader(i, [](CEDIDictHeader& h) { h.offsets[kDctElements] = 8; }); },
       "element table: offset 8 lies inside the header"},
      {"huge record count",
       [](Image& i) { SetHeader(i, [](CEDIDictHeader& h) { h.counts[kDctRows] = 30000; }); },
       "row table: 30000 records"},
      {"negative record count",
       [](Image& i) { SetHeader(i, [](CEDIDictHeader& h) { h.counts[kDctElements] = -1; }); },
       "element table: negative record count -1"},
      {"record size below the layout",
       [](Image& i) { SetHeader(i, [](CEDIDictHeader& h) { h.sizes[kDctSegments] = 100; }); },
       "segment table: record size 100 is below 296"},
      {"transaction rows outside the row table",
       [](Image& i) { PutI16(Rec(i, kDctTransactions, 0) + kTxnFirstRow, 2); },
       "transaction 0: rows 2 to 4 are outside the row table (3 records)"},
      {"negative first row", [](Image& i) { PutI16(Rec(i, kDctTransactions, 0) + kTxnFirstRow, -3); },
       "transaction 0: rows -3"},
      {"title offset outside the file", [](Image& i) { PutU32(Rec(i, kDctTransactions, 0) + kTxnTitle, 1u << 30); },
       "transaction 0: text offset 1073741824 is outside the file"},
      {"row level too deep", [](Image& i) { PutI16(Rec(i, kDctRows, 1) + kRow.level, 12); },
       "row 1: nesting level 12 is outside 0..11"},
      {"negative row level", [](Image& i) { PutI16(Rec(i, kDctRows, 1) + kRow.level, -1); },
       "row 1: nesting level -1"},
      {"area digit zero", [](Image& i) { Rec(i, kDctRows, 2)[kRow.area] = 0; }, "row 2: area digit 0x00 is not 1..9"},
      {"segment element index outside", [](Image& i) { PutI16(Rec(i, kDctSegments, 1) + kSeg.elems, 6); },
       "segment 1: element index 6 of position 1 is outside the element table (6 records)"},
      {"negative segment element index", [](Image& i) { PutI16(Rec(i, kDctSegments, 1) + kSeg.elems + 2, -1); },
       "segment 1: element index -1 of position 2"},
      {"too many positions", [](Image& i) { PutI16(Rec(i, kDctSegments, 0) + kSeg.count, 41); },
       "segment 0: 41 element positions (at most 40)"},
      {"negative positions", [](Image& i) { PutI16(Rec(i, kDctSegments, 0) + kSeg.count, -2); },
       "segment 0: -2 element positions"},
      {"notes outside the file", [](Image& i) { PutU32(Rec(i, kDctSegments, 1) + kSeg.notes, 0x7FFFFFFF); },
       "segment 1: text offset 2147483647 is outside the file"},
      {"code list outside the file", [](Image& i) { PutU32(Rec(i, kDctElements, 4) + kElemCodes, 999999); },
       "element 4: text offset 999999 is outside the file"},
      {"negative code line count", [](Image& i) { PutI16(Rec(i, kDctElements, 5) + kElemCodeLines, -4); },
       "element 5: negative code-list line count"},
      {"too many components", [](Image& i) { PutI16(Rec(i, kDctComposites, 0) + kCompCount, 33); },
       "composite 0: 33 components (at most 32)"},
      {"component index outside", [](Image& i) { PutI16(Rec(i, kDctComposites, 0) + kCompElems + 2, 6); },
       "composite 0: element index 6 of position 2 is outside the element table"},
      {"custom file without its description",
       [](Image& i) {
         // Format 0x501 sets bit 0, which announces a custom description. At 200 bytes the header
         // is complete but the description is not. The tables are cut off too, so the expected
         // message also shows that the description is checked before them.
         SetHeader(i, [](CEDIDictHeader& h) { h.format = 0x501; });
         i.resize(200);
       },
       "the file ends inside the custom dictionary description"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case, so that damage does not add up and the message can be traced to one
    // fault.
    Image img = good;
    c.damage(img);
    CEDIDictionary dict;
    EXPECT_FALSE(dict.ReadImage("bad.dct", img));
    EXPECT_EQ(dict.GetLoadError().rfind("bad.dct: ", 0), 0u) << dict.GetLoadError();
    EXPECT_NE(dict.GetLoadError().find(c.message), std::string::npos) << dict.GetLoadError();
    // A refused image must leave nothing usable behind. Transactions and segments then answer
    // null, while the element lookup gives an object without components, so callers have to test
    // the two kinds differently.
    EXPECT_FALSE(dict.IsLoaded());
    EXPECT_EQ(dict.GetTransaction("850"), nullptr);
    EXPECT_EQ(dict.GetSegment("N1"), nullptr);
    EXPECT_EQ(dict.GetElementSet("98")->GetComponentCount(), 0);
    EXPECT_TRUE(dict.GetVersion().empty());
  }
}

TEST(DictionaryDamaged, ExtendedTablesPastTheEnd) {
  Image img = CompileFixture(R"(
standard X12
version 5010X222A1
format 0x502
transaction 837 HC Claim
  row 1 0 ST M 1 ctx HDR - - -
end
segment ST Transaction Set Header
  pos 143 M 1
end
element 143 ID 3 3 Transaction Set Identifier Code
end
)");
  // The start of the table still lies inside the file, four bytes before its end, so checking the
  // offset alone would accept it. The end of the table has to be checked as well.
  SetHeader(img, [&](CEDIDictHeader& h) { h.offsets[kDctElementContexts] = static_cast<std::uint32_t>(img.size() - 4); });
  CEDIDictionary dict;
  EXPECT_FALSE(dict.ReadImage("x.dct", img));
  EXPECT_NE(dict.GetLoadError().find("element context table"), std::string::npos) << dict.GetLoadError();
}

// Few results are compared here. A read outside the image would show as a crash or a sanitizer
// report, so the test tells most when built with one.
TEST(DictionaryDamaged, TruncationsAndFlippedBytesNeverReadOutside) {
  const Image good = CompileFixture(kSource);
  // Tries the lengths 0, 7, 14 and so on, always short of the full image. A cut image may be
  // refused with a message or load; if it loads, it is walked in full.
  for (std::size_t n = 0; n < good.size(); n += 7) {
    Image img(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    CEDIDictionary dict;
    if (dict.ReadImage("cut.dct", img)) Exercise(dict);
    else EXPECT_FALSE(dict.GetLoadError().empty());
  }
  // Deterministic pseudo-random damage: one to four bytes changed per round.
  std::uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed. Unsigned arithmetic wraps by definition, so
  // the same bytes are damaged on every run and platform, and a failing round can be repeated.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  int loaded = 0;
  for (int round = 0; round < 3000; ++round) {
    Image img = good;
    // The first draw gives 1 to 4 changes. After that one draw picks the position, without its
    // lowest 8 bits, and another the new byte, from bits 16 to 23. Adding or removing a draw
    // changes the damage in all later rounds.
    for (int k = 0, flips = 1 + next() % 4; k < flips; ++k)
      img[(next() >> 8) % img.size()] = static_cast<unsigned char>(next() >> 16);
    CEDIDictionary dict;
    if (dict.ReadImage("flip.dct", img)) {
      ++loaded;
      Exercise(dict);
    } else {
      EXPECT_FALSE(dict.GetLoadError().empty());
    }
  }
  EXPECT_GT(loaded, 0);  // most flips hit texts, which stay readable
}

// After a failed read the lookups must still be callable and answer with their "nothing" values: a
// count of 0, an empty span, -1 for a record number and null for an element reference.
TEST(DictionaryDamaged, MissingFile) {
  CEDIDictionary dict;
  EXPECT_FALSE(dict.ReadFile("/nonexistent/ansi4010.dct"));
  EXPECT_EQ(dict.GetLoadError(), "/nonexistent/ansi4010.dct: cannot open the file");
  EXPECT_EQ(dict.GetRecordCount(kDctTransactions), 0);
  EXPECT_TRUE(dict.GetRecordSpan(kDctSegments, 0).empty());
  EXPECT_EQ(dict.FindCode("N1", kDctSegments), -1);
  EXPECT_EQ(dict.FindRecord(kDctSegments, "N1"), -1);
  EXPECT_EQ(dict.FindExtendedSegment("837"), -1);
  EXPECT_EQ(dict.GetElementByReference("N101"), nullptr);
}

// A dictionary read from its file is the dictionary read from the file's bytes: the same
// tables, or the same complaint for a damaged one; a folder is refused with its name.
TEST(DictionaryDamaged, AFileReadsAsItsBytes) {
  tarn::test::ScratchDir dir("dict-read");
  const Image good = CompileFixture(kSource);
  Image cut = good;
  // The header is decoded before the resize, so the offset comes from the intact image. The cut
  // falls 10 bytes into the segment table.
  cut.resize(Hdr(cut).offsets[kDctSegments] + 10);
  const struct {
    const char* name;
    Image bytes;
  } cases[] = {{"good", good}, {"cut inside the tables", cut}, {"empty", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "ansi4010.dct";
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disk
    // before ReadFile opens the path. Opening it also empties the file, which matters because the
    // cases share one path and get shorter: no tail of the last one remains.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    CEDIDictionary fromFile, fromBytes;
    // ReadImage is given the path as its name because the name starts the error message; with
    // another name the two messages could not be equal.
    EXPECT_EQ(fromFile.ReadFile(path), fromBytes.ReadImage(path, c.bytes));
    EXPECT_EQ(fromFile.GetLoadError(), fromBytes.GetLoadError());
    EXPECT_EQ(fromFile.GetVersion(), fromBytes.GetVersion());
    for (int table : {kDctTransactions, kDctSegments, kDctElements, kDctRows})
      EXPECT_EQ(fromFile.GetRecordCount(table), fromBytes.GetRecordCount(table)) << table;
  }
  // A folder can be opened as a file on some platforms and fail only when read, so this needs a
  // check of its own. Only the start of the message is compared, as the reason may differ.
  CEDIDictionary folder;
  EXPECT_FALSE(folder.ReadFile(dir.Path()));
  EXPECT_EQ(folder.GetLoadError().rfind(dir.Path() + ": ", 0), 0u) << folder.GetLoadError();
}

}  // namespace
