/*
 * Finds out facts about the running installation from a version text, the dictionary sources, the
 * program's prefix and one setting. A fact that cannot be established comes back as an empty
 * string or list. The guide is found in two steps: UserGuideCandidates builds paths from the
 * program's prefix, and FindUserGuide picks the first that is a regular file.
 */
#include "document/app_info.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "common/app_folders.h"
#include "common/settings_table.h"

namespace tarn {

std::string VersionLine(const char* version) {
  int major = 0, minor = 0, build = 0;
  // sscanf returns how many numbers it read: "1.4.7" gives "Version: 1.4 (Build 7)", "2.5" gives
  // build 0, and "2" or a null text gives an empty result.
  const int n = version ? std::sscanf(version, "%d.%d.%d", &major, &minor, &build) : 0;
  if (n < 2) return {};
  char line[64];
  std::snprintf(line, sizeof line, "Version: %d.%d (Build %d)", major, minor, n == 3 ? build : 0);
  return line;
}

std::vector<std::string> DataLicences(const std::string& folder) {
  // The name runs up to the comma, so "from Tables (web), MIT licence" becomes "Tables (web):
  // MIT".
  static const std::regex kCredit(R"(from ([^,]+), ([A-Za-z0-9.\-]+) licence)");
  std::set<std::string> found;
  std::error_code ec;
  // A folder that cannot be opened sets ec, which ends the loop with what was found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".src") continue;
    std::ifstream in(it->path());
    std::string line;
    // The credit stands in the comment at the head of the file.
    for (int i = 0; i < 5 && std::getline(in, line) && line.rfind('#', 0) == 0; ++i) {
      std::smatch m;
      if (std::regex_search(line, m, kCredit)) found.insert(m[1].str() + ": " + m[2].str());
    }
  }
  return {found.begin(), found.end()};
}

std::string FindUserGuide(const std::vector<std::string>& candidates) {
  for (const auto& path : candidates) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

std::string UserGuideBelow(const std::string& prefix) {
  if (prefix.empty()) return {};
  return (std::filesystem::path(prefix) / kUserGuideSubpath).string();
}

std::vector<std::string> UserGuideCandidates() {
  // Found from where the program runs, as its dictionaries are: an installation moved to
  // another prefix, and the build tree (laid out as an installation), find their own guide.
  std::vector<std::string> paths;
  if (std::string guide = UserGuideBelow(GetProgramPrefix()); !guide.empty()) paths.push_back(guide);
  return paths;
}

std::string ConfiguredDictionaryTool() {
  const std::string path = ReadText(setting::kLexdorTool);
  if (path.empty()) return {};
  std::error_code ec;
  // Directories can pass the X_OK test too, hence the regular file check.
  if (!std::filesystem::is_regular_file(path, ec) || ::access(path.c_str(), X_OK) != 0) return {};
  return path;
}

}  // namespace tarn
