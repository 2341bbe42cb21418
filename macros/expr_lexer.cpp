/*
 * Turns expression text into a flat token list in a single left-to-right pass. A loop picks a
 * reader by the first character of the next token; the reader consumes from the shared position
 * and appends through one emitter. A number that runs into letters is handed over, digits
 * included, to the word reader. Two flags carried between tokens settle what a bracket means: an
 * index list after a name, otherwise the start of a bracketed name.
 */
#include "macros/expr_lexer.h"

#include <cstring>

namespace {

struct OperatorEntry {
  const char* text;
  int token;
};

// Searched first to last, whole texts, case-sensitive; the first two entries name the word-like
// tokens and never match operator characters.
constexpr OperatorEntry kOperators[] = {
    {"<const>", TOK_CONST}, {"<name>", TOK_NAME}, {"and", TOK_AND},    {"or", TOK_OR},
    {"not", TOK_NOT},       {"mod", TOK_MOD},     {"=", TOK_EQ},       {"<", TOK_LT},
    {">", TOK_GT},          {"<=", TOK_LE},       {">=", TOK_GE},      {"<>", TOK_NE},
    {"!=", TOK_NE},         {"+", TOK_PLUS},      {"-", TOK_MINUS},    {"*", TOK_MUL},
    {"/", TOK_DIV},         {"(", TOK_LPAREN},    {")", TOK_RPAREN},   {"[", TOK_LBRACKET},
    {"]", TOK_RBRACKET},    {",", TOK_COMMA},     {"&", TOK_CONCAT},
};

// Plain range tests, independent of the locale: bytes above 127 are in no class, so outside
// strings and bracketed names they reach ReadOperator and fail.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// The test of c comes first because strchr also finds the terminating NUL, which Cur() returns at
// the end of the text.
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || (c && std::strchr("#$%.:_", c)); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

class Lexer {
public:
  Lexer(std::string_view text, std::vector<LEX_TOKEN>& tokens) : m_text(text), m_tokens(tokens) {}

  bool Run() {
    for (;;) {
      while (!AtEnd() && IsBlank(Cur())) ++m_pos;
      if (AtEnd()) return true;
      char c = Cur();
      bool ok;
      if (IsDigit(c) || c == '.') {
        ok = ReadNumber();
      } else if (c == '"' || c == '\'') {
        ok = ReadString();
      } else if (IsLetter(c) || std::strchr("#$%:_]", c)) {
        ok = ReadWord(std::string(), false);
      } else if (c == '[') {
        if (m_afterName) {
          m_indexMode = true;
          ok = ReadOperator();
        } else {
          // The text up to "]" becomes one word, so "[Ship To]" gives the name "ship to".
          ++m_pos;
          ok = ReadWord(std::string(), true);
        }
      } else {
        ok = ReadOperator();
      }
      if (!ok) return false;
    }
  }

private:
  bool AtEnd() const { return m_pos >= m_text.size(); }
  char Cur() const { return AtEnd() ? '\0' : m_text[m_pos]; }

  void Emit(int token, std::string text, int kind = 0) {
    m_tokens.push_back(LEX_TOKEN{token, std::move(text), kind});
    // Blanks emit nothing and leave the flag alone, so "a [1]" is indexed just like "a[1]".
    m_afterName = token == TOK_NAME;
  }

  void CopyDigits(std::string& buf) {
    while (IsDigit(Cur())) buf += m_text[m_pos++];
  }

  bool ReadNumber() {
    std::string buf;
    int kind = CONST_INTEGER;
    CopyDigits(buf);
    char c = Cur();
    // "12ab" is a name; E is let through because it may start an exponent.
    if ((IsLetter(c) && c != 'E' && c != 'e') || c == '_') return ReadWord(std::move(buf), false);
    if (c == '.') {
      buf += m_text[m_pos++];
      kind = CONST_REAL;
      CopyDigits(buf);
      c = Cur();
      if (IsLetter(c) && c != 'E' && c != 'e') return ReadWord(std::move(buf), false);
    }
    if (c == 'E' || c == 'e') {
      buf += m_text[m_pos++];
      kind = CONST_REAL;
      // "1e-5" therefore gives three tokens: "1e", "-" and "5".
      CopyDigits(buf);  // the exponent takes no sign
      if (IsLetter(Cur()) || Cur() == '.') return ReadWord(std::move(buf), false);
    }
    Emit(TOK_CONST, std::move(buf), kind);
    return true;
  }

  bool ReadString() {
    char quote = m_text[m_pos++];
    std::string buf;
    for (;;) {
      if (AtEnd()) return false;
      char c = m_text[m_pos++];
      if (c == quote) break;
      if (c == '\\') {
        if (AtEnd()) return false;
        c = m_text[m_pos++];
        switch (c) {
          case 'b': c = '\b'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          // Any other escaped character stands for itself, which is how a string holds its own
          // quote or a backslash.
          default: break;
        }
      }
      buf += c;
    }
    Emit(TOK_CONST, std::move(buf), CONST_TEXT);
    return true;
  }

  // A word; 'buf' holds what a number already copied. In bracket mode every character up to "]".
  bool ReadWord(std::string buf, bool bracket) {
    while (!AtEnd() && (bracket ? Cur() != ']' : IsWordChar(Cur()))) buf += Lower(m_text[m_pos++]);
    if (Cur() == ']') {
      // Inside an index the "]" must become a token of its own: "a[b]" gives a, "[", b, "]".
      if (m_indexMode) {
        if (!buf.empty()) Emit(TOK_NAME, std::move(buf));
        return ReadOperator();
      }
      ++m_pos;  // closes a bracketed word; dropped after a plain one
    }
    // The word is already lower case, so "AND" matches too.
    if (buf == "and") Emit(TOK_AND, std::move(buf));
    else if (buf == "or") Emit(TOK_OR, std::move(buf));
    else if (buf == "not") Emit(TOK_NOT, std::move(buf));
    else if (buf == "mod") Emit(TOK_MOD, std::move(buf));
    else if (buf == "true") Emit(TOK_CONST, "-1", CONST_BOOLEAN);
    else if (buf == "false") Emit(TOK_CONST, "0", CONST_BOOLEAN);
    else Emit(TOK_NAME, std::move(buf));
    return true;
  }

  bool ReadOperator() {
    std::string op(1, m_text[m_pos++]);
    char next = Cur();
    // Only these pairs are joined: "a<-1" keeps "<" and "-" apart, and a lone "!" finds no entry
    // and fails.
    if ((op[0] == '<' && (next == '>' || next == '=')) || ((op[0] == '!' || op[0] == '>') && next == '='))
      op += m_text[m_pos++];
    for (const auto& entry : kOperators) {
      if (op == entry.text) {
        Emit(entry.token, entry.text);
        if (m_indexMode && entry.token == TOK_RBRACKET) m_indexMode = false;
        return true;
      }
    }
    return false;
  }

  std::string_view m_text;
  std::vector<LEX_TOKEN>& m_tokens;
  std::size_t m_pos = 0;
  bool m_afterName = false;
  bool m_indexMode = false;
};

}  // namespace

bool TokenizeExpression(std::string_view text, std::vector<LEX_TOKEN>& tokens) {
  tokens.clear();
  // Cutting here lets Cur() use NUL as its end mark without confusing it with a character of the
  // text.
  std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  return Lexer(text, tokens).Run();
}
