#pragma once
// Large buffers the program fills at once (a file's bytes, the Errors pane's rows) ask for
// memory in 2 MB pages before they are first touched: one page fault per 2 MB instead of 512
// of 4 KB each, which virtual machines make dear (100 MB read in 0.04-0.3 s instead of
// 0.8-1.2 s on the development machine).
#include <cstddef>
#include <memory>

namespace tarn {

// Asks for huge pages over the whole 2 MB pages inside [data, data + size); nothing for a
// buffer smaller than that, or where the system has no such advice.
void AdviseHugePages(void* data, std::size_t size);

// std::allocator that gives a block of 4 MB or more that advice.
template <class T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    T* p = std::allocator<T>().allocate(n);
    if (n * sizeof(T) >= (std::size_t{4} << 20)) AdviseHugePages(p, n * sizeof(T));
    return p;
  }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const noexcept { return true; }
};

}  // namespace tarn
