/*
 * Supplies the text helpers that the rest of the program builds on: character and number tests,
 * wiki markup conversion, token splitting, code page conversion, clipboard transfer and two string
 * containers. Most functions are stateless and work on the text passed in. The wiki conversion
 * runs tables of replacement steps in order, each step working on the output of the one before.
 * Code page conversion goes through Unicode one character at a time, in both directions.
 * COurStringList packs zero-terminated texts into one buffer and is walked with a cursor, while
 * CUniqueStringList pairs a list with an index that must change together. The only state shared
 * between calls is the clipboard pointer.
 */
#include "common/string_util.h"

#include <algorithm>
#include <cstring>

namespace tarn {

// Compares ASCII ranges directly, so the result does not depend on the locale and bytes above 0x7F
// are never letters.
bool IsAlphaChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsAlphaNumericChar(char c) { return IsAlphaChar(c) || IsDigitChar(c); }

bool IsIdentifier(std::string_view text) {
  if (text.empty() || !IsAlphaChar(text[0])) return false;
  return std::all_of(text.begin(), text.end(), IsAlphaNumericChar);
}

// One leading sign is allowed, but a sign alone or an empty text fails. The size of the number is
// not checked, so a text that passes may still overflow an int.
bool IsIntegerString(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigitChar);
}

// Splits off the exponent at the first of the listed letters, then the fraction at the first dot.
// Digits are required on both sides of the dot: "-1.5e+3" passes, while ".5", "1." and "1e" fail.
bool IsNumberString(std::string_view text) {
  std::string_view exponent;
  std::size_t e = text.find_first_of("eEfFgG");
  if (e != std::string_view::npos) {
    exponent = text.substr(e + 1);
    text = text.substr(0, e);
    if (!IsIntegerString(exponent)) return false;
  }
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return IsIntegerString(text);
  std::string_view fraction = text.substr(dot + 1);
  return IsIntegerString(text.substr(0, dot)) && !fraction.empty() &&
         std::all_of(fraction.begin(), fraction.end(), IsDigitChar);
}

// Starts from the byte count and takes off the continuation bytes announced by each two-byte or
// three-byte lead. The bytes C3 A9 give 2 - 1 = 1.
std::size_t Utf8CharCount(std::string_view text) {
  std::size_t n = text.size();
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if ((b & 0xE0) == 0xC0) n -= 1;
    else if ((b & 0xF0) == 0xE0) n -= 2;
  }
  return n;
}

// An empty text, or one made up wholly of characters from the set, gives -1.
int FindFirstCharNotIn(std::string_view text, std::string_view set) {
  std::size_t i = text.find_first_not_of(set);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only a '%' followed by two hex digits is decoded: "%41" gives 4 * 16 + 1 = 65, 'A'. Any other
// '%' is copied as it stands, so malformed input is kept and no error is reported.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ReplaceBetween(std::string& text, std::string_view open, std::string_view newOpen,
                    std::string_view close, std::string_view newClose) {
  std::size_t p = text.find(open);
  if (p == std::string::npos) return false;
  std::size_t q = text.find(close, p + open.size());
  if (q == std::string::npos) return false;
  // The closing mark is replaced first because it lies further on; replacing the opening mark
  // first could shift the text and make q wrong.
  text.replace(q, close.size(), newClose);
  text.replace(p, open.size(), newOpen);
  return true;
}

namespace {

// The search resumes after the inserted text, so a replacement that contains the mark is not
// replaced again. The mark must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
}

void Trim(std::string& text) {
  static const char kBlank[] = " \t\r\n";
  std::size_t b = text.find_first_not_of(kBlank);
  if (b == std::string::npos) {
    text.clear();
    return;
  }
  // The tail is cut first, which leaves the index b valid for cutting the head.
  text.erase(text.find_last_not_of(kBlank) + 1);
  text.erase(0, b);
}

// One conversion step: paired (open/close) or plain (every occurrence of open).
struct WikiStep {
  const char* open;
  const char* newOpen;
  const char* close;  // null for a plain step
  const char* newClose;
};

// The order matters, since later steps look for tags that earlier ones wrote. For example,
// "\n\n*a\n*b\n\n" first becomes "\n<UL><LI>a</LI>*b\n\n"; the "</LI>*" step then turns b into an
// item, and the "</LI>\n" step closes the list. Likewise ''' must come before '', or bold marks
// would be taken for italic ones.
constexpr WikiStep kListAndTableSteps[] = {
    {"\n\n*", "\n<UL><LI>", "\n", "</LI>"},
    {":\n*", ":<UL><LI>", "\n", "</LI>"},
    {"</LI>*", "</LI><LI>", "\n", "</LI>"},
    {"</LI>\n", "</LI></UL>", nullptr, nullptr},
    {":\n|", "<TABLE><TR><TD>", "\n", "</TD></TR>"},
    {"\n\n|", "<TABLE><TR><TD>", "\n", "</TD></TR>"},
    {"</TD></TR>|", "</TD></TR><TR><TD>", "\n", "</TD></TR>"},
    {"</TD></TR>\n", "</TD></TR></TABLE>", nullptr, nullptr},
    {"<TD>", "<TD>", "|", "</TD><TD>"},
    {"'''", "<B>", "'''", "</B>"},
    {"''", "<I>", "''", "</I>"},
    // The link target's quote is closed here so that the anchor is well formed.
    {"[[", "<A href='#", "|", "'>|"},
    {">|", ">", "]]", "</A>"},
    {"\n\t", "<DIV style='margin-left: 25px;'>", "\n", "</DIV>\n"},
    {"\t", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;", nullptr, nullptr},
};

// Double newlines go first; otherwise each would become two line breaks instead of a paragraph.
constexpr WikiStep kParagraphSteps[] = {
    {"\n\n", "<P>", nullptr, nullptr},
    {"\n", "<BR>", nullptr, nullptr},
};

void RunSteps(std::string& text, const WikiStep* begin, const WikiStep* end) {
  for (const WikiStep* s = begin; s != end; ++s) {
    if (!s->close) {
      ReplaceAll(text, s->open, s->newOpen);
      continue;
    }
    // Each pass converts the first pair, and the loop ends when an opening mark has no closing
    // mark after it. Each paired step must use up its opening or closing mark: the "<TD>" step
    // keeps its opening mark but removes one '|' per pass.
    while (ReplaceBetween(text, s->open, s->newOpen, s->close, s->newClose)) {
    }
  }
}

}  // namespace

void WikiToHtml(std::string& text) {
  // The added newlines let steps that match on a line break also see the first and last lines.
  // Trim removes what is left of them before the paragraph steps, which would otherwise turn them
  // into stray breaks.
  text = "\n" + text + "\n";
  RunSteps(text, std::begin(kListAndTableSteps), std::end(kListAndTableSteps));
  Trim(text);
  RunSteps(text, std::begin(kParagraphSteps), std::end(kParagraphSteps));
}

void WikiToPlainText(std::string& text) {
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    // Only lines that begin with '|' are treated as table rows, so a '|' within other text is
    // kept.
    if (text[lineStart] == '|') std::replace(text.begin() + lineStart, text.begin() + lineEnd, '|', '\t');
    lineStart = lineEnd + 1;
  }
  // The longer quote mark is removed first; taking out '' first would leave a single quote from
  // each '''.
  for (const char* mark : {"'''", "''", "[[", "]]"}) ReplaceAll(text, mark, "");
  Trim(text);
}

// Appends the text and its zero byte at m_end and returns the stored copy, or null once kMaxTexts
// are held. Growing the buffer can move it, so pointers and cursors obtained earlier may no longer
// be valid after an Add. The text should hold no zero byte, because the walking methods take one
// as the end of a text.
const char* COurStringList::Add(std::string_view text) {
  if (m_count >= kMaxTexts) return nullptr;
  std::size_t needed = text.size() + 1;
  if (m_buffer.empty()) {
    m_buffer.resize(std::max(needed, kInitialBytes));
  } else if (m_end + needed > m_buffer.size()) {
    m_buffer.resize(std::max(m_end + needed, 2 * m_buffer.size()));
  }
  char* dst = m_buffer.data() + m_end;
  std::memcpy(dst, text.data(), text.size());
  dst[text.size()] = '\0';
  m_end += needed;
  ++m_count;
  return dst;
}

// Keeps the buffer for reuse; with m_end at 0, Contains rejects every old cursor.
void COurStringList::Clear() {
  m_end = 0;
  m_count = 0;
}

bool COurStringList::Contains(const char* p) const {
  return p && m_end > 0 && p >= m_buffer.data() && p < m_buffer.data() + m_end;
}

const char* COurStringList::First() const { return m_count ? m_buffer.data() : nullptr; }

// Returns the text at the cursor and moves the cursor on, to null after the last text. With "ab"
// and "c" stored, m_end is 5: the cursor goes from offset 0 to 3, then to null because 5 is not
// below m_end.
const char* COurStringList::Next(const char*& cursor) const {
  if (!Contains(cursor)) {
    cursor = nullptr;
    return nullptr;
  }
  const char* text = cursor;
  const char* after = text + std::strlen(text) + 1;
  cursor = after < m_buffer.data() + m_end ? after : nullptr;
  return text;
}

const char* COurStringList::Prev(const char*& cursor) const {
  if (!Contains(cursor)) {
    cursor = nullptr;
    return nullptr;
  }
  const char* text = cursor;
  if (text == m_buffer.data()) {
    cursor = nullptr;
    return text;
  }
  // From here the walk goes back until the byte before p is a zero or p reaches the start of the
  // buffer, which is where the previous text begins.
  const char* p = text - 1;  // the zero byte that ends the text before
  while (p > m_buffer.data() && p[-1] != '\0') --p;
  cursor = p;
  return text;
}

// Walks from the first text, since texts of differing length cannot be indexed directly; the cost
// grows with n.
const char* COurStringList::GetAt(std::size_t n) const {
  if (n >= m_count) return nullptr;
  const char* cursor = First();
  const char* text = nullptr;
  for (std::size_t i = 0; i <= n; ++i) text = Next(cursor);
  return text;
}

namespace {
IClipboard* g_clipboard = nullptr;
}

// Only the pointer is stored and nothing here deletes it, so the object must outlive its use.
void SetClipboard(IClipboard* clipboard) { g_clipboard = clipboard; }
IClipboard* GetClipboard() { return g_clipboard; }

bool CopyTextToClipboard(std::string_view text, IClipboard* clipboard) {
  if (!clipboard || !clipboard->Open()) return false;
  clipboard->Empty();
  // Copying an empty text succeeds and leaves the clipboard emptied.
  bool ok = text.empty() || clipboard->SetText(text);
  clipboard->Close();
  return ok;
}

// When there is no text, the result is false and `out` keeps its former value.
bool PasteTextFromClipboard(std::string& out, IClipboard* clipboard) {
  if (!clipboard || !clipboard->Open()) return false;
  bool has = clipboard->HasText();
  if (has) out = clipboard->GetText();
  clipboard->Close();
  return has;
}

}  // namespace tarn

namespace tarn {

// Counts tokens from 0, and adjacent delimiters enclose an empty token. In "a,,b", token 1 is
// empty with *start 2, while token 3 does not exist and sets *start to npos; only `start` tells
// the two apart. The result is a view into `text` and must not outlive it.
std::string_view GetToken(std::string_view text, std::size_t n, std::string_view delimiters,
                          std::size_t* start) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t d = text.find_first_of(delimiters, begin);
    if (d == std::string_view::npos) {
      if (start) *start = std::string_view::npos;
      return {};
    }
    begin = d + 1;
  }
  std::size_t end = text.find_first_of(delimiters, begin);
  if (end == std::string_view::npos) end = text.size();
  if (start) *start = begin;
  return text.substr(begin, end - begin);
}

// Splits only where no quote or parenthesis is open, and keeps both in the parts: "a,f(b,c),'d,e'"
// gives three parts. An unclosed quote or parenthesis takes in the rest of the text, and an empty
// text gives one empty part.
std::vector<std::string> SplitOutsideQuotes(std::string_view text, char delimiter) {
  std::vector<std::string> parts(1);
  char quote = 0;
  int depth = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (c == delimiter && depth == 0) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

namespace {

// Unicode values of the bytes 0x80 to 0x9F in Windows-1252; 0 where the byte is unused.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t ByteToUnicode(unsigned char b, CodePage cp) {
  // An unused byte falls through and maps to the code point of the same value, which UnicodeToByte
  // turns back into the same byte.
  if (cp == CodePage::Windows1252 && b >= 0x80 && b <= 0x9F && kWindows1252High[b - 0x80])
    return kWindows1252High[b - 0x80];
  return b;
}

int UnicodeToByte(char32_t u, CodePage cp) {
  if (cp == CodePage::Windows1252) {
    // 0x20AC is found at index 0 and gives 0x80. The test for u != 0 keeps the zero character from
    // matching the unused entries.
    for (int i = 0; i < 32; ++i)
      if (kWindows1252High[i] == u && u != 0) return 0x80 + i;
    // The bytes 0x80 to 0x9F stand for other characters, except the unused ones.
    if (u >= 0x80 && u <= 0x9F) return kWindows1252High[u - 0x80] ? -1 : static_cast<int>(u);
  }
  return u <= 0xFF ? static_cast<int>(u) : -1;
}

// Writes at most three bytes, enough for values up to 0xFFFF; the largest that ByteToUnicode
// yields is 0x2122.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns -1 for a broken sequence.
long NextUtf8(std::string_view text, std::size_t& i) {
  auto b = static_cast<unsigned char>(text[i++]);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return -1;
  // The shift leaves the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for one, two and
  // three continuation bytes.
  long u = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so decoding resumes with it: C3 41 gives
    // one -1 and then 'A'.
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return -1;
    u = (u << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return u;
}

}  // namespace

std::string CodePageToUtf8(std::string_view text, CodePage cp) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, ByteToUnicode(static_cast<unsigned char>(c), cp));
  return out;
}

// A character the code page lacks and a broken sequence each become one `replacement`.
std::string Utf8ToCodePage(std::string_view text, CodePage cp, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    long u = NextUtf8(text, i);
    int b = u < 0 ? -1 : UnicodeToByte(static_cast<char32_t>(u), cp);
    out += b < 0 ? replacement : static_cast<char>(b);
  }
  return out;
}

// Rebuilds the list item by item, because the index holds positions in its own list and a copied
// index would point into the other object's.
CUniqueStringList& CUniqueStringList::operator=(const CUniqueStringList& other) {
  if (this != &other) {
    RemoveAll();
    Append(other);
  }
  return *this;
}

// The caller must have checked that the text is absent; a duplicate would enter the list while the
// index kept the earlier position.
CUniqueStringList::Position CUniqueStringList::Insert(Position before, const std::string& text) {
  auto pos = m_list.insert(before, text);
  m_index.emplace(text, pos);
  return pos;
}

// A text already held stays where it is, and its present position is returned.
CUniqueStringList::Position CUniqueStringList::AddHead(const std::string& text) {
  Position found = Find(text);
  return found != End() ? found : Insert(m_list.begin(), text);
}

CUniqueStringList::Position CUniqueStringList::AddTail(const std::string& text) {
  Position found = Find(text);
  return found != End() ? found : Insert(m_list.end(), text);
}

// Unlike AddHead and AddTail, a text already held gives End() here, so the caller can tell that
// nothing was inserted.
CUniqueStringList::Position CUniqueStringList::InsertBefore(Position pos, const std::string& text) {
  return Find(text) != End() ? End() : Insert(pos, text);
}

CUniqueStringList::Position CUniqueStringList::InsertAfter(Position pos, const std::string& text) {
  if (Find(text) != End()) return End();
  // End() has no successor to step to, so it is used as it is and the text goes to the tail.
  return Insert(pos == End() ? pos : std::next(pos), text);
}

CUniqueStringList::Position CUniqueStringList::Find(const std::string& text) const {
  auto it = m_index.find(text);
  return it == m_index.end() ? End() : it->second;
}

// Scans the list in order, including the item at `from` itself; End() as `from` means the whole
// list. A text that lies only before `from` is not found.
CUniqueStringList::Position CUniqueStringList::FindFrom(const std::string& text, Position from) const {
  for (Position p = from == End() ? m_list.begin() : from; p != End(); ++p)
    if (*p == text) return p;
  return End();
}

void CUniqueStringList::RemoveAt(Position pos) {
  if (pos == End()) return;
  // The index entry goes first, since its key is read from the list item that the next line
  // destroys.
  m_index.erase(*pos);
  m_list.erase(pos);
}

void CUniqueStringList::RemoveHead() {
  if (!m_list.empty()) RemoveAt(m_list.begin());
}

void CUniqueStringList::RemoveTail() {
  if (!m_list.empty()) RemoveAt(std::prev(m_list.end()));
}

// Renames an item in place. Keeping its own text counts as success, but a text held at another
// position is refused so that texts stay unique.
bool CUniqueStringList::SetAt(Position pos, const std::string& text) {
  if (pos == End()) return false;
  if (*pos == text) return true;
  if (Find(text) != End()) return false;
  auto it = m_list.erase(pos, pos);  // the same place, writable; positions stay valid
  // The old index entry must go before the assignment, while the item still holds the text it is
  // filed under.
  m_index.erase(*it);
  *it = text;
  m_index.emplace(text, it);
  return true;
}

void CUniqueStringList::Append(const CUniqueStringList& other) {
  for (const auto& t : other.m_list) AddTail(t);
}

void CUniqueStringList::RemoveAll() {
  m_list.clear();
  m_index.clear();
}

}  // namespace tarn
