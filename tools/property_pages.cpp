/*
 * Turns delimiter bytes and version texts into what a property sheet shows, passes questions,
 * messages and work through a page's callbacks, and moves five delimiter texts into and out of a
 * grid. A page adds the rows first and reads them back later under the same category and row
 * names.
 */
#include "tools/property_pages.h"

#include <cstdio>

#include "common/quiet.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_standard.h"
#include "tools/property_grid_model.h"
#include "tools/tool_texts.h"

namespace tarn {

std::string FormatDelimiter(char delimiter) {
  // Unsigned, so that a byte above 127 is not negative in the range test. 0x1D becomes "1D", a
  // blank becomes "20" and "*" stays "*".
  const auto byte = static_cast<unsigned char>(delimiter);
  if (byte >= 33 && byte <= 126) return std::string(1, delimiter);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%2.2X", byte);
  return hex;
}

char ParseDelimiter(std::string_view text) { return ParseDelimiterValue(text); }

std::string FormatVersionRelease(int standard, std::string_view version, std::string_view release) {
  std::string out(version);
  if (standard == EDIStandard::EDIFACT && !version.empty()) {
    out += '.';
    out += release;
  }
  return out;
}

bool PropertyPageHost::Ask(const std::string& text, const std::string& caption) const {
  // A quiet process asks nothing, so the answer is No there even when a callback is set.
  return askYesNo && !IsQuiet() && askYesNo(text, caption);
}

void PropertyPageHost::Tell(const std::string& text) const {
  if (tell && !IsQuiet()) tell(text);
}

void PropertyPageHost::Post(std::function<void()> work) const {
  if (post)
    post(std::move(work));
  else
    work();
}

void AddHL7DelimiterRows(CPropertyGridModel& grid, const std::string& category,
                         const HL7DelimiterFields& fields) {
  using namespace tooltext;
  grid.AddTextProperty(category, kRowElement, kDescElement, fields.element);
  grid.AddTextProperty(category, kRowSubElement, kDescSubElement, fields.subElement);
  grid.AddTextProperty(category, kRowSubSubElement, kDescSubSubElement, fields.subSubElement);
  grid.AddTextProperty(category, kRowRepeat, kDescRepeat, fields.repeat);
  grid.AddTextProperty(category, kRowRelease, kDescRelease, fields.release);
}

// The struct is const but its members are references, so the values still reach the page's own
// strings.
void ReadHL7DelimiterRows(const CPropertyGridModel& grid, const std::string& category,
                          const HL7DelimiterFields& fields) {
  using namespace tooltext;
  grid.ReadInto(category, kRowElement, fields.element);
  grid.ReadInto(category, kRowSubElement, fields.subElement);
  grid.ReadInto(category, kRowSubSubElement, fields.subSubElement);
  grid.ReadInto(category, kRowRepeat, fields.repeat);
  grid.ReadInto(category, kRowRelease, fields.release);
}

std::string CodeBeforeBlank(std::string_view text) {
  // Without white space this is npos and the whole text is taken; a leading blank gives an empty
  // code.
  const std::size_t end = text.find_first_of(" \t\r\n");
  return std::string(text.substr(0, end));
}

}  // namespace tarn
