// The tree's Insert Envelope, Insert Group and Insert Transaction without their sheets: what a
// new object proposes, the control numbers it draws, and the start rows of a new transaction.
#include "views/tree_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/registry.h"
#include "dictionary/edi_bound_definitions.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "tools/control_numbers.h"
#include "tools/tests/sheet_fixture.h"

namespace tarn {
namespace {

// Fixture for the insert tests. A Propose call returns an object that the caller owns and that is
// not linked yet. The test then sets on it what a user would choose in the sheet, and an Append
// call takes ownership and returns a plain pointer to the linked object. Settings and control
// numbers are stored outside the model, so calls within one test see each other's writes.
class TreeInsertsTest : public test::SheetDocTest {
 protected:
  void TearDown() override {
    controlnrs::seam::SetMachineWritable(-1);
    // The model goes before the dictionaries its transactions are bound to.
    owned_file_.reset();
    SheetDocTest::TearDown();
  }
  // An X12 interchange of the version, to a receiver ZZ/ACME, in a file of its own.
  CEDIEnv& X12Envelope(const std::string& version) {
    // The standard is never set here: an envelope with only a version counts as X12, and the
    // groups proposed from it are expected to be X12. The receiver matters because its qualifier
    // and id, joined as "ZZ,ACME", form the key of its control number entry.
    auto env = std::make_unique<CEDIEnv>();
    env->SetVersion(version);
    env->SetProperty(EDIKey::kReceiverQual, "ZZ");
    env->SetProperty(EDIKey::kReceiverId, "ACME");
    return *AppendNewEnvelope(file_, std::move(env));
  }
  static std::vector<std::string> Tags(const CEDITxn& txn) {
    std::vector<std::string> tags;
    for (const CEDISeg* s = txn.GetFirstSegment(); s; s = s->GetNext()) tags.push_back(s->GetTag());
    return tags;
  }
  // Element indexes start after the tag, so 0 on an ST segment is ST01. A null segment gives a
  // marker text, so a missing segment fails the comparison with a readable message instead of
  // crashing the test.
  static std::string Element(const CEDISeg* seg, int element) {
    return seg ? std::string(seg->GetElement(element)) : std::string("<no segment>");
  }

  // Held by pointer so that TearDown can destroy the model early. A plain member would live until
  // the fixture's destructor, which runs after TearDown. Locals of a test body, such as proposals
  // that were never linked, are gone before TearDown starts.
  std::unique_ptr<CEDIFile> owned_file_ = std::make_unique<CEDIFile>();
  // Bound to the object above, so it must be declared after it. It dangles once TearDown has reset
  // the pointer.
  CEDIFile& file_ = *owned_file_;
};

// With no file passed in, the standard comes from the DefaultStandard setting: 1 is X12, 2
// EDIFACT, 3 HL7, and X12 when nothing is set. A six-character default version is cut to the five
// of an interchange version, so 005010 becomes 00501.
TEST_F(TreeInsertsTest, EnvelopeProposalsFollowTheSettings) {
  struct Case {
    const char* name;
    int defaultStandard;         // -1: not set
    const char* defaultVersion;  // null: not set
    const char* setting;         // a delimiter setting to store, or null
    int settingValue;
    int standard;
    const char* version;  // null: not looked at
    // A 0 in release, decimal or subComponent means that the delimiter is not checked in that row.
    // The other four are compared in every row.
    char terminator, element, component, repetition, release, decimal, subComponent;
  };
  const Case kCases[] = {
      {"defaults", -1, nullptr, nullptr, 0, EDIStandard::X12, "00401", '\n', '*', '~', '+', 0, '.', 0},
      {"default version 004010", 1, "004010", nullptr, 0, EDIStandard::X12, "00401", '\n', '*', '~', '+', 0, '.', 0},
      {"default version 005010", 1, "005010", nullptr, 0, EDIStandard::X12, "00501", '\n', '*', '~', '+', 0, '.', 0},
      {"X12 element setting", 1, nullptr, "X12Element", 0x1d, EDIStandard::X12, "00401", '\n', 0x1d, '~', '+', 0, '.', 0},
      {"EDIFACT", 2, nullptr, nullptr, 0, EDIStandard::EDIFACT, nullptr, '\'', '+', ':', '?', '*', '.', 0},
      {"EDIFACT repeat setting", 2, nullptr, "UNRepeat", '*', EDIStandard::EDIFACT, nullptr, '\'', '+', ':', '*', '*', '.', 0},
      {"HL7", 3, nullptr, nullptr, 0, EDIStandard::HL7, nullptr, '\n', '|', '^', '\\', '~', 0, '&'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that the settings of one row do not reach the next. The third
    // row stores version 005010, while the fourth stores none and expects 00401 again.
    test::ScopedRegistry registry;
    if (c.defaultStandard >= 0) WriteProfileInt("EDI", "DefaultStandard", c.defaultStandard);
    if (c.defaultVersion) WriteProfileString("EDI", "DefaultVersion", c.defaultVersion);
    if (c.setting) WriteProfileInt("EDI", c.setting, c.settingValue);
    const std::unique_ptr<CEDIEnv> env = ProposeEnvelope(nullptr);
    EXPECT_EQ(env->GetStandard(), c.standard);
    if (c.version) {
      EXPECT_EQ(env->GetProperty(EDIKey::kVersion), c.version);
    }
    const CEDIDelimiters& d = env->Delimiters();
    EXPECT_EQ(d.terminator, c.terminator);
    EXPECT_EQ(d.element, c.element);
    EXPECT_EQ(d.component, c.component);
    EXPECT_EQ(d.repetition, c.repetition);
    if (c.release) {
      EXPECT_EQ(d.release, c.release);
    }
    if (c.decimal) {
      EXPECT_EQ(d.decimal, c.decimal);
    }
    if (c.subComponent) {
      EXPECT_EQ(d.subComponent, c.subComponent);
    }
  }
}

TEST_F(TreeInsertsTest, EnvelopeTakesTheStandardOfTheFilesFirstInterchange) {
  // The setting says X12 on purpose: an EDIFACT result can then only come from the interchange
  // already in the file, which outranks the setting.
  WriteProfileInt("EDI", "DefaultStandard", 1);
  auto edifact = std::make_unique<CEDIEnv>();
  edifact->SetStandard(EDIStandard::EDIFACT);
  AppendNewEnvelope(file_, std::move(edifact));
  EXPECT_EQ(NewEnvelopeStandard(&file_), EDIStandard::EDIFACT);
  EXPECT_EQ(ProposeEnvelope(&file_)->Delimiters().terminator, '\'');
  // TRADACOMS keeps the delimiters its standard gives.
  CEDIFile tradacoms;
  auto first = std::make_unique<CEDIEnv>();
  first->SetStandard(EDIStandard::TRADACOMS);
  // Copied before the envelope is moved into the file, because the pointer is null after that.
  const CEDIDelimiters own = first->Delimiters();
  AppendNewEnvelope(tradacoms, std::move(first));
  const std::unique_ptr<CEDIEnv> proposed = ProposeEnvelope(&tradacoms);
  EXPECT_EQ(proposed->Delimiters().terminator, own.terminator);
  EXPECT_EQ(proposed->Delimiters().element, own.element);
  EXPECT_EQ(proposed->Delimiters().component, own.component);
}

// The entry holds three counters: interchange, group and transaction. CompleteNewEnvelope uses the
// first and stores it raised by one with its leading zeros kept. From version 00501 on it also
// puts the caret into ISA11 and into the repetition delimiter.
TEST_F(TreeInsertsTest, NewEnvelopeDrawsTheReceiversNumberAndRepeatsWithCaretFrom00501) {
  ASSERT_TRUE(WriteControlNr("ZZ,ACME", "000000041,17,0005"));
  struct Case {
    const char* qualifier;
    const char* version;
    const char* control;   // expected
    const char* standard;  // ISA11 expected
    char repetition;
  };
  // The order of the rows matters, since they share one entry. The three ZZ rows draw 41, 42 and
  // 43, which leaves 44 stored. The 01 row draws nothing, and the group and transaction counters
  // stay as they were.
  const Case kCases[] = {
      {"ZZ", "00501", "000000041", "^", '^'},
      {"ZZ", "00601", "000000042", "^", '^'},
      {"ZZ", "00401", "000000043", "U", '+'},
      {"01", "00501", "KEPT", "^", '^'},  // no entry for 01/ACME: the sheet's number stays
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.qualifier) + " " + c.version);
    std::unique_ptr<CEDIEnv> env = ProposeEnvelope(nullptr);
    env->SetProperty(EDIKey::kReceiverQual, c.qualifier);
    env->SetProperty(EDIKey::kReceiverId, "ACME");
    // A marker instead of a number, so the last row can show that the value was left alone. The
    // "U" below does the same for ISA11, which keeps it only for 00401.
    env->SetProperty(EDIKey::kControl, "KEPT");
    env->SetVersion(c.version);
    env->SetProperty(EDIKey::kStandard, "U");
    CompleteNewEnvelope(*env);
    EXPECT_EQ(env->GetProperty(EDIKey::kControl), c.control);
    EXPECT_EQ(env->GetProperty(EDIKey::kStandard), c.standard);
    EXPECT_EQ(env->Delimiters().repetition, c.repetition);
  }
  EXPECT_EQ(ReadControlNrs()["ZZ,ACME"], "000000044,17,0005");
}

// The default version is used only if its standard is X12 and it belongs to the interchange's
// version. For 00401 the default 004010X098A1 is taken whole with its guide, while 005010 is
// passed over and the interchange's own version, extended to 004010, is proposed.
TEST_F(TreeInsertsTest, GroupVersionProposals) {
  struct Case {
    const char* name;
    int defaultStandard;         // -1: not set
    const char* defaultVersion;  // null: not set
    const char* envVersion;
    const char* version;
  };
  const Case kCases[] = {
      {"nothing set", -1, nullptr, "00401", "004010"},
      {"default 004010", 1, "004010", "00401", "004010"},
      {"default of another version", 1, "005010", "00401", "004010"},
      {"default with a guide", 1, "004010X098A1", "00401", "004010X098A1"},
      {"default of another standard", 2, "004010X098A1", "00401", "004010"},
      {"interchange 00501", -1, nullptr, "00501", "005010"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ScopedRegistry registry;
    if (c.defaultStandard >= 0) WriteProfileInt("EDI", "DefaultStandard", c.defaultStandard);
    if (c.defaultVersion) WriteProfileString("EDI", "DefaultVersion", c.defaultVersion);
    CEDIFile file;
    auto env = std::make_unique<CEDIEnv>();
    env->SetVersion(c.envVersion);
    CEDIEnv* raw = AppendNewEnvelope(file, std::move(env));
    const std::unique_ptr<CEDIGrp> group = ProposeGroup(*raw);
    EXPECT_EQ(group->GetStandard(), EDIStandard::X12);
    EXPECT_EQ(group->GetProperty(EDIKey::kVersion), c.version);
    EXPECT_EQ(raw->GetGroupCount(), 0);  // not linked in before the sheet's OK
  }
}

TEST_F(TreeInsertsTest, EdifactGroupTakesTheDefaultVersionOfItsStandard) {
  auto env = std::make_unique<CEDIEnv>();
  env->SetStandard(EDIStandard::EDIFACT);
  CEDIEnv* raw = AppendNewEnvelope(file_, std::move(env));
  // Without a default there is nothing to derive an EDIFACT version from, so it stays empty. The
  // second proposal below sees the new settings, as they are read at each call. "D.96A" is split
  // at the dot into version and release.
  EXPECT_EQ(ProposeGroup(*raw)->GetProperty(EDIKey::kVersion), "");
  WriteProfileInt("EDI", "DefaultStandard", 2);
  WriteProfileString("EDI", "DefaultVersion", "D.96A");
  const std::unique_ptr<CEDIGrp> group = ProposeGroup(*raw);
  EXPECT_EQ(group->GetProperty(EDIKey::kVersion), "D");
  EXPECT_EQ(group->GetProperty(EDIKey::kRelease), "96A");
}

// The entry is found although its key is in lower case and the receiver is not, and it is written
// back under the key as stored. The group draws the second counter and the transactions the third.
// The first stays 7, because linking an envelope draws nothing.
TEST_F(TreeInsertsTest, GroupAndTransactionDrawTheirNumbersFromTheReceiversEntry) {
  ASSERT_TRUE(WriteControlNr("zz,acme", "7,0017,0005"));
  CEDIEnv& env = X12Envelope("00401");
  std::unique_ptr<CEDIGrp> group = ProposeGroup(env);
  EXPECT_EQ(group->GetProperty(EDIKey::kControl), "0017");
  CEDIGrp* linked = AppendNewGroup(manager_.get(), env, std::move(group));
  EXPECT_EQ(env.GetGroupCount(), 1);
  EXPECT_EQ(linked->GetParent(), &env);
  // The number is drawn when the transaction is proposed, not when it is linked. This proposal is
  // dropped at once, yet 0005 is used up and the next one gets 0006.
  EXPECT_EQ(ProposeTransaction(manager_.get(), *linked)->GetProperty(EDIKey::kControl), "0005");
  EXPECT_EQ(ProposeTransaction(manager_.get(), *linked)->GetProperty(EDIKey::kControl), "0006");
  EXPECT_EQ(ReadControlNrs()["zz,acme"], "7,0018,0007");
  // A receiver without an entry keeps the clock's numbers.
  CEDIEnv& other = X12Envelope("00401");
  other.SetProperty(EDIKey::kReceiverId, "NOBODY");
  // The value depends on the time, so the test can only check that there is one. The entry of the
  // other receiver must not move.
  const std::string clockControl = ProposeGroup(other)->GetProperty(EDIKey::kControl);
  EXPECT_FALSE(clockControl.empty());
  EXPECT_EQ(ReadControlNrs()["zz,acme"], "7,0018,0007");
}

// The proposal carries the first six characters, 004010, of the group's 004010X098A1. Linking
// replaces them with the group's full version. The guide part does not go into the release, which
// stays empty both times.
TEST_F(TreeInsertsTest, TransactionShowsSixCharactersAndCarriesTheGroupsFullVersion) {
  CEDIEnv& env = X12Envelope("00401");
  std::unique_ptr<CEDIGrp> proposed = ProposeGroup(env);
  proposed->SetProperty(EDIKey::kVersion, "004010X098A1");
  CEDIGrp* group = AppendNewGroup(manager_.get(), env, std::move(proposed));
  std::unique_ptr<CEDITxn> txn = ProposeTransaction(manager_.get(), *group);
  EXPECT_EQ(txn->GetProperty(EDIKey::kTxn), "NONAME");
  EXPECT_EQ(txn->GetStandard(), EDIStandard::X12);
  EXPECT_EQ(txn->GetProperty(EDIKey::kVersion), "004010");
  EXPECT_EQ(txn->GetProperty(EDIKey::kRelease), "");
  ASSERT_NE(txn->GetDictionary(), nullptr);  // the 4010 dictionary lists the sheet's transactions
  // The type must be set before linking, because AppendNewTransaction looks up the definition by
  // it to create the start rows.
  txn->SetProperty(EDIKey::kTxn, "850");
  CEDITxn* added = AppendNewTransaction(manager_.get(), *group, std::move(txn));
  EXPECT_EQ(added->GetParent(), group);
  EXPECT_EQ(added->GetProperty(EDIKey::kVersion), "004010X098A1");
  EXPECT_EQ(added->GetProperty(EDIKey::kRelease), "");
  EXPECT_EQ(group->GetTransactionCount(), 1);
}

// Linking fills the transaction from its definition. The number 0042 drawn by the proposal ends up
// in both ST02 and SE02, and the guide chosen in the sheet in ST03. SE01 is 4 for ST, BHT, HL and
// SE.
TEST_F(TreeInsertsTest, NewTransactionGetsTheMandatoryStartRowsOfItsDefinition) {
  ASSERT_TRUE(WriteControlNr("ZZ,ACME", "1,1,0042"));
  CEDIEnv& env = X12Envelope("00501");
  std::unique_ptr<CEDIGrp> proposed = ProposeGroup(env);
  ASSERT_EQ(proposed->GetProperty(EDIKey::kVersion), "005010");
  CEDIGrp* group = AppendNewGroup(manager_.get(), env, std::move(proposed));
  std::unique_ptr<CEDITxn> txn = ProposeTransaction(manager_.get(), *group);
  // The sheet's choices.
  txn->SetProperty(EDIKey::kTxn, "270");
  txn->SetProperty(EDIKey::kIcRef, "005010X279A1");
  CEDITxn* added = AppendNewTransaction(manager_.get(), *group, std::move(txn));
  ASSERT_NE(DefinitionOf(*added), nullptr);
  // The 270's mandatory rows of its top level and the loop it must open, in their order.
  EXPECT_EQ(Tags(*added), (std::vector<std::string>{"ST", "BHT", "HL", "SE"}));
  const CEDISeg* st = added->GetFirstSegment();
  EXPECT_EQ(Element(st, 0), "270");
  EXPECT_EQ(Element(st, 1), "0042");
  EXPECT_EQ(Element(st, 2), "005010X279A1");
  const CEDISeg* se = added->GetLastSegment();
  EXPECT_EQ(Element(se, 0), "4");  // the segments at that moment, SE included
  EXPECT_EQ(Element(se, 1), "0042");
  // The 850 has other mandatory rows.
  std::unique_ptr<CEDITxn> order = ProposeTransaction(manager_.get(), *group);
  order->SetProperty(EDIKey::kTxn, "850");
  CEDITxn* second = AppendNewTransaction(manager_.get(), *group, std::move(order));
  EXPECT_EQ(Tags(*second), (std::vector<std::string>{"ST", "BEG", "PO1", "SE"}));
  EXPECT_EQ(Element(second->GetLastSegment(), 0), "4");
}

// A missing definition is not an error: the transaction is still linked and counted in its group,
// but has no segments, not even ST and SE.
TEST_F(TreeInsertsTest, TransactionWithoutDefinitionStaysEmpty) {
  CEDIEnv& env = X12Envelope("00401");
  CEDIGrp* group = AppendNewGroup(manager_.get(), env, ProposeGroup(env));
  // "NONAME" names no definition; an unknown version has no dictionary.
  CEDITxn* unnamed = AppendNewTransaction(manager_.get(), *group, ProposeTransaction(manager_.get(), *group));
  EXPECT_EQ(unnamed->GetFirstSegment(), nullptr);
  std::unique_ptr<CEDIGrp> proposed = ProposeGroup(env);
  proposed->SetProperty(EDIKey::kVersion, "009990");
  CEDIGrp* unknownGroup = AppendNewGroup(manager_.get(), env, std::move(proposed));
  std::unique_ptr<CEDITxn> unknown = ProposeTransaction(manager_.get(), *unknownGroup);
  EXPECT_EQ(unknown->GetDictionary(), nullptr);
  unknown->SetProperty(EDIKey::kTxn, "850");
  EXPECT_EQ(AppendNewTransaction(manager_.get(), *unknownGroup, std::move(unknown))->GetFirstSegment(), nullptr);
  EXPECT_EQ(group->GetTransactionCount(), 1);
  EXPECT_EQ(unknownGroup->GetTransactionCount(), 1);
}

// Uses a group from an opened document, so version and release come from real data and not from
// settings. Both are copied to the proposal, and together they must lead to a dictionary.
TEST_F(TreeInsertsTest, EdifactTransactionNamesItsDictionaryByVersionAndRelease) {
  CVeltraDoc& doc = Open(test::kEdifactOrder);
  CEDIGrp& group = *doc.GetFirstEnvelope()->GetFirstGroup();
  std::unique_ptr<CEDITxn> txn = ProposeTransaction(manager_.get(), group);
  EXPECT_EQ(txn->GetStandard(), EDIStandard::EDIFACT);
  EXPECT_EQ(txn->GetProperty(EDIKey::kVersion), group.GetProperty(EDIKey::kVersion));
  EXPECT_EQ(txn->GetProperty(EDIKey::kRelease), group.GetProperty(EDIKey::kRelease));
  EXPECT_NE(txn->GetDictionary(), nullptr);
}

}  // namespace
}  // namespace tarn
