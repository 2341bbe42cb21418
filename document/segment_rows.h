#pragma once
// The rows of the segment list (the Edit view) as a model without a window: one row per
// segment of a transaction, or the property rows of a file, interchange or group. Row texts
// are composed from the engine's model when asked for, so a transaction of any size costs
// one pointer per row; nothing else is copied.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CEDIDelimiters;
class CEDIDictionaryManager;
class CEDIParseObject;
class CEDISeg;
class CEDITxn;

namespace tarn {

// A separator as the list shows it: the character for codes 33 to 126, else "<%2.2x>".
std::string SeparatorText(char c);

// The four separator texts of a row: element, component, sub-component and repetition.
struct RowSeparators {
  std::string element = "*";
  std::string component = ":";
  std::string subComponent = "&";
  std::string repetition = "^";
};
RowSeparators RowSeparatorsOf(const CEDIDelimiters& delimiters);

// One value of a row's Data text. `from` is where its separator begins (the tag's end for
// the first element), `start` where the value's own characters begin; `length` may be 0.
struct ValueSpan {
  int element = 0;  // 1-based
  int component = 0;
  int subComponent = 0;
  int repeat = 0;
  int from = 0;
  int start = 0;
  int length = 0;
};

// The segment's Data text: the tag, then every value with its separator in front. A value
// list is filled when `spans` is given. A text that would pass kMaxRowText characters is cut
// there (the list draws one line; the segment itself is untouched).
constexpr std::size_t kMaxRowText = 9999;
void ComposeSegmentText(const CEDISeg& segment, int standard, const RowSeparators& separators,
                        std::string& out, std::vector<ValueSpan>* spans = nullptr);

// The text the transaction search matches: the tag, then for each element the element
// separator and the components of its first repeat joined by the component separator.
void ComposeSearchText(const CEDISeg& segment, const RowSeparators& separators, std::string& out);

// HL7 header segments, whose first element is the field separator itself.
bool IsHL7HeaderTag(std::string_view tag);

// A segment the list never edits or deletes and offers no macros for: X12 ST and SE, EDIFACT
// UNH and UNT, HL7 MSH.
bool IsControlSegmentTag(int standard, std::string_view tag);

// How a segment row is painted: control segments (X12 ST/SE, EDIFACT UNH/UNT, HL7 MSH and HL7
// Z-segments without a usable definition) in grey, segments with errors yellow on red.
struct RowLook {
  bool control = false;
  int errors = 0;
};
RowLook SegmentRowLook(const CEDISeg& segment, int standard);

// Checks one segment again against its transaction's dictionary: its messages are replaced
// by what the segment checks find now. `checkRepeats` counts element repeats as the open's
// placing does (the window's open does). Nothing happens without a dictionary.
void RecheckSegment(CEDISeg& segment, bool checkRepeats);

// After an edit of a transaction: its findings made again as opening the file makes them. The
// findings about its structure and every segment's are dropped; its segments are bound and
// (with `place`) placed again, and each is checked. Findings only a parse makes (about its
// header) stay.
void RecheckTransaction(CEDIDictionaryManager* dictionaries, CEDITxn& txn, bool place);

// A value found under the mouse (element 0: the tag).
struct ValueLocation {
  int element = -1;  // 1-based; 0 the tag, -1 none
  int component = 0;
  int subComponent = 0;
  int repeat = 0;
  int start = 0;   // offset of the value's characters in the Data text
  int length = 0;  // its length
};

// What the tooltip and the segment editor say about a value.
struct ValueDescription {
  std::string description;
  std::string value;
  std::string codeDescription;
  std::string keyName;
};

class CSegmentRows {
 public:
  enum class Mode { Empty, Segments, Properties };

  // Rows for the segments of a transaction (null: no rows). `rowStyle` 1 shows row numbers
  // in the first column, otherwise the segments' table keys.
  void ShowTransaction(CEDITxn* txn, int rowStyle);
  // Property rows (name, value) of a file, interchange or group.
  void ShowProperties(std::vector<std::pair<std::string, std::string>> rows);
  void Clear();

  Mode GetMode() const { return m_mode; }
  CEDITxn* GetTransaction() const { return m_txn; }
  int GetRowCount() const;
  // Titles and first widths of the two columns; before anything is shown "Pos" and
  // "Comments".
  std::string GetColumnTitle(int column) const;
  int GetColumnWidth(int column) const;
  // The text of a cell (column 0 or 1), composed now; empty outside the rows.
  std::string GetCellText(int row, int column) const;
  // The Data text of a segment row with its value spans.
  void ComposeRow(int row, std::string& out, std::vector<ValueSpan>* spans) const;
  CEDISeg* GetSegment(int row) const;
  int GetStandard() const { return m_standard; }
  RowLook GetRowLook(int row) const;

  // The value at a character index of a row's Data text (the right-half flag set when the
  // point lies on the right half of that character); element -1 when none.
  ValueLocation LocateValue(int row, int charIndex, bool rightHalf) const;
  // Describes a value: element 0 the tag, otherwise element (1-based), component,
  // sub-component and repeat (0-based; component -1 the whole element). False for a row
  // without a segment or definition, and for an element past the segment's last.
  bool DescribeValue(int row, int element, int component, int subComponent, int repeat,
                     ValueDescription& out) const;
  // The tooltip of a located value: the description, or description, line feed, value "="
  // code description; cut to 77 characters and "..." past 80. Empty when not describable.
  // `extra` (the value's macro line) is given the description and adds a line before the cut.
  std::string GetTooltipText(int row, const ValueLocation& location) const;
  std::string GetTooltipText(int row, const ValueLocation& location,
                             const std::function<std::string(const ValueDescription&)>& extra) const;

  // The rows' texts as the Copy commands put them on the clipboard: each given row as
  // "column 0: column 1", or column 1 of every row; joined by line feeds.
  std::string GetRowsText(const std::vector<int>& rows) const;
  std::string GetAllRowsText() const;

  // The rows whose Data text (column 1) matches, in order.
  template <typename Match>
  std::vector<int> FindRows(const Match& match) const {
    std::vector<int> hits;
    for (int row = 0; row < GetRowCount(); ++row)
      if (match(GetCellText(row, 1))) hits.push_back(row);
    return hits;
  }

 private:
  Mode m_mode = Mode::Empty;
  CEDITxn* m_txn = nullptr;
  int rowStyle_ = 0;
  int m_standard = 0;
  RowSeparators m_separators;
  std::vector<CEDISeg*> m_segments;
  std::vector<std::pair<std::string, std::string>> m_properties;
};

// The rows of the loop that holds row `mark` (Select Segment Group): from the nearest row at or
// above it that opens a loop of the transaction's definition enclosing the mark's row, through
// the rows after it that stay inside that loop, before the loop's next occurrence. A loop is told
// by its definition row, so the numbered loops of a guide (2300, 2400) count as well as those
// named by their first segment's tag (N1). Empty when no loop holds the row.
std::vector<int> SegmentGroupRows(const CSegmentRows& rows, int mark);

// The property rows of a file, interchange or group: the envelope key table's rows of its
// kind with its values, completed by AddAcknowledgementRows.
std::vector<std::pair<std::string, std::string>> PropertyRows(const CEDIParseObject& object);

// Completes the property rows of an object (its envelope keys, listed by the caller): a
// TRADACOMS interchange loses "Interchange Test Indicator"; an interchange with TA1 records
// and every file get their acknowledgement rows.
void AddAcknowledgementRows(const CEDIParseObject& object,
                            std::vector<std::pair<std::string, std::string>>& rows);

}  // namespace tarn
