// The references of a professional claim as clearing houses send them: one tag with fourteen
// usages in one place, told apart by REF01. Binding walks each reference past the usages before
// its own (their qualifiers refuse it); one whose qualifier a usage takes but whose other values
// fail there goes on to the later usages and, taken by none, is reported in the usage its
// qualifier names; one no usage takes is reported against the code list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/tests/check_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"

namespace {

using Texts = std::vector<std::string>;

class ClaimReferencesTest : public dictmgr_test::ShippedDictionariesTest {
 protected:
  // (the model goes before the manager that holds its definitions)
  void TearDown() override {
    file_.reset();
    ShippedDictionariesTest::TearDown();
  }

  // One 837P interchange whose claim carries `refs` after its date and before its diagnosis, and
  // `after` after the claim's service line, parsed and bound as opening a file does; the
  // transaction.
  CEDITxn* Bind(const std::string& refs, const std::string& after = "") {
    const std::string body =
        "ST*837*0001*005010X222A1~BHT*0019*00*1263416089*20261006*0512*CH~"
        "NM1*41*2*WILSON BILLING SERVICE*****46*271688895~PER*IC*DAVIS MARY*TE*6780860924~"
        "NM1*40*2*BLUE SHIELD OF THE EAST*****46*239655604~HL*1**20*1~PRV*BI*PXC*111881627X~"
        "NM1*85*2*WILLIAMS MEDICAL GROUP*****XX*7817843829~N3*8557 ELM ST~N4*SPRINGFIELD*IL*627015280~"
        "REF*EI*287800478~HL*2*1*22*0~SBR*P*18*GRP502289******CI~NM1*IL*1*MARTINEZ*SUSAN*T***MI*Y081508695~"
        "N3*7203 PARK RD~N4*DALLAS*TX*752010469~DMG*D8*19501008*F~NM1*PR*2*UNITED MEDICAL PLAN*****PI*62831~"
        "CLM*B84791994*121***11:B:1*Y*A*Y*Y~DTP*431*D8*20260506~" +
        refs + "HI*ABK:N390~LX*1~SV1*HC:99213*121*UN*1***1~DTP*472*D8*20260506~" + after;
    int segments = 1;  // SE
    for (char c : body) segments += c == '~' ? 1 : 0;
    const std::string text =
        "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*^*00501*000000001*0*P*:~"
        "GS*HC*SENDER*RECEIVER*20261213*1200*1*X*005010X222A1~" +
        body + "SE*" + std::to_string(segments) + "*0001~GE*1*1~IEA*1*000000001~";
    file_ = std::make_unique<CEDIFile>();
    CFileStream stream;
    stream.OpenMemory(text);
    file_->Parse(stream, -1);
    LoadFileDictionaries(manager_.get(), *file_, 0);
    CEDIEnv* env = file_->GetFirstEnvelope();
    if (!env || !env->GetFirstGroup()) return nullptr;
    for (CEDITxn* txn : env->GetFirstGroup()->Transactions()) return txn;
    return nullptr;
  }

  std::unique_ptr<CEDIFile> file_;
};

// Alone, each reference ends on the row of the usage its qualifier names, with that usage's
// code list; among others, each ends on the row it takes alone.
TEST_F(ClaimReferencesTest, EachReferenceIsBoundToTheUsageItsQualifierNames) {
  const Texts missing = {"Mandatory element missing for segment 'REF' at position 2",
                         "At least one is required: REF02, REF03"};
  struct Case {
    std::string refs;
    std::vector<std::string> codes;  // REF01 of the usage each reference ends in ("": none takes it)
    std::vector<Texts> messages;     // each reference's own findings
  };
  const Case alone[] = {
      {"REF*9F*R1~", {"9F"}, {{}}},
      {"REF*G1*1596956922~", {"G1"}, {{}}},
      {"REF*F8*C55~", {"F8"}, {{}}},
      {"REF*D9*T1~", {"D9"}, {{}}},
      {"REF*EA*MRN8577125~", {"EA"}, {{}}},
      // (taken by its qualifier's usage, failed there on the missing value, refused by every later one)
      {"REF*F8~", {"F8"}, {missing}},
      // (no usage of the claim takes the qualifier)
      {"REF*QQ*X1~", {""}, {{"Invalid code 'QQ'"}}},
  };
  const Case together[] = {
      {"REF*9F*R1~REF*G1*1596956922~REF*F8*C55~REF*D9*T1~REF*EA*MRN8577125~",
       {"9F", "G1", "F8", "D9", "EA"},
       {{}, {}, {}, {}, {}}},
      {"REF*G1*1596956922~REF*F8~REF*EA*MRN8577125~", {"G1", "F8", "EA"}, {{}, missing, {}}},
  };
  std::map<std::string, int> rowOf;  // the row each qualifier takes alone
  auto check = [&](const Case& c, bool single) {
    SCOPED_TRACE(c.refs);
    CEDITxn* txn = Bind(c.refs);
    ASSERT_NE(txn, nullptr);
    CEDISeg* ref = txn->FindSegment("DTP");
    ASSERT_NE(ref, nullptr);
    int lastRow = -1;
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      SCOPED_TRACE(i);
      ref = ref->GetNext();
      ASSERT_NE(ref, nullptr);
      ASSERT_EQ(std::string(ref->GetTag()), "REF");
      EXPECT_EQ(MessageTexts(ref->Messages()), c.messages[i]);
      EXPECT_EQ(ref->GetTableKey(), "B.2000A.2000B.2300.REF");
      const int row = ref->GetRowIndex();
      EXPECT_GT(row, lastRow);  // (the claim's usages in their order)
      lastRow = row;
      if (c.codes[i].empty()) continue;
      const std::string key = c.codes[i] + (c.messages[i].empty() ? "" : " failing");
      if (single) {
        // (the definition holds the usage the walk left the last reference of its tag in)
        const CEDIDictSeg* def = DefinitionOf(*ref);
        ASSERT_NE(def, nullptr);
        ASSERT_NE(def->GetElementDef(0), nullptr);
        EXPECT_TRUE(def->GetElementDef(0)->HasCode(0, c.codes[i]));
        rowOf[key] = row;
      } else {
        ASSERT_EQ(rowOf.count(key), 1u) << key;
        EXPECT_EQ(row, rowOf[key]) << key;
      }
    }
    EXPECT_EQ(std::string(ref->GetNext()->GetTag()), "HI");
  };
  for (const Case& c : alone) check(c, true);
  for (const Case& c : together) check(c, false);
}

// A reference whose qualifier the usages before its own refuse goes to its own usage before the
// walk checks it: binding checks it once, in the usage its qualifier names, however far along the
// claim's fourteen usages that is, not once in each usage on the way. A usage never installed is
// not read before it is installed, so the count is that of a claim bound again (as every claim
// after the first few of a file is). Each pass of the walk checks the segment once.
TEST_F(ClaimReferencesTest, ReferenceIsCheckedOnceInItsOwnUsage) {
  CEDITxn* txn = nullptr;
  const auto checksOf = [&](const std::string& refs) {
    if (!Bind(refs)) return std::uint64_t{0};
    const std::uint64_t start = EDIContextChecks();
    txn = Bind(refs);
    return txn ? EDIContextChecks() - start : 0;
  };
  const std::uint64_t withoutReferences = checksOf("");
  ASSERT_GT(withoutReferences, 0u);
  for (const char* refs :
       {"REF*9F*R1~", "REF*G1*1596956922~", "REF*F8*C55~", "REF*D9*T1~", "REF*EA*MRN8577125~"}) {
    SCOPED_TRACE(refs);
    EXPECT_EQ(checksOf(refs), withoutReferences + 1);
    ASSERT_NE(txn, nullptr);
    const CEDISeg* date = txn->FindSegment("DTP");
    ASSERT_NE(date, nullptr);
    const CEDISeg* ref = date->GetNext();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(std::string(ref->GetTag()), "REF");
    EXPECT_EQ(MessageTexts(ref->Messages()), Texts{});
  }
  // Together, in the order of their usages: each checked once.
  EXPECT_EQ(checksOf("REF*9F*R1~REF*G1*1596956922~REF*F8*C55~REF*D9*T1~REF*EA*MRN8577125~"),
            withoutReferences + 5);
}

// Whether a segment would enter a subscriber's level without its HL is asked of the rows alone,
// and a thread keeps the answers by the row and the loop the walk stands in. A second subscriber
// whose HL is missing is found so after a clean one was bound (the two alike but for the HL
// before the SBR), as in a thread that never asked; bound again, it asks nothing afresh and is
// found so again.
TEST_F(ClaimReferencesTest, MissingSubscriberHLIsFoundAfterACleanOneWasBound) {
  const std::string claim =
      "SBR*S*18*GRP77******CI~NM1*IL*1*JONES*ANN****MI*Y0815~N3*1 MAIN ST~N4*DALLAS*TX*752010469~"
      "DMG*D8*19600101*F~NM1*PR*2*UNITED MEDICAL PLAN*****PI*62831~"
      "CLM*B84791995*80***11:B:1*Y*A*Y*Y~DTP*431*D8*20260506~HI*ABK:N390~LX*1~"
      "SV1*HC:99213*80*UN*1***1~DTP*472*D8*20260506~";
  const std::string clean = "HL*3*1*22*0~" + claim;
  const std::string withoutHL = claim;
  // Runs `walk` in a thread of its own: a thread that has asked nothing yet.
  const auto inFreshThread = [](const std::function<void()>& walk) {
    std::thread thread(walk);
    thread.join();
  };
  // The transaction's findings and its segments'.
  const auto findings = [](const CEDITxn* txn) {
    Texts all = MessageTexts(txn->Messages());
    for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) {
      for (const std::string& text : MessageTexts(seg->Messages()))
        all.push_back(std::string(seg->GetTag()) + ": " + text);
    }
    return all;
  };
  Texts alone, cleanFindings, afterClean, again;
  std::uint64_t aloneSearches = 0, afterCleanSearches = 0, againSearches = 1;
  inFreshThread([&] {
    const std::uint64_t start = EDIHLLevelSearches();
    if (const CEDITxn* txn = Bind("", withoutHL)) alone = findings(txn);
    aloneSearches = EDIHLLevelSearches() - start;
  });
  inFreshThread([&] {
    if (const CEDITxn* txn = Bind("", clean)) cleanFindings = findings(txn);
    std::uint64_t start = EDIHLLevelSearches();
    if (const CEDITxn* txn = Bind("", withoutHL)) afterClean = findings(txn);
    afterCleanSearches = EDIHLLevelSearches() - start;
    start = EDIHLLevelSearches();
    if (const CEDITxn* txn = Bind("", withoutHL)) again = findings(txn);
    againSearches = EDIHLLevelSearches() - start;
  });
  EXPECT_EQ(cleanFindings, Texts{});
  bool namesHL = false;
  for (const std::string& text : alone) namesHL = namesHL || text.find("'HL'") != std::string::npos;
  EXPECT_TRUE(namesHL) << ::testing::PrintToString(alone);
  EXPECT_EQ(afterClean, alone);
  EXPECT_EQ(again, alone);
  // (the clean subscriber asks nothing: its rows are entered in order)
  EXPECT_GT(aloneSearches, 0u);
  EXPECT_EQ(afterCleanSearches, aloneSearches);
  EXPECT_EQ(againSearches, 0u);
}

}  // namespace
