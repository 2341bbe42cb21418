#include "engine/edi_parse_object.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/edi_delimiters.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_shared_findings.h"
#include "engine/edi_standard_info.h"

namespace {

std::string FormatV(const char* format, va_list args) {
  char buf[2048];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  std::string text;
  if (n < 0) {
    text.clear();
  } else if (static_cast<std::size_t>(n) < sizeof buf) {
    text.assign(buf, static_cast<std::size_t>(n));
  } else {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return text;
}

}  // namespace

const std::string& EDIEmptyText() {
  static const std::string empty;
  return empty;
}

std::unique_ptr<CEDIParseMessage> CEDIParseMessage::Format(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return std::make_unique<CEDIParseMessage>(code, std::move(text));
}

std::unique_ptr<CEDIParseMessage> CEDIParseMessage::FormatAt(int code, int position, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return std::make_unique<CEDIParseMessage>(code, std::move(text), position);
}

namespace {
// A list of this many messages gets its index.
constexpr int kIndexedFrom = 16;

std::size_t MessageHash(const CEDIParseMessage& m) {
  std::size_t h = std::hash<std::string>{}(m.GetText());
  h ^= static_cast<std::size_t>(static_cast<std::uint32_t>(m.GetCode())) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::size_t>(static_cast<std::uint32_t>(m.GetPosition())) * 0xC2B2AE3D27D4EB4Full;
  return h;
}

bool SameMessage(const CEDIParseMessage& a, const CEDIParseMessage& b) {
  return a.GetCode() == b.GetCode() && a.GetPosition() == b.GetPosition() && a.GetText() == b.GetText();
}
}  // namespace

struct CEDIMessageList::Index {
  CEDIParseMessage* first = nullptr;  // owned, with the messages linked from it
  CEDIParseMessage* last = nullptr;
  std::unordered_multimap<std::size_t, const CEDIParseMessage*> byHash;
  int errors = 0;
  int flagged = 0;
};

CEDIParseMessage* CEDIMessageList::IndexedFirst() const {
  static_assert(alignof(Index) >= 4 && alignof(CEDIParseMessage) >= 4, "the head links in steps of four bytes");
  return GetIndex()->first;
}

int CEDIMessageList::CountHeld(bool flagged) const {
  if (const Index* index = GetIndex()) return flagged ? index->flagged : index->errors;
  int count = 0;
  for (const CEDIParseMessage* m = GetFirst(); m; m = m->GetNext()) count += m->IsFlagged() == flagged;
  return count;
}

void CEDIMessageList::Clear() {
  CEDIParseMessage* first;
  if (Index* index = GetIndex()) {
    first = index->first;
    delete index;
  } else {
    first = static_cast<CEDIParseMessage*>(m_head.Get());
    if (first && first->IsShared()) first = nullptr;  // the process's copy: never deleted
  }
  m_head.Set(nullptr);
  m_head.SetSpare(0);
  // The list owns its messages: one at a time, so a long list never recurses deeply.
  while (first) {
    CEDIParseMessage* next = first->GetNext();
    delete first;
    first = next;
  }
}

bool CEDIMessageList::Append(std::unique_ptr<CEDIParseMessage> message, bool flagged) {
  if (!message) return false;
  Index* index = GetIndex();
  CEDIParseMessage* last = nullptr;
  std::size_t hash = 0;
  int held = 0;
  if (index) {
    hash = MessageHash(*message);
    auto [from, to] = index->byHash.equal_range(hash);
    for (auto it = from; it != to; ++it)
      if (SameMessage(*it->second, *message)) return false;
    last = index->last;
  } else {
    // The walk for an equal message ends at the last one, where the new one goes.
    for (CEDIParseMessage* m = GetFirst(); m; m = m->GetNext()) {
      if (SameMessage(*m, *message)) return false;
      last = m;
      ++held;
    }
    if (last && last->IsShared()) last = OwnCopy();
  }
  if (flagged) message->SetFlagged(true);
  CEDIParseMessage* added = message.get();
  if (last) last->m_next.Set(message.release());
  else if (index) index->first = message.release();
  else m_head.Set(message.release());
  if (index) {
    index->byHash.emplace(hash, added);
    index->last = added;
    ++(flagged ? index->flagged : index->errors);
  } else if (held + 1 >= kIndexedFrom) {
    auto made = std::make_unique<Index>();
    for (const CEDIParseMessage* m = GetFirst(); m; m = m->GetNext()) {
      made->byHash.emplace(MessageHash(*m), m);
      ++(m->IsFlagged() ? made->flagged : made->errors);
    }
    made->last = added;
    made->first = GetFirst();
    m_head.Set(made.release());
    m_head.SetSpare(kIndexed);
  } else if (m_kind == CEDINodeKind::Segment) {
    ShareIfAlike();
  }
  return true;
}

namespace {

// Segments' short lists of findings with shared texts, one copy of each for the process, found
// by their codes, positions, texts and flagged marks, and numbered. The copies are never let go;
// the table takes no new list once it holds kEDIMostSharedFindings.
class SharedMessageLists {
 public:
  static constexpr std::size_t kLongestList = 4;

  // The process's copy of the list from `first`, made by `copy` when it is new and the table has
  // room; null when there is none.
  template <class Copy>
  CEDIParseMessage* CopyOf(const CEDIParseMessage* first, Copy&& copy) {
    Key key;
    for (const CEDIParseMessage* m = first; m; m = m->GetNext()) {
      if (!m->IsTextShared() || key.count == kLongestList) return nullptr;
      key.parts[key.count++] = Part{&m->GetText(), m->GetCode(), m->GetPosition(), m->IsFlagged() ? 1 : 0};
    }
    for (const auto& [known, list] : t_recent)
      if (list && known == key) return list;
    const std::string bytes(reinterpret_cast<const char*>(key.parts.data()), key.count * sizeof(Part));
    CEDIParseMessage* found = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (auto it = m_lists.find(bytes); it != m_lists.end()) {
        found = it->second;
      } else {
        if (m_lists.size() >= kEDIMostSharedFindings) return nullptr;
        found = copy(first);
        for (CEDIParseMessage* m = found; m; m = m->GetNext()) m_made.push_back(m);
        m_lists.emplace(bytes, found);
        m_numbers.emplace(found, static_cast<std::uint32_t>(m_lists.size()));
        std::atomic_ref(g_sharedLists[m_lists.size()]).store(found, std::memory_order_release);
      }
    }
    t_recent[t_nextRecent++ % t_recent.size()] = {key, found};
    return found;
  }
  std::uint32_t NumberOf(const CEDIParseMessage* first) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_numbers.find(first);
    return it == m_numbers.end() ? 0 : it->second;
  }
  static const CEDIParseMessage* First(std::uint32_t number) {
    return std::atomic_ref(g_sharedLists[number]).load(std::memory_order_acquire);
  }
  static const CEDIMessageList* View(std::uint32_t number) {
    return std::atomic_ref(g_sharedViews[number]).load(std::memory_order_acquire);
  }
  // Publishes `view` as the number's view unless another thread did first; the view read.
  static const CEDIMessageList* Publish(std::uint32_t number, CEDIMessageList* view) {
    CEDIMessageList* expected = nullptr;
    if (std::atomic_ref(g_sharedViews[number]).compare_exchange_strong(expected, view, std::memory_order_acq_rel))
      return view;
    delete view;
    return expected;
  }

 private:
  // A shared text is one string for the process: its address tells it.
  struct Part {
    const std::string* text;
    std::int32_t code;
    std::int32_t position;
    std::int32_t flagged;
    std::int32_t unused = 0;
  };
  static_assert(sizeof(Part) == 24, "no padding in a key");
  struct Key {
    std::array<Part, kLongestList> parts{};
    std::size_t count = 0;
    bool operator==(const Key& other) const {
      return count == other.count &&
             std::memcmp(parts.data(), other.parts.data(), count * sizeof(Part)) == 0;
    }
  };
  // The lists this thread met last (a segment's findings are added one by one: each list and
  // the one before it), found without the lock.
  static thread_local std::array<std::pair<Key, CEDIParseMessage*>, 4> t_recent;
  static thread_local std::size_t t_nextRecent;
  // By number (from 1): the lists' first messages and their views, read without a lock.
  static inline constinit CEDIParseMessage* g_sharedLists[kEDIMostSharedFindings + 1] = {};
  static inline constinit CEDIMessageList* g_sharedViews[kEDIMostSharedFindings + 1] = {};
  std::mutex m_mutex;
  std::unordered_map<std::string, CEDIParseMessage*> m_lists;
  std::unordered_map<const CEDIParseMessage*, std::uint32_t> m_numbers;
  // Every message of the copies: the lists link theirs near, which a leak check does not follow.
  std::vector<CEDIParseMessage*> m_made;
};

thread_local std::array<std::pair<SharedMessageLists::Key, CEDIParseMessage*>, 4> SharedMessageLists::t_recent{};
thread_local std::size_t SharedMessageLists::t_nextRecent = 0;

SharedMessageLists& SharedLists() {
  static auto* lists = new SharedMessageLists;  // never destroyed: lists may link it at exit
  return *lists;
}

}  // namespace

CEDIParseMessage* CEDIMessageList::CopyOfList(const CEDIParseMessage* first, bool shared) {
  CEDIParseMessage* copy = nullptr;
  CEDIParseMessage* last = nullptr;
  for (const CEDIParseMessage* m = first; m; m = m->GetNext()) {
    auto* made = new CEDIParseMessage(*m, shared);
    if (last) last->m_next.Set(made);
    else copy = made;
    last = made;
  }
  return copy;
}

CEDIParseMessage* CEDIMessageList::OwnCopy() {
  CEDIParseMessage* last = CopyOfList(static_cast<CEDIParseMessage*>(m_head.Get()), false);
  m_head.Set(last);
  while (last && last->GetNext()) last = last->GetNext();
  return last;
}

void CEDIMessageList::ShareIfAlike() {
  CEDIParseMessage* first = static_cast<CEDIParseMessage*>(m_head.Get());
  if (!first || first->IsShared()) return;
  CEDIParseMessage* copy =
      SharedLists().CopyOf(first, [](const CEDIParseMessage* from) { return CopyOfList(from, true); });
  if (!copy) return;
  m_head.Set(copy);
  while (first) {
    CEDIParseMessage* next = first->GetNext();
    delete first;
    first = next;
  }
}

namespace {
void AppendCopies(CEDIMessageList& list, const CEDIParseMessage* first) {
  for (const CEDIParseMessage* m = first; m; m = m->GetNext()) {
    auto copy = std::make_unique<CEDIParseMessage>(*m, false);
    m->IsFlagged() ? list.AddFlagged(std::move(copy)) : list.AddError(std::move(copy));
  }
}
}  // namespace

std::uint32_t EDISharedFindingsNumber(const CEDIMessageList& list) {
  const CEDIParseMessage* first = list.GetFirst();
  return first && first->IsShared() ? SharedLists().NumberOf(first) : 0;
}

const CEDIMessageList& EDISharedFindings(std::uint32_t number) {
  if (const CEDIMessageList* view = SharedMessageLists::View(number)) return *view;
  // Made as any segment's list of the same findings is: it then links the same copy.
  auto* view = new CEDIMessageList(CEDINodeKind::Segment);  // never destroyed: read at exit
  AppendCopies(*view, SharedMessageLists::First(number));
  return *SharedMessageLists::Publish(number, view);
}

void EDIAppendFindingCopies(CEDIMessageList& list, const CEDIMessageList& from) { AppendCopies(list, from.GetFirst()); }

bool CEDIMessageList::AddError(std::unique_ptr<CEDIParseMessage> message) {
  return Append(std::move(message), false);
}

bool CEDIMessageList::AddFlagged(std::unique_ptr<CEDIParseMessage> message) {
  return Append(std::move(message), true);
}

bool CEDIMessageList::AddErrorF(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return AddError(std::make_unique<CEDIParseMessage>(code, std::move(text)));
}

bool CEDIMessageList::AddFlaggedF(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return AddFlagged(std::make_unique<CEDIParseMessage>(code, std::move(text)));
}

CEDIParseObject::CEDIParseObject(CEDINodeKind kind, CEDIDictionary* dictionary, CEDIDelimiters* delimiters)
    : m_messages(kind), m_delimiters(delimiters) {
  m_dictionary = dictionary;
}

CEDIParseObject::~CEDIParseObject() = default;

// Parse objects ask for no more than a word's alignment: a small-object class every eight bytes
// (a transaction of 72 bytes takes 72).
static_assert(alignof(CEDIParseObject) <= 8);
constexpr std::size_t kParseObjectAlign = 8;

void* CEDIParseObject::operator new(std::size_t size) {
  return size <= EDIChunks::kSmallMax ? EDIChunks::AllocateSmall(size, kParseObjectAlign) : ::operator new(size);
}

void CEDIParseObject::operator delete(void* object, std::size_t size) {
  if (size <= EDIChunks::kSmallMax) EDIChunks::FreeSmall(object, size, kParseObjectAlign);
  else ::operator delete(object);
}

// --- Property maps -------------------------------------------------------------

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using KnownTexts = std::unordered_map<std::string_view, const std::string*, TextHash, std::equal_to<>>;

// A table of texts held once for the process (never destroyed: objects holding its texts may
// die at exit). A thread keeps the texts it has met in a table of its own and takes the lock
// only for a text new to it.
class TextTable {
 public:
  explicit TextTable(std::size_t most) : m_most(most) {}
  // The table's copy of a text, or null when the table holds `most` texts and not this one.
  const std::string* Intern(std::string_view text, KnownTexts& known);

 private:
  std::mutex m_mutex;
  std::unordered_set<std::string, TextHash, std::equal_to<>> m_texts;
  const std::size_t m_most;
};

const std::string* TextTable::Intern(std::string_view text, KnownTexts& known) {
  if (auto it = known.find(text); it != known.end()) return it->second;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_texts.find(text);
  if (it == m_texts.end()) {
    if (m_texts.size() >= m_most) return nullptr;
    it = m_texts.emplace(text).first;
  }
  known.emplace(*it, &*it);
  return &*it;
}

// The one copy of each key text. Keys are the program's own names (and the few a script
// makes), so the table only grows.
const std::string* InternKey(std::string_view key) {
  static auto* keys = new TextTable(std::numeric_limits<std::size_t>::max());
  thread_local KnownTexts known;
  // The keys a thread asked for lately, by where their text stood (mostly the program's constant
  // names): asked for again, a key is found without hashing it. The text is compared as well,
  // since another key may stand later where one stood.
  struct Recent {
    const char* at;
    const std::string* interned;
  };
  // (made when the thread first asks: threads start with no more storage of their own)
  thread_local std::unique_ptr<Recent[]> recent;
  if (!recent) recent = std::make_unique<Recent[]>(64);
  const auto at = reinterpret_cast<std::uintptr_t>(key.data());
  Recent& slot = recent[(at ^ at >> 6 ^ at >> 12) & 63];
  if (slot.at == key.data() && slot.interned && *slot.interned == key) return slot.interned;
  const std::string* interned = keys->Intern(key, known);
  slot = {key.data(), interned};
  return interned;
}

}  // namespace

const std::string* EDIInternedKey(std::string_view key) { return InternKey(key); }

namespace {

// Texts held once for the process, each with its number (1 on), so that a holder may keep the
// number in 4 bytes where a pointer would take 8. Only grows; numbers are never reused. The texts
// by number are read without a lock from an array of kMost + 1 entries in the program's own zero
// memory, whose pages take memory only once a number on them is handed out.
template <std::size_t kMost>
class NumberedTexts {
 public:
  using ByNumber = std::atomic<const std::string*>[kMost + 1];
  explicit NumberedTexts(ByNumber& byNumber) : m_byNumber(byNumber) {}

  // The number of a text, or 0 when the table holds kMost texts and not this one.
  std::uint32_t Number(std::string_view text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_numbers.find(text);
    if (it != m_numbers.end()) return it->second;
    if (m_numbers.size() >= kMost) return 0;
    const auto number = static_cast<std::uint32_t>(m_numbers.size() + 1);
    it = m_numbers.emplace(std::string(text), number).first;
    m_byNumber[number].store(&it->first, std::memory_order_release);
    return number;
  }
  // The text of a number handed out.
  const std::string& Text(std::uint32_t number) const {
    return *m_byNumber[number].load(std::memory_order_acquire);
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> m_numbers;
  ByNumber& m_byNumber;
};

// The common texts (0 is the empty text).
using CommonTextTable = NumberedTexts<EDICommonText::kMostTexts>;
constinit CommonTextTable::ByNumber g_commonTextsByNumber = {};
CommonTextTable& CommonTexts() {
  // Never destroyed: objects holding its texts may die at exit.
  static auto* texts = new CommonTextTable(g_commonTextsByNumber);
  return *texts;
}

// The number of a common text: 0 for the empty text, kNotCommon when it is too long or the
// table is full.
constexpr std::uint32_t kNotCommon = kEDINotCommon;
std::uint32_t CommonTextNumber(std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() > EDICommonText::kLongestText) return kNotCommon;
  // The texts met last, by a cheap hash of their bytes: most texts set are those of the
  // transaction before (its type, a similar count), found here without the table's lock.
  thread_local std::uint32_t recent[64] = {};
  std::uint32_t cheap = static_cast<std::uint32_t>(text.size());
  for (char c : text) cheap = cheap * 31 + static_cast<unsigned char>(c);
  std::uint32_t& slot = recent[cheap & 63];
  CommonTextTable& texts = CommonTexts();
  if (slot && texts.Text(slot) == text) return slot;
  // Then the texts this thread has met; the table's lock only for a text new to the thread.
  thread_local std::unordered_map<std::string_view, std::uint32_t, TextHash, std::equal_to<>> known;
  if (auto it = known.find(text); it != known.end()) return slot = it->second;
  const std::uint32_t number = texts.Number(text);
  if (number == 0) return kNotCommon;
  known.emplace(texts.Text(number), number);
  slot = number;
  return number;
}

const std::string& CommonTextOf(std::uint32_t number) {
  return number == 0 ? EDIEmptyText() : CommonTexts().Text(number);
}

// The one copy of a common text, or null when it is too long or the table is full.
const std::string* CommonText(std::string_view text) {
  const std::uint32_t number = CommonTextNumber(text);
  return number == kNotCommon ? nullptr : &CommonTextOf(number);
}

// The message texts held once for the process. The texts are the program's findings with the
// values they name: few differ in a file of many alike faults, and a file of many different
// ones holds the rest as own texts.
constexpr std::size_t kMostSharedMessageTexts = 16384;
using MessageTextTable = NumberedTexts<kMostSharedMessageTexts>;
constinit MessageTextTable::ByNumber g_messageTextsByNumber = {};
MessageTextTable& SharedMessageTexts() {
  static auto* texts = new MessageTextTable(g_messageTextsByNumber);  // never destroyed: messages may die at exit
  return *texts;
}

// The number of a message text in the shared table (1 on), or 0 when it is long or the table
// is full. A thread keeps the texts it has met and takes the table's lock only for a new one.
std::uint32_t SharedMessageTextNumber(std::string_view text) {
  constexpr std::size_t kLongestText = 200;
  if (text.size() > kLongestText) return 0;
  MessageTextTable& texts = SharedMessageTexts();
  thread_local std::unordered_map<std::string_view, std::uint32_t, TextHash, std::equal_to<>> known;
  if (auto it = known.find(text); it != known.end()) return it->second;
  const std::uint32_t number = texts.Number(text);
  if (number) known.emplace(texts.Text(number), number);
  return number;
}

// The texts messages hold of their own, by number: blocks of texts that stay where they are,
// so a text is read without a lock; the number of a text let go is handed out again. The table
// of blocks is zero memory of the program's own (untouched pages take no memory) and, as the
// rest, never destroyed: messages may die at exit.
constexpr std::uint32_t kOwnTextBlockBits = 10;
constexpr std::uint32_t kOwnTextBlock = std::uint32_t{1} << kOwnTextBlockBits;
constexpr std::uint32_t kMostOwnTextBlocks = std::uint32_t{1} << 20;  // within a message's 30 bits
// Plain pointers read and written through std::atomic_ref: an array of std::atomic would have a
// constructor to run over its million entries (and some compilers give up making that constant).
constinit std::string* g_ownTextBlocks[kMostOwnTextBlocks] = {};

class OwnMessageTexts {
 public:
  std::uint32_t Take(std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uint32_t number;
    if (!m_free.empty()) {
      number = m_free.back();
      m_free.pop_back();
    } else {
      if (m_made / kOwnTextBlock >= kMostOwnTextBlocks) throw std::bad_alloc();
      number = m_made++;
      if (number % kOwnTextBlock == 0)
        std::atomic_ref(g_ownTextBlocks[number / kOwnTextBlock])
            .store(new std::string[kOwnTextBlock], std::memory_order_release);
    }
    Text(number) = std::move(text);
    return number;
  }
  void Drop(std::uint32_t number) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string().swap(Text(number));
    m_free.push_back(number);
  }
  static std::string& Text(std::uint32_t number) {
    return std::atomic_ref(g_ownTextBlocks[number >> kOwnTextBlockBits])
        .load(std::memory_order_acquire)[number & (kOwnTextBlock - 1)];
  }

 private:
  std::mutex m_mutex;
  std::uint32_t m_made = 0;
  std::vector<std::uint32_t> m_free;
};

OwnMessageTexts& OwnTexts() {
  static auto* texts = new OwnMessageTexts;
  return *texts;
}

EDIProperty* AllocateItems(std::size_t count) {
  const std::size_t size = count * sizeof(EDIProperty);
  return static_cast<EDIProperty*>(size <= EDIChunks::kSmallMax ? EDIChunks::AllocateSmall(size)
                                                                : ::operator new(size));
}

void FreeItems(EDIProperty* items, std::size_t count) {
  if (!items) return;
  const std::size_t size = count * sizeof(EDIProperty);
  if (size <= EDIChunks::kSmallMax)
    EDIChunks::FreeSmall(items, size);
  else
    ::operator delete(items);
}

}  // namespace

// --- Messages ---------------------------------------------------------------------

CEDIParseMessage::CEDIParseMessage(int code, std::string text, int position)
    : m_code(code), m_position(position), m_text(SharedMessageTextNumber(text)) {
  if (!m_text) m_text = kOwnText | OwnTexts().Take(std::move(text));
}

CEDIParseMessage::~CEDIParseMessage() {
  if (m_text & kOwnText) OwnTexts().Drop(m_text & kNumberBits);
}

CEDIParseMessage::CEDIParseMessage(const CEDIParseMessage& from, bool shared)
    : m_code(from.m_code),
      m_position(from.m_position),
      m_text(shared ? from.m_text | kSharedList : from.m_text & ~kSharedList) {}

const std::string& CEDIParseMessage::GetText() const {
  if (m_text & kOwnText) return OwnMessageTexts::Text(m_text & kNumberBits);
  return SharedMessageTexts().Text(m_text & kSharedNumberBits);
}

void* CEDIParseMessage::operator new(std::size_t size) {
  return size <= EDIChunks::kSmallMax ? EDIChunks::AllocateSmall(size) : ::operator new(size);
}

void CEDIParseMessage::operator delete(void* object, std::size_t size) {
  if (size <= EDIChunks::kSmallMax)
    EDIChunks::FreeSmall(object, size);
  else
    ::operator delete(object);
}

// --- Common texts ---------------------------------------------------------------

const std::string& EDICommonText::Get() const {
  if (!m_bits) return EDIEmptyText();
  return *reinterpret_cast<const std::string*>(m_bits & ~std::uintptr_t{1});
}

void EDICommonText::Set(std::string_view text) {
  std::uintptr_t bits = 0;
  if (!text.empty()) {
    if (const std::string* common = CommonText(text))
      bits = reinterpret_cast<std::uintptr_t>(common);
    else  // an own copy (a file of many distinct control numbers): its 32 bytes from the model's memory
      bits = reinterpret_cast<std::uintptr_t>(new (EDIChunks::AllocateSmall(sizeof(std::string))) std::string(text)) | 1;
  }
  DropOwn();  // after the copy: `text` may be a view of the own text
  m_bits = bits;
}

void EDICommonText::DropOwn() {
  if (m_bits & 1) {
    auto* own = reinterpret_cast<std::string*>(m_bits & ~std::uintptr_t{1});
    own->~basic_string();
    EDIChunks::FreeSmall(own, sizeof(std::string));
  }
  m_bits = 0;
}

std::uint32_t EDICommonTextNumber(std::string_view text) { return CommonTextNumber(text); }

const std::string& EDICommonTextOf(std::uint32_t number) { return CommonTextOf(number); }

// --- Overlays ------------------------------------------------------------------

// A key's place in a shared array and the own value an object reads there.
struct EDIPropertyOwnRef {
  std::size_t at;
  std::string_view value;
};

// The own values of a few keys over a shared array, and the view that reads them. Made in one
// small-object allocation of the size its counts need: behind the header their values, each
// value held once (an interchange's trailer control number mostly equals its control number:
// two keys, one text). The header is the view alone: its fields hold the array it reads, the
// own keys' places in that array and the counts, so an overlay of one value takes 48 bytes.
struct EDIPropertyOverlay {
  EDIPropertyMap view;  // first (see EDIPropertyMap::Overlay)

  EDIProperties::Shared* Base() const {
    return static_cast<EDIProperties::Shared*>(const_cast<void*>(view.m_viewBase));
  }
  const EDIProperty* Items() const;
  // The place of the i-th own key in the array.
  std::size_t At(std::uint32_t i) const { return (view.m_size >> (8 * i)) & 0xFF; }

  // The view's capacity holds the counts: the keys in its low byte, the values in the next, and
  // from bit 16 on two bits a key for the value it reads.
  std::uint32_t Count() const { return view.m_capacity & 0xFF; }
  std::uint32_t ValueCount() const { return (view.m_capacity >> 8) & 0xFF; }
  std::uint32_t ValueOf(std::uint32_t key) const { return (view.m_capacity >> (16 + 2 * key)) & 3; }

  std::string* Values() { return reinterpret_cast<std::string*>(this + 1); }
  const std::string* Values() const { return reinterpret_cast<const std::string*>(this + 1); }
  const std::string& ValueAt(std::uint32_t i) const { return Values()[ValueOf(i)]; }
  // This overlay's value of the key at a place of the array, or null.
  const std::string* FindOwnAt(std::size_t place) const {
    for (std::uint32_t i = 0; i < Count(); ++i)
      if (At(i) == place) return &ValueAt(i);
    return nullptr;
  }
  // This overlay's value of a key (keys are held once for the process), or null.
  const std::string* FindOwn(const std::string* key) const {
    const EDIProperty* items = Items();
    for (std::uint32_t i = 0; i < Count(); ++i)
      if (items[At(i)].key == key) return &ValueAt(i);
    return nullptr;
  }

  static std::size_t Bytes(std::size_t values) {
    return sizeof(EDIPropertyOverlay) + values * sizeof(std::string);
  }
  // An own key can be kept at the places an overlay has room for.
  static constexpr std::size_t kMostPlaces = 256;
  using OwnRef = EDIPropertyOwnRef;
  // The own keys and values of an overlay, for making another.
  std::size_t Refs(OwnRef* out) const {
    for (std::uint32_t i = 0; i < Count(); ++i) out[i] = {At(i), ValueAt(i)};
    return Count();
  }
  // Over `base` (a reference is taken), with copies of `count` keys and values (equal values
  // are held once); every place below kMostPlaces.
  static EDIPropertyOverlay* Make(EDIProperties::Shared* base, const OwnRef* own, std::size_t count);
  // The own keys of a control number kept packed, at their places in the array (in the order of
  // the places: the control number's key sorts before the trailer's).
  static std::size_t ControlRefs(const EDIPropertyMap& base, std::string_view digits, bool trailerAlike,
                                 OwnRef* own) {
    std::size_t count = 0;
    own[count++] = {base.LowerBound(EDIKey::kControl), digits};
    if (trailerAlike) own[count++] = {base.LowerBound(EDIKey::kTrailerControl), digits};
    return count;
  }
  static void Destroy(EDIPropertyOverlay* overlay);
};
static_assert(sizeof(EDIPropertyOverlay) == 16 && sizeof(EDIPropertyOverlay) % alignof(std::string) == 0,
              "own values follow a header of 16 bytes");
static_assert(std::is_standard_layout_v<EDIPropertyOverlay>, "a view finds its overlay at its own address");
static_assert(EDIProperties::kMostOwnValues <= 4, "a key's value index takes two bits, its place a byte");

const std::string& EDIPropertyMap::const_iterator::Value() const {
  const std::string* own = m_overlay->FindOwnAt(static_cast<std::size_t>(m_at - m_overlay->Items()));
  return own ? *own : m_at->value;
}

EDIPropertyMap::~EDIPropertyMap() { Clear(); }

EDIPropertyMap::EDIPropertyMap(const EDIPropertyMap& other) { *this = other; }

EDIPropertyMap& EDIPropertyMap::operator=(const EDIPropertyMap& other) {
  if (&other == this) return *this;
  Clear();
  Reserve(other.size());
  for (const auto& [key, value] : other) {
    new (m_items + m_size) EDIProperty{&key, value};
    ++m_size;
  }
  return *this;
}

void EDIPropertyMap::Clear() {
  if (IsView()) return;  // a view owns nothing
  for (std::uint32_t i = 0; i < m_size; ++i) m_items[i].~EDIProperty();
  FreeItems(m_items, m_capacity);
  m_items = nullptr;
  m_size = m_capacity = 0;
}

void EDIPropertyMap::Reserve(std::size_t capacity) {
  if (capacity <= m_capacity) return;
  EDIProperty* items = AllocateItems(capacity);
  for (std::uint32_t i = 0; i < m_size; ++i) {
    new (items + i) EDIProperty(std::move(m_items[i]));
    m_items[i].~EDIProperty();
  }
  FreeItems(m_items, m_capacity);
  m_items = items;
  m_capacity = static_cast<std::uint32_t>(capacity);
}

namespace {

// The order of two keys, that of std::string_view (bytes as unsigned, a text before the longer
// ones it begins): below 0 when `a` sorts first, 0 when the two are equal. Keys are short and
// mostly differ in their first byte, so a byte loop ends long before a call to memcmp would.
inline int KeyCompare(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

inline bool KeyBefore(std::string_view a, std::string_view b) { return KeyCompare(a, b) < 0; }

}  // namespace

std::size_t EDIPropertyMap::LowerBound(std::string_view key) const {
  const EDIProperty* items = Items();
  std::size_t low = 0, high = size();
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (KeyBefore(*items[mid].key, key))
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

const std::string* EDIPropertyMap::Find(std::string_view key) const {
  const std::size_t at = LowerBound(key);
  const EDIProperty* items = Items();
  if (at >= size() || *items[at].key != key) return nullptr;
  if (const EDIPropertyOverlay* overlay = Overlay())
    if (const std::string* own = overlay->FindOwnAt(at)) return own;
  return &items[at].value;
}

void EDIPropertyMap::Set(std::string_view key, std::string_view value) {
  const std::size_t at = LowerBound(key);
  if (at < m_size && *m_items[at].key == key) {
    m_items[at].value.assign(value.data(), value.size());
    return;
  }
  // Made before the array moves: `value` may be a view of a value held here.
  EDIProperty item{InternKey(key), std::string(value)};
  // Grown by half: an interchange's header sets its keys one by one.
  if (m_size == m_capacity) Reserve(std::max<std::size_t>(4, m_capacity + m_capacity / 2));
  if (at == m_size) {
    new (m_items + m_size) EDIProperty(std::move(item));
  } else {
    new (m_items + m_size) EDIProperty(std::move(m_items[m_size - 1]));
    for (std::size_t i = m_size - 1; i > at; --i) m_items[i] = std::move(m_items[i - 1]);
    m_items[at] = std::move(item);
  }
  ++m_size;
}

void EDIPropertyMap::SetSorted(const EDIKeyValue* sorted, std::size_t count) {
  constexpr std::size_t kMostAtOnce = 32;
  if (count > kMostAtOnce) {
    for (std::size_t k = 0; k < count; ++k) Set(sorted[k].key, sorted[k].value);
    return;
  }
  // Where each key is or would go; keys held take their values in place, the others are counted.
  std::uint32_t place[kMostAtOnce];
  std::uint32_t heldBits = 0;
  std::size_t fresh = 0;
  for (std::size_t k = 0, i = 0; k < count; ++k) {
    const EDIKeyValue& in = sorted[k];
    int order = 1;
    while (i < m_size && (order = m_items[i].key == in.interned ? 0 : KeyCompare(*m_items[i].key, in.key)) < 0) ++i;
    place[k] = static_cast<std::uint32_t>(i);
    if (i < m_size && order == 0) {
      m_items[i].value.assign(in.value.data(), in.value.size());
      heldBits |= std::uint32_t{1} << k;
    } else {
      ++fresh;
    }
  }
  if (fresh == 0) return;
  const std::size_t size = m_size + fresh;
  if (size <= m_capacity) return MergeInPlace(sorted, count, place, heldBits, size);
  // One new array, merged in key order: the capacity the inserts one by one would have grown to.
  std::size_t capacity = m_capacity;
  while (capacity < size) capacity = std::max<std::size_t>(4, capacity + capacity / 2);
  EDIProperty* items = AllocateItems(capacity);
  std::size_t out = 0, i = 0;
  const auto moveHeldTo = [&](std::size_t end) {
    for (; i < end; ++i) {
      new (items + out++) EDIProperty(std::move(m_items[i]));
      m_items[i].~EDIProperty();
    }
  };
  for (std::size_t k = 0; k < count; ++k) {
    if (heldBits & (std::uint32_t{1} << k)) continue;  // set above, moved with the rest
    moveHeldTo(place[k]);
    const EDIKeyValue& in = sorted[k];
    new (items + out++) EDIProperty{in.interned ? in.interned : InternKey(in.key), std::string(in.value)};
  }
  moveHeldTo(m_size);
  FreeItems(m_items, m_capacity);
  m_items = items;
  m_size = static_cast<std::uint32_t>(size);
  m_capacity = static_cast<std::uint32_t>(capacity);
}

void EDIPropertyMap::MergeInPlace(const EDIKeyValue* sorted, std::size_t count, const std::uint32_t* place,
                                  std::uint32_t heldBits, std::size_t size) {
  // From the back: each value moves once, to its final place, and the values before the first
  // new key stay where they are. A place is made anew (a text's move-assignment costs more than
  // its move-construction); places at or past the old size hold no value yet.
  std::size_t out = size, i = m_size;
  const auto put = [&](EDIProperty&& item) {
    --out;
    if (out < m_size) m_items[out].~EDIProperty();
    new (m_items + out) EDIProperty(std::move(item));
  };
  for (std::size_t k = count; k-- > 0;) {
    if (heldBits & (std::uint32_t{1} << k)) continue;  // set in place already
    while (i > place[k]) {
      --i;
      put(std::move(m_items[i]));
    }
    const EDIKeyValue& in = sorted[k];
    put(EDIProperty{in.interned ? in.interned : InternKey(in.key), std::string(in.value)});
  }
  m_size = static_cast<std::uint32_t>(size);
}

bool EDIPropertyMap::operator==(const EDIPropertyMap& other) const {
  if (size() != other.size()) return false;
  if (!IsView() && !other.IsView()) {
    for (std::uint32_t i = 0; i < m_size; ++i)
      if (m_items[i].key != other.m_items[i].key || m_items[i].value != other.m_items[i].value) return false;
    return true;
  }
  for (auto a = begin(), b = other.begin(); a != end(); ++a, ++b) {
    const Entry x = *a, y = *b;
    if (&x.first != &y.first || x.second != y.second) return false;
  }
  return true;
}

// --- Shared property maps ---------------------------------------------------

struct EDIProperties::Shared {
  static void* operator new(std::size_t size) { return EDIChunks::AllocateSmall(size); }
  static void operator delete(void* object, std::size_t size) { EDIChunks::FreeSmall(object, size); }

  ~Shared();

  mutable std::atomic<std::int32_t> refs{1};
  // Its number in the table of arrays packed control numbers read (0: none yet), in what would
  // be padding.
  std::atomic<std::uint32_t> packedNumber{0};
  EDIPropertyMap map;

  void Hold() { refs.fetch_add(1, std::memory_order_relaxed); }
  // Drops a reference; the last one deletes the map.
  void Release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

const EDIProperty* EDIPropertyOverlay::Items() const { return Base()->map.m_items; }

const EDIProperty* EDIPropertyMap::ViewItems() const { return Overlay()->Items(); }

std::size_t EDIPropertyMap::ViewSize() const { return Overlay()->Base()->map.m_size; }

EDIPropertyOverlay* EDIPropertyOverlay::Make(EDIProperties::Shared* base, const OwnRef* own,
                                             std::size_t count) {
  std::uint32_t valueOf[EDIProperties::kMostOwnValues] = {};
  std::size_t distinct[EDIProperties::kMostOwnValues];  // the first key of each value
  std::uint32_t values = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t v = 0;
    while (v < values && own[distinct[v]].value != own[i].value) ++v;
    if (v == values) distinct[values++] = i;
    valueOf[i] = v;
  }
  std::uint32_t counts = static_cast<std::uint32_t>(count) | values << 8;
  for (std::size_t i = 0; i < count; ++i) counts |= valueOf[i] << (16 + 2 * i);
  void* memory = EDIChunks::AllocateSmall(Bytes(values));
  auto* overlay = new (memory) EDIPropertyOverlay{};
  overlay->view.m_capacity = counts | EDIPropertyMap::kViewBit;
  std::uint32_t places = 0;
  for (std::size_t i = 0; i < count; ++i) places |= static_cast<std::uint32_t>(own[i].at) << (8 * i);
  overlay->view.m_size = places;
  for (std::uint32_t v = 0; v < values; ++v) new (overlay->Values() + v) std::string(own[distinct[v]].value);
  base->Hold();
  overlay->view.m_viewBase = base;
  return overlay;
}

void EDIPropertyOverlay::Destroy(EDIPropertyOverlay* overlay) {
  const std::size_t values = overlay->ValueCount();
  for (std::size_t v = 0; v < values; ++v) overlay->Values()[v].~basic_string();
  overlay->Base()->Release();
  overlay->~EDIPropertyOverlay();
  EDIChunks::FreeSmall(overlay, Bytes(values));
}

// --- Control numbers kept packed ----------------------------------------------

namespace {

// The packed form: the two low bits 10, whether the trailer's control number reads alike, the
// code of the digits, and the number of the shared array in the table of arrays packed forms read
// (a pointer would not fit beside the digits).
constexpr std::uintptr_t kPackedTag = 2;
constexpr std::uintptr_t kTrailerAlikeBit = 4;
constexpr int kCodeShift = 3;
constexpr int kCodeBits = 31;
constexpr int kNumberShift = kCodeShift + kCodeBits;
constexpr int kNumberBits = 14;
static_assert(sizeof(std::uintptr_t) == 8 && kNumberShift + kNumberBits <= 64, "the packed form takes one word");

// The arrays packed forms read, by number (1 on). An array is numbered the first time an object
// packs over it and gives its number back when it goes, so the table holds the arrays alive now
// (one for a file of alike interchanges). Read without a lock from an array in the program's own
// zero memory, whose pages take memory only once a number on them is handed out.
constexpr std::uint32_t kMostPackedArrays = (std::uint32_t{1} << kNumberBits) - 1;
constinit std::atomic<void*> g_packedArrays[kMostPackedArrays + 1] = {};

struct PackedArrayNumbers {
  std::mutex mutex;
  std::vector<std::uint32_t> free;
  std::uint32_t next = 1;
};
PackedArrayNumbers& PackedNumbers() {
  static auto* numbers = new PackedArrayNumbers;  // never destroyed: objects may die at exit
  return *numbers;
}

// A text of w digits (leading zeros and all) has the code of its number plus the count of all
// the shorter texts: "0" is 0, "9" is 9, "00" is 10, "000000001" is 111,111,111.
constexpr std::uint64_t TextsShorterThan(std::size_t width) {
  std::uint64_t texts = 0, ofWidth = 10;
  for (std::size_t w = 1; w < width; ++w, ofWidth *= 10) texts += ofWidth;
  return texts;
}
static_assert(TextsShorterThan(EDIPropertyText::kMostDigits + 1) <= (std::uint64_t{1} << kCodeBits),
              "every text of up to nine digits has a code");
constexpr std::uint64_t kNoCode = ~std::uint64_t{0};

// TextsShorterThan of each width, worked out once: a packed number is read as text often.
constexpr auto kTextsShorterThan = [] {
  std::array<std::uint64_t, EDIPropertyText::kMostDigits + 2> texts{};
  for (std::size_t w = 1; w < texts.size(); ++w) texts[w] = TextsShorterThan(w);
  return texts;
}();

std::uint64_t DigitsCode(std::string_view digits) {
  if (digits.empty() || digits.size() > EDIPropertyText::kMostDigits) return kNoCode;
  std::uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kNoCode;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return kTextsShorterThan[digits.size()] + number;
}

// Writes the digits of a code and their end byte; their count.
std::size_t CodeDigits(std::uint64_t code, char* out) {
  std::size_t width = 1;
  while (width < EDIPropertyText::kMostDigits && code >= kTextsShorterThan[width + 1]) ++width;
  std::uint64_t number = code - kTextsShorterThan[width];
  for (std::size_t i = width; i-- > 0; number /= 10) out[i] = static_cast<char>('0' + number % 10);
  out[width] = '\0';
  return width;
}

bool IsPackedKey(std::uintptr_t bits, std::string_view key) {
  return key == EDIKey::kControl || ((bits & kTrailerAlikeBit) && key == EDIKey::kTrailerControl);
}

}  // namespace

std::uintptr_t EDIProperties::Packed(const Shared* base, std::string_view digits, bool trailerAlike) const {
  const std::uint64_t code = DigitsCode(digits);
  if (code == kNoCode) return 0;
  auto* shared = const_cast<Shared*>(base);
  std::uint32_t number = shared->packedNumber.load(std::memory_order_acquire);
  if (number == 0) {
    PackedArrayNumbers& numbers = PackedNumbers();
    std::lock_guard<std::mutex> lock(numbers.mutex);
    number = shared->packedNumber.load(std::memory_order_acquire);
    if (number == 0) {
      if (!numbers.free.empty()) {
        number = numbers.free.back();
        numbers.free.pop_back();
      } else if (numbers.next <= kMostPackedArrays) {
        number = numbers.next++;
      } else {
        return 0;  // the table is full: an overlay holds the text
      }
      g_packedArrays[number].store(shared, std::memory_order_release);
      shared->packedNumber.store(number, std::memory_order_release);
    }
  }
  return static_cast<std::uintptr_t>(number) << kNumberShift | static_cast<std::uintptr_t>(code) << kCodeShift |
         (trailerAlike ? kTrailerAlikeBit : 0) | kPackedTag;
}

EDIProperties::Shared* EDIProperties::PackedBase(std::uintptr_t bits) const {
  const auto number = static_cast<std::uint32_t>(bits >> kNumberShift);
  return static_cast<Shared*>(g_packedArrays[number].load(std::memory_order_acquire));
}

EDIProperties::Shared::~Shared() {
  const std::uint32_t number = packedNumber.load(std::memory_order_acquire);
  if (number == 0) return;
  PackedArrayNumbers& numbers = PackedNumbers();
  std::lock_guard<std::mutex> lock(numbers.mutex);
  g_packedArrays[number].store(nullptr, std::memory_order_release);
  numbers.free.push_back(number);
}

bool EDIProperties::PackedText(std::uintptr_t bits, std::string_view key, EDIPropertyText& text) {
  if (!IsPacked(bits) || !IsPackedKey(bits, key)) return false;
  const std::uint64_t code = (bits >> kCodeShift) & ((std::uint64_t{1} << kCodeBits) - 1);
  text.m_held = nullptr;
  text.m_size = static_cast<std::uint32_t>(CodeDigits(code, text.m_digits));
  return true;
}

void EDIProperties::Unpack() const {
  std::uintptr_t bits = m_bits.load(std::memory_order_acquire);
  if (!IsPacked(bits)) return;
  Shared* base = PackedBase(bits);
  EDIPropertyText text;
  PackedText(bits, EDIKey::kControl, text);
  EDIPropertyOverlay::OwnRef own[2];
  const std::size_t count =
      EDIPropertyOverlay::ControlRefs(base->map, text.View(), (bits & kTrailerAlikeBit) != 0, own);
  EDIPropertyOverlay* overlay = EDIPropertyOverlay::Make(base, own, count);
  if (m_bits.compare_exchange_strong(bits, reinterpret_cast<std::uintptr_t>(overlay) | 1, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
    base->Release();  // the packed form's hold: the overlay holds the array now
  else
    EDIPropertyOverlay::Destroy(overlay);  // another reader's came first
}

// --- Shared arrays, overlays and packed forms -------------------------------------

EDIProperties::Shared* EDIProperties::SharedArray() const {
  const std::uintptr_t bits = m_bits.load(std::memory_order_acquire);
  if (bits & 1) return reinterpret_cast<EDIPropertyOverlay*>(bits & ~std::uintptr_t{1})->Base();
  if (IsPacked(bits)) return PackedBase(bits);
  return reinterpret_cast<Shared*>(bits);
}

EDIPropertyOverlay* EDIProperties::Overlay() const {
  const std::uintptr_t bits = m_bits.load(std::memory_order_acquire);
  return bits & 1 ? reinterpret_cast<EDIPropertyOverlay*>(bits & ~std::uintptr_t{1}) : nullptr;
}

void EDIProperties::Drop() {
  const std::uintptr_t bits = m_bits.load(std::memory_order_acquire);
  if (EDIPropertyOverlay* overlay = Overlay())
    EDIPropertyOverlay::Destroy(overlay);
  else if (bits)
    SharedArray()->Release();  // a shared array, or the packed form's hold on one
  m_bits.store(0, std::memory_order_release);
}

const std::string* EDIProperties::Find(std::string_view key) const {
  const std::uintptr_t bits = m_bits.load(std::memory_order_acquire);
  if (IsPacked(bits)) {
    if (!IsPackedKey(bits, key)) return PackedBase(bits)->map.Find(key);
    Unpack();  // a reader asks for the text itself
  }
  if (EDIPropertyOverlay* overlay = Overlay()) return overlay->view.Find(key);
  Shared* shared = SharedArray();
  return shared ? shared->map.Find(key) : nullptr;
}

const std::string& EDIProperties::Get(std::string_view key) const {
  const std::string* value = Find(key);
  return value ? *value : EDIEmptyText();
}

EDIPropertyText EDIProperties::GetText(std::string_view key) const {
  EDIPropertyText text;
  if (PackedText(m_bits.load(std::memory_order_acquire), key, text)) return text;
  if (const std::string* value = Find(key)) return EDIPropertyText(*value);
  return text;
}

const EDIPropertyMap& EDIProperties::Map() const {
  static const EDIPropertyMap* empty = new EDIPropertyMap;  // never destroyed: objects may die at exit
  Unpack();  // an iteration hands out every value by reference
  if (EDIPropertyOverlay* overlay = Overlay()) return overlay->view;
  Shared* shared = SharedArray();
  return shared ? shared->map : *empty;
}

void EDIProperties::Unshare() {
  auto own = std::make_unique<Shared>();
  own->map = Map();
  Drop();
  m_bits.store(reinterpret_cast<std::uintptr_t>(own.release()), std::memory_order_release);
}

void EDIProperties::Set(std::string_view key, std::string_view value) {
  Unpack();
  if (EDIPropertyOverlay* overlay = Overlay()) {
    const std::string* held = overlay->view.Find(key);
    if (held && *held == value) return;  // no change: the array stays shared
    if (held) {
      const std::string* interned = InternKey(key);
      if (overlay->FindOwn(interned)) {
        // One of the own keys: an overlay with its new value in place of this one (made before
        // this one goes, as `value` may be a view of its text).
        EDIPropertyOverlay::OwnRef own[kMostOwnValues];
        const std::size_t count = overlay->Refs(own);
        for (std::size_t i = 0; i < count; ++i)
          if (overlay->Items()[own[i].at].key == interned) own[i].value = value;
        EDIPropertyOverlay* changed = EDIPropertyOverlay::Make(overlay->Base(), own, count);
        Drop();
        m_bits.store(reinterpret_cast<std::uintptr_t>(changed) | 1, std::memory_order_release);
        return;
      }
    }
    // Another key changes: the object gets an array of its own (`value` may be a view of the
    // overlay's text, which goes).
    const std::string kept(value);
    Unshare();
    SharedArray()->map.Set(key, kept);
    return;
  }
  Shared* shared = SharedArray();
  if (!shared) {
    shared = new Shared;
    m_bits.store(reinterpret_cast<std::uintptr_t>(shared), std::memory_order_release);
  } else if (shared->refs.load(std::memory_order_acquire) != 1) {
    const std::string* held = shared->map.Find(key);
    if (held && *held == value) return;  // no change: the map stays shared
    // A map of its own; the shared one has other holders, so it (and `value` with it) stays
    // alive after this object lets it go.
    Unshare();
    shared = SharedArray();
  }
  shared->map.Set(key, value);
}

void EDIProperties::SetSorted(const EDIKeyValue* sorted, std::size_t count) {
  const std::uintptr_t bits = m_bits.load(std::memory_order_acquire);
  auto* shared = reinterpret_cast<Shared*>(bits);
  if ((bits & 3) != 0 && SetSortedOver(sorted, count)) return;
  if ((bits & 3) != 0 || (shared && shared->refs.load(std::memory_order_acquire) != 1)) {
    // Shared with others, or read through an overlay with keys of its own: each key as Set takes it.
    for (std::size_t k = 0; k < count; ++k) Set(sorted[k].key, sorted[k].value);
    return;
  }
  if (!shared) {
    shared = new Shared;
    m_bits.store(reinterpret_cast<std::uintptr_t>(shared), std::memory_order_release);
  }
  shared->map.SetSorted(sorted, count);
}

void EDIProperties::Reserve(std::size_t keys) {
  if (m_bits.load(std::memory_order_acquire)) return;
  auto own = std::make_unique<Shared>();
  own->map.Reserve(keys);
  m_bits.store(reinterpret_cast<std::uintptr_t>(own.release()), std::memory_order_release);
}

void EDIProperties::Share(const EDIProperties& other) {
  if (&other == this) return;
  const std::uintptr_t theirs = other.m_bits.load(std::memory_order_acquire);
  if (theirs == m_bits.load(std::memory_order_acquire) && (theirs & 3) == 0) return;  // one shared array
  std::uintptr_t bits = 0;
  if (IsPacked(theirs)) {
    Shared* base = other.PackedBase(theirs);
    // The same word reads the same array and digits wherever it is held.
    base->Hold();
    bits = theirs;
  } else if (const EDIPropertyOverlay* overlay = other.Overlay()) {
    EDIPropertyOverlay::OwnRef own[kMostOwnValues];
    const std::size_t count = overlay->Refs(own);
    bits = reinterpret_cast<std::uintptr_t>(EDIPropertyOverlay::Make(overlay->Base(), own, count)) | 1;
  } else if (Shared* shared = other.SharedArray()) {
    shared->Hold();
    bits = theirs;
  }
  Drop();
  m_bits.store(bits, std::memory_order_release);
}

bool EDIProperties::ShareIfEqual(const EDIProperties& other) {
  const std::uintptr_t mine = m_bits.load(std::memory_order_acquire);
  const std::uintptr_t theirs = other.m_bits.load(std::memory_order_acquire);
  if (mine == theirs && !IsPacked(mine)) return true;
  if (!mine || !theirs || Map() != other.Map()) return false;
  Share(other);
  return true;
}

bool EDIProperties::ShareAlike(const EDIProperties& other) {
  Shared* base = other.SharedArray();
  if (!base || !m_bits.load(std::memory_order_acquire)) return false;
  if (SharedArray() == base) {
    // Already over the array (set so as it was read): an overlay of the control numbers alone
    // takes the packed form.
    if (EDIPropertyOverlay* overlay = Overlay()) {
      EDIPropertyOverlay::OwnRef own[kMostOwnValues];
      const std::size_t count = overlay->Refs(own);
      if (const std::uintptr_t packed = PackedForm(base, own, count)) {
        base->Hold();
        Drop();
        m_bits.store(packed, std::memory_order_release);
      }
    }
    return true;
  }
  const EDIPropertyMap& mine = Map();
  const EDIPropertyMap& theirs = base->map;
  if (mine.size() != theirs.size()) return false;
  EDIPropertyOverlay::OwnRef own[kMostOwnValues];
  std::size_t count = 0;
  std::size_t i = 0;
  for (const auto& [key, value] : mine) {
    const std::size_t at = i++;
    const EDIProperty& item = theirs.m_items[at];
    if (&key != item.key) return false;
    if (value == item.value) continue;
    if (count == kMostOwnValues || 4 * (count + 1) > mine.size() || at >= EDIPropertyOverlay::kMostPlaces)
      return false;
    own[count++] = {at, value};
  }
  // Made before this object's own text goes: the own values are copied from it.
  const std::uintptr_t bits = FormOver(base, own, count);
  Drop();
  m_bits.store(bits, std::memory_order_release);
  return true;
}

std::uintptr_t EDIProperties::PackedForm(const Shared* base, const EDIPropertyOwnRef* own, std::size_t count) const {
  const auto keyAt = [&](std::size_t n) -> const std::string& { return *base->map.m_items[own[n].at].key; };
  if (count == 1 && keyAt(0) == EDIKey::kControl) return Packed(base, own[0].value, false);
  if (count == 2 && keyAt(0) == EDIKey::kControl && keyAt(1) == EDIKey::kTrailerControl &&
      own[0].value == own[1].value)
    return Packed(base, own[0].value, true);
  return 0;
}

std::uintptr_t EDIProperties::FormOver(Shared* base, const EDIPropertyOwnRef* own, std::size_t count) const {
  const std::uintptr_t packed = PackedForm(base, own, count);
  if (count > 0 && !packed) return reinterpret_cast<std::uintptr_t>(EDIPropertyOverlay::Make(base, own, count)) | 1;
  base->Hold();
  return packed ? packed : reinterpret_cast<std::uintptr_t>(base);
}

bool EDIProperties::SetSortedAlike(const EDIProperties& other, const EDIKeyValue* sorted, std::size_t count) {
  const std::uintptr_t bits = m_bits.load(std::memory_order_acquire);
  auto* mine = reinterpret_cast<Shared*>(bits);
  Shared* base = other.SharedArray();
  if (!base || base == mine || (bits & 3) != 0 || (mine && mine->refs.load(std::memory_order_acquire) != 1))
    return false;
  // The values the object would hold, key by key in the array's order: the sorted ones over
  // those it holds now. Keys are held once for the process, so a key is its pointer.
  const EDIPropertyMap& theirs = base->map;
  const EDIProperty* held = mine ? mine->map.m_items : nullptr;
  const std::size_t heldCount = mine ? mine->map.m_size : 0;
  const std::size_t size = theirs.m_size;
  EDIPropertyOwnRef own[kMostOwnValues];
  std::size_t owned = 0, k = 0, j = 0;
  for (std::size_t at = 0; at < size; ++at) {
    const EDIProperty& item = theirs.m_items[at];
    const std::string* value = nullptr;
    std::string_view sortedValue;
    if (j < heldCount && held[j].key == item.key) value = &held[j++].value;
    if (k < count && sorted[k].interned == item.key) {
      sortedValue = sorted[k++].value;
    } else if (value) {
      sortedValue = *value;
    } else {
      return false;  // a key of the array this object would not hold
    }
    if (sortedValue == item.value) continue;
    if (owned == kMostOwnValues || 4 * (owned + 1) > size || at >= EDIPropertyOverlay::kMostPlaces) return false;
    own[owned++] = {at, sortedValue};
  }
  if (k != count || j != heldCount) return false;  // a key the array does not hold
  // Made before this object's own array goes: own values may be views of its texts.
  const std::uintptr_t form = FormOver(base, own, owned);
  Drop();
  m_bits.store(form, std::memory_order_release);
  return true;
}

std::size_t EDIProperties::OwnRefs(EDIPropertyOwnRef* own, EDIPropertyText& digits) const {
  const std::uintptr_t bits = m_bits.load(std::memory_order_acquire);
  if (IsPacked(bits)) {
    PackedText(bits, EDIKey::kControl, digits);
    return EDIPropertyOverlay::ControlRefs(PackedBase(bits)->map, digits.View(), (bits & kTrailerAlikeBit) != 0, own);
  }
  return Overlay()->Refs(own);
}

bool EDIProperties::SetSortedOver(const EDIKeyValue* sorted, std::size_t count) {
  Shared* base = SharedArray();
  const EDIPropertyMap& theirs = base->map;
  EDIPropertyText digits;
  EDIPropertyOwnRef own[kMostOwnValues + 1];
  std::size_t owned = OwnRefs(own, digits);
  for (std::size_t k = 0, at = 0; k < count; ++k) {
    while (at < theirs.m_size && theirs.m_items[at].key != sorted[k].interned) ++at;
    if (at == theirs.m_size) return false;  // a key the array does not hold (or not interned)
    // The key's own value goes; a value apart from the array's takes its place, in place order.
    std::size_t i = 0;
    while (i < owned && own[i].at < at) ++i;
    if (i < owned && own[i].at == at) {
      for (std::size_t n = i; n + 1 < owned; ++n) own[n] = own[n + 1];
      --owned;
    }
    if (sorted[k].value == theirs.m_items[at].value) continue;
    if (owned == kMostOwnValues || 4 * (owned + 1) > theirs.m_size || at >= EDIPropertyOverlay::kMostPlaces)
      return false;
    for (std::size_t n = owned; n > i; --n) own[n] = own[n - 1];
    own[i] = {at, sorted[k].value};
    ++owned;
  }
  // Made before the present form goes: the own values may be views of its texts.
  const std::uintptr_t form = FormOver(base, own, owned);
  Drop();
  m_bits.store(form, std::memory_order_release);
  return true;
}

std::size_t EDIProperties::OverlayBytes(std::size_t values) { return EDIPropertyOverlay::Bytes(values); }

bool EDIProperties::SharesArrayWith(const EDIProperties& other) const {
  Shared* shared = SharedArray();
  return shared && shared == other.SharedArray();
}

// --- Parse objects -------------------------------------------------------------

const std::string& CEDIParseObject::GetProperty(std::string_view key) const { return m_properties.Get(key); }

EDIPropertyText CEDIParseObject::GetPropertyText(std::string_view key) const {
  // Only interchanges and groups keep a control number packed; a transaction answers some keys
  // from its own fields.
  if (m_properties.IsControlPacked()) return m_properties.GetText(key);
  return GetProperty(key);
}

void CEDIParseObject::SetProperty(std::string_view key, std::string_view value) {
  // Keys with their lengths: most keys set differ from these in length alone.
  struct DelimiterKey {
    std::string_view key;
    char CEDIDelimiters::*field;
  };
  static constexpr DelimiterKey kDelimiterKeys[] = {
      {EDIKey::kSegmentDelimiter, &CEDIDelimiters::terminator},
      {EDIKey::kElementDelimiter, &CEDIDelimiters::element},
      {EDIKey::kSubElementDelimiter, &CEDIDelimiters::component},
      {EDIKey::kRepeatDelimiter, &CEDIDelimiters::repetition},
      {EDIKey::kReleaseDelimiter, &CEDIDelimiters::release},
      {EDIKey::kDecimalDelimiter, &CEDIDelimiters::decimal},
  };
  for (const auto& d : kDelimiterKeys) {
    if (key == d.key) {
      // A file object has no delimiter record: the key is ignored there.
      if (m_delimiters) m_delimiters->*d.field = ParseDelimiterValue(value);
      return;
    }
  }
  m_properties.Set(key, value);
  if (key == std::string_view(EDIKey::kX12RepeatSupport) && m_delimiters && GetKind() == CEDINodeKind::Interchange)
    m_delimiters->x12Repeats = X12RepeatsOn(value) ? 1 : 0;
}

bool X12RepeatsOn(std::string_view value) { return std::atoi(std::string(value).c_str()) == 1; }

int CEDIParseObject::UseDictionary(CEDIDictionary* dictionary, const std::string& version) {
  m_dictionary = dictionary;
  if (m_dictionary) return 1;
  const char* name = GetStandardName(GetStandard());
  if (!*name) name = EDIText::kUnknownStandard;
  m_messages.AddErrorF(EDICode::kVersionUnsupported, EDIText::kVersionUnsupported, name, version.c_str());
  return 0;
}

int CEDIParseObject::IsVisible() const { return GetProperty(EDIKey::kVisible) == EDIKey::kTrue ? 1 : 0; }

char ParseDelimiterValue(std::string_view text) {
  if (text.size() == 1) return text[0];
  std::string copy(text);
  unsigned int value = 0;
  if (std::sscanf(copy.c_str(), "%x", &value) != 1) return 0;
  return static_cast<char>(value & 0xFF);
}
