#pragma once
// The texts of the document tools, kept in one place.

namespace tarn::tooltext {

// File compare.
inline constexpr const char kEmptyInputName[] = "error : empty input filename\r\n";
inline constexpr const char kCannotOpen[] = "error : cannot open %s\r\n";
inline constexpr const char kCannotCreate[] = "error : cannot create %s\r\n";
inline constexpr const char kFileTooLong[] = "*** File too long, cut off here ***";
inline constexpr const char kFilesIdentical[] = "<font size=-1><b>Files are identical.</font><br>";
inline constexpr const char kOneDifference[] = "<font size=-1><b>1 difference</font><br>";
inline constexpr const char kDifferences[] = "<font size=-1><b>%d differences</font><br>";
inline constexpr const char kEmptyFiles[] = "<br>empty files";
inline constexpr const char kReportFileName[] = "diff.html";

// Compare dialog.
inline constexpr const char kCompareTitle[] = "Compare files";
inline constexpr const char kLeftFile[] = "Left file";
inline constexpr const char kRightFile[] = "Right file";
inline constexpr const char kOpenForCompare[] = "Open for Compare";
inline constexpr const char kCompareFilter[] = "EDI Files (*.edi)|*.edi|HL7 Files (*.hl7)|*.hl7|All files|*.*";

// Find pane.
inline constexpr const char kFindIn[] = "Find in ";
inline constexpr const char kFindInNone[] = "Find in None";
inline constexpr const char kFindOptions[] = "Options";
inline constexpr const char kMatchWholeWord[] = "Match whole word";
inline constexpr const char kMatchCase[] = "Match case";
inline constexpr const char kFindButton[] = "Find";
inline constexpr const char kStopButton[] = "Stop";
inline constexpr const char kNoResults[] = "No results matched.";
inline constexpr const char kNotSupportedBefore[] = "Searching in window '";
inline constexpr const char kNotSupportedAfter[] = "' is not supported";
inline constexpr const char kResultCopyMenu[] = "&Copy\tCtrl+C";
inline constexpr const char kResultPropertiesMenu[] = "Properties...   \tDbl click";

}  // namespace tarn::tooltext
