#pragma once
// The SMTP client's own texts: the commands it sends and the transcript lines it writes.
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

// The transcript file, in the log folder.
inline constexpr char kTranscriptFile[] = "sio.log";

}  // namespace tarn::smtptext
