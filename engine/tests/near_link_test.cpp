// Links kept as four-byte distances, the far table behind them, and the
// handles segment records keep for their definitions.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include <atomic>
#include <cstdio>
#include <thread>

#include "common/sanitizer.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_stream.h"
#include "engine/edi_near_link.h"
#include "engine/edi_seg.h"

namespace {

// The packed values of a segment that keeps its own.
std::string OwnPacked(const CEDISeg& seg) {
  std::string scratch;
  EXPECT_FALSE(seg.ValuesInInput());
  return std::string(seg.GetBuffer(scratch));
}


// An address `distance` bytes from `from`; only compared, never read.
int* At(const void* from, std::intptr_t distance) {
  return reinterpret_cast<int*>(reinterpret_cast<std::uintptr_t>(from) +
                                static_cast<std::uintptr_t>(distance));
}

TEST(NearLink, KeepsEveryTargetNearOrFar) {
  struct Case {
    const char* what;
    std::intptr_t distance;
    bool far;
  };
  constexpr std::intptr_t kGiB = std::intptr_t{1} << 30;
  // Four bytes of steps less the band of far numbers at the negative end: just under 8 GB.
  constexpr std::intptr_t kMost = EDINearLink<int>::kMostSteps;
  static_assert(kMost == 0x7FFFFFFF - 0x100000);
  const Case cases[] = {
      {"next word", 4, false},
      {"word before", -4, false},
      {"8 GB ahead, the last step that fits", kMost * 4, false},
      {"8 GB behind, the last step that fits", -kMost * 4, false},
      {"one step beyond", (kMost + 1) * 4, true},
      {"one step beyond behind", -(kMost + 1) * 4, true},
      {"the first far number's distance", (-(std::intptr_t{0x80000000}) + 1) * 4, true},
      {"the last far number's distance", (-(std::intptr_t{0x80000000}) + 0x100000) * 4, true},
      {"four bytes of steps ahead", (std::intptr_t{0x7FFFFFFF}) * 4, true},
      {"the marker's own distance", -(std::intptr_t{0x80000000}) * 4, true},
      {"64 GB away", 64 * kGiB, true},
      {"an odd address", 4 * 1000 + 1, true},
      {"the link itself", 0, true},
  };
  const std::size_t before = EDINearLinks::FarCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto link = std::make_unique<EDINearLink<int>>();
    EXPECT_EQ(link->Get(), nullptr);
    int* target = At(link.get(), c.distance);
    link->Set(target);
    EXPECT_EQ(link->Get(), target);
    EXPECT_EQ(link->IsFar(), c.far);
    EXPECT_EQ(EDINearLinks::FarCount(), before + (c.far ? 1 : 0));
    // Set again to a near target, then far again, then destroyed while far.
    link->Set(At(link.get(), 8));
    EXPECT_EQ(link->Get(), At(link.get(), 8));
    EXPECT_FALSE(link->IsFar());
    EXPECT_EQ(EDINearLinks::FarCount(), before);
    link->Set(target);
    EXPECT_EQ(link->Get(), target);
    link->Set(nullptr);
    EXPECT_EQ(link->Get(), nullptr);
    EXPECT_EQ(EDINearLinks::FarCount(), before);
    link->Set(target);
    link.reset();
    EXPECT_EQ(EDINearLinks::FarCount(), before);
  }
}

// The neighbour links of segment records: 12 bits in steps of four bytes (8 KB either way),
// counted from the link's place rounded down to four, so a link in the upper half of a word
// reaches aligned targets exactly; the four bits beside it and the link never disturb each other.
TEST(NearLink, TwelveBitLinksKeepTheirOwnersBits) {
  using Link = EDINearLinkAndBits<int, std::uint16_t, 12, 2>;
  static_assert(sizeof(Link) == 2 && Link::kSpareBits == 4);
  struct Case {
    const char* what;
    std::intptr_t distance;  // from the start of the word that holds the link
    bool far;
  };
  const Case cases[] = {
      {"next word", 4, false},
      {"word before", -4, false},
      {"the next record of a block", 20, false},
      {"8 KB ahead, the last step that fits", std::intptr_t{2047} * 4, false},
      {"8 KB behind, the last step that fits", -std::intptr_t{2047} * 4, false},
      {"one step beyond", std::intptr_t{2048} * 4, true},
      {"the marker's own distance", -std::intptr_t{2048} * 4, true},
      {"an address off the word grid", 4 * 10 + 2, true},
      {"the word itself", 0, true},
      {"1 GB away", std::intptr_t{1} << 30, true},
  };
  struct alignas(4) Word {
    std::uint16_t low = 0;
    Link link;  // the upper half
  };
  const std::size_t before = EDINearLinks::FarCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto word = std::make_unique<Word>();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(&word->link) % 4, 2u);
    word->link.SetSpare(0xA);
    EXPECT_EQ(word->link.Get(), nullptr);
    int* target = At(word.get(), c.distance);
    word->link.Set(target);
    EXPECT_EQ(word->link.Get(), target);
    EXPECT_EQ(word->link.IsFar(), c.far);
    EXPECT_EQ(word->link.GetSpare(), 0xAu);
    EXPECT_EQ(EDINearLinks::FarCount(), before + (c.far ? 1 : 0));
    word->link.SetSpare(0xF);
    EXPECT_EQ(word->link.Get(), target);
    word->link.SetSpare(0x10);  // only four bits are kept
    EXPECT_EQ(word->link.GetSpare(), 0u);
    EXPECT_EQ(word->link.Get(), target);
    word->link.Set(At(word.get(), -8));
    EXPECT_EQ(word->link.Get(), At(word.get(), -8));
    EXPECT_EQ(word->low, 0);  // the link stays in its half
    EXPECT_EQ(EDINearLinks::FarCount(), before);
    word->link.Set(target);
    word.reset();  // destroyed while far: the entry goes
    EXPECT_EQ(EDINearLinks::FarCount(), before);
  }
}

// Two neighbours linked to each other at once: both links set where both fit and neither was far,
// else neither touched (the caller then sets each the usual way); the owners' bits stay.
TEST(NearLink, PairsLinkBothWaysOrLeaveBoth) {
  using Link = EDINearLinkAndBits<int, std::uint16_t, 12, 2>;
  struct alignas(4) Record {
    Link next;
    Link prev;
  };
  struct Case {
    const char* what;
    std::intptr_t distance;  // from the first record to the second, in bytes
    bool linked;
  };
  const Case cases[] = {
      {"the next record", 4, true},
      {"a record of a block further on", 16 * 7, true},
      {"the record before", -16, true},
      {"8 KB ahead, the last step that fits", std::intptr_t{2047} * 4, true},
      {"8 KB behind", -std::intptr_t{2047} * 4, true},
      {"one step beyond", std::intptr_t{2048} * 4, false},
      {"one step beyond behind", -std::intptr_t{2048} * 4, false},
      {"the same record", 0, false},
  };
  constexpr std::size_t kSpan = 64 * 1024;
  std::vector<std::uint32_t> words(kSpan / 4);  // zero: no links, no bits
  char* middle = reinterpret_cast<char*>(words.data()) + kSpan / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(words.begin(), words.end(), 0u);
    auto* from = reinterpret_cast<Record*>(middle);
    auto* to = reinterpret_cast<Record*>(middle + c.distance);
    from->next.SetSpare(0x5);
    to->prev.SetSpare(0xC);
    const bool linked = Link::LinkPair(from->next, reinterpret_cast<int*>(to), to->prev, reinterpret_cast<int*>(from));
    EXPECT_EQ(linked, c.linked);
    EXPECT_EQ(from->next.Get(), linked ? reinterpret_cast<int*>(to) : nullptr);
    EXPECT_EQ(to->prev.Get(), linked ? reinterpret_cast<int*>(from) : nullptr);
    EXPECT_EQ(from->next.GetSpare(), 0x5u);
    EXPECT_EQ(to->prev.GetSpare(), 0xCu);
  }
  // A link kept in the far table is not overwritten here: it must leave the table first.
  const std::size_t before = EDINearLinks::FarCount();
  {
    std::fill(words.begin(), words.end(), 0u);
    auto* from = reinterpret_cast<Record*>(middle);
    auto* to = reinterpret_cast<Record*>(middle + 16);
    from->next.Set(reinterpret_cast<int*>(middle + (std::intptr_t{1} << 30)));
    ASSERT_TRUE(from->next.IsFar());
    EXPECT_FALSE(Link::LinkPair(from->next, reinterpret_cast<int*>(to), to->prev, reinterpret_cast<int*>(from)));
    EXPECT_TRUE(from->next.IsFar());
    EXPECT_EQ(to->prev.Get(), nullptr);
    EXPECT_FALSE(from->next.SetNone());
    // Records side by side: nothing set while one of the three links is far.
    EXPECT_FALSE(Link::LinkAdjacent(to->next, reinterpret_cast<Record*>(middle + 32)->prev, from->next, 4));
    EXPECT_EQ(to->next.Get(), nullptr);
    from->next.Set(nullptr);
    EXPECT_TRUE(from->next.SetNone());
    auto* third = reinterpret_cast<Record*>(middle + 32);
    third->next.Set(reinterpret_cast<int*>(middle + 48));
    to->prev.SetSpare(0x9);
    EXPECT_TRUE(Link::LinkAdjacent(to->next, third->prev, third->next, 4));
    EXPECT_EQ(to->next.Get(), reinterpret_cast<int*>(third));
    EXPECT_EQ(third->prev.Get(), reinterpret_cast<int*>(to));
    EXPECT_EQ(third->next.Get(), nullptr);
    EXPECT_EQ(to->prev.GetSpare(), 0x9u);
  }
  EXPECT_EQ(EDINearLinks::FarCount(), before);
}

// Records appended behind one another as a list's last: pool records of one block, a record far
// from them (on the stack) between them, a record that had a next link of its own. Every link
// reads back both ways and no far entry stays once the list is taken apart.
TEST(NearLink, RecordsLinkedBehindTheLastReadBothWays) {
  const std::size_t before = EDINearLinks::FarCount();
  {
    CEDIEnv env;
    CEDISeg loose("REF");
    CEDISeg other("DTM");
    std::vector<CEDISeg*> list{env.SegmentPool().Allocate("N1")};
    for (int i = 1; i < 700; ++i) {  // more than one block
      if (i == 3) list.push_back(&loose);
      if (i == 400) list.push_back(&other);
      list.push_back(env.SegmentPool().Allocate("N1"));  // no parent: only the neighbours' links
    }
    // The pool of an interchange on the stack links its blocks, records and (past a few blocks)
    // its rare part from afar: those entries are counted apart, once the records are made.
    const std::size_t withPool = EDINearLinks::FarCount();
    list.back()->SetNext(list[20]);  // a next link the append must clear: the list ends there
    CEDISeg* last = nullptr;
    for (CEDISeg* seg : list) {
      seg->LinkBehind(last);
      last = seg;
    }
    std::size_t n = 0;
    const CEDISeg* prev = nullptr;
    for (const CEDISeg* s = list.front(); s; s = s->GetNext()) {
      ASSERT_LT(n, list.size());
      EXPECT_EQ(s, list[n]);
      EXPECT_EQ(s->GetPrev(), prev);
      prev = s;
      ++n;
    }
    EXPECT_EQ(n, list.size());
    EXPECT_GT(EDINearLinks::FarCount(), withPool);  // the links to and from the records on the stack
    for (CEDISeg* seg : list) {
      seg->SetNext(nullptr);
      seg->SetPrev(nullptr);
    }
    EXPECT_EQ(EDINearLinks::FarCount(), withPool);
    env.SegmentPool().FreeAll();
  }
  EXPECT_EQ(EDINearLinks::FarCount(), before);
}

// Links to one far target share its number: a file kept outside the model's memory is the
// parent of each of its interchanges, and each link costs no entry of its own. The number goes
// back with the last link and is handed out again; the links count one by one.
TEST(NearLink, LinksToOneFarTargetShareItsNumber) {
  const std::size_t links = EDINearLinks::FarCount();
  const std::size_t targets = EDINearLinks::FarTargetCount();
  constexpr int kLinks = 500;
  auto many = std::make_unique<EDINearLink<int>[]>(kLinks);
  int* shared = At(&many[0], std::intptr_t{1} << 40);
  int* other = At(&many[0], -(std::intptr_t{1} << 41));
  for (int i = 0; i < kLinks; ++i) many[i].Set(i % 5 == 4 ? other : shared);
  EXPECT_EQ(EDINearLinks::FarTargetCount(), targets + 2);
  EXPECT_EQ(EDINearLinks::FarCount(), links + kLinks);
  for (int i = 0; i < kLinks; ++i) {
    EXPECT_TRUE(many[i].IsFar());
    EXPECT_EQ(many[i].Get(), i % 5 == 4 ? other : shared) << i;
  }
  // Set again to the same far target: the link keeps its number, the counts stay.
  many[0].Set(shared);
  EXPECT_EQ(many[0].Get(), shared);
  EXPECT_EQ(EDINearLinks::FarCount(), links + kLinks);
  // Every link to `other` moved to a near target: its number goes back, `shared` stays.
  for (int i = 4; i < kLinks; i += 5) many[i].Set(At(&many[i], 16));
  EXPECT_EQ(EDINearLinks::FarTargetCount(), targets + 1);
  EXPECT_EQ(EDINearLinks::FarCount(), links + kLinks - kLinks / 5);
  EXPECT_EQ(many[1].Get(), shared);
  EXPECT_EQ(many[4].Get(), At(&many[4], 16));
  // A third target takes a number again (the one given back) and reads as itself.
  int* third = At(&many[0], std::intptr_t{3} << 40);
  many[4].Set(third);
  EXPECT_EQ(many[4].Get(), third);
  EXPECT_EQ(many[0].Get(), shared);
  EXPECT_EQ(EDINearLinks::FarTargetCount(), targets + 2);
  many.reset();
  EXPECT_EQ(EDINearLinks::FarCount(), links);
  EXPECT_EQ(EDINearLinks::FarTargetCount(), targets);
}

// Links set, read and dropped on several threads at once to the same far targets keep theirs
// (the sanitizer build checks the reads made without the lock).
TEST(NearLink, FarNumbersSharedAcrossThreads) {
  const std::size_t links = EDINearLinks::FarCount();
  const std::size_t targets = EDINearLinks::FarTargetCount();
  static int anchor = 0;
  int* far[3] = {At(&anchor, std::intptr_t{1} << 40), At(&anchor, std::intptr_t{2} << 40),
                 At(&anchor, -(std::intptr_t{1} << 42))};
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        auto batch = std::make_unique<EDINearLink<int>[]>(16);
        for (int i = 0; i < 16; ++i) batch[i].Set(far[(i + t + round) % 3]);
        for (int i = 0; i < 16; ++i)
          if (batch[i].Get() != far[(i + t + round) % 3]) ++wrong;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(EDINearLinks::FarCount(), links);
  EXPECT_EQ(EDINearLinks::FarTargetCount(), targets);
}

// A file made on the stack (outside the model's memory) is the parent of every interchange it
// reads: they share one far entry, not one each.
TEST(NearLink, InterchangesOfAFileOutsideTheModelShareOneFarEntry) {
  std::string text;
  for (int i = 1; i <= 40; ++i) {
    char control[10];
    std::snprintf(control, sizeof control, "%09d", i);
    text += "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*";
    text += control;
    text += "*0*P*>~GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~ST*850*0001~BEG*00*SA*PO1**20261213~"
            "SE*3*0001~GE*1*1~IEA*1*";
    text += control;
    text += "~\n";
  }
  const std::size_t targets = EDINearLinks::FarTargetCount();
  const std::size_t links = EDINearLinks::FarCount();
  {
    CEDIFile file;  // on the stack: far from every model object
    CFileStream in;
    in.OpenMemory(text);
    ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
    ASSERT_EQ(file.GetEnvelopeCount(), 40);
    for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
      EXPECT_EQ(env->GetParent(), &file);
    // One shared target for the file (and in sanitizer builds, whose objects come from the heap,
    // others), never an entry of its own for each interchange's parent link.
    EXPECT_LE(EDINearLinks::FarTargetCount(), targets + (tarn::kSanitizerBuild ? 2000 : 1));
    if (!tarn::kSanitizerBuild) {
      EXPECT_LE(EDINearLinks::FarCount(), links + 40 + 5);
    }
  }
  EXPECT_EQ(EDINearLinks::FarCount(), links);
  EXPECT_EQ(EDINearLinks::FarTargetCount(), targets);
}

TEST(NearLink, TwoFarLinksKeepTheirOwnTargets) {
  const std::size_t before = EDINearLinks::FarCount();
  EDINearLink<int> a, b;
  int* ta = At(&a, std::intptr_t{1} << 40);
  int* tb = At(&b, -(std::intptr_t{1} << 41));
  a.Set(ta);
  b.Set(tb);
  EXPECT_EQ(a.Get(), ta);
  EXPECT_EQ(b.Get(), tb);
  EXPECT_EQ(EDINearLinks::FarCount(), before + 2);
  a.Set(nullptr);
  EXPECT_EQ(b.Get(), tb);
  EXPECT_EQ(EDINearLinks::FarCount(), before + 1);
}

// Segment records 9 GB apart in one reserved mapping (only the touched pages
// take memory): their links and parents go through the far table, read back
// the same, and leave no entry once the records are gone.
TEST(NearLink, SegmentsFarApartStayLinked) {
  constexpr std::size_t kGap = std::size_t{9} << 30;
  const std::size_t span = kGap + 4096;
  void* region =
      mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) GTEST_SKIP() << "no room for a 9 GB reservation";
  const std::size_t before = EDINearLinks::FarCount();
  {
    CEDIEnv env;
    auto* first = new (region) CEDISeg("N1");
    auto* second = new (static_cast<char*>(region) + kGap) CEDISeg("N3");
    first->SetNext(second);
    second->SetPrev(first);
    second->SetParent(&env);
    first->SetParent(&env);
    second->SetElement(1, "far value");
    EXPECT_EQ(first->GetNext(), second);
    EXPECT_EQ(second->GetPrev(), first);
    EXPECT_EQ(first->GetPrev(), nullptr);
    EXPECT_EQ(second->GetNext(), nullptr);
    EXPECT_EQ(second->GetParent(), &env);
    EXPECT_EQ(first->GetParent(), &env);
    EXPECT_EQ(second->GetElement(1), "far value");
    EXPECT_GE(EDINearLinks::FarCount(), before + 2);  // the two links between the records
    first->~CEDISeg();
    second->~CEDISeg();
  }
  EXPECT_EQ(EDINearLinks::FarCount(), before);
  munmap(region, span);
}

TEST(NearLink, PoolRecordsLeaveNoFarEntry) {
  const std::size_t before = EDINearLinks::FarCount();
  {
    CEDIEnv env;
    CEDISeg loose("REF");
    CEDISeg* prev = &loose;
    for (int i = 0; i < 600; ++i) {  // several blocks
      CEDISeg* seg = env.SegmentPool().Allocate("N1", &env);
      seg->SetPrev(prev);
      prev->SetNext(seg);
      prev = seg;
    }
    int n = 0;
    for (const CEDISeg* s = &loose; s; s = s->GetNext()) {
      EXPECT_EQ(s->GetNext() ? s->GetNext()->GetPrev() : s, s);
      ++n;
    }
    EXPECT_EQ(n, 601);
    loose.SetNext(nullptr);
    env.SegmentPool().FreeAll();  // records die with their pool
  }
  EXPECT_EQ(EDINearLinks::FarCount(), before);
}

// A link that reads and is assigned as a pointer: near and far targets, stepping on, none.
TEST(NearLink, PointerReadsAsItsTargetAndStepsOn) {
  const std::size_t before = EDINearLinks::FarCount();
  struct Case {
    const char* what;
    std::intptr_t distance;
    bool far;
  };
  const Case cases[] = {
      {"near", 64, false},
      {"behind", -4096, false},
      {"64 GB away", std::intptr_t{64} << 30, true},
      {"an odd address", 4 * 100 + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pointer = std::make_unique<EDINearPointer<int>>();
    EXPECT_EQ(static_cast<int*>(*pointer), nullptr);
    int* target = At(pointer.get(), c.distance);
    *pointer = target;
    EXPECT_EQ(static_cast<int*>(*pointer), target);
    EXPECT_EQ(EDINearLinks::FarCount(), before + (c.far ? 1 : 0));
    EXPECT_EQ((*pointer)++, target);
    EXPECT_EQ(static_cast<int*>(*pointer), target + 1);
    EXPECT_EQ((*pointer)++, target + 1);
    EXPECT_EQ(static_cast<int*>(*pointer) - target, 2);
    *pointer = nullptr;
    EXPECT_FALSE(static_cast<int*>(*pointer));
    EXPECT_EQ(EDINearLinks::FarCount(), before);
    *pointer = target;
    pointer.reset();  // destroyed while it may be far
    EXPECT_EQ(EDINearLinks::FarCount(), before);
  }
}

// A segment pool hands out, takes back and hands out again the same records and keeps its values
// whether its interchange lies near its blocks (the model's memory) or far (on the stack); an
// interchange from the model's memory adds no far entry (a sanitizer build takes parse objects
// from the heap), and none stays once the pool is gone.
TEST(NearLink, SegmentPoolWorksNearAndFarFromItsBlocks) {
  const std::size_t before = EDINearLinks::FarCount();
  const auto exercise = [&](CEDIEnv& env, bool near) {
    CEDISegPool& pool = env.SegmentPool();
    std::vector<CEDISeg*> records;
    for (int i = 0; i < 600; ++i) records.push_back(pool.Allocate("N1", &env));  // several blocks
    EXPECT_EQ(std::set<CEDISeg*>(records.begin(), records.end()).size(), records.size());
    for (CEDISeg* record : records) EXPECT_TRUE(pool.Owns(record));
    char* bytes = pool.AllocateBytes(100);
    ASSERT_NE(bytes, nullptr);
    std::fill(bytes, bytes + 100, 'x');
    char* more = pool.AllocateBytes(60);
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more >= bytes + 100 || more + 60 <= bytes);
    EXPECT_EQ(std::string(bytes, 100), std::string(100, 'x'));
    pool.Release(records[7]);
    pool.Release(records[300]);
    EXPECT_EQ(pool.Allocate("REF", &env), records[300]);
    EXPECT_EQ(pool.Allocate("REF", &env), records[7]);
    CEDISeg* fresh = pool.Allocate("REF", &env);
    EXPECT_EQ(std::find(records.begin(), records.end(), fresh), records.end());
    EXPECT_TRUE(pool.Owns(fresh));
    if (near) {
      EXPECT_EQ(EDINearLinks::FarCount(), before);
    }
    EXPECT_GE(pool.RecordCapacity(), 601);
    pool.FreeAll();
    EXPECT_EQ(pool.RecordCapacity(), 0);
    EXPECT_EQ(EDINearLinks::FarCount(), before);
    // A pool freed whole makes new blocks as a new one does.
    CEDISeg* again = pool.Allocate("N1", &env);
    EXPECT_TRUE(pool.Owns(again));
  };
  {
    SCOPED_TRACE("from the model's memory");
    auto env = std::make_unique<CEDIEnv>();
    exercise(*env, !tarn::kSanitizerBuild);
  }
  EXPECT_EQ(EDINearLinks::FarCount(), before);
  {
    SCOPED_TRACE("on the stack");
    CEDIEnv env;
    exercise(env, false);
  }
  EXPECT_EQ(EDINearLinks::FarCount(), before);
}

// Values of 8 KB and more get an allocation of their own, as a record on the stack gets heap
// bytes: either may lie beyond the reach of the record's distance. They read, change and go
// like near ones, and leave no far entry behind.
TEST(NearLink, ValuesFarFromTheirRecordReadAndChange) {
  const std::size_t before = EDINearLinks::FarCount();
  {
    CEDIEnv env;
    const std::string big(10000, 'B');
    CEDISeg* pooled = env.SegmentPool().Allocate("BIN", &env);
    CEDISeg* loose = env.SegmentPool().Allocate("ZZZZ", &env);  // a tag kept behind the values
    pooled->SetElement(1, big);
    loose->SetElement(0, big);
    CEDISeg onStack("ABCDEFGH");
    onStack.SetElement(2, "short");
    EXPECT_GT(EDINearLinks::FarCount(), before);  // the stack record's heap bytes at least
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      EXPECT_EQ(pooled->GetElement(1), big);
      EXPECT_EQ(pooled->GetElementCount(), 2);
      EXPECT_STREQ(pooled->GetTag(), "BIN");
      EXPECT_EQ(loose->GetElement(0), big);
      EXPECT_STREQ(loose->GetTag(), "ZZZZ");
      EXPECT_EQ(OwnPacked(*loose).size(), big.size() + (round ? 5 : 2));  // "\0\1Y" from round 1
      EXPECT_EQ(onStack.GetElement(2), "short");
      EXPECT_STREQ(onStack.GetTag(), "ABCDEFGH");
      EXPECT_EQ(OwnPacked(onStack), std::string_view("\0\1\0\1short\0\0", 11));
      // Changes move the values; the tags and the other values stay.
      pooled->SetElement(0, "X");
      loose->SetElement(1, "Y");
      onStack.SetElement(0, "Z");
      onStack.SetElement(0, "");
      EXPECT_EQ(pooled->GetElement(0), "X");
      EXPECT_EQ(loose->GetElement(1), "Y");
    }
    env.SegmentPool().Release(loose);
    env.SegmentPool().FreeAll();
  }
  EXPECT_EQ(EDINearLinks::FarCount(), before);
}

}  // namespace
