#pragma once
// Memory chunks for the segment pools. A model of a big file is built from
// millions of small records; taking their memory page by page costs one page
// fault per 4 KB, which dominates the parse. Chunks are therefore carved from
// 2 MB regions of small pages made present many pages in one call: a region
// made ahead whole, a region mapped on demand a step at a time as it is
// carved (a small file's model holds the pages it uses). A region goes back
// to the system when its last chunk is freed. Chunks of more than a region
// get a mapping of their own.
//
// Thread-safe. Chunk memory is not zero-filled when a region is reused.
//
// Making a region present is mostly the kernel zeroing it. While a parse
// runs (RegionsAhead), a helper thread makes the next region present while the
// parse fills the current one, so that the zeroing runs beside the parse.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace EDIChunks {

// Bytes of one region; chunks up to this size share regions.
inline constexpr std::size_t kRegionSize = std::size_t{2} << 20;

// A chunk of at least `size` bytes, aligned to 32 bytes (a segment record never straddles a
// cache line; a small interchange's record block and values are not rounded up further). Throws
// std::bad_alloc when no memory can be had.
void* Allocate(std::size_t size);
// Gives back a chunk with the size it was asked for (or was trimmed to).
void Free(void* chunk, std::size_t size);
// Keeps the first `keep` bytes of a chunk of `size` bytes and hands the rest
// out again to later requests (a chunk with its own mapping stays whole).
void Trim(void* chunk, std::size_t size, std::size_t keep);
// Regions mapped now and carved from (for tests); a region made present ahead
// counts once it is taken.
std::size_t RegionCount();
// Regions made present ahead and not taken yet (0 or 1; for tests).
std::size_t RegionsReady();

// What the chunks hold now, for the benchmarks' account of a peak: bytes of the shared regions
// mapped (the ones ahead and not taken yet included), bytes of chunks with a mapping of their
// own, of the shared regions' chunks the bytes the small objects were carved from, and the bytes
// of the small objects in use now (each as its class rounds it; counted in sanitizer builds too).
struct Usage {
  std::size_t regionBytes = 0;
  std::size_t ownMappingBytes = 0;
  std::size_t smallObjectBytes = 0;
  std::size_t smallObjectsInUse = 0;
};
Usage CurrentUsage();

// While one lives, each region this thread takes has the next one made present
// ahead by a helper thread, as long as `inputLeft` (asked on this thread when a
// region is taken) says that enough input is left to need it: at most one
// region is ahead, and none near the end of the input, so the memory a parse
// takes at its peak stays as it was. The helper starts when a region is first
// wanted (a small input starts none). The helper is stopped (after the region
// it is making, if any) when the last one ends; a region it made and nobody
// took is kept for the next request.
class RegionsAhead {
 public:
  explicit RegionsAhead(std::function<std::int64_t()> inputLeft);
  ~RegionsAhead();
  RegionsAhead(const RegionsAhead&) = delete;
  RegionsAhead& operator=(const RegionsAhead&) = delete;

  // Input bytes left from which the next region is made ahead: each region
  // takes at least this much model at the usual ratio of model to input.
  static constexpr std::int64_t kInputForAhead = std::int64_t{4} << 20;

 private:
  friend struct AheadAccess;
  std::function<std::int64_t()> m_inputLeft;
  RegionsAhead* m_outer;  // the scope of this thread before this one
};

// Small objects of the model (parse objects, property nodes, the nodes of containers that use
// EDISmallAllocator), carved from chunks by size class; a freed one is reused for the next of its
// class (the chunks stay with the process). An object is rounded up to 16 bytes and aligned to
// 16; one asked for with an alignment of at most 8 is rounded up to 8 bytes only (an object of
// 40 bytes takes 40, not 48: a file of many faulty segments has one such entry for each). Give an
// object back with the size and alignment it was asked for. Thread-safe. Sanitizer builds use the
// ordinary heap so that leaks and stale pointers are still found.
inline constexpr std::size_t kSmallMax = 1024;
inline constexpr std::size_t kSmallAlign = 16;
void* AllocateSmall(std::size_t size, std::size_t align = kSmallAlign);
void FreeSmall(void* object, std::size_t size, std::size_t align = kSmallAlign);

}  // namespace EDIChunks

// An allocator for standard containers whose nodes come from AllocateSmall, each rounded up only
// as far as its type's alignment asks.
template <class T>
struct EDISmallAllocator {
  using value_type = T;
  EDISmallAllocator() = default;
  template <class U>
  EDISmallAllocator(const EDISmallAllocator<U>&) {}
  static_assert(alignof(T) <= EDIChunks::kSmallAlign, "small objects are aligned to 16 at most");
  T* allocate(std::size_t n) {
    const std::size_t size = n * sizeof(T);
    return static_cast<T*>(size <= EDIChunks::kSmallMax ? EDIChunks::AllocateSmall(size, alignof(T))
                                                        : ::operator new(size));
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t size = n * sizeof(T);
    if (size <= EDIChunks::kSmallMax) EDIChunks::FreeSmall(p, size, alignof(T));
    else ::operator delete(p);
  }
  template <class U>
  bool operator==(const EDISmallAllocator<U>&) const {
    return true;
  }
};
