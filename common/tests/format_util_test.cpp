/*
 * Checks the bounded text helpers on small buffers, where the cut, the final zero and the return
 * value matter most, and then the scoped lock over a critical section. The copy cases fill the
 * buffer with a known byte first, so missing zero padding and writes past the given size both
 * show. The append test carries one buffer from step to step, so its expected texts depend on the
 * calls before them. The lock test adds a second thread that can finish only once the first has
 * given up both of its holds.
 */
#include "common/format_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "common/critical_section.h"

namespace tarn {
namespace {

TEST(FormatUtil, CopyStringBoundedCutsAndMarks) {
  struct Case {
    const char* name;
    const char* src;
    std::size_t size;
    const char* marker;
    const char* out;
  };
  // Size 6 leaves five characters. A cut text gives three of them to "...", so "abcdefgh" becomes
  // "ab...". With size 4 the marker would take all three places, so it is dropped and plain text
  // is kept.
  const Case cases[] = {
      {"cut with marker", "abcdefgh", 6, "...", "ab..."},
      {"cut without marker", "abcdefgh", 6, nullptr, "abcde"},
      {"exact fit keeps text", "abcde", 6, "...", "abcde"},
      {"one too long marks", "abcdef", 6, "...", "ab..."},
      {"marker too long for buffer", "abcdefgh", 4, "...", "abc"},
      {"empty marker", "abcdefgh", 6, "", "abcde"},
      {"empty source clears", "", 6, "...", ""},
      {"null source clears", nullptr, 6, "...", ""},
      {"size one", "abc", 1, "...", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    CopyStringBounded(buf, c.src, c.size, c.marker);
    EXPECT_STREQ(buf, c.out);
    // The rest of the buffer up to the size must be zero, not just one terminator: for a cleared
    // text of size 6, all six bytes.
    for (std::size_t i = std::strlen(c.out); i < c.size; ++i) EXPECT_EQ(buf[i], '\0') << i;
    EXPECT_EQ(buf[c.size], 'x');  // nothing written past the buffer
  }
}

TEST(FormatUtil, CopyStringBoundedIgnoresUnusableArguments) {
  char buf[8] = "keep";
  // Size 0 has no room even for the terminator, so the old text must stay.
  CopyStringBounded(buf, "other", 0);
  EXPECT_STREQ(buf, "keep");
  CopyStringBounded(buf, buf, sizeof buf);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(CopyStringBounded(nullptr, "x", 4), nullptr);
  CopyStringOrEmpty(buf, "0123456789", sizeof buf);
  EXPECT_STREQ(buf, "0123456");
  CopyStringOrEmpty(buf, nullptr, sizeof buf);
  EXPECT_STREQ(buf, "");
}

TEST(FormatUtil, FormattingReportsWhetherItFit) {
  char buf[8];
  EXPECT_TRUE(FormatText(buf, sizeof buf, "%d-%s", 12, "ab"));
  EXPECT_STREQ(buf, "12-ab");
  // A false result still leaves a terminated text: the first seven characters of ten.
  EXPECT_FALSE(FormatText(buf, sizeof buf, "%s", "0123456789"));
  EXPECT_STREQ(buf, "0123456");
  // Read as a format, the lone '%' would be an incomplete conversion.
  EXPECT_TRUE(FormatBounded(buf, sizeof buf, "100%"));  // no arguments: the text itself
  EXPECT_STREQ(buf, "100%");
  EXPECT_FALSE(FormatBounded(buf, sizeof buf, "100% and more"));
  EXPECT_STREQ(buf, "100% an");
  // Old text is put in first, so an empty format must really clear the buffer.
  std::strcpy(buf, "old");
  EXPECT_TRUE(FormatBounded(buf, sizeof buf, ""));
  EXPECT_STREQ(buf, "");
}

TEST(FormatUtil, AppendFormatUsesTheRoomLeft) {
  char buf[10] = "abc";
  AppendFormat(buf, sizeof buf, "-%d", 42);
  EXPECT_STREQ(buf, "abc-42");
  // Ten bytes hold nine characters; "abc-42" uses six, so three of "XYZW" fit and the next append
  // finds no room.
  AppendFormat(buf, sizeof buf, "%s", "XYZW");
  EXPECT_STREQ(buf, "abc-42XYZ");
  AppendFormat(buf, sizeof buf, "%s", "more");
  EXPECT_STREQ(buf, "abc-42XYZ");
  char full[4] = {'a', 'b', 'c', 'd'};  // no zero byte inside: left alone
  AppendFormat(full, sizeof full, "%s", "x");
  // Compared by length, since a string comparison would run past an array without a terminator.
  EXPECT_EQ(std::string(full, 4), "abcd");
}

TEST(FormatUtil, GuidTexts) {
  char buf[64];
  EXPECT_STREQ(FormatGuid(CGuid{}, buf, sizeof buf), "{00000000-0000-0000-0000-000000000000}");
  // The first two of the eight last bytes form the fourth group, the other six the fifth.
  CGuid g{0x0123ABCDu, 0x4567, 0x89EF, {0xAA, 0xBB, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF}};
  EXPECT_STREQ(FormatGuid(g, buf, sizeof buf), "{0123abcd-4567-89ef-aabb-0102030405ff}");
  EXPECT_EQ(std::strlen(buf), 38u);
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) seen.insert(FormatGuid(NewGuid(), buf, sizeof buf));
  EXPECT_EQ(seen.size(), 100u);
  // After the brace come eight digits, a hyphen, four digits and a hyphen, so index 15 is the
  // first digit of the third group.
  EXPECT_EQ(buf[15], '4');  // version 4
}

TEST(FormatUtil, MakePrintable) {
  struct Case {
    const char* name;
    std::string src;
    int size;
    const char* out;
  };
  // One byte beyond the terminator stays unused. In size 7, "ab" plus "[02]" plus the zero would
  // fill all seven and is cut, while "a[02]" with its zero takes six and fits.
  const Case cases[] = {
      {"line end and control byte", std::string("A\r\n\x01", 4), 32, "A\r\n[01]"},
      {"tab stays", "a\tb", 32, "a\tb"},
      {"high byte", "\xE9", 32, "[E9]"},
      {"zero byte inside", std::string("a\0b", 3), 32, "a[00]b"},
      {"printable cut leaves room", "abcdef", 5, "abc"},
      {"other byte needs four more", "ab\x02", 7, "ab"},
      {"other byte just fits", "a\x02", 7, "a[02]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buf[40];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_STREQ(MakePrintable(c.src.data(), buf, c.size, static_cast<int>(c.src.size())), c.out);
  }
  char buf[8];
  // Length -1 measures the text up to its zero byte; length 0 takes nothing from it.
  EXPECT_STREQ(MakePrintable("abc", buf, sizeof buf, -1), "abc");
  EXPECT_STREQ(MakePrintable("abc", buf, sizeof buf, 0), "");
  EXPECT_EQ(MakePrintable("abc", buf, 0, -1), kEmptyText);
  EXPECT_EQ(MakePrintable("abc", nullptr, 8, -1), kEmptyText);
}

TEST(CriticalSection, ScopedLockEntersAndLeavesOnce) {
  CCriticalSectionWrapper section;
  {
    CAutoCriticalSection lock(section, true);  // told not to lock
    EXPECT_FALSE(lock.IsLocked());
    lock.Unlock();  // leaves nothing
  }
  int shared = 0;
  {
    CAutoCriticalSection lock(section);
    EXPECT_TRUE(lock.IsLocked());
    CAutoCriticalSection again(section);  // the holder may enter again
    std::thread other([&] {
      CAutoCriticalSection inner(section);
      shared = 2;
    });
    shared = 1;
    // Holds are counted, so this drops one and the other thread still waits.
    again.Unlock();
    lock.Unlock();
    lock.Unlock();  // a second unlock does nothing
    EXPECT_FALSE(lock.IsLocked());
    // Joining before both unlocks would wait forever, as the other thread needs the section to
    // finish.
    other.join();
  }
  EXPECT_EQ(shared, 2);  // the other thread ran only after both unlocks
  // The section is free again: a second thread can take it at once.
  std::thread([&] { CAutoCriticalSection lock(section); shared = 3; }).join();
  EXPECT_EQ(shared, 3);
}

}  // namespace
}  // namespace tarn
