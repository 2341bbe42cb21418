/*
 * Checks the escaping of text for HTML and the conversion between colour values and their written
 * forms. The same cases run through the escape call that returns a string and the one that
 * replaces a caller's string, while the append form keeps what is already there. Colour values
 * hold red in the lowest byte.
 */
#include "common/html_text.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(HtmlText, EscapeReplacesMarkupCharactersOnce) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a<b&c>d", "a&lt;b&amp;c&gt;d"},
      {"&amp;", "&amp;amp;"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"plain \"quoted\" 'text'", "plain \"quoted\" 'text'"},
      {"", ""},
      {"\xE9t\xE9", "\xE9t\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeHtml(c.text), c.expected);
    std::string out = "old";
    EscapeHtml(c.text, out);
    EXPECT_EQ(out, c.expected);
  }
  std::string out = "old";
  // Null counts as empty text and still clears the old content.
  EscapeHtml(nullptr, out);
  EXPECT_EQ(out, "");
}

TEST(HtmlText, AttributeFormAlsoEscapesTheDoubleQuote) {
  std::string out = "x=";
  AppendEscapedHtml("a\"b<", out, true);
  EXPECT_EQ(out, "x=a&quot;b&lt;");
  out.clear();
  AppendEscapedHtml("a\"b", out);
  EXPECT_EQ(out, "a\"b");
}

TEST(HtmlText, ColourValuesAndTexts) {
  EXPECT_EQ(FormatColorHex(0x40 | 0x80 << 8 | 0xC0 << 16), "4080C0");
  EXPECT_EQ(FormatColorHex(255), "FF0000");
  EXPECT_EQ(FormatColorHex(0), "000000");

  // Three-digit colours put each digit in the high half of its byte: "#F80" gives F0, 80 and 00,
  // not doubled digits.
  const struct {
    const char* text;
    bool ok;
    ColorValue color;
  } cases[] = {
      {"#9696FF", true, 0x96 | 0x96 << 8 | 0xFFu << 16},
      {"#9696ff", true, 0x96 | 0x96 << 8 | 0xFFu << 16},
      {"#F80", true, 0xF0 | 0x80 << 8},
      {"#000", true, 0},
      {"9696FF", false, 0},
      {"#9696F", false, 0},
      {"#96G6FF", false, 0},
      {"#12345678", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A start value other than 0 shows that a failed parse sets the colour to 0.
    ColorValue color = 12345;
    EXPECT_EQ(ParseHtmlColor(c.text, color), c.ok);
    EXPECT_EQ(color, c.color);
  }
  // Round trip through the settings' form.
  ColorValue back = 0;
  ASSERT_TRUE(ParseHtmlColor("#" + FormatColorHex(0x123456), back));
  EXPECT_EQ(back, 0x123456u);
}

}  // namespace
}  // namespace tarn
