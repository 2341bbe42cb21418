// The dictionary browsing tool's arguments for the segment list and the tree.
#include "views/dictionary_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "tools/tests/sheet_fixture.h"

namespace tarn {
namespace {

using DictionaryToolTest = test::SheetDocTest;

void ExpectArgs(const DictionaryToolArgs& args, const char* standard, const char* dictionary, const char* message) {
  EXPECT_EQ(args.standard, standard);
  EXPECT_EQ(args.dictionary, dictionary);
  EXPECT_EQ(args.message, message);
}

TEST(DictionaryToolArguments, TextAndArgumentList) {
  const DictionaryToolArgs args{"ANSI", "4010", "850"};
  EXPECT_EQ(DictionaryToolArgumentText(args), "/S:\"ANSI\" /D:\"4010\" /M:\"850\" ");
  EXPECT_EQ(DictionaryToolArgv(args), (std::vector<std::string>{"/S:ANSI", "/D:4010", "/M:850"}));
  // A value that a shell would act on stays one argument of its own.
  const DictionaryToolArgs odd{"ANSI", "custom/a b;rm -rf x", "$(x)"};
  EXPECT_EQ(DictionaryToolArgv(odd), (std::vector<std::string>{"/S:ANSI", "/D:custom/a b;rm -rf x", "/M:$(x)"}));
  EXPECT_EQ(DictionaryToolArgumentText({}), "/S:\"\" /D:\"\" /M:\"\" ");
}

TEST(DictionaryToolArguments, StandardNames) {
  struct Case {
    int standard;
    const char* name;
  } cases[] = {{EDIStandard::X12, "ANSI"},
               {EDIStandard::EDIFACT, "EDIFACT"},
               {EDIStandard::HL7, "HL7"},
               {EDIStandard::TRADACOMS, "TRADACOM"},
               {EDIStandard::GEIS, "TRADACOM"}};
  for (const Case& c : cases) EXPECT_STREQ(DictionaryToolStandardName(c.standard), c.name) << c.standard;
}

TEST_F(DictionaryToolTest, TreeObjectsNameTheirFirstTransactionsDictionary) {
  Open(test::kX12Order);
  ExpectArgs(DictionaryToolArgsFor(&Txn()), "ANSI", "4010", "850");
  ExpectArgs(DictionaryToolArgsOf(Txn()), "ANSI", "4010", "850");
  // A standard dictionary names no message for its container.
  ExpectArgs(DictionaryToolArgsFor(&Group()), "ANSI", "4010", "");
  ExpectArgs(DictionaryToolArgsFor(&Env()), "ANSI", "4010", "");
  ExpectArgs(DictionaryToolArgsFor(nullptr), "", "", "");
  // Without a transaction the container's own version is named.
  Group().RemoveTransaction(&Txn());
  ExpectArgs(DictionaryToolArgsFor(&Group()), "ANSI", "004010", "");
  ExpectArgs(DictionaryToolArgsFor(&Env()), "ANSI", "00401", "");
}

TEST_F(DictionaryToolTest, EdifactTransaction) {
  Open(test::kEdifactOrder);
  const DictionaryToolArgs args = DictionaryToolArgsFor(&Txn());
  EXPECT_EQ(args.standard, "EDIFACT");
  EXPECT_EQ(args.message, "ORDERS");
  EXPECT_FALSE(args.dictionary.empty());
}

}  // namespace
}  // namespace tarn
