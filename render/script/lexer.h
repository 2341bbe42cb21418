// Splits script text into tokens: names, numbers, texts, operators and statement ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/script/variant.h"

namespace tarn::script {

enum class Tok : std::uint8_t {
  End,       // end of the text
  Newline,   // end of a line (also ':' when `colon` is set)
  Name,      // identifier or keyword; `lower` holds it in lower case
  Number,
  Text,      // string constant; `text` holds its bytes
  LParen, RParen, Comma, Dot,
  Eq, Ne, Lt, Gt, Le, Ge,
  Plus, Minus, Star, Slash, Backslash, Caret, Amp,
};

struct Token {
  Tok kind = Tok::End;
  bool colon = false;       // a ':' statement separator
  bool spaceBefore = false; // blank or line start before the token
  int line = 1;
  int column = 1;
  std::string text;
  std::string lower;
  Variant number;
};

// A compilation error with its place (line from 1, column from 1).
struct CompileError {
  int number;
  int line;
  int column;
};

// Throws CompileError for a bad character, number or unterminated text.
std::vector<Token> Tokenize(std::string_view source, int firstLine = 1);

}  // namespace tarn::script
