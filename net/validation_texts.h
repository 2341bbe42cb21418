#pragma once
// The texts of the business-validation service client and its dialogs, as the user sees them.
namespace tarn::validation_text {

// Message boxes of the command.
inline constexpr char kAccessDenied[] =
    "Unable to connect to the Corvane Server, please check that your Corvane Ostrel username and "
    "password are correct.";
inline constexpr char kNoConnection[] =
    "Unable to connect to the Corvane Server, please check that Corvane Tarnwell can access the "
    "internet.";
// The server took the connection and the request but sent nothing back in time (%s the server
// and port, %d the seconds waited).
inline constexpr char kNoAnswer[] =
    "The Corvane Server %s accepted the connection but did not answer within %d seconds. Please "
    "try again later.";
inline constexpr char kRequestError[] = "An error occurred while processing the request.";
// The server answered, with an error status (%s: the status, "HTTP 500"), or with a reply that
// cannot be read (%s: why).
inline constexpr char kServerError[] =
    "The Corvane Server answered %s: it could not process the request. Please try again later.";
inline constexpr char kBadReply[] = "The Corvane Server's answer could not be read: %s.";
inline constexpr char kNotAReply[] = "it is not a validation reply";
// Shown in place of sending anything while no service address is set.
inline constexpr char kNotConfigured[] =
    "No business-validation service is configured. Set its address (\"Validation\" \"Server\" in "
    "the settings, or the switch /VALIDATION_SERVER) to use it.";
// The wait for the service's answer (%s the transaction, then the server).
inline constexpr char kWaitingMessage[] = "Validating %s at the Corvane Server %s ...";
// Status bar.
inline constexpr char kConnectFailed[] = "Failed to establish a connection to Corvane.";
inline constexpr char kReady[] = "Ready";
inline constexpr char kUserAgent[] = "Corvane Tarnwell";

// The agreement dialog.
inline constexpr char kEulaCaption[] = "Corvane Ostrel Agreement";
inline constexpr char kEulaPrompt[] =
    "If you accept the terms of the agreement, click Accept to continue. You must accept the "
    "agreement to use the Corvane Ostrel.";
inline constexpr char kAccept[] = "Accept";
inline constexpr char kEulaSsl[] =
    "The Corvane Ostrel is a Corvane cloud hosted service that validates\r\nEDI against "
    "pre-installed/pre-configured business rules as per a matching trading\r\npartner "
    "implementation specification. All data is transferred securely via HTTP over\r\nSSL, and no "
    "data is permanently stored or used by Corvane for any other purpose\r\nunless explicitly "
    "directed by user of the service. By agreeing to this statement, the\r\nuser grants Corvane "
    "permission to validate the data on behalf of the user. The accuracy\r\nof the results cannot "
    "be guaranteed and is directly related to the accuracy of the\r\nbusiness rules as provided "
    "by either the user of the service, or the trading partner for\r\nwhich the data is destined "
    "for/received from.";
inline constexpr char kEulaPlain[] =
    "The Corvane Ostrel is a Corvane cloud hosted service that validates\r\nEDI against "
    "pre-installed/pre-configured business rules as per a matching trading\r\npartner "
    "implementation specification. All data is transferred via HTTP, and no data is\r\npermanently "
    "stored or used by Corvane for any other purpose unless explicitly directed\r\nby user of the "
    "service. By agreeing to this statement, the user grants Corvane\r\npermission to validate the "
    "data on behalf of the user. The accuracy of the results\r\ncannot be guaranteed and is "
    "directly related to the accuracy of the business rules as\r\nprovided by either the user of "
    "the service, or the trading partner for which the data\r\nis destined for/received from.";

// The login and response dialogs.
inline constexpr char kDialogCaption[] = "Business Logic Validation";
inline constexpr char kLoginPrompt[] =
    "Please enter the username and password that you will be using to log into the Corvane Ostrel";
inline constexpr char kLoginNoAccount[] =
    "If you do not have a Corvane Ostrel username and password, please call Corvane Sales to "
    "enable this service.";
inline constexpr char kSalesPhone[] = "Corvane Sales: +1 555 0100";
inline constexpr char kUsernameLabel[] = "Username:";
inline constexpr char kPasswordLabel[] = "Password:";
inline constexpr char kUsernameRequired[] = "Username must be provided.";
inline constexpr char kResponseLabel[] = "Business Logic Validation Response:";
inline constexpr char kNoRulesHeadline[] =
    "No Business Logic Validation is available for this document at this time.";
inline constexpr char kNoRulesText[] = "None";
inline constexpr char kFaultHeadline[] =
    "An error occurred when processing the Business Logic Validation request.";
inline constexpr char kNoFaultDetails[] = "No Validation Errors found.";

// The Errors pane's lines of a result.
inline constexpr char kResultTitle[] = "Business Logic Validation (%s)";
inline constexpr char kResultPartner[] = " Partner: ";
inline constexpr char kResultNoRules[] =
    "No Business Logic Validation is available for this document at this time";
inline constexpr char kResultNoErrors[] = "No Validation Errors found";

}  // namespace tarn::validation_text
