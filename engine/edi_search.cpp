// Transaction searches: segment paths, parameter lists, wildcard patterns,
// reference specifications and titles from the dictionary folder's tables.
#include "engine/edi_search.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "engine/edi_datatypes.h"
#include "engine/edi_definition.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace {

// Parameter lists are read up to this many characters.
constexpr std::size_t kMaxParamsLength = 1023;

// The cast matters: a plain char may be negative for bytes above 127, and the ctype functions are
// undefined for negative values other than EOF.
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Sizes are compared first, so strncasecmp stays inside both views, which need not end in a zero
// byte.
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}


// The byte a pattern escape stands for ("\n" and the like); other bytes stand for themselves.
char EscapedByte(char c) {
  switch (c) {
    case 'b': return '\b';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;
  }
}

enum class AltResult { Matched, MatchedEnd, Failed };

// Compares one alternative (pattern from p up to '|' or the end) with the text.
// Matched: the whole pattern matches at once ('*' found its character, or an
// alternative ended at '|'). MatchedEnd: the pattern ended; it matches when the
// text is used up. Failed: go on with the next alternative (p is left on its '|').
AltResult MatchAlternative(std::string_view pattern, std::size_t& p, std::string_view text) {
  std::size_t t = 0;
  while (p < pattern.size() && pattern[p] != '|') {
    char c = pattern[p];
    if (c == '*') {
      ++p;
      // A '*' that ends its alternative accepts whatever text is left, so "PO*" matches "PO" and
      // "PO123".
      if (p >= pattern.size() || pattern[p] == '|') return AltResult::Matched;
      std::size_t found = text.find(pattern[p], t);
      // The pattern after the found character is not compared: "A*B" matches "AXBZ" as soon as the
      // B is found.
      if (found != std::string_view::npos) return AltResult::Matched;
      t = text.size();  // the character is compared against the end of the text below
      c = pattern[p];
    }
    if (c == '?') {
      // At the end of the text '?' uses up nothing, so "AB?" matches both "AB" and "ABC".
      if (t < text.size()) ++t;
      ++p;
      continue;
    }
    if (c == '\\' && p + 1 < pattern.size()) c = EscapedByte(pattern[++p]);
    if (t >= text.size() || text[t] != c) return AltResult::Failed;
    ++t;
    ++p;
  }
  // Leftover text is accepted here but not in the last alternative: with the text "ABX", "AB|CD"
  // matches, while "CD|AB" does not.
  if (p < pattern.size()) return AltResult::Matched;  // the alternative ended at '|'
  return t == text.size() ? AltResult::MatchedEnd : AltResult::Failed;
}

bool PatternMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  for (;;) {
    switch (MatchAlternative(pattern, p, text)) {
      case AltResult::Matched:
      case AltResult::MatchedEnd: return true;
      case AltResult::Failed: break;
    }
    // p still stands at the mismatch, or at the end of the pattern when text was left over, so the
    // search for the next '|' starts there. Finding none means that no alternative remains.
    p = pattern.find('|', p);
    if (p == std::string_view::npos) return false;
    ++p;
  }
}

// Splits a text at a separator; every part is kept (empty ones too).
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // The parts are views into `text` and live no longer than it does. There is at least one part,
  // even for an empty text, so callers may use front() and back() unchecked.
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// An element reference of a parameter name (BEG03, N102, SV10102) read by its length.
struct ElementRef {
  std::string_view tag;
  int element = -1;
  int component = 0;
};

// Splits the name by position and turns its 1-based numbers into 0-based ones: N102 gives tag N1
// and element 1; SV10102 gives tag SV1, element 0 and component 1. A number that is "00" or not
// made of digits ends up negative and the name is refused.
bool ReadElementRef(std::string_view name, ElementRef& ref) {
  std::size_t tagLength = 2;
  bool withComponent = false;
  switch (name.size()) {
    case 7: tagLength = 3, withComponent = true; break;
    case 6: withComponent = true; break;
    case 5: tagLength = 3; break;
    default: break;
  }
  if (name.size() < tagLength + 1) return false;
  ref.tag = name.substr(0, tagLength);
  ref.element = ReadSearchNumber(name.substr(tagLength, 2)) - 1;
  if (withComponent) ref.component = ReadSearchNumber(name.substr(tagLength + 2, 2)) - 1;
  return ref.element >= 0 && ref.component >= 0;
}

// One reference of a reference specification, read from `pos` on.
struct Reference {
  std::string tag;
  int element = -1;  // 0-based
  std::string qualifierTag;
  int qualifierPosition = 0;
  std::string qualifierValue;
};

// Reads "RUN[(...)][$TAGnn='value'][[nn]]". False when the run is shorter than 2.
bool ReadReference(std::string_view spec, std::size_t& pos, Reference& ref) {
  // `pos` is moved past whatever is consumed, so the caller can go on with the separators that
  // follow. For "REF02$REF01='PO'" the result is tag REF, element 1, qualifier tag REF, qualifier
  // position 1 and value PO.
  const std::size_t start = pos;
  while (pos < spec.size() && IsAlnum(spec[pos])) ++pos;
  std::string_view run = spec.substr(start, pos - start);
  if (run.size() < 2) return false;
  // The parenthesised part is skipped without being read; when it is not closed, the rest of the
  // specification is skipped with it.
  if (pos < spec.size() && spec[pos] == '(') {
    std::size_t close = spec.find(')', pos);
    pos = close == std::string_view::npos ? spec.size() : close + 1;
  }
  if (pos < spec.size() && spec[pos] == '$') {
    const std::size_t qStart = ++pos;
    while (pos < spec.size() && IsAlnum(spec[pos])) ++pos;
    std::string_view q = spec.substr(qStart, pos - qStart);
    if (q.size() >= 2) {
      ref.qualifierTag = q.substr(0, q.size() - 2);
      // Unlike `element`, the qualifier position stays 1-based; FindSegmentWhere subtracts the
      // one.
      ref.qualifierPosition = ReadSearchNumber(q.substr(q.size() - 2));
    }
    if (pos < spec.size() && spec[pos] == '=') ++pos;
    if (pos < spec.size() && (spec[pos] == '\'' || spec[pos] == '"')) {
      const char quote = spec[pos++];
      std::size_t close = spec.find(quote, pos);
      if (close == std::string_view::npos) close = spec.size();
      ref.qualifierValue = spec.substr(pos, close - pos);
      pos = close < spec.size() ? close + 1 : close;
    } else {
      ref.qualifierValue = spec.substr(pos);  // unquoted: the rest of the specification
      pos = spec.size();
    }
  }
  if (pos < spec.size() && spec[pos] == '[') {
    std::size_t close = spec.find(']', pos);
    if (close == std::string_view::npos) close = spec.size();
    // With brackets the whole run is the tag and the number comes from inside them: "REF[2]" reads
    // the same as "REF02". Only the bracket form can name an element above 99.
    ref.tag = run;
    ref.element = ReadSearchNumber(spec.substr(pos + 1, close - pos - 1)) - 1;
    pos = close < spec.size() ? close + 1 : close;
  } else {
    ref.tag = run.substr(0, run.size() - 2);
    ref.element = ReadSearchNumber(run.substr(run.size() - 2)) - 1;
  }
  return true;
}

// The definition of the transaction that holds the segment; null when none holds it.
const CEDIDefinition* TransactionDefinitionOf(const CEDISeg& segment) {
  CEDIParseObject* parent = segment.GetParent();
  // The kind is tested before the cast below, since a parent of another kind must not be treated
  // as a CEDITxn.
  if (!parent || parent->GetKind() != CEDINodeKind::Transaction) return nullptr;
  return static_cast<CEDITxn*>(parent)->GetDefinition();
}

// Whether a row path lies inside the loop a loop-opening row's path names: the
// row's path up to its last "." is a prefix of `path` ending at a "." boundary.
bool IsInLoopOf(std::string_view rowPath, std::string_view path) {
  std::size_t dot = rowPath.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view loop = rowPath.substr(0, dot);
  // The boundary test keeps names with a common beginning apart: a row path "2.N1.N1" names the
  // loop "2.N1", which holds "2.N1.N3" but not "2.N10.N3".
  return path.substr(0, loop.size()) == loop && (path.size() == loop.size() || path[loop.size()] == '.');
}

}  // namespace

// Returns -1 for anything that is not purely digits, so callers can tell it from a real zero. Nine
// digits are the limit because 999999999 still fits a 32-bit int and a tenth digit could overflow
// it.
int ReadSearchNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return -1;
  int n = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Each "%s" takes the next value in order; a "%s" without a value left is dropped and surplus
// values are ignored. Inserted values are not scanned again, so a "%s" inside a value stays as it
// is.
std::string FillText(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next != values.end()) out.append(*next++);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// ---- Segment paths ----

bool CSegmentPathStep::Matches(const CEDISeg& segment) {
  if (name != segment.GetTag()) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].empty()) continue;
    if (!MatchWildcard(segment.GetElement(static_cast<int>(i)), values[i])) return false;
  }
  ++hits;
  return hits >= occurrence;
}

// Reads "area.step.step", where a step is a name, optional values in parentheses and an optional
// "#n". "2.N1(ST)#2.N3" gives area "2", step N1 with value ST and occurrence 2, step N3, and the
// description "N1.N3". The text is split at the dots first, so a value cannot hold one.
CSegmentPath::CSegmentPath(std::string_view text) {
  if (text.size() > kMaxLength || text.find('.') == std::string_view::npos) m_readable = false;
  std::vector<std::string_view> parts = Split(text, '.');
  m_area = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    CSegmentPathStep step;
    if (std::size_t hash = part.find('#'); hash != std::string_view::npos) {
      // The "#" part is cut off before the parentheses are looked for, so it has to come last in
      // the step. A zero or an unreadable number (-1) counts as 1.
      step.occurrence = std::max(1, ReadSearchNumber(part.substr(hash + 1)));
      part = part.substr(0, hash);
    }
    if (std::size_t open = part.find('('); open != std::string_view::npos) {
      std::size_t close = part.find(')', open);
      std::string_view inner = part.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
      std::vector<std::string_view> values = Split(inner, ',');
      if (values.back().empty()) values.pop_back();  // an empty last value is no value
      step.values.assign(values.begin(), values.end());
      part = part.substr(0, open);
    }
    step.name = part;
    if (!m_description.empty()) m_description += '.';
    m_description += step.name;
    m_steps.push_back(std::move(step));
  }
}

// Walks the segments of one area and keeps in `b` how many steps are fulfilled so far; the segment
// that fulfils the last step is the result. The hit counters live in the steps and are cleared at
// each call, so one path object cannot serve two searches at the same time.
CEDISeg* CSegmentPath::Find(const CEDITxn& txn, CEDISeg* start) {
  for (CSegmentPathStep& step : m_steps) step.hits = 0;
  if (!m_readable || m_area.size() != 1 || m_steps.empty()) return nullptr;
  const char area = m_area[0];
  auto inArea = [area](const CEDISeg* seg) {
    const std::string& key = seg->GetTableKey();
    return !key.empty() && key[0] == area;
  };
  CEDISeg* p = start ? start : txn.GetFirstSegment();
  while (p && !inArea(p)) p = p->GetNext();
  const int stepCount = static_cast<int>(m_steps.size());
  int b = 0;
  for (; p; p = p->GetNext()) {
    // The area is taken as one unbroken run of segments: the first segment outside it ends the
    // search.
    if (!inArea(p)) return nullptr;
    if (!p->GetDefinition()) continue;
    const CEDIDefinition* definition = TransactionDefinitionOf(*p);
    const int row = p->GetRowIndex();
    const int level = definition->GetRowLevel(row);
    const std::string_view loopId = definition->GetRowLoopId(row);
    if (level < b) {
      // The segment lies higher than the steps fulfilled so far, so the loops they named have been
      // left and the deeper steps must match again. The hit counters are kept, so "#n" counts over
      // the whole search and not per loop.
      b = level;
    } else if (level == b && !loopId.empty() && b >= 1 && m_steps[b - 1].name != loopId) {
      b = level - 1;  // a new loop at this depth that the previous step does not name
    }
    // One segment may fulfil several steps in a row: in "2.N1.N1" the same N1 segment can stand
    // for the loop and for the segment looked for inside it.
    while (b < stepCount && m_steps[b].Matches(*p)) {
      if (++b == stepCount) {
        m_steps[b - 1].Matches(*p);
        return p;
      }
    }
  }
  return nullptr;
}

// ---- Patterns ----

int MatchPattern(std::string_view pattern, std::string_view text, int negate) {
  // Comparing with != acts as an exclusive or: any nonzero `negate` turns the result round.
  return PatternMatches(pattern, text) != (negate != 0) ? 1 : 0;
}

const char* TitleTablePrefix(int standard) {
  switch (standard) {
    case EDIStandard::X12: return "X12.";
    case EDIStandard::EDIFACT: return "EDIFACT.";
    default: return "TRADACOMS.";
  }
}

// ---- Transaction searches ----

CEDISeg* CEDITxn::GetFirstBodySegment() const {
  // A first segment with a tag other than the listed headers already counts as body. The result is
  // null for an empty transaction and for one that holds just its header.
  CEDISeg* first = m_first.Get();
  if (!first) return nullptr;
  const std::string_view tag = first->GetTag();
  for (const char* header : {"ST", "UNH", "MHD", "MSH"}) {
    if (SameNoCase(tag, header)) return first->GetNext();
  }
  return first;
}

// All items, separated by ';', must hold, as in "BEG03=PO*;txn.x!=A|B"; the first that does not
// ends the test with 0. Items that cannot be read or resolved are passed over and reject nothing.
int CEDITxn::MatchesParams(std::string_view params, std::string& failure, std::string_view mapName) const {
  if (params.empty()) return 1;
  params = params.substr(0, kMaxParamsLength);
  CEDIGrp* group = Group();
  CEDIParseObject* env = group ? group->GetParent() : nullptr;
  for (std::string_view item : Split(params, ';')) {
    const std::size_t eq = item.find('=');
    // The first '=' separates name and pattern, so the pattern may itself contain '='.
    if (eq == std::string_view::npos) continue;  // an item that cannot be read
    const bool negated = eq > 0 && item[eq - 1] == '!';
    std::string_view name = item.substr(0, negated ? eq - 1 : eq);
    std::string_view pattern = item.substr(eq + 1);

    std::string_view value;
    if (name.substr(0, 4) == "env.") {
      // Without an envelope the item is still tested, against the substitute text, whereas an
      // element name that cannot be resolved skips its item.
      value = env ? env->GetProperty(name.substr(4)) : EDIEmptyText();
    } else if (name.substr(0, 4) == "grp.") {
      value = group ? group->GetProperty(name.substr(4)) : EDIEmptyText();
    } else if (name.substr(0, 4) == "txn.") {
      value = GetProperty(name.substr(4));
    } else {
      ElementRef ref;
      CEDISeg* body = GetFirstBodySegment();
      // Element names refer to the first body segment alone. When its tag is a different one, the
      // item is skipped and the transaction is not rejected for it.
      if (!body || !ReadElementRef(name, ref) || !SameNoCase(body->GetTag(), ref.tag)) continue;
      value = body->GetComponent(ref.element, ref.component);
    }
    if (MatchPattern(pattern, value, negated ? 1 : 0)) continue;
    // The reason is appended only when the caller passes a map name; without one the test just
    // answers 0.
    if (!mapName.empty()) {
      failure += FillText(EDIText::kParamMismatch,
                          {GetProperty(EDIKey::kTxn), GetProperty(EDIKey::kControl), name, pattern, value, mapName});
    }
    return 0;
  }
  return 1;
}

CEDISeg* CEDITxn::FindSegmentWhere(std::string_view tag, const std::vector<std::string>& values,
                                   std::string_view qualifierTag, int qualifierPosition,
                                   std::string_view qualifierValue) const {
  // The qualifier counts only when it names the searched tag itself; with another tag, or none, it
  // is ignored.
  const bool qualified = qualifierTag == tag;
  for (CEDISeg* seg = m_first.Get(); seg; seg = seg->GetNext()) {
    if (tag != seg->GetTag()) continue;
    // A segment with fewer elements than there are values is passed over, even if the surplus
    // values are empty.
    if (seg->GetElementCount() < static_cast<int>(values.size())) continue;
    bool all = true;
    for (std::size_t i = 0; all && i < values.size(); ++i) {
      all = values[i].empty() || seg->GetElement(static_cast<int>(i)) == values[i];
    }
    // The position is 1-based, so the 0 or -1 of an unreadable qualifier matches no segment.
    if (all && qualified) all = qualifierPosition >= 1 && seg->GetElement(qualifierPosition - 1) == qualifierValue;
    if (all) return seg;
  }
  return nullptr;
}

// Appends the referenced values to `out` with the separators between them and answers 1 when at
// least one value was found. A reference that cannot be read ends the work with 0, and what was
// appended before it stays in `out`.
int CEDITxn::EvaluateReference(std::string_view specification, std::string& out) const {
  static const std::vector<std::string> kNoValues;
  std::string pending;
  bool any = false, lastGave = false;
  std::size_t pos = 0;
  while (pos < specification.size()) {
    Reference ref;
    if (!ReadReference(specification, pos, ref)) return 0;
    CEDISeg* seg = FindSegmentWhere(ref.tag, kNoValues, ref.qualifierTag, ref.qualifierPosition, ref.qualifierValue);
    std::string_view value;
    if (seg && ref.element >= 0 && ref.element < seg->GetElementCount()) value = seg->GetElement(ref.element);
    lastGave = !value.empty();
    if (lastGave) {
      // The separator is written only once a further value follows. For "REF01-REF02/REF03" with
      // values A, none and C the result is "A-C": the "/" after the empty reference is dropped.
      if (!out.empty()) out += pending;
      out.append(value);
      any = true;
    }
    std::string separator;
    for (; pos < specification.size() && !IsAlnum(specification[pos]); ++pos) {
      // '&' joins two references without leaving a character in the result.
      if (specification[pos] != '&') separator += specification[pos];
    }
    if (lastGave) pending = std::move(separator);
  }
  if (lastGave) out += pending;
  return any ? 1 : 0;
}

// Appends, in ascending order, the rows that may be inserted around the given segment; without a
// segment row 0 is the starting point. `rows` is not cleared. The three passes cover the rows
// before n, from n to the end e of its loop, and after e.
void CEDITxn::GetInsertableSegments(const CEDISeg* segment, std::vector<int>& rows) const {
  if (!m_definition) return;
  const CEDIDefinition& def = *m_definition;
  const int count = def.GetRowCount();
  int n = 0;
  if (segment) {
    n = segment->GetRowIndex();
    if (!segment->GetDefinition() || n < 0 || n >= count) return;
  }
  if (count == 0) return;
  const int a = def.GetRowLevel(n);
  const int e = a == 0 ? count - 1 : def.GetLoopEndRow(n);
  const std::string& q = def.GetRowPath(n);
  auto opensLoop = [&def](int r) { return def.GetRowLoopId(r)[0] != '\0'; };

  for (int r = 0; r < n; ++r) {
    // An opening row before n is offered when its loop encloses row n, since the loop can be
    // started again.
    if (opensLoop(r) && IsInLoopOf(def.GetRowPath(r), q)) rows.push_back(r);
  }
  for (int r = n; r <= e; ++r) {
    const int level = def.GetRowLevel(r);
    // Rows of the own level are offered, but from the next level only those that open a loop: the
    // rows inside such a loop need its opening segment first.
    if (level == a || (level == a + 1 && opensLoop(r))) rows.push_back(r);
  }
  for (int r = e + 1; r < count; ++r) {
    const int level = def.GetRowLevel(r);
    if (level > a) continue;
    // Behind the loop, the opening row stands for its whole loop and the rows up to the loop's end
    // are jumped over. std::max keeps r from moving backwards, which would repeat rows.
    if (opensLoop(r)) {
      rows.push_back(r);
      r = std::max(r, def.GetLoopEndRow(r));
    } else if (level < a) {
      rows.push_back(r);
    }
  }
}

// ---- Free-text blocks ----

namespace {

// A segment pattern: row path, values, and the anchor after "@".
struct SegmentPattern {
  std::string_view rowPath;
  std::vector<std::string_view> values;
  std::string_view anchor;
};

// The anchor is split off first, so it may have its own values and "#n": "2.MSG(A,B)@2.N1#2" gives
// the row path "2.MSG", values A and B and the anchor "2.N1#2". An occurrence number on the
// pattern itself is ignored. All fields are views into `text`, which must outlive them.
SegmentPattern ReadSegmentPattern(std::string_view text) {
  SegmentPattern p;
  if (std::size_t at = text.find('@'); at != std::string_view::npos) {
    p.anchor = text.substr(at + 1);
    text = text.substr(0, at);
  }
  if (std::size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
  const std::size_t open = text.find('(');
  p.rowPath = text.substr(0, open);
  if (open != std::string_view::npos) {
    std::size_t close = text.find(')', open);
    std::string_view inner = text.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
    if (!inner.empty()) p.values = Split(inner, ',');
  }
  return p;
}

bool Matches(const CEDISeg& segment, const SegmentPattern& p) {
  if (segment.GetTableKey() != p.rowPath) return false;
  for (std::size_t i = 0; i < p.values.size(); ++i) {
    // Values are compared exactly, without wildcards, and an empty value demands an empty element,
    // unlike in a CSegmentPathStep.
    if (segment.GetElement(static_cast<int>(i)) != p.values[i]) return false;
  }
  return true;
}

// Lines of a text (LF or CR LF), each broken into pieces of at most `width`
// characters (no limit when width < 1); an empty line becomes ".".
std::vector<std::string> TextBlockLines(std::string_view text, int width) {
  std::vector<std::string> lines;
  // One line end at the close of the text is removed first, so that "A\r\n" gives one line and not
  // an additional ".". An empty text still gives one line, ".".
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  for (std::string_view line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      lines.emplace_back(".");
      continue;
    }
    while (width > 0 && line.size() > static_cast<std::size_t>(width)) {
      // Breaks after the last space, comma or hyphen within the width, or at the full width when
      // there is none. With width 10, "ALPHA BETA GAMMA" becomes "ALPHA " and "BETA GAMMA". The
      // break character stays on its piece, so nothing is lost, and each cut takes at least one
      // character, so the loop ends.
      std::size_t cut = line.substr(0, static_cast<std::size_t>(width)).find_last_of(" ,-");
      cut = cut == std::string_view::npos ? static_cast<std::size_t>(width) : cut + 1;
      lines.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut);
    }
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace

int MatchSegmentPattern(const CEDISeg& segment, std::string_view pattern) {
  return Matches(segment, ReadSegmentPattern(pattern)) ? 1 : 0;
}

int ApplySegmentPattern(CEDISeg& segment, std::string_view pattern) {
  const SegmentPattern p = ReadSegmentPattern(pattern);
  if (segment.GetTableKey() != p.rowPath) return 0;
  // Empty values are set too, so that the segment afterwards agrees with the exact comparison in
  // Matches.
  for (std::size_t i = 0; i < p.values.size(); ++i) segment.SetElement(static_cast<int>(i), p.values[i]);
  return 1;
}

void StripSegmentPattern(std::string_view pattern, std::string& out) {
  // `out` is cleared before the pattern is read, so `pattern` must not be a view into it.
  // "2.N1(ST)#2@X" leaves "2.N1"; only the digits after '#' go, so "2.N1#2.N3" leaves "2.N1.N3".
  out.clear();
  pattern = pattern.substr(0, pattern.find('@'));
  int depth = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '(') ++depth;
    else if (c == ')' && depth > 0) --depth;
    else if (depth > 0) continue;
    else if (c == '#') {
      while (i + 1 < pattern.size() && IsDigit(pattern[i + 1])) ++i;
    } else {
      out += c;
    }
  }
}

// Reads the first unbroken run of matching segments, after the anchor if there is one, and returns
// its length. The text is appended to `out` with CR LF after each segment. A "." comes back as an
// empty line, the reverse of TextBlockLines.
int CEDITxn::GetTextBlock(std::string_view pattern, std::string& out, int element) const {
  const SegmentPattern p = ReadSegmentPattern(pattern);
  CEDISeg* seg = m_first.Get();
  if (!p.anchor.empty()) {
    CEDISeg* anchor = FindSegment(p.anchor);
    if (!anchor) return 0;
    seg = anchor->GetNext();
  }
  while (seg && !Matches(*seg, p)) seg = seg->GetNext();
  int lines = 0;
  for (; seg && Matches(*seg, p); seg = seg->GetNext(), ++lines) {
    std::string_view value = seg->GetElement(element);
    if (value != ".") out.append(value);
    out += "\r\n";
  }
  return lines;
}

// Overwrites the existing block line by line, adds segments when the text is longer and deletes
// the surplus when it is shorter. Returns 0 when the anchor is not found or a segment cannot be
// created.
int CEDITxn::SetTextBlock(std::string_view pattern, std::string_view text, int element,
                          std::string_view firstValue, const IEDIBinder* binder) {
  const SegmentPattern p = ReadSegmentPattern(pattern);
  CEDISeg* start = m_first.Get();
  if (!p.anchor.empty()) {
    CEDISeg* anchor = FindSegment(p.anchor);
    if (!anchor) return 0;
    start = anchor->GetNext();
  }
  CEDISeg* cur = start;
  while (cur && !Matches(*cur, p)) cur = cur->GetNext();

  // The element's maximum length, from the row's segment definition.
  CEDISeg* probe = CreateSegment(p.rowPath, binder);
  if (!probe) return 0;
  const CEDIDefinition* probeDefinition = probe->GetDefinition();
  const int width = probeDefinition ? probeDefinition->GetElementMaxLength(element) : -1;
  ReleaseSegment(probe);

  CEDISeg* prev = nullptr;
  for (const std::string& line : TextBlockLines(text, width)) {
    if (cur && Matches(*cur, p)) {
      cur->SetElement(element, line);
      prev = cur;
      cur = cur->GetNext();
      continue;
    }
    CEDISeg* seg = CreateSegment(p.rowPath, binder);
    if (!seg) return 0;
    ApplySegmentPattern(*seg, pattern);
    if (p.values.empty() && !firstValue.empty()) seg->SetElement(0, firstValue);
    // The line is set after the pattern's values and `firstValue`, so it wins when they share the
    // same element.
    seg->SetElement(element, line);
    if (prev) InsertSegment(seg, prev);
    else InsertSegmentByRow(seg, start);
    prev = seg;
    // The old block is used up; clearing `cur` sends all further lines to the insertion and keeps
    // the deletion below from running.
    cur = nullptr;
  }
  while (cur && Matches(*cur, p)) {
    // The successor is fetched before the deletion, because `cur` must not be used afterwards.
    // With three old segments and two lines, this loop removes the third.
    CEDISeg* next = cur->GetNext();
    DeleteSegment(cur);
    cur = next;
  }
  return 1;
}
