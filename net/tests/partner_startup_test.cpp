// The start's partner step in server mode against the MariaDB server of the CTest fixture: the
// server (this machine, its install folder) hands out its settings file, which names the
// partner database; the dictionary manager then binds the partner's custom dictionary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/data_paths.h"
#include "app/tests/registry_sandbox.h"
#include "app/veltra_app.h"
#include "common/quiet.h"
#include "common/scoped_override.h"
#include "common/scrambler.h"
#include "engine/edi_standard_info.h"
#include "net/oskan_server.h"
#include "net/server_texts.h"
#include "net/tests/partner_backend.h"
#include "net/tests/partner_startup.h"

namespace {

namespace fs = std::filesystem;
using tarn::reg::HKEY_LOCAL_MACHINE;

// Each test lays the ground with ServeSettings, then runs Start and ConnectAtStart on a local app.
// The tests differ in which database and password the settings text names, so the settings must be
// in place before Start is called.
class ServerStartTest : public RegistrySandbox {
 protected:
  void SetUp() override {
    RegistrySandbox::SetUp();
    data_.emplace("XDG_DATA_HOME", dir_ + "/xdg");
  }
  // gtest runs this even after a failed ASSERT in the test body, so the version lists are reset
  // for the next test either way.
  void TearDown() override {
    ResetStandardVersionLists();
    RegistrySandbox::TearDown();
  }
  // This machine as the EDI server: its install folder holds the settings file.
  void ServeSettings(const std::string& settings) {
    // An ofstream creates no folders; without this step the open would fail and the settings would
    // be lost without an error.
    fs::create_directories(dir_ + "/oskan");
    // Binary mode keeps the CR LF of the text as given. The unnamed stream closes at the end of
    // the statement, so the file is complete before anything reads it.
    std::ofstream(dir_ + "/oskan/oskan.inf", std::ios::binary) << settings;
    Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanPath", dir_ + "/oskan");
    // A second folder, apart from the install folder: the app's own settings file is expected
    // below this one.
    Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanDirectory", dir_ + "/oskandata");
    Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", 2u);
    tarn::ServerDefinition def;
    def.user = "ann";
    def.password = "s3cret";
    tarn::SaveServerDefinition("localhost", def, false);
    tarn::COskanServer::SetCurrentServer("localhost");
  }
  tarn::RunKind Start(tarn::CVeltraApp& app) {
    const char* args[] = {"tarnix"};
    return app.StartCore(1, args);
  }

  tarn::ScopedOverride quiet_{tarn::GetQuietFlag, tarn::SetQuietFlag, 0};
  // Optional because its value needs dir_, which is put to use in SetUp once the base class has
  // run.
  std::optional<tarn::test::ScopedEnv> data_;
};

TEST_F(ServerStartTest, MariaDbNamedByTheServersSettingsFileReachesTheDictionaryManager) {
  auto backend = tarn::test::PartnerBackend::Make("mariadb");
  // A missing MariaDB server fails the test instead of skipping it.
  if (!backend->Unavailable().empty()) GTEST_FAIL() << backend->Unavailable();
  tarn::CPartnerDatabase seed;
  std::string why;
  ASSERT_TRUE(backend->Open(seed, why)) << why;
  tarn::test::SeedPartnerDictionary(seed);
  // A reference into seed, which therefore has to stay alive while s is used.
  const tarn::PartnerDbSettings& s = seed.settings;
  // The password as the server's settings file keeps it, scrambled.
  ServeSettings("[Data]\r\nServer=" + s.db_server + "\r\nDatabase=" + s.database + "\r\nPort=" + s.port +
                "\r\nProvider=MySQL\r\nUsername=" + s.user +
                "\r\nPassword=" + tarn::ScrambledPassword(s.password) + "\r\n");
  tarn::test::MakePartnerDataFolder(dir_ + "/data");

  tarn::CVeltraApp app;
  std::vector<std::string> shown;
  app.SetMessageSink([&](const std::string& t) { shown.push_back(t); });
  ASSERT_EQ(Start(app), tarn::RunKind::Interactive);
  app.ConnectAtStart();
  ASSERT_TRUE(app.IsConnected()) << (shown.empty() ? std::string() : shown[0]);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(app.GetServerName(), "localhost");
  // The path comes from OskanDirectory plus OskanData/OSKAN.INF, not from the oskan.inf that
  // ServeSettings wrote to the install folder.
  EXPECT_EQ(app.GetServerSettingsFile(), dir_ + "/oskandata/OskanData/OSKAN.INF");
  EXPECT_TRUE(fs::exists(app.GetServerSettingsFile()));
  EXPECT_TRUE(app.GetPartnerDatabase()->IsMySqlDialect());
  // Starts at a value no seeded row has, so the 5 below can only come from the lookup.
  long partner = -1;
  // The row holds custom\partner5.dct; the helper cuts after the last slash of either kind, so
  // only the file name is compared.
  EXPECT_EQ(tarn::test::BoundPartnerDictionary(*app.GetDictionaryManager(), &partner), "partner5.dct");
  EXPECT_EQ(partner, 5);
}

// The server's settings file names the MariaDB partner database with a wrong password: the box
// says the driver's own reason ("Access denied for user ...") on a line of its own, the log
// holds the same, and the password is in neither.
TEST_F(ServerStartTest, RefusedLoginGivesTheDriversReasonInTheBoxAndTheLog) {
  auto backend = tarn::test::PartnerBackend::Make("mariadb");
  if (!backend->Unavailable().empty()) GTEST_FAIL() << backend->Unavailable();
  tarn::CPartnerDatabase seed;
  std::string why;
  // Opening with the right password first shows that the server and database can be reached, which
  // leaves the wrong password as the cause of the later refusal.
  ASSERT_TRUE(backend->Open(seed, why)) << why;
  const tarn::PartnerDbSettings& s = seed.settings;
  const std::string wrong = "Wrong-Pw-4711";
  ServeSettings("[Data]\r\nServer=" + s.db_server + "\r\nDatabase=" + s.database + "\r\nPort=" + s.port +
                "\r\nProvider=MySQL\r\nUsername=" + s.user + "\r\nPassword=" + tarn::ScrambledPassword(wrong) +
                "\r\n");
  // Set before the app is made, so that its log lands below the scratch folder, where the end of
  // the test reads it.
  tarn::test::ScopedEnv state("XDG_STATE_HOME", dir_ + "/state");
  tarn::CVeltraApp app;
  std::vector<std::string> shown;
  app.SetMessageSink([&](const std::string& t) { shown.push_back(t); });
  ASSERT_EQ(Start(app), tarn::RunKind::Interactive);
  app.ConnectAtStart();
  EXPECT_FALSE(app.IsConnected());
  ASSERT_EQ(shown.size(), 1u);
  const std::string head = "Error (0x80004005) opening 'localhost' Oskan server database (" + s.db_server + "." +
                           s.database + ").\n";
  // rfind from position 0 can match only at the very start, so this is a "starts with" check.
  ASSERT_EQ(shown[0].rfind(head, 0), 0u) << shown[0];
  const std::string tail = "\n\nPlease verify permissions and licensing.";
  // Strictly greater, so at least one character of reason is left, and the unsigned subtractions
  // below cannot wrap around.
  ASSERT_GT(shown[0].size(), head.size() + tail.size());
  EXPECT_EQ(shown[0].substr(shown[0].size() - tail.size()), tail);
  // What lies between head and tail. With a head of 90 characters, the tail of 42 and a box text
  // of 192, this takes 60 characters from position 90.
  const std::string reason = shown[0].substr(head.size(), shown[0].size() - head.size() - tail.size());
  EXPECT_NE(reason.find("Access denied for user '" + s.user + "'"), std::string::npos) << reason;
  EXPECT_EQ(shown[0].find(wrong), std::string::npos);
  std::string log;
  // The log's file name is not assumed: all entries of the folder are joined, so the password
  // check covers each of them. A missing folder throws, which gtest reports as a failure.
  for (const auto& entry : fs::directory_iterator(dir_ + "/state/tarnwell/Logs")) {
    std::ifstream in(entry.path(), std::ios::binary);
    log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(log.find("Oskan server database"), std::string::npos) << log;
  EXPECT_NE(log.find("Access denied for user '" + s.user + "'"), std::string::npos) << log;
  EXPECT_EQ(log.find(wrong), std::string::npos);
}

// Needs no MariaDB backend, as the connection is meant to fail before any login.
TEST_F(ServerStartTest, UnreachableDatabaseGivesTheMessageAndNoPartners) {
  // A settings file naming a database server where none listens.
  ServeSettings(
      "[Data]\r\nServer=127.0.0.1\r\nDatabase=partners\r\nPort=1\r\nProvider=MySQL\r\n"
      "Username=ann\r\nPassword=x\r\n");
  tarn::CVeltraApp app;
  std::vector<std::string> shown;
  app.SetMessageSink([&](const std::string& t) { shown.push_back(t); });
  Start(app);
  app.ConnectAtStart();
  EXPECT_FALSE(app.IsConnected());
  EXPECT_EQ(app.GetPartnerDatabase(), nullptr);
  // The dictionary manager exists even without partners; only its session is null.
  EXPECT_EQ(app.GetDictionaryManager()->GetSession(), nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(
      shown[0].rfind("Error (0x80004005) opening 'localhost' Oskan server database (127.0.0.1.partners).", 0),
      0u)
      << shown[0];
}

}  // namespace
