#pragma once
// Texts of the EDI document: open, parse, save and send. Kept exactly as users know them
// (spelling included).

namespace tarn::doctext {

// Open and parse.
inline constexpr char kCouldNotOpenMime[] = "Could not open '%s'.";
inline constexpr char kCouldNotOpenSize[] = "Could not open '%s'";
inline constexpr char kLargeHtml[] =
    "HTML view can take a long time rendering EDI files greater than 1MB in size. Would you like to "
    "open in EDIT mode instead?";
inline constexpr char kParseErrorsHead[] = "While parsing the file, the following error(s) were identified:\r\n\r\n";
inline constexpr char kParseErrorsStop[] = "(Stopping after the first five errors.)";
// The title of the box that shows the summary; a file handed over by a second start closes it.
inline constexpr char kParseErrorsCaption[] = "EDI Parsing Errors";
inline constexpr char kOpeningTitle[] = "Opening";
inline constexpr char kOpeningFile[] = "Reading '%s' ...";
// The status line while a large file's interchanges are bound after its tree is shown.
inline constexpr char kBindingStatus[] = "Checking '%s' against its dictionaries: %zu of %zu interchanges";
inline constexpr char kReadyStatus[] = "Ready";
inline constexpr char kNoEnvelopes[] = "No EDI envelopes were found in the data.";
inline constexpr char kCouldNotOpenCopy[] = "Could not open '%s', the error message was\n%s";
inline constexpr char kNotAFile[] = "Could not open '%s': it is not a file or a pipe that can be read.";
// A file that holds no EDI for a reason its bytes show (kReasonEmpty, kReasonBinary) or that is a
// folder: the path, then the reason.
inline constexpr char kCouldNotOpenBecause[] = "Could not open '%s': %s.";
inline constexpr char kVersionUnsupported[] = "The dictionary version %s is unsupported by this application.";
inline constexpr char kNoTxnDictionary[] = "Unable to find the assocated dictionary.";
inline constexpr char kUnknownTxnSet[] = "The transaction set '%s' does not exist in dictionany ''.";
// Why a file did not open (the batch log's line names the file, then one of these).
inline constexpr char kReasonMissing[] = "it does not exist";
inline constexpr char kReasonFolder[] = "it is a folder";
inline constexpr char kReasonNotAFile[] = "it is not a file that can be read";
inline constexpr char kReasonUnreadable[] = "it cannot be read (%s)";
inline constexpr char kReasonEmpty[] = "the file is empty";
inline constexpr char kReasonBinary[] = "it holds binary data, not EDI text";
inline constexpr char kReasonNoEnvelopes[] = "no EDI envelopes were found in the data";
inline constexpr char kReasonTooLarge[] = "it holds more than %zu bytes, the most read from a pipe";

// Save.
inline constexpr char kKeepMailbag[] =
    "This file is a mailbag - do you wish to keep it as a mailbag? Yes, keeps the mailbag, No saves it "
    "as a normal EDI batch.";
inline constexpr char kCouldNotSave[] = "Could not save '%s': %s.";
inline constexpr char kSaveAsXml[] =
    "You are viewing this EDI data in XML form. Would you like to save it as XML?";
inline constexpr char kOverwrite[] = "File '%s' already exists, do you wish to overwrite it?";
inline constexpr char kXmlFilter[] = "XML EDI Document (*.xml)|*.xml|All Files (*.*)|*.*||";

// Send.
inline constexpr char kNoEnvelopeToSend[] = "You must have at least one envelope to send.";
inline constexpr char kSendWithErrors[] = "EDI contains errors. Continue sending?";
inline constexpr char kCouldNotCreateMessage[] = "Couldn't create the temporary file to send the message. (%s)";
inline constexpr char kSendFailed[] = "Your message failed to be sent\n";
inline constexpr char kSendSuccess[] = "Success!\n%s";
inline constexpr char kHeaderLineBreak[] = "The mail header '%s' may not hold a line break.";
inline constexpr char kCaption[] = "Corvane Tarnwell";

// Mail message.
// Each message's boundary is this prefix and random hexadecimal digits.
inline constexpr char kBoundaryPrefix[] = "----=_Part_";
inline constexpr char kProducedBy[] = "X-Corvane: This EDI was produced using Corvane Tarnwell\n";
inline constexpr char kMultipartPreamble[] = "This is a multi-part message in MIME format.\n";
inline constexpr char kContentX12[] = "application/edi-x12";
inline constexpr char kContentEdifact[] = "application/edifact";

}  // namespace tarn::doctext

namespace tarn::doctext {

// Window commands.
inline constexpr char kPasteNotEdi[] = "Information in copy buffer is not a legal EDI file.";
inline constexpr char kPasteCaption[] = "Cannot Paste EDI text";
inline constexpr char kSwapDefault[] =
    "Would you like to make this be the default setting?\r\n\r\nSetting can be changed via "
    "TOOLS->SETTINGS";
inline constexpr char kSwapEntry[] = "SwapViews";
inline constexpr char kAskToSave[] = "Save changes to %s?";
inline constexpr char kSaveButton[] = "&Save";
inline constexpr char kDiscardButton[] = "Close &without Saving";
inline constexpr char kToolMissing[] = "%s could not be located. %s failed to launch.";
inline constexpr char kLexdorExe[] = "LEXDOR.EXE";
inline constexpr char kLexdorTitle[] = "Lexdor Viewer";
inline constexpr char kGuideMissing[] = "Corvane Tarnwell Guide is missing.";
// The guide handed to the desktop, when its handler ended without showing it.
inline constexpr char kGuideNotShown[] =
    "No program to show HTML pages was found, so the guide could not be shown.\n\n"
    "Corvane Tarnwell Guide is at:\n%s\n\nOpen it in a web browser.";
// A page or file the desktop was asked to show, when no program could be started for it.
inline constexpr char kCannotOpenAddress[] = "No program could be started to show %s.";
inline constexpr char kVersionLine[] = "Version: %d.%d (Build %d)";
// The HTML view asked for a transaction whose set its dictionary does not hold.
inline constexpr char kNoDefinitionSwitch[] =
    "Transaction set '%s' does not exist in dictionary '%s'.\nTransaction could not be rendered. Switching to Text "
    "view.";
inline constexpr char kLargeHtmlSwitch[] =
    "HTML view can take a long time rendering EDI files greater than 1MB in size. Are you sure "
    "you would like to switch to HTML view?";
// EDI arrives as .txt as often as .edi: the first filter, shown at first, takes both.
inline constexpr char kOpenFilter[] =
    "EDI and Text Files (*.edi;*.hl7;*.mim;*.txt;*.x12)|*.edi;*.hl7;*.mim;*.txt;*.x12|"
    "EDI Files (*.edi)|*.edi;|HL7 Files (*.hl7)|*.hl7|MIME Files (*.mim)|*.mim|All files|*.*||";
inline constexpr char kEditedNotAsRead[] =
    "The interchange %s was read with segments the program could not place, and it was edited since: "
    "written from the edits, it would lose those segments. The file was not saved; reload it to save it as "
    "it was read.";
inline constexpr char kAboutTitle[] = "About Corvane Tarnwell";
inline constexpr char kDataLicences[] = "Standards data shipped with the program:";
inline constexpr char kProgramLicence[] =
    "Corvane Tarnwell is free software under the MIT licence.\nCopyright (c) 2026 the Tarnwell developers.";

}  // namespace tarn::doctext
