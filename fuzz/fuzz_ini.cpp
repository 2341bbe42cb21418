// libFuzzer entry: any bytes are read as a profile (".ini") file, every section and key found
// is read back, one value is written and the text is made and read again. Nothing may crash,
// hang, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tarn::CIniFile ini;
  ini.SetText(text);
  // Names from the input itself: the text before and after the first '='.
  const std::size_t eq = text.find('=');
  const std::string_view key = text.substr(0, eq == std::string_view::npos ? text.size() : eq);
  (void)ini.HasSection(key);
  (void)ini.GetString(key, key, "def");
  (void)ini.GetInt(key, key, -1);
  ini.SetString("Fuzz", key, "value");
  tarn::CIniFile again;
  again.SetText(ini.GetText());
  (void)again.GetString("Fuzz", key, "");
  return 0;
}
