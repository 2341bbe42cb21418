/*
 * Trims a buffer inward to whole 2 MB pages and passes that range to madvise.
 */
#include "common/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace tarn {

void AdviseHugePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds up: 3 MB becomes 4 MB; the end rounds down.
  const std::uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = (begin + size) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace tarn
