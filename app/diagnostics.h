#pragma once
// The Diagnostics pane without a window: time-stamped messages with a severity, filtered by a
// chosen level, and a store of recorded messages per document from which the list is refilled
// when that document becomes current ("Auto refresh").
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class CVeltraDoc;

// The pane's limits: rows in the list, lines in a document's store, messages shown before
// the "Too much logging" box.
inline constexpr std::size_t kDiagnosticMaxRows = 10000;
inline constexpr std::size_t kDiagnosticMaxStored = 10000;
inline constexpr std::size_t kDiagnosticRefreshLimit = 9999;
inline constexpr long kDiagnosticShownLimit = 100000;

// A severity with bit 0x100 set counts as 7 (debug); a negative one stays ("Unknown").
int NormalizeSeverity(int severity);
// "Emergency" ... "Debug"; "Unknown" for any other value.
const char* SeverityName(int severity);
// The image: 0 error, 1 warning, 2 information, 3 debug (0 for unknown values).
int SeverityImage(int severity);
// The text as a row shows it: each tab, CR LF, CR and LF becomes one blank.
std::string DiagnosticDisplayText(std::string_view text);

// The items of the severity filter box, top to bottom.
struct DiagnosticFilterItem {
  const char* text;
  int image;
  int level;
};
const std::vector<DiagnosticFilterItem>& GetDiagnosticFilterItems();
// The item shown for a level; the top item when no item has it.
std::size_t FilterItemOfLevel(int level);

// The stored settings of the pane: "DebugWindow" "ErrorLevel" (7 unless set) and "Settings"
// "DiagnosticDynUpdate" ("true" unless set; on when it begins with "t").
int ReadDiagnosticLevel();
void WriteDiagnosticLevel(int level);
bool ReadDiagnosticAutoRefresh();
void WriteDiagnosticAutoRefresh(bool on);

struct DiagnosticRow {
  std::string time;
  std::string severity;  // the name
  int image = 0;
  std::string details;   // the display text
  long value = 0;        // the caller's value
};

class CDiagnosticLog {
 public:
  // Formats the current local time: with the date when `wide`, else the time only.
  using Clock = std::function<std::string(bool wide)>;
  // Shown once when the shown counter reaches its limit (unless quiet); gets the message.
  using Warning = std::function<void(const std::string& message)>;

  CDiagnosticLog();

  void SetClock(Clock clock) { m_clock = std::move(clock); }
  void SetWarning(Warning warning) { m_warning = std::move(warning); }
  // Whether rows get the date as well as the time (the list is 800 pixels wide or more).
  void SetWide(bool wide) { m_wide = wide; }

  // Records the message in the current document's store and shows it when its severity is at
  // most the filter level, or when forced.
  void AddEntry(std::string_view text, int severity, long value, bool force, bool record);
  // Makes the document current and, with Auto refresh on, refills the rows from its store.
  // Null refills for the current document. The current document again: nothing happens.
  void SetDocument(const CVeltraDoc* document);
  // Deletes every row, empties the current store when `clearStore`, resets the shown counter
  // and reads the filter level again from the settings.
  void Clear(bool clearStore);
  // Forgets a document's store; false when it had none.
  bool RemoveDocument(const CVeltraDoc* document);
  // Deletes the rows at the given positions (the stores keep their lines).
  void DeleteRows(std::vector<std::size_t> positions);
  // The rows at the given positions as Copy puts them on the clipboard: one line each, time,
  // severity and details separated by tabs, the lines joined by line breaks (none after the
  // last).
  std::string CopyText(const std::vector<std::size_t>& positions) const;

  // The filter box: the new level is stored and the list refilled.
  void ChooseFilterLevel(int level);
  int GetFilterLevel() const { return m_filterLevel; }
  void SetFilterLevel(int level) { m_filterLevel = level; }
  // The Auto refresh box: stored; switched on, the list is refilled.
  void ChooseAutoRefresh(bool on);
  bool GetAutoRefresh() const { return m_autoRefresh; }
  void SetAutoRefresh(bool on) { m_autoRefresh = on; }

  const std::deque<DiagnosticRow>& GetRows() const { return m_rows; }
  long GetShownCount() const { return m_shown; }
  const CVeltraDoc* GetDocument() const { return m_document; }
  // The store of a document; null when it has none.
  const std::vector<std::string>* GetStore(const CVeltraDoc* document) const;

 private:
  std::deque<DiagnosticRow> m_rows;
  std::map<const CVeltraDoc*, std::vector<std::string>> m_stores;
  const CVeltraDoc* m_document = nullptr;
  std::vector<std::string>* m_store = nullptr;
  long m_shown = 0;
  int m_filterLevel = 0;
  bool m_autoRefresh = true;
  bool m_wide = false;
  Clock m_clock;
  Warning m_warning;
};

}  // namespace tarn
