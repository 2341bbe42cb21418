#include "document/mail_message.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "common/app_globals.h"
#include "document/batch_log.h"
#include "document/doc_texts.h"
#include "document/doc_util.h"
#include "document/mime_wrap.h"

namespace tarn {
namespace {

// The attachment's bytes; one that cannot be read gives an empty body.
std::string ReadAttachment(const std::string& path) {
  std::string bytes;
  int err = 0;
  if (!ReadFileBytes(path, bytes, err)) bytes.clear();
  return bytes;
}

void Report(bool quiet, const DocReporter& reporter, std::string text, std::string* problem) {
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
  return firstStandard == 1 ? doctext::kContentX12 : doctext::kContentEdifact;
}

std::string OfferedAttachmentName(std::string_view stored) {
  const auto dot = stored.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(stored);
  return std::string(stored.substr(0, dot)) + ".edi";
}

std::string AttachmentNameForFormat(std::string_view name, bool html) {
  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  return std::string(stem) + (html ? ".html" : ".edi");
}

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

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kUnknownContent[] = "application/octet-stream";  // data of no known standard
constexpr std::size_t kQuotedLine = 76;     // the longest quoted-printable line (RFC 2045)
constexpr std::size_t kLongestTextLine = 998;  // the longest line a message may hold (RFC 5322)
constexpr std::size_t kEncodedWordBytes = 45;  // bytes of text in one encoded word (60 base64)

std::string RandomHex(std::size_t bytes) {
  std::random_device random;
  std::string out;
  out.reserve(bytes * 2);
  for (std::size_t i = 0; i < bytes; ++i) {
    const unsigned b = random() & 0xFF;
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  }
  return out;
}

// The host part of a message identity: the host name, only with the characters a domain holds.
std::string MessageIdHost() {
  char host[256] = {};
  std::string out;
  if (::gethostname(host, sizeof host - 1) == 0)
    for (const char* c = host; *c; ++c)
      if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '.') out += *c;
  return out.empty() ? "localhost" : out;
}

// The length of the UTF-8 character that starts with `lead`; 0 for a byte no character starts with.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8Length(lead);
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    // No overlong three- and four-byte forms, no surrogates, nothing above U+10FFFF.
    const auto second = static_cast<unsigned char>(text[i + 1 < text.size() ? i + 1 : i]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
      return false;
    i += n;
  }
  return true;
}

bool Is7Bit(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) > 127) return false;
  return true;
}

// True when text can go into the message as it is: 7-bit, no NUL or lone control byte, no line
// longer than a message may hold.
bool IsPlain7BitText(std::string_view text) {
  std::size_t column = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      column = 0;
      continue;
    }
    if (c > 127 || (c < 32 && c != '\t' && c != '\r') || c == 127) return false;
    if (++column > kLongestTextLine) return false;
  }
  return true;
}

std::string Base64Line(std::string_view bytes) {
  std::string encoded = EncodeBase64Text(bytes, false);
  encoded.erase(std::remove(encoded.begin(), encoded.end(), '\n'), encoded.end());
  return encoded;
}

// The text of the text part: its lines end in a line feed, and so does the last one.
std::string TextPart(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

}  // namespace

std::string MailDate(std::time_t when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  const long offset = local.tm_gmtoff / 60;
  const long hours = (offset < 0 ? -offset : offset) / 60;
  const long minutes = (offset < 0 ? -offset : offset) % 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', hours, minutes);
  return text;
}

MailStamp MakeMailStamp() {
  const std::time_t now = std::time(nullptr);
  MailStamp stamp;
  stamp.date = MailDate(now);
  char time[32];
  std::snprintf(time, sizeof time, "%llx", static_cast<unsigned long long>(now));
  stamp.messageId = "<" + std::string(time) + "." + RandomHex(12) + "@" + MessageIdHost() + ">";
  // "=_" never occurs in base64 nor in quoted-printable text, and the random part in no text.
  stamp.boundary = doctext::kBoundaryPrefix + RandomHex(16);
  return stamp;
}

std::string TextCharset(std::string_view text) {
  if (Is7Bit(text)) return "us-ascii";
  return IsUtf8(text) ? "UTF-8" : "ISO-8859-1";
}

std::string EncodeQuotedPrintable(std::string_view text) {
  std::string out;
  std::string line;
  auto put = [&](std::string piece) {
    // A soft break keeps the line with its "=" within the limit.
    if (line.size() + piece.size() > kQuotedLine - 1) {
      out += line + "=\n";
      line.clear();
    }
    line += piece;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n') {
      out += line + "\n";
      line.clear();
      continue;
    }
    const bool lineEnds = i + 1 == text.size() || text[i + 1] == '\n' ||
                          (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n');
    const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnds);
    if (literal) put(std::string(1, static_cast<char>(c)));
    else put(std::string{'=', "0123456789ABCDEF"[c >> 4], "0123456789ABCDEF"[c & 15]});
  }
  out += line;
  return out;
}

std::string EncodeHeaderText(std::string_view text) {
  if (Is7Bit(text)) return std::string(text);
  const std::string charset = TextCharset(text);
  const bool utf8 = charset == "UTF-8";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = std::min(kEncodedWordBytes, text.size() - i);
    // A UTF-8 character is never split between two words.
    if (utf8)
      while (n > 0 && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) --n;
    if (!out.empty()) out += "\n ";
    out += "=?" + charset + "?B?" + Base64Line(text.substr(i, n)) + "?=";
    i += n;
  }
  return out;
}

std::string MimeParameter(std::string_view attribute, std::string_view value) {
  const bool printable =
      std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  std::string out(attribute);
  if (printable) {
    out += "=\"";
    for (const char c : value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  // RFC 2231: charset''value, each byte that is no attribute character as %XX.
  out += "*=" + TextCharset(value) + "''";
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = b > 0x20 && b < 0x7F && !std::strchr("*'%()<>@,;:\\\"/[]?=", c);
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += static_cast<char>(std::toupper(kHexDigits[b >> 4]));
      out += static_cast<char>(std::toupper(kHexDigits[b & 15]));
    }
  }
  return out;
}

std::string ComposeMailMessage(const MailMessageFields& fields, std::string_view attachment, const MailStamp& stamp) {
  const bool multipart = !fields.messageText.empty();
  std::string m;
  m += "Date: " + stamp.date + "\n";
  m += "From: " + fields.from + "\n";
  m += "To: " + fields.to + "\n";
  m += "Subject: " + EncodeHeaderText(fields.subject) + "\n";
  m += "Message-ID: " + stamp.messageId + "\n";
  m += "MIME-Version: 1.0\n";
  m += doctext::kProducedBy;
  if (multipart) {
    m += "Content-Type: multipart/mixed;\n\tboundary=\"" + stamp.boundary + "\"\n\n";
    m += doctext::kMultipartPreamble;
    m += "\n--" + stamp.boundary + "\n";
    const std::string text = TextPart(fields.messageText);
    m += "Content-Type: text/plain; charset=" + TextCharset(text) + "\n";
    if (IsPlain7BitText(text)) {
      m += "Content-Transfer-Encoding: 7bit\n\n";
      m += text;
    } else {
      m += "Content-Transfer-Encoding: quoted-printable\n\n";
      m += EncodeQuotedPrintable(text);
    }
    m += "\n--" + stamp.boundary + "\n";
  }
  // The attachment goes in base64 whatever it holds: its bytes arrive as they were, line ends
  // and long lines included.
  m += "Content-Type: " + (fields.contentType.empty() ? std::string(kUnknownContent) : fields.contentType);
  if (!fields.attachmentName.empty()) m += "; " + MimeParameter("name", fields.attachmentName);
  m += "\nContent-Transfer-Encoding: base64\n";
  if (!fields.attachmentName.empty())
    m += "Content-Disposition: attachment; " + MimeParameter("filename", fields.attachmentName) + "\n";
  m += "\n";
  m += EncodeBase64Text(attachment, false);
  // The line end before a boundary is the boundary's own: the base64's last one serves.
  if (multipart) m += (m.back() == '\n' ? "--" : "\n--") + stamp.boundary + "--\n";
  return m;
}

std::string ComposeMailMessage(const MailMessageFields& fields, std::string_view attachment) {
  return ComposeMailMessage(fields, attachment, MakeMailStamp());
}

bool IsAcceptedReply(std::string_view lastReply) {
  const auto blank = lastReply.find(' ');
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
  ReleaseForSignals(slot);
  return sent && IsAcceptedReply(client.GetLastReply()) ? 0 : kMailFailed;
}

}  // namespace tarn
