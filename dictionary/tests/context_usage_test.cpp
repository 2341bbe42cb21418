// Segment context records of an implementation guide: the index that answers the validator's
// searches gives what a pass over the whole table gives, and a segment definition that moves
// between context usages holds, after each move, exactly what installing the usage afresh makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dct_format.h"
#include "dictionary/edi_dictionary.h"
#include "tarnix_build_dirs.h"

namespace {

std::unique_ptr<CEDIDictionary> LoadGuide() {
  auto dict = std::make_unique<CEDIDictionary>();
  // (the path built in place: GCC -O1 sees a false bound in a sum of temporaries for some folders' lengths)
  std::string path(TARNIX_SHIPPED_DICTIONARY_DIR);
  path += "/ansi5010x222a1.dct";
  EXPECT_TRUE(dict->ReadFile(path)) << dict->GetLoadError();
  return dict;
}

// The first record at or after `from` that matches, by a pass over the table.
int ScanFor(const CEDIDictionary& dict, const CEDIDictSegContext& want, int from) {
  CEDIDictSegContext r;
  for (int n = std::max(from, 0); dict.GetSegmentContextRecord(n, r); ++n)
    if (r.tag == want.tag && r.txnId == want.txnId && r.groupKey == want.groupKey && r.groupKey2 == want.groupKey2)
      return n;
  return -1;
}

TEST(SegmentContextIndex, AnswersAsAPassOverTheTable) {
  auto dict = LoadGuide();
  const int count = dict->GetRecordCount(kDctSegmentContexts);
  ASSERT_GT(count, 300);
  CEDIDictSegContext r;
  for (int n = 0; n < count; ++n) {
    ASSERT_TRUE(dict->GetSegmentContextRecord(n, r));
    const CEDIDictSegContextView* view = dict->GetSegmentContext(n);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tag, r.tag);
    EXPECT_EQ(view->firstKey, r.firstKey);
    EXPECT_EQ(view->otherKey, r.otherKey);
    for (int from : {0, n, n + 1}) {
      EXPECT_EQ(dict->FindSegmentContext(r.tag, r.txnId, r.groupKey, r.groupKey2, from), ScanFor(*dict, r, from))
          << "record " << n << " from " << from;
    }
    // Another tag in the same group finds nothing of this record's.
    const int other = dict->FindSegmentContext("ZZZ", r.txnId, r.groupKey, r.groupKey2, 0);
    EXPECT_EQ(other, -1);
  }
  EXPECT_EQ(dict->GetSegmentContext(count), nullptr);
  EXPECT_EQ(dict->GetSegmentContext(-1), nullptr);
  // The first record of the transaction, and none for a transaction the guide lacks.
  EXPECT_EQ(dict->FindExtendedSegment("837"), 0);
  EXPECT_EQ(dict->FindExtendedSegment("850"), -1);
}

// Every record of an element or composite context table with these keys, read from the index.
std::vector<int> IndexedContexts(const CEDIDictionary& dict, int table, const CEDIDictElemContext& r, int position) {
  std::vector<int> found;
  for (int n = dict.FindElementContext(table, r.id, r.firstKey, position, r.otherKey, r.txnId); n >= 0;
       n = dict.FindElementContext(table, r.id, r.firstKey, position, r.otherKey, r.txnId, n + 1))
    found.push_back(n);
  return found;
}

// Every record of an element or composite context table with the keys of `want`, by a pass over it.
std::vector<int> ScanContexts(const CEDIDictionary& dict, int table, const CEDIDictElemContext& want) {
  std::vector<int> found;
  CEDIDictElemContext r;
  for (int n = 0; n < dict.GetRecordCount(table); ++n) {
    const bool read = table == kDctElementContexts ? dict.GetElementContextRecord(n, r)
                                                   : dict.GetCompositeContextRecord(n, r);
    if (read && r.id == want.id && r.firstKey == want.firstKey && r.position == want.position &&
        r.txnId == want.txnId && r.otherKey == want.otherKey)
      found.push_back(n);
  }
  return found;
}

TEST(ElementContextIndex, AnswersAsAPassOverTheTable) {
  auto dict = LoadGuide();
  for (int table : {kDctElementContexts, kDctCompositeContexts}) {
    const int count = dict->GetRecordCount(table);
    ASSERT_GT(count, 100) << "table " << table;
    CEDIDictElemContext r;
    for (int n = 0; n < count; ++n) {
      ASSERT_TRUE(table == kDctElementContexts ? dict->GetElementContextRecord(n, r)
                                               : dict->GetCompositeContextRecord(n, r));
      EXPECT_EQ(IndexedContexts(*dict, table, r, r.position), ScanContexts(*dict, table, r))
          << "table " << table << " record " << n;
      // (from a later record on, the index finds none before it)
      EXPECT_EQ(dict->FindElementContext(table, r.id, r.firstKey, r.position, r.otherKey, r.txnId, n + 1),
                [&] {
                  for (int k : ScanContexts(*dict, table, r))
                    if (k > n) return k;
                  return -1;
                }())
          << "table " << table << " record " << n;
      // Keys that differ in one part only find none of this record's.
      EXPECT_TRUE(IndexedContexts(*dict, table, r, r.position + 100).empty()) << "table " << table << " record " << n;
    }
    // The other table's records are not answered for this one.
    ASSERT_TRUE(table == kDctElementContexts ? dict->GetElementContextRecord(0, r) : dict->GetCompositeContextRecord(0, r));
    const int other = table == kDctElementContexts ? kDctCompositeContexts : kDctElementContexts;
    const std::vector<int> otherWant = ScanContexts(*dict, other, r);
    EXPECT_EQ(IndexedContexts(*dict, other, r, r.position), otherWant);
  }
}

// An element bound in context is the one the first record of its keys describes: the claim's
// NM1 usages bind each position to the element that record names.
TEST(ElementContextIndex, ContextElementsAreThoseTheirFirstRecordNames) {
  auto dict = LoadGuide();
  CEDIDictElemContext r;
  int checked = 0;
  for (int n = 0; n < dict->GetRecordCount(kDctElementContexts); ++n) {
    ASSERT_TRUE(dict->GetElementContextRecord(n, r));
    if (r.txnId != "837") continue;
    CEDIDictElem* elem = dict->GetContextElement(r.id, r.firstKey, r.position, r.otherKey, r.txnId);
    ASSERT_NE(elem, nullptr);
    // (the first record of these keys whose element has the identifier)
    int first = -1;
    for (int k : ScanContexts(*dict, kDctElementContexts, r)) {
      const std::span<const unsigned char> rec = dict->GetRecordSpan(kDctElements, k);
      if (dct::Text(rec.data(), dct::kElemIdLen) == r.id) {
        first = k;
        break;
      }
    }
    EXPECT_EQ(elem->GetIndex(), first) << "record " << n << " " << r.id;
    elem->Release();
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

// What a definition shows of itself, to compare two.
struct Shown {
  int count;
  std::vector<const CEDIDictElem*> elements;
  std::vector<int> requirements, maxRepeats;
  std::vector<const unsigned char*> records;
  std::string notes, title;
  bool operator==(const Shown&) const = default;
};

Shown Show(CEDIDictSeg& def) {
  Shown s{def.GetElementCount(), {}, {}, {}, {}, def.GetSyntaxNotes() ? def.GetSyntaxNotes() : "", def.GetTitle()};
  for (int p = 0; p < def.GetElementCount(); ++p) {
    s.elements.push_back(def.GetElementDef(p));
    s.requirements.push_back(def.GetRequirement(p));
    s.maxRepeats.push_back(def.GetMaxRepeat(p));
    s.records.push_back(def.GetElementRecord(p));
  }
  return s;
}

// The usage installed afresh: its record, then its positions bound to its element contexts.
Shown Fresh(CEDIDictionary& dict, int record) {
  CEDIDictSeg fresh(&dict);
  EXPECT_TRUE(fresh.Load(&dict, "NM1"));
  fresh.SetRecord(dict.GetRecordSpan(kDctSegments, record));
  const CEDIDictSegContextView& r = *dict.GetSegmentContext(record);
  fresh.BindContextElements(r.firstKey, r.otherKey, r.txnId);
  return Show(fresh);
}

class MarkPlan : public CEDIDictDerived {};

// The guide and its NM1 definition, released at the end of the test.
class SegmentContextUsage : public testing::Test {
 protected:
  void SetUp() override {
    dict = LoadGuide();
    def = dict->GetSegment("NM1");
    ASSERT_NE(def, nullptr);
  }
  void TearDown() override {
    if (def) def->Release();
  }
  // The claim's first `most` NM1 usages, by a pass over the table.
  std::vector<int> ClaimUsages(std::size_t most) const {
    std::vector<int> usages;
    CEDIDictSegContext r;
    for (int n = 0; usages.size() < most && dict->GetSegmentContextRecord(n, r); ++n)
      if (r.tag == "NM1" && r.txnId == "837") usages.push_back(n);
    return usages;
  }

  std::unique_ptr<CEDIDictionary> dict;
  CEDIDictSeg* def = nullptr;
};

TEST_F(SegmentContextUsage, MovingBetweenUsagesGivesWhatAFreshInstallGives) {
  std::vector<int> usages;  // the NM1 usages of the claim
  for (int n = dict->FindSegmentContext("NM1", "837", "", "", 0); n >= 0 && usages.size() < 4;
       n = dict->FindSegmentContext("NM1", "837", "", "", n + 1))
    usages.push_back(n);
  // The guide's NM1 usages carry group keys: take those of the first NM1 record's group.
  if (usages.size() < 3) usages = ClaimUsages(4);
  ASSERT_GE(usages.size(), 3u);
  auto install = [&](int record) {
    const CEDIDictSegContextView& r = *dict->GetSegmentContext(record);
    EXPECT_TRUE(def->InstallContextUsage(record, r.firstKey, r.otherKey, r.txnId));
  };
  const int a = usages[0], b = usages[1], c = usages[2];
  for (int record : {a, b, a, c, b, a, a}) {
    install(record);
    EXPECT_EQ(Show(*def), Fresh(*dict, record)) << "usage " << record;
  }
  // Usages whose elements differ do differ (the comparison can fail).
  bool anyDiffers = false;
  for (int other : {b, c}) anyDiffers = anyDiffers || !(Fresh(*dict, a) == Fresh(*dict, other));
  EXPECT_TRUE(anyDiffers);

  // The checks' plan goes with its usage and comes back with it.
  install(a);
  def->SetCheckPlan(std::make_unique<MarkPlan>());
  const CEDIDictDerived* planA = def->GetCheckPlan();
  install(b);
  EXPECT_EQ(def->GetCheckPlan(), nullptr);
  install(a);
  EXPECT_EQ(def->GetCheckPlan(), planA);

  // A change made to the installed usage is not kept: the next install of it is the usage again,
  // and the plan made before the change is gone with it.
  def->SetMaxRepeat(0, 77);
  EXPECT_EQ(def->GetCheckPlan(), nullptr);
  install(a);
  EXPECT_EQ(Show(*def), Fresh(*dict, a));
  install(b);
  install(a);
  EXPECT_EQ(Show(*def), Fresh(*dict, a));
  EXPECT_EQ(def->GetCheckPlan(), nullptr);
}

TEST_F(SegmentContextUsage, BindingAgainWithTheSameKeysChangesNothing) {
  const std::vector<int> usages = ClaimUsages(1);
  ASSERT_EQ(usages.size(), 1u);
  const CEDIDictSegContextView& keys = *dict->GetSegmentContext(usages[0]);
  def->BindContextElements(keys.firstKey, keys.otherKey, keys.txnId);
  const auto revision = def->GetRevision();
  const Shown bound = Show(*def);
  def->BindContextElements(keys.firstKey, keys.otherKey, keys.txnId);
  EXPECT_EQ(def->GetRevision(), revision);
  EXPECT_EQ(Show(*def), bound);
  // Other keys bind again.
  def->BindContextElements("XX", keys.otherKey, keys.txnId);
  EXPECT_NE(def->GetRevision(), revision);
}

// Installing a usage through its record alone gives what installing it with its keys gives,
// whatever was done to the definition in between: another usage, the same record with other
// keys, other keys bound, a position changed.
TEST_F(SegmentContextUsage, InstallingThroughTheRecordGivesWhatTheKeysGive) {
  const std::vector<int> usages = ClaimUsages(3);
  ASSERT_EQ(usages.size(), 3u);
  const int a = usages[0], b = usages[1], c = usages[2];
  const CEDIDictSegContextView& keysA = *dict->GetSegmentContext(a);
  struct Step {
    const char* name;
    std::function<void()> between;
  } steps[] = {
      {"nothing", [] {}},
      {"the same usage again", [&] { def->InstallContextUsage(a); }},
      {"another usage", [&] { def->InstallContextUsage(b); }},
      {"another usage by its keys", [&] {
         const CEDIDictSegContextView& k = *dict->GetSegmentContext(c);
         def->InstallContextUsage(c, k.firstKey, k.otherKey, k.txnId);
       }},
      {"the same record with other keys", [&] { def->InstallContextUsage(a, "XX", keysA.otherKey, keysA.txnId); }},
      {"other keys bound", [&] { def->BindContextElements("XX", keysA.otherKey, keysA.txnId); }},
      {"a position changed", [&] { def->SetMaxRepeat(0, 77); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_TRUE(def->InstallContextUsage(a));
    step.between();
    EXPECT_TRUE(def->InstallContextUsage(a));
    EXPECT_EQ(Show(*def), Fresh(*dict, a));
  }
  // The steps do change the definition (the comparison can fail).
  def->InstallContextUsage(a, "XX", keysA.otherKey, keysA.txnId);
  EXPECT_NE(Show(*def), Fresh(*dict, a));
  def->SetMaxRepeat(0, 77);
  EXPECT_NE(Show(*def), Fresh(*dict, a));
  // A record the dictionary lacks installs nothing.
  EXPECT_FALSE(def->InstallContextUsage(dict->GetRecordCount(kDctSegmentContexts)));
  EXPECT_FALSE(def->InstallContextUsage(-1));
}

// A definition kept aside (Hold) and put back after other usages were installed on it reads as
// it did, whatever it held: a usage, a usage with other keys bound, a changed position. Which
// usage it holds comes back too: installing that usage again is still nothing to do, and one it
// did not hold is installed afresh.
TEST_F(SegmentContextUsage, PuttingBackWhatWasHeldGivesTheDefinitionAsItWas) {
  const std::vector<int> usages = ClaimUsages(3);
  ASSERT_EQ(usages.size(), 3u);
  const int a = usages[0], b = usages[1], c = usages[2];
  const CEDIDictSegContextView& keysA = *dict->GetSegmentContext(a);
  struct State {
    const char* name;
    std::function<void()> make;
    bool holdsA;     // the definition holds usage a as installing it by its record gives
    bool installed;  // installing usage a again has nothing to do
  } states[] = {
      {"usage a installed", [&] { def->InstallContextUsage(a); }, true, true},
      {"usage a installed by its keys after usage b",
       [&] {
         def->InstallContextUsage(b);
         def->InstallContextUsage(a, keysA.firstKey, keysA.otherKey, keysA.txnId);
       },
       false, true},
      {"usage a with other keys bound",
       [&] {
         def->InstallContextUsage(a);
         def->BindContextElements("XX", keysA.otherKey, keysA.txnId);
       },
       false, false},
      {"usage a with a position changed",
       [&] {
         def->InstallContextUsage(a);
         def->SetMaxRepeat(0, 77);
       },
       false, false},
      {"usage b installed", [&] { def->InstallContextUsage(b); }, false, false},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    state.make();
    EXPECT_EQ(def->HoldsContextUsage(a), state.holdsA);
    const Shown before = Show(*def);
    const auto held = def->Hold();
    for (int other : {b, c, a, c}) def->InstallContextUsage(other);
    EXPECT_NE(Show(*def), before);  // (the installs did change it: the comparison can fail)
    const auto revision = def->GetRevision();
    def->PutBack(*held);
    EXPECT_NE(def->GetRevision(), revision);
    EXPECT_EQ(Show(*def), before);
    EXPECT_EQ(def->HoldsContextUsage(a), state.holdsA);
    // Installing usage a again after putting back: nothing to do where it was installed, else
    // the usage as a fresh install gives it.
    const auto putBack = def->GetRevision();
    EXPECT_TRUE(def->InstallContextUsage(a));
    EXPECT_EQ(def->GetRevision() == putBack, state.installed);
    EXPECT_EQ(Show(*def), Fresh(*dict, a));
    EXPECT_TRUE(def->HoldsContextUsage(a));
  }
}

// The elements a usage installs are read without installing it once the usage was installed by
// its record: what a fresh install of it gives, the definition left as it stands. A usage never
// installed, or kept with other keys than its record's, reads as unknown (null), not as the
// elements it happens to keep.
TEST_F(SegmentContextUsage, ElementsOfAUsageAreReadWithoutInstallingIt) {
  const std::vector<int> usages = ClaimUsages(3);
  ASSERT_EQ(usages.size(), 3u);
  const int a = usages[0], b = usages[1], c = usages[2];
  EXPECT_EQ(def->UsageElementDef(a, 0), nullptr);
  ASSERT_TRUE(def->InstallContextUsage(a));
  ASSERT_TRUE(def->InstallContextUsage(b));
  const Shown freshA = Fresh(*dict, a);
  ASSERT_NE(freshA.elements, Fresh(*dict, b).elements);  // (the usages differ: the reads can fail)
  const auto revision = def->GetRevision();
  const Shown onB = Show(*def);
  for (int p = 0; p < freshA.count; ++p) {
    EXPECT_EQ(def->UsageElementDef(a, p), freshA.elements[static_cast<std::size_t>(p)]) << "position " << p;
    EXPECT_EQ(def->UsageElementDef(b, p), def->GetElementDef(p)) << "position " << p;
  }
  EXPECT_EQ(def->UsageElementDef(a, freshA.count), nullptr);
  EXPECT_EQ(def->UsageElementDef(a, -1), nullptr);
  EXPECT_EQ(def->UsageElementDef(c, 0), nullptr);
  EXPECT_EQ(def->GetRevision(), revision);
  EXPECT_EQ(Show(*def), onB);
  // The installed usage with other keys bound since: its record installs it again as kept.
  def->InstallContextUsage(a);
  def->BindContextElements("XX", dict->GetSegmentContext(a)->otherKey, dict->GetSegmentContext(a)->txnId);
  EXPECT_EQ(def->UsageElementDef(a, 0), freshA.elements[0]);
  // Kept with other keys: installing it by its record binds it afresh, so nothing is read.
  const CEDIDictSegContextView& keysA = *dict->GetSegmentContext(a);
  def->InstallContextUsage(a, "XX", keysA.otherKey, keysA.txnId);
  def->InstallContextUsage(b);
  EXPECT_EQ(def->UsageElementDef(a, 0), nullptr);
  EXPECT_TRUE(def->InstallContextUsage(a));
  EXPECT_EQ(def->UsageElementDef(a, 0), freshA.elements[0]);
}

// Moving between usages keeps the element definitions' reference counts as releasing every
// position and taking every one anew keeps them: back on a usage, each element counts what it
// counted there before, and the usages' elements differ (so a count left wrong would show).
TEST_F(SegmentContextUsage, MovingBetweenUsagesKeepsTheElementsCounts) {
  const std::vector<int> usages = ClaimUsages(4);
  ASSERT_EQ(usages.size(), 4u);
  std::vector<const CEDIDictElem*> elements;  // every element of the usages
  for (int record : usages) {
    ASSERT_TRUE(def->InstallContextUsage(record));
    for (int p = 0; p < def->GetElementCount(); ++p)
      if (std::find(elements.begin(), elements.end(), def->GetElementDef(p)) == elements.end())
        elements.push_back(def->GetElementDef(p));
  }
  auto counts = [&] {
    std::vector<int> out;
    for (const CEDIDictElem* e : elements) out.push_back(e->GetRefCount());
    return out;
  };
  std::vector<std::vector<int>> on;  // the counts with each usage installed
  for (int record : usages) {
    def->InstallContextUsage(record);
    on.push_back(counts());
  }
  ASSERT_NE(on[0], on[1]);  // the usages hold different elements
  const std::vector<int> order = {2, 0, 3, 1, 1, 0, 2, 3, 0};
  for (int k : order) {
    // By the record and by the keys alike.
    if (k % 2 == 0) {
      def->InstallContextUsage(usages[static_cast<std::size_t>(k)]);
    } else {
      const CEDIDictSegContextView& keys = *dict->GetSegmentContext(usages[static_cast<std::size_t>(k)]);
      def->InstallContextUsage(usages[static_cast<std::size_t>(k)], keys.firstKey, keys.otherKey, keys.txnId);
    }
    EXPECT_EQ(counts(), on[static_cast<std::size_t>(k)]) << "usage " << k;
  }
}

}  // namespace
