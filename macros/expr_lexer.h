// The tokenizer of the Tallvex expression language: single-byte text in, tokens out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Token numbers: the parser's terminal symbols (0 is the end of input).
enum ExprToken : int {
  TOK_END = 0,
  TOK_NAME = 257,
  TOK_CONST = 258,
  TOK_COMMA = 259,
  TOK_LPAREN = 260,
  TOK_RPAREN = 261,
  TOK_LBRACKET = 262,
  TOK_RBRACKET = 263,
  TOK_AND = 264,
  TOK_OR = 265,
  TOK_NOT = 266,
  TOK_MUL = 267,
  TOK_DIV = 268,
  TOK_PLUS = 269,
  TOK_MINUS = 270,
  TOK_EQ = 271,
  TOK_CONCAT = 272,
  TOK_NE = 273,
  TOK_LT = 274,
  TOK_LE = 275,
  TOK_GT = 276,
  TOK_GE = 277,
  TOK_MOD = 278,
};

// Kinds of constant tokens.
enum ExprConstKind : int { CONST_TEXT = 1, CONST_INTEGER = 2, CONST_REAL = 3, CONST_BOOLEAN = 5 };

struct LEX_TOKEN {
  int token = TOK_END;
  std::string text;  // the name (lower case), the number as written, the string's content, the operator
  int kind = 0;      // constants only
};

// Builds the token list of the text (up to its first NUL); false when a string lacks its closing
// quote or a character is no operator. The tokens read before the fault stay in the list.
bool TokenizeExpression(std::string_view text, std::vector<LEX_TOKEN>& tokens);
