/*
 * Takes a mail send from the dialog's values to the text of the results dialog. MakeSendRequest
 * turns the settings into message fields and a session, RunMailSend hands both to BuildMailMessage
 * and gathers what the client recorded into a SendOutcome, and the last two functions format the
 * headline and the transcript.
 */
#include "app/send_job.h"

#include <cstdlib>

#include "document/doc_texts.h"
#include "document/doc_util.h"
#include "net/smtp_texts.h"

namespace tarn {

const char* MissingSendToField(const SendToSettings& s) {
  // The order of this table decides which message appears when several fields are empty.
  const std::pair<const std::string*, const char*> required[] = {
      {&s.to, smtptext::kSendToBlank},       {&s.from, smtptext::kFromBlank},
      {&s.server, smtptext::kServerBlank},   {&s.port, smtptext::kPortBlank},
      {&s.timeout, smtptext::kTimeoutBlank},
  };
  for (const auto& [value, text] : required)
    if (value->empty()) return text;
  return nullptr;
}

void MakeSendRequest(const SendToSettings& s, int firstStandard, MailMessageFields& fields,
                     MailSession& session) {
  const bool html = s.saveType == 1;
  fields.to = s.to;
  fields.from = s.from;
  fields.subject = s.subject;
  fields.attachmentName = s.filename;
  fields.contentType = html ? "text/html" : MailContentType(firstStandard);
  fields.messageText = s.message;
  session.server = s.server;
  session.port = std::atoi(s.port.c_str());
  session.user = s.username;
  session.password = s.password;
  session.useBasicAuth = s.useBasicAuth;
  session.acceptTimeout = std::atoi(s.timeout.c_str());
  // These two switches are read from the stored profile, not from the dialog's values in s.
  session.requireTls = MailTlsRequired();
  session.allowLoginWithoutTls = MailLoginWithoutTlsAllowed();
}

SendOutcome RunMailSend(IMailClient& client, const std::string& attachmentPath,
                        const MailMessageFields& fields, MailSession session, const JobProgress& progress,
                        const std::atomic<bool>& cancel) {
  SendOutcome outcome;
  // The session is this function's own copy, but it points at the caller's flag, which must
  // outlive the call.
  session.cancel = &cancel;
  session.progress = progress;
  // Answers each prompt with its preset instead of showing it, as this may run on a worker thread.
  // A second prompt replaces the text of the first.
  const DocReporter keep = [&outcome](const DocPrompt& prompt) {
    outcome.problem = prompt.text;
    return prompt.preset;
  };
  outcome.result = BuildMailMessage(false, client, attachmentPath, fields, session, keep);
  outcome.cancelled = cancel.load();
  outcome.lastReply = client.GetLastReply();
  outcome.transcript = client.GetTranscript();
  return outcome;
}

std::string SendResultHeadline(const SendOutcome& outcome) {
  if (outcome.result != 0) return doctext::kSendFailed;
  // Works on a copy, and only trailing line ends go: "250 OK\r\n" becomes "250 OK".
  std::string reply = outcome.lastReply;
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
  return FormatDocText(doctext::kSendSuccess, reply.c_str());
}

std::vector<std::string> SendResultLines(const std::vector<std::string>& transcript) {
  std::vector<std::string> lines;
  lines.reserve(transcript.size());
  for (const std::string& entry : transcript) {
    std::string line;
    // Breaks are removed without a space in their place, so "250-a\r\n250 b\r\n" becomes "250-a250
    // b".
    for (const char c : entry)
      if (c != '\r' && c != '\n') line += c;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tarn
