#pragma once
// File > Send without the window: the Send To values checked and turned into the message and
// its session, the exchange that the window runs on a worker thread, and what the results
// dialog shows afterwards.
#include <atomic>
#include <string>
#include <vector>

#include "app/send_settings.h"
#include "common/background_job.h"
#include "document/mail_message.h"

namespace tarn {

struct SendOutcome {
  int result = kMailFailed;  // 0: the server accepted the message with 250
  bool cancelled = false;    // the user stopped the exchange
  std::string lastReply;     // the server's last reply, empty when there was none
  std::vector<std::string> transcript;
  // What the message building would have shown (its temporary file could not be made, a
  // header held a line break); the window shows it once the job is back. Empty when none.
  std::string problem;
};

// The message of the first required field left empty, checked in the order "Send To", "From",
// "Mail Server", "Port", "Timeout"; null when all of them are filled.
const char* MissingSendToField(const SendToSettings& settings);

// The message and the session of a send with the dialog's values: the attachment as the
// dialog names it, the EDI content type of the first interchange's standard (0: none) or
// "text/html", the port and time-out as numbers, and "SendTo" "RequireTLS".
void MakeSendRequest(const SendToSettings& settings, int firstStandard, MailMessageFields& fields,
                     MailSession& session);

// Builds the message of the attachment file, sends it through the client and deletes the
// message file, telling `progress` how far it is and stopping soon after `cancel` is set.
// Shows nothing, so it may run on any thread.
SendOutcome RunMailSend(IMailClient& client, const std::string& attachmentPath,
                        const MailMessageFields& fields, MailSession session, const JobProgress& progress,
                        const std::atomic<bool>& cancel);

// The results dialog's headline: "Success!" and the server's acceptance reply, or "Your
// message failed to be sent".
std::string SendResultHeadline(const SendOutcome& outcome);

// The results dialog's lines: each transcript entry with its carriage returns and line feeds
// taken out (a reply of several lines becomes one line).
std::vector<std::string> SendResultLines(const std::vector<std::string>& transcript);

}  // namespace tarn
