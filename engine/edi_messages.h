#pragma once
// Every message text of the engine, in one place. Texts are kept exactly as
// users and existing tools know them (spelling included).

// Message codes (CEDIParseMessage::GetCode), beside the texts that use them. A code is the
// level times 100 plus the acknowledgement code of that level; acknowledgements, reports and
// stored files carry the numbers, so they never change. The segment and element checks'
// texts are in dictionary/edi_check_messages.h and use the 3xx and 4xx codes below.
namespace EDICode {
// Interchange (the interchange acknowledgement's note codes).
inline constexpr int kEnvControlMismatch = 1;      // kEnvControlWrong, kGroupControlWrong (UNE)
inline constexpr int kVersionUnsupported = 2;      // kVersionUnsupported
inline constexpr int kSegmentTerminator = 4;       // kIsaTooShort, kIsaEmbeddedNewline, kIsaTerminatorAlnum,
                                                   // kUnbNoTerminator, kPrhTooShort, kLinefeedInData, ...
inline constexpr int kInvalidDate = 14;            // kInvalidDate
inline constexpr int kInvalidTime = 15;            // kInvalidTime
inline constexpr int kInvalidControl = 18;         // kInvalidControl
inline constexpr int kCountWrong = 21;             // kEnvCountWrong, kGroupCountWrong, kEnvelopeIncomplete, ...
inline constexpr int kEnvControlRepeated = 25;     // kEnvControlRepeated (X12 TA1 note 025: duplicate number)
inline constexpr int kPrematureEnd = 23;           // kEnvelopeIncomplete (the data ended before the trailer)
inline constexpr int kElementSeparator = 26;       // kIsaElementAlnum, kIsaFieldWrong, kUnbElementUnexpected, kElementIs*
inline constexpr int kComponentSeparator = 27;     // kSubElementIs*, kSubElementIsAlnum, kIsaNoSubElement
inline constexpr int kRepeatSeparator = 29;        // kRepeatIsU, kRepeatIs*
inline constexpr int kDecimalSeparator = 30;       // kDecimalIs*
inline constexpr int kReleaseSeparator = 31;       // kReleaseIs*, kSubSubIs*
// Group.
inline constexpr int kGroupNote = 100;             // kGroupNoDictionary, kPartnerFlagsUnread, kVersionStandIn
inline constexpr int kGroupStandardUnknown = 102;  // kGroupStandardUnknown
inline constexpr int kGroupTrailerMissing = 103;   // kGroupIncomplete
inline constexpr int kGroupControlMismatch = 104;  // (validation: the trailer's control number differs)
inline constexpr int kGroupCountWrong = 105;       // (validation: the trailer's count of transactions)
// Transaction.
inline constexpr int kTxnTrailerMissing = 202;     // kTxnIncomplete
// (validation: a transaction whose type has no definition and whose header cannot say otherwise)
inline constexpr int kTxnSetUnknown = 206;
inline constexpr int kTxnControlMismatch = 203;    // kTxnControlWrong
inline constexpr int kTxnSegmentCount = 204;       // kTxnCountWrong
inline constexpr int kTxnControlRepeated = 223;    // kTxnControlRepeated
// Segment.
inline constexpr int kUnknownSegment = 301;        // kSegmentNotInStandard, kUnknownSegment
inline constexpr int kUnexpectedSegment = 302;     // kBoundedLoopEnder, kSegmentOutside, kNestedGroups, ...
inline constexpr int kMandatorySegmentMissing = 303;  // kMandatorySegmentMissing
inline constexpr int kLoopMaxedOut = 304;          // kLoopMaxedOut
inline constexpr int kSegmentMaxUse = 305;         // kSegmentMaxUse
inline constexpr int kNotInSet = 306;              // kTagAndReason with kNotInSet
inline constexpr int kOutOfOrder = 307;            // kTagAndReason with kOutOfOrder
inline constexpr int kSegmentHasErrors = 308;      // (acknowledgements only)
inline constexpr int kNoAckMapping = 309;          // the reply group's "Does not have an acknowledgment mapping."
// Element.
inline constexpr int kMandatoryElementMissing = 401;  // kMandatoryElementMissing, kGSElementMissing
inline constexpr int kTooManyElements = 403;       // kTooManyElements, kRepeatCountExceeded, kTooManySubElements*,
                                                   // kTooManyInST, kTooManyInGS
inline constexpr int kElementTooShort = 404;       // kElementTooShort, kGSGroupTooShort
inline constexpr int kElementTooLong = 405;        // kElementTooLong, kGSGroupTooLong
inline constexpr int kInvalidCharacter = 406;      // kInvalidCharacter*, kInvalidNumber, kInvalidReal, kInvalidControl (GS)
inline constexpr int kInvalidCode = 407;           // kInvalidCode
inline constexpr int kInvalidElementDate = 408;    // kInvalidDate (element, GS)
inline constexpr int kInvalidElementTime = 409;    // kInvalidTime (element, GS)
inline constexpr int kSyntaxNote = 410;            // the syntax notes (kNote*)
inline constexpr int kTooManyRepetitions = 411;    // (acknowledgements only: a kRepeatCountExceeded,
                                                   // whose message on the segment is a 403)
// File and mailbag.
inline constexpr int kParse = 500;                 // kDamagedSegment, kEnvelopeNotParsed, kNonEdiData, kMailbag*Inside/Outside
inline constexpr int kMailbagControls = 502;       // kMailbagControls
inline constexpr int kMailbagEnvelopeCount = 503;  // kMailbagEnvelopeCount
inline constexpr int kMailbagAckCount = 504;       // kMailbagAckCount
inline constexpr int kMailbagNoTrailer = 505;      // kMailbagNoTrailer
inline constexpr int kMailbagDateTime = 506;       // kMailbagDate, kMailbagTime
}  // namespace EDICode

namespace EDIText {
// Dictionary binding.
inline constexpr char kVersionUnsupported[] = "The version %s '%s' is unsupported by this application.";
inline constexpr char kVersionStandIn[] =
    "The version %s '%s' is unsupported by this application: checked against '%s' instead.";
inline constexpr char kUnknownStandard[] = "[Unknown Standard]";

// Transaction parameters and titles.
inline constexpr char kParamMismatch[] =
    "Document '%s' control # %s failed to match extended parameter %s='%s' with '%s' for map '%s'\n";
inline constexpr char kShipmentTitle[] = "%s-%s Shipment %s";

// Segment reader.
inline constexpr char kLinefeedInData[] = "Linefeed found in data. Changing segment delimiter to linefeed.";
inline constexpr char kCarriageReturnInData[] =
    "Carraige return found in data. Changing segment delimiter to a carriage return.";

// Envelope headers.
inline constexpr char kIsaTooShort[] = "Not enough data for an ISA";
inline constexpr char kIsaEmbeddedNewline[] = "Embedded NEWLINE in the ISA.";
inline constexpr char kIsaTerminatorAlnum[] = "Parsing halted due to alpha-numeric as the segment terminator.";
inline constexpr char kIsaElementAlnum[] = "Parsing halted due to alpha-numeric or space as the element delimiter.";
inline constexpr char kIsaNoSubElement[] =
    "The ISA has no sub-element delimiter (ISA16): the segment delimiter follows ISA15.";
inline constexpr char kIsaFieldWrong[] =
    "The ISA is not valid.  Some elements are missing or the wrong size at or near ISA%2.2d (%s)\n";
inline constexpr char kInvalidControl[] = "Invalid control number '%s'";
inline constexpr char kInvalidDate[] = "Invalid date '%s'";
inline constexpr char kInvalidTime[] = "Invalid time '%s'";
inline constexpr char kRepeatIsU[] = "The repeat delimiter is set to 'U'.";
inline constexpr char kUnbElementUnexpected[] = "Parsing halted due to an unexpected value as the element delimiter.";
inline constexpr char kUnbNoTerminator[] = "Error parsing EDI. Unable to determine segment delimiter";

// Delimiter conflicts; each is filled with the code of the shared character.
inline constexpr char kElementIsSegment[] = "The element delimiter is the same as the segment delimiter. (Both are 0x%x)";
inline constexpr char kSubElementIsSegment[] =
    "The sub-element delimiter is the same as the segment delimiter. (Both are 0x%x)";
inline constexpr char kRepeatIsSegment[] = "The repeat delimiter is the same as the segment delimiter. (Both are 0x%x)";
inline constexpr char kReleaseIsSegment[] = "The release delimiter is the same as the segment delimiter. (Both are 0x%x)";
inline constexpr char kDecimalIsSegment[] = "The decimal delimiter is the same as the segment delimiter. (Both are 0x%x)";
inline constexpr char kSubElementIsElement[] =
    "The sub-element delimiter is the same as the element delimiter. (Both are 0x%x)";
inline constexpr char kRepeatIsElement[] = "The repeat delimiter is the same as the element delimiter. (Both are 0x%x)";
inline constexpr char kReleaseIsElement[] = "The release delimiter is the same as the element delimiter. (Both are 0x%x)";
inline constexpr char kDecimalIsElement[] = "The decimal delimiter is the same as the element delimiter. (Both are 0x%x)";
inline constexpr char kRepeatIsSubElement[] =
    "The repeat delimiter is the same as the sub-element delimiter. (Both are 0x%x)";
inline constexpr char kReleaseIsSubElement[] =
    "The release delimiter is the same as the sub-element delimiter. (Both are 0x%x)";
inline constexpr char kDecimalIsSubElement[] =
    "The decimal delimiter is the same as the sub-element delimiter. (Both are 0x%x)";
inline constexpr char kReleaseIsRepeat[] = "The release delimiter is the same as the repeat delimiter. (Both are 0x%x)";
inline constexpr char kDecimalIsRepeat[] = "The decimal delimiter is the same as the repeat delimiter. (Both are 0x%x)";
inline constexpr char kDecimalIsRelease[] = "The decimal delimiter is the same as the release delimiter. (Both are 0x%x)";
inline constexpr char kSubElementIsAlnum[] =
    "The sub-element delimiter is a letter or digit and splits the values that hold it. (0x%x)";
inline constexpr char kSubSubIsElement[] =
    "The sub-sub-element delimiter is the same as the element delimiter. (Both are 0x%x)";
inline constexpr char kSubSubIsSubElement[] =
    "The sub-sub-element delimiter is the same as the sub-element delimiter. (Both are 0x%x)";
inline constexpr char kRepeatIsSubSub[] =
    "The repeat delimiter is the same as the sub-sub-element delimiter. (Both are 0x%x)";
inline constexpr char kReleaseIsSubSub[] =
    "The release delimiter is the same as the sub-sub-element delimiter. (Both are 0x%x)";

// Transactions and groups.
inline constexpr char kTooManyInST[] = "too many elements in ST ";
inline constexpr char kTooManyInGS[] = "too many elements in GS ";
inline constexpr char kGSElementMissing[] = "Mandatory element missing for segment 'GS' at position %d";
inline constexpr char kGSGroupTooShort[] = "element too short 'GS' - actually:%d, standard:2";
inline constexpr char kGSGroupTooLong[] = "element too long 'GS' - actually:%d, standard:2";
inline constexpr char kGroupNoDictionary[] = "No dictionary is bound to the group: structure checks skipped.";
inline constexpr char kGroupStandardUnknown[] = "Group standard unknown or unsupported: %s";
inline constexpr char kPartnerFlagsUnread[] =
    "The flags of trading partner %ld could not be read; validated without partner flags.";

// Interchange body and trailers.
inline constexpr char kExtraneousNewlines[] = "Skipping extraneous newlines in data.";
inline constexpr char kDamagedSegment[] = "Skipping damaged segment '%s'";
inline constexpr char kEnvelopeIncomplete[] = "The envelope is not complete; missing a trailer.";
inline constexpr char kGroupIncomplete[] = "The group is not complete; missing a trailer.";
inline constexpr char kTxnIncomplete[] = "The transaction is not complete; missing a trailer.";
inline constexpr char kIeaInEdifact[] = "An ANSI X12 IEA segment was found inside the EDIFACT interchange.";
inline constexpr char kUnzInX12[] = "An UN/EDIFACT UNZ segment was found inside the ANSI X12 interchange.";
inline constexpr char kSegmentTooLong[] =
    "Segment too long; could be an abormally terminated interchange followed by another. ";
inline constexpr char kNestedGroups[] = "Nested functional groups";
inline constexpr char kUnclosedTransaction[] = "Unclosed transaction but a new group is starting.";
inline constexpr char kGroupEndOutside[] = "A %s segment was found outside of an active group.";
inline constexpr char kGroupCountWrong[] = "The transaction counts in group don't match reality. %s vs %d.";
inline constexpr char kGroupControlWrong[] = "The group's control numbers do not match. %s vs %s (trailer).";
inline constexpr char kTxnEndOutside[] = "A %s segment was found without an active transaction or message.";
inline constexpr char kTxnCountWrong[] = "The trailer reports %d segments but there are really %d.";
inline constexpr char kTxnControlWrong[] = "The transaction controls don't match: %s vs %s.";
inline constexpr char kTxnControlRepeated[] = "The transaction control number %s is used before in its group.";
inline constexpr char kSegmentOutside[] = "A %s segment was found outside of a transaction.";
inline constexpr char kTxnOutsideGroup[] =
    "A %s segment was found outside of a functional group; its transaction is kept in a hidden group.";
inline constexpr char kEnvCountWrong[] = "The contained object count in interchange trailer is wrong. %s reported vs %d real";
inline constexpr char kEnvControlWrong[] = "The interchange's control numbers do not match. %s vs %s (trailer)";
inline constexpr char kEnvControlRepeated[] = "The interchange control number %s is used before in its file.";

// GEIS and private-file envelopes.
inline constexpr char kGeisIncomplete[] = "The GEIS object is incomplete; missing the GEE segment";
inline constexpr char kPrivateIncomplete[] =
    "The Sterling Commerce private file is incomplete; missing the PRT segment";
inline constexpr char kPrhTooShort[] = "Not enough data for a PRH";

// The file's scanner, parse loop and mailbag records.
inline constexpr char kNonEdiData[] = "Non EDI data in file: '%s'";
inline constexpr char kReadingStopped[] =
    "Reading stopped at byte %lld: the %lld bytes from there to the end are kept as read.";
inline constexpr char kEnvelopeNotParsed[] = "This envelope was not completely parsed and should not be used.";
inline constexpr char kEnvelopeUnusable[] =
    "An envelope could not be completely parsed and cannot be used. Position:%d, ICN:%s.";
inline constexpr char kMailbagStartInside[] = "Mailbag start (IH) encountered while already inside a mailbag.";
inline constexpr char kMailbagEndOutside[] = "Mailbag end (IT) encountered while outside of a mailbag.";
inline constexpr char kMailbagNoTrailer[] = "Mailbag IH (control: %s) found, but no matching IT";
inline constexpr char kMailbagTooManyElements[] = "Bad mailbag header -- too many elements";
inline constexpr char kMailbagBadHeader[] = "Bad mailbag header";
inline constexpr char kMailbagBadAck[] = "Bad mailbag acknowledgement segment -- not enough elements.";
inline constexpr char kMailbagBadTrailer[] = "Bad mailbag trailer.";
inline constexpr char kMailbagAckCount[] = "Mailbag acknowledgement count is off. %s reported vs %d real";
inline constexpr char kMailbagEnvelopeCount[] = "Mailbag envelope count is off. %s reported vs %d real";
inline constexpr char kMailbagControls[] = "The mailbag's control numbers do not match. %s vs %s (trailer)";
inline constexpr char kMailbagDate[] = "The mailbag's (control: %s) date is invalid.";
inline constexpr char kMailbagTime[] = "The mailbag's (control: %s) time is invalid.";
}  // namespace EDIText
