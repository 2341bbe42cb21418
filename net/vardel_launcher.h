#pragma once
// CVardelLauncher starts the partner manager (Vardel) to create a partner, to attach an
// interchange identification to a partner or to open a partner, and does not wait for it. The
// program is the one the setting "Tools" "Vardel" names; it is started with an argument list
// ("/SERVER:name", then the operation's switches), never through a shell.
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class CVardelLauncher {
 public:
  CVardelLauncher();

  void SetServer(std::string_view name) { server_ = std::string(name); }
  const std::string& Server() const { return server_; }

  // Whether the partner manager is there: the setting names an executable file.
  static bool IsInstalled();
  static std::string ToolPath();
  // Which setting names the partner manager, and what it names: the line that follows the
  // messages of a partner manager that is not there.
  static std::string SettingNote();

  // Each answers whether the tool was started (LastError() says why). `standard`
  // is the partner database's number (HL7 is 6).
  bool EditPartner(long partner_id);
  bool NewPartner(std::string_view qualifier, std::string_view identifier, std::string_view group,
                 std::string_view text, long standard);
  bool AddIdToPartner(long partner_id, std::string_view qualifier, std::string_view identifier,
                     std::string_view group, long standard);

  // The argument list the tool is started with for the switches (without the program).
  std::vector<std::string> Arguments(const std::vector<std::string>& switches) const;
  const std::string& LastError() const { return error_; }

 private:
  bool RunVardel(const std::vector<std::string>& switches);

  std::string server_;
  std::string error_;
};

}  // namespace tarn
