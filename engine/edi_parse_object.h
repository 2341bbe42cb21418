#pragma once
// Parse objects and their coded messages.
//
// Every engine object (file, interchange, group, transaction) and every segment
// carries a CEDIMessageList: its own messages, an error and a flagged count, its
// kind letter and its parent. A message code is the level times 100 plus the
// X12 acknowledgement code of that level (1-31 interchange, 1xx group,
// 2xx transaction, 3xx segment, 4xx element, 5xx file and mailbag).
//
// Ownership: a list owns its messages; a parse object owns its property map
// and its list, but neither its dictionary (the dictionary manager owns it) nor
// its delimiter record (the interchange's own).

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/edi_chunks.h"
#include "engine/edi_near_link.h"

class CEDIDictionary;
class CEDIParseObject;
struct CEDIDelimiters;

enum class CEDINodeKind : std::int16_t {
  File = 'F',
  Interchange = 'E',
  Group = 'G',
  Transaction = 'T',
  Segment = 'S',
};

// What reading a file or an interchange came to: one outcome, never a combination. The numbers
// are the ones the dumps print.
enum class EDIParseResult : int {
  kParsed = 0,              // everything read
  kNotRead = 1,             // no interchange found, the file could not be opened, or a header could
                            // not be read
  kDamaged = 2,             // an interchange or mailbag record is incomplete or malformed; what was
                            // read is in the model
  kBadMailbagDateTime = 4,  // the mailbag trailer's date or time is not valid; the parse stopped there
  kStopped = 8,             // the stream's progress answer stopped the parse; what was read so far
                            // is unchecked and incomplete, for the caller to drop
};

// The number a dump or a log line shows for a parse result.
constexpr int ParseResultNumber(EDIParseResult result) { return static_cast<int>(result); }

#if defined(__GNUC__)
#define EDI_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define EDI_PRINTF(fmt, args)
#endif

// One message: text, code, position (-1 when none) and the flagged mark. A file of many
// findings repeats a few texts ("required segment missing" for each transaction): a text is
// held once for the process while the table of such texts has room, else in a table of the
// texts messages hold of their own. Either way the message keeps the text's number, so a
// message takes 16 bytes of the model's small-object memory. A segment's few findings of such
// texts are most often alike to many other segments' (a unit wrong in every line item): the list
// then links the process's one copy of them, which no list changes or deletes.
class CEDIParseMessage {
 public:
  CEDIParseMessage(int code, std::string text, int position = -1);
  // A copy of `from` (its text a shared one) for a list of its own, or for the process's copy of
  // a list of alike findings (`shared`).
  CEDIParseMessage(const CEDIParseMessage& from, bool shared);
  ~CEDIParseMessage();
  CEDIParseMessage(const CEDIParseMessage&) = delete;
  CEDIParseMessage& operator=(const CEDIParseMessage&) = delete;
  static void* operator new(std::size_t size);
  static void operator delete(void* object, std::size_t size);
  // printf-style texts; a text longer than the usual 2,047 characters is kept whole.
  static std::unique_ptr<CEDIParseMessage> Format(int code, const char* format, ...) EDI_PRINTF(2, 3);
  static std::unique_ptr<CEDIParseMessage> FormatAt(int code, int position, const char* format, ...)
      EDI_PRINTF(3, 4);

  // Valid while the message lives.
  const std::string& GetText() const;
  int GetCode() const { return m_code; }
  int GetPosition() const { return m_position; }
  bool IsFlagged() const { return (m_text & kFlagged) != 0; }
  void SetFlagged(bool flagged) { m_text = flagged ? m_text | kFlagged : m_text & ~kFlagged; }
  CEDIParseMessage* GetNext() const { return m_next.Get(); }
  // Whether the text is the process's one copy (for tests).
  bool IsTextShared() const { return (m_text & kOwnText) == 0; }
  // Whether the message belongs to the process's copy of a list of alike findings: read only.
  bool IsShared() const { return (m_text & (kOwnText | kSharedList)) == kSharedList; }

 private:
  friend class CEDIMessageList;
  static constexpr std::uint32_t kFlagged = std::uint32_t{1} << 31;
  static constexpr std::uint32_t kOwnText = std::uint32_t{1} << 30;
  static constexpr std::uint32_t kNumberBits = kOwnText - 1;
  // Beside a shared text's number (far fewer than 2^29): the message is a shared list's.
  static constexpr std::uint32_t kSharedList = std::uint32_t{1} << 29;
  static constexpr std::uint32_t kSharedNumberBits = kSharedList - 1;
  // The next message of the list (the list owns both and deletes them one by one); messages
  // are carved from the model's regions, so a near link.
  EDINearLink<CEDIParseMessage> m_next;
  std::int32_t m_code;
  std::int32_t m_position;
  // The number of the text in the process's table of shared texts, or (kOwnText) in the table
  // of own texts; kFlagged beside it.
  std::uint32_t m_text;
};
static_assert(sizeof(CEDIParseMessage) == 16, "a file of many findings holds one message for each");

// The header of every parse object and segment.
class CEDIMessageList {
 public:
  explicit CEDIMessageList(CEDINodeKind kind) : m_kind(kind) {}
  ~CEDIMessageList() { Clear(); }
  CEDIMessageList(const CEDIMessageList&) = delete;
  CEDIMessageList& operator=(const CEDIMessageList&) = delete;

  // Append a message as an error / as a flagged message, unless a message with
  // the same text, code and position is already in the list (then it is
  // dropped and no count changes). True when it was appended.
  bool AddError(std::unique_ptr<CEDIParseMessage> message);
  bool AddFlagged(std::unique_ptr<CEDIParseMessage> message);
  bool AddErrorF(int code, const char* format, ...) EDI_PRINTF(3, 4);
  bool AddFlaggedF(int code, const char* format, ...) EDI_PRINTF(3, 4);

  int GetErrorCount() const { return Count(false); }
  int GetFlaggedCount() const { return Count(true); }
  CEDIParseMessage* GetFirst() const {
    return (m_head.GetSpare() & kIndexed) ? IndexedFirst() : static_cast<CEDIParseMessage*>(m_head.Get());
  }
  // Delete every message; parent and kind stay.
  void Clear();

  CEDINodeKind GetKind() const { return m_kind; }
  void SetKind(CEDINodeKind kind) { m_kind = kind; }
  CEDIParseObject* GetParent() const { return m_parent.Get(); }
  void SetParent(CEDIParseObject* parent) { m_parent.Set(parent); }

 private:
  bool Append(std::unique_ptr<CEDIParseMessage> message, bool flagged);

  // The errors or the flagged messages held: a short list counts them as it walks them, an
  // indexed one keeps both counts in its index.
  int Count(bool flagged) const { return m_head.IsNull() ? 0 : CountHeld(flagged); }
  int CountHeld(bool flagged) const;
  // A segment's list linking the process's copy of alike findings takes copies of its own before
  // it changes (gives its last message); a short list of shared texts links the process's copy.
  CEDIParseMessage* OwnCopy();
  void ShareIfAlike();
  static CEDIParseMessage* CopyOfList(const CEDIParseMessage* first, bool shared);

  // A long list (a file of many bad records) keeps its last message, its messages by hash and
  // its counts, so that an append costs the same at the hundred-thousandth message as at the
  // first. Short lists, the usual case, are walked and cost no memory for it. The head links the
  // first message, or (kIndexed set) the index, which then holds the first message: every object
  // of a file carries a list, most of them with no message at all, so the list takes 10 bytes.
  struct Index;
  static constexpr unsigned kIndexed = 1;  // the head's spare bit
  Index* GetIndex() const { return (m_head.GetSpare() & kIndexed) ? static_cast<Index*>(m_head.Get()) : nullptr; }
  CEDIParseMessage* IndexedFirst() const;

  // Owned: the first message, or the index (see above). The messages and the objects are carved
  // from the model's regions: near links (an index, from the ordinary heap, goes far).
  EDINearLinkAndBits<void, std::uint32_t, 31, 2> m_head;
  EDINearLink<CEDIParseObject> m_parent;
  CEDINodeKind m_kind;  // last: an owner may place small fields in the padding behind it
};

// Empty interface base of the parse objects.
class CEDISimpleParseObject {
 public:
  virtual ~CEDISimpleParseObject() = default;
};

// One property: its key, one copy per key text for the whole process (keys are few and are
// never let go), and its value.
struct EDIProperty {
  const std::string* key;
  std::string value;
};

// A short text that many objects hold alike (a transaction's type, its trailer's segment count)
// in 8 bytes: one copy for the process, from a table that only grows and takes no new texts once
// it holds kMostTexts; a longer text, or one met when the table is full, is held by the holder
// itself. The text read stays valid until the holder changes or goes.
class EDICommonText {
 public:
  static constexpr std::size_t kMostTexts = 4096;
  static constexpr std::size_t kLongestText = 15;

  EDICommonText() = default;
  explicit EDICommonText(std::string_view text) { Set(text); }
  EDICommonText(const EDICommonText& other) { Set(other.Get()); }
  EDICommonText& operator=(const EDICommonText& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }
  ~EDICommonText() { DropOwn(); }

  const std::string& Get() const;
  // Stores a text (it may be a view of this one's own text).
  void Set(std::string_view text);
  // Whether the text is the process's copy (for tests).
  bool IsCommon() const { return m_bits != 0 && (m_bits & 1) == 0; }

 private:
  void DropOwn();
  std::uintptr_t m_bits = 0;  // the table's text, or (low bit set) an own one; 0: the empty text
};

// The number of a common text in the process's table EDICommonText uses (1 on, at most
// EDICommonText::kMostTexts): 0 for the empty text, kEDINotCommon for a text that is long or new
// to a full table. A holder may keep the number where a pointer would take more.
inline constexpr std::uint32_t kEDINotCommon = ~std::uint32_t{0};
std::uint32_t EDICommonTextNumber(std::string_view text);
// The text of a number EDICommonTextNumber gave (0: the empty text); valid for the process.
const std::string& EDICommonTextOf(std::uint32_t number);

struct EDIPropertyOverlay;

// A key and a value to store (EDIProperties::SetSorted); `interned`, when given, is the key's
// copy EDIInternedKey gives (a table of header keys looks them up once).
struct EDIKeyValue {
  std::string_view key;
  std::string_view value;
  const std::string* interned = nullptr;
};

// The process's one copy of a key's text, as property maps hold their keys (keys are never let go).
const std::string* EDIInternedKey(std::string_view key);

// A table of N keys (`keyOf(i)` the i-th) in the order of their texts, each with its interned
// copy, worked out once per table: what EDIProperties::SetSorted takes a header's fields as.
template <std::size_t N>
class EDISortedKeys {
 public:
  template <typename KeyOf>
  explicit EDISortedKeys(KeyOf keyOf) {
    static_assert(N <= 256, "a place takes a byte");
    for (std::size_t i = 0; i < N; ++i) m_order[i] = static_cast<std::uint8_t>(i);
    std::sort(m_order.begin(), m_order.end(), [&](std::uint8_t a, std::uint8_t b) {
      return std::string_view(keyOf(a)) < std::string_view(keyOf(b));
    });
    for (std::size_t i = 0; i < N; ++i) {
      const std::string_view key = keyOf(m_order[i]);
      m_items[i] = {key, {}, EDIInternedKey(key)};
    }
  }
  // The keys in key order, each with its value (`valueOf(i)` the value of the table's i-th key).
  template <typename ValueOf>
  std::array<EDIKeyValue, N> With(ValueOf valueOf) const {
    std::array<EDIKeyValue, N> out = m_items;
    for (std::size_t i = 0; i < N; ++i) out[i].value = valueOf(m_order[i]);
    return out;
  }

 private:
  std::array<std::uint8_t, N> m_order{};
  std::array<EDIKeyValue, N> m_items{};
};

const std::string& EDIEmptyText();

// A property's value as a reader sees it: the value the object holds, or digits the object keeps
// packed, written out into this text's own buffer. It stays valid while the object's properties
// do not change (a copy carries its own digits).
class EDIPropertyText {
 public:
  EDIPropertyText() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): a held value reads as its text
  EDIPropertyText(const std::string& held) : m_held(&held) {}
  // The longest text kept as digits.
  static constexpr std::size_t kMostDigits = 9;

  std::string_view View() const { return m_held ? std::string_view(*m_held) : std::string_view(m_digits, m_size); }
  // NOLINTNEXTLINE(google-explicit-constructor)
  operator std::string_view() const { return View(); }
  // Ends with a NUL byte, as a held value does.
  const char* c_str() const { return m_held ? m_held->c_str() : m_digits; }
  const char* data() const { return c_str(); }
  std::size_t size() const { return View().size(); }
  bool empty() const { return size() == 0; }
  std::string String() const { return std::string(View()); }
  // The value the object holds, or null for digits written out here.
  const std::string* Held() const { return m_held; }
  friend bool operator==(const EDIPropertyText& a, std::string_view b) { return a.View() == b; }

 private:
  friend class EDIProperties;
  const std::string* m_held = &EDIEmptyText();  // null: the text is in m_digits
  std::uint32_t m_size = 0;
  char m_digits[kMostDigits + 1] = {};
};

// Property values by key, in key order. A file of many small interchanges holds some thirty
// properties for each: they are kept in one array (from the model's small-object memory) of
// 40 bytes an entry rather than as a tree of nodes of 96 bytes each. A map may also be a view
// of another map's array with the values of a few keys replaced (an overlay, see
// EDIProperties::ShareAlike): it iterates and answers like an array of its own.
struct EDIPropertyOwnRef;

class EDIPropertyMap {
 public:
  // What an iteration gives: `for (const auto& [key, value] : map)`.
  struct Entry {
    const std::string& first;
    const std::string& second;
  };
  class const_iterator {
   public:
    const_iterator(const EDIProperty* at, const EDIPropertyOverlay* overlay) : m_at(at), m_overlay(overlay) {}
    Entry operator*() const { return {*m_at->key, m_overlay ? Value() : m_at->value}; }
    const_iterator& operator++() {
      ++m_at;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

   private:
    const std::string& Value() const;  // the overlay's value of the key, else the array's
    const EDIProperty* m_at;
    const EDIPropertyOverlay* m_overlay;
  };

  EDIPropertyMap() = default;
  ~EDIPropertyMap();
  EDIPropertyMap(const EDIPropertyMap& other);
  // Copies every key and value (an overlay's as it reads): the copy holds an array of its own.
  EDIPropertyMap& operator=(const EDIPropertyMap& other);

  const_iterator begin() const { return const_iterator(Items(), Overlay()); }
  const_iterator end() const { return const_iterator(Items() + size(), Overlay()); }
  std::size_t size() const { return IsView() ? ViewSize() : m_size; }
  bool empty() const { return size() == 0; }
  // The value of a key, or null when the key is not held.
  const std::string* Find(std::string_view key) const;
  // Stores a value (the value may be a view of this map's own text); not for an overlay.
  void Set(std::string_view key, std::string_view value);
  // Stores several values as Set one by one would, in one pass over the array: `sorted` in key
  // order, each key once, no value a view of this map's own text. Not for an overlay.
  void SetSorted(const EDIKeyValue* sorted, std::size_t count);
  // The same keys with the same values, in whatever form either is held.
  bool operator==(const EDIPropertyMap& other) const;

 private:
  friend struct EDIPropertyOverlay;
  friend class EDIProperties;
  // Where a key is or would go.
  std::size_t LowerBound(std::string_view key) const;
  void Reserve(std::size_t capacity);
  // SetSorted's merge when the array has room for the `size` keys it comes to: the keys not held
  // (`heldBits` marks the others) go to the places `place` gives, the values behind them move up.
  void MergeInPlace(const EDIKeyValue* sorted, std::size_t count, const std::uint32_t* place, std::uint32_t heldBits,
                    std::size_t size);
  void Clear();
  // A view is the first member of its overlay and marks its counts with kViewBit. It reads the
  // items of the array it is a view of through the overlay (its own fields hold the overlay's
  // header: a file of many small interchanges holds two overlays for each).
  static constexpr std::uint32_t kViewBit = std::uint32_t{1} << 31;
  bool IsView() const { return (m_capacity & kViewBit) != 0; }
  const EDIPropertyOverlay* Overlay() const {
    return IsView() ? reinterpret_cast<const EDIPropertyOverlay*>(this) : nullptr;
  }
  const EDIProperty* Items() const { return IsView() ? ViewItems() : m_items; }
  const EDIProperty* ViewItems() const;
  std::size_t ViewSize() const;

  // A view's: the shared array it reads (not owned here: its overlay holds a reference).
  union {
    EDIProperty* m_items = nullptr;
    const void* m_viewBase;
  };
  std::uint32_t m_size = 0;      // a view's: the places of the overlay's own keys in the array
  std::uint32_t m_capacity = 0;  // a view's: kViewBit and the overlay's counts
};

// The properties of one parse object. A big file holds many objects with the
// same keys and values (the transactions of a group all carry the group's
// version and standard), so objects may share one map; a change first gives
// the object a map of its own. Interchanges and groups of a file differ mostly
// in their control numbers only: such an object may hold the values of those
// few keys of its own over the array of an alike neighbour (ShareAlike), and
// a change to any other key gives it an array of its own again. No properties
// take no memory beyond the pointer.
class EDIProperties {
 public:
  EDIProperties() = default;
  ~EDIProperties() { Drop(); }
  EDIProperties(const EDIProperties&) = delete;
  EDIProperties& operator=(const EDIProperties&) = delete;

  // The value of a key; the empty text for a key not held.
  const std::string& Get(std::string_view key) const;
  // The value of a key, or null when the key is not held.
  const std::string* Find(std::string_view key) const;
  // The value of a key (the empty text for a key not held) without making a text for a control
  // number kept packed (see ShareAlike).
  EDIPropertyText GetText(std::string_view key) const;
  // Stores a value (the value may be a view of this map's own text).
  void Set(std::string_view key, std::string_view value);
  // Stores several values as Set one by one would: `sorted` in key order, each key once, no value
  // a view of this object's own text. A header's fields go in at once, not a search and an
  // insert each.
  void SetSorted(const EDIKeyValue* sorted, std::size_t count);
  // Makes room for `keys` keys in a map of its own before the first is set (an object whose
  // keys are known, an interchange's header, sets them one by one without growing its map);
  // nothing once the object holds a map.
  void Reserve(std::size_t keys);
  // Every key and value, in key order.
  const EDIPropertyMap& Map() const;
  // Shares the other's map (dropping this one's).
  void Share(const EDIProperties& other);
  // Shares the other's map when it holds the same keys and values; true when
  // the two share one map now.
  bool ShareIfEqual(const EDIProperties& other);
  static constexpr std::size_t kMostOwnValues = 4;
  // Reads the other's array with this one's own values of the keys where the two differ, when
  // both hold the same keys and they differ in at most kMostOwnValues values (and in a
  // quarter of the keys at most); true when this one reads the other's array now. Nothing
  // that can be read changes. When the one key of its own is the control number (and the
  // trailer's control number, alike), one to nine digits, the object keeps it packed beside the
  // array's number (in a table of the process) in the word it holds anyway; a reader asking for
  // it by reference (Get, Find, Map) has its text made then, once.
  bool ShareAlike(const EDIProperties& other);
  // Stores `sorted` (as SetSorted takes it) by reading the other's array with own values where
  // the result differs from it, when the result holds exactly the other's keys and differs from
  // it as ShareAlike allows: the values are compared before any array is built. False, with
  // nothing changed, when the result would not share (this object then sets them as usual).
  bool SetSortedAlike(const EDIProperties& other, const EDIKeyValue* sorted, std::size_t count);
  // Whether the control number is kept packed (for tests and the model's memory figures).
  bool IsControlPacked() const { return IsPacked(m_bits.load(std::memory_order_acquire)); }
  // The bytes the own values of an object that reads an alike one's array take (for tests and
  // the model's memory figures).
  static std::size_t OverlayBytes(std::size_t values);
  // Whether this one reads the same array as the other (shared or under an overlay).
  bool SharesArrayWith(const EDIProperties& other) const;

 private:
  struct Shared;
  friend struct EDIPropertyOverlay;
  // Either a shared array, an overlay of own values over one (the low bit set) or a shared
  // array's link with a control number kept packed (the two low bits 10, see Packed below).
  Shared* SharedArray() const;
  EDIPropertyOverlay* Overlay() const;
  static bool IsPacked(std::uintptr_t bits) { return (bits & 3) == 2; }
  // The word that reads `base` with `count` own values (in the order of their places): the
  // packed form where they are the control number alone (or with the trailer's, alike), else an
  // overlay, or the array itself when none is own. Takes a reference on `base`.
  std::uintptr_t FormOver(Shared* base, const EDIPropertyOwnRef* own, std::size_t count) const;
  // The packed form of those own values, or 0 when they are not the control number's alone.
  std::uintptr_t PackedForm(const Shared* base, const EDIPropertyOwnRef* own, std::size_t count) const;
  // `sorted` stored over the array this one reads (an overlay or the packed form) as own values
  // of keys the array holds, those equal to the array's read from it again; false, with
  // nothing changed, when a key is not the array's or too many values would be own.
  bool SetSortedOver(const EDIKeyValue* sorted, std::size_t count);
  // The own values this one holds over the array it reads (an overlay or the packed form).
  std::size_t OwnRefs(EDIPropertyOwnRef* own, EDIPropertyText& digits) const;
  // The packed form of a shared array and the digits of its control number, or 0 when the
  // digits do not fit or the table of arrays is full.
  std::uintptr_t Packed(const Shared* base, std::string_view digits, bool trailerAlike) const;
  Shared* PackedBase(std::uintptr_t bits) const;
  // The packed form's digits written into `text`; whether the key is one the packed form holds.
  static bool PackedText(std::uintptr_t bits, std::string_view key, EDIPropertyText& text);
  // The packed form made into an overlay (readers may ask at once: the first one's overlay
  // stays); nothing when the form is not packed.
  void Unpack() const;
  // An overlay's values folded into an array of its own.
  void Unshare();
  void Drop();
  // Read by several threads at once; only the packed form changes under a reader (Unpack).
  mutable std::atomic<std::uintptr_t> m_bits{0};
};

// The delimiter record an object reads and writes its segments with: its interchange's, carved
// from the model's regions as the object is, so kept as a near link; it reads as the pointer.
class EDIDelimitersLink {
 public:
  explicit EDIDelimitersLink(CEDIDelimiters* delimiters) { m_link.Set(delimiters); }
  EDIDelimitersLink& operator=(CEDIDelimiters* delimiters) {
    m_link.Set(delimiters);
    return *this;
  }
  operator CEDIDelimiters*() const { return m_link.Get(); }
  CEDIDelimiters* operator->() const { return m_link.Get(); }
  CEDIDelimiters& operator*() const { return *m_link.Get(); }

 private:
  EDINearLink<CEDIDelimiters> m_link;
};

// Base of the file, interchange, group and transaction objects. A big file
// makes many of them: they come from the model's small-object memory.
class CEDIParseObject : public CEDISimpleParseObject {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* object, std::size_t size);

  CEDIParseObject(CEDINodeKind kind, CEDIDictionary* dictionary, CEDIDelimiters* delimiters);
  ~CEDIParseObject() override;
  CEDIParseObject(const CEDIParseObject&) = delete;
  CEDIParseObject& operator=(const CEDIParseObject&) = delete;

  virtual int GetStandard() const { return m_standard; }
  virtual void SetStandard(int standard) { m_standard = static_cast<std::uint8_t>(standard); }
  // The value of a key; the empty text for a key not held. The reference stays
  // valid until a property of the object is set or changes to another
  // object's equal map (SharePropertiesWith, a group adding the transaction)
  // or alike one (SharePropertiesAlike, the file parse after each
  // interchange), or the object is destroyed.
  virtual const std::string& GetProperty(std::string_view key) const;
  // The value of a key as text, without making one for a control number the object keeps packed:
  // the reader for batch work that reads every interchange's and group's control number.
  EDIPropertyText GetPropertyText(std::string_view key) const;
  // Stores a value; the six delimiter keys write the delimiter record instead.
  virtual void SetProperty(std::string_view key, std::string_view value);
  // Stores several values of an interchange or a group as SetProperty one by one would, for keys
  // of the map alone (none of the delimiter keys, nor "X12RepeatSupport"): `sorted` as
  // EDIProperties::SetSorted takes it. (A transaction keeps some keys in fields of its own.)
  void SetMapProperties(const EDIKeyValue* sorted, std::size_t count) { m_properties.SetSorted(sorted, count); }
  // The same for a table of keys: `valueOf(i)` the value of the table's i-th key.
  template <std::size_t N, typename ValueOf>
  void SetMapProperties(const EDISortedKeys<N>& keys, ValueOf valueOf) {
    const auto sorted = keys.With(valueOf);
    m_properties.SetSorted(sorted.data(), sorted.size());
  }
  // The same, read over the array of `alike` (an alike neighbour read before) with own values
  // where they differ, when the keys come to the neighbour's and differ from it as
  // SharePropertiesAlike allows; false, with nothing set, otherwise.
  template <std::size_t N, typename ValueOf>
  bool SetMapPropertiesAlike(const CEDIParseObject& alike, const EDISortedKeys<N>& keys, ValueOf valueOf) {
    const auto sorted = keys.With(valueOf);
    return m_properties.SetSortedAlike(alike.m_properties, sorted.data(), sorted.size());
  }
  // Every key held in the map, in key order (a transaction answers a few keys from fields of its own).
  const EDIPropertyMap& GetPropertyMap() const { return m_properties.Map(); }
  // Takes the other object's property map when it holds the same keys and
  // values; the two share it until either changes. True when shared.
  bool SharePropertiesWith(const CEDIParseObject& other) { return m_properties.ShareIfEqual(other.m_properties); }
  // Reads the other object's property array with own values of the few keys where the two
  // differ (the control numbers of neighbouring interchanges); every key reads as before and a
  // change stays with this object. True when shared.
  bool SharePropertiesAlike(const CEDIParseObject& other) {
    return m_properties.ShareAlike(other.m_properties);
  }
  // Whether the object keeps its control number packed (for tests and the model's memory figures).
  bool IsControlPacked() const { return m_properties.IsControlPacked(); }
  // Whether the two read one property array (for tests and the model's memory figures).
  bool SharesPropertyArrayWith(const CEDIParseObject& other) const {
    return m_properties.SharesArrayWith(other.m_properties);
  }
  // Empties the own list and those of everything below.
  virtual void ClearMessages() = 0;
  // Errors / flagged messages of the object and everything below it.
  virtual int GetErrorCount() const = 0;
  virtual int GetFlaggedCount() const = 0;

  // Takes the dictionary found for a version (dictionary/edi_dictionary_binding.h opens it);
  // without one adds code 2 naming the standard and the version. 1 when one is held, else 0.
  int UseDictionary(CEDIDictionary* dictionary, const std::string& version);
  // 1 when "visible" reads exactly "true".
  int IsVisible() const;
  // The object was read from data that ended (or an interchange that closed) before its trailer
  // came: it is written back without one, as it was read. Copies are written whole.
  bool IsTrailerMissing() const { return (m_ownFlags & kTrailerMissing) != 0; }
  void NoteTrailerMissing() { m_ownFlags |= kTrailerMissing; }

  CEDIMessageList& Messages() { return m_messages; }
  const CEDIMessageList& Messages() const { return m_messages; }
  CEDINodeKind GetKind() const { return m_messages.GetKind(); }
  CEDIParseObject* GetParent() const { return m_messages.GetParent(); }
  void SetParent(CEDIParseObject* parent) { m_messages.SetParent(parent); }
  CEDIDictionary* GetDictionary() const { return m_dictionary; }
  void SetDictionary(CEDIDictionary* dictionary) { m_dictionary = dictionary; }
  CEDIDelimiters* GetDelimiters() const { return m_delimiters; }
  void SetDelimiters(CEDIDelimiters* delimiters) { m_delimiters = delimiters; }

 protected:
  // A big file makes many of these objects (40 bytes of base): the two bytes below sit in the
  // padding at the end of the message list, the delimiter record's link beside them, and the
  // dictionary's link and the count leave the base on a whole word. The objects are carved in
  // steps of eight bytes.
  [[no_unique_address]] CEDIMessageList m_messages;
  std::uint8_t m_standard = 1;
  std::uint8_t m_ownFlags = 0;  // flags a derived object keeps for itself, and kTrailerMissing
  static constexpr std::uint8_t kTrailerMissing = 0x80;
  EDIDelimitersLink m_delimiters;
  EDIProperties m_properties;
  // A dictionary lives outside the model's memory: its link is a far one, whose number every
  // object of the dictionary shares.
  EDINearPointer<CEDIDictionary> m_dictionary;
  std::int32_t m_ownCount = 0;  // a count a derived object keeps for itself
};

// The byte value of a delimiter given as text: one character stands for
// itself; anything else is read as a hexadecimal number ("2A", "0x1d", leading
// blanks skipped) and its low byte is used; 0 when it is neither.
char ParseDelimiterValue(std::string_view text);

// Whether a "X12RepeatSupport" value turns repeats on (it reads as the number 1).
bool X12RepeatsOn(std::string_view value);

// The empty text that absent values read as.
const std::string& EDIEmptyText();
