// Segment paths, parameter lists, patterns, reference specifications, titles
// and the insertable rows of a transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/registry_store.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_titles.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_search.h"
#include "engine/edi_standard_info.h"
#include "po_fixture.h"

namespace {

// The text of a segment's values joined by '*', for compact expectations.
std::string Values(const CEDISeg* seg) {
  if (!seg) return "(none)";
  std::string out = seg->GetTag();
  for (int i = 0; i < seg->GetElementCount(); ++i) out += "*" + std::string(seg->GetElement(i));
  return out;
}

class SearchTest : public ::testing::Test {
 protected:
  PoFile po;
  CEDITxn* txn = po.AddPo(kTwoLoopPo);
};

TEST_F(SearchTest, RowPathsOfPlacedSegments) {
  EXPECT_EQ(txn->FindSegment("BEG")->GetTableKey(), "H.BEG");
  EXPECT_EQ(txn->FindSegment("N3")->GetTableKey(), "B.N1.N3");
  EXPECT_EQ(txn->FindSegment("CTT")->GetTableKey(), "T.CTT.CTT");
  // No row, or no owning transaction: the empty text.
  CEDISeg* beg = txn->FindSegment("BEG");
  beg->SetRowIndex(-1);
  EXPECT_EQ(beg->GetTableKey(), "");
  CEDISeg loose("N1");
  loose.SetRowIndex(3);
  EXPECT_EQ(loose.GetTableKey(), "");
}

TEST_F(SearchTest, SegmentPaths) {
  struct Case {
    const char* path;
    const char* found;
  } cases[] = {
      {"B.N1(ST).N3", "N3*2 DOCK RD*SUITE 4"},
      {"B.N1(BT).N3", "N3*1 MAIN ST"},
      {"B.N1(S?)", "N1*ST*<5 DOCKS"},
      {"B.N1(*,<5*)", "N1*ST*<5 DOCKS"},
      {"B.N1#2", "N1*ST*<5 DOCKS"},
      {"B.N1#3", "(none)"},
      {"B.N1(BY).N3", "(none)"},
      {"H.REF(IA)", "REF*IA*V987"},
      {"H.BEG", "BEG*00*SA*PO123**20261213"},
      {"B.PO1", "PO1*1*12*EA*VP"},
      {"T.CTT", "CTT*1"},
      {"BB.N1", "(none)"},  // an area of two letters
      {"X.N1", "(none)"},
      {"B.", "(none)"},
      {"B.N1(ST).N3.ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", "(none)"},  // too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Values(txn->FindSegment(c.path)), c.found);
  }
  // A start segment: the search begins there.
  CEDISeg* second = txn->FindSegment("B.N1#2");
  EXPECT_EQ(txn->FindSegment("B.N1", second), second);
  EXPECT_EQ(txn->FindSegment("B.N1(BT)", second), nullptr);
  // A key without "." stays a tag search.
  EXPECT_EQ(txn->FindSegment("N3", second), second->GetNext());
}

TEST(SegmentPath, Parsing) {
  CSegmentPath path("B.N1(ST,,X*)#2.N3(A,).PO1()");
  EXPECT_EQ(path.GetArea(), "B");
  ASSERT_EQ(path.GetSteps().size(), 3u);
  EXPECT_EQ(path.GetSteps()[0].name, "N1");
  EXPECT_EQ(path.GetSteps()[0].occurrence, 2);
  EXPECT_EQ(path.GetSteps()[0].values, (std::vector<std::string>{"ST", "", "X*"}));
  EXPECT_EQ(path.GetSteps()[1].values, (std::vector<std::string>{"A"}));  // an empty last value is none
  EXPECT_EQ(path.GetSteps()[1].occurrence, 1);
  EXPECT_TRUE(path.GetSteps()[2].values.empty());
  EXPECT_EQ(path.GetDescription(), "N1.N3.PO1");
}

TEST(MatchPattern, Cases) {
  struct Case {
    const char* pattern;
    const char* text;
    int negate;
    int result;
  } cases[] = {
      {"A*BZ", "AXB", 0, 1},  // once '*' found B the rest is not compared
      {"A*BZ", "AXBQ", 0, 1},
      {"A*B", "AXC", 0, 0},
      {"AB", "ABC", 0, 0},
      {"AB|X", "ABC", 0, 1},  // an alternative before '|' need not use up the text
      {"X|AB", "ABC", 0, 0},  // the last one must
      {"004010|005010", "005010", 0, 1},
      {"004010|005010", "004010", 0, 1},
      {"004010|005010", "003070", 0, 0},
      {"PO*", "PO123", 0, 1},
      {"PO*", "XPO", 0, 0},
      {"PO*", "PO123", 1, 0},
      {"PO*", "XPO", 1, 1},
      {"A?C", "ABC", 0, 1},
      {"A?C", "AC", 0, 0},
      {"AB?", "AB", 0, 1},  // '?' at the end of the text matches nothing
      {"A\\*B", "A*B", 0, 1},
      {"A\\*B", "AXB", 0, 0},
      {"A\\tB", "A\tB", 0, 1},
      {"A\\|B", "A|B", 0, 1},
      {"", "", 0, 1},
      {"", "X", 0, 0},
      {"*", "", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(MatchPattern(c.pattern, c.text, c.negate), c.result);
  }
}

TEST_F(SearchTest, ParameterLists) {
  struct Case {
    const char* params;
    int result;
  } cases[] = {
      {"", 1},
      {"txn.control=0001", 1},
      {"txn.control=0002", 0},
      {"txn.txn=850;txn.control=00*", 1},
      {"BEG03=PO*", 1},
      {"beg03=PO*", 1},  // the tag compares without regard to case
      {"BEG03!=PO*", 0},
      {"BEG03!=XX*", 1},
      {"BEG01=00;BEG02=SA", 1},
      {"grp.version=004010|005010", 1},
      {"grp.version=005010", 0},
      {"env.sender-id=SEND*", 1},
      {"env.receiver-id=SENDER", 0},
      {"N101=XX", 1},     // not the first body segment's tag: skipped
      {"BEG1=XX", 1},     // four characters: a tag of two ("BE") that is not BEG's: skipped
      {"REF01=DP", 1},    // only the first body segment is asked: skipped
      {"noequals", 1},
      {"BEG03=PO123;txn.control=9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    std::string failure;
    EXPECT_EQ(txn->MatchesParams(c.params, failure, ""), c.result);
    EXPECT_EQ(failure, "");  // no map name: no text
  }

  std::string failure = "before\n";
  EXPECT_EQ(txn->MatchesParams("BEG03!=PO*", failure, "PO-MAP"), 0);
  EXPECT_EQ(failure,
            "before\nDocument '850' control # 0001 failed to match extended parameter BEG03='PO*' with 'PO123' "
            "for map 'PO-MAP'\n");
  failure.clear();
  EXPECT_EQ(txn->MatchesParams("txn.control=0001;grp.version=005010", failure, "M"), 0);
  EXPECT_EQ(failure,
            "Document '850' control # 0001 failed to match extended parameter grp.version='005010' with '004010' "
            "for map 'M'\n");
}

TEST_F(SearchTest, ComponentReferencesInParameters) {
  PoFile other;
  CEDITxn* t = other.AddPo("ST*850*0002~PO1*1*12*EA:X1~SE*3*0002~");
  std::string failure;
  EXPECT_EQ(t->MatchesParams("PO10301=EA;PO10302=X1", failure, ""), 1);
  EXPECT_EQ(t->MatchesParams("PO10302=EA", failure, ""), 0);
  EXPECT_EQ(t->MatchesParams("PO102=12", failure, ""), 1);
}

TEST_F(SearchTest, ReferenceSpecifications) {
  struct Case {
    const char* spec;
    const char* text;
    int result;
  } cases[] = {
      {"BEG03 - BEG05", "PO123 - 20261213", 1},
      {"BEG03 - BEG04", "PO123", 1},        // BEG04 empty: no separator
      {"BEG04 - BEG03", "PO123", 1},        // the empty first reference's separator does not count
      {"BEG03;", "PO123;", 1},              // a separator after the last value is written
      {"BEG03&BEG01", "PO12300", 1},        // '&' joins without a separator
      {"REF02$REF01='IA'", "V987", 1},
      {"REF02$REF01=\"DP\"", "12", 1},
      {"REF02$REF01=IA", "V987", 1},        // unquoted: to the end
      {"REF02$REF01='XX'", "", 0},
      {"REF[02]", "12", 1},                 // bracketed element number: the whole run is the tag
      {"N102(ignored)", "AT&T", 1},
      {"ZZ01", "", 0},
      {"B", "", 0},                         // a run shorter than 2 ends the evaluation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    std::string out;
    EXPECT_EQ(txn->EvaluateReference(c.spec, out), c.result);
    EXPECT_EQ(out, c.text);
  }
  // The text is appended to; the separator goes before a value when the text is not empty.
  std::string out = "Title: ";
  EXPECT_EQ(txn->EvaluateReference("BEG03", out), 1);
  EXPECT_EQ(out, "Title: PO123");
}

TEST_F(SearchTest, FindSegmentWhere) {
  EXPECT_EQ(Values(txn->FindSegmentWhere("REF", {}, "REF", 1, "IA")), "REF*IA*V987");
  EXPECT_EQ(Values(txn->FindSegmentWhere("REF", {"DP"}, "", 0, "")), "REF*DP*12");
  EXPECT_EQ(Values(txn->FindSegmentWhere("REF", {"", "V987"}, "", 0, "")), "REF*IA*V987");
  EXPECT_EQ(txn->FindSegmentWhere("REF", {"IA", "V987", "X"}, "", 0, ""), nullptr);  // too few elements
  EXPECT_EQ(Values(txn->FindSegmentWhere("N1", {"ST"}, "REF", 1, "ZZ")), "N1*ST*<5 DOCKS");  // other tag: no qualifier
  EXPECT_EQ(txn->FindSegmentWhere("N1", {}, "N1", 2, "NOBODY"), nullptr);
}

// A data folder with the title tables, read by a dictionary manager of its own.
class TitleTest : public SearchTest {
 protected:
  void SetUp() override {
    data_ = folder_.Path();
    namespace reg = tarn::reg;
    ASSERT_EQ(reg::PutValue(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath", reg::REG_SZ,
                            data_.c_str(), static_cast<std::uint32_t>(data_.size() + 1)),
              reg::ERROR_SUCCESS);
  }
  void TearDown() override {
    manager_.reset();
    ResetStandardVersionLists();
  }
  void Start(const std::string& subtypes, const std::string& reflocs, const std::string& custom) {
    dictmgr_test::WriteText(data_ + "/subtypes.map", subtypes);
    dictmgr_test::WriteText(data_ + "/reflocs.map", reflocs);
    dictmgr_test::WriteText(data_ + "/custreflocs.map", custom);
    manager_ = std::make_unique<CEDIDictionaryManager>();
    manager_->Initialize();
  }

  dictmgr_test::ScopedRegistry registry_;
  dictmgr_test::TempFolder folder_;
  std::string data_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

TEST_F(TitleTest, TitleAndSubtypeFromTheTables) {
  Start("X12.BEG 2\nX12.BSN 9\n", "X12.850 BEG03 - BEG05\nX12.856 BSN02\n", "");
  std::string title = "old", subtype = "old";
  BuildTransactionTitle(manager_.get(), *txn, title, subtype, nullptr);
  EXPECT_EQ(title, "PO123 - 20261213");
  EXPECT_EQ(subtype, "SA");

  // BEG05 empty: BEG03 alone, without the separator.
  txn->FindSegment("BEG")->SetElement(4, "");
  BuildTransactionTitle(manager_.get(), *txn, title, subtype, nullptr);
  EXPECT_EQ(title, "PO123");

  // A given specification is the only one tried.
  BuildTransactionTitle(manager_.get(), *txn, title, subtype, "REF02$REF01='IA'");
  EXPECT_EQ(title, "V987");
  title = "kept";
  BuildTransactionTitle(manager_.get(), *txn, title, subtype, "REF02$REF01='XX'");
  EXPECT_EQ(title, "kept");
}

TEST_F(TitleTest, CustomLocationsComeFirstAndFallBack) {
  Start("", "X12.850 BEG03\n", "X12.850 REF02$REF01='ZZ'\n");
  std::string title, subtype = "none";
  BuildTransactionTitle(manager_.get(), *txn, title, subtype, nullptr);
  EXPECT_EQ(title, "PO123");  // the custom one gives nothing; the standard one follows
  EXPECT_EQ(subtype, "none");  // no subtype entry for BEG

  Start("X12.BEG 9\n", "", "X12.850 REF02$REF01='DP'\n");
  title.clear();
  BuildTransactionTitle(manager_.get(), *txn, title, subtype, nullptr);
  EXPECT_EQ(title, "12");
  EXPECT_EQ(subtype, "none");  // BEG has fewer than 9 elements
}

TEST_F(TitleTest, ShipmentTitleAndEdifactDefault) {
  Start("", "X12.856 BSN02\n", "");
  PoFile ship;
  auto t = std::make_unique<CEDITxn>("856", nullptr, &ship.env->Delimiters());
  t->SetStandard(EDIStandard::X12);
  AddSegments(*t, "ST*856*0001~BSN*00*SHIP77*20261213~PRF*1*PO55*X*Y*Z*REL9~SE*4*0001~");
  std::string title, subtype;
  BuildTransactionTitle(manager_.get(), *t, title, subtype, nullptr);
  EXPECT_EQ(title, "REL9-PO55 Shipment SHIP77");

  // Without a PRF whose first element is 1, the EDI standard names the title.
  t->FindSegment("PRF")->SetElement(0, "2");
  BuildTransactionTitle(manager_.get(), *t, title, subtype, nullptr);
  EXPECT_EQ(title, "SHIP77");

  // EDIFACT without any table entry: BGM02.
  CEDITxn orders("ORDERS", nullptr, &ship.env->Delimiters());
  orders.SetStandard(EDIStandard::EDIFACT);
  AddSegments(orders, "UNH*1*ORDERS:D:96A:UN~BGM*220*ORD-1~UNT*3*1~");
  title.clear();
  BuildTransactionTitle(manager_.get(), orders, title, subtype, nullptr);
  EXPECT_EQ(title, "ORD-1");

  // No body segment: nothing changes.
  CEDITxn empty("850", nullptr, &ship.env->Delimiters());
  title = "same";
  BuildTransactionTitle(manager_.get(), empty, title, subtype, "BEG03");
  EXPECT_EQ(title, "same");
}

TEST_F(SearchTest, InsertableRows) {
  // Rows: 0 ST, 1 BEG, 2 REF, 3 N1, 4 N3, 5 N4, 6 PO1, 7 PID, 8 CTT, 9 SE.
  std::vector<int> rows;
  txn->GetInsertableSegments(nullptr, rows);
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 6, 8, 9}));

  rows.clear();
  txn->GetInsertableSegments(txn->FindSegment("N3"), rows);
  EXPECT_EQ(rows, (std::vector<int>{3, 4, 5, 6, 8, 9}));

  rows.clear();
  txn->GetInsertableSegments(txn->FindSegment("PO1"), rows);
  EXPECT_EQ(rows, (std::vector<int>{6, 7, 8, 9}));

  rows.clear();
  CEDISeg* beg = txn->FindSegment("BEG");
  beg->SetRowIndex(-1);
  txn->GetInsertableSegments(beg, rows);
  EXPECT_TRUE(rows.empty());  // a segment without a row offers nothing
}

TEST(SegmentPattern, MatchApplyStrip) {
  PoFile po;
  CEDITxn* txn = po.AddPo("ST*850*0001~REF*TX*Hello~N1*ST*X~SE*4*0001~");
  CEDISeg* ref = txn->FindSegment("REF");
  struct Case {
    const char* pattern;
    int match;
  } cases[] = {{"H.REF(TX)", 1}, {"H.REF", 1},        {"H.REF(TX,Hello)", 1}, {"H.REF(DP)", 0},
               {"B.N1.REF(TX)", 0}, {"H.REF(TX)#2@H.BEG", 1}, {"H.REF(TX,Hello,X)", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(MatchSegmentPattern(*ref, c.pattern), c.match);
  }
  EXPECT_EQ(ApplySegmentPattern(*ref, "H.REF(ZZ,,C)"), 1);
  EXPECT_EQ(Values(ref), "REF*ZZ**C");
  EXPECT_EQ(ApplySegmentPattern(*ref, "B.N1.N1(BT)"), 0);
  EXPECT_EQ(Values(ref), "REF*ZZ**C");

  std::string stripped;
  StripSegmentPattern("B.N1(ST).N3(A,B)#2@H.BEG", stripped);
  EXPECT_EQ(stripped, "B.N1.N3");
}

TEST(TextBlocks, ReadWriteAndTrim) {
  PoFile po;
  const CEDIDictionaryBinder binder(nullptr);  // binds the segments made for rows
  CEDITxn* txn = po.AddPo("ST*850*0001~BEG*00*SA*PO1**20261213~REF*DP*12~REF*TX*Hello~REF*TX*.~REF*TX*World~"
                          "N1*ST*X~SE*8*0001~");
  std::string text;
  EXPECT_EQ(txn->GetTextBlock("H.REF(TX)", text, 1), 3);
  EXPECT_EQ(text, "Hello\r\n\r\nWorld\r\n");
  text.clear();
  EXPECT_EQ(txn->GetTextBlock("H.REF(TX)@H.REF(DP)", text, 1), 3);  // after an anchor
  EXPECT_EQ(txn->GetTextBlock("H.REF(TX)@H.REF(XX)", text, 1), 0);  // an anchor not found

  // Longer text: lines broken at REF02's 30 characters after a blank, comma or
  // hyphen; new segments follow the last one in place.
  ASSERT_EQ(txn->SetTextBlock("H.REF(TX)", "One\r\nA long line that needs breaking, twice over\n\nEnd", 1, "",
                              &binder),
            1);
  std::string order;
  for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) order += Values(s) + "|";
  EXPECT_EQ(order,
            "ST*850*0001|BEG*00*SA*PO1**20261213|REF*DP*12|REF*TX*One|REF*TX*A long line that needs |"
            "REF*TX*breaking, twice over|REF*TX*.|REF*TX*End|N1*ST*X|SE*8*0001|");
  for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) EXPECT_EQ(s->GetParent(), txn);

  // Shorter text: the segments left over go.
  ASSERT_EQ(txn->SetTextBlock("H.REF(TX)", "Only", 1, "", &binder), 1);
  text.clear();
  EXPECT_EQ(txn->GetTextBlock("H.REF(TX)", text, 1), 1);
  EXPECT_EQ(text, "Only\r\n");
  EXPECT_EQ(txn->GetSegmentCount(), 6);

  // No block yet: the first segment goes in row order (before the segments
  // of its row), with the pattern's values (they win over the first-element value).
  ASSERT_EQ(txn->SetTextBlock("H.REF(NT)", "Note 1\nNote 2", 1, "ZZ", &binder), 1);
  order.clear();
  for (CEDISeg* s = txn->GetFirstSegment(); s; s = s->GetNext()) order += Values(s) + "|";
  EXPECT_EQ(order, "ST*850*0001|BEG*00*SA*PO1**20261213|REF*NT*Note 1|REF*NT*Note 2|REF*DP*12|REF*TX*Only|"
                   "N1*ST*X|SE*8*0001|");
  text.clear();
  EXPECT_EQ(txn->GetTextBlock("H.REF(NT)", text, 1), 2);
  // Without values in the pattern, the first-element value fills element 0.
  ASSERT_EQ(txn->SetTextBlock("B.N1.N3@B.N1", "Suite 9", 1, "1 MAIN ST", &binder), 1);
  EXPECT_EQ(Values(txn->FindSegment("N1")->GetNext()), "N3*1 MAIN ST*Suite 9");
  // A row path the definition does not have: nothing is written.
  EXPECT_EQ(txn->SetTextBlock("H.XX(NT)", "x", 1, "", &binder), 0);
}

}  // namespace
