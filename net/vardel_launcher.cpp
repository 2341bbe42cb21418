#include "net/vardel_launcher.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/control_logic.h"
#include "common/settings_table.h"
#include "net/server_texts.h"

namespace tarn {
namespace {

std::string Printf(const char* format, auto... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

}  // namespace

CVardelLauncher::CVardelLauncher() : server_(server_text::kDefaultLauncherServer) {}

std::string CVardelLauncher::ToolPath() {
  return ReadText(setting::kVardelTool);
}

bool CVardelLauncher::IsInstalled() {
  const std::string path = ToolPath();
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string CVardelLauncher::SettingNote() {
  const std::string path = ToolPath();
  return path.empty() ? std::string(server_text::kVardelSettingUnset)
                      : Printf(server_text::kVardelSettingUnusable, path.c_str());
}

std::vector<std::string> CVardelLauncher::Arguments(const std::vector<std::string>& switches) const {
  std::vector<std::string> args{Printf(server_text::kServerSwitch, server_.c_str())};
  args.insert(args.end(), switches.begin(), switches.end());
  return args;
}

bool CVardelLauncher::RunVardel(const std::vector<std::string>& switches) {
  error_.clear();
  if (!IsInstalled()) {
    error_ = Printf(server_text::kToolNotLocated, server_text::kVardelExe, server_text::kVardelTitle) + "\n" +
             SettingNote();
    return false;
  }
  std::vector<std::string> argv{ToolPath()};
  for (std::string& a : Arguments(switches)) argv.push_back(std::move(a));
  return StartProgram(argv, &error_);
}

bool CVardelLauncher::EditPartner(long partner_id) {
  return RunVardel({Printf(server_text::kPartnerSwitch, partner_id)});
}

bool CVardelLauncher::NewPartner(std::string_view qualifier, std::string_view identifier,
                                std::string_view group, std::string_view text, long standard) {
  return RunVardel(
      {Printf(server_text::kNewPartnerSwitch, std::string(qualifier).c_str(), std::string(identifier).c_str(),
              std::string(group).c_str(), std::string(text).c_str(), standard)});
}

bool CVardelLauncher::AddIdToPartner(long partner_id, std::string_view qualifier, std::string_view identifier,
                                    std::string_view group, long standard) {
  return RunVardel({Printf(server_text::kPartnerSwitch, partner_id),
                    Printf(server_text::kAddIdSwitch, std::string(qualifier).c_str(),
                           std::string(identifier).c_str(), std::string(group).c_str(), standard)});
}

}  // namespace tarn
