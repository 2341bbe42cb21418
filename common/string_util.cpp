#include "common/string_util.h"

#include <algorithm>
#include <cstring>

namespace tarn {

bool IsAlphaChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsAlphaNumericChar(char c) { return IsAlphaChar(c) || IsDigitChar(c); }

bool IsIdentifier(std::string_view text) {
  if (text.empty() || !IsAlphaChar(text[0])) return false;
  return std::all_of(text.begin(), text.end(), IsAlphaNumericChar);
}

bool IsIntegerString(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigitChar);
}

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

std::size_t Utf8CharCount(std::string_view text) {
  std::size_t n = text.size();
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if ((b & 0xE0) == 0xC0) n -= 1;
    else if ((b & 0xF0) == 0xE0) n -= 2;
  }
  return n;
}

int FindFirstCharNotIn(std::string_view text, std::string_view set) {
  std::size_t i = text.find_first_not_of(set);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

bool ReplaceBetween(std::string& text, std::string_view open, std::string_view newOpen,
                    std::string_view close, std::string_view newClose) {
  std::size_t p = text.find(open);
  if (p == std::string::npos) return false;
  std::size_t q = text.find(close, p + open.size());
  if (q == std::string::npos) return false;
  text.replace(q, close.size(), newClose);
  text.replace(p, open.size(), newOpen);
  return true;
}

namespace {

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
    while (ReplaceBetween(text, s->open, s->newOpen, s->close, s->newClose)) {
    }
  }
}

}  // namespace

void WikiToHtml(std::string& text) {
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
    if (text[lineStart] == '|') std::replace(text.begin() + lineStart, text.begin() + lineEnd, '|', '\t');
    lineStart = lineEnd + 1;
  }
  for (const char* mark : {"'''", "''", "[[", "]]"}) ReplaceAll(text, mark, "");
  Trim(text);
}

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

void COurStringList::Clear() {
  m_end = 0;
  m_count = 0;
}

bool COurStringList::Contains(const char* p) const {
  return p && m_end > 0 && p >= m_buffer.data() && p < m_buffer.data() + m_end;
}

const char* COurStringList::First() const { return m_count ? m_buffer.data() : nullptr; }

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
  const char* p = text - 1;  // the zero byte that ends the text before
  while (p > m_buffer.data() && p[-1] != '\0') --p;
  cursor = p;
  return text;
}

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

void SetClipboard(IClipboard* clipboard) { g_clipboard = clipboard; }
IClipboard* GetClipboard() { return g_clipboard; }

bool CopyTextToClipboard(std::string_view text, IClipboard* clipboard) {
  if (!clipboard || !clipboard->Open()) return false;
  clipboard->Empty();
  bool ok = text.empty() || clipboard->SetText(text);
  clipboard->Close();
  return ok;
}

bool PasteTextFromClipboard(std::string& out, IClipboard* clipboard) {
  if (!clipboard || !clipboard->Open()) return false;
  bool has = clipboard->HasText();
  if (has) out = clipboard->GetText();
  clipboard->Close();
  return has;
}

}  // namespace tarn
