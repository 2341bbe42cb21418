#pragma once
// The mail message that sends a document: headers, an optional plain-text part and the EDI
// (or its HTML rendering) as an attachment, sent through an SMTP client.
#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_report.h"

namespace tarn {

// The user's parts of the message.
struct MailMessageFields {
  std::string to;
  std::string from;
  std::string subject;
  std::string attachmentName;  // empty: no name, the data decides the encoding
  std::string contentType;     // MailContentType of the first interchange
  std::string messageText;     // not empty: a two-part multipart message
};

// The connection of one send.
struct MailSession {
  std::string server;
  int port = 25;
  std::string user;
  std::string password;
  bool useBasicAuth = false;
  int acceptTimeout = 30;  // seconds
  bool requireTls = false;  // no login or message unless the server offers STARTTLS
  bool allowLoginWithoutTls = false;  // the login may go in the clear to a server without STARTTLS
  // A send on a worker thread: the flag stops the exchange, the callback hears how far it is.
  const std::atomic<bool>* cancel = nullptr;
  std::function<void(int percent)> progress;
};

// The SMTP client a send goes through.
class IMailClient {
 public:
  virtual ~IMailClient() = default;
  // Sends the message file from `sender` to one `recipient`.
  virtual bool SendMail(const MailSession& session, const std::string& sender, const std::string& recipient,
                        const std::string& messagePath) = 0;
  // The server's last reply ("250 2.0.0 Ok ..."); empty when there was none.
  virtual std::string GetLastReply() const = 0;
  virtual std::vector<std::string> GetTranscript() const = 0;
  // Why the last send failed, in words (the failure line of the transcript); empty when it
  // did not fail or the client cannot tell.
  virtual std::string GetFailure() const { return {}; }
};

// The content type of the attachment: X12 (1) gives "application/edi-x12", any other
// standard "application/edifact", no interchange (0) the empty text.
std::string MailContentType(int firstStandard);

// The attachment name offered for a stored one: everything from its last '.' on becomes
// ".edi" unless that '.' is its first character; a name without '.' is kept.
std::string OfferedAttachmentName(std::string_view stored);

// The attachment name for the format chosen: everything from the last '.' on is replaced by
// ".edi" or ".html" unless that '.' is the first character; a name without such a '.' gets
// the extension appended.
std::string AttachmentNameForFormat(std::string_view name, bool html);

// Mail headers come from the user or the command line: a CR or LF in any of them would start
// a header of its own. False with `error` naming the header when one holds a line break.
bool CheckMailHeaders(const MailMessageFields& fields, std::string& error);

// What makes each message its own: when it was written, its identity and the boundary between
// its parts.
struct MailStamp {
  std::string date;       // "Thu, 17 Dec 2026 01:42:46 +0100" (RFC 5322)
  std::string messageId;  // "<...@host>"
  std::string boundary;   // never found in base64 text nor in the text part
};
// A stamp for a message written now: the local time, random identity and boundary.
MailStamp MakeMailStamp();
// The RFC 5322 date of a moment in the local time zone, with English day and month names
// whatever the locale.
std::string MailDate(std::time_t when);

// The charset of text as its bytes are: "us-ascii" for 7-bit text, "UTF-8" for valid UTF-8
// with bytes above 127, "ISO-8859-1" for anything else.
std::string TextCharset(std::string_view text);
// Quoted-printable (RFC 2045) of text whose lines end in a line feed (a CR before it is
// dropped); lines stay at most 76 characters by soft breaks.
std::string EncodeQuotedPrintable(std::string_view text);
// A header value as it may go into a message: itself when 7-bit, else RFC 2047 encoded words
// (base64) in its charset, folded onto lines of their own.
std::string EncodeHeaderText(std::string_view text);
// A parameter of a MIME header field (`name` of Content-Type, `filename` of
// Content-Disposition): a value of printable ASCII as a quoted string, its '"' and '\\' escaped
// (RFC 2045, RFC 822); any other value (8-bit bytes, control bytes) as `attribute*=` with its
// charset and every byte outside the attribute characters percent-encoded (RFC 2231).
std::string MimeParameter(std::string_view attribute, std::string_view value);

// The message bytes (lines end in a line feed, which the SMTP client sends as CR LF): RFC 5322
// headers with Date, Message-ID and MIME-Version, the text (when there is one) as a text/plain
// part labelled with its charset, the attachment in base64 so that its bytes arrive unchanged.
std::string ComposeMailMessage(const MailMessageFields& fields, std::string_view attachment, const MailStamp& stamp);
std::string ComposeMailMessage(const MailMessageFields& fields, std::string_view attachment);

// True when the reply's first word is the number 250.
bool IsAcceptedReply(std::string_view lastReply);

constexpr int kMailFailed = static_cast<int>(0x80004005u);

// Builds the message file of the attachment file in the user's private temporary folder, sends
// it through the client and deletes it. 0 when the server's last reply is 250, kMailFailed
// otherwise. A message that cannot be made is reported (unless quiet) through `reporter`, and
// its text goes to `problem` (when given) in any case.
int BuildMailMessage(bool quiet, IMailClient& client, const std::string& attachmentPath,
                     const MailMessageFields& fields, const MailSession& session, const DocReporter& reporter,
                     std::string* problem = nullptr);

}  // namespace tarn
