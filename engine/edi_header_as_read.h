#pragma once
// A header segment as it was read (UNB, STX, GS, UNG) with the values the reader stored from it.
// The reader keeps some values in a form of its own (ids in upper case, defaults for empty
// parts) and the writers build a header in theirs, so a header built from its properties alone
// changes bytes nobody edited: the case of an id, an eight-digit date, trailing empty elements,
// components no key holds. The writer starts from the segment as read instead and puts in only
// what the caller's form asks for (in practice: the fields whose property changed since, in
// the writer's form). Kept out of line, one per interchange or group read from a file; copies
// and objects the program builds have none and are written from their properties.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/edi_headers.h"
#include "engine/edi_seg.h"

class CEDIParseObject;
class CFileStream;
struct CEDIDelimiters;

class CEDIHeaderAsRead {
 public:
  // From the model's small objects, as the interchange and group that hold it: their links to it
  // are near ones.
  static void* operator new(std::size_t size);
  static void operator delete(void* header, std::size_t size);
  CEDIHeaderAsRead(const CEDIHeaderAsRead&) = delete;
  CEDIHeaderAsRead& operator=(const CEDIHeaderAsRead&) = delete;
  // `fields` says where the segment holds each key (a static table); the owner's values of
  // those keys are taken now, as the reader left them.
  CEDIHeaderAsRead(const CEDISeg& segment, std::span<const EDIHeaderField> fields, const CEDIParseObject& owner);
  // The same with the values the reader stored given, one for each field of the table in its order.
  CEDIHeaderAsRead(const CEDISeg& segment, std::span<const EDIHeaderField> fields, std::span<const std::string> values);

  // Whether the segment kept is the header `tag` (an object whose standard was changed since
  // writes another header, from its properties).
  bool Is(std::string_view tag) const { return tag == m_segment.GetTag(); }

  // How a header written through the other's header as read compares with one written through
  // this one, told from the two alone where that is cheap, for an owner that holds every value
  // but that of `key` as the reader stored it in both:
  // - kApart: read with another field table or tag, or the reader stored another value from them
  //   for a key other than `key`;
  // - kAlike: the values of `key` read differ, `owner` holds this one's as it stands, and the
  //   segments differ in the simple element of `key` alone, where this one holds that value as one
  //   plain value (no separator, no byte `d` reads as one: component, sub-component, repeat, and
  //   X12 values kept one byte a separator). The other's segment with that element set whole to
  //   this one's value then writes exactly this one's bytes;
  // - kUntold: the values alike but for `key`, the rest to be told by writing both.
  enum class Alike { kApart, kAlike, kUntold };
  Alike AlikeButFor(const CEDIHeaderAsRead& other, std::string_view key, const CEDIParseObject& owner,
                    const CEDIDelimiters& d) const;
  // The same for a header `segment` not yet kept, whose `values` the reader stored (one for each
  // field of `fields`, in its order), against the other's header as read.
  static Alike AlikeButFor(const CEDISeg& segment, std::span<const EDIHeaderField> fields,
                           std::span<const std::string> values, const CEDIHeaderAsRead& other,
                           std::string_view key, const CEDIParseObject& owner, const CEDIDelimiters& d);

  // What goes into one field: a text, or nothing to leave the field as read. `changed` tells
  // whether the owner's value differs from the one read.
  using FieldForm =
      std::function<std::optional<std::string>(const EDIHeaderField& field, const std::string& value, bool changed)>;
  // The field as the writers put a changed value: in upper case where the field is stored so.
  static std::optional<std::string> ChangedOnly(const EDIHeaderField& field, const std::string& value, bool changed);

  // Writes the segment as read, with every field the form gives a text set to it (terminator
  // and line end from `d`).
  void Write(CFileStream& stream, const CEDIDelimiters& d, const CEDIParseObject& owner, const FieldForm& form) const;

 private:
  friend class EDIHeaderAsReadRef;
  CEDISeg m_segment;
  mutable std::atomic<std::int32_t> m_refs{0};  // EDIHeaderAsReadRef holders (a group's header)
  std::span<const EDIHeaderField> m_fields;
  // The values the reader stored, by field, each behind its length (four bytes): one
  // allocation rather than a text object per field, as a file may hold many headers.
  std::string m_values;
  std::string_view Value(std::size_t field) const;
  // The value that starts at `at` in m_values; `at` moves on to the next one.
  std::string_view ValueAt(std::size_t& at) const;
  void KeepValue(std::string_view value);
  // Both forms of AlikeButFor: `valueOf(i)` gives the value read for field i, asked in order.
  template <class ValueOf>
  static Alike Compare(const CEDISeg& segment, std::span<const EDIHeaderField> fields, ValueOf valueOf,
                       const CEDIHeaderAsRead& other, std::string_view key, const CEDIParseObject& owner,
                       const CEDIDelimiters& d);
};
