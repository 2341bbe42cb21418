#pragma once
// The Find pane's work without a window: matching a text against candidates, the saved
// searches, the result columns' widths and the context path of the tree search.
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct SearchOptions {
  bool matchCase = false;
  bool wholeWord = false;
};

// The search text, prepared once. Without "Match case" text and candidate are compared in
// lower case (of the single-byte code page); only the first occurrence in a candidate is
// tried, and with "Match whole word" it counts only when neither neighbour is a letter, a
// digit or "_".
class CTextMatcher {
 public:
  CTextMatcher() = default;
  CTextMatcher(std::string_view text, SearchOptions options);

  bool Matches(std::string_view candidate) const;
  // Every occurrence, not the first only: the text as the search compares it (lowered without
  // "Match case"), and the next occurrence from `from` on that "Match whole word" allows; npos
  // when none is left.
  std::string PrepareText(std::string_view text) const;
  std::size_t FindFrom(std::string_view prepared, std::size_t from) const;
  std::size_t GetLength() const { return m_needle.size(); }
  bool IsEmpty() const { return m_needle.empty(); }
  const std::string& GetText() const { return m_text; }

 private:
  std::string m_text;
  std::string m_needle;
  SearchOptions m_options;
  mutable std::string m_lowered;
};

// A byte of the code page in lower case; and whether it is a letter, a digit or "_".
char LowerCodePage(char c);
bool IsWordChar(char c);

// The search text with leading and trailing blanks removed.
std::string TrimSearchText(std::string_view text);

// Saved searches: values "1" (most recent) to "10" of "SavedSearches" under the user's
// application key. Saving a text puts it first, moves the earlier ones down (an older copy
// of it is dropped, the tenth falls off) and returns the list as the combo shows it: "1",
// "2", ... up to the first empty value.
constexpr int kSavedSearchCount = 10;
std::vector<std::string> SaveSearchText(const std::string& text);
std::vector<std::string> LoadSavedSearches();

// Location kinds of the Find pane's targets.
enum SearchLocation : int {
  kSearchNone = 0,
  kSearchTree = 1,
  kSearchContentView = 2,
  kSearchTransactions = 3,
  kSearchFindPane = 130,
  kSearchDiagnosticsPane = 132,
  kSearchErrorsPane = 133,
};

// The widths of the result list's columns for a target kind and the list's client width.
std::vector<int> ResultColumnWidths(int targetKind, int columns, int width);

// The part of a tree item's text that the tree search adds to its context path: the text
// before the first "[" with blanks trimmed ("Solutions" for "Solutions -").
std::string TreeContextPart(std::string_view itemText);

// One Copy line of a result row: column 0, ": ", column 1, " ; ", column 2 and, when column 3
// is not empty, " (" column 3 ")".
std::string ResultCopyLine(const std::vector<std::string>& cells);

}  // namespace tarn
