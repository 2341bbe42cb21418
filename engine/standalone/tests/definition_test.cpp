// The model with definitions of its own making, linked without the dictionaries: the handles
// segments name their definitions by, the reference counts, and what the model reads through the
// definitions' base (row paths and order, segment paths, text-block widths, the group code of
// GS01, ST03).
#include "engine/edi_definition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/edi_binder.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"

namespace {

// A segment definition that only knows its elements' maximum lengths.
class TestSegDefinition : public CEDIDefinition {
 public:
  explicit TestSegDefinition(std::vector<int> maxLengths = {}) : m_maxLengths(std::move(maxLengths)) {}
  int GetElementMaxLength(int element) const override {
    return element >= 0 && element < static_cast<int>(m_maxLengths.size()) ? m_maxLengths[element] : -1;
  }

 private:
  std::vector<int> m_maxLengths;
};

// A transaction definition with a few rows:
//   0 H.ST, 1 H.BEG, 2 H.REF, 3 B.N1.N1 (opens loop N1), 4 B.N1.N3, 5 T.CTT
class TestTxnDefinition : public CEDIDefinition {
 public:
  struct Row {
    std::string path;
    int level, loopRepeat, loopEnd;
    const char* loopId;
  };
  int GetRowCount() const override { return static_cast<int>(m_rows.size()); }
  const std::string& GetRowPath(int n) const override {
    if (n < 0 || n >= GetRowCount()) throw std::invalid_argument("row");
    return m_rows[n].path;
  }
  int GetRowLevel(int n) const override { return m_rows[n].level; }
  const char* GetRowLoopId(int n) const override { return m_rows[n].loopId; }
  int GetRowLoopRepeat(int n) const override { return m_rows[n].loopRepeat; }
  int GetLoopEndRow(int n) const override { return m_rows[n].loopEnd; }
  const char* GetFunctionalGroupId() const override { return "PO"; }
  bool IsGuideInHeader() const override { return guideInHeader; }
  bool guideInHeader = false;

 private:
  std::vector<Row> m_rows = {{"H.ST", 0, 0, 0, ""},      {"H.BEG", 0, 0, 1, ""},  {"H.REF", 0, 0, 2, ""},
                             {"B.N1.N1", 1, 200, 4, "N1"}, {"B.N1.N3", 1, 0, 4, ""}, {"T.CTT", 0, 0, 5, ""}};
};

// Binds every segment it is handed to one segment definition (the rows are the transaction's).
class TestBinder : public IEDIBinder {
 public:
  explicit TestBinder(CEDIDefinition& segment) : m_segment(segment) {}
  int BindTransaction(CEDITxn&, int) const override { return 1; }
  int BindSegment(CEDISeg& segment) const override {
    m_segment.AddRef();
    segment.SetDefinition(&m_segment);
    return 1;
  }

 private:
  CEDIDefinition& m_segment;
};

std::string Tags(const CEDITxn& txn) {
  std::string tags;
  for (CEDISeg* s = txn.GetFirstSegment(); s; s = s->GetNext()) tags += std::string(s->GetTag()) + " ";
  return tags;
}

template <class T>
std::string Written(T& object) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  object.Write(stream);
  return out;
}

class DefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.SetStandard(EDIStandard::X12);
    CEDIDelimiters& d = env.Delimiters();
    d.element = '*';
    d.component = ':';
    d.terminator = '~';
    d.trailing = 0;
  }
  // An X12 850 bound to `definition` (one reference taken).
  std::unique_ptr<CEDITxn> BoundTxn(CEDIDefinition& definition) {
    auto txn = std::make_unique<CEDITxn>("850", nullptr, &env.Delimiters());
    txn->SetStandard(EDIStandard::X12);
    txn->SetProperty(EDIKey::kControl, "0001");
    definition.AddRef();
    txn->SetDefinition(&definition);
    return txn;
  }
  CEDIEnv env;
};

TEST(DefinitionHandle, NamesOneDefinitionForLife) {
  auto a = std::make_unique<TestSegDefinition>();
  auto b = std::make_unique<TestSegDefinition>();
  const std::uint32_t ha = a->GetHandle();
  const std::uint32_t hb = b->GetHandle();
  EXPECT_NE(ha, 0u);
  EXPECT_NE(hb, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(a->GetHandle(), ha);  // stable
  EXPECT_EQ(CEDIDefinition::FromHandle(ha), a.get());
  EXPECT_EQ(CEDIDefinition::FromHandle(hb), b.get());
  EXPECT_EQ(CEDIDefinition::FromHandle(0), nullptr);

  CEDISeg seg("N1");
  a->AddRef();
  seg.SetDefinition(a.get());
  EXPECT_EQ(seg.GetDefinition(), a.get());
  b->AddRef();
  seg.SetDefinition(b.get());
  EXPECT_EQ(seg.GetDefinition(), b.get());
  CEDISeg copy("N1");
  copy.CopyFrom(seg);
  EXPECT_EQ(copy.GetDefinition(), b.get());

  // A definition gone reads as none, also once its slot serves another definition.
  b.reset();
  EXPECT_EQ(CEDIDefinition::FromHandle(hb), nullptr);
  EXPECT_EQ(seg.GetDefinition(), nullptr);
  auto c = std::make_unique<TestSegDefinition>();
  const std::uint32_t hc = c->GetHandle();
  EXPECT_NE(hc, hb);
  EXPECT_NE(hc, ha);
  EXPECT_EQ(CEDIDefinition::FromHandle(hc), c.get());
  EXPECT_EQ(CEDIDefinition::FromHandle(hb), nullptr);
  EXPECT_EQ(seg.GetDefinition(), nullptr);
  EXPECT_EQ(CEDIDefinition::FromHandle(ha), a.get());
  // Many definitions made and dropped in turn: each live one is found, no stale handle reads it.
  std::vector<std::uint32_t> gone;
  for (int i = 0; i < 300; ++i) {
    auto d = std::make_unique<TestSegDefinition>();
    const std::uint32_t h = d->GetHandle();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(CEDIDefinition::FromHandle(h), d.get());
    for (std::uint32_t old : gone) ASSERT_EQ(CEDIDefinition::FromHandle(old), nullptr);
    d.reset();
    gone.push_back(h);
  }
}

TEST(DefinitionBase, AnotherKindAnswersAsOneWithoutRowsOrElements) {
  TestSegDefinition seg({5});
  TestTxnDefinition txn;
  EXPECT_EQ(seg.GetRowCount(), 0);
  EXPECT_THROW(seg.GetRowPath(0), std::invalid_argument);
  EXPECT_STREQ(seg.GetFunctionalGroupId(), "");
  EXPECT_FALSE(seg.IsGuideInHeader());
  EXPECT_EQ(seg.GetElementMaxLength(0), 5);
  EXPECT_EQ(txn.GetElementMaxLength(0), -1);
  EXPECT_EQ(txn.GetRowCount(), 6);
}

TEST_F(DefinitionTest, TransactionsAndCopiesCountTheirReferences) {
  TestTxnDefinition definition;
  {
    auto txn = BoundTxn(definition);
    EXPECT_EQ(definition.GetRefCount(), 1);
    CEDITxn copy("850", nullptr, &env.Delimiters());
    copy.CopyFrom(*txn);
    EXPECT_EQ(copy.GetDefinition(), &definition);
    EXPECT_EQ(definition.GetRefCount(), 2);
  }
  EXPECT_EQ(definition.GetRefCount(), 0);
}

TEST_F(DefinitionTest, RowPathsAndRowOrderComeFromTheTransactionsDefinition) {
  TestTxnDefinition definition;
  TestSegDefinition segments;
  TestBinder binder(segments);
  auto txn = BoundTxn(definition);
  struct Case {
    const char* key;
    bool made;
    int row;
  } cases[] = {{"B.N1.N3", true, 4}, {"H.BEG", true, 1}, {"B.N1.N4", false, -1}, {"N3", true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CEDISeg* seg = txn->CreateSegment(c.key);
    ASSERT_EQ(seg != nullptr, c.made);
    if (!seg) continue;
    EXPECT_EQ(seg->GetRowIndex(), c.row);
    txn->ReleaseSegment(seg);
  }

  for (const char* key : {"H.ST", "H.BEG", "T.CTT"}) txn->AppendSegment(txn->CreateSegment(key, &binder));
  txn->InsertSegmentByRow(txn->CreateSegment("B.N1.N1", &binder), nullptr);
  txn->InsertSegmentByRow(txn->CreateSegment("B.N1.N3", &binder), nullptr);
  txn->InsertSegmentByRow(txn->CreateSegment("H.REF", &binder), nullptr);
  EXPECT_EQ(segments.GetRefCount(), 6);
  EXPECT_EQ(Tags(*txn), "ST BEG REF N1 N3 CTT ");
  std::vector<std::string> keys;
  for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) keys.push_back(s->GetTableKey());
  EXPECT_EQ(keys, (std::vector<std::string>{"H.ST", "H.BEG", "H.REF", "B.N1.N1", "B.N1.N3", "T.CTT"}));

  // A segment path walks the rows' loops (bound segments only); the rows a segment may be
  // followed by are those of its loop, a new loop and the rows after it.
  CEDISeg* n3 = txn->FindSegment("B.N1.N3");
  ASSERT_NE(n3, nullptr);
  EXPECT_EQ(n3->GetTableKey(), "B.N1.N3");
  std::vector<int> rows;
  txn->GetInsertableSegments(n3, rows);
  EXPECT_EQ(rows, (std::vector<int>{3, 4, 5}));
  // Unbound, the same transaction has no rows: the segments keep their row but no path.
  txn->SetDefinition(nullptr);
  EXPECT_EQ(definition.GetRefCount(), 0);
  EXPECT_EQ(n3->GetTableKey(), "");
  EXPECT_EQ(txn->FindSegment("B.N1.N3"), nullptr);
}

TEST_F(DefinitionTest, ATextBlockBreaksItsLinesAtTheElementsMaximumLength) {
  TestTxnDefinition definition;
  TestSegDefinition ref({3, 12});
  TestBinder binder(ref);
  auto txn = BoundTxn(definition);
  for (const char* key : {"H.ST", "H.BEG", "T.CTT"}) txn->AppendSegment(txn->CreateSegment(key));
  ASSERT_EQ(txn->SetTextBlock("H.REF(TX)", "A line longer than twelve", 1, "", &binder), 1);
  std::string text;
  EXPECT_EQ(txn->GetTextBlock("H.REF(TX)", text, 1), 3);
  EXPECT_EQ(text, "A line \r\nlonger than \r\ntwelve\r\n");
  // Without a binder the segments made stay unbound: no width, one line.
  auto other = BoundTxn(definition);
  ASSERT_EQ(other->SetTextBlock("H.REF(TX)", "A line longer than twelve", 1, ""), 1);
  text.clear();
  EXPECT_EQ(other->GetTextBlock("H.REF(TX)", text, 1), 1);
}

TEST_F(DefinitionTest, TheGroupCodeAndTheGuideOfTheHeaderComeFromTheDefinition) {
  TestTxnDefinition definition;
  CEDIGrp grp(nullptr, &env.Delimiters());
  grp.SetStandard(EDIStandard::X12);
  grp.SetProperty(EDIKey::kControl, "7");
  grp.SetProperty(EDIKey::kVersion, "005010X222");
  grp.AddTransaction(BoundTxn(definition), 0);
  std::string gs;
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  grp.WriteGS(stream, &gs);
  EXPECT_EQ(gs.rfind("GS*PO*", 0), 0u) << gs;  // the empty group code from the definition
  grp.SetProperty(EDIKey::kGroup, "IN");
  gs.clear();
  grp.WriteGS(stream, &gs);
  EXPECT_EQ(gs.rfind("GS*IN*", 0), 0u) << gs;  // one given wins

  struct Case {
    const char *name, *version, *type;
    bool guide, bound;
    const char* header;
  } cases[] = {
      {"guide required", "005010X222", "850", true, true, "ST*850*0001*005010X222~"},
      {"999 names its own guide", "005010X231", "999", true, true, "ST*999*0001*005010X231~"},
      {"guide optional", "005010X222", "850", false, true, "ST*850*0001~"},
      {"not 5010X", "004010", "850", true, true, "ST*850*0001~"},
      {"unbound", "005010X222", "850", true, false, "ST*850*0001~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    definition.guideInHeader = c.guide;
    auto txn = BoundTxn(definition);
    txn->SetType(c.type);
    txn->SetProperty(EDIKey::kVersion, c.version);
    if (!c.bound) txn->SetDefinition(nullptr);
    const std::string written = Written(*txn);
    EXPECT_EQ(written.substr(0, written.find('~') + 1), c.header);
  }
}

// A segment keeps its definition and its row as one number of the pair: every pairing reads back
// as set, whichever of the two changes, through copies and a release to the pool.
TEST(SegmentBinding, DefinitionAndRowReadBackInEveryPairing) {
  TestSegDefinition n1, n3;
  struct Case {
    const char* name;
    CEDIDefinition* definition;
    int row;
    int readRow;  // rows are kept in 16 bits, signed
  } cases[] = {
      {"no definition, no row", nullptr, -1, -1},
      {"a row without a definition", nullptr, 3, 3},
      {"the row's own definition", &n1, 3, 3},
      {"another definition at the same row", &n3, 3, 3},
      {"the same definition at another row", &n1, 4, 4},
      {"a definition without a row", &n3, -1, -1},
      {"the first row", &n1, 0, 0},
      {"the last row a record keeps", &n1, 32767, 32767},
      {"the lowest number", &n3, -32768, -32768},
      {"a row beyond 16 bits keeps its lower 16", &n3, 65536 + 7, 7},
      {"and their sign", &n1, 40000, 40000 - 65536},
  };
  std::vector<std::unique_ptr<CEDISeg>> segs;
  for (const Case& c : cases) {
    auto seg = std::make_unique<CEDISeg>("N1");
    if (c.definition) {
      c.definition->AddRef();
      seg->SetDefinition(c.definition);
    }
    seg->SetRowIndex(c.row);
    segs.push_back(std::move(seg));
  }
  for (std::size_t n = 0; n < segs.size(); ++n) {  // read after all were set: none disturbs another
    SCOPED_TRACE(cases[n].name);
    EXPECT_EQ(segs[n]->GetDefinition(), cases[n].definition);
    EXPECT_EQ(segs[n]->GetRowIndex(), cases[n].readRow);
    CEDISeg copy("N3");
    copy.CopyFrom(*segs[n]);
    EXPECT_EQ(copy.GetDefinition(), cases[n].definition);
    EXPECT_EQ(copy.GetRowIndex(), cases[n].readRow);
  }

  // Either half changes alone.
  CEDISeg& seg = *segs[2];
  n3.AddRef();
  seg.SetDefinition(&n3);
  EXPECT_EQ(seg.GetRowIndex(), 3);
  seg.SetRowIndex(5);
  EXPECT_EQ(seg.GetDefinition(), &n3);
  seg.SetDefinition(nullptr);
  EXPECT_EQ(seg.GetRowIndex(), 5);
  EXPECT_EQ(seg.GetDefinition(), nullptr);

  // A definition gone reads as none; the row stays.
  {
    TestSegDefinition gone;
    gone.AddRef();
    seg.SetDefinition(&gone);
    EXPECT_EQ(seg.GetDefinition(), &gone);
  }
  EXPECT_EQ(seg.GetDefinition(), nullptr);
  EXPECT_EQ(seg.GetRowIndex(), 5);

  // A released record comes back with neither.
  CEDISegPool pool;
  CEDISeg* pooled = pool.Allocate("N1");
  n1.AddRef();
  pooled->SetDefinition(&n1);
  pooled->SetRowIndex(9);
  ASSERT_EQ(pool.Release(pooled), 1);
  CEDISeg* again = pool.Allocate("N1");
  ASSERT_EQ(again, pooled);
  EXPECT_EQ(again->GetDefinition(), nullptr);
  EXPECT_EQ(again->GetRowIndex(), -1);
}

// The pairs are numbered once for the process: binding many segments to a few pairs gives a few
// numbers, from any thread, and each thread reads what another bound.
TEST(SegmentBinding, AFewPairsTakeAFewNumbersFromEveryThread) {
  TestSegDefinition a, b;
  const int before = CEDISeg::BindingNumbersGiven();
  std::vector<CEDISeg> segs(4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < 4000; i += 4) {
        CEDIDefinition* definition = i % 3 ? static_cast<CEDIDefinition*>(&a) : &b;
        segs[i].SetDefinition(definition);  // no parent: no reference is counted
        segs[i].SetRowIndex(i % 50);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4000; ++i) {
    ASSERT_EQ(segs[i].GetDefinition(), i % 3 ? static_cast<CEDIDefinition*>(&a) : &b) << i;
    ASSERT_EQ(segs[i].GetRowIndex(), i % 50) << i;
  }
  // 100 pairs, and those with each definition at row -1 met on the way; nothing more.
  EXPECT_LE(CEDISeg::BindingNumbersGiven() - before, 102);
  EXPECT_GE(CEDISeg::BindingNumbersGiven() - before, 0);
}

// Once every number is given, a segment bound to a new pair keeps it out of line, reads it back
// alike beside its messages, and drops it when it comes back to a numbered pair. Run in a child
// process: the numbers are the process's.
TEST(SegmentBinding, PairsBeyondTheNumbersAreKeptOutOfLine) {
  auto check = [] {
    bool ok = true;
    auto expect = [&ok](bool holds, const char* what) {
      if (!holds) std::fprintf(stderr, "failed: %s\n", what);
      ok = ok && holds;
    };
    TestSegDefinition numbered, late;
    CEDISeg early("N1");
    numbered.AddRef();
    early.SetDefinition(&numbered);
    early.SetRowIndex(2);  // numbered before the numbers ran out
    CEDISeg filler("N1");
    for (int row = -32768; row <= 32767 && CEDISeg::BindingNumbersGiven() < 0xFFFF; ++row) filler.SetRowIndex(row);
    expect(CEDISeg::BindingNumbersGiven() == 0xFFFF, "every number given");

    std::vector<CEDISeg> segs(300);
    for (int i = 0; i < 300; ++i) {
      if (i % 2) segs[i].Messages().AddErrorF(301, "%d", i);
      segs[i].SetDefinition(&late);
      segs[i].SetRowIndex(i);
    }
    for (int i = 0; i < 300; ++i) {
      expect(segs[i].GetDefinition() == &late, "a definition out of line");
      expect(segs[i].GetRowIndex() == i, "a row out of line");
      expect(segs[i].GetErrorCount() == i % 2, "messages beside it");
    }
    CEDISeg copy("N1");
    copy.CopyFrom(segs[7]);
    expect(copy.GetDefinition() == &late && copy.GetRowIndex() == 7, "a copy");
    segs[7].ClearMessages();
    expect(segs[7].GetDefinition() == &late && segs[7].GetRowIndex() == 7, "kept when the messages go");
    // Back to numbered pairs: the pair read is the numbered one, the messages stay.
    segs[9].SetDefinition(&numbered);
    segs[9].SetRowIndex(2);
    expect(segs[9].GetDefinition() == &numbered && segs[9].GetRowIndex() == 2, "numbered again");
    expect(segs[9].GetErrorCount() == 1, "its messages kept");
    segs[8].SetDefinition(nullptr);
    segs[8].SetRowIndex(-1);
    expect(segs[8].GetDefinition() == nullptr && segs[8].GetRowIndex() == -1, "unbound again");
    expect(early.GetDefinition() == &numbered && early.GetRowIndex() == 2, "earlier numbers unchanged");
    expect(CEDISeg::BindingNumbersGiven() == 0xFFFF, "no number given beyond the last");
    // A pool record bound out of line comes back fresh.
    CEDISegPool pool;
    CEDISeg* pooled = pool.Allocate("N1");
    pooled->SetDefinition(&late);
    pooled->SetRowIndex(1234);
    expect(pooled->GetRowIndex() == 1234, "a pool record out of line");
    pool.Release(pooled);
    CEDISeg* again = pool.Allocate("N1");
    expect(again == pooled && again->GetDefinition() == nullptr && again->GetRowIndex() == -1, "released fresh");
    return ok;
  };
  EXPECT_EXIT(std::_Exit(check() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
