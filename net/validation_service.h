#pragma once
// The business-validation service client, without a window: the SOAP request that carries one
// transaction (wrapped in its interchange and group) to the service, the HTTP(S) exchange
// through libcurl (certificates verified, redirects not followed), and the reading of the
// service's SOAP response and fault details (libxml2, no external entities).
//
// Nothing is sent unless a service address is configured: the endpoint's server is empty by
// default. The password goes only into the request's credentials, never into a text.
#include <atomic>
#include <functional>
#include <string>

namespace tarn {

// Results of PostValidationRequest.
inline constexpr int kValidationOk = 0;
inline constexpr int kValidationNotProcessed = 1;  // a status below 400 without a reply to read
inline constexpr int kValidationAccessDenied = static_cast<int>(0x80070005u);
inline constexpr int kValidationFail = static_cast<int>(0x80004005u);
inline constexpr int kValidationNoAnswer = 2;  // connected, but no reply within the time limit
inline constexpr int kValidationCancelled = 3; // the caller cancelled the exchange
inline constexpr int kValidationServerError = 4;  // the server answered with an error status
inline constexpr int kValidationBadReply = 5;     // the reply is no readable validation reply

// Codes the service answers with.
inline constexpr int kValidationCodeSuccess = 0;
inline constexpr int kValidationCodeFault = -1;
inline constexpr int kValidationCodeNoRules = 2;

// Where the service is.
struct ValidationEndpoint {
  std::string server;  // host name; empty: no service configured
  std::string path = "ValidationService";
  int port = 443;
  bool ssl = true;
  // Trusted certificates in place of the system's (empty: the system's).
  std::string caFile;
  // The longest an exchange may take, connection included.
  long timeoutSeconds = 120;

  bool IsConfigured() const { return !server.empty(); }
  // "https://server:port/path" ("http" without SSL).
  std::string Url() const;
};

// What a request names besides the transaction's bytes.
struct ValidationRequestFields {
  int level = 2;             // "Validation" "Level"
  std::string content;       // the EDI text of one interchange with one group and one transaction
  std::string reference;     // the transaction's tree label
  std::string file;          // the document's full path
  int standard = 1;          // EDIStandard id
  std::string envelopeVersion, groupVersion, doc;
  std::string senderQualifier, senderId, senderGroup;
  std::string receiverQualifier, receiverId, receiverGroup;
};

// "Business" (0), "Dictionary" (1), "Dictionary_Business" (any other).
const char* ValidationLevelName(int level);
// "X12" (1), "EDIFACT" (2), "HL7" (3), "TRADACOMS" (any other).
const char* ValidationStandardName(int standard);

// The SOAP request text (lines end in CR LF). Every value is escaped as element text; the
// content goes into a CDATA section unchanged (a "]]>" inside it is split across two sections).
std::string BuildValidationRequest(const ValidationRequestFields& fields);

// What a response says.
struct ValidationResponse {
  int code = 0;
  std::string content;  // the validation content (code 0), or the whole response (code -1)
  std::string partner;  // the partner named by a successful response
  std::string failure;  // why an answer was not taken: its status line, or why it is unreadable
};

// Reads a response: 0, or kValidationFail when it has no code element.
int ParseValidationResponse(const std::string& text, ValidationResponse& out);

// Sends the request to the endpoint with the credentials and reads the answer: kValidationOk
// (the response parsed into `out`), kValidationNotProcessed (status below 400 but not 200 with
// a body), kValidationAccessDenied (status 401 or 403: the login), kValidationServerError (any
// other status of 400 or more, named in out.failure), kValidationBadReply (a reply that is not
// XML, has no code or is larger than the limit; out.failure says which), kValidationNoAnswer
// (the server took the connection but sent no reply within the endpoint's time limit),
// kValidationCancelled (the cancel flag was set meanwhile), kValidationFail (no connection). `status` gets the status-bar texts; it is called on the caller's thread.
int PostValidationRequest(const ValidationEndpoint& endpoint, const std::string& request,
                          const std::string& user, const std::string& password, ValidationResponse& out,
                          const std::function<void(const std::string&)>& status = {},
                          const std::atomic<bool>* cancel = nullptr);
// The message for kValidationServerError and kValidationBadReply, naming the cause.
std::string ValidationReplyMessage(int result, const ValidationResponse& response);
// The message for kValidationNoAnswer, naming the server and the time waited.
std::string ValidationNoAnswerMessage(const ValidationEndpoint& endpoint);

// The fault details of a response as the response dialog lists them: "- " and the text of each
// /Envelope/Body/document/fault/detail/error in order, each followed by CR LF; "No Validation
// Errors found." when there is none (or the text is not XML).
std::string ValidationFaultList(const std::string& response);
// The response dialog's headline and text for a code (-1 or 2; other codes: both empty).
void ValidationResponseTexts(int code, const std::string& response, std::string& headline, std::string& text);
// The service agreement for a service reached over SSL or plain HTTP.
const char* ValidationAgreementText(bool ssl);

}  // namespace tarn
