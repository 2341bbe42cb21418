#pragma once
// The work behind the Select Server dialog: what the dialog shows for a server name, the
// entries of its server list, the check of a typed password and what OK stores (a new server
// is tested and its settings file fetched before it joins the list; the definition is saved;
// the server becomes the current one when asked).
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct SelectServerValues {
  std::string server;
  std::string user;
  std::string password;
  int port = 3120;
  int ssl = 0;
  bool always_prompt = false;  // the password is not stored
  bool make_default = false;   // the server becomes the current server
};

// The combo's entries: the server (when not empty) first, then the stored list without it
// (compared without regard to case), in list order.
std::vector<std::string> ServerComboEntries(const std::string& server);
// What the dialog shows for a name: user and password emptied, then its stored definition over
// `shown` (a name without one keeps the port and clears SSL); "default" when it is the current
// server. `initial`: the dialog's first fill, where a stored user without password checks
// "Always prompt".
SelectServerValues ServerValuesFor(const std::string& name, SelectServerValues shown, bool initial);
// A password in the stored form of a scrambled value cannot be typed.
bool IsRefusedServerPassword(std::string_view password);
// OK's work, with the combo's entries: a server not among them is tested (a connection with
// the values) and, when usable, its settings file fetched and the list rewritten with it first.
// Then the current server (when asked) and the definition (empty password with "Always prompt").
void ApplyServerSelection(const SelectServerValues& values, const std::vector<std::string>& entries);

}  // namespace tarn
