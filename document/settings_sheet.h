#pragma once
// What Tools > Settings and the Options dialog edit, without a window: the rows of the settings
// table (common/settings_table.h) that a page shows, loading a page's values with their defaults and checks, writing
// them back, the delimiter texts and checks of the EDI page, the colour sample texts and the
// theme table.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/html_text.h"
#include "common/settings_table.h"

namespace tarn {

class CAppGlobals;

// The rows of the settings table that the sheet edits, page by page in the order the pages
// show them (the table's own rows: a row is known by its address).
const std::vector<const Setting*>& GetSheetSettings();
// The row of a stored key; null for a key the sheet does not edit.
const Setting* FindSheetSetting(std::string_view key);

// The values a page edits, by row: numbers (flags, numbers, delimiters) and texts (texts,
// colours as "#RRGGBB", the password in the clear).
struct SheetValues {
  std::map<const Setting*, int> numbers;
  std::map<const Setting*, std::string> texts;
  int Number(const Setting& row) const;
  std::string Text(const Setting& row) const;
};

// Reads the page's values as the page shows them: each with its default; colours checked;
// "Level" above 2 shows 2; a stored "DefaultStandard" 0 counts as 1; "DefaultVersion" defaults
// by the stored standard; the password unscrambled when stored scrambled.
SheetValues LoadSheetPage(SettingsPageId page);

struct SheetStoreOptions {
  // The partner prompt is stored only when its box is shown (a partner database is connected).
  bool partnerPromptShown = false;
};

// Writes the page's values that `values` holds (a value it lacks is not edited there and stays).
// "Theme" only when above 0, "UnknownPartnerPrompting" only when its box is shown, the password
// scrambled (at most 255 characters of it); the delimiters as given (CheckDelimiters first).
// Answers whether "TextViewLineBreaks" changed.
bool StoreSheetPage(SettingsPageId page, const SheetValues& values, const SheetStoreOptions& options = {});

// ---- standards ------------------------------------------------------------------------------

// The standards of the "Default Standard:" combo: index 0, 1, 2 for 1 (X12), 2 (EDIFACT), 5
// (TRADACOMS). A stored 0 or 1 is index 0, 2 index 1, anything else index 2.
int StandardOfComboIndex(int index);
int ComboIndexOfStandard(int standard);
// The release of new EDI when none is stored: "004010", "D.00A" or "1998" (X12 for others).
std::string DefaultReleaseOf(int standard);

// ---- delimiters -----------------------------------------------------------------------------

// The sixteen delimiter settings, standard by standard (ANSI X12, UN/EDIFACT, HL7).
struct DelimiterRow {
  const char* title;
  std::vector<const Setting*> settings;  // in the order of the uniqueness message
  const char* uniqueMessage;
};
const std::vector<DelimiterRow>& GetDelimiterRows();
// The legal delimiters in the order the combos list them (52 codes).
const std::vector<int>& GetLegalDelimiters();
bool IsLegalDelimiter(int code);
// A visible character as itself; "0x%2.2x (NAME)" up to 32, "0x%2.2x (DEL)" for 127, "0x%2.2x"
// for any other code that is not visible.
std::string DelimiterDisplayText(int code);
// The value a combo's text stands for: one character is its code; "0x" (either case of x) and
// hexadecimal digits up to the first other character; 0 for any other text.
int DelimiterTextValue(std::string_view text);

// A failed delimiter check: the setting of the offending combo, and the message to show (empty
// for a value outside 1 to 255, which fails silently).
struct DelimiterProblem {
  const Setting* setting = nullptr;
  std::string message;
  bool question = false;  // a value outside the legal list: asks whether to use it anyway
};
// Checks the combos' texts (by setting) row by row: a value outside 1 to 255 fails; a value not
// in the legal list asks `useAnyway` (given the question); the rows' values must differ pairwise.
// Fills `values` with the sixteen codes; false with the first problem.
bool CheckDelimiters(const std::map<const Setting*, std::string>& texts,
                     const std::function<bool(const std::string& question)>& useAnyway,
                     std::map<const Setting*, int>& values, DelimiterProblem& problem);

// ---- colours and themes ---------------------------------------------------------------------

// "#RRGGBB" of a colour value.
std::string ColourText(ColorValue color);
// A colour text as stored, or `fallback` when it is empty or unreadable (as "#RRGGBB").
std::string CheckedColourText(std::string_view text, const char* fallback);
// The sample label's text: "#text on #background".
std::string ColourSampleText(std::string_view text, std::string_view background);

// Fills the application's theme table (nineteen themes, the default among them).
void AddThemes(CAppGlobals& globals);

}  // namespace tarn
