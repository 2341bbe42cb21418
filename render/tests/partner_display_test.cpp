// The partner display of a page: the daily cache, the partner database, and the service, which
// is asked only when a host is configured.
#include "render/partner_display.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/registry.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "render/script_renderer.h"
#include "render/tests/render_fixture.h"

namespace tarn {
namespace {

using testing::MemoryStream;
using testing::WriteTextFile;

// The local date in the form the cache stores, so that an entry written with it counts as made
// today.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

// Knows one partner under the id 7 and notes each question as "id/group", which lets the tests
// check the order of the search. withoutGroup chooses whether that partner is found only with an
// empty group or only with a filled one. The quote in the logo name is there to show that the name
// is escaped for the page.
struct FakeDatabase : IPartnerDisplayDatabase {
  long FindPartner(const PartnerParty& party) override {
    finds.push_back(party.id + "/" + party.group);
    if (party.id == partnerId && party.group.empty() == withoutGroup) return 7;
    return -1;
  }
  bool ReadLogo(long id, std::string& out, ColorValue& color) override {
    if (id != 7 || logo.empty()) return false;
    out = logo;
    color = 0x0000FF;  // red
    return true;
  }
  bool LogoImageExists(const std::string&) override { return imageExists; }
  std::string partnerId = "SENDER";
  bool withoutGroup = false;
  std::string logo = "acme\".png";
  bool imageExists = true;
  std::vector<std::string> finds;
};

class PartnerDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_.SetDataPath(dir_.Path());
    // The script writes every call it receives as [logo|color], so the text of the page is the
    // list of displays set, in order.
    WriteTextFile(dir_ / "t.vbs",
                  "Sub On_Set_Display(logo, color)\r\n document.write \"[\" & logo & \"|\" & color & \"]\"\r\nEnd Sub\r\n");
    ASSERT_TRUE(renderer_.LoadScript(dir_ / "t.vbs"));
    renderer_.AddNamedItem("document", page_.GetDispatch());
    env_.SetProperty(EDIKey::kSenderQual, "ZZ");
    env_.SetProperty(EDIKey::kSenderId, "SENDER");
    env_.SetProperty(EDIKey::kReceiverQual, "01");
    env_.SetProperty(EDIKey::kReceiverId, "RECV");
    group_.SetProperty(EDIKey::kSender, "GS-S");
    group_.SetProperty(EDIKey::kReceiver, "GS-R");
    // Stands in for the network: it records what would be sent and answers from status_, reply_
    // and connects_, which a test sets before its lookup.
    SetPartnerInfoTransport([this](const std::string& url, const std::string& body, long& status, std::string& reply) {
      urls_.push_back(url);
      bodies_.push_back(body);
      status = status_;
      reply = reply_;
      return connects_;
    });
    SetPartnerStatusHandler([this](const std::string& text) { statuses_.push_back(text); });
  }
  void TearDown() override {
    // The handlers capture this fixture and the database is a local of a test body. Left in place,
    // they would point to destroyed objects in the next test.
    SetPartnerInfoTransport(nullptr);
    SetPartnerStatusHandler(nullptr);
    SetPartnerDisplayDatabase(nullptr);
  }
  void ConfigureHost() { WriteTextFile(dir_ / "tarnix.ini", "[Settings]\nPartnerServer=partners.example\nPartnerPort=8080\n"); }
  // Besides the page, it checks that the party fields are filled in, whichever way the display was
  // found.
  std::string Lookup(bool quiet = true) {
    PartnerDisplayFields fields;
    LookupPartnerDisplay(&env_, &group_, &txn_, page_, renderer_, fields, quiet);
    EXPECT_EQ(fields.senderId, "SENDER");
    EXPECT_EQ(fields.receiverGroup, "GS-R");
    return page_.Text();
  }
  // Builds the name of a cache entry, for example ZZ_SENDER_GS-S_1_date. Date, logo and color of a
  // party differ only in the last part.
  static std::string Key(const char* qual, const char* id, const char* group, const char* what) {
    return std::string(qual) + "_" + id + "_" + group + "_1_" + what;
  }
  void Cache(const char* qual, const char* id, const char* group, const std::string& date, const char* logo,
             const char* color) {
    WriteProfileString("PartnerInfo", Key(qual, id, group, "date").c_str(), date.c_str());
    WriteProfileString("PartnerInfo", Key(qual, id, group, "logo").c_str(), logo);
    WriteProfileString("PartnerInfo", Key(qual, id, group, "color").c_str(), color);
  }
  // The default tells an entry that was not written from one that was written empty.
  std::string Cached(const char* qual, const char* id, const char* group, const char* what) {
    return GetProfileString("PartnerInfo", Key(qual, id, group, what).c_str(), "<none>");
  }

  test::ScopedRegistry registry_;
  test::ScratchDir dir_{"tarnix-partner"};
  CEDIDictionaryManager manager_;
  CScriptRenderer renderer_{&manager_};
  MemoryStream page_;
  CEDIEnv env_;
  CEDIGrp group_{nullptr, nullptr};
  CEDITxn txn_{"850", nullptr, nullptr};
  std::vector<std::string> urls_, bodies_, statuses_;
  long status_ = 200;
  std::string reply_;
  bool connects_ = true;
};

TEST_F(PartnerDisplay, NoHostMeansNothingLeavesTheMachine) {
  EXPECT_EQ(PartnerInfoUrl(&manager_), "");
  // The default display, no logo on light grey, is set before any search, so it comes first in the
  // other tests as well.
  EXPECT_EQ(Lookup(), "[|LightGrey]");
  EXPECT_TRUE(urls_.empty());
  // Without a host no date is stored, so the parties are not marked as asked.
  EXPECT_EQ(Cached("ZZ", "SENDER", "GS-S", "date"), "<none>");
  ConfigureHost();
  EXPECT_EQ(PartnerInfoUrl(&manager_), "http://partners.example:8080/PartnerInfoLookup");
}

TEST_F(PartnerDisplay, FreshCacheNeedsNeitherDatabaseNorService) {
  ConfigureHost();
  FakeDatabase db;
  SetPartnerDisplayDatabase(&db);
  // Colors are stored as a decimal number with red in the lowest byte: 16711680 is 0xFF0000, which
  // is blue and reaches the page as #0000FF.
  Cache("ZZ", "SENDER", "GS-S", Today(), "http://logo/a.png", "16711680");  // blue
  EXPECT_EQ(Lookup(), "[|LightGrey][http://logo/a.png|#0000FF]");
  EXPECT_TRUE(db.finds.empty());
  EXPECT_TRUE(urls_.empty());
}

TEST_F(PartnerDisplay, ReceiverCachedTodayStandsInForASenderWithoutLogo) {
  ConfigureHost();
  // The sender's entry is fresh but has no logo. That does not end the search, and neither does it
  // lead to the service while the receiver's entry is fresh too.
  Cache("ZZ", "SENDER", "GS-S", Today(), "", "");
  Cache("01", "RECV", "GS-R", Today(), "r.png", "255");
  EXPECT_EQ(Lookup(), "[|LightGrey][r.png|#FF0000]");
  EXPECT_TRUE(urls_.empty());
}

TEST_F(PartnerDisplay, DatabaseLogoWithImageEndsTheLookupEscaped) {
  ConfigureHost();
  FakeDatabase db;
  SetPartnerDisplayDatabase(&db);
  EXPECT_EQ(Lookup(), "[|LightGrey][acme&quot;.png|#FF0000]");
  // One question is enough: the sender is found with its group, and since the image exists neither
  // the receiver nor the service is asked.
  EXPECT_EQ(db.finds, std::vector<std::string>{"SENDER/GS-S"});
  EXPECT_TRUE(urls_.empty());

  // Found only without the group; the image file is missing: shown once, then the service.
  FakeDatabase second;
  second.withoutGroup = true;
  second.imageExists = false;
  SetPartnerDisplayDatabase(&second);
  MemoryStream page;
  // Naming the document again sends the script's output to the new page.
  renderer_.AddNamedItem("document", page.GetDispatch());
  reply_ = "<r/>";
  PartnerDisplayFields fields;
  LookupPartnerDisplay(&env_, &group_, &txn_, page, renderer_, fields, true);
  // The search asks for the sender with its group, then without, and does the same for the
  // receiver. A hit without an image does not stop it, so the receiver is still looked up and the
  // service comes last.
  EXPECT_EQ(second.finds, (std::vector<std::string>{"SENDER/GS-S", "SENDER/", "RECV/GS-R", "RECV/"}));
  EXPECT_EQ(urls_.size(), 1u);
}

TEST_F(PartnerDisplay, ServiceReplyFillsTheCache) {
  ConfigureHost();
  reply_ =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><Reply>"
      "<Sender><PartnerName></PartnerName><PartnerLogoURL>s.png</PartnerLogoURL><PartnerColorScheme>1</PartnerColorScheme></Sender>"
      "<Receiver><PartnerName>Recv Ltd</PartnerName><PartnerLogoURL>http://x/r.png?a=1&amp;b=2</PartnerLogoURL>"
      "<PartnerColorScheme>255</PartnerColorScheme></Receiver></Reply></soap:Body></soap:Envelope>";
  // The sender's block has a logo but no name, so it is passed over and the receiver's is shown.
  EXPECT_EQ(Lookup(false), "[|LightGrey][http://x/r.png?a=1&amp;b=2|#FF0000]");
  ASSERT_EQ(urls_.size(), 1u);
  EXPECT_EQ(Cached("ZZ", "SENDER", "GS-S", "date"), Today());
  EXPECT_EQ(Cached("ZZ", "SENDER", "GS-S", "logo"), "<none>");  // no name: only the date
  // The cache holds the address with the XML escape removed; the "&" is escaped again only when it
  // is handed to the page.
  EXPECT_EQ(Cached("01", "RECV", "GS-R", "logo"), "http://x/r.png?a=1&b=2");
  EXPECT_EQ(Cached("01", "RECV", "GS-R", "color"), "255");
  EXPECT_EQ(statuses_.front(),
            "Retrieving trading partner rendering information from Corvane (To disable this option, go to "
            "TOOLS->SETTINGS).");
  EXPECT_EQ(statuses_.back(), "Ready");

  // Asked today: the same page again goes to the cache only.
  MemoryStream page;
  renderer_.AddNamedItem("document", page.GetDispatch());
  PartnerDisplayFields fields;
  LookupPartnerDisplay(&env_, &group_, &txn_, page, renderer_, fields, true);
  // The sender has just a date in the cache, and that alone keeps the service from being asked
  // again.
  EXPECT_EQ(urls_.size(), 1u);
}

TEST_F(PartnerDisplay, FailuresMarkBothPartiesAskedToday) {
  ConfigureHost();
  const struct {
    const char* name;
    bool connects;
    long status;
    const char* reply;
  } cases[] = {{"no connection", false, 0, ""}, {"status 500", true, 500, "<r/>"}, {"empty reply", true, 200, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the section between the cases. The dates left by the case before would otherwise
    // keep the service from being asked.
    WriteProfileString("PartnerInfo", nullptr, nullptr);
    connects_ = c.connects;
    status_ = c.status;
    reply_ = c.reply;
    urls_.clear();
    MemoryStream page;
    renderer_.AddNamedItem("document", page.GetDispatch());
    PartnerDisplayFields fields;
    LookupPartnerDisplay(&env_, &group_, &txn_, page, renderer_, fields, true);
    EXPECT_EQ(urls_.size(), 1u);
    // A failed request marks the day as well, so a service that is down is asked once and not for
    // every page.
    EXPECT_EQ(Cached("ZZ", "SENDER", "GS-S", "date"), Today());
    EXPECT_EQ(Cached("01", "RECV", "GS-R", "date"), Today());
  }
  EXPECT_TRUE(statuses_.empty());  // quiet
}

TEST_F(PartnerDisplay, DynamicLookupOffSendsNothing) {
  ConfigureHost();
  // The setting counts as on when it is absent, as the tests above show, so it has to be switched
  // off explicitly. A configured host alone does not cause a request then.
  WriteProfileInt("PartnerInfo", "DynamicLookup", 0);
  EXPECT_EQ(Lookup(), "[|LightGrey]");
  EXPECT_TRUE(urls_.empty());
}

TEST(PartnerInfoRequest, TextOfTheRequest) {
  const PartnerParty sender{"ZZ", "A&B<C>", "G1", EDIStandard::HL7};
  const PartnerParty receiver{"01", "R", "G2", EDIStandard::HL7};
  const std::string text = BuildPartnerInfoRequest(sender, receiver, "ADT", "20261213.103000", "2026-12-13T103000");
  std::vector<std::string> lines;
  // Collects only what is ended by CR LF, so the closing tag is counted just when it has its line
  // end too.
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[0], "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">");
  EXPECT_EQ(lines[4], "<SequenceNum number=\"0\" groupExpiryTime=\"2026-12-13T103000\" />");
  EXPECT_EQ(lines[3].rfind("<MessageId groupId=\"mid://20261213.103000@tarnwell.", 0), 0u);
  EXPECT_EQ(lines[17], "<Document>ADT</Document>");
  EXPECT_EQ(lines[19], "<Standard></Standard>");  // HL7 has no standard name
  // The identifier is put into XML, so its markup characters are escaped. Without that, a partner
  // id such as this one would break the request.
  EXPECT_EQ(lines[21], "<Identifier>A&amp;B&lt;C&gt;</Identifier>");
  EXPECT_EQ(lines[25], "<Standard></Standard>");
  EXPECT_EQ(lines[32], "</soap:Envelope>");
  const PartnerParty x12{"ZZ", "S", "G", EDIStandard::X12};
  EXPECT_NE(BuildPartnerInfoRequest(x12, x12, "850", "s", "e").find("<Standard>x12</Standard>"), std::string::npos);
}

}  // namespace
}  // namespace tarn
