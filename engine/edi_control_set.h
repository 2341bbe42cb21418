#pragma once
// EDIControlSet: the control numbers a group's validation has met, for the
// duplicate control number check. One flat open-addressed table of eight-byte
// slots: a control number of up to fourteen digits (X12 and EDIFACT numbers are
// digits, nine at most) or of up to seven other bytes is held in its slot, a
// longer one in a list beside the table, its slot holding its place there. A
// group of many transactions costs no allocation per transaction and eight
// bytes a slot. The table starts with two slots: a file of many small
// interchanges has a group of one transaction in each, and every group keeps
// its table.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EDIControlSet {
 public:
  void Clear() {
    m_slots.clear();
    m_long.clear();
    m_size = 0;
  }
  std::size_t Size() const { return m_size; }
  // Slots of the table (a power of two, at least twice the size); 0 before the first insert.
  std::size_t SlotCount() const { return m_slots.size(); }
  // The bytes the set holds beyond itself: its slots and the longer numbers' texts.
  std::size_t HeldBytes() const {
    std::size_t bytes = m_slots.capacity() * sizeof(Code) + m_long.capacity() * sizeof(std::string);
    for (const std::string& text : m_long) bytes += text.capacity() > 15 ? text.capacity() + 1 : 0;
    return bytes;
  }

  bool Contains(std::string_view control) const {
    if (m_slots.empty()) return false;
    const Code code = Encode(control);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = HashOf(code, control) & mask;; i = (i + 1) & mask) {
      const Code s = m_slots[i];
      if (s == kEmpty) return false;
      if (Matches(s, code, control)) return true;
    }
  }

  // Adds the control number (once).
  void Insert(std::string_view control) {
    if (2 * (m_size + 1) > m_slots.size()) Grow();
    Code code = Encode(control);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = HashOf(code, control) & mask;; i = (i + 1) & mask) {
      Code& s = m_slots[i];
      if (s == kEmpty) {
        if (code == kLong) {
          code = kLong | m_long.size();
          m_long.emplace_back(control);
        }
        s = code;
        ++m_size;
        return;
      }
      if (Matches(s, code, control)) return;
    }
  }

 private:
  using Code = std::uint64_t;
  // The top byte of a slot tells its kind: 0 an empty slot; kDigits | length, the digits in
  // four bits each below it; kBytes | length, the bytes below it; kLong, the place of the text
  // in m_long below it. Every number has one form only, so equal forms are equal numbers.
  static constexpr Code kEmpty = 0;
  static constexpr int kKindShift = 56;
  static constexpr Code kDigits = Code{0xC0} << kKindShift;
  static constexpr Code kBytes = Code{0x80} << kKindShift;
  static constexpr Code kLong = Code{0x40} << kKindShift;
  static constexpr Code kKindMask = Code{0xC0} << kKindShift;
  static constexpr std::size_t kMostDigits = 14;
  static constexpr std::size_t kMostBytes = 7;

  // The number's form in a slot; kLong alone for a number kept in m_long (its place unknown here).
  static Code Encode(std::string_view text) {
    const std::size_t n = text.size();
    if (n <= kMostDigits) {
      Code digits = 0;
      std::size_t k = 0;
      for (; k < n; ++k) {
        const unsigned d = static_cast<unsigned char>(text[k]) - unsigned{'0'};
        if (d > 9) break;
        digits = digits << 4 | d;
      }
      if (k == n) return kDigits | Code{n} << kKindShift | digits;
    }
    if (n <= kMostBytes) {
      Code bytes = 0;
      for (std::size_t k = 0; k < n; ++k) bytes = bytes << 8 | static_cast<unsigned char>(text[k]);
      return kBytes | Code{n} << kKindShift | bytes;
    }
    return kLong;
  }

  bool Matches(Code slot, Code code, std::string_view control) const {
    if (code != kLong) return slot == code;
    return (slot & kKindMask) == kLong && (slot & ~kKindMask) < m_long.size() &&
           m_long[static_cast<std::size_t>(slot & ~kKindMask)] == control;
  }

  static std::size_t Mix(Code code) {
    code *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(code ^ code >> 29);
  }
  // The hash of a number by its form, or by its text when it is kept in m_long.
  static std::size_t HashOf(Code code, std::string_view control) {
    return code == kLong ? std::hash<std::string_view>{}(control) : Mix(code);
  }
  std::size_t HashOfSlot(Code slot) const {
    if ((slot & kKindMask) != kLong) return Mix(slot);
    return std::hash<std::string_view>{}(m_long[static_cast<std::size_t>(slot & ~kKindMask)]);
  }

  void Grow() {
    const std::size_t capacity = m_slots.empty() ? 2 : 2 * m_slots.size();
    std::vector<Code> old = std::exchange(m_slots, std::vector<Code>(capacity, kEmpty));
    const std::size_t mask = m_slots.size() - 1;
    for (const Code from : old) {
      if (from == kEmpty) continue;
      std::size_t i = HashOfSlot(from) & mask;
      while (m_slots[i] != kEmpty) i = (i + 1) & mask;
      m_slots[i] = from;
    }
  }

  std::vector<Code> m_slots;  // a power of two in size, at most half used
  std::vector<std::string> m_long;  // the numbers too long for a slot, in the order met
  std::size_t m_size = 0;
};
