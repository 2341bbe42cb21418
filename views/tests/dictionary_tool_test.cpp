// The dictionary browsing tool's arguments for the segment list and the tree.
#include "dictionary/edi_dictionary_binding.h"
#include "views/dictionary_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"

#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "tools/tests/sheet_fixture.h"
#include "tarnix_build_dirs.h"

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

TEST_F(DictionaryToolTest, CustomDictionaryIsNamedByItsFileWithoutTheEnding) {
  // A partner's custom dictionary: the 4010 test dictionary under "custom".
  test::ScratchDir data{"tarnwell-custom-dct"};
  std::filesystem::create_directories(data.Path() + "/custom");
  std::string source = TARNIX_BUILD_DICTIONARY_DIR;  // built in place: GCC -O1 saw a false bound in a sum
  source += "/ansi4010.dct";
  std::filesystem::copy_file(source, data.Path() + "/custom/acme.dct");
  manager_ = dictmgr_test::StartManagerOn(data.Path());
  CEDIDictionary* custom = manager_->GetDictionary(EDIStandard::X12, "custom\\acme");
  ASSERT_NE(custom, nullptr);
  ASSERT_TRUE(custom->IsCustom());
  CEDIEnv env;
  auto group = std::make_unique<CEDIGrp>(nullptr, &env.Delimiters());
  CEDIGrp* g = group.get();
  env.AddGroup(std::move(group));
  auto txn = std::make_unique<CEDITxn>("850", custom, g->GetDelimiters());
  CEDITxn* t = txn.get();
  g->AddTransaction(std::move(txn), CEDIGrp::kKeepBinding);
  t->SetDictionary(custom);
  BindTransaction(manager_.get(), *t, 0);
  ExpectArgs(DictionaryToolArgsFor(t), "ANSI", "custom/acme", "850");
  // Its group and interchange name it too, with the transaction's set as the message.
  ExpectArgs(DictionaryToolArgsFor(g), "ANSI", "custom/acme", "850");
  ExpectArgs(DictionaryToolArgsFor(&env), "ANSI", "custom/acme", "850");
}

}  // namespace
}  // namespace tarn
