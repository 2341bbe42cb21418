#pragma once
// What the envelope, group and transaction property pages share: the delimiter texts, the
// version text of a transaction or group, and the window's side of a page (questions, message
// boxes, posted work), which tests answer without a window.
#include <functional>
#include <string>
#include <string_view>

namespace tarn {

class CPropertyGridModel;

// A delimiter byte as the sheets show it: 33 to 126 as that character, any other byte as two
// upper-case hexadecimal digits.
std::string FormatDelimiter(char delimiter);
// Back from the text: one character stands for itself, a longer text is hexadecimal.
char ParseDelimiter(std::string_view text);
// "version.release" for EDIFACT (when the version is not empty), the version alone otherwise.
std::string FormatVersionRelease(int standard, std::string_view version, std::string_view release);

// The window's side of a property page. Without an answer a question is answered No, a
// message is not shown and posted work runs at once.
struct PropertyPageHost {
  std::function<bool(const std::string& text, const std::string& caption)> askYesNo;
  std::function<void(const std::string& text)> tell;
  std::function<void(std::function<void()>)> post;

  bool Ask(const std::string& text, const std::string& caption) const;
  // Shows the message unless the process runs quiet (a batch job).
  void Tell(const std::string& text) const;
  void Post(std::function<void()> work) const;
};

// The five HL7 delimiter rows of a category (element, subelement, sub-subelement, repeat and
// release separators) and the page fields behind them.
struct HL7DelimiterFields {
  std::string& element;
  std::string& subElement;
  std::string& subSubElement;
  std::string& repeat;
  std::string& release;
};
void AddHL7DelimiterRows(CPropertyGridModel& grid, const std::string& category,
                         const HL7DelimiterFields& fields);
// Reads the rows back; a row the category does not have leaves its field alone.
void ReadHL7DelimiterRows(const CPropertyGridModel& grid, const std::string& category,
                          const HL7DelimiterFields& fields);

// Cut at the first white-space character (a qualifier code in front of its description).
std::string CodeBeforeBlank(std::string_view text);

}  // namespace tarn
