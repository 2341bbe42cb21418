#pragma once
// EDIControlSet: the control numbers a group's validation has met, for the
// duplicate control number check. One flat open-addressed table of strings
// (control numbers are short: held in the strings themselves), so a group of
// many transactions costs no allocation per transaction. The table starts with
// two slots: a file of many small interchanges has a group of one transaction
// in each, and every group keeps its table.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EDIControlSet {
 public:
  void Clear() {
    m_slots.clear();
    m_size = 0;
  }
  std::size_t Size() const { return m_size; }
  // Slots of the table (a power of two, at least twice the size); 0 before the first insert.
  std::size_t SlotCount() const { return m_slots.size(); }

  bool Contains(std::string_view control) const {
    if (m_slots.empty()) return false;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = Hash(control) & mask;; i = (i + 1) & mask) {
      const Slot& s = m_slots[i];
      if (!s.used) return false;
      if (s.text == control) return true;
    }
  }

  // Adds the control number (once).
  void Insert(std::string_view control) {
    if (2 * (m_size + 1) > m_slots.size()) Grow();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = Hash(control) & mask;; i = (i + 1) & mask) {
      Slot& s = m_slots[i];
      if (s.used && s.text == control) return;
      if (s.used) continue;
      s.text.assign(control);
      s.used = true;
      ++m_size;
      return;
    }
  }

 private:
  struct Slot {
    std::string text;
    bool used = false;
  };

  static std::size_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

  void Grow() {
    const std::size_t capacity = m_slots.empty() ? 2 : 2 * m_slots.size();
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
    const std::size_t mask = m_slots.size() - 1;
    for (Slot& from : old) {
      if (!from.used) continue;
      std::size_t i = Hash(from.text) & mask;
      while (m_slots[i].used) i = (i + 1) & mask;
      m_slots[i] = std::move(from);
    }
  }

  std::vector<Slot> m_slots;  // a power of two in size, at most half used
  std::size_t m_size = 0;
};
