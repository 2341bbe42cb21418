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

// How badly the coded values of the segment (elements and components) fit the
// code lists of its current definition, codes checked whatever the flags; no
// other check runs and nothing is reported. Each value a list lacks counts 1,
// each value a list takes counts -1000. Tells apart the usages one tag has in
// one place: the one its qualifiers name fits best (the lowest): it takes the
// most of its values, and of those that take as many, lacks the fewest.
int EDICodeMisfit(CEDISeg& segment);

// The sink calls of CEDISeg::Validate on a bound segment of a non-HL7
// transaction for which it finds nothing: Begin('S'), the element under check
// left at the last defined position, End('S').
void EDITellCleanSegmentCheck(CEDISeg& segment, CEDIValidateContext& sink);

// Whether the checks of this thread take their shortcuts (on unless turned off): a value without
// separators at a position that needs no more than its first component checked, a value that
// passes its component's checks at once, syntax notes read as masks. Answers the setting before.
// Tests run the checks both ways and compare what they find.
bool EDIUsePlainValueShortcut(bool on);
