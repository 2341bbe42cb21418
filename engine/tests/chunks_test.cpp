#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/edi_chunks.h"

namespace {

bool Aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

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
