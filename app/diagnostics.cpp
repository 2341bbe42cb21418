/*
 * Keeps the rows of the diagnostics list and, per document, the recorded lines from which the rows
 * can be rebuilt. AddEntry first records a message and then filters it, so a message hidden now
 * can appear after the level changes. SetDocument clears the rows and sends the stored lines
 * through AddEntry again. The filter level lives both in the object and in the settings, and Clear
 * takes it from the settings.
 */
#include "app/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/quiet.h"
#include "common/settings_table.h"
#include "document/shell_texts.h"

namespace tarn {

namespace {

std::string LocalTime(bool wide) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, wide ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &local);
  return text;
}

}  // namespace

// The sign is tested first because a negative number such as -1 has bit 0x100 set too. 0x103
// becomes 7.
int NormalizeSeverity(int severity) { return severity >= 0 && (severity & 0x100) ? 7 : severity; }

const char* SeverityName(int severity) {
  static const char* const kNames[] = {"Emergency", "Alert", "Critical", "Error",
                                       "Warning",   "Notice", "Information", "Debug"};
  return severity >= 0 && severity <= 7 ? kNames[severity] : "Unknown";
}

int SeverityImage(int severity) {
  static const int kImages[] = {0, 0, 0, 0, 1, 2, 2, 3};
  return severity >= 0 && severity <= 7 ? kImages[severity] : 0;
}

std::string DiagnosticDisplayText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The pair is taken as one, so "a\r\nb" gets a single blank, while "a\n\rb" gets two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (c == '\t' || c == '\r' || c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

const std::vector<DiagnosticFilterItem>& GetDiagnosticFilterItems() {
  static const std::vector<DiagnosticFilterItem> kItems = {
      {"Debug", 3, 7}, {"Info", 2, 6}, {"Warning", 1, 4}, {"Error", 0, 3}};
  return kItems;
}

std::size_t FilterItemOfLevel(int level) {
  const auto& items = GetDiagnosticFilterItems();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].level == level) return i;
  // Level 5, for example, has no item and shows as the top one, "Debug".
  return 0;
}

int ReadDiagnosticLevel() { return ReadNumber(setting::kDiagnosticLevel); }
void WriteDiagnosticLevel(int level) { WriteNumber(setting::kDiagnosticLevel, level); }
bool ReadDiagnosticAutoRefresh() {
  const std::string text = ReadText(setting::kDiagnosticAutoRefresh);
  // Only a small 't' counts: "True" or "1" reads as off.
  return !text.empty() && text[0] == 't';
}
void WriteDiagnosticAutoRefresh(bool on) { WriteText(setting::kDiagnosticAutoRefresh, on ? "true" : "false"); }

// The filter level starts at 0 and is not read from the settings here; Clear, SetFilterLevel or
// ChooseFilterLevel sets it.
CDiagnosticLog::CDiagnosticLog() : m_clock(LocalTime) {}

void CDiagnosticLog::AddEntry(std::string_view text, int severity, long value, bool force, bool record) {
  severity = NormalizeSeverity(severity);
  // A line is the severity digit followed by the text: severity 4 and "Disk full" are kept as
  // "4Disk full". The limit below 8 keeps the prefix to one character. Time and value are not
  // stored, so a refilled row has the time of the refill and the value 0.
  if (record && m_document && m_store && severity < 8 && m_store->size() < kDiagnosticMaxStored)
    m_store->push_back(static_cast<char>('0' + severity) + std::string(text));
  // A negative severity passes any level from 0 up.
  if (severity > m_filterLevel && !force) return;
  // The message that meets the limit gets no row. The counter moves past the limit before the
  // callback runs, so messages added from within it do not raise the warning again.
  if (m_shown == kDiagnosticShownLimit) {
    // Shown once until the next clear.
    m_shown = kDiagnosticShownLimit + 1;
    if (!IsQuiet() && m_warning) {
      char message[1024];
      std::snprintf(message, sizeof message, shelltext::kTooMuchLogging, kDiagnosticShownLimit);
      m_warning(message);
    }
    return;
  }
  ++m_shown;
  // The oldest row goes first; m_shown keeps counting, so it can exceed the number of rows.
  if (m_rows.size() >= kDiagnosticMaxRows) m_rows.pop_front();
  DiagnosticRow row;
  row.time = m_clock ? m_clock(m_wide) : std::string();
  row.severity = SeverityName(severity);
  row.image = SeverityImage(severity);
  row.details = DiagnosticDisplayText(text);
  row.value = value;
  m_rows.push_back(std::move(row));
}

void CDiagnosticLog::SetDocument(const CVeltraDoc* document) {
  if (document && document == m_document) return;
  if (document) m_document = document;
  if (!m_document || !m_autoRefresh) return;
  // Creates an empty store for a new document. A std::map does not move its elements, so the
  // pointer survives the adding of other documents.
  m_store = &m_stores[m_document];
  if (m_store->size() >= kDiagnosticRefreshLimit) {
    // Severity -1 brings this notice past the filter, and it is not recorded. The old rows stay in
    // the list.
    AddEntry(shelltext::kTooManyForRefresh, -1, 0, false, false);
    return;
  }
  // Also reloads the level from the settings, so one set only through SetFilterLevel is lost here.
  Clear(false);
  // Each stored line goes through the filter again.
  const std::vector<std::string> lines = *m_store;
  for (const std::string& line : lines)
    if (!line.empty()) AddEntry(std::string_view(line).substr(1), line[0] - '0', 0, false, false);
}

void CDiagnosticLog::Clear(bool clearStore) {
  m_rows.clear();
  if (clearStore && m_store) m_store->clear();
  m_shown = 0;
  m_filterLevel = ReadDiagnosticLevel();
}

bool CDiagnosticLog::RemoveDocument(const CVeltraDoc* document) {
  auto it = m_stores.find(document);
  if (it == m_stores.end()) return false;
  // The pointer would dangle once the store is erased.
  if (m_store == &it->second) m_store = nullptr;
  m_stores.erase(it);
  return true;
}

void CDiagnosticLog::DeleteRows(std::vector<std::size_t> positions) {
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // Deleting from the back keeps the smaller positions valid: {1, 3, 1} removes row 3, then row 1.
  // Without the unique step, a second 1 would take the row that moved up.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it)
    if (*it < m_rows.size()) m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*it));
}

std::string CDiagnosticLog::CopyText(const std::vector<std::size_t>& positions) const {
  std::string text;
  for (const std::size_t at : positions) {
    // Positions past the end are skipped; the others are copied in the order given.
    if (at >= m_rows.size()) continue;
    const DiagnosticRow& row = m_rows[at];
    if (!text.empty()) text += '\n';
    text += row.time + '\t' + row.severity + '\t' + row.details;
  }
  return text;
}

void CDiagnosticLog::ChooseFilterLevel(int level) {
  m_filterLevel = level;
  // Has to be stored before SetDocument, whose Clear reads the level back. With Auto refresh off
  // the rows stay, and the level applies to later messages.
  WriteDiagnosticLevel(level);
  SetDocument(nullptr);
}

void CDiagnosticLog::ChooseAutoRefresh(bool on) {
  m_autoRefresh = on;
  WriteDiagnosticAutoRefresh(on);
  if (on) SetDocument(nullptr);
}

const std::vector<std::string>* CDiagnosticLog::GetStore(const CVeltraDoc* document) const {
  // Uses find because operator[] would create a store just by asking. The pointer holds until
  // RemoveDocument erases that store.
  auto it = m_stores.find(document);
  return it == m_stores.end() ? nullptr : &it->second;
}

}  // namespace tarn
