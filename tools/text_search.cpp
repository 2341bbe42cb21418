/*
 * Finds the matching lines of a text a slice at a time, so the caller can read the progress
 * between steps. Each Step resumes at the offset the last one left, adds a row per matching line
 * and returns true once the text is used up.
 */
#include "tools/text_search.h"

#include <algorithm>
#include <string_view>

namespace tarn {
namespace {

constexpr std::size_t kSliceBytes = 4 << 20;  // bytes looked at per step

class CLineSearchRun : public ISearchRun {
 public:
  CLineSearchRun(std::string text, const CTextMatcher& matcher, bool withPosition)
      : m_text(std::move(text)), m_matcher(matcher), m_withPosition(withPosition) {}

  bool Step(std::vector<SearchResultRow>& hits) override {
    const std::string_view all(m_text);
    const std::size_t stop = std::min(all.size(), m_next + kSliceBytes);
    // The limit is tested only at the start of a line, so a line that crosses it is still matched
    // whole.
    while (m_next < stop) {
      std::size_t end = all.find('\n', m_next);
      if (end == std::string_view::npos) end = all.size();
      const std::string_view line = all.substr(m_next, end - m_next);
      if (m_matcher.Matches(line)) {
        SearchResultRow row;
        if (m_withPosition) row.cells.push_back(std::to_string(m_next));
        row.cells.emplace_back(line);
        row.data = static_cast<std::intptr_t>(m_next);
        hits.push_back(std::move(row));
      }
      m_next = end + 1;
    }
    return m_next >= all.size();
  }

  int GetProgress() const override {
    // Without a final newline the offset ends one past the size, hence the cap: "ab" ends at 3,
    // which would give 150.
    return m_text.empty() ? 100 : static_cast<int>(std::min<std::size_t>(100, m_next * 100 / m_text.size()));
  }

 private:
  std::string m_text;
  CTextMatcher m_matcher;
  bool m_withPosition;
  std::size_t m_next = 0;
};

}  // namespace

std::unique_ptr<ISearchRun> StartLineSearch(std::string text, const CTextMatcher& matcher, bool withPosition) {
  return std::make_unique<CLineSearchRun>(std::move(text), matcher, withPosition);
}

}  // namespace tarn
