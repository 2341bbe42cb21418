// CEDISeg's binding numbers: the pairs of a definition and a row that records are bound to,
// numbered for the life of the process, and the binding of a record to one. (Kept out of
// edi_seg.cpp, whose segment reader the compiler lays out best alone.)
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "engine/edi_seg.h"

std::atomic<std::uint64_t> CEDISeg::s_bindings[CEDISeg::kBindingNumbers] = {};

namespace {

// The numbers given so far, by pair (the pairs by number are CEDISeg::s_bindings, read without a
// lock: a number's pair is stored before the number is handed out).
struct BindingNumbers {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, std::uint16_t> numbers;
  std::size_t next = 1;  // 0 is the pair of no definition and no row
};

BindingNumbers& Bindings() {
  static BindingNumbers* bindings = new BindingNumbers;  // never destroyed: records may die at exit
  return *bindings;
}

// A number once given stays: each thread remembers the pairs it met last (a binding walk meets
// the same few hundred again and again).
struct SeenBindings {
  static constexpr std::size_t kSlots = 1024;
  std::uint64_t pairs[kSlots];
  std::uint16_t numbers[kSlots];
};
thread_local SeenBindings t_seenBindings = {};

std::size_t SeenSlot(std::uint64_t pair) {
  static_assert(SeenBindings::kSlots == 1024, "the slot is the hash's upper 10 bits");
  return static_cast<std::size_t>((pair * 0x9E3779B97F4A7C15ull) >> 54);
}

}  // namespace

std::uint16_t CEDISeg::BindingNumber(std::uint64_t pair) {
  BindingNumbers& b = Bindings();
  std::uint16_t number = kBindingOutOfLine;
  {
    std::lock_guard<std::mutex> lock(b.mutex);
    if (auto it = b.numbers.find(pair); it != b.numbers.end()) {
      number = it->second;
    } else if (b.next < kBindingOutOfLine) {
      number = static_cast<std::uint16_t>(b.next++);
      s_bindings[number].store(pair, std::memory_order_release);
      b.numbers.emplace(pair, number);
    }
  }
  if (number != kBindingOutOfLine) {
    const std::size_t slot = SeenSlot(pair);
    t_seenBindings.pairs[slot] = pair;
    t_seenBindings.numbers[slot] = number;
  }
  return number;
}

int CEDISeg::BindingNumbersGiven() {
  BindingNumbers& b = Bindings();
  std::lock_guard<std::mutex> lock(b.mutex);
  return static_cast<int>(b.next);
}

void CEDISeg::Bind(std::uint64_t pair) {
  std::uint16_t number = 0;
  if (pair != 0) {
    const std::size_t slot = SeenSlot(pair);
    number = t_seenBindings.pairs[slot] == pair ? t_seenBindings.numbers[slot] : BindingNumber(pair);
  }
  if ((number == kBindingOutOfLine) | (m_binding == kBindingOutOfLine)) [[unlikely]]
    return BindOutOfLine(pair, number);
  m_binding = number;
}
