// Definitions: transactions and row paths, segments, elements and composites, the cache.
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "dictionary/tests/dict_fixture.h"
#include "tarnix_build_dirs.h"

namespace {

// Collects the path of each row in row order, so that one comparison covers the rows, their order
// and their loop nesting together.
std::vector<std::string> Paths(CEDIDictTxn* txn) {
  std::vector<std::string> out;
  for (int r = 0; r < txn->GetRowCount(); ++r) out.push_back(txn->GetRowPath(r));
  return out;
}

// A path is the area, then the loops around the row from the outside in, then the row's own tag.
// In the 850, row 14 is "B.PO1.PID.PID": body area, loop PO1, loop PID inside it, segment PID. A
// segment that opens a loop therefore shows its tag twice, once as the loop and once as itself.
TEST(DictionaryTransaction, RowPathsOfThreeAndFiveAreas) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIDictTxn* po = dict->GetTransaction("850");
  ASSERT_NE(po, nullptr);
  EXPECT_STREQ(po->GetTitle(), "Purchase Order");
  EXPECT_STREQ(po->GetFunctionalGroupId(), "PO");
  EXPECT_EQ(Paths(po), (std::vector<std::string>{
                           "H.ST", "H.BEG", "H.CUR", "H.REF", "H.PER", "H.DTM", "H.N1.N1", "H.N1.N2",
                           "H.N1.N3", "H.N1.N4", "H.N1.REF", "H.N1.PER", "B.PO1.PO1", "B.PO1.CUR",
                           "B.PO1.PID.PID", "B.PO1.REF", "B.PO1.DTM", "B.PO1.N1.N1", "B.PO1.N1.N2",
                           "B.PO1.N1.N3", "B.PO1.N1.N4", "T.CTT.CTT", "T.CTT.AMT", "T.SE"}));

  // The 820 has several body areas, so its paths start with B1, B2 or B3 where those of the 850
  // start with a plain B.
  CEDIDictTxn* ra = dict->GetTransaction("820");
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(Paths(ra), (std::vector<std::string>{
                           "H.ST", "H.BPR", "H.TRN", "H.CUR", "H.REF", "H.DTM", "H.N1.N1", "H.N1.N2",
                           "H.N1.N3", "H.N1.N4", "B1.ENT.ENT", "B1.ENT.N1.N1", "B1.ENT.N1.REF",
                           "B2.RMR.RMR", "B2.RMR.REF", "B2.RMR.DTM", "B3.AMT", "T.SE"}));

  CEDIDictTxn* fa = dict->GetTransaction("997");
  ASSERT_NE(fa, nullptr);
  // AK4 lies two loops deep, in AK3 within AK2. The next row, AK5, has left AK3 but is still
  // inside AK2, so its path is one part shorter.
  EXPECT_EQ(fa->GetRowPath(4), "H.AK2.AK3.AK4");
  EXPECT_EQ(fa->GetRowPath(5), "H.AK2.AK5");
  // The path accessor throws on a row outside the table, while the tag and loop-end accessors
  // answer such a row with "" and -1. Code that walks paths has to keep its index between 0 and
  // the row count less one.
  EXPECT_THROW(fa->GetRowPath(-1), std::invalid_argument);
  EXPECT_THROW(fa->GetRowPath(fa->GetRowCount()), std::invalid_argument);
}

// The row numbers used here count from 0 in the path list of the 850: 3 is the header REF, 6 the
// header N1, 12 the PO1, 14 the PID, and 23 the closing SE.
TEST(DictionaryTransaction, RowAccessorsAndLoopEnds) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIDictTxn* po = dict->GetTransaction("850");
  ASSERT_NE(po, nullptr);
  ASSERT_EQ(po->GetRowCount(), 24);
  EXPECT_STREQ(po->GetRowTag(6), "N1");
  EXPECT_EQ(po->GetRowLevel(6), 1);
  // The row that opens a loop carries the repeat count and the identifier of that loop, which are
  // separate from the row's own maximum use.
  EXPECT_EQ(po->GetRowLoopRepeat(6), 200);
  EXPECT_STREQ(po->GetRowLoopId(6), "N1");
  EXPECT_EQ(po->GetRowMaxUse(3), 999999);
  EXPECT_EQ(po->GetRowRequirement(12), 'M');
  // The parent is the loop around the row's own loop. Row 6 opens the header N1 loop, which
  // nothing encloses, so the answer is -1 although the row is itself in a loop.
  EXPECT_EQ(po->GetRowParentLoop(6), -1);
  EXPECT_EQ(po->GetLoopEndRow(6), 11);   // N1 loop: N1 .. PER
  EXPECT_EQ(po->GetLoopEndRow(12), 20);  // PO1 loop with its nested PID and N1 loops
  EXPECT_EQ(po->GetLoopEndRow(14), 14);  // PID loop of one row
  // A row outside every loop ends at itself, so a caller can step to the end row plus one without
  // first asking whether the row opens a loop.
  EXPECT_EQ(po->GetLoopEndRow(23), 23);
  // A row past the table gives -1 here, and an empty string as its tag in the next check, not a
  // null pointer.
  EXPECT_EQ(po->GetLoopEndRow(99), -1);
  EXPECT_STREQ(po->GetRowTag(99), "");
}

// In HL7, several trigger events share one message structure. A request for such an event is
// answered with the definition of the structure, so the id of the result can differ from the name
// asked for: ADT_A04 gives ADT_A01.
TEST(DictionaryTransaction, HL7StructureAliases) {
  auto dict = LoadBuilt("hl725.dct");
  CEDIDictTxn* a01 = dict->GetTransaction("ADT_A01");
  ASSERT_NE(a01, nullptr);
  struct Case {
    const char* request;
    const char* id;
    const char* firstRows;
  } cases[] = {
      {"ADT_A04", "ADT_A01", "MSH EVN PID"},
      {"ADT_A13", "ADT_A01", "MSH EVN PID"},
      {"ACK_A01", "ACK_A01", "MSH MSA ERR"},
      {"ACK_R01", "ACK_R01", "MSH MSA ERR"},
      {"ADR_A19", "ADR_A19", "MSH MSA ERR"},
      {"QRY_A19", "QRY_A19", "MSH QRD QRF"},
      {"ORU_R01", "ORU_R01", "MSH PID PD1"},
  };
  // The first three tags are compared along with the id, since a right id on a wrong row table
  // would otherwise pass. ACK_A01 and ADR_A19 both start MSH MSA ERR, so there it is the id that
  // tells them apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    CEDIDictTxn* txn = dict->GetTransaction(c.request);
    ASSERT_NE(txn, nullptr);
    EXPECT_STREQ(txn->GetId(), c.id);
    EXPECT_EQ(std::string(txn->GetRowTag(0)) + " " + txn->GetRowTag(1) + " " + txn->GetRowTag(2), c.firstRows);
  }
  // An alias resolves to the cached structure; asking again does not grow the cache.
  EXPECT_EQ(dict->GetTransaction("ADT_A04"), a01);
  // The count is taken after ADT_A04 was resolved. A further alias, ADT_A08, must then give the
  // same object and leave the count as it was, so one structure is held once however many events
  // lead to it.
  std::size_t cached = dict->GetCachedItemCount();
  EXPECT_EQ(dict->GetTransaction("ADT_A08"), a01);
  EXPECT_EQ(dict->GetCachedItemCount(), cached);
  // An event that belongs to no structure gives null, as does a name too short to hold a message
  // type and an event.
  EXPECT_EQ(dict->GetTransaction("ADT_A99"), nullptr);
  EXPECT_EQ(dict->GetTransaction("A0"), nullptr);
  // HL7 row loop identifiers use the long layout.
  CEDIDictTxn* oru = dict->GetTransaction("ORU_R01");
  // The identifier has 17 characters, so a layout with a short identifier field would cut it and
  // every path built from it.
  EXPECT_STREQ(oru->GetRowLoopId(6), "ORDER_OBSERVATION");
  EXPECT_EQ(oru->GetRowPath(9), "H.PATIENT_RESULT.ORDER_OBSERVATION.OBSERVATION.OBX");

  // Version 2.3 has no message-structure list: only the structures themselves and ACK.
  auto v23 = LoadBuilt("hl723.dct");
  EXPECT_EQ(v23->GetTransaction("ADT_A04"), nullptr);
  EXPECT_NE(v23->GetTransaction("ACK_A04"), nullptr);
  // X12 knows no aliases.
  auto x12 = LoadBuilt("ansi4010.dct");
  EXPECT_EQ(x12->GetTransaction("ACK_850"), nullptr);
}

// Positions count from 0, so index 0 of N1 is what X12 writes as N101. Past either end, the
// element definition and the element record are null and the requirement is -1.
TEST(DictionarySegment, PositionsRequirementsAndRepeats) {
  auto x4010 = LoadBuilt("ansi4010.dct");
  CEDIDictSeg* n1 = x4010->GetSegment("N1");
  ASSERT_NE(n1, nullptr);
  EXPECT_STREQ(n1->GetTitle(), "Name");
  EXPECT_EQ(n1->GetElementCount(), 4);
  EXPECT_STREQ(n1->GetElementDef(0)->GetId(), "98");
  EXPECT_EQ(n1->GetElementDef(4), nullptr);
  EXPECT_EQ(n1->GetElementDef(-1), nullptr);
  EXPECT_EQ(n1->GetRequirement(0), 'M');
  EXPECT_EQ(n1->GetRequirement(1), 'C');
  EXPECT_EQ(n1->GetRequirement(4), -1);
  // Several notes are joined by a bar. By X12 notation, R0203 asks for at least one of positions 2
  // and 3, and P0304 asks for positions 3 and 4 together or not at all.
  EXPECT_STREQ(n1->GetSyntaxNotes(), "R0203|P0304");
  // A segment without notes gives a null pointer, not an empty string, so callers have to test it
  // before reading.
  EXPECT_EQ(x4010->GetSegment("N2")->GetSyntaxNotes(), nullptr);
  ASSERT_NE(n1->GetElementRecord(2), nullptr);
  // An element record starts with the element's id, ended by a zero byte, which is why its bytes
  // can be read as a C string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(n1->GetElementRecord(2))), "66");
  EXPECT_EQ(n1->GetElementRecord(4), nullptr);
  // 4010 has no repetition: every position repeats once, the rest not at all.
  EXPECT_EQ(n1->GetMaxRepeat(0), 1);
  // Index 10 lies beyond the four elements of N1. The answer 0 leaves no room for even one
  // occurrence, unlike the 1 of a real position.
  EXPECT_EQ(n1->GetMaxRepeat(10), 0);
  EXPECT_EQ(x4010->GetSegment("AK4")->GetMaxRepeat(0), 1);  // composite C030

  auto x5010 = LoadBuilt("ansi5010.dct");
  CEDIDictSeg* eq = x5010->GetSegment("EQ");
  ASSERT_NE(eq, nullptr);
  EXPECT_EQ(eq->GetMaxRepeat(0), 99);
  EXPECT_EQ(eq->GetMaxRepeat(1), 1);
  EXPECT_EQ(x5010->GetSegment("CTX")->GetMaxRepeat(0), 1);  // a composite position repeats once
  // The new count is written into the loaded definition. The dictionary hands the same object to
  // whoever asks for this segment, so the change reaches the other holders too.
  eq->SetMaxRepeat(1, 5);
  EXPECT_EQ(eq->GetMaxRepeat(1), 5);

  auto hl7 = LoadBuilt("hl725.dct");
  CEDIDictSeg* pid = hl7->GetSegment("PID");
  ASSERT_NE(pid, nullptr);
  // HL7 positions answer INT_MAX, which amounts to no limit. Setting a count of 3 changes nothing,
  // because the HL7 segment record has no place for it.
  EXPECT_EQ(pid->GetMaxRepeat(2), INT_MAX);
  pid->SetMaxRepeat(2, 3);
  EXPECT_EQ(pid->GetMaxRepeat(2), INT_MAX);
  std::vector<unsigned char> record;
  pid->GetRecord(record);
  EXPECT_EQ(record.size(), CEDIDictSeg::kHL7RecordSize);
}

// A failed segment lookup gives null and leaves the cache alone. This differs from element lookup,
// which stores an empty definition for an id it cannot find.
TEST(DictionarySegment, ReferencesAndCache) {
  auto dict = LoadBuilt("ansi4010.dct");
  std::size_t before = dict->GetCachedItemCount();
  EXPECT_EQ(dict->GetSegment("ZZZ"), nullptr);
  EXPECT_EQ(dict->GetCachedItemCount(), before);

  CEDIDictSeg* a = dict->GetSegment("REF");
  CEDIDictSeg* b = dict->GetSegment("REF");
  EXPECT_EQ(a, b);
  // Both calls return one object, and each adds a reference. Release takes the count from 2 to 1,
  // and DecRef then returns the new count, 0.
  EXPECT_EQ(a->GetRefCount(), 2);
  b->Release();
  EXPECT_EQ(a->GetDictionary(), dict.get());
  EXPECT_EQ(a->DecRef(), 0);
  EXPECT_STREQ(a->GetTitle(), "Reference Identification");  // still alive: the dictionary owns it

  // A reference is a segment tag followed by a two-digit position, which may be followed by a
  // component: REF02 is position 2 of REF. N10402 still answers 67, the element at N104. The null
  // cases include a tag without a position, a position that is not a number, an unknown segment,
  // and position 99 of a segment with four elements.
  struct Case {
    const char* ref;
    const char* element;
  } cases[] = {{"N101", "98"}, {"REF02", "127"}, {"N10402", "67"}, {"PO1010", nullptr},
               {"N1", nullptr}, {"N1X1", nullptr}, {"ZZ01", nullptr}, {"N199", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    CEDIDictElem* e = dict->GetElementByReference(c.ref);
    // A null element in the table means that the reference must not resolve. The loop then moves
    // on, as there is no definition whose id could be read.
    if (!c.element) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetId(), c.element);
  }
}

TEST(DictionaryElement, SimpleElementsCodesAndEmptyDefinitions) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIDictElem* e98 = dict->GetElementSet("98");
  EXPECT_EQ(e98->GetComponentCount(), 1);
  // The type is answered as its first letter, so ID gives 'I'. The suffix is kept for types such
  // as N0 and is 0 here, although ID has a second letter.
  EXPECT_EQ(e98->GetDataType(0), 'I');
  EXPECT_EQ(e98->GetDataTypeSuffix(0), 0);
  EXPECT_EQ(e98->GetMinLength(0), 2);
  EXPECT_EQ(e98->GetMaxLength(0), 3);
  EXPECT_EQ(e98->GetRequirement(0), 0);  // a simple element has no letter of its own
  EXPECT_STREQ(e98->GetTitle(), "Entity Identifier Code");
  EXPECT_STREQ(e98->GetComponentTitle(0), "Entity Identifier Code");
  EXPECT_TRUE(e98->HasCodeList(0));
  EXPECT_FALSE(e98->HasCodeList(1));
  std::string out;
  e98->GetCodeDescription("BT", out, 0);
  EXPECT_EQ(out, "Bill-to-Party");
  // A code has to match as a whole: "B" is the beginning of BT and BY but finds neither. The
  // output string is emptied on a miss, so the description of the previous call does not linger.
  e98->GetCodeDescription("B", out, 0);
  EXPECT_EQ(out, "");
  std::vector<std::string> seen;
  // Enumeration goes on while the callback returns 0 and otherwise stops and returns the
  // callback's value. BT and BY give 0 and PE gives 7, so 7 comes back and PE is the last line
  // seen.
  EXPECT_EQ(e98->EnumerateCodes([&](std::string_view line) { seen.emplace_back(line); return line[0] == 'P' ? 7 : 0; }, 0), 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"BT=Bill-to-Party", "BY=Buying Party (Purchaser)", "PE=Payee"}));
  // An element without a code list gives -1 and not the callback's 1, so -1 should not be used as
  // a callback's own stop value.
  EXPECT_EQ(dict->GetElementSet("93")->EnumerateCodes([](std::string_view) { return 1; }, 0), -1);
  // In X12, the digit of an N type is the number of implied decimals. The suffix is the character
  // '0', which is distinct from the value 0 that stands for no suffix.
  EXPECT_EQ(dict->GetElementSet("96")->GetDataTypeSuffix(0), '0');
  EXPECT_EQ(dict->GetElementSet("96")->GetDataType(0), 'N');

  std::size_t before = dict->GetCachedItemCount();
  // An unknown id gives an empty definition in place of null. It is cached like a real one: the
  // count grows by one, and asking again returns the same pointer. Callers recognise it by its
  // component count of 0.
  CEDIDictElem* missing = dict->GetElementSet("99999");
  EXPECT_EQ(missing->GetComponentCount(), 0);
  EXPECT_EQ(missing->GetDataType(0), -1);
  EXPECT_EQ(missing->GetMinLength(0), -1);
  EXPECT_EQ(missing->GetComponentRecord(0), nullptr);
  EXPECT_EQ(dict->GetCachedItemCount(), before + 1);
  EXPECT_EQ(dict->GetElementSet("99999"), missing);
}

// A composite answers for each component by index, with a requirement letter that comes from the
// composite's own row, where a simple element has none.
TEST(DictionaryElement, CompositesAndTheBuiltInTable) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIDictElem* c030 = dict->GetElementSet("C030");
  ASSERT_EQ(c030->GetComponentCount(), 2);
  EXPECT_EQ(c030->GetRequirement(0), 'M');
  EXPECT_EQ(c030->GetRequirement(1), 'O');
  EXPECT_STREQ(c030->GetTitle(), "Position in Segment");
  EXPECT_STREQ(c030->GetComponentTitle(1), "Component Data Element Position in Composite");

  // C040 is not in this dictionary: the built-in table describes it.
  CEDIDictElem* c040 = dict->GetElementSet("C040");
  ASSERT_EQ(c040->GetComponentCount(), 6);
  std::string ids, letters;
  for (int i = 0; i < 6; ++i) {
    // Ids and letters are gathered into two strings so that a failure shows the whole composite at
    // once. The table yields three pairs of 128 and 127, the first mandatory and the other two
    // conditional.
    ids += std::string(reinterpret_cast<const char*>(c040->GetComponentRecord(i))) + " ";
    letters += static_cast<char>(c040->GetRequirement(i));
  }
  EXPECT_EQ(ids, "128 127 128 127 128 127 ");
  EXPECT_EQ(letters, "MMCCCC");
  // The title is that of element 128, the first component, and not a name for the composite as a
  // whole.
  EXPECT_STREQ(c040->GetTitle(), "Reference Identification Qualifier");
  // Rows whose element the dictionary lacks are left out (C001 has 355 only here).
  EXPECT_EQ(dict->GetElementSet("C001")->GetComponentCount(), 5);
  // An id that neither the dictionary nor the built-in table knows ends as the usual empty
  // definition.
  EXPECT_EQ(dict->GetElementSet("C999")->GetComponentCount(), 0);
}

// A sub-component is addressed by one number: the component index times 100 plus the index within
// it, both from 0. So 203 is component 2 of OUTER, which is INNER, and its item 3, which is D. The
// fixture gives A to D maximum lengths of 1 to 4, so a wrong item shows in the length.
TEST(DictionaryElement, SubComponentsByFlatIndex) {
  auto dict = LoadFixture(R"(
standard HL7
version 2.5
format 0x500
segment ZZZ Test
  pos OUTER M
end
element ST AN 1 10 String
end
element A AN 1 1 First
end
element B AN 1 2 Second
end
element C AN 1 3 Third
end
element D ID 1 4 Fourth
  code ISO3166=ISO country code table
  code 99L=99 local table
end
composite INNER Inner
  comp A M
  comp B O
  comp C O
  comp D M
end
composite OUTER Outer
  comp ST M
  comp ST O
  comp INNER O
end
)");
  CEDIDictElem* outer = dict->GetElementSet("OUTER");
  ASSERT_EQ(outer->GetComponentCount(), 3);
  EXPECT_EQ(outer->GetSubComponentCount(2), 4);
  // A simple component has no sub-components, which is how it is told from a nested composite.
  EXPECT_EQ(outer->GetSubComponentCount(0), 0);
  EXPECT_STREQ(outer->GetSubTitle(203), "Fourth");
  EXPECT_EQ(outer->GetSubMaxLength(203), 4);
  EXPECT_EQ(outer->GetSubMinLength(203), 1);
  EXPECT_EQ(outer->GetSubDataType(203), 'I');
  EXPECT_EQ(outer->GetSubDataTypeSuffix(203), 0);
  EXPECT_EQ(outer->GetSubRequirement(203), 'M');
  EXPECT_EQ(outer->GetSubRequirement(201), 'O');
  // INNER ends at index 3, so 204 names nothing. Records and titles then come back null, and
  // lengths -1. Index 3 fails as well: it means item 3 of component 0, which is a simple element.
  EXPECT_EQ(outer->GetSubComponentRecord(204), nullptr);
  EXPECT_EQ(outer->GetSubComponentRecord(-1), nullptr);
  EXPECT_EQ(outer->GetSubMaxLength(-1), -1);
  EXPECT_EQ(outer->GetSubTitle(3), nullptr);

  std::string out;
  // The code calls take component and item as two arguments, so 2 and 3 here name the same element
  // D as the flat index 203.
  outer->GetSubCodeDescription("ISO3166", out, 2, 3);
  EXPECT_EQ(out, "ISO country code table");
  // HL7 also matches a code by the first letters of its description for a few prefixes.
  outer->GetSubCodeDescription("ISOxyz", out, 2, 3);
  EXPECT_EQ(out, "ISO country code table");
  outer->GetSubCodeDescription("99abc", out, 2, 3);  // the "99" rule is not used for sub-components
  EXPECT_EQ(out, "");
  int lines = 0;
  EXPECT_EQ(outer->EnumerateSubCodes([&](std::string_view) { return ++lines == 2 ? 5 : 0; }, 2, 3), 5);
  // Item 0 of INNER is A, which has no codes, so the result is -1 as for a plain element.
  EXPECT_EQ(outer->EnumerateSubCodes([](std::string_view) { return 1; }, 2, 0), -1);

  CEDIDictElem* d = dict->GetElementSet("D");
  // Asked as an element in its own right, D does apply the "99" rule: 99abc is not a listed code,
  // but the description of 99L begins with 99. The same request through OUTER found nothing.
  d->GetCodeDescription("99abc", out, 0);
  EXPECT_EQ(out, "99 local table");
  d->GetCodeDescription("XYZ", out, 0);
  EXPECT_EQ(out, "");

  // The PID-3 identifier of the built HL7 dictionary: its assigning authority is a composite.
  auto hl7 = LoadBuilt("hl725.dct");
  CEDIDictElem* cx = hl7->GetSegment("PID")->GetElementDef(2);
  ASSERT_EQ(cx->GetComponentCount(), 6);
  EXPECT_EQ(cx->GetSubComponentCount(3), 3);
  // Flat index 302 is the third item of the fourth component.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cx->GetSubComponentRecord(302))), "0301");
}

}  // namespace

namespace {

// The index from tag to rows matches whole tags. N1 stands in the header at row 6 and again inside
// the PO1 loop at row 17, while "N" and "N1X" find nothing. A tag that is absent, empty or
// overlong gives an empty list.
TEST(DictionaryTransaction, RowsOfEachTagInRowOrder) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIDictTxn* po = dict->GetTransaction("850");
  ASSERT_NE(po, nullptr);
  struct Case {
    const char* tag;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"N1", {6, 17}}, {"REF", {3, 10, 15}}, {"ST", {0}}, {"SE", {23}}, {"PID", {14}},
      {"NTE", {}},     {"", {}},             {"N", {}},   {"N1X", {}}, {"VERYLONGTAG", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(po->GetRowsOfTag(c.tag), c.rows);
  }
  // Every row is found under its own tag.
  for (int r = 0; r < po->GetRowCount(); ++r) {
    // This is the reverse check: the table above proves a few tags, and this loop proves that no
    // row was left out of the index.
    const std::vector<int>& rows = po->GetRowsOfTag(po->GetRowTag(r));
    EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r;
  }
}

// The mandatory rows of a range are those a pass over every row of the range finds, for every
// range of the table and ranges reaching outside it.
TEST(DictionaryTransaction, MandatoryRowsOfEveryRange) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIDictTxn* po = dict->GetTransaction("850");
  ASSERT_NE(po, nullptr);
  const int n = po->GetRowCount();
  ASSERT_GT(n, 10);
  std::vector<int> all, plain;
  for (int r = 0; r < n; ++r) {
    // The expected lists are built by a plain scan, independent of the stored ones. A mandatory
    // row goes into the second list when it has no loop repeat count, that is, when it does not
    // open a loop.
    if (po->GetRowRequirement(r) != 'M') continue;
    all.push_back(r);
    if (po->GetRowLoopRepeat(r) <= 0) plain.push_back(r);
  }
  ASSERT_FALSE(all.empty());
  ASSERT_LT(all.size(), static_cast<std::size_t>(n));  // (optional rows are left out: the test can fail)
  ASSERT_FALSE(plain.empty());
  ASSERT_LT(plain.size(), all.size());  // (mandatory loops are left out of the plain rows)
  EXPECT_EQ(po->GetMandatoryRows(), all);
  EXPECT_EQ(po->GetMandatoryPlainRows(), plain);
  // Both bounds run from two below the table to two above it, so the pairs include ranges that
  // start before row 0, end past the last row, are empty, or have their end before their start.
  for (int first = -2; first <= n + 2; ++first) {
    for (int end = -2; end <= n + 2; ++end) {
      std::vector<int> want, wantPlain;
      for (int r : all)
        if (r >= first && r < end) want.push_back(r);
      for (int r : plain)
        if (r >= first && r < end) wantPlain.push_back(r);
      // The range includes its first row and excludes its end. The result is a view that owns no
      // rows, and it is copied into a vector because spans have no equality operator.
      const std::span<const int> got = po->GetMandatoryRowsIn(first, end);
      EXPECT_EQ(std::vector<int>(got.begin(), got.end()), want) << first << " to " << end;
      const std::span<const int> gotPlain = po->GetMandatoryPlainRowsIn(first, end);
      EXPECT_EQ(std::vector<int>(gotPlain.begin(), gotPlain.end()), wantPlain) << first << " to " << end;
    }
  }
}

// The area letter a row keeps is what its path starts with: the walk reads it instead of the path.
TEST(DictionaryTransaction, AreaLettersTellWhereThePathsStart) {
  // A letter is kept when a single H, B or T is followed by a dot. "B2." and a bare "H" therefore
  // give '-', and an empty path gives 0.
  EXPECT_EQ(EDIAreaLetterOf(""), 0);
  EXPECT_EQ(EDIAreaLetterOf("H.BEG"), 'H');
  EXPECT_EQ(EDIAreaLetterOf("T.SE"), 'T');
  EXPECT_EQ(EDIAreaLetterOf("B.N1.N1"), 'B');
  EXPECT_EQ(EDIAreaLetterOf("B2.LX.SV1"), '-');
  EXPECT_EQ(EDIAreaLetterOf("H"), '-');
  std::string seen;
  for (const auto& [file, type] : {std::pair{"ansi4010.dct", "850"}, std::pair{"ansi4010.dct", "820"},
                                   std::pair{"ansi5010x222a1.dct", "837"}, std::pair{"und96a.dct", "ORDERS"}}) {
    SCOPED_TRACE(std::string(file) + " " + type);
    auto dict = LoadBuilt(file);
    CEDIDictTxn* txn = dict->GetTransaction(type);
    ASSERT_NE(txn, nullptr);
    const int n = txn->GetRowCount();
    ASSERT_GT(n, 5);
    for (int r = 0; r < n; ++r) {
      const std::string& path = txn->GetRowPath(r);
      const char letter = txn->GetRowAreaLetter(r);
      // Each letter is checked in both directions: it must be present when the path starts with
      // that area and absent otherwise. The braces make a two-character string such as "H.";
      // parentheses would be read as a count and a fill character.
      for (const char area : {'H', 'B', 'T'})
        EXPECT_EQ(letter == area, path.rfind(std::string{area, '.'}, 0) == 0) << path;
      if (seen.find(letter) == std::string::npos) seen += letter;
    }
    // Rows outside the table answer 0, which is distinct from the '-' of a real row in another
    // area.
    EXPECT_EQ(txn->GetRowAreaLetter(-1), 0);
    EXPECT_EQ(txn->GetRowAreaLetter(n), 0);
  }
  // (every area the walk asks about stood in some row, and one it does not: "B1." of the 820)
  for (const char area : {'H', 'B', 'T', '-'}) EXPECT_NE(seen.find(area), std::string::npos) << area;
}

}  // namespace

// What the model reads of a definition it holds only as its base: the same rows, the group code,
// whether the version's ST requires its guide, an element's maximum length.
TEST(DictionaryDefinitionBase, AnswersWhatTheDictionaryAnswers) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIDictTxn* po = dict->GetTransaction("850");
  ASSERT_NE(po, nullptr);
  // From here on the calls go through the base type, so a method that the transaction did not
  // override would answer with the base's own result and fail the comparison.
  const CEDIDefinition& base = *po;
  ASSERT_EQ(base.GetRowCount(), po->GetRowCount());
  for (int n = 0; n < po->GetRowCount(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(base.GetRowPath(n), po->GetRowPath(n));
    EXPECT_EQ(base.GetRowLevel(n), po->GetRowLevel(n));
    EXPECT_STREQ(base.GetRowLoopId(n), po->GetRowLoopId(n));
    EXPECT_EQ(base.GetRowLoopRepeat(n), po->GetRowLoopRepeat(n));
    EXPECT_EQ(base.GetLoopEndRow(n), po->GetLoopEndRow(n));
  }
  EXPECT_THROW(base.GetRowPath(po->GetRowCount()), std::invalid_argument);
  EXPECT_STREQ(base.GetFunctionalGroupId(), "PO");
  EXPECT_FALSE(base.IsGuideInHeader());  // 004010's ST has no third element
  // A transaction has rows but no elements, so a maximum length asked of it is -1. A segment is
  // the opposite case: further down, it gives 0 rows and an empty group code.
  EXPECT_EQ(base.GetElementMaxLength(0), -1);

  CEDIDictSeg* n1 = dict->GetSegment("N1");
  ASSERT_NE(n1, nullptr);
  const CEDIDefinition& seg = *n1;
  EXPECT_EQ(seg.GetElementMaxLength(0), n1->GetElementDef(0)->GetMaxLength(0));
  EXPECT_EQ(seg.GetElementMaxLength(1), 60);
  // The element count is the first index past the end, and it gives -1 as in the transaction.
  EXPECT_EQ(seg.GetElementMaxLength(n1->GetElementCount()), -1);
  EXPECT_EQ(seg.GetRowCount(), 0);
  EXPECT_STREQ(seg.GetFunctionalGroupId(), "");

  // A 005010X guide whose ST requires ST03 says so; the test dictionary of 005010 leaves it out.
  CEDIDictionary guide;
  ASSERT_TRUE(guide.ReadFile(std::string(TARNIX_SHIPPED_DICTIONARY_DIR) + "/ansi5010x231.dct"));
  // The definition belongs to the dictionary object, so the dictionary has to outlive the pointer.
  CEDIDictTxn* ack = guide.GetTransaction("999");
  ASSERT_NE(ack, nullptr);
  EXPECT_TRUE(static_cast<const CEDIDefinition&>(*ack).IsGuideInHeader());
  auto plain = LoadBuilt("ansi5010.dct");
  CEDIDictTxn* claim = plain->GetTransaction("850");
  ASSERT_NE(claim, nullptr);
  EXPECT_FALSE(static_cast<const CEDIDefinition&>(*claim).IsGuideInHeader());
}
