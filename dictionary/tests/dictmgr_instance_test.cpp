// Which manager the process uses while several live.
#include <gtest/gtest.h>

#include <memory>

#include "dictionary/edi_dictionary_manager.h"

namespace {

// Constructing a manager makes it the current one, and destroying it brings back the one before.
// With none left, Instance() is null.
TEST(ManagerInstance, ASecondManagerGivesTheFirstBackItsPlace) {
  auto application = std::make_unique<CEDIDictionaryManager>();
  ASSERT_EQ(CEDIDictionaryManager::Instance(), application.get());
  {
    CEDIDictionaryManager second;
    EXPECT_EQ(CEDIDictionaryManager::Instance(), &second);
  }
  EXPECT_EQ(CEDIDictionaryManager::Instance(), application.get());
  application.reset();
  EXPECT_EQ(CEDIDictionaryManager::Instance(), nullptr);
}

// Here the manager that goes first is not the current one. It must also be forgotten, or
// destroying the second would bring back a dangling pointer.
TEST(ManagerInstance, TheFirstGoingFirstLeavesTheSecondInPlace) {
  auto first = std::make_unique<CEDIDictionaryManager>();
  auto second = std::make_unique<CEDIDictionaryManager>();
  first.reset();
  EXPECT_EQ(CEDIDictionaryManager::Instance(), second.get());
  second.reset();
  EXPECT_EQ(CEDIDictionaryManager::Instance(), nullptr);
}

}  // namespace
