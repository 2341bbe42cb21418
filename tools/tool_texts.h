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

}  // namespace tarn::tooltext
