// The set of control numbers a group's validation keeps for its duplicate check.
#include <gtest/gtest.h>

#include <set>
#include <string>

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

}  // namespace
