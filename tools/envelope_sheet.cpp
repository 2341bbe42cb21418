/*
 * Builds the property grid of an interchange envelope sheet and takes the edited values back.
 * OnInitDialog prepares the option lists and adds the rows that fit the standard, filled from the
 * page's members or, for fields without a member, from the properties of env. Rows are found again
 * by category and caption, so building, change handling and saving share the same text constants.
 * OnPropertyChanged reshapes the grid while it is open when the standard is switched. Save checks
 * the grid first, then copies it into the members and env according to the standard chosen last.
 */
#include "tools/envelope_sheet.h"

#include <cstring>

#include "common/settings_table.h"
#include "document/envelope_property_keys.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "tools/tool_texts.h"

namespace tarn {

// The segment references in the descriptions of the rows X12 and EDIFACT share.
struct EnvelopeRefs {
  // The fields are filled by position and all have the same type, so a changed order here would
  // put wrong references in the descriptions without a compile error. Both tables below must
  // follow this order, with each qualifier before its identifier and version before standard.
  const char* senderQual;
  const char* senderId;
  const char* receiverQual;
  const char* receiverId;
  const char* version;
  const char* standard;
  const char* date;
  const char* time;
  const char* test;
  const char* ack;
  const char* control;
};

namespace {

namespace text = tooltext;

// Categories.
constexpr char kAddressing[] = "Addressing";
// Serves both as a category name and as the parent-child link in the grid: the Sender and Receiver
// categories are added under Addressing.
constexpr char kSender[] = "Sender";
constexpr char kReceiver[] = "Receiver";
constexpr char kGeneral[] = "General";
constexpr char kDelimiters[] = "Delimiters";
constexpr char kSecurity[] = "Security";
constexpr char kHL7[] = "HL7";

// Captions.
constexpr char kSenderQualifier[] = "Sender Qualifier";
// Captions are the keys by which Save, RefusedBeforeSave and OnPropertyChanged find a row again. A
// row added under one constant has to be read with the same one.
constexpr char kSenderIdentifier[] = "Sender Identifier";
constexpr char kReceiverQualifier[] = "Receiver Qualifier";
constexpr char kReceiverIdentifier[] = "Receiver Identifier";
constexpr char kSenderName[] = "Sender Name";
constexpr char kReceiverName[] = "Receiver Name";
// The same text as the category kSender, but here it is a caption inside the General category of
// an HL7 sheet. The pair of category and caption keeps the two apart.
constexpr char kSenderHL7[] = "Sender";
constexpr char kReceiverHL7[] = "Receiver";
constexpr char kVersion[] = "Version";
constexpr char kStandard[] = "Standard";
constexpr char kDate[] = "Date";
constexpr char kTime[] = "Time";
constexpr char kTestIndicator[] = "Test Indicator";
constexpr char kAcknowledgement[] = "Acknowledgement";
constexpr char kControlNumber[] = "Control Number";
constexpr char kCharacterEncoding[] = "Character Encoding";
constexpr char kPriority[] = "Processing Priority Code";
constexpr char kAppRef[] = "Application Reference";
constexpr char kSendersRef[] = "Sender's Transmission Reference";
constexpr char kRecipientsRef[] = "Recipient's Transmission Reference";
// The delimiter captions come from the shared tool texts. The two delimiter tables below refer to
// them as well, so a row and its defaults meet by caption.
constexpr const char* kTerminator = text::kRowTerminator;
constexpr const char* kElement = text::kRowElement;
constexpr const char* kSubElement = text::kRowSubElement;
constexpr const char* kSubSubElement = text::kRowSubSubElement;
constexpr const char* kRepeat = text::kRowRepeat;
constexpr const char* kRelease = text::kRowRelease;
constexpr const char* kDecimal = text::kRowDecimal;
constexpr char kAuthQual[] = "Authorization Information Qualifier";
constexpr char kAuthInfo[] = "Authorization Information";
constexpr char kSecQual[] = "Security Information Qualifier";
constexpr char kSecInfo[] = "Security Information";
constexpr char kRecipientRef[] = "Recipient Reference Details";
constexpr char kRecipientRefQual[] = "Recipient Reference Details Qualifier";
constexpr char kAgreement[] = "Interchange Agreement Identifier";
constexpr char kVisible[] = "Visible";

// Lookup names (the display names of the envelope property key table).
constexpr char kLookSenderQual[] = "Interchange Sender Qualifier";
constexpr char kLookSender[] = "Interchange Sender";
constexpr char kLookReceiverQual[] = "Interchange Receiver Qualifier";
constexpr char kLookReceiver[] = "Interchange Receiver";
constexpr char kLookVersion[] = "Interchange Version";
constexpr char kLookStandard[] = "Interchange Standard";
constexpr char kLookDate[] = "Interchange Date";
constexpr char kLookTime[] = "Interchange Time";
constexpr char kLookTest[] = "Interchange Test Indicator";
constexpr char kLookAck[] = "Interchange Acknowledgement";
// Also the lookup name of the Sender's Transmission Reference rows of TRADACOMS and HL7, because
// those rows show the same member, control.
constexpr char kLookControl[] = "Interchange Control Number (ICN)";

using text::kDescDecimal;
using text::kDescElement;
using text::kDescRelease;
using text::kDescRepeat;
using text::kDescSubElement;
using text::kDescSubSubElement;
using text::kDescTerminator;

// ISA elements are simple, so a reference is the segment name and the element position: ISA05 is
// the fifth element of ISA.
constexpr EnvelopeRefs kX12Refs = {"ISA05", "ISA06", "ISA07", "ISA08", "ISA12", "ISA11",
                                   "ISA09", "ISA10", "ISA15", "ISA14", "ISA13"};
// Four digits name an element and a component in it: UNB0202 is the second component of the second
// element. Two digits, as in UNB05, name an element that has no components. The identifier comes
// before its qualifier in UNB, hence 0202 ahead of 0201 here.
constexpr EnvelopeRefs kEdifactRefs = {"UNB0202", "UNB0201", "UNB0302", "UNB0301", "UNB0102", "UNB0101",
                                       "UNB0401", "UNB0402", "UNB11",   "UNB09",   "UNB05"};

// The rows of the GEIS and private-file headers: fixed columns of one line or record, every one
// a text. The private-file rows after the GEIS ones are that header's own.
struct RawHeaderRow {
  // Category and caption together must match what SaveRawEnvelope reads back for the fields it
  // stores.
  const char* category;
  const char* caption;
  const char* description;
  // Used twice for each row: Holds asks whether the header has this property, and EnvText fetches
  // the text to show.
  const char* key;
  const char* lookup;
};
// The order of this table is the order in which AddRawEnvelopeRows adds the rows. A row whose key
// the envelope does not hold is left out, so one table serves both kinds of header.
constexpr RawHeaderRow kRawHeaderRows[] = {
    {kSender, kSenderQualifier, "EDI envelope sender qualifier", EDIKey::kSenderQual, kLookSenderQual},
    {kSender, kSenderIdentifier, "EDI envelope sender identifier", EDIKey::kSenderId, kLookSender},
    {kReceiver, kReceiverQualifier, "EDI envelope receiver qualifier", EDIKey::kReceiverQual, kLookReceiverQual},
    {kReceiver, kReceiverIdentifier, "EDI envelope receiver identifier", EDIKey::kReceiverId, kLookReceiver},
    {kGeneral, kStandard, "EDI standard of the enclosed data", EDIKey::kStandard, kLookStandard},
    {kGeneral, kVersion, "EDI envelope version", EDIKey::kVersion, kLookVersion},
    {kGeneral, kDate, "EDI envelope date", EDIKey::kDate, kLookDate},
    {kGeneral, kTime, "EDI envelope time", EDIKey::kTime, kLookTime},
    {kGeneral, kTestIndicator, "Test indicator", EDIKey::kTest, kLookTest},
    {kGeneral, kControlNumber, "Interchange control number (ICN)", EDIKey::kControl, kLookControl},
    {kGeneral, "Application Identifier", "Application identifier", "appid", ""},
    {kGeneral, "Format", "Record format", "format", ""},
};

// "text [reference]".
std::string Described(const char* text, const char* reference) {
  // For example "EDI envelope version" with "ISA12" gives "EDI envelope version [ISA12]". Both
  // pointers must be non-null.
  return std::string(text) + " [" + reference + "]";
}

// The default delimiters of the settings, per standard and row.
struct DelimiterDefault {
  int standard;
  const char* caption;
  // A reference, not a copy: the number is read when OfferStandardDelimiters needs it, so a
  // setting changed in the meantime counts. The setting objects have to outlive this table.
  const Setting& setting;
};
// TRADACOMS has no rows here, so declining the recommended delimiters after a switch to it leaves
// the delimiter rows as they are.
const DelimiterDefault kDelimiterDefaults[] = {
    {EDIStandard::X12, kTerminator, setting::kX12Segment},
    {EDIStandard::X12, kElement, setting::kX12Element},
    {EDIStandard::X12, kSubElement, setting::kX12SubElement},
    {EDIStandard::X12, kRepeat, setting::kX12Repeat},
    {EDIStandard::EDIFACT, kTerminator, setting::kUnSegment},
    {EDIStandard::EDIFACT, kElement, setting::kUnElement},
    {EDIStandard::EDIFACT, kSubElement, setting::kUnSubElement},
    {EDIStandard::EDIFACT, kRelease, setting::kUnRelease},
    {EDIStandard::EDIFACT, kRepeat, setting::kUnRepeat},
    {EDIStandard::EDIFACT, kDecimal, setting::kUnDecimal},
    {EDIStandard::HL7, kTerminator, setting::kHl7Segment},
    {EDIStandard::HL7, kElement, setting::kHl7Element},
    {EDIStandard::HL7, kSubElement, setting::kHl7SubElement},
    {EDIStandard::HL7, kSubSubElement, setting::kHl7SubSubElement},
    {EDIStandard::HL7, kRepeat, setting::kHl7Repeat},
    {EDIStandard::HL7, kRelease, setting::kHl7Release},
};

// The delimiters each standard recommends, per row.
struct RecommendedDelimiter {
  int standard;
  const char* caption;
  // Text as it is put in the grid row, either the character itself or a two-character code. The
  // settings table above differs: its numbers are turned into a character first.
  const char* value;
};
// A new delimiter row is reached by the offer after a switch of standard only if it has an entry
// here for that standard, under the row's own caption.
constexpr RecommendedDelimiter kRecommended[] = {
    {EDIStandard::X12, kTerminator, "1c"},      {EDIStandard::X12, kElement, "1d"},
    {EDIStandard::X12, kSubElement, "1f"},      {EDIStandard::X12, kRepeat, "+"},
    {EDIStandard::EDIFACT, kTerminator, "'"},   {EDIStandard::EDIFACT, kElement, "+"},
    {EDIStandard::EDIFACT, kSubElement, ":"},   {EDIStandard::EDIFACT, kRelease, "*"},
    {EDIStandard::EDIFACT, kRepeat, "?"},       {EDIStandard::EDIFACT, kDecimal, "."},
    {EDIStandard::TRADACOMS, kTerminator, "'"}, {EDIStandard::TRADACOMS, kElement, "+"},
    {EDIStandard::TRADACOMS, kSubElement, ":"}, {EDIStandard::HL7, kTerminator, "0A"},
    {EDIStandard::HL7, kElement, "|"},          {EDIStandard::HL7, kSubElement, "^"},
    {EDIStandard::HL7, kSubSubElement, "&"},    {EDIStandard::HL7, kRepeat, "~"},
    {EDIStandard::HL7, kRelease, "\\"},
};

// The first option that begins with the code followed by a blank; empty when none.
std::string OptionOfCode(const std::vector<std::string>& options, const std::string& code) {
  // An empty code would otherwise match an option that starts with a blank.
  if (code.empty()) return {};
  // The length test comes first so that option[code.size()] is inside the text. The blank after
  // the code keeps a short code from matching a longer one: "1" does not match "14 ...", because
  // the character at index 1 is '4', while "14" does.
  for (const std::string& option : options)
    if (option.size() > code.size() && option.compare(0, code.size(), code) == 0 &&
        option[code.size()] == ' ')
      return option;
  return {};
}

}  // namespace

// Any id other than the three named ones reads as TRADACOMS, including GEIS and private files.
// Their sheets do not use this text: they show the standard stored in the envelope instead.
std::string EnvelopeStandardText(int standard) {
  switch (standard) {
    case EDIStandard::X12:
      return text::kStdX12;
    case EDIStandard::EDIFACT:
      return text::kStdEdifact;
    case EDIStandard::HL7:
      return text::kStdHL7;
    default:
      return text::kStdTradacoms;
  }
}

// The reverse of EnvelopeStandardText, matching the exact text. Zero means no known name, and both
// callers then keep the current standard. With withHL7 false the HL7 name gives 0 too, which is
// how OnPropertyChanged ignores a choice of HL7.
int EnvelopeStandardId(const std::string& name, bool withHL7) {
  if (name == text::kStdX12) return EDIStandard::X12;
  if (name == text::kStdEdifact) return EDIStandard::EDIFACT;
  if (name == text::kStdTradacoms) return EDIStandard::TRADACOMS;
  if (withHL7 && name == text::kStdHL7) return EDIStandard::HL7;
  return 0;
}

const std::vector<std::string>& CEnvGeneralPage::CharsetOptions() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> options = [] {
    // The first four characters of every entry are the code, followed by a colon. Save relies on
    // this when it cuts the chosen text to four characters, so a new entry needs a four-character
    // code.
    const char* names[] = {
        "UNOA: A-Z, 0-9 (ISO 646)",
        "UNOB: A-Z, a-z, 0-9 (ISO 646)",
        "UNOC: Latin-1 Western European (ISO 8859-1)",
        "UNOD: Latin-2 Eastern European (ISO 8859-2)",
        "UNOE: Cyrillic (ISO 8859-5)",
        "UNOF: Greek (ISO 8859-7)",
        "UNOG: Latin-3 (ISO 8859-3)",
        "UNOH: Baltic (ISO 8859-4)",
        "UNOI: Arabic (ISO 8859-6)",
        "UNOJ: Hebrew (ISO 8859-8)",
        "UNOK: Turkish (ISO 8859-9)",
        "UNOX: Japanese (ISO 2022)",
        "UNOY: Chinese & all Written Languages (ISO 10646-1)",
        "KECA: Korean (Windows 949)",
    };
    std::vector<std::string> out;
    for (const char* name : names) out.push_back(std::string(name) + "\t\t");
    return out;
  }();
  return options;
}

std::string CEnvGeneralPage::SheetTitle() const {
  return newEnvelope ? text::kNewEnvelopeSheetTitle : text::kEnvelopeSheetTitle;
}

// Refreshes everything that depends on the standard. A standard without information gives an empty
// version list. The qualifiers are rebuilt too, since they depend on both standard and version.
void CEnvGeneralPage::BuildVersionOptions() {
  const CEDIStandardInfo* info = FindStandardInfo(standard);
  versionOptions_ = info ? JoinOptions(info->GetEnvelopeVersions()) : std::string();
  BuildQualifierOptions();
}

void CEnvGeneralPage::BuildQualifierOptions() {
  // The list for the exact version is preferred. When there is none, or it is empty, as can happen
  // with a version left from another standard, the list asked for without a version takes its
  // place.
  const std::vector<std::string>* list = GetInterchangeIdQualifiers(standard, version.c_str());
  if (!list || list->empty()) list = GetInterchangeIdQualifiers(standard, nullptr);
  // A copy, because unknown qualifiers may be appended below and must not end up in the list the
  // pointer refers to.
  std::vector<std::string> options = list ? *list : std::vector<std::string>();
  // The members hold bare codes while the combos hold full option texts, so each code is
  // translated here and cut back to its code in Save.
  senderQualText_ = OptionOfCode(options, senderQual);
  receiverQualText_ = OptionOfCode(options, receiverQual);
  // A qualifier no option stands for is offered as itself (followed by one blank).
  if (!receiverQual.empty() && receiverQualText_.empty()) {
    // With the blank the added option has the same shape as the listed ones, a code followed by a
    // blank. An unknown "Q9" becomes "Q9 ".
    receiverQualText_ = receiverQual + " ";
    options.push_back(receiverQualText_);
  }
  if (!senderQual.empty() && senderQualText_.empty()) {
    senderQualText_ = senderQual + " ";
    // If both parties carry the same unknown qualifier, the receiver's step has already added it.
    // With "Q9" on both sides the list gets one "Q9 ", and both texts select it.
    if (senderQualText_ != receiverQualText_) options.push_back(senderQualText_);
  }
  qualifierOptions_ = JoinOptions(options);
}

// The option lists and qualifier texts have to be ready before AddRows, which passes them to the
// grid as they are at that moment.
void CEnvGeneralPage::OnInitDialog() {
  BuildVersionOptions();
  grid_.Initialize(this);
  grid_.SetFocusCaption(focusCaption);
  AddRows();
}

// Adds a combo in two steps. A non-empty value is first added with the flag that lets the row take
// a text outside its list. If the row comes back editable, its options and text are read back and
// set again as a fixed list. An empty value has nothing to keep, so the flag is off.
void CEnvGeneralPage::AddKeptCombo(const std::string& category, const std::string& caption,
                                   const std::string& description, const std::string& options,
                                   const std::string& value, char match, const std::string& lookup) {
  // The list is fixed, but a value the list does not hold is offered as itself, so that
  // an interchange is never saved without it.
  grid_.AddComboProperty(category, caption, description, options, value, match, !value.empty(), lookup);
  if (const CHalvernPropertyValue* row = grid_.FindRow(category, caption); row && row->editable) {
    // Options and text are copied before the row is changed, since row points into the grid that
    // the next two calls modify. The text is set last so that the selection stands against the
    // final list.
    const std::vector<std::string> kept = row->options;
    const std::string selected = row->text;
    grid_.SetComboOptions(category, caption, JoinOptions(kept));
    grid_.SetPropertyText(category, caption, selected);
  }
}

void CEnvGeneralPage::AddDelimiterRow(const char* caption, const char* description,
                                      const std::string& value) {
  grid_.AddTextProperty(kDelimiters, caption, description, value);
}

// Without an envelope, as on a sheet that has none to read from, every field counts as held, so no
// row is left out on this account.
bool CEnvGeneralPage::Holds(const char* key) const { return !env || EnvelopeHeaderHolds(*env, key); }

void CEnvGeneralPage::AddRows() {
  // HL7 and the raw headers arrange their categories differently, so they leave before the common
  // categories are added.
  if (standard == EDIStandard::HL7) {
    AddHL7Rows();
    return;
  }
  if (standard == EDIStandard::GEIS || standard == EDIStandard::PrivateFile) {
    AddRawEnvelopeRows();
    return;
  }
  // Parents come before children: Sender and Receiver name Addressing as their parent.
  grid_.AddCategory(kAddressing, "EDI envelope addressing information");
  grid_.AddCategory(kSender, "EDI envelope sender addressing information", kAddressing);
  grid_.AddCategory(kReceiver, "EDI envelope receiver addressing information", kAddressing);
  grid_.AddCategory(kGeneral, "General EDI envelope information");
  grid_.AddCategory(kDelimiters, "EDI delimiter information");
  grid_.AddCategory(kSecurity, "EDI security information");
  // Whatever is neither X12 nor EDIFACT at this point gets the TRADACOMS rows, in line with the
  // default of EnvelopeStandardText.
  if (standard == EDIStandard::X12)
    AddX12Rows();
  else if (standard == EDIStandard::EDIFACT)
    AddEdifactRows();
  else
    AddTradacomsRows();
}

// The options are one text separated by '|'. HL7 is listed just for a sheet that is HL7 when its
// rows are built, so that its own standard can be shown as selected.
std::string CEnvGeneralPage::StandardOptions() const {
  std::string options = std::string(text::kStdX12) + "|" + text::kStdEdifact + "|" + text::kStdTradacoms;
  if (standard == EDIStandard::HL7) options += std::string("|") + text::kStdHL7;
  return options;
}

// X12 and EDIFACT differ here only in the references shown in the descriptions. Qualifiers are
// combos over one shared list, but each has its own selected text from BuildQualifierOptions.
void CEnvGeneralPage::AddAddressingRows(const EnvelopeRefs& refs) {
  grid_.AddComboProperty(kSender, kSenderQualifier,
                         Described("EDI envelope sender qualifier", refs.senderQual), qualifierOptions_,
                         senderQualText_, 0, false, kLookSenderQual);
  grid_.AddTextProperty(kSender, kSenderIdentifier,
                        Described("EDI envelope sender identifier", refs.senderId), senderId, kLookSender);
  grid_.AddComboProperty(kReceiver, kReceiverQualifier,
                         Described("EDI envelope receiver qualifier", refs.receiverQual), qualifierOptions_,
                         receiverQualText_, 0, false, kLookReceiverQual);
  grid_.AddTextProperty(kReceiver, kReceiverIdentifier,
                        Described("EDI envelope receiver identifier", refs.receiverId), receiverId,
                        kLookReceiver);
}

void CEnvGeneralPage::AddGeneralRows(const EnvelopeRefs& refs) {
  // Version goes through AddKeptCombo because an interchange may carry a version its list does not
  // know. The standard below needs no such care: its text comes from EnvelopeStandardText.
  AddKeptCombo(kGeneral, kVersion, Described("EDI envelope version", refs.version), versionOptions_, version,
               0, kLookVersion);
  grid_.AddComboProperty(kGeneral, kStandard, Described("EDI standard", refs.standard), StandardOptions(),
                         EnvelopeStandardText(standard), 0, false, kLookStandard);
  grid_.AddTextProperty(kGeneral, kDate, Described("EDI envelope date", refs.date), date, kLookDate);
  grid_.AddTextProperty(kGeneral, kTime, Described("EDI envelope time", refs.time), time, kLookTime);
  grid_.AddTextProperty(kGeneral, kTestIndicator, Described("Test indicator", refs.test), test, kLookTest);
  grid_.AddTextProperty(kGeneral, kAcknowledgement, Described("Acknowledgement flag", refs.ack), ack,
                        kLookAck);
  grid_.AddTextProperty(kGeneral, kControlNumber, Described("Interchange control number (ICN)", refs.control),
                        control, kLookControl);
}

// The security rows are read straight from the envelope's properties, as the page has no members
// for them. Save writes them back under the same keys.
void CEnvGeneralPage::AddX12Rows() {
  AddAddressingRows(kX12Refs);
  AddGeneralRows(kX12Refs);
  AddDelimiterRow(kTerminator, kDescTerminator, terminator);
  AddDelimiterRow(kElement, kDescElement, element);
  AddDelimiterRow(kSubElement, kDescSubElement, subElement);
  AddDelimiterRow(kRepeat, "Will only be used when version is 4020 or later", repeat);
  grid_.AddTextProperty(kSecurity, kAuthQual, "Authorization information qualifier [ISA01]",
                        EnvText(EDIKey::kAuthQual), "Interchange Information Qualifier");
  grid_.AddTextProperty(kSecurity, kAuthInfo, "Authorization information [ISA02]", EnvText(EDIKey::kAuthId),
                        "Interchange Authorization");
  grid_.AddTextProperty(kSecurity, kSecQual, "Security information qualifier [ISA03]",
                        EnvText(EDIKey::kSecurityQual), "Security Information Qualifier");
  grid_.AddTextProperty(kSecurity, kSecInfo, "Security information [ISA04]", EnvText(EDIKey::kSecurityId),
                        "Security Information");
}

// A missing envelope gives empty text, so the row builders can add the same rows with or without
// one.
std::string CEnvGeneralPage::EnvText(const char* key) const {
  return env ? env->GetProperty(key) : std::string();
}

// Adds rows to a grid that is already open, after a switch to EDIFACT. AddEdifactRows places the
// same three rows itself, in its own order, when the sheet starts as EDIFACT. OnPropertyChanged
// removes these three on a switch to another standard.
void CEnvGeneralPage::AddEdifactExtras() {
  AddCharsetRow();
  AddDelimiterRow(kRelease, kDescRelease, release);
  AddDelimiterRow(kDecimal, kDescDecimal, decimal);
}

void CEnvGeneralPage::AddCharsetRow() {
  // An interchange without a character set is shown as UNOA, and saving the sheet then stores
  // UNOA. The ':' passed below as the match character is what follows the code in each option.
  const std::string set = charset.empty() ? std::string("UNOA") : charset;
  AddKeptCombo(kGeneral, kCharacterEncoding, "The character set to be applied to the interchange [UNB01]",
               JoinOptions(CharsetOptions()), set, ':', kCharacterEncoding);
}

void CEnvGeneralPage::AddEdifactRows() {
  AddAddressingRows(kEdifactRefs);
  AddCharsetRow();
  AddGeneralRows(kEdifactRefs);
  grid_.AddTextProperty(kGeneral, kPriority, "Processing priority code [UNB08]", EnvText(EDIKey::kPriority));
  grid_.AddTextProperty(kGeneral, kAppRef, "Used to refer to the specific target application [UNB07]",
                        EnvText(EDIKey::kAppRef));
  AddDelimiterRow(kTerminator, kDescTerminator, terminator);
  AddDelimiterRow(kElement, kDescElement, element);
  AddDelimiterRow(kSubElement, kDescSubElement, subElement);
  AddDelimiterRow(kRelease, kDescRelease, release);
  AddDelimiterRow(kRepeat, kDescRepeat, repeat);
  AddDelimiterRow(kDecimal, kDescDecimal, decimal);
  // The keys are shared between standards with different meanings: kSecurityId is the recipient
  // reference here and ISA04 in X12, and kAuthId is the agreement identifier here and ISA02 in
  // X12. The pairs of key and caption must agree with the EDIFACT case in Save.
  grid_.AddTextProperty(kSecurity, kRecipientRef, "Recipient reference/password [UNB0601]",
                        EnvText(EDIKey::kSecurityId), kRecipientRef);
  grid_.AddTextProperty(kSecurity, kRecipientRefQual, "Recipient reference/password qualifier. [UNB0602]",
                        EnvText(EDIKey::kSecurityQual));
  grid_.AddTextProperty(kSecurity, kAgreement, "Interchange agreement identifier. [UNB10]",
                        EnvText(EDIKey::kAuthId));
}

// TRADACOMS parties have a name in place of a qualifier, so no qualifier combos are added. The
// test indicator and acknowledgement rows are absent as well.
void CEnvGeneralPage::AddTradacomsRows() {
  grid_.AddTextProperty(kSender, kSenderIdentifier, "EDI envelope sender identifier [STX0201]", senderId,
                        kLookSender);
  grid_.AddTextProperty(kSender, kSenderName, "EDI envelope sender name [STX0202]",
                        EnvText(EDIKey::kSenderName));
  grid_.AddTextProperty(kReceiver, kReceiverIdentifier, "EDI envelope receiver identifier [STX0301]",
                        receiverId, kLookReceiver);
  grid_.AddTextProperty(kReceiver, kReceiverName, "EDI envelope receiver name [STX0302]",
                        EnvText(EDIKey::kReceiverName));
  AddKeptCombo(kGeneral, kVersion, "EDI envelope version [STX0102]", versionOptions_, version, 0,
               kLookVersion);
  grid_.AddComboProperty(kGeneral, kStandard, "EDI standard [STX0101]", StandardOptions(),
                         EnvelopeStandardText(standard), 0, false, kLookStandard);
  grid_.AddTextProperty(kGeneral, kDate, "EDI envelope date [STX0401]", date, kLookDate);
  grid_.AddTextProperty(kGeneral, kTime, "EDI envelope time [STX0402]", time, kLookTime);
  // The sender's reference takes the place of the control number and shows the same member. Save
  // therefore reads control again from this caption in its default case.
  grid_.AddTextProperty(kGeneral, kSendersRef, "The reference for the transmission [STX0501]", control,
                        kLookControl);
  grid_.AddTextProperty(kGeneral, kRecipientsRef, "Recipient's reference for the transmission. [STX0601]",
                        EnvText(EDIKey::kAuthId));
  grid_.AddTextProperty(kGeneral, kAppRef, "Used to refer to the specific target application [STX0701]",
                        EnvText(EDIKey::kAppRef));
  grid_.AddTextProperty(kGeneral, kPriority, "Processing priority code [STX0801]",
                        EnvText(EDIKey::kPriority));
  AddDelimiterRow(kTerminator, kDescTerminator, terminator);
  AddDelimiterRow(kElement, kDescElement, element);
  AddDelimiterRow(kSubElement, kDescSubElement, subElement);
}

void CEnvGeneralPage::AddRawEnvelopeRows() {
  grid_.AddCategory(kAddressing, "EDI envelope addressing information");
  grid_.AddCategory(kSender, "EDI envelope sender addressing information", kAddressing);
  grid_.AddCategory(kReceiver, "EDI envelope receiver addressing information", kAddressing);
  grid_.AddCategory(kGeneral, "General EDI envelope information");
  // With no envelope Holds accepts every key, so all rows appear with empty texts.
  for (const RawHeaderRow& row : kRawHeaderRows)
    if (Holds(row.key))
      grid_.AddTextProperty(row.category, row.caption, row.description, EnvText(row.key), row.lookup);
  // GEIS rows stay editable, and SaveRawEnvelope takes them back.
  if (standard != EDIStandard::PrivateFile) return;
  // The file's records go back to the disk as they came: its header cannot be changed here.
  for (const char* category : {kSender, kReceiver, kGeneral})
    grid_.SetCategoryReadOnly(category, true, false, text::kPrivateFileKeptNote, text::kReadOnlySuffix);
}

void CEnvGeneralPage::AddHL7Rows() {
  // Delimiters and Security sit under General, while the HL7 category stands on its own. That
  // keeps the Visible box outside the two categories SetHL7ReadOnly locks, so a hidden envelope
  // can be made visible again.
  grid_.AddCategory(kGeneral, "General HL7 envelope information");
  grid_.AddCategory(kDelimiters, "HL7 delimiter information", kGeneral);
  grid_.AddCategory(kSecurity, "HL7 security information", kGeneral);
  grid_.AddCategory(kHL7, "HL7 specific envelope information");
  grid_.AddTextProperty(kGeneral, kSenderHL7, "EDI envelope sender name", senderId, kLookSender);
  grid_.AddTextProperty(kGeneral, kReceiverHL7, "EDI envelope receiver name", receiverId, kLookReceiver);
  // The file header has no version, time, recipient's reference, application or priority: an
  // interchange read from one shows only the fields it holds.
  if (Holds(EDIKey::kVersion))
    AddKeptCombo(kGeneral, kVersion, "EDI envelope version", versionOptions_, version, 0, kLookVersion);
  grid_.AddComboProperty(kGeneral, kStandard, "EDI standard", StandardOptions(),
                         EnvelopeStandardText(standard), 0, false, kLookStandard);
  grid_.AddTextProperty(kGeneral, kDate, "EDI envelope date", date, kLookDate);
  if (Holds(EDIKey::kTime)) grid_.AddTextProperty(kGeneral, kTime, "EDI envelope time", time, kLookTime);
  grid_.AddTextProperty(kGeneral, kSendersRef, "The reference for the transmission", control, kLookControl);
  if (Holds(EDIKey::kAuthId))
    grid_.AddTextProperty(kGeneral, kRecipientsRef, "Recipient's reference for the transmission",
                          EnvText(EDIKey::kAuthId));
  if (Holds(EDIKey::kAppRef))
    grid_.AddTextProperty(kGeneral, kAppRef, "Used to refer to the specific target application",
                          EnvText(EDIKey::kAppRef));
  if (Holds(EDIKey::kPriority))
    grid_.AddTextProperty(kGeneral, kPriority, "Processing priority code", EnvText(EDIKey::kPriority));
  AddDelimiterRow(kTerminator, kDescTerminator, terminator);
  AddDelimiterRow(kElement, kDescElement, element);
  AddDelimiterRow(kSubElement, kDescSubElement, subElement);
  AddDelimiterRow(kSubSubElement, kDescSubSubElement, subSubElement);
  AddDelimiterRow(kRepeat, kDescRepeat, repeat);
  AddDelimiterRow(kRelease, kDescRelease, release);
  // Holds alone is true when there is no envelope, so env is tested as well. The security row
  // therefore needs an envelope that really has the field.
  if (env && Holds(EDIKey::kSecurityId))
    grid_.AddTextProperty(kSecurity, kSecInfo, "Security information", EnvText(EDIKey::kSecurityId),
                          "Security Information");
  grid_.AddCheckProperty(kHL7, kVisible, "HL7 envelope visibility", hl7Visible != 0);
  // Comes last so that the lock applies to rows that are already in the grid.
  if (!hl7Visible) SetHL7ReadOnly(true);
}

// The state is remembered because OnPropertyChanged flips it instead of reading the new value of
// the check box.
void CEnvGeneralPage::SetHL7ReadOnly(bool readOnly) {
  hl7ReadOnly_ = readOnly;
  for (const char* category : {kGeneral, kDelimiters})
    grid_.SetCategoryReadOnly(category, readOnly, readOnly, text::kHL7GroupHiddenNote, text::kReadOnlySuffix);
}

void CEnvGeneralPage::OnPropertyChanged(const std::string& category, const std::string& caption,
                                        const std::string& value) {
  // The GEIS and private-file rows are plain texts: their "Standard" names no standard to switch to.
  if (standard == EDIStandard::GEIS || standard == EDIStandard::PrivateFile) return;
  if (category == kHL7 && caption == kVisible) {
    // Flips the lock, then sets the box to match it. Starting visible, hl7ReadOnly_ goes from
    // false to true and the box is set to false; the next change turns both back. The member
    // hl7Visible is not touched until Save.
    SetHL7ReadOnly(!hl7ReadOnly_);
    grid_.SetPropertyCheck(kHL7, kVisible, !hl7ReadOnly_);
    return;
  }
  if (caption == kVersion) {
    // Stored before the rebuild, because BuildQualifierOptions looks up the list for this version.
    version = value;
    BuildQualifierOptions();
    return;
  }
  if (caption != kStandard) return;
  const int id = EnvelopeStandardId(value, false);
  // Unknown names, HL7 and the standard already in force end here, so choosing the same entry
  // again neither changes rows nor asks about delimiters. Because standard is assigned before the
  // grid calls below, a repeated report of the same value would also stop at this test.
  if (!id || id == standard) return;
  standard = id;
  // Must follow the assignment to standard and precede SetComboOptions, which hands over the
  // rebuilt version list.
  BuildVersionOptions();
  grid_.SetPropertyText(kGeneral, kStandard, value);
  grid_.SetComboOptions(kGeneral, kVersion, versionOptions_);
  // The description loses its segment reference, since ISA12 or UNB0102 would no longer be right
  // for the new standard.
  grid_.SetPropertyDescription(kGeneral, kVersion, "EDI envelope version");
  if (standard == EDIStandard::EDIFACT) {
    AddEdifactExtras();
  } else {
    // Also called when the old standard had no such rows, as from X12 to TRADACOMS. The results
    // are not looked at.
    grid_.RemoveProperty(kDelimiters, kRelease);
    grid_.RemoveProperty(kDelimiters, kDecimal);
    grid_.RemoveProperty(kGeneral, kCharacterEncoding);
  }
  // Asked once the edit has been taken and the rows of the new standard are there.
  host.Post([this] { OfferStandardDelimiters(); });
}

// Runs later than the change that posted it and works with the standard in force at that time. The
// page must still exist then, as the posted call uses it. Yes puts in the recommended delimiters,
// No those of the settings. Both change the grid rows only; the members follow in Save.
void CEnvGeneralPage::OfferStandardDelimiters() {
  if (host.Ask(text::kAskStandardDelimiters, text::kAskStandardDelimitersCaption)) {
    for (const RecommendedDelimiter& d : kRecommended)
      if (d.standard == standard) grid_.SetPropertyText(kDelimiters, d.caption, d.value);
    return;
  }
  for (const DelimiterDefault& d : kDelimiterDefaults) {
    if (d.standard != standard) continue;
    // The setting holds a character code and one byte of it is kept: 42 gives "*". A code of 0
    // gives a text of one zero character, not an empty text.
    const char byte = static_cast<char>(ReadNumber(d.setting));
    grid_.SetPropertyText(kDelimiters, d.caption, std::string(1, byte));
  }
}

// The result of the read is dropped, so a caller cannot tell a failed read from an empty text.
// Save can use it for the standard because EnvelopeStandardId gives 0 for an empty text.
std::string CEnvGeneralPage::Text(const char* category, const char* caption, char cut) const {
  std::string out;
  grid_.GetPropertyText(category, caption, out, cut);
  return out;
}

// Writes the property only after a successful read. A field whose row was left out, such as an HL7
// priority the header does not hold, is thus not overwritten with an empty text.
void CEnvGeneralPage::SetEnvProperty(const char* key, const char* category, const char* caption) const {
  std::string out;
  if (env && grid_.GetPropertyText(category, caption, out) == kGridOk) env->SetProperty(key, out);
}

// The four delimiters read first are asked for whatever the standard; the flags add those that
// just some standards use. X12 and TRADACOMS pass none, EDIFACT release and decimal, HL7 release
// and subsubelement.
void CEnvGeneralPage::SaveDelimiters(bool withRelease, bool withDecimal, bool withSubSub) {
  grid_.ReadInto(kDelimiters, kTerminator, terminator);
  grid_.ReadInto(kDelimiters, kElement, element);
  grid_.ReadInto(kDelimiters, kSubElement, subElement);
  grid_.ReadInto(kDelimiters, kRepeat, repeat);
  if (withRelease) grid_.ReadInto(kDelimiters, kRelease, release);
  if (withDecimal) grid_.ReadInto(kDelimiters, kDecimal, decimal);
  if (withSubSub) grid_.ReadInto(kDelimiters, kSubSubElement, subSubElement);
}

// Returns the message to show, or an empty text when the sheet may be saved. It reads the grid and
// changes nothing. The test uses the standard as already switched by OnPropertyChanged, so an X12
// sheet changed to TRADACOMS may have blank parties.
std::string CEnvGeneralPage::RefusedBeforeSave() const {
  // The header is unreadable without both parties; HL7 names them in its own rows.
  if (standard == EDIStandard::X12 || standard == EDIStandard::EDIFACT) {
    std::string id;
    // A row that cannot be read does not count as blank; the refusal needs a successful read and
    // an empty text.
    if (grid_.GetPropertyText(kSender, kSenderIdentifier, id) == kGridOk && id.empty()) return text::kSenderBlank;
    if (grid_.GetPropertyText(kReceiver, kReceiverIdentifier, id) == kGridOk && id.empty())
      return text::kReceiverBlank;
  }
  // A terminator equal to the subelement separator would end a segment inside every composite.
  std::string terminatorText, subElementText;
  // The parsed delimiters are compared, not the texts, so two spellings of one character count as
  // equal. An empty terminator is let through, since otherwise two blank rows would be refused as
  // a clash.
  if (grid_.GetPropertyText(kDelimiters, kTerminator, terminatorText) == kGridOk &&
      grid_.GetPropertyText(kDelimiters, kSubElement, subElementText) == kGridOk && !terminatorText.empty() &&
      ParseDelimiter(terminatorText) == ParseDelimiter(subElementText))
    return text::kTerminatorIsSubElement;
  return {};
}

bool CEnvGeneralPage::Save() {
  // Checked before anything is written, so that a sheet cancelled after the message leaves the
  // interchange as it was.
  if (const std::string refused = RefusedBeforeSave(); !refused.empty()) {
    // False tells the caller that nothing was stored; the members and env are still as they were.
    host.Tell(refused);
    return false;
  }
  // Must come before the common reads: on these sheets Standard is free text about the enclosed
  // data and must not change the standard member.
  if (standard == EDIStandard::GEIS || standard == EDIStandard::PrivateFile) return SaveRawEnvelope();
  grid_.ReadInto(kSender, kSenderIdentifier, senderId);
  grid_.ReadInto(kReceiver, kReceiverIdentifier, receiverId);
  std::string qual;
  // The combo text is an option such as "01 ..." and the member keeps the code before the blank. A
  // failed read leaves the old qualifier, so sheets without these rows, such as TRADACOMS, do not
  // lose it.
  if (grid_.GetPropertyText(kSender, kSenderQualifier, qual) == kGridOk) senderQual = CodeBeforeBlank(qual);
  if (grid_.GetPropertyText(kReceiver, kReceiverQualifier, qual) == kGridOk)
    receiverQual = CodeBeforeBlank(qual);
  grid_.ReadInto(kGeneral, kVersion, version);
  grid_.ReadInto(kGeneral, kDate, date);
  grid_.ReadInto(kGeneral, kTime, time);
  grid_.ReadInto(kGeneral, kAcknowledgement, ack);
  grid_.ReadInto(kGeneral, kTestIndicator, test);
  grid_.ReadInto(kGeneral, kControlNumber, control);
  // Settled before the switch below, which picks the fields to store by the chosen standard. An
  // unrecognised text gives 0 and keeps the current one.
  if (const int id = EnvelopeStandardId(Text(kGeneral, kStandard), true)) standard = id;
  switch (standard) {
    case EDIStandard::X12:
      SetEnvProperty(EDIKey::kAuthQual, kSecurity, kAuthQual);
      SetEnvProperty(EDIKey::kAuthId, kSecurity, kAuthInfo);
      SetEnvProperty(EDIKey::kSecurityQual, kSecurity, kSecQual);
      SetEnvProperty(EDIKey::kSecurityId, kSecurity, kSecInfo);
      SaveDelimiters(false, false, false);
      break;
    case EDIStandard::EDIFACT: {
      SetEnvProperty(EDIKey::kPriority, kGeneral, kPriority);
      SetEnvProperty(EDIKey::kAppRef, kGeneral, kAppRef);
      SetEnvProperty(EDIKey::kSecurityId, kSecurity, kRecipientRef);
      SetEnvProperty(EDIKey::kSecurityQual, kSecurity, kRecipientRefQual);
      SetEnvProperty(EDIKey::kAuthId, kSecurity, kAgreement);
      SaveDelimiters(true, true, false);
      std::string set;
      // "UNOC: Latin-1 Western European (ISO 8859-1)" becomes "UNOC". A text shorter than four
      // characters is taken whole, and an empty one leaves charset empty, which AddCharsetRow
      // shows as UNOA.
      if (grid_.GetPropertyText(kGeneral, kCharacterEncoding, set) == kGridOk) charset = set.substr(0, 4);
      break;
    }
    case EDIStandard::HL7: {
      // HL7 keeps the parties in the General category under captions of their own, so the common
      // reads above look in other places and these two fetch the values.
      grid_.ReadInto(kGeneral, kSenderHL7, senderId);
      grid_.ReadInto(kGeneral, kReceiverHL7, receiverId);
      SetEnvProperty(EDIKey::kAuthId, kGeneral, kRecipientsRef);
      SetEnvProperty(EDIKey::kAppRef, kGeneral, kAppRef);
      SetEnvProperty(EDIKey::kPriority, kGeneral, kPriority);
      SetEnvProperty(EDIKey::kSecurityId, kSecurity, kSecInfo);
      grid_.ReadInto(kGeneral, kSendersRef, control);
      SaveDelimiters(true, false, true);
      // Starts as true, so the envelope counts as visible unless the box could be read and was
      // cleared.
      bool visible = true;
      if (grid_.GetPropertyCheck(kHL7, kVisible, visible) == kGridOk && env) {
        const char* flag = visible ? EDIKey::kTrue : EDIKey::kFalse;
        // The flag is written to the envelope and to each of its groups, so that all of them
        // agree. Without an envelope just the member hl7Visible is set.
        env->SetProperty(EDIKey::kVisible, flag);
        for (CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) g->SetProperty(EDIKey::kVisible, flag);
      }
      hl7Visible = visible ? 1 : 0;
      break;
    }
    // TRADACOMS, in line with the default in EnvelopeStandardText. The party names and references
    // live in env alone, while the sender's reference goes to control.
    default:
      SetEnvProperty(EDIKey::kReceiverName, kReceiver, kReceiverName);
      SetEnvProperty(EDIKey::kSenderName, kSender, kSenderName);
      SetEnvProperty(EDIKey::kAuthId, kGeneral, kRecipientsRef);
      SetEnvProperty(EDIKey::kAppRef, kGeneral, kAppRef);
      SetEnvProperty(EDIKey::kPriority, kGeneral, kPriority);
      grid_.ReadInto(kGeneral, kSendersRef, control);
      SaveDelimiters(false, false, false);
      break;
  }
  return true;
}

bool CEnvGeneralPage::SaveRawEnvelope() {
  // A private file keeps its header as read (its rows are read-only).
  if (standard == EDIStandard::PrivateFile) return true;
  // The qualifiers are plain text rows on a GEIS sheet, not options with a description, so they
  // are taken whole without cutting at a blank.
  grid_.ReadInto(kSender, kSenderQualifier, senderQual);
  grid_.ReadInto(kSender, kSenderIdentifier, senderId);
  grid_.ReadInto(kReceiver, kReceiverQualifier, receiverQual);
  grid_.ReadInto(kReceiver, kReceiverIdentifier, receiverId);
  grid_.ReadInto(kGeneral, kDate, date);
  grid_.ReadInto(kGeneral, kTime, time);
  grid_.ReadInto(kGeneral, kControlNumber, control);
  // Stored as a property of the envelope: it names the standard of the enclosed data, while the
  // member standard stays GEIS.
  SetEnvProperty(EDIKey::kStandard, kGeneral, kStandard);
  return true;
}

}  // namespace tarn
