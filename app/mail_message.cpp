/*
 * Wraps one attachment into a mail, hands it to the mail client as a temporary file and judges the
 * server's last reply. BuildMailMessage drives this in a fixed order: header check, temporary
 * path, composing and writing, sending, deleting the file. Failures before the exchange are told
 * as text through Report, while a failed exchange shows only in the return value.
 */
#include "app/mail_message.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/batch_log.h"
#include "app/doc_texts.h"
#include "app/doc_util.h"
#include "app/mime_wrap.h"
#include "common/app_globals.h"

namespace tarn {
namespace {

constexpr std::size_t kFirstLineLimit = 1023;
constexpr int kLongLine = 250;

// The attachment's bytes; one that cannot be read gives an empty body.
std::string ReadAttachment(const std::string& path) {
  std::string bytes;
  int err = 0;
  if (!ReadFileBytes(path, bytes, err)) bytes.clear();
  return bytes;
}

void Report(bool quiet, const DocReporter& reporter, std::string text, std::string* problem) {
  // The caller gets the text in quiet runs too; it is copied here because the prompt below takes
  // the string over.
  if (problem) *problem = text;
  if (IsQuiet(quiet) || !reporter) return;
  DocPrompt prompt;
  prompt.text = std::move(text);
  prompt.icon = DocIcon::Error;
  reporter(prompt);
}

}  // namespace

std::string MailContentType(int firstStandard) {
  if (firstStandard == 0) return {};
  // Every value other than 0 and 1 gives the EDIFACT type.
  return firstStandard == 1 ? doctext::kContentX12 : doctext::kContentEdifact;
}

std::string OfferedAttachmentName(std::string_view stored) {
  const auto dot = stored.rfind('.');
  // Only the last extension is replaced: "po.850.txt" becomes "po.850.edi", while "orders" and
  // ".profile" stay as they are.
  if (dot == std::string_view::npos || dot == 0) return std::string(stored);
  return std::string(stored.substr(0, dot)) + ".edi";
}

// Unlike OfferedAttachmentName, this gives a name without an extension one as well: "orders"
// becomes "orders.html" or "orders.edi".
std::string AttachmentNameForFormat(std::string_view name, bool html) {
  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  return std::string(stem) + (html ? ".html" : ".edi");
}

// ComposeMailMessage puts these values into header lines as they are, so a line break inside one
// would start a new header. The message text goes into a body and may hold line breaks. A field
// newly written to a header there needs an entry here.
bool CheckMailHeaders(const MailMessageFields& fields, std::string& error) {
  const std::pair<const char*, const std::string*> headers[] = {
      {"To", &fields.to},
      {"From", &fields.from},
      {"Subject", &fields.subject},
      {"Filename", &fields.attachmentName},
      {"Content-Type", &fields.contentType},
  };
  for (const auto& [name, value] : headers) {
    if (value->find_first_of("\r\n") != std::string::npos) {
      error = FormatDocText(doctext::kHeaderLineBreak, name);
      return false;
    }
  }
  return true;
}

// Judges by the first line alone; an empty attachment needs no encoding.
bool NeedsBase64(std::string_view attachment) {
  int counter = 0;
  for (std::size_t i = 0; i < attachment.size() && i < kFirstLineLimit; ++i) {
    const auto c = static_cast<unsigned char>(attachment[i]);
    if (c == '\n') {
      counter = 0;
      break;  // the first line ends here
    }
    const bool visible = c > 0x20 && c < 0x7F;
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    if (!visible && !space) return true;
    // A first line of 250 characters still passes, the 251st asks for base64.
    if (++counter > kLongLine) return true;
  }
  return false;
}

std::string ComposeMailMessage(const MailMessageFields& fields, std::string_view attachment) {
  const std::string boundary = doctext::kBoundary;
  const bool multipart = !fields.messageText.empty();
  std::string m;
  m += "From: " + fields.from + "\n";
  m += "To: " + fields.to + "\n";
  m += "Subject: " + fields.subject + "\n";
  if (multipart) {
    m += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + boundary + "\"\n\n";
    m += "--" + boundary + "\n";
    m += "Content-type: text/plain; charset=us-ascii\n\n";
    m += fields.messageText;
    m += "\n\n--" + boundary + "\n";
  }
  // A named attachment is always encoded; only the branch without a name lets the content decide.
  bool base64 = true;
  if (!fields.attachmentName.empty()) {
    m += "Content-Type: " + fields.contentType + "; name=\"" + fields.attachmentName + "\"\n";
    m += "Content-Disposition: attachment; filename=\"" + fields.attachmentName + "\"\n";
    m += "Content-Transfer-Encoding: base64\n";
  } else {
    m += "Content-Type: " + fields.contentType + "\n";
    base64 = NeedsBase64(attachment);
    if (base64) m += "Content-Transfer-Encoding: base64\n";
  }
  m += doctext::kProducedBy;
  m += "\n";
  if (base64) m += EncodeBase64Text(attachment, true);
  else m.append(attachment);
  if (multipart) m += "\n--" + boundary + "--\n";
  return m;
}

bool IsAcceptedReply(std::string_view lastReply) {
  const auto blank = lastReply.find(' ');
  // The reply code is what stands before the first blank: "250 OK" gives 250 and is accepted,
  // while an empty reply or one opening with a blank gives no word and is refused.
  std::string word(lastReply.substr(0, blank == std::string_view::npos ? lastReply.size() : blank));
  if (word.size() > 19) word.resize(19);
  return !word.empty() && std::atol(word.c_str()) == 250;
}

int BuildMailMessage(bool quiet, IMailClient& client, const std::string& attachmentPath,
                     const MailMessageFields& fields, const MailSession& session, const DocReporter& reporter,
                     std::string* problem) {
  std::string error;
  if (!CheckMailHeaders(fields, error)) {
    Report(quiet, reporter, error, problem);
    return kMailFailed;
  }
  std::string messagePath;
  if (!MakeTempFilePath(messagePath, "edi", false)) {
    Report(quiet, reporter, FormatDocText(doctext::kCouldNotCreateMessage, (GetPrivateTempFolder() + "ATT.edi").c_str()),
           problem);
    return kMailFailed;
  }
  const std::string message = ComposeMailMessage(fields, ReadAttachment(attachmentPath));
  {
    std::ofstream out(messagePath, std::ios::binary | std::ios::trunc);
    out.write(message.data(), static_cast<std::streamsize>(message.size()));
    out.close();
    // Closing first flushes the buffer, so this one test catches a failed open, write or flush
    // before the client is given the path.
    if (out.fail()) {
      ::unlink(messagePath.c_str());
      Report(quiet, reporter, FormatDocText(doctext::kCouldNotCreateMessage, messagePath.c_str()), problem);
      return kMailFailed;
    }
  }
  // The exchange must have gone through: a last reply of 250 alone (to EHLO, before a refusal
  // to go on without TLS) is no delivery.
  // The message goes also when the program is told to end during the exchange.
  const int slot = HoldForSignals(messagePath);
  const bool sent = client.SendMail(session, fields.from, fields.to, messagePath);
  ::unlink(messagePath.c_str());
  // The slot is released only after the file is deleted, so the path stays held for as long as the
  // file exists.
  ReleaseForSignals(slot);
  return sent && IsAcceptedReply(client.GetLastReply()) ? 0 : kMailFailed;
}

}  // namespace tarn
