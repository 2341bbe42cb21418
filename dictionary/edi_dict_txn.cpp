// A transaction definition built from a loaded dictionary: its rows, their loops and paths
// (the dictionary keeps it in its cache, edi_dictionary.cpp).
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

// Is word one of the blank- or comma-separated words of text?
bool HasWord(std::string_view text, std::string_view word) {
  std::size_t at = 0;
  while ((at = text.find(word, at)) != std::string_view::npos) {
    // An underscore counts as part of a word, so "A01" is not found in "ADT_A01" but is found in
    // "A01,A04".
    auto sep = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; };
    bool before = at == 0 || sep(text[at - 1]);
    bool after = at + word.size() == text.size() || sep(text[at + word.size()]);
    if (before && after) return true;
    // A match inside a longer word is no answer; the search resumes one character on, as the word
    // may still stand alone later in the text.
    ++at;
  }
  return false;
}

}  // namespace

// ---- CEDIDictTxn ----

namespace {

// The message structure of an HL7 trigger event, from the MSH-9 message-structure code list:
// its lines read structure "=" trigger events.
std::string HL7StructureFor(CEDIDictionary* dict, std::string_view id) {
  // "ADT_A04" gives the event "A04"; an identifier without an underscore is taken as the event
  // itself.
  std::size_t us = id.find('_');
  std::string_view event = us == std::string_view::npos ? id : id.substr(us + 1);
  if (event.empty()) return {};
  CEDIDictSeg* msh = dict->GetSegment("MSH");
  if (!msh) return {};
  std::string structure;
  // Positions count from 0, so 8 is the ninth element. GetElementDef adds no reference of its own,
  // so the element is used only while msh is still held.
  if (CEDIDictElem* msh9 = msh->GetElementDef(8)) {
    msh9->EnumerateCodes(
        [&](std::string_view line) {
          // In a line without "=", eq is npos and eq + 1 wraps to 0, so the whole line is
          // searched.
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

// Looks up the identifier as given, then for HL7 falls back to a more general record. An "ACK_"
// identifier reads the "ACK" record but keeps the identifier asked for, while another event takes
// the identifier of its structure. GetTransaction looks in the cache again under the resulting
// identifier.
bool CEDIDictTxn::Load(CEDIDictionary* dict, std::string_view id) {
  int n = dict->FindRecord(kDctTransactions, id);
  std::string foundId(id);
  if (n < 0 && dict->IsHL7()) {
    if (id.starts_with("ACK_")) {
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
  // The record stores the row count less one: a field of 11 means 12 rows. CheckTransactions reads
  // it the same way, so both must change together.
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
    // Records of the other formats may be too short to hold this field; Loader::Run demands the
    // titled record size only when HasRowTitles holds.
    if (titled) row.title = dict->GetText(U32(p + kRowTitle));
    m_rows.push_back(std::move(row));
  }
  // These three steps work from the finished m_rows and must come after the loop above.
  BuildRowPaths();
  IndexRowsByTag();
  FindLoopEnds();
  m_mandatoryPlainRows.clear();
  m_mandatoryRows.clear();
  m_mandatoryShapes.clear();
  m_mandatoryFrom.clear();
  m_mandatoryPlainFrom.clear();
  for (int r = 0; r < GetRowCount(); ++r) {
    // Entry r is the number of mandatory rows before row r, and so the place in m_mandatoryRows
    // where those from row r on begin. Requirements M, O, M give the rows {0, 2} and the starts
    // {0, 1, 1, 2}.
    m_mandatoryFrom.push_back(static_cast<int>(m_mandatoryRows.size()));
    m_mandatoryPlainFrom.push_back(static_cast<int>(m_mandatoryPlainRows.size()));
    if (GetRowRequirement(r) != 'M') continue;
    m_mandatoryRows.push_back(r);
    m_mandatoryShapes.push_back(MandatoryRow{r, GetRowLevel(r), GetRowLoopRepeat(r) > 0});
    // A positive loop repeat marks a row that opens a loop; the plain list leaves those rows out.
    if (GetRowLoopRepeat(r) <= 0) m_mandatoryPlainRows.push_back(r);
  }
  // The closing entry holds the total, so a lookup one past the last row finds an empty range.
  m_mandatoryFrom.push_back(static_cast<int>(m_mandatoryRows.size()));
  m_mandatoryPlainFrom.push_back(static_cast<int>(m_mandatoryPlainRows.size()));
  // The counter is shared by every transaction definition in the process and starts giving out
  // numbers at 1, so two loads can be told apart even if they reuse the same object address.
  static std::atomic<std::uint64_t> s_rowsLoaded{0};
  m_rowsSerial = ++s_rowsLoaded;
  return true;
}

void CEDIDictTxn::BuildRowPaths() {
  int highest = 1;
  for (const Row& r : m_rows) highest = std::max(highest, r.area - '0');
  // The name depends on the highest area digit in use. With 3 as highest, areas 1, 2, 3 become H,
  // B, T; with 2, they are H and B; with 5, they are H, B1, B2, B3, T.
  auto areaName = [highest](char area) -> std::string {
    int d = area - '0';
    if (d <= 1) return "H";
    if (d >= highest) return highest <= 3 && d == 2 ? "B" : "T";
    if (highest <= 3) return "B";
    return "B" + std::to_string(d - 1);
  };
  // Slot i holds the loop identifier last seen at level i. A row without one inherits its level's
  // slot: in area B, a level 1 row N1 opening loop N1 gives "B.N1.N1", a following level 1 row N3
  // gives "B.N1.N3", and a level 0 row CTT gives "B.CTT".
  std::array<std::string, kMaxRowLevel + 1> slots;  // a fresh level table per transaction
  m_paths.clear();
  m_areaLetters.clear();
  for (const Row& r : m_rows) {
    int level = std::clamp(r.level, 0, kMaxRowLevel);
    slots[0] = areaName(r.area);
    if (!r.loopId.empty()) slots[level] = r.loopId;
    std::string path;
    for (int i = 0; i <= level; ++i)
      if (!slots[i].empty()) path += slots[i] + ".";
    path += r.tag.data();
    // The letter has to be taken before the path is moved into m_paths.
    m_areaLetters.push_back(EDIAreaLetterOf(path));
    m_paths.push_back(std::move(path));
  }
}

int CEDIDictTxn::GetRowParentLoop(int n) const { return RowAt(n) ? RowAt(n)->link : -1; }
const char* CEDIDictTxn::GetRowLoopId(int n) const { return RowAt(n) ? RowAt(n)->loopId.c_str() : ""; }

// True when ST has a third element (index 2) and it is mandatory; false without a dictionary or an
// ST segment. GetSegment hands out a reference, which is released before returning.
bool CEDIDictTxn::IsGuideInHeader() const {
  CEDIDictSeg* st = GetDictionary() ? GetDictionary()->GetSegment("ST") : nullptr;
  const bool required = st && st->GetElementCount() > 2 && st->GetRequirement(2) == 'M';
  if (st) st->Release();
  return required;
}

// Unlike the getters above, which answer -1 or "", this one throws for a row outside the
// definition. m_paths has one entry per row, in row order.
const std::string& CEDIDictTxn::GetRowPath(int n) const {
  if (!RowAt(n)) throw std::invalid_argument("row index outside the transaction definition");
  return m_paths[static_cast<std::size_t>(n)];
}

namespace {
// A tag of up to 8 bytes as one number (0 for an empty or longer tag).
std::uint64_t TagKey(std::string_view tag) {
  // "N1" becomes 0x4E31. The value 0 is kept for tags that cannot be indexed, and both the index
  // and the lookup treat it as no match.
  if (tag.empty() || tag.size() > 8) return 0;
  std::uint64_t key = 0;
  for (char c : tag) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}
}  // namespace

void CEDIDictTxn::IndexRowsByTag() {
  m_rowsByTag.clear();
  for (int r = 0; r < GetRowCount(); ++r) {
    const std::uint64_t key = TagKey(m_rows[static_cast<std::size_t>(r)].tag.data());
    if (key == 0) continue;
    // The entries stay sorted by key, so GetRowsOfTag can search by halves. Rows are visited in
    // ascending order, which leaves each tag's row list ascending too.
    auto it = std::lower_bound(m_rowsByTag.begin(), m_rowsByTag.end(), key,
                               [](const auto& entry, std::uint64_t k) { return entry.first < k; });
    if (it == m_rowsByTag.end() || it->first != key) it = m_rowsByTag.insert(it, {key, {}});
    it->second.push_back(r);
  }
}

const std::vector<int>& CEDIDictTxn::GetRowsOfTag(std::string_view tag) const {
  // Static, because the function returns a reference and the empty list must outlive the call.
  static const std::vector<int> kNone;
  const std::uint64_t key = TagKey(tag);
  auto it = std::lower_bound(m_rowsByTag.begin(), m_rowsByTag.end(), key,
                             [](const auto& entry, std::uint64_t k) { return entry.first < k; });
  return it == m_rowsByTag.end() || it->first != key || key == 0 ? kNone : it->second;
}

int CEDIDictTxn::GetLoopEndRow(int n) const { return RowAt(n) ? m_loopEnds[static_cast<std::size_t>(n)] : -1; }

void CEDIDictTxn::FindLoopEnds() {
  // Row n's loop ends before the first later row of a lower level, or of its
  // level that opens a loop; found once, as the rows load.
  const int count = GetRowCount();
  m_loopEnds.assign(static_cast<std::size_t>(count), 0);
  for (int n = count - 1; n >= 0; --n) {
    int r = n;
    const int base = m_rows[static_cast<std::size_t>(n)].level;
    // The result is the last row inside the loop, inclusive. Take (level, repeat) rows (1,5),
    // (1,0), (2,1), (1,1): from row 0 the scan passes rows 1 and 2 and stops before row 3, giving
    // 2.
    while (r + 1 < count) {
      const Row& next = m_rows[static_cast<std::size_t>(r) + 1];
      if (next.level < base || (next.loopRepeat > 0 && next.level == base)) break;
      ++r;
    }
    m_loopEnds[static_cast<std::size_t>(n)] = r;
  }
}
