/*
 * A dictionary whose file cannot be opened stays usable: the load fails with an error text,
 * transaction and segment lookups give null, and an element lookup gives an empty definition that
 * still counts as one cached item.
 */
#include <gtest/gtest.h>

#include "dictionary/edi_dictionary.h"

TEST(DictionaryEmpty, MissingFileLeavesAnEmptyDictionaryThatFindsNothing) {
  CEDIDictionary dict;
  EXPECT_FALSE(dict.ReadFile("/nonexistent/ansi4010.dct"));
  EXPECT_NE(dict.GetLoadError().find("cannot open"), std::string::npos);
  EXPECT_FALSE(dict.IsLoaded());
  EXPECT_EQ(dict.GetTransaction("850"), nullptr);
  EXPECT_EQ(dict.GetSegment("N1"), nullptr);
  CEDIDictElem* e = dict.GetElementSet("98");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetComponentCount(), 0);
  EXPECT_EQ(e->GetDataType(0), -1);
  EXPECT_EQ(e->GetComponentTitle(0), nullptr);
  EXPECT_EQ(dict.GetCachedItemCount(), 1u);
  EXPECT_STREQ(dict.GetText(12345), "");
}
