/*
 * Splits a full registry path into root, subkey and value name, reads that value through
 * reg::GetValue and returns it as text cut at the first NUL. The configured data folder comes from
 * a fixed list of such paths, tried until one gives a non-empty text.
 */
#include "common/registry_path.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/registry_store.h"

namespace tarn {

namespace {

// Registry values naming the data folder, in the order they are tried.
constexpr const char* kDataPathValues[] = {
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Dravo\\DataPath",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvern\\Dravo\\DataPath",
};

}  // namespace

bool ReadRegistryPathValue(std::string_view path, std::string& out) {
  if (path.size() >= 2048) return false;
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('\\', start);
    parts.push_back(path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  reg::HKEY root = reg::HKEY_LOCAL_MACHINE;
  std::string subkey;
  // The last part is the value name, so the loop stops one short:
  // HKEY_LOCAL_MACHINE\SOFTWARE\X\DataPath gives the subkey SOFTWARE\X and the name DataPath.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "HKEY_CURRENT_USER") {
      root = reg::HKEY_CURRENT_USER;
    } else if (parts[i] == "HKEY_LOCAL_MACHINE") {
      root = reg::HKEY_LOCAL_MACHINE;
    } else {
      if (!subkey.empty()) subkey += '\\';
      subkey += parts[i];
    }
  }
  std::string data(2048, '\0');
  std::uint32_t size = static_cast<std::uint32_t>(data.size());
  std::uint32_t type = 0;
  if (reg::GetValue(root, subkey, parts.back(), &type, data.data(), &size) != reg::ERROR_SUCCESS)
    return false;
  data.resize(std::min<std::size_t>(size, data.size()));
  out = data.substr(0, data.find('\0'));
  return true;
}

bool ReadConfiguredDataPath(std::string& path) {
  for (const char* value : kDataPathValues)
    if (ReadRegistryPathValue(value, path) && !path.empty()) return true;
  // A failed read leaves `path` as the caller passed it, so old text is dropped here.
  path.clear();
  return false;
}

}  // namespace tarn
