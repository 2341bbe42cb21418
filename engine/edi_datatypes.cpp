/*
 * Tests EDI values against the date, time, number and character rules, and holds helpers that
 * quote, tokenize, trim and write text. The date checks cut a text into two-digit parts, test its
 * shape before any arithmetic, and share one month table and leap-year rule with the day count.
 * The HL7 checks first strip zone and fraction, then judge the digits left. Both character-set
 * checks rest on one rule per byte, asked directly or through a table built from it on first use.
 * The tokenizer keeps its position with the caller.
 */
#include "engine/edi_datatypes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "engine/edi_standard.h"
#include "engine/edi_stream.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Tests nothing itself: callers first make sure that both positions exist and hold digits.
int TwoDigits(std::string_view t, std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); }

constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The month must already be known to lie in 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) { return month == 2 && IsLeapYear(year) ? 29 : kDaysPerMonth[month - 1]; }

// Century and YYMMDD part of a date text; false when the shape is wrong.
bool SplitDate(std::string_view text, int& century, std::string_view& yymmdd) {
  if (text.size() == 8) {
    if (!IsDigit(text[0]) || !IsDigit(text[1])) return false;
    century = TwoDigits(text, 0);
    yymmdd = text.substr(2);
  } else if (text.size() == 6) {
    yymmdd = text;
    // Texts whose first two bytes are not digits get 19 and are turned down by the loop below.
    // "691231" falls in 2069, "700101" in 1970.
    century = IsDigit(text[0]) && IsDigit(text[1]) && TwoDigits(text, 0) < 70 ? 20 : 19;
  } else {
    return false;
  }
  for (char c : yymmdd) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

constexpr unsigned char kExtendedLetters[] = {
    0xC0, 0xC1, 0xC2, 0xC4, 0xE0, 0xE1, 0xE2, 0xE4, 0xC8, 0xC9, 0xCA, 0xE8, 0xE9, 0xEA, 0xEB,
    0xCC, 0xCD, 0xCE, 0xEC, 0xED, 0xEE, 0xEF, 0xD2, 0xD3, 0xD4, 0xD6, 0xF2, 0xF3, 0xF4, 0xF6,
    0xD9, 0xDA, 0xDB, 0xDC, 0xF9, 0xFA, 0xFB, 0xFC, 0xC7, 0xE7, 0xD1, 0xF1, 0xBF, 0xA1};

constexpr char kSpecialCharacters[] = "!\"&'()*+,-./:;=?%~@[]_{}\\|<>^`#$";

bool IsValidCharacter(unsigned char c, bool restricted) {
  return IsAsciiAlphanumeric(c) || c == ' ' || IsExtendedLetter(c, restricted) || IsX12SpecialCharacter(c);
}

// IsValidCharacter for every byte, restricted and not: one load per byte of a value.
struct CharacterTable {
  bool valid[2][256];
  CharacterTable() {
    for (int c = 0; c < 256; ++c) {
      valid[0][c] = IsValidCharacter(static_cast<unsigned char>(c), false);
      valid[1][c] = IsValidCharacter(static_cast<unsigned char>(c), true);
    }
  }
};

const CharacterTable& Characters() {
  static const CharacterTable table;
  return table;
}

// One alternative of a wildcard pattern against the start of the text.
bool MatchAlternative(std::string_view text, std::string_view pattern) {
  std::size_t t = 0;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    char pc = pattern[p];
    if (pc == '?') {
      if (t < text.size()) ++t;
    } else if (pc == '*') {
      if (p + 1 == pattern.size()) return true;
      std::size_t found = text.find(pattern[p + 1], t);
      if (found != std::string_view::npos) return true;
      t = text.size();  // the next pattern character meets the end of the text
    } else {
      if (t >= text.size() || text[t] != pc) return false;
      ++t;
    }
  }
  return true;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsValidDate(std::string_view text) {
  int century;
  std::string_view d;
  if (!SplitDate(text, century, d)) return false;
  int year = century * 100 + TwoDigits(d, 0);
  int month = TwoDigits(d, 2);
  int day = TwoDigits(d, 4);
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(std::string_view text) {
  // HHMM at least; a lone second digit cannot make a valid time.
  if (text.size() < 4 || text.size() == 5) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  if (TwoDigits(text, 0) > 23 || TwoDigits(text, 2) > 59) return false;
  if (text.size() == 4) return true;
  if (!IsDigit(text[4]) || !IsDigit(text[5]) || TwoDigits(text, 4) > 59) return false;
  if (text.size() == 6) return true;
  if (!IsDigit(text[6])) return false;
  return text.size() == 7 || IsDigit(text[7]);
}

namespace {

// Takes an HL7 time zone offset (a sign and four digits, HHMM, at the end) and fractions of a
// second (one to four digits after whole seconds, which end at `secondsEnd`) off the text; false
// when either is malformed.
bool StripHL7ZoneAndFraction(std::string_view& text, std::size_t secondsEnd) {
  // The zone goes first because it stands last; what then follows the point is the fraction alone.
  // With secondsEnd 14, "20240131120000.25-0500" loses "-0500", then ".25" at index 14, and leaves
  // "20240131120000".
  const std::size_t sign = text.find_first_of("+-");
  if (sign != std::string_view::npos) {
    const std::string_view zone = text.substr(sign + 1);
    if (zone.size() != 4 || !std::all_of(zone.begin(), zone.end(), IsDigit) || TwoDigits(zone, 0) > 23 ||
        TwoDigits(zone, 2) > 59)
      return false;
    text = text.substr(0, sign);
  }
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    // A fraction counts only after whole seconds: in "1230.5" the point is at 4, not at the 6 that
    // the time check passes, so it is refused.
    if (point != secondsEnd || fraction.empty() || fraction.size() > 4 ||
        !std::all_of(fraction.begin(), fraction.end(), IsDigit))
      return false;
    text = text.substr(0, point);
  }
  return true;
}

}  // namespace

bool IsValidHL7Time(std::string_view text) {
  if (!StripHL7ZoneAndFraction(text, 6)) return false;
  // HH, then two digits a part: minute, second.
  if (text.size() < 2 || text.size() > 6 || text.size() % 2 != 0) return false;
  if (!std::all_of(text.begin(), text.end(), IsDigit)) return false;
  if (TwoDigits(text, 0) > 23) return false;
  if (text.size() >= 4 && TwoDigits(text, 2) > 59) return false;
  return text.size() < 6 || TwoDigits(text, 4) <= 59;
}

bool IsValidHL7DateTime(std::string_view text) {
  if (!StripHL7ZoneAndFraction(text, 14)) return false;
  // YYYY, then two digits a part: month, day, hour, minute, second.
  if (text.size() < 4 || text.size() > 14 || text.size() % 2 != 0) return false;
  if (!std::all_of(text.begin(), text.end(), IsDigit)) return false;
  const int year = TwoDigits(text, 0) * 100 + TwoDigits(text, 2);
  // Parts the text leaves off are not tested, so "2024" and "202402" pass; a month is known to be
  // in range before it picks the number of days.
  if (text.size() >= 6) {
    const int month = TwoDigits(text, 4);
    if (month < 1 || month > 12) return false;
    if (text.size() >= 8) {
      const int day = TwoDigits(text, 6);
      if (day < 1 || day > DaysInMonth(year, month)) return false;
    }
  }
  if (text.size() >= 10 && TwoDigits(text, 8) > 23) return false;
  if (text.size() >= 12 && TwoDigits(text, 10) > 59) return false;
  return text.size() < 14 || TwoDigits(text, 12) <= 59;
}

bool IsValidInteger(std::string_view text) {
  if (text.empty()) return false;
  if (!IsDigit(text[0]) && text[0] != '-') return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

bool IsValidReal(std::string_view text, char decimalMark) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  bool markSeen = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) continue;
    if (text[i] == decimalMark && !markSeen) {
      markSeen = true;
      continue;
    }
    return false;
  }
  return true;
}

std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 would go beyond U+10FFFF;
  // these and stray continuation bytes count as one byte.
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 1;
  if (n == 1 || at + n > text.size()) return 1;
  for (std::size_t k = at + 1; k < at + n; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 1;
  return n;
}

std::pair<std::string, unsigned> QuotedCharacter(std::string_view text, std::size_t at) {
  static const char kHex[] = "0123456789abcdef";
  const std::size_t n = Utf8SequenceAt(text, at);
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (n > 1) {
    // The mask drops the length bits of the lead byte, and each further byte adds six bits. For C3
    // A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is 0xE9.
    unsigned value = lead & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
    for (std::size_t k = at + 1; k < at + n; ++k)
      value = (value << 6) | (static_cast<unsigned char>(text[k]) & 0x3Fu);
    return {std::string(text.substr(at, n)), value};
  }
  if (lead < 0x80) return {std::string(1, static_cast<char>(lead)), lead};
  return {std::string("\\x") + kHex[lead >> 4] + kHex[lead & 0xF], lead};
}

std::string QuotedValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = Utf8SequenceAt(text, at);
    out += n > 1 ? std::string(text.substr(at, n)) : QuotedCharacter(text, at).first;
    at += n;
  }
  return out;
}

bool IsX12SpecialCharacter(unsigned char c) {
  // The size minus one leaves out the literal's closing zero, which is not part of the set.
  return c != 0 && std::memchr(kSpecialCharacters, c, sizeof kSpecialCharacters - 1) != nullptr;
}

bool IsExtendedLetter(unsigned char c, bool restricted) {
  if (!restricted) return c >= 160;
  return std::memchr(kExtendedLetters, c, sizeof kExtendedLetters) != nullptr;
}

bool IsAsciiAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

namespace {

// Whether all eight bytes of a word lie in 0x20-0x7E (printable ASCII, every one of them a
// valid character in both modes). No high bit in the word: every byte is below 0x80; none in
// word + 0x01 each: none is 0x7F (no byte is 0xFF, so no carry); none in word - 0x20 each: none
// is below 0x20 (the lowest such byte would set its own high bit whatever borrows above it).
bool AllPrintableAscii(std::uint64_t word) {
  // Byte by byte: 0x41 gives 0x41, 0x42 and 0x21, none with a high bit. 0x7F plus 1 is 0x80, and
  // 0x1F minus 0x20 wraps to 0xFF, so either one fails the word.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  return ((word | (word + kOnes) | (word - 0x20 * kOnes)) & kHighs) == 0;
}

}  // namespace

bool IsValidCharacterSet(std::string_view text, int standard, bool restricted) {
  if (standard == EDIStandard::EDIFACT) return true;
  const bool* valid = Characters().valid[restricted ? 1 : 0];
  std::size_t k = 0;
  // Eight bytes at a time while they are printable ASCII; the table decides the rest.
  for (; k + 8 <= text.size(); k += 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, since a value may start at any address.
    std::memcpy(&word, text.data() + k, 8);
    // No failure yet: the block may hold valid extended letters, so k stays at its start and the
    // table loop judges it.
    if (!AllPrintableAscii(word)) break;
  }
  // The second test holds only when no block stopped the loop, so the bytes before k have passed.
  // With 13 bytes k is 8 and the last word covers 5 to 12; should it fail, the table loop still
  // judges 8 to 12.
  if (k < text.size() && k == (text.size() & ~std::size_t{7}) && text.size() >= 8) {
    // The tail as the word that ends the value (its first bytes were seen already).
    std::uint64_t word;
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    if (AllPrintableAscii(word)) return true;
  }
  for (; k < text.size(); ++k) {
    if (!valid[static_cast<unsigned char>(text[k])]) return false;
  }
  return true;
}

bool ReplaceInvalidCharacters(std::span<char> text, char& found, int standard, int& position, bool restricted,
                              bool replace, char replacement) {
  if (standard == EDIStandard::EDIFACT) return true;
  // Passing position back in walks through the text: with invalid bytes at 1 and 3 of four, calls
  // starting from -1 give 1, then 3, then 4 with true. A zero byte ends the text early.
  std::size_t i = position < 0 ? 0 : static_cast<std::size_t>(position) + 1;
  for (; i < text.size() && text[i] != 0; ++i) {
    if (IsValidCharacter(static_cast<unsigned char>(text[i]), restricted)) continue;
    found = text[i];
    if (replace) text[i] = replacement;
    position = static_cast<int>(i);
    return false;
  }
  std::size_t length = 0;
  while (length < text.size() && text[length] != 0) ++length;
  position = static_cast<int>(length);
  return true;
}

bool MatchWildcard(std::string_view text, std::string_view pattern) {
  for (;;) {
    // Without a bar substr takes all the rest, so the last alternative needs no case of its own.
    std::size_t bar = pattern.find('|');
    if (MatchAlternative(text, pattern.substr(0, bar))) return true;
    if (bar == std::string_view::npos) return false;
    pattern.remove_prefix(bar + 1);
  }
}

bool HasPrintableCharacter(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b <= 127) return true;
  }
  return false;
}

std::string FormatInt(long number) { return std::to_string(number); }

long GetDayNumber(std::string_view yymmdd) {
  int century;
  std::string_view d;
  if (yymmdd.size() != 6 || !IsValidDate(yymmdd) || !SplitDate(yymmdd, century, d)) return -1;
  int year = century * 100 + TwoDigits(d, 0);
  int month = TwoDigits(d, 2);
  long days = 0;
  // At most one of the two year loops runs, and for 1980 neither. "800301" gives 31 + 29 + 1 - 1 =
  // 60; "790101" gives -365.
  for (int y = 1980; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
  for (int y = year; y < 1980; ++y) days -= IsLeapYear(y) ? 366 : 365;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + TwoDigits(d, 4) - 1;
}

void WriteFormatted(CFileStream& stream, const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n <= 0) return;
  // vsnprintf answers the length the whole text would have, even when it had to cut it, so the
  // count is capped at the 1023 bytes that fit before the closing zero.
  stream.Write(std::string_view(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1)));
}

int ReadByte(CFileStream& stream) { return stream.GetByte(); }

void WriteByte(CFileStream& stream, char c) { stream.PutByte(c); }

// strchr also finds the zero that ends the set, so without the first test a zero byte would count
// as a member.
bool IsCharIn(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

char* NextToken(char* text, const char* delimiters, char** state) {
  char* p = text ? text : *state;
  if (!p) return nullptr;
  while (*p && IsCharIn(*p, delimiters)) ++p;
  if (!*p) {
    *state = p;
    return nullptr;
  }
  char* token = p;
  bool quoted = false;
  for (; *p; ++p) {
    // Both characters stay in the token, so an escaped quote does not switch quoted; testing p[1]
    // keeps a final backslash from stepping over the closing zero.
    if (*p == '\\' && p[1]) {
      ++p;
    } else if (*p == '"') {
      // Delimiters between quotes do not end a token: a "b c" d with a blank as delimiter gives a,
      // "b c" and d. A quote left open runs to the end of the text.
      quoted = !quoted;
    } else if (!quoted && IsCharIn(*p, delimiters)) {
      *p++ = 0;
      break;
    }
  }
  *state = p;
  return token;
}

char* StripQuotes(char* text) {
  std::size_t n = std::strlen(text);
  // A lone quote is spared here and skipped by the return, which leaves an empty string; the
  // answer points into text itself.
  if (n > 1 && text[n - 1] == '"') text[n - 1] = 0;
  return text[0] == '"' ? text + 1 : text;
}

int TrimChar(std::string& text, char c) {
  std::size_t first = text.find_first_not_of(c);
  if (first == std::string::npos) {
    int n = static_cast<int>(text.size());
    text.clear();
    return n;
  }
  std::size_t last = text.find_last_not_of(c);
  // For "00120" and '0', first is 2 and last is 3: two in front and one behind make 3, and "12"
  // stays.
  int removed = static_cast<int>(first + (text.size() - 1 - last));
  text = text.substr(first, last - first + 1);
  return removed;
}
