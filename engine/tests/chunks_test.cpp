#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/edi_chunks.h"
#include "engine/tests/test_util.h"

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

// The usage the benchmarks log follows what is mapped: a chunk with a mapping of its own counts
// its mapping's size until it is freed, and the regions count whole.
TEST(Chunks, UsageCountsMappingsUntilTheyAreFreed) {
  const EDIChunks::Usage before = EDIChunks::CurrentUsage();
  EXPECT_EQ(before.regionBytes % EDIChunks::kRegionSize, 0u);
  const std::size_t big = EDIChunks::kRegionSize * 3 - 100;
  void* own = EDIChunks::Allocate(big);
  const EDIChunks::Usage with = EDIChunks::CurrentUsage();
  EXPECT_EQ(with.ownMappingBytes, before.ownMappingBytes + EDIChunks::kRegionSize * 3);
  EXPECT_EQ(with.regionBytes, before.regionBytes);
  EDIChunks::Free(own, big);
  EXPECT_EQ(EDIChunks::CurrentUsage().ownMappingBytes, before.ownMappingBytes);

  // Chunks go first into room earlier work left in the regions; keep asking until the allocator
  // maps a region more, and the tally must count it whole.
  const auto regions = [] { return EDIChunks::RegionCount() + EDIChunks::RegionsReady(); };
  const std::size_t regionsBefore = regions();
  std::vector<void*> chunks;
  const std::size_t size = 300 * 1024;
  while (regions() == regionsBefore && chunks.size() < 1000) chunks.push_back(EDIChunks::Allocate(size));
  ASSERT_GT(regions(), regionsBefore);
  EXPECT_GE(EDIChunks::CurrentUsage().regionBytes, before.regionBytes + EDIChunks::kRegionSize);
  EXPECT_EQ(EDIChunks::CurrentUsage().regionBytes,
            (EDIChunks::RegionCount() + EDIChunks::RegionsReady()) * EDIChunks::kRegionSize);
  for (void* c : chunks) EDIChunks::Free(c, size);
}

// The pages that hold bytes [from, to): how many there are, and how many are in memory now.
struct Pages {
  std::size_t spanned = 0;
  std::size_t inMemory = 0;
};
Pages PagesOf(const char* from, const char* to) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(from) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(to) + page - 1) / page * page;
  std::vector<unsigned char> in((end - first) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, in.data()) != 0) return {in.size(), 0};
  return {in.size(), static_cast<std::size_t>(std::count_if(in.begin(), in.end(), [](unsigned char b) { return b & 1; }))};
}

// Exit code of the check below: 0 when every expectation holds.
int RegionMappedOnDemandIsMadePresentAsCarved() {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t atMost = EDIChunks::kRegionSize / 8 / page;  // a step of pages made present
  char* small = static_cast<char*>(EDIChunks::Allocate(1000));
  const char* region =
      reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(small) & ~(EDIChunks::kRegionSize - 1));
  const char* regionEnd = region + EDIChunks::kRegionSize;
  // Nothing was written to the chunk, yet its pages are present; the region's far end is not.
  const Pages chunk = PagesOf(region, small + 1000);
  if (chunk.inMemory != chunk.spanned) return 1;
  if (PagesOf(region, regionEnd).inMemory > atMost) return 2;
  // Carving on makes the pages carved present, and only about them.
  const std::size_t size = 600 * 1024;
  char* a = static_cast<char*>(EDIChunks::Allocate(size));
  char* b = static_cast<char*>(EDIChunks::Allocate(size));
  if (a < region || b + size > regionEnd) return 3;  // the same region
  const Pages carved = PagesOf(a, b + size);
  if (carved.inMemory != carved.spanned) return 4;
  if (PagesOf(b + size, regionEnd).inMemory > atMost) return 5;
  std::memset(b, 7, size);  // the bytes are usable
  return b[size - 1] == 7 ? 0 : 6;
}

// A region the parse maps when none was made ahead is made present a step at a time as it is
// carved: a small file's model holds the pages it uses, not a whole region. Run in a process of
// its own so that the region is a fresh one.
TEST(Chunks, RegionMappedOnDemandIsMadePresentAsItIsCarved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(RegionMappedOnDemandIsMadePresentAsCarved()), ::testing::ExitedWithCode(0), "");
}

// Small chunks (a small interchange's record block and values) are rounded to 32 bytes only:
// chunks carved one after the other lie that far apart. Exit code 0 when they do; the first
// case that does not is written to standard error.
int SmallChunksLieTheirRoundedSizeApart() {
  struct Case {
    std::size_t size;
    std::ptrdiff_t step;
  };
  for (const Case c : {Case{160, 160}, Case{161, 192}, Case{1, 32}, Case{64, 64}}) {
    char* a = static_cast<char*>(EDIChunks::Allocate(c.size));
    char* b = static_cast<char*>(EDIChunks::Allocate(c.size));
    if (!Aligned(a) || !Aligned(b)) return 1;
    std::memset(a, 1, c.size);
    std::memset(b, 2, c.size);
    if (b - a != c.step || a[c.size - 1] != 1) {
      std::fprintf(stderr, "size %zu: the second chunk lies %td bytes after the first, not %td\n", c.size, b - a, c.step);
      return 2;
    }
    EDIChunks::Free(a, c.size);
    EDIChunks::Free(b, c.size);
  }
  return 0;
}

// Run in a process of its own: in one that has carved before (a region near its end, chunks kept
// aside), the second chunk may come from anywhere.
TEST(Chunks, SmallChunksAreRoundedTo32Bytes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(SmallChunksLieTheirRoundedSizeApart()), ::testing::ExitedWithCode(0), "");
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

// Whether a chunk was handed out at `want`; says where it was otherwise.
bool TakenAt(const char* what, const char* got, const char* want) {
  if (got == want) return true;
  std::fprintf(stderr, "%s: the chunk at %p, not %p\n", what, static_cast<const void*>(got),
               static_cast<const void*>(want));
  return false;
}

// A model deleted while its regions stay (another model's chunks among its own) leaves its
// chunks to the next requests: two neighbours freed make one piece that a chunk of both their
// sizes takes, with no region more mapped; freeing the chunk at the end of the carving takes
// the carving back over it and the free piece before it. Exit code 0 when all of that holds.
int FreedChunksAreTakenAgain() {
  const std::size_t size = 48 * 1024;
  char* keep = static_cast<char*>(EDIChunks::Allocate(size));  // keeps their region in use
  char* first = static_cast<char*>(EDIChunks::Allocate(size));
  char* second = static_cast<char*>(EDIChunks::Allocate(size));
  char* last = static_cast<char*>(EDIChunks::Allocate(size));
  if (second != first + size || last != second + size) return 1;
  std::memset(keep, 7, size);
  const std::size_t regions = EDIChunks::RegionCount();
  EDIChunks::Free(second, size);
  EDIChunks::Free(first, size);
  char* both = static_cast<char*>(EDIChunks::Allocate(2 * size));
  if (!TakenAt("the freed neighbours were not taken again", both, first)) return 2;
  if (EDIChunks::RegionCount() != regions) return 3;
  std::memset(both, 1, 2 * size);
  if (keep[size - 1] != 7) return 4;
  EDIChunks::Free(both, 2 * size);
  EDIChunks::Free(last, size);
  char* next = static_cast<char*>(EDIChunks::Allocate(3 * size));
  if (!TakenAt("the carving did not go back", next, first)) return 5;
  EDIChunks::Free(next, 3 * size);
  EDIChunks::Free(keep, size);
  return 0;
}

// In a process of its own, whose regions hold no pieces of earlier work.
TEST(Chunks, FreedChunksOfARegionInUseAreHandedOutAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FreedChunksAreTakenAgain()), ::testing::ExitedWithCode(0), "");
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

// Objects asked for with an alignment of 8 take their size rounded up to 8 (a class between two
// 16-byte steps of its own), the others whole 16-byte steps, aligned to 16; each is counted in
// use until it is given back, and alike objects do not overlap.
TEST(Chunks, SmallObjectsOfAnAlignmentOfEightTakeTheirOwnSize) {
  struct Case {
    std::size_t size, align, bytes;
  };
  for (const Case& c : {Case{8, 8, 8}, Case{40, 8, 40}, Case{37, 8, 40}, Case{48, 8, 48}, Case{1000, 8, 1000},
                        Case{40, 16, 48}, Case{37, 16, 48}, Case{1000, 16, 1008}, Case{0, 8, 8}, Case{0, 16, 16}}) {
    SCOPED_TRACE(testing::Message() << c.size << " aligned to " << c.align);
    const std::size_t before = EDIChunks::CurrentUsage().smallObjectsInUse;
    std::vector<char*> objects;
    for (int i = 0; i < 300; ++i) {
      char* p = static_cast<char*>(EDIChunks::AllocateSmall(c.size, c.align));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.align, 0u);
      std::memset(p, i, c.size);
      objects.push_back(p);
    }
    EXPECT_EQ(EDIChunks::CurrentUsage().smallObjectsInUse - before, 300 * c.bytes);
    for (int i = 0; i < 300 && c.size > 0; ++i) {
      EXPECT_EQ(objects[i][0], static_cast<char>(i));
      EXPECT_EQ(objects[i][c.size - 1], static_cast<char>(i));
    }
    for (char* p : objects) EDIChunks::FreeSmall(p, c.size, c.align);
    EXPECT_EQ(EDIChunks::CurrentUsage().smallObjectsInUse, before);
  }
  // A container's nodes of pointers and a pointer are rounded up to 8 only.
  struct Node {
    void* next;
    void* key;
    char value[24];
  };
  EDISmallAllocator<Node> nodes;
  const std::size_t before = EDIChunks::CurrentUsage().smallObjectsInUse;
  Node* node = nodes.allocate(1);
  EXPECT_EQ(EDIChunks::CurrentUsage().smallObjectsInUse - before, sizeof(Node));
  nodes.deallocate(node, 1);
  EXPECT_EQ(EDIChunks::CurrentUsage().smallObjectsInUse, before);
}

// --- Regions made present ahead --------------------------------------------

// A chunk that fills a fresh region: the rest of the current one is too small for it.
constexpr std::size_t kWholeRegion = EDIChunks::kRegionSize - 64;

char* TakeRegion(std::vector<char*>& taken, char fill) {
  char* chunk = static_cast<char*>(EDIChunks::Allocate(kWholeRegion));
  std::memset(chunk, fill, kWholeRegion);
  taken.push_back(chunk);
  return chunk;
}

void FreeAll(std::vector<char*>& taken) {
  for (char* chunk : taken) EDIChunks::Free(chunk, kWholeRegion);
  taken.clear();
}

// Waits (generously bounded) until the helper has a region ready.
bool WaitForReady() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (EDIChunks::RegionsReady() == 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Fills the region being carved (or takes one left ready by an earlier test in this process):
// each test starts with none ready, and its next request for a whole region takes a region.
void StartWithoutReady(std::vector<char*>& taken) {
  TakeRegion(taken, 0);                                        // the region being carved is full now
  if (EDIChunks::RegionsReady() != 0) TakeRegion(taken, 0);  // so this takes the one ready
  ASSERT_EQ(EDIChunks::RegionsReady(), 0u);
}

TEST(RegionsAhead, TheNextRegionIsMadeWhileEnoughInputIsLeftAndTakenNext) {
  std::vector<char*> taken;
  StartWithoutReady(taken);
  const std::size_t threads = ThreadCount();
  const std::size_t before = EDIChunks::RegionCount();
  char* first = nullptr;
  char* second = nullptr;
  {
    EDIChunks::RegionsAhead ahead([] { return std::int64_t{1} << 30; });
    first = TakeRegion(taken, 1);
    ASSERT_TRUE(WaitForReady());
    EXPECT_EQ(ThreadCount(), threads + 1);  // the helper
    // The ready region is the next one taken; the helper makes the one after it.
    second = TakeRegion(taken, 2);
    ASSERT_TRUE(WaitForReady());
    EXPECT_EQ(EDIChunks::RegionCount(), before + 2);
  }
  EXPECT_EQ(ThreadCountOnceItIs(threads), threads);  // the helper ended with its scope
  // What it made and nobody took stays ready, and the next request that needs a region takes it.
  EXPECT_EQ(EDIChunks::RegionsReady(), 1u);
  char* next = TakeRegion(taken, 3);
  EXPECT_EQ(EDIChunks::RegionsReady(), 0u);
  EXPECT_EQ(EDIChunks::RegionCount(), before + 3);
  EXPECT_EQ(next[0], 3);
  EXPECT_EQ(first[kWholeRegion - 1], 1);
  EXPECT_EQ(second[kWholeRegion - 1], 2);
  FreeAll(taken);
}

// Near the end of the input no region is made ahead: it might never be taken, and would add to
// the parse's peak.
TEST(RegionsAhead, NoneIsMadeNearTheEndOfTheInput) {
  struct Case {
    std::int64_t left;
    std::size_t ready;
  };
  for (const Case c : {Case{0, 0}, Case{EDIChunks::RegionsAhead::kInputForAhead - 1, 0},
                       Case{EDIChunks::RegionsAhead::kInputForAhead, 1}}) {
    SCOPED_TRACE(c.left);
    std::vector<char*> taken;
    StartWithoutReady(taken);
    const std::size_t threads = ThreadCount();
    int asked = 0;
    {
      EDIChunks::RegionsAhead ahead([&] {
        ++asked;
        return c.left;
      });
      // A small input starts no helper thread at all.
      EXPECT_EQ(ThreadCount(), threads);
      for (int i = 0; i < 3; ++i) TakeRegion(taken, 5);
      if (c.ready) {
        ASSERT_TRUE(WaitForReady());
      }
      EXPECT_EQ(ThreadCount(), threads + c.ready);
    }
    EXPECT_GE(asked, 1);  // asked when a region was taken
    EXPECT_EQ(EDIChunks::RegionsReady(), c.ready);
    FreeAll(taken);
  }
}

// An inner scope (a parse inside a parse) answers for its thread until it ends.
TEST(RegionsAhead, AnInnerScopeAnswersUntilItEnds) {
  std::vector<char*> taken;
  StartWithoutReady(taken);
  int outerAsked = 0, innerAsked = 0;
  EDIChunks::RegionsAhead outer([&] {
    ++outerAsked;
    return std::int64_t{1} << 30;
  });
  {
    EDIChunks::RegionsAhead inner([&] {
      ++innerAsked;
      return std::int64_t{0};
    });
    TakeRegion(taken, 1);
    EXPECT_EQ(innerAsked, 1);
    EXPECT_EQ(outerAsked, 0);
    EXPECT_EQ(EDIChunks::RegionsReady(), 0u);
  }
  TakeRegion(taken, 2);
  EXPECT_EQ(outerAsked, 1);
  EXPECT_TRUE(WaitForReady());
  FreeAll(taken);
}

// Parses on several threads at once share one helper: every chunk keeps its bytes, no region is
// handed out twice, the helper ends with the last scope, and at most one region is left ready.
TEST(RegionsAhead, ScopesOnSeveralThreadsShareOneHelper) {
  const std::size_t threads = ThreadCount();
  std::atomic<int> bad{0};
  std::vector<std::thread> workers;
  std::vector<std::vector<char*>> taken(4);
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([w, &bad, &taken] {
      EDIChunks::RegionsAhead ahead([] { return std::int64_t{1} << 30; });
      for (int i = 0; i < 6; ++i) TakeRegion(taken[w], static_cast<char>(w * 10 + i));
      for (int i = 0; i < 6; ++i) {
        const char fill = static_cast<char>(w * 10 + i);
        if (taken[w][i][0] != fill || taken[w][i][kWholeRegion - 1] != fill) ++bad;
      }
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(bad.load(), 0);
  std::vector<char*> all;
  for (auto& list : taken) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());  // no chunk twice
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(taken[w][i][kWholeRegion / 2], static_cast<char>(w * 10 + i));
  EXPECT_EQ(ThreadCountOnceItIs(threads), threads);
  EXPECT_LE(EDIChunks::RegionsReady(), 1u);
  for (auto& list : taken) FreeAll(list);
}

}  // namespace
