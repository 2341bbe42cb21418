/*
 * Carries the rows of the settings table between the store and a set of edited values, one page at
 * a time. LoadSheetPage corrects what it reads before a page shows it, and StoreSheetPage writes
 * back just the rows that the set holds. A row's address is its key in the maps here, so lookups
 * need the table's own objects, not copies. Delimiter texts pass through CheckDelimiters before
 * their codes are stored, because StoreSheetPage does not check them again. The colour and theme
 * helpers at the end stand apart from this path.
 */
#include "document/settings_sheet.h"

#include <cctype>
#include <cstdio>
#include <set>

#include "common/app_globals.h"
#include "common/scrambler.h"
#include "document/shell_texts.h"

namespace tarn {

using K = SettingKind;
using P = SettingsPageId;

// Built on the first call and kept until the program ends, so the returned reference and the row
// pointers can be held on to.
const std::vector<const Setting*>& GetSheetSettings() {
  static const std::vector<const Setting*> kSettings = [] {
    std::vector<const Setting*> rows;
    for (const Setting* s : GetSettingsTable())
      if (s->page != P::None) rows.push_back(s);
    return rows;
  }();
  return kSettings;
}

const Setting* FindSheetSetting(std::string_view key) {
  for (const Setting* s : GetSheetSettings())
    if (key == s->key) return s;
  return nullptr;
}

// A row the map lacks reads as 0, just like a stored 0; StoreSheetPage therefore asks the maps
// with count before it writes.
int SheetValues::Number(const Setting& row) const {
  auto it = numbers.find(&row);
  return it == numbers.end() ? 0 : it->second;
}

std::string SheetValues::Text(const Setting& row) const {
  auto it = texts.find(&row);
  return it == texts.end() ? std::string() : it->second;
}

// ---- load and store ---------------------------------------------------------------------------

SheetValues LoadSheetPage(SettingsPageId page) {
  SheetValues v;
  for (const Setting* row : GetSheetSettings()) {
    const Setting& s = *row;
    if (s.page != page) continue;
    switch (s.kind) {
      case K::Flag:
      case K::Number:
      case K::Delimiter:
        v.numbers[row] = ReadNumber(s);
        break;
      case K::Colour:
        v.texts[row] = CheckedColourText(ReadText(s), s.defaultText);
        break;
      case K::Password: {
        const std::string stored = ReadText(s);
        std::string plain = stored;
        // A leading ':' marks the scrambled form. A stored value without it counts as clear text
        // and is shown as it is; one that has it but cannot be unscrambled shows as empty.
        if (!stored.empty() && stored[0] == ':' && !UnscrambledPassword(stored, plain)) plain.clear();
        v.texts[row] = plain;
        break;
      }
      case K::Text:
        v.texts[row] = ReadText(s);
        break;
    }
  }
  // Settled after the loop because the version's default depends on the corrected standard: with
  // standard 2 and no stored version, the page shows D.00A, whatever order the rows have in the
  // table.
  if (page == P::Edi) {
    int standard = v.Number(setting::kDefaultStandard);
    if (standard == 0) standard = 1;
    v.numbers[&setting::kDefaultStandard] = standard;
    v.texts[&setting::kDefaultVersion] = ReadText(setting::kDefaultVersion, DefaultReleaseOf(standard));
  }
  if (page == P::Validation) {
    // The reference changes the map entry in place, and adds it as 0 if the loop loaded none. A
    // stored 7 becomes 2.
    int& level = v.numbers[&setting::kValidationLevel];
    if (level > 2) level = 2;
  }
  return v;
}

bool StoreSheetPage(SettingsPageId page, const SheetValues& values, const SheetStoreOptions& options) {
  bool lineBreaksChanged = false;
  for (const Setting* row : GetSheetSettings()) {
    const Setting& s = *row;
    if (s.page != page) continue;
    if (!values.numbers.count(row) && !values.texts.count(row)) continue;  // not edited here
    if (row == &setting::kTheme && values.Number(s) <= 0) continue;
    if (row == &setting::kUnknownPartnerPrompting && !options.partnerPromptShown) continue;
    // Has to be compared before the switch below writes the row; afterwards the stored flag would
    // equal the new one and no change would be seen.
    if (row == &setting::kTextViewLineBreaks) lineBreaksChanged = ReadFlag(s) != (values.Number(s) != 0);
    switch (s.kind) {
      case K::Flag:
        WriteNumber(s, values.Number(s) != 0 ? 1 : 0);
        break;
      case K::Number:
      case K::Delimiter:
        WriteNumber(s, values.Number(s));
        break;
      case K::Text:
      case K::Colour:
        WriteText(s, values.Text(s));
        break;
      case K::Password: {
        SetPasswordScrambling(true);
        const std::string typed = values.Text(s).substr(0, 255);
        WriteText(s, ScrambledPassword(typed));
        break;
      }
    }
  }
  return lineBreaksChanged;
}

// ---- standards ----------------------------------------------------------------------------------

int StandardOfComboIndex(int index) { return index == 0 ? 1 : index == 1 ? 2 : 5; }

// Other numbers do not survive the way there and back: 3 gives index 2, and StandardOfComboIndex
// turns that into 5.
int ComboIndexOfStandard(int standard) { return standard == 0 || standard == 1 ? 0 : standard == 2 ? 1 : 2; }

std::string DefaultReleaseOf(int standard) {
  switch (standard) {
    case 2: return "D.00A";
    case 5: return "1998";
    default: return "004010";
  }
}

// ---- delimiters -------------------------------------------------------------------------------

const std::vector<DelimiterRow>& GetDelimiterRows() {
  // CheckDelimiters knows the X12 row by its four settings and skips the last, so the repeat
  // separator must stay last there. Another row with four settings would lose its last one from
  // the check too.
  static const std::vector<DelimiterRow> kRows = {
      {"ANSI X12",
       {&setting::kX12Segment, &setting::kX12Element, &setting::kX12SubElement, &setting::kX12Repeat},
       shelltext::kX12Unique},
      {"UN/EDIFACT",
       {&setting::kUnSegment, &setting::kUnElement, &setting::kUnSubElement, &setting::kUnRelease,
        &setting::kUnRepeat, &setting::kUnDecimal},
       shelltext::kUnUnique},
      {"HL7",
       {&setting::kHl7Segment, &setting::kHl7Element, &setting::kHl7SubElement, &setting::kHl7SubSubElement,
        &setting::kHl7Release, &setting::kHl7Repeat},
       shelltext::kHl7Unique},
  };
  return kRows;
}

const std::vector<int>& GetLegalDelimiters() {
  static const std::vector<int> kLegal = {
      7,   9,   10,  11,  12,  13,  28,  29,  30,  31,  1,   2,   3,   4,   5,   6,   17,  18,
      19,  20,  21,  22,  23,  '!', '"', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/', ':',
      ';', '?', '=', '%', '~', '@', '[', ']', '_', '{', '}', '\\', '|', '<', '>', '^'};
  return kLegal;
}

bool IsLegalDelimiter(int code) {
  for (int c : GetLegalDelimiters())
    if (c == code) return true;
  return false;
}

// DelimiterTextValue can read these texts back: 10 gives "0x0a (LF)", whose digits end at the
// space, and so yields 10 again. A code above 255 shows its low byte only.
std::string DelimiterDisplayText(int code) {
  static const char* const kNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",
                                       "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1",
                                       "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB",
                                       "ESC", "FS",  "GS",  "RS",  "US",  "SP"};
  char buf[32];
  if (code >= 0 && code <= 32) std::snprintf(buf, sizeof buf, "0x%2.2x (%s)", code, kNames[code]);
  else if (code == 127) std::snprintf(buf, sizeof buf, "0x%2.2x (DEL)", code);
  else if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
  else std::snprintf(buf, sizeof buf, "0x%2.2x", code & 0xFF);
  return buf;
}

int DelimiterTextValue(std::string_view text) {
  // A lone digit is a character here, not a number: "7" gives 55. The cast keeps characters above
  // 127 from turning negative.
  if (text.size() == 1) return static_cast<unsigned char>(text[0]);
  if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
  long value = 0;
  for (std::size_t i = 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    // Leaving early keeps a long run of digits from overflowing; CheckDelimiters refuses this
    // value as it would the real one.
    if (value > 0xFFFF) return 0x10000;  // far outside 1 to 255
  }
  return static_cast<int>(value);
}

// Range and legality are checked for all standards before uniqueness for any, so a bad HL7 code is
// reported ahead of a duplicate in X12. `values` is replaced only on success; after a failure the
// caller's map is unchanged.
bool CheckDelimiters(const std::map<const Setting*, std::string>& texts,
                     const std::function<bool(const std::string& question)>& useAnyway,
                     std::map<const Setting*, int>& values, DelimiterProblem& problem) {
  std::map<const Setting*, int> read;
  for (const auto& row : GetDelimiterRows()) {
    for (const Setting* key : row.settings) {
      auto it = texts.find(key);
      const int value = DelimiterTextValue(it == texts.end() ? std::string_view() : std::string_view(it->second));
      if (value < 1 || value > 255) {
        problem = {key, "", false};
        return false;
      }
      if (!IsLegalDelimiter(value)) {
        char question[512];
        std::snprintf(question, sizeof question, shelltext::kNotLegalDelimiter, DelimiterDisplayText(value).c_str());
        // Without a callback the value counts as refused. After a yes the loop goes on, so one
        // check can ask several times.
        if (!useAnyway || !useAnyway(question)) {
          problem = {key, question, true};
          return false;
        }
      }
      read[key] = value;
    }
  }
  for (const auto& row : GetDelimiterRows()) {
    // X12's repeat separator is not part of its uniqueness check.
    const std::size_t checked = row.settings.size() == 4 ? 3 : row.settings.size();
    // A new set for each standard lets X12 and HL7 share a character. Within a standard the later
    // setting is reported: with * as both element and sub-element, that is the sub-element.
    std::set<int> seen;
    for (std::size_t i = 0; i < checked; ++i) {
      if (!seen.insert(read[row.settings[i]]).second) {
        problem = {row.settings[i], row.uniqueMessage, false};
        return false;
      }
    }
  }
  values = std::move(read);
  return true;
}

// ---- colours and themes -----------------------------------------------------------------------

std::string ColourText(ColorValue color) { return "#" + FormatColorHex(color); }

// A readable colour is rewritten too, so its spelling becomes uniform. The outcome of parsing
// `fallback` is not looked at, so it must be a readable colour.
std::string CheckedColourText(std::string_view text, const char* fallback) {
  ColorValue color = 0;
  if (!text.empty() && ParseHtmlColor(text, color)) return ColourText(color);
  ParseHtmlColor(fallback, color);
  return ColourText(color);
}

std::string ColourSampleText(std::string_view text, std::string_view background) {
  return std::string(text) + " on " + std::string(background);
}

void AddThemes(CAppGlobals& globals) {
  static const struct {
    int id;
    const char* painter;
    const char* name;
  } kThemes[] = {
      {29754, "CExtPaintManagerStudio2005", "Visual Studio 2005"},
      {29751, "CExtPaintManagerXP", "Windows XP"},
      {29756, "CExtPaintManagerNativeXP", "Windows XP"},
      {29757, "CExtPaintManagerOffice2007_R1", "Office 2007"},
      {29764, "CExtPaintManagerOffice2010_R1", "Office 2010"},
      {29765, "CExtPaintManagerOffice2010_R2_Blue", "Office 2010 Blue"},
      {29766, "CExtPaintManagerOffice2010_R2_Silver", "Office 2010 Silver"},
      {29767, "CExtPaintManagerOffice2010_R2_Black", "Office 2010 Black"},
      {29750, "CExtPaintManager", "Office 2000"},
      {29752, "CExtPaintManagerOffice2003", "Office 2003"},
      {29753, "CExtPaintManagerOffice2003NoThemes", "Office 2003 No Themes"},
      {29755, "CExtPaintManagerStudio2008", "Studio 2008"},
      {29758, "CExtPaintManagerOffice2007_R2_LunaBlue", "Office 2007 R2 LunaBlue"},
      {29759, "CExtPaintManagerOffice2007_R2_Obsidian", "Office 2007 R2 Obsidian"},
      {29760, "CExtPaintManagerOffice2007_R2_Silver", "Office 2007 R2 Silver"},
      {29761, "CExtPaintManagerOffice2007_R3_LunaBlue", "Office 2007 R3 LunaBlue"},
      {29762, "CExtPaintManagerOffice2007_R3_Obsidian", "Office 2007 R3 Obsidian"},
      {29763, "CExtPaintManagerOffice2007_R3_Silver", "Office 2007 R3 Silver"},
      {29768, "CExtPaintManagerStudio2010", "Studio 2010"},
  };
  std::size_t index = 0;
  for (const auto& t : kThemes) {
    const CThemePalette* palette = FindThemePalette(t.painter);
    if (!palette) continue;
    // The slot number grows only when a palette is found, which leaves no gaps: if the second
    // entry has none, the third takes slot 1. A theme is therefore known by its id, not by its
    // slot.
    globals.SetTheme(index++, t.name, t.id, palette);
  }
}

}  // namespace tarn
