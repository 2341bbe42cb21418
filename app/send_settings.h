#pragma once
// The user's mail settings of File > Send, kept in the profile section "SendTo".
#include <string>

namespace tarn {

struct SendToSettings {
  std::string to;
  std::string from;
  std::string subject;
  std::string username;
  bool rememberPassword = false;
  std::string password;  // in the profile only when remembered, and then scrambled
  bool useBasicAuth = false;
  std::string timeout;
  std::string server;
  std::string filename;  // as offered: its extension already ".edi"
  std::string port;
  int saveType = 0;  // 0 the EDI, 1 the HTML rendering
  std::string message;
};

// The stored values with their defaults ("To" user@host, "From" somewhere@host, "Subject"
// "EDI Data", "Timeout" "30", "Filename" "data.edi", "Port" "25").
SendToSettings LoadSendToSettings();
// "SendTo" "RequireTLS" (default 0): a send needs STARTTLS, whatever the command line says.
bool MailTlsRequired();
// "SendTo" "AllowLoginWithoutTLS" (default 0): the login may go in the clear to a server that
// does not offer STARTTLS.
bool MailLoginWithoutTlsAllowed();
// Writes every value back; the password as the empty text unless it is to be remembered.
void SaveSendToSettings(const SendToSettings& settings);

}  // namespace tarn
