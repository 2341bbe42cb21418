// The unknown-partner check of a shown file against a partner database (a new SQLite file).
#include "views/unknown_partners.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/registry.h"
#include "common/tests/scratch.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "net/odbc.h"
#include "net/partner_database.h"

namespace {

// One X12 interchange from a sender to a receiver (ISA ids padded to 15).
std::string Interchange(const std::string& sender, const std::string& receiver) {
  auto pad = [](std::string s) { return s + std::string(15 - s.size(), ' '); };
  return "ISA*00*          *00*          *ZZ*" + pad(sender) + "*ZZ*" + pad(receiver) +
         "*240101*1200*U*00401*000000001*0*P*>~\nGS*PO*S*R*20240101*1200*1*X*004010~\nST*850*0001~\n"
         "BEG*00*SA*1**20240101~\nSE*3*0001~\nGE*1*1~\nIEA*1*000000001~\n";
}

class UnknownPartnersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string db = dir_.Path() + "/vardel100.mdb";
    ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + db + "'").c_str()), 0);
    ASSERT_EQ(db_.OpenSqliteFile(db), tarn::kPartnerOk) << db_.LastError();
    ASSERT_TRUE(
        db_.Connection().Execute("INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, tpid, "
                                 "functional_group, standard) "
                                 "VALUES (1, 'ZZ', 'KNOWN', 3, '', 1)"));
    const std::string edi = dir_.Path() + "/two.edi";
    std::ofstream(edi, std::ios::binary)
        << Interchange("SENDER", "RECEIVER") << Interchange("KNOWN", "OTHER");
    file_.ParseFile(edi);
    ASSERT_EQ(file_.GetEnvelopeCount(), 2);
  }
  struct Asked {
    std::string identifier;
    int direction;
    bool offers_stop;
  };

  tarn::test::ScratchDir dir_{"tarn-unknown"};
  tarn::test::ScopedRegistry registry_;
  tarn::CPartnerDatabase db_;
  CEDIFile file_;
  std::vector<Asked> asked_;
};

TEST_F(UnknownPartnersTest, EveryUnknownSenderAndReceiverIsAskedAbout) {
  const int keep = tarn::CheckUnknownPartners(file_, &db_, [&](const tarn::UnknownPartnerRequest& r) {
    asked_.push_back({r.identifier, r.direction, r.prompting_flag != nullptr});
    EXPECT_EQ(r.qualifier, "ZZ");
    EXPECT_EQ(r.standard, 1);
    return tarn::CPartnerLookup::kCancelled;
  });
  EXPECT_EQ(keep, 1);
  ASSERT_EQ(asked_.size(), 3u);  // the known sender of the second interchange is not asked about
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
  const CEDIEnv& second = *file_.GetFirstEnvelope()->GetNext();
  int keep = 1;
  EXPECT_EQ(tarn::LookUpInterchangeParty(second, true, &db_, nullptr, &keep), 3);
  EXPECT_EQ(keep, 1);
}

TEST_F(UnknownPartnersTest, CheckRunsOnlyWhenConnectedAndAsked) {
  struct Case {
    bool connected;
    int setting;  // -1: not set
    bool want;
  } cases[] = {{true, -1, false}, {true, 0, false}, {false, 1, false}, {true, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.connected) + "/" + std::to_string(c.setting));
    if (c.setting >= 0) tarn::WriteProfileInt("EDI", "UnknownPartnerPrompting", c.setting);
    EXPECT_EQ(tarn::ShouldCheckUnknownPartners(c.connected), c.want);
  }
}

}  // namespace
