#pragma once
// EDICodeSet: the codes of one code list, for the element checks' lookups of
// coded values. Built once from views into the dictionary's image (which must
// outlive the set); a lookup is one hash of the value's first eight bytes and
// its length, and a compare of the rest, in a flat open-addressed table.
// Codes match byte for byte: no case folding, no trimming.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class EDICodeSet {
 public:
  EDICodeSet() = default;
  // The set of `codes` (repeats count once).
  explicit EDICodeSet(const std::vector<std::string_view>& codes) {
    std::size_t capacity = 8;
    while (capacity < 2 * codes.size()) capacity *= 2;
    m_slots.assign(capacity, Slot{});
    m_mask = capacity - 1;
    for (std::string_view code : codes) Insert(code);
  }

  bool Contains(std::string_view code) const {
    if (m_size == 0) return false;
    const std::uint64_t head = Head(code);
    const std::uint32_t size = static_cast<std::uint32_t>(code.size());
    for (std::size_t i = Hash(head, size) & m_mask;; i = (i + 1) & m_mask) {
      const Slot& s = m_slots[i];
      if (s.size == kEmpty) return false;
      if (s.size == size && s.head == head && Tail(s, code)) return true;
    }
  }
  std::size_t Size() const { return m_size; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  struct Slot {
    std::uint64_t head = 0;       // the code's first eight bytes, zero-padded
    const char* data = nullptr;   // the code (its bytes after the eighth are compared)
    std::uint32_t size = kEmpty;  // kEmpty: a free slot
  };

  static std::uint64_t Head(std::string_view code) {
    std::uint64_t head = 0;
    const std::size_t n = code.size() < 8 ? code.size() : 8;
    for (std::size_t k = 0; k < n; ++k) head |= std::uint64_t{static_cast<unsigned char>(code[k])} << (8 * k);
    return head;
  }
  static std::size_t Hash(std::uint64_t head, std::uint32_t size) {
    std::uint64_t h = (head ^ (std::uint64_t{size} << 56)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29) ^ (h >> 47));
  }
  static bool Tail(const Slot& s, std::string_view code) {
    return code.size() <= 8 || std::memcmp(s.data + 8, code.data() + 8, code.size() - 8) == 0;
  }
  void Insert(std::string_view code) {
    if (code.size() >= kEmpty) return;
    const std::uint64_t head = Head(code);
    const std::uint32_t size = static_cast<std::uint32_t>(code.size());
    for (std::size_t i = Hash(head, size) & m_mask;; i = (i + 1) & m_mask) {
      Slot& s = m_slots[i];
      if (s.size == kEmpty) {
        s = Slot{head, code.data(), size};
        ++m_size;
        return;
      }
      if (s.size == size && s.head == head && Tail(s, code)) return;
    }
  }

  std::vector<Slot> m_slots;
  std::size_t m_mask = 0;
  std::size_t m_size = 0;
};
