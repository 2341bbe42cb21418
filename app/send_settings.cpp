#include "app/send_settings.h"

#include <pwd.h>
#include <unistd.h>

#include "app/mail_message.h"
#include "common/registry.h"
#include "common/scrambler.h"

namespace tarn {
namespace {

constexpr char kSection[] = "SendTo";
constexpr std::size_t kMaxUserName = 127;
constexpr std::size_t kMaxHostName = 255;

std::string UserName() {
  const passwd* pw = ::getpwuid(::geteuid());
  std::string name = pw && pw->pw_name ? pw->pw_name : "";
  if (name.size() > kMaxUserName) name.resize(kMaxUserName);
  return name;
}

std::string HostName() {
  char host[kMaxHostName + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

}  // namespace

SendToSettings LoadSendToSettings() {
  const std::string host = HostName();
  SendToSettings s;
  s.to = GetProfileString(kSection, "To", (UserName() + "@" + host).c_str());
  s.from = GetProfileString(kSection, "From", ("somewhere@" + host).c_str());
  s.subject = GetProfileString(kSection, "Subject", "EDI Data");
  s.username = GetProfileString(kSection, "Username", "");
  s.rememberPassword = GetProfileInt(kSection, "RememberPassword", 0) != 0;
  if (s.rememberPassword && !UnscrambledPassword(GetProfileString(kSection, "Password", ""), s.password))
    s.password.clear();
  s.useBasicAuth = GetProfileInt(kSection, "UseBasicAuth", 0) != 0;
  s.timeout = GetProfileString(kSection, "Timeout", "30");
  s.server = GetProfileString(kSection, "Server", "");
  s.filename = OfferedAttachmentName(GetProfileString(kSection, "Filename", "data.edi"));
  s.port = GetProfileString(kSection, "Port", "25");
  s.saveType = GetProfileInt(kSection, "SaveType", 0);
  s.message = GetProfileString(kSection, "Message", "");
  return s;
}

bool MailTlsRequired() { return GetProfileInt(kSection, "RequireTLS", 0) != 0; }

bool MailLoginWithoutTlsAllowed() { return GetProfileInt(kSection, "AllowLoginWithoutTLS", 0) != 0; }

void SaveSendToSettings(const SendToSettings& s) {
  WriteProfileString(kSection, "To", s.to.c_str());
  WriteProfileString(kSection, "From", s.from.c_str());
  WriteProfileString(kSection, "Subject", s.subject.c_str());
  WriteProfileString(kSection, "Username", s.username.c_str());
  WriteProfileInt(kSection, "RememberPassword", s.rememberPassword ? 1 : 0);
  const std::string stored = s.rememberPassword && !s.password.empty() ? ScrambledPassword(s.password) : "";
  WriteProfileString(kSection, "Password", stored.c_str());
  WriteProfileInt(kSection, "UseBasicAuth", s.useBasicAuth ? 1 : 0);
  WriteProfileString(kSection, "Timeout", s.timeout.c_str());
  WriteProfileString(kSection, "Server", s.server.c_str());
  WriteProfileString(kSection, "Filename", s.filename.c_str());
  WriteProfileString(kSection, "Port", s.port.c_str());
  WriteProfileInt(kSection, "SaveType", s.saveType == 1 ? 1 : 0);
  WriteProfileString(kSection, "Message", s.message.c_str());
}

}  // namespace tarn
