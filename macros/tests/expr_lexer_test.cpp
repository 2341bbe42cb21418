/*
 * Checks how TokenizeExpression splits a text, by printing the token list in a compact form and
 * comparing strings. Each token shows its class, its number or constant kind, and its text, so one
 * string pins order, classification and lower-casing together. The function reports success
 * through its return value and fills a list owned by the caller. On failure that list still holds
 * the tokens accepted before the bad character.
 */
#include <gtest/gtest.h>

#include "macros/expr_lexer.h"

namespace {

// Tokens written compactly: "N:ref" name, "C2:1" constant of kind 2, "O:[" operator or keyword.
std::string Describe(const std::vector<LEX_TOKEN>& tokens) {
  std::string out;
  for (const auto& t : tokens) {
    if (!out.empty()) out += ' ';
    if (t.token == TOK_NAME) out += "N:" + t.text;
    else if (t.token == TOK_CONST) out += "C" + std::to_string(t.kind) + ":" + t.text;
    else out += "O" + std::to_string(t.token) + ":" + t.text;
  }
  return out;
}

// The token list is compared for failing inputs too: "a ! b" must return false and leave N:a.
struct LexCase {
  const char* input;
  bool ok;
  const char* tokens;
};

// A "[" after a name opens an index, elsewhere it starts a bracketed name, so "(1)[2]" ends in
// N:2. The first "]" ends index mode, which leaves an empty name for the second one in "a[b[1]]".
// An exponent takes no sign: "1e-5" becomes 1e, minus and 5.
TEST(ExprLexer, TokenTable) {
  const LexCase cases[] = {
      {"REF [ 1 ]", true, "N:ref O262:[ C2:1 O263:]"},
      {"(1)[2]", true, "O260:( C2:1 O261:) N:2"},
      {"[Total Amount]", true, "N:total amount"},
      {"a[b[1]]", true, "N:a O262:[ N:b O262:[ C2:1 O263:] N:"},
      {"x]", true, "N:x"},
      {"]", true, "N:"},
      {"2nd", true, "N:2nd"},
      {"1_000", true, "N:1_000"},
      {"2000A.REF", true, "N:2000a.ref"},
      {"12", true, "C2:12"},
      {"1.5", true, "C3:1.5"},
      {".5", true, "C3:.5"},
      {"1.", true, "C3:1."},
      {".", true, "C3:."},
      {"1e5", true, "C3:1e5"},
      {"1e-5", true, "C3:1e O270:- C2:5"},
      {"1.2.3", true, "C3:1.2 C3:.3"},
      {"1.5x", true, "N:1.5x"},
      {"1e5x", true, "N:1e5x"},
      {"'it\\'s' \"a\\\\b\"", true, "C1:it's C1:a\\b"},
      {"'\\t\\n\\r\\b\\q'", true, "C1:\t\n\r\bq"},
      {"'open", false, ""},
      {"'open\\", false, ""},
      {"a <> b", true, "N:a O273:<> N:b"},
      {"a != b", true, "N:a O273:!= N:b"},
      {"a == b", true, "N:a O271:= O271:= N:b"},
      {"a <= b >= c < d > e", true, "N:a O275:<= N:b O277:>= N:c O274:< N:d O276:> N:e"},
      {"a ! b", false, "N:a"},
      {"1 { 2", false, "C2:1"},
      {"a \xE9", false, "N:a"},
      {"TRUE True true FALSE", true, "C5:-1 C5:-1 C5:-1 C5:0"},
      {"AND or Not MOD", true, "O264:and O265:or O266:not O278:mod"},
      {"  \t\r\n ", true, ""},
      {"", true, ""},
      {"a & b + c - d * e / f , g", true, "N:a O272:& N:b O269:+ N:c O270:- N:d O267:* N:e O268:/ N:f O259:, N:g"},
      {"$x #y %z :w _v", true, "N:$x N:#y N:%z N::w N:_v"},
      {"[and]", true, "O264:and"},
      {"count(PO1)", true, "N:count O260:( N:po1 O261:)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<LEX_TOKEN> tokens;
    EXPECT_EQ(TokenizeExpression(c.input, tokens), c.ok);
    EXPECT_EQ(Describe(tokens), c.tokens);
  }
}

TEST(ExprLexer, StopsAtNulAndFreesThePreviousList) {
  std::vector<LEX_TOKEN> tokens;
  ASSERT_TRUE(TokenizeExpression("a b c", tokens));
  ASSERT_EQ(tokens.size(), 3u);
  // The explicit length carries the NUL and the y into the view; a plain literal would already end
  // at x and prove nothing.
  ASSERT_TRUE(TokenizeExpression(std::string_view("x\0 y", 4), tokens));
  EXPECT_EQ(Describe(tokens), "N:x");
}

}  // namespace
