// The model with definitions of its own making, linked without the dictionaries: the handles
// segments name their definitions by, the reference counts, and what the model reads through the
// definitions' base (row paths and order, segment paths, text-block widths, the group code of
// GS01, ST03).
#include "engine/edi_definition.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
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

}  // namespace
