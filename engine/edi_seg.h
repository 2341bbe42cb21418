#pragma once
// CEDISeg: one segment with its element values packed into one buffer, and
// CEDISegPool: the block allocator of an interchange's segment records and
// their value bytes.
//
// A record is kept small (16 bytes) because a big file holds millions: the
// neighbours are 12-bit distances and the parent a four-byte one
// (EDINearLink), the packed values are found by their distance from the record
// and their size is kept in the bits beside the neighbours (measured by their
// end when it is 256 or more), the definition and the row it is placed at are
// one number of two bytes naming that pair for the process (a pair bound
// after the numbers ran out is kept out of line), a tag without a number is
// stored behind the packed values in the same bytes, and the rarely used
// parts (messages, binary flags) live out of line, made when first needed.
//
// Values read from bytes the parse was given to hold (CFileStream::OpenHeldMemory) stay there
// when they read back exactly as packed values would: the record then keeps where the
// segment's text starts in those bytes, and the values are found by the delimiters the
// interchange's pool noted when it read them (its value source, which holds the bytes).
// Whatever changes the values, the tag, or moves the segment to an interchange of another pool
// first gives the segment its own packed copy (OwnValues).
//
// Packed values, as the changing calls take them and GetBuffer gives them: each value's bytes
// (never NUL) followed by a separator of a NUL and a level byte, the whole ended by NUL NUL:
//   NUL 1 next element, NUL 2 next component, NUL 3 next sub-component (HL7),
//   NUL 4 next repeat of the same element.
// A segment keeps its own values narrower when it can: each separator as its level byte alone
// (1 to 4), which holds every value that has no byte from 1 to 4 (nearly all: those are control
// bytes). Narrow values of 1 to 255 bytes take no end byte (their size is kept beside the
// neighbour links); others end at one NUL. A segment with a level byte in a value keeps the
// form above. Both are read through the same calls; GetBuffer gives the form above either way.
// Elements count from 0 (the first data element after the tag). A value is
// addressed by element, component, sub-component and repeat; a repeat of -1
// reads the first repeat but lets component counting run across repeats.
// Absent values read as the empty text; returned views point into the buffer
// and stay valid until the next change of the segment. After every change
// (and when written) trailing empty positions are cut away.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/edi_definition.h"
#include "engine/edi_near_link.h"
#include "engine/edi_parse_object.h"

class CEDISegPool;
class CFileStream;
class EDIFirstRepeatValues;
struct CEDIDelimiters;
struct EDIElementIndex;
struct EDIValueSource;

namespace EDIPacked {
inline constexpr char kElement = 1;
inline constexpr char kComponent = 2;
inline constexpr char kSubComponent = 3;
inline constexpr char kRepeat = 4;
// The longest packed text the segment reader accepts.
inline constexpr std::size_t kMaxReadBytes = 9996;
// The longest packed text a segment holds; longer texts are cut.
inline constexpr std::size_t kMaxBytes = (std::size_t{1} << 29) - 3;
}  // namespace EDIPacked

// What each byte of the text a segment keeps its values in is to the reader that read it: a
// value byte (0), a separator (its EDIPacked level) or the terminator (kEnd). Values packed one
// byte a separator are read by a table of their own (NarrowKinds).
struct EDIByteKinds {
  static constexpr char kEnd = 8;
  char kind[256] = {};
  std::uint64_t key = 0;  // the same for the same delimiters
  char Of(char c) const { return kind[static_cast<unsigned char>(c)]; }
};

// A segment tag (at most 8 characters, as a record keeps it) as one number, its
// first byte lowest: a key for tables of tags. 0 for the empty tag.
inline std::uint64_t EDITagKey(std::string_view tag) {
  std::uint64_t key = 0;
  for (std::size_t k = 0; k < tag.size() && k < 8; ++k)
    key |= std::uint64_t{static_cast<unsigned char>(tag[k])} << (8 * k);
  return key;
}

class CEDISeg {
 public:
  CEDISeg() = default;  // no tag: every member as initialised below
  explicit CEDISeg(const char* tag);
  ~CEDISeg();
  CEDISeg(const CEDISeg&) = delete;
  CEDISeg& operator=(const CEDISeg&) = delete;

  // Message header (kind 'S'; parent: the owning transaction, or the
  // interchange while the parser reads the segment).
  // The list is made on first use of the non-const form; the const form of a
  // segment without messages reads an empty list.
  CEDIMessageList& Messages();
  const CEDIMessageList& Messages() const;
  // A record with no out-of-line parts holds no findings: answered without a look-up.
  int GetErrorCount() const { return m_hasExtra ? ErrorCountOfExtra() : 0; }
  int GetFlaggedCount() const;
  void ClearMessages();
  CEDIParseObject* GetParent() const { return m_parent.Get(); }
  // A segment whose values stay in the bytes it was read from takes its own copy of them when
  // its new parent belongs to another pool (or to none).
  void SetParent(CEDIParseObject* parent) {
    if (m_inInput) [[unlikely]]
      return MoveFromInput(parent);
    m_parent.Set(parent);
  }

  const char* GetTag() const { return m_tagId ? s_tagNames[m_tagId] : TagAfterValues(); }
  void SetTag(std::string_view tag);  // at most 8 characters are kept

  // Neighbours in the owning transaction's list.
  CEDISeg* GetNext() const { return m_next.Get(); }
  CEDISeg* GetPrev() const { return m_prev.Get(); }
  void SetNext(CEDISeg* next) { m_next.Set(next); }
  void SetPrev(CEDISeg* prev) { m_prev.Set(prev); }

  // --- Reading values ---
  std::string_view GetElement(int element, int repeat = 0) const;
  std::string_view GetComponent(int element, int component, int repeat = 0) const;
  std::string_view GetSubComponent(int element, int component, int subComponent, int repeat = 0) const;
  // A simple element read whole: its text with the separators the reader found inside it
  // (components, sub-components, repeats) given back as the delimiter bytes that made them. A
  // delimiter that is also a data character (a letter as component separator) splits values;
  // this reads them as they stood in the file.
  std::string GetElementWhole(int element, const CEDIDelimiters& d) const;
  // GetElementWhole with the delimiters when there are some, else the first component.
  std::string GetSimpleElement(int element, const CEDIDelimiters* d) const {
    return d ? GetElementWhole(element, *d) : std::string(GetElement(element));
  }
  // Sets a simple element whole: every byte of `text` that is one of those delimiters becomes
  // its separator again, so the segment writes `text` back as it is. Unlike the other changes
  // this one keeps trailing empty positions (the header kept as read keeps its form).
  void SetElementWhole(int element, std::string_view text, const CEDIDelimiters& d);
  // The same after checking every index against the counts.
  std::string_view GetElementChecked(int element, int repeat = 0) const;
  std::string_view GetComponentChecked(int element, int component, int repeat = 0) const;
  std::string_view GetSubComponentChecked(int element, int component, int subComponent, int repeat = 0) const;

  // Every value of the first repeat of the first elements in one pass (EDIFirstRepeatValues);
  // false for values kept two bytes a separator, which are read value by value.
  bool GetFirstRepeatValues(EDIFirstRepeatValues& values) const;

  int GetElementCount() const { return m_elementCount != kCountOnDemand ? m_elementCount : CountElements(); }
  // The most elements a segment holds; a change further out is ignored.
  static constexpr int kMaxElements = 0xFFFF;
  // Elements this thread's reads have stepped over to find an element or count them (a measure
  // of their work, for tests): reading element after element of a segment of many elements
  // steps over each once, to make its element index.
  static std::uint64_t ElementsWalked();
  // Segments whose element index the process keeps now (for tests).
  static std::size_t ElementIndexesHeld();
  int GetRepeatCount(int element) const;
  int GetComponentCount(int element, int repeat = 0) const;
  int GetSubComponentCount(int element, int component, int repeat = 0) const;
  int GetComponentRepeatCount(int element, int component) const;
  int GetSubComponentRepeatCount(int element, int component, int subComponent) const;

  // The packed bytes, ending with NUL NUL ("\0\0" when there are no values): the segment's own
  // (two bytes a separator), or made in `scratch` (values kept in the bytes read, or narrow),
  // which then only grows; valid until the segment changes or `scratch` does.
  std::string_view GetBuffer(std::string& scratch) const {
    if (m_inInput | m_narrow) [[likely]]
      return PackFromInput(scratch);
    const char* data = Data();
    if (!data) return std::string_view("\0\0", 2);
    if (const std::size_t known = KnownDataSize()) return std::string_view(data, known);
    return std::string_view(data, DataSize());
  }
  // True while the values are read from the bytes the segment was parsed from.
  bool ValuesInInput() const { return m_inInput; }
  // True while the segment keeps its own values one byte a separator.
  bool ValuesNarrow() const { return m_narrow; }
  // The bytes the record keeps its own values in, in the form it keeps them (ValuesNarrow), their
  // end included (NUL NUL for two bytes a separator; narrow ones: none for 1 to 255 bytes, else
  // NUL); empty for none, or values read from the bytes parsed.
  std::string_view OwnBytes() const {
    const char* data = m_inInput ? nullptr : Data();
    return data ? std::string_view(data, DataSize()) : std::string_view();
  }
  // For readers that take one pass over the values: their text and what each of its bytes is,
  // for a segment whose values are read from the bytes it was parsed from (that text, from after
  // the tag's separator up to the terminator) or kept one byte a separator (its own values). A
  // text without separators is the packed value itself. False (nothing set) for a segment
  // holding its values in the two-byte form GetBuffer gives.
  bool GetInputValues(std::string_view& text, const EDIByteKinds*& kinds) const {
    if (m_narrow) [[likely]] {
      kinds = &s_narrowKinds;
      text = NarrowText();
      return true;
    }
    return GetInputValuesSlow(text, kinds);
  }
  // The table by which values kept one byte a separator are read.
  static const EDIByteKinds& NarrowKinds() { return s_narrowKinds; }
  // Gives a segment the two-byte form of its values as its own, to be written in place: a
  // segment whose values are read from the bytes it was parsed from takes its copy (from its
  // interchange's pool), one keeping them one byte a separator widens them; nothing for any
  // other. The next change packs them narrow again where it can.
  void OwnValues() {
    if (m_narrow | m_inInput) [[unlikely]]
      OwnValuesNow();
  }

  // --- Changing values ---
  void SetValue(int element, int component, int subComponent, std::string_view text);
  void SetElement(int element, std::string_view text) { SetValue(element, 0, 0, text); }
  void SetElementRepeat(int element, int repeat, std::string_view text);
  void SetComponentRepeat(int element, int component, int repeat, std::string_view text);
  void SetSubComponentRepeat(int element, int component, int subComponent, int repeat, std::string_view text);
  void RemoveElementRepeat(int element, int repeat);
  void RemoveComponentRepeat(int element, int component, int repeat);
  void RemoveSubComponentRepeat(int element, int component, int subComponent, int repeat);
  // Replaces repeat `repeat` of an element (with its own repeat separator) by a
  // packed text that starts with a repeat separator for repeats after the first.
  void ReplaceElement(int element, std::string_view packed, int repeat);
  // The packed text of one repeat with a value set / taken out ("" when the
  // whole repeat goes).
  std::string BuildWithRepeatValue(int element, int component, int subComponent, int repeat,
                                   std::string_view text) const;
  std::string BuildWithoutRepeat(int element, int component, int subComponent, int repeat) const;
  // Installs packed bytes (a missing NUL NUL end is added), trims and recounts.
  void SetBuffer(std::string_view packed);

  // HL7: whether the segment was read with an empty field before its line end (left out of the
  // values, written back while the segment is unchanged).
  bool HasSeparatorBeforeLineEnd() const;
  // HL7: the tag was followed by a field separator and the line end (a segment of empty fields
  // written "TQ1|"): the separator is written back after the tag.
  void NoteSeparatorBeforeLineEnd();

  void SetBinaryFlag(int element, std::uint32_t value);
  std::uint32_t GetBinaryFlag(int element) const;

  // --- Definition ---
  // Binding is the dictionary layer's (BindSegment, dictionary/edi_dictionary_binding.h), and so
  // is what a caller reads of the definition (DefinitionOf, GetElementDef, GetFormattedValue,
  // GetBoundTitle: dictionary/edi_bound_definitions.h).
  // Null once the dictionary that made the definition is gone.
  CEDIDefinition* GetDefinition() const;
  // Takes over one reference of the definition the caller got from a dictionary.
  void SetDefinition(CEDIDefinition* definition);
  // The row of the owning transaction's definition the segment is placed at; -1: none. A row is
  // kept as a 16-bit number (SetRowIndex keeps the row's lower 16 bits, signed).
  int GetRowIndex() const { return RowOf(CurrentBinding()); }
  void SetRowIndex(int row) {
    const std::uint64_t current = CurrentBinding();
    const std::uint64_t pair = Pair(HandleOf(current), row);
    if (pair != current) Bind(pair);
  }
  // The path of the bound row in the owning transaction's definition
  // ("B.N1.N3"); the empty text without an owning transaction or a row.
  const std::string& GetTableKey() const;

  // Copies tag, values, flags, definition and row index (not messages, parent
  // or links).
  void CopyFrom(const CEDISeg& other);

  // Reads the rest of one segment (its tag and the separator after it are
  // consumed already). 1 when the segment ended, 0 when it grew too long, kDataEnded when the
  // data ended before its terminator (what was read is kept in each case), kReadLong when it
  // ended beyond the reader's own buffer: read whole all the same, with a finding of its own.
  static constexpr int kDataEnded = 2;
  static constexpr int kReadLong = 3;
  int Read(CFileStream& stream, CEDIDelimiters& delimiters);
  // Read's way for the usual segment: a fresh pool record with a numbered tag, read from a
  // stream that holds no bytes for the values to stay in, under delimiters above the control
  // bytes (X12, EDIFACT, TRADACOMS; not a UNB), whose values and terminator lie in the stream's
  // buffer within kPlainMost bytes and hold no control byte (line ends, NUL), released or not.
  // Reads it as Read would, sixteen bytes at a time straight into the pool's bytes, and gives
  // what Read gives; -1 (nothing read) for any other segment, which Read reads byte by byte.
  int ReadPlain(CFileStream& stream, CEDIDelimiters& d);
  static constexpr std::size_t kPlainMost = 496;
  // Read for the parse's usual case, whose checks the caller made once: a fresh record of `pool`
  // with a numbered tag other than UNB, its parent `interchange` or none (given it as it is
  // linked), the interchange's delimiter record `d` and pool `pool`, read from a stream that
  // holds no bytes for values to stay in. Tries the plain reader without asking those again,
  // then reads byte by byte with the interchange as parent; gives what Read gives.
  int ReadFresh(CFileStream& stream, CEDIDelimiters& d, CEDISegPool& pool, CEDIParseObject& interchange) {
    if (const int read = ReadPlainIn(stream, d, pool); read >= 0) [[likely]]
      return read;
    SetParent(&interchange);
    return ReadBytes(stream, d);
  }
  // Links a record behind `last` (null: first of its list) as the last of a list: its next link
  // none, its previous link `last`, and last's next link this record.
  void LinkBehind(CEDISeg* last) {
    // The usual case: the record carved right after `last` (each link counts four-byte steps).
    static_assert(sizeof(CEDISeg) % 4 == 0 && alignof(CEDISeg) >= 4);
    constexpr std::int32_t kSteps = static_cast<std::int32_t>(sizeof(CEDISeg) / 4);
    if (last && last + 1 == this && NeighbourLink::LinkAdjacent(last->m_next, m_prev, m_next, kSteps)) [[likely]]
      return;
    if (last && NeighbourLink::LinkPair(last->m_next, this, m_prev, last) && m_next.SetNone()) return;
    SetNext(nullptr);
    SetPrev(last);
    if (last) last->SetNext(this);
  }
  // LinkBehind and SetParent in one for the usual record, carved right after `last` (not null)
  // with its values in the pool: true when every link it sets or replaces is near (set with no
  // call); false else, when the caller links it the usual way (the parent may be set already).
  [[gnu::always_inline]] bool FollowNear(CEDISeg* last, CEDIParseObject* parent) {
    static_assert(sizeof(CEDISeg) % 4 == 0 && alignof(CEDISeg) >= 4);
    constexpr std::int32_t kSteps = static_cast<std::int32_t>(sizeof(CEDISeg) / 4);
    return last + 1 == this && !m_inInput && m_parent.SetNear(parent) &&
           NeighbourLink::LinkAdjacent(last->m_next, m_prev, m_next, kSteps);
  }
  // Writes tag, values and terminator with the interchange's delimiters; 1.
  int Write(CFileStream& stream, const CEDIDelimiters& delimiters) const;

 private:
  friend class CEDISegPool;
 public:
  struct Extra;  // defined in edi_seg.cpp

 private:
  void Reset();
  // Read's ways: the plain reader once its record, stream and pool are known to fit (-1: it
  // leaves the segment), and the byte-by-byte reading.
  int ReadPlainIn(CFileStream& stream, CEDIDelimiters& d, CEDISegPool& pool);
  int ReadBytes(CFileStream& stream, CEDIDelimiters& d);
  // Gives back the reference the record holds on `definition` (its own, or the one it held).
  void ReleaseDefinition(CEDIDefinition* definition) const;
  void ReleaseHeldDefinition() const {
    if (const std::uint32_t handle = HandleOf(CurrentBinding())) ReleaseDefinition(CEDIDefinition::FromHandle(handle));
  }
  // The definition's handle and the row, as one number (Pair) the record keeps by its binding
  // number (BindingNumber) or, once the numbers are all given, out of line.
  static std::uint64_t Pair(std::uint32_t handle, int row) {
    return std::uint64_t{handle} << 16 | static_cast<std::uint16_t>(static_cast<std::int16_t>(row) + 1);
  }
  static std::uint32_t HandleOf(std::uint64_t pair) { return static_cast<std::uint32_t>(pair >> 16); }
  static int RowOf(std::uint64_t pair) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(pair) - 1); }
  std::uint64_t CurrentBinding() const {
    if (m_binding == kBindingOutOfLine) [[unlikely]]
      return OutOfLineBinding();
    return s_bindings[m_binding].load(std::memory_order_acquire);
  }
  std::uint64_t OutOfLineBinding() const;
  [[gnu::noinline]] CEDIDefinition* OutOfLineDefinition() const;  // GetDefinition's rare case
  void Bind(std::uint64_t pair);
  void BindOutOfLine(std::uint64_t pair, std::uint16_t number);  // Bind to or from out of line
  // The number of a pair not 0, given now when it has none (and remembered by the thread);
  // kBindingOutOfLine once all are given.
  static std::uint16_t BindingNumber(std::uint64_t pair);
  Extra* FindExtra() const;
  Extra& MakeExtra();
  int ErrorCountOfExtra() const;
  // True when destroying the record would change nothing outside its own bytes: no definition or
  // row bound, no out-of-line parts, no values of its own on the heap, no link or values kept in
  // the far table. The pool frees such records with their block, without destroying each.
  bool DiesWithItsBlock() const {
    return !(m_hasExtra | m_heapBytes) && m_binding == 0 && !m_next.IsFar() && !m_prev.IsFar() &&
           !m_parent.IsFar() && DataDistance() != kFarData;
  }
  void DropExtra();
  void ForgetSeparatorBeforeLineEnd();
  void OwnValuesNow();  // OwnValues for values narrow or kept in the input
  bool GetInputValuesSlow(std::string_view& text, const EDIByteKinds*& kinds) const;
  static const EDIByteKinds s_narrowKinds;
  // Values kept in the bytes read: the source that reads them, their text (without the
  // terminator), the packed form made from it, a move to another parent.
  const EDIValueSource* InputSource() const;  // null unless the values are kept in the input
  std::string_view InputText() const;
  // Values read through a table of byte kinds (kept in the input, or narrow): the table (null
  // for the two-byte form) and the text (without the terminator or the end).
  const EDIByteKinds* Kinds() const;
  std::string_view KindsText() const;
  // Repacks the segment's own two-byte values one byte a separator, in place, when no value
  // holds a byte from 1 to 4.
  void Narrow();
  // The line end that follows each terminator where the file has one (Read's last step).
  static void SkipLineEnd(CFileStream& stream, const CEDIDelimiters& d);
  // A record without a parent holding this one's values packed: what the readers that build
  // texts read from (the values kept in the input only).
  std::unique_ptr<CEDISeg> PackedTwin() const;
  std::string_view PackFromInput(std::string& scratch) const;
  // `text` (of the text read through Kinds()) packed two bytes a separator in `scratch`, NUL NUL
  // behind it when `ended`.
  std::string_view PackKindsText(std::string_view text, std::string& scratch, bool ended) const;
  // Write's values: the packed `buf` from `i` on, with the interchange's delimiters, released or
  // replaced where they must be.
  static void WriteValues(CFileStream& out, std::string_view buf, std::size_t i, const CEDIDelimiters& d, char sub,
                          char repeat);
  static constexpr std::size_t kWriteSlice = 64 * 1024;  // Write packs values this much at a time
  void MoveFromInput(CEDIParseObject* parent);
  // Leaves the values in the input: true when the bytes read ([text, text + size), the
  // terminator behind them) give `packed` (one byte a separator when `narrow`) back and the
  // pool's source takes them.
  bool KeepInInput(CFileStream& stream, std::int64_t start, std::string_view packed, bool narrow,
                   const std::uint64_t key, const int (&kinds)[5]);
  // The segment's own bytes without their end, in the form it keeps them (m_narrow).
  std::string_view Content() const;
  // The narrow values without their end (m_narrow: there are bytes): sized, or ended by a NUL.
  std::string_view NarrowText() const {
    const char* data = Data();
    const std::size_t known = KnownDataSize();
    return {data, known ? known : NarrowLength(data)};
  }
  static std::size_t NarrowLength(const char* data);  // up to the NUL of narrow values kept ended
  // The bytes that end `content` bytes of values: NUL NUL for two-byte ones; none for narrow ones
  // whose size the record keeps (1 to 255 bytes), a NUL for other narrow ones.
  static std::size_t EndBytesFor(std::size_t content, bool narrow) {
    return narrow ? (content - 1 < kMostSizedNarrow ? 0 : 1) : 2;
  }
  // Writes the end of `content` bytes of values at `data` (EndBytesFor), notes their size and
  // form; the bytes of the end.
  std::size_t EndValues(char* data, std::size_t content, bool narrow);
  std::size_t HeldBytes() const;     // bytes of the values: values, their end and a tag kept there
  void Install(std::string_view content);
  // Replaces the packed bytes (without the final NUL NUL) and the tag.
  void Store(std::string_view content, std::string_view tag);
  void Store(std::string_view content);  // keeps the tag
  // The same with the tag's number (0: the tag's text, kept with the values); `content` is one
  // byte a separator when `narrow`.
  void StoreNumbered(std::string_view content, int tagId, std::string_view tag, bool narrow = false);
  void StoreAs(std::string_view content, bool narrow);  // keeps the tag
  void FreeBytes();
  CEDISegPool* BytePool() const;
  // The packed values (null: none) and their size, their end included.
  char* Data() const {
    const std::int32_t distance = DataDistance();
    if (distance == 0) return nullptr;
    if (distance == kFarData) [[unlikely]]
      return FarData();
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(this) +
                                   static_cast<std::uintptr_t>(static_cast<std::intptr_t>(distance)));
  }
  void SetData(char* data) {
    std::int32_t distance = 0;
    if (data) {
      const auto bytes = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(data) -
                                                    reinterpret_cast<std::uintptr_t>(this));
      distance = bytes > kFarData && bytes < -kFarData && bytes != 0 ? static_cast<std::int32_t>(bytes) : kFarData;
    }
    if (distance == kFarData || DataDistance() == kFarData) [[unlikely]]
      return SetDataSlow(data, distance);
    StoreDataDistance(distance);
  }
  // Sign-extends the bit-field (C++20 shifts a negative number arithmetically).
  std::int32_t DataDistance() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_dataDistance) << (32 - kDataDistanceBits)) >>
           (32 - kDataDistanceBits);
  }
  void StoreDataDistance(std::int32_t distance) {
    m_dataDistance = static_cast<std::uint32_t>(distance) & ((1u << kDataDistanceBits) - 1);
  }
  char* FarData() const;
  void SetDataSlow(char* data, std::int32_t distance);
  std::size_t DataSize() const;
  void NoteDataSize(std::size_t size) {
    const unsigned known = size < 256 ? static_cast<unsigned>(size) : 0;
    m_next.SetSpare(known >> 4);
    m_prev.SetSpare(known & 15);
  }
  std::size_t KnownDataSize() const { return m_next.GetSpare() << 4 | m_prev.GetSpare(); }
  // The packed bytes up to `end` (an end of a range) and the separator or NUL NUL behind it;
  // for values kept in the input, their whole text.
  std::string_view Through(std::size_t end) const;
  const void* DataKey() const;  // where the far table keeps the values of a record far from them
  const char* TagAfterValues() const;
  void Recount();
  void SetElementCount(int count);
  // The count of a segment whose record cannot hold it (kCountOnDemand): its element index's.
  int CountElements() const;
  int WalkCount() const;  // counted by walking the values
  // A segment of more elements than its record counts keeps where each element begins and ends
  // in a small table of the process, made at the first read that needs it, so that reading
  // element after element takes no walk from the first each time. Every change of the values
  // (and the record's end) drops it.
  std::shared_ptr<const EDIElementIndex> ElementIndex() const;
  std::shared_ptr<const EDIElementIndex> MakeElementIndex() const;
  void DropElementIndex();
  // Where the text read through Kinds() starts (values narrow or kept in the input).
  const char* KindsStart() const;
  std::string_view GetIndexedValue(int element, int component, int subComponent, int repeat) const;
  // The number of a tag, given now when it has none; 0 for a tag that gets no number.
  static int TagNumber(std::string_view tag);
  static int NumberTag(std::string_view tag);  // TagNumber without the thread's memory of tags met
  // The packed content with repeat `repeat` of an element replaced (ReplaceElement, untrimmed).
  std::string WithElementReplaced(int element, std::string_view packed, int repeat) const;
  bool ElementRange(int element, std::size_t& begin, std::size_t& end) const;
  bool RepeatRange(int element, int repeat, std::size_t& begin, std::size_t& end) const;

  // A big file makes millions of records: 16 bytes each, and the common tags
  // take no bytes of their own. A tag of two or three letters and digits gets
  // a number for the life of the process (while numbers last) and the record
  // holds the number; other tags follow the values.
  static constexpr std::uint8_t kCountOnDemand = 127;  // m_elementCount: too many to hold, counted
  static char s_tagNames[256][9];                       // by number; [0] is the empty text
  // m_dataDistance: the values' distance from the record in bytes, signed, within 128 MB either
  // way; 0: no values; kFarData: kept in the far table (a record on the stack, heap bytes far
  // from a pool record). For values kept in the input (m_inInput): where their text starts, from
  // the start of the pool's source (unsigned, below 256 MB).
  static constexpr int kDataDistanceBits = 28;
  static constexpr std::uint32_t kMostInputOffset = (std::uint32_t{1} << kDataDistanceBits) - 1;
  static constexpr std::int32_t kFarData = -(std::int32_t{1} << (kDataDistanceBits - 1));

  // Neighbours are carved from the same block almost always: 12 bits each reach them. The four
  // bits beside each hold the size of the packed values with their end when it is below 256
  // (next: the upper four, prev: the lower; 0: measured when asked, by the end). Narrow values of
  // kMostSizedNarrow bytes or fewer keep no end: their size is always kept here.
  static constexpr std::size_t kMostSizedNarrow = 255;
  using NeighbourLink = EDINearLinkAndBits<CEDISeg, std::uint16_t, 12, 2>;
  NeighbourLink m_next;
  NeighbourLink m_prev;
  EDINearLink<CEDIParseObject> m_parent;
  // Packed values, their end, then (for a tag without a number) the
  // tag and a NUL. From the parent's pool for pool records, else owned here
  // (m_heapBytes).
  std::uint32_t m_dataDistance : kDataDistanceBits = 0;
  std::uint32_t m_inUse : 1 = 0;       // a pool record handed out
  std::uint32_t m_heapBytes : 1 = 0;   // the values are owned by the record
  std::uint32_t m_hasExtra : 1 = 0;    // messages, binary flags or the binding out of line
  std::uint32_t m_inInput : 1 = 0;     // the values are read from the pool's value source
  // The definition (CEDIDefinition::GetHandle; 0: none) and the row (-1: none) as the number of
  // their pair: s_bindings holds the pair of each number given, 0 the pair of none and no row.
  // Numbers are given for the life of the process while they last (a file binds a few hundred
  // pairs); kBindingOutOfLine: the pair is kept with the out-of-line parts.
  std::uint16_t m_binding = 0;
  std::uint8_t m_elementCount : 7 = 0;  // kCountOnDemand and up: counted when asked
  std::uint8_t m_narrow : 1 = 0;        // own values kept one byte a separator
  std::uint8_t m_tagId = 0;         // the tag's number; 0: none, or the tag follows the values

 public:
  static constexpr std::size_t kBindingNumbers = std::size_t{1} << 16;
  static constexpr std::uint16_t kBindingOutOfLine = static_cast<std::uint16_t>(kBindingNumbers - 1);
  // The binding numbers given so far, 0 (no definition, no row) included (for tests).
  static int BindingNumbersGiven();
  // Records holding out-of-line parts (messages, binary flags, a binding) now (for tests).
  static std::size_t ExtrasHeld();

 private:
  static std::atomic<std::uint64_t> s_bindings[kBindingNumbers];
};

// Every value of the first repeat of a segment's first elements, read in one pass over the text
// the segment reads its values from (CEDISeg::GetFirstRepeatValues): of each of the first
// kElements elements the components of its first repeat, as GetComponent reads them (a value
// ends at any separator; what follows a sub-component separator up to the next component belongs
// to no component), their count as GetComponentCount gives it, and the element whole when it
// holds no separator, as GetSimpleElement reads it. Values kept two bytes a separator are not
// read here (Read answers false): they are read value by value.
class EDIFirstRepeatValues {
 public:
  static constexpr int kElements = 12;
  static constexpr int kComponents = 7;

  // Reads the segment's values; false (nothing to read here) for values kept two bytes a
  // separator, or text the segment's own element count does not agree with.
  bool Read(const CEDISeg& segment);
  // The components of an element's first repeat; 1 for an element the segment lacks, as
  // GetComponentCount answers.
  int ComponentCount(int element) const { return element < Elements() ? m_components[element] : 1; }
  std::string_view Component(int element, int component) const {
    // Every component of the first repeat within the counts was read.
    if (element >= Elements() || component >= std::min(m_components[element], kComponents)) return {};
    return Text(m_values[element][component]);
  }
  // The element whole when it holds no separator (its text is its value); false when it holds one.
  bool Plain(int element, std::string_view& whole) const {
    if (element >= Elements() || !m_plain[element]) return false;
    whole = Text(m_whole[element]);
    return true;
  }

 private:
  // A piece of the text by its start and size (the text of a segment's values is far below 4 GB).
  struct Piece {
    std::uint32_t start;
    std::uint32_t size;
  };
  std::string_view Text(Piece piece) const { return m_text.substr(piece.start, piece.size); }
  int Elements() const { return std::min(m_elements, kElements); }
  std::string_view m_text;
  int m_elements = 0;
  // Each set as its element ends; read only for the elements read (and for as many components
  // as the element holds).
  std::size_t m_starts[kElements];
  int m_components[kElements];
  bool m_plain[kElements];
  Piece m_whole[kElements];
  Piece m_values[kElements][kComponents];
};

inline bool CEDISeg::GetFirstRepeatValues(EDIFirstRepeatValues& values) const { return values.Read(*this); }

// The length the length checks count: for the data types 'R' and 'N' a minus
// sign and the decimal mark (one each at most) do not count.
int GetValueLength(int dataType, std::string_view text, char decimalMark);

// The code-list collector of the element checks: a callback for the
// dictionary's code enumeration that appends each code line and a line feed to
// `buffer` and asks for more.
std::function<int(std::string_view line)> EDICodeListCollector(std::string& buffer);

class CEDISegPool {
 public:
  CEDISegPool() = default;
  ~CEDISegPool() { FreeAll(); }
  CEDISegPool(const CEDISegPool&) = delete;
  CEDISegPool& operator=(const CEDISegPool&) = delete;

  // A fresh record with the tag (or none) and the parent (or none). With a
  // parent given here the record's bytes come from the pool at once.
  CEDISeg* Allocate(const char* tag = nullptr, CEDIParseObject* parent = nullptr);
  // Allocate for a tag whose number (CEDISeg's numbered tags, not 0) the caller knows.
  CEDISeg* AllocateNumbered(int tagId, CEDIParseObject* parent) {
    CEDISeg* record = m_free;
    if (record) {
      m_free = record->GetNext();  // released records are reset already
      record->SetNext(nullptr);
    } else {
      // The newest block's next record, its link read once (the usual case: a record is left).
      record = m_fresh;
      const Block* block = m_first;
      if (!record || record == block->Records() + block->capacity) [[unlikely]] {
        NewBlock();
        record = m_fresh;
      }
      m_fresh++;
      new (record) CEDISeg();  // a block's records are made as they are handed out
    }
    record->m_inUse = 1;
    record->SetParent(parent);
    record->m_tagId = static_cast<std::uint8_t>(tagId);
    return record;
  }
  // The number a tag of at most three characters is kept by (0: none): what Allocate gives it.
  static int TagNumberOf(std::string_view tag) { return tag.size() <= 3 ? CEDISeg::TagNumber(tag) : 0; }
  // Destroys the record's contents and puts it back on the free list;
  // 0 (nothing done) for a record that is not an in-use record of this pool.
  int Release(CEDISeg* record);
  // Frees every block and every value byte. Records still in use die with them:
  // owners release their segments first.
  void FreeAll();

  // Hands back what the newest block and byte chunk have not used (a parsed
  // interchange rarely grows much); later requests take new ones.
  void Trim();

  // Bytes for packed values, freed with the pool.
  char* AllocateBytes(std::size_t size);
  // Where the next bytes AllocateBytes hands out begin, when at least `size` bytes are left
  // there; null otherwise. A reader may write values there and then take them by AllocateBytes.
  char* FreeRoom(std::size_t size) const { return size <= m_byteLeft ? m_bytePos : nullptr; }
  // AllocateBytes of `size` bytes the free room holds (FreeRoom said so).
  char* TakeRoom(std::size_t size) {
    char* p = m_bytePos;
    m_bytePos += size;
    m_byteLeft -= static_cast<std::uint32_t>(size);
    if (m_lastChunk.IsNone()) NoteFirstBytesUsed();  // the first bytes: how many the interchange needed at once
    return p;
  }
  // Gives bytes back: only the latest bytes handed out are taken back (and
  // handed out again); others stay until the pool is freed.
  void ReleaseBytes(char* bytes, std::size_t size);
  // Makes the first block now, holding `records` records (clamped to a small interchange's
  // few) and behind them room for `valueBytes` bytes of values (clamped; none when the pool
  // holds values already), the first values handed out: an interchange read after an alike
  // one needs as many records and bytes as it did, so its first block is made to that size,
  // one chunk, and no tail of it is left unused. Nothing when a block exists.
  void MakeFirstBlock(int records, std::size_t valueBytes = 0);
  // MakeFirstBlock with the records and the first values a neighbour holds (nothing for an
  // empty one; no values made ahead when the neighbour's grew beyond their first chunk).
  void MakeFirstBlockLike(const CEDISegPool& neighbour);
  // The bytes a parse read this pool's values from and the delimiters it read them with, for the
  // segments that keep their values there; null when none do. Made by the first such segment:
  // `start` is where its text begins in `held`; the source takes the segments whose text lies
  // within 256 MB behind it and was read with the same delimiters (`key`, `kinds` as the
  // segment reader lists them: terminator, element, component, sub-component, repeat; -1 none).
  const EDIValueSource* ValueSource() const { return m_rare ? m_rare->source : nullptr; }
  const EDIValueSource* SourceFor(const std::shared_ptr<const std::string>& held, const char* start,
                                  std::uint64_t key, const int (&kinds)[5]);
  // Records the blocks hold (after a Trim: the most the pool had handed out at once).
  int RecordCapacity() const;
  // The most bytes of values the pool's first chunk of them held at once (what an alike
  // neighbour needs made ahead); 0 when its values grew beyond one chunk.
  std::size_t FirstValueBytes() const;
  // Record capacity of each block, newest first.
  std::vector<int> BlockSizes() const;
  // True for a record of one of this pool's blocks that was handed out (a block's records are
  // made as they are handed out: the newest block's rest are not records yet).
  bool Owns(const CEDISeg* record) const;

 private:
  // A block's header sits in front of its records in one chunk. A first block made ahead may
  // hold the interchange's first values behind its records (MakeFirstBlock).
  struct Block {
    Block* next;
    std::uint32_t bytes;  // of the chunk
    std::uint16_t capacity;
    std::uint16_t holdsValues;  // values follow the records
    CEDISeg* Records() { return reinterpret_cast<CEDISeg*>(this + 1); }
    const CEDISeg* Records() const { return reinterpret_cast<const CEDISeg*>(this + 1); }
    std::size_t RecordEnd() const { return sizeof(Block) + capacity * sizeof(CEDISeg); }
  };
  // Byte chunks after the first and big byte requests, each behind a header that links it to the one made
  // before it: a small interchange's pool keeps no lists on the heap.
  struct Chunk;
  void NewBlock(int records, std::size_t valueBytes = 0);
  void NewBlock();  // the next block, twice the newest one's records (within the bounds)
  // Notes how many bytes of the first chunk are handed out now (the most an alike neighbour needs).
  void NoteFirstBytesUsed() {
    const std::size_t used = m_firstBytesSize - m_byteLeft;
    if (used > m_firstMost) m_firstMost = static_cast<std::uint16_t>(std::min<std::size_t>(used, UINT16_MAX));
  }
  void FreeChunks();
  CEDISeg* FreshEnd() const;  // the end of the newest block's records; null when none are fresh

  // A pool of this many blocks or more finds the block of a record through an index; a
  // smaller one (every small interchange) walks its blocks.
  static constexpr int kIndexedBlocks = 8;
  using BlockIndex = std::map<const void*, Block*>;  // by the address of their records
  // What few pools have, out of line so that every interchange's pool stays small: the block
  // index of a pool of many blocks, the value source of one read from held bytes and the big
  // value requests (one allocation each).
  struct Rare {
    BlockIndex blockIndex;             // empty below kIndexedBlocks blocks
    EDIValueSource* source = nullptr;  // owned
    Chunk* lastBig = nullptr;          // the newest big request; null: none
  };
  Rare& MakeRare();
  const BlockIndex* Index() const { return m_rare && !m_rare->blockIndex.empty() ? &m_rare->blockIndex : nullptr; }

  // 40 bytes a pool (a file of small interchanges holds one for each): the blocks, the records,
  // the byte chunks and the rare part come from the model's regions, as the pool's interchange
  // does, so the links to them are near ones. The bytes handed out next go byte by byte: a pointer.
  char* m_bytePos = nullptr;
  EDINearPointer<Rare> m_rare;        // owned, from the model's small objects; null while the pool has neither
  EDINearPointer<Chunk> m_lastChunk;  // the newest byte chunk after the first; null: none
  EDINearPointer<Block> m_first;     // newest block first
  EDINearPointer<CEDISeg> m_free;    // released records, linked through m_next
  EDINearPointer<CEDISeg> m_fresh;   // never used records of the newest block; null: none
  // The first byte chunk, without a header (a small interchange's only one: its few bytes
  // would not leave room for one within the chunk's rounding), or the values made ahead behind
  // the first block's records; and those after it.
  // The first chunk is below a big request (a few KB), every chunk at most 64 KB: their sizes
  // take 16 and 32 bits.
  EDINearPointer<char> m_firstBytes;
  std::uint16_t m_firstBytesSize = 0;
  std::uint16_t m_firstMost = 0;  // the most bytes of the first chunk handed out at once
  std::uint32_t m_byteLeft = 0;
  // Whether m_firstBytes lie in the first block, behind its records (MakeFirstBlock).
  bool FirstBytesInBlock() const;
  Chunk* LastBig() const { return m_rare ? m_rare->lastBig : nullptr; }
};
