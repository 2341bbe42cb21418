#pragma once
// Small text and list utilities: character and number tests, the packed string pool,
// value pairs, a scoped value restorer, the wiki-like markup converter and the
// clipboard text functions (behind an interface that the window layer implements).

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn {

bool IsAlphaChar(char c);         // ASCII letter
bool IsDigitChar(char c);         // "0" to "9"
bool IsAlphaNumericChar(char c);  // either
// An ASCII letter followed by letters and digits only.
bool IsIdentifier(std::string_view text);
// An optional "-" or "+" and one or more digits, nothing else.
bool IsIntegerString(std::string_view text);
// An integer part, an optional "." and fraction, an optional exponent introduced by one
// of "eEfFgG".
bool IsNumberString(std::string_view text);
// Characters of UTF-8 text: bytes less one per two-byte lead and two per three-byte lead.
std::size_t Utf8CharCount(std::string_view text);
// Index of the first character of text not in set; -1 when there is none.
int FindFirstCharNotIn(std::string_view text, std::string_view set);
// The value of a hexadecimal digit, either case; -1 for any other character.
int HexDigitValue(char c);
// The text with each "%" and the two hexadecimal digits behind it made the byte they give; a
// "%" without them stays as it is.
std::string PercentDecoded(std::string_view text);

// Replaces the first `open` and the first `close` behind it by the new texts, keeping
// what lies between. False, text unchanged, when either is missing.
bool ReplaceBetween(std::string& text, std::string_view open, std::string_view newOpen,
                    std::string_view close, std::string_view newClose);
// Converts the small wiki-like markup (lists, tables, bold, italics, links, indents)
// into HTML, in place.
void WikiToHtml(std::string& text);
// Removes the markup, turning table cells into tab-separated text, in place.
void WikiToPlainText(std::string& text);

// The n-th token (from 0) of text, tokens separated by any character of delimiters
// (two delimiters in a row enclose an empty token). *start receives the token's offset,
// or npos when there is no n-th token (the result is then empty).
std::string_view GetToken(std::string_view text, std::size_t n, std::string_view delimiters,
                          std::size_t* start = nullptr);
// Splits text at delimiter, but not inside double or single quotes or parentheses.
std::vector<std::string> SplitOutsideQuotes(std::string_view text, char delimiter);

// Single-byte code pages of EDI text and their conversion to and from UTF-8.
enum class CodePage { Latin1 = 28591, Windows1252 = 1252 };
std::string CodePageToUtf8(std::string_view text, CodePage cp);
// Characters the code page cannot hold become `replacement`; broken UTF-8 bytes too.
std::string Utf8ToCodePage(std::string_view text, CodePage cp, char replacement = '?');

// A list of texts in which every text occurs at most once, with an index from text to
// its place in the list.
class CUniqueStringList {
 public:
  using Position = std::list<std::string>::const_iterator;

  CUniqueStringList() = default;
  CUniqueStringList(const CUniqueStringList& other) { Append(other); }
  CUniqueStringList& operator=(const CUniqueStringList& other);

  Position End() const { return m_list.end(); }  // "no position"
  // Adds at the head or tail; a text already present stays where it is and its
  // position is returned.
  Position AddHead(const std::string& text);
  Position AddTail(const std::string& text);
  // End() when the text is already present.
  Position InsertBefore(Position pos, const std::string& text);
  Position InsertAfter(Position pos, const std::string& text);
  Position Find(const std::string& text) const;
  // Walks the list from `from` (the head when End()).
  Position FindFrom(const std::string& text, Position from) const;
  void RemoveHead();
  void RemoveTail();
  void RemoveAt(Position pos);
  // Replaces the text at pos; false when the new text is present elsewhere.
  bool SetAt(Position pos, const std::string& text);
  void Append(const CUniqueStringList& other);
  void RemoveAll();
  std::size_t Count() const { return m_list.size(); }
  bool IsEmpty() const { return m_list.empty(); }
  const std::list<std::string>& Texts() const { return m_list; }

 private:
  Position Insert(Position before, const std::string& text);

  std::list<std::string> m_list;
  std::unordered_map<std::string, Position> m_index;
};

// A packed pool of up to 10000 zero-terminated texts in one growing buffer. Pointers
// handed out stay valid until the next Add that grows the buffer.
class COurStringList {
 public:
  static constexpr std::size_t kMaxTexts = 10000;
  static constexpr std::size_t kInitialBytes = 10000;

  // The stored copy, or null when the pool is full.
  const char* Add(std::string_view text);
  void Clear();  // forgets every text, keeps the buffer
  std::size_t Count() const { return m_count; }
  std::size_t SizeInUse() const { return m_end; }
  std::size_t Capacity() const { return m_buffer.size(); }
  bool Contains(const char* p) const;
  // The first text, null for an empty pool.
  const char* First() const;
  // The text at cursor; the cursor moves to the next text (null after the last). A
  // cursor outside the pool gives null and becomes null.
  const char* Next(const char*& cursor) const;
  // The text at cursor; the cursor moves to the text before it (null before the first).
  const char* Prev(const char*& cursor) const;
  // The n-th text from 0, null when there is none.
  const char* GetAt(std::size_t n) const;

 private:
  std::vector<char> m_buffer;
  std::size_t m_end = 0;  // next free byte
  std::size_t m_count = 0;
};

struct CStringPair {
  std::string first;
  std::string second;
};

struct CStringIntPair {
  CStringIntPair() = default;
  explicit CStringIntPair(std::string t, std::int32_t n = 0) : text(std::move(t)), number(n) {}
  std::string text;
  std::int32_t number = 0;
};

struct CIntStringPair {
  std::int32_t number = 0;
  std::string text;
};

// Sets a variable and puts its old value back when the restorer goes out of scope.
template <typename T>
class CValueRestorer {
 public:
  CValueRestorer(T& var, T value) : m_var(var), m_old(var) { m_var = value; }
  ~CValueRestorer() { m_var = m_old; }
  CValueRestorer(const CValueRestorer&) = delete;
  CValueRestorer& operator=(const CValueRestorer&) = delete;

 private:
  T& m_var;
  T m_old;
};

// The system clipboard as the window layer offers it.
class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual void Empty() = 0;
  virtual bool SetText(std::string_view text) = 0;  // false when no memory
  virtual bool HasText() = 0;
  virtual std::string GetText() = 0;
};

// The clipboard that the functions below use when none is given; null until the
// window layer installs one.
void SetClipboard(IClipboard* clipboard);
IClipboard* GetClipboard();

// Empties the clipboard and puts text on it (an empty text leaves it empty). False when
// the clipboard cannot be opened or the text cannot be stored.
bool CopyTextToClipboard(std::string_view text, IClipboard* clipboard = GetClipboard());
// The clipboard's text; false when it cannot be opened or holds no text.
bool PasteTextFromClipboard(std::string& out, IClipboard* clipboard = GetClipboard());

}  // namespace tarn
