#pragma once
// The mail texts: the commands the SMTP client sends, the transcript lines it writes, and the
// Send To, message and results dialogs.
namespace tarn::smtptext {

// Commands (printf forms).
inline constexpr char kEhlo[] = "EHLO %s\r\n";
inline constexpr char kHelo[] = "HELO %s\r\n";
inline constexpr char kAuthLogin[] = "AUTH LOGIN\r\n";
inline constexpr char kAuthPlain[] = "AUTH PLAIN\r\n";
inline constexpr char kMailFrom[] = "MAIL FROM: <%s>\r\n";
inline constexpr char kRcptTo[] = "RCPT TO: <%s>\r\n";
inline constexpr char kData[] = "DATA\r\n";
inline constexpr char kQuit[] = "QUIT\r\n";
inline constexpr char kStartTls[] = "STARTTLS\r\n";
inline constexpr char kStartTlsKeyword[] = "STARTTLS";

// The advertisement that asks for AUTH LOGIN.
inline constexpr char kAuthLoginOffer[] = "AUTH=LOGIN";

// Transcript marks.
inline constexpr char kMarkSent = '>';
inline constexpr char kMarkReceived = '<';
inline constexpr char kMarkProgress = '-';
inline constexpr char kMarkLookup = '*';

// Transcript texts.
inline constexpr char kHostLookupFailed[] = "Host lookup for '%s' failed.";
inline constexpr char kCouldNotConnect[] = "Could not connect to server '%s' on port %d.";
inline constexpr char kReceiveBufferTooSmall[] = "Receive buffer too small for data";
inline constexpr char kSocketErrorReceiving[] = "Socket error %d while receiving data";
// A reply longer than the client takes (%zu: the most bytes it takes).
inline constexpr char kReplyTooLong[] =
    "The server's reply is too long (more than %zu bytes): no SMTP reply is that long.";
inline constexpr char kGreetingTimeout[] = "timeout on waiting for greeting from remote host";
inline constexpr char kUnknownResponse[] = "unknown response";
inline constexpr char kUnknownAuthLogin[] = "unknown response to AUTH LOGIN";
inline constexpr char kUnknownAuthLoginString[] = "unknown response to AUTH LOGIN string";
inline constexpr char kUnknownAuthLoginPassword[] = "unknown response to AUTH LOGIN password";
inline constexpr char kUnknownAuthPlain[] = "unknown response to AUTH PLAIN";
inline constexpr char kUnknownAuthPlainString[] = "unknown response to AUTH PLAIN string";
inline constexpr char kEncodedPassword[] = "(encoded password)";
inline constexpr char kSendingTo[] = "Sending %s to mailfrom";
inline constexpr char kUnknownRecipient[] = "unknown recipient\n";
inline constexpr char kUserNotLocal[] = "user not local\n";
inline constexpr char kTooManyRecipients[] = "Too many recipients\n";
inline constexpr char kRecipientTimeout[] = "timeout on waiting for greeting from remote host\n";
inline constexpr char kUnknownUserProblem[] = "Unknown problem with user\n";
inline constexpr char kDataSent[] = "DATA\n";
inline constexpr char kDataStartTimeout[] = "timeout on waiting on DATA start\n";
inline constexpr char kDataTransferFailed[] = "Failure in DATA transfer\n";
inline constexpr char kAcceptanceTimeout[] = "timeout on waiting for message acceptance\n";
inline constexpr char kQuitSent[] = "QUIT\n";
inline constexpr char kTlsNotOffered[] = "Server '%s' does not offer STARTTLS; nothing was sent.";
inline constexpr char kTlsRefused[] = "unknown response to STARTTLS";
inline constexpr char kTlsFailed[] = "TLS negotiation with '%s' failed: %s";
inline constexpr char kTlsStarted[] = "TLS started with '%s' (%s)";
inline constexpr char kCancelled[] = "The send was cancelled.";
inline constexpr char kGreetingRefused[] = "The server refused the connection.";
// The connection ended from the server's side (or by a network error) before the exchange did.
inline constexpr char kConnectionLost[] = "The server closed the connection.";
// The first line the server sent is not an SMTP reply (%s: that line).
inline constexpr char kNotSmtp[] = "The server's answer is not an SMTP reply: '%s'";
inline constexpr char kSenderRefused[] = "The server refused the sender.";
inline constexpr char kSenderTimeout[] = "timeout on waiting for the reply to MAIL FROM";
inline constexpr char kRecipientDeferred[] = "Recipient deferred by the server\n";
inline constexpr char kDataRefused[] = "The server refused to take the message.";
inline constexpr char kNotAccepted[] = "The server did not accept the message.";
inline constexpr char kLoginNeedsTls[] =
    "Server '%s' does not offer STARTTLS; the login was not sent in the clear.";

// The transcript file, in the log folder.
inline constexpr char kTranscriptFile[] = "sio.log";

// The Send To dialog.
inline constexpr char kSendToTitle[] = "Send To";
inline constexpr char kSendToLabel[] = "Send &To:";
inline constexpr char kSubjectLabel[] = "&Subject:";
inline constexpr char kFromLabel[] = "As Coming &From:";
inline constexpr char kServerLabel[] = "&Mail Server:";
inline constexpr char kAttachmentLabel[] = "Attachment &Name:";
inline constexpr char kAuthGroup[] = "SMTP Authentication: (Optional)";
inline constexpr char kUserLabel[] = "Mail Username:";
inline constexpr char kPasswordLabel[] = "Mail Password:";
inline constexpr char kPortLabel[] = "Port:";
inline constexpr char kTimeoutLabel[] = "Timeout:";
inline constexpr char kRememberPassword[] = "Remember password";
inline constexpr char kFormatLabel[] = "Format:";
inline constexpr char kSendEdi[] = "Send EDI";
inline constexpr char kSendHtml[] = "Send HTML";
inline constexpr char kForceBasicAuth[] = "Force Basic Authentication";
inline constexpr char kAddMessageText[] = "Add Message Text";
inline constexpr char kEditMessageText[] = "Edit Message Text";
// The required fields, in the order they are checked.
inline constexpr char kSendToBlank[] = "'Send To' cannot be left blank.";
inline constexpr char kFromBlank[] = "'From' cannot be left blank.";
inline constexpr char kServerBlank[] = "'Mail Server' cannot be left blank.";
inline constexpr char kPortBlank[] = "'Port' cannot be left blank.";
inline constexpr char kTimeoutBlank[] = "'Timeout' cannot be left blank.";

// The message text dialog.
inline constexpr char kMessageTitle[] = "Email Message";

// The results dialog (its caption is the program's title).
inline constexpr char kCloseButton[] = "&Close";
inline constexpr char kDetailsButton[] = "&Details";
inline constexpr char kDetailsLabel[] = "Details:";

// The progress dialog while the message goes out.
inline constexpr char kSendingTitle[] = "Sending";
inline constexpr char kSendingMessage[] = "Sending the message through %s ...";

}  // namespace tarn::smtptext
