/*
 * Holds the wording of the document tools as compile-time character arrays, grouped by the dialog
 * or pane they belong to. Some texts stand alone, some are fragments to be joined with a name or a
 * description, and some are printf-style formats. For a format, the placeholders are a contract
 * with the code that fills it: their number, order and type must change together with the
 * arguments. Fragments carry their own blanks, quotes and full stops at the seam, so an edit there
 * changes how the joined sentence reads.
 */
#pragma once
// The texts of the document tools, kept in one place.

namespace tarn::tooltext {

// File compare.
inline constexpr const char kEmptyInputName[] = "error : empty input filename\r\n";
// Takes one C string, the file's name; a std::string has to be passed through c_str(). The text
// brings its own line end, so the caller adds none.
inline constexpr const char kCannotOpen[] = "error : cannot open %s\r\n";
inline constexpr const char kCannotCreate[] = "error : cannot create %s\r\n";
inline constexpr const char kFileTooLong[] = "*** File too long, cut off here ***";
inline constexpr const char kFilesIdentical[] = "<font size=-1><b>Files are identical.</font><br>";
// The singular has a text of its own because the format below would read "1 differences".
inline constexpr const char kOneDifference[] = "<font size=-1><b>1 difference</font><br>";
// Takes an int; a count held as size_t must be converted first, since a variadic call does not do
// it.
inline constexpr const char kDifferences[] = "<font size=-1><b>%d differences</font><br>";
inline constexpr const char kEmptyFiles[] = "<br>empty files";
// A bare name without a folder: where the report lands depends on the path it is joined to.
inline constexpr const char kReportFileName[] = "diff.html";

// Compare dialog.
inline constexpr const char kCompareTitle[] = "Compare files";
inline constexpr const char kLeftFile[] = "Left file";
inline constexpr const char kRightFile[] = "Right file";
inline constexpr const char kOpenForCompare[] = "Open for Compare";
// Label and pattern alternate, parted by bars, so a new file type needs both fields. The pattern
// in parentheses is part of the label and only shown; the field after the bar does the filtering.
inline constexpr const char kCompareFilter[] = "EDI Files (*.edi)|*.edi|HL7 Files (*.hl7)|*.hl7|All files|*.*";
// What the progress of a long comparison says above its gauge.
inline constexpr const char kComparing[] = "Comparing the files...";

// Find pane.
inline constexpr const char kFindIn[] = "Find in ";
// A complete caption, while kFindIn ends in a blank and expects a name behind it.
inline constexpr const char kFindInNone[] = "Find in None";
inline constexpr const char kFindOptions[] = "Options";
inline constexpr const char kMatchWholeWord[] = "Match whole word";
inline constexpr const char kMatchCase[] = "Match case";
inline constexpr const char kFindButton[] = "Find";
inline constexpr const char kStopButton[] = "Stop";
inline constexpr const char kNoResults[] = "No results matched.";
// First half of a sentence that kNotSupportedAfter ends, with the window's name between them. The
// quotes are split over the two halves: a window named Hex gives "Searching in window 'Hex' is not
// supported".
inline constexpr const char kNotSupportedBefore[] = "Searching in window '";
inline constexpr const char kNotSupportedAfter[] = "' is not supported";
// The ampersand marks the menu mnemonic, and the tab parts the label from the shortcut shown
// beside it.
inline constexpr const char kResultCopyMenu[] = "&Copy\tCtrl+C";
inline constexpr const char kResultPropertiesMenu[] = "Properties...   \tDbl click";

// Property sheets.
inline constexpr const char kEnvelopeSheetTitle[] = "Envelope Properties";
inline constexpr const char kNewEnvelopeSheetTitle[] = "New Envelope Properties";
inline constexpr const char kGroupSheetTitle[] = "Group Properties";
inline constexpr const char kTxnSheetTitle[] = "Transaction Properties";
inline constexpr const char kGeneralPage[] = "General";
inline constexpr const char kVersionBlank[] = "Version cannot be left blank.";
inline constexpr const char kSenderBlank[] = "Sender Identifier cannot be left blank.";
inline constexpr const char kReceiverBlank[] = "Receiver Identifier cannot be left blank.";
// With one character in both roles a reader could not tell the end of a segment from a split
// inside an element: with ':' for both, A:B could be two components or a segment ending after A.
inline constexpr const char kTerminatorIsSubElement[] =
    "The segment terminator cannot be the same as the subelement separator.";
inline constexpr const char kSelectTransaction[] = "A transaction must be selected.";
// A yes or no question: the first line says what Yes does, the second what No leads to. The
// adjacent literals join into one text, so the only break is the \n.
inline constexpr const char kAskStandardDelimiters[] =
    "Would you like to change the delimiters to the standard's recommended values?\n"
    "If not Corvane Tarnwell's default delimiters will be used.";
inline constexpr const char kAskStandardDelimitersCaption[] = "Corvane Veltra";
inline constexpr const char kNoDictionary[] = "(No dictionary)";
inline constexpr const char kNoData[] = "(No Data)";
// Starts with a blank so that it can be put straight behind a title.
inline constexpr const char kReadOnlySuffix[] = " [Read-Only]";
// This and the other notes that begin with a full stop continue a description. The text before
// them must not end in a full stop of its own: "Repeat character" becomes "Repeat character.  This
// category is read-only...".
inline constexpr const char kHL7GroupHiddenNote[] =
    ".  This category is read-only when the HL7 group is not visible.";
inline constexpr const char kEdifactGroupHiddenNote[] =
    ".  This category is read-only when the EDIFACT group is not visible.";
// Belongs to the opposite state of kHL7EnvelopeHiddenNote: while the envelope is visible the group
// cannot be hidden, so the envelope has to be turned off first.
inline constexpr const char kHL7EnvelopeVisibleNote[] =
    ".  To turn off HL7 group visibility, turn off HL7 envelope visiblity.";
inline constexpr const char kHL7EnvelopeHiddenNote[] =
    ".  This category is read-only when the HL7 envelope is not visible.";
inline constexpr const char kPrivateFileKeptNote[] =
    ".  A private file is written back as it was read.";
// These four labels include their colon; the caller must not add another.
inline constexpr const char kTxnLabelTransaction[] = "Transaction:";
inline constexpr const char kTxnLabelControl[] = "Control Number:";
inline constexpr const char kTxnLabelVersion[] = "Version:";
inline constexpr const char kTxnLabelIcRef[] = "IC Reference:";

// Delimiter rows of the property pages: caption and description.
inline constexpr const char kRowTerminator[] = "Segment Terminator (TR)";
inline constexpr const char kRowElement[] = "Element Separator (GS)";
inline constexpr const char kRowSubElement[] = "Subelement Separator (US)";
inline constexpr const char kRowSubSubElement[] = "SubSubelement Separator (SS)";
inline constexpr const char kRowRepeat[] = "Repeat Character";
// A release character makes the delimiter after it plain data: in EDIFACT, with '?' in this role,
// "?+" stands for a plus sign in the value.
inline constexpr const char kRowRelease[] = "Release Character";
inline constexpr const char kRowDecimal[] = "Decimal Character";
// The seven descriptions follow the order of the seven captions above. They have no closing full
// stop, which lets a note that begins with one be appended.
inline constexpr const char kDescTerminator[] = "Segment terminator character";
inline constexpr const char kDescElement[] = "Element separator character";
inline constexpr const char kDescSubElement[] = "Subelement separator character";
inline constexpr const char kDescSubSubElement[] = "SubSubelement separator character";
inline constexpr const char kDescRepeat[] = "Repeat character";
inline constexpr const char kDescRelease[] = "Release character";
inline constexpr const char kDescDecimal[] = "Decimal character";

// Standard names of the envelope sheet.
inline constexpr const char kStdX12[] = "ANSI X12";
inline constexpr const char kStdEdifact[] = "UN/EDIFACT";
inline constexpr const char kStdHL7[] = "HL7";
inline constexpr const char kStdTradacoms[] = "ANA TRADACOMS";
// Manage Control Numbers dialog.
inline constexpr const char kControlNrsTitle[] = "Manage Control Numbers";
inline constexpr const char kAdd[] = "Add";
inline constexpr const char kUpdate[] = "Update";
inline constexpr const char kDelete[] = "Delete";
inline constexpr const char kClose[] = "Close";
inline constexpr const char kQualifier[] = "Qualifier";
inline constexpr const char kIdentifier[] = "Identifier";
inline constexpr const char kPartnerId[] = "Partner ID";
inline constexpr const char kMethod[] = "Method";
inline constexpr const char kMethodNote[] = "How to determine the next control number.";
inline constexpr const char kSequence[] = "Sequence";
inline constexpr const char kTimer[] = "Timer";
inline constexpr const char kNextInSequence[] = "Next control number in sequence";
inline constexpr const char kEnvelope[] = "Envelope";
inline constexpr const char kGroup[] = "Group";
inline constexpr const char kTransaction[] = "Transaction";
inline constexpr const char kIdentification[] = "Identification";

// Split Envelope dialog.
inline constexpr const char kSplitTitle[] = "Split Envelope";
inline constexpr const char kEnvelopeInformation[] = "Envelope information";
inline constexpr const char kSmartFileNaming[] = "Smart file naming";
inline constexpr const char kFilesProduced[] = "Files that will be produced";
inline constexpr const char kSenderLabel[] = "Sender:";
inline constexpr const char kReceiverLabel[] = "Receiver:";
inline constexpr const char kFilePattern[] = "File pattern:";
inline constexpr const char kFolderLabel[] = "Folder:";
inline constexpr const char kFileName[] = "File name";
// The names in braces must match those the file name expansion accepts, so rename them in both
// places. Within one split {env} is the same for each part: a pattern of {env} alone gives the
// parts one name, the case kSplitNamesCollide reports.
inline constexpr const char kTokenHelp[] =
    "In the file name special values are allowed: {txn} control number of the transaction, {env} control "
    "number of the original envelope, {seq} sequence number within the split, {qual} receiver qualifier, "
    "{id} "
    "receiver id.";
// Parts written within the same second get equal values here, so these tokens alone do not keep
// names apart.
inline constexpr const char kTimeTokenHelp[] =
    "Current time {second}, {minute}, {hour} and date {day}, {month}, {year}.";
inline constexpr const char kSplitComplete[] = "Splitting complete.";
inline constexpr const char kSplitFailed[] = "Splitting failed.";
// A split the user stopped: the files written before the Cancel stay, each whole.
inline constexpr const char kSplitCancelled[] = "Splitting cancelled.\n%zu of %zu files were written.";
// Both numbers are size_t, the current one first and the total second, as in "Writing 3 of 12
// files...". An int argument would not match %zu.
inline constexpr const char kSplitting[] = "Writing %zu of %zu files...";
// Names that repeat: nothing is written.
inline constexpr const char kSplitNamesCollide[] =
    "Two parts of the split would be written to the same file '%s' (put {seq} into the pattern)";

// Purge dialog.
inline constexpr const char kPurgeTitle[] = "Purge";
// Kept apart from kDelete because of the ampersand, which marks D as the button's mnemonic.
inline constexpr const char kPurgeDelete[] = "&Delete";
inline constexpr const char kControl[] = "Control";
// Sender and Receiver without the colon that kSenderLabel and kReceiverLabel carry.
inline constexpr const char kSender[] = "Sender";
inline constexpr const char kReceiver[] = "Receiver";
inline constexpr const char kVersion[] = "Version";
inline constexpr const char kMailbagOff[] =
    "This file originally was mailbagged.  The mailbagging has been turned off.";

// Report dialog.
inline constexpr const char kReportTitle[] = "Report";
// What the progress of a long report says above its gauge.
inline constexpr const char kWritingReport[] = "Writing the report...";
inline constexpr const char kReportFormat[] = "Report Format";
inline constexpr const char kTabColumns[] = "Tab separated columns";
inline constexpr const char kHierarchical[] = "Hierarchical";
inline constexpr const char kFunctionalGroup[] = "Functional Group";
inline constexpr const char kDocument[] = "Document";
inline constexpr const char kControlNumber[] = "Control Number";
inline constexpr const char kDateTime[] = "Date/time";
inline constexpr const char kGroupType[] = "Group Type";
inline constexpr const char kTransactionType[] = "Transaction Type";
inline constexpr const char kSegmentCount[] = "Segment Count";
inline constexpr const char kDocumentReference[] = "Document Reference";

// Segment editor and quick entry.
inline constexpr const char kSegmentEditTitle[] = "Segment Edit";
// The code itself goes before the equals sign: ZZ gives "ZZ=Unknown Code".
inline constexpr const char kUnknownCodeEntry[] = "%s=Unknown Code";
inline constexpr const char kQuickEntryButton[] = "&Quick Entry";
inline constexpr const char kQuickEntryTitle[] = "Segment Entry";
// The first string completes the sentence, such as "error" or "errors", and the second is the list
// that starts on its own line. Both are %s, so swapped arguments would still compile and print in
// the wrong places.
inline constexpr const char kQuickEntryErrors[] = "The EDI that you entered contained the following %s:\n%s";
// Has no placeholder: it serves input for which there is no list of errors to show.
inline constexpr const char kQuickEntryUnparsed[] = "The EDI that you entered could not be parsed.";
inline constexpr const char kStandardLabel[] = "Standard:";
// Takes the repeat's number as an int: 2 gives "Repeat 2".
inline constexpr const char kRepeatEntry[] = "Repeat %d";
// Same word as kAdd, but a separate text, so either can be reworded without touching the other
// dialog; kDeleteRepeat and kDelete are split the same way.
inline constexpr const char kAddRepeat[] = "Add";
inline constexpr const char kDeleteRepeat[] = "Delete";
// A typed value holding a delimiter of an interchange whose standard has no release character.
inline constexpr const char kDelimiterInValue[] =
    "The value of %s holds '%s', a delimiter of this interchange. This standard has no way to "
    "write a delimiter inside a value: please remove it.";

}  // namespace tarn::tooltext
