/*
 * Sends one mail message from a stream over SMTP, with TLS and a login where they apply. SendMail
 * resets the state and runs Exchange, which goes through connection, greeting, hello and login,
 * envelope, data and QUIT, and stops at the first step that returns false. Commands go out through
 * SendBytes and answers come in through ReadReply, which leaves the text in m_lastReply for the
 * next decision. Both work the same in the clear and under TLS, because Receive and Transmit
 * switch on m_tls. Failures pass through FailWith, which sets m_failure and writes the transcript.
 */
#include "net/smtp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>

#include "common/log_file.h"
#include "net/mime_codec.h"
#include "net/smtp_texts.h"

namespace tarn {
namespace {

// A reply of exactly this many bytes still fits; one byte more makes ReadReply give up with -2.
constexpr std::size_t kReplyAreaLimit = 32767;
constexpr std::size_t kReceivePiece = 1024;
constexpr std::size_t kSendPiece = 256;
constexpr std::size_t kDataChunk = 32768;
constexpr int kDataTimeout = 60;  // s from the start: the message transfer
// The longest single poll. Waits are cut into passes of this length so that a cancel is noticed
// soon, not only at the deadline.
constexpr int kPassMs = 50;
// The progress figure at the end of each step; the message itself runs from envelope to data.
constexpr int kProgressConnected = 10;
constexpr int kProgressLoggedIn = 25;
constexpr int kProgressEnvelope = 30;
constexpr int kProgressData = 95;

// The result is cut at 1023 characters, the buffer less its terminating zero.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

std::string WithoutCarriageReturns(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != '\r') out += c;
  return out;
}

// Clamped at 0 because poll takes a negative time as "wait for ever". Part of a millisecond counts
// as 0, so a deadline 0.9 ms away has already passed.
int MsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// An error or hang-up also counts as ready: the caller's next socket call then reports what
// happened. False means that nothing came in time or that a signal cut the wait short, so callers
// loop and check their own deadline.
bool WaitFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, ms) > 0 && (p.revents & (events | POLLERR | POLLHUP)) != 0;
}

// OpenSSL writes to the socket with write(), so a server that closes the connection would end
// the program with SIGPIPE: the signal is held for this thread while TLS writes, and a SIGPIPE
// raised meanwhile is taken off again.
class PipeSignalGuard {
 public:
  PipeSignalGuard() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // Noted before the signal is blocked: a SIGPIPE that was already waiting belongs to someone
    // else, and the destructor must leave it in place.
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
  }
  ~PipeSignalGuard() {
    // The drain has to come before the old mask is restored, or the pending signal would be
    // delivered at that moment. The zero time-out makes sigtimedwait return at once when nothing
    // is pending.
    if (!m_wasPending) {
      const timespec none{0, 0};
      while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
  }
  PipeSignalGuard(const PipeSignalGuard&) = delete;
  PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

 private:
  sigset_t m_pipe{};
  sigset_t m_old{};
  bool m_wasPending = false;
};

std::string LocalHostName() {
  // The buffer is zeroed and its last byte withheld from gethostname, so the name is terminated
  // even if it was cut.
  char name[257] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

}  // namespace

std::string GetTranscriptPath() { return GetLogFolder() + smtptext::kTranscriptFile; }

std::string EncodeBase64Line(std::string_view bytes) {
  std::ostringstream out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3)
    WriteBase64Group(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]),
                     static_cast<unsigned char>(bytes[i + 2]), 0, out);
  // The last argument is the number of bytes missing from the group. For "abcd" the loop writes
  // "abc" and leaves one byte, so "d" goes out with two zero bytes and a 2; with two bytes left it
  // would be a 1.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) WriteBase64Group(static_cast<unsigned char>(bytes[i]), 0, 0, 2, out);
  if (rest == 2)
    WriteBase64Group(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]), 0, 1, out);
  return out.str();
}

// Brings text to CRLF line ends and doubles a dot that begins a line, since a line with a lone dot
// ends the message in SMTP. For example, ".a\n" at a line start becomes "..a\r\n". CRs are dropped
// and written again at each LF, so CRLF and LF input come out alike. The caller keeps atLineStart
// between chunks, so a dot that opens a new chunk is still recognised.
std::string StuffDataChunk(std::string_view chunk, bool& atLineStart) {
  std::string out;
  // Twice the size is the worst case: a character yields at most two, as a line feed or a leading
  // dot does.
  out.reserve(chunk.size() * 2);
  for (const char c : chunk) {
    if (c == '\r') continue;
    if (c == '\n') {
      out += "\r\n";
      atLineStart = true;
      continue;
    }
    if (atLineStart && c == '.') out += '.';
    out += c;
    atLineStart = false;
  }
  return out;
}

// Looks for a reply line that consists of the keyword after a four-character prefix.
// "250-STARTTLS\r" is trimmed to 12 characters, which is 8 for the keyword plus 4. Only the line
// is turned to upper case, so the keyword must be given in upper case. An extension followed by
// parameters does not match, because the lengths differ.
bool OffersExtension(std::string_view reply, std::string_view keyword) {
  std::size_t start = 0;
  while (start < reply.size()) {
    std::size_t end = reply.find('\n', start);
    if (end == std::string_view::npos) end = reply.size();
    std::string_view line = reply.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.size() == keyword.size() + 4) {
      bool same = true;
      for (std::size_t i = 0; i < keyword.size(); ++i)
        same = same && std::toupper(static_cast<unsigned char>(line[i + 4])) == keyword[i];
      if (same) return true;
    }
    start = end + 1;
  }
  return false;
}

// Tells a peer that does not speak SMTP by its first line: three digits, then the line's end or a
// separator. "220-mail\n" passes and "HTTP/1.1 400\n" does not. Without a line feed the answer is
// true for now, so that ReadReply goes on collecting.
bool StartsAsReply(std::string_view reply) {
  const std::size_t end = reply.find('\n');
  if (end == std::string_view::npos) return true;  // not a whole line yet
  return end >= 3 && std::isdigit(static_cast<unsigned char>(reply[0])) &&
         std::isdigit(static_cast<unsigned char>(reply[1])) && std::isdigit(static_cast<unsigned char>(reply[2])) &&
         (end == 3 || reply[3] == ' ' || reply[3] == '-' || reply[3] == '\t' || reply[3] == '\r');
}

bool HasFinalReplyLine(std::string_view reply) {
  std::size_t start = 0;
  while (start < reply.size()) {
    std::size_t end = reply.find('\n', start);
    if (end == std::string_view::npos) end = reply.size();
    // The line keeps its line feed so that a bare "250\n" has a fourth character to test. A hyphen
    // there, as in "250-SIZE", means that more lines follow.
    const std::string_view line = reply.substr(start, end - start + (end < reply.size() ? 1 : 0));
    if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
        std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
        (line[3] == ' ' || line[3] == '\t' || line[3] == '\r' || line[3] == '\n'))
      return true;
    start = end + 1;
  }
  return false;
}

CSMTPSocket::CSMTPSocket() : m_transcriptPath(GetTranscriptPath()) {}

CSMTPSocket::~CSMTPSocket() { Close(); }

// A cancel reads as no time left, so loops that test only the deadline end on it as well.
int CSMTPSocket::MsLeft(Clock::time_point deadline) const { return Cancelled() ? 0 : MsUntil(deadline); }

// May be called repeatedly, as the handles are reset. SSL_free does not close a descriptor given
// by SSL_set_fd, so the socket is closed separately.
void CSMTPSocket::Close() {
  if (m_tls) SSL_free(m_tls);
  if (m_tlsContext) SSL_CTX_free(m_tlsContext);
  m_tls = nullptr;
  m_tlsContext = nullptr;
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

// One receive or send on the socket or through TLS; -1 with errno EAGAIN when it would block.
long CSMTPSocket::Receive(char* buf, unsigned long size) {
  if (!m_tls) return ::recv(m_fd, buf, size, 0);
  // TLS results are mapped to those of recv: 0 for an orderly end, and -1 with EAGAIN or EIO.
  // ReadReply therefore needs no separate error handling for TLS.
  const int n = SSL_read(m_tls, buf, static_cast<int>(size));
  if (n > 0) return n;
  const int error = SSL_get_error(m_tls, n);
  if (error == SSL_ERROR_ZERO_RETURN) return 0;
  errno = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? EAGAIN : EIO;
  return -1;
}

long CSMTPSocket::Transmit(const char* buf, unsigned long size) {
  if (!m_tls) return ::send(m_fd, buf, size, MSG_NOSIGNAL);
  // Only the TLS path needs the guard; the plain send above suppresses the signal with
  // MSG_NOSIGNAL.
  const PipeSignalGuard guard;
  const int n = SSL_write(m_tls, buf, static_cast<int>(size));
  if (n > 0) return n;
  const int error = SSL_get_error(m_tls, n);
  errno = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? EAGAIN : EIO;
  return -1;
}

// Negotiates TLS on the connection after the server's 220 to STARTTLS: the certificate must
// chain to a trusted authority and name the server (host name or address).
bool CSMTPSocket::StartTls() {
  m_tlsContext = SSL_CTX_new(TLS_client_method());
  if (!m_tlsContext) return false;
  SSL_CTX_set_verify(m_tlsContext, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_min_proto_version(m_tlsContext, TLS1_2_VERSION);
  // A configured authority file replaces the system's default authorities here; it is not added to
  // them.
  const bool trusted = m_caFile.empty() ? SSL_CTX_set_default_verify_paths(m_tlsContext) == 1
                                        : SSL_CTX_load_verify_locations(m_tlsContext, m_caFile.c_str(), nullptr) == 1;
  // On a false return the context and the session stay in the members, and Close frees them when
  // SendMail ends.
  m_tls = SSL_new(m_tlsContext);
  if (!trusted || !m_tls || SSL_set_fd(m_tls, m_fd) != 1) return false;
  // A write may then take part of a piece, and SendBytes goes on from the count returned.
  SSL_set_mode(m_tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  X509_VERIFY_PARAM* param = SSL_get0_param(m_tls);
  unsigned char address[16];
  const bool isAddress = ::inet_pton(AF_INET, m_server.c_str(), address) == 1 ||
                         ::inet_pton(AF_INET6, m_server.c_str(), address) == 1;
  // An address is checked against the certificate's IP entries. It gets no server name indication,
  // which is defined for host names only.
  if (isAddress) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, m_server.c_str()) != 1) return false;
  } else {
    SSL_set_tlsext_host_name(m_tls, m_server.c_str());
    if (X509_VERIFY_PARAM_set1_host(param, m_server.c_str(), 0) != 1) return false;
  }
  const auto deadline = Deadline(m_replyTimeout);
  const PipeSignalGuard guard;
  for (;;) {
    // The socket does not block, so the handshake is called again after each wait, in the
    // direction OpenSSL asked for, until it succeeds, fails or runs out of time.
    const int r = SSL_connect(m_tls);
    if (r == 1) return true;
    const int error = SSL_get_error(m_tls, r);
    if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || MsLeft(deadline) == 0)
      return false;
    WaitFor(m_fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, std::min(kPassMs, MsLeft(deadline)));
  }
}

// The code of the reply's first line. For "250-mail.example Hello" the word is "250-mail.example",
// and atoi stops at the hyphen, giving 250. An empty reply or one without a leading number gives
// 0, which no caller takes for success.
int CSMTPSocket::GetReplyCode() const {
  if (m_lastReply.empty()) return 0;
  const std::string word = m_lastReply.substr(0, std::min<std::size_t>(m_lastReply.find(' '), 19));
  return std::atoi(word.c_str());
}

// Adds to the transcript in memory only; the file changes when WriteTranscript runs.
void CSMTPSocket::Note(char mark, std::string_view text) {
  std::string entry(1, mark);
  entry += ' ';
  entry += text;
  m_transcript.push_back(std::move(entry));
}

// The transcript so far, written anew; readable by the user only, as it names the login.
void CSMTPSocket::WriteTranscript() const {
  if (m_transcriptPath.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(m_transcriptPath).parent_path(), ec);
  const int fd = ::open(m_transcriptPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string all;
  for (const std::string& entry : m_transcript) all += entry + '\n';
  std::size_t done = 0;
  while (done < all.size()) {
    const ssize_t n = ::write(fd, all.data() + done, all.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// A cancel or a lost connection takes precedence over the caller's text, in that order. The result
// is false, so a step can end with "return Fail(...)".
bool CSMTPSocket::Fail(std::string_view text) {
  // Once the connection is gone, that is why every step after it fails.
  return FailWith(smtptext::kMarkProgress, Cancelled()          ? smtptext::kCancelled
                                           : m_connectionLost ? smtptext::kConnectionLost
                                                              : text);
}

bool CSMTPSocket::FailWith(char mark, std::string_view text) {
  Note(mark, text);
  m_failure = std::string(text);
  while (!m_failure.empty() && m_failure.back() == '\n') m_failure.pop_back();
  WriteTranscript();
  return false;
}

bool CSMTPSocket::Connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(m_port);
  if (::getaddrinfo(m_server.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
    return FailWith(smtptext::kMarkLookup, Format(smtptext::kHostLookupFailed, m_server.c_str()));
  }
  // One deadline covers all the addresses tried, not each of them. The loop runs while m_fd is
  // negative, so it relies on SendMail having closed any earlier socket, and on Close resetting
  // m_fd after a failed attempt.
  const auto deadline = Deadline(m_replyTimeout);
  for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
    m_fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (m_fd < 0) continue;
    bool connected = ::connect(m_fd, a->ai_addr, a->ai_addrlen) == 0;
    bool writable = false;
    if (!connected && errno == EINPROGRESS)
      while (!writable && MsLeft(deadline) > 0)
        writable = WaitFor(m_fd, POLLOUT, std::min(kPassMs, MsLeft(deadline)));
    // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
    if (writable) {
      int error = 0;
      socklen_t len = sizeof error;
      connected = ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    if (!connected) Close();
  }
  ::freeaddrinfo(found);
  if (m_fd >= 0) return true;
  return Fail(Format(smtptext::kCouldNotConnect, m_server.c_str(), m_port));
}

// Collects one reply within the time-out; its code, or -1 when no complete reply came.
int CSMTPSocket::ReadReply(int timeoutSeconds) {
  const auto deadline = Deadline(timeoutSeconds);
  m_replyTooLong = false;
  std::string area;
  bool complete = false;
  while (!Cancelled()) {
    // Bytes that OpenSSL has already decrypted are invisible to poll, so waiting on the socket for
    // them could run into the time-out.
    const bool buffered = m_tls && SSL_pending(m_tls) > 0;
    if (!buffered && !WaitFor(m_fd, POLLIN, std::min(kPassMs, MsLeft(deadline)))) {
      if (MsLeft(deadline) == 0) break;
      continue;
    }
    char piece[kReceivePiece];
    const long n = Receive(piece, sizeof piece);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n < 0) Note(smtptext::kMarkReceived, Format(smtptext::kSocketErrorReceiving, errno));
    // Zero bytes mean that the server closed the connection. The flag makes Fail name that cause
    // instead of a time-out.
    if (n <= 0) {
      m_connectionLost = true;
      break;
    }
    // Returns -2 rather than -1, with m_replyTooLong set, so that WaitFailure can give the real
    // reason. Callers only need to test for a negative code.
    if (area.size() + static_cast<std::size_t>(n) > kReplyAreaLimit) {
      Note(smtptext::kMarkReceived, smtptext::kReceiveBufferTooSmall);
      m_lastReply.clear();
      m_replyTooLong = true;
      return -2;
    }
    area.append(piece, static_cast<std::size_t>(n));
    // A whole first line that is no reply line is not waited past: what follows it cannot
    // make it one.
    if (HasFinalReplyLine(area) || !StartsAsReply(area)) {
      complete = true;
      break;
    }
  }
  // m_lastReply is emptied so that an earlier reply is not mistaken for the answer to this
  // command.
  if (!complete) {
    m_lastReply.clear();
    return -1;
  }
  m_lastReply = area;
  Note(smtptext::kMarkReceived, area);
  return GetReplyCode();
}

std::string CSMTPSocket::WaitFailure(const char* timeout) const {
  return m_replyTooLong ? Format(smtptext::kReplyTooLong, kReplyAreaLimit) : std::string(timeout);
}

// Sends in small pieces and looks for a cancel before each. The deadline is checked only when the
// socket would block, so a transfer that keeps moving is not cut off. After a blocked write the
// same piece is offered again, as SSL_write requires of a retry.
bool CSMTPSocket::SendBytes(std::string_view bytes, int timeoutSeconds) {
  const auto deadline = Deadline(timeoutSeconds);
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (Cancelled()) return false;
    const std::size_t piece = std::min(kSendPiece, bytes.size() - done);
    const long n = Transmit(bytes.data() + done, piece);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      m_connectionLost = true;
      return false;
    }
    if (MsLeft(deadline) == 0) return false;
    WaitFor(m_fd, POLLOUT, std::min(kPassMs, MsLeft(deadline)));
  }
  return true;
}

// Sends a command, notes `shown` (or the command without its CRs) and reads the reply.
int CSMTPSocket::Command(const std::string& command, std::string_view shown) {
  SendBytes(command, m_replyTimeout);
  // Passwords are sent with a `shown` text, so their encoded form stays out of the transcript.
  Note(smtptext::kMarkSent, shown.empty() ? WithoutCarriageReturns(command) : std::string(shown));
  return ReadReply(m_replyTimeout);
}

bool CSMTPSocket::HelloAndLogin() {
  const std::string host = LocalHostName();
  const std::string ehlo = Format(smtptext::kEhlo, host.c_str());
  // A server that does not answer EHLO with 250 gets the older HELO. m_lastReply then holds the
  // HELO reply, and the search for extensions below works on that.
  if (Command(ehlo, {}) != 250) {
    const int code = Command(Format(smtptext::kHelo, host.c_str()), {});
    if (code != 250)
      return Fail(code < 0 ? WaitFailure(smtptext::kGreetingTimeout)
                           : std::string(smtptext::kUnknownResponse));
  }
  if (OffersExtension(m_lastReply, smtptext::kStartTlsKeyword)) {
    if (Command(smtptext::kStartTls, {}) != 220) return Fail(smtptext::kTlsRefused);
    if (!StartTls()) {
      // This text stands when OpenSSL has queued no error, as after a time-out.
      char reason[256] = "no answer";
      if (const unsigned long e = ERR_get_error()) ERR_error_string_n(e, reason, sizeof reason);
      ERR_clear_error();
      return Fail(Format(smtptext::kTlsFailed, m_server.c_str(), reason));
    }
    Note(smtptext::kMarkProgress, Format(smtptext::kTlsStarted, m_server.c_str(), SSL_get_version(m_tls)));
    // Extensions offered before TLS no longer count, so EHLO is sent again. The new reply replaces
    // m_lastReply, and the choice of login below rests on what was offered under TLS.
    const int code = Command(ehlo, {});
    if (code != 250)
      return Fail(code < 0 ? WaitFailure(smtptext::kGreetingTimeout)
                           : std::string(smtptext::kUnknownResponse));
  } else if (m_requireTls) {
    return Fail(Format(smtptext::kTlsNotOffered, m_server.c_str()));
  }
  if (m_userName.empty()) return true;
  // The login would go in the clear (AUTH PLAIN is the password in base64).
  if (!m_tls && !m_allowLoginWithoutTls) return Fail(Format(smtptext::kLoginNeedsTls, m_server.c_str()));
  // LOGIN is used when it is set or offered. Otherwise PLAIN is tried, even if the reply offered
  // no login at all.
  if (m_useAuthLogin || m_lastReply.find(smtptext::kAuthLoginOffer) != std::string::npos) {
    if (Command(smtptext::kAuthLogin, {}) != 334) return Fail(smtptext::kUnknownAuthLogin);
    const std::string user = EncodeBase64Line(m_userName) + "\r\n";
    if (Command(user, {}) != 334) return Fail(smtptext::kUnknownAuthLoginString);
    // Success is any 2xx: 235 / 100 is 2. A failed read also lands in Fail, since -1 / 100 is 0.
    if (Command(EncodeBase64Line(m_password) + "\r\n", smtptext::kEncodedPassword) / 100 != 2)
      return Fail(smtptext::kUnknownAuthLoginPassword);
  } else {
    if (Command(smtptext::kAuthPlain, {}) != 334) return Fail(smtptext::kUnknownAuthPlain);
    // PLAIN takes three fields parted by zero bytes: an identity to act as, left empty here, then
    // user and password. User "ann" with password "xy" gives 1 + 3 + 1 + 2 = 7 bytes before the
    // encoding.
    std::string login(1, '\0');
    login += m_userName;
    login += '\0';
    login += m_password;
    if (Command(EncodeBase64Line(login) + "\r\n", smtptext::kEncodedPassword) / 100 != 2)
      return Fail(smtptext::kUnknownAuthPlainString);
  }
  WriteTranscript();
  return true;
}

bool CSMTPSocket::Envelope() {
  Note(smtptext::kMarkSent, Format(smtptext::kSendingTo, m_sender.c_str()));
  // The transcript is written at several points of the envelope, so the file shows how far an
  // exchange got while it is still waiting.
  WriteTranscript();
  const int from = Command(Format(smtptext::kMailFrom, m_sender.c_str()), {});
  WriteTranscript();
  if (from < 0) return Fail(WaitFailure(smtptext::kSenderTimeout));
  // A refused sender ends the exchange: nothing more is sent.
  if (from / 100 != 2) return Fail(smtptext::kSenderRefused);
  // The first recipient with a problem ends the exchange before DATA, so no recipient gets the
  // message.
  for (const std::string& recipient : m_recipients) {
    const int code = Command(Format(smtptext::kRcptTo, recipient.c_str()), {});
    if (code < 0 && Cancelled()) return Fail(smtptext::kCancelled);
    // The order matters: the three specific codes come before the ranges. A 554 falls through to
    // the general text for 5xx, and a 451 counts as deferred.
    const char* problem = code == 550   ? smtptext::kUnknownRecipient
                          : code == 551 ? smtptext::kUserNotLocal
                          : code == 552 ? smtptext::kTooManyRecipients
                          : code < 0    ? smtptext::kRecipientTimeout
                          : code >= 500 ? smtptext::kUnknownUserProblem
                          : code >= 400 ? smtptext::kRecipientDeferred
                                        : nullptr;
    if (problem) return FailWith(smtptext::kMarkSent, code < 0 ? WaitFailure(problem) : std::string(problem));
  }
  WriteTranscript();
  return true;
}

bool CSMTPSocket::Data(std::istream& message) {
  const int start = Command(smtptext::kData, smtptext::kDataSent);
  if (start < 0) return Fail(WaitFailure(smtptext::kDataStartTimeout));
  // Only 354 asks for the message: after any other reply its lines would be taken as commands.
  if (start / 100 != 3) return Fail(smtptext::kDataRefused);
  bool atLineStart = true;
  bool endsWithLineFeed = false;
  // The size of the message, when the stream can tell it, for the progress figure.
  const std::streampos first = message.tellg();
  std::streamoff total = -1;
  if (first != std::streampos(-1) && message.seekg(0, std::ios::end)) total = message.tellg() - first;
  message.clear();
  message.seekg(first);
  std::streamoff read = 0;
  std::string chunk(kDataChunk, '\0');
  while (message) {
    // The last read is usually short and sets the stream's end and fail flags, but gcount still
    // gives the bytes obtained. They are sent before the loop test ends the loop.
    message.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(message.gcount());
    if (got == 0) break;
    read += static_cast<std::streamoff>(got);
    // Reading runs from 30 to 95: with 5000 of 10000 bytes read, 65 * 5000 / 10000 is 32, which
    // gives 62. The test keeps an empty or unknown size out of the division.
    if (total > 0)
      Progress(kProgressEnvelope + static_cast<int>((kProgressData - kProgressEnvelope) * read / total));
    const std::string converted = StuffDataChunk(std::string_view(chunk.data(), got), atLineStart);
    // A chunk of nothing but CRs converts to nothing. Skipping it keeps endsWithLineFeed as the
    // last sent chunk left it, and avoids back() on an empty string.
    if (converted.empty()) continue;
    if (!SendBytes(converted, kDataTimeout)) return Fail(smtptext::kDataTransferFailed);
    endsWithLineFeed = converted.back() == '\n';
  }
  // The closing dot must stand on a line of its own, so a CRLF goes before it unless the text
  // already ended with one.
  SendBytes(endsWithLineFeed ? ".\r\n" : "\r\n.\r\n", m_replyTimeout);
  const int code = ReadReply(m_acceptanceTimeout);
  // Kept apart because m_lastReply is overwritten by later replies. It is empty when no complete
  // reply came.
  m_acceptanceReply = m_lastReply;
  while (!m_acceptanceReply.empty() && std::isspace(static_cast<unsigned char>(m_acceptanceReply.back())))
    m_acceptanceReply.pop_back();
  if (code < 0) return Fail(WaitFailure(smtptext::kAcceptanceTimeout));
  return code == 250 || Fail(smtptext::kNotAccepted);
}

bool CSMTPSocket::Exchange(std::istream& message) {
  if (!Connect()) return false;
  Progress(kProgressConnected);
  const int greeting = ReadReply(m_replyTimeout);
  // A complete answer that is not in SMTP form probably comes from another kind of service, so its
  // first line is quoted, at most 200 characters of it.
  if (greeting != 220 && greeting >= 0 && !StartsAsReply(m_lastReply))
    return Fail(Format(smtptext::kNotSmtp, m_lastReply.substr(0, std::min<std::size_t>(
                                                                  m_lastReply.find_first_of("\r\n"), 200)).c_str()));
  if (greeting != 220)
    return Fail(greeting < 0 ? WaitFailure(smtptext::kGreetingTimeout)
                             : std::string(smtptext::kGreetingRefused));
  if (!HelloAndLogin()) return false;
  Progress(kProgressLoggedIn);
  if (!Envelope()) return false;
  Progress(kProgressEnvelope);
  if (!Data(message)) return false;
  Progress(kProgressData);
  // The server has already accepted the message, so the reply to QUIT is not awaited and a failed
  // send does not change the result.
  SendBytes(smtptext::kQuit, m_replyTimeout);
  Note(smtptext::kMarkSent, smtptext::kQuitSent);
  WriteTranscript();
  Progress(100);
  return true;
}

bool CSMTPSocket::SendMail(std::istream& message) {
  m_transcript.clear();
  m_lastReply.clear();
  m_acceptanceReply.clear();
  m_failure.clear();
  m_connectionLost = false;
  m_start = Clock::now();
  // Connect needs m_fd to be negative, and the first commands must go out in the clear, so any
  // socket or TLS session left over is dropped first.
  Close();
  Progress(0);
  const bool sent = Exchange(message);
  Close();
  // A cancelled exchange ends with the line that says so, whichever wait it cut short.
  const std::string cancelled = std::string(1, smtptext::kMarkProgress) + ' ' + smtptext::kCancelled;
  if (!sent && Cancelled() && (m_transcript.empty() || m_transcript.back() != cancelled))
    FailWith(smtptext::kMarkProgress, smtptext::kCancelled);
  return sent;
}

}  // namespace tarn
