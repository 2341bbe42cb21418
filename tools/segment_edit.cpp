/*
 * Presents one segment as rows of editable slots, one row per component and one slot per
 * sub-component, and writes the changes back. Build must succeed first: it takes the shape, code
 * lists and limits from the dictionary definition and the values from the segment. Typed values go
 * through UserSetText. Where the dictionary supports repetition they reach the segment at once and
 * Restore undoes them from a snapshot; otherwise they wait in the slots for WriteBack. Quick entry
 * turns the same slots into one delimited line and parses such a line back into them.
 */
#include "tools/segment_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dictionary/dct_format.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "document/segment_rows.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_hl7_escapes.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "tools/tool_texts.h"

namespace tarn {

namespace {

// The entry for no value. Its code part, the text before "=", is empty, so SlotValue gives an
// empty string for it and FindEntry finds it when asked for an empty code.
constexpr char kNoneEntry[] = "=(None)";

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// "BEG02", "PO10301", "PO1030102": positions from 1; component and sub-component only when given.
std::string PositionName(const std::string& tag, int element, int component, int subComponent) {
  std::string name = tag + TwoDigits(element);
  // A sub-component also brings in the component number, as the digits would otherwise be read as
  // a component.
  if (component > 0 || subComponent > 0) name += TwoDigits(component);
  if (subComponent > 0) name += TwoDigits(subComponent);
  return name;
}

std::string DateHint(int type, int minLength, int maxLength) {
  if (type != 'D') return {};
  if (minLength == 6 && maxLength == 6) return " (YYMMDD)";
  if (minLength == 6 && maxLength == 8) return " (YYMMDD or CCYYMMDD)";
  if (minLength == 8 && maxLength == 8) return " (CCYYMMDD)";
  return {};
}

std::string SubComponentId(const CEDIDictElem& def, int component, int subComponent) {
  // Component and sub-component share one number: component 2, sub-component 3 (both from 0) is
  // 203. StoredRepeat and the other segment calls take them separately.
  const unsigned char* record = def.GetSubComponentRecord(100 * component + subComponent);
  if (!record) return {};
  const char* id = reinterpret_cast<const char*>(record + dct::kElemId);
  // The identifier may fill its field with no zero byte behind it, so the length is bounded by the
  // field.
  return std::string(id, strnlen(id, dct::kElemIdLen));
}

std::vector<std::string> CodeLines(const CEDIDictElem& def, int component, int subComponent) {
  std::vector<std::string> lines;
  // A negative sub-component asks for the code list of the component itself.
  if (subComponent < 0) {
    def.GetCodeList(component, lines);
    return lines;
  }
  std::string buffer;
  def.EnumerateSubCodes(EDICodeListCollector(buffer), component, subComponent);
  std::size_t from = 0;
  // A line counts once its newline is found; empty lines are passed over.
  for (std::size_t nl; (nl = buffer.find('\n', from)) != std::string::npos; from = nl + 1)
    if (nl > from) lines.push_back(buffer.substr(from, nl - from));
  return lines;
}

// The entry of a code: the one that begins with the code and "="; -1 when none.
int FindEntry(const std::vector<std::string>& entries, std::string_view code) {
  // The "=" belongs to the key, so that code "A" does not find the entry "AB=...".
  const std::string key = std::string(code) + "=";
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].compare(0, key.size(), key) == 0) return static_cast<int>(i);
  return -1;
}

void AddSorted(std::vector<std::string>& entries, std::string entry) {
  // The insertion point is found by binary search, so the list must already be sorted; BuildRow
  // sorts it before any entry is added here.
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), std::move(entry));
}

// The code list gets an entry for a stored code it lacks.
void EnsureEntry(SegmentEditSlot& slot, const std::string& value) {
  // An empty value is shown by the none entry and needs no entry of its own.
  if (value.empty() || FindEntry(slot.entries, value) >= 0) return;
  char buf[600];
  std::snprintf(buf, sizeof buf, tooltext::kUnknownCodeEntry, value.c_str());
  AddSorted(slot.entries, buf);
}

// The message of the segment on an element position (0-based): the first whose position is
// that element or whose text ends with "at position N" (N from 1).
std::string ElementMessage(CEDISeg& segment, int element) {
  if (segment.GetErrorCount() == 0) return {};
  // Comparing the end of the text keeps elements apart: "at position 12" does not end with "at
  // position 2".
  const std::string tail = "at position " + std::to_string(element + 1);
  for (const CEDIParseMessage* m = segment.Messages().GetFirst(); m; m = m->GetNext()) {
    const std::string& text = m->GetText();
    if (m->GetPosition() == element ||
        (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0))
      return text;
  }
  return {};
}

}  // namespace

// The number of characters an input field may take, 0 for no limit. A numeric slot gets two more
// for the minus sign and the decimal point, which do not count as digits: a maximum of 6 allows 8.
int SegmentEditSlot::CharLimit() const {
  if (kind == EditValueKind::Code || maxLength <= 0) return 0;
  return kind == EditValueKind::Numeric ? maxLength + 2 : maxLength;
}

std::string SlotValue(const SegmentEditSlot& slot) {
  if (slot.kind != EditValueKind::Code) return slot.text;
  // Cuts at the first "=", so a description may contain another one. "BY=Buyer" gives "BY"; a code
  // text without "=" is taken whole.
  const std::size_t eq = slot.text.find('=');
  return eq == std::string::npos ? slot.text : slot.text.substr(0, eq);
}

// Keeps the longest usable beginning and drops everything from the first character that does not
// fit. The digit limit grows by one for a minus sign and one for a point already passed: with a
// limit of 3, "-12.345" allows five characters and gives "-12.3". A limit of 0 or less means any
// number of digits.
std::string FilterNumericText(std::string_view text, int maxDigits) {
  bool minus = false, mark = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' && i == 0) {
      minus = true;
    } else if (c == '.' && !mark) {
      mark = true;
    } else if (!std::isdigit(static_cast<unsigned char>(c)) ||
               (maxDigits > 0 &&
                i >= static_cast<std::size_t>(maxDigits + (minus ? 1 : 0) + (mark ? 1 : 0)))) {
      break;
    }
  }
  return std::string(text.substr(0, i));
}

// Decides on one key press before the text changes. Backspace always passes, a point passes once,
// and a minus passes once and only with the caret at the start. The digits are counted over the
// whole text, a selected part included.
bool AcceptNumericChar(std::string_view text, int selectionStart, char c, int maxDigits) {
  if (c == '\b') return true;
  if (std::isdigit(static_cast<unsigned char>(c))) {
    const auto digits = std::count_if(text.begin(), text.end(),
                                      [](char d) { return std::isdigit(static_cast<unsigned char>(d)); });
    return maxDigits <= 0 || digits < maxDigits;
  }
  if (c == '.') return text.find('.') == std::string_view::npos;
  if (c == '-') return text.find('-') == std::string_view::npos && selectionStart == 0;
  return false;
}

QuickEntrySeparators QuickEntrySeparatorsOf(const CEDIDelimiters& d, int standard) {
  QuickEntrySeparators s;
  s.element = SeparatorText(d.element);
  // TRADACOMS can have its own character after the tag; in the other standards, or when that one
  // is not set, the element separator follows the tag.
  s.tag = standard == EDIStandard::TRADACOMS && d.tagSeparator ? SeparatorText(d.tagSeparator) : s.element;
  s.component = SeparatorText(d.component);
  s.subComponent = SeparatorText(d.subComponent);
  return s;
}

std::string QuickEntryOutcome::Message() const {
  // Collected lines come before the failed flag: a parse that truncated a value and then broke off
  // shows the truncation.
  if (!errorLines.empty()) {
    std::string lines;
    for (const std::string& line : errorLines) lines += line;
    char head[200];
    std::snprintf(head, sizeof head, tooltext::kQuickEntryErrors, errorLines.size() == 1 ? "error" : "errors",
                  "");
    return head + lines;
  }
  return failed ? tooltext::kQuickEntryUnparsed : std::string();
}

// ---- building -------------------------------------------------------------------------------------

bool CSegmentEditModel::Build(CEDISeg& segment, int standard) {
  m_rows.clear();
  m_tabs.clear();
  // The segment is kept by pointer and not copied, so it has to outlive every later call on the
  // model.
  m_segment = &segment;
  m_standard = standard;
  m_tag = segment.GetTag();
  CEDIDictSeg* def = DefinitionOf(segment);
  // Without a definition there is nothing to lay out: the model stays without rows and tabs, and
  // the caller gets false.
  if (!def) return false;
  // The segment's own usage gives its elements' code lists (a definition shared by every usage of
  // the tag holds the one installed last); what it held is put back once the rows are built.
  const std::unique_ptr<CEDIDictSeg::Held> held = InstallOwnUsage(segment);
  // Puts the definition back on every way out of Build. It is declared after the held state and so
  // destroyed before it, which keeps the pointer valid in the destructor.
  struct PutBack {
    CEDIDictSeg* def;
    const CEDIDictSeg::Held* held;
    ~PutBack() {
      if (held) def->PutBack(*held);
    }
  } putBack{def, held.get()};
  const CEDIParseObject* parent = segment.GetParent();
  const CEDIDictionary* dict = parent ? parent->GetDictionary() : def->GetDictionary();
  m_repetition = dict && dict->IsRepetitionSupported();
  std::string scratch;
  // Taken before any edit. Only with repetition do edits go straight into the segment, so only
  // then is there something for Restore to undo.
  if (m_repetition) m_snapshot = std::string(segment.GetBuffer(scratch));
  m_caption = m_tag + " - " + std::string(GetBoundTitle(segment)).substr(0, 240);
  for (int e = 0; e < def->GetElementCount(); ++e) {
    CEDIDictElem* elem = def->GetElementDef(e);
    // An element without a definition gets neither tab nor rows, so a tab's index can differ from
    // its element's number; TabOfElement translates.
    if (!elem) continue;
    m_tabs.push_back({e, m_tag + TwoDigits(e + 1), elem->GetTitle(), ElementMessage(segment, e)});
    // An element whose component count is 0 still gets one row.
    for (int c = 0; c < std::max(1, elem->GetComponentCount()); ++c) BuildRow(e, c);
  }
  return true;
}

void CSegmentEditModel::BuildRow(int element, int component) {
  CEDIDictSeg* def = DefinitionOf(*m_segment);
  CEDIDictElem* elem = def->GetElementDef(element);
  SegmentEditRow row;
  row.element = element;
  row.component = component;
  // A negative count is treated as none, and the row then gets a single slot for the component
  // itself.
  row.subComponentCount = std::max(0, elem->GetSubComponentCount(component));
  const bool mandatory = def->GetRequirement(element) == 'M';
  row.required =
      elem->GetComponentCount() > 5 ? mandatory && elem->GetRequirement(component) == 'M' : mandatory;
  const char* title = elem->GetComponentTitle(component);
  row.title = std::string(title ? title : "") + (row.required ? " (Required)" : "");
  // Two conditions: the dictionary supports repetition, and the definition allows this element
  // more than once.
  const bool repeatable = m_repetition && def->GetDeclaredMaxRepeat(element) > 1;
  const int slots = row.subComponentCount == 0 ? 1 : row.subComponentCount;
  for (int k = 0; k < slots; ++k) {
    SegmentEditSlot slot;
    const bool sub = row.subComponentCount > 0;
    // The definition's sub-component calls take this combined number, as in SubComponentId.
    const int f = 100 * component + k;
    if (sub) {
      const char* subTitle = elem->GetSubTitle(f);
      // The first sub-component without a title ends the row. Slots therefore have no gaps, and a
      // slot's index is also its sub-component number.
      if (!subTitle || !*subTitle) break;
      slot.subComponent = k;
      slot.name = std::string(subTitle) + ":";
    } else {
      slot.name = "Data:";
    }
    const int componentType = elem->GetDataType(component);
    slot.type = sub ? elem->GetSubDataType(f) : componentType;
    const int minLength = sub ? elem->GetSubMinLength(f) : elem->GetMinLength(component);
    slot.maxLength = std::max(0, sub ? elem->GetSubMaxLength(f) : elem->GetMaxLength(component));
    // Component 103 of X12 gets no code list even when its type is a coded one, so its value is
    // typed in freely.
    const bool packaging = m_standard == EDIStandard::X12 && elem->GetComponentId(component) == "103";
    // A sub-component also counts as coded when only its component has the identifier type.
    const bool coded = slot.type == 'I' || componentType == 'I';
    std::vector<std::string> codes;
    if (coded && !packaging) codes = CodeLines(*elem, component, sub ? k : -1);
    // A coded type with an empty list falls through and is edited as text.
    if (!codes.empty()) {
      slot.kind = EditValueKind::Code;
      slot.entries = std::move(codes);
      slot.entries.emplace_back(kNoneEntry);
      // The none entry was appended at the end, and AddSorted relies on the order.
      std::sort(slot.entries.begin(), slot.entries.end());
    } else if (slot.type == 'R' || slot.type == 'N' ||
               (sub && (componentType == 'R' || componentType == 'N'))) {
      slot.kind = EditValueKind::Numeric;
    }
    slot.disabled = slot.name == "Deprecated:";
    slot.repeatable = repeatable;
    const std::string hint = DateHint(slot.type, minLength, slot.maxLength);
    // The line that describes the standard: position and identifier for a sub-component,
    // identifier alone for a component, then type, lengths and date hint, as in "373 D 8/8
    // (CCYYMMDD)". A type of 0 or less prints as a blank.
    char buf[300];
    if (sub)
      std::snprintf(buf, sizeof buf, "%s %s %c %d/%d%s",
                    PositionName(m_tag, element + 1, component + 1, k + 1).c_str(),
                    SubComponentId(*elem, component, k).c_str(), slot.type > 0 ? slot.type : ' ', minLength,
                    slot.maxLength, hint.c_str());
    else
      std::snprintf(buf, sizeof buf, "%s %c %d/%d%s", std::string(elem->GetComponentId(component)).c_str(),
                    slot.type > 0 ? slot.type : ' ', minLength, slot.maxLength, hint.c_str());
    slot.standard = buf;
    row.slots.push_back(std::move(slot));
  }
  // The row goes into the list before its values are read, because RepeatLevel and StoredRepeat
  // look it up by index.
  m_rows.push_back(std::move(row));
  const int r = static_cast<int>(m_rows.size()) - 1;
  for (int k = 0; k < static_cast<int>(m_rows[r].slots.size()); ++k) {
    SegmentEditSlot& slot = m_rows[r].slots[k];
    if (slot.repeatable) {
      const Level level = RepeatLevel(r, k);
      const int stored =
          level.component < 0 ? m_segment->GetRepeatCount(element)
          : level.subComponent < 0
              ? m_segment->GetComponentRepeatCount(element, level.component)
              : m_segment->GetSubComponentRepeatCount(element, level.component, level.subComponent);
      // At least one repeat, so an element the segment lacks still offers a place to type; at most
      // kMaxRepeats, the bound AddRepeat keeps as well.
      slot.repeatCount = std::clamp(stored, 1, kMaxRepeats);
      // The codes of all repeats get entries now, not just the first one's. A repeatable slot that
      // is not a code list turns quick entry off for the whole segment.
      if (slot.kind == EditValueKind::Code)
        for (int rep = 0; rep < slot.repeatCount; ++rep) EnsureEntry(slot, StoredRepeat(r, k, rep));
      else
        m_quickEntry = false;
    }
    // A new slot shows the first repeat. Writing the text directly, not through UserSetText, keeps
    // it from counting as modified.
    ShowValue(slot, StoredValue(m_rows[r], slot));
  }
}

int CSegmentEditModel::TabOfElement(int element) const {
  for (std::size_t i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i].element == element) return static_cast<int>(i);
  return -1;
}

std::vector<int> CSegmentEditModel::RowsOfElement(int element) const {
  std::vector<int> rows;
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].element == element) rows.push_back(static_cast<int>(i));
  return rows;
}

std::string CSegmentEditModel::ComponentLabel(int row) const {
  const SegmentEditRow& r = m_rows[static_cast<std::size_t>(row)];
  return m_tag + TwoDigits(r.element + 1) + TwoDigits(r.component + 1);
}

std::string CSegmentEditModel::StoredValue(const SegmentEditRow& row, const SegmentEditSlot& slot) const {
  // Both calls read repeat 0; the later repeats are read through StoredRepeat.
  if (slot.subComponent >= 0)
    return Shown(m_segment->GetSubComponent(row.element, row.component, slot.subComponent, 0));
  return Shown(m_segment->GetComponent(row.element, row.component, 0));
}

std::string CSegmentEditModel::Shown(std::string_view stored) const {
  return DisplayValueOf(*m_segment, stored);
}

std::string CSegmentEditModel::ToStored(const std::string& shown) const {
  // Only HL7 values need encoding before they go into the segment. Shown takes the way back, so
  // comparisons between a slot and the segment are made on shown texts.
  const CEDIDelimiters* hl7 = HL7DelimitersOf(*m_segment);
  return hl7 ? EncodeHL7Value(shown, *hl7) : shown;
}

void CSegmentEditModel::ShowValue(SegmentEditSlot& slot, const std::string& value) {
  if (slot.kind != EditValueKind::Code) {
    slot.text = value;
    return;
  }
  // A code the dictionary does not know is added first, so that it is shown and kept instead of
  // turning into the none entry.
  EnsureEntry(slot, value);
  const int entry = value.empty() ? -1 : FindEntry(slot.entries, value);
  slot.text = entry >= 0 ? slot.entries[static_cast<std::size_t>(entry)] : kNoneEntry;
}

// ---- changes, repeats, write-back -----------------------------------------------------------------

void CSegmentEditModel::UserSetText(int row, int slot, const std::string& text) {
  SegmentEditSlot& s = m_rows[static_cast<std::size_t>(row)].slots[static_cast<std::size_t>(slot)];
  s.text = s.kind == EditValueKind::Numeric ? FilterNumericText(text, s.maxLength) : text;
  // Code slots do not set the mark, because WriteBack compares them with the stored value in any
  // case.
  if (s.kind != EditValueKind::Code) s.modified = true;
  // With repetition each change is stored at once, as the slot has only one text and would lose it
  // on a move to another repeat.
  if (m_repetition) StoreRepeat(row, slot);
}

bool CSegmentEditModel::SelectCode(int row, int slot, std::string_view code) {
  SegmentEditSlot& s = m_rows[static_cast<std::size_t>(row)].slots[static_cast<std::size_t>(slot)];
  const int entry = code.empty() ? FindEntry(s.entries, "") : FindEntry(s.entries, code);
  // An unknown code changes nothing, and PlaceValue reports it as invalid. An empty code selects
  // the none entry.
  if (entry < 0) return false;
  UserSetText(row, slot, s.entries[static_cast<std::size_t>(entry)]);
  return true;
}

// Finds which part of the element is repeated: the whole element, one component or one
// sub-component, a negative number meaning not that deep. The answer depends on what the segment
// holds at the moment as well as on the definition, so it is worked out again for each access and
// must not be kept across a change.
CSegmentEditModel::Level CSegmentEditModel::RepeatLevel(int row, int slot) const {
  const SegmentEditRow& r = m_rows[static_cast<std::size_t>(row)];
  const CEDIDictElem* elem = DefinitionOf(*m_segment)->GetElementDef(r.element);
  Level level;
  if (elem && elem->GetComponentCount() > 1) {
    level.component = r.component;
    // The sub-component level needs two things: the first repeat must hold this component, and the
    // definition must give it at least two sub-components.
    const bool held = m_segment->GetComponentCount(r.element, 0) > r.component;
    if (held && elem->GetSubComponentCount(r.component) >= 2) level.subComponent = slot;
  } else if (m_segment->GetComponentCount(r.element, 0) > 1) {
    // The definition has no components here but the segment's data does, so the edit is kept to
    // the first one and the others survive.
    level.component = 0;
  }
  return level;
}

std::string CSegmentEditModel::StoredRepeat(int row, int slot, int repeat) const {
  const int e = m_rows[static_cast<std::size_t>(row)].element;
  const Level level = RepeatLevel(row, slot);
  if (level.component < 0) return Shown(m_segment->GetElementChecked(e, repeat));
  if (level.subComponent < 0) return Shown(m_segment->GetComponentChecked(e, level.component, repeat));
  return Shown(m_segment->GetSubComponentChecked(e, level.component, level.subComponent, repeat));
}

void CSegmentEditModel::StoreRepeat(int row, int slot) {
  const SegmentEditRow& r = m_rows[static_cast<std::size_t>(row)];
  const SegmentEditSlot& s = r.slots[static_cast<std::size_t>(slot)];
  // For a code slot only the code goes into the segment, without its description.
  const std::string value = ToStored(SlotValue(s));
  const Level level = RepeatLevel(row, slot);
  if (level.component < 0)
    m_segment->SetElementRepeat(r.element, s.repeat, value);
  else if (level.subComponent < 0)
    m_segment->SetComponentRepeat(r.element, level.component, s.repeat, value);
  else
    m_segment->SetSubComponentRepeat(r.element, level.component, level.subComponent, s.repeat, value);
}

void CSegmentEditModel::LoadRepeat(int row, int slot, int repeat) {
  SegmentEditSlot& s = m_rows[static_cast<std::size_t>(row)].slots[static_cast<std::size_t>(slot)];
  // Clamped to the repeats the slot counts, so a caller that adds one must raise the count first.
  s.repeat = std::clamp(repeat, 0, s.repeatCount - 1);
  const std::string value = StoredRepeat(row, slot, s.repeat);
  // A text that already shows the same value is left alone. An empty value is shown again in any
  // case.
  if (value != SlotValue(s) || value.empty()) ShowValue(s, value);
}

bool CSegmentEditModel::AddRepeat(int row, int slot) {
  SegmentEditSlot& s = m_rows[static_cast<std::size_t>(row)].slots[static_cast<std::size_t>(slot)];
  if (s.repeatCount >= kMaxRepeats) return false;
  // Raised before the load, which would otherwise clamp the index: from 2 repeats the count
  // becomes 3 and index 2 is loaded. The segment itself changes only when a value is stored.
  ++s.repeatCount;
  LoadRepeat(row, slot, s.repeatCount - 1);
  return true;
}

bool CSegmentEditModel::DeleteRepeat(int row, int slot) {
  SegmentEditSlot& s = m_rows[static_cast<std::size_t>(row)].slots[static_cast<std::size_t>(slot)];
  // The last repeat cannot be deleted, only emptied.
  if (s.repeatCount < 2) return false;
  const SegmentEditRow& r = m_rows[static_cast<std::size_t>(row)];
  const Level level = RepeatLevel(row, slot);
  if (level.component < 0)
    m_segment->RemoveElementRepeat(r.element, s.repeat);
  else if (level.subComponent < 0)
    m_segment->RemoveComponentRepeat(r.element, level.component, s.repeat);
  else
    m_segment->RemoveSubComponentRepeat(r.element, level.component, level.subComponent, s.repeat);
  --s.repeatCount;
  // Stays at the same index, where the following repeat now stands, or steps back after the last
  // one: deleting index 2 of 3 leaves two and loads index 1.
  LoadRepeat(row, slot, std::min(s.repeat, s.repeatCount - 1));
  return true;
}

// Carries the slots over into the segment in row order. It decides slot by slot and skips whatever
// is already stored or was not changed.
void CSegmentEditModel::WriteBack() {
  for (const SegmentEditRow& row : m_rows) {
    for (const SegmentEditSlot& slot : row.slots) {
      if (m_repetition && slot.repeatable) continue;  // stored repeat by repeat
      if (slot.kind != EditValueKind::Code && !slot.modified) continue;
      std::string value = SlotValue(slot);
      // Cut before the comparison below, which then looks at the text that would really be
      // written.
      if (value.size() > kMaxWrittenChars) value.resize(kMaxWrittenChars);
      // An empty value beyond the segment's last element would only lengthen it: with 3 elements,
      // an empty slot of element index 5 is passed over.
      if (value.empty() && row.element >= m_segment->GetElementCount()) continue;
      if (value == StoredValue(row, slot)) continue;  // unchanged values keep their bytes
      // A slot without sub-components has -1 there and writes to the first one.
      m_segment->SetValue(row.element, row.component, std::max(slot.subComponent, 0), ToStored(value));
    }
  }
}

namespace {

// The delimiters a value cannot hold in an interchange whose standard has no release character
// (none where the standard escapes or releases them).
std::string UnwritableDelimiters(const CEDIDelimiters& d) {
  const bool releases = d.standard == EDIStandard::HL7 ||
                        (d.escapeValues && d.release &&
                         (d.standard == EDIStandard::EDIFACT || d.standard == EDIStandard::TRADACOMS));
  if (releases) return {};
  std::string delimiters;
  for (char c : {d.element, d.component, d.terminator, d.tagSeparator})
    if (c) delimiters += c;
  // In X12 the repetition character is refused only where repeats are switched on; elsewhere it is
  // ordinary data.
  if (d.repetition && (d.standard != EDIStandard::X12 || d.x12Repeats == 1)) delimiters += d.repetition;
  return delimiters;
}

}  // namespace

// Answers the message for the first slot, in row order, whose value holds a delimiter that cannot
// be written, or an empty string when there is none. It changes nothing, so it can be asked before
// WriteBack.
std::string CSegmentEditModel::DelimiterProblem() const {
  const CEDIParseObject* parent = m_segment ? m_segment->GetParent() : nullptr;
  const CEDIDelimiters* d = parent ? parent->GetDelimiters() : nullptr;
  if (!d) return {};
  const std::string delimiters = UnwritableDelimiters(*d);
  if (delimiters.empty()) return {};
  // Names the place as briefly as it can: the first component is given by its element alone,
  // "BEG03", while its second sub-component becomes "BEG030102".
  auto problem = [&](const std::string& value, int element, int component, int subComponent) -> std::string {
    const std::size_t at = value.find_first_of(delimiters);
    if (at == std::string::npos) return {};
    char text[400];
    std::snprintf(text, sizeof text, tooltext::kDelimiterInValue,
                  PositionName(m_tag, element + 1, component > 0 || subComponent > 0 ? component + 1 : 0,
                               subComponent > 0 ? subComponent + 1 : 0)
                      .c_str(),
                  SeparatorText(value[at]).c_str());
    return text;
  };
  for (std::size_t r = 0; r < m_rows.size(); ++r) {
    const SegmentEditRow& row = m_rows[r];
    for (std::size_t k = 0; k < row.slots.size(); ++k) {
      const SegmentEditSlot& slot = row.slots[k];
      // Repeats went into the segment as they were typed: every one of them is looked at.
      const bool stored = m_repetition && slot.repeatable;
      for (int rep = 0; rep < (stored ? slot.repeatCount : 1); ++rep) {
        const std::string value =
            stored ? StoredRepeat(static_cast<int>(r), static_cast<int>(k), rep) : SlotValue(slot);
        std::string found = problem(value, row.element, row.component, std::max(slot.subComponent, 0));
        if (!found.empty()) return found;
      }
    }
  }
  return {};
}

void CSegmentEditModel::Restore() {
  // The whole buffer is put back, so edits to slots that do not repeat are undone too. The slots
  // keep their texts.
  if (m_repetition && m_segment) m_segment->SetBuffer(m_snapshot);
}

// ---- quick entry ----------------------------------------------------------------------------------

std::string CSegmentEditModel::ElementListText() const {
  std::string text;
  CEDIDictSeg* def = m_segment ? DefinitionOf(*m_segment) : nullptr;
  if (!def) return text;
  for (int e = 0; e < def->GetElementCount(); ++e) {
    CEDIDictElem* elem = def->GetElementDef(e);
    // An element without a definition still gets its line, with no title, so the numbers stay in
    // step with the segment.
    text += m_tag + TwoDigits(e + 1) + ": " + (elem ? elem->GetTitle() : "") +
            (def->GetRequirement(e) == 'M' ? " (Required)" : "") + "\r\n";
  }
  return text;
}

std::string CSegmentEditModel::QuickEntryCaption() const {
  CEDIDictSeg* def = m_segment ? DefinitionOf(*m_segment) : nullptr;
  if (!def) return tooltext::kQuickEntryTitle;
  return std::string(tooltext::kQuickEntryTitle) + ": " + m_tag + " - " + GetBoundTitle(*m_segment);
}

std::string CSegmentEditModel::Prefix(const QuickEntrySeparators& separators) const {
  return m_tag + separators.tag;
}

// Builds the line quick entry starts with. Mode 0 writes values only, 1 also keeps the separators
// up to the last element, 2 puts the position name in empty mandatory elements and 3 in all empty
// ones; other numbers count as 0. Separators are held back until something follows them: "00",
// nothing, "123" gives "BEG*00**123", and in mode 0 empty elements at the end leave no separators.
std::string CSegmentEditModel::PreloadLine(int mode, const QuickEntrySeparators& seps) const {
  if (mode < 0 || mode > 3) mode = 0;
  std::string line = Prefix(seps);
  CEDIDictSeg* def = m_segment ? DefinitionOf(*m_segment) : nullptr;
  if (!def) return line;
  std::string owedElements;
  std::size_t cursor = 0;
  for (int e = 0; e < def->GetElementCount(); ++e) {
    if (e > 0) owedElements += seps.element;
    const CEDIDictElem* elem = def->GetElementDef(e);
    std::string text, owed;
    const int components = elem ? std::max(1, elem->GetComponentCount()) : 0;
    for (int c = 0; c < components; ++c) {
      if (c > 0) owed += seps.component;
      // Rows stand in element and component order, so the search resumes after the last one found.
      // A component without a row leaves the cursor where it was.
      std::size_t r = cursor;
      while (r < m_rows.size() && !(m_rows[r].element == e && m_rows[r].component == c)) ++r;
      if (r >= m_rows.size()) continue;
      cursor = r + 1;
      for (std::size_t k = 0; k < m_rows[r].slots.size(); ++k) {
        if (k > 0) owed += seps.subComponent;
        const std::string value = SlotValue(m_rows[r].slots[k]);
        if (value.empty()) continue;
        // The separators owed inside the element are written only in front of a value: "A",
        // nothing, "C" gives "A::C".
        text += owed + value;
        owed.clear();
      }
    }
    if (!text.empty()) {
      line += owedElements + text;
      owedElements.clear();
    } else if (mode == 1) {
      line += owedElements;
      owedElements.clear();
    } else if (mode == 3 || (mode == 2 && def->GetRequirement(e) == 'M')) {
      line += owedElements + m_tag + TwoDigits(e + 1);
      owedElements.clear();
    }
  }
  return line;
}

// Puts one parsed value into its slot. The cursor only moves forward, so values must arrive in row
// order; rows before the wanted place are passed for good.
PlaceResult CSegmentEditModel::PlaceValue(const std::string& value, int element, int component,
                                          int subComponent, std::size_t& rowCursor) {
  std::size_t r = rowCursor;
  for (; r < m_rows.size(); ++r) {
    const SegmentEditRow& row = m_rows[r];
    if (row.element == element && row.component == component) break;
    // The rows are sorted, so one beyond the wanted place proves that the place does not exist.
    if (row.element > element || (row.element == element && row.component > component))
      return PlaceResult::NoSuchPlace;
    rowCursor = r + 1;
  }
  if (r >= m_rows.size()) return PlaceResult::NoSuchPlace;
  SegmentEditRow& row = m_rows[r];
  if (subComponent < 0 || subComponent >= static_cast<int>(row.slots.size())) return PlaceResult::NoSuchPlace;
  SegmentEditSlot& slot = row.slots[static_cast<std::size_t>(subComponent)];
  const int rowIndex = static_cast<int>(r);
  PlaceResult result = PlaceResult::Placed;
  if (slot.kind == EditValueKind::Code) {
    if (!SelectCode(rowIndex, subComponent, value)) result = PlaceResult::InvalidCode;
  } else {
    std::string text = slot.kind == EditValueKind::Numeric ? FilterNumericText(value, slot.maxLength) : value;
    const int limit = slot.CharLimit();
    if (limit > 0 && text.size() > static_cast<std::size_t>(limit))
      text.resize(static_cast<std::size_t>(limit));
    // Characters dropped by the numeric filter count as truncation too: "12a" becomes "12" and is
    // reported.
    if (text.size() < value.size()) result = PlaceResult::Truncated;
    // An equal text is not set again, so an untouched slot stays unmodified and WriteBack leaves
    // it out.
    if (text != slot.text) UserSetText(rowIndex, subComponent, text);
  }
  // Leaves the row only after its last slot; until then the next sub-component has to find the
  // same row.
  if (subComponent + 1 >= static_cast<int>(row.slots.size())) rowCursor = r + 1;
  return result;
}

void CSegmentEditModel::ClearSlot(int row, int slot) {
  const SegmentEditSlot& s = m_rows[static_cast<std::size_t>(row)].slots[static_cast<std::size_t>(slot)];
  const std::string empty = s.kind == EditValueKind::Code ? std::string(kNoneEntry) : std::string();
  // Goes through UserSetText so that the clearing is stored or marked like a typed change.
  if (s.text != empty) UserSetText(row, slot, empty);
}

// Reads the line once from left to right: the tag first, then values, each placed when the
// separator behind it is met. Values go into the slots as they are read, so a parse that fails
// later leaves the earlier ones there. Truncated values and invalid codes are noted and the parse
// goes on; a wrong tag or a place the segment does not have ends it as failed.
QuickEntryOutcome CSegmentEditModel::ParseQuickEntry(const std::string& text,
                                                     const QuickEntrySeparators& seps) {
  QuickEntryOutcome out;
  int element = 0, component = 0, sub = 0;
  std::string value;
  std::size_t cursor = 0;
  bool tagRead = false;
  // Where the last placed value stands: slots after it are emptied at the end.
  std::size_t lastRow = 0, lastSlot = 0;
  bool placedAny = false;
  const auto place = [&]() -> bool {
    if (value.empty()) return true;
    const PlaceResult result = PlaceValue(value, element, component, sub, cursor);
    value.clear();
    const std::string name =
        "Element " +
        PositionName(m_tag, element + 1, component > 0 || sub > 0 ? component + 1 : 0, sub > 0 ? sub + 1 : 0);
    switch (result) {
      case PlaceResult::Placed:
        break;
      case PlaceResult::Truncated:
        out.errorLines.push_back(name + " was truncated\n");
        break;
      case PlaceResult::InvalidCode:
        out.errorLines.push_back(name + " contained an invalid code\n");
        break;
      case PlaceResult::NoSuchPlace:
        out.failed = true;
        return false;
    }
    // The row is looked up again because PlaceValue may already have moved the cursor past it.
    for (std::size_t r = 0; r < m_rows.size(); ++r)
      if (m_rows[r].element == element && m_rows[r].component == component) {
        lastRow = r;
        lastSlot = static_cast<std::size_t>(sub);
        placedAny = true;
      }
    return true;
  };
  const auto at = [&](std::size_t i, const std::string& sep) {
    // An empty separator must not match: the loop would advance by zero characters and never end.
    return !sep.empty() && text.compare(i, sep.size(), sep) == 0;
  };
  for (std::size_t i = 0; i < text.size();) {
    if (!tagRead) {
      // Until the first tag separator the characters are collected as the tag, which has to equal
      // the segment's own exactly, case included.
      if (at(i, seps.tag)) {
        if (value != m_tag) {
          out.failed = true;
          break;
        }
        value.clear();
        tagRead = true;
        i += seps.tag.size();
        continue;
      }
      value += text[i++];
      continue;
    }
    if (at(i, seps.element)) {
      if (!place()) break;
      ++element;
      // A new element starts again at its first component and sub-component.
      component = sub = 0;
      i += seps.element.size();
    } else if (at(i, seps.component)) {
      if (!place()) break;
      ++component;
      sub = 0;
      i += seps.component.size();
    } else if (at(i, seps.subComponent)) {
      if (!place()) break;
      ++sub;
      i += seps.subComponent.size();
    } else {
      value += text[i++];
    }
  }
  // The text ended before a tag separator, so no value was placed and no slot is cleared.
  if (!tagRead) {
    out.failed = true;
    return out;
  }
  // No separator follows the last value, so it is still waiting to be placed.
  if (!out.failed) place();
  if (!out.failed) {
    // Clears what stands after the last placed value: the later slots of its row and all rows
    // below. When the line held the tag alone, every slot is cleared. A failed parse clears
    // nothing.
    for (std::size_t r = placedAny ? lastRow : 0; r < m_rows.size(); ++r)
      for (std::size_t k = 0; k < m_rows[r].slots.size(); ++k)
        if (!placedAny || r > lastRow || k > lastSlot) ClearSlot(static_cast<int>(r), static_cast<int>(k));
  }
  return out;
}

}  // namespace tarn
