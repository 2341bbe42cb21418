/*
 * Pins down the table of EDI standards and the version lists behind it. Each standard starts with
 * built-in release and envelope lists; a refresh against a folder rebuilds releases from
 * dictionary file names and takes envelopes from catalog files. Those lists are state shared by
 * every caller, so the tests depend on a reset between them and read the lists back through the
 * table after each refresh. The remaining tests cover lookups that need no refresh: file name to
 * release, interchange qualifiers and the custom folder path.
 */
#include "engine/edi_standard_info.h"

#include <gtest/gtest.h>

#include "dictionary/tests/dictmgr_fixture.h"

using dictmgr_test::TempFolder;
using dictmgr_test::WriteText;

namespace {

class StandardInfoTest : public ::testing::Test {
 protected:
  // Resetting on both sides means a test neither inherits refreshed lists nor leaves its own
  // behind, whatever order the tests run in.
  void SetUp() override { ResetStandardVersionLists(); }
  void TearDown() override { ResetStandardVersionLists(); }
  // The content is no real dictionary: a refresh lists these files all the same, so only their
  // names matter here.
  void Touch(const std::string& name) { WriteText(data_ / name, "x"); }
  TempFolder data_;
};

// Pass only ids that are in the table (1, 2, 3, 5): the lookup result is dereferenced unchecked,
// and an unknown id gives null.
std::vector<std::string> Releases(int standard) { return FindStandardInfo(standard)->GetReleases(); }
std::vector<std::string> Envelopes(int standard) { return FindStandardInfo(standard)->GetEnvelopeVersions(); }

TEST_F(StandardInfoTest, TableRowsNamesAndPrefixes) {
  struct Row { int id; const char* name; const char* prefix; char element; char terminator; };
  const Row kRows[] = {
      {1, "ANSI X12", "ansi", '\x1D', '\x1C'},
      {2, "UN/EDIFACT", "un", '+', '\''},
      {5, "TRADACOMS", "tr", '+', '\''},
      {3, "HL7", "hl7", '|', '\r'},
  };
  // Fatal on purpose, because the loop below indexes the table by the position of each expected
  // row.
  ASSERT_EQ(AllStandardInfos().size(), 4u);
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& r = kRows[i];
    SCOPED_TRACE(r.name);
    const CEDIStandardInfo* info = FindStandardInfo(r.id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(AllStandardInfos()[i], info);  // table order X12, EDIFACT, TRADACOMS, HL7
    EXPECT_STREQ(GetStandardName(r.id), r.name);
    EXPECT_STREQ(GetStandardFilePrefix(r.id), r.prefix);
    EXPECT_EQ(info->element, r.element);
    EXPECT_EQ(info->terminator, r.terminator);
    EXPECT_EQ(info->decimal, '.');
  }
  // Includes the gap at 4 as well as ids outside the range. The text lookups must give an empty
  // string rather than null, which EXPECT_STREQ tells apart.
  for (int unknown : {0, 4, 6, 7, -1}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(FindStandardInfo(unknown), nullptr);
    EXPECT_STREQ(GetStandardName(unknown), "");
    EXPECT_STREQ(GetStandardFilePrefix(unknown), "");
  }
}

TEST_F(StandardInfoTest, BuiltInListsBeforeAnyRefresh) {
  EXPECT_EQ(Envelopes(1).size(), 18u);
  EXPECT_EQ(Envelopes(1).front(), "00200");
  EXPECT_EQ(Releases(1).back(), "004060");
  EXPECT_EQ(Envelopes(2), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Releases(2).size(), 18u);
  EXPECT_EQ(Releases(5), std::vector<std::string>{"1998"});
  EXPECT_EQ(Envelopes(3), Releases(3));
}

TEST_F(StandardInfoTest, RefreshBuildsReleaseListsFromInstalledFiles) {
  // Upper and lower case both count, while the .txt file and the one without an extension must add
  // nothing. Later releases are created before earlier ones for EDIFACT and HL7, so the expected
  // lists also show ascending order.
  for (const char* name : {"ansi4010.dct", "ANSI5010.DCT", "ansi4010.txt", "und97a.dct",
                           "UND96A.DCT", "tr1998.dct", "hl7251.dct", "HL724.DCT", "readme"})
    Touch(name);
  RefreshStandardVersionLists(data_.Path());
  EXPECT_EQ(Releases(1), (std::vector<std::string>{"004010", "005010"}));
  EXPECT_EQ(Releases(2), (std::vector<std::string>{"D.96A", "D.97A"}));
  EXPECT_EQ(Releases(5), std::vector<std::string>{"1998"});
  EXPECT_EQ(Releases(3), (std::vector<std::string>{"2.4", "2.5.1"}));
  // No catalogs: the envelope lists stay as they were.
  EXPECT_EQ(Envelopes(2), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Envelopes(1).size(), 18u);
}

TEST_F(StandardInfoTest, EmptyFolderEmptiesReleaseListsButNotEnvelopes) {
  // A folder without dictionaries does not fall back to the built-in releases; envelopes survive
  // because no catalog replaces them.
  RefreshStandardVersionLists(data_.Path());
  for (int id : {1, 2, 3, 5}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Releases(id).empty());
  }
  EXPECT_EQ(Envelopes(3).size(), 9u);
  EXPECT_EQ(Envelopes(5), std::vector<std::string>{"1"});
}

TEST_F(StandardInfoTest, CatalogsSkipCommentsAndEmptyLinesAndKeepLastLine) {
  // One catalog holds the edge cases: a comment, an empty line, a CRLF ending whose CR must be
  // dropped, a commented-out version and a last line without a newline.
  WriteText(data_ / "ansi_i.cat", "# X12 envelopes\n00401\n\n00501\r\n#00601\n00601");
  WriteText(data_ / "un_i.cat", "3\n4\n");
  RefreshStandardVersionLists(data_.Path());
  EXPECT_EQ(Envelopes(1), (std::vector<std::string>{"00401", "00501", "00601"}));
  EXPECT_EQ(Envelopes(2), (std::vector<std::string>{"3", "4"}));
}

TEST_F(StandardInfoTest, ListsNeverGrowPastTheirCapacity) {
  std::string catalog;
  // The 50 lines here and the 80 files per prefix below must stay above the list capacities, or
  // the limits are not reached. Overflow drops later catalog lines, so 1000 stays first.
  for (int i = 0; i < 50; ++i) catalog += std::to_string(1000 + i) + "\n";
  WriteText(data_ / "ansi_i.cat", catalog);
  for (int i = 0; i < 80; ++i) {
    Touch("ansi" + std::to_string(1000 + i) + ".dct");
    Touch("tr" + std::to_string(1000 + i) + ".dct");
  }
  RefreshStandardVersionLists(data_.Path());
  EXPECT_EQ(Envelopes(1).size(), kEnvelopeListCapacity);
  EXPECT_EQ(Envelopes(1).front(), "1000");
  EXPECT_EQ(Releases(1).size(), kReleaseListCapacity);
  EXPECT_EQ(Releases(5).size(), kTradacomsReleaseListCapacity);
}

TEST_F(StandardInfoTest, ReleaseNamesFromFileNames) {
  struct Case { int standard; const char* file; const char* release; };
  // X12 pads the four digits with 00 and keeps any suffix, so 5010x222a1 becomes 005010x222a1.
  // EDIFACT is upper-cased and split where letters and digits first meet: d97a gives D.97A, 96a
  // gives 96.A. HL7 puts a dot between digits, 251 giving 2.5.1. A bare prefix gives an empty
  // release.
  const Case kCases[] = {
      {1, "ansi4010.dct", "004010"},
      {1, "ansi5010x222a1.dct", "005010x222a1"},
      {1, "ansi.dct", ""},
      {2, "UND97A.DCT", "D.97A"},
      {2, "und9.dct", "D.9"},
      {2, "un96a.dct", "96.A"},
      {2, "un.dct", ""},
      {5, "tr1998.dct", "1998"},
      {3, "HL7251.DCT", "2.5.1"},
      {3, "hl724.dct", "2.4"},
      {3, "hl7.dct", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ReleaseFromDictionaryFileName(c.standard, c.file), c.release);
  }
}

TEST_F(StandardInfoTest, InterchangeIdQualifiers) {
  const std::vector<std::string>* list = GetInterchangeIdQualifiers(1, "00401");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 38u);
  EXPECT_EQ(list->back(), "ZZ Mutually Defined");
  // Entries are a code, a space and a description; the index is a position in the list, not the
  // code.
  EXPECT_EQ((*list)[6].substr(0, 3), "10 ");
  EXPECT_EQ(GetInterchangeIdQualifiers(1, "00999"), nullptr);
  // A null version selects a default list, unlike the unknown version above, which yields null.
  list = GetInterchangeIdQualifiers(1, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 23u);
  struct Case { const char* version; std::size_t count; };
  // The list depends on the version and grows from 23 to 38 entries across these.
  for (const Case& c : {Case{"00303", 23}, Case{"00305", 33}, Case{"00400", 35}, Case{"00406", 38}}) {
    SCOPED_TRACE(c.version);
    ASSERT_NE(GetInterchangeIdQualifiers(1, c.version), nullptr);
    EXPECT_EQ(GetInterchangeIdQualifiers(1, c.version)->size(), c.count);
  }
  list = GetInterchangeIdQualifiers(2, "4");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 34u);
  EXPECT_EQ(list->back(), "ZZZ Mutually defined");
  EXPECT_EQ(GetInterchangeIdQualifiers(5, nullptr), nullptr);
  EXPECT_STREQ(GetComponentBanner(), "Dravo version 2.2 with VLE,TRADACOMS");
  // Standard 0 has no table row, yet here it returns a one-entry list carrying the banner text
  // instead of null.
  list = GetInterchangeIdQualifiers(0, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, std::vector<std::string>{"Dravo version 2.2 with VLE,TRADACOMS"});
}

TEST_F(StandardInfoTest, CustomFolder) {
  EXPECT_EQ(GetCustomDictionaryFolder("/data/dict"), "/data/dict/custom");
}

}  // namespace
