#pragma once
// HTML text and colour helpers shared by the pages the program writes (the rendered
// document, the Errors pane's report, the partner display) and the colour settings.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

// A copy of the text with "&", "<" and ">" written as "&amp;", "&lt;" and "&gt;": safe as the
// text of an element. Null reads as the empty text. The one escaper of the program's pages.
void EscapeHtml(const char* text, std::string& out);
std::string EscapeHtml(std::string_view text);
// Appends the escaped text; also escapes '"' as "&quot;" when `attribute` is set, for a value
// written inside a double-quoted attribute.
void AppendEscapedHtml(std::string_view text, std::string& out, bool attribute = false);

// A colour value as the settings store it: red in the lowest byte, then green, then blue.
using ColorValue = std::uint32_t;

// Six upper-case hexadecimal digits, red, green, blue (no "#" in front).
std::string FormatColorHex(ColorValue color);
// "#RGB" (each digit times 16) or "#RRGGBB"; false (and 0) for any other text.
bool ParseHtmlColor(std::string_view text, ColorValue& color);

}  // namespace tarn
