/*
 * Compares a search text with candidates byte by byte in a single-byte code page, keeps a short
 * list of recent searches in the settings, and supplies the texts and column widths of a result
 * list. A matcher lowers its own text once when it is made; candidates are lowered on each Matches
 * call, or once through PrepareText when one long text is searched repeatedly with FindFrom.
 */
#include "tools/search.h"

#include <algorithm>

#include "common/settings_table.h"
#include "tools/search_target.h"

namespace tarn {

namespace {

// The saved search of number `n` (1 the newest).
AppKeyValue SavedSearchEntry(int n) { return AppKeyEntry(app_key_setting::kSavedSearch, {}, std::to_string(n)); }

// Letters of the single-byte code page (Latin-1): ASCII letters and 0xC0-0xFF but the
// multiplication and division signs.
bool IsCodePageLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

std::string SavedSearch(int n) {
  return ReadAppKeyText(SavedSearchEntry(n), "");
}

}  // namespace

char LowerCodePage(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Upper and lower case lie 0x20 apart in both ranges, so 0xC4 becomes 0xE4. 0xD7 is the
  // multiplication sign and stays; 0xDF lies outside the range and stays too.
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
    return static_cast<char>(u + 0x20);
  return c;
}

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return IsCodePageLetter(u) || (u >= '0' && u <= '9') || u == '_';
}

std::string TrimSearchText(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

CTextMatcher::CTextMatcher(std::string_view text, SearchOptions options)
    : m_text(text), m_needle(text), m_options(options) {
  // Only the needle is lowered; m_text keeps what the user typed for GetText.
  if (!m_options.matchCase) std::transform(m_needle.begin(), m_needle.end(), m_needle.begin(), LowerCodePage);
}

bool CTextMatcher::Matches(std::string_view candidate) const {
  if (m_needle.empty()) return false;
  if (!m_options.matchCase) {
    // The buffer is a member so that its memory is reused from candidate to candidate. It is
    // written in a const method, so two threads must not call Matches on one matcher at the same
    // time.
    m_lowered.resize(candidate.size());
    std::transform(candidate.begin(), candidate.end(), m_lowered.begin(), LowerCodePage);
    candidate = m_lowered;
  }
  const std::size_t at = candidate.find(m_needle);
  if (at == std::string_view::npos) return false;
  if (!m_options.wholeWord) return true;
  const std::size_t end = at + m_needle.size();
  // A failed neighbour ends the test without trying later occurrences: whole word "cat" in "concat
  // cat" is rejected at 3, while FindFrom goes on and answers 7.
  if (at > 0 && IsWordChar(candidate[at - 1])) return false;
  return !(end < candidate.size() && IsWordChar(candidate[end]));
}

std::string CTextMatcher::PrepareText(std::string_view text) const {
  std::string out(text);
  if (!m_options.matchCase) std::transform(out.begin(), out.end(), out.begin(), LowerCodePage);
  return out;
}

std::size_t CTextMatcher::FindFrom(std::string_view prepared, std::size_t from) const {
  if (m_needle.empty()) return std::string_view::npos;
  // The text must come from PrepareText of this same matcher, or capitals in it would not match a
  // lowered needle. Stepping by one and not by the needle's length also tries overlapping
  // occurrences.
  for (std::size_t at = prepared.find(m_needle, from); at != std::string_view::npos;
       at = prepared.find(m_needle, at + 1)) {
    if (!m_options.wholeWord) return at;
    const std::size_t end = at + m_needle.size();
    if ((at == 0 || !IsWordChar(prepared[at - 1])) && (end >= prepared.size() || !IsWordChar(prepared[end])))
      return at;
  }
  return std::string_view::npos;
}

std::vector<std::string> LoadSavedSearches() {
  std::vector<std::string> list;
  for (int n = 1; n <= kSavedSearchCount; ++n) {
    std::string value = SavedSearch(n);
    if (value.empty()) break;
    list.push_back(std::move(value));
  }
  return list;
}

std::vector<std::string> SaveSearchText(const std::string& text) {
  if (!text.empty() && SavedSearch(1) != text) {
    std::string carry = SavedSearch(1);
    WriteAppKeyText(SavedSearchEntry(1), text);
    // Each value moves down one place until an empty one or the old copy of the text is picked up.
    // With A, B, C stored, saving B writes B, then A, and stops there, so C keeps its place: B, A,
    // C.
    for (int n = 2; n <= kSavedSearchCount && !carry.empty() && carry != text; ++n) {
      std::string next = SavedSearch(n);
      WriteAppKeyText(SavedSearchEntry(n), carry);
      carry = std::move(next);
    }
  }
  return LoadSavedSearches();
}

std::vector<int> ResultColumnWidths(int targetKind, int columns, int w) {
  switch (columns) {
    case 1: return {w};
    case 2:
      // A narrow list gives all its width to the last column and sets the first to 0. At 600 the
      // content view gets 120 and 480.
      if (targetKind == kSearchContentView) return w > 400 ? std::vector<int>{120, w - 120} : std::vector<int>{0, w};
      return w > 400 ? std::vector<int>{w / 2, w / 2} : std::vector<int>{0, w};
    case 3: return {150, 150, w - 300};
    case 4: return w > 500 ? std::vector<int>{250, 150, w - 400, 0} : std::vector<int>{0, 0, w, 0};
    default: return std::vector<int>(static_cast<std::size_t>(std::max(columns, 0)), 100);
  }
}

std::string TreeContextPart(std::string_view itemText) {
  // Without a bracket this is npos and the whole text is taken.
  const std::size_t bracket = itemText.find('[');
  std::string part = TrimSearchText(itemText.substr(0, bracket));
  if (part == "Solutions -") part = "Solutions";
  return part;
}

std::string ResultCopyLine(const std::vector<std::string>& cells) {
  // A row with fewer than four cells reads as if the others were empty.
  const auto cell = [&](std::size_t i) { return i < cells.size() ? cells[i] : std::string(); };
  std::string line = cell(0) + ": " + cell(1) + " ; " + cell(2);
  if (!cell(3).empty()) line += " (" + cell(3) + ")";
  return line;
}

std::vector<std::string> SearchColumnsOf(SearchTargetType type) {
  switch (type) {
    case SearchTargetType::Tree: return {"Context", "Result"};
    case SearchTargetType::List:
    case SearchTargetType::SegmentList: return {"Name", "Data"};
    case SearchTargetType::Transactions: return {"Transaction", "Segment", "Data", "Nr"};
    case SearchTargetType::RichEdit: return {"Line"};
    case SearchTargetType::HexPane: return {"Position", "Line"};
    case SearchTargetType::None: return {};
  }
  return {};
}

}  // namespace tarn
