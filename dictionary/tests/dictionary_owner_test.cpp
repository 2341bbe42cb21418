// Which manager a dictionary answers to while several live.
#include <gtest/gtest.h>

#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_standard.h"
#include "tarnix_build_dirs.h"

namespace {

// Each manager loads its own copy and keeps the tables of it; a dictionary read on its own
// answers to none.
TEST(DictionaryOwner, ADictionaryAnswersToTheManagerThatLoadedIt) {
  CEDIDictionaryManager first;
  CEDIDictionaryManager second;
  first.SetDataPath(TARNIX_BUILD_DICTIONARY_DIR);
  second.SetDataPath(TARNIX_BUILD_DICTIONARY_DIR);
  CEDIDictionary* mine = first.GetDictionary(EDIStandard::X12, "4010");
  CEDIDictionary* theirs = second.GetDictionary(EDIStandard::X12, "4010");
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine->GetManager(), &first);
  EXPECT_EQ(theirs->GetManager(), &second);
  EXPECT_NE(first.GetPackagingCodes(mine), nullptr);
  EXPECT_EQ(first.GetPackagingCodes(theirs), nullptr);
  CEDIDictionary alone;
  EXPECT_EQ(alone.GetManager(), nullptr);
}

}  // namespace
