/*
 * Sends one stored message file through a CSMTPSocket made for that call, then copies its reply,
 * transcript and failure text into members, as the socket ends with the call.
 */
#include "app/smtp_mail_client.h"

#include <algorithm>

#include <fstream>

#include "net/smtp_socket.h"

namespace tarn {

bool CSmtpMailClient::SendMail(const MailSession& session, const std::string& sender, const std::string& recipient,
                               const std::string& messagePath) {
  // Cleared before the file is opened, so an early return cannot leave the last send's reply
  // beside the new failure text.
  m_lastReply.clear();
  m_transcript.clear();
  m_failure.clear();
  std::ifstream message(messagePath, std::ios::binary);
  if (!message) {
    m_failure = "The message file '" + messagePath + "' could not be read";
    return false;
  }
  CSMTPSocket socket;
  socket.SetServer(session.server);
  socket.SetSender(sender);
  socket.AddRecipient(recipient);
  socket.SetUserName(session.user);
  socket.SetPassword(session.password);
  socket.m_port = session.port;
  socket.m_useAuthLogin = session.useBasicAuth;
  socket.m_requireTls = session.requireTls;
  socket.m_allowLoginWithoutTls = session.allowLoginWithoutTls;
  socket.m_replyTimeout = m_replyTimeout;
  // The user's time-out bounds every wait of the exchange, not the last one alone.
  if (session.acceptTimeout > 0) {
    // With m_replyTimeout at 30, an acceptTimeout of 10 sets both waits to 10, while 60 sets just
    // the acceptance wait and leaves replies at 30.
    socket.m_acceptanceTimeout = session.acceptTimeout;
    socket.m_replyTimeout = std::min(socket.m_replyTimeout, session.acceptTimeout);
  }
  socket.m_cancel = session.cancel;
  socket.m_progress = session.progress;
  const bool sent = socket.SendMail(message);
  m_lastReply = socket.GetLastReply();
  m_transcript = socket.GetTranscript();
  m_failure = socket.GetFailure();
  return sent;
}

std::unique_ptr<IMailClient> MakeSmtpMailClient() { return std::make_unique<CSmtpMailClient>(); }

}  // namespace tarn
