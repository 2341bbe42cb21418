/*
 * Checks the values a new interchange starts with, how they change with its standard, and the text
 * the clock produces. The fixture pins the second and the time zone first, because date, time and
 * control number all follow from them. The tests then build interchanges, switch their standard
 * and compare delimiters and properties with fixed expectations. Clock and zone are shared by the
 * whole process, so a test that changes the zone has to set it back before it relies on UTC again.
 */
#include <gtest/gtest.h>

#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_keys.h"

namespace {

// Every test here starts at the same second in the same zone, so the expected dates and times can
// be written as constants.
class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ when tzset is called, so the two calls belong together.
    tzset();
    EDIClock::Set(1700000000);  // 2023-11-14 22:13:20 UTC
  }
  void TearDown() override { EDIClock::Reset(); }
};

// The local time a writer stamps follows the pinned second, the zone set by tzset and the format,
// however often it was written before.
TEST_F(EnvTest, ClockTextFollowsTheSecondZoneAndFormat) {
  EXPECT_EQ(EDIClock::Format("%y%m%d%H%M%S"), "231114221320");
  EXPECT_EQ(EDIClock::Format("%H%M"), "2213");
  EXPECT_EQ(EDIClock::Format("%y%m%d%H%M%S"), "231114221320");  // again, the same
  // Adding 61 seconds moves both the minute and the second: 22:13:20 becomes 22:14:21. The "%H%M"
  // text must change too, although it was produced before for the earlier second.
  EDIClock::Set(1700000000 + 61);
  EXPECT_EQ(EDIClock::Format("%y%m%d%H%M%S"), "231114221421");
  EXPECT_EQ(EDIClock::Format("%H%M"), "2214");
  // EST5 lies five hours behind UTC, so 22:14:21 becomes 17:14:21. The second itself has not
  // changed, so text remembered by second and format alone would be wrong here.
  setenv("TZ", "EST5", 1);  // the same second in another zone
  tzset();
  EXPECT_EQ(EDIClock::Format("%y%m%d%H%M%S"), "231114171421");
  EXPECT_EQ(EDIClock::Format("%H%M"), "1714");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(EDIClock::Format("%H%M"), "2214");
  // Six further formats push out what was kept. The two checks below need the right text both for
  // a format that has been dropped and for a recent one.
  for (const char* format : {"%Y", "%m", "%d", "%H", "%M", "%S"}) EDIClock::Format(format);  // more than it keeps
  EXPECT_EQ(EDIClock::Format("%y%m%d%H%M%S"), "231114221421");
  EXPECT_EQ(EDIClock::Format("%Y"), "2023");
}

TEST_F(EnvTest, NewInterchangeIsX12WithClockValues) {
  CEDIEnv env;
  EXPECT_EQ(env.GetStandard(), EDIStandard::X12);
  EXPECT_EQ(env.GetKind(), CEDINodeKind::Interchange);
  // The node hands out the address of its own delimiter record, and that record points back to the
  // interchange's own segment pool. Groups and transactions added later share them by pointer.
  EXPECT_EQ(env.GetDelimiters(), &env.Delimiters());
  EXPECT_EQ(env.Delimiters().segPool, &env.SegmentPool());
  EXPECT_EQ(env.GetProperty("date"), "231114");
  EXPECT_EQ(env.GetProperty("time"), "2213");
  EXPECT_EQ(env.GetProperty("control"), "700000000");  // last nine digits
  EXPECT_EQ(env.GetProperty("test"), "P");
  EXPECT_EQ(env.GetProperty("ack"), "0");
  EXPECT_EQ(env.GetProperty("envelope"), "ISA");
  EXPECT_EQ(env.GetProperty("standard"), "U");
  EXPECT_EQ(env.GetProperty("version"), "00307");
  const CEDIDelimiters& d = env.Delimiters();
  EXPECT_EQ(d.terminator, '\n');
  EXPECT_EQ(d.element, '*');
  EXPECT_EQ(d.component, '\\');
  EXPECT_EQ(d.repetition, '^');
  EXPECT_EQ(d.release, '?');
  EXPECT_EQ(d.escapeValues, 1);
  EXPECT_EQ(d.restrictExtended, 1);
  EXPECT_EQ(d.replacement, '?');
}

// The delimiter record keeps its flags as bytes: any nonzero switch reads as on, never as a
// truncated 0 (256 would be 0 in a byte).
TEST_F(EnvTest, RestrictExtendedSwitchReadsAsOnOrOff) {
  struct Case {
    std::int32_t on;
    int stored;
  };
  // 256 has a zero low byte and 0x10000 two of them, so both would be lost if the switch were
  // simply narrowed. -1 has to be stored as 1, not as 255.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{256, 1}, Case{-1, 1}, Case{0x10000, 1}}) {
    SCOPED_TRACE(c.on);
    CEDIEnv env;
    env.Delimiters().SetRestrictExtended(c.on);
    EXPECT_EQ(env.Delimiters().restrictExtended, c.stored);
  }
}

TEST_F(EnvTest, StandardDefaults) {
  struct Case {
    int standard;
    char terminator, tagSeparator, element, component, release, subComponent, repetition;
    const char* version;
    const char* standardKey;
  };
  const Case cases[] = {
      {EDIStandard::EDIFACT, '\'', 0, '+', ':', '?', '&', '*', "3", "UNOA"},
      {EDIStandard::HL7, '\n', 0, '|', '^', '\\', '&', '~', "3", "UNOA"},
      {EDIStandard::TRADACOMS, '\'', '=', '+', ':', '?', '&', '*', "1", "ANA"},
      {EDIStandard::GEIS, '\n', 0, '*', '\\', '?', '&', '^', "00307", "U"},  // unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    CEDIEnv env;
    // A decimal mark other than the default shows that SetStandard puts '.' back in every case,
    // even for GEIS, which leaves the other X12 values as they were.
    env.Delimiters().decimal = ',';
    env.SetStandard(c.standard);
    const CEDIDelimiters& d = env.Delimiters();
    EXPECT_EQ(env.GetStandard(), c.standard);
    EXPECT_EQ(d.standard, c.standard);
    EXPECT_EQ(d.terminator, c.terminator);
    EXPECT_EQ(d.tagSeparator, c.tagSeparator);
    EXPECT_EQ(d.element, c.element);
    EXPECT_EQ(d.component, c.component);
    EXPECT_EQ(d.release, c.release);
    EXPECT_EQ(d.subComponent, c.subComponent);
    EXPECT_EQ(d.repetition, c.repetition);
    EXPECT_EQ(d.decimal, '.');
    EXPECT_EQ(env.GetProperty("version"), c.version);
    EXPECT_EQ(env.GetProperty("standard"), c.standardKey);
  }
  CEDIEnv hl7;
  hl7.SetStandard(EDIStandard::HL7);
  // For HL7 the date property holds date and time together with a four-digit year: 2023, 11, 14,
  // then 22:13.
  EXPECT_EQ(hl7.GetProperty("date"), "202311142213");
  CEDIEnv tr;
  tr.SetStandard(EDIStandard::TRADACOMS);
  // TRADACOMS adds the seconds, where a new X12 interchange has just "2213".
  EXPECT_EQ(tr.GetProperty("time"), "221320");

  // The same standard again changes nothing but the decimal mark.
  CEDIEnv same;
  // These values differ from the X12 defaults, so a reset would show up. Setting the standard an
  // interchange already has must not throw away delimiters or a version chosen earlier.
  same.Delimiters().element = '#';
  same.Delimiters().decimal = ',';
  same.SetProperty("version", "00401");
  same.SetStandard(EDIStandard::X12);
  EXPECT_EQ(same.Delimiters().element, '#');
  EXPECT_EQ(same.Delimiters().decimal, '.');
  EXPECT_EQ(same.GetProperty("version"), "00401");
}

}  // namespace
