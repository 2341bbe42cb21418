#pragma once
// The checks of a segment against its bound definition (values, lengths, codes, character
// set, repeats and syntax notes), the texts they show, and what the structure validator needs
// of them beyond that: whether a run of checks found anything, and the sink calls a check that
// finds nothing makes, so a walk known to find nothing can be told to a sink without checking
// every value again.

#include <cstdint>
#include <string>
#include <string_view>

class CEDIDictDerived;
class CEDIDictElem;
class CEDIDictSeg;
class CEDISeg;
class CEDIValidateContext;

// Segment, element and syntax-note checks; findings become messages on the segment and, with a
// sink, reports to it. True when no 301, 401, 403 or syntax-note failure arose.
bool ValidateSegment(CEDISeg& segment, CEDIValidateContext* sink, bool checkRepeats);
// The same for dictionaries with extended context tables; with `report` false nothing is added
// or reported and the answer says only whether the segment conforms.
bool ValidateSegmentInContext(CEDISeg& segment, CEDIValidateContext* sink, bool report, bool checkRepeats);
// False when a note of the "|"-separated list is violated.
bool CheckSegmentSyntaxNotes(CEDISeg& segment, const char* notes, CEDIValidateContext* sink, bool report = true);
// The readable text of one syntax note ("P0102" of N1: "If one is present, then all must be:
// N101, N102").
void GetSyntaxNoteText(std::string_view note, std::string& out, std::string_view tag);
// The value, or for a coded value its description; `out` is left alone for an unbound segment
// and emptied for a position outside the definition.
void GetElementDisplayValue(const CEDISeg& segment, std::string& out, int element, int component, int repeat);
// The packaging-code lookup (X12 element 103: form and material); false when the code is not
// in the list.
bool DescribePackagingCode(const CEDISeg& segment, std::string_view value, std::string& out, int position,
                           int component);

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

// Whether the context check of the segment in a usage whose first position is defined as
// `first` fails at once on its first element, as read without installing that usage: the element
// is one plain value (no repeat or component), coded, and its code list lacks it. False leaves
// the answer to the check itself (empty, other kinds of value, "mutually defined" codes, the
// packaging table, HL7's prefixes).
bool EDIFirstCodeRejected(const CEDISeg& segment, const CEDIDictElem& first);
// The segment's first element as those checks read it: one plain value, else empty. A view of the
// segment's text, valid while the segment is unchanged.
std::string_view EDIPlainFirstValue(const CEDISeg& segment);
// The same against the segment's definition as it stands (through its checks' plan), and against
// the checks' plan `plan` that definition `def` keeps for a usage it does not hold.
bool EDIFirstCodeRejected(CEDISeg& segment);
bool EDIFirstCodeRejected(const CEDISeg& segment, const CEDIDictSeg& def, const CEDIDictDerived& plan);

// The sink calls of ValidateSegment on a bound segment of a non-HL7
// transaction for which it finds nothing: Begin('S'), the element under check
// left at the last defined position, End('S').
void EDITellCleanSegmentCheck(CEDISeg& segment, CEDIValidateContext& sink);

// Whether the checks of this thread take their shortcuts (on unless turned off): a value without
// separators at a position that needs no more than its first component checked, a value that
// passes its component's checks at once, syntax notes read as masks. Answers the setting before.
// Tests run the checks both ways and compare what they find.
bool EDIUsePlainValueShortcut(bool on);
