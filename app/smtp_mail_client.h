#pragma once
// The mail client the program sends through: the SMTP client on a session's server.
#include <memory>
#include <string>
#include <vector>

#include "document/mail_message.h"

namespace tarn {

class CSmtpMailClient : public IMailClient {
 public:
  bool SendMail(const MailSession& session, const std::string& sender, const std::string& recipient,
                const std::string& messagePath) override;
  std::string GetLastReply() const override { return m_lastReply; }
  std::vector<std::string> GetTranscript() const override { return m_transcript; }
  std::string GetFailure() const override { return m_failure; }

  // The time-out of the connection, every command and every reply, in s.
  int m_replyTimeout = 30;

 private:
  std::string m_lastReply;
  std::vector<std::string> m_transcript;
  std::string m_failure;
};

std::unique_ptr<IMailClient> MakeSmtpMailClient();

}  // namespace tarn
