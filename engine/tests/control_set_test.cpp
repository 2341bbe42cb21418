// The set of control numbers a group's validation keeps for its duplicate check.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/edi_control_set.h"

namespace {

TEST(EDIControlSet, FindsExactlyTheNumbersInserted) {
  EDIControlSet set;
  EXPECT_FALSE(set.Contains(""));
  EXPECT_FALSE(set.Contains("0001"));
  for (const char* control : {"0001", "", "A1", "000000001234567890123"}) set.Insert(control);
  set.Insert("0001");  // once only
  EXPECT_EQ(set.Size(), 4u);
  struct Case {
    const char* control;
    bool found;
  } cases[] = {
      {"0001", true},
      {"", true},  // an empty control number is one too
      {"A1", true},
      {"000000001234567890123", true},  // longer than a string holds in place
      {"1", false},                     // leading zeros count
      {"0001 ", false},                 // so do trailing spaces
      {"a1", false},                    // and case
      {"000000001234567890124", false},
      {"00000000123456789012", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(set.Contains(c.control), c.found);
  }
  set.Clear();
  EXPECT_EQ(set.Size(), 0u);
  EXPECT_FALSE(set.Contains("0001"));
  EXPECT_FALSE(set.Contains(""));
}

// A group of one transaction keeps a table of two slots; the table doubles to stay at most
// half full, and every number stays found.
TEST(EDIControlSet, StartsWithTwoSlotsAndDoubles) {
  struct Case {
    int inserted;
    std::size_t slots;
  };
  for (const Case c :
       {Case{0, 0}, Case{1, 2}, Case{2, 4}, Case{3, 8}, Case{4, 8}, Case{5, 16}, Case{9, 32}}) {
    SCOPED_TRACE(c.inserted);
    EDIControlSet set;
    for (int n = 0; n < c.inserted; ++n) set.Insert(std::to_string(n));
    EXPECT_EQ(set.SlotCount(), c.slots);
    for (int n = 0; n < c.inserted; ++n) EXPECT_TRUE(set.Contains(std::to_string(n)));
    EXPECT_FALSE(set.Contains(std::to_string(c.inserted)));
  }
}

TEST(EDIControlSet, AgreesWithAnOrderedSetAcrossGrowth) {
  EDIControlSet set;
  std::set<std::string> reference;
  for (int n = 0; n < 5000; ++n) {
    // From the 3500th on the numbers come again; they share long prefixes.
    const std::string control = "00000" + std::to_string((n * 7919) % 3500);
    EXPECT_EQ(set.Contains(control), reference.count(control) != 0) << control;
    set.Insert(control);
    reference.insert(control);
  }
  EXPECT_EQ(set.Size(), reference.size());
  for (int n = 0; n < 4000; ++n) {
    const std::string control = "00000" + std::to_string(n);
    EXPECT_EQ(set.Contains(control), reference.count(control) != 0) << control;
  }
}

// Numbers held in their slots (digits up to fourteen, other bytes up to seven) and those kept
// beside the table are told apart at every length where the forms meet.
TEST(EDIControlSet, TellsNumbersApartAcrossTheirForms) {
  const std::string nul("1\0" "2", 3), nul2("1\0" "3", 3);
  const std::vector<std::string> inserted = {
      "0",       "00",       "000000000",      "12345678901234", "123456789012345", "1234567",
      "ABCDEFG", "ABCDEFGH", "12A",            "12a",            " 1",              nul,
      "0000000", "00000000", "99999999999999", "A",              "1234567890123A",
  };
  const std::vector<std::string> absent = {
      "000",    "0000000000", "1234567890123",  "12345678901235", "123456789012346", "ABCDEFGHI",
      "ABCDEF", "12B",        "1",              nul2,             "99999999999998",  "B",
      "1234567890123B", std::string(1, '\0'), "0 ",
  };
  EDIControlSet set;
  for (const std::string& control : inserted) set.Insert(control);
  for (const std::string& control : inserted) set.Insert(control);  // each once
  EXPECT_EQ(set.Size(), inserted.size());
  for (const std::string& control : inserted) EXPECT_TRUE(set.Contains(control)) << control;
  for (const std::string& control : absent) EXPECT_FALSE(set.Contains(control)) << control;
}

// A group of 30,000 transactions with nine-digit control numbers (a clearing house's 837
// made one interchange) keeps its table in eight bytes a slot: no text object per number.
TEST(EDIControlSet, NineDigitNumbersTakeEightBytesASlot) {
  EDIControlSet set;
  char text[16];
  for (int n = 0; n < 30000; ++n) {
    std::snprintf(text, sizeof text, "%09d", n * 37);
    set.Insert(text);
  }
  EXPECT_EQ(set.Size(), 30000u);
  EXPECT_EQ(set.SlotCount(), 65536u);
  EXPECT_EQ(set.HeldBytes(), 65536u * 8);
  for (int n = 0; n < 30000; ++n) {
    std::snprintf(text, sizeof text, "%09d", n * 37);
    ASSERT_TRUE(set.Contains(text)) << text;
    std::snprintf(text, sizeof text, "%09d", n * 37 + 1);
    ASSERT_FALSE(set.Contains(text)) << text;
  }
}

}  // namespace
