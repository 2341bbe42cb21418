/*
 * Supplies fixed wording as inline constexpr data, so several source files can include it and
 * share one definition of each text. Two strings, kNotLegalDelimiter and kTooMuchLogging, are
 * printf formats, and their callers must pass matching arguments. The lists are bare arrays of
 * pointers without an end mark, so a loop has to take its bound from the array's type. Where a
 * list is chosen from by index, its order is part of its meaning.
 */
#pragma once
// Texts of the settings sheet, the Options dialog, the start page and the Diagnostics pane.
// Kept exactly as users know them (spelling included).

namespace tarn::shelltext {

// ---- settings sheet and Options dialog ----
inline constexpr char kSettingsCaption[] = "Settings";
inline constexpr char kOptionsCaption[] = "Startup";
inline constexpr char kPageWorkspace[] = "Workspace";
inline constexpr char kPageViews[] = "Views";
inline constexpr char kPageEdi[] = "EDI";
inline constexpr char kPageTallvex[] = "Tallvex";
inline constexpr char kPageValidation[] = "Business Logic Validation";

inline constexpr char kDisableSplash[] = "Disable splash screen at startup";
inline constexpr char kSingleInstance[] = "Open new files in a single instance of Tarnwell";
inline constexpr char kEnableWelcome[] = "Enable welcome page";
inline constexpr char kStartInFolder[] = "Start in folder:";
inline constexpr char kBrowse[] = "...";
inline constexpr char kSelectFolder[] = "Select folder to start in";
inline constexpr char kTreePlacement[] = "EDI Tree Placement";
inline constexpr char kAtTheLeft[] = "At the Left";
inline constexpr char kAtTheRight[] = "At the Right";
// This is only the label; the stored value belongs to setting::kTheme. kDefaultStandard also
// exists in both namespaces, so such names need their qualifier wherever both are in use.
inline constexpr char kTheme[] = "Theme:";
inline constexpr char kApplicationStartup[] = "Application Startup";

inline constexpr char kDefaultViewType[] = "Default view type:";
inline constexpr char kDefaultViewLevel[] = "Default view level:";
inline constexpr const char* kViewTypes[] = {"HTML", "Edit", "Text", "Hex", "XML"};
inline constexpr const char* kViewLevels[] = {"Root", "Interchange", "Group", "Document"};
inline constexpr char kHtmlView[] = "HTML View";
inline constexpr char kDynamicLookup[] =
    "Download partner logo and display information dynamically from Corvane";
inline constexpr char kPromptLarge[] = "Prompt before rendering large files";
inline constexpr char kAutoExpand[] = "Expand all segments when opening an EDI message";
inline constexpr char kEditView[] = "Edit View";
inline constexpr char kHighlightColor[] = "Highlight Color:";
inline constexpr char kSetBackground[] = "Set Background...";
inline constexpr char kSetText[] = "Set Text...";
inline constexpr char kAutoQuickEntry[] = "Open quick entry dialog when segments are inserted";
inline constexpr char kQuickEntryStart[] = "Start quick entry dialog with:";
inline constexpr const char* kQuickEntryPreloads[] = {"Empty segment", "Delimiters", "Mandatory element names",
                                                      "All element names"};
inline constexpr char kTextView[] = "Text View";
inline constexpr char kLineBreaks[] = "View with line breaks";

inline constexpr char kDefaultStandard[] = "Default Standard:";
// The order has to match StandardOfComboIndex, which turns the positions 0, 1 and 2 into the
// standards 1, 2 and 5.
inline constexpr const char* kStandards[] = {"ANSI X12", "UN/EDIFACT", "ANA TRADACOMS"};
inline constexpr char kDefaultDictionary[] = "Default Dictionary:";
inline constexpr char kVerifyCodes[] = "Verify that codes are legal as defined in the dictionary";
inline constexpr char kVerifyOnSend[] = "Warn if EDI contains errors";
inline constexpr char kVardel[] = "Vardel";
inline constexpr char kPartnerPrompt[] = "Prompt to add unknown partners to Vardel";
inline constexpr char kManageControlNrs[] = "Manage Control Nrs...";
inline constexpr char kWhenCreating[] = "When creating new EDI";
inline constexpr char kWhenValidating[] = "When validating EDI";
inline constexpr char kWhenSending[] = "When sending  EDI";
// Seven columns cover the three standards together, and no standard fills them all: X12 has no
// sub-sub-element, release or decimal, EDIFACT no sub-sub-element, HL7 no decimal. A setting's
// place in its DelimiterRow is thus not its column: X12's repeat is fourth in its row but sixth
// here.
inline constexpr const char* kDelimiterColumns[] = {"Segment", "Element", "Sub-Element", "Sub-Sub-Element",
                                                    "Release", "Repeat", "Decimal"};
// Names three delimiters because CheckDelimiters compares just these three for X12; widening that
// check means changing this sentence as well.
inline constexpr char kX12Unique[] = "ANSI X12 element, subelement, and segment delimiters must be unique.";
// The wording does not follow the order of the check, which runs segment, element, sub-element,
// release, repeat, decimal.
inline constexpr char kUnUnique[] =
    "UN/EDIFACT element, subelement, segment, release, repeat, and decimal delimiters must be unique.";
inline constexpr char kHl7Unique[] =
    "HL7 segment, element, subelement, subsubelement, release, and repeat delimiters must be unique.";
// Takes exactly one C string, the result of DelimiterDisplayText: code 8 gives "The value '0x08
// (BS)' is not a legal delimiter...". CheckDelimiters formats it into 512 bytes, and a longer
// wording would be cut off there.
inline constexpr char kNotLegalDelimiter[] =
    "The value '%s' is not a legal delimiter in known EDI standards -- do you want to use it anyways?";

inline constexpr char kUseTallvex[] = "Use Tallvex";
inline constexpr char kTallvexSettings[] = "Settings";
inline constexpr char kTallvexValidate[] = "Highlight field if value is incorrect";
inline constexpr char kTallvexUpdate[] = "Auto-update field if value is incorrect";
inline constexpr char kTallvexCreate[] = "Create segment if it does not exist when Tallvex executes";
inline constexpr char kColors[] = "Colors";
inline constexpr char kTallvexHlTotal[] = "Highlight fields that are configured to be updated by Tallvex";
inline constexpr char kTallvexHlUpdaters[] =
    "Highlight fields that are configured to be used to update the selected Tallvex field";

// The compiler joins the adjacent literals as they stand, so the space before the closing quote is
// what keeps the words at the seam apart. The other texts split over lines need it too.
inline constexpr char kValidationIntro[] =
    "Enter the user name and password of your Corvane Ostrel account. To get an account, call "
    "Corvane sales at +1 555 0100.";
inline constexpr char kUserName[] = "User name:";
inline constexpr char kPassword[] = "Password:";
inline constexpr char kServiceShouldReturn[] = "Service should return";
inline constexpr char kLevelValidation[] = "Level Validation";
// The last index is 2, the same limit to which LoadSheetPage lowers a larger stored level. A
// further entry could not be shown until that limit is raised as well.
inline constexpr const char* kValidationLevels[] = {"Business", "Dictionary", "Dictionary and Business"};

// ---- start page ----
inline constexpr char kWelcomeTitle[] = "Welcome";
// The progress box of the partner lookup of a rendered page.
inline constexpr char kPartnerLookupTitle[] = "Trading Partner";
inline constexpr char kRecentHeading[] = "<H2>Recently Opened Files</H2>";
// This is markup, not plain text. The paragraph is left open, which HTML permits: the next heading
// or paragraph ends it.
inline constexpr char kNoRecentFiles[] = "<p class=\"panel_link\">No recent files";
inline constexpr char kOtherHeading[] = "<H2>Other</H2>";
inline constexpr char kOpenEdiFile[] = "Open EDI File...";
inline constexpr char kNewEdiFile[] = "New EDI File...";
inline constexpr char kEmailSales[] = "E-mail Sales";
inline constexpr char kSubscribe[] = "Subscribe";
// The same number is written out inside kValidationIntro, so a change has to be made in both
// places.
inline constexpr char kSalesPhone[] = "+1 555 0100";
inline constexpr char kInformationUnavailable[] = "Corvane information is currently unavailable.";
inline constexpr char kDontShowAgain[] = "Don't show again";
inline constexpr char kOstrelNews[] =
    "Corvane Ostrel, the hosted business validation service, is now available from Tarnwell. "
    "This service validates your EDI against the business rules of your trading partners.";
// Breaks off after "through " with its space kept; the menu path in the next constant completes
// the sentence.
inline constexpr char kTallvexNews[] =
    "Tallvex allows for macros to be created and run for automatic updating and/or error checking of "
    "elements, sub-elements, and sub-sub-elements. Access these settings through ";
inline constexpr char kTallvexNewsLink[] = "Tools->Settings->Tallvex";

// ---- Diagnostics pane ----
inline constexpr char kSeverityFilter[] = "Severity Filter";
inline constexpr char kAutoRefresh[] = "Auto refresh";
inline constexpr char kColumnTime[] = "Time";
inline constexpr char kColumnSeverity[] = "Severity";
inline constexpr char kColumnDetails[] = "Details";
inline constexpr char kTooManyForRefresh[] = "Too many diagnostic items for auto refresh";
inline constexpr char kTooMuchLoggingCaption[] = "Too much logging";
// The %ld needs an argument of type long. A count held in another type has to be cast first, since
// a mismatch is undefined where the sizes differ.
inline constexpr char kTooMuchLogging[] =
    "The currently running map has generated over %ld logs. This will have adverse affects in production "
    "mode with regards to both performance, as well as database growth. It is STRONGLY recommended that "
    "these logs be remedied prior to installing this map into production. If diagnostic logging is "
    "enabled, it is STRONGLY recommended that logging be turned off prior to installing this map into "
    "production.";
// The status bar's lock-key panes, shown while the key is on.
inline constexpr char kCapsLockPane[] = "CAP";
inline constexpr char kNumLockPane[] = "NUM";
inline constexpr char kScrollLockPane[] = "SCRL";

// By the Windows menu convention the ampersand is not shown but makes the next letter the access
// key. The letters A, C, D and L in this group do not clash.
inline constexpr char kSelectAll[] = "Select &All";
inline constexpr char kCopy[] = "&Copy";
// The trailing spaces belong to the text, so comparing it with the bare words fails.
inline constexpr char kDeleteEntry[] = "&Delete Entry      ";
inline constexpr char kClearList[] = "Clear &List";
inline constexpr char kProperties[] = "Properties...";
inline constexpr char kEntryCaption[] = "Diagnostics Entry";
inline constexpr char kEntrySeverity[] = "Severity:  ";
inline constexpr char kEntryDetails[] = "Details:";
inline constexpr char kClose[] = "Close";

// ---- report viewer ----
inline constexpr char kReportPrint[] = "Print...";
inline constexpr char kCompareReportTitle[] = "Compare files";
inline constexpr char kErrorsReportTitle[] = "Errors";
inline constexpr char kToolsReportTitle[] = "Report";

// ---- Help menu: the maker's sites ----
inline constexpr char kMakerWebSite[] = "https://www.corvane.example/";
// Written out in full, not built from the constant above, so a new host name must be entered in
// both.
inline constexpr char kMakerSupportSite[] = "https://www.corvane.example/support";

}  // namespace tarn::shelltext
