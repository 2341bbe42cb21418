#include "macros/tallvex_options.h"

#include "common/registry.h"
#include "macros/tallvex_texts.h"

namespace {

constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr std::uint32_t kDefaultTotalText = Rgb(255, 0, 0);
constexpr std::uint32_t kDefaultTotalBack = Rgb(255, 253, 160);

int ReadViewNumber(const char* key, int def) { return tarn::GetProfileInt(tallvex_text::kViewSection, key, def); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t ReadColor(const char* key, std::uint32_t def) {
  std::uint32_t color = 0;
  return ParseTallvexColor(tarn::GetProfileString(tallvex_text::kViewSection, key, ""), color) ? color : def;
}

}  // namespace

int IsTallvexEnabled() { return ReadViewNumber(tallvex_text::kEnabledKey, 1); }
int IsTallvexValidateOn() { return ReadViewNumber(tallvex_text::kValidateKey, 1); }
int IsTallvexUpdateOn() { return ReadViewNumber(tallvex_text::kUpdateKey, 0); }
int IsTallvexCreateOn() { return ReadViewNumber(tallvex_text::kCreateKey, 1); }
int IsTallvexHighlightOn() { return ReadViewNumber(tallvex_text::kHighlightKey, 1); }

void GetTallvexTotalColors(std::uint32_t& text, std::uint32_t& background) {
  background = ReadColor(tallvex_text::kTotalBackColorKey, kDefaultTotalBack);
  text = ReadColor(tallvex_text::kTotalTextColorKey, kDefaultTotalText);
}

bool ParseTallvexColor(const std::string& text, std::uint32_t& color) {
  color = 0;
  if (text.empty() || text[0] != '#' || (text.size() != 4 && text.size() != 7)) return false;
  const std::size_t width = text.size() == 4 ? 1 : 2;
  std::uint32_t parts[3];
  for (std::size_t i = 0; i < 3; ++i) {
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < width; ++j) {
      int d = HexDigit(text[1 + i * width + j]);
      if (d < 0) return false;
      v = v * 16 + std::uint32_t(d);
    }
    parts[i] = width == 1 ? v * 16 : v;
  }
  color = Rgb(parts[0], parts[1], parts[2]);
  return true;
}
