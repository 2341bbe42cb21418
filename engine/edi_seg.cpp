#include "engine/edi_seg.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/edi_chunks.h"
#include "engine/edi_definition.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_shared_findings.h"
#include "engine/edi_standard.h"
#include "engine/edi_stop_bytes.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"

using namespace EDIPacked;

namespace {

constexpr int kBinaryFlagCount = 64;

void AppendSep(std::string& out, char level) {
  out += '\0';
  out += level;
}

// Appends a value, dropping any NUL that does not start a separator (the
// packed format cannot hold one).
void AppendValue(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != 0) {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] >= kElement && text[i + 1] <= kRepeat) {
      out += '\0';
      out += text[++i];
    }
  }
}

// Steps p over the value it points at and the separator behind it; the
// separator's level, 0 at the end (p then stays on the final NUL).
// Values are short: a plain loop beats a library call here.
inline int Step(const char*& p) {
  while (*p) ++p;
  const int level = static_cast<unsigned char>(p[1]);
  if (level) p += 2;
  return level;
}

inline std::size_t ValueLength(const char* p) {
  const char* end = p;
  while (*end) ++end;
  return static_cast<std::size_t>(end - p);
}

}  // namespace

// The bytes a parse read values from, as the segments that keep their values there read them:
// each byte is a value byte, a separator (its level) or the terminator, found by the delimiters
// the segment reader used, in its order (terminator, element, component, sub-component, repeat).
struct EDIValueSource {
  static constexpr char kEnd = EDIByteKinds::kEnd;  // the terminator
  std::shared_ptr<const std::string> held;
  const char* base = nullptr;  // where the offsets of the records count from
  std::size_t room = 0;        // bytes from `base` to the end of `held`
  std::uint64_t key = 0;       // the segment reader's key of the delimiters
  int delimiters[5] = {-1, -1, -1, -1, -1};
  EDIByteKinds kinds;  // what each byte is by them (the first of equal delimiters counts)

  char Kind(char c) const { return kinds.Of(c); }
};

namespace {

// How the scanners below see separators: packed values hold NUL and a level, values kept in
// the input hold the delimiter byte.
struct PackedForm {
  static constexpr std::size_t kWidth = 2;
  static bool IsSep(std::string_view buf, std::size_t i) { return buf[i] == 0; }
  static char Level(std::string_view buf, std::size_t i) { return buf[i + 1]; }
};
struct InputForm {
  static constexpr std::size_t kWidth = 1;
  const EDIByteKinds* kinds;
  bool IsSep(std::string_view buf, std::size_t i) const { return kinds->Of(buf[i]) != 0; }
  char Level(std::string_view buf, std::size_t i) const { return kinds->Of(buf[i]); }
};

// Number of separators of `level` in [begin, end) of the values.
template <class Form>
int CountSepsIn(const Form& form, std::string_view buf, std::size_t begin, std::size_t end, char level) {
  int count = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (form.IsSep(buf, i)) {
      if (form.Level(buf, i) == level) ++count;
      i += Form::kWidth - 1;
    }
  }
  return count;
}

// Narrows [begin, end) to its idx-th piece split at separators of `level`.
template <class Form>
bool PieceIn(const Form& form, std::string_view buf, std::size_t& begin, std::size_t& end, char level, int idx) {
  if (idx < 0) return false;
  std::size_t start = begin;
  int k = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (!form.IsSep(buf, i)) continue;
    if (form.Level(buf, i) == level) {
      if (k == idx) {
        begin = start;
        end = i;
        return true;
      }
      ++k;
      start = i + Form::kWidth;
    }
    i += Form::kWidth - 1;
  }
  if (k != idx) return false;
  begin = start;
  return true;
}

// The same for two-byte packed values (no table) or values read through a table of byte kinds.
int CountSeps(const EDIByteKinds* kinds, std::string_view buf, std::size_t begin, std::size_t end, char level) {
  if (kinds) [[likely]]
    return CountSepsIn(InputForm{kinds}, buf, begin, end, level);
  return CountSepsIn(PackedForm{}, buf, begin, end, level);
}
int CountSeps(std::string_view buf, std::size_t begin, std::size_t end, char level) {
  return CountSepsIn(PackedForm{}, buf, begin, end, level);
}

bool Piece(const EDIByteKinds* kinds, std::string_view buf, std::size_t& begin, std::size_t& end, char level,
           int idx) {
  if (kinds) [[likely]]
    return PieceIn(InputForm{kinds}, buf, begin, end, level, idx);
  return PieceIn(PackedForm{}, buf, begin, end, level, idx);
}
bool Piece(std::string_view buf, std::size_t& begin, std::size_t& end, char level, int idx) {
  return PieceIn(PackedForm{}, buf, begin, end, level, idx);
}

// Values read through a table of byte kinds, walked value by value as Step walks packed ones.
struct InputCursor {
  const EDIByteKinds* kinds;
  std::string_view text;
  std::size_t pos = 0;
  // Moves to the separator behind the value here: its level, 0 at the end.
  int ToSeparator() {
    while (pos < text.size() && !kinds->Of(text[pos])) ++pos;
    return pos < text.size() ? kinds->Of(text[pos]) : 0;
  }
  int Step() {
    const int level = ToSeparator();
    if (level) ++pos;
    return level;
  }
};

// Values kept one byte a separator: the levels 1 to 4 are separators, every other byte a value
// byte; they end at NUL.
constexpr EDIByteKinds MakeNarrowKinds() {
  EDIByteKinds kinds;
  for (char level : {kElement, kComponent, kSubComponent, kRepeat}) kinds.kind[static_cast<unsigned char>(level)] = level;
  kinds.key = ~std::uint64_t{0};  // apart from every key of delimiters read
  return kinds;
}
constexpr EDIByteKinds kNarrowKinds = MakeNarrowKinds();

inline bool IsLevelByte(char c) { return static_cast<unsigned char>(c) - 1u < 4u; }  // 1 to 4

// Rewrites buf[0, n), packed one byte a separator with `separators` separators, two bytes a
// separator in place (the buffer holds the n + separators bytes); the new size.
[[gnu::noinline]] std::size_t WidenInPlace(char* buf, std::size_t n, std::size_t separators) {
  const std::size_t wide = n + separators;
  for (std::size_t from = n, to = wide; from > 0;) {
    const char c = buf[--from];
    buf[--to] = c;
    if (IsLevelByte(c)) buf[--to] = 0;
  }
  return wide;
}

// Narrow values walked value by value from their start to their end (no byte is read there).
struct NarrowCursor {
  const char* p;
  const char* end;
  static bool InValue(char c) { return static_cast<unsigned char>(c) > static_cast<unsigned char>(kRepeat); }
  // The separator's level behind the value here, 0 at the end (p then stays there).
  int Step() {
    while (p != end && InValue(*p)) ++p;
    if (p == end) return 0;
    return static_cast<unsigned char>(*p++);
  }
  std::size_t ValueLength() const {
    const char* q = p;
    while (q != end && InValue(*q)) ++q;
    return static_cast<std::size_t>(q - p);
  }
};

// The components of one repeat, each a list of sub-component values.
using RepeatValues = std::vector<std::vector<std::string_view>>;

RepeatValues SplitRepeat(std::string_view content) {
  RepeatValues comps(1, std::vector<std::string_view>());
  std::size_t start = 0;
  for (std::size_t i = 0; i <= content.size(); ++i) {
    if (i < content.size() && content[i] != 0) continue;
    comps.back().push_back(content.substr(start, i - start));
    if (i < content.size()) {
      if (content[i + 1] == kComponent) comps.emplace_back();
      start = i + 2;
      ++i;
    }
  }
  return comps;
}

std::string JoinRepeat(const RepeatValues& comps, bool leadingRepeatSep, std::string_view newValue = {},
                       const std::string_view* newValueAt = nullptr) {
  std::string out;
  if (leadingRepeatSep) AppendSep(out, kRepeat);
  for (std::size_t c = 0; c < comps.size(); ++c) {
    if (c) AppendSep(out, kComponent);
    for (std::size_t s = 0; s < comps[c].size(); ++s) {
      if (s) AppendSep(out, kSubComponent);
      if (newValueAt && &comps[c][s] == newValueAt) AppendValue(out, newValue);
      else out.append(comps[c][s]);
    }
  }
  return out;
}

// The replacement the writer puts in place of a delimiter inside a value.
char ReplacementFor(const CEDIDelimiters& d) {
  for (char c : {'+', '-', '_'}) {
    if (c != d.terminator && c != d.element && c != d.component) return c;
  }
  return ' ';
}

bool IsHeaderTag(const char* tag) {
  return std::strcmp(tag, "MSH") == 0 || std::strcmp(tag, "FHS") == 0 || std::strcmp(tag, "BHS") == 0;
}

}  // namespace

// --- Numbered tags -----------------------------------------------------------

char CEDISeg::s_tagNames[256][9] = {};

namespace {

// The numbers given so far, by tag: open addressing, read without a lock (a
// slot's key is published after its number and name), written under the mutex.
struct TagNumbers {
  static constexpr std::size_t kSlots = 1024;  // a power of two, four times the numbers
  std::mutex mutex;
  std::atomic<std::uint64_t> keys[kSlots] = {};
  std::uint8_t ids[kSlots] = {};
  int next = 1;
};

TagNumbers& Numbers() {
  static TagNumbers* numbers = new TagNumbers;  // never destroyed: records may die at exit
  return *numbers;
}

// Two or three upper-case letters or digits: the tags of the standards.
bool Numberable(std::string_view tag) {
  if (tag.size() < 2 || tag.size() > 3) return false;
  for (char c : tag) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

int CEDISeg::TagNumber(std::string_view tag) {
  if (tag.size() < 2 || tag.size() > 3) return 0;
  // A number once given stays: each thread remembers the tags it met last.
  struct Seen {
    std::uint32_t keys[64];
    std::uint8_t ids[64];
  };
  thread_local Seen seen = {};
  const std::uint32_t shortKey = static_cast<std::uint32_t>(tag.size()) << 24 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 8 |
                                 (tag.size() == 3 ? static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 16 : 0);
  const std::size_t seenSlot = (shortKey * 0x9E3779B1u) >> 26;
  if (seen.keys[seenSlot] == shortKey) return seen.ids[seenSlot];
  const int id = NumberTag(tag);
  if (id) {
    seen.keys[seenSlot] = shortKey;
    seen.ids[seenSlot] = static_cast<std::uint8_t>(id);
  }
  return id;
}

int CEDISeg::NumberTag(std::string_view tag) {
  if (!Numberable(tag)) return 0;
  std::uint64_t key = 0;
  std::memcpy(&key, tag.data(), tag.size());
  TagNumbers& t = Numbers();
  const std::size_t home = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 54);
  auto find = [&](std::memory_order order, std::size_t& slot) {
    for (slot = home;; slot = (slot + 1) & (TagNumbers::kSlots - 1)) {
      const std::uint64_t held = t.keys[slot].load(order);
      if (held == key) return true;
      if (held == 0) return false;
    }
  };
  std::size_t slot;
  if (find(std::memory_order_acquire, slot)) return t.ids[slot];
  std::lock_guard<std::mutex> lock(t.mutex);
  if (find(std::memory_order_relaxed, slot)) return t.ids[slot];
  if (t.next >= 256) return 0;  // all numbers given: the tag is kept with the values
  const int id = t.next++;
  std::memcpy(s_tagNames[id], tag.data(), tag.size());
  t.ids[slot] = static_cast<std::uint8_t>(id);
  t.keys[slot].store(key, std::memory_order_release);
  return id;
}

// --- Out-of-line parts ------------------------------------------------------

// The rarer parts a segment may have beside its messages.
struct ExtraRare {
  std::unique_ptr<std::uint32_t[]> binaryFlags;
  // HL7: the segment was read with an empty last field (a field separator right before the
  // line end), which the values leave out so that it counts as no field; written back until
  // the segment changes.
  bool separatorBeforeLineEnd = false;
  // The definition's handle and the row (CEDISeg::Pair) of a record bound after the binding
  // numbers ran out (m_binding == kBindingOutOfLine); 0 otherwise.
  std::uint64_t binding = 0;

  bool Empty() const { return !binaryFlags && !separatorBeforeLineEnd && !binding; }
};

// Messages, binary flags and the rest of the segments that have them, by record address. A file
// of many findings has one for each faulty segment: the messages are kept in the table's entry,
// the rarer parts in a table of their own by the entry.
struct CEDISeg::Extra {
  CEDIMessageList messages{CEDINodeKind::Segment};

  ExtraRare* FindRare() const;
  ExtraRare& Rare();
  void DropRare();
  bool Empty() const {
    if (messages.GetFirst()) return false;
    const ExtraRare* rare = FindRare();
    return !rare || rare->Empty();
  }
};

namespace {

// The table's entries (and its buckets) are small objects of the model, each of its exact size.
using ExtraMap = std::unordered_map<const CEDISeg*, CEDISeg::Extra, std::hash<const CEDISeg*>,
                                    std::equal_to<const CEDISeg*>,
                                    EDISmallAllocator<std::pair<const CEDISeg* const, CEDISeg::Extra>>>;

// Segments whose only out-of-line part is a list of findings the process holds once: the list's
// number by the record's address, eight bytes a slot (the number above the address's 48 bits),
// linear probing in a table of up to 0.8 full that grows by half.
class SharedFindingsSlots {
 public:
  static std::uint64_t Hash(std::uint64_t address) { return (address >> 3) * 0x9E3779B97F4A7C15ull; }
  std::uint32_t Find(const CEDISeg* seg) const {
    if (m_count == 0) return 0;
    for (std::size_t i = Home(seg);; i = Next(i)) {
      const std::uint64_t slot = m_slots[i];
      if (slot == 0) return 0;
      if ((slot & kAddressMask) == Address(seg)) return static_cast<std::uint32_t>(slot >> kAddressBits);
    }
  }
  void Put(const CEDISeg* seg, std::uint32_t number) {
    if ((m_count + 1) * 5 > m_slots.size() * 4) Grow();
    Place(Address(seg) | (std::uint64_t{number} << kAddressBits));
    ++m_count;
  }
  // Takes the segment out: its number, 0 when it was not in.
  std::uint32_t Take(const CEDISeg* seg) {
    if (m_count == 0) return 0;
    std::size_t i = Home(seg);
    while (m_slots[i] != 0 && (m_slots[i] & kAddressMask) != Address(seg)) i = Next(i);
    if (m_slots[i] == 0) return 0;
    const auto number = static_cast<std::uint32_t>(m_slots[i] >> kAddressBits);
    // Moves back the slots after it that may stand in its place (no marks of taken slots).
    for (std::size_t j = Next(i);; j = Next(j)) {
      if (m_slots[j] == 0) break;
      const std::size_t home = HomeOf(m_slots[j] & kAddressMask);
      if ((j > i && (home <= i || home > j)) || (j < i && home <= i && home > j)) {
        m_slots[i] = m_slots[j];
        i = j;
      }
    }
    m_slots[i] = 0;
    if (--m_count == 0) std::vector<std::uint64_t>().swap(m_slots);
    return number;
  }
  std::size_t Size() const { return m_count; }

 private:
  static constexpr int kAddressBits = 48;
  static constexpr std::uint64_t kAddressMask = (std::uint64_t{1} << kAddressBits) - 1;
  static_assert(kEDIMostSharedFindings < (std::uint32_t{1} << (64 - kAddressBits)), "a number beside the address");

 public:
  static std::uint64_t Address(const CEDISeg* seg) { return reinterpret_cast<std::uintptr_t>(seg); }

 private:
  std::size_t HomeOf(std::uint64_t address) const {
    // The hash's top byte chose the table (SharedFindingsBySegment): the bits below place the slot.
    return static_cast<std::size_t>((static_cast<unsigned __int128>(Hash(address) << 8) * m_slots.size()) >> 64);
  }
  std::size_t Home(const CEDISeg* seg) const { return HomeOf(Address(seg)); }
  std::size_t Next(std::size_t i) const { return i + 1 == m_slots.size() ? 0 : i + 1; }
  void Place(std::uint64_t value) {
    std::size_t i = HomeOf(value & kAddressMask);
    while (m_slots[i] != 0) i = Next(i);
    m_slots[i] = value;
  }
  void Grow() {
    std::vector<std::uint64_t> old(std::max<std::size_t>(64, m_slots.size() + m_slots.size() / 2));
    old.swap(m_slots);
    for (std::uint64_t value : old)
      if (value != 0) Place(value);
  }
  std::vector<std::uint64_t> m_slots;
  std::size_t m_count = 0;
};

// The slots in 256 tables by the hash's top byte: a table grows a 256th of the whole at a time,
// so that growing holds old and new slots of a small part only.
class SharedFindingsBySegment {
 public:
  std::uint32_t Find(const CEDISeg* seg) const { return Of(seg).Find(seg); }
  void Put(const CEDISeg* seg, std::uint32_t number) {
    Of(seg).Put(seg, number);
    ++m_count;
  }
  std::uint32_t Take(const CEDISeg* seg) {
    const std::uint32_t number = m_count ? Of(seg).Take(seg) : 0;
    m_count -= number != 0;
    return number;
  }
  std::size_t Size() const { return m_count; }

 private:
  SharedFindingsSlots& Of(const CEDISeg* seg) {
    return m_tables[SharedFindingsSlots::Hash(SharedFindingsSlots::Address(seg)) >> 56];
  }
  const SharedFindingsSlots& Of(const CEDISeg* seg) const {
    return m_tables[SharedFindingsSlots::Hash(SharedFindingsSlots::Address(seg)) >> 56];
  }
  std::array<SharedFindingsSlots, 256> m_tables;
  std::size_t m_count = 0;
};

struct ExtraTable {
  // Four entries a bucket: a file of many findings keeps a quarter of the buckets (8 bytes each)
  // for a few more steps of a look-up.
  ExtraTable() { items.max_load_factor(4.0f); }
  std::mutex mutex;
  ExtraMap items;
  SharedFindingsBySegment shared;
};

ExtraTable& Extras() {
  static ExtraTable* table = new ExtraTable;  // never destroyed: records may die at exit
  return *table;
}

struct RareTable {
  std::mutex mutex;
  std::unordered_map<const CEDISeg::Extra*, ExtraRare> items;
};

RareTable& Rares() {
  static RareTable* table = new RareTable;  // never destroyed: records may die at exit
  return *table;
}

const CEDIMessageList& NoMessages() {
  static const CEDIMessageList empty(CEDINodeKind::Segment);
  return empty;
}

}  // namespace

ExtraRare* CEDISeg::Extra::FindRare() const {
  RareTable& table = Rares();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (table.items.empty()) return nullptr;
  auto it = table.items.find(this);
  return it == table.items.end() ? nullptr : &it->second;
}

ExtraRare& CEDISeg::Extra::Rare() {
  RareTable& table = Rares();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.items[this];
}

void CEDISeg::Extra::DropRare() {
  RareTable& table = Rares();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (!table.items.empty()) table.items.erase(this);
}

CEDISeg::Extra* CEDISeg::FindExtra() const {
  if (!m_hasExtra) return nullptr;
  ExtraTable& table = Extras();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.items.find(this);
  return it == table.items.end() ? nullptr : &it->second;
}

CEDISeg::Extra& CEDISeg::MakeExtra() {
  if (Extra* extra = FindExtra()) return *extra;
  ExtraTable& table = Extras();
  std::uint32_t shared = 0;
  Extra* made = nullptr;
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    if (m_hasExtra) shared = table.shared.Take(this);
    made = &table.items.try_emplace(this).first->second;
  }
  m_hasExtra = 1;
  // A segment that kept only its shared findings' number links them again.
  if (shared) EDIAppendFindingCopies(made->messages, EDISharedFindings(shared));
  return *made;
}

void CEDISeg::DropExtra() {
  if (!m_hasExtra) return;
  ExtraMap::node_type dying;
  {
    ExtraTable& table = Extras();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.items.find(this);
    if (it != table.items.end()) dying = table.items.extract(it);
    else table.shared.Take(this);
  }
  m_hasExtra = 0;
  // The messages, the rarer parts and the entry go outside the table's lock.
  if (dying) dying.mapped().DropRare();
}

std::size_t CEDISeg::ExtrasHeld() {
  ExtraTable& table = Extras();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.items.size() + table.shared.Size();
}

void EDIShareSegmentFindings(const CEDISeg& segment) {
  ExtraMap::node_type dying;
  {
    ExtraTable& table = Extras();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.items.find(&segment);
    if (it == table.items.end() || it->second.FindRare()) return;
    const std::uint32_t number = EDISharedFindingsNumber(it->second.messages);
    if (!number) return;
    table.shared.Put(&segment, number);
    dying = table.items.extract(it);
  }
  // The entry goes outside the table's lock; its list lets the shared findings be.
}

CEDIMessageList& CEDISeg::Messages() { return MakeExtra().messages; }

const CEDIMessageList& CEDISeg::Messages() const {
  if (!m_hasExtra) return NoMessages();
  std::uint32_t shared = 0;
  {
    ExtraTable& table = Extras();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.items.find(this);
    if (it != table.items.end()) return it->second.messages;
    shared = table.shared.Find(this);
  }
  return shared ? EDISharedFindings(shared) : NoMessages();
}

int CEDISeg::ErrorCountOfExtra() const { return Messages().GetErrorCount(); }

int CEDISeg::GetFlaggedCount() const { return Messages().GetFlaggedCount(); }

void CEDISeg::ClearMessages() {
  Extra* extra = FindExtra();
  if (!extra) {
    DropExtra();  // shared findings' number alone, or nothing
    return;
  }
  extra->messages.Clear();
  if (extra->Empty()) DropExtra();
}

void CEDISeg::ForgetSeparatorBeforeLineEnd() {
  Extra* extra = FindExtra();
  ExtraRare* rare = extra ? extra->FindRare() : nullptr;
  if (!rare || !rare->separatorBeforeLineEnd) return;
  rare->separatorBeforeLineEnd = false;
  if (extra->Empty()) DropExtra();
}

void CEDISeg::NoteSeparatorBeforeLineEnd() { MakeExtra().Rare().separatorBeforeLineEnd = true; }

bool CEDISeg::HasSeparatorBeforeLineEnd() const {
  const Extra* extra = FindExtra();
  const ExtraRare* rare = extra ? extra->FindRare() : nullptr;
  return rare && rare->separatorBeforeLineEnd;
}

// --- Element index ---------------------------------------------------------

// Where each element of a segment begins and ends, in the places ElementRange gives, and the
// size of the text they are in (values narrow or kept in the input: their text without its end;
// two bytes a separator: the content without NUL NUL).
struct EDIElementIndex {
  std::vector<std::uint32_t> begins;
  std::vector<std::uint32_t> ends;
  std::size_t size = 0;
  int Count() const { return static_cast<int>(begins.size()); }
  void Add(std::size_t begin, std::size_t end) {
    if (begins.size() >= static_cast<std::size_t>(CEDISeg::kMaxElements)) return;
    begins.push_back(static_cast<std::uint32_t>(begin));
    ends.push_back(static_cast<std::uint32_t>(end));
  }
};

namespace {

thread_local std::uint64_t t_elementsWalked = 0;

// The element indexes the process keeps: the latest few, by record address. A reader goes
// through the elements of one segment (a page of a transaction, a check) before the next, so a
// few cover every reader at work; an older one is dropped and made again when asked.
class ElementIndexTable {
 public:
  static constexpr std::size_t kKept = 16;
  std::shared_ptr<const EDIElementIndex> Find(const CEDISeg* seg) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, index] : m_items)
      if (key == seg) return index;
    return nullptr;
  }
  void Put(const CEDISeg* seg, std::shared_ptr<const EDIElementIndex> index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_items, [seg](const auto& item) { return item.first == seg; });
    if (m_items.size() >= kKept) m_items.erase(m_items.begin());
    m_items.emplace_back(seg, std::move(index));
    m_held.store(m_items.size(), std::memory_order_relaxed);
  }
  // Drops the indexes of the records in [begin, end).
  void DropIn(const void* begin, const void* end) {
    if (!Held()) [[likely]]
      return;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_items, [begin, end](const auto& item) {
      return std::less_equal<const void*>()(begin, item.first) && std::less<const void*>()(item.first, end);
    });
    m_held.store(m_items.size(), std::memory_order_relaxed);
  }
  // Read without the lock first: a change of the values asks on every edit.
  std::size_t Held() const { return m_held.load(std::memory_order_relaxed); }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<const CEDISeg*, std::shared_ptr<const EDIElementIndex>>> m_items;
  std::atomic<std::size_t> m_held{0};
};

ElementIndexTable& ElementIndexes() {
  static ElementIndexTable* table = new ElementIndexTable;  // never destroyed: records may die at exit
  return *table;
}

}  // namespace

std::uint64_t CEDISeg::ElementsWalked() { return t_elementsWalked; }

std::size_t CEDISeg::ElementIndexesHeld() { return ElementIndexes().Held(); }

void CEDISeg::DropElementIndex() {
  ElementIndexTable& table = ElementIndexes();
  if (table.Held()) [[unlikely]]
    table.DropIn(this, this + 1);
}

std::shared_ptr<const EDIElementIndex> CEDISeg::ElementIndex() const {
  ElementIndexTable& table = ElementIndexes();
  if (table.Held())
    if (auto index = table.Find(this)) return index;
  auto index = MakeElementIndex();
  table.Put(this, index);
  return index;
}

std::shared_ptr<const EDIElementIndex> CEDISeg::MakeElementIndex() const {
  auto index = std::make_shared<EDIElementIndex>();
  if (const EDIByteKinds* kinds = Kinds()) {
    const std::string_view text = KindsText();
    index->size = text.size();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (kinds->Of(text[i]) != kElement) continue;
      index->Add(begin, i);
      begin = i + 1;
    }
    if (!text.empty()) index->Add(begin, text.size());
  } else if (const std::string_view content = Content(); !content.empty()) {
    index->size = content.size();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
      if (content[i] != 0) continue;
      if (i + 1 < content.size() && content[i + 1] == kElement) {
        index->Add(begin, i);
        begin = i + 2;
      }
      ++i;
    }
    index->Add(begin, content.size());
  }
  t_elementsWalked += index->begins.size();
  return index;
}

const char* CEDISeg::KindsStart() const {
  if (m_inInput) [[unlikely]]
    return InputSource()->base + m_dataDistance;
  return Data();
}

// --- Record ------------------------------------------------------------------

CEDISeg::CEDISeg(const char* tag) {
  if (tag) SetTag(tag);
}

CEDISeg::~CEDISeg() {
  ReleaseHeldDefinition();
  DropExtra();
  FreeBytes();
}

CEDIDefinition* CEDISeg::GetDefinition() const {
  // The number kept for a pair out of line is never given: its slot reads as no definition.
  if (const std::uint32_t handle = HandleOf(s_bindings[m_binding].load(std::memory_order_acquire)))
    return CEDIDefinition::FromHandle(handle);
  if (m_binding == kBindingOutOfLine) [[unlikely]]
    return OutOfLineDefinition();
  return nullptr;
}

CEDIDefinition* CEDISeg::OutOfLineDefinition() const {
  const std::uint32_t handle = HandleOf(OutOfLineBinding());
  return handle ? CEDIDefinition::FromHandle(handle) : nullptr;
}

void CEDISeg::ReleaseDefinition(CEDIDefinition* definition) const {
  // The reference goes back through the parent's dictionary when there is one;
  // otherwise it is just dropped.
  CEDIParseObject* parent = GetParent();
  if (definition && parent && parent->GetDictionary()) definition->Release();
}

std::uint64_t CEDISeg::OutOfLineBinding() const {
  const Extra* extra = FindExtra();
  const ExtraRare* rare = extra ? extra->FindRare() : nullptr;
  return rare ? rare->binding : 0;
}

void CEDISeg::BindOutOfLine(std::uint64_t pair, std::uint16_t number) {
  if (number == kBindingOutOfLine) {
    MakeExtra().Rare().binding = pair;
  } else if (Extra* extra = FindExtra(); extra && extra->FindRare()) {
    extra->FindRare()->binding = 0;
    if (extra->Empty()) DropExtra();
  }
  m_binding = number;
}

void CEDISeg::FreeBytes() {
  DropElementIndex();
  m_narrow = 0;
  if (m_inInput) {  // the bytes are the source's
    m_inInput = 0;
    StoreDataDistance(0);
    NoteDataSize(0);
    return;
  }
  if (m_heapBytes) delete[] Data();
  SetData(nullptr);
  NoteDataSize(0);
  m_heapBytes = 0;
}

const void* CEDISeg::DataKey() const { return reinterpret_cast<const char*>(&m_parent) + sizeof m_parent; }

char* CEDISeg::FarData() const { return static_cast<char*>(EDINearLinks::GetFar(DataKey())); }

void CEDISeg::SetDataSlow(char* data, std::int32_t distance) {
  const bool wasFar = DataDistance() == kFarData;
  StoreDataDistance(distance);
  if (distance == kFarData)
    EDINearLinks::SetFar(DataKey(), data);
  else if (wasFar)
    EDINearLinks::DropFar(DataKey());
}

namespace {

// A word that may be read where chars are (no aliasing assumption about it).
using Word = std::uint64_t __attribute__((may_alias));

// The place of the first NUL NUL from `data` on (values hold no NUL, so it ends them). Validation
// measures every segment several times: eight bytes at a time, read as aligned words. An aligned
// word never crosses a page, so the bytes around the values it takes in are readable; the address
// sanitizer would call them out of bounds, so it does not look here.
__attribute__((no_sanitize_address)) std::size_t FindNulNul(const char* data) {
  if constexpr (std::endian::native != std::endian::little) {
    const char* p = data;
    for (;;) {
      while (*p) ++p;
      if (!p[1]) return static_cast<std::size_t>(p - data);
      p += 2;
    }
  }
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::size_t skip = start & 7;
  const auto* word = reinterpret_cast<const Word*>(start - skip);
  std::uint64_t w = *word;
  if (skip) w |= (std::uint64_t{1} << (8 * skip)) - 1;  // the bytes before the values count as non-NUL
  bool lastWasNul = false;                               // the previous word's last byte
  for (;;) {
    // 0x80 in each byte that is NUL, nothing elsewhere (no carry crosses a byte).
    const std::uint64_t nul = ~(((w & kLow7) + kLow7) | w | kLow7);
    const auto at = reinterpret_cast<std::uintptr_t>(word) - start;  // of the word's first byte
    if (lastWasNul && (nul & 0x80)) return at - 1;
    if (const std::uint64_t pairs = nul & (nul >> 8)) return at + (std::countr_zero(pairs) >> 3);
    lastWasNul = (nul >> 63) != 0;
    w = *++word;
  }
}

}  // namespace

std::size_t CEDISeg::DataSize() const {
  const char* data = Data();
  if (!data) return 0;
  if (const std::size_t known = KnownDataSize()) return known;
  if (m_narrow) return NarrowLength(data) + 1;  // no size kept: ended by a NUL
  return FindNulNul(data) + 2;
}

std::size_t CEDISeg::NarrowLength(const char* data) { return std::strlen(data); }  // they hold no other NUL

// Inline: the segment reader ends every segment's values through here.
[[gnu::always_inline]] inline std::size_t CEDISeg::EndValues(char* data, std::size_t content, bool narrow) {
  const std::size_t end = EndBytesFor(content, narrow);
  if (end) data[content] = 0;
  if (end == 2) data[content + 1] = 0;
  NoteDataSize(narrow && end ? 0 : content + end);
  m_narrow = narrow ? 1 : 0;
  return end;
}

const char* CEDISeg::TagAfterValues() const {
  const char* data = Data();
  return data ? data + DataSize() : "";
}

std::size_t CEDISeg::HeldBytes() const {
  const char* data = Data();
  if (!data) return 0;
  const std::size_t size = DataSize();
  return size + (m_tagId ? 0 : std::strlen(data + size) + 1);
}

void CEDISeg::Reset() {
  ReleaseHeldDefinition();
  DropExtra();
  FreeBytes();  // pool bytes stay with the pool
  m_parent.Set(nullptr);
  m_next.Set(nullptr);
  m_prev.Set(nullptr);
  m_elementCount = 0;
  m_tagId = 0;
  m_binding = 0;
}

void CEDISeg::SetTag(std::string_view tag) {
  OwnValues();
  if (tag.size() >= 2 && tag.size() <= 3 && !Data()) {  // the usual fresh record with a short tag
    if (const int id = TagNumber(tag)) {
      m_tagId = static_cast<std::uint8_t>(id);
      return;
    }
  }
  char name[9] = {};
  const std::size_t most = std::min<std::size_t>(tag.size(), 8);
  std::size_t n = 0;
  for (; n < most && tag[n]; ++n) name[n] = tag[n];
  const int id = TagNumber(std::string_view(name, n));
  if (id && !Data()) {  // a fresh record: the number is all it needs
    m_tagId = static_cast<std::uint8_t>(id);
    return;
  }
  if (id) {
    StoreNumbered(Content(), id, {});
    return Narrow();
  }
  CEDISegPool* pool = BytePool();
  if (!Data() && pool && name[0]) {
    // A fresh pool record: no values yet, the tag's bytes straight from the pool.
    const std::size_t length = std::strlen(name);
    char* data = pool->AllocateBytes(length + 3);
    data[0] = data[1] = 0;
    std::memcpy(data + 2, name, length + 1);
    SetData(data);
    NoteDataSize(2);
    m_tagId = 0;
    return;
  }
  StoreNumbered(Content(), 0, name);
  Narrow();
}

std::string_view CEDISeg::Content() const {
  if (m_narrow) [[likely]]
    return NarrowText();
  const char* data = Data();
  if (!data) return {};
  return std::string_view(data, DataSize() - 2);  // NUL NUL
}

// --- Reading ---------------------------------------------------------------

namespace {

// Steps `cursor` to the value at element, repeat, component and sub-component (each at least 0,
// the repeat -1 as GetSubComponent takes it); false when there is none.
template <class Cursor>
bool StepToValue(Cursor& cursor, int element, int component, int subComponent, int repeat) {
  for (int i = 0; i < element;) {
    int level = cursor.Step();
    if (level == 0) return false;
    if (level == kElement) ++i;
  }
  for (int i = 0; i < repeat;) {
    int level = cursor.Step();
    if (level == 0 || level == kElement) return false;
    if (level == kRepeat) ++i;
  }
  for (int i = 0; i < component;) {
    int level = cursor.Step();
    if (level == 0 || level == kElement || (repeat >= 0 && level == kRepeat)) return false;
    if (level == kComponent) ++i;
  }
  for (int i = 0; i < subComponent;) {
    int level = cursor.Step();
    if (level == 0 || level == kElement || level == kComponent || (repeat >= 0 && level == kRepeat)) return false;
    if (level == kSubComponent) ++i;
  }
  return true;
}

struct PackedCursor {
  const char* p;
  int Step() { return ::Step(p); }
};

}  // namespace

std::string_view CEDISeg::GetSubComponent(int element, int component, int subComponent, int repeat) const {
  if (element < 0) return {};
  component = std::max(component, 0);
  subComponent = std::max(subComponent, 0);
  if (m_elementCount == kCountOnDemand && element > 0) [[unlikely]]
    return GetIndexedValue(element, component, subComponent, repeat);
  t_elementsWalked += static_cast<std::uint64_t>(element);
  if (m_narrow) [[likely]] {
    const std::string_view text = NarrowText();
    NarrowCursor cursor{text.data(), text.data() + text.size()};
    if (!StepToValue(cursor, element, component, subComponent, repeat)) return {};
    return std::string_view(cursor.p, cursor.ValueLength());
  }
  if (m_inInput) [[unlikely]] {
    InputCursor cursor{Kinds(), InputText()};
    if (!StepToValue(cursor, element, component, subComponent, repeat)) return {};
    const std::size_t begin = cursor.pos;
    cursor.ToSeparator();
    return cursor.text.substr(begin, cursor.pos - begin);
  }
  const char* p = Data();
  if (!p) return {};
  PackedCursor cursor{p};
  if (!StepToValue(cursor, element, component, subComponent, repeat)) return {};
  return std::string_view(cursor.p, ValueLength(cursor.p));
}

std::string_view CEDISeg::GetIndexedValue(int element, int component, int subComponent, int repeat) const {
  const std::shared_ptr<const EDIElementIndex> index = ElementIndex();
  if (element >= index->Count()) return {};
  const std::size_t begin = index->begins[static_cast<std::size_t>(element)];
  const std::size_t end = index->ends[static_cast<std::size_t>(element)];
  if (const EDIByteKinds* kinds = Kinds()) [[likely]] {
    // The element's text alone: its end reads as the end of the values.
    InputCursor cursor{kinds, std::string_view(KindsStart(), end), begin};
    if (!StepToValue(cursor, 0, component, subComponent, repeat)) return {};
    const std::size_t start = cursor.pos;
    cursor.ToSeparator();
    return cursor.text.substr(start, cursor.pos - start);
  }
  PackedCursor cursor{Data() + begin};
  if (!StepToValue(cursor, 0, component, subComponent, repeat)) return {};
  return std::string_view(cursor.p, ValueLength(cursor.p));
}

std::string_view CEDISeg::GetElement(int element, int repeat) const { return GetSubComponent(element, 0, 0, repeat); }

std::string_view CEDISeg::GetComponent(int element, int component, int repeat) const {
  return GetSubComponent(element, component, 0, repeat);
}

std::string_view CEDISeg::GetSubComponentChecked(int element, int component, int subComponent, int repeat) const {
  if (element < 0 || element >= GetElementCount()) return {};
  if (repeat >= GetRepeatCount(element)) return {};
  int r = std::max(repeat, 0);
  if (component < 0 || component >= GetComponentCount(element, r)) return {};
  if (subComponent < 0 || subComponent >= GetSubComponentCount(element, component, r)) return {};
  return GetSubComponent(element, component, subComponent, repeat);
}

std::string_view CEDISeg::GetElementChecked(int element, int repeat) const {
  return GetSubComponentChecked(element, 0, 0, repeat);
}

std::string_view CEDISeg::GetComponentChecked(int element, int component, int repeat) const {
  return GetSubComponentChecked(element, component, 0, repeat);
}

namespace {
// The delimiter byte of a separator level inside an element, as the segment writer puts it.
char SeparatorByte(char level, const CEDIDelimiters& d) {
  const bool hl7 = d.standard == EDIStandard::HL7;
  if (level == kComponent) return d.component;
  if (level == kSubComponent) return hl7 && d.subComponent ? d.subComponent : d.component;
  return d.repetition ? d.repetition : d.component;
}
}  // namespace

std::string CEDISeg::GetElementWhole(int element, const CEDIDelimiters& d) const {
  std::size_t b, e;
  if (!ElementRange(element, b, e)) return {};
  std::string_view buf = Through(e);
  std::string out;
  out.reserve(e - b);
  if (const EDIByteKinds* kinds = Kinds()) [[likely]] {
    for (std::size_t i = b; i < e; ++i) {
      const char level = kinds->Of(buf[i]);
      out += level ? SeparatorByte(level, d) : buf[i];
    }
    return out;
  }
  for (std::size_t i = b; i < e; ++i) {
    if (buf[i] != 0) {
      out += buf[i];
      continue;
    }
    out += SeparatorByte(buf[++i], d);
  }
  return out;
}

void CEDISeg::SetElementWhole(int element, std::string_view text, const CEDIDelimiters& d) {
  if (element < 0 || element >= kMaxElements) return;
  OwnValues();
  const bool hl7 = d.standard == EDIStandard::HL7;
  std::string packed;
  packed.reserve(text.size());
  for (char c : text) {
    // The separators the segment reader splits at: components; sub-components in HL7; repeats
    // where the standard has them (in X12 only while the interchange's repeat support is on).
    char level = 0;
    if (c && c == d.component)
      level = kComponent;
    else if (c && hl7 && c == d.subComponent)
      level = kSubComponent;
    else if (c && c == d.repetition && (d.standard != EDIStandard::X12 || d.x12Repeats == 1))
      level = kRepeat;
    if (level)
      AppendSep(packed, level);
    else
      packed += c;
  }
  // Stored without cutting trailing empty positions: a value that ends in a separator byte
  // (a digit as component separator) keeps that byte when the segment is written.
  ForgetSeparatorBeforeLineEnd();
  Store(WithElementReplaced(element, packed, 0));
  Recount();
  Narrow();
}

bool CEDISeg::ElementRange(int element, std::size_t& begin, std::size_t& end) const {
  if (m_elementCount == kCountOnDemand) [[unlikely]] {
    const std::shared_ptr<const EDIElementIndex> index = ElementIndex();
    if (element < 0 || element >= index->Count()) return false;
    begin = index->begins[static_cast<std::size_t>(element)];
    end = index->ends[static_cast<std::size_t>(element)];
    return true;
  }
  if (element < 0 || element >= GetElementCount()) return false;
  t_elementsWalked += static_cast<std::uint64_t>(element);
  if (const EDIByteKinds* kinds = Kinds()) [[likely]] {
    InputCursor cursor{kinds, KindsText()};
    for (int i = 0; i < element;) {
      const int level = cursor.Step();
      if (level == 0) return false;
      if (level == kElement) ++i;
    }
    begin = cursor.pos;
    for (;;) {
      const int level = cursor.ToSeparator();
      if (level == 0 || level == kElement) break;
      ++cursor.pos;
    }
    end = cursor.pos;
    return true;
  }
  const char* data = Data();
  if (!data) return false;
  // Walks to the element and on to its end: the bytes behind it need not be measured.
  const char* p = data;
  for (int i = 0; i < element;) {
    const int level = Step(p);
    if (level == 0) return false;
    if (level == kElement) ++i;
  }
  begin = static_cast<std::size_t>(p - data);
  for (;;) {
    while (*p) ++p;
    if (p[1] == 0 || p[1] == kElement) break;
    p += 2;
  }
  end = static_cast<std::size_t>(p - data);
  return true;
}

std::string_view CEDISeg::Through(std::size_t end) const {
  // Read through a table of kinds (narrow, or kept in the input): nothing behind the range is read.
  if (m_narrow | m_inInput) [[likely]]
    return {KindsStart(), end};
  return {Data(), end + 2};
}

bool CEDISeg::RepeatRange(int element, int repeat, std::size_t& begin, std::size_t& end) const {
  return ElementRange(element, begin, end) &&
         Piece(Kinds(), Through(end), begin, end, kRepeat, std::max(repeat, 0));
}

bool EDIFirstRepeatValues::Read(const CEDISeg& segment) {
  const EDIByteKinds* kinds = nullptr;
  if (!segment.GetInputValues(m_text, kinds)) return false;
  const std::string_view text = m_text;
  int element = 0, component = 0;
  m_starts[0] = 0;
  bool firstRepeat = true, plain = true, open = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char level = i < text.size() ? kinds->Of(text[i]) : EDIPacked::kElement;
    if (level == 0) continue;
    if (open && element < kElements && component < kComponents)
      m_values[element][component] = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i - start)};
    open = false;
    if (level == EDIPacked::kElement) {
      if (element < kElements) {
        m_components[element] = component + 1;
        m_whole[element] = {static_cast<std::uint32_t>(m_starts[element]),
                            static_cast<std::uint32_t>(i - m_starts[element])};
        m_plain[element] = plain;
      }
      ++element;
      if (element < kElements) m_starts[element] = i + 1;
      component = 0;
      firstRepeat = plain = open = true;
      start = i + 1;
      continue;
    }
    plain = false;
    if (level == EDIPacked::kRepeat) {
      firstRepeat = false;
    } else if (level == EDIPacked::kComponent) {
      if (firstRepeat) {
        ++component;
        open = true;
        start = i + 1;
      }
    } else if (level != EDIPacked::kSubComponent) {
      return false;  // no separator of these values
    }
  }
  // An empty text holds one empty element or none: the segment's own count says which.
  m_elements = text.empty() && segment.GetElementCount() == 0 ? 0 : element;
  return m_elements == segment.GetElementCount();
}

int CEDISeg::GetRepeatCount(int element) const {
  std::size_t b, e;
  if (!ElementRange(element, b, e)) return 1;
  return 1 + CountSeps(Kinds(), Through(e), b, e, kRepeat);
}

int CEDISeg::GetComponentCount(int element, int repeat) const {
  std::size_t b, e;
  if (!RepeatRange(element, repeat, b, e)) return 1;
  return 1 + CountSeps(Kinds(), Through(e), b, e, kComponent);
}

int CEDISeg::GetSubComponentCount(int element, int component, int repeat) const {
  if (element < 0 || element >= GetElementCount()) return 0;
  if (component < 0 || component >= GetComponentCount(element, 0)) return 0;
  std::size_t b, e;
  if (!RepeatRange(element, repeat, b, e)) return 1;
  const EDIByteKinds* source = Kinds();
  if (!Piece(source, Through(e), b, e, kComponent, component)) return 1;
  return 1 + CountSeps(source, Through(e), b, e, kSubComponent);
}

int CEDISeg::GetComponentRepeatCount(int element, int component) const {
  std::size_t eb, ee;
  if (!ElementRange(element, eb, ee)) return 1;
  std::size_t b = eb, e = ee;
  std::string_view buf = Through(ee);
  const EDIByteKinds* source = Kinds();
  if (!Piece(source, buf, b, e, kRepeat, 0) || !Piece(source, buf, b, e, kComponent, component)) return 1;
  return 1 + CountSeps(source, buf, b, ee, kRepeat);
}

int CEDISeg::GetSubComponentRepeatCount(int element, int component, int subComponent) const {
  if (subComponent < 0 || subComponent >= GetSubComponentCount(element, component, 0)) return 1;
  std::size_t eb, ee;
  if (!ElementRange(element, eb, ee)) return 1;
  std::size_t b = eb, e = ee;
  std::string_view buf = Through(ee);
  const EDIByteKinds* source = Kinds();
  if (!Piece(source, buf, b, e, kRepeat, 0) || !Piece(source, buf, b, e, kComponent, component) ||
      !Piece(source, buf, b, e, kSubComponent, subComponent))
    return 1;
  return 1 + CountSeps(source, buf, b, ee, kRepeat);
}

// --- Values kept in the bytes read ------------------------------------------

const EDIValueSource* CEDISeg::InputSource() const {
  if (!m_inInput) [[likely]]
    return nullptr;
  // A segment keeping its values in the input always has a parent of the pool that read them.
  return BytePool()->ValueSource();
}

std::string_view CEDISeg::InputText() const {
  const EDIValueSource* source = InputSource();
  const std::size_t offset = m_dataDistance;
  const char* text = source->base + offset;
  if (const std::size_t known = KnownDataSize()) return {text, known};
  // The terminator follows the text and is not in it.
  const void* end = std::memchr(text, static_cast<unsigned char>(source->delimiters[0]), source->room - offset);
  return {text, static_cast<std::size_t>(static_cast<const char*>(end) - text)};
}

constinit const EDIByteKinds CEDISeg::s_narrowKinds = kNarrowKinds;

const EDIByteKinds* CEDISeg::Kinds() const {
  if (m_narrow) [[likely]]
    return &s_narrowKinds;
  const EDIValueSource* source = InputSource();
  return source ? &source->kinds : nullptr;
}

std::string_view CEDISeg::KindsText() const {
  if (m_inInput) [[unlikely]]
    return InputText();
  return Content();
}

bool CEDISeg::GetInputValuesSlow(std::string_view& text, const EDIByteKinds*& kinds) const {
  kinds = Kinds();
  if (!kinds) [[unlikely]]
    return false;
  text = KindsText();
  return true;
}

std::string_view CEDISeg::PackFromInput(std::string& scratch) const { return PackKindsText(KindsText(), scratch, true); }

std::string_view CEDISeg::PackKindsText(std::string_view text, std::string& scratch, bool ended) const {
  // At most two bytes a byte of text and the end, written in place; the scratch only grows, so
  // that a reader going through many segments with one scratch does not fill it again each time.
  const std::size_t most = 2 * text.size() + 2;
  if (scratch.size() < most) scratch.resize(std::max(most, 2 * scratch.size()));
  char* const start = scratch.data();
  char* out = start;
  if (m_narrow) [[likely]] {
    // Without a branch a byte: a NUL goes before a level byte, a value byte overwrites it.
    for (char c : text) {
      const std::size_t level = IsLevelByte(c) ? 1 : 0;
      out[0] = 0;
      out[level] = c;
      out += 1 + level;
    }
  } else {
    const EDIByteKinds* kinds = Kinds();
    for (char c : text) {
      const char level = kinds->Of(c);
      if (!level) [[likely]] {
        *out++ = c;
        continue;
      }
      *out++ = 0;
      *out++ = level;
    }
  }
  if (ended) {
    *out++ = 0;
    *out++ = 0;
  }
  return std::string_view(start, static_cast<std::size_t>(out - start));
}

std::unique_ptr<CEDISeg> CEDISeg::PackedTwin() const {
  auto twin = std::make_unique<CEDISeg>();
  std::string scratch;
  const std::string_view packed = GetBuffer(scratch);
  twin->StoreNumbered(packed.substr(0, packed.size() - 2), m_tagId, m_tagId ? std::string_view() : GetTag());
  twin->m_elementCount = m_elementCount;
  return twin;
}

void CEDISeg::OwnValuesNow() {
  if (m_narrow) {
    std::string scratch;
    const std::string_view packed = PackFromInput(scratch);
    StoreAs(packed.substr(0, packed.size() - 2), false);
    return;
  }
  std::string scratch;
  const std::string_view packed = PackFromInput(scratch);
  const std::uint8_t count = m_elementCount;
  FreeBytes();
  StoreNumbered(packed.substr(0, packed.size() - 2), m_tagId, {});
  m_elementCount = count;
}

void CEDISeg::MoveFromInput(CEDIParseObject* parent) {
  const CEDIDelimiters* d = parent ? parent->GetDelimiters() : nullptr;
  if (!d || d->segPool != BytePool()) {  // from the pool it reads through now
    OwnValues();
    Narrow();
  }
  m_parent.Set(parent);
}

bool CEDISeg::KeepInInput(CFileStream& stream, std::int64_t start, std::string_view packed, bool narrow,
                          const std::uint64_t key, const int (&kinds)[5]) {
  const std::shared_ptr<const std::string>& held = stream.HeldMemory();
  const std::int64_t end = stream.Tell();  // behind the terminator
  if (!held || end <= start || end > static_cast<std::int64_t>(held->size())) return false;
  const char* text = held->data() + start;
  const std::size_t size = static_cast<std::size_t>(end - start - 1);
  CEDISegPool* pool = BytePool();
  const EDIValueSource* source = pool ? pool->SourceFor(held, text, key, kinds) : nullptr;
  if (!source || source->Kind(text[size]) != EDIValueSource::kEnd) return false;
  // Read back byte by byte as the readers will: the same packed values, or nothing kept.
  std::size_t j = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    const char level = source->Kind(c);
    if (!level) {
      if (c == 0 || j >= packed.size() || packed[j] != c || (narrow && IsLevelByte(c))) return false;
      ++j;
    } else if (narrow) {
      if (level == EDIValueSource::kEnd || j >= packed.size() || packed[j] != level) return false;
      ++j;
    } else {
      if (level == EDIValueSource::kEnd || j + 1 >= packed.size() || packed[j] != 0 || packed[j + 1] != level)
        return false;
      j += 2;
    }
  }
  if (j != packed.size()) return false;
  m_inInput = 1;
  m_heapBytes = 0;
  StoreDataDistance(static_cast<std::int32_t>(text - source->base));
  NoteDataSize(size);
  return true;
}

const EDIValueSource* CEDISegPool::SourceFor(const std::shared_ptr<const std::string>& held, const char* start,
                                             std::uint64_t key, const int (&kinds)[5]) {
  Rare& rare = MakeRare();
  if (!rare.source) {
    auto* source = new EDIValueSource;
    source->held = held;
    source->base = start;
    source->room = static_cast<std::size_t>(held->data() + held->size() - start);
    source->key = key;
    constexpr char levels[5] = {EDIValueSource::kEnd, kElement, kComponent, kSubComponent, kRepeat};
    source->kinds.key = key;
    for (int k = 0; k < 5; ++k) {
      source->delimiters[k] = kinds[k];
      if (kinds[k] < 0 || kinds[k] > 255) continue;
      char& kind = source->kinds.kind[kinds[k]];
      if (!kind) kind = levels[k];
    }
    rare.source = source;
  }
  const EDIValueSource* source = rare.source;
  if (source->held.get() != held.get() || source->key != key || start < source->base ||
      static_cast<std::size_t>(start - source->base) > CEDISeg::kMostInputOffset)
    return nullptr;
  return source;
}

CEDISegPool::Rare& CEDISegPool::MakeRare() {
  if (!m_rare) m_rare = new (EDIChunks::AllocateSmall(sizeof(Rare), alignof(Rare))) Rare;
  return *m_rare;
}

// --- Storage ---------------------------------------------------------------

CEDISegPool* CEDISeg::BytePool() const {
  CEDIParseObject* parent = m_inUse ? GetParent() : nullptr;
  if (!parent) return nullptr;
  const CEDIDelimiters* d = parent->GetDelimiters();
  return d ? d->segPool : nullptr;
}

void CEDISeg::Store(std::string_view content) { StoreAs(content, false); }

void CEDISeg::StoreAs(std::string_view content, bool narrow) {
  if (m_tagId) StoreNumbered(content, m_tagId, {}, narrow);
  else StoreNumbered(content, 0, GetTag(), narrow);
}

void CEDISeg::Narrow() {
  if (m_narrow || m_inInput) return;
  char* data = Data();
  if (!data) return;
  DropElementIndex();
  const std::size_t size = DataSize() - 2;  // two-byte values ended by NUL NUL
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) ++i;  // a separator
    else if (IsLevelByte(data[i])) return;  // a value holds a level byte: stays as it is
  }
  const std::size_t held = HeldBytes();
  std::size_t j = 0;
  for (std::size_t i = 0; i < size; ++i) data[j++] = data[i] == 0 ? data[++i] : data[i];
  const char* tag = data + size + 2;  // read before the end is written over it
  const std::size_t tagBytes = m_tagId ? 0 : std::strlen(tag) + 1;
  const std::size_t end = EndValues(data, j, true);
  if (tagBytes) std::memmove(data + j + end, tag, tagBytes);
  // The pool takes the bytes freed back when they are its latest.
  if (CEDISegPool* pool = m_heapBytes ? nullptr : BytePool()) {
    const std::size_t kept = HeldBytes();
    pool->ReleaseBytes(data + kept, held - kept);
  }
}

void CEDISeg::Store(std::string_view content, std::string_view tag) {
  tag = tag.substr(0, std::min<std::size_t>(tag.find('\0'), 8));
  StoreNumbered(content, TagNumber(tag), tag);
}

void CEDISeg::StoreNumbered(std::string_view content, int tagId, std::string_view tag, bool narrow) {
  DropElementIndex();
  char name[9] = {};  // copied first: the tag may be text of this record
  if (!tagId && !tag.empty())
    std::memcpy(name, tag.data(), std::min<std::size_t>(tag.substr(0, tag.find('\0')).size(), 8));
  const std::size_t tagLength = tagId ? 0 : std::strlen(name);  // a numbered tag leaves `name` empty
  char* data = Data();
  if (!data && content.empty() && tagLength == 0) {  // nothing to hold
    m_tagId = static_cast<std::uint8_t>(tagId);
    m_narrow = 0;
    return;
  }
  if (content.size() > kMaxBytes) content = content.substr(0, kMaxBytes);
  const std::size_t tagBytes = tagId ? 0 : tagLength + 1;
  const std::size_t end = EndBytesFor(content.size(), narrow);
  const std::size_t need = content.size() + end + tagBytes;
  const std::size_t have = HeldBytes();
  if (!data || need > have) {
    char* fresh;
    CEDISegPool* pool = BytePool();
    if (pool) {
      // The latest bytes of the pool go back first, so that a segment that grows
      // right after it was made (tag, then values) is extended in place; the
      // old bytes stay readable until the copy below.
      if (data && !m_heapBytes) pool->ReleaseBytes(data, have);
      fresh = pool->AllocateBytes(need);
    } else {
      fresh = new char[need];
    }
    if (!content.empty()) std::memmove(fresh, content.data(), content.size());
    if (m_heapBytes) delete[] data;  // after the copy: the content may point into it
    m_heapBytes = pool ? 0 : 1;
    data = fresh;
    SetData(data);
  } else if (!content.empty()) {
    std::memmove(data, content.data(), content.size());
  }
  EndValues(data, content.size(), narrow);
  if (tagBytes) std::memcpy(data + content.size() + end, name, tagBytes);
  m_tagId = static_cast<std::uint8_t>(tagId);
}

int CEDISeg::CountElements() const { return ElementIndex()->Count(); }

int CEDISeg::WalkCount() const {
  if (const EDIByteKinds* kinds = Kinds()) [[likely]] {
    const std::string_view text = KindsText();
    const int count = text.empty() ? 0 : 1 + CountSeps(kinds, text, 0, text.size(), kElement);
    t_elementsWalked += static_cast<std::uint64_t>(count);
    return std::min(count, kMaxElements);
  }
  std::string unused;
  const std::string_view buf = GetBuffer(unused);
  const int count = buf.size() <= 2 ? 0 : 1 + CountSeps(buf, 0, buf.size() - 2, kElement);
  t_elementsWalked += static_cast<std::uint64_t>(count);
  return std::min(count, kMaxElements);
}

void CEDISeg::SetElementCount(int count) {
  m_elementCount = static_cast<std::uint8_t>(std::min(count, static_cast<int>(kCountOnDemand)));
}

void CEDISeg::Recount() { SetElementCount(WalkCount()); }

void CEDISeg::Install(std::string_view content) {
  ForgetSeparatorBeforeLineEnd();
  // Cut behind the last value byte: trailing empty positions go.
  std::size_t last = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == 0) ++i;
    else last = i + 1;
  }
  Store(content.substr(0, last));
  Recount();
  Narrow();
}

void CEDISeg::SetBuffer(std::string_view packed) {
  OwnValues();
  std::string clean;
  AppendValue(clean, packed);
  while (clean.size() >= 2 && clean[clean.size() - 2] == 0 && clean.back() == 0) clean.resize(clean.size() - 2);
  Install(clean);
}

// --- Changing --------------------------------------------------------------

void CEDISeg::SetValue(int element, int component, int subComponent, std::string_view text) {
  if (element < 0 || element >= kMaxElements) return;
  OwnValues();
  component = std::max(component, 0);
  subComponent = std::max(subComponent, 0);
  std::string_view buf = Content();
  const std::size_t n = buf.size();
  std::string out;
  out.reserve(n + text.size() + 2 * (element + component + subComponent) + 2);
  std::size_t i = 0;
  // Copy the value at i and the separator behind it; the separator's level
  // (0 at the end, where nothing but the value is copied).
  auto copyValue = [&](bool stopAt(char)) -> char {
    std::size_t j = i;
    while (j < n && buf[j] != 0) ++j;
    char level = j < n ? buf[j + 1] : 0;
    if (level == 0 || stopAt(level)) {
      out.append(buf.substr(i, j - i));
      i = j;
      return 0;
    }
    out.append(buf.substr(i, j + 2 - i));
    i = j + 2;
    return level;
  };
  int k = 0;
  while (k < element) {
    char level = copyValue([](char) { return false; });
    if (level == 0) break;
    if (level == kElement) ++k;
  }
  for (; k < element; ++k) AppendSep(out, kElement);
  k = 0;
  while (k < component) {
    char level = copyValue([](char l) { return l == kElement; });
    if (level == 0) break;
    if (level == kComponent) ++k;
  }
  for (; k < component; ++k) AppendSep(out, kComponent);
  k = 0;
  while (k < subComponent) {
    char level = copyValue([](char l) { return l == kElement || l == kComponent; });
    if (level == 0) break;
    if (level == kSubComponent) ++k;
  }
  for (; k < subComponent; ++k) AppendSep(out, kSubComponent);
  AppendValue(out, text);
  while (i < n && buf[i] != 0) ++i;  // the old value
  out.append(buf.substr(i));
  Install(out);
}

std::string CEDISeg::BuildWithRepeatValue(int element, int component, int subComponent, int repeat,
                                          std::string_view text) const {
  if (m_inInput | m_narrow) [[likely]]
    return PackedTwin()->BuildWithRepeatValue(element, component, subComponent, repeat, text);
  component = std::max(component, 0);
  subComponent = std::max(subComponent, 0);
  repeat = std::max(repeat, 0);
  std::size_t b = 0, e = 0;
  std::string_view content;
  if (RepeatRange(element, repeat, b, e)) content = Through(e).substr(b, e - b);
  RepeatValues comps = SplitRepeat(content);
  if (comps.size() <= static_cast<std::size_t>(component)) comps.resize(component + 1, {std::string_view()});
  auto& subs = comps[component];
  if (subs.size() <= static_cast<std::size_t>(subComponent)) subs.resize(subComponent + 1);
  return JoinRepeat(comps, repeat > 0, text, &subs[subComponent]);
}

std::string CEDISeg::BuildWithoutRepeat(int element, int component, int subComponent, int repeat) const {
  if (m_inInput | m_narrow) [[likely]]
    return PackedTwin()->BuildWithoutRepeat(element, component, subComponent, repeat);
  component = std::max(component, 0);
  subComponent = std::max(subComponent, 0);
  repeat = std::max(repeat, 0);
  std::size_t b = 0, e = 0;
  if (!RepeatRange(element, repeat, b, e)) return {};
  RepeatValues comps = SplitRepeat(Through(e).substr(b, e - b));
  if (static_cast<std::size_t>(component) >= comps.size() ||
      static_cast<std::size_t>(subComponent) >= comps[component].size())
    return JoinRepeat(comps, repeat > 0);  // nothing there: unchanged
  if (repeat > 0 && comps.size() == 1 && comps[0].size() == 1) return {};  // the repeat's only value
  auto& subs = comps[component];
  if (subComponent > 0 && static_cast<std::size_t>(subComponent) + 1 == subs.size()) {
    subs.pop_back();
  } else if (component > 0 && static_cast<std::size_t>(component) + 1 == comps.size() && subs.size() == 1) {
    comps.pop_back();
  } else {
    subs[subComponent] = std::string_view();
  }
  return JoinRepeat(comps, repeat > 0);
}

void CEDISeg::ReplaceElement(int element, std::string_view packed, int repeat) {
  if (element < 0 || element >= kMaxElements) return;
  OwnValues();
  Install(WithElementReplaced(element, packed, repeat));
}

std::string CEDISeg::WithElementReplaced(int element, std::string_view packed, int repeat) const {
  repeat = std::max(repeat, 0);
  std::string_view buf = Content();
  std::string out;
  std::size_t eb, ee;
  if (!ElementRange(element, eb, ee)) {
    // Fewer elements: add empty ones up to this element.
    out.assign(buf);
    for (int k = std::max(GetElementCount(), 1); k <= element; ++k) AppendSep(out, kElement);
    AppendValue(out, packed);
    return out;
  }
  std::size_t rb = eb, re = ee;
  std::size_t cutBegin, cutEnd;
  if (Piece(Through(ee), rb, re, kRepeat, repeat)) {
    cutBegin = repeat > 0 ? rb - 2 : rb;  // the repeat's own separator goes with it
    cutEnd = re;
  } else {
    cutBegin = cutEnd = ee;  // fewer repeats: append after the last
  }
  out.append(buf.substr(0, cutBegin));
  AppendValue(out, packed);
  out.append(buf.substr(cutEnd));
  return out;
}

void CEDISeg::SetSubComponentRepeat(int element, int component, int subComponent, int repeat,
                                    std::string_view text) {
  if (element < 0) return;
  ReplaceElement(element, BuildWithRepeatValue(element, component, subComponent, repeat, text), repeat);
}

void CEDISeg::SetElementRepeat(int element, int repeat, std::string_view text) {
  SetSubComponentRepeat(element, 0, 0, repeat, text);
}

void CEDISeg::SetComponentRepeat(int element, int component, int repeat, std::string_view text) {
  SetSubComponentRepeat(element, component, 0, repeat, text);
}

void CEDISeg::RemoveSubComponentRepeat(int element, int component, int subComponent, int repeat) {
  std::size_t b, e;
  if (!RepeatRange(element, repeat, b, e)) return;
  ReplaceElement(element, BuildWithoutRepeat(element, component, subComponent, repeat), repeat);
}

void CEDISeg::RemoveElementRepeat(int element, int repeat) { RemoveSubComponentRepeat(element, 0, 0, repeat); }

void CEDISeg::RemoveComponentRepeat(int element, int component, int repeat) {
  RemoveSubComponentRepeat(element, component, 0, repeat);
}

void CEDISeg::SetBinaryFlag(int element, std::uint32_t value) {
  if (element < 0 || element >= kBinaryFlagCount) return;
  Extra* extra = FindExtra();
  ExtraRare* rare = extra ? extra->FindRare() : nullptr;
  if (!rare || !rare->binaryFlags) {
    if (value == 0) return;
    rare = &MakeExtra().Rare();
    rare->binaryFlags = std::make_unique<std::uint32_t[]>(kBinaryFlagCount);
  }
  rare->binaryFlags[element] = value;
}

std::uint32_t CEDISeg::GetBinaryFlag(int element) const {
  const Extra* extra = FindExtra();
  const ExtraRare* rare = extra ? extra->FindRare() : nullptr;
  if (!rare || !rare->binaryFlags || element < 0 || element >= kBinaryFlagCount) return 0;
  return rare->binaryFlags[element];
}

void CEDISeg::CopyFrom(const CEDISeg& other) {
  if (&other == this) return;
  if (m_inInput) FreeBytes();  // values kept in the input are let go
  if (other.m_inInput) {
    std::string scratch;
    const std::string_view packed = other.GetBuffer(scratch);
    StoreNumbered(packed.substr(0, packed.size() - 2), other.m_tagId, {});
  } else if (other.m_tagId) {
    StoreNumbered(other.Content(), other.m_tagId, {}, other.m_narrow);
  } else {
    char tag[9] = {};  // the tag follows the other's values
    std::strncpy(tag, other.GetTag(), 8);
    StoreNumbered(other.Content(), TagNumber(tag), tag, other.m_narrow);
  }
  Recount();
  Narrow();
  const Extra* from = other.FindExtra();
  const ExtraRare* fromRare = from ? from->FindRare() : nullptr;
  if (fromRare && fromRare->binaryFlags) {
    ExtraRare& rare = MakeExtra().Rare();
    rare.binaryFlags = std::make_unique<std::uint32_t[]>(kBinaryFlagCount);
    std::memcpy(rare.binaryFlags.get(), fromRare->binaryFlags.get(), kBinaryFlagCount * sizeof(std::uint32_t));
  } else if (Extra* extra = FindExtra(); extra && extra->FindRare()) {
    extra->FindRare()->binaryFlags.reset();
    if (extra->Empty()) DropExtra();
  }
  if (other.HasSeparatorBeforeLineEnd()) MakeExtra().Rare().separatorBeforeLineEnd = true;
  else ForgetSeparatorBeforeLineEnd();
  ReleaseHeldDefinition();
  CEDIDefinition* definition = other.GetDefinition();
  Bind(Pair(definition ? definition->GetHandle() : 0, other.GetRowIndex()));
  if (definition) definition->AddRef();
  m_next.Set(nullptr);
  m_prev.Set(nullptr);
}

// --- Dictionary binding --------------------------------------------------

void CEDISeg::SetDefinition(CEDIDefinition* definition) {
  const std::uint64_t pair = CurrentBinding();
  CEDIDefinition* held = HandleOf(pair) ? CEDIDefinition::FromHandle(HandleOf(pair)) : nullptr;
  if (definition && definition == held) {
    definition->Release();  // the segment already holds one reference
    return;
  }
  ReleaseDefinition(held);
  const std::uint64_t bound = Pair(definition ? definition->GetHandle() : 0, RowOf(pair));
  if (bound != pair) Bind(bound);
}

const std::string& CEDISeg::GetTableKey() const {
  CEDIParseObject* parent = GetParent();
  if (!parent || parent->GetKind() != CEDINodeKind::Transaction) return EDIEmptyText();
  const CEDIDefinition* definition = static_cast<CEDITxn*>(parent)->GetDefinition();
  const int row = GetRowIndex();
  if (!definition || row < 0 || row >= definition->GetRowCount()) return EDIEmptyText();
  return definition->GetRowPath(row);
}

std::function<int(std::string_view line)> EDICodeListCollector(std::string& buffer) {
  return [&buffer](std::string_view line) {
    buffer.append(line);
    buffer += '\n';
    return 1;
  };
}

int GetValueLength(int dataType, std::string_view text, char decimalMark) {
  int length = static_cast<int>(text.size());
  if (dataType != 'R' && dataType != 'N') return length;
  if (text.find('-') != std::string_view::npos) --length;
  if (decimalMark && text.find(decimalMark) != std::string_view::npos) --length;
  return length;
}

// --- Reading and writing ---------------------------------------------------

namespace {

// Whether the byte of each delimiter (-1: none) is above the control bytes and no two are the
// same: the bytes the plain reader tells apart by comparing alone.
bool PlainDelimiters(std::initializer_list<int> delimiters) {
  std::uint64_t seen[4] = {};
  for (const int c : delimiters) {
    if (c < 0) continue;
    if (c <= EDIStopBytes::kControlsUpTo) return false;
    std::uint64_t& word = seen[c >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (c & 63);
    if (word & bit) return false;
    word |= bit;
  }
  return true;
}

#ifdef EDI_STOP_BYTES_SSE2
// Sixteen bytes of all ones, then sixteen of none: read from 16 - k on, the lanes before lane k.
alignas(16) constexpr unsigned char kLanesBefore[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The sum of the sixteen byte lanes.
inline int LaneSum(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
}
#endif

// The delimiter bytes as the plain reader compares them, made again only when the delimiters
// change; each thread keeps the last ones.
struct PlainBytes {
  std::uint64_t delimiters = 0;  // the delimiter record's eight bytes from the terminator on
  std::uint32_t rest = 0;        // its standard and X12 repeats
  bool plain = false;            // false: the plain reader leaves these delimiters to Read
  // Sixteen times each: terminator, element, component, repeat (the terminator when none),
  // release (the same), the repeat's level byte (0 when none).
  alignas(16) unsigned char bytes[6][16] = {};
};

std::uint64_t DelimiterBytes(const CEDIDelimiters& d) {
  static_assert(offsetof(CEDIDelimiters, repetition) == offsetof(CEDIDelimiters, terminator) + 7);
  std::uint64_t word;
  std::memcpy(&word, &d.terminator, sizeof word);
  return word;
}

void SetPlainBytes(PlainBytes& p, const CEDIDelimiters& d, std::uint64_t delimiters, std::uint32_t rest) {
  p.delimiters = delimiters;
  p.rest = rest;
  auto byteOf = [](char c) { return c ? static_cast<int>(static_cast<unsigned char>(c)) : -1; };
  const int standard = d.standard;
  int repeat = -1, release = -1;
  if (standard == EDIStandard::X12) {
    if (d.x12Repeats == 1) repeat = byteOf(d.repetition);
  } else {
    release = byteOf(d.release);
  }
  const int term = byteOf(d.terminator), elem = byteOf(d.element), comp = byteOf(d.component);
  p.plain = (standard == EDIStandard::X12 || standard == EDIStandard::EDIFACT || standard == EDIStandard::TRADACOMS) &&
            (standard != EDIStandard::X12 || d.x12Repeats >= 0) && term >= 0 && elem >= 0 && comp >= 0 &&
            PlainDelimiters({term, elem, comp, repeat, release});
  const int values[6] = {term, elem, comp, repeat >= 0 ? repeat : term, release >= 0 ? release : term,
                         repeat >= 0 ? EDIPacked::kRepeat : 0};
  for (int i = 0; i < 6; ++i) std::memset(p.bytes[i], values[i] & 0xFF, 16);
}

}  // namespace

void CEDISeg::SkipLineEnd(CFileStream& stream, const CEDIDelimiters& d) {
  if (!d.trailing) return;
  // The line end that follows each terminator; a segment without one keeps the byte that
  // follows it for the next tag.
  int after = stream.GetByte();
  if (after >= 0 && after != '\r' && after != '\n') stream.Seek(-1, CFileStream::Current);
}

int CEDISeg::ReadPlain(CFileStream& stream, CEDIDelimiters& d) {
#ifdef EDI_STOP_BYTES_SSE2
  if (m_inInput || !m_tagId || m_dataDistance || !m_inUse || EDIStopBytes::Portable() || stream.HeldMemory())
    return -1;
  const char* tag = s_tagNames[m_tagId];
  if (tag[0] == 'U' && tag[1] == 'N' && tag[2] == 'B' && tag[3] == 0) return -1;  // its own line-end rule
  CEDIParseObject* parent = GetParent();
  const CEDIDelimiters* own = parent ? parent->GetDelimiters() : nullptr;
  CEDISegPool* pool = own ? own->segPool : nullptr;
  if (!pool) return -1;
  // Repeats as Read takes them: from the interchange's delimiter record.
  if (d.standard == EDIStandard::X12 && (own != &d || parent->GetKind() != CEDINodeKind::Interchange)) return -1;
  return ReadPlainIn(stream, d, *pool);
#else
  (void)stream;
  (void)d;
  return -1;
#endif
}

int CEDISeg::ReadPlainIn(CFileStream& stream, CEDIDelimiters& d, CEDISegPool& segPool) {
#ifdef EDI_STOP_BYTES_SSE2
  if (EDIStopBytes::Portable()) return -1;  // the portable reading takes every segment byte by byte
  thread_local PlainBytes t_plain;
  PlainBytes& bytes = t_plain;
  const std::uint64_t delimiters = DelimiterBytes(d);
  const std::uint32_t rest = static_cast<std::uint32_t>(d.standard) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(d.x12Repeats)) << 8;
  if (delimiters != bytes.delimiters || rest != bytes.rest) [[unlikely]]
    SetPlainBytes(bytes, d, delimiters, rest);
  if (!bytes.plain) return -1;
  CEDISegPool* pool = &segPool;
  const std::string_view window = stream.Window();
  const auto* src = reinterpret_cast<const unsigned char*>(window.data());
  const std::size_t most = std::min(window.size(), kPlainMost);
  // The values go straight into the pool's next bytes when the chunk has room for the most
  // this reads; else here first.
  char local[kPlainMost + 16];
  char* room = pool->FreeRoom(kPlainMost + 16);
  char* dst = room ? room : local;
  auto vector = [&](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.bytes[i])); };
  const __m128i controls = _mm_set1_epi8(static_cast<char>(EDIStopBytes::kControlsUpTo));
  const __m128i vTerm = vector(0), vElem = vector(1), vComp = vector(2), vRepeat = vector(3), vRelease = vector(4);
  const __m128i repeatLevel = vector(5);
  const __m128i elementLevel = _mm_set1_epi8(kElement);
  const __m128i componentLevel = _mm_set1_epi8(kComponent);
  // `in` bytes of the window read, `out` bytes of values written: a release and the byte it
  // releases are one byte of a value.
  std::size_t in = 0, out = 0, n = 0;
  // Element separators, counted in each lane (a separator compares as all ones: minus one). A
  // step moves on two bytes at least, so a lane counts fewer than 256.
  static_assert(kPlainMost / 2 < 256);
  __m128i elementCounts = _mm_setzero_si128();
  for (;;) {
    if (in + 16 > most) return -1;  // too long for here, or the buffer ends first
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + in));
    // A delimiter that is not there compares as the terminator, which is told apart first.
    const __m128i isEnd = _mm_cmpeq_epi8(v, vTerm);
    const __m128i isElement = _mm_cmpeq_epi8(v, vElem);
    const __m128i isComponent = _mm_cmpeq_epi8(v, vComp);
    const __m128i isRepeat = _mm_andnot_si128(isEnd, _mm_cmpeq_epi8(v, vRepeat));
    const __m128i isRelease = _mm_cmpeq_epi8(v, vRelease);
    const __m128i decide = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, controls), v), isRelease);
    const __m128i separators = _mm_or_si128(_mm_or_si128(isElement, isComponent), isRepeat);
    __m128i packed = _mm_andnot_si128(separators, v);
    packed = _mm_or_si128(packed, _mm_and_si128(isElement, elementLevel));
    packed = _mm_or_si128(packed, _mm_and_si128(isComponent, componentLevel));
    packed = _mm_or_si128(packed, _mm_and_si128(isRepeat, repeatLevel));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out), packed);
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isEnd, decide)));
    if (!stops) {
      elementCounts = _mm_sub_epi8(elementCounts, isElement);
      in += 16;
      out += 16;
      continue;
    }
    const int k = std::countr_zero(stops);
    const auto before = static_cast<std::size_t>(k);
    const __m128i lanesBefore = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLanesBefore + 16 - k));
    elementCounts = _mm_sub_epi8(elementCounts, _mm_and_si128(isElement, lanesBefore));
    if ((static_cast<unsigned>(_mm_movemask_epi8(isEnd)) >> k) & 1) {
      n = out + before;
      break;
    }
    // A release: the byte after it is a value byte whatever it is, but for a control byte (a
    // NUL is dropped, a level byte widens the values), which Read decides on.
    if (!((static_cast<unsigned>(_mm_movemask_epi8(isRelease)) >> k) & 1) || in + before + 1 >= most) return -1;
    const unsigned char released = src[in + before + 1];
    if (released <= EDIStopBytes::kControlsUpTo) return -1;
    dst[out + before] = static_cast<char>(released);
    in += before + 2;
    out += before + 1;
  }
  const std::size_t read = in + (n - out);  // the window's bytes up to the terminator
  if (n == 0) return -1;  // no values: Read keeps none
  const std::size_t size = n + EndBytesFor(n, true);
  char* data = room ? pool->TakeRoom(size) : pool->AllocateBytes(size);
  if (!room) std::memcpy(data, dst, n);
  SetData(data);
  m_heapBytes = 0;
  EndValues(data, n, true);
  SetElementCount(std::min(1 + LaneSum(elementCounts), kMaxElements));
  // Behind the terminator: the line end that follows each where the file has them.
  std::size_t taken = read + 1;
  if (d.trailing && taken < window.size()) {
    if (src[taken] == '\r' || src[taken] == '\n') ++taken;
    stream.Advance(taken);
  } else {
    stream.Advance(taken);
    SkipLineEnd(stream, d);
  }
  return 1;
#else
  (void)stream;
  (void)d;
  (void)segPool;
  return -1;
#endif
}

int CEDISeg::Read(CFileStream& stream, CEDIDelimiters& d) {
  if (const int read = ReadPlain(stream, d); read >= 0) return read;
  return ReadBytes(stream, d);
}

int CEDISeg::ReadBytes(CFileStream& stream, CEDIDelimiters& d) {
  DropElementIndex();
  if (m_inInput) FreeBytes();
  // Where the segment's text starts in bytes held with the stream (-1: none held).
  const std::int64_t start = stream.HeldMemory() ? stream.Tell() : -1;
  const int standard = d.standard;
  const bool hl7 = standard == EDIStandard::HL7;
  // MSH, and the batch and file headers BHS and FHS, hold the field separator
  // as element 0 and the encoding characters as element 1.
  const char* tag = GetTag();
  const bool msh = hl7 && IsHeaderTag(tag);
  const bool unb = tag[0] == 'U' && tag[1] == 'N' && tag[2] == 'B' && tag[3] == 0;
  auto byteOf = [](char c) { return c ? static_cast<int>(static_cast<unsigned char>(c)) : -1; };
  const int elem = byteOf(d.element);
  const int comp = byteOf(d.component);
  const int sub = hl7 ? byteOf(d.subComponent) : -1;
  // HL7's escape character starts escape sequences ("\S\"), which hold no delimiter: they are
  // kept in the value as read and decoded only where a value is shown or exported.
  const bool releases = standard == EDIStandard::EDIFACT || standard == EDIStandard::TRADACOMS;
  const int release = releases ? byteOf(d.release) : -1;
  int repeat = -1;
  if (hl7) {
    repeat = byteOf(d.repetition);
  } else if (standard == EDIStandard::X12) {
    // The parent's "X12RepeatSupport"; an interchange keeps it in its delimiter record.
    CEDIParseObject* parent = GetParent();
    const bool cached = parent && parent->GetKind() == CEDINodeKind::Interchange && parent->GetDelimiters() == &d;
    bool on = false;
    if (cached && d.x12Repeats >= 0) {
      on = d.x12Repeats == 1;
    } else if (parent) {
      on = X12RepeatsOn(parent->GetProperty(EDIKey::kX12RepeatSupport));
      if (cached) d.x12Repeats = on ? 1 : 0;
    }
    if (on) repeat = byteOf(d.repetition);
  }

  // The values are packed one byte a separator (narrow) until a value byte from 1 to 4 comes,
  // which only the two-byte form holds: what was read is widened then, and the rest read so.
  // The limits count the two-byte form's bytes (n + narrowSeps), whichever is written.
  // Most segments fit the buffer here; a longer one (a long text, embedded binary data, or the
  // data of an interchange whose terminator was lost) goes on in a larger one, up to what a
  // segment can hold, and is reported: nothing of it is dropped.
  char local[kMaxReadBytes + 8];
  std::unique_ptr<char[]> large;
  char* buf = local;
  std::size_t room = kMaxReadBytes;  // the two-byte form's bytes buf takes (it has 8 more)
  std::size_t n = 0;
  std::size_t narrowSeps = 0;  // separators written one byte each
  bool narrow = true;
  auto storeChar = [&](int c) {
    if (c == 0) return;  // a NUL byte cannot be held in a value
    if (narrow && IsLevelByte(static_cast<char>(c))) [[unlikely]] {
      n = WidenInPlace(buf, n, narrowSeps);
      narrowSeps = 0;
      narrow = false;
    }
    buf[n++] = static_cast<char>(c);
  };
  int elementSeps = 0;
  auto storeSep = [&](char level) {
    if (narrow) {
      buf[n++] = level;
      ++narrowSeps;
    } else {
      buf[n++] = 0;
      buf[n++] = level;
    }
    if (level == kElement) ++elementSeps;
  };
  if (msh) {  // element 0 is the field separator itself
    storeChar(static_cast<unsigned char>(d.element));
    storeSep(kElement);
  }
  const std::size_t prefix = n + narrowSeps;
  bool tooLong = false;
  // A header is read within the buffer: one without a terminator there tells of delimiters
  // that could not be told, which its reader reports.
  const bool header = unb || msh || (tag[0] == 'S' && tag[1] == 'T' && tag[2] == 'X' && tag[3] == 0);
  // A larger buffer for the rest of a long segment; false when it may grow no more.
  auto grow = [&] {
    if (header || room >= kMaxBytes) return false;
    const std::size_t larger = std::min(room * 2, kMaxBytes);
    std::unique_ptr<char[]> more(new char[larger + 8]);  // not cleared: only what is read is touched
    std::memcpy(more.get(), buf, n);
    large = std::move(more);
    buf = large.get();
    room = larger;
    return true;
  };
  // Bytes that need a decision; every other byte is stored as it is. The set is
  // kept per thread and made again only when the delimiters change.
  thread_local EDIStopBytes stops;
  thread_local std::uint64_t stopsKey = ~0ull;
  const int term = static_cast<unsigned char>(d.terminator);
  auto keyPart = [](int c, int shift) { return static_cast<std::uint64_t>(c + 1) << shift; };  // -1 (none) apart
  const std::uint64_t key = keyPart(term, 45) | keyPart(elem, 36) | keyPart(comp, 27) | keyPart(sub, 18) |
                            keyPart(repeat, 9) | keyPart(release, 0);
  if (key != stopsKey) {
    stops.Set(term, elem, comp, repeat, sub, release);
    stopsKey = key;
  }
  // Values without HL7's field rules or UNB's line end are packed in one go up to the first
  // byte that needs a decision below.
  const bool packs = !hl7 && !unb;
  static_assert(EDIStopBytes::kElement == kElement && EDIStopBytes::kComponent == kComponent &&
                EDIStopBytes::kRepeat == kRepeat);
  bool dataEnded = false;  // the data ended before the terminator
  for (;;) {
    std::string_view window = stream.Window();
    if (window.empty()) {
      dataEnded = true;
      break;
    }
    if (packs && narrow) {
      const EDIStopBytes::Packed packed = stops.Pack(buf + n, room - (n + narrowSeps),
                                                     reinterpret_cast<const unsigned char*>(window.data()), window.size());
      n += packed.out;
      narrowSeps += packed.separators;
      elementSeps += packed.elements;
      stream.Advance(packed.in);
      if (packed.ended) break;
      window.remove_prefix(packed.in);
      if (window.empty()) continue;
    }
    // Ordinary bytes are copied in runs straight from the stream's buffer.
    const auto* p = reinterpret_cast<const unsigned char*>(window.data());
    const std::size_t avail = std::min(window.size(), room + 1 - (n + narrowSeps));
    std::size_t k = 0;
    while (k < avail && stops.KindOf(p[k]) == EDIStopBytes::kOrdinary) ++k;
    std::memcpy(buf + n, p, k);
    n += k;
    if (k == avail) {
      stream.Advance(k);
      if (n + narrowSeps > room && !grow()) {
        tooLong = true;
        break;
      }
      continue;
    }
    const int b = p[k];
    stream.Advance(k + 1);
    if (unb && term == '\r' && b == '\n') break;
    if (standard == EDIStandard::EDIFACT && term == '\'' && (b == '\n' || b == '\r')) {
      d.terminator = static_cast<char>(b);
      Messages().AddErrorF(EDICode::kSegmentTerminator, "%s", b == '\n' ? EDIText::kLinefeedInData : EDIText::kCarriageReturnInData);
      break;
    }
    if (b == term) break;
    if (b == elem) {
      if (hl7) {
        // An empty field right before the line end counts as no field; it is remembered out of
        // line so that it is written back.
        const int next = stream.PeekByte();
        if (next == '\r' || next == '\n') {
          MakeExtra().Rare().separatorBeforeLineEnd = true;
          continue;
        }
      }
      storeSep(kElement);
    } else if (b == comp) {
      if (msh && n + narrowSeps == prefix) storeChar(b);
      else storeSep(kComponent);
    } else if (b == sub) {
      if (msh) storeChar(b);
      else storeSep(kSubComponent);
    } else if (b == repeat) {
      if (standard == EDIStandard::X12 || (hl7 && !msh)) storeSep(kRepeat);
      else storeChar(b);
    } else if (b == release) {
      int next = stream.GetByte();
      if (next < 0) {
        dataEnded = true;
        break;
      }
      storeChar(next);
    } else if ((b == '\r' && term == '\n') || (d.lineWrapped && (b == '\r' || b == '\n'))) {
      // dropped: CR LF line ends, and the line ends of a wrapped file
    } else {
      storeChar(b);
    }
    if (n + narrowSeps > room && !grow()) {
      tooLong = true;
      break;
    }
  }
  // Kept as read: trailing empties stay until a change or a write. A fresh pool record with a
  // numbered tag (nearly every one) takes the values straight into the pool's bytes.
  CEDISegPool* pool = n > 0 && m_tagId && !Data() ? BytePool() : nullptr;
  const int kinds[5] = {term, elem, comp, sub, repeat};
  if (pool && start >= 0 && !tooLong && !dataEnded && prefix == 0 &&
      KeepInInput(stream, start, std::string_view(buf, n), narrow, key, kinds)) {
    // the values stay in the bytes read
  } else if (pool && large) {
    // A segment longer than the reader's own buffer keeps the one it was read into: no second
    // copy of its values.
    char* data = large.release();
    SetData(data);
    m_heapBytes = 1;
    EndValues(data, n, narrow);
  } else if (pool) {
    char* data = pool->AllocateBytes(n + EndBytesFor(n, narrow));
    std::memcpy(data, buf, n);
    // The distance first: clearing the flag beside it before would make SetData's read of their
    // word wait for that one byte's store.
    SetData(data);
    m_heapBytes = 0;
    EndValues(data, n, narrow);
  } else {
    StoreAs(std::string_view(buf, n), narrow && n > 0);
  }
  const int count = n == 0 ? 0 : 1 + elementSeps;  // as Recount would count
  SetElementCount(std::min(count, kMaxElements));
  if (tooLong) return 0;
  if (dataEnded) return kDataEnded;
  SkipLineEnd(stream, d);
  if (room > kMaxReadBytes) {
    Messages().AddErrorF(EDICode::kUnexpectedSegment, "%s", EDIText::kSegmentTooLong);
    return kReadLong;
  }
  return 1;
}

int CEDISeg::Write(CFileStream& out, const CEDIDelimiters& d) const {
  const int standard = d.standard;
  const bool hl7 = standard == EDIStandard::HL7;
  const char sub = hl7 && d.subComponent ? d.subComponent : d.component;
  const char repeat = d.repetition ? d.repetition : d.component;
  auto finish = [&] {
    out.PutByte(d.terminator);
    out.Write(d.LineEnd());
    return 1;
  };
  out.Write(GetTag());
  // Every position is written, trailing empty ones included: the reader keeps them as read and
  // a change cuts them away, so a segment nobody changed goes out as it came in.
  // Values read through a table of kinds are packed a slice at a time (a header whole), so that
  // a long segment takes no copy of twice its size; the scratch a long header took goes after.
  thread_local std::string scratch;
  const bool packedNow = m_inInput | m_narrow;
  const bool header = IsHeaderTag(GetTag());
  std::string_view unpacked = packedNow ? KindsText() : std::string_view();
  const std::size_t slice = header ? unpacked.size() : kWriteSlice;
  std::string_view buf = packedNow ? std::string_view() : Content();
  std::size_t end = buf.size();
  const auto nextSlice = [&] {
    const std::size_t n = std::min(unpacked.size(), slice);
    buf = PackKindsText(unpacked.substr(0, n), scratch, false);
    unpacked.remove_prefix(n);
    end = buf.size();
  };
  const auto dropLongScratch = [] {
    if (scratch.size() > 4 * kWriteSlice) std::string().swap(scratch);
  };
  if (packedNow) nextSlice();
  if (end == 0) {
    if (m_hasExtra && HasSeparatorBeforeLineEnd()) out.PutByte(d.element);  // "TQ1|"
    dropLongScratch();
    return finish();
  }
  std::size_t i = 0;
  if (d.tagSeparator) out.PutByte(d.tagSeparator);
  else if (!header) out.PutByte(d.element);
  if (header) {
    // The field separator and the encoding characters come from the delimiter
    // record (with any the header had beyond those four); the first two
    // elements of the buffer are skipped.
    out.PutByte(d.element);
    int seps = 0;
    std::size_t encodingStart = end;
    while (i < end && seps < 2) {
      if (buf[i] == 0 && buf[i + 1] == kElement) {
        if (++seps == 2) break;
        encodingStart = i + 2;
      }
      i += buf[i] == 0 ? 2 : 1;
    }
    std::string encoding;
    AppendHL7EncodingCharacters(encoding, d,
                                buf.substr(std::min(encodingStart, i), i - std::min(encodingStart, i)));
    out.Write(encoding);
    if (seps < 2) {
      dropLongScratch();
      return finish();
    }
  }
  for (;; nextSlice(), i = 0) {
    WriteValues(out, buf, i, d, sub, repeat);
    if (unpacked.empty()) break;
  }
  dropLongScratch();
  if (m_hasExtra && HasSeparatorBeforeLineEnd()) out.PutByte(d.element);
  return finish();
}

void CEDISeg::WriteValues(CFileStream& out, std::string_view buf, std::size_t i, const CEDIDelimiters& d, char sub,
                          char repeat) {
  const int standard = d.standard;
  const std::size_t end = buf.size();
  // Values: EDIFACT and TRADACOMS release their delimiters; other standards
  // (or an interchange without a release character) get a replacement.
  const bool release = d.escapeValues && d.release &&
                       (standard == EDIStandard::EDIFACT || standard == EDIStandard::TRADACOMS);
  const bool replace = d.escapeValues && !release;
  const char replacement = ReplacementFor(d);
  auto special = [&](char c) {
    return release ? d.NeedsRelease(c) : c == d.element || c == d.component || c == d.terminator;
  };
  const bool escape = release || replace;
  while (i < end) {
    // A run of value bytes that need nothing goes out whole.
    std::size_t run = i;
    while (run < end && buf[run] != 0 && !(escape && special(buf[run]))) ++run;
    if (run > i) {
      out.Write(buf.substr(i, run - i));
      i = run;
      continue;
    }
    char c = buf[i];
    if (c == 0) {
      const char level = buf[i + 1];
      out.PutByte(level == kElement     ? d.element
                  : level == kComponent ? d.component
                  : level == kSubComponent ? sub
                                           : repeat);
      i += 2;
      continue;
    }
    if (release) out.PutByte(d.release);
    else c = replacement;
    out.PutByte(c);
    ++i;
  }
}

// --- Pool ------------------------------------------------------------------

struct CEDISegPool::Chunk {
  Chunk* before;     // the chunk made before this one
  std::size_t size;  // of the whole chunk, this header included
  char* Bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {
constexpr int kFirstBlockRecords = 4;  // a small interchange's records: its first block is rarely trimmed
constexpr int kMaxBlockRecords = 1024;
constexpr int kMostFirstBlockRecords = 64;  // MakeFirstBlock: bigger interchanges grow by doubling
constexpr std::size_t kMostFirstValueBytes = 1024;  // MakeFirstBlock: values made ahead
constexpr std::size_t kFirstByteChunk = 2 * 1024;
constexpr std::size_t kMaxByteChunk = 64 * 1024;
constexpr std::size_t kBigByteRequest = 8 * 1024;
// A byte more in a record is a byte more for each segment of a file (8 MB for
// the 8 million segments of a 150 MB EDIFACT file).
static_assert(sizeof(CEDISeg) <= 16, "segment records are kept small");
// The sizes of the first chunk and of the bytes left of a chunk as the pool keeps them.
static_assert(kBigByteRequest <= UINT16_MAX && kMaxByteChunk <= UINT32_MAX && kMostFirstValueBytes <= kBigByteRequest);
static_assert(sizeof(CEDISegPool) <= 40, "every interchange holds a pool");
}  // namespace

CEDISeg* CEDISegPool::FreshEnd() const { return m_fresh ? m_first->Records() + m_first->capacity : nullptr; }

void CEDISegPool::NewBlock() {
  NewBlock(m_first ? std::clamp(m_first->capacity * 2, kFirstBlockRecords, kMaxBlockRecords) : kFirstBlockRecords);
}

CEDISeg* CEDISegPool::Allocate(const char* tag, CEDIParseObject* parent) {
  // Number 0 is what a fresh or released record holds already: the tag below gives the rest.
  CEDISeg* record = AllocateNumbered(0, parent);
  if (tag && *tag) {
    std::size_t length = 1;  // a tag is short: measured here, not by a call
    while (length < 9 && tag[length]) ++length;
    const std::string_view name(tag, length);
    // A fresh record holds no values: the number of a short tag is all it needs (as SetTag
    // gives it).
    const int id = length <= 3 ? CEDISeg::TagNumber(name) : 0;
    if (id) record->m_tagId = static_cast<std::uint8_t>(id);
    else record->SetTag(name);
  }
  return record;
}

void CEDISegPool::MakeFirstBlock(int records, std::size_t valueBytes) {
  if (m_first) return;
  if (m_firstBytes || m_lastChunk || m_byteLeft) valueBytes = 0;  // values are held already
  NewBlock(std::clamp(records, 1, kMostFirstBlockRecords), std::min(valueBytes, kMostFirstValueBytes));
}

void CEDISegPool::MakeFirstBlockLike(const CEDISegPool& neighbour) {
  const int records = neighbour.RecordCapacity();
  if (records > 0) MakeFirstBlock(records, neighbour.FirstValueBytes());
}

std::size_t CEDISegPool::FirstValueBytes() const {
  if (m_lastChunk || LastBig()) return 0;  // a bigger interchange: its values grow by chunks
  return m_firstMost;
}

bool CEDISegPool::FirstBytesInBlock() const {
  if (!m_firstBytes) return false;
  for (const Block* b = m_first; b; b = b->next)  // only the first block made may hold values
    if (b->holdsValues) return true;
  return false;
}

int CEDISegPool::RecordCapacity() const {
  int records = 0;
  for (const Block* b = m_first; b; b = b->next) records += b->capacity;
  return records;
}

void CEDISegPool::NewBlock(int size, std::size_t valueBytes) {
  static_assert(sizeof(Block) == 16 && sizeof(Block) % alignof(CEDISeg) == 0);
  const std::size_t recordEnd = sizeof(Block) + static_cast<std::size_t>(size) * sizeof(CEDISeg);
  const std::size_t bytes = recordEnd + valueBytes;
  char* chunk = static_cast<char*>(EDIChunks::Allocate(bytes));
  m_first = new (chunk) Block{m_first, static_cast<std::uint32_t>(bytes), static_cast<std::uint16_t>(size),
                              static_cast<std::uint16_t>(valueBytes > 0)};
  // Its records are made one by one as they are handed out: a block's pages are first
  // touched when its records are used, and the records of a block never filled are never made.
  CEDISeg* records = m_first->Records();
  if (valueBytes > 0) {
    m_bytePos = chunk + recordEnd;
    m_firstBytes = m_bytePos;
    m_firstBytesSize = static_cast<std::uint16_t>(valueBytes);
    m_byteLeft = static_cast<std::uint32_t>(valueBytes);
  }
  if (Index()) {
    m_rare->blockIndex.emplace(records, m_first);
  } else {
    int blocks = 0;
    for (const Block* b = m_first; b; b = b->next) ++blocks;
    if (blocks >= kIndexedBlocks) {
      BlockIndex& index = MakeRare().blockIndex;
      for (Block* b = m_first; b; b = b->next) index.emplace(b->Records(), b);
    }
  }
  m_fresh = records;
}

bool CEDISegPool::Owns(const CEDISeg* record) const {
  if (m_fresh && record >= m_fresh && record < FreshEnd()) return false;  // never handed out, never made
  const BlockIndex* index = Index();
  if (!index) {
    for (const Block* b = m_first; b; b = b->next)
      if (record >= b->Records() && record < b->Records() + b->capacity) return true;
    return false;
  }
  auto it = index->upper_bound(record);
  if (it == index->begin()) return false;
  const Block* block = std::prev(it)->second;
  return record >= block->Records() && record < block->Records() + block->capacity;
}

int CEDISegPool::Release(CEDISeg* record) {
  if (!record || !Owns(record) || !record->m_inUse) return 0;
  // A record released right after it was read (a group header or trailer) gives its bytes back.
  if (char* data = record->m_inInput ? nullptr : record->Data(); data && m_bytePos && !record->m_heapBytes)
    ReleaseBytes(data, record->HeldBytes());
  record->Reset();
  record->m_inUse = 0;
  record->SetNext(m_free);
  m_free = record;
  return 1;
}

void CEDISegPool::FreeAll() {
  // The newest block's records from m_fresh on were never made; the older blocks were filled.
  CEDISeg* made = m_fresh;
  m_free = nullptr;
  m_fresh = nullptr;
  if (FirstBytesInBlock()) m_firstBytes = nullptr;  // values made ahead die with their block
  while (Block* block = m_first) {
    m_first = block->next;
    CEDISeg* records = block->Records();
    CEDISeg* end = made ? made : records + block->capacity;
    made = nullptr;
    ElementIndexes().DropIn(records, records + block->capacity);  // records that die with their block
    for (CEDISeg* r = records; r != end; ++r) {
      if (r->DiesWithItsBlock()) continue;  // nothing of it lives outside the block and the pool's bytes
      r->m_inUse = 0;  // its bytes die with the pool
      r->~CEDISeg();
    }
    const std::size_t bytes = block->bytes;
    block->~Block();
    EDIChunks::Free(block, bytes);
  }
  FreeChunks();
  if (Rare* rare = m_rare) {
    delete rare->source;
    m_rare = nullptr;
    rare->~Rare();
    EDIChunks::FreeSmall(rare, sizeof(Rare), alignof(Rare));
  }
}

void CEDISegPool::Trim() {
  // Records of a block that holds values behind them stay (the values are in use).
  if (m_first && m_fresh != FreshEnd() && !m_first->holdsValues) {
    const int used = static_cast<int>(m_fresh - m_first->Records());
    m_first->capacity = static_cast<std::uint16_t>(used);
    const std::size_t keep = m_first->RecordEnd();
    EDIChunks::Trim(m_first, m_first->bytes, keep);
    m_first->bytes = static_cast<std::uint32_t>(keep);
    m_fresh = nullptr;
  }
  if (m_byteLeft > 0 && m_lastChunk) {
    const std::size_t keep = m_lastChunk->size - m_byteLeft;
    EDIChunks::Trim(m_lastChunk, m_lastChunk->size, keep);
    m_lastChunk->size = keep;
  } else if (m_byteLeft > 0 && m_firstBytes && !FirstBytesInBlock()) {
    const std::size_t keep = m_firstBytesSize - m_byteLeft;
    EDIChunks::Trim(m_firstBytes, m_firstBytesSize, keep);
    m_firstBytesSize = static_cast<std::uint16_t>(keep);
  } else if (m_byteLeft > 0 && m_firstBytes && m_first->holdsValues) {
    // The values made ahead are the only ones, behind the records of the only block.
    const std::size_t keep = m_first->bytes - m_byteLeft;
    EDIChunks::Trim(m_first, m_first->bytes, keep);
    m_first->bytes = static_cast<std::uint32_t>(keep);
    m_firstBytesSize = static_cast<std::uint16_t>(m_firstBytesSize - m_byteLeft);
  }
  m_bytePos = nullptr;
  m_byteLeft = 0;
}

void CEDISegPool::FreeChunks() {
  while (Chunk* chunk = m_lastChunk) {
    m_lastChunk = chunk->before;
    EDIChunks::Free(chunk, chunk->size);
  }
  // Bytes behind the first block's records went with it (FreeAll).
  if (m_firstBytes) EDIChunks::Free(m_firstBytes, m_firstBytesSize);
  m_firstBytes = nullptr;
  m_firstBytesSize = 0;
  m_firstMost = 0;
  while (Chunk* big = LastBig()) {
    m_rare->lastBig = big->before;
    ::operator delete(big);
  }
  m_bytePos = nullptr;
  m_byteLeft = 0;
}

char* CEDISegPool::AllocateBytes(std::size_t size) {
  if (size >= kBigByteRequest) {  // big items get an allocation of their own
    const std::size_t bytes = sizeof(Chunk) + size;
    Rare& rare = MakeRare();
    rare.lastBig = new (::operator new(bytes)) Chunk{rare.lastBig, bytes};
    return rare.lastBig->Bytes();
  }
  if (size > m_byteLeft) {
    // Chunks grow with the pool: a small interchange takes little memory, a
    // big one few chunks.
    if (!m_firstBytes) {
      m_firstBytesSize = static_cast<std::uint16_t>(std::max(kFirstByteChunk, size));
      m_firstBytes = static_cast<char*>(EDIChunks::Allocate(m_firstBytesSize));
      m_bytePos = m_firstBytes;
      m_byteLeft = m_firstBytesSize;
    } else {
      const std::size_t before = m_lastChunk ? m_lastChunk->size : m_firstBytesSize;
      std::size_t chunk = std::clamp(before * 2, kFirstByteChunk, kMaxByteChunk);
      chunk = std::max(chunk, sizeof(Chunk) + size);
      m_lastChunk = new (EDIChunks::Allocate(chunk)) Chunk{m_lastChunk, chunk};
      m_bytePos = m_lastChunk->Bytes();
      m_byteLeft = static_cast<std::uint32_t>(chunk - sizeof(Chunk));
    }
  }
  return TakeRoom(size);
}

void CEDISegPool::ReleaseBytes(char* bytes, std::size_t size) {
  if (bytes && bytes + size == m_bytePos) {
    m_bytePos = bytes;
    m_byteLeft += static_cast<std::uint32_t>(size);
  }
}

std::vector<int> CEDISegPool::BlockSizes() const {
  std::vector<int> sizes;
  for (const Block* b = m_first; b; b = b->next) sizes.push_back(b->capacity);
  return sizes;
}
