#include "engine/edi_chunks.h"

// A chunk freed inside a region that stays (other chunks of it are in use) is handed out again,
// joined with the free pieces beside it (KeepFreed): a model made after another was deleted takes
// the pages that one made present.

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "common/sanitizer.h"

namespace EDIChunks {
namespace {

constexpr std::size_t kAlign = 32;
constexpr std::size_t kHeader = 64;  // the region's live-chunk count

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

struct Region {
  std::size_t live;
};

// Free bytes [pos, end) inside one region: the rest of an earlier region, or
// the tail of a trimmed chunk.
struct Carving {
  char* pos;
  char* end;
};

constexpr std::size_t kKeptPartials = 256;
// Bytes of a region mapped on demand made present at a time.
constexpr std::size_t kPresentStep = 128 * 1024;
constexpr std::size_t kUsefulRest = 4 * 1024;

struct State {
  std::mutex mutex;
  char* current = nullptr;  // the region chunks are carved from
  std::size_t used = 0;     // bytes of it carved, the header included
  std::size_t present = 0;  // bytes of it made present (the rest is taken on first touch)
  // Free bytes elsewhere, for requests that fit there.
  std::vector<Carving> partial;
  std::size_t regions = 0;
  std::size_t ownMappingBytes = 0;  // chunks with a mapping of their own

  // Regions made present ahead (RegionsAhead) by the helper thread.
  char* ready = nullptr;  // made present, not taken yet
  bool wanted = false;    // the helper is asked for one
  int making = 0;         // helpers making one now
  int aheadScopes = 0;    // RegionsAhead alive in the process
  unsigned helperRun = 0;  // the helper of this run goes on; a new number stops it
  std::thread helper;
  std::condition_variable toHelper;  // wanted, or the run changed
  std::condition_variable made;      // a helper ended making one
};

char* RegionOf(const void* p) {
  return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~(kRegionSize - 1));
}

// Keeps free bytes for later requests; when the list is full the smallest
// rest is let go.
void KeepRest(State& s, char* pos, char* end) {
  if (static_cast<std::size_t>(end - pos) < kUsefulRest) return;
  s.partial.push_back({pos, end});
  if (s.partial.size() > kKeptPartials) {
    auto smallest = std::min_element(s.partial.begin(), s.partial.end(), [](const Carving& a, const Carving& b) {
      return a.end - a.pos < b.end - b.pos;
    });
    s.partial.erase(smallest);
  }
}

// Keeps the bytes of a chunk freed inside a region that stays (other chunks of it are in use),
// joined with the free pieces around them, for later requests: a model made after another was
// deleted takes the pages that one made present instead of making new ones present. A piece
// that ends where the current region's carving stopped goes back to the carving.
void KeepFreed(State& s, char* pos, char* end) {
  for (auto p = s.partial.begin(); p != s.partial.end();) {
    if (p->end == pos) {
      pos = p->pos;
    } else if (p->pos == end) {
      end = p->end;
    } else {
      ++p;
      continue;
    }
    p = s.partial.erase(p);
  }
  if (s.current && end == s.current + s.used) {
    s.used = static_cast<std::size_t>(pos - s.current);
    return;
  }
  KeepRest(s, pos, end);
}

State& Chunks() {
  static State* state = new State;  // never destroyed: chunks may be freed at exit
  return *state;
}

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// A mapping of `size` bytes (a multiple of the region size) aligned to the region size, of small
// pages. Huge pages are not asked for: a huge page needs 2 MB free in one piece, and under a
// virtual machine that gives its free memory back to the host such pieces are the ones given
// back, so each is faulted in and zeroed again by the host as well (seconds of system time for a
// large parse), while small pages come from the memory the system has at hand.
char* MapAligned(std::size_t size) {
  void* raw = mmap(nullptr, size + kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = RoundUp(base, kRegionSize);
  if (aligned > base) munmap(raw, aligned - base);
  const std::uintptr_t end = base + size + kRegionSize;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  char* region = reinterpret_cast<char*>(aligned);
#ifdef MADV_NOHUGEPAGE
  madvise(region, size, MADV_NOHUGEPAGE);
#endif
  return region;
}

// Makes [from, to) of a mapping present now: one call instead of a page fault per page. Kernels
// without the hint take the pages on first touch.
void MakePresent(char* from, char* to) {
  if (to > from) madvise(from, static_cast<std::size_t>(to - from), MADV_POPULATE_WRITE);
}

// A mapping made present whole (a region made ahead, a chunk of its own).
char* MapRegion(std::size_t size) {
  char* region = MapAligned(size);
  MakePresent(region, region + size);
  return region;
}

// The region made present ahead when there is one (waiting for the helper when
// it is making it now), else one mapped here. The lock is let go while waiting.
// `present` tells how much of it is present: a region made ahead is present whole, one mapped
// here is made present step by step as it is carved (MakeCarvedPresent), so that a small input's
// model holds the pages it uses, not a whole region.
char* TakeRegion(State& s, std::unique_lock<std::mutex>& lock, std::size_t& present) {
  if (!s.ready && s.making > 0) s.made.wait(lock, [&s] { return s.making == 0; });
  if (char* region = s.ready) {
    s.ready = nullptr;
    present = kRegionSize;
    return region;
  }
  s.wanted = false;  // not started yet: made here, the helper is asked again for the next
  present = 0;
  return MapAligned(kRegionSize);
}

// Makes the current region present up to the end of what is carved, a step at a time.
void MakeCarvedPresent(State& s) {
  if (s.used <= s.present) return;
  const std::size_t to = std::min(RoundUp(s.used, kPresentStep), kRegionSize);
  MakePresent(s.current + s.present, s.current + to);
  s.present = to;
}

// The helper thread of run `run`: makes a region present whenever one is
// wanted and none is ready, until another run starts or the helpers stop.
void RunHelper(unsigned run) {
  State& s = Chunks();
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    s.toHelper.wait(lock, [&s, run] { return s.helperRun != run || (s.wanted && !s.ready); });
    if (s.helperRun != run) return;
    s.wanted = false;
    ++s.making;
    lock.unlock();
    char* region = nullptr;
    try {
      region = MapRegion(kRegionSize);
    } catch (const std::bad_alloc&) {
      // The taker maps one itself and meets the failure there.
    }
    lock.lock();
    if (s.ready && region) {
      munmap(region, kRegionSize);  // a helper of an earlier run made one meanwhile
    } else if (region) {
      s.ready = region;
    }
    --s.making;
    s.made.notify_all();
  }
}

}  // namespace

// The parse scope of this thread, if any: regions it takes ask for the next.
struct AheadAccess {
  static thread_local RegionsAhead* current;

  // Asks the helper for the next region when this thread's parse will need it; the helper
  // thread is started then, the first time, so a small input never starts one.
  static void AskForNext(State& s) {
    if (s.aheadScopes == 0 || s.ready || s.making > 0 || !current || !current->m_inputLeft) return;
    if (current->m_inputLeft() < RegionsAhead::kInputForAhead) return;
    s.wanted = true;
    if (!s.helper.joinable()) s.helper = std::thread(RunHelper, s.helperRun);
    s.toHelper.notify_one();
  }
};

thread_local RegionsAhead* AheadAccess::current = nullptr;

RegionsAhead::RegionsAhead(std::function<std::int64_t()> inputLeft)
    : m_inputLeft(std::move(inputLeft)), m_outer(AheadAccess::current) {
  State& s = Chunks();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.aheadScopes++ == 0) ++s.helperRun;  // its helper starts when a region is first wanted
  AheadAccess::current = this;
}

RegionsAhead::~RegionsAhead() {
  AheadAccess::current = m_outer;
  State& s = Chunks();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (--s.aheadScopes != 0) return;
  ++s.helperRun;  // the helper ends after the region it is making, which stays ready
  s.wanted = false;
  s.toHelper.notify_all();
  std::thread helper = std::move(s.helper);
  lock.unlock();
  if (helper.joinable()) helper.join();
}

void* Allocate(std::size_t size) {
  size = RoundUp(size == 0 ? 1 : size, kAlign);
  State& s = Chunks();
  if (size > kRegionSize - kHeader) {
    char* own = MapRegion(RoundUp(size, kRegionSize));
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ownMappingBytes += RoundUp(size, kRegionSize);
    return own;
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  // Kept free bytes first, the smallest piece that fits: pieces left over
  // elsewhere fill up before the current region is carved on.
  auto best = s.partial.end();
  for (auto p = s.partial.begin(); p != s.partial.end(); ++p) {
    const auto room = static_cast<std::size_t>(p->end - p->pos);
    if (room >= size && (best == s.partial.end() || room < static_cast<std::size_t>(best->end - best->pos))) best = p;
  }
  if (best != s.partial.end()) {
    char* chunk = best->pos;
    best->pos += size;
    ++reinterpret_cast<Region*>(RegionOf(chunk))->live;
    if (static_cast<std::size_t>(best->end - best->pos) < kAlign) s.partial.erase(best);
    return chunk;
  }
  if (!s.current || s.used + size > kRegionSize) {
    std::size_t present = 0;
    char* region = TakeRegion(s, lock, present);
    // The rest of the current region waits for smaller requests.
    if (s.current) KeepRest(s, s.current + s.used, s.current + kRegionSize);
    s.current = region;
    s.present = present;
    s.used = kHeader;
    MakeCarvedPresent(s);
    new (s.current) Region{0};
    ++s.regions;
    AheadAccess::AskForNext(s);
  }
  char* chunk = s.current + s.used;
  s.used += size;
  MakeCarvedPresent(s);
  ++reinterpret_cast<Region*>(s.current)->live;
  return chunk;
}

void Free(void* chunk, std::size_t size) {
  if (!chunk) return;
  size = RoundUp(size == 0 ? 1 : size, kAlign);
  State& s = Chunks();
  if (size > kRegionSize - kHeader) {
    munmap(chunk, RoundUp(size, kRegionSize));
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ownMappingBytes -= RoundUp(size, kRegionSize);
    return;
  }
  char* region = RegionOf(chunk);
  std::lock_guard<std::mutex> lock(s.mutex);
  if (--reinterpret_cast<Region*>(region)->live != 0) {
    KeepFreed(s, static_cast<char*>(chunk), static_cast<char*>(chunk) + size);
    return;
  }
  std::erase_if(s.partial, [region](const Carving& p) { return RegionOf(p.pos) == region; });
  if (region == s.current) {
    s.used = kHeader;  // carved again from the start
    return;
  }
  munmap(region, kRegionSize);
  --s.regions;
}

void Trim(void* chunk, std::size_t size, std::size_t keep) {
  if (!chunk) return;
  size = RoundUp(size == 0 ? 1 : size, kAlign);
  keep = RoundUp(keep == 0 ? 1 : keep, kAlign);
  if (size > kRegionSize - kHeader || keep >= size) return;
  char* tail = static_cast<char*>(chunk) + keep;
  char* end = static_cast<char*>(chunk) + size;
  State& s = Chunks();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.current && end == s.current + s.used) {
    s.used -= size - keep;  // the latest chunk: carving goes on from its new end
    return;
  }
  KeepRest(s, tail, end);
}

namespace {

constexpr std::size_t kSmallStep = 8;  // the classes: one for every 8 bytes
constexpr std::size_t kSmallChunk = 256 * 1024;
// The objects of the classes between 16-byte steps (only asked for with an alignment of 8 or
// less) are carved from pieces of this size taken from the 16-aligned objects' chunk.
constexpr std::size_t kExactPiece = 16 * 1024;

// Where the next objects are carved.
struct SmallCursor {
  char* pos = nullptr;
  std::size_t left = 0;
};

struct SmallState {
  std::mutex mutex;
  void* free[kSmallMax / kSmallStep + 1] = {};  // freed objects by class, linked through their first bytes
  SmallCursor aligned;  // objects of whole 16-byte steps, aligned to 16
  SmallCursor between;  // objects of a class between two 16-byte steps, aligned to 8
  std::size_t carved = 0;  // bytes of the chunks taken for small objects
  std::size_t inUse = 0;   // bytes of the objects handed out and not given back
};

SmallState& Small() {
  static SmallState* state = new SmallState;  // never destroyed, like its chunks
  return *state;
}

// The bytes an object of `size` takes: whole 16-byte steps, or 8-byte ones when it asks for no
// more than 8 of alignment. An object between two 16-byte steps comes from SmallState::between.
std::size_t SmallBytes(std::size_t size, std::size_t align) {
  const std::size_t step = align <= kSmallStep ? kSmallStep : kSmallAlign;
  return size == 0 ? step : (size + step - 1) / step * step;
}

bool BetweenSteps(std::size_t bytes) { return bytes % kSmallAlign != 0; }

// `bytes` carved from `cursor`; a cursor short of them is given a fresh piece of `piece` bytes
// (the rest of the old one is left unused). The objects between 16-byte steps take their piece
// from the aligned cursor, or the rest of its chunk when that is smaller and holds the object.
char* Carve(SmallState& s, SmallCursor& cursor, std::size_t bytes, std::size_t piece) {
  if (bytes > cursor.left) {
    if (&cursor == &s.aligned) {
      cursor.pos = static_cast<char*>(Allocate(piece));
      s.carved += piece;
    } else {
      if (s.aligned.left >= bytes) piece = std::min(piece, s.aligned.left);
      cursor.pos = Carve(s, s.aligned, piece, kSmallChunk);
    }
    cursor.left = piece;
  }
  char* object = cursor.pos;
  cursor.pos += bytes;
  cursor.left -= bytes;
  return object;
}

}  // namespace

void* AllocateSmall(std::size_t size, std::size_t align) {
  const std::size_t bytes = SmallBytes(size, align);
  SmallState& s = Small();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.inUse += bytes;
  if (tarn::kSanitizerBuild) return ::operator new(size);
  void*& free = s.free[bytes / kSmallStep];
  if (void* object = free) {
    free = *static_cast<void**>(object);
    return object;
  }
  if (BetweenSteps(bytes)) return Carve(s, s.between, bytes, kExactPiece);
  return Carve(s, s.aligned, bytes, kSmallChunk);
}

void FreeSmall(void* object, std::size_t size, std::size_t align) {
  if (!object) return;
  const std::size_t bytes = SmallBytes(size, align);
  SmallState& s = Small();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.inUse -= bytes;
  if (tarn::kSanitizerBuild) return ::operator delete(object);
  void*& free = s.free[bytes / kSmallStep];
  *static_cast<void**>(object) = free;
  free = object;
}

std::size_t RegionCount() {
  State& s = Chunks();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.regions;
}

std::size_t RegionsReady() {
  State& s = Chunks();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.ready ? 1 : 0;
}

Usage CurrentUsage() {
  Usage usage;
  {
    State& s = Chunks();
    std::lock_guard<std::mutex> lock(s.mutex);
    usage.regionBytes = (s.regions + (s.ready ? 1 : 0)) * kRegionSize;
    usage.ownMappingBytes = s.ownMappingBytes;
  }
  SmallState& small = Small();
  std::lock_guard<std::mutex> lock(small.mutex);
  usage.smallObjectBytes = small.carved;
  usage.smallObjectsInUse = small.inUse;
  return usage;
}

}  // namespace EDIChunks
