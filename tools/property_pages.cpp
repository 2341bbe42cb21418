#include "tools/property_pages.h"

#include <cstdio>

#include "common/quiet.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_standard.h"

namespace tarn {

std::string FormatDelimiter(char delimiter) {
  const auto byte = static_cast<unsigned char>(delimiter);
  if (byte >= 33 && byte <= 126) return std::string(1, delimiter);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%2.2X", byte);
  return hex;
}

char ParseDelimiter(std::string_view text) { return ParseDelimiterValue(text); }

std::string FormatVersionRelease(int standard, std::string_view version, std::string_view release) {
  std::string out(version);
  if (standard == EDIStandard::EDIFACT && !version.empty()) {
    out += '.';
    out += release;
  }
  return out;
}

bool PropertyPageHost::Ask(const std::string& text, const std::string& caption) const {
  return askYesNo && !IsQuiet() && askYesNo(text, caption);
}

void PropertyPageHost::Tell(const std::string& text) const {
  if (tell && !IsQuiet()) tell(text);
}

void PropertyPageHost::Post(std::function<void()> work) const {
  if (post) post(std::move(work));
  else work();
}

std::string CodeBeforeBlank(std::string_view text) {
  const std::size_t end = text.find_first_of(" \t\r\n");
  return std::string(text.substr(0, end));
}

}  // namespace tarn
