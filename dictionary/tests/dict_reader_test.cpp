// The ".dct" reader: version names, repetition flags, extended tables, table searches.
#include <climits>

#include "dictionary/dct_format.h"
#include "dictionary/tests/dict_fixture.h"

namespace {

// Writes the opening lines of a fixture. An empty version leaves out the version line, which makes
// the reader turn to the file name. The version text is copied as given, so it can carry an extra
// word, as in "5010 unmarked".
std::string Header(const std::string& standard, const std::string& version, const std::string& format) {
  std::string s = "standard " + standard + "\n";
  if (!version.empty()) s += "version " + version + "\n";
  return s + "format " + format + "\n";
}

// A small dictionary body that every header above can carry.
const char* kBody = R"(
transaction 850 PO Purchase Order
  row 1 0 ST M 1
  row 1 0 N1 O 1
end
segment ST Transaction Set Header
  pos 143 M 1
end
segment N1 Name
  pos 98 M 3
end
element 98 ID 2 3 Entity Identifier Code
end
element 143 ID 3 3 Transaction Set Identifier Code
end
)";

// HL7 segment records carry no repeat counts.
const char* kHL7Body = R"(
transaction ADT_A01 - ADT message
  row 1 0 MSH M 1
  row 1 0 PID M 1
end
segment MSH Message Header
  pos ST M
end
segment PID Patient Identification
  pos ST M
end
element ST AN 1 199 String Data
end
)";

// The version comes from the header when it is marked there and is a real name, otherwise from the
// file name without its "ansi" prefix. In ansi5010x222a1extra.dct, the upper-cased rest is cut
// after 12 characters to 5010X222A1EX, while the stored name keeps its full length. The stored
// name drops the directories except oldhipaa, which is written with a forward slash even for a
// backslash path.
TEST(DictionaryReader, VersionNameFromHeaderOrFileName) {
  struct Case {
    const char* name;
    std::string header;
    std::string path;
    std::string version;
    std::string stored;
  } cases[] = {
      {"marked version name", Header("X12", "4010", "0x500"), "/data/any.dct", "4010", "any.dct"},
      {"marked \"2\" takes the file name", Header("X12", "2", "0x500"), "/data/ansi4010.dct", "4010",
       "ansi4010.dct"},
      {"unmarked takes the file name", Header("X12", "5010 unmarked", "0x500"), "/d/ansi4010.dct", "4010",
       "ansi4010.dct"},
      {"file name upper-cased", Header("X12", "", "0x500"), "/d/ansi5010x.dct", "5010X", "ansi5010x.dct"},
      {"file name version cut at 12", Header("X12", "", "0x500"), "ansi5010x222a1extra.dct", "5010X222A1EX",
       "ansi5010x222a1extra.dct"},
      {"old guide gets 5010 in front", Header("X12", "X098A1", "0x500"), "/d/oldhipaa/ansix098.dct",
       "5010X098A1", "oldhipaa/ansix098.dct"},
      {"old guide with backslash path", Header("X12", "X098A1", "0x500"), "C:\\d\\oldhipaa\\ansix098.dct",
       "5010X098A1", "oldhipaa/ansix098.dct"},
      {"custom bit prefixes the stored name", Header("X12", "4010", "0x501"), "/d/acme.dct", "4010",
       "custom/acme.dct"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same body serves each case, so a difference in the result can come only from the header
    // or the path.
    auto dict = LoadFixture(c.header + kBody, c.path);
    EXPECT_EQ(dict->GetVersion(), c.version);
    EXPECT_EQ(dict->GetStoredFileName(), c.stored);
  }
}

TEST(DictionaryReader, CustomDescriptionAndMarkCustom) {
  // The format word 0x501 differs from 0x500 in its lowest bit, and that bit marks the dictionary
  // as custom.
  auto dict = LoadFixture(Header("X12", "4010", "0x501") + "description Acme's own 4010\n" + kBody);
  EXPECT_TRUE(dict->IsCustom());
  EXPECT_EQ(dict->GetDescription(), "Acme's own 4010");

  auto plain = LoadFixture(Header("X12", "4010", "0x500") + kBody, "/d/ansi4010.dct");
  // Passing false leaves the dictionary as it was read. Passing true changes the flag and also the
  // stored name, which gains the custom folder without the file being read again.
  plain->MarkCustom(false);
  EXPECT_FALSE(plain->IsCustom());
  plain->MarkCustom(true);
  EXPECT_TRUE(plain->IsCustom());
  EXPECT_EQ(plain->GetStoredFileName(), "custom/ansi4010.dct");
}

// The three answers build on different facts. Repetition depends on the standard and version, with
// X12 starting at 4020. Repeat counts also need a format of at least 0x500, so X12 5010 in format
// 0x400 repeats but has no counts. Extended tables need both format 0x502 and a 5010X version.
TEST(DictionaryReader, RepetitionRepeatCountsAndExtendedTables) {
  struct Case {
    const char* name;
    std::string header;
    std::string path;
    bool repetition, repeatCounts, extended;
    int format;
  } cases[] = {
      {"X12 4010 has no repetition", Header("X12", "4010", "0x500"), "a.dct", false, false, false, 0x500},
      {"X12 4020 repeats", Header("X12", "4020", "0x500"), "a.dct", true, true, false, 0x500},
      {"X12 5010 repeats", Header("X12", "5010", "0x500"), "a.dct", true, true, false, 0x500},
      {"format below 0x500 has no counts", Header("X12", "5010", "0x400"), "a.dct", true, false, false, 0x400},
      {"\"2\" is below 4020 whatever the file", Header("X12", "2", "0x500"), "ansi5010.dct", false, false,
       false, 0x500},
      {"generic code repeats", Header("EDIFACT", "D96A", "0x500"), "a.dct", true, true, false, 0x500},
      {"HL7 repeats", Header("HL7", "2.5", "0x500"), "a.dct", true, true, false, 0x500},
      {"unknown code does not", Header("0x800", "5010", "0x500"), "a.dct", false, false, false, 0x500},
      {"old-file marker reads as 0x400 without repetition", Header("EDIFACT", "D96A", "0x6369"), "a.dct",
       false, false, false, 0x400},
      {"old-file marker on X12 5010", Header("X12", "5010", "0x6369"), "a.dct", false, false, false, 0x400},
      {"0x502 with 5010X has extended tables", Header("X12", "5010X222A1", "0x502"), "a.dct", true, true,
       true, 0x502},
      {"0x502 with 4010 has none", Header("X12", "4010", "0x502"), "a.dct", false, false, false, 0x502},
      {"0x500 with 5010X has none", Header("X12", "5010X222A1", "0x500"), "a.dct", true, true, false, 0x500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = kBody;
    // HL7 needs a body of its own because its positions are written without the repeat counts that
    // the common body gives.
    if (c.header.find("HL7") != std::string::npos) body = kHL7Body;
    auto dict = LoadFixture(c.header + body, c.path);
    EXPECT_EQ(dict->IsRepetitionSupported(), c.repetition);
    EXPECT_EQ(dict->HasRepeatCounts(), c.repeatCounts);
    EXPECT_EQ(dict->HasExtendedTables(), c.extended);
    EXPECT_EQ(dict->GetFormatWord(), c.format);
    // The common body has two segments, and an extended dictionary holds one context record for
    // each, hence 2. Without extended tables, the context table counts 0 records.
    EXPECT_EQ(dict->GetRecordCount(kDctSegmentContexts), c.extended ? 2 : 0);
  }
}

// The number form compares a release with the threshold, which lies above 4010 and no higher than
// 4020. The text form accepts a name with a guide suffix such as 5010X222A1. A short "2" falls
// below the threshold, and an empty name counts as no repetition.
TEST(DictionaryReader, RepetitionHelpers) {
  EXPECT_FALSE(CEDIDictionary::IsRepetitionRelease(4010));
  EXPECT_TRUE(CEDIDictionary::IsRepetitionRelease(4020));
  EXPECT_TRUE(CEDIDictionary::IsRepetitionVersion("5010X222A1"));
  EXPECT_FALSE(CEDIDictionary::IsRepetitionVersion("2"));
  EXPECT_FALSE(CEDIDictionary::IsRepetitionVersion(""));
}

// A negative result of FindCode does not prove that a name is absent: AAA is record 0, yet the
// search answers -2, the same as for the absent "A". FindRecord settles it by scanning the table
// when the search fails, so it gives 0 for AAA and -1 for "A". Callers that need to know whether a
// record exists should ask FindRecord.
TEST(DictionaryReader, BinarySearchAndLinearFallback) {
  auto dict = LoadFixture(Header("X12", "4010", "0x500") + R"(
segment AAA First
end
segment BBB Second
end
segment CCC Third
end
segment DDD Fourth
end
segment EEE Fifth
end
segment FFF Sixth
end
segment GGG Seventh
end
segment HHH Eighth
end
element 1 AN 1 1 Only
end
)");
  struct Case {
    const char* name;
    int code;
    int record;
  } cases[] = {
      {"AAA", -2, 0}, {"A", -2, -1}, {"ZZZ", -3, -1}, {"BBC", -4, -1}, {"BBB", 1, 1},
      {"EEE", 4, 4},  {"HHH", 7, 7}, {"GGG", 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dict->FindCode(c.name, kDctSegments), c.code);
    EXPECT_EQ(dict->FindRecord(kDctSegments, c.name), c.record);
  }
  // A table with one record answers -1 from the search and is still scanned.
  EXPECT_EQ(dict->FindCode("1", kDctElements), -1);
  EXPECT_EQ(dict->FindRecord(kDctElements, "1"), 0);
  // The first segment is found through the linear scan and loads.
  CEDIDictSeg* first = dict->GetSegment("AAA");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetTitle(), "First");
  // The callback returns the record's size, which is not 0, so enumeration stops at the first
  // segment and hands back 296, the record length in bytes. An item kind that does not exist gives
  // -1 without a value from the callback.
  EXPECT_EQ(dict->EnumerateItems('S', [](std::span<const unsigned char> r) { return int(r.size()); }), 296);
  EXPECT_EQ(dict->EnumerateItems('X', [](std::span<const unsigned char>) { return 1; }), -1);
}

TEST(DictionaryReader, BuiltDictionariesLoadWithTheirVersions) {
  struct Case {
    const char* file;
    const char* version;
    std::uint32_t code;
  } cases[] = {
      {"ansi4010.dct", "4010", kDctCodeX12},          {"ansi5010.dct", "5010", kDctCodeX12},
      {"ansi5010x222a1.dct", "5010X222A1", kDctCodeX12}, {"und96a.dct", "D96A", kDctCodeGeneric},
      {"und97a.dct", "D97A", kDctCodeGeneric},        {"und98b.dct", "D98B", kDctCodeGeneric},
      {"tr1998.dct", "1998", kDctCodeGeneric},        {"hl723.dct", "2.3", kDctCodeHL7},
      {"hl725.dct", "2.5", kDctCodeHL7},
  };
  // The stored name equals the bare file name although each file is loaded through a full path, so
  // the directory does not become part of it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto dict = LoadBuilt(c.file);
    EXPECT_EQ(dict->GetVersion(), c.version);
    EXPECT_EQ(dict->GetStandardCode(), c.code);
    EXPECT_EQ(dict->GetStoredFileName(), c.file);
    // Every transaction and segment of the file loads.
    dict->EnumerateItems('T', [&](std::span<const unsigned char> r) {
      // A transaction record begins with its id in a field of 8 bytes, and a segment record with
      // its tag in one of 4. The callbacks return 0 so that enumeration reaches the last record.
      std::string id(dct::Text(r.data(), 8));
      EXPECT_NE(dict->GetTransaction(id), nullptr) << id;
      return 0;
    });
    dict->EnumerateItems('S', [&](std::span<const unsigned char> r) {
      std::string tag(dct::Text(r.data(), 4));
      EXPECT_NE(dict->GetSegment(tag), nullptr) << tag;
      return 0;
    });
  }
}

TEST(DictionaryReader, ExtendedContextTables) {
  auto dict = LoadBuilt("ansi5010x222a1.dct");
  ASSERT_TRUE(dict->HasExtendedTables());
  // The result is the first segment record that belongs to the transaction, or -1 for a
  // transaction without any. For the 837 it is 0, so the row number can serve directly as the
  // record number below.
  EXPECT_EQ(dict->FindExtendedSegment("837"), 0);
  EXPECT_EQ(dict->FindExtendedSegment("999"), -1);
  CEDIDictTxn* txn = dict->GetTransaction("837");
  ASSERT_NE(txn, nullptr);
  // Row r of the transaction pairs with segment record and context record base + r.
  std::vector<int> referring;
  // The tag and the transaction id are compared on each row, so a shift of the tables by one
  // record would show at once. The second grouping key picks out the rows of loop 2310.
  for (int r = 0; r < txn->GetRowCount(); ++r) {
    CEDIDictSegContext ctx;
    ASSERT_TRUE(dict->GetSegmentContextRecord(r, ctx));
    EXPECT_EQ(ctx.tag, txn->GetRowTag(r));
    EXPECT_EQ(ctx.txnId, "837");
    if (ctx.groupKey2 == "2310") referring.push_back(r);
  }
  // The three 2310 providers are sibling usages: same tag, transaction and grouping keys.
  ASSERT_EQ(referring.size(), 3u);
  for (int r : referring) EXPECT_STREQ(txn->GetRowTag(r), "NM1");
  // The context records share the key 2310, but the loop ids in the paths carry a letter as well:
  // the second of the three is 2310B.
  EXPECT_EQ(txn->GetRowPath(referring[1]), "B.2000B.2300.2310B.NM1");
  // The extended table has one entry of 22 bytes for each segment record.
  EXPECT_EQ(dict->GetExtendedSegmentTable().size(), std::size_t(dict->GetRecordCount(kDctSegments)) * 22);

  // Binding the billing provider's usage narrows NM101 to its own code.
  CEDIDictSeg* nm1 = dict->GetSegment("NM1");
  ASSERT_NE(nm1, nullptr);
  std::vector<unsigned char> record;
  // The plain NM1 definition is turned into one particular usage in two steps: its record is
  // replaced by that of the third 2310 row, then its positions are bound to the elements kept for
  // the key SF. After that, code 77 has a description and 82 has none.
  ASSERT_TRUE(dict->GetRecord(kDctSegments, referring[2], record));
  nm1->SetRecord(record);
  nm1->BindContextElements("SF", "", "837");
  std::string out;
  nm1->GetElementDef(0)->GetCodeDescription("77", out, 0);
  EXPECT_EQ(out, "Service Location");
  nm1->GetElementDef(0)->GetCodeDescription("82", out, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(nm1->GetElementDef(0)->GetContextFirstKey(), "SF");
  // A position without a usage of its own is a copy of the element.
  EXPECT_STREQ(nm1->GetElementDef(2)->GetTitle(), "Name Last or Organization Name");
  EXPECT_GE(nm1->GetElementDef(2)->GetIndex(), 0);

  // The usage is named by element id, first key, position, second key and transaction. The
  // position counts from 1, as in NM101, whereas GetElementDef counts from 0.
  CEDIDictElem* referringCode = dict->GetContextElement("98", "RF", 1, "", "837");
  std::vector<std::string> codes;
  referringCode->GetCodeList(0, codes);
  // The list holds the two codes of this usage, each as a line of code and description, in place
  // of the full list of element 98.
  EXPECT_EQ(codes, (std::vector<std::string>{"DN=Referring Provider", "P3=Primary Care Provider"}));
  // Context keys match exactly, in the table and in the cache alike.
  EXPECT_EQ(dict->GetContextElement("98", "RF", 1, "", "837"), referringCode);
  EXPECT_EQ(dict->GetContextElement("98", "rf", 1, "", "837")->GetComponentCount(), 0);
  // No such usage: an empty definition, cached.
  CEDIDictElem* none = dict->GetContextElement("98", "ZZ", 1, "", "837");
  EXPECT_EQ(none->GetComponentCount(), 0);
  // An index of -1 marks a definition with no record behind it, so it must not be used to read a
  // context record.
  EXPECT_EQ(none->GetIndex(), -1);

  CEDIDictElemContext ectx;
  // The index of a context element leads back to the record it came from, and the keys read there
  // are those it was asked for.
  ASSERT_TRUE(dict->GetElementContextRecord(referringCode->GetIndex(), ectx));
  EXPECT_EQ(ectx.firstKey, "RF");
  EXPECT_EQ(ectx.position, 1);
}

}  // namespace
