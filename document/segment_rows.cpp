/*
 * Presents a transaction's segments, or a list of property pairs, as rows of two columns.
 * ComposeSegmentText writes a segment with visible separators and notes where each value lies;
 * LocateValue uses those spans to turn a character position into element, component, subcomponent
 * and repeat, and DescribeValue looks that place up in the dictionary for the tooltip.
 * CSegmentRows keeps plain pointers to the transaction and its segments, so they must outlive the
 * display or be shown anew. The free functions check segments again after a change and find the
 * rows of a loop.
 */
#include "document/segment_rows.h"

#include <cstdarg>
#include <cstdio>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_seg_checks.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_definition.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "document/envelope_property_keys.h"

namespace tarn {

namespace {

constexpr std::size_t kMaxTooltip = 80;
// 77 bytes and the three dots make up the 80 that kMaxTooltip allows.
constexpr std::size_t kTooltipCut = 77;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // n is the full length even when the buffer was too small, so a text of 511 bytes still fits and
  // one of 512 is formatted a second time at its exact size.
  if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  // The first vsnprintf used up the argument list, so it has to be started again.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// The packed values of a segment without the closing NUL NUL.
std::string_view PackedValues(const CEDISeg& segment, std::string& scratch) {
  // The view may refer to scratch, so the caller keeps scratch alive for as long as it reads the
  // values.
  std::string_view buf = segment.GetBuffer(scratch);
  return buf.size() >= 2 ? buf.substr(0, buf.size() - 2) : std::string_view();
}

// Walks the packed values in order and calls `value(element, repeat, component, sub, text)`
// for each value, elements from 0.
template <typename Visit>
void WalkValues(const CEDISeg& segment, Visit&& value) {
  std::string scratch;
  const std::string_view packed = PackedValues(segment, scratch);
  if (packed.empty()) return;
  // Values are parted by a NUL and a byte that tells which level the next value starts. "A", NUL,
  // kComponent, "B", NUL, kElement, "C" is visited as A at (0,0,0,0), B at (0,0,1,0) and C at
  // (1,0,0,0). Two separators in a row give an empty value, which is visited too.
  int e = 0, r = 0, c = 0, s = 0;
  std::size_t begin = 0;
  for (std::size_t i = 0;; ++i) {
    if (i < packed.size() && packed[i] != '\0') continue;
    // A visitor that returns false ends the walk at once.
    if (!value(e, r, c, s, packed.substr(begin, i - begin))) return;
    // This ends the walk after the last value, and also at a NUL that no level byte follows.
    if (i + 1 >= packed.size()) return;
    switch (packed[i + 1]) {
      // A step at one level sets the levels below it back to 0.
      case EDIPacked::kElement: ++e; r = c = s = 0; break;
      case EDIPacked::kRepeat: ++r; c = s = 0; break;
      case EDIPacked::kComponent: ++c; s = 0; break;
      default: ++s; break;
    }
    // Steps over the level byte so that it is not taken for the start of the next value.
    ++i;
    begin = i + 1;
  }
}

const std::string& SeparatorBefore(const RowSeparators& seps, int r, int c, int s) {
  // The deepest level that is not 0 decides: a second component in a second repeat gets the
  // component separator, since the repeat was already marked at its first value.
  if (s > 0) return seps.subComponent;
  if (c > 0) return seps.component;
  if (r > 0) return seps.repetition;
  return seps.element;
}

bool IsTag(std::string_view tag, std::initializer_list<std::string_view> tags) {
  for (std::string_view t : tags)
    if (tag == t) return true;
  return false;
}

}  // namespace

std::string SeparatorText(char c) {
  const auto code = static_cast<unsigned char>(c);
  // A space is left out of the plain range because it could not be seen as a separator: it shows
  // as "<20>", a line feed as "<0a>".
  if (code >= 33 && code <= 126) return std::string(1, c);
  return Printf("<%2.2x>", code);
}

RowSeparators RowSeparatorsOf(const CEDIDelimiters& d) {
  RowSeparators s;
  s.element = SeparatorText(d.element);
  s.component = SeparatorText(d.component);
  s.subComponent = SeparatorText(d.subComponent);
  s.repetition = SeparatorText(d.repetition);
  return s;
}

bool IsHL7HeaderTag(std::string_view tag) { return IsTag(tag, {"MSH", "BHS", "FHS"}); }

void ComposeSegmentText(const CEDISeg& segment, int standard, const RowSeparators& separators,
                        std::string& out, std::vector<ValueSpan>* spans) {
  out.clear();
  if (spans) spans->clear();
  const std::string_view tag = segment.GetTag();
  out.append(tag);
  const bool header = standard == EDIStandard::HL7 && IsHL7HeaderTag(tag);
  static const std::string kTradacomsTag = "=", kNone;
  WalkValues(segment, [&](int e, int r, int c, int s, std::string_view text) {
    // Elements are stored from 1, as 0 stands for the tag in LocateValue and DescribeValue. The
    // position noted here is that of the separator; start follows once the separator is written.
    ValueSpan span{e + 1, c, s, r, static_cast<int>(out.size()), 0, 0};
    // The first value follows the tag, so it depends on the standard. An HL7 header gets neither
    // separator nor text here: for MSH with the second element "^~\&" the first span is empty at
    // 3, then the separator of the second element goes to 3 and its text starts at 4, giving
    // "MSH|^~\&".
    if (e == 0 && r == 0 && c == 0 && s == 0)
      out += standard == EDIStandard::TRADACOMS ? kTradacomsTag : header ? kNone : separators.element;
    else
      out += SeparatorBefore(separators, r, c, s);
    span.start = static_cast<int>(out.size());
    // The first element of an HL7 header is the field separator itself, shown once already.
    if (!(header && e == 0)) out.append(text);
    const bool full = out.size() > kMaxRowText;
    // The text is cut at the limit and the walk stops, so values further on have no span.
    if (full) out.resize(kMaxRowText);
    span.length = static_cast<int>(out.size()) - span.start;
    // When the separator itself passed the limit, start lies behind the cut text and the length
    // would be negative.
    if (span.length < 0) span.length = 0;
    if (spans) spans->push_back(span);
    return !full;
  });
}

void ComposeSearchText(const CEDISeg& segment, const RowSeparators& separators, std::string& out) {
  out.assign(segment.GetTag());
  WalkValues(segment, [&](int, int r, int c, int s, std::string_view text) {
    // The search text holds the first repeat and the first subcomponent of each component. With
    // "*" and ":" a segment T whose element has the components A and B and a repeat C becomes
    // "T*A:B".
    if (r > 0 || s > 0) return true;
    out += c == 0 ? separators.element : separators.component;
    out.append(text);
    return true;
  });
}

bool IsControlSegmentTag(int standard, std::string_view tag) {
  switch (standard) {
    case EDIStandard::X12:
      return IsTag(tag, {"ST", "SE"});
    case EDIStandard::EDIFACT:
      return IsTag(tag, {"UNH", "UNT"});
    case EDIStandard::HL7:
      return tag == "MSH";
    default:
      return false;
  }
}

RowLook SegmentRowLook(const CEDISeg& segment, int standard) {
  RowLook look;
  const std::string_view tag = segment.GetTag();
  look.control = IsControlSegmentTag(standard, tag);
  look.errors = segment.GetErrorCount();
  // HL7 leaves tags that start with Z to local use. Without a usable first element definition
  // there is nothing to check such a segment against, so its findings are not counted and it is
  // shown like a control segment.
  if (standard == EDIStandard::HL7 && !tag.empty() && tag[0] == 'Z') {
    const CEDIDictSeg* def = DefinitionOf(segment);
    if (!def || def->GetElementCount() == 0 || !def->GetElementDef(0)) {
      look.errors = 0;
      look.control = true;
    }
  }
  return look;
}

void RecheckSegment(CEDISeg& segment, bool checkRepeats) {
  // The dictionary comes from the segment's parent; with no parent or no dictionary the present
  // findings stay.
  const CEDIParseObject* txn = segment.GetParent();
  const CEDIDictionary* dict = txn ? txn->GetDictionary() : nullptr;
  // The walk of a dictionary with context tables placed each segment on its usage; a check
  // of one segment alone would read another usage, so its findings stay as the walk left
  // them.
  if (!dict || dict->HasExtendedTables()) return;
  // Old findings are cleared before the new check, so that a segment checked twice does not carry
  // results of its former content.
  segment.ClearMessages();
  ValidateSegment(segment, nullptr, checkRepeats);
}

void RecheckTransaction(CEDIDictionaryManager* dictionaries, CEDITxn& txn, bool place) {
  struct Kept {
    int code;
    std::string text;
    int position;
    bool flagged;
  };
  // Copies are taken because ClearMessages drops the originals. Messages of the unknown segment
  // group are left behind, as the new binding decides on them afresh; codes are compared by their
  // hundreds, so 1203 and 1250 would count as one group.
  std::vector<Kept> kept;
  for (const CEDIParseMessage* m = txn.Messages().GetFirst(); m; m = m->GetNext())
    if (m->GetCode() / 100 != EDICode::kUnknownSegment / 100)
      kept.push_back({m->GetCode(), m->GetText(), m->GetPosition(), m->IsFlagged()});
  txn.ClearMessages();
  for (Kept& k : kept) {
    auto message = std::make_unique<CEDIParseMessage>(k.code, std::move(k.text), k.position);
    // Flagged messages go back through their own call to keep the mark.
    k.flagged ? txn.Messages().AddFlagged(std::move(message)) : txn.Messages().AddError(std::move(message));
  }
  // Binding comes before the segment checks, because those read the definitions it attaches.
  // Without place it is asked for definitions alone, and the checks below then leave out repeats.
  BindTransaction(dictionaries, txn, place ? 1 : CEDIGrp::kDefinitionsOnly);
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) RecheckSegment(*seg, place);
}

// ---- rows ------------------------------------------------------------------------------------

void CSegmentRows::Clear() {
  m_mode = Mode::Empty;
  m_txn = nullptr;
  m_standard = 0;
  m_segments.clear();
  // Gives back the memory of a long transaction, which clear alone would keep.
  m_segments.shrink_to_fit();
  m_properties.clear();
}

void CSegmentRows::ShowTransaction(CEDITxn* txn, int rowStyle) {
  // Clearing first means that a null transaction leaves the Empty mode with no rows.
  Clear();
  rowStyle_ = rowStyle;
  if (!txn) return;
  m_mode = Mode::Segments;
  m_txn = txn;
  m_standard = txn->GetStandard();
  if (const CEDIDelimiters* d = txn->GetDelimiters()) m_separators = RowSeparatorsOf(*d);
  // The count just sizes the reservation; the rows come from the list itself.
  m_segments.reserve(static_cast<std::size_t>(txn->GetSegmentCount()));
  for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) m_segments.push_back(s);
}

void CSegmentRows::ShowProperties(std::vector<std::pair<std::string, std::string>> rows) {
  // The segment pointers are dropped here, so GetSegment has nothing to hand out while properties
  // are shown.
  Clear();
  m_mode = Mode::Properties;
  m_properties = std::move(rows);
}

int CSegmentRows::GetRowCount() const {
  switch (m_mode) {
    case Mode::Segments: return static_cast<int>(m_segments.size());
    case Mode::Properties: return static_cast<int>(m_properties.size());
    case Mode::Empty: return 0;
  }
  return 0;
}

std::string CSegmentRows::GetColumnTitle(int column) const {
  switch (m_mode) {
    case Mode::Segments:
      if (column == 0) return rowStyle_ == 1 ? "Pos" : "Name";
      return "Data";
    case Mode::Properties: return column == 0 ? "Property" : "Value";
    case Mode::Empty: return column == 0 ? "Pos" : "Comments";
  }
  return {};
}

int CSegmentRows::GetColumnWidth(int column) const {
  switch (m_mode) {
    case Mode::Segments:
      if (column == 0) return rowStyle_ == 1 ? 32 : 80;
      return 400;
    case Mode::Properties: return 200;
    case Mode::Empty: return column == 0 ? 32 : 460;
  }
  return 0;
}

CEDISeg* CSegmentRows::GetSegment(int row) const {
  // Null covers rows out of range and the other modes; ComposeRow, GetRowLook, LocateValue and
  // DescribeValue rely on this instead of testing the mode themselves.
  if (m_mode != Mode::Segments || row < 0 || row >= static_cast<int>(m_segments.size())) return nullptr;
  return m_segments[static_cast<std::size_t>(row)];
}

void CSegmentRows::ComposeRow(int row, std::string& out, std::vector<ValueSpan>* spans) const {
  out.clear();
  if (spans) spans->clear();
  if (const CEDISeg* s = GetSegment(row)) ComposeSegmentText(*s, m_standard, m_separators, out, spans);
}

std::string CSegmentRows::GetCellText(int row, int column) const {
  if (row < 0 || row >= GetRowCount() || column < 0 || column > 1) return {};
  if (m_mode == Mode::Properties) {
    const auto& p = m_properties[static_cast<std::size_t>(row)];
    return column == 0 ? p.first : p.second;
  }
  // s is not null here: the row was checked above, and of the two modes left Empty has no rows.
  const CEDISeg* s = GetSegment(row);
  if (column == 0) {
    if (rowStyle_ == 1) return std::to_string(row + 1);
    // The dictionary table key names the row when there is one, else the tag does.
    const std::string& key = s->GetTableKey();
    return key.empty() ? std::string(s->GetTag()) : key;
  }
  std::string text;
  ComposeRow(row, text, nullptr);
  return text;
}

RowLook CSegmentRows::GetRowLook(int row) const {
  const CEDISeg* s = GetSegment(row);
  return s ? SegmentRowLook(*s, m_standard) : RowLook{};
}

ValueLocation CSegmentRows::LocateValue(int row, int charIndex, bool rightHalf) const {
  ValueLocation none;
  const CEDISeg* s = GetSegment(row);
  // A segment without a definition has no places to point at, since DescribeValue could say
  // nothing about them.
  if (!s || !DefinitionOf(*s) || charIndex < 0) return none;
  std::string text;
  std::vector<ValueSpan> spans;
  // Spans are not stored with the rows, so the text is composed again with the same separators as
  // on display.
  ComposeSegmentText(*s, m_standard, m_separators, text, &spans);
  const int tagLength = static_cast<int>(std::string_view(s->GetTag()).size());
  if (charIndex < tagLength || (charIndex == tagLength && !rightHalf)) {
    ValueLocation tag;
    tag.element = 0;
    tag.length = tagLength;
    return tag;
  }
  // A value owns its separator: the left half of a separator belongs to the value before
  // it (whose end it is), the right half to the value after it.
  for (const ValueSpan& v : spans) {
    const int end = v.start + v.length;
    // In "N1*BY*Acme" the left half of index 2 is the tag and its right half element 1, whose span
    // runs from 2 to 5. The left half of index 5 is still element 1, the right half is element 2.
    // The order of the spans matters: at a shared separator the earlier value is asked first.
    if ((charIndex >= v.from && charIndex < end) || (charIndex == end && !rightHalf)) {
      ValueLocation at;
      at.element = v.element;
      at.component = v.component;
      at.subComponent = v.subComponent;
      at.repeat = v.repeat;
      at.start = v.start;
      at.length = v.length;
      return at;
    }
  }
  return none;
}

bool CSegmentRows::DescribeValue(int row, int element, int component, int subComponent, int repeat,
                                 ValueDescription& out) const {
  // A false return thus leaves an empty description, not one from an earlier call.
  out = ValueDescription{};
  const CEDISeg* s = GetSegment(row);
  CEDIDictSeg* def = s ? DefinitionOf(*s) : nullptr;
  // Elements count from 1 here, so the element count itself is still a valid number.
  if (!def || element < 0 || element > s->GetElementCount()) return false;
  const char* tag = s->GetTag();
  const std::string& tableKey = s->GetTableKey();
  const std::string key = tableKey.empty() ? std::string(tag) : tableKey;
  if (element == 0) {
    const char* title = GetBoundTitle(*s);
    out.description = Printf("%s - %s", tag, title ? title : "");
    out.value = tag;
    out.keyName = key;
    return true;
  }
  const int e = element - 1;
  CEDIDictElem* elem = def->GetElementDef(e);
  // A component below 0 asks for the element as a whole; its value is then read from the first
  // component.
  const int c = component < 0 ? 0 : component;
  const int defined = elem ? elem->GetComponentCount() : 0;
  // The first subcomponent is described as its component; the longer name starts with the second.
  const bool hl7Sub = m_standard == EDIStandard::HL7 && component >= 0 && subComponent >= 1;
  // The definition decides whether component numbers appear in the name. Without one the data
  // decides: a later component, or two or more components in this repeat.
  const bool composite = elem ? defined >= 2 : component > 0 || s->GetComponentCount(e, repeat) >= 2;
  const char* title = nullptr;
  if (hl7Sub) {
    // Subtitles are looked up by a combined number: component 3 and subcomponent 1, both from 0,
    // ask for 301. For element 3 of PID the name is then "PID030402", as the printed numbers count
    // from 1.
    if (elem) title = elem->GetSubTitle(100 * c + subComponent);
    out.description = Printf("%s%02d%02d%02d", tag, element, c + 1, subComponent + 1);
    out.keyName = Printf("%s%02d%02d%02d", key.c_str(), element, c + 1, subComponent + 1);
  } else if (component >= 0 && composite) {
    if (elem) title = elem->GetComponentTitle(c);
    out.description = Printf("%s%02d%02d", tag, element, c + 1);
    // The key name has the same digits as the description but starts with the table key, which can
    // differ from the tag.
    out.keyName = Printf("%s%02d%02d", key.c_str(), element, c + 1);
  } else {
    if (elem) title = component < 0 ? elem->GetTitle() : elem->GetComponentTitle(c);
    out.description = Printf("%s%02d", tag, element);
    out.keyName = Printf("%s%02d", key.c_str(), element);
  }
  // An element the dictionary does not define is named by its number alone, without a title.
  if (elem) out.description += Printf(" - %s", title ? title : "");
  const int sub = hl7Sub ? subComponent : 0;
  out.value = std::string(s->GetSubComponent(e, c, sub, repeat));
  // Codes are explained just for defined elements of type 'I' that hold a value; other values
  // leave the code description empty.
  if (elem && !out.value.empty()) {
    if (hl7Sub) {
      if (elem->GetSubDataType(100 * c + sub) == 'I')
        elem->GetSubCodeDescription(out.value, out.codeDescription, c, sub);
    } else if (elem->GetDataType(c) == 'I') {
      elem->GetCodeDescription(out.value, out.codeDescription, c);
    }
  }
  return true;
}

std::string CSegmentRows::GetTooltipText(int row, const ValueLocation& at) const {
  return GetTooltipText(row, at, nullptr);
}

std::string CSegmentRows::GetTooltipText(
    int row, const ValueLocation& at,
    const std::function<std::string(const ValueDescription&)>& extra) const {
  ValueDescription d;
  if (at.element < 0 ||
      !DescribeValue(row, at.element, at.component, at.subComponent, at.repeat, d))
    return {};
  std::string text = d.codeDescription.empty()
                         ? d.description
                         : d.description + "\n" + d.value + "=" + d.codeDescription;
  // The extra line is added before the length is tested, so it counts towards the limit and is the
  // first to be cut. A text of 80 bytes stays whole; one of 81 keeps 77 and gets the dots.
  if (extra) {
    const std::string line = extra(d);
    if (!line.empty()) text += "\n" + line;
  }
  if (text.size() > kMaxTooltip) text = text.substr(0, kTooltipCut) + "...";
  return text;
}

std::string CSegmentRows::GetRowsText(const std::vector<int>& rows) const {
  std::string text;
  for (int row : rows) {
    // Each row adds at least ": ", so the text is empty just before the first row.
    if (!text.empty()) text += '\n';
    text += GetCellText(row, 0) + ": " + GetCellText(row, 1);
  }
  return text;
}

std::string CSegmentRows::GetAllRowsText() const {
  std::string text;
  for (int row = 0; row < GetRowCount(); ++row) {
    // The row number is tested and not the text, since a first row with empty data must still be
    // followed by its line feed.
    if (row) text += '\n';
    text += GetCellText(row, 1);
  }
  return text;
}

void AddAcknowledgementRows(const CEDIParseObject& object,
                            std::vector<std::pair<std::string, std::string>>& rows) {
  static const char* const kHeading = "        <<<Acknowledgements>>>";
  switch (object.GetKind()) {
    case CEDINodeKind::Interchange: {
      // This happens before the count is tested, so the row goes even when there are no
      // acknowledgements.
      if (object.GetStandard() == EDIStandard::TRADACOMS)
        std::erase_if(rows, [](const auto& r) { return r.first == "Interchange Test Indicator"; });
      const auto& env = static_cast<const CEDIEnv&>(object);
      // An interchange without acknowledgements gets no heading, while a file below gets its
      // heading in any case.
      if (env.GetInterchangeAckCount() == 0) break;
      rows.emplace_back("", "");
      rows.emplace_back(kHeading, "");
      rows.emplace_back("Control", "Code / Note");
      for (int i = 0; i < env.GetInterchangeAckCount(); ++i) {
        const CEDIInterchangeAck& ack = env.GetInterchangeAck(i);
        rows.emplace_back(ack.control, ack.ackCode + " " + ack.noteCode);
      }
      break;
    }
    case CEDINodeKind::File: {
      rows.emplace_back("", "");
      rows.emplace_back(kHeading, "");
      rows.emplace_back("Control", "Code");
      for (const CEDIMailbagAck& ack : static_cast<const CEDIFile&>(object).GetMailbagAcks())
        rows.emplace_back(ack.control, ack.status);
      break;
    }
    default: break;
  }
}

std::vector<std::pair<std::string, std::string>> PropertyRows(const CEDIParseObject& object) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (auto& line : ListEnvelopeProperties(object)) rows.emplace_back(line.row->displayName, std::move(line.value));
  // This has to follow the property rows, as it may remove one of them and adds its own at the
  // end.
  AddAcknowledgementRows(object, rows);
  return rows;
}

namespace {

// The definition row of a segment row of `def`; -1 for a row without a segment or a placed row.
int DefinitionRowOf(const CSegmentRows& rows, const CEDIDefinition& def, int row) {
  const CEDISeg* seg = rows.GetSegment(row);
  if (!seg || !seg->GetDefinition()) return -1;
  // An index outside the definition counts as not placed, so callers can use the result as a row
  // of def without a further test.
  const int n = seg->GetRowIndex();
  return n >= 0 && n < def.GetRowCount() ? n : -1;
}

bool OpensLoop(const CEDIDefinition& def, int n) { return def.GetRowLoopId(n)[0] != '\0'; }

}  // namespace

// Finds the loop occurrence around the marked row in two passes: back to the segment that opens
// it, then forward to its end. Take definition rows 0 ST, 1 N1 (a loop up to row 3), 2 N3, 3 N4, 4
// SE and the segments ST N1 N3 N4 N1 N3 SE. A mark on row 2 goes back to row 1 and collects rows
// 1, 2 and 3; the second N1 ends the group.
std::vector<int> SegmentGroupRows(const CSegmentRows& rows, int mark) {
  std::vector<int> group;
  const CEDITxn* txn = rows.GetTransaction();
  const CEDIDefinition* def = txn ? txn->GetDefinition() : nullptr;
  if (!def || rows.GetMode() != CSegmentRows::Mode::Segments) return group;
  const int markRow = DefinitionRowOf(rows, *def, mark);
  if (markRow < 0) return group;
  int start = -1, loopRow = -1;
  for (int row = mark; row >= 0 && start < 0; --row) {
    // Rows without a place are passed over on the way back, as are loops whose range does not
    // cover the mark. The marked row itself is tried first, so a mark on an opening segment takes
    // that loop.
    const int n = DefinitionRowOf(rows, *def, row);
    if (n >= 0 && OpensLoop(*def, n) && n <= markRow && markRow <= def->GetLoopEndRow(n)) {
      start = row;
      loopRow = n;
    }
  }
  if (start < 0) return group;
  const int loopEnd = def->GetLoopEndRow(loopRow);
  group.push_back(start);
  for (int row = start + 1; row < rows.GetRowCount(); ++row) {
    const int n = DefinitionRowOf(rows, *def, row);
    // Loops nested inside lie between the two bounds and are kept with their repeats. A row
    // without a place gives -1 and ends the group as well.
    if (n <= loopRow || n > loopEnd) break;  // outside the loop, or its next occurrence
    group.push_back(row);
  }
  return group;
}

}  // namespace tarn
