/*
 * Cuts script text into tokens in one forward pass and ends the list with an End token. Run skips
 * blanks, comments and joined lines, notes the position of each token and hands numbers, strings
 * and operators to the Read methods, which share the read position p_ and leave it just past what
 * they took. EatNewline moves line and column origin together, so positions stay right across
 * joined lines. The first invalid spelling throws CompileError, and no tokens are returned.
 */
#include "render/script/lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "render/script/messages.h"

namespace tarn::script {

namespace {

// The cast matters: the character functions are undefined for negative values, which a plain char
// above 127 can have.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Holds only a view of the source, which must outlive Run. The tokens own their text and may be
// kept longer.
class Lexer {
 public:
  Lexer(std::string_view src, int firstLine) : s_(src), line_(firstLine) {}

  std::vector<Token> Run() {
    std::vector<Token> out;
    // Records whether a blank or line start precedes the next token, which reaches the parser as
    // spaceBefore.
    bool space = true;
    while (true) {
      while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) {
        ++p_;
        space = true;
      }
      if (p_ >= s_.size()) break;
      const char c = s_[p_];
      if (c == '\'') {
        SkipComment();
        continue;
      }
      // Names cannot start with an underscore, so one that joins no lines goes on to ReadOperator
      // and fails there as an invalid character.
      if (c == '_' && ContinuationAhead()) {
        space = true;
        continue;
      }
      Token t;
      t.line = line_;
      t.column = static_cast<int>(p_ - lineStart_) + 1;
      t.spaceBefore = space;
      space = false;
      if (c == '\r' || c == '\n') {
        t.kind = Tok::Newline;
        EatNewline();
        space = true;
      } else if (c == ':') {
        // A colon separates statements like a line end; the flag lets the parser tell the two
        // apart.
        t.kind = Tok::Newline;
        t.colon = true;
        ++p_;
      } else if (IsNameStart(c)) {
        const std::size_t b = p_;
        while (p_ < s_.size() && IsNameChar(s_[p_])) ++p_;
        t.kind = Tok::Name;
        t.text = std::string(s_.substr(b, p_ - b));
        t.lower = LowerName(t.text);
        // Rem starts a comment unless it follows a dot, where it is a member name.
        if (t.lower == "rem" && (out.empty() || out.back().kind != Tok::Dot)) {
          SkipComment();
          continue;
        }
      } else if (IsDigit(c) || (c == '.' && p_ + 1 < s_.size() && IsDigit(s_[p_ + 1]))) {
        t.kind = Tok::Number;
        t.number = ReadNumber(t);
      } else if (c == '&' && p_ + 2 < s_.size() && IsRadixStart(s_[p_ + 1], s_[p_ + 2])) {
        t.kind = Tok::Number;
        t.number = ReadRadix(t);
      } else if (c == '"') {
        t.kind = Tok::Text;
        t.text = ReadText(t);
      } else {
        t.kind = ReadOperator(t);
      }
      out.push_back(std::move(t));
    }
    // Gives the parser a last token with a position, so an error at the end of the text can be
    // located.
    Token end;
    end.kind = Tok::End;
    end.line = line_;
    end.column = static_cast<int>(p_ - lineStart_) + 1;
    out.push_back(std::move(end));
    return out;
  }

 private:
  [[noreturn]] void Fail(int number, const Token& t) { throw CompileError{number, t.line, t.column}; }

  void EatNewline() {
    if (s_[p_] == '\r' && p_ + 1 < s_.size() && s_[p_ + 1] == '\n') ++p_;
    ++p_;
    ++line_;
    lineStart_ = p_;
  }

  // Stops before the line end, so the Newline token still closes the statement. An underscore at
  // the end of a comment therefore joins nothing.
  void SkipComment() {
    while (p_ < s_.size() && s_[p_] != '\r' && s_[p_] != '\n') ++p_;
  }

  // "_" followed by blanks and a line end joins the next line to this one.
  bool ContinuationAhead() {
    // Looks ahead with q, so p_ stays untouched when the answer is false. The end of the text
    // counts as a line end.
    std::size_t q = p_ + 1;
    while (q < s_.size() && (s_[q] == ' ' || s_[q] == '\t')) ++q;
    if (q < s_.size() && s_[q] != '\r' && s_[q] != '\n') return false;
    p_ = q;
    if (p_ < s_.size()) EatNewline();
    return true;
  }

  static bool IsRadixStart(char kind, char digit) {
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(kind)));
    if (k == 'H') return std::isxdigit(static_cast<unsigned char>(digit)) != 0;
    if (k == 'O') return digit >= '0' && digit <= '7';
    return false;
  }

  Variant ReadRadix(const Token& t) {
    const bool hex = std::toupper(static_cast<unsigned char>(s_[p_ + 1])) == 'H';
    p_ += 2;
    std::uint64_t v = 0;
    int digits = 0;
    while (p_ < s_.size()) {
      const int c = std::tolower(static_cast<unsigned char>(s_[p_]));
      const int d = std::isdigit(c) ? c - '0' : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      if (d < 0 || (!hex && d > 7)) break;
      v = v * (hex ? 16 : 8) + static_cast<unsigned>(d);
      // Checked after each digit, so v cannot overflow its 64 bits however long the number is.
      if (v > 0xFFFFFFFFull) Fail(kCeInvalidNumber, t);
      ++digits;
      ++p_;
    }
    // A closing & asks for a Long and is part of the number.
    const bool forceLong = p_ < s_.size() && s_[p_] == '&';
    if (forceLong) ++p_;
    // Catches digits that do not fit the base: in &O18 the loop stops at 8, which is then refused
    // here.
    if (p_ < s_.size() && IsNameChar(s_[p_])) Fail(kCeExpectedEndOfStatement, t);
    // The bits are kept and read as signed: &HFFFF becomes the Integer -1, &HFFFF& the Long 65535
    // and &HFFFFFFFF the Long -1.
    if (!forceLong && v <= 0xFFFF) return Variant::Integer(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
    (void)digits;
    return Variant::Long(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
  }

  Variant ReadNumber(const Token& t) {
    const std::size_t b = p_;
    bool real = false;
    while (p_ < s_.size() && IsDigit(s_[p_])) ++p_;
    if (p_ < s_.size() && s_[p_] == '.') {
      real = true;
      ++p_;
      while (p_ < s_.size() && IsDigit(s_[p_])) ++p_;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      std::size_t q = p_ + 1;
      if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
      // The exponent is taken only with a digit behind it. In 1e the letter stays unread and fails
      // the name check below.
      if (q < s_.size() && IsDigit(s_[q])) {
        real = true;
        p_ = q;
        while (p_ < s_.size() && IsDigit(s_[p_])) ++p_;
      }
    }
    if (p_ < s_.size() && IsNameChar(s_[p_])) Fail(kCeExpectedEndOfStatement, t);
    const std::string text(s_.substr(b, p_ - b));
    const double d = std::strtod(text.c_str(), nullptr);
    // A number too large for a double, such as 1e999, becomes infinite in strtod and is refused.
    if (!std::isfinite(d)) Fail(kCeInvalidNumber, t);
    // Without point or exponent, values up to 2147483647 stay whole. 2147483648 becomes a Double,
    // and so does 1.0.
    if (!real && d <= 2147483647.0) return Variant::Whole(static_cast<std::int64_t>(d));
    return Variant::Double(d);
  }

  std::string ReadText(const Token& t) {
    std::string out;
    ++p_;
    while (true) {
      // A string cannot span lines. The error points to the opening quote, since t holds the
      // token's start.
      if (p_ >= s_.size() || s_[p_] == '\r' || s_[p_] == '\n') Fail(kCeUnterminatedString, t);
      if (s_[p_] == '"') {
        // A doubled quote stands for one quote inside the string, and reading goes on.
        if (p_ + 1 < s_.size() && s_[p_ + 1] == '"') {
          out += '"';
          p_ += 2;
          continue;
        }
        ++p_;
        return out;
      }
      out += s_[p_++];
    }
  }

  // The first character is consumed at once; n is the one after it and is consumed only when both
  // form one operator. With a blank between them, < and > stay two tokens.
  Tok ReadOperator(const Token& t) {
    const char c = s_[p_++];
    const char n = p_ < s_.size() ? s_[p_] : '\0';
    switch (c) {
      case '(': return Tok::LParen;
      case ')': return Tok::RParen;
      case ',': return Tok::Comma;
      case '.': return Tok::Dot;
      case '=': return Tok::Eq;
      case '+': return Tok::Plus;
      case '-': return Tok::Minus;
      case '*': return Tok::Star;
      case '/': return Tok::Slash;
      case '\\': return Tok::Backslash;
      case '^': return Tok::Caret;
      case '&': return Tok::Amp;
      case '<':
        if (n == '>') { ++p_; return Tok::Ne; }
        if (n == '=') { ++p_; return Tok::Le; }
        return Tok::Lt;
      case '>':
        if (n == '=') { ++p_; return Tok::Ge; }
        return Tok::Gt;
      default: break;
    }
    Fail(kCeInvalidCharacter, t);
  }

  std::string_view s_;
  std::size_t p_ = 0;
  // Columns count characters from here, starting at 1, so a tab is one column.
  std::size_t lineStart_ = 0;
  int line_;
};

}  // namespace

// firstLine is the number given to the first line of source, for text that starts further down in
// a larger one.
std::vector<Token> Tokenize(std::string_view source, int firstLine) { return Lexer(source, firstLine).Run(); }

}  // namespace tarn::script
