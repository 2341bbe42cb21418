/*
 * Searches a byte block as the character pane shows it, in steps. The constructor turns each byte
 * into one shown character, so a position in the text is also the offset in the file, and Step
 * resumes at m_next until it returns true.
 */
#include "views/hex_search.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/hex_dump.h"

namespace tarn {

namespace {

class CHexSearchRun : public ISearchRun {
 public:
  // At least one byte per line, because Step divides by m_perLine.
  CHexSearchRun(std::string_view bytes, const CTextMatcher& matcher, int perLine)
      : m_matcher(matcher), m_perLine(static_cast<std::size_t>(std::max(1, perLine))) {
    std::string shown(bytes);
    for (char& c : shown) c = HexShownChar(static_cast<unsigned char>(c));
    m_shown = shown;
    m_prepared = m_matcher.PrepareText(shown);
  }

  bool Step(std::vector<SearchResultRow>& hits) override {
    constexpr std::size_t kHitsPerStep = 2000;
    for (std::size_t found = 0; found < kHitsPerStep; ++found) {
      const std::size_t at = m_matcher.FindFrom(m_prepared, m_next);
      if (at == std::string::npos) {
        m_next = m_prepared.size();
        return true;
      }
      // The start of the dump line: offset 37 at 16 per line gives 37 - 5 = 32.
      const std::size_t line = at - at % m_perLine;
      SearchResultRow row;
      row.cells.push_back(std::to_string(at));
      row.cells.push_back(" " + m_shown.substr(line, std::min(m_perLine, m_shown.size() - line)));
      row.data = static_cast<std::intptr_t>(at);
      hits.push_back(std::move(row));
      // Moving on by one finds overlapping occurrences too: "aa" in "aaa" at 0 and 1.
      m_next = at + 1;
    }
    return false;
  }

  int GetProgress() const override {
    return m_prepared.empty() ? 100 : static_cast<int>(std::min<std::size_t>(100, m_next * 100 / m_prepared.size()));
  }

 private:
  CTextMatcher m_matcher;
  std::size_t m_perLine;
  std::string m_shown;
  std::string m_prepared;
  std::size_t m_next = 0;
};

}  // namespace

std::unique_ptr<ISearchRun> StartHexSearch(std::string_view bytes, const CTextMatcher& matcher, int perLine) {
  return std::make_unique<CHexSearchRun>(bytes, matcher, perLine);
}


}  // namespace tarn
