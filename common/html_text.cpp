/*
 * Escapes text for HTML and converts colour values to and from their hexadecimal form. Both
 * EscapeHtml forms hand the work to AppendEscapedHtml, which only adds to its output.
 * ParseHtmlColor picks the digit width from the text's length before ReadHexGroups reads the
 * digits.
 */
#include "common/html_text.h"

#include <cstdio>
#include <string>

#include "common/string_util.h"

namespace tarn {

void AppendEscapedHtml(std::string_view text, std::string& out, bool attribute) {
  // Marks the first character not yet copied, so plain runs are appended in one piece. For "a<b"
  // that is "a", then "&lt;", and "b" after the loop.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = attribute ? "&quot;" : nullptr; break;
      default: break;
    }
    if (!entity) continue;
    out.append(text, start, i - start);
    out += entity;
    start = i + 1;
  }
  out.append(text, start, std::string_view::npos);
}

void EscapeHtml(const char* text, std::string& out) {
  out.clear();
  if (text) AppendEscapedHtml(text, out);
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedHtml(text, out);
  return out;
}

std::string FormatColorHex(ColorValue color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return buf;
}

namespace {

// Reads `count` groups of `width` hexadecimal digits after the "#".
bool ReadHexGroups(std::string_view text, int width, int (&parts)[3]) {
  // The length is not checked beyond this: the caller must pass exactly 1 + 3 * width characters,
  // 4 or 7, or the loop would read past the end.
  if (text.empty() || text[0] != '#') return false;
  std::size_t pos = 1;
  for (int& part : parts) {
    part = 0;
    for (int k = 0; k < width; ++k, ++pos) {
      const int d = HexDigitValue(text[pos]);
      if (d < 0) return false;
      part = part * 16 + d;
    }
  }
  return true;
}

}  // namespace

bool ParseHtmlColor(std::string_view text, ColorValue& color) {
  color = 0;
  int parts[3];
  if (text.size() == 4) {
    if (!ReadHexGroups(text, 1, parts)) return false;
    // "#F80" gives 15, 8, 0 and so 240, 128, 0: the value 0x0080F0, which FormatColorHex writes as
    // "F08000".
    for (int& p : parts) p *= 16;
  } else if (text.size() == 7) {
    if (!ReadHexGroups(text, 2, parts)) return false;
  } else {
    return false;
  }
  color = static_cast<ColorValue>(parts[0]) | static_cast<ColorValue>(parts[1]) << 8 |
          static_cast<ColorValue>(parts[2]) << 16;
  return true;
}

}  // namespace tarn
