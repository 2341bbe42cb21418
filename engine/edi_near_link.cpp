#include "engine/edi_near_link.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace EDINearLinks {
namespace {

// The targets of the numbers lie in blocks made as the numbers reach them and kept for the
// process, so a number's target is read without the lock.
constexpr std::uint32_t kNumberBlockBits = 12;
constexpr std::uint32_t kNumberBlock = std::uint32_t{1} << kNumberBlockBits;
constexpr std::uint32_t kNumberBlocks = kFarNumbers / kNumberBlock;

struct FarTable {
  std::mutex lock;
  std::unordered_map<const void*, void*> targets;  // by the link's address
  // By target: its number and the links that share it.
  std::unordered_map<const void*, std::pair<std::uint32_t, std::uint32_t>> numbers;
  std::vector<std::uint32_t> freeNumbers;  // given back, handed out again first
  std::uint32_t nextNumber = 1;            // never handed out yet from here on
  std::size_t numberedLinks = 0;
  std::atomic<std::atomic<void*>*> blocks[kNumberBlocks] = {};
};

std::atomic<void*>& Slot(FarTable& t, std::uint32_t number) {
  const std::uint32_t index = number - 1;
  return t.blocks[index >> kNumberBlockBits].load(std::memory_order_acquire)[index & (kNumberBlock - 1)];
}

// Never destroyed: links in objects of static duration may be dropped after
// the table's own destructor would have run.
FarTable& Table() {
  static FarTable* table = new FarTable;
  return *table;
}

}  // namespace

void SetFar(const void* link, void* target) {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.targets.insert_or_assign(link, target);
}

void* GetFar(const void* link) {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.targets.find(link);
  return it == t.targets.end() ? nullptr : it->second;
}

void DropFar(const void* link) {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.targets.erase(link);
}

std::uint32_t TakeNumber(void* target) {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (auto it = t.numbers.find(target); it != t.numbers.end()) {
    ++it->second.second;
    ++t.numberedLinks;
    return it->second.first;
  }
  std::uint32_t number = 0;
  if (!t.freeNumbers.empty()) {
    number = t.freeNumbers.back();
    t.freeNumbers.pop_back();
  } else if (t.nextNumber <= kFarNumbers) {
    number = t.nextNumber++;
    std::atomic<std::atomic<void*>*>& block = t.blocks[(number - 1) >> kNumberBlockBits];
    if (!block.load(std::memory_order_relaxed))
      block.store(new std::atomic<void*>[kNumberBlock](), std::memory_order_release);
  } else {
    return 0;
  }
  Slot(t, number).store(target, std::memory_order_release);
  t.numbers.emplace(target, std::make_pair(number, std::uint32_t{1}));
  ++t.numberedLinks;
  return number;
}

void ReleaseNumber(std::uint32_t number) {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::atomic<void*>& slot = Slot(t, number);
  const auto it = t.numbers.find(slot.load(std::memory_order_relaxed));
  if (it == t.numbers.end() || it->second.first != number) return;
  --t.numberedLinks;
  if (--it->second.second > 0) return;
  t.numbers.erase(it);
  slot.store(nullptr, std::memory_order_relaxed);
  t.freeNumbers.push_back(number);
}

void* Target(std::uint32_t number) { return Slot(Table(), number).load(std::memory_order_acquire); }

std::size_t FarCount() {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.targets.size() + t.numberedLinks;
}

std::size_t FarTargetCount() {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.numbers.size();
}

}  // namespace EDINearLinks
