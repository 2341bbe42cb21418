/*
 * Moves the Send dialog's values between SendToSettings and the stored profile. Loading fills in
 * address defaults from the current user and host name. The password follows the remember flag in
 * both directions: it is read only when the flag is set, and saving without the flag overwrites it
 * with empty text.
 */
#include "app/send_settings.h"

#include <pwd.h>
#include <unistd.h>

#include "common/scrambler.h"
#include "common/settings_table.h"
#include "document/mail_message.h"

namespace tarn {

using namespace setting;

namespace {

constexpr std::size_t kMaxUserName = 127;
constexpr std::size_t kMaxHostName = 255;

std::string UserName() {
  // The record belongs to the C library and may be overwritten by a later call, so the name is
  // copied at once. A user without an entry gives an empty name.
  const passwd* pw = ::getpwuid(::geteuid());
  std::string name = pw && pw->pw_name ? pw->pw_name : "";
  if (name.size() > kMaxUserName) name.resize(kMaxUserName);
  return name;
}

std::string HostName() {
  // The zeroed buffer is one byte longer than the size passed on, so the name stays terminated
  // even when it is cut.
  char host[kMaxHostName + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

}  // namespace

SendToSettings LoadSendToSettings() {
  const std::string host = HostName();
  SendToSettings s;
  s.to = ReadText(kSendTo, UserName() + "@" + host);
  s.from = ReadText(kSendFrom, "somewhere@" + host);
  s.subject = ReadText(kSendSubject);
  s.username = ReadText(kSendUsername);
  s.rememberPassword = ReadFlag(kSendRememberPassword);
  // The flag must be read before this line. A password that cannot be unscrambled is treated as
  // none.
  if (s.rememberPassword && !UnscrambledPassword(ReadText(kSendPassword), s.password)) s.password.clear();
  s.useBasicAuth = ReadFlag(kSendUseBasicAuth);
  s.timeout = ReadText(kSendTimeout);
  s.server = ReadText(kSendServer);
  s.filename = OfferedAttachmentName(ReadText(kSendFilename));
  s.port = ReadText(kSendPort);
  s.saveType = ReadNumber(kSendSaveType);
  s.message = ReadText(kSendMessage);
  return s;
}

bool MailTlsRequired() { return ReadFlag(kSendRequireTls); }

bool MailLoginWithoutTlsAllowed() { return ReadFlag(kSendAllowLoginWithoutTls); }

void SaveSendToSettings(const SendToSettings& s) {
  WriteText(kSendTo, s.to);
  WriteText(kSendFrom, s.from);
  WriteText(kSendSubject, s.subject);
  WriteText(kSendUsername, s.username);
  WriteNumber(kSendRememberPassword, s.rememberPassword ? 1 : 0);
  WriteText(kSendPassword, s.rememberPassword && !s.password.empty() ? ScrambledPassword(s.password) : "");
  WriteNumber(kSendUseBasicAuth, s.useBasicAuth ? 1 : 0);
  WriteText(kSendTimeout, s.timeout);
  WriteText(kSendServer, s.server);
  WriteText(kSendFilename, s.filename);
  WriteText(kSendPort, s.port);
  // A type other than 1 is stored as 0.
  WriteNumber(kSendSaveType, s.saveType == 1 ? 1 : 0);
  WriteText(kSendMessage, s.message);
}

}  // namespace tarn
