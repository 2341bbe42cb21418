#include "dictionary/dictionary_download.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/app_globals.h"
#include "common/settings_table.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/dict_text.h"
#include "engine/edi_standard_info.h"

namespace {

// The texts of the download offer.
constexpr const char* kAskTitle = "Download?";
constexpr const char* kAskText =
    "You don't have this dictionary on your computer:\nStandard: %s\nRelease: %s\n"
    "Would you like to see if it's available from Halvern?";
constexpr const char* kDoneTitle = "Download complete";
constexpr const char* kDoneText = "Sucessful!\nStandard: %s\nRelease: %s\n";
constexpr const char* kFailTitle = "Dictionary Download";
constexpr const char* kFailText = "Sorry but that dictionary is not available online.\n";

// Where dictionaries are offered, and the registry value that moves it.
constexpr const char* kDefaultDistSite = "https://www.halvern.com/public_dynamic_dist/";

CEDIDownloadPrompt* g_prompt = nullptr;

std::string Format2(const char* pattern, const std::string& a, const std::string& b) {
  const int n = std::snprintf(nullptr, 0, pattern, a.c_str(), b.c_str());
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, a.c_str(), b.c_str());
  return out;
}

bool IsLoopbackHttp(const std::string& url) {
  const std::string lower = dict_text::Lower(url);
  for (const char* prefix : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:",
                             "http://localhost/", "http://[::1]:", "http://[::1]/"})
    if (lower.rfind(prefix, 0) == 0) return true;
  return false;
}

// The file name on the distribution site: the prefix and the version's letters and digits.
std::string SiteFileName(int standard, std::string_view version) {
  std::string name = GetStandardFilePrefix(standard);
  for (char c : version)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name + ".dct";
}

// Downloads into a temporary file beside the target, has the reader check it, and only a
// file that reads as a dictionary replaces the target.
bool InstallDictionary(const std::string& url, const std::string& target) {
  namespace fs = std::filesystem;
  std::string temp = target + ".part-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  close(fd);
  const CEDIUrlDownload result = DownloadUrlToFile(url, temp);
  std::error_code ec;
  bool installed = false;
  if (result.ok) {
    CEDIDictionary check;
    if (check.ReadFile(temp)) {
      chmod(temp.c_str(), 0644);  // readable like the other files of the data folder
      fs::rename(temp, target, ec);
      installed = !ec;
    }
  }
  if (!installed) fs::remove(temp, ec);
  return installed;
}

}  // namespace

CEDIUrlDownload DownloadUrlToFile(const std::string& url, const std::string& path) {
  CEDIUrlDownload result;
  const bool https = dict_text::StartsWithNoCase(url, "https://");
  if (!https && !IsLoopbackHttp(url)) {
    result.error = "not an HTTPS address: " + url;
    return result;
  }
  std::string target = path;
  std::string contentType;
  result.ok = tarn::GetAppGlobals().DownloadUrl(url, "", target, contentType, result.error, false) >= 0;
  return result;
}

void SetDictionaryDownloadPrompt(CEDIDownloadPrompt* prompt) { g_prompt = prompt; }
CEDIDownloadPrompt* GetDictionaryDownloadPrompt() { return g_prompt; }

CEDIDictionary* GetDictionaryWithDownload(CEDIDictionaryManager& manager, int standard, std::string_view version) {
  if (CEDIDictionary* found = manager.GetDictionary(standard, version)) return found;
  CEDIDownloadPrompt* prompt = g_prompt;
  // Without a window nobody can be asked; a folder version names a local file only.
  if (!prompt || !FindStandardInfo(standard) || version.empty() ||
      version.find_first_of("\\/") != std::string_view::npos)
    return nullptr;
  const std::string normalised = NormalisedDictionaryName(standard, version);
  if (normalised.empty()) return nullptr;
  const std::string name = GetStandardName(standard);
  const std::string release(version);
  if (!prompt->AskYesNo(kAskTitle, Format2(kAskText, name, release))) return nullptr;

  std::string site;
  if (!tarn::ReadRegistrySettingBytes(tarn::registry_setting::kDistSite, site) || site.empty()) site = kDefaultDistSite;
  // Saved under the name the manager looks for, so the new file is found at once.
  const std::string target = manager.DictionaryFilePath(standard, dict_text::Lower(normalised));
  const bool installed = InstallDictionary(site + SiteFileName(standard, version), target);
  CEDIDictionary* found = manager.GetDictionary(standard, version);
  if (installed && found)
    prompt->ShowMessage(kDoneTitle, Format2(kDoneText, name, release), false);
  else
    prompt->ShowMessage(kFailTitle, kFailText, true);
  return found;
}
