#pragma once
// The SMTP client: delivers one prepared message file to one server in a single exchange
// (greeting, EHLO or HELO, optional AUTH LOGIN or AUTH PLAIN, MAIL FROM, RCPT TO for each
// recipient, DATA, QUIT) over a non-blocking POSIX socket. Every wait is bounded by a deadline
// counted from the start of the exchange. Each step goes into a transcript of short lines
// ("> " sent, "< " received, "- " progress and failures, "* " a failed host lookup), which is
// also written to "sio.log" in the log folder at fixed points. The password never appears in it.
#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace tarn {

class CSMTPSocket {
 public:
  CSMTPSocket();
  ~CSMTPSocket();
  CSMTPSocket(const CSMTPSocket&) = delete;
  CSMTPSocket& operator=(const CSMTPSocket&) = delete;

  void SetServer(std::string server) { m_server = std::move(server); }
  void SetSender(std::string sender) { m_sender = std::move(sender); }
  void AddRecipient(std::string recipient) { m_recipients.push_back(std::move(recipient)); }
  void SetUserName(std::string user) { m_userName = std::move(user); }
  void SetPassword(std::string password) { m_password = std::move(password); }

  // Runs the whole exchange with the message read from `message` (at its start). True when the
  // server accepted the message with 250 and QUIT was sent.
  bool SendMail(std::istream& message);

  // The number at the start of the last reply; 0 when there is none.
  int GetReplyCode() const;

  const std::vector<std::string>& GetTranscript() const { return m_transcript; }
  const std::string& GetLastReply() const { return m_lastReply; }
  const std::string& GetAcceptanceReply() const { return m_acceptanceReply; }
  // Why the last exchange failed: its failure line without the mark (or the server's refusal);
  // empty after a delivery.
  const std::string& GetFailure() const { return m_failure; }

  int m_port = 25;
  int m_replyTimeout = 30;       // s: the connection, every command and every reply
  int m_acceptanceTimeout = 30;  // s: the reply to the end-of-data mark
  bool m_useAuthLogin = false;   // log in with AUTH LOGIN even when the server does not offer it
  // Where the transcript is written; default: "sio.log" in the log folder.
  std::string m_transcriptPath;
  // A server that offers STARTTLS is always spoken to through TLS, its certificate verified
  // against the system's authorities (or m_caFile) and the server name. With m_requireTls a
  // server that does not offer it gets no login and no message.
  bool m_requireTls = false;
  // A login (user name and password) goes only through TLS, unless this allows it in the
  // clear to a server that does not offer STARTTLS.
  bool m_allowLoginWithoutTls = false;
  std::string m_caFile;
  // Set from another thread: every wait ends within a pass of 50 ms and the exchange stops
  // without sending the rest (a message cut off before its end mark is not delivered).
  const std::atomic<bool>* m_cancel = nullptr;
  // How far the exchange is, 0 to 100: steps of the dialogue, the message by bytes sent.
  std::function<void(int percent)> m_progress;

 private:
  using Clock = std::chrono::steady_clock;

  void Note(char mark, std::string_view text);
  void WriteTranscript() const;
  bool Connect();
  bool StartTls();
  long Receive(char* buf, unsigned long size);
  long Transmit(const char* buf, unsigned long size);
  // One reply's code; -1 when none came in time (or the connection ended), -2 when it was too
  // long to be one (ReplyTooLong).
  int ReadReply(int timeoutSeconds);
  // The failure text for a reply that did not come: `timeout`, or that the reply was too long.
  std::string WaitFailure(const char* timeout) const;
  bool SendBytes(std::string_view bytes, int timeoutSeconds);
  int Command(const std::string& command, std::string_view shown);
  bool HelloAndLogin();
  bool Fail(std::string_view text);
  // Notes a failure line with its mark, writes the transcript and answers false.
  bool FailWith(char mark, std::string_view text);
  bool Envelope();
  bool Data(std::istream& message);
  Clock::time_point Deadline(int seconds) const { return m_start + std::chrono::seconds(seconds); }
  // Milliseconds left until the deadline; 0 once the exchange is cancelled.
  int MsLeft(Clock::time_point deadline) const;
  bool Cancelled() const { return m_cancel && m_cancel->load(); }
  void Progress(int percent) const {
    if (m_progress) m_progress(percent);
  }
  bool Exchange(std::istream& message);
  void Close();

  std::string m_server = "mail";
  std::string m_sender = "noone";
  std::vector<std::string> m_recipients;
  std::vector<std::string> m_transcript;
  std::string m_lastReply;
  std::string m_acceptanceReply;
  std::string m_failure;
  bool m_connectionLost = false;  // the server closed the connection, or it broke
  bool m_replyTooLong = false;    // the last reply read ran past the reply area
  std::string m_userName;
  std::string m_password;
  Clock::time_point m_start;
  int m_fd = -1;
  ssl_ctx_st* m_tlsContext = nullptr;
  ssl_st* m_tls = nullptr;
};

// The transcript file's default place: "sio.log" in the log folder ($XDG_STATE_HOME/tarnwell/Logs).
std::string GetTranscriptPath();

// Standard base64 (RFC 4648 alphabet, "=" padding) on one line.
std::string EncodeBase64Line(std::string_view bytes);

// Converts one chunk of a message for DATA: CR dropped, LF sent as CR LF, a "." at a line start
// doubled. `atLineStart` carries the line start across chunks.
std::string StuffDataChunk(std::string_view chunk, bool& atLineStart);

// True when an EHLO reply lists the keyword as one of its lines ("250-STARTTLS").
bool OffersExtension(std::string_view reply, std::string_view keyword);

// True when `reply` holds a final reply line: three digits and a white-space character.
bool HasFinalReplyLine(std::string_view reply);
// Whether the first line of what was received begins as a reply line does (three digits, then a
// blank, a dash or the line end); true while that line is not whole.
bool StartsAsReply(std::string_view reply);

}  // namespace tarn
