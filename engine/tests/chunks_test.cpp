#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/edi_chunks.h"

namespace {

bool Aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 32 == 0; }

TEST(Chunks, RegionsComeBackWithTheirLastChunk) {
  const std::size_t before = EDIChunks::RegionCount();
  // More than a region's worth: a second region is mapped.
  std::vector<void*> chunks;
  const std::size_t size = 300 * 1024;
  for (int i = 0; i < 10; ++i) {
    void* c = EDIChunks::Allocate(size);
    ASSERT_TRUE(Aligned(c));
    std::memset(c, i, size);  // every byte of it is usable
    chunks.push_back(c);
  }
  EXPECT_GE(EDIChunks::RegionCount(), before + 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<unsigned char*>(chunks[i])[size - 1], i);
  for (void* c : chunks) EDIChunks::Free(c, size);
  EXPECT_LE(EDIChunks::RegionCount(), before + 1);  // at most the one being carved stays

  // A chunk bigger than a region has a mapping of its own.
  const std::size_t big = EDIChunks::kRegionSize * 2 + 5;
  char* huge = static_cast<char*>(EDIChunks::Allocate(big));
  ASSERT_TRUE(Aligned(huge));
  huge[0] = 1;
  huge[big - 1] = 2;
  EDIChunks::Free(huge, big);
}

// Small chunks (a small interchange's record block and values) are rounded to 32 bytes only:
// chunks carved one after the other lie that far apart.
TEST(Chunks, SmallChunksAreRoundedTo32Bytes) {
  struct Case {
    std::size_t size;
    std::ptrdiff_t step;
  };
  for (const Case c : {Case{160, 160}, Case{161, 192}, Case{1, 32}, Case{64, 64}}) {
    SCOPED_TRACE(c.size);
    char* a = static_cast<char*>(EDIChunks::Allocate(c.size));
    char* b = static_cast<char*>(EDIChunks::Allocate(c.size));
    ASSERT_TRUE(Aligned(a));
    ASSERT_TRUE(Aligned(b));
    std::memset(a, 1, c.size);
    std::memset(b, 2, c.size);
    EXPECT_EQ(b - a, c.step);  // one region, carved in order (nothing kept aside in this process)
    EXPECT_EQ(a[c.size - 1], 1);
    EDIChunks::Free(a, c.size);
    EDIChunks::Free(b, c.size);
  }
}

TEST(Chunks, TrimmedTailsAreHandedOutAgain) {
  // Two chunks so that the first is not the latest one carved.
  const std::size_t size = 96 * 1024;
  char* first = static_cast<char*>(EDIChunks::Allocate(size));
  char* second = static_cast<char*>(EDIChunks::Allocate(size));
  std::memset(first, 1, size);
  EDIChunks::Trim(first, size, 1000);  // keeps 1,024 bytes (rounded up)
  // The tail comes back to later requests (smaller kept pieces go first).
  const std::size_t piece = 32 * 1024;
  std::vector<char*> taken;
  bool reused = false;
  for (int i = 0; i < 400 && !reused; ++i) {
    taken.push_back(static_cast<char*>(EDIChunks::Allocate(piece)));
    reused = taken.back() == first + 1024;
  }
  EXPECT_TRUE(reused);
  std::memset(taken.back(), 2, piece);
  EXPECT_EQ(first[1023], 1);

  // The latest chunk and a chunk with a mapping of its own: the kept part stays usable.
  EDIChunks::Trim(second, size, 64);
  second[63] = 4;
  const std::size_t big = EDIChunks::kRegionSize * 2;
  char* huge = static_cast<char*>(EDIChunks::Allocate(big));
  EDIChunks::Trim(huge, big, 64);
  huge[big - 1] = 3;  // stays whole
  EDIChunks::Free(huge, big);

  for (char* p : taken) EDIChunks::Free(p, piece);
  EDIChunks::Free(first, 1000);
  EDIChunks::Free(second, 64);
}

TEST(Chunks, SmallObjectsAreDistinctAndReused) {
  for (std::size_t size : {1u, 16u, 24u, 100u, 1024u}) {
    SCOPED_TRACE(size);
    std::vector<char*> objects;
    for (int i = 0; i < 100; ++i) {
      char* p = static_cast<char*>(EDIChunks::AllocateSmall(size));
      std::memset(p, i, size);
      objects.push_back(p);
    }
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(objects[i][0], static_cast<char>(i));
      EXPECT_EQ(objects[i][size - 1], static_cast<char>(i));
    }
    for (char* p : objects) EDIChunks::FreeSmall(p, size);
  }
  EDISmallAllocator<int> alloc;
  int* many = alloc.allocate(1000);  // beyond the small limit: the ordinary heap
  many[999] = 7;
  EXPECT_EQ(many[999], 7);
  alloc.deallocate(many, 1000);
}

}  // namespace
