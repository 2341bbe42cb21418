// The code lists' lookups: the set the element checks read, and an element's codes through it.
#include <algorithm>
#include <string>
#include <vector>

#include "dictionary/edi_code_set.h"
#include "dictionary/tests/dict_fixture.h"

namespace {

TEST(EDICodeSet, LooksUpByteForByte) {
  // Views into one text, as a dictionary's image holds its code lines.
  const std::string text = "BY|B|ABCDEFGH|ABCDEFGHI|ABCDEFGHJ|\xE9t\xE9|PR|BY";
  std::vector<std::string_view> codes;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t bar = std::min(text.find('|', at), text.size());
    codes.push_back(std::string_view(text).substr(at, bar - at));
    at = bar + 1;
  }
  const EDICodeSet set(codes);
  EXPECT_EQ(set.Size(), 7u);  // "BY" twice
  struct Case {
    std::string value;
    bool found;
  } cases[] = {
      {"BY", true},
      {"B", true},
      {"PR", true},
      {"", false},  // the empty value is no code
      {"BY ", false},  // trailing spaces are not trimmed
      {" BY", false},
      {"by", false},  // nor is case folded
      {"By", false},
      {"BYX", false},
      {"ABCDEFGH", true},  // eight bytes: the whole code is its head
      {"ABCDEFG", false},
      {"ABCDEFGHI", true},  // longer codes that share their first eight bytes
      {"ABCDEFGHJ", true},
      {"ABCDEFGHK", false},
      {"ABCDEFGHIJ", false},
      {"\xE9t\xE9", true},  // bytes above 127
      {"\xC9T\xC9", false},
      {std::string("BY\0", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.value + "'");
    EXPECT_EQ(set.Contains(c.value), c.found);
  }
}

TEST(EDICodeSet, EmptyAndManyCodes) {
  EXPECT_FALSE(EDICodeSet().Contains(""));
  EXPECT_FALSE(EDICodeSet(std::vector<std::string_view>{}).Contains("A"));
  const std::vector<std::string_view> empty{""};
  EXPECT_TRUE(EDICodeSet(empty).Contains(""));  // a list line "=text" names the empty code
  // Thousands of codes (a guide's diagnosis lists), looked up against the list itself.
  std::vector<std::string> owned;
  for (int n = 0; n < 6000; n += 2) owned.push_back(std::to_string(n));
  const std::vector<std::string_view> views(owned.begin(), owned.end());
  const EDICodeSet set(views);
  EXPECT_EQ(set.Size(), owned.size());
  for (int n = 0; n < 6000; ++n) EXPECT_EQ(set.Contains(std::to_string(n)), n % 2 == 0) << n;
}

// An element's code set holds the codes its list describes, and nothing else.
TEST(EDICodeSet, ElementCodesAgreeWithTheirDescriptions) {
  auto dict = LoadBuilt("ansi4010.dct");
  const CEDIDictElem* e98 = dict->GetElementSet("98");
  const EDICodeSet* codes = e98->GetCodeSet(0);
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(e98->GetCodeSet(0), codes);  // built once
  EXPECT_EQ(codes->Size(), 7u);
  std::vector<std::string> listed;
  e98->GetCodeList(0, listed);
  ASSERT_EQ(listed.size(), 7u);
  for (const std::string& line : listed) {
    const std::string code = line.substr(0, line.find('='));
    SCOPED_TRACE(code);
    std::string description;
    e98->GetCodeDescription(code, description, 0);
    EXPECT_FALSE(description.empty());
    EXPECT_TRUE(e98->HasCode(0, code));
    for (const std::string& other : {code + " ", " " + code, std::string(1, code[0]), code + code.substr(0, 1)}) {
      e98->GetCodeDescription(other, description, 0);
      EXPECT_EQ(e98->HasCode(0, other), !description.empty()) << "'" << other << "'";
    }
  }
  for (const char* value : {"", "bt", "Bt", "BT ", "XX", "BT=Bill-to-Party"}) EXPECT_FALSE(e98->HasCode(0, value)) << value;
  // No code list: no set, and no code.
  EXPECT_EQ(e98->GetCodeSet(1), nullptr);
  EXPECT_EQ(e98->GetCodeSet(-1), nullptr);
  EXPECT_EQ(dict->GetElementSet("116")->GetCodeSet(0), nullptr);
  EXPECT_FALSE(dict->GetElementSet("116")->HasCode(0, ""));
}

// A code list of values without descriptions (the X12 dictionaries ship code values only):
// every value is a code, each with an empty description, and the lists offer every line,
// short codes included.
TEST(EDICodeSet, ValuesWithoutDescriptionsAreCodes) {
  auto dict = LoadFixture(
      "standard X12\nversion 4010\nformat 0x400\n"
      "segment BEG Beginning Segment\n  pos 353 M 1\nend\n"
      "element 353 ID 2 2 Transaction Set Purpose Code\n  code 00=\n  code 05=\n  code 1=\nend\n");
  const CEDIDictElem* e353 = dict->GetElementSet("353");
  const EDICodeSet* codes = e353->GetCodeSet(0);
  ASSERT_NE(codes, nullptr);
  EXPECT_EQ(codes->Size(), 3u);
  for (const char* code : {"00", "05", "1"}) {
    EXPECT_TRUE(e353->HasCode(0, code)) << code;
    std::string description = "x";
    e353->GetCodeDescription(code, description, 0);
    EXPECT_EQ(description, "") << code;
  }
  for (const char* value : {"", "0", "Q9", "00="}) EXPECT_FALSE(e353->HasCode(0, value)) << value;
  std::vector<std::string> listed;
  e353->GetCodeList(0, listed);
  EXPECT_EQ(listed, (std::vector<std::string>{"00=", "05=", "1="}));
  std::vector<std::string> enumerated;
  EXPECT_EQ(e353->EnumerateCodes([&](std::string_view line) {
    enumerated.emplace_back(line);
    return 0;
  }, 0), 0);
  EXPECT_EQ(enumerated, listed);
}

}  // namespace
