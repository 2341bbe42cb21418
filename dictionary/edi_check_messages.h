#pragma once
// Every message text of the segment and element checks and of the structure
// validator, in one place. Texts are kept exactly as users and existing tools
// know them. Their codes (3xx segment, 4xx element) are the EDICode constants.

#include "engine/edi_messages.h"

namespace EDICheckText {
// Segment and element checks (messages on the segment).
inline constexpr char kSegmentNotInStandard[] = "Segment could not be found in the standard '%s'";
inline constexpr char kMandatoryElementMissing[] = "Mandatory element missing for segment '%s' at position %d";
inline constexpr char kTooManyElements[] = "Too many elements for segment '%s'";
inline constexpr char kRepeatCountExceeded[] = "Repeat count exceeded for segment '%s', at position %ld";
inline constexpr char kTooManySubElements[] = "Too many sub-elements for segment '%s', at position %ld";
inline constexpr char kTooManySubElementsRepeat[] =
    "Too many sub-elements for segment '%s' at element position %ld, repeat position %ld";
inline constexpr char kElementTooShort[] = "element too short '%s' - actually:%d, standard:%d";
inline constexpr char kElementTooLong[] = "element too long '%s' - actually:%d, standard:%d";
inline constexpr char kInvalidCharacter[] = "Invalid character '%s' (0x%x) in string '%s'";
inline constexpr char kInvalidCharacterChanged[] = "Invalid character '%s' (0x%x) in string '%s', changed to '%c' (0x%x)";
inline constexpr char kInvalidNumber[] = "Invalid number '%s'";
inline constexpr char kInvalidReal[] = "Invalid real '%s'";
inline constexpr char kInvalidCode[] = "Invalid code '%s'";
inline constexpr char kInvalidDate[] = "Invalid date '%s'";
inline constexpr char kInvalidTime[] = "Invalid time '%s'";
inline constexpr char kMissingReport[] = "(missing)";

// Readable syntax notes.
inline constexpr char kNoteConditional[] = "If %s is used then so must ";
inline constexpr char kNoteExclusion[] = "At most one is allowed: ";
inline constexpr char kNoteListConditional[] = "If the first is used, then at least two others: ";
inline constexpr char kNotePaired[] = "If one is present, then all must be: ";
inline constexpr char kNoteRequired[] = "At least one is required: ";
inline constexpr char kNoteUnknown[] = "(Unknown code) ";

// Structure validator (messages on the transaction).
inline constexpr char kUnknownSegment[] = "unknown segment '%s'";
inline constexpr char kBoundedLoopEnder[] = "bounded loop ender out of order '%s'";
inline constexpr char kMandatorySegmentMissing[] = "Mandatory segment '%s' missing";
inline constexpr char kLoopMaxedOut[] = "segment loop maxed out '%s'";
inline constexpr char kSegmentMaxUse[] = "Segment '%s' exceeds maximum use";
inline constexpr char kTagAndReason[] = "%s - %s";
inline constexpr char kNotInSet[] = "doesn't belong in this set";
inline constexpr char kOutOfOrder[] = "is out of order";
}  // namespace EDICheckText
