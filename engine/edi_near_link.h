#pragma once
// EDINearLink<T>: a pointer kept in four bytes, as the distance from the link's
// own place to its target in steps of four bytes. Millions of segment records
// each hold a few links; the model's records and objects are carved from
// regions mapped close together, so almost every link fits. A target too far
// away (or at an odd address) is kept in a table of the process by the link's
// address, found again through a marker value; setting the link again or
// destroying it takes the entry out. A link cannot be copied: its value means
// something only at its own place.
//
// An EDINearLink to a far target keeps a number for the target instead: many
// links to one target (the interchanges of a file kept outside the model's
// memory all link to it as their parent) share one entry, counted, and the
// link costs nothing beside its four bytes. The numbers take a narrow band of
// the link's values at the far end of its range; a target met when every number
// is out goes to the table by the link's address as before.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace EDINearLinks {
// The table of far targets (thread-safe).
void SetFar(const void* link, void* target);
void* GetFar(const void* link);
void DropFar(const void* link);
// Far targets by number, shared by every link to the same target (EDINearLink): the number of
// `target` (1..kFarNumbers), counting one more link to it; 0 when every number is out (the
// caller then keeps the link by its address). Release counts one link less, and gives the
// number back with the last. Target reads the target of a number held, without a lock.
inline constexpr std::uint32_t kFarNumbers = std::uint32_t{1} << 20;
std::uint32_t TakeNumber(void* target);
void ReleaseNumber(std::uint32_t number);
void* Target(std::uint32_t number);
// Links held in the table now, by their address or by a number (for tests).
std::size_t FarCount();
// Numbers held now: the far targets that links share (for tests).
std::size_t FarTargetCount();
}  // namespace EDINearLinks

template <class T>
class EDINearLink {
 public:
  EDINearLink() = default;
  ~EDINearLink() {
    if (IsFar()) Release(m_offset);
  }
  EDINearLink(const EDINearLink&) = delete;
  EDINearLink& operator=(const EDINearLink&) = delete;

  // Read and set inline on the hot paths (a record handed out decodes a few links); the far
  // cases are calls.
  [[gnu::always_inline]] T* Get() const {
    if (m_offset == 0) return nullptr;
    if (IsFar()) [[unlikely]]
      return static_cast<T*>(GetFar());
    return reinterpret_cast<T*>(Here() +
                                static_cast<std::uintptr_t>(static_cast<std::intptr_t>(m_offset) * kStep));
  }
  [[gnu::always_inline]] void Set(T* target) {
    const std::int32_t offset = Encode(target);
    if (offset == kFar || IsFar()) [[unlikely]] {
      SetSlow(target, offset);
      return;
    }
    m_offset = offset;
  }
  // Set for a target within reach over a link that is not far (no call, no table): true; false
  // (nothing done) else, when the caller sets it the usual way.
  [[gnu::always_inline]] bool SetNear(T* target) {
    const std::int32_t offset = Encode(target);
    if (offset == kFar || IsFar()) return false;
    m_offset = offset;
    return true;
  }
  // True when the target is kept in the far table (for tests).
  bool IsFar() const { return IsFarValue(m_offset); }
  // No target, read from the link alone.
  bool IsNone() const { return m_offset == 0; }
  // Moves a near link on by `steps` of four bytes: true when it stays near; false (nothing done)
  // for a far link or one that would leave the near range (the caller sets it the usual way).
  bool StepNear(std::int32_t steps) {
    const std::int64_t moved = std::int64_t{m_offset} + steps;
    if (IsFar() || moved == 0 || moved > kMostSteps || moved < -kMostSteps) return false;
    m_offset = static_cast<std::int32_t>(moved);
    return true;
  }

  // The most steps a near link spans either way: the range of its four bytes less the band of
  // far numbers at its end.
  static constexpr std::intptr_t kMostSteps =
      std::numeric_limits<std::int32_t>::max() - static_cast<std::intptr_t>(EDINearLinks::kFarNumbers);

 private:
  // kFar: kept in the table by the link's address; kFar + n (1 <= n <= kFarNumbers): far number n.
  static constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::min();
  static constexpr int kStepBits = 2;
  static constexpr std::intptr_t kStep = std::intptr_t{1} << kStepBits;

  static bool IsFarValue(std::int32_t offset) {
    return static_cast<std::uint32_t>(offset) - static_cast<std::uint32_t>(kFar) <= EDINearLinks::kFarNumbers;
  }
  std::uintptr_t Here() const { return reinterpret_cast<std::uintptr_t>(this); }
  std::int32_t Encode(const T* target) const {
    if (!target) return 0;
    const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(target) - Here();
    if (distance & (kStep - 1)) return kFar;
    // Exact: the distance is a whole number of steps (C++20 shifts a negative number arithmetically).
    const std::intptr_t steps = static_cast<std::intptr_t>(distance) >> kStepBits;
    // Within -most..most (the far values excluded) in one comparison; 0 would read as none.
    if (static_cast<std::uintptr_t>(steps + kMostSteps) > static_cast<std::uintptr_t>(2 * kMostSteps) || steps == 0)
      return kFar;
    return static_cast<std::int32_t>(steps);
  }
  [[gnu::noinline]] void* GetFar() const {
    if (m_offset == kFar) return EDINearLinks::GetFar(this);
    return EDINearLinks::Target(static_cast<std::uint32_t>(m_offset) - static_cast<std::uint32_t>(kFar));
  }
  [[gnu::noinline]] void SetSlow(T* target, std::int32_t offset) {
    const std::int32_t was = m_offset;
    if (offset == kFar) {
      // The new target's number is taken before the old one is let go: set again to the same
      // far target, the link keeps its number.
      void* far = const_cast<void*>(static_cast<const void*>(target));
      const std::uint32_t number = EDINearLinks::TakeNumber(far);
      if (number) offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(kFar) + number);
      else EDINearLinks::SetFar(this, far);  // every number out: by its address (an entry there is replaced)
      m_offset = offset;
      if (IsFarValue(was) && !(was == kFar && offset == kFar)) Release(was);
      return;
    }
    m_offset = offset;
    if (IsFarValue(was)) Release(was);
  }
  void Release(std::int32_t value) {
    if (value == kFar) EDINearLinks::DropFar(this);
    else EDINearLinks::ReleaseNumber(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(kFar));
  }

  std::int32_t m_offset = 0;  // 0: none; kFar and the band above it: far
};

// EDINearPointer<T>: an EDINearLink that reads and is assigned as the pointer it holds, for a
// member that code uses as a plain pointer (a segment pool's blocks and records). Stepping it
// forward sets the link again. It cannot be copied, as the link cannot.
template <class T>
class EDINearPointer {
 public:
  EDINearPointer() = default;
  EDINearPointer(const EDINearPointer&) = delete;
  EDINearPointer& operator=(const EDINearPointer&) = delete;
  EDINearPointer& operator=(T* target) {
    m_link.Set(target);
    return *this;
  }
  operator T*() const { return m_link.Get(); }
  T* operator->() const { return m_link.Get(); }
  bool IsNone() const { return m_link.IsNone(); }
  // The pointer held, the link moved on by one T (a near one by its distance alone).
  T* operator++(int) {
    T* held = m_link.Get();
    if (sizeof(T) % 4 != 0 || !m_link.StepNear(static_cast<std::int32_t>(sizeof(T) / 4))) m_link.Set(held + 1);
    return held;
  }

 private:
  EDINearLink<T> m_link;
};

// EDINearLinkAndBits<T, Word, LinkBits, StepBits>: a link of LinkBits bits in steps of 2^StepBits
// bytes, beside the word's remaining bits, which its owner keeps for itself. The distance counts
// from the link's place rounded down to a step; a target further away or off the step grid goes
// to the far table as with EDINearLink. Segment records keep their neighbours in 12 bits (8 KB
// either way: the records of one block lie side by side) and four bits of the size of their
// values beside each.
template <class T, class Word, int LinkBits, int StepBits>
class EDINearLinkAndBits {
  static_assert(std::numeric_limits<Word>::is_integer && !std::numeric_limits<Word>::is_signed);
  static_assert(LinkBits > 1 && LinkBits < static_cast<int>(sizeof(Word) * 8) && sizeof(Word) <= 4);

 public:
  static constexpr int kSpareBits = static_cast<int>(sizeof(Word) * 8) - LinkBits;

  EDINearLinkAndBits() = default;
  ~EDINearLinkAndBits() {
    if (IsFar()) EDINearLinks::DropFar(this);
  }
  EDINearLinkAndBits(const EDINearLinkAndBits&) = delete;
  EDINearLinkAndBits& operator=(const EDINearLinkAndBits&) = delete;

  T* Get() const {
    const std::int32_t steps = Steps();
    if (steps == 0) return nullptr;
    if (steps == kFar) [[unlikely]]
      return static_cast<T*>(EDINearLinks::GetFar(this));
    return reinterpret_cast<T*>(Here() + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(steps) * kStep));
  }
  void Set(T* target) {
    const std::int32_t steps = Encode(target);
    if (steps == kFar || IsFar()) [[unlikely]] {
      SetSlow(target, steps);
      return;
    }
    StoreSteps(steps);
  }
  bool IsFar() const { return Steps() == kFar; }
  // Set(nullptr) for a link that is not far: true; false (nothing done) for a far one.
  bool SetNone() {
    if (IsFar()) return false;
    StoreSteps(0);
    return true;
  }
  // Two neighbours linked to each other at once: `forward` (a link of `from`) to `to`, `back` (a
  // link of `to`) to `from`. True when both fit and neither was far; false (nothing set) else.
  static bool LinkPair(EDINearLinkAndBits& forward, T* to, EDINearLinkAndBits& back, T* from) {
    const std::intptr_t ahead = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(to) - forward.Here());
    const std::intptr_t behind = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(from) - back.Here());
    if ((ahead | behind) & (kStep - 1)) return false;
    const std::intptr_t a = ahead >> StepBits, b = behind >> StepBits;
    // Within -max..max and not 0 (none), both; and neither link far now.
    if (static_cast<std::uintptr_t>(a + kMax) > static_cast<std::uintptr_t>(2 * kMax) ||
        static_cast<std::uintptr_t>(b + kMax) > static_cast<std::uintptr_t>(2 * kMax) || a == 0 || b == 0 ||
        forward.IsFar() || back.IsFar())
      return false;
    forward.StoreSteps(static_cast<std::int32_t>(a));
    back.StoreSteps(static_cast<std::int32_t>(b));
    return true;
  }
  // Records side by side, `steps` apart, whose links sit at the same place in each: `forward` (of
  // the first) to the second, `back` (of the second) to the first, `none` (any other) to none.
  // True when none of the three was far; false (nothing set) else.
  static bool LinkAdjacent(EDINearLinkAndBits& forward, EDINearLinkAndBits& back, EDINearLinkAndBits& none,
                           std::int32_t steps) {
    if (forward.IsFar() || back.IsFar() || none.IsFar()) return false;
    forward.StoreSteps(steps);
    back.StoreSteps(-steps);
    none.StoreSteps(0);
    return true;
  }
  // No target (Get() is null), read from the word alone.
  bool IsNull() const { return Steps() == 0; }
  unsigned GetSpare() const { return m_word & kSpareMask; }
  void SetSpare(unsigned bits) { m_word = static_cast<Word>((m_word & ~kSpareMask) | (bits & kSpareMask)); }

 private:
  static constexpr Word kSpareMask = static_cast<Word>((std::uint32_t{1} << kSpareBits) - 1);
  static constexpr std::intptr_t kStep = std::intptr_t{1} << StepBits;
  static constexpr std::int32_t kMax = (std::int32_t{1} << (LinkBits - 1)) - 1;
  static constexpr std::int32_t kFar = -(std::int32_t{1} << (LinkBits - 1));

  std::uintptr_t Here() const { return reinterpret_cast<std::uintptr_t>(this) & ~std::uintptr_t{kStep - 1}; }
  // The upper bits, sign and all (C++20 shifts a negative number arithmetically).
  std::int32_t Steps() const {
    using Signed = std::make_signed_t<Word>;
    return static_cast<std::int32_t>(static_cast<Signed>(m_word)) >> kSpareBits;
  }
  void StoreSteps(std::int32_t steps) {
    m_word = static_cast<Word>((static_cast<std::uint32_t>(steps) << kSpareBits) | (m_word & kSpareMask));
  }
  std::int32_t Encode(const T* target) const {
    if (!target) return 0;
    const std::uintptr_t distance = reinterpret_cast<std::uintptr_t>(target) - Here();
    if (distance & (kStep - 1)) return kFar;
    const std::intptr_t steps = static_cast<std::intptr_t>(distance) >> StepBits;
    if (static_cast<std::uintptr_t>(steps + kMax) > static_cast<std::uintptr_t>(2 * kMax) || steps == 0) return kFar;
    return static_cast<std::int32_t>(steps);
  }
  void SetSlow(T* target, std::int32_t steps) {
    const bool wasFar = IsFar();
    StoreSteps(steps);
    if (steps == kFar)
      EDINearLinks::SetFar(this, const_cast<void*>(static_cast<const void*>(target)));
    else if (wasFar)
      EDINearLinks::DropFar(this);
  }

  Word m_word = 0;  // the distance above, the owner's bits below; distance 0: none
};
