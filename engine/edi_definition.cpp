// The base of the definitions the model is bound to: references, virtual reads, handles.
#include "engine/edi_definition.h"

#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Slots by handle, in pages made as they are needed; a page is never freed or
// moved, so readers take no lock. A handle is a slot number and the slot's
// generation: a slot is used again once its definition is gone, with the next
// generation, so a segment that outlived its definition reads null, not the
// slot's next definition (until the generation comes round, 1024 uses later).
// A slot holds the definition's address above the generation.
class DefinitionHandles {
 public:
  std::uint32_t Give(const CEDIDefinition* definition, std::atomic<std::uint32_t>& handle) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (const std::uint32_t given = handle.load(std::memory_order_relaxed)) return given;
    std::uint32_t slot = 0;
    if (!m_free.empty()) {
      slot = m_free.back();
      m_free.pop_back();
    } else if (m_next < kSlots) {
      slot = m_next++;
    } else {
      return 0;  // 4 million definitions alive at once
    }
    std::atomic<std::uint64_t>& cell = Cell(slot, true);
    const std::uint64_t generation = (cell.load(std::memory_order_relaxed) + 1) & kGenerationMask;
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(definition));
    cell.store(address << kGenerationBits | generation, std::memory_order_release);
    const auto h = static_cast<std::uint32_t>(slot << kGenerationBits | generation);
    handle.store(h, std::memory_order_release);
    return h;
  }
  void Forget(std::uint32_t h) {
    std::lock_guard<std::mutex> guard(m_lock);
    const std::uint32_t slot = h >> kGenerationBits;
    std::atomic<std::uint64_t>& cell = Cell(slot, false);
    cell.store(h & kGenerationMask, std::memory_order_release);  // no address, the generation kept
    m_free.push_back(slot);
  }

 private:
  static constexpr unsigned kGenerationBits = CEDIDefinition::kHandleGenerationBits;
  static constexpr std::uint64_t kGenerationMask = CEDIDefinition::kHandleGenerationMask;
  static constexpr std::uint32_t kSlots = 1u << (32 - kGenerationBits);
  static constexpr std::uint32_t kPageSize = CEDIDefinition::kHandlePageSize;

  static std::atomic<std::uint64_t>& Cell(std::uint32_t slot, bool make) {
    auto& pages = CEDIDefinition::s_handlePages;
    std::atomic<std::uint64_t>* page = pages[slot / kPageSize].load(std::memory_order_relaxed);
    if (!page && make) {
      page = new std::atomic<std::uint64_t>[kPageSize]();
      pages[slot / kPageSize].store(page, std::memory_order_release);
    }
    return page[slot % kPageSize];
  }

  std::mutex m_lock;
  std::uint32_t m_next = 1;  // slot 0 is never used: handle 0 means none
  std::vector<std::uint32_t> m_free;
};

// Of static storage, zero until used, and never destroyed before a definition
// of static duration.
DefinitionHandles& Handles() {
  static DefinitionHandles* handles = new DefinitionHandles;
  return *handles;
}

}  // namespace

// Zero before any code runs; pages are never freed.
constinit std::atomic<std::atomic<std::uint64_t>*> CEDIDefinition::s_handlePages[] = {};

CEDIDefinition::~CEDIDefinition() {
  if (const std::uint32_t h = m_handle.load(std::memory_order_acquire)) Handles().Forget(h);
}

const std::string& CEDIDefinition::GetRowPath(int /*n*/) const {
  throw std::invalid_argument("the definition has no rows");
}

std::uint32_t CEDIDefinition::GetHandle() const {
  const std::uint32_t h = m_handle.load(std::memory_order_acquire);
  return h ? h : Handles().Give(this, m_handle);
}
