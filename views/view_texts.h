#pragma once
// The texts the document views show the user, in one place.

namespace tarn::viewtext {

// The XML view when the export fails.
inline constexpr char kXmlTranslateFailed[] = "File could not be translated to XML. Switching to Text view.";
// The XML view's progress while the export and its page are built.
inline constexpr char kXmlPageTitle[] = "Data (XML)";
inline constexpr char kXmlPageMessage[] = "Translating the file to XML ...";

// The rows of the envelope sheet that a page link focuses.
inline constexpr char kRowInterchangeSender[] = "Interchange Sender";
inline constexpr char kRowInterchangeReceiver[] = "Interchange Receiver";
inline constexpr char kRowInterchangeVersion[] = "Interchange Version";
inline constexpr char kRowInterchangeDate[] = "Interchange Date";
inline constexpr char kRowInterchangeTime[] = "Interchange Time";
inline constexpr char kRowInterchangeTest[] = "Interchange Test Indicator";
inline constexpr char kRowInterchangeAck[] = "Interchange Acknowledgement";
inline constexpr char kRowInterchangeControl[] = "Interchange Control Number (ICN)";
inline constexpr char kRowInterchangeAuth[] = "Interchange Authorization";
inline constexpr char kRowSecurity[] = "Security Information";
// The rows of the group sheet that a page link focuses.
inline constexpr char kRowGroupType[] = "Functional Group Type";
inline constexpr char kRowGroupVersion[] = "Functional Group Version";
inline constexpr char kRowGroupDate[] = "Functional Group Date";
inline constexpr char kRowGroupTime[] = "Functional Group Time";
inline constexpr char kRowGroupControl[] = "Functional Group Control Number";
inline constexpr char kRowGroupAgency[] = "Responsible Agency Code";

// The find bar of the HTML and XML views.
inline constexpr char kFindLabel[] = "Find:";
inline constexpr char kFindNext[] = "Next";
inline constexpr char kFindPrevious[] = "Previous";
inline constexpr char kFindNotFound[] = "Not found";
// In place of a page when the web engine's module cannot be opened: its path, then the loader's words.
inline constexpr char kWebModuleNotLoaded[] = "The page cannot be shown: the web engine's module %s could not be loaded (%s).";
// In place of a page when the engine made no view.
inline constexpr char kWebViewNotMade[] = "The page cannot be shown: the web engine made no view.";

// The text view: the status-bar note, free-form editing, the break text after each terminator
// (printable, any other byte).
inline constexpr char kLineBreakStatus[] = "Viewing text with line breaks after each segment";
inline constexpr char kFreeFormNotSaved[] =
    "This EDI document is not saved yet. Save it before using free-form editing.";
inline constexpr char kFreeFormParseErrors[] =
    "There are parsing errors found in the altered text.\n\nDo you want stay in edit mode and fix the errors?\n"
    "- Yes, I will fix the errors\n- No, please reload the original file\n"
    "- Cancel the edit operation, undo my changes";
inline constexpr char kFreeFormParseFailed[] =
    "Something went wrong while parsing the text.\n\nThe original document as it is stored on disk will be "
    "reloaded.";
// Print preview that the printer set-up cannot give.
inline constexpr char kPreviewProblem[] =
    "There was a problem previewing.\nPerhaps your current printer is not set correctly?";
inline constexpr char kPreviewCaption[] = "Print Preview";
// The hex view's printout.
inline constexpr char kHexPrintTitle[] = "Hex Codes";

// Editing in the segment list.
inline constexpr char kControlSegmentsNotEditable[] =
    "Control segments cannot be edited in this view, please use the tree control on the left.";
inline constexpr char kSegmentNotInStandard[] = "This segment is not in the standard and cannot be edited.";
inline constexpr char kNoDelimitersInSearch[] =
    "It is not allowed to use delimiters in either the search or replace string";
inline constexpr char kFinishedSearching[] = "Finished searching document.";
inline constexpr char kReplacementsDone[] = "%d replacements were done.";
inline constexpr char kReplaceTitle[] = "Replace";
inline constexpr char kMenuCopy[] = "&Copy";
inline constexpr char kMenuDelete[] = "&Delete";
inline constexpr char kMenuSelectGroup[] = "Select Segment Group";
inline constexpr char kMenuViewDictionary[] = "View Message '%s' in &Dictionary";
inline constexpr char kMenuFreeFormEdit[] = "Free-form Edit";
inline constexpr char kMenuProperties[] = "&Properties...";
inline constexpr char kMenuExecuteMacro[] = "Execute Tallvex Macro";
inline constexpr char kMenuEditMacro[] = "Edit Tallvex Macro";
inline constexpr char kMenuRemoveMacro[] = "Remove Tallvex Macro";
inline constexpr char kMenuAddMacro[] = "Add Tallvex Macro";
// The tree's structure and clipboard commands.
inline constexpr char kPasteSelectTarget[] = "Select a %s to paste this %s into";
inline constexpr char kPasteSomeRefused[] = "%d of the %s could not be pasted.";
inline constexpr char kPasteAllRefused[] = "The %s could not be pasted";
inline constexpr char kPasteStandardHint[] = "\nCheck that the standard of the %s matches that of the envelope.";
inline constexpr char kDeleteSelected[] = "Are you sure that you want to delete the selected items?";
inline constexpr char kDeleteMessage[] = "Are you sure that you want to delete this message?";
inline constexpr char kDeleteGroup[] = "Are you sure you want to delete this group?";
inline constexpr char kDeleteEnvelope[] = "Are you sure you want to delete this envelope?";
inline constexpr char kExportTitle[] = "Export Envelope to File";
inline constexpr char kExportFilter[] = "EDI Files (*.edi)|*.edi|HL7 Files (*.hl7)|*.hl7|All files|*.*||";
inline constexpr char kExportDefaultName[] = "export.edi";
inline constexpr char kExportFailed[] = "Couldn't open %s to save to.";
inline constexpr char kAckFileName[] = "fa_tmp.edi";
inline constexpr char kWordEnvelope[] = "envelope";
inline constexpr char kWordEnvelopes[] = "envelopes";
inline constexpr char kWordGroup[] = "group";
inline constexpr char kWordGroups[] = "groups";
inline constexpr char kWordTransaction[] = "transaction";
inline constexpr char kWordTransactions[] = "transactions";
// The drag format between tree views.
inline constexpr char kDropObjectFormat[] = "Tarnwell Drop Object";
// The tree's context menu.
inline constexpr char kTreeMenuProperties[] = "Proper&ties\tEnter";
inline constexpr char kMenuCut[] = "Cut";
// The Hex view's context menu.
inline constexpr char kMenuCutShort[] = "Cu&t";
inline constexpr char kMenuFind[] = "&Find...";
inline constexpr char kMenuSelectAll[] = "Select &All";
inline constexpr char kMenuPaste[] = "&Paste";
inline constexpr char kTreeMenuViewDictionary[] = "View &Dictionary";
inline constexpr char kMenuInsertEnvelope[] = "&Insert Envelope...";
inline constexpr char kMenuInsertGroup[] = "Insert &Group...";
inline constexpr char kMenuInsertTransaction[] = "Insert T&ransaction...";
inline constexpr char kMenuTradingPartners[] = "Trading Partners";
// Edit Sender and Edit Receiver.
inline constexpr char kVardelNotInitialized[] = "Vardel could not be initialized.";
inline constexpr char kVardelDatabaseFailed[] = "Could not initialize the Vardel database";
inline constexpr char kSenderIdBlank[] = "Sender identifier cannot be blank.";
inline constexpr char kReceiverIdBlank[] = "Receiver identifier cannot be blank.";
inline constexpr char kSenderBlank[] = "Sender qualifier and identifier cannot be blank.";
inline constexpr char kReceiverBlank[] = "Receiver qualifier and identifier cannot be blank.";
inline constexpr char kTradingPartnerTitle[] = "Trading Partner";
// The dictionary browsing tool's arguments: standard, dictionary and message.
inline constexpr char kDictionaryToolArguments[] = "/S:\"%s\" /D:\"%s\" /M:\"%s\" ";
inline constexpr char kMenuEditSender[] = "Edit Sender...";
inline constexpr char kMenuEditReceiver[] = "Edit Receiver...";
inline constexpr char kMenuAcknowledge[] = "Create Functional &Acknowledgment";
inline constexpr char kMenuExport[] = "&Export...";
inline constexpr char kMenuSplitEnvelope[] = "&Split Envelope...";
inline constexpr char kMenuIncrementControl[] = "Increment Control &Number";
inline constexpr char kMenuSelectAllTransactions[] = "Select &All Transactions";
inline constexpr char kMenuBusinessValidation[] = "Run Business Logic Validation";

}  // namespace tarn::viewtext
