#include <gtest/gtest.h>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "engine/edi_clock.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "txn_fixture.h"

namespace {

using V = std::vector<int>;

class GrpTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSyntax(env, EDIStandard::X12, '*', ':', '~'); }
  std::unique_ptr<CEDITxn> Txn850(std::string_view control, std::string_view body = "BEG*00*SA~") {
    auto txn = std::make_unique<CEDITxn>("850", nullptr, &env.Delimiters());
    txn->SetStandard(EDIStandard::X12);
    txn->SetProperty(EDIKey::kControl, control);
    AddSegments(*txn, body);
    return txn;
  }
  CEDIEnv env;
};

TEST_F(GrpTest, ConstructionDefaults) {
  CEDIGrp grp(nullptr, &env.Delimiters());
  EXPECT_EQ(grp.GetProperty(EDIKey::kVersion), "003070");
  EXPECT_EQ(grp.GetProperty(EDIKey::kStandard), "X");
  EXPECT_EQ(grp.GetProperty(EDIKey::kVisible), "true");
  EXPECT_EQ(grp.GetProperty(EDIKey::kDate).size(), 8u);
  EXPECT_EQ(grp.GetTransactionCount(), 0);
  grp.SetStandard(EDIStandard::EDIFACT);
  EXPECT_EQ(grp.GetProperty(EDIKey::kStandard), "UN");
}

TEST_F(GrpTest, GsChecks) {
  struct Case {
    const char *name, *gs;
    V codes;
    const char* firstText;
    int firstPosition;
  } cases[] = {
      {"valid", "PO*S*R*20240101*1200*1*X*004010~", {}, "", -1},
      {"nine elements", "PO*S*R*20240101*1200*1*X*004010*EXTRA~", {403}, "too many elements in GS ", -1},
      {"GS03 empty", "PO*S**20240101*1200*1*X*004010~", {401}, "Mandatory element missing for segment 'GS' at position 3", 2},
      {"GS01 short", "P*S*R*20240101*1200*1*X*004010~", {404}, "element too short 'GS' - actually:1, standard:2", -1},
      {"GS01 long", "POX*S*R*20240101*1200*1*X*004010~", {405}, "element too long 'GS' - actually:3, standard:2", -1},
      {"bad control", "PO*S*R*20240101*1200*1A*X*004010~", {406}, "Invalid control number '1A'", -1},
      {"bad date", "PO*S*R*20241301*1200*1*X*004010~", {408}, "Invalid date '20241301'", -1},
      {"bad time", "PO*S*R*20240101*2561*1*X*004010~", {409}, "Invalid time '2561'", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIGrp grp(nullptr, &env.Delimiters());
    CEDISeg gs("GS");
    ReadSegment(gs, c.gs, env.Delimiters());
    EXPECT_EQ(grp.ParseHeader(gs), 1);
    EXPECT_EQ(MessageCodes(grp.Messages()), c.codes);
    if (!c.codes.empty()) {
      EXPECT_EQ(grp.Messages().GetFirst()->GetText(), c.firstText);
      EXPECT_EQ(grp.Messages().GetFirst()->GetPosition(), c.firstPosition);
    }
  }
  CEDIGrp grp(nullptr, &env.Delimiters());
  CEDISeg gs("GS");
  ReadSegment(gs, "PO*SND*RCV*20240101*1200*17*X*004010~", env.Delimiters());
  grp.ParseHeader(gs);
  EXPECT_EQ(grp.GetProperty(EDIKey::kSender), "SND");
  EXPECT_EQ(grp.GetProperty(EDIKey::kControl), "17");
  EXPECT_EQ(grp.GetProperty(EDIKey::kVersion), "004010");
}

// A group made for an X12 reader to read a GS holds after the read what one made with the
// defaults holds, whatever the GS holds: the header sets each default it skipped.
TEST_F(GrpTest, ReadingAGsLeavesNoDefaultUnset) {
  for (const char* text : {"PO*S*R*20240101*1200*1*X*004010~", "PO*S*R*20240101*1200*1*X*004010*EXTRA~",
                           "PO*S**20240101*1200*1*X*004010~", "PO*S*R~", "~", "PO*S:1*R*20240101*1200*1:2*X*004010~"}) {
    SCOPED_TRACE(text);
    CEDISeg gs("GS");
    ReadSegment(gs, text, env.Delimiters());
    CEDIGrp defaults(nullptr, &env.Delimiters());
    CEDIGrp reading(CEDIGrp::ReadingGS{}, &env.Delimiters());
    std::vector<std::vector<std::pair<std::string, std::string>>> listed;
    for (CEDIGrp* grp : {&defaults, &reading}) {
      EXPECT_EQ(grp->ParseHeader(gs), 1);
      listed.emplace_back();
      for (const auto& [key, value] : grp->GetPropertyMap()) listed.back().emplace_back(key, value);
    }
    EXPECT_EQ(listed[0], listed[1]);
    EXPECT_EQ(listed[1].size(), 9u);  // the GS's eight and "visible"
    EXPECT_EQ(MessageCodes(defaults.Messages()), MessageCodes(reading.Messages()));
    EXPECT_EQ(reading.GetStandard(), EDIStandard::X12);
    EXPECT_TRUE(reading.IsVisible());
  }
}

TEST_F(GrpTest, UngAndBhsHeaders) {
  CEDIEnv un;
  SetSyntax(un, EDIStandard::EDIFACT, '+', ':', '\'');
  struct Case {
    const char *name, *ung, *version, *release;
  } cases[] = {{"no UNG07", "ORDERS+snd:zz+rcv:14+240101:1200+G1+UN", "003070", ""},
               {"UNG07 empty parts", "ORDERS+snd:zz+rcv:14+240101:1200+G1+UN+:", "D", "95A"},
               {"UNG07", "ORDERS+snd:zz+rcv:14+240101:1200+G1+UN+D:96A+PW", "D", "96A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIGrp grp(nullptr, &un.Delimiters());
    CEDISeg ung("UNG");
    ReadSegment(ung, std::string(c.ung) + "'", un.Delimiters());
    EXPECT_EQ(grp.ParseHeader(ung), 1);
    EXPECT_EQ(grp.GetProperty(EDIKey::kVersion), c.version);
    EXPECT_EQ(grp.GetProperty(EDIKey::kRelease), c.release);
    EXPECT_EQ(grp.GetProperty(EDIKey::kSender), "snd");
    EXPECT_EQ(grp.GetProperty(EDIKey::kSenderQual), "ZZ");
    EXPECT_EQ(grp.GetProperty(EDIKey::kReceiver), "RCV");
    EXPECT_EQ(grp.GetProperty(EDIKey::kControl), "G1");
    EXPECT_EQ(MessageCodes(grp.Messages()), V{});
  }

  CEDIEnv hl7;
  SetSyntax(hl7, EDIStandard::HL7, '|', '^', '\r');
  CEDIGrp batch(nullptr, &hl7.Delimiters());
  CEDISeg bhs("BHS");
  for (int i = 0; i < 12; ++i) bhs.SetElement(i, "");
  bhs.SetElement(3, "SENDER");
  bhs.SetElement(5, "RECEIVER");
  bhs.SetElement(11, "REF1");
  EXPECT_EQ(batch.ParseHeader(bhs), 1);
  EXPECT_EQ(batch.GetProperty(EDIKey::kControl), "REF1");
  EXPECT_EQ(batch.GetProperty(EDIKey::kReferenceId), "REF1");
  EXPECT_EQ(batch.GetProperty(EDIKey::kSender), "SENDER");
  EXPECT_EQ(batch.GetProperty(EDIKey::kReceiver), "RECEIVER");
  EXPECT_EQ(batch.GetProperty(EDIKey::kSeparator), "|");
}

TEST_F(GrpTest, DateLength) {
  struct Case {
    const char* version;
    int length;
  } cases[] = {{"003040", 6}, {"004010", 8}, {"003072", 8}, {"002001", 6}, {"D", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CEDIGrp grp(nullptr, &env.Delimiters());
    grp.SetProperty(EDIKey::kVersion, c.version);
    EXPECT_EQ(grp.GetDateLength(), c.length);
  }
}

TEST_F(GrpTest, X12WriteWithComputedTrailer) {
  CEDIGrp grp(nullptr, &env.Delimiters());
  CEDISeg gs("GS");
  ReadSegment(gs, "PO*S*R*20240101*1200*7*X*003040~", env.Delimiters());
  grp.ParseHeader(gs);
  grp.SetProperty(EDIKey::kTrailerCount, "9");
  grp.AddTransaction(Txn850("0001"), 0);
  grp.AddTransaction(Txn850("0002", "BEG*00*SA~PO1*1~"), 0);
  // The GS goes out as read (its eight-digit date too); counts come from the model.
  EXPECT_EQ(WriteGrp(grp),
            "GS*PO*S*R*20240101*1200*7*X*003040~"
            "ST*850*0001~BEG*00*SA~SE*3*0001~"
            "ST*850*0002~BEG*00*SA~PO1*1~SE*4*0002~"
            "GE*2*7~");
  // A date set since loses its century before version 003072; the other fields stay as read.
  grp.SetProperty(EDIKey::kDate, "20240202");
  EXPECT_EQ(WriteGrp(grp).substr(0, 34), "GS*PO*S*R*240202*1200*7*X*003040~S");
  grp.SetProperty(EDIKey::kDate, "20240101");
  grp.SetProperty(EDIKey::kControl, "8");
  EXPECT_EQ(WriteGrp(grp).substr(0, 34), "GS*PO*S*R*20240101*1200*8*X*003040");
  grp.SetProperty(EDIKey::kControl, "7");
  grp.SetProperty(EDIKey::kVersion, "004010");
  std::string gsText;
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  grp.WriteGS(stream, &gsText);
  EXPECT_EQ(gsText, "GS*PO*S*R*20240101*1200*7*X*004010~");
  EXPECT_EQ(out, gsText);
  // An invisible group writes its transactions only.
  grp.SetProperty(EDIKey::kVisible, "false");
  EXPECT_EQ(WriteGrp(grp).substr(0, 3), "ST*");
}

TEST_F(GrpTest, EdifactWrite) {
  CEDIEnv un;
  SetSyntax(un, EDIStandard::EDIFACT, '+', ':', '\'');
  CEDIGrp grp(nullptr, &un.Delimiters());
  grp.SetStandard(EDIStandard::EDIFACT);
  CEDISeg ung("UNG");
  ReadSegment(ung, "ORDERS+snd:zz+rcv+20240101:1200+G1+UN+D:96A'", un.Delimiters());
  grp.ParseHeader(ung);
  auto txn = std::make_unique<CEDITxn>("ORDERS", nullptr, &un.Delimiters());
  txn->SetStandard(EDIStandard::EDIFACT);
  txn->SetProperty(EDIKey::kControl, "M1");
  txn->SetProperty(EDIKey::kRelease, "96A");
  AddSegments(*txn, "BGM+220+PO1'");
  grp.AddTransaction(std::move(txn), 0);
  // As read: the sender keeps its case, the date its century.
  EXPECT_EQ(WriteGrp(grp),
            "UNG+ORDERS+snd:zz+rcv+20240101:1200+G1+UN+D:96A'"
            "UNH+M1+ORDERS:D:96A:UN'BGM+220+PO1'UNT+3+M1'"
            "UNE+1+G1'");
  // Changed values go in as the writer puts them (upper case, six-digit date); the rest stays.
  grp.SetProperty(EDIKey::kReceiver, "new");
  grp.SetProperty(EDIKey::kDate, "20240202");
  EXPECT_EQ(WriteGrp(grp).substr(0, 46), "UNG+ORDERS+snd:zz+NEW+240202:1200+G1+UN+D:96A'");
  // A group the program builds is written from its properties alone.
  CEDIGrp built(nullptr, &un.Delimiters());
  built.SetStandard(EDIStandard::EDIFACT);
  built.CopyFrom(grp);
  EXPECT_EQ(WriteGrp(built).substr(0, 46), "UNG+ORDERS+SND:ZZ+NEW+240202:1200+G1+UN+D:96A'");
}

TEST_F(GrpTest, TransactionListOperations) {
  CEDIGrp grp(nullptr, &env.Delimiters());
  grp.AddTransaction(Txn850("1"), 0);
  CEDITxn* second = nullptr;
  {
    auto t = Txn850("2");
    second = t.get();
    grp.AddTransaction(std::move(t), 0);
  }
  // Adding the last one again leaves the list as it is and says so; a loop over the raw
  // links ends there.
  EXPECT_FALSE(grp.LastAddedAgain());
  grp.AddLastAgain(second, 0);
  EXPECT_EQ(grp.GetTransactionCount(), 2);
  EXPECT_TRUE(grp.LastAddedAgain());
  EXPECT_EQ(second->GetNext(), nullptr);
  EXPECT_EQ(CEDIGrp::NextOf(second), nullptr);
  int linked = 0;
  for (CEDITxn* t = grp.GetFirstTransaction(); t && linked < 3; t = t->GetNext()) ++linked;
  EXPECT_EQ(linked, 2);

  // Inserting after a last added again gives the new one a null next, and the new last was not
  // added again.
  auto third = Txn850("3");
  CEDITxn* thirdRaw = third.get();
  EXPECT_EQ(second->InsertAfter(third), 1);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(thirdRaw->GetNext(), nullptr);
  EXPECT_EQ(grp.GetLastTransaction(), thirdRaw);
  EXPECT_FALSE(grp.LastAddedAgain());
  EXPECT_EQ(thirdRaw->GetParent(), &grp);

  auto zero = Txn850("0");
  EXPECT_EQ(grp.GetFirstTransaction()->InsertBefore(zero), 1);
  EXPECT_EQ(grp.GetTransactionCount(), 4);
  std::string order;
  for (CEDITxn* t = grp.GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) order += t->GetProperty(EDIKey::kControl);
  EXPECT_EQ(order, "0123");

  // Outside a group nothing is linked and the caller keeps the transaction.
  CEDITxn loose("850", nullptr, &env.Delimiters());
  auto other = Txn850("9");
  EXPECT_EQ(loose.InsertAfter(other), 0);
  EXPECT_NE(other, nullptr);

  grp.RemoveTransaction(thirdRaw);
  EXPECT_EQ(grp.GetLastTransaction(), second);
  EXPECT_EQ(CEDIGrp::NextOf(second), nullptr);
  grp.RemoveTransaction(grp.GetFirstTransaction());
  grp.RemoveTransaction(other.get());  // not in the list: left alone
  EXPECT_EQ(grp.GetTransactionCount(), 2);
  EXPECT_EQ(grp.GetFirstTransaction()->GetProperty(EDIKey::kControl), "1");

  CEDIGrp copy(nullptr, &env.Delimiters());
  copy.CopyFrom(grp);
  EXPECT_EQ(copy.GetTransactionCount(), 2);
  EXPECT_NE(copy.GetFirstTransaction(), grp.GetFirstTransaction());
  EXPECT_EQ(copy.GetFirstTransaction()->GetParent(), &copy);
  EXPECT_EQ(WriteGrp(copy), WriteGrp(grp));
}

// Only a transaction the group owns as its last is added again: a null one, or one of the middle
// of the list, leaves the list whole (adding a middle one again would cut off those after it and
// link it twice); a null new one adds nothing.
TEST_F(GrpTest, AddingAgainTakesOnlyTheLastAndNullAddsNothing) {
  CEDIGrp grp(nullptr, &env.Delimiters());
  auto first = Txn850("1");
  CEDITxn* firstRaw = first.get();
  grp.AddTransaction(std::move(first), 0);
  grp.AddTransaction(Txn850("2"), 0);
  grp.AddTransaction(Txn850("3"), 0);

  EXPECT_EQ(grp.AddTransaction(std::unique_ptr<CEDITxn>(), 0), 0);
  EXPECT_EQ(grp.AddLastAgain(nullptr, 0), 0);
  EXPECT_EQ(grp.AddLastAgain(firstRaw, 0), 0);
  CEDITxn loose("850", nullptr, &env.Delimiters());
  EXPECT_EQ(grp.AddLastAgain(&loose, 0), 0);
  EXPECT_FALSE(grp.LastAddedAgain());
  EXPECT_EQ(grp.GetTransactionCount(), 3);
  std::string order;
  for (CEDITxn* txn : grp.Transactions()) {
    order += txn->GetProperty(EDIKey::kControl);
    ASSERT_LE(order.size(), 3u) << "the list loops";
  }
  EXPECT_EQ(order, "123");
  EXPECT_EQ(loose.GetParent(), nullptr);

  EXPECT_EQ(grp.AddLastAgain(grp.GetLastTransaction(), 0), 1);
  EXPECT_TRUE(grp.LastAddedAgain());
  EXPECT_EQ(grp.GetTransactionCount(), 3);
}

TEST_F(GrpTest, TransactionsOfAGroupShareEqualProperties) {
  CEDIGrp grp(nullptr, &env.Delimiters());
  grp.SetProperty(EDIKey::kVersion, "004010");
  for (const char* control : {"1", "2", "3"}) grp.AddTransaction(Txn850(control), 0);
  CEDITxn* first = grp.GetFirstTransaction();
  CEDITxn* second = CEDIGrp::NextOf(first);
  CEDITxn* third = CEDIGrp::NextOf(second);
  EXPECT_EQ(&second->GetPropertyMap(), &first->GetPropertyMap());
  EXPECT_EQ(&third->GetPropertyMap(), &first->GetPropertyMap());
  EXPECT_EQ(third->GetProperty(EDIKey::kVersion), "004010");
  EXPECT_EQ(third->GetProperty(EDIKey::kControl), "3");  // the transaction's own field

  second->SetProperty(EDIKey::kIcRef, "005010X222");  // a change stays with its transaction
  EXPECT_EQ(second->GetProperty(EDIKey::kIcRef), "005010X222");
  EXPECT_EQ(first->GetProperty(EDIKey::kIcRef), "");
  EXPECT_EQ(third->GetProperty(EDIKey::kIcRef), "");
  grp.RemoveTransaction(first);  // the others keep the map
  EXPECT_EQ(third->GetProperty(EDIKey::kVersion), "004010");
  EXPECT_EQ(third->GetPropertyMap().size(), 3u);
}

TEST_F(GrpTest, DictionaryNames) {
  CEDIEnv un;
  un.SetStandard(EDIStandard::EDIFACT);
  struct Case {
    const char* name;
    int standard;
    const char *agency, *version, *release, *expect;
    V codes;
  } cases[] = {
      {"X12 4010", EDIStandard::X12, "X", "004010", "", "4010", {}},
      {"X12 5010X", EDIStandard::X12, "t", "005010X222A1", "", "5010X222A1", {}},
      {"X12 short version", EDIStandard::X12, "X", "0040", "", "", {}},
      {"X12 agency Z", EDIStandard::X12, "Z", "004010", "", "", {102}},
      {"EDIFACT D 96A", EDIStandard::EDIFACT, "UN", "D", "96A", "D96A", {}},
      {"EDIFACT 4", EDIStandard::EDIFACT, "UN", "4", "", "D97A", {}},
      {"EDIFACT 40 and 1", EDIStandard::EDIFACT, "UN", "40", "1", "401", {}},
      {"EDIFACT 4 and 3", EDIStandard::EDIFACT, "UN", "4", "3", "D97A", {}},
      {"TRADACOMS 9", EDIStandard::TRADACOMS, "", "A", "", "9", {}},
      {"TRADACOMS 5", EDIStandard::TRADACOMS, "", "5", "", "5", {}},
      {"HL7", EDIStandard::HL7, "", "2.5", "", "2.5", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIGrp grp(nullptr, &env.Delimiters());
    grp.SetStandard(c.standard);
    grp.SetProperty(EDIKey::kStandard, c.agency);
    grp.SetProperty(EDIKey::kVersion, c.version);
    grp.SetProperty(EDIKey::kRelease, c.release);
    EXPECT_EQ(grp.DictionaryName(), c.expect);
    EXPECT_EQ(MessageCodes(grp.Messages()), c.codes);
  }
  CEDIGrp z(nullptr, &env.Delimiters());
  z.SetProperty(EDIKey::kStandard, "Z");
  EXPECT_EQ(LoadGroupDictionary(nullptr, z, 0), 0);
  EXPECT_EQ(z.Messages().GetFirst()->GetText(), "Group standard unknown or unsupported: Z");
}

TEST_F(GrpTest, LoadDictionaryBindsTransactions) {
  auto manager = TestDictionaryManager();
  CEDIDictionary* dict = manager->GetDictionary(EDIStandard::X12, "4010");
  ASSERT_NE(dict, nullptr);
  CEDIGrp grp(nullptr, &env.Delimiters());
  grp.SetProperty(EDIKey::kVersion, "004010");
  grp.AddTransaction(Txn850("1", "ST*850*1~BEG*00*SA~SE*3*1~"), 0);
  EXPECT_EQ(grp.GetFirstTransaction()->GetProperty(EDIKey::kVersion), "004010");
  EXPECT_EQ(DefinitionOf(*grp.GetFirstTransaction()), nullptr);  // no dictionary yet
  EXPECT_EQ(LoadGroupDictionary(manager.get(), grp, CEDIGrp::kDefinitionsOnly), 1);
  EXPECT_EQ(grp.GetDictionary(), dict);
  EXPECT_NE(DefinitionOf(*grp.GetFirstTransaction()), nullptr);
  // Transactions added later are bound on the way in, through the binder they are handed...
  const CEDIDictionaryBinder binder(manager.get());
  grp.AddTransaction(Txn850("2"), 0, &binder);
  EXPECT_NE(DefinitionOf(*grp.GetLastTransaction()), nullptr);
  // ...and left unbound without one, as a bound copy is with kKeepBinding.
  EXPECT_EQ(grp.AddTransaction(Txn850("3"), 0), 1);
  EXPECT_EQ(DefinitionOf(*grp.GetLastTransaction()), nullptr);
  EXPECT_EQ(grp.AddTransaction(Txn850("4"), CEDIGrp::kKeepBinding, &binder), 1);
  EXPECT_EQ(DefinitionOf(*grp.GetLastTransaction()), nullptr);
  // Linking one in binds it the same way.
  auto linked = Txn850("5");
  ASSERT_EQ(grp.GetFirstTransaction()->InsertAfter(linked, &binder), 1);
  EXPECT_NE(DefinitionOf(*grp.GetFirstTransaction()->GetNext()), nullptr);

  CEDIGrp missing(nullptr, &env.Delimiters());
  missing.SetProperty(EDIKey::kVersion, "003050");
  EXPECT_EQ(LoadGroupDictionary(manager.get(), missing, 0), 0);
  EXPECT_EQ(MessageCodes(missing.Messages()), V{2});
  // Without a manager no dictionary is found.
  CEDIGrp unmanaged(nullptr, &env.Delimiters());
  unmanaged.SetProperty(EDIKey::kVersion, "004010");
  EXPECT_EQ(LoadGroupDictionary(nullptr, unmanaged, 0), 0);
  EXPECT_EQ(unmanaged.GetDictionary(), nullptr);
  EXPECT_EQ(MessageCodes(unmanaged.Messages()), V{2});
}

TEST_F(GrpTest, ValidateControlsAndTrailer) {
  auto dict = LoadTestDictionary("ansi4010.dct");
  const CEDIDictionaryBinder binder(nullptr);  // definitions on the way in; the checks walk
  struct Case {
    const char *name, *group, *trailerCount, *trailerControl;
    const char* controls[2];
    V codes;
  } cases[] = {
      {"clean", "PO", "2", "7", {"0001", "0002"}, {}},
      {"repeated control", "PO", "2", "7", {"0001", "0001"}, {223}},
      {"trailer count", "PO", "3", "7", {"0001", "0002"}, {105}},
      {"trailer control", "PO", "2", "8", {"0001", "0002"}, {104}},
      {"FA group skips transactions", "FA", "3", "7", {"0001", "0001"}, {105}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIGrp grp(dict.get(), &env.Delimiters());
    grp.SetProperty(EDIKey::kGroup, c.group);
    grp.SetProperty(EDIKey::kControl, "7");
    grp.SetProperty(EDIKey::kVersion, "004010");
    grp.SetProperty(EDIKey::kTrailerCount, c.trailerCount);
    grp.SetProperty(EDIKey::kTrailerControl, c.trailerControl);
    for (const char* control : c.controls)
      grp.AddTransaction(Txn850(control), CEDIGrp::kDefinitionsOnly, &binder);
    CEDIRecordingValidateContext sink;
    const int valid = ValidateGroup(grp, sink);
    // The walk finds what the short 850s lack (BEG03, BEG05); the controls and the trailer decide.
    EXPECT_EQ(ReportedCodes(sink, "GT"), c.codes);
    if (!c.codes.empty()) {
      EXPECT_EQ(valid, 0);
    }
    EXPECT_EQ(sink.currentGroup, nullptr);
  }
  // A group without a dictionary skips the structure checks with a message instead of failing.
  CEDIGrp bare(nullptr, &env.Delimiters());
  bare.AddTransaction(Txn850("1"), 0);
  CEDIRecordingValidateContext sink;
  EXPECT_EQ(ValidateGroup(bare, sink), 1);
  EXPECT_EQ(ReportedCodes(sink), V{});
  EXPECT_EQ(bare.GetFlaggedCount(), 1);
  EXPECT_EQ(bare.GetErrorCount(), 0);
  EXPECT_EQ(bare.Messages().GetFirst()->GetText(), "No dictionary is bound to the group: structure checks skipped.");
  ValidateGroup(bare, sink);
  EXPECT_EQ(bare.GetFlaggedCount(), 1);
}

// A group of many transactions: only the repeats of a control number are reported, each where it
// comes again, and validating again reports the same.
TEST_F(GrpTest, ValidateReportsEachRepeatedControlAmongMany) {
  auto dict = LoadTestDictionary("ansi4010.dct");
  const CEDIDictionaryBinder binder(nullptr);  // definitions on the way in; the checks walk
  CEDIGrp grp(dict.get(), &env.Delimiters());
  grp.SetProperty(EDIKey::kGroup, "PO");
  grp.SetProperty(EDIKey::kControl, "7");
  grp.SetProperty(EDIKey::kVersion, "004010");
  for (int n = 1; n <= 60; ++n)
    grp.AddTransaction(Txn850(std::to_string(1000 + n)), CEDIGrp::kDefinitionsOnly, &binder);
  grp.AddTransaction(Txn850("1003"), CEDIGrp::kDefinitionsOnly, &binder);  // the 61st repeats the 3rd
  grp.AddTransaction(Txn850("1060"), CEDIGrp::kDefinitionsOnly, &binder);  // the 62nd repeats the 60th
  grp.AddTransaction(Txn850("0"), CEDIGrp::kDefinitionsOnly, &binder);     // a new one
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    CEDIRecordingValidateContext sink;
    EXPECT_EQ(ValidateGroup(grp, sink), 0);
    std::vector<int> ordinals;  // of the transactions 223 was reported in
    int ordinal = 0;
    for (const auto& e : sink.Events()) {
      if (e.call == CEDIRecordingValidateContext::Call::Begin && e.kind == 'T') ++ordinal;
      if (e.call == CEDIRecordingValidateContext::Call::Report && e.code == 223) ordinals.push_back(ordinal);
    }
    EXPECT_EQ(ordinals, (std::vector<int>{61, 62}));
  }
}

// Each group answers for the control numbers of its own last validation only: groups alive side
// by side, one let go and one made after it, a transaction asking of its group.
TEST_F(GrpTest, ValidatedControlsAreEachGroupsOwn) {
  auto dict = LoadTestDictionary("ansi4010.dct");
  const CEDIDictionaryBinder binder(nullptr);  // definitions on the way in; the checks walk
  auto makeGroup = [&](const char* control) {
    auto grp = std::make_unique<CEDIGrp>(dict.get(), &env.Delimiters());
    grp->SetProperty(EDIKey::kGroup, "PO");
    grp->SetProperty(EDIKey::kControl, control);
    grp->SetProperty(EDIKey::kVersion, "004010");
    grp->AddTransaction(Txn850("1001"), CEDIGrp::kDefinitionsOnly, &binder);
    grp->AddTransaction(Txn850("1002"), CEDIGrp::kDefinitionsOnly, &binder);
    return grp;
  };
  auto repeats = [](CEDIGrp& grp) {
    CEDIRecordingValidateContext sink;
    ValidateGroup(grp, sink);
    int count = 0;
    for (const auto& e : sink.Events()) count += e.call == CEDIRecordingValidateContext::Call::Report && e.code == 223;
    return count;
  };
  auto first = makeGroup("1");
  auto second = makeGroup("2");
  EXPECT_TRUE(first->IsNewControl("1001"));
  EXPECT_EQ(repeats(*first), 0);
  EXPECT_FALSE(first->IsNewControl("1001"));
  EXPECT_TRUE(first->IsNewControl("1003"));
  EXPECT_TRUE(second->IsNewControl("1001"));
  EXPECT_EQ(repeats(*second), 0);
  EXPECT_EQ(repeats(*first), 0);  // validated again: its own numbers met anew
  second->AddTransaction(Txn850("1002"), CEDIGrp::kDefinitionsOnly, &binder);
  EXPECT_EQ(repeats(*second), 1);
  first.reset();
  auto third = makeGroup("3");
  EXPECT_TRUE(third->IsNewControl("1001"));
  EXPECT_EQ(repeats(*third), 0);
  EXPECT_FALSE(second->IsNewControl("1002"));
}

// The range over a group's transactions ends after a last transaction added again (as the
// TRADACOMS parser adds a message that ended), after one added once, and at once when the
// group has none.
TEST_F(GrpTest, TransactionRangeEndsAtEveryKindOfEnd) {
  CEDIGrp empty(nullptr, &env.Delimiters());
  int seen = 0;
  for (CEDITxn* txn : empty.Transactions()) seen += txn != nullptr;
  EXPECT_EQ(seen, 0);

  for (bool addedAgain : {false, true}) {
    SCOPED_TRACE(addedAgain ? "last added again" : "last added once");
    CEDIGrp grp(nullptr, &env.Delimiters());
    grp.AddTransaction(Txn850("1"), 0);
    auto last = Txn850("2");
    CEDITxn* lastRaw = last.get();
    grp.AddTransaction(std::move(last), 0);
    if (addedAgain) grp.AddLastAgain(lastRaw, 0);
    ASSERT_EQ(grp.LastAddedAgain(), addedAgain);
    EXPECT_EQ(lastRaw->GetNext(), nullptr);
    std::string order;
    for (CEDITxn* txn : grp.Transactions()) {
      order += txn->GetProperty(EDIKey::kControl);
      ASSERT_LE(order.size(), 2u) << "the range did not end";
    }
    EXPECT_EQ(order, "12");
  }
}

}  // namespace
