// The transaction structure validator: places every segment of a transaction
// on a row of its definition, walking the open loop levels from the innermost
// outwards, and reports what does not fit.
#include "dictionary/edi_structure_validator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_check_messages.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_seg_checks.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_datatypes.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace {

// (Compared here rather than by strcmp: the walk asks it of every segment, with short tags.)
[[gnu::always_inline]] inline bool TagIs(const CEDISeg* seg, const char* tag) {
  if (!seg) return false;
  const char* t = seg->GetTag();
  for (; *tag != 0; ++t, ++tag)
    if (*t != *tag) return false;
  return *t == 0;
}

// Whether a record's tag is the segment's `tag` (read to its end without measuring it first).
bool SameTag(std::string_view recordTag, const char* tag) {
  for (const char c : recordTag) {
    if (c == 0 || *tag != c) return false;
    ++tag;
  }
  return *tag == 0;
}

// A table of answers this thread remembers, made when the thread first asks. Held in the
// thread's own storage instead, every thread of the process would carry all of them from its
// start (a quarter of a megabyte, most of it the look-ahead's probes), and the process the
// probes' initial values in its image besides: the window's many threads never walk a
// transaction, nor do a batch job's until it validates.
template <class Slot, int kSlots>
std::array<Slot, kSlots>& ThreadTable() {
  thread_local std::unique_ptr<std::array<Slot, kSlots>> table;
  if (!table) table = std::make_unique<std::array<Slot, kSlots>>();
  return *table;
}

// A segment whose row is a floating one ('F'); a segment without a row is not.
bool OnFloatingRow(const CEDISeg& seg, const CEDIDictTxn& def) {
  return seg.GetRowIndex() >= 0 && def.GetRowRequirement(seg.GetRowIndex()) == 'F';
}

// Installs segment record `record` of the dictionary (a context usage) on the definition.
bool InstallSegmentRecord(CEDIDictionary* dict, CEDIDictSeg* def, int record) {
  if (!dict || !def) return false;
  std::vector<unsigned char> bytes;
  if (!dict->GetRecord(kDctSegments, record, bytes)) return false;
  def->SetRecord(bytes);
  return true;
}

// Installs context usage `ctx` of `dict` (its keys `record`) on the definition; through the
// record alone where the definition is of that dictionary (the keys are then the record's).
void InstallUsage(CEDIDictSeg& def, const CEDIDictionary& dict, int ctx, const CEDIDictSegContextView& record) {
  if (def.GetDictionary() == &dict) {
    def.InstallContextUsage(ctx);
  } else {
    def.InstallContextUsage(ctx, record.firstKey, record.otherKey, record.txnId);
  }
}

}  // namespace

// --- Small accessors ---------------------------------------------------------

// (The walk reads these for every row it looks at: kept inline.)
[[gnu::always_inline]] inline int CEDIValidator::RowCount() const {
  return m_definition ? m_definition->GetRowCount() : 0;
}
[[gnu::always_inline]] inline int CEDIValidator::RowLevel(int row) const { return m_definition->GetRowLevel(row); }
[[gnu::always_inline]] inline bool CEDIValidator::OpensLoop(int row) const {
  return m_definition->GetRowLoopRepeat(row) > 0;
}

CEDIValidator::Level& CEDIValidator::Grow(std::size_t level) {
  m_levels.resize(level + 1);
  return m_levels[level];
}

void CEDIValidator::ClearUseCountsIn(const Level& level) {
  // (the bounds read once: the loop is then a plain fill)
  const std::ptrdiff_t first = std::max(level.first + 1, 0);
  const std::ptrdiff_t end = std::min({static_cast<std::ptrdiff_t>(level.end), static_cast<std::ptrdiff_t>(RowCount()),
                                       static_cast<std::ptrdiff_t>(m_rowUseCounts.size())});
  if (first < end) std::fill(m_rowUseCounts.begin() + first, m_rowUseCounts.begin() + end, 0);
}

int CEDIValidator::LoopEnd(int row) const { return m_definition->GetLoopEndRow(row); }
[[gnu::always_inline]] inline bool CEDIValidator::IsX12() const { return m_standard == EDIStandard::X12; }
[[gnu::always_inline]] inline bool CEDIValidator::IsHL7() const { return m_standard == EDIStandard::HL7; }
[[gnu::always_inline]] inline bool CEDIValidator::IsTradacoms() const { return m_standard == EDIStandard::TRADACOMS; }
// (HL7 groups are entered through later rows by their own rule; TRADACOMS messages have no
// requirement of their own)
bool CEDIValidator::NamesMissingLoopStarts() const { return !IsHL7() && !IsTradacoms(); }

void CEDIValidator::SetTransaction(CEDITxn* txn) {
  m_txn = txn;
  m_standard = txn ? txn->GetStandard() : -1;
}

[[gnu::always_inline]] inline CEDIDictionary* CEDIValidator::Dictionary() const {
  return m_definition ? m_definition->GetDictionary() : nullptr;
}

void CEDIValidator::Reset() {
  m_walksOwnDefinition = m_txn && m_definition && DefinitionOf(*m_txn) == m_definition;
  m_depth = 1;
  m_matchedLevel = 0;
  m_lastRow = 0;
  m_deferredMove = DeferredMove{};
  m_useCount = 0;
  m_currentRow = -1;
  m_levels.assign(4, Level{});
  m_rowUseCounts.assign(static_cast<std::size_t>(RowCount()), 0);
  m_lastFailed = nullptr;
  m_firstUsages.clear();
  m_blamed = Blamed{};
  m_tried.clear();
  m_triedSettled = 0;
  m_deferMandatory = false;
  m_mandatoryMissed = false;
  m_anyPlaced = false;
  m_skippedRows.clear();
  m_outOfPlace.clear();
  m_siblingRetries = 0;
  m_findings = 0;
  m_bindingsMattered = false;
  m_relocated = Relocated{};
  m_admitted = Relocated{};
  m_anchorRead = AnchorRead{};
  m_strictnessMattered = false;
  m_strictnessUsed.clear();
}

bool CEDIValidator::WalkedClean() const {
  if (m_findings != 0 || m_bindingsMattered || m_strictnessMattered) return false;
  // The next walk reads each segment's strictness from the row this walk left it on.
  for (const auto& [segment, strict] : m_strictnessUsed)
    if (StrictHere(*segment) != strict) return false;
  return true;
}

void CEDIValidator::NoteStrictnessUsed(const CEDISeg* segment, bool segmentStrict, const CEDISeg* next) {
  if (!m_strictnessMattered) return;
  m_strictnessMattered = false;
  m_strictnessUsed.emplace_back(segment, segmentStrict);
  if (next) m_strictnessUsed.emplace_back(next, StrictHere(*next));
}

void CEDIValidator::Finding(int code, std::string_view tag, const char* format, bool addMessage) {
  std::string text(tag);
  ++m_findings;
  if (m_sink) m_sink->Report(EDIValidateKind::kSegment, code, text);
  // (a tag read from the data is quoted as findings quote values: the log stays valid UTF-8)
  if (addMessage && m_txn) m_txn->Messages().AddErrorF(code, format, QuotedValue(text).c_str());
}

bool CEDIValidator::IsStrict(const CEDISeg& segment) { return StrictOnKey(segment.GetTableKey(), segment.GetTag()); }

[[gnu::always_inline]] inline bool CEDIValidator::StrictHere(const CEDISeg& segment) const {
  // A segment of the transaction walked: its row's path read from the walk's definition.
  if (segment.GetParent() != m_txn || !m_walksOwnDefinition) return IsStrict(segment);
  const int row = segment.GetRowIndex();
  if (row < 0 || row >= RowCount()) return true;
  return StrictOnKey(m_definition->GetRowPath(row), segment.GetTag());
}

char CEDIValidator::AreaOf(const CEDISeg& segment) const {
  if (segment.GetParent() != m_txn || !m_walksOwnDefinition) return EDIAreaLetterOf(segment.GetTableKey());
  const int row = segment.GetRowIndex();
  if (row < 0 || row >= RowCount()) return 0;
  return m_definition->GetRowAreaLetter(row);
}

bool CEDIValidator::StrictOnKey(const std::string& key, std::string_view tag) {
  if (key.empty()) return true;
  // Bound to the row that opens the loop named after its own tag ("B.N1.N1").
  const std::size_t n = tag.size();
  if (key.size() < 2 * n + 1) return false;
  std::string_view tail = std::string_view(key).substr(key.size() - (2 * n + 1));
  return tail.substr(0, n) == tag && tail[n] == '.' && tail.substr(n + 1) == tag;
}

// --- Row search --------------------------------------------------------------

int CEDIValidator::FindRow(int start, int end, int level, std::string_view tag, int minimumStart,
                           bool strict) const {
  return FindRowOf(RowsOfTag(tag), start, end, level, minimumStart, strict);
}

namespace {

// The answers of row searches of this thread (CEDIValidator::SearchRows), by their question:
// the definition's rows (by their serial, which no other loading of rows shares), the tag's
// rows, the range, the level and whether TRADACOMS rules apply. A slot holds the question last
// asked of it; another question with the same hash takes the slot over. (All zero when empty, so
// a thread's table starts as zeroed memory.)
struct RowSearch {
  std::uint64_t serial = 0;  // 0: empty
  const int* rows = nullptr;
  int start = 0, end = 0, level = 0;
  bool tradacoms = false;
  int strictAnswer = 0, looseAnswer = 0;
  bool Asks(std::uint64_t s, const int* r, int b, int e, int l, bool t) const {
    return serial == s && rows == r && start == b && end == e && level == l && tradacoms == t;
  }
};
constexpr int kRowSearchSlots = 1024;

RowSearch& RowSearchSlot(std::uint64_t serial, const int* rows, int start, int end, int level) {
  std::uint64_t h = serial * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(rows);
  h = (h ^ static_cast<std::uint32_t>(start)) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(end)) << 20) ^ static_cast<std::uint32_t>(level)) *
      0x165667B19E3779F9ull;
  static_assert((kRowSearchSlots & (kRowSearchSlots - 1)) == 0, "a power of two");
  return ThreadTable<RowSearch, kRowSearchSlots>()[(h >> 40) & (kRowSearchSlots - 1)];
}

}  // namespace

int CEDIValidator::FindRowOf(const std::vector<int>& rows, int start, int end, int level, int minimumStart,
                             bool strict) const {
  if (minimumStart > start) start = minimumStart;
  if (start < 0) start = 0;
  end = std::min(end, RowCount());
  if (start >= end) return -1;
  const bool tradacoms = IsTradacoms();
  int strictAnswer = -1, looseAnswer = -1;
  const std::uint64_t serial = m_definition->GetRowsSerial();
  if (serial == 0) {
    SearchRows(rows, start, end, level, tradacoms, strictAnswer, looseAnswer);
  } else {
    RowSearch& slot = RowSearchSlot(serial, rows.data(), start, end, level);
    if (!slot.Asks(serial, rows.data(), start, end, level, tradacoms)) {
      SearchRows(rows, start, end, level, tradacoms, strictAnswer, looseAnswer);
      slot = RowSearch{serial, rows.data(), start, end, level, tradacoms, strictAnswer, looseAnswer};
    }
    strictAnswer = slot.strictAnswer;
    looseAnswer = slot.looseAnswer;
  }
  // Where a strict and a loose search differ, the walk depends on the segments' earlier
  // bindings (strictness).
  if (strictAnswer != looseAnswer) m_strictnessMattered = true;
  return strict ? strictAnswer : looseAnswer;
}

void CEDIValidator::SearchRows(const std::vector<int>& rows, int start, int end, int level, bool tradacoms,
                               int& strictAnswer, int& looseAnswer) const {
  const int base = RowLevel(start);
  int fallback = -1;
  // The answer for a strict and for a loose search, found together.
  strictAnswer = -1;
  looseAnswer = -1;
  for (auto it = std::lower_bound(rows.begin(), rows.end(), start); it != rows.end() && *it < end; ++it) {
    const int r = *it;
    const int lr = RowLevel(r);
    const bool opens = OpensLoop(r);
    const bool candidate = lr - base <= 1 && (lr <= level || opens || tradacoms);
    if (!candidate) continue;
    if (fallback < 0) fallback = r;
    const bool shaped =
        level == 99 || (lr == level && !opens) || (lr == level + 1 && opens) || (lr == level && opens && r == start);
    if (strictAnswer < 0 && shaped) strictAnswer = r;
    if (looseAnswer < 0 && shaped && (level == 99 || base >= lr)) looseAnswer = r;
    if (strictAnswer >= 0 && looseAnswer >= 0) break;
  }
  if (strictAnswer < 0) strictAnswer = fallback;
  if (looseAnswer < 0) looseAnswer = fallback;
}

namespace {

// The rows of a tag in a definition's rows, kept per thread by the rows' serial (which no other
// loading of rows shares: the list stays where it is while the serial stands) and the tag: every
// walk of a transaction asks for the tags the walk before it asked for.
struct TagRowsMemo {
  std::uint64_t serial = 0;  // 0: empty
  std::uint64_t key = 0;
  const std::vector<int>* rows = nullptr;
};
constexpr int kTagRowsMemoSlots = 256;

}  // namespace

const std::vector<int>& CEDIValidator::RowsOfTag(std::string_view tag) const {
  if (tag.size() > 8) return m_definition->GetRowsOfTag(tag);
  if (const std::uint64_t serial = m_definition->GetRowsSerial(); serial != 0) {
    const std::uint64_t key = EDITagKey(tag);
    const std::uint64_t h = (key ^ serial * 0xC2B2AE3D27D4EB4Full) * 0x9E3779B97F4A7C15ull;
    static_assert((kTagRowsMemoSlots & (kTagRowsMemoSlots - 1)) == 0, "a power of two");
    TagRowsMemo& slot = ThreadTable<TagRowsMemo, kTagRowsMemoSlots>()[(h >> 40) & (kTagRowsMemoSlots - 1)];
    if (slot.serial != serial || slot.key != key) slot = {serial, key, &m_definition->GetRowsOfTag(tag)};
    return *slot.rows;
  }
  if (m_rowsOf != m_definition) {
    for (TagRows& slot : m_tagRows) slot = {};
    m_rowsOf = m_definition;
  }
  const std::uint64_t key = EDITagKey(tag);
  TagRows& slot = m_tagRows[(key * 0x9E3779B97F4A7C15ull) >> 60];
  static_assert(kTagRowSlots == 16, "the slot is the hash's top four bits");
  if (slot.rows == nullptr || slot.key != key) slot = {key, &m_definition->GetRowsOfTag(tag)};
  return *slot.rows;
}

bool CEDIValidator::KeepsCurrentRow(bool probe, bool force) {
  if (m_depth == 0 && Dictionary() && Dictionary()->IsHL7()) m_depth = 1;
  if (probe || force || m_currentRow == -1) return false;
  m_matchedLevel = m_depth - 1;
  return true;
}

int CEDIValidator::FindRowInLevel(int last, const Level& level, int i, const std::vector<int>& rows,
                                  bool strict) const {
  const int r = FindRowOf(rows, last, level.end, i, -1, strict);
  return r != -1 ? r : FindRowOf(rows, level.first, level.end, i, -1, strict);
}

bool CEDIValidator::MissesItsLS(int row, int i, CEDISeg* previous) {
  const char* before = row > 0 ? m_definition->GetRowTag(row - 1) : "";
  return IsX12() && row > 0 && i > 0 && before[0] == 'L' && before[1] == 'S' && before[2] == 0 &&
         !TagIs(previous, "LS") &&
         std::strcmp(m_definition->GetRowTag(row), m_definition->GetRowTag(At(i - 1).first)) == 0;
}

int CEDIValidator::LocateRow(CEDISeg* segment, CEDISeg* previous, bool strict, bool probe, bool force) {
  if (KeepsCurrentRow(probe, force)) return m_currentRow;
  int last = m_lastRow;
  const std::string_view tag = segment->GetTag();
  const std::vector<int>& rows = RowsOfTag(tag);
  int i = m_depth - 1;
  for (; i >= 0; --i) {
    Level& level = At(i);
    int r = FindRowInLevel(last, level, i, rows, strict);
    // The top level is no loop, and a loop's first segment repeated while its row allows more
    // uses is counted against that row (two ODS in one diet group).
    if (r != -1 && r == level.first && i > 0 && !RepeatsFirstRow(r, m_useCount)) {
      // The loop of level i starts again.
      if (probe) return r;
      const int limit = m_definition->GetRowLoopRepeat(r);
      // A full loop gives way to a later loop of the same tag around it (1000A then 1000B).
      if (i > 0 && limit != kDctUnbounded && level.repeat + 1 > limit &&
          FindRow(level.end, At(i - 1).end, i - 1, tag, -1, strict) != -1) {
        last = std::max(last, level.end - 1);  // the search goes on past the full loop
        continue;
      }
      if (i > 0) ++level.repeat;
      if (limit != kDctUnbounded && level.repeat > limit)
        Finding(EDICode::kLoopMaxedOut, tag, EDICheckText::kLoopMaxedOut);
      m_matchedLevel = i;
      m_lastRow = last;
      return r;
    }
    if (MissesItsLS(r, i, previous)) {
      // A bounded loop's first row met without its "LS": search the enclosing level.
      r = -1;
      last = At(i - 1).first;
    }
    if (r != -1 && RestartsThroughLaterRow(r, level, i, last)) {
      // A group entered through a later row begins again there (an ORU's OBR after its OBX).
      if (probe) return r;
      ++level.repeat;
      const int limit = m_definition->GetRowLoopRepeat(level.first);
      if (limit != kDctUnbounded && level.repeat > limit) Finding(EDICode::kLoopMaxedOut, tag, EDICheckText::kLoopMaxedOut);
      m_matchedLevel = i;
      m_lastRow = level.first;
      return r;
    }
    if (r != -1 && r >= last) {
      if (const int outer = RepeatingGroupBefore(r, i, tag); outer > 0) {
        // A group that repeats is entered again before a later optional group is tried: a
        // second ORC after an order's specimen starts the next order, not a prior result's.
        Level& again = At(outer);
        if (probe) return again.first;
        ++again.repeat;
        const int limit = m_definition->GetRowLoopRepeat(again.first);
        if (limit != kDctUnbounded && again.repeat > limit) Finding(EDICode::kLoopMaxedOut, tag, EDICheckText::kLoopMaxedOut);
        m_matchedLevel = outer;
        m_lastRow = last;
        return again.first;
      }
      if (!probe) {
        r = NextRowWhenFull(r, level.end, i, tag, strict);
        m_matchedLevel = i;
        m_lastRow = last;
      }
      return r;
    }
  }
  if (!probe) {
    m_matchedLevel = i;
    m_lastRow = last;
  }
  return -1;
}

int CEDIValidator::RepeatingGroupBefore(int row, int i, std::string_view tag) {
  if (!IsHL7() || i <= 0) return 0;
  // (only a row of a group nested below the level's own rows, one the walk has not entered)
  if (RowLevel(row) <= RowLevel(At(i).first)) return 0;
  for (int j = i; j > 0; --j) {
    const int first = At(j).first;
    if (first == row || m_definition->GetRowTag(first) != tag) continue;
    const int limit = m_definition->GetRowLoopRepeat(first);
    if (limit == kDctUnbounded || limit > 1) return j;
  }
  return 0;
}

bool CEDIValidator::RestartsThroughLaterRow(int row, const Level& level, int i, int last) const {
  if (i == 0 || row <= level.first || row > last || !EntersThroughLaterRow(level.first, row)) return false;
  if (row == last) {
    // (met again on the last row placed: once that row is used up)
    const int maxUse = m_definition->GetRowMaxUse(row);
    if (row != m_lastRow || maxUse == kDctUnbounded || m_useCount < maxUse) return false;
  }
  // (only the group's optional first rows stand before it)
  return !SkipsMandatoryRow(level.first, row, RowLevel(level.first));
}

bool CEDIValidator::RepeatsFirstRow(int row, int uses) const {
  const int maxUse = m_definition->GetRowMaxUse(row);
  return row == m_lastRow && maxUse > 1 && (maxUse == kDctUnbounded || uses < maxUse);
}

int CEDIValidator::NextRowWhenFull(int row, int end, int level, std::string_view tag, bool strict) const {
  const int maxUse = m_definition->GetRowMaxUse(row);
  if (row != m_lastRow || OpensLoop(row) || maxUse == kDctUnbounded || m_useCount < maxUse) return row;
  const int next = FindRow(row + 1, end, level, tag, -1, strict);
  return next != -1 && RowLevel(next) == RowLevel(row) && !OpensLoop(next) ? next : row;
}

bool CEDIValidator::NextFits(int row, CEDISeg* segment, CEDISeg* next, bool nextStrict) {
  return NextRowAfter(row, segment, next, nextStrict) != -1;
}

namespace {

// The answers of look-ahead probes of this thread (CEDIValidator::NextRowAfter), by everything a
// probe reads: the definition's rows (by their serial), the next segment's tag and strictness,
// the row the segment would stand on, the open loops (each one's first row and end), the use
// count of the last row, the standard and whether the segment is an "LS". A probe changes nothing
// but the note that strictness mattered, which is kept with the answer. A slot holds the question
// last asked of it. (Deeper walks, and walks with a segment noted out of place, are not kept.)
constexpr int kProbeLevels = 8;
struct ProbeAnswer {
  std::uint64_t serial = 0;  // 0: empty
  std::uint64_t nextTag = 0;
  std::uint64_t shape = 0;  // the row, the use count, the depth, the standard, strictness and "LS"
  std::array<std::uint64_t, kProbeLevels> levels{};  // each open loop's first row and end
  int answer = -1;
  bool strictnessMattered = false;
};
constexpr int kProbeSlots = 2048;

// EDITagKey of a tag of at most 8 characters, read up to its end without measuring it first;
// false for a longer tag (which no key tells apart).
bool ShortTagKey(const char* tag, std::uint64_t& key) {
  key = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    if (tag[k] == 0) return true;
    key |= std::uint64_t{static_cast<unsigned char>(tag[k])} << (8 * k);
  }
  return tag[8] == 0;
}

thread_local bool t_rememberProbes = true;
thread_local std::uint64_t t_probesRemembered = 0;

// The first `depth` open loops of two probes alike (compared in place: most probes hold three or four).
bool SameLevels(const std::array<std::uint64_t, kProbeLevels>& a, const std::array<std::uint64_t, kProbeLevels>& b,
                int depth) {
  for (int i = 0; i < depth; ++i)
    if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)]) return false;
  return true;
}

}  // namespace

bool EDIRememberLookAheadProbes(bool on) { return std::exchange(t_rememberProbes, on); }

std::uint64_t EDIRememberedLookAheadProbes() { return t_probesRemembered; }

int CEDIValidator::NextRowAfter(int row, CEDISeg* segment, CEDISeg* next, bool nextStrict) {
  const std::uint64_t serial = m_definition->GetRowsSerial();
  std::uint64_t nextTag = 0;
  const int depth = m_depth;
  if (!t_rememberProbes || serial == 0 || depth <= 0 || depth > kProbeLevels ||
      m_levels.size() < static_cast<std::size_t>(depth) || !ShortTagKey(next->GetTag(), nextTag) ||
      !m_outOfPlace.empty())
    return ProbeNextRow(row, segment, next, nextStrict);
  const std::uint64_t shape = static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) |
                              static_cast<std::uint64_t>(static_cast<std::uint16_t>(m_useCount)) << 32 |
                              static_cast<std::uint64_t>(depth) << 48 |
                              static_cast<std::uint64_t>(static_cast<std::uint8_t>(m_standard)) << 52 |
                              (nextStrict ? std::uint64_t{1} << 62 : 0) |
                              (TagIs(segment, "LS") ? std::uint64_t{1} << 63 : 0);
  std::array<std::uint64_t, kProbeLevels> levels{};
  std::uint64_t h = (serial * 0x9E3779B97F4A7C15ull ^ nextTag) * 0xC2B2AE3D27D4EB4Full ^ shape;
  for (int i = 0; i < depth; ++i) {
    const Level& level = m_levels[static_cast<std::size_t>(i)];
    const std::uint64_t packed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(level.first)) << 32 |
                                 static_cast<std::uint32_t>(level.end);
    levels[static_cast<std::size_t>(i)] = packed;
    h = (h ^ packed) * 0x165667B19E3779F9ull;
  }
  h *= 0x9E3779B97F4A7C15ull;
  static_assert((kProbeSlots & (kProbeSlots - 1)) == 0, "a power of two");
  ProbeAnswer& slot = ThreadTable<ProbeAnswer, kProbeSlots>()[(h >> 40) & (kProbeSlots - 1)];
  // (a use count above the 16 bits kept is not remembered: the shape would not tell it)
  const bool keyed = m_useCount >= 0 && m_useCount <= 0xFFFF;
  // (the levels past the depth, which the shape holds, are 0 in both)
  if (keyed && slot.serial == serial && slot.nextTag == nextTag && slot.shape == shape && SameLevels(levels, slot.levels, depth)) {
    ++t_probesRemembered;
    if (slot.strictnessMattered) m_strictnessMattered = true;
    return slot.answer;
  }
  const bool mattered = std::exchange(m_strictnessMattered, false);
  const int answer = ProbeNextRow(row, segment, next, nextStrict);
  if (keyed) slot = ProbeAnswer{serial, nextTag, shape, levels, answer, m_strictnessMattered};
  m_strictnessMattered = m_strictnessMattered || mattered;
  return answer;
}

int CEDIValidator::ProbeNextRow(int row, CEDISeg* segment, CEDISeg* next, bool nextStrict) {
  const int savedDepth = m_depth;
  const int savedLast = m_lastRow;
  m_lastRow = row;
  // A probe changes no level; only the loop the segment would open is put back.
  const bool opens = OpensLoop(row) && row != At(m_depth - 1).first;
  int first = 0, end = 0, repeat = 0;
  if (opens) {
    Level& open = At(m_depth);
    first = open.first;
    end = open.end;
    repeat = open.repeat;
    open.first = row;
    open.end = LoopEnd(row) + 1;
    open.repeat = 1;
    ++m_depth;
  }
  const int probe = LocateRow(next, segment, nextStrict, true, false);
  m_depth = savedDepth;
  m_lastRow = savedLast;
  if (opens) {
    Level& open = At(m_depth);
    open.first = first;
    open.end = end;
    open.repeat = repeat;
  }
  return probe;
}

int CEDIValidator::LaterMessageTakingNext(CEDISeg* segment, CEDISeg* next, bool nextStrict) {
  const int row = m_currentRow;
  if (!OpensLoop(row)) return -1;
  auto takesNext = [&](int opener) {
    const int r = NextRowAfter(opener, segment, next, nextStrict);
    return r >= opener && r <= LoopEnd(opener);
  };
  if (takesNext(row)) return -1;
  // A loop started again was matched at its own level; its siblings belong to the level around it.
  const int around = m_matchedLevel > 0 && row == At(m_matchedLevel).first ? m_matchedLevel - 1 : m_matchedLevel;
  const int level = RowLevel(row);
  const int end = std::min(At(around).end, RowCount());
  for (int r = LoopEnd(row) + 1; r < end && RowLevel(r) >= level; ++r) {
    if (RowLevel(r) == level && OpensLoop(r) && segment->GetTag() == std::string_view(m_definition->GetRowTag(r)) &&
        takesNext(r)) {
      m_matchedLevel = around;
      return r;
    }
  }
  return -1;
}

int CEDIValidator::SiblingLoopTakingNext(CEDISeg* segment, CEDISeg* next, bool nextStrict) {
  if (!OpensLoop(m_currentRow)) return -1;
  const int level = RowLevel(m_currentRow);
  const int end = std::min(At(m_matchedLevel).end, RowCount());
  for (int r = LoopEnd(m_currentRow) + 1; r < end; ++r) {
    if (RowLevel(r) < level) break;
    if (RowLevel(r) == level && OpensLoop(r) && segment->GetTag() == std::string_view(m_definition->GetRowTag(r)) &&
        NextFits(r, segment, next, nextStrict))
      return r;
  }
  return -1;
}

int CEDIValidator::LookAhead(CEDISeg* segment, CEDISeg* previous, CEDISeg* next) {
  if (TagIs(next, "NTE")) return m_currentRow;
  const bool nextStrict = StrictHere(*next);
  // Every message of a TRADACOMS file opens its loop with MHD: the next segment tells them apart.
  const int message = IsTradacoms() ? LaterMessageTakingNext(segment, next, nextStrict) : -1;
  if (message != -1) return message;
  if (NextFits(m_currentRow, segment, next, nextStrict)) return m_currentRow;
  const int sibling = SiblingLoopTakingNext(segment, next, nextStrict);
  if (sibling != -1) return sibling;
  --m_depth;
  const int savedMatched = m_matchedLevel;
  // Placed further out only where the next segment then fits: a PRI whose next line item lacks
  // its LIN stays in its line item (the PIA after it then names the missing LIN), rather than
  // leaving the line items for a group the next segment cannot follow either.
  const int outer = NamesMissingLoopStarts() ? LocateRow(segment, previous, nextStrict, true, true) : -1;
  if (outer != -1 && !NextFits(outer, segment, next, nextStrict)) {
    ++m_depth;
    m_matchedLevel = savedMatched;
    return m_currentRow;
  }
  const int alt = LocateRow(segment, previous, nextStrict, false, true);
  if (alt == -1) {
    ++m_depth;
    m_matchedLevel = savedMatched;
    // The segment would strand the next one, which fits where the walk stands: the segment is
    // the one out of place (a CUX before the DTM it should follow, an N4 before its N3), and the
    // walk keeps its place for the segments after it.
    if (NextFitsWhereWalkStands(previous, next, nextStrict)) return -1;
    // Nothing further out either: keep the placement as it was.
    return m_currentRow;
  }
  return alt;
}

bool CEDIValidator::NextFitsWhereWalkStands(CEDISeg* previous, CEDISeg* next, bool nextStrict) {
  const int here = m_currentRow;
  m_currentRow = -1;
  const int nextHere = LocateRow(next, previous, nextStrict, true, false);
  m_currentRow = here;
  if (nextHere == -1) return false;
  // (a row the walk has used up does not count: the next segment is the one too many)
  const int maxUse = m_definition->GetRowMaxUse(nextHere);
  if (maxUse == kDctUnbounded || OpensLoop(nextHere)) return true;
  const int uses = m_deferMandatory ? m_rowUseCounts[static_cast<std::size_t>(nextHere)]
                                    : (nextHere == m_lastRow ? m_useCount : 0);
  return uses < maxUse;
}

bool CEDIValidator::StrandsNext(CEDISeg* segment, CEDISeg* previous, CEDISeg* next) {
  const FitsHere asked = std::exchange(m_fitsHere, FitsHere{});
  if (!next || TagIs(next, "NTE") || !DefinitionOf(*next)) return false;
  const bool nextStrict = StrictHere(*next);
  // The context look-ahead asked this already where the walk stands (nothing changed since).
  const bool fits = asked.segment == segment && asked.next == next && asked.row == m_currentRow &&
                            asked.nextStrict == nextStrict
                        ? asked.fits
                        : NextFits(m_currentRow, segment, next, nextStrict);
  return !fits && NextFitsWhereWalkStands(previous, next, nextStrict);
}

bool CEDIValidator::CameLate(CEDISeg* segment, CEDISeg* previous) {
  const std::vector<int>& rows = RowsOfTag(segment->GetTag());
  bool late = false;
  for (int i = m_depth - 1; i >= 0 && !late; --i) {
    const Level& level = At(i);
    // The rows of the loop instance the walk stands in, up to the last row placed: plain rows of
    // the loop's own level, and the first rows of the loops it holds.
    const int from = i == 0 ? 0 : level.first;
    const int own = i == 0 ? 0 : RowLevel(level.first);
    for (auto it = std::lower_bound(rows.begin(), rows.end(), from); it != rows.end() && *it <= m_lastRow; ++it) {
      const int r = *it;
      if (r == m_lastRow) continue;  // (one more use of the last row is no late segment)
      if ((RowLevel(r) == own && !OpensLoop(r)) || (RowLevel(r) == own + 1 && OpensLoop(r))) {
        late = true;
        break;
      }
    }
  }
  if (!late) return false;
  CEDISeg* next = segment->GetNext();
  return !next || NextFitsWhereWalkStands(previous, next, StrictHere(*next));
}

// --- Steps of the walk -------------------------------------------------------

bool CEDIValidator::CheckUnknownSegment(CEDISeg* segment) {
  const CEDIDictSeg* def = DefinitionOf(*segment);
  if (!def) {
    BindSegment(*segment);
    def = DefinitionOf(*segment);
  }
  if (def) return false;
  const bool hl7Z = IsHL7() && segment->GetTag()[0] == 'Z';
  if (!hl7Z) Finding(EDICode::kUnknownSegment, segment->GetTag(), EDICheckText::kUnknownSegment);
  segment->SetRowIndex(-1);
  return true;
}

bool CEDIValidator::CheckBoundedLoop(CEDISeg* segment, CEDISeg* previous) {
  if (!IsX12() || !TagIs(segment, "LE") || segment->GetElementCount() < 1) return true;
  const std::string_view id = segment->GetElement(0);
  for (int d = m_depth; d >= 0; --d) {
    Level& level = At(d);
    if (level.boundedId != id) continue;
    m_currentRow = level.end;
    if (std::strcmp(m_definition->GetRowTag(m_currentRow), "LE") != 0) --m_currentRow;
    m_matchedLevel = level.boundedLevel;
    return true;
  }
  if (TagIs(previous, "LS") && previous->GetElement(0) == id) return true;  // an empty bounded loop
  Finding(EDICode::kUnexpectedSegment, segment->GetTag(), EDICheckText::kBoundedLoopEnder);
  return false;
}

[[gnu::always_inline]] inline void CEDIValidator::RecordBoundedLoop(CEDISeg* segment, bool sameLevel) {
  if (IsX12() && TagIs(segment, "LS") && segment->GetElementCount() >= 1) {
    segment->SetRowIndex(m_currentRow - 1);
    Level& level = At(sameLevel ? m_depth - 1 : m_depth);
    level.boundedId.assign(segment->GetElement(0));
    level.boundedLevel = RowLevel(m_currentRow - 1);
  } else if (!sameLevel) {
    At(m_depth).boundedId.clear();
  }
}

CEDIValidator::Mandatory CEDIValidator::CheckMandatorySegments(CEDISeg* segment, CEDISeg*, bool strict) {
  // Only the rows after the last placed one and before the segment's can be skipped ones.
  if (m_currentRow <= m_lastRow + 1) return Mandatory::Pass;
  const bool nested = RowLevel(m_currentRow) != 0;
  const bool jump = nested && m_currentRow != 0 && RowLevel(m_currentRow - 1) == 0;
  // Rows inside loops are checked as well as the top level (an N3 skipped in a name loop); a row
  // of the segment's own tag is not skipped: the segment stands for one of the tag's usages there.
  // Nor is the row of a segment reported out of place in this loop: it was there, elsewhere.
  // (`r` is one of the mandatory rows that open no loop: only its level and tag are read)
  auto skipped = [&](int r) {
    if (RowLevel(r) != m_depth - 1) return false;
    const char* tag = m_definition->GetRowTag(r);
    return !(nested && std::strcmp(tag, segment->GetTag()) == 0) && m_outOfPlace != tag;
  };
  // Only mandatory rows that open no loop can be skipped ones.
  // (those after the last placed row and before the segment's: a slice found without a search)
  const std::span<const int> between = m_definition->GetMandatoryPlainRowsIn(m_lastRow + 1, m_currentRow);
  bool anySkipped = false;
  for (const int r : between) {
    if (!skipped(r)) continue;
    anySkipped = true;
    if (strict && !jump) {
      m_strictnessMattered = true;  // a loose search would have reported instead
      return Mandatory::Retry;
    }
    // The skipped row's segment comes next: this segment is out of place (a CUX before the DTM
    // it should follow, an N4 before its N3), not the next one missing.
    if (TagIs(segment->GetNext(), m_definition->GetRowTag(r))) return Mandatory::Misplaced;
  }
  if (!anySkipped) return Mandatory::Pass;
  bool failed = false;
  for (const int r : between) {
    if (!skipped(r)) continue;
    if (m_deferMandatory) {
      m_skippedRows.push_back(r);  // the driver's result is set when they are reported
      continue;
    }
    Finding(EDICode::kMandatorySegmentMissing, m_definition->GetRowTag(r), EDICheckText::kMandatorySegmentMissing);
    failed = true;
  }
  return failed ? Mandatory::Failed : Mandatory::Pass;
}

void CEDIValidator::CheckBodyPresent(CEDISeg* segment, CEDISeg* anchor) {
  if (!segment || !anchor) return;
  // (the segment's area is read only after a heading anchor: most anchors are not; the areas
  // are the first names of the rows' paths, read without the paths)
  if (AreaOf(*anchor) != 'H') return;
  const char now = m_definition->GetRowAreaLetter(m_currentRow);
  const char held = segment->GetRowIndex() >= 0 ? AreaOf(*segment) : now;
  const char s = held == 0 ? now : held;
  // A row the segment holds from before (an earlier walk, or an earlier pass of this one that
  // tried another usage) decides here when it stands in another area than the row taken now:
  // a walk over the same data from other rows could decide otherwise.
  if ((s == 'T') != (now == 'T')) m_bindingsMattered = true;
  if (s != 'T') return;
  // (a mandatory row of a loop the transaction may leave out is no body it must hold: a 997
  // without any AK2 loop needs none of the loop's AK5)
  bool inOptionalLoop = false;
  for (int r = 0; r < m_currentRow; ++r) {
    const bool opens = OpensLoop(r);
    if (RowLevel(r) == 0) inOptionalLoop = false;
    if (RowLevel(r) == 1 && opens) inOptionalLoop = m_definition->GetRowRequirement(r) != 'M';
    if (!opens && inOptionalLoop) continue;
    if (m_definition->GetRowAreaLetter(r) == 'B' && m_definition->GetRowRequirement(r) == 'M' &&
        RowLevel(r) == 1) {
      // (named already as a loop the segment passed by)
      if (std::find(m_passedRows.begin(), m_passedRows.end(), r) != m_passedRows.end()) return;
      Finding(EDICode::kMandatorySegmentMissing, m_definition->GetRowTag(r), EDICheckText::kMandatorySegmentMissing);
      return;
    }
  }
}

bool CEDIValidator::CheckMandatoryAtEnd(int segments) {
  if (!m_anyPlaced) return false;
  bool missed = false;
  for (int r = m_lastRow + 1; r < RowCount(); ++r) {
    // A plain row belongs to its level; a loop's first row to the level that holds the loop.
    if (OpensLoop(r)) continue;  // a message cut short misses its trailer, not each loop before it
    const int level = RowLevel(r);
    if (level > m_depth - 1) continue;
    // Only rows of the loop instance that stands open at its level (not of a later sibling loop).
    const Level& open = At(level);
    if (r >= open.end || (level > 0 && r <= open.first)) continue;
    if (!MustMeet(r, level)) continue;
    const char* tag = m_definition->GetRowTag(r);
    if (!missed && m_sink) {
      m_sink->segmentPosition = segments + 1;
      m_sink->currentSegment = nullptr;
    }
    Finding(EDICode::kMandatorySegmentMissing, tag, EDICheckText::kMandatorySegmentMissing);
    missed = true;
  }
  return missed;
}

int CEDIValidator::NoteRow() const {
  const bool mattered = m_strictnessMattered;  // a loose search whatever the bindings
  const int n = FindRow(0, RowCount(), 0, "NTE", -1, false);
  m_strictnessMattered = mattered;
  return n >= 0 && m_definition->GetRowRequirement(n) == 'F' ? n : -1;
}

void CEDIValidator::ReportUnplaced(CEDISeg* segment, bool strict) {
  int code = EDICode::kNotInSet;
  const char* reason = EDICheckText::kNotInSet;
  if (FindRow(0, RowCount(), 99, segment->GetTag(), -1, strict) != -1) {
    code = EDICode::kOutOfOrder;
    reason = EDICheckText::kOutOfOrder;
  }
  if (m_sink) m_sink->Report(EDIValidateKind::kSegment, code, segment->GetTag());
  // An "LS" out of order is reported to the sink only.
  if (!(code == EDICode::kOutOfOrder && TagIs(segment, "LS")))
    m_txn->Messages().AddErrorF(code, EDICheckText::kTagAndReason, segment->GetTag(), reason);
  ++m_findings;
  m_outOfPlace = segment->GetTag();
}

void CEDIValidator::CheckHeadingToTrailer(CEDISeg* segment, CEDISeg* previous) {
  // (a later pass over the segment finds the segments before it where they stood)
  if (m_anchorRead.segment == segment && m_anchorRead.previous == previous && !m_anchorRead.heading) return;
  CEDISeg* anchor = previous;
  if (previous && OnFloatingRow(*previous, *m_definition)) {
    anchor = previous->GetPrev();
    while (anchor && OnFloatingRow(*anchor, *m_definition)) anchor = anchor->GetPrev();
  }
  m_anchorRead = AnchorRead{segment, previous, anchor && AreaOf(*anchor) == 'H'};
  if (m_anchorRead.heading) CheckBodyPresent(segment, anchor);
}

void CEDIValidator::OpenLoopOrRecord(CEDISeg* segment, CEDISeg* previous) {
  if (OpensLoop(m_currentRow) && m_currentRow != At(m_depth - 1).first) {
    Level& open = At(m_depth);
    open.repeat = 1;
    open.first = m_currentRow;
    open.end = LoopEnd(m_currentRow) + 1;
    m_outOfPlace.clear();
    RecordBoundedLoop(previous, false);
    ++m_depth;
  } else {
    RecordBoundedLoop(segment, true);
  }
}

bool CEDIValidator::SkipsMandatoryRow(int opener, int row, int level) const {
  for (int r = opener + 1; r < row; ++r)
    if (MustMeet(r, level)) return true;
  return false;
}

bool CEDIValidator::EntersThroughLaterRow(int opener, int row) const {
  return IsHL7() && m_definition->GetRowRequirement(opener) != 'M' && m_definition->GetRowRequirement(row) == 'M';
}

bool CEDIValidator::OpenLoopOfMissingStart(CEDISeg* segment, CEDISeg* previous) {
  const std::string_view tag = segment->GetTag();
  // A segment whose row the walk has passed, while the segment after it fits where the walk
  // stands, came late (a REF after the FOB it should precede): it is the one out of order, no
  // loop lacks its start.
  if (RestartLoopOfMissingStart(segment, previous)) return true;
  if (CameLate(segment, previous)) return false;
  for (int i = m_depth - 1; i >= 0; --i) {
    const Level& level = At(i);
    const int end = std::min(level.end, RowCount());
    // A child loop of level i not entered yet whose own rows (not its first) hold the tag, or
    // the first row of a loop nested in it (a contact's CTA after a party without its NAD).
    int opener = -1;
    for (int r = std::max(m_lastRow + 1, level.first + 1); r < end; ++r) {
      if (RowLevel(r) <= i) {
        // A mandatory row of the level before the loop: the segment came early, it is not the
        // loop that lacks its start (an IK5 before the AK1).
        if (m_definition->GetRowRequirement(r) == 'M' && !OpensLoop(r)) break;
        opener = -1;
        continue;
      }
      if (RowLevel(r) == i + 1 && OpensLoop(r)) {
        opener = r;
        continue;
      }
      const bool nested = RowLevel(r) == i + 2 && OpensLoop(r);
      if (opener < 0 || (RowLevel(r) != i + 1 && !nested) || tag != m_definition->GetRowTag(r)) continue;
      // (a nested loop stands for the loop's start only when no mandatory row of the loop comes
      // before it: parties before an LX that must hold its AT7 first are no LX loop)
      if (nested && SkipsMandatoryRow(opener, r, i + 1)) continue;
      // The loop's first segment comes next: this one is out of order, the loop is not headless.
      if (TagIs(segment->GetNext(), m_definition->GetRowTag(opener))) return false;
      // The loop's first segment is missing (a loop stands on its first segment whatever the
      // loop's own requirement): reported once, and the walk goes on inside the loop. An HL7
      // group whose first segment is optional is entered through a mandatory later one (an
      // order group whose container SAC is left out, entered by its ORC).
      if (!EntersThroughLaterRow(opener, r)) {
        Finding(EDICode::kMandatorySegmentMissing, m_definition->GetRowTag(opener),
                EDICheckText::kMandatorySegmentMissing);
        m_mandatoryMissed = true;
      }
      Level& open = At(i + 1);
      open.first = opener;
      open.end = LoopEnd(opener) + 1;
      open.repeat = 1;
      open.boundedId.clear();
      m_depth = i + 2;
      m_lastRow = opener;
      m_currentRow = r;
      return true;
    }
  }
  return false;
}

bool CEDIValidator::UsedInInstance(int row, int opener, const CEDISeg* previous) const {
  // (back through the segments placed since the instance's first one)
  for (const CEDISeg* s = previous; s; s = s->GetPrev()) {
    const int at = s->GetRowIndex();
    if (at == row) return true;
    if (at == opener) return false;
  }
  return false;
}

bool CEDIValidator::RestartLoopOfMissingStart(CEDISeg* segment, CEDISeg* previous) {
  if (!NamesMissingLoopStarts()) return false;
  const std::string_view tag = segment->GetTag();
  for (int i = m_depth - 1; i > 0; --i) {
    Level& level = At(i);
    const int opener = level.first;
    if (!OpensLoop(opener) || tag == m_definition->GetRowTag(opener)) continue;
    const int limit = m_definition->GetRowLoopRepeat(opener);
    if (limit != kDctUnbounded && level.repeat >= limit) continue;
    const int own = RowLevel(opener);
    const int end = std::min({level.end, RowCount(), m_lastRow + 1});
    for (int r = opener + 1; r < end; ++r) {
      if (RowLevel(r) != own || OpensLoop(r) || tag != m_definition->GetRowTag(r)) continue;
      // (only optional rows of the loop before it, and a row this instance has had already)
      if (SkipsMandatoryRow(opener, r, own) || !UsedInInstance(r, opener, previous)) break;
      // The loop's first segment comes next: this one is out of order.
      if (TagIs(segment->GetNext(), m_definition->GetRowTag(opener))) return false;
      Finding(EDICode::kMandatorySegmentMissing, m_definition->GetRowTag(opener), EDICheckText::kMandatorySegmentMissing);
      m_mandatoryMissed = true;
      ++level.repeat;
      ClearUseCountsIn(level);
      m_depth = i + 1;
      m_lastRow = opener;
      m_currentRow = r;
      return true;
    }
  }
  return false;
}

int CEDIValidator::PlaceRow(CEDISeg* segment, CEDISeg* previous, bool strict, int noteRow, int& result, int walkDepth) {
  const bool onNote = m_currentRow == noteRow;
  const int depthBefore = m_depth;
  m_passedRows.clear();
  if (!onNote) m_depth = m_matchedLevel + 1;
  const bool topLevel = !onNote && RowLevel(m_currentRow) == 0;
  // A segment that leaves nested loops for an outer level is not checked for skipped rows of
  // its level here (CheckPassedRows looks at them).
  const bool outwards = !topLevel && RowLevel(m_currentRow) < RowLevel(m_lastRow);
  if (onNote && outwards) return 0;
  const Mandatory m =
      outwards ? Mandatory::Pass : CheckMandatorySegments(segment, previous, topLevel ? false : strict);
  if (m == Mandatory::Misplaced) {
    m_depth = depthBefore;  // the walk keeps its place
    return 2;
  }
  if (m == Mandatory::Retry) return 1;
  if (!onNote) CheckPassedRows(std::max(depthBefore, walkDepth), outwards, segment);
  if (topLevel) At(m_depth - 1).first = m_currentRow;
  if (m == Mandatory::Failed) result = 0;
  return 0;
}

[[gnu::always_inline]] inline bool CEDIValidator::MustMeetMandatory(int r, int rowLevel, bool opensLoop, int level) const {
  // HL7 groups and TRADACOMS messages have no requirement of their own in the dictionaries.
  const bool met = opensLoop ? rowLevel == level + 1 && !IsHL7() && !IsTradacoms() : rowLevel == level;
  if (!met) return false;  // (the tag compared last: most rows are of another level)
  // One reported out of place was there.
  const char* tag = m_definition->GetRowTag(r);
  return m_outOfPlace.empty() ? tag[0] != 0 : m_outOfPlace != tag;
}

bool CEDIValidator::MustMeet(int r, int level) const {
  if (m_definition->GetRowRequirement(r) != 'M') return false;
  return MustMeetMandatory(r, RowLevel(r), OpensLoop(r), level);
}


void CEDIValidator::MissingRow(int r) {
  m_passedRows.push_back(r);
  if (m_deferMandatory) {
    m_skippedRows.push_back(r);  // the driver's result is set when they are reported
    return;
  }
  Finding(EDICode::kMandatorySegmentMissing, m_definition->GetRowTag(r), EDICheckText::kMandatorySegmentMissing);
  // (a loop not entered is reported as the body check reports it: the walk's result stands)
  if (!OpensLoop(r)) m_mandatoryMissed = true;
}

void CEDIValidator::CheckPassedRows(int depthBefore, bool outwards, const CEDISeg* segment) {
  const int matched = m_matchedLevel;
  const int row = m_currentRow;
  const int uses = m_deferMandatory ? m_rowUseCounts[static_cast<std::size_t>(row)] : m_useCount;
  // The first row of an open loop met again starts the loop anew (unless it is one more use of
  // that row): the instance that stood open ends here too.
  const bool restart = matched > 0 && row == At(matched).first && !RepeatsFirstRow(row, uses);
  for (int j = restart ? matched : matched + 1; j < depthBefore; ++j) {
    const Level& level = At(j);
    // (only a loop the walk stands in: the last row placed is one of its rows)
    if (m_lastRow < level.first || m_lastRow >= level.end) continue;
    // (the rows of a loop have the level of its first row, whichever stack level holds it)
    const int rows = RowLevel(level.first);
    const int end = std::min(level.end, RowCount());
    for (const auto& m : m_definition->GetMandatoryRowShapesIn(std::max(m_lastRow, level.first) + 1, end))
      if (MustMeetMandatory(m.row, m.level, m.opensLoop, rows)) MissingRow(m.row);
  }
  if (restart) return;
  // Between the last row and this one, at the segment's own level: the mandatory loops not
  // entered, and, for a segment coming back from nested loops, the rows themselves (not of its
  // own tag: it stands for one of the tag's usages there).
  const int rows = matched == 0 ? 0 : RowLevel(At(matched).first);
  for (const auto& m : m_definition->GetMandatoryRowShapesIn(m_lastRow + 1, row)) {
    if (!MustMeetMandatory(m.row, m.level, m.opensLoop, rows)) continue;
    if (!m.opensLoop && (!outwards || std::strcmp(m_definition->GetRowTag(m.row), segment->GetTag()) == 0)) continue;
    MissingRow(m.row);
  }
}

// --- The ordinary driver -----------------------------------------------------

// Where clean walks of the ordinary driver left the segments of a transaction, by everything its
// placements read: the definition's rows (by their serial, which no other loading of rows
// shares, and the definition and its dictionary), the standard, and every segment's tag and the
// row it stood on before the walk (which tells its strictness and area). The walk reads no
// value but those of a bounded loop's "LS" and "LE", whose transactions are not kept; nor
// are those with a segment unbound, of another parent or with a tag over 8 characters. A slot
// holds the last clean walk of its hash.
struct CEDIValidator::WalkShape {
  std::uint64_t serial = 0;  // 0: empty
  const CEDIDictTxn* definition = nullptr;
  const CEDIDictionary* dictionary = nullptr;
  int standard = -1;
  std::uint64_t hash = 0;
  std::vector<std::uint64_t> segments;  // each segment's tag key and its row before the walk
  std::vector<std::int32_t> rows;        // the row the walk left each segment on
  // The strictness the walk noted as used (CEDIValidator::NoteStrictnessUsed), by the segment's
  // index: a walk of the same shape reads the same.
  std::vector<std::pair<std::int32_t, bool>> strictnessUsed;
};

namespace {

constexpr int kWalkShapeSlots = 64;
// (longer transactions are walked: they seldom come twice alike)
constexpr std::size_t kWalkShapeSegments = 256;

thread_local bool t_rememberShapes = true;
thread_local std::uint64_t t_shapesRemembered = 0;
// The ordinary walks in progress on this thread: a walk started from within another (a sink
// that validates while it is told) neither reads nor changes the memo the outer one uses.
thread_local int t_shapeWalks = 0;

struct ShapeWalk {
  ShapeWalk() { ++t_shapeWalks; }
  ~ShapeWalk() { --t_shapeWalks; }
  ShapeWalk(const ShapeWalk&) = delete;
  ShapeWalk& operator=(const ShapeWalk&) = delete;
};

// A place in a transaction's segments and its number (from 0). The walk notes the segments
// whose strictness it used in their order, so one pass from the first segment numbers them all:
// the cursor goes on from where the last one stood, and back to the start only for a segment
// before it.
struct SegmentCursor {
  explicit SegmentCursor(CEDISeg* first) : first(first), at(first) {}
  // Moves to `wanted`; false (at the end) when it is not among the segments.
  bool Find(const CEDISeg* wanted) {
    while (at && at != wanted) Step();
    if (at) return true;
    Restart();
    while (at && at != wanted) Step();
    return at != nullptr;
  }
  // The segment numbered `index` (null past the last).
  CEDISeg* At(std::int32_t index) {
    if (index < number) Restart();
    while (at && number < index) Step();
    return at;
  }
  void Step() {
    at = at->GetNext();
    ++number;
  }
  void Restart() {
    at = first;
    number = 0;
  }
  CEDISeg* first;
  CEDISeg* at;
  std::int32_t number = 0;
};

}  // namespace

bool EDIRememberWalkShapes(bool on) { return std::exchange(t_rememberShapes, on); }

std::uint64_t EDIRememberedWalkShapes() { return t_shapesRemembered; }

bool CEDIValidator::ReadWalkShape(std::vector<std::uint64_t>& shape, std::uint64_t& hash) const {
  shape.clear();
  const std::uint64_t serial = m_definition->GetRowsSerial();
  if (!t_rememberShapes || !m_walksOwnDefinition || serial == 0) return false;
  const std::uint64_t lsKey = EDITagKey("LS"), leKey = EDITagKey("LE");
  std::uint64_t h = serial * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_standard));
  for (const CEDISeg* s = m_txn->GetFirstSegment(); s; s = s->GetNext()) {
    std::uint64_t tag = 0;
    if (shape.size() >= 2 * kWalkShapeSegments || s->GetParent() != m_txn || !ShortTagKey(s->GetTag(), tag) ||
        tag == lsKey || tag == leKey || !DefinitionOf(*s))
      return false;
    const std::uint64_t row = static_cast<std::uint32_t>(s->GetRowIndex());
    shape.push_back(tag);
    shape.push_back(row);
    h = ((h ^ tag) * 0xC2B2AE3D27D4EB4Full ^ row) * 0x165667B19E3779F9ull;
  }
  hash = h ^ (h >> 31);
  return true;
}

int CEDIValidator::ValidateTransaction() {
  Reset();
  At(0).end = RowCount();
  thread_local std::vector<std::uint64_t> shape;
  std::uint64_t hash = 0;
  const bool shaped = t_shapeWalks == 0 && ReadWalkShape(shape, hash);
  const ShapeWalk walking;
  WalkShape* slot = nullptr;
  if (shaped) {
    static_assert((kWalkShapeSlots & (kWalkShapeSlots - 1)) == 0, "a power of two");
    slot = &ThreadTable<WalkShape, kWalkShapeSlots>()[(hash >> 40) & (kWalkShapeSlots - 1)];
    if (slot->serial == m_definition->GetRowsSerial() && slot->hash == hash && slot->definition == m_definition &&
        slot->dictionary == Dictionary() && slot->standard == m_standard && slot->segments == shape) {
      ++t_shapesRemembered;
      return PlaceAsRemembered(*slot);
    }
  }
  const int walked = WalkTransaction();
  // Kept: a walk that found nothing and whose decisions no earlier binding swayed beyond what
  // the shape holds (what it noted of the strictness it used is kept with it).
  if (slot && walked == 1 && m_findings == 0 && !m_mandatoryMissed && !m_bindingsMattered &&
      !m_strictnessMattered) {
    slot->serial = m_definition->GetRowsSerial();
    slot->definition = m_definition;
    slot->dictionary = Dictionary();
    slot->standard = m_standard;
    slot->hash = hash;
    slot->segments = shape;
    slot->rows.clear();
    for (const CEDISeg* s = m_txn->GetFirstSegment(); s; s = s->GetNext()) slot->rows.push_back(s->GetRowIndex());
    slot->strictnessUsed.clear();
    SegmentCursor cursor(m_txn->GetFirstSegment());
    for (const auto& [used, strict] : m_strictnessUsed) {
      if (!cursor.Find(used)) slot->serial = 0;  // (a segment not of the transaction: the walk is not kept)
      slot->strictnessUsed.emplace_back(cursor.number, strict);
    }
  }
  return walked;
}

int CEDIValidator::PlaceAsRemembered(const WalkShape& known) {
  const std::vector<std::int32_t>& rows = known.rows;
  // As the walk does it for a clean transaction, step for step, but for the search of the rows.
  int position = 0;
  for (CEDISeg* segment = m_txn->GetFirstSegment(); segment; segment = segment->GetNext()) {
    ++position;
    if (m_sink) {
      m_sink->segmentPosition = position;
      m_sink->currentSegment = segment;
    }
    if (m_digest) m_digest->Segment(*segment, *m_txn);
    segment->SetRowIndex(rows[static_cast<std::size_t>(position - 1)]);
    m_anyPlaced = true;
    ValidateSegment(*segment, m_sink, m_checkRepeats);
    if (m_sink) m_sink->currentSegment = segment;
  }
  // What the walk noted of the strictness it used, in its order, for WalkedClean.
  SegmentCursor cursor(m_txn->GetFirstSegment());
  for (const auto& [index, strict] : known.strictnessUsed) m_strictnessUsed.emplace_back(cursor.At(index), strict);
  return 1;
}

int CEDIValidator::WalkTransaction() {
  const int noteRow = NoteRow();
  int result = 1;
  CEDISeg* previous = nullptr;
  int position = 0;
  for (CEDISeg* segment = m_txn->GetFirstSegment(); segment; previous = segment, segment = segment->GetNext()) {
    ++position;
    if (m_sink) {
      m_sink->segmentPosition = position;
      m_sink->currentSegment = segment;
    }
    if (CheckUnknownSegment(segment)) continue;
    if (m_digest) m_digest->Segment(*segment, *m_txn);
    m_matchedLevel = 0;
    m_currentRow = -1;
    bool strict = StrictHere(*segment);
    const bool segmentStrict = strict;
    CEDISeg* next = segment->GetNext();
    // A note on the floating note row stands anywhere.
    bool onNote = TagIs(segment, "NTE") && noteRow >= 0;
    if (onNote) {
      m_currentRow = noteRow;
    } else if (!CheckBoundedLoop(segment, previous)) {
      result = 0;
    }
    bool resynchronised = false;
    for (;;) {
      if (!onNote) {
        m_currentRow = LocateRow(segment, previous, strict, false, false);
        // A loop nested in one the walk never entered (a CTA after a party without its NAD):
        // the outer loop's start is missing.
        if (m_currentRow != -1 && !IsTradacoms() && RowLevel(m_currentRow) > m_matchedLevel + 1) m_currentRow = -1;
        // (a segment the look-ahead finds out of place is the one moved: no loop lacks its start)
        bool moved = false;
        if (next && m_currentRow != -1) {
          m_currentRow = LookAhead(segment, previous, next);
          moved = m_currentRow == -1;
        }
        if (m_currentRow == -1 && !moved && !resynchronised && OpenLoopOfMissingStart(segment, previous)) {
          resynchronised = true;
          continue;
        }
        if (m_currentRow == -1) break;
      }
      onNote = false;
      const int placed = PlaceRow(segment, previous, strict, noteRow, result);
      if (placed == 2) m_currentRow = -1;  // out of place
      if (placed != 1) break;
      m_currentRow = -1;  // search again without strictness
      strict = false;
    }
    NoteStrictnessUsed(segment, segmentStrict, next);
    if (m_currentRow == -1) {
      ReportUnplaced(segment, strict);
      result = 0;
      continue;
    }
    CheckHeadingToTrailer(segment, previous);
    OpenLoopOrRecord(segment, previous);
    const int row = m_currentRow;
    if (row == m_lastRow) {
      ++m_useCount;
      const int maxUse = m_definition->GetRowMaxUse(row);
      if (maxUse != kDctUnbounded && m_useCount > maxUse && !OpensLoop(row))
        Finding(EDICode::kSegmentMaxUse, segment->GetTag(), EDICheckText::kSegmentMaxUse);
    } else {
      m_useCount = 1;
      if (row != noteRow) m_lastRow = row;
    }
    segment->SetRowIndex(row);
    m_anyPlaced = true;
    ValidateSegment(*segment, m_sink, m_checkRepeats);
    if (m_sink) m_sink->currentSegment = segment;
  }
  if (CheckMandatoryAtEnd(position)) result = 0;
  return m_mandatoryMissed ? 0 : result;
}

// --- The context driver ------------------------------------------------------

int CEDIValidator::LocateRowInContext(CEDISeg* segment, CEDISeg* previous, bool strict, bool probe, bool force) {
  if (KeepsCurrentRow(probe, force)) return m_currentRow;
  int last = m_lastRow;
  const std::string_view tag = segment->GetTag();
  const std::vector<int>& rows = RowsOfTag(tag);
  int i = m_depth - 1;
  for (; i >= 0; --i) {
    Level& level = At(i);
    int r = FindRowInLevel(last, level, i, rows, strict);
    if (r != -1 && r == level.first && i > 0 &&
        !RepeatsFirstRow(r, m_rowUseCounts[static_cast<std::size_t>(r)])) {
      if (probe) return r;
      const int limit = m_definition->GetRowLoopRepeat(r);
      if (i > 0) {
        if (limit != kDctUnbounded && level.repeat + 1 > limit) continue;  // full: try one level out
        ++level.repeat;
        ClearUseCountsIn(level);
      }
      m_matchedLevel = i;
      m_lastRow = last;
      return r;
    }
    if (MissesItsLS(r, i, previous)) {
      // A bounded loop's first row met without its "LS": search the enclosing level.
      r = -1;
      last = At(i - 1).first;
    }
    if (r != -1 && r >= last) {
      if (probe) return r;
      if (RowLevel(r) > i + 1 && TagIs(segment, "CLM")) {
        // A claim met below its hierarchical level: anchor the loops on the HL row before it.
        const int h = FindRow(last, level.end, i, "HL", -1, strict);
        if (h != -1) {
          const int hl = RowLevel(h);
          At(hl).first = h;
          At(hl).end = LoopEnd(h) + 1;
          At(hl + 1).first = r;
          At(hl + 1).end = LoopEnd(r) + 1;
          m_matchedLevel = hl + 1;
          m_lastRow = h;
          return r;
        }
      }
      // A row inside a hierarchical level the walk has not entered is no place for the segment:
      // its HL is missing, and the recovery names it where the segment stands.
      if (EntersLevelWithoutHL(r, i)) continue;
      m_matchedLevel = i;
      m_lastRow = last;
      return r;
    }
  }
  if (!probe) {
    m_matchedLevel = i;
    m_lastRow = last;
  }
  return -1;
}

namespace {

// The answers of EntersLevelWithoutHL's search of this thread, by the definition's rows (their
// serial), the row and the loop searched from (its first row and level). (All zero when empty.)
struct HLSearch {
  std::uint64_t serial = 0;  // 0: empty
  int row = 0, stop = 0, own = 0;
  bool answer = false;
};
constexpr int kHLSearchSlots = 256;
thread_local std::uint64_t t_hlSearches = 0;

}  // namespace

std::uint64_t EDIHLLevelSearches() { return t_hlSearches; }

bool CEDIValidator::EntersLevelWithoutHL(int row, int i) {
  if (!IsX12()) return false;
  // The level of the rows of stack level i's loop; a row of that level, or the first row of a
  // loop one level below, is entered in order. Deeper, the loops around the row are entered
  // without their first segments.
  const int own = i > 0 ? RowLevel(At(i).first) : 0;
  const int want = RowLevel(row) - (OpensLoop(row) ? 1 : 0);
  if (want <= own) return false;
  const int stop = i > 0 ? At(i).first : 0;
  // (the answer reads nothing but the definition's rows: asked again, it is remembered)
  const std::uint64_t serial = m_definition->GetRowsSerial();
  if (serial == 0) return SearchHLAbove(row, stop, own, want);
  const std::uint64_t h = (serial * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(row)) * 0xC2B2AE3D27D4EB4Full ^
                          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(stop)) << 24 ^
                           static_cast<std::uint32_t>(own));
  static_assert((kHLSearchSlots & (kHLSearchSlots - 1)) == 0, "a power of two");
  HLSearch& slot = ThreadTable<HLSearch, kHLSearchSlots>()[((h * 0x165667B19E3779F9ull) >> 40) & (kHLSearchSlots - 1)];
  if (slot.serial != serial || slot.row != row || slot.stop != stop || slot.own != own)
    slot = HLSearch{serial, row, stop, own, SearchHLAbove(row, stop, own, want)};
  return slot.answer;
}

bool CEDIValidator::SearchHLAbove(int row, int stop, int own, int want) const {
  ++t_hlSearches;
  for (int k = row - 1; k > stop && want > own; --k) {
    if (RowLevel(k) != want || !OpensLoop(k)) continue;
    if (std::strcmp(m_definition->GetRowTag(k), "HL") == 0) return true;
    --want;
  }
  return false;
}

int CEDIValidator::LookAheadInContext(CEDISeg* segment, CEDISeg*, CEDISeg* next) {
  m_fitsHere = FitsHere{};
  if (TagIs(next, "NTE")) return m_currentRow;
  // A later usage of the segment after which the next one fits; when none, the segment stays
  // (a usage the next segment cannot follow either would only move the fault). A segment with
  // no later usage stays whatever the next one finds: nothing to probe.
  const int later = FindNextContextRecord(*segment, m_base + m_currentRow, true);
  if (later < 0) return m_currentRow;
  const bool nextStrict = StrictHere(*next);
  const bool fits = NextFits(m_currentRow, segment, next, nextStrict);
  // (kept for StrandsNext, which asks the same next; not while probes are asked afresh)
  if (t_rememberProbes) m_fitsHere = FitsHere{segment, next, m_currentRow, nextStrict, fits};
  if (fits) return m_currentRow;
  for (int alt = later; alt >= 0; alt = FindNextContextRecord(*segment, alt, true)) {
    if (NextFits(alt - m_base, segment, next, nextStrict)) return alt - m_base;
  }
  return m_currentRow;
}

int CEDIValidator::FindContextRecord(std::string_view tag, std::string_view groupKey, std::string_view groupKey2,
                                     std::string_view txnId) const {
  CEDIDictionary* dict = Dictionary();
  if (!dict) return 0;
  const int n = dict->FindSegmentContext(tag, txnId, groupKey, groupKey2, 0);
  return n < 0 ? 0 : n;
}

int CEDIValidator::FirstUsageLike(const CEDISeg& segment, int ctx, const CEDIDictSegContextView* record) {
  static const CEDIDictSegContextView kNoRecord;
  const CEDIDictSegContextView& keys = record ? *record : kNoRecord;
  // (the dictionary stays what it is through the walk: a usage of the segment's own tag answers
  // by its number alone)
  const bool ownTag = record && SameTag(record->tag, segment.GetTag());
  if (ownTag) {
    for (const auto& [usage, first] : m_firstUsages)
      if (usage == ctx) return first;
  }
  const int first = FindContextRecord(segment.GetTag(), keys.groupKey, keys.groupKey2, keys.txnId);
  if (ownTag) m_firstUsages.emplace_back(ctx, first);
  return first;
}

int CEDIValidator::FindNextContextRecord(const CEDISeg& segment, int index, bool exclude) const {
  CEDIDictionary* dict = Dictionary();
  const CEDIDictSegContextView* at = dict && index >= 0 ? dict->GetSegmentContext(index) : nullptr;
  if (!at) return -1;
  // The usage after a record of the segment's own tag: the next of the record's keys.
  if (exclude && SameTag(at->tag, segment.GetTag())) return dict->NextSegmentContext(index);
  return dict->FindSegmentContext(segment.GetTag(), at->txnId, at->groupKey, at->groupKey2,
                                  exclude ? index + 1 : index);
}

bool CEDIValidator::InstallRecord(CEDISeg& segment, int record) const {
  return InstallSegmentRecord(Dictionary(), DefinitionOf(segment), record);
}

bool CEDIValidator::MoveToUsage(CEDISeg& segment, int record) {
  CEDIDictionary* dict = Dictionary();
  CEDIDictSeg* def = DefinitionOf(segment);
  // The check that follows binds the record's elements to the usage's contexts: the usage kept
  // from an earlier install is that already, and keeps the plan of its checks too. A usage its
  // qualifier refuses is installed only if the walk does anything else with the segment than
  // refusing it there (InstallDeferredMove).
  if (dict && def && def->GetDictionary() == dict && dict->GetSegmentContext(record) &&
      !dict->GetRecordSpan(kDctSegments, record).empty()) {
    if (m_blamed.final) return def->InstallContextUsage(record);
    if (RejectsQualifier(segment, *def, record)) {
      m_deferredMove = DeferredMove{&segment, record};
      return true;
    }
    const bool installed = def->InstallContextUsage(record);
    if (installed) m_admitted = Relocated{&segment, record, def->GetRevision()};
    return installed;
  }
  return InstallRecord(segment, record);
}

void CEDIValidator::InstallDeferredMove() {
  const DeferredMove move = std::exchange(m_deferredMove, DeferredMove{});
  if (!move.segment) return;
  CEDIDictSeg* def = DefinitionOf(*move.segment);
  def->InstallContextUsage(move.record);
  // (as if installed by the move itself: the check there reads what the move left)
  if (m_relocated.segment == move.segment && m_relocated.record == move.record) m_relocated.revision = def->GetRevision();
}

CEDISeg* CEDIValidator::RetryInSiblingContext(CEDISeg* segment) {
  CEDISeg* previous = segment->GetPrev();
  if (!previous || !DefinitionOf(*previous)) return nullptr;
  // Every retry binds a later usage; the bound keeps damaged data from cycling.
  if (m_siblingRetries > RowCount()) return nullptr;
  const int L = m_lastRow;
  const int savedCurrent = m_currentRow;
  m_currentRow = -1;
  const int again = LocateRowInContext(previous, previous->GetPrev(), true, false, false);
  m_currentRow = savedCurrent;
  if (again != L) return nullptr;
  const int b = At(m_matchedLevel).first;
  const std::string_view rowTag = m_definition->GetRowTag(b);
  const std::string& rowPath = m_definition->GetRowPath(b);
  CEDISeg* start = nullptr;
  if (rowTag == segment->GetTag() && segment->GetTableKey() == rowPath) {
    start = segment;
  } else {
    for (CEDISeg* s = previous; s; s = s->GetPrev()) {
      if (rowTag == s->GetTag() && s->GetTableKey() == rowPath) {
        start = s;
        break;
      }
    }
  }
  if (!start) return nullptr;
  const int alt = FindNextContextRecord(*start, m_base + b, true);
  if (alt < 0 || !InstallRecord(*start, alt)) return nullptr;
  ++m_siblingRetries;
  Level& level = At(m_matchedLevel);
  level.first = alt - m_base;
  level.end = LoopEnd(alt - m_base) + 1;
  m_lastRow = m_currentRow = alt - m_base;
  start->SetRowIndex(alt - m_base);
  return start;
}

bool CEDIValidator::ChecksRelocatedUsage(const CEDISeg& segment, const CEDIDictSeg* def, int ctx) const {
  if (!def || &segment != m_relocated.segment || def->GetRevision() != m_relocated.revision) return false;
  if (ctx == m_relocated.record) return true;
  // The walk may place it on another usage than the one it moved it to: alike when their records are.
  const CEDIDictionary* dict = Dictionary();
  const std::span<const unsigned char> now = dict->GetRecordSpan(kDctSegments, ctx);
  const std::span<const unsigned char> moved = dict->GetRecordSpan(kDctSegments, m_relocated.record);
  return !now.empty() && std::equal(now.begin(), now.end(), moved.begin(), moved.end());
}

namespace {
thread_local std::uint64_t t_contextChecks = 0;
}  // namespace

std::uint64_t EDIContextChecks() { return t_contextChecks; }

CEDIValidator::ContextCheck CEDIValidator::CheckInContext(CEDISeg* segment) {
  ++t_contextChecks;
  CEDIDictionary* dict = Dictionary();
  const int ctx = m_base + m_currentRow;
  const bool install = m_sink || segment->GetRowIndex() < 0;
  // The walk's move here left the usage uninstalled, its qualifier refusing it; a move elsewhere
  // is installed now, as the move would have.
  const bool movedUninstalled = m_deferredMove.segment == segment && m_deferredMove.record == ctx;
  if (movedUninstalled) {
    m_deferredMove = DeferredMove{};
  } else {
    InstallDeferredMove();
  }
  CEDIDictSeg* def = DefinitionOf(*segment);
  static const CEDIDictSegContextView kNoRecord;
  const CEDIDictSegContextView* found = dict->GetSegmentContext(ctx);
  const CEDIDictSegContextView& record = found ? *found : kNoRecord;
  // A check against the usage a definition happened to hold is no walk to remember; one against
  // the usage this walk just moved the segment to is (binding its elements below completes it as
  // installing would).
  if (!install && !(found && ChecksRelocatedUsage(*segment, def, ctx))) m_bindingsMattered = true;
  m_relocated = Relocated{};
  // A usage whose code list lacks the segment's qualifier is no place for it: its check fails
  // on the first element, so it is not checked, and a usage still to be installed is installed
  // only where the segment is reported in it (the qualifier is read against what an earlier
  // install of the usage kept). The check without installing reads the usage the definition holds.
  const bool refused = movedUninstalled || (found && def && !m_blamed.final && (install || HoldsUsage(*def, ctx)) &&
                                            !AdmittedHere(*segment, *def, ctx) && RejectsQualifier(*segment, *def, ctx));
  m_admitted = Relocated{};
  const bool uninstalled = refused && (install || movedUninstalled) && !HoldsUsage(*def, ctx);
  if (install && found && def) {
    // The usage's record with its positions bound to the usage's element contexts.
    if (!uninstalled) InstallUsage(*def, *dict, ctx, record);
  } else if (!uninstalled) {
    if (install) InstallRecord(*segment, ctx);
    // (A definition holding the usage, as the walk's move leaves it, is bound with its keys.)
    if (found && def && !(def->GetDictionary() == dict && def->HoldsContextUsage(ctx)))
      def->BindContextElements(record.firstKey, record.otherKey, record.txnId);
  }
  segment->SetRowIndex(m_currentRow);
  // Back in the usage its qualifiers name after every other one failed: report there.
  const bool blamedHere = m_blamed.final && segment == m_blamed.segment && m_currentRow == m_blamed.row;
  const bool failed = blamedHere || refused || !ValidateSegmentInContext(*segment, nullptr, false, false);
  if (failed && !blamedHere) {
    int start = ctx;
    bool exclude = true;
    if (segment != m_lastFailed) {
      start = FirstUsageLike(*segment, ctx, found);
      m_lastFailed = segment;
      m_blamed = Blamed{segment, m_currentRow, 0, false};
      m_tried.clear();
      m_triedSettled = 0;
      exclude = !(start < ctx);
    }
    // The usage whose code lists take the most of its values is the one its qualifiers name.
    NoteTried(*segment, def, ctx, uninstalled);
    // The walk moves the segment to the next usage of its tag, found from the dictionary's
    // records and the segment's own values, and checks it there after installing that usage: the
    // same data moves it the same way again, so a walk that ends clean is still one to remember
    // (the rows it leaves are in the memo's digest).
    const int alt = SkipRefusingUsages(*segment, def, FindNextContextRecord(*segment, start, exclude));
    if (alt >= 0) {
      if (!MoveToUsage(*segment, alt)) {
        if (uninstalled) InstallUsage(*def, *dict, ctx, record);  // left in the usage it failed, as checked
        return ContextCheck::Done;
      }
      m_currentRow = alt - m_base;
      m_relocated = Relocated{segment, alt, def->GetRevision()};
      return ContextCheck::Relocate;
    }
    SettleBlame(*segment);
    if (m_blamed.segment == segment && m_blamed.row != m_currentRow &&
        InstallRecord(*segment, m_base + m_blamed.row)) {
      // No usage takes it: it is reported in the one its qualifiers name, not the last one tried.
      m_currentRow = m_blamed.row;
      m_blamed.final = true;
      return ContextCheck::Relocate;
    }
  }
  if (uninstalled) InstallUsage(*def, *dict, ctx, record);
  // The rows the segment's final placement skipped (earlier passes tried other usages).
  for (int r : m_skippedRows) {
    Finding(EDICode::kMandatorySegmentMissing, m_definition->GetRowTag(r), EDICheckText::kMandatorySegmentMissing);
    if (!OpensLoop(r)) m_mandatoryMissed = true;
  }
  m_skippedRows.clear();
  if (failed) ValidateSegmentInContext(*segment, m_sink, true, false);
  const int row = m_currentRow;
  const int uses = ++m_rowUseCounts[static_cast<std::size_t>(row)];
  m_lastRow = row;
  const int maxUse = m_definition->GetRowMaxUse(row);
  if (maxUse != kDctUnbounded && uses > maxUse && !OpensLoop(row))
    Finding(EDICode::kSegmentMaxUse, segment->GetTag(), EDICheckText::kSegmentMaxUse);
  if (m_sink) m_sink->currentSegment = segment;
  m_anyPlaced = true;
  return ContextCheck::Placed;
}

void CEDIValidator::ReadTagRuns() const {
  const int rows = RowCount();
  m_tagRuns.assign(static_cast<std::size_t>(rows), kNoRun);
  for (int r = 0; r < rows; ++r) {
    const int level = RowLevel(r);
    if (level == 0 || OpensLoop(r)) continue;
    // (the row before, of the same tag and level, is of the same run)
    const bool joins = r > 0 && m_tagRuns[static_cast<std::size_t>(r - 1)] != kNoRun &&
                       RowLevel(r - 1) == level &&
                       std::strcmp(m_definition->GetRowTag(r - 1), m_definition->GetRowTag(r)) == 0;
    m_tagRuns[static_cast<std::size_t>(r)] = joins ? m_tagRuns[static_cast<std::size_t>(r - 1)] : r;
  }
}

bool CEDIValidator::InRunOfSeveral(int row) const {
  if (m_tagRuns.empty()) ReadTagRuns();
  const auto rows = static_cast<int>(m_tagRuns.size());
  if (row < 0 || row >= rows || m_tagRuns[static_cast<std::size_t>(row)] == kNoRun) return false;
  return m_tagRuns[static_cast<std::size_t>(row)] != row ||
         (row + 1 < rows && m_tagRuns[static_cast<std::size_t>(row + 1)] == row);
}

bool CEDIValidator::SiblingRowsOfTag(int a, int b) const {
  if (m_tagRuns.empty()) ReadTagRuns();
  const auto rows = static_cast<int>(m_tagRuns.size());
  if (a < 0 || b < 0 || a >= rows || b >= rows) return false;
  const int run = m_tagRuns[static_cast<std::size_t>(a)];
  return run != kNoRun && m_tagRuns[static_cast<std::size_t>(b)] == run;
}

bool CEDIValidator::RefusesWithoutInstalling(CEDISeg& segment, const CEDIDictSeg& def, int ctx) const {
  // As MoveToUsage defers a move: the check of the pass there refuses it at once.
  const CEDIDictionary* dict = Dictionary();
  return dict && def.GetDictionary() == dict && dict->GetSegmentContext(ctx) &&
         !dict->GetRecordSpan(kDctSegments, ctx).empty() && RejectsQualifier(segment, def, ctx);
}

bool CEDIValidator::ChooseUsageInRun(CEDISeg* segment) {
  if (m_blamed.final || segment == m_lastFailed || m_deferredMove.segment || !InRunOfSeveral(m_currentRow))
    return false;
  CEDIDictionary* dict = Dictionary();
  CEDIDictSeg* def = DefinitionOf(*segment);
  const int ctx = m_base + m_currentRow;
  const CEDIDictSegContextView* found = dict->GetSegmentContext(ctx);
  const bool install = m_sink || segment->GetRowIndex() < 0;
  // (refused as the check there would refuse it: a choice kept for its qualifier was made where
  // the usage refused it by a code list it keeps)
  if (!def || !found || !(install || HoldsUsage(*def, ctx)) || AdmittedHere(*segment, *def, ctx))
    return false;
  const std::string_view value = EDIPlainFirstValue(*segment);
  const RunChoice* known = KnownRunChoice(m_currentRow, value);
  if (!known && !RejectsQualifier(*segment, *def, ctx)) {
    // Taken there: the check, before anything changes the definition, does not read it again.
    if (HoldsUsage(*def, ctx)) m_admitted = Relocated{segment, ctx, def->GetRevision()};
    return false;
  }
  const bool uninstalled = install && !HoldsUsage(*def, ctx);
  const int start = FirstUsageLike(*segment, ctx, found);
  const bool exclude = !(start < ctx);
  // The usage the check would move it to: one of the run whose qualifier takes the segment (the
  // usages refused on the way are noted as tried once the move stands). (The chain starts from a
  // usage the row's record names: the row and the value tell the choice.)
  RunChoice fresh;
  if (!known) {
    fresh = RunChoice{m_currentRow, std::string(value), -1, {}};
    int alt = FindNextContextRecord(*segment, start, exclude);
    while (alt >= 0 && fresh.passed.size() < kMostPassed && SiblingRowsOfTag(m_currentRow, alt - m_base) &&
           RefusesWithoutInstalling(*segment, *def, alt)) {
      fresh.passed.push_back(alt);
      alt = FindNextContextRecord(*segment, alt, true);
    }
    fresh.chosen = alt;
    // Kept when every answer read stays what it is: each usage passed refused it by a code list
    // it holds, and the one chosen holds one too.
    if (!value.empty() && alt >= 0 && KnowsUsage(*def, alt)) m_runChoices.push_back(fresh);
  }
  const RunChoice& choice = known ? *known : fresh;
  const int alt = choice.chosen;
  if (alt < 0 || alt == ctx || !SiblingRowsOfTag(m_currentRow, alt - m_base)) return false;
  // What the check of the segment where the search found it notes (CheckInContext).
  if (!install) m_bindingsMattered = true;
  m_relocated = Relocated{};
  m_admitted = Relocated{};
  segment->SetRowIndex(m_currentRow);
  m_lastFailed = segment;
  m_blamed = Blamed{segment, m_currentRow, 0, false};
  m_tried.clear();
  m_triedSettled = 0;
  NoteTried(*segment, def, ctx, uninstalled);
  for (const int usage : choice.passed) m_tried.push_back(Tried{usage - m_base, 0, true});
  if (!MoveToUsage(*segment, alt)) return false;
  m_currentRow = alt - m_base;
  m_relocated = Relocated{segment, alt, def->GetRevision()};
  return true;
}

const CEDIValidator::RunChoice* CEDIValidator::KnownRunChoice(int row, std::string_view value) const {
  if (value.empty()) return nullptr;
  for (const RunChoice& c : m_runChoices)
    if (c.row == row && c.value == value) return &c;
  return nullptr;
}

bool CEDIValidator::KnowsUsage(const CEDIDictSeg& def, int ctx) const {
  return def.GetDictionary() == Dictionary() &&
         (def.HoldsContextUsage(ctx) || def.UsageCheckPlan(ctx) || def.UsageElementDef(ctx, 0));
}

int CEDIValidator::SkipRefusingUsages(CEDISeg& segment, const CEDIDictSeg* def, int alt) {
  if (!def || m_blamed.final) return alt;
  while (alt >= 0) {
    // The last usage of the chain is walked to, as is one outside the run of rows the segment's
    // tag holds in its loop: there the pass may find otherwise.
    const int after = FindNextContextRecord(segment, alt, true);
    if (after < 0 || !SiblingRowsOfTag(m_currentRow, alt - m_base) ||
        !SiblingRowsOfTag(m_currentRow, after - m_base) || !RefusesWithoutInstalling(segment, *def, alt))
      return alt;
    m_tried.push_back(Tried{alt - m_base, 0, true});  // as the check there notes it (NoteTried)
    alt = after;
  }
  return alt;
}

bool CEDIValidator::HoldsUsage(const CEDIDictSeg& def, int ctx) const {
  return def.GetDictionary() == Dictionary() && def.HoldsContextUsage(ctx);
}

bool CEDIValidator::AdmittedHere(const CEDISeg& segment, const CEDIDictSeg& def, int ctx) const {
  return &segment == m_admitted.segment && ctx == m_admitted.record && def.GetRevision() == m_admitted.revision &&
         HoldsUsage(def, ctx);
}

bool CEDIValidator::RejectsQualifier(CEDISeg& segment, const CEDIDictSeg& def, int ctx) const {
  if (def.GetDictionary() != Dictionary()) return false;
  if (def.HoldsContextUsage(ctx)) return EDIFirstCodeRejected(segment);
  if (const CEDIDictDerived* plan = def.UsageCheckPlan(ctx)) return EDIFirstCodeRejected(segment, def, *plan);
  const CEDIDictElem* first = def.UsageElementDef(ctx, 0);
  return first && EDIFirstCodeRejected(segment, *first);
}

void CEDIValidator::NoteTried(CEDISeg& segment, const CEDIDictSeg* def, int ctx, bool uninstalled) {
  Tried tried{m_currentRow, 0, false};
  // Once blamed for good, every later try is compared at once: whether the segment is back in
  // its blamed usage reads the blame as it stands.
  if (!m_blamed.final && def && (uninstalled || HoldsUsage(*def, ctx))) {
    tried.pending = true;
  } else {
    tried.misfit = EDICodeMisfit(segment);
  }
  m_tried.push_back(tried);
  if (m_blamed.final) SettleBlame(segment);
}

void CEDIValidator::SettleBlame(CEDISeg& segment) {
  CEDIDictSeg* def = DefinitionOf(segment);
  std::unique_ptr<CEDIDictSeg::Held> held;  // what the definition held before a usage was read
  for (; m_triedSettled < m_tried.size(); ++m_triedSettled) {
    Tried& tried = m_tried[m_triedSettled];
    if (tried.pending) {
      const int ctx = m_base + tried.row;
      if (!def->HoldsContextUsage(ctx)) {
        if (!held) held = def->Hold();
        def->InstallContextUsage(ctx);
      }
      tried.misfit = EDICodeMisfit(segment);
      tried.pending = false;
    }
    if (m_triedSettled == 0 || tried.misfit < m_blamed.misfit)
      m_blamed = Blamed{&segment, tried.row, tried.misfit, false};
  }
  if (held) def->PutBack(*held);
}

void CEDIValidator::EnterRelocatedRow(int depthBefore) {
  const int row = m_currentRow;
  for (int i = depthBefore - 1; i > 0; --i) {
    Level& level = At(i);
    if (row == level.first) {
      ++level.repeat;
      ClearUseCountsIn(level);
      m_depth = i + 1;
      return;
    }
    if (row > level.first && row < level.end) {
      m_depth = i + 1;
      return;
    }
  }
  m_depth = 1;
}

int CEDIValidator::ValidateTransactionInContext() {
  CEDIDictionary* dict = Dictionary();
  m_base = dict ? dict->FindExtendedSegment(m_definition->GetId()) : -1;
  // Without context records for this transaction the ordinary rules apply.
  if (m_base < 0) return ValidateTransaction();
  Reset();
  m_deferMandatory = true;
  At(0).end = RowCount();
  const int noteRow = NoteRow();
  int result = 1;
  CEDISeg* previous = nullptr;
  int position = 0;
  CEDISeg* segment = m_txn->GetFirstSegment();
  while (segment) {
    ++position;
    if (m_sink) {
      m_sink->segmentPosition = position;
      m_sink->currentSegment = segment;
    }
    CEDISeg* next = segment->GetNext();
    if (CheckUnknownSegment(segment)) {
      previous = segment;
      segment = next;
      continue;
    }
    m_matchedLevel = 0;
    m_currentRow = -1;
    m_anchorRead = AnchorRead{};  // (a segment walked again after an answered one reads afresh)
    bool strict = StrictHere(*segment);
    const bool segmentStrict = strict;
    CEDISeg* answered = nullptr;
    bool unplaced = false;
    bool onNote = TagIs(segment, "NTE") && noteRow >= 0;
    if (onNote) {
      m_currentRow = noteRow;
    } else if (!CheckBoundedLoop(segment, previous)) {
      result = 0;
    }
    // Every pass moves the segment to a later row or usage, or ends; the bound
    // keeps damaged data from cycling.
    const int passes = 2 * RowCount() + 2;
    const int depthBefore = m_depth;
    bool resynchronised = false;
    bool lookedAhead = false;
    for (int pass = 0;; ++pass) {
      if (pass == passes) {
        InstallDeferredMove();
        m_bindingsMattered = true;
        // Moved and not checked there: reported against the usage's record as installed alone.
        if (m_relocated.segment == segment) InstallRecord(*segment, m_relocated.record);
        ValidateSegmentInContext(*segment, m_sink, true, false);  // report against the usage reached
        break;
      }
      if (!onNote) {
        m_currentRow = LocateRowInContext(segment, previous, strict, false, false);
        if (m_currentRow == -1 && !resynchronised && OpenLoopOfMissingStart(segment, previous)) {
          resynchronised = true;
          continue;
        }
        if (m_currentRow == -1) {
          InstallDeferredMove();
          answered = RetryInSiblingContext(segment);
          unplaced = !answered;
          break;
        }
        if (pass == 0 && ChooseUsageInRun(segment)) lookedAhead = true;
        if (next) {
          const int alt = LookAheadInContext(segment, previous, next);
          if (alt > 0 && alt != m_currentRow) {
            m_currentRow = alt;
            continue;
          }
          // The segment found by the search would strand the next one, which fits where the
          // walk stands: it is the one out of place (a DMG before its loop's N3). (A loop's
          // first segment is left to the usages: which loop it opens is settled by its check.)
          if (!lookedAhead && !OpensLoop(m_currentRow) && StrandsNext(segment, previous, next)) {
            unplaced = true;
            break;
          }
          lookedAhead = true;
        }
      }
      onNote = false;
      m_skippedRows.clear();
      const int placed = PlaceRow(segment, previous, strict, noteRow, result, depthBefore);
      if (placed == 1) {
        m_currentRow = -1;
        strict = false;
        continue;
      }
      if (placed == 2) {
        unplaced = true;
        break;
      }
      CheckHeadingToTrailer(segment, previous);
      OpenLoopOrRecord(segment, previous);
      if (CheckInContext(segment) != ContextCheck::Relocate) break;
      // The first placement may have opened (or nested) the loop of a usage the segment has
      // now left; the next pass starts from the level of the usage it moved to.
      EnterRelocatedRow(depthBefore);
    }
    InstallDeferredMove();  // (a segment left where it was moved to: unplaced there)
    NoteStrictnessUsed(segment, segmentStrict, next);
    if (answered) {
      m_bindingsMattered = true;  // an earlier segment moved to a sibling usage
      // The segments after the answered one are walked again, at their own positions.
      position = 0;
      for (CEDISeg* s = m_txn->GetFirstSegment(); s && s != answered->GetNext(); s = s->GetNext()) ++position;
      previous = answered;
      segment = answered->GetNext();
      continue;
    }
    if (unplaced) {
      ReportUnplaced(segment, strict);
      result = 0;
    }
    previous = segment;
    segment = next;
  }
  if (CheckMandatoryAtEnd(position)) result = 0;
  return m_mandatoryMissed ? 0 : result;
}

// --- Installation ------------------------------------------------------------

namespace {

// EDITagKey of a tag given as text, read up to its end without measuring it first.
std::uint64_t TagKeyOf(const char* tag) {
  std::uint64_t key = 0;
  for (std::size_t k = 0; k < 8 && tag[k] != 0; ++k) key |= std::uint64_t{static_cast<unsigned char>(tag[k])} << (8 * k);
  return key;
}

}  // namespace

void CEDIWalkDigest::Segment(const CEDISeg& segment, const CEDITxn& txn, bool revision) {
  if (segment.GetParent() != &txn) m_spoilt = true;
  if (revision) {
    const CEDIDictSeg* definition = DefinitionOf(segment);
    Mix(reinterpret_cast<std::uintptr_t>(definition));
    Mix(definition ? definition->GetRevision() : 0);
  } else {
    // (the definition bound, by its address alone: what it holds is not read)
    Mix(reinterpret_cast<std::uintptr_t>(segment.GetDefinition()));
  }
  Mix(TagKeyOf(segment.GetTag()));
  std::string_view text;
  const EDIByteKinds* kinds = nullptr;
  if (segment.GetInputValues(text, kinds)) {
    // Values kept in the bytes read: their text with the delimiters it is read by, which give
    // the values as surely as their packed form (a segment in the other form digests apart).
    Mix(kinds->key ^ 0x5A17F0E1C3D2B4A9ull);
    Bytes(text);
    return;
  }
  thread_local std::string scratch;  // read through at once
  Bytes(segment.GetBuffer(scratch));
}

namespace {

// Everything a walk of the ordinary driver and the segment checks read, apart
// from the segments' earlier bindings: the definitions (which the transaction
// and its segments hold, so they stay the same objects; a segment definition
// counts its changes), the standard, the
// interchange's check settings, the manager's verify-codes flag, and every
// segment's tag and values (CEDIWalkDigest::Segment). Here the settings;
// false when the transaction has none to read.
bool DigestSettings(CEDIWalkDigest& d, const CEDITxn& txn, const CEDIDictTxn& definition) {
  d.Mix(reinterpret_cast<std::uintptr_t>(&definition));
  d.Mix(static_cast<std::uint64_t>(txn.GetStandard()));
  const CEDIDelimiters* delimiters = txn.GetDelimiters();
  if (!delimiters) return false;
  const CEDIDelimiters& x = *delimiters;
  d.Mix(static_cast<std::uint64_t>(x.standard));
  d.Mix(static_cast<std::uint64_t>(x.restrictExtended));
  const unsigned char chars[] = {static_cast<unsigned char>(x.decimal),      static_cast<unsigned char>(x.component),
                                 static_cast<unsigned char>(x.repetition),   static_cast<unsigned char>(x.release),
                                 static_cast<unsigned char>(x.subComponent), x.verifyPartnerCodes,
                                 x.replaceInvalid,                           static_cast<unsigned char>(x.replacement)};
  d.Bytes(std::string_view(reinterpret_cast<const char*>(chars), sizeof chars));
  const CEDIDictionaryManager* manager = definition.GetDictionary() ? definition.GetDictionary()->GetManager() : nullptr;
  d.Mix(reinterpret_cast<std::uintptr_t>(manager));
  d.Mix(manager ? static_cast<std::uint64_t>(manager->GetVerifyCodes()) : 0);
  return true;
}

// The rows the segments stand on: a walk over the same data puts them there
// again, so a changed one means the walk must run.
void DigestRows(CEDIWalkDigest& d, const CEDITxn& txn) {
  for (const CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext())
    d.Mix(static_cast<std::uint64_t>(seg->GetRowIndex() + 1));
}

// `extended`: the context walk, which installs each segment's usage on its definition before
// checking it: what the definition held before (its revision) is not read.
std::uint64_t WalkInputs(const CEDITxn& txn, const CEDIDictTxn& definition, bool extended) {
  CEDIWalkDigest d;
  if (!DigestSettings(d, txn, definition)) return 0;
  for (const CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) d.Segment(*seg, txn, !extended);
  DigestRows(d, txn);
  return d.Value();
}

// The memo of a clean walk over these inputs; a walk that checked element
// repeats also answers for one that does not.
std::uint64_t MemoOf(std::uint64_t inputs, bool checkRepeats) {
  const std::uint64_t memo = (inputs & ~std::uint64_t{1}) | (checkRepeats ? 1 : 0);
  return memo == 0 ? 2 : memo;
}

bool Remembered(const CEDITxn& txn, const CEDIDictTxn& definition, bool checkRepeats, bool extended) {
  const std::uint64_t memo = txn.GetStructureMemo();
  if (memo == 0) return false;
  const std::uint64_t inputs = WalkInputs(txn, definition, extended);
  if (inputs == 0) return false;
  return memo == MemoOf(inputs, checkRepeats) || (!checkRepeats && memo == MemoOf(inputs, true));
}

// What a clean walk tells the sink: every segment's position, and the segment
// checks of each (every segment is bound and placed, or the walk would have
// found something).
void TellCleanWalk(CEDIValidateContext& sink, CEDITxn& txn) {
  int position = 0;
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
    sink.segmentPosition = ++position;
    sink.currentSegment = seg;
    EDITellCleanSegmentCheck(*seg, sink);
    sink.currentSegment = seg;
  }
}

thread_local std::uint64_t t_walks = 0;

// What a clean context walk tells the sink (only where it stands: a segment whose usage takes
// it is checked silently), and the usage it leaves each segment definition holding: that of the
// definition's last segment.
void TellCleanContextWalk(CEDIValidateContext* sink, CEDITxn& txn, const CEDIDictTxn& definition) {
  int position = 0;
  CEDISeg* last = nullptr;
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
    ++position;
    last = seg;
  }
  if (sink && last) {
    sink->segmentPosition = position;
    sink->currentSegment = last;
  }
  CEDIDictionary* dict = definition.GetDictionary();
  const int base = dict ? dict->FindExtendedSegment(definition.GetId()) : -1;
  if (base < 0) return;
  std::vector<const CEDIDictSeg*> done;
  for (CEDISeg* seg = last; seg; seg = seg->GetPrev()) {
    CEDIDictSeg* def = DefinitionOf(*seg);
    if (!def || seg->GetRowIndex() < 0 || std::find(done.begin(), done.end(), def) != done.end()) continue;
    done.push_back(def);
    // As the walk's check installs it (CheckInContext).
    const int ctx = base + seg->GetRowIndex();
    if (const CEDIDictSegContextView* record = dict->GetSegmentContext(ctx)) {
      InstallUsage(*def, *dict, ctx, *record);
    } else {
      InstallSegmentRecord(dict, def, ctx);
    }
  }
}

}  // namespace

std::unique_ptr<CEDIDictSeg::Held> InstallOwnUsage(CEDISeg& segment) {
  CEDIDictSeg* def = DefinitionOf(segment);
  const auto* txn = dynamic_cast<const CEDITxn*>(segment.GetParent());
  CEDIDictTxn* txnDef = txn ? DefinitionOf(*txn) : nullptr;
  CEDIDictionary* dict = txnDef ? txnDef->GetDictionary() : nullptr;
  const int base = dict ? dict->FindExtendedSegment(txnDef->GetId()) : -1;
  if (!def || base < 0 || segment.GetRowIndex() < 0) return nullptr;
  const int ctx = base + segment.GetRowIndex();
  if (def->GetDictionary() == dict && def->HoldsContextUsage(ctx)) return nullptr;
  auto held = def->Hold();
  if (const CEDIDictSegContextView* record = dict->GetSegmentContext(ctx)) {
    InstallUsage(*def, *dict, ctx, *record);
  } else if (!InstallSegmentRecord(dict, def, ctx)) {
    return nullptr;
  }
  return held;
}

namespace {

int RunStructureValidator(CEDIValidateContext* sink, CEDIDictTxn& definition, CEDITxn& txn, int checkRepeats,
                          bool extended) {
  // A walk over data it found clean before finds nothing again and places
  // every segment where it stands: only the sink needs telling. (Binding
  // walks a transaction once before validation walks it again.) HL7 walks skip
  // their encoding-character fields and Z segments, so they always run.
  const bool memorable = txn.GetStandard() != EDIStandard::HL7;
  // The context driver runs when the dictionary has context records for the transaction.
  const CEDIDictionary* dict = definition.GetDictionary();
  const bool inContext = extended && dict && dict->FindExtendedSegment(definition.GetId()) >= 0;
  if (memorable && Remembered(txn, definition, checkRepeats != 0, inContext)) {
    if (inContext) {
      TellCleanContextWalk(sink, txn, definition);
    } else if (sink) {
      TellCleanWalk(*sink, txn);
    }
    return 1;
  }
  ++t_walks;
  CEDIValidator validator;
  validator.SetSink(sink);
  validator.SetDefinition(&definition);
  validator.SetTransaction(&txn);
  validator.SetCheckRepeats(checkRepeats != 0);
  // The walk digests every segment as it passes (a clean walk leaves them as
  // they were, so the digest is that of the data it leaves).
  CEDIWalkDigest digest;
  const bool digesting = memorable && !inContext && DigestSettings(digest, txn, definition);
  if (digesting) validator.SetDigest(&digest);
  const std::uint64_t findingsBefore = EDISegCheckFindings();
  const int result = extended ? validator.ValidateTransactionInContext() : validator.ValidateTransaction();
  std::uint64_t memo = 0;
  if (memorable && result == 1 && validator.WalkedClean() && EDISegCheckFindings() == findingsBefore) {
    // The context walk leaves its segments as it found them apart from their rows: their
    // digest is taken after it.
    std::uint64_t inputs = 0;
    if (digesting) {
      DigestRows(digest, txn);
      inputs = digest.Value();
    } else if (inContext) {
      inputs = WalkInputs(txn, definition, true);
    }
    if (inputs != 0) memo = MemoOf(inputs, checkRepeats != 0);
  }
  txn.SetStructureMemo(memo);
  return result;
}

}  // namespace

int CheckTransactionStructure(CEDIValidateContext* sink, CEDIDictTxn& definition, CEDITxn& txn,
                              int checkRepeats, bool extended) {
  return RunStructureValidator(sink, definition, txn, checkRepeats, extended);
}

std::uint64_t EDIStructureWalks() { return t_walks; }

