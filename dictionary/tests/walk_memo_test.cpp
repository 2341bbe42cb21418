// The memo of a clean structure walk: every input the walk reads is in its digest, so a
// change of any one of them makes the next validation walk again. The walk counter shows it, and
// so does the memo: a walk answered from the memo leaves it as it was; a walk that ran stores a
// new one (or 0 when it found something), but for a walk that puts back what was changed (a
// segment's row), which stores the same memo again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/tests/check_fixture.h"
#include "engine/edi_standard.h"

namespace {

const char kSource[] = R"(standard X12
version 4010
format 0x500
transaction 850 PO Purchase Order
  row 1 0 ST M 1
  row 1 0 BEG M 1
  row 1 0 REF O 2
  row 1 1 N1 O 1 loop N1 2
  row 1 0 SE M 1
end
segment ST Header
  pos 143 M 1
  pos 329 M 1
end
segment SE Trailer
  pos 96 M 1
  pos 329 M 1
end
segment BEG Beginning
  pos 353 M 1
end
segment REF Reference
  pos 352 M 1
  pos 352 O 1
end
segment N1 Name
  pos 352 M 1
end
element 96 N0 1 10 Number of Included Segments
end
element 143 ID 3 3 Transaction Set Identifier Code
end
element 329 AN 4 9 Transaction Set Control Number
end
element 352 AN 1 80 Description
end
element 353 ID 2 2 Transaction Set Purpose Code
end
)";

const char kBody[] = "ST*850*0001~BEG*00~REF*A*B~REF*C~N1*D~SE*6*0001";

struct Input {
  const char* name;
  std::function<void(CEDITxn&, CEDIDelimiters&)> change;
  bool putBack = false;  // the walk undoes the change
};

TEST(WalkMemo, EveryInputOfTheDigestMakesTheWalkRunAgain) {
  const std::unique_ptr<CEDIDictionary> dict = LoadFixture(kSource);
  const Input inputs[] = {
      {"a value of the same length", [](CEDITxn& t, CEDIDelimiters&) { SegmentAt(t, 3)->SetElement(0, "E"); }},
      {"the segment's row", [](CEDITxn& t, CEDIDelimiters&) { SegmentAt(t, 2)->SetRowIndex(3); }, true},
      {"the segment's tag", [](CEDITxn& t, CEDIDelimiters&) { SegmentAt(t, 3)->SetTag("REG"); }},
      {"the segment's tag, a long one", [](CEDITxn& t, CEDIDelimiters&) { SegmentAt(t, 3)->SetTag("REFERENCE"); }},
      {"the segment definition's revision",
       [](CEDITxn& t, CEDIDelimiters&) { DefinitionOf(*SegmentAt(t, 2))->SetMaxRepeat(1, 1); }},
      {"the segment's definition",
       [](CEDITxn& t, CEDIDelimiters&) { SegmentAt(t, 3)->SetDefinition(DefinitionOf(*SegmentAt(t, 4))); }},
      {"the transaction's standard", [](CEDITxn& t, CEDIDelimiters&) { t.SetStandard(EDIStandard::EDIFACT); }},
      {"the reader's standard", [](CEDITxn&, CEDIDelimiters& d) { d.standard = EDIStandard::EDIFACT; }},
      {"the character set", [](CEDITxn&, CEDIDelimiters& d) { d.SetRestrictExtended(0); }},
      {"the decimal mark", [](CEDITxn&, CEDIDelimiters& d) { d.decimal = ','; }},
      {"the component separator", [](CEDITxn&, CEDIDelimiters& d) { d.component = '>'; }},
      {"the repetition separator", [](CEDITxn&, CEDIDelimiters& d) { d.repetition = '|'; }},
      {"the release character", [](CEDITxn&, CEDIDelimiters& d) { d.release = '!'; }},
      {"the sub-component separator", [](CEDITxn&, CEDIDelimiters& d) { d.subComponent = '#'; }},
      {"the partner's code check", [](CEDITxn&, CEDIDelimiters& d) { d.SetVerifyPartnerCodes(1); }},
      {"the replacement switch", [](CEDITxn&, CEDIDelimiters& d) { d.SetReplaceInvalid(1); }},
      {"the replacement character", [](CEDITxn&, CEDIDelimiters& d) { d.replacement = '_'; }},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    CheckFixture x12(EDIStandard::X12, '*', ':', '~');
    std::unique_ptr<CEDITxn> txn = x12.Build(*dict, "850", kBody);
    const std::uint64_t memo = txn->GetStructureMemo();
    ASSERT_NE(memo, 0u);  // binding walked it clean
    ValidateStructure(*txn, nullptr, 0);
    ASSERT_EQ(txn->GetStructureMemo(), memo);  // nothing changed: answered from the memo
    const int row = SegmentAt(*txn, 2)->GetRowIndex();
    input.change(*txn, x12.Delimiters());
    const std::uint64_t walks = EDIStructureWalks();
    ValidateStructure(*txn, nullptr, 0);
    EXPECT_EQ(EDIStructureWalks(), walks + 1);  // walked again
    if (input.putBack) {
      EXPECT_EQ(SegmentAt(*txn, 2)->GetRowIndex(), row);
      EXPECT_EQ(txn->GetStructureMemo(), memo);  // clean again, over the same data and rows
    } else {
      EXPECT_NE(txn->GetStructureMemo(), memo);
    }
  }
}

// One clean transaction, remembered by the binding's walk.
class CleanWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    txn = x12.Build(*dict, "850", kBody);
    memo = txn->GetStructureMemo();
    ASSERT_NE(memo, 0u);
  }
  const std::unique_ptr<CEDIDictionary> dict = LoadFixture(kSource);
  CheckFixture x12{EDIStandard::X12, '*', ':', '~'};
  std::unique_ptr<CEDITxn> txn;
  std::uint64_t memo = 0;
};

// The walk that checks element repeats answers for one that does not, not the other way.
TEST_F(CleanWalk, CheckingRepeatsWalksAfterAWalkThatDidNot) {
  ValidateStructure(*txn, nullptr, 1);
  const std::uint64_t with = txn->GetStructureMemo();
  EXPECT_NE(with, memo);
  EXPECT_NE(with, 0u);
  ValidateStructure(*txn, nullptr, 0);
  EXPECT_EQ(txn->GetStructureMemo(), with);
}

// The manager the dictionary answers to and its code check are inputs too: a walk remembered
// under no manager runs again under one, and again when the manager's code check is switched.
TEST_F(CleanWalk, TheManagerAndItsCodeCheckAreInputs) {
  CEDIDictionaryManager manager;
  manager.SetVerifyCodes(0);
  dict->SetManager(&manager);
  ValidateStructure(*txn, nullptr, 0);
  const std::uint64_t managed = txn->GetStructureMemo();
  EXPECT_NE(managed, memo);
  manager.SetVerifyCodes(1);
  ValidateStructure(*txn, nullptr, 0);
  EXPECT_NE(txn->GetStructureMemo(), managed);
  dict->SetManager(nullptr);
}

}  // namespace

namespace {

std::uint64_t DigestOf(std::string_view bytes) {
  CEDIWalkDigest d;
  d.Bytes(bytes);
  return d.Value();
}

// The digest of a byte range reads every byte of it once, whatever its length and wherever it
// lies: a change of any one byte changes the digest, and the same bytes elsewhere in memory, or
// with other bytes around them, give the same digest.
TEST(WalkDigest, EveryByteOfARangeCountsWhereverItLies) {
  std::string pool(80, '\0');
  for (std::size_t k = 0; k < pool.size(); ++k) pool[k] = static_cast<char>('A' + (k * 7) % 26);
  for (std::size_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE(length);
    const std::uint64_t here = DigestOf(std::string_view(pool).substr(0, length));
    std::vector<std::uint64_t> seen = {here};
    for (std::size_t offset = 1; offset < 8; ++offset) {
      std::string moved(offset, '#');
      moved.append(pool, 0, length);
      moved.append(8, '#');
      EXPECT_EQ(DigestOf(std::string_view(moved).substr(offset, length)), here);
    }
    for (std::size_t k = 0; k < length; ++k) {
      std::string changed = pool.substr(0, length);
      changed[k] = static_cast<char>(changed[k] ^ 0x20);
      const std::uint64_t other = DigestOf(changed);
      EXPECT_EQ(std::find(seen.begin(), seen.end(), other), seen.end()) << "byte " << k;
      seen.push_back(other);
    }
  }
  // Ranges that differ only in length differ (a shorter one is no prefix of the same digest).
  EXPECT_NE(DigestOf(std::string_view("ABCDEFGHIJ", 9)), DigestOf(std::string_view("ABCDEFGHI\0", 10)));
}

}  // namespace
