#pragma once
// The texts the document views show the user, in one place.

namespace tarn::viewtext {

// The XML view when the export fails.
inline constexpr char kXmlTranslateFailed[] = "File could not be translated to XML. Switching to Text view.";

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

}  // namespace tarn::viewtext
