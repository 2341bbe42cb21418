// Definitions built from a loaded dictionary (the dictionary keeps them in its cache,
// edi_dictionary.cpp).
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "dictionary/dct_format.h"
#include "dictionary/edi_dict_builtin.h"
#include "dictionary/edi_dictionary.h"

using namespace dct;

namespace {

// substr clamps to the length of s, so an s shorter than p compares unequal instead of reading
// past its end.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string_view ElemId(const unsigned char* rec) { return Text(rec, kElemIdLen); }

// Splits a code list (a run of lines ended by a line feed or by the text's zero byte) and calls
// visit(line) for at most maxLines lines until it answers true.
template <typename Visit>
void ForEachCodeLine(const char* text, int maxLines, Visit visit) {
  // A final line feed does not produce an extra empty line: "A=1\nB=2\n" gives two visits, because
  // rest is empty after the second. A blank line in the middle is visited and uses up one of
  // maxLines.
  std::string_view rest(text);
  for (int i = 0; i < maxLines && !rest.empty(); ++i) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (visit(line)) return;
    if (nl == std::string_view::npos) return;
    rest.remove_prefix(nl + 1);
  }
}

// Is word one of the blank- or comma-separated words of text?
bool HasWord(std::string_view text, std::string_view word) {
  // Letters, digits and the underscore belong to a word; other characters separate words. In
  // "ADT_A01 A04" the word A04 is found but A01 is not, since an underscore stands before it.
  std::size_t at = 0;
  while ((at = text.find(word, at)) != std::string_view::npos) {
    auto sep = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; };
    bool before = at == 0 || sep(text[at - 1]);
    bool after = at + word.size() == text.size() || sep(text[at + word.size()]);
    if (before && after) return true;
    // Moves on by one character, not by the word's length, so that an occurrence overlapping the
    // rejected one is still tried.
    ++at;
  }
  return false;
}

}  // namespace

// ---- CEDIDictItem ----

CEDIDictItem::~CEDIDictItem() = default;

// Identifiers are cut at 12 bytes. The fill comes first so that a shorter identifier leaves no
// bytes of an earlier, longer one behind it.
void CEDIDictItem::SetId(std::string_view id) {
  m_id.fill(0);
  id.copy(m_id.data(), std::min<std::size_t>(id.size(), 12));
}

// The title is looked up at the first call and kept, as is the empty title of an item without a
// dictionary. A changed m_titleOffset therefore shows up only after m_titleRead has been cleared
// again, which is why the code that replaces a record calls ResetTitle().
const char* CEDIDictItem::GetTitle() {
  if (!m_titleRead) {
    m_title = m_dict ? m_dict->GetText(m_titleOffset) : "";
    m_titleRead = true;
  }
  return m_title.c_str();
}

// ---- CEDIDictTxn ----

namespace {

// The message structure of an HL7 trigger event, from the MSH-9 message-structure code list:
// its lines read structure "=" trigger events.
std::string HL7StructureFor(CEDIDictionary* dict, std::string_view id) {
  // "ADT_A04" and plain "A04" both give the event A04. With a line "ADT_A01=A01 A04 A08" in the
  // code list, the result is then "ADT_A01". The result is empty when there is no event, no MSH
  // segment or no line listing the event.
  std::size_t us = id.find('_');
  std::string_view event = us == std::string_view::npos ? id : id.substr(us + 1);
  if (event.empty()) return {};
  CEDIDictSeg* msh = dict->GetSegment("MSH");
  if (!msh) return {};
  std::string structure;
  // Positions count from 0, so 8 is MSH-9, and the 2 passed to EnumerateCodes below is its third
  // component. GetElementDef adds no reference, so msh9 is not released; it is used before msh is.
  if (CEDIDictElem* msh9 = msh->GetElementDef(8)) {
    msh9->EnumerateCodes(
        [&](std::string_view line) {
          // Enumerate passes on lines with a code before "=", so eq is a valid position here.
          // Returning 1 ends the search, so the first line that lists the event decides.
          std::size_t eq = line.find('=');
          if (!HasWord(line.substr(eq + 1), event)) return 0;
          structure = std::string(line.substr(0, eq));
          return 1;
        },
        2);
  }
  msh->Release();
  return structure;
}

}  // namespace

// Tries the identifier as given and then, for HL7, a substitute: the ACK record for "ACK_..." or
// the message structure of the trigger event. When nothing is found it returns false before any
// member has been changed.
bool CEDIDictTxn::Load(CEDIDictionary* dict, std::string_view id) {
  int n = dict->FindRecord(kDctTransactions, id);
  // The identifier the definition will carry. One loaded through "ACK_..." keeps the requested
  // identifier although its rows come from ACK; one loaded through its event takes the name of the
  // structure.
  std::string foundId(id);
  if (n < 0 && dict->IsHL7()) {
    if (StartsWith(id, "ACK_")) {
      n = dict->FindRecord(kDctTransactions, "ACK");
    } else {
      std::string structure = HL7StructureFor(dict, id);
      if (!structure.empty()) {
        n = dict->FindRecord(kDctTransactions, structure);
        foundId = structure;
      }
    }
  }
  if (n < 0) return false;
  const unsigned char* rec = dict->GetRecordSpan(kDctTransactions, n).data();
  SetId(foundId);
  m_titleOffset = U32(rec + kTxnTitle);
  m_group = std::string(Text(rec + kTxnGroup, kTxnGroupLen));
  const RowLayout& L = RowFor(dict->GetStandardCode());
  // The record stores the row count less one: a field of 4 with first row 10 means rows 10 to 14,
  // and -1 means no rows.
  int first = I16(rec + kTxnFirstRow), count = I16(rec + kTxnRowField) + 1;
  const bool titled = HasRowTitles(dict->GetFormatWord());
  m_rows.clear();
  for (int r = first; r < first + count; ++r) {
    const unsigned char* p = dict->GetRecordSpan(kDctRows, r).data();
    if (!p) break;  // the reader has checked the range; stay safe all the same
    Row row;
    Text(p + L.tag, kTagLen).copy(row.tag.data(), kTagLen);
    row.link = I32(p + L.link);
    row.maxUse = I32(p + L.maxUse);
    row.loopRepeat = I32(p + L.loopRepeat);
    row.loopId = std::string(Text(p + L.loopId, L.loopIdLen));
    row.level = I16(p + L.level);
    row.area = static_cast<char>(p[L.area]);
    row.requirement = static_cast<char>(p[L.requirement]);
    // Row titles are read only when the dictionary's format word says its rows have them;
    // otherwise row.title stays empty.
    if (titled) row.title = dict->GetText(U32(p + kRowTitle));
    m_rows.push_back(std::move(row));
  }
  // These three work from m_rows, so they run once it is complete, and must run again whenever it
  // is refilled.
  BuildRowPaths();
  IndexRowsByTag();
  FindLoopEnds();
  m_mandatoryPlainRows.clear();
  m_mandatoryRows.clear();
  m_mandatoryFrom.clear();
  m_mandatoryPlainFrom.clear();
  // Lists the mandatory rows and, for each row r, how many of them come before it. The mandatory
  // rows among a to b-1 are then entries From[a] up to, not including, From[b] of the list. With
  // requirements M, O, M the list is {0, 2} and From is {0, 1, 1, 2}, so rows 1 and 2 cover entry
  // 1, which is row 2.
  for (int r = 0; r < GetRowCount(); ++r) {
    m_mandatoryFrom.push_back(static_cast<int>(m_mandatoryRows.size()));
    m_mandatoryPlainFrom.push_back(static_cast<int>(m_mandatoryPlainRows.size()));
    if (GetRowRequirement(r) != 'M') continue;
    m_mandatoryRows.push_back(r);
    // The plain list leaves out the rows with a positive loop repeat, which are those that open a
    // loop.
    if (GetRowLoopRepeat(r) <= 0) m_mandatoryPlainRows.push_back(r);
  }
  // One closing entry past the last row, so that a range reaching to the end of the transaction
  // needs no special case.
  m_mandatoryFrom.push_back(static_cast<int>(m_mandatoryRows.size()));
  m_mandatoryPlainFrom.push_back(static_cast<int>(m_mandatoryPlainRows.size()));
  // The counter is shared by all transactions and atomic, so each successful load gets a serial of
  // its own, starting from 1. Loading the same object again also changes its serial, which lets
  // data derived from the old rows be told apart.
  static std::atomic<std::uint64_t> s_rowsLoaded{0};
  m_rowsSerial = ++s_rowsLoaded;
  return true;
}

// Gives each row a dotted path of area, enclosing loops and tag, and an area letter derived from
// that path. m_paths and m_areaLetters run parallel to m_rows.
void CEDIDictTxn::BuildRowPaths() {
  int highest = 1;
  for (const Row& r : m_rows) highest = std::max(highest, r.area - '0');
  // Area names depend on the highest area used. With 3 areas, 1 to 3 become H, B, T; with 2 they
  // become H, B; with 5 they become H, B1, B2, B3, T. That is why the highest must be known before
  // the first row is named.
  auto areaName = [highest](char area) -> std::string {
    int d = area - '0';
    if (d <= 1) return "H";
    if (d >= highest) return highest <= 3 && d == 2 ? "B" : "T";
    if (highest <= 3) return "B";
    return "B" + std::to_string(d - 1);
  };
  // The table carries over from row to row: a row without a loop identifier takes the one last set
  // at its level. In area 1, a level 1 row N1 opening loop N1 gets "H.N1.N1", and a following
  // level 1 row N3 without an identifier gets "H.N1.N3". Deeper entries may be left from earlier
  // rows but are not read, as the path stops at the row's own level.
  std::array<std::string, kMaxRowLevel + 1> slots;  // a fresh level table per transaction
  m_paths.clear();
  m_areaLetters.clear();
  for (const Row& r : m_rows) {
    // The level indexes slots, so it is clamped to the table's bounds before use.
    int level = std::clamp(r.level, 0, kMaxRowLevel);
    slots[0] = areaName(r.area);
    if (!r.loopId.empty()) slots[level] = r.loopId;
    std::string path;
    for (int i = 0; i <= level; ++i)
      if (!slots[i].empty()) path += slots[i] + ".";
    path += r.tag.data();
    // The letter is taken before the path is moved into m_paths, since the move may leave path
    // empty.
    m_areaLetters.push_back(EDIAreaLetterOf(path));
    m_paths.push_back(std::move(path));
  }
}

// For an index outside the rows these three answer -1, an empty string and 0, unlike GetRowPath,
// which throws.
int CEDIDictTxn::GetRowParentLoop(int n) const { return RowAt(n) ? RowAt(n)->link : -1; }
const char* CEDIDictTxn::GetRowLoopId(int n) const { return RowAt(n) ? RowAt(n)->loopId.c_str() : ""; }
int CEDIDictTxn::GetRowArea(int n) const { return RowAt(n) ? RowAt(n)->area : 0; }

// Looks at the third element of ST (position 2, counted from 0), which in X12 is the
// implementation convention reference. A dictionary without ST, or with a shorter one, answers
// false.
bool CEDIDictTxn::IsGuideInHeader() const {
  CEDIDictSeg* st = GetDictionary() ? GetDictionary()->GetSegment("ST") : nullptr;
  const bool required = st && st->GetElementCount() > 2 && st->GetRequirement(2) == 'M';
  if (st) st->Release();
  return required;
}

// Returns a reference into m_paths, which the next Load replaces. There is no path to refer to for
// a bad index, hence the exception.
const std::string& CEDIDictTxn::GetRowPath(int n) const {
  if (!RowAt(n)) throw std::invalid_argument("row index outside the transaction definition");
  return m_paths[static_cast<std::size_t>(n)];
}

namespace {
// A tag of up to 8 bytes as one number (0 for an empty or longer tag).
std::uint64_t TagKey(std::string_view tag) {
  // The bytes are packed with the first one highest, so "N1" becomes 0x4E31. 0 is free to mean "no
  // key" because a tag of ordinary characters never packs to it.
  if (tag.empty() || tag.size() > 8) return 0;
  std::uint64_t key = 0;
  for (char c : tag) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}
}  // namespace

// Builds a vector sorted by tag key, each entry holding its row numbers in ascending order because
// rows are visited in order. Rows whose tag has no key are left out. GetRowsOfTag searches by the
// same key and order, so the two must change together.
void CEDIDictTxn::IndexRowsByTag() {
  m_rowsByTag.clear();
  for (int r = 0; r < GetRowCount(); ++r) {
    const std::uint64_t key = TagKey(m_rows[static_cast<std::size_t>(r)].tag.data());
    if (key == 0) continue;
    auto it = std::lower_bound(m_rowsByTag.begin(), m_rowsByTag.end(), key,
                               [](const auto& entry, std::uint64_t k) { return entry.first < k; });
    if (it == m_rowsByTag.end() || it->first != key) it = m_rowsByTag.insert(it, {key, {}});
    it->second.push_back(r);
  }
}

const std::vector<int>& CEDIDictTxn::GetRowsOfTag(std::string_view tag) const {
  // Static, so that the reference returned for an unknown tag stays valid after the call.
  static const std::vector<int> kNone;
  const std::uint64_t key = TagKey(tag);
  auto it = std::lower_bound(m_rowsByTag.begin(), m_rowsByTag.end(), key,
                             [](const auto& entry, std::uint64_t k) { return entry.first < k; });
  return it == m_rowsByTag.end() || it->first != key || key == 0 ? kNone : it->second;
}

// The row returned is the last one inside the loop, not the one after it; -1 for an index outside
// the rows.
int CEDIDictTxn::GetLoopEndRow(int n) const { return RowAt(n) ? m_loopEnds[static_cast<std::size_t>(n)] : -1; }

void CEDIDictTxn::FindLoopEnds() {
  // Row n's loop ends before the first later row of a lower level, or of its
  // level that opens a loop; found once, as the rows load.
  const int count = GetRowCount();
  m_loopEnds.assign(static_cast<std::size_t>(count), 0);
  // Take levels 0, 1, 1, 1, 0 where rows 1 and 3 open loops. Row 1 ends at 2, because row 3 opens
  // a loop at the same level; row 3 ends at itself, because row 4 is lower; row 0 runs to 4, as
  // row 4 is at its level but opens no loop. Ends are found for rows that open no loop too.
  for (int n = count - 1; n >= 0; --n) {
    int r = n;
    const int base = m_rows[static_cast<std::size_t>(n)].level;
    while (r + 1 < count) {
      const Row& next = m_rows[static_cast<std::size_t>(r) + 1];
      if (next.level < base || (next.loopRepeat > 0 && next.level == base)) break;
      ++r;
    }
    m_loopEnds[static_cast<std::size_t>(n)] = r;
  }
}

// ---- CEDIDictSeg ----

CEDIDictSeg::~CEDIDictSeg() = default;  // element definitions belong to the dictionary

bool CEDIDictSeg::IsHL7() const { return GetDictionary()->IsHL7(); }

// The number of slots the record layout has for elements, not the number this segment defines;
// m_count is never above it.
int CEDIDictSeg::MaxPositions() const { return SegFor(GetDictionary()->GetStandardCode()).positions; }

// An unknown tag returns false before the identifier, the index or the elements are touched.
bool CEDIDictSeg::Load(CEDIDictionary* dict, std::string_view tag) {
  int n = dict->FindRecord(kDctSegments, tag);
  if (n < 0) return false;
  SetId(tag);
  m_index = n;
  Decode(dict->GetRecordSpan(kDctSegments, n));
  return true;
}

// Each entry of m_elems holds one reference, given back here. Code that replaces an entry must
// keep that balance, as BindContextElements and RestoreUsage do.
void CEDIDictSeg::ReleaseElements() {
  for (CEDIDictElem* e : m_elems) e->Release();
  m_elems.clear();
  m_elemIndex.clear();
}

// Rebuilds the segment from a raw record. The bytes go into the segment's own copy, so later edits
// such as SetMaxRepeat leave the dictionary's image alone. Bindings and usages recorded at the
// earlier revision stop counting after Changed().
void CEDIDictSeg::Decode(std::span<const unsigned char> record) {
  CEDIDictionary* dict = GetDictionary();
  const SegLayout& L = SegFor(dict->GetStandardCode());
  ReleaseElements();
  Changed();
  // Cleared first so that a record shorter than the layout reads as zeros beyond its end, not as
  // bytes of the previous record.
  m_record.fill(0);
  std::copy_n(record.begin(), std::min(record.size(), L.size), m_record.begin());
  const unsigned char* r = m_record.data();
  m_titleOffset = U32(r + L.title);
  m_notesOffset = U32(r + L.notes);
  // The count comes from the file, so it is held to the number of slots; the loops over positions
  // below rely on that.
  m_count = std::clamp<int>(I16(r + L.count), 0, L.positions);
  for (int p = 0; p < m_count; ++p) {
    int index = I16(r + L.elems + 2 * p);
    // A position whose element has no record still gets an entry in both lists, with -1 as its
    // index, so that list indexes stay equal to element positions.
    const unsigned char* elem = dict->ElementRecord(index);
    m_elemIndex.push_back(elem ? index : -1);
    m_elems.push_back(dict->GetElementSet(elem ? ElemId(elem) : std::string_view()));
  }
  if (IsHL7()) return;
  // Makes the stored repeat counts complete, so that readers need not ask what the dictionary
  // supports: unused positions get 0, and used ones get 1 when the dictionary has no counts of its
  // own. HL7 returned above because its repeats are not read from the record.
  for (int p = 0; p < L.positions; ++p) {
    unsigned char* rep = m_record.data() + L.repeats + 4 * p;
    if (p >= m_count) PutU32(rep, 0);
    else if (!dict->HasRepeatCounts()) PutU32(rep, 1);
  }
}

// The definition is lent: no reference is added, so the caller must not release it and should not
// keep it across a reload, a binding or a change of usage.
CEDIDictElem* CEDIDictSeg::GetElementDef(int n) const {
  return n >= 0 && n < m_count ? m_elems[n] : nullptr;
}

int CEDIDictSeg::GetElementMaxLength(int n) const {
  const CEDIDictElem* element = GetElementDef(n);
  return element ? element->GetMaxLength(0) : -1;
}

// Goes by the indexes found in Decode. BindContextElements replaces m_elems but not m_elemIndex,
// so this stays the record named by the segment, not the one of a context definition.
const unsigned char* CEDIDictSeg::GetElementRecord(int n) const {
  return n >= 0 && n < m_count ? GetDictionary()->ElementRecord(m_elemIndex[n]) : nullptr;
}

// The answer is the requirement byte as a number, compared with letters such as 'M'; -1 outside
// the defined elements.
int CEDIDictSeg::GetRequirement(int n) const {
  if (n < 0 || n >= m_count) return -1;
  return m_record[SegFor(GetDictionary()->GetStandardCode()).reqs + n];
}

// An element of several components counts as not repeating, whatever the record says: with a
// stored count of 5 and three components this gives 1, while GetDeclaredMaxRepeat gives 5. HL7 has
// no limit here, and a position outside the layout gives 0.
int CEDIDictSeg::GetMaxRepeat(int n) const {
  if (IsHL7()) return INT_MAX;
  if (n < 0 || n >= MaxPositions()) return 0;
  if (n < m_count && m_elems[n]->GetComponentCount() > 1) return 1;
  return I32(m_record.data() + kSeg.repeats + 4 * n);
}

int CEDIDictSeg::GetDeclaredMaxRepeat(int n) const {
  if (IsHL7()) return INT_MAX;
  if (n < 0 || n >= MaxPositions()) return 0;
  return I32(m_record.data() + kSeg.repeats + 4 * n);
}

// Writes to the segment's copy of the record. Changed() ends the standing of the installed usage,
// so installing that usage again restores its kept bytes and drops this value.
void CEDIDictSeg::SetMaxRepeat(int n, int value) {
  if (IsHL7() || n < 0 || n >= MaxPositions()) return;
  Changed();
  PutU32(m_record.data() + kSeg.repeats + 4 * n, static_cast<std::uint32_t>(value));
}

// The offset is judged as a signed number, so both 0 and 0xFFFFFFFF (-1) mean that there are no
// notes.
const char* CEDIDictSeg::GetSyntaxNotes() const {
  if (static_cast<std::int32_t>(m_notesOffset) <= 0) return nullptr;
  return GetDictionary()->GetText(m_notesOffset);
}

// Gives the record as it stands now, including the repeat counts filled in by Decode or set since,
// cut to the size of the layout in use.
void CEDIDictSeg::GetRecord(std::vector<unsigned char>& out) const {
  const SegLayout& L = SegFor(GetDictionary()->GetStandardCode());
  out.assign(m_record.begin(), m_record.begin() + static_cast<std::ptrdiff_t>(L.size));
}

// Replaces the content but keeps the identifier and m_index. The title offset may be a different
// one now, so the title read earlier is dropped.
void CEDIDictSeg::SetRecord(std::span<const unsigned char> record) {
  Decode(record);
  ResetTitle();
}

void CEDIDictSeg::BindContextElements(std::string_view firstKey, std::string_view otherKey,
                                      std::string_view txnId) {
  // Bound with these keys already and unchanged since: binding again gives the same definitions
  // (a context definition has the identifier it was bound from).
  if (m_bound.Stand(m_revision, firstKey, otherKey, txnId)) return;
  CEDIDictionary* dict = GetDictionary();
  // Comes before m_bound is filled at the end, so that the revision stored there is the one the
  // bound elements belong to.
  Changed();
  for (int p = 0; p < m_count; ++p) {
    std::string id = m_elems[p]->GetId();
    // Context records count positions from 1, hence p + 1. The new definition is fetched before
    // the old one is released, so if both are the same element its count does not drop in between.
    CEDIDictElem* bound = dict->GetContextElement(id, firstKey, p + 1, otherKey, txnId);
    m_elems[p]->Release();
    m_elems[p] = bound;
  }
  // The keys are copied because the caller's views may not outlive this call. The null pointer
  // says that they are held here and not read from a kept usage.
  m_bound = {std::string(firstKey), std::string(otherKey), std::string(txnId), nullptr, m_revision, true};
}

bool CEDIDictSeg::InstallContextUsage(int record, std::string_view firstKey, std::string_view otherKey,
                                      std::string_view txnId) {
  // A usage counts as installed only while the revision is the one it was installed at; an edit or
  // another binding since then ends that.
  const bool installed = m_usage >= 0 && m_usageRevision == m_revision;
  if (installed && m_usage == record && m_bound.Stand(m_revision, firstKey, otherKey, txnId)) return true;
  // The plan of the usage being left stays with that usage.
  if (installed) StashPlan();
  // One usage is kept per record number, so the keys must be compared too. A record kept with
  // other keys is decoded and bound anew below, and then replaces the kept one.
  if (Usage* kept = FindUsage(record);
      kept && kept->firstKey == firstKey && kept->otherKey == otherKey && kept->txnId == txnId) {
    RestoreUsage(record, *kept);
    return true;
  }
  const std::span<const unsigned char> bytes = GetDictionary()->GetRecordSpan(kDctSegments, record);
  // Without a record the current elements are still bound to the keys, but no usage is installed
  // and the caller gets false.
  if (bytes.empty()) {
    m_usage = -1;
    m_usageKept = nullptr;
    BindContextElements(firstKey, otherKey, txnId);
    return false;
  }
  // The order matters: SetRecord brings in fresh elements, BindContextElements swaps them for the
  // context's, and KeepUsage then copies the finished state together with its revision.
  SetRecord(bytes);
  BindContextElements(firstKey, otherKey, txnId);
  KeepUsage(record, firstKey, otherKey, txnId);
  return true;
}

// Takes the keys from the dictionary's context entry for the record. The first test compares four
// numbers and no strings, which makes asking again for the usage in place cheap.
bool CEDIDictSeg::InstallContextUsage(int record) {
  if (m_usage == record && m_usageRevision == m_revision && m_keysRecord == record && m_keysRevision == m_revision)
    return true;
  const CEDIDictionary* dict = GetDictionary();
  const CEDIDictSegContextView* keys = dict ? dict->GetSegmentContext(record) : nullptr;
  // A record without context keys returns false and leaves the segment as it was.
  if (!keys) return false;
  const bool installed = m_usage >= 0 && m_usageRevision == m_revision;
  if (!(installed && m_usage == record)) {
    // Kept with the record's own keys: back without comparing them.
    if (Usage* kept = FindUsage(record); kept && kept->recordKeys) {
      if (installed) StashPlan();
      RestoreUsage(record, *kept);
      m_keysRecord = record;
      m_keysRevision = m_revision;
      return true;
    }
  }
  // Reached when the usage was never kept with the record's own keys, or when it is the one
  // installed but not yet known to have them; the longer form compares the keys and does what is
  // needed.
  const bool done = InstallContextUsage(record, keys->firstKey, keys->otherKey, keys->txnId);
  // (the usage kept for the record now has its keys)
  if (done && m_usage == record && m_usageRevision == m_revision && m_usageKept) m_usageKept->recordKeys = true;
  m_keysRecord = record;
  m_keysRevision = m_revision;
  return done;
}

// Answers for a usage without installing it. nullptr can mean that the position does not exist,
// but also that the usage is not kept with its record's own keys; a caller that needs to know must
// install it.
const CEDIDictElem* CEDIDictSeg::UsageElementDef(int record, int n) const {
  if (HoldsContextUsage(record)) return GetElementDef(n);
  // (the usage installed but bound since with other keys: what installing it does is not read here)
  if (m_usage == record && m_usageRevision == m_revision) return nullptr;
  const Usage* kept = FindUsage(record);
  if (!kept || !kept->recordKeys || n < 0 || n >= kept->count || n >= static_cast<int>(kept->elems.size())) return nullptr;
  return kept->elems[static_cast<std::size_t>(n)];
}

// Answers for usages that are kept but not in place. The plan of the installed usage is in
// m_checkPlan, having been moved there by RestoreUsage, so nullptr is returned for it.
const CEDIDictDerived* CEDIDictSeg::UsageCheckPlan(int record) const {
  if (m_usage == record && m_usageRevision == m_revision) return nullptr;
  const Usage* kept = FindUsage(record);
  return kept && kept->recordKeys ? kept->plan.get() : nullptr;
}

namespace {
// A record's bytes copied by the library's copy, which moves them in wide loads and stores (the
// copy inlined for a length of two known values is a string move that stalls on the usage's bytes).
[[gnu::noinline]] void CopyRecordBytes(unsigned char* to, const unsigned char* from, std::size_t n) {
  std::memcpy(to, from, n);
}
}  // namespace

// A linear search by record number. Usages are held through unique_ptr, so the pointer stays valid
// when m_usages grows; m_usageKept and m_bound.from depend on that.
CEDIDictSeg::Usage* CEDIDictSeg::FindUsage(int record) const {
  for (const auto& [number, usage] : m_usages)
    if (number == record) return usage.get();
  return nullptr;
}

// Moves the plan, leaving m_checkPlan empty. Callers first make sure the usage is still installed,
// as a plan made after an edit would not belong to the kept bytes.
void CEDIDictSeg::StashPlan() {
  if (m_checkPlan && m_usageKept) m_usageKept->plan = std::move(m_checkPlan);
}

void CEDIDictSeg::KeepUsage(int record, std::string_view firstKey, std::string_view otherKey,
                            std::string_view txnId) {
  // An existing entry is overwritten in place, not replaced, so pointers to it remain good.
  Usage* found = FindUsage(record);
  if (!found) found = m_usages.emplace_back(record, std::make_unique<Usage>()).second.get();
  Usage& u = *found;
  u.record = m_record;
  u.count = m_count;
  u.titleOffset = m_titleOffset;
  u.notesOffset = m_notesOffset;
  u.elemIndex = m_elemIndex;
  // The pointers are copied without a reference; RestoreUsage adds one for each element it brings
  // back. This rests on the dictionary owning the definitions and keeping them in its cache.
  u.elems = m_elems;
  u.firstKey = firstKey;
  u.otherKey = otherKey;
  u.txnId = txnId;
  // A plan stashed for this record may have been made with other keys, so it goes. recordKeys
  // stays false until the one-argument InstallContextUsage finds that the keys are the record's
  // own.
  u.plan.reset();
  u.recordKeys = false;
  m_usage = record;
  m_usageKept = &u;
  m_usageRevision = m_revision;
}

void CEDIDictSeg::RestoreUsage(int record, Usage& u) {
  // The elements the two have at the same positions keep their counts (a release and a new
  // reference of the same element); only those that differ are released or referenced.
  const std::size_t same = std::min(m_elems.size(), u.elems.size());
  // With A, B, C in place and A, D kept, A is left alone, B is released, D gets a reference, and
  // the surplus C is released by the loop after this one.
  for (std::size_t p = 0; p < same; ++p) {
    if (m_elems[p] == u.elems[p]) continue;
    m_elems[p]->Release();
    u.elems[p]->AddRef();
  }
  for (std::size_t p = same; p < m_elems.size(); ++p) m_elems[p]->Release();
  for (std::size_t p = same; p < u.elems.size(); ++p) u.elems[p]->AddRef();
  Changed();
  ResetTitle();
  // (the bytes the layout uses, past which both are zeros)
  CopyRecordBytes(m_record.data(), u.record.data(), SegFor(GetDictionary()->GetStandardCode()).size);
  m_count = u.count;
  m_titleOffset = u.titleOffset;
  m_notesOffset = u.notesOffset;
  m_elemIndex = u.elemIndex;
  m_elems = u.elems;
  // The plan now belongs to the segment, and StashPlan hands it back when the usage is left. Until
  // then the usage has none.
  m_checkPlan = std::move(u.plan);
  // (the keys are read where the usage keeps them: no strings are copied)
  m_bound.from = &u;
  // Read after Changed() above, as is m_usageRevision, so both the binding and the usage stand at
  // the new revision.
  m_bound.revision = m_revision;
  m_bound.set = true;
  m_usage = record;
  m_usageKept = &u;
  m_usageRevision = m_revision;
}

// Takes a snapshot for PutBack. Element pointers are copied without references, as in KeepUsage,
// and PutBack adds them.
std::unique_ptr<CEDIDictSeg::Held> CEDIDictSeg::Hold() const {
  auto held = std::make_unique<Held>();
  held->state.record = m_record;
  held->state.count = m_count;
  held->state.titleOffset = m_titleOffset;
  held->state.notesOffset = m_notesOffset;
  held->state.elemIndex = m_elemIndex;
  held->state.elems = m_elems;
  // m_bound may be reading its keys from a kept usage, which KeepUsage can overwrite before the
  // snapshot is put back; Owned() supplies a copy for the snapshot.
  held->bound = m_bound.Owned();
  held->bound.set = m_bound.set && m_bound.revision == m_revision;
  // Revisions do not carry over to PutBack, so the question whether the usage, and below it the
  // keys, still stand is settled now; -1 records that they do not.
  held->usage = m_usage >= 0 && m_usageRevision == m_revision ? m_usage : -1;
  held->keysRecord = m_keysRecord >= 0 && m_keysRevision == m_revision ? m_keysRecord : -1;
  return held;
}

// Releases the present elements and references the held ones. The snapshot itself is not altered,
// so it can be put back more than once.
void CEDIDictSeg::PutBack(const Held& held) {
  ReleaseElements();
  Changed();
  ResetTitle();
  const Usage& u = held.state;
  m_record = u.record;
  m_count = u.count;
  m_titleOffset = u.titleOffset;
  m_notesOffset = u.notesOffset;
  m_elemIndex = u.elemIndex;
  m_elems = u.elems;
  for (CEDIDictElem* e : m_elems) e->AddRef();
  // What stood then stands again at the new revision; what did not, does not.
  m_bound = held.bound;
  m_bound.revision = m_revision;
  m_usage = held.usage;
  // Looked up again by number, since the snapshot keeps no pointer to the usage.
  m_usageKept = m_usage >= 0 ? FindUsage(m_usage) : nullptr;
  m_usageRevision = m_revision;
  m_keysRecord = held.keysRecord;
  m_keysRevision = m_revision;
}

// ---- CEDIDictElem ----

namespace {
// Index of the first element record with this identifier (linear, first match), or -1.
int FirstElement(const CEDIDictionary* dict, std::string_view id) {
  for (int n = 0, count = dict->GetRecordCount(kDctElements); n < count; ++n)
    if (ElemId(dict->GetRecordSpan(kDctElements, n).data()) == id) return n;
  return -1;
}

template <typename Matches>
int FirstContext(const CEDIDictionary* dict, int table, Matches matches) {
  for (int n = 0, count = dict->GetRecordCount(table); n < count; ++n)
    if (matches(n)) return n;
  return -1;
}
}  // namespace

// An element of type '&' is a composite and takes its components from the composites table; any
// other becomes its own single component. Identifiers starting with C that have no element record
// fall back to the built-in composites.
bool CEDIDictElem::Load(CEDIDictionary* dict, std::string_view id) {
  SetId(id);
  m_comps.clear();
  int n = FirstElement(dict, id);
  if (n < 0) return !id.empty() && id[0] == 'C' && LoadBuiltIn(id);
  const unsigned char* rec = dict->ElementRecord(n);
  m_titleOffset = U32(rec + kElemTitle);
  if (rec[kElemType] != '&') {
    // A simple element has no requirement letter within itself, so 0 is stored.
    m_comps.push_back(Component{{rec, 0}, {}});
    return true;
  }
  int c = dict->FindRecord(kDctComposites, id);
  // A composite without a composite record still loads successfully, with no components.
  if (c >= 0) LoadComposite(dict->GetRecordSpan(kDctComposites, c));
  return true;
}

// Like Load, but the match also needs both keys, the transaction and the position counted from 1.
// A context that is not found does not fall back to the general definition; only identifiers
// starting with C go on to the built-in composites.
bool CEDIDictElem::LoadInContext(CEDIDictionary* dict, std::string_view id, std::string_view firstKey,
                                 int position, std::string_view otherKey, std::string_view txnId) {
  SetId(id);
  m_comps.clear();
  auto same = [&](const unsigned char* p, Field fid, Field ffirst, std::size_t pos, Field ftxn,
                  Field fother) {
    return Text(p, fid) == id && Text(p, ffirst) == firstKey && I16(p + pos) == position &&
           Text(p, ftxn) == txnId && Text(p, fother) == otherKey;
  };
  // The context table runs parallel to the element table: entry n describes element record n. The
  // identifier is checked on both sides before the index is used for the element.
  m_contextIndex = FirstContext(dict, kDctElementContexts, [&](int n) {
    return same(dict->GetRecordSpan(kDctElementContexts, n).data(), kElemCtxId, kElemCtxFirst,
                kElemCtxPos, kElemCtxTxn, kElemCtxOther) &&
           ElemId(dict->ElementRecord(n)) == id;
  });
  if (m_contextIndex < 0) return !id.empty() && id[0] == 'C' && LoadBuiltIn(id);
  const unsigned char* rec = dict->ElementRecord(m_contextIndex);
  m_titleOffset = U32(rec + kElemTitle);
  if (rec[kElemType] != '&') {
    m_comps.push_back(Component{{rec, 0}, {}});
    return true;
  }
  // Here too the index found in the context table is used directly as the index of the composite
  // record.
  int c = FirstContext(dict, kDctCompositeContexts, [&](int n) {
    return same(dict->GetRecordSpan(kDctCompositeContexts, n).data(), kCompCtxId, kCompCtxFirst,
                kCompCtxPos, kCompCtxTxn, kCompCtxOther);
  });
  if (c >= 0) LoadComposite(dict->GetRecordSpan(kDctComposites, c));
  return true;
}

void CEDIDictElem::LoadComposite(std::span<const unsigned char> composite) {
  if (composite.empty()) return;
  CEDIDictionary* dict = GetDictionary();
  const unsigned char* r = composite.data();
  // References to elements without a record are skipped and the rest close up: if the second of
  // three is missing, the third becomes component 1. The count is held to kCompMax so that the
  // loop stays inside the record's arrays.
  auto parts = [dict](const unsigned char* comp, auto add) {
    int count = std::clamp<int>(I16(comp + kCompCount), 0, kCompMax);
    for (int i = 0; i < count; ++i)
      if (const unsigned char* rec = dict->ElementRecord(I16(comp + kCompElems + 2 * i)))
        add(rec, comp[kCompReqs + i]);
  };
  // A component that is itself listed as a composite gets its parts as subcomponents. Expansion
  // stops there: the parts of a subcomponent are not looked up.
  parts(r, [&](const unsigned char* rec, int letter) {
    Component comp{{rec, letter}, {}};
    int sub = dict->FindRecord(kDctComposites, ElemId(rec));
    if (sub >= 0)
      parts(dict->GetRecordSpan(kDctComposites, sub).data(),
            [&](const unsigned char* s, int l) { comp.subs.push_back(Part{s, l}); });
    m_comps.push_back(std::move(comp));
  });
}

// Collects the components in the order of the built-in table. If the dictionary has none of the
// elements it returns false; otherwise the first component found lends its title to the composite.
bool CEDIDictElem::LoadBuiltIn(std::string_view id) {
  CEDIDictionary* dict = GetDictionary();
  for (const EDIBuiltInComposite& row : BuiltInCompositeRows()) {
    if (id != row.composite) continue;
    // A row whose element the dictionary lacks is skipped: there is no record to describe it.
    int n = FirstElement(dict, row.element);
    if (n < 0) continue;
    m_comps.push_back(Component{{dict->ElementRecord(n), row.requirement}, {}});
  }
  if (m_comps.empty()) return false;
  m_titleOffset = U32(m_comps[0].record + kElemTitle);
  return true;
}

int CEDIDictElem::GetSubComponentCount(int component) const {
  if (component < 0 || component >= GetComponentCount()) return 0;
  return static_cast<int>(m_comps[component].subs.size());
}

const unsigned char* CEDIDictElem::GetComponentRecord(int n) const {
  return n >= 0 && n < GetComponentCount() ? m_comps[n].record : nullptr;
}

// This and the getters below read the component's record in the dictionary; a component number out
// of range gives -1, or nullptr for a title.
int CEDIDictElem::GetDataType(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? r[kElemType] : -1;
}
int CEDIDictElem::GetDataTypeSuffix(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? r[kElemSuffix] : -1;
}
int CEDIDictElem::GetMinLength(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? I32(r + kElemMin) : -1;
}
int CEDIDictElem::GetMaxLength(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? I32(r + kElemMax) : -1;
}
int CEDIDictElem::GetRequirement(int n) const {
  return n >= 0 && n < GetComponentCount() ? m_comps[n].requirement : -1;
}
const char* CEDIDictElem::GetComponentTitle(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? GetDictionary()->GetText(U32(r + kElemTitle)) : nullptr;
}

// f packs two numbers counted from 0 as 100 * component + subcomponent: 203 is subcomponent 3 of
// component 2. A component therefore has at most 100 addressable subcomponents.
const CEDIDictElem::Part* CEDIDictElem::SubAt(int f) const {
  if (f < 0) return nullptr;
  int c = f / 100, s = f % 100;
  if (c >= GetComponentCount() || s >= GetSubComponentCount(c)) return nullptr;
  return &m_comps[c].subs[s];
}

const unsigned char* CEDIDictElem::GetSubComponentRecord(int f) const {
  const Part* p = SubAt(f);
  return p ? p->record : nullptr;
}
int CEDIDictElem::GetSubDataType(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? r[kElemType] : -1;
}
int CEDIDictElem::GetSubDataTypeSuffix(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? r[kElemSuffix] : -1;
}
int CEDIDictElem::GetSubMinLength(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? I32(r + kElemMin) : -1;
}
int CEDIDictElem::GetSubMaxLength(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? I32(r + kElemMax) : -1;
}
int CEDIDictElem::GetSubRequirement(int f) const {
  const Part* p = SubAt(f);
  return p ? p->requirement : -1;
}
const char* CEDIDictElem::GetSubTitle(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? GetDictionary()->GetText(U32(r + kElemTitle)) : nullptr;
}

namespace {
struct CodeList {
  const char* text = "";
  int lines = 0;
};
// A missing record and a negative line count both come out as a list of 0 lines, which the callers
// take to mean that there is no code list.
CodeList CodesOf(const CEDIDictionary* dict, const unsigned char* rec) {
  if (!rec) return {};
  return {dict->GetText(U32(rec + kElemCodes)), std::max<int>(I16(rec + kElemCodeLines), 0)};
}

// A line that names a code: "CODE=description", the description possibly empty (the X12
// dictionaries carry code values without descriptions).
bool IsCodeLine(std::string_view line) {
  // "A=" names a code with an empty description; "=text" and a line without "=" name none.
  const std::size_t eq = line.find('=');
  return eq != std::string_view::npos && eq > 0;
}

// Returns -1 without a list, 0 when the callback let the whole list pass, and otherwise the
// callback's own answer that stopped it. Lines without a code are not passed on but still count
// towards the line limit.
int Enumerate(const CodeList& list, const CEDIDictElem::CodeCallback& callback) {
  if (list.lines <= 0) return -1;
  int answer = 0;
  ForEachCodeLine(list.text, list.lines, [&](std::string_view line) {
    if (!IsCodeLine(line)) return false;
    answer = callback(line);
    return answer != 0;
  });
  return answer;
}

// The description of a code; HL7 dictionaries also match by a few known code prefixes.
void Describe(const CodeList& list, std::string_view value, bool hl7, bool nineNine, std::string& out) {
  // Cleared first, so an unknown code leaves an empty string, the same result as a code whose
  // description is empty.
  out.clear();
  auto prefixed = [&](std::initializer_list<std::string_view> ps) {
    return std::any_of(ps.begin(), ps.end(), [&](std::string_view p) { return StartsWith(value, p); });
  };
  ForEachCodeLine(list.text, std::min(list.lines, 8192), [&](std::string_view line) {
    std::size_t eq = line.find('=');
    std::string_view code = line.substr(0, eq);
    std::string_view desc = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    bool match = code == value;
    if (!match && hl7) {
      // The looser HL7 match compares the value with the description, not the code: the value
      // "ISO3166" matches the line "X=ISO standards", as both begin with ISO and that prefix is
      // listed. Lines are taken in order, so a loose match on an earlier line wins over an exact
      // one further down.
      match = value.size() > 3 && desc.size() > 3 && value.substr(0, 3) == desc.substr(0, 3) &&
              prefixed({"ISO", "IBT", "HL7", "X12De", "NCPDP"});
      // Applied for components but not for subcomponents: a value such as "99ABC" matches a
      // description longer than two characters that also begins with 99.
      match = match || (nineNine && desc.size() > 2 && value.size() >= 2 &&
                        value.substr(0, 2) == desc.substr(0, 2) && StartsWith(value, "99"));
    }
    if (match) out = std::string(desc);
    return match;
  });
}
}  // namespace

bool CEDIDictElem::HasCodeList(int n) const { return CodesOf(GetDictionary(), GetComponentRecord(n)).lines > 0; }

void CEDIDictElem::GetCodeList(int n, std::vector<std::string>& out) const {
  out.clear();
  CodeList list = CodesOf(GetDictionary(), GetComponentRecord(n));
  ForEachCodeLine(list.text, list.lines, [&](std::string_view line) {
    // Lines without a code are kept as well if they are longer than three characters; shorter ones
    // are dropped.
    if (line.size() > 3 || IsCodeLine(line)) out.emplace_back(line);
    return false;
  });
}

int CEDIDictElem::EnumerateCodes(const CodeCallback& callback, int n) const {
  return Enumerate(CodesOf(GetDictionary(), GetComponentRecord(n)), callback);
}

// An s of 100 or more would run into the next component: c = 1 with s = 100 gives 200, which is
// subcomponent 0 of component 2.
int CEDIDictElem::EnumerateSubCodes(const CodeCallback& callback, int c, int s) const {
  if (s < 0 || s >= 100) return -1;
  return Enumerate(CodesOf(GetDictionary(), GetSubComponentRecord(100 * c + s)), callback);
}

void CEDIDictElem::GetCodeDescription(std::string_view value, std::string& out, int n) const {
  Describe(CodesOf(GetDictionary(), GetComponentRecord(n)), value, GetDictionary()->IsHL7(), true, out);
}

CEDIDictElem::~CEDIDictElem() = default;

// Builds the set for a component at the first request and keeps it, also for a component without a
// list, which is remembered through listed and answered with nullptr. Although const, the call
// fills m_codeSets. The slots are held by pointer, so sets already handed out stay in place when
// the vector grows.
const EDICodeSet* CEDIDictElem::GetCodeSet(int n) const {
  if (n < 0 || n >= GetComponentCount()) return nullptr;
  if (m_codeSets.size() < m_comps.size()) m_codeSets.resize(m_comps.size());
  std::unique_ptr<CodeSetSlot>& slot = m_codeSets[static_cast<std::size_t>(n)];
  if (!slot) {
    slot = std::make_unique<CodeSetSlot>();
    CodeList list = CodesOf(GetDictionary(), GetComponentRecord(n));
    slot->listed = list.lines > 0;
    // The same lines as GetCodeDescription: every line that names a code, with a description
    // or without one.
    std::vector<std::string_view> codes;  // views into the dictionary's image
    ForEachCodeLine(list.text, std::min(list.lines, 8192), [&](std::string_view line) {
      if (IsCodeLine(line)) codes.push_back(line.substr(0, line.find('=')));
      return false;
    });
    slot->codes = EDICodeSet(codes);
  }
  return slot->listed ? &slot->codes : nullptr;
}

// False covers both a code that is not in the list and a component with no list; GetCodeSet tells
// the two apart.
bool CEDIDictElem::HasCode(int n, std::string_view code) const {
  const EDICodeSet* codes = GetCodeSet(n);
  return codes && codes->Contains(code);
}

std::string_view CEDIDictElem::GetComponentId(int n) const {
  const unsigned char* rec = GetComponentRecord(n);
  return rec ? ElemId(rec) : std::string_view();
}

void CEDIDictElem::GetSubCodeDescription(std::string_view value, std::string& out, int c, int s) const {
  out.clear();
  if (s < 0 || s >= 100) return;
  Describe(CodesOf(GetDictionary(), GetSubComponentRecord(100 * c + s)), value,
           GetDictionary()->IsHL7(), false, out);
}
