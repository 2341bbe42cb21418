// Which manager the process uses while several live, and who keeps the structure check.
#include <gtest/gtest.h>

#include <memory>

#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_txn.h"

namespace {

TEST(ManagerInstance, ASecondManagerGivesTheFirstBackItsPlaceAndItsCheck) {
  auto application = std::make_unique<CEDIDictionaryManager>();
  const EDIStructureCheck installed = GetStructureCheck();
  ASSERT_EQ(CEDIDictionaryManager::Instance(), application.get());
  {
    CEDIDictionaryManager second;
    EXPECT_EQ(CEDIDictionaryManager::Instance(), &second);
  }
  EXPECT_EQ(CEDIDictionaryManager::Instance(), application.get());
  EXPECT_EQ(GetStructureCheck(), installed);  // not the default "valid" check
  application.reset();
  EXPECT_EQ(CEDIDictionaryManager::Instance(), nullptr);
  EXPECT_NE(GetStructureCheck(), installed);  // the last manager takes the check with it
}

TEST(ManagerInstance, TheFirstGoingFirstLeavesTheSecondInPlace) {
  auto first = std::make_unique<CEDIDictionaryManager>();
  auto second = std::make_unique<CEDIDictionaryManager>();
  const EDIStructureCheck installed = GetStructureCheck();
  first.reset();
  EXPECT_EQ(CEDIDictionaryManager::Instance(), second.get());
  EXPECT_EQ(GetStructureCheck(), installed);
  second.reset();
  EXPECT_EQ(CEDIDictionaryManager::Instance(), nullptr);
}

}  // namespace
