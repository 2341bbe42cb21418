#include "macros/tallvex_options.h"

#include "common/html_text.h"
#include "common/registry.h"
#include "macros/tallvex_texts.h"

namespace {

constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr std::uint32_t kDefaultTotalText = Rgb(255, 0, 0);
constexpr std::uint32_t kDefaultTotalBack = Rgb(255, 253, 160);

int ReadViewNumber(const char* key, int def) { return tarn::GetProfileInt(tallvex_text::kViewSection, key, def); }

std::uint32_t ReadColor(const char* key, std::uint32_t def) {
  std::uint32_t color = 0;
  return tarn::ParseHtmlColor(tarn::GetProfileString(tallvex_text::kViewSection, key, ""), color) ? color
                                                                                                  : def;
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
