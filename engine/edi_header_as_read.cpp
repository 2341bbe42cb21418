/*
 * Keeps a header segment as it was read, beside the property values its owner held for it, so that
 * a later write puts in only what has changed. The values lie packed in one string in the order of
 * the field table, and storing, comparing and writing all rely on that order. A comparison tells
 * whether two such headers differ in nothing but the field of one key, working from the stored
 * values first and from the segments' bytes after that. The counted references at the end let
 * several holders use one header, which is why writing patches a copy and leaves the kept segment
 * alone.
 */
#include "engine/edi_header_as_read.h"

#include <cstdint>
#include <cstring>

#include "engine/edi_delimiters.h"
#include "engine/edi_grp.h"
#include "engine/edi_chunks.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_standard.h"

namespace {

// Changes the letters a to z alone, whatever the locale; other bytes pass through, so "ab-1" gives
// "AB-1".
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

// Takes the values from the owner's properties, so these must be set before the header is made.
CEDIHeaderAsRead::CEDIHeaderAsRead(const CEDISeg& segment, std::span<const EDIHeaderField> fields,
                                   const CEDIParseObject& owner)
    : m_fields(fields) {
  m_segment.CopyFrom(segment);
  for (const EDIHeaderField& f : fields) KeepValue(owner.GetProperty(f.key));
  m_values.shrink_to_fit();
}

// Here `values` runs parallel to `fields` and must hold at least as many entries.
CEDIHeaderAsRead::CEDIHeaderAsRead(const CEDISeg& segment, std::span<const EDIHeaderField> fields,
                                   std::span<const std::string> values)
    : m_fields(fields) {
  m_segment.CopyFrom(segment);
  std::size_t bytes = 0;
  // Each value costs its length plus a four-byte size: "00" and "ABC" take 6 + 7 = 13 bytes.
  for (std::size_t i = 0; i < fields.size(); ++i) bytes += sizeof(std::uint32_t) + values[i].size();
  m_values.reserve(bytes);  // the size the values take: no room left over to let go
  for (std::size_t i = 0; i < fields.size(); ++i) KeepValue(values[i]);
  m_values.shrink_to_fit();
}

// The size goes in front in the machine's own byte order, so a value may be empty or hold any byte
// without a terminator.
void CEDIHeaderAsRead::KeepValue(std::string_view value) {
  const auto size = static_cast<std::uint32_t>(value.size());
  m_values.append(reinterpret_cast<const char*>(&size), sizeof size);
  m_values += value;
}

// `at` must stand on a size; it is left on the next one. With "X" stored first, reading at 0 moves
// it to 5. The view points into m_values and lasts no longer than that string.
std::string_view CEDIHeaderAsRead::ValueAt(std::size_t& at) const {
  std::uint32_t size = 0;
  // Copied out because a size can begin at any offset, not just an aligned one.
  std::memcpy(&size, m_values.data() + at, sizeof size);
  const std::string_view value = std::string_view(m_values).substr(at + sizeof size, size);
  at += sizeof size + size;
  return value;
}

// Values differ in length, so those before `field` are stepped over from the start. `field` must
// be below the number of fields, as nothing here checks for the end.
std::string_view CEDIHeaderAsRead::Value(std::size_t field) const {
  std::size_t at = 0;
  for (std::size_t i = 0; i < field; ++i) ValueAt(at);
  return ValueAt(at);
}

namespace {

// Where element `element` of values kept one byte a separator begins and ends; false when the
// values hold fewer elements.
bool NarrowElementSpan(std::string_view text, int element, std::size_t& begin, std::size_t& end) {
  // Elements count from 0. With * for the separator, element 1 of "A*7*X" begins at 2 and ends at
  // 3; the last element ends with the text.
  std::size_t at = 0;
  for (int i = 0; i < element; ++i) {
    at = text.find(EDIPacked::kElement, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  begin = at;
  end = text.find(EDIPacked::kElement, at);
  if (end == std::string_view::npos) end = text.size();
  return true;
}

// Whether `theirs` holds the same values as `mine` but in the simple element of `field`, where
// `mine` holds `value` as one plain value (X12 values kept one byte a separator alone).
bool SameSegmentButPlain(const CEDISeg& mySegment, const CEDISeg& theirSegment, const EDIHeaderField& field,
                         std::string_view value, const CEDIDelimiters& d) {
  if (d.standard != EDIStandard::X12 || field.component != 0) return false;
  std::string_view mine, theirs;
  const EDIByteKinds* myKinds = nullptr;
  const EDIByteKinds* theirKinds = nullptr;
  // Both must use the narrow kinds, otherwise equal bytes would not prove equal structure.
  if (!mySegment.GetInputValues(mine, myKinds) || !theirSegment.GetInputValues(theirs, theirKinds) ||
      myKinds != &CEDISeg::NarrowKinds() || theirKinds != myKinds)
    return false;
  const int element = field.element - 1;
  std::size_t myBegin = 0, myEnd = 0, theirBegin = 0, theirEnd = 0;
  if (!NarrowElementSpan(mine, element, myBegin, myEnd) || !NarrowElementSpan(theirs, element, theirBegin, theirEnd))
    return false;
  // The element must hold exactly the value the property was read as; an empty one proves nothing
  // here.
  if (value.empty() || mine.substr(myBegin, myEnd - myBegin) != value) return false;
  for (const char c : value) {
    // A separator level byte, an end byte, or a delimiter SetElementWhole would split at.
    if (static_cast<unsigned char>(c) <= static_cast<unsigned char>(EDIPacked::kRepeat) || c == d.component ||
        c == d.subComponent || c == d.repetition)
      return false;
  }
  // The tail starts at the separator after the element, so a differing number of elements shows
  // too. "A*7*X" and "A*12*X" agree in "A*" and "*X".
  return mine.substr(0, myBegin) == theirs.substr(0, theirBegin) && mine.substr(myEnd) == theirs.substr(theirEnd);
}

}  // namespace

// kApart means a difference outside `key` was found, kAlike that the bytes prove there is none,
// kUntold that this comparison cannot settle it. `valueOf` is called once a field in rising order,
// which a caller may rely on.
template <class ValueOf>
CEDIHeaderAsRead::Alike CEDIHeaderAsRead::Compare(const CEDISeg& segment,
                                                  std::span<const EDIHeaderField> fields, ValueOf valueOf,
                                                  const CEDIHeaderAsRead& other, std::string_view key,
                                                  const CEDIParseObject& owner, const CEDIDelimiters& d) {
  // Field tables are matched by address and length, so an equal table stored elsewhere counts as
  // different.
  if (fields.data() != other.m_fields.data() || fields.size() != other.m_fields.size() ||
      std::string_view(segment.GetTag()) != other.m_segment.GetTag())
    return Alike::kApart;
  // Both sets of values walked once, field by field; the first field of `key` noted on the way.
  std::size_t theirs = 0, field = fields.size();
  std::string_view myValue, theirValue;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Reading the other's value also moves `theirs` on, so it is done for the key's field as well.
    const std::string_view a = valueOf(i), b = other.ValueAt(theirs);
    if (key != fields[i].key) {
      if (a != b) return Alike::kApart;
    } else if (field == fields.size()) {
      field = i;
      myValue = a;
      theirValue = b;
    }
  }
  // The owner must still hold the value that was read; once the property has changed, the
  // segment's bytes no longer tell what would be written.
  if (field == fields.size() || myValue == theirValue || owner.GetPropertyText(key).View() != myValue)
    return Alike::kUntold;
  return SameSegmentButPlain(segment, other.m_segment, fields[field], myValue, d) ? Alike::kAlike
                                                                                  : Alike::kUntold;
}

CEDIHeaderAsRead::Alike CEDIHeaderAsRead::AlikeButFor(const CEDIHeaderAsRead& other, std::string_view key,
                                                      const CEDIParseObject& owner,
                                                      const CEDIDelimiters& d) const {
  // The lambda ignores its index and steps through the packed values, which works because Compare
  // asks for them in order.
  std::size_t mine = 0;
  return Compare(
      m_segment, m_fields, [&](std::size_t) { return ValueAt(mine); }, other, key, owner, d);
}

CEDIHeaderAsRead::Alike CEDIHeaderAsRead::AlikeButFor(const CEDISeg& segment,
                                                      std::span<const EDIHeaderField> fields,
                                                      std::span<const std::string> values,
                                                      const CEDIHeaderAsRead& other, std::string_view key,
                                                      const CEDIParseObject& owner, const CEDIDelimiters& d) {
  // Checked first, since Compare indexes `values` by field.
  if (values.size() != fields.size()) return Alike::kApart;
  return Compare(
      segment, fields, [&](std::size_t i) { return std::string_view(values[i]); }, other, key, owner, d);
}

// No text means the element stays as read, so a lower-case original is raised only once its value
// changes.
std::optional<std::string> CEDIHeaderAsRead::ChangedOnly(const EDIHeaderField& field, const std::string& value,
                                                         bool changed) {
  if (!changed) return std::nullopt;
  return field.upperCase ? Upper(value) : value;
}

// `form` decides for each field what to put in, or nothing to keep what was read.
void CEDIHeaderAsRead::Write(CFileStream& stream, const CEDIDelimiters& d, const CEDIParseObject& owner,
                             const FieldForm& form) const {
  CEDISeg patched;
  bool copied = false;
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    const EDIHeaderField& f = m_fields[i];
    // A control number kept packed is read without making a text for the object to keep.
    const EDIPropertyText read = owner.GetPropertyText(f.key);
    // Declared outside the expression so that `value` can refer to it for the rest of the pass.
    std::string digits;
    const std::string& value = read.Held() ? *read.Held() : (digits = read.String());
    // "Changed" is measured against the value noted at reading, not against the element's raw
    // text.
    const std::optional<std::string> text = form(f, value, value != Value(i));
    if (!text) continue;
    const bool whole = f.component == 0;
    // Text equal to what stands there needs no patch, which can spare the copy altogether.
    // Elements and components count from 1 in the table and from 0 in the segment; component 0
    // means the whole element.
    if (*text == (whole ? m_segment.GetElementWhole(f.element - 1, d)
                        : std::string(m_segment.GetComponent(f.element - 1, f.component - 1))))
      continue;
    // Copied at the first real change only; copying again would lose the patches already made.
    if (!copied) patched.CopyFrom(m_segment);
    copied = true;
    if (whole)
      patched.SetElementWhole(f.element - 1, *text, d);
    else
      patched.SetValue(f.element - 1, f.component - 1, 0, *text);
  }
  (copied ? patched : m_segment).Write(stream, d);
}

// --- Shared references ------------------------------------------------------------

void* CEDIHeaderAsRead::operator new(std::size_t size) {
  return size <= EDIChunks::kSmallMax ? EDIChunks::AllocateSmall(size, alignof(CEDIHeaderAsRead))
                                      : ::operator new(size);
}

void CEDIHeaderAsRead::operator delete(void* header, std::size_t size) {
  // The size picks the same allocator as operator new did, so both tests must stay alike.
  if (size <= EDIChunks::kSmallMax) EDIChunks::FreeSmall(header, size, alignof(CEDIHeaderAsRead));
  else ::operator delete(header);
}

void EDIHeaderAsReadRef::Hold(const CEDIHeaderAsRead* header) {
  // Relaxed order is enough for counting up, as the caller already has hold of the header.
  if (header) header->m_refs.fetch_add(1, std::memory_order_relaxed);
}

void EDIHeaderAsReadRef::Drop(const CEDIHeaderAsRead* header) {
  // fetch_sub gives the count before the step: of two holders the first sees 2 and leaves, the
  // second sees 1 and deletes. The acquire-release order makes the other holders' earlier work
  // visible before the deletion.
  if (header && header->m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete header;
}

EDIHeaderAsReadRef::EDIHeaderAsReadRef(const CEDIHeaderAsRead* header) {
  Hold(header);
  m_header = header;
}

EDIHeaderAsReadRef::EDIHeaderAsReadRef(const EDIHeaderAsReadRef& other) {
  Hold(other.Get());
  m_header = other.Get();
}

// Assigning a sole reference to itself takes the count from 1 to 2 and back to 1, so the header
// survives.
EDIHeaderAsReadRef& EDIHeaderAsReadRef::operator=(const EDIHeaderAsReadRef& other) {
  const CEDIHeaderAsRead* held = Get();
  Hold(other.Get());  // first: the two may hold the same header
  m_header = other.Get();
  Drop(held);
  return *this;
}

EDIHeaderAsReadRef::~EDIHeaderAsReadRef() {
  const CEDIHeaderAsRead* held = Get();
  m_header = nullptr;  // the link lets go of its far number before the header goes
  Drop(held);
}
