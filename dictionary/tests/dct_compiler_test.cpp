// The dictionary compiler: bad source is rejected with file:line and a reason; the image reads
// back into the same source.
#include <fstream>
#include <sstream>

#include "dictionary/dct_format.h"
#include "dictionary/tests/dict_fixture.h"
#include "tarnix_build_dirs.h"

namespace {

// Runs both compiler steps and returns the message they leave. BuildImage runs only when
// ParseSource succeeds, so the text comes from the first step that refuses, and a source that
// passes both is expected to give an empty string.
std::string Compile(const std::string& text) {
  dct::Source src;
  std::string error;
  std::vector<unsigned char> image;
  if (dct::ParseSource(text, "t.src", src, error)) dct::BuildImage(src, "t.src", image, error);
  return error;
}

// The source compiled into `image`, read back from it and printed again.
std::string PrintedBack(const std::string& text, std::vector<unsigned char>& image) {
  // `src` is what the parser made of the text, `back` what the reader recovers from the image.
  // Printing `back` makes the result depend on what the image really holds. The image is left with
  // the caller, who may inspect or damage it.
  dct::Source src, back;
  std::string error;
  // These are EXPECT and not ASSERT because an ASSERT in a function that returns a value does not
  // compile. After a failure the later steps still run, so read the first reported message.
  EXPECT_TRUE(dct::ParseSource(text, "t.src", src, error)) << error;
  EXPECT_TRUE(dct::BuildImage(src, "t.src", image, error)) << error;
  EXPECT_TRUE(dct::ReadSource("t.dct", image, back, error)) << error;
  return dct::PrintSource(back);
}

const char* kHead = "standard X12\nversion 4010\nformat 0x500\n";
const char* kElem = "element 98 ID 2 3 Entity\nend\n";

TEST(DictionaryCompiler, RejectsBadSourceWithFileLineAndReason) {
  struct Case {
    const char* name;
    std::string text;
    // The start of the message, not the whole of it: "format word 0x10000 is outside" leaves off
    // the range that follows.
    const char* error;
  } cases[] = {
      {"no standard", "version 4010\n", "t.src:1: 'standard' must come first"},
      {"empty source", "# nothing\n", "t.src:1: the source names no standard"},
      {"unknown keyword", std::string(kHead) + "segmant N1 Name\n", "t.src:4: unknown keyword 'segmant'"},
      {"unknown standard", "standard X13\n", "t.src:1: standard 'X13' is not a number"},
      {"standard twice", "standard X12\nstandard HL7\n", "t.src:2: standard given twice"},
      {"format out of range", "standard X12\nformat 0x10000\n", "t.src:2: format word 0x10000 is outside"},
      {"version too long", "standard X12\nversion 123456789012345678901234\n",
       "t.src:2: version name longer than 23 characters"},
      {"block without end", std::string(kHead) + "segment N1 Name\n  pos 98 M 1\n",
       "t.src:4: segment block has no 'end'"},
      {"tag too long", std::string(kHead) + "segment N1234 Name\nend\n",
       "t.src:4: segment tag 'N1234' is longer than 4 characters"},
      {"requirement not a letter", std::string(kHead) + kElem + "segment N1 Name\n  pos 98 MM 1\nend\n",
       "t.src:7: requirement must be one letter"},
      {"repeat not a number", std::string(kHead) + kElem + "segment N1 Name\n  pos 98 M x\nend\n",
       "t.src:7: maximum repeat 'x' is not a number"},
      {"trailing text", std::string(kHead) + kElem + "segment N1 Name\n  pos 98 M 1 extra\nend\n",
       "t.src:7: unexpected text 'extra'"},
      {"HL7 positions carry no repeat", "standard HL7\nversion 2.5\nelement ST AN 1 2 S\nend\nsegment MSH M\n  pos ST M 1\nend\n",
       "t.src:6: unexpected text '1'"},
      {"undefined element", std::string(kHead) + "segment N1 Name\n  pos 98 M 1\nend\n",
       "t.src:5: element 98 is not defined"},
      {"element twice", std::string(kHead) + kElem + kElem, "t.src:6: element 98 is defined twice (first at line 4)"},
      {"element and composite share an id",
       std::string(kHead) + kElem + "composite 98 Pair\n  comp 98 M\nend\n",
       "t.src:6: identifier 98 is defined twice (first at line 4)"},
      {"unknown data type", std::string(kHead) + "element 98 XY 2 3 Entity\nend\n",
       "t.src:4: unknown data type 'XY'"},
      {"composite written as an element", std::string(kHead) + "element 98 & 2 3 Entity\nend\n",
       "t.src:4: composites are written as composite blocks"},
      {"too many components",
       std::string(kHead) + kElem + "composite C1 Big\n" + [] {
         std::string s;
         for (int i = 0; i < 33; ++i) s += "  comp 98 O\n";
         return s;
       }() + "end\n",
       "t.src:39: more than 32 components"},
      {"row without segment block", std::string(kHead) + "transaction 850 PO Order\n  row 1 0 ST M 1\nend\n",
       "t.src:5: segment ST has no segment block"},
      {"row level too deep", std::string(kHead) + "transaction 850 PO Order\n  row 1 12 ST M 1\nend\n",
       "t.src:5: level 12 is outside 0..11"},
      {"area digit zero", std::string(kHead) + "transaction 850 PO Order\n  row 0 0 ST M 1\nend\n",
       "t.src:5: area digit must be 1..9"},
      {"unknown row option", std::string(kHead) + "transaction 850 PO Order\n  row 1 0 ST M 1 lop N1 2\nend\n",
       "t.src:5: unknown row option 'lop'"},
      {"loop id too long", std::string(kHead) + "transaction 850 PO Order\n  row 1 1 ST M 1 loop 1234567 2\nend\n",
       "t.src:5: loop identifier '1234567' is longer than 6 characters"},
      {"row context without extended tables",
       std::string(kHead) + "segment ST H\nend\ntransaction 850 PO Order\n  row 1 0 ST M 1 ctx A - - -\nend\n",
       "t.src:7: row contexts need a 5010X version name and format 0x502"},
      {"row title without the row-title format",
       "standard X12\nversion 5010X222A1\nformat 0x502\nsegment NM1 Name\nend\n"
       "transaction 837 HC C\n  row 1 0 NM1 M 1 ctx 3 - - 1 title Receiver Name\nend\n",
       "t.src:7: row titles need a 5010X version name and format 0x504"},
      {"row title without extended tables",
       std::string(kHead) + "segment ST H\nend\ntransaction 850 PO Order\n  row 1 0 ST M 1 title Head\nend\n",
       "t.src:7: row titles need a 5010X version name and format 0x504"},
      {"element context without extended tables",
       std::string(kHead) + "element 98 ID 2 3 Entity\n  context A 1 837 -\nend\n",
       "t.src:5: element contexts need a 5010X version name and format 0x502"},
      {"context usage no row has",
       "standard X12\nversion 5010X222A1\nformat 0x502\n" + std::string(kElem) +
           "element 98 ID 2 3 Entity\n  context ZZ 1 837 -\nend\n",
       "t.src:6: context element 98 is used by no row of transaction 837"},
      {"component usage of another element",
       "standard X12\nversion 5010X222A1\nformat 0x502\nsegment SBR S\n  pos C040 O 1\nend\n"
       "transaction 837 HC C\n  row 1 0 SBR M 1 ctx 3 - - 1\nend\n" + std::string(kElem) +
           "element 127 AN 1 50 Ref\nend\nelement 98 ID 2 3 Entity\n  context 3 1 837 - 2\n  code ZZ=Z\nend\n"
           "composite C040 Reference\n  comp 98 M\n  comp 127 O\nend\n",
       "t.src:14: element 98 is not component 2 of C040"},
      {"component usage no composite has",
       "standard X12\nversion 5010X222A1\nformat 0x502\nsegment SBR S\n  pos C040 O 1\nend\n"
       "transaction 837 HC C\n  row 1 0 SBR M 1 ctx 3 - - 1\nend\n" + std::string(kElem) +
           "element 98 ID 2 3 Entity\n  context 4 1 837 - 1\n  code ZZ=Z\nend\n"
           "composite C040 Reference\n  comp 98 M\nend\n",
       "t.src:12: component usage 98 is used by no composite of transaction 837"},
      {"description without the custom bit", std::string(kHead) + "description Mine\n",
       "t.src:4: a description needs bit 0 (custom) of the format word"},
      {"transaction twice",
       std::string(kHead) + "transaction 850 PO A\nend\ntransaction 850 PO B\nend\n",
       "t.src:6: transaction 850 is defined twice"},
      {"empty code line", std::string(kHead) + "element 98 ID 2 3 Entity\n  code\nend\n",
       "t.src:5: empty code line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cutting the message to the expected length makes this a test of its beginning. A shorter or
    // empty message, as from a source that wrongly compiles, is compared whole and fails. The
    // second Compile runs only on failure, to show the full text.
    EXPECT_EQ(Compile(c.text).substr(0, std::string(c.error).size()), c.error) << Compile(c.text);
  }
}

// A leading zero does not mean octal: 010 is read as 10, not 8, while 0x10 is read as 16.
TEST(DictionaryCompiler, NumbersAreDecimalOrHexadecimal) {
  auto dict = LoadFixture(std::string(kHead) + "element 98 ID 010 0x10 Entity\nend\n");
  CEDIDictElem* e = dict->GetElementSet("98");
  EXPECT_EQ(e->GetMinLength(0), 10);
  EXPECT_EQ(e->GetMaxLength(0), 16);
  // A number must be digits to its end. "1x" is refused as a whole word and not read as 1 with
  // something left over.
  EXPECT_EQ(Compile(std::string(kHead) + "element 98 ID 1x 3 Entity\nend\n"),
            "t.src:4: minimum length '1x' is not a number");
}

// Whatever a source lacks, the compiler either refuses it with a place or writes a file that the
// reader accepts.
TEST(DictionaryCompiler, EveryImageItWritesPassesTheReader) {
  // Works on the real X12 source from the source folder, so that the removed lines hit blocks,
  // rows, contexts and code lists as they occur in practice.
  std::ifstream in(std::string(TARNIX_DICT_SOURCE_DIR) + "/ansi5010x222a1.src");
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> lines;
  for (std::string line; std::getline(all, line);) lines.push_back(line);
  // Stops here if the file could not be opened or is nearly empty; otherwise the loop below would
  // have little or nothing to remove and the failure would show up far from its cause.
  ASSERT_GT(lines.size(), 100u);
  int refused = 0;
  // Removes one line per round, at indexes 0, 3, 6 and so on, and compiles what remains. Each
  // round handles the whole source, so a smaller step costs proportionally more time.
  for (std::size_t skip = 0; skip < lines.size(); skip += 3) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (i != skip) text += lines[i] + "\n";
    // Declared inside the loop so that a round starts with an empty source, message and image and
    // cannot pass or fail on what the round before left behind.
    dct::Source src;
    std::string error;
    std::vector<unsigned char> image;
    if (!dct::ParseSource(text, "t.src", src, error) || !dct::BuildImage(src, "t.src", image, error)) {
      ++refused;
      // `rfind` with position 0 looks at the start of the string only, so this asks whether the
      // message begins with the source name. A refusal without a place fails even if its reason is
      // right.
      EXPECT_EQ(error.rfind("t.src:", 0), 0u) << error;
      continue;
    }
    // Both steps accepted the shortened source, so the reader has to accept the image too. A
    // complaint here means that the compiler let through something that the reader's checks
    // forbid. `skip` counts from 0, hence the +1 in the message.
    CEDIDictionary dict;
    EXPECT_TRUE(dict.ReadImage("ansi5010x222a1.dct", image)) << "without line " << skip + 1 << ": "
                                                           << dict.GetLoadError();
  }
  // Shows that the refusing branch was taken at least once; without this the check of the places
  // above could pass by not running.
  EXPECT_GT(refused, 0);
}

// The rules depend on the standard number. For 1, leading zeros go and letters become capitals:
// "005010x222a1" gives "5010X222A1". For 2 the dot goes as well, "d.96a" to "D96A", but for 3 dots
// stay, as in "2.5.1". "00" is kept as it is, so stripping zeros does not leave an empty name.
TEST(DictionaryCompiler, NormalisesVersionNames) {
  struct Case {
    int standard;
    const char* in;
    const char* out;
  } cases[] = {{1, "004010", "4010"}, {1, "4010", "4010"}, {1, "005010x222a1", "5010X222A1"},
               {2, "d.96a", "D96A"},  {2, "D97A", "D97A"},  {3, "2.5.1", "2.5.1"},
               {5, "1998", "1998"},   {1, "00", "00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(dct::NormaliseVersion(c.standard, c.in), c.out);
  }
  // The same rule seen from outside: the name is normalised on its way from the source to the
  // header, so a reader finds "4010" whichever spelling the source used.
  auto dict = LoadFixture("standard X12\nversion 004010\nformat 0x500\n");
  EXPECT_STREQ(dict->GetHeader().versionName.data(), "4010");
}

// The segments are given as ZZ, AA, MM and must be found at 2, 0 and 1: a record's number is its
// place in key order, not in the source. Tests that address records by number rely on this.
TEST(DictionaryCompiler, WritesSortedTablesAndSharedTexts) {
  auto dict = LoadFixture(std::string(kHead) + R"(
segment ZZ Last
  pos 98 M 1
end
segment AA First
  pos 98 M 1
end
segment MM Middle
end
element 98 ID 2 3 Entity
  code BT=Bill-to-Party
end
element 128 ID 2 3 Entity
  code BT=Bill-to-Party
end
)");
  EXPECT_EQ(dict->FindRecord(kDctSegments, "AA"), 0);
  EXPECT_EQ(dict->FindRecord(kDctSegments, "MM"), 1);
  // FindCode takes the key first and the table second, the reverse of FindRecord, and answers with
  // the same kind of record number.
  EXPECT_EQ(dict->FindCode("ZZ", kDctSegments), 2);
  EXPECT_EQ(dict->FindRecord(kDctElements, "128"), 0);  // byte order: "128" before "98"
  // Equal texts are stored once.
  auto e1 = dict->GetRecordSpan(kDctElements, 0), e2 = dict->GetRecordSpan(kDctElements, 1);
  // Compares the stored offsets, not the texts they lead to. Both elements are titled "Entity" and
  // have the same code line, so equal offsets show that the two records point at one copy.
  EXPECT_EQ(dct::U32(e1.data() + dct::kElemTitle), dct::U32(e2.data() + dct::kElemTitle));
  EXPECT_EQ(dct::U32(e1.data() + dct::kElemCodes), dct::U32(e2.data() + dct::kElemCodes));
}

TEST(DictionaryCompiler, DumpPrintsTheSourceBack) {
  // The comparison is exact, so this text must already be in the printer's form: transactions,
  // segments, elements, composites, with a blank line between blocks and keys in byte order, which
  // puts element 722 before 98. The same content in another order would be printed differently and
  // fail.
  const std::string text = std::string(kHead) + R"(
transaction 850 PO Purchase Order
  row 1 0 ST M 1 link 4
  row 2 1 N1 O 1 loop N1 200
end

segment N1 Name
  notes R0203
  pos 98 M 1
  pos C030 O 1
end

segment ST Transaction Set Header
end

element 722 N0 1 2 Element Position in Segment
end

element 98 ID 2 3 Entity Identifier Code
  code BT=Bill-to-Party
end

composite C030 Position in Segment
  comp 722 M
end
)";
  std::vector<unsigned char> image;
  EXPECT_EQ(PrintedBack(text, image), text);

  // A damaged image is refused with the reader's message.
  dct::Source back;
  std::string error;
  // Keeps the first 100 bytes of an image that was read without complaint just above, so the
  // length is the sole reason for the refusal. The message starts with the name given to
  // ReadSource, "t.dct", and not with the source's name.
  image.resize(100);
  EXPECT_FALSE(dct::ReadSource("t.dct", image, back, error));
  EXPECT_EQ(error, "t.dct: the file is shorter than a dictionary header (100 bytes)");
}

// A composite's component with a code list of its own in one usage (SBR01-1 of one row): the
// composite of that usage names the component's own record; other usages and the plain
// composite keep the plain element. The dump prints the usage back with its component number.
TEST(DictionaryCompiler, ComponentUsagesCarryTheirCodes) {
  // Element 128 appears twice without being a duplicate: the second block has a `context` line,
  // which ties it to one usage. The last number on that line is the component, counted from 1, so
  // these codes belong to component 1 of C040 where the row has context 3.
  const std::string text = R"(standard X12
version 5010X222A1
format 0x502

transaction 837 HC Claim
  row 1 0 SBR M 1 ctx 3 - - 1
  row 1 0 SBR O 1 ctx 4 - - 1
end

segment SBR Subscriber
  pos C040 O 1
end

element 127 AN 1 50 Reference Identification
end

element 128 ID 2 3 Reference Identification Qualifier
end

element 128 ID 2 3 Reference Identification Qualifier
  context 3 1 837 - 1
  code ZZ=Mutually Defined
  code BB=Authorization Number
end

composite C040 Reference Identifier
  comp 128 M
  comp 127 O
end
)";
  auto dict = LoadFixture(text);
  std::vector<std::string> codes;
  // The getters count components from 0, so component 1 of the source is asked for as 0 here.
  dict->GetContextElement("C040", "3", 1, "", "837")->GetCodeList(0, codes);
  // Code lines keep the order of the source, ZZ before BB; unlike the record tables they are not
  // sorted.
  EXPECT_EQ(codes, (std::vector<std::string>{"ZZ=Mutually Defined", "BB=Authorization Number"}));
  EXPECT_TRUE(dict->GetContextElement("C040", "3", 1, "", "837")->HasCode(0, "BB"));
  EXPECT_FALSE(dict->GetContextElement("C040", "3", 1, "", "837")->HasCodeList(1));
  // The row with context 4 has no component usage of its own, so it gets the plain element 128,
  // which has no codes. The composite itself is still complete there, with both its components.
  EXPECT_FALSE(dict->GetContextElement("C040", "4", 1, "", "837")->HasCodeList(0));
  EXPECT_EQ(dict->GetContextElement("C040", "4", 1, "", "837")->GetComponentCount(), 2);

  std::vector<unsigned char> image;
  EXPECT_EQ(PrintedBack(text, image), text);
}

// A guide names a segment differently in each loop: a row may carry its own title, which the
// transaction's definition answers for that row; a row without one answers nothing and the
// segment's title holds. The dump prints the titles back, and the tables stay the extended ones.
TEST(DictionaryCompiler, RowsCarryTheirOwnTitles) {
  // `title` takes the rest of the line, spaces included, so it comes last in the row. The first
  // row has none, to test titled and untitled rows in one table.
  const std::string text = R"(standard X12
version 5010X222A1
format 0x504

transaction 837 HC Claim
  row 1 1 NM1 M 1 loop 1000A 1 ctx 0 - - 1
  row 1 1 NM1 M 1 loop 1000B 1 ctx 1 - - 1 title Receiver Name
  row 2 1 HL M 1 loop 2000A 999999 ctx 2 - - 2 title Billing Provider Hierarchical Level
end

segment NM1 Submitter Name
  pos 98 M 1
end

segment HL Hierarchical Level
  pos 98 M 1
end

element 98 ID 2 3 Entity
end
)";
  auto dict = LoadFixture(text);
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->HasExtendedTables());
  EXPECT_EQ(dict->GetFormatWord(), dct::kRowTitlesFormat);
  CEDIDictTxn* txn = dict->GetTransaction("837");
  ASSERT_NE(txn, nullptr);
  // Rows count from 0 within the transaction. Row 0 exists but has no title; 3 is one past the
  // last row and -1 lies before the first. All three must give an empty string and not null,
  // because EXPECT_STREQ treats the two as different.
  const struct {
    int row;
    const char* title;
  } cases[] = {{0, ""}, {1, "Receiver Name"}, {2, "Billing Provider Hierarchical Level"}, {3, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_STREQ(txn->GetRowTitle(c.row), c.title) << "row " << c.row;
  EXPECT_STREQ(dict->GetSegment("NM1")->GetTitle(), "Submitter Name");

  std::vector<unsigned char> image;
  EXPECT_EQ(PrintedBack(text, image), text);
  // The header records the row size that the file was written with, and for this format it must be
  // the larger, titled one. The reader steps from row to row by that size.
  EXPECT_EQ(dct::DecodeHeader(image.data()).sizes[kDctRows], static_cast<std::int16_t>(dct::kTitledRowSize));
}

// Files of the earlier extended format (rows without titles) read as before: no row has a title.
TEST(DictionaryCompiler, ExtendedFilesWithoutRowTitlesStillRead) {
  // Format 0x502 has contexts but no room for row titles, so the title getter must notice this and
  // answer with an empty string.
  auto dict = LoadFixture("standard X12\nversion 5010X222A1\nformat 0x502\nsegment NM1 Submitter Name\nend\n"
                          "transaction 837 HC Claim\n  row 1 1 NM1 M 1 loop 1000A 1 ctx 0 - - 1\n"
                          "  row 1 1 NM1 M 1 loop 1000B 1 ctx 1 - - 1\nend\n");
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->HasExtendedTables());
  CEDIDictTxn* txn = dict->GetTransaction("837");
  ASSERT_NE(txn, nullptr);
  ASSERT_EQ(txn->GetRowCount(), 2);
  EXPECT_STREQ(txn->GetRowTitle(1), "");
  // Tests the second row on purpose: the first starts at the table's offset whatever the record
  // size, while a wrong size would misplace the second and spoil its loop identifier.
  EXPECT_STREQ(txn->GetRowLoopId(1), "1000B");
}

TEST(DictionaryCompiler, BuiltCopiesDifferOnlyInTheirVersionName) {
  // Binary mode keeps the bytes as they are on disk; text mode may translate line ends on some
  // platforms and change sizes and positions.
  auto read = [](const std::string& name) {
    std::ifstream in(BuiltDictionary(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::string d96a = read("und96a.dct"), d97a = read("und97a.dct"), d98b = read("und98b.dct");
  // Must stop the test when it fails, since the loop below uses the length of one file to index
  // the other. Files that cannot be opened come back empty and equal in size, and are caught by
  // the count of differing bytes, which is then 0.
  ASSERT_EQ(d96a.size(), d97a.size());
  ASSERT_EQ(d96a.size(), d98b.size());
  int differ = 0;
  for (std::size_t i = 0; i < d96a.size(); ++i) differ += d96a[i] != d97a[i];
  EXPECT_EQ(differ, 1);  // "D96A" -> "D97A" in the header's version name
  // The length 5 takes in the zero byte after "D98B", so this also checks that the name ends there
  // and is not followed by left-over characters.
  EXPECT_EQ(d98b.substr(dct::kHdrVersion, 5), std::string("D98B", 5));
}

}  // namespace

// A coded value of a user-defined table (IS) keeps its type through the image: the code lines
// are read as an ID element's, and the dump prints IS back.
TEST(DictionaryCompiler, UserDefinedTableTypePrintsBack) {
  const std::string text = R"(standard HL7
version 2.2
format 0x500

element PV102 ID 1 1 Patient Class
  code I=Inpatient
end

element PV110 IS 1 3 Hospital Service
  code CAR=Cardiac Service
end
)";
  std::vector<unsigned char> image;
  EXPECT_EQ(PrintedBack(text, image), text);
  char type = 0, suffix = 0;
  // The two-letter name is split into a base type and a suffix, and TypeName joins them again. The
  // suffix is what keeps IS apart from ID when the dump is printed.
  ASSERT_TRUE(dct::TypeFromName("IS", type, suffix));
  EXPECT_EQ(type, 'I');
  EXPECT_EQ(suffix, 'S');
  EXPECT_EQ(dct::TypeName(type, suffix), "IS");
  // Reuses the variable that still holds 'S' from the call before, so the check for 0 proves that
  // TypeFromName clears the suffix and does not merely leave it alone.
  ASSERT_TRUE(dct::TypeFromName("ID", type, suffix));
  EXPECT_EQ(suffix, 0);
}
