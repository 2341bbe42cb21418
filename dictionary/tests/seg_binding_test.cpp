// Segments bound to dictionary definitions: element definitions, type and
// length figures, code descriptions.
#include <gtest/gtest.h>

#include "dict_fixture.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "engine/edi_env.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

namespace {

TEST(SegBinding, X12SegmentAndElementFigures) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIEnv parent;
  parent.SetDictionary(dict.get());
  CEDISeg n1("N1");
  n1.SetParent(&parent);
  ASSERT_EQ(BindSegment(n1), 1);
  ASSERT_NE(DefinitionOf(n1), nullptr);
  ASSERT_NE(GetElementDef(n1, 0), nullptr);
  EXPECT_STREQ(GetElementDef(n1, 0)->GetId(), "98");
  EXPECT_EQ(GetElementDefValue(n1, 1, 0, 0, -1), 'I');
  EXPECT_EQ(GetElementDefValue(n1, 2, 0, 0, -1), 2);
  EXPECT_EQ(GetElementDefValue(n1, 3, 0, 0, -1), 3);
  EXPECT_EQ(GetElementDefValue(n1, 5, 0, 0, -1), -1);
  EXPECT_EQ(GetElementDef(n1, 99), nullptr);

  n1.SetElement(0, "BT");
  std::string out = "x";
  GetFormattedValue(n1, out, 0, 0, 0, 0);  // a simple element: the value itself
  EXPECT_EQ(out, "BT");
  GetFormattedValue(n1, out, 99, 0, 0, 0);  // outside the definition
  EXPECT_EQ(out, "");

  CEDISeg unknown("QQ9");
  unknown.SetParent(&parent);
  EXPECT_EQ(BindSegment(unknown), 0);

  // A copy holds its own reference; both go back when the segments die.
  int refs = DefinitionOf(n1)->GetRefCount();
  {
    CEDISeg copy;
    copy.SetParent(&parent);
    copy.CopyFrom(n1);
    EXPECT_EQ(DefinitionOf(copy), DefinitionOf(n1));
    EXPECT_EQ(DefinitionOf(n1)->GetRefCount(), refs + 1);
  }
  EXPECT_EQ(DefinitionOf(n1)->GetRefCount(), refs);
}

// What a segment or transaction is bound to is read as the dictionary's definition of its own
// kind only: a definition of the other kind reads as none, never as the wrong class.
TEST(SegBinding, DefinitionOfAnotherKindReadsAsNone) {
  auto dict = LoadBuilt("ansi4010.dct");
  CEDIEnv parent;
  parent.SetDictionary(dict.get());
  CEDISeg n1("N1");
  n1.SetParent(&parent);
  CEDIDictTxn* order = dict->GetTransaction("850");
  ASSERT_NE(order, nullptr);
  n1.SetDefinition(order);
  ASSERT_EQ(n1.GetDefinition(), order);
  EXPECT_EQ(DefinitionOf(n1), nullptr);
  EXPECT_EQ(GetElementDef(n1, 0), nullptr);

  CEDITxn txn("850", nullptr, nullptr);
  CEDIDictSeg* beg = dict->GetSegment("BEG");
  ASSERT_NE(beg, nullptr);
  txn.SetDefinition(beg);
  ASSERT_EQ(txn.GetDefinition(), beg);
  EXPECT_EQ(DefinitionOf(txn), nullptr);
  // Bound to their own kinds, both read as they are.
  CEDIDictTxn* again = dict->GetTransaction("850");
  txn.SetDefinition(again);
  EXPECT_EQ(DefinitionOf(txn), again);
  ASSERT_EQ(BindSegment(n1), 1);
  ASSERT_NE(DefinitionOf(n1), nullptr);
  EXPECT_STREQ(DefinitionOf(n1)->GetId(), "N1");
}

TEST(SegBinding, Hl7ZSegmentsAndSubComponentCodes) {
  auto dict = LoadFixture(R"(
standard HL7
version 2.6
format 0x500
segment ZAB Binding
  pos PLACE M
end
element TX AN 1 12 Text
end
element CC ID 1 4 Country table
  code ISO3166=ISO country code table
end
composite CODED Coded
  comp TX O
  comp CC M
end
composite PLACE Place
  comp TX M
  comp CODED O
end
)");
  CEDIEnv parent;
  parent.SetDictionary(dict.get());
  CEDISeg zzz("ZAB");
  zzz.SetParent(&parent);
  ASSERT_EQ(BindSegment(zzz), 1);
  CEDISeg zother("ZQQ");  // not defined, but a Z-segment counts as defined in HL7
  zother.SetParent(&parent);
  EXPECT_EQ(BindSegment(zother), 1);
  EXPECT_EQ(DefinitionOf(zother), nullptr);
  CEDISeg other("QQQ");
  other.SetParent(&parent);
  EXPECT_EQ(BindSegment(other), 0);

  zzz.SetValue(0, 1, 1, "ISO3166");
  std::string out;
  GetFormattedValue(zzz, out, 0, 1, 1, 0);
  EXPECT_EQ(out, "ISO country code table");
  zzz.SetValue(0, 1, 0, "Q");
  GetFormattedValue(zzz, out, 0, 1, 0, 0);
  EXPECT_EQ(out, "Q");
  EXPECT_EQ(GetElementDefValue(zzz, 3, 0, 1, 1), 4);
  EXPECT_EQ(GetElementDefValue(zzz, 1, 0, 1, 1), 'I');
}

}  // namespace
