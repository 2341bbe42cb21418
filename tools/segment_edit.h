#pragma once
// The segment editor's work without a window: one row per component of every element position
// of the segment's definition, each with its value slots (the component itself, or its
// sub-components) and what their controls show; the rules that write the values back on OK,
// the restore on Cancel, the repeats of a dictionary that allows repetition, the numeric
// filter, and quick entry (one line of EDI text preloaded from the slots and parsed into them).
// The dialog (tools/ui/segment_edit_dialog) shows this model and hands every change to it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CEDISeg;
struct CEDIDelimiters;

namespace tarn {

enum class EditValueKind { Text, Numeric, Code };

// One value control.
struct SegmentEditSlot {
  int subComponent = -1;  // -1: the slot stands for the component itself
  std::string name;       // "Data:", or the sub-component's title and ":"
  EditValueKind kind = EditValueKind::Text;
  int maxLength = 0;                 // the value's maximum length; 0: none
  int type = 0;                      // the value's data-type letter
  bool disabled = false;             // "Deprecated:"
  bool repeatable = false;           // the element repeats (repetition mode only)
  std::string standard;              // the "Standard:" description
  std::vector<std::string> entries;  // a code list's entries ("=(None)", "code=description"), sorted
  std::string text;                  // what the control shows (a code list: the chosen entry)
  bool modified = false;             // an edit's modified mark
  int repeatCount = 1;               // entries of the repeat combo
  int repeat = 0;                    // the selected repeat
  // The edit's character limit: the maximum length, for a numeric edit two more (sign and
  // mark); 0 for none and for a code list.
  int CharLimit() const;
};

struct SegmentEditRow {
  int element = 0;
  int component = 0;
  int subComponentCount = 0;
  bool required = false;
  std::string title;  // the component's title, " (Required)" after it when required
  std::vector<SegmentEditSlot> slots;
};

// One tab: an element position that has a definition.
struct SegmentEditTab {
  int element = 0;
  std::string label;        // "BEG02"
  std::string description;  // the element's title
  std::string message;      // the first message of the segment on that element; empty when none
};

// The value a slot's text stands for: a code list entry gives its code (the text before the
// first "="; "=(None)" the empty value); an edit's text is the value whole, "=" and all.
std::string SlotValue(const SegmentEditSlot& slot);

// The numeric edit: a "-" only first, one ".", and at most `maxDigits` digits (0: any number).
// The text is cut at the first character that breaks this.
std::string FilterNumericText(std::string_view text, int maxDigits);
// Whether a typed character passes at a selection start.
bool AcceptNumericChar(std::string_view text, int selectionStart, char c, int maxDigits);

// Quick entry's separator texts: tag, element, component and sub-component; a delimiter of code
// 33 to 126 as itself, any other as "<%2.2x>".
struct QuickEntrySeparators {
  std::string tag = "*";
  std::string element = "*";
  std::string component = "\\";
  std::string subComponent = "&";
};
QuickEntrySeparators QuickEntrySeparatorsOf(const CEDIDelimiters& delimiters, int standard);

enum class PlaceResult { Placed, Truncated, InvalidCode, NoSuchPlace };

struct QuickEntryOutcome {
  bool failed = false;
  std::vector<std::string> errorLines;  // "Element BEG02 was truncated\n"
  // The message box's text; empty when there is nothing to say.
  std::string Message() const;
};

class CSegmentEditModel {
 public:
  static constexpr std::size_t kMaxWrittenChars = 511;
  static constexpr int kMaxRepeats = 99;

  // Builds the rows; false (and no rows) for a segment without a definition.
  bool Build(CEDISeg& segment, int standard);
  CEDISeg* GetSegment() const { return m_segment; }
  int GetStandard() const { return m_standard; }
  // "BEG - Beginning Segment for Purchase Order"
  const std::string& GetCaption() const { return m_caption; }
  bool HasRepetition() const { return m_repetition; }
  bool IsQuickEntryEnabled() const { return m_quickEntry; }

  std::vector<SegmentEditRow>& Rows() { return m_rows; }
  const std::vector<SegmentEditRow>& Rows() const { return m_rows; }
  const std::vector<SegmentEditTab>& Tabs() const { return m_tabs; }
  // The tab of an element position; -1 when it has none.
  int TabOfElement(int element) const;
  // The rows of an element position, in component order.
  std::vector<int> RowsOfElement(int element) const;
  // The component chooser's entry of a row: "PO10301".
  std::string ComponentLabel(int row) const;

  // A change made in a control: an edit's new text (marked modified) or a code list's chosen
  // entry. In repetition mode the value is stored in the segment at once.
  void UserSetText(int row, int slot, const std::string& text);
  // Selects the code list entry of a code ("" selects "=(None)"); false when the list lacks it.
  bool SelectCode(int row, int slot, std::string_view code);

  // Repeats (repetition mode): loads the stored value of a repeat into the slot; adds a repeat
  // (while fewer than 99); deletes the selected one from the segment (while two or more).
  void LoadRepeat(int row, int slot, int repeat);
  bool AddRepeat(int row, int slot);
  bool DeleteRepeat(int row, int slot);

  // Before OK: a value that holds a delimiter of the interchange where the standard cannot
  // release it (X12 and the like) would change the segment's structure when written. The
  // message that names the first such value; empty when every value can be written. (HL7 values
  // are stored with escape sequences, EDIFACT and TRADACOMS ones are released on writing.)
  std::string DelimiterProblem() const;
  // OK: writes the values back (an edit when modified, a code list always; an empty value
  // only inside the segment's stored elements; a value equal to the stored one is left alone).
  void WriteBack();
  // Cancel: in repetition mode the segment's values as they were when the editor opened.
  void Restore();

  // ---- quick entry ----
  // "BEG01: Transaction Set Purpose Code (Required)\r\n" for every element position.
  std::string ElementListText() const;
  // "Segment Entry: BEG - Beginning Segment for Purchase Order"
  std::string QuickEntryCaption() const;
  // The line preloaded from the slots: mode 0 drops separators of empty elements at the end,
  // 1 keeps them, 2 puts "BEG01"-style placeholders for empty mandatory elements, 3 for all.
  std::string PreloadLine(int mode, const QuickEntrySeparators& separators) const;
  // The tag and its separator: the part of the line that cannot be changed.
  std::string Prefix(const QuickEntrySeparators& separators) const;
  // Puts one value into the slot of (element, component, sub-component); the row cursor moves
  // only forward.
  PlaceResult PlaceValue(const std::string& value, int element, int component, int subComponent,
                         std::size_t& rowCursor);
  // Parses an entered line into the slots; slots after the last value are emptied.
  QuickEntryOutcome ParseQuickEntry(const std::string& text, const QuickEntrySeparators& separators);

 private:
  struct Level {
    int component = -1;
    int subComponent = -1;
  };
  Level RepeatLevel(int row, int slot) const;
  std::string StoredRepeat(int row, int slot, int repeat) const;
  void StoreRepeat(int row, int slot);
  // Sets what a control shows; for a code list `text` is a value whose entry is chosen.
  void ShowValue(SegmentEditSlot& slot, const std::string& value);
  std::string StoredValue(const SegmentEditRow& row, const SegmentEditSlot& slot) const;
  // A stored value as the controls show it (HL7 escape sequences decoded), and a shown value as
  // it is stored (HL7 delimiters escaped).
  std::string Shown(std::string_view stored) const;
  std::string ToStored(const std::string& shown) const;
  void BuildRow(int element, int component);
  void ClearSlot(int row, int slot);

  CEDISeg* m_segment = nullptr;
  int m_standard = 0;
  bool m_repetition = false;
  bool m_quickEntry = true;
  std::string m_snapshot;  // the packed values when the editor opened (repetition mode)
  std::string m_caption;
  std::string m_tag;
  std::vector<SegmentEditRow> m_rows;
  std::vector<SegmentEditTab> m_tabs;
};

}  // namespace tarn
