#pragma once
// What the structure validator needs of the segment checks beyond CEDISeg's
// own operations: whether a run of checks found anything, and the sink calls a
// check that finds nothing makes, so a walk known to find nothing can be told
// to a sink without checking every value again.

#include <cstdint>

class CEDISeg;
class CEDIValidateContext;

// Findings (messages added or reported, values replaced) the segment checks of
// this thread have made so far; compare two readings.
std::uint64_t EDISegCheckFindings();

// How many coded values of the segment (elements and components) the code
// lists of its current definition lack, codes checked whatever the flags; no
// other check runs and nothing is reported. Tells apart the usages one tag
// has in one place: the one its qualifiers name lacks the fewest.
int EDICountCodeMismatches(CEDISeg& segment);

// The sink calls of CEDISeg::Validate on a bound segment of a non-HL7
// transaction for which it finds nothing: Begin('S'), the element under check
// left at the last defined position, End('S').
void EDITellCleanSegmentCheck(CEDISeg& segment, CEDIValidateContext& sink);
