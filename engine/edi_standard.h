#pragma once
// Standard ids shared by every part of the program (settings, macro keys and
// combo boxes store the same numbers).

namespace EDIStandard {
enum : int {
  X12 = 1,
  EDIFACT = 2,
  HL7 = 3,
  GEIS = 4,
  TRADACOMS = 5,
  PrivateFile = 6,  // records kept as raw bytes and written back unchanged
};
}  // namespace EDIStandard

