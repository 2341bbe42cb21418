// The unknown-partner check of a shown file against a partner database (a new SQLite file).
#include "tarnix_paths.h"
#include "views/unknown_partners.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/registry.h"
#include "common/tests/scratch.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "net/odbc.h"
#include "net/partner_database.h"

namespace {

// One X12 interchange from a sender to a receiver (ISA ids padded to 15).
std::string Interchange(const std::string& sender, const std::string& receiver) {
  // The name may have at most 15 characters: the subtraction is unsigned, and a longer name would
  // wrap it to a huge count.
  auto pad = [](std::string s) { return s + std::string(15 - s.size(), ' '); };
  // The trailer counts must match the body: SE says 3 for ST, BEG and SE itself, while GE and IEA
  // say 1 for one transaction and one group. The group parties S and R differ from the ISA
  // parties, so a test can tell which level a value came from.
  return "ISA*00*          *00*          *ZZ*" + pad(sender) + "*ZZ*" + pad(receiver) +
         "*240101*1200*U*00401*000000001*0*P*>~\nGS*PO*S*R*20240101*1200*1*X*004010~\nST*850*0001~\n"
         "BEG*00*SA*1**20240101~\nSE*3*0001~\nGE*1*1~\nIEA*1*000000001~\n";
}

// Holds a file of two interchanges, SENDER to RECEIVER and KNOWN to OTHER, and a database that
// knows only ZZ/KNOWN, as partner 3. That leaves three of the four parties unknown.
class UnknownPartnersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string db = dir_.Path() + "/vardel100.mdb";
    // The single quotes keep a path with blanks as one shell argument. A failed ASSERT in SetUp
    // keeps the test body from running without a database.
    ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + db + "'").c_str()), 0);
    ASSERT_EQ(db_.OpenSqliteFile(db), tarn::kPartnerOk) << db_.LastError();
    ASSERT_TRUE(
        db_.Connection().Execute("INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, tpid, "
                                 "functional_group, standard) "
                                 "VALUES (1, 'ZZ', 'KNOWN', 3, '', 1)"));
    const std::string edi = dir_.Path() + "/two.edi";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before ParseFile reads them.
    std::ofstream(edi, std::ios::binary)
        << Interchange("SENDER", "RECEIVER") << Interchange("KNOWN", "OTHER");
    file_.ParseFile(edi);
    ASSERT_EQ(file_.GetEnvelopeCount(), 2);
  }
  // What the prompt was asked, copied out because the request is only a reference inside the
  // callback. The flag pointer is reduced to whether there was one.
  struct Asked {
    std::string identifier;
    int direction;
    bool offers_stop;
  };

  // Declared first and so destroyed last: the database and the file object go before the directory
  // that holds their files.
  tarn::test::ScratchDir dir_{"tarn-unknown"};
  tarn::test::ScopedRegistry registry_;
  tarn::CPartnerDatabase db_;
  CEDIFile file_;
  std::vector<Asked> asked_;
};

TEST_F(UnknownPartnersTest, EveryUnknownSenderAndReceiverIsAskedAbout) {
  // Answering kCancelled skips one party and does not end the check; the prompting flag is left
  // alone, so the result stays 1.
  const int keep = tarn::CheckUnknownPartners(file_, &db_, [&](const tarn::UnknownPartnerRequest& r) {
    asked_.push_back({r.identifier, r.direction, r.prompting_flag != nullptr});
    EXPECT_EQ(r.qualifier, "ZZ");
    EXPECT_EQ(r.standard, 1);
    return tarn::CPartnerLookup::kCancelled;
  });
  EXPECT_EQ(keep, 1);
  ASSERT_EQ(asked_.size(), 3u);  // the known sender of the second interchange is not asked about
  // Questions come interchange by interchange, sender before receiver; direction is 1 for a sender
  // and 0 for a receiver.
  EXPECT_EQ(asked_[0].identifier, "SENDER");
  EXPECT_EQ(asked_[0].direction, 1);
  EXPECT_EQ(asked_[1].identifier, "RECEIVER");
  EXPECT_EQ(asked_[1].direction, 0);
  EXPECT_EQ(asked_[2].identifier, "OTHER");
  for (const Asked& a : asked_) EXPECT_TRUE(a.offers_stop);
}

TEST_F(UnknownPartnersTest, DontShowAgainEndsTheCheck) {
  const int keep = tarn::CheckUnknownPartners(file_, &db_, [&](const tarn::UnknownPartnerRequest& r) {
    asked_.push_back({r.identifier, r.direction, r.prompting_flag != nullptr});
    // Clearing the flag stops the check after this answer: one question is asked instead of three,
    // and the 0 comes back as the result.
    if (r.prompting_flag) *r.prompting_flag = 0;
    return tarn::CPartnerLookup::kCancelled;
  });
  EXPECT_EQ(keep, 0);
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(UnknownPartnersTest, WithoutDatabaseNothingIsAsked) {
  int calls = 0;
  EXPECT_EQ(
      tarn::CheckUnknownPartners(file_, nullptr, [&](const tarn::UnknownPartnerRequest&) { return ++calls; }),
      0);
  EXPECT_EQ(calls, 0);
  // The second interchange is the one whose sender, KNOWN, is in the database.
  const CEDIEnv& second = *file_.GetFirstEnvelope()->GetNext();
  int keep = 1;
  // A known party is found without a question, so no prompt is needed; the result is its partner
  // number 3 and the flag keeps its value.
  EXPECT_EQ(tarn::LookUpInterchangeParty(second, true, &db_, nullptr, &keep), 3);
  EXPECT_EQ(keep, 1);
}

TEST_F(UnknownPartnersTest, CheckRunsOnlyWhenConnectedAndAsked) {
  struct Case {
    bool connected;
    int setting;  // -1: not set
    bool want;
  } cases[] = {{true, -1, false}, {true, 0, false}, {false, 1, false}, {true, 1, true}};
  // The order of the cases matters. A written setting stays for the cases after it, so the unset
  // one has to run first; it shows that prompting is off by default.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.connected) + "/" + std::to_string(c.setting));
    if (c.setting >= 0) tarn::WriteProfileInt("EDI", "UnknownPartnerPrompting", c.setting);
    EXPECT_EQ(tarn::ShouldCheckUnknownPartners(c.connected), c.want);
  }
}

// The parties a tree object gives and the message of a blank one, by standard.
TEST(TreeParty, PartiesAndBlankMessagesByStandard) {
  struct Case {
    int standard;
    bool sender;
    const char* qualifier;
    const char* identifier;
    const char* message;
  };
  // X12 needs both parts, and one message serves whichever is missing. TRADACOMS needs only the
  // identifier: a blank qualifier with ACME passes there but fails for X12.
  const Case kCases[] = {
      {EDIStandard::X12, true, "", "ACME", "Sender qualifier and identifier cannot be blank."},
      {EDIStandard::X12, false, "ZZ", "", "Receiver qualifier and identifier cannot be blank."},
      {EDIStandard::X12, true, "ZZ", "ACME", ""},
      {EDIStandard::EDIFACT, true, "", "", ""},  // EDIFACT goes to the lookup as it is
      {EDIStandard::HL7, false, "", "", ""},
      {EDIStandard::TRADACOMS, true, "", "ACME", ""},
      {EDIStandard::TRADACOMS, true, "ZZ", "", "Sender identifier cannot be blank."},
      {EDIStandard::TRADACOMS, false, "", "", "Receiver identifier cannot be blank."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.standard) + (c.sender ? " sender" : " receiver") + " '" + c.qualifier + "' '" +
                 c.identifier + "'");
    CEDIEnv env;
    env.SetStandard(c.standard);
    // Only the side under test is filled, so reading the wrong party would give blanks and fail
    // the rows with a value.
    env.SetProperty(c.sender ? EDIKey::kSenderQual : EDIKey::kReceiverQual, c.qualifier);
    env.SetProperty(c.sender ? EDIKey::kSenderId : EDIKey::kReceiverId, c.identifier);
    const tarn::TreeParty party = tarn::PartyOf(env, c.sender);
    EXPECT_EQ(party.qualifier, c.qualifier);
    EXPECT_EQ(party.identifier, c.identifier);
    // An interchange has no group party; only groups and transactions supply one.
    EXPECT_EQ(party.group, "");
    EXPECT_EQ(party.standard, c.standard);
    EXPECT_EQ(tarn::BlankPartyMessage(party, c.sender), c.message);
  }
}

TEST_F(UnknownPartnersTest, GroupsAndTransactionsLookUpTheirGroupPartyAndTheirInterchanges) {
  CEDIEnv& env = *file_.GetFirstEnvelope();
  CEDIGrp& group = *env.GetFirstGroup();
  CEDITxn& txn = *group.GetFirstTransaction();
  // The qualifier and identifier come from the interchange above the group, and the group code S
  // from the GS segment.
  const tarn::TreeParty fromGroup = tarn::PartyOf(group, true);
  EXPECT_EQ(fromGroup.qualifier, "ZZ");
  EXPECT_EQ(fromGroup.identifier, "SENDER");
  EXPECT_EQ(fromGroup.group, "S");
  // A transaction takes its group code from the group it sits in; for the receiver that is R.
  const tarn::TreeParty fromTxn = tarn::PartyOf(txn, false);
  EXPECT_EQ(fromTxn.identifier, "RECEIVER");
  EXPECT_EQ(fromTxn.group, "R");
  EXPECT_EQ(fromTxn.standard, EDIStandard::X12);
  // No partner of group S, none of the identification: the second lookup asks.
  std::vector<tarn::UnknownPartnerRequest> asked;
  auto prompt = [&](const tarn::UnknownPartnerRequest& r) {
    asked.push_back(r);
    return tarn::CPartnerLookup::kCancelled;
  };
  std::string message;
  EXPECT_EQ(tarn::EditParty(group, true, &db_, prompt, nullptr, &message), tarn::CPartnerLookup::kCancelled);
  EXPECT_EQ(message, "");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].identifier, "SENDER");
  EXPECT_EQ(asked[0].group, "");  // the question is about the identification alone
  // A partner of the group is found first, without a question.
  ASSERT_TRUE(db_.Connection().Execute(
      "INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, tpid, functional_group, standard) "
      "VALUES (2, 'ZZ', 'SENDER', 9, 'S', 1)"));
  // Drops the question of the first lookup so that the check for no questions covers only the next
  // call.
  asked.clear();
  // Starting from the transaction reaches the same sender and group S, so the row just added
  // answers with partner 9.
  EXPECT_EQ(tarn::EditParty(txn, true, &db_, prompt, nullptr, &message), 9);
  EXPECT_TRUE(asked.empty());
}

TEST_F(UnknownPartnersTest, EditPartyMessages) {
  CEDIEnv& env = *file_.GetFirstEnvelope();
  std::string message;
  int keep = 1;
  int calls = 0;
  auto prompt = [&](const tarn::UnknownPartnerRequest&) { return ++calls; };
  // Without a database the result is -1 and the flag is cleared, and the prompt is not called.
  EXPECT_EQ(tarn::EditParty(env, true, nullptr, prompt, &keep, &message), -1);
  EXPECT_EQ(message, "Vardel could not be initialized.");
  EXPECT_EQ(keep, 0);
  env.SetProperty(EDIKey::kSenderQual, "");
  // Flag and message are reset so that the next checks see only what the next call sets. A blank
  // party, unlike a missing database, leaves the flag at 1.
  keep = 1;
  message.clear();
  EXPECT_EQ(tarn::EditParty(env, true, &db_, prompt, &keep, &message), -1);
  EXPECT_EQ(message, "Sender qualifier and identifier cannot be blank.");
  EXPECT_EQ(keep, 1);
  EXPECT_EQ(calls, 0);
  // The same blank qualifier on an EDIFACT interchange goes to the lookup.
  env.SetStandard(EDIStandard::EDIFACT);
  env.SetProperty(EDIKey::kSenderQual, "");
  env.SetProperty(EDIKey::kSenderId, "SENDER");
  message.clear();
  // The blank qualifier matches no row, so the prompt is asked and its answer, the first count of
  // 1, is returned as the result.
  EXPECT_EQ(tarn::EditParty(env, true, &db_, prompt, &keep, &message), 1);
  EXPECT_EQ(message, "");
  EXPECT_EQ(calls, 1);
}

}  // namespace
