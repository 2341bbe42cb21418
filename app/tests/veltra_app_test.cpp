#include "tarnix_paths.h"
#include "document/business_validation.h"
#include "app/veltra_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "document/batch_log.h"
#include "app/data_paths.h"
#include "document/doc_util.h"
#include "app/tests/registry_sandbox.h"
#include "dictionary/edi_dictionary_manager.h"
#include "net/partner_database.h"
#include "common/scoped_override.h"
#include "common/file_util.h"
#include "macros/macro_store.h"
#include "net/oskan_connect.h"
#include "net/oskan_server.h"
#include "net/tests/partner_startup.h"

namespace {

using tarn::reg::HKEY_CURRENT_USER;
using tarn::reg::HKEY_LOCAL_MACHINE;

class VeltraApp : public RegistrySandbox {
 protected:
  // Start-up sets the quiet flag of a batch run; put back as it was after each test.
  tarn::ScopedOverride quiet_{tarn::GetQuietFlag, tarn::SetQuietFlag, 0};
  tarn::RunKind Start(std::vector<const char*> args) {
    args.insert(args.begin(), "tarnix");
    return app_.StartCore(static_cast<int>(args.size()), args.data());
  }
  tarn::CVeltraApp app_;
  std::vector<std::string> shown_;
  std::optional<tarn::test::ScopedEnv> data_;
};

TEST_F(VeltraApp, RunKinds) {
  const char* r[] = {"tarnix", "/R"};
  EXPECT_TRUE(tarn::CVeltraApp::IsRegistrationRun(2, r));
  const char* rf[] = {"tarnix", "/r", "x.edi"};
  EXPECT_FALSE(tarn::CVeltraApp::IsRegistrationRun(3, rf));
  struct Case {
    std::vector<const char*> args;
    tarn::RunKind want;
  } cases[] = {
      {{"x.edi"}, tarn::RunKind::Interactive},
      {{"x.edi", "/VALIDATE"}, tarn::RunKind::Batch},
      {{"x.edi", "/PRINT:XML", "/target:/tmp/o.xml"}, tarn::RunKind::Batch},
      // Printing as text or hex writes (or prints) what the views show: no window is needed.
      {{"x.edi", "/PRINT:TEXT"}, tarn::RunKind::Batch},
      {{"x.edi", "/PRINT:HEX", "/target:/tmp/o.txt"}, tarn::RunKind::Batch},
      {{"x.edi", "/VERBOSE"}, tarn::RunKind::Interactive},
      {{"x.edi", "/BOGUS"}, tarn::RunKind::UsageError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "plain");
    tarn::CVeltraApp app;
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "tarnix");
    EXPECT_EQ(app.StartCore(static_cast<int>(args.size()), args.data()), c.want);
    // A command line that cannot run starts nothing.
    EXPECT_EQ(app.GetDictionaryManager() != nullptr, c.want != tarn::RunKind::UsageError);
    tarn::SetQuietFlag(0);
  }
}

TEST_F(VeltraApp, StartWithoutFilesOpensNothingAndBatchSetsQuiet) {
  EXPECT_EQ(Start({}), tarn::RunKind::Interactive);
  EXPECT_EQ(app_.CommandLine().m_nShellCommand, tarn::CTarnixCommandLineInfo::FileNothing);
  EXPECT_EQ(tarn::GetQuietFlag(), 0);
  tarn::CVeltraApp batch;
  const char* args[] = {"tarnix", "x.edi", "/VALIDATE"};
  batch.StartCore(3, args);
  EXPECT_EQ(tarn::GetQuietFlag(), 1);
}

TEST_F(VeltraApp, ValidationSettingsAndSwitches) {
  tarn::WriteProfileString("Validation", "Server", "bv.example.org");
  tarn::WriteProfileInt("Validation", "Port", 8443);
  Start({});
  EXPECT_EQ(app_.GetValidationServer(), "bv.example.org");
  EXPECT_EQ(app_.GetValidationPath(), "ValidationService");
  EXPECT_EQ(app_.GetValidationPort(), 8443);
  EXPECT_TRUE(app_.GetValidationSsl());  // a server stored as text reads as 1

  tarn::CVeltraApp app;
  const char* args[] = {"tarnix", "/VALIDATION_SERVER:other", "/VALIDATION_PATH:p", "/VALIDATION_PORT:80",
                        "/VALIDATION_NO_SSL"};
  app.StartCore(5, args);
  EXPECT_EQ(app.GetValidationServer(), "other");
  EXPECT_EQ(app.GetValidationPath(), "p");
  EXPECT_EQ(app.GetValidationPort(), 80);
  EXPECT_FALSE(app.GetValidationSsl());
  // The command's address is the last start's.
  EXPECT_EQ(tarn::AppValidationEndpoint().Url(), "http://other:80/p");
}

TEST_F(VeltraApp, NoValidationServerUnlessConfigured) {
  Start({});
  EXPECT_EQ(app_.GetValidationServer(), "");
  EXPECT_FALSE(tarn::AppValidationEndpoint().IsConfigured());
}

TEST_F(VeltraApp, NoSetupValuesStartSilentlyWithoutPartnerDatabase) {
  Start({});
  app_.SetMessageSink([this](const std::string& t) { shown_.push_back(t); });
  EXPECT_FALSE(app_.ConnectPartnerDatabase());
  EXPECT_EQ(app_.GetPartnerDatabase(), nullptr);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(VeltraApp, LocalDatabaseOpensAndReachesTheDictionaryManager) {
  const std::string folder = dir_ + "/vardel";
  std::filesystem::create_directories(folder);
  Set(HKEY_LOCAL_MACHINE, tarn::app_text::kVardelKey, "VardelLocation", folder);
  Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", 1u);
  Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "LocalDataPath", dir_);  // its production folder goes there
  Start({});
  app_.SetMessageSink([this](const std::string& t) { shown_.push_back(t); });
  EXPECT_FALSE(app_.ConnectPartnerDatabase());  // no database file yet
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "Couldn't open the Vardel Database\nthe database file does not exist: " + folder +
                           "/vardel100.mdb");

  ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + folder + "/vardel100.mdb'").c_str()),
            0);
  ASSERT_TRUE(app_.ConnectPartnerDatabase());
  EXPECT_EQ(app_.GetServerName(), "(local)");
  EXPECT_TRUE(app_.ConnectPartnerDatabase());  // at once when already connected
  app_.RefreshDictionaryManager();
  EXPECT_NE(app_.GetDictionaryManager()->GetSession(), nullptr);
}

// A partner database file that is damaged: the box and the log give the driver's own reason
// on a line of their own; the start goes on without partners.
TEST_F(VeltraApp, DamagedLocalDatabaseSaysTheDriversReason) {
  const std::string folder = dir_ + "/vardel";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/vardel100.mdb";
  ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + file + "'").c_str()), 0);
  {
    // SQLite's magic text stays (so the file is taken for SQLite); everything after it is garbage.
    std::string bytes;
    int err = 0;
    ASSERT_TRUE(tarn::ReadFileBytes(file, bytes, err));
    ASSERT_GT(bytes.size(), 200u);
    for (std::size_t i = 16; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i & 0x7F));
    ASSERT_TRUE(tarn::WriteFileReplacing(file, bytes));
  }
  Set(HKEY_LOCAL_MACHINE, tarn::app_text::kVardelKey, "VardelLocation", folder);
  Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", 1u);
  Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "LocalDataPath", dir_);
  tarn::test::ScopedEnv state("XDG_STATE_HOME", dir_ + "/state");
  Start({});
  app_.SetMessageSink([this](const std::string& t) { shown_.push_back(t); });
  EXPECT_FALSE(app_.ConnectPartnerDatabase());
  EXPECT_EQ(app_.GetPartnerDatabase(), nullptr);
  ASSERT_EQ(shown_.size(), 1u);
  const std::string head = "Couldn't open the Vardel Database\n";
  ASSERT_EQ(shown_[0].rfind(head, 0), 0u) << shown_[0];
  const std::string reason = shown_[0].substr(head.size());
  // SQLite's own words for a file that is no database.
  EXPECT_NE(reason.find("not a database"), std::string::npos) << reason;
  // The same in the day's log.
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/state/tarnwell/Logs")) {
    std::string bytes;
    int err = 0;
    if (tarn::ReadFileBytes(entry.path().string(), bytes, err)) log += bytes;
  }
  // (the message and the reason each on a line of its own, no line break written as "\n")
  EXPECT_NE(log.find(" - Couldn't open the Vardel Database\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" - [HY000] [SQLite]file is not a database"), std::string::npos) << log;
  EXPECT_EQ(log.find("\\n"), std::string::npos) << log;
}

TEST_F(VeltraApp, ServerModeWithoutServerNameAsksForOneUnlessQuiet) {
  Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", 2u);
  Start({});
  app_.SetMessageSink([this](const std::string& t) { shown_.push_back(t); });
  EXPECT_FALSE(app_.ConnectPartnerDatabase());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], "You will need to select an Oskan server before using Corvane Tarnwell.");
  tarn::SetQuietFlag(1);
  EXPECT_FALSE(app_.ConnectPartnerDatabase());
  EXPECT_EQ(shown_.size(), 1u);
}

// The start's partner step against the partner manager's SQLite database: the dictionary
// manager binds the partner's custom dictionary.
TEST_F(VeltraApp, StartConnectsLocalPartnerDatabaseAndBindsCustomDictionary) {
  const std::string folder = dir_ + "/vardel";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/vardel100.mdb";
  ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + file + "'").c_str()), 0);
  {
    tarn::CPartnerDatabase seed;
    ASSERT_EQ(seed.OpenSqliteFile(file), tarn::kPartnerOk) << seed.LastError();
    tarn::test::SeedPartnerDictionary(seed);
  }
  tarn::test::MakePartnerDataFolder(dir_ + "/data");
  Set(HKEY_LOCAL_MACHINE, tarn::app_text::kVardelKey, "VardelLocation", folder);
  ASSERT_EQ(Start({}), tarn::RunKind::Interactive);
  long partner = -1;
  EXPECT_EQ(tarn::test::BoundPartnerDictionary(*app_.GetDictionaryManager(), &partner),
            "");  // not yet connected
  app_.ConnectAtStart();
  ASSERT_TRUE(app_.IsConnected());
  EXPECT_EQ(tarn::test::BoundPartnerDictionary(*app_.GetDictionaryManager(), &partner), "partner5.dct");
  EXPECT_EQ(partner, 5);
  ResetStandardVersionLists();
}

// A print run connects quietly; other batch jobs run without the partner database.
TEST_F(VeltraApp, PrintRunConnectsAndOtherBatchJobsDoNot) {
  const std::string folder = dir_ + "/vardel";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(
      std::system(
          ("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + folder + "/vardel100.mdb'").c_str()),
      0);
  Set(HKEY_LOCAL_MACHINE, tarn::app_text::kVardelKey, "VardelLocation", folder);
  const std::string edi = dir_ + "/missing.edi";
  {
    tarn::CVeltraApp app;
    const char* args[] = {"tarnix", edi.c_str(), "/VALIDATE", "/LOG:/dev/null"};
    ASSERT_EQ(app.StartCore(4, args), tarn::RunKind::Batch);
    app.RunBatch();
    EXPECT_FALSE(app.IsConnected());
  }
  {
    tarn::CVeltraApp app;
    const std::string target = "/target:" + dir_ + "/out.txt";
    const char* args[] = {"tarnix", edi.c_str(), "/PRINT:TEXT", target.c_str(), "/LOG:/dev/null"};
    ASSERT_EQ(app.StartCore(5, args), tarn::RunKind::Batch);
    app.RunBatch();
    EXPECT_TRUE(app.IsConnected());
    EXPECT_NE(app.GetDictionaryManager()->GetSession(), nullptr);
  }
}

// A server installation whose server has no settings file gives the Part's message and the
// start goes on without partners.
TEST_F(VeltraApp, ServerWithoutSettingsFileRunsOnWithoutPartners) {
  Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", 2u);
  data_.emplace("XDG_DATA_HOME", dir_ + "/xdg");
  tarn::ServerDefinition def;
  def.port = 1;  // nothing listens there
  def.user = "ann";
  def.password = "pw";
  tarn::SaveServerDefinition("far.invalid", def, false);
  tarn::COskanServer::SetCurrentServer("far.invalid");
  tarn::test::ScopedEnv state("XDG_STATE_HOME", dir_ + "/state");
  Start({});
  app_.SetMessageSink([this](const std::string& t) { shown_.push_back(t); });
  app_.ConnectAtStart();
  EXPECT_FALSE(app_.IsConnected());
  // The log holds each cause on a line of its own, no line end written as text.
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/state/tarnwell/Logs")) {
    std::ifstream in(e.path(), std::ios::binary);
    log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(log.find(" - The server 'far.invalid' is not accessible.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\\n"), std::string::npos) << log;
  EXPECT_EQ(app_.GetPartnerFailure().rfind("The server 'far.invalid' is not accessible.\n", 0), 0u);
  EXPECT_EQ(app_.GetPartnerDatabase(), nullptr);
  EXPECT_EQ(app_.GetServerName(), "far.invalid");
  ASSERT_EQ(shown_.size(), 1u);
  // The message says why: the socket's error in words, on a line of its own.
  const std::string head = "The server 'far.invalid' is not accessible.\n";
  ASSERT_EQ(shown_[0].rfind(head, 0), 0u) << shown_[0];
  EXPECT_GT(shown_[0].size(), head.size() + 5) << shown_[0];
  EXPECT_EQ(shown_[0].find('\n', head.size()), std::string::npos) << shown_[0];
  EXPECT_EQ(app_.GetDictionaryManager()->GetSession(), nullptr);
}

// A server kept with "Always prompt for password" asks for the password in the server
// selection; the typed password is used for the connection and never stored.
TEST_F(VeltraApp, AlwaysPromptAsksForThePassword) {
  Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", 2u);
  data_.emplace("XDG_DATA_HOME", dir_ + "/xdg");
  tarn::ServerDefinition def;
  def.port = 1;
  def.user = "ann";
  tarn::SaveServerDefinition("far.invalid", def, false);
  tarn::COskanServer::SetCurrentServer("far.invalid");
  Start({});
  app_.SetMessageSink([this](const std::string& t) { shown_.push_back(t); });
  std::vector<tarn::ServerChoice> asked;
  app_.SetServerSelector([&](tarn::ServerChoice& c) {
    asked.push_back(c);
    c.password = "typed";
    return true;
  });
  EXPECT_FALSE(app_.ConnectPartnerDatabase());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].server, "far.invalid");
  EXPECT_EQ(asked[0].user, "ann");
  EXPECT_EQ(asked[0].password, "");
  EXPECT_EQ(app_.GetServerConnection().User(), "ann");
  EXPECT_EQ(app_.GetServerConnection().Password(), "typed");
  tarn::ServerDefinition stored;
  ASSERT_TRUE(tarn::LoadServerDefinition("far.invalid", stored));
  EXPECT_EQ(stored.password, "");
  // No "unavailable" notice before the question; the server's failure after it.
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].rfind("The server 'far.invalid' is not accessible.\n", 0), 0u) << shown_[0];
}

// No server yet: the selection is shown and its choice becomes the current server; a server
// whose definition has no password is not accessible and the selection comes again.
TEST_F(VeltraApp, ServerSelectionAtStart) {
  Set(HKEY_LOCAL_MACHINE, tarn::kSetupKey, "Mode", 2u);
  data_.emplace("XDG_DATA_HOME", dir_ + "/xdg");
  Start({});
  app_.SetMessageSink([this](const std::string& t) { shown_.push_back(t); });
  std::vector<tarn::ServerChoice> asked;
  app_.SetServerSelector([&](tarn::ServerChoice& c) {
    asked.push_back(c);
    c.server = "chosen.invalid";
    return true;
  });
  EXPECT_FALSE(app_.ConnectPartnerDatabase());
  EXPECT_EQ(tarn::COskanServer::GetCurrentServer(), "chosen.invalid");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].server, "");
  // No definition, so no password: not accessible, and no second selection.
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(
      shown_[0],
      "The server 'chosen.invalid' is not accessible.\nCustom dictionary support and Trading Partner lookups "
      "will be unavailable.");
  EXPECT_EQ(shown_[1], "The server 'chosen.invalid' is not accessible.");
}

// The interactive start loads the shipped defaults (beside the dictionaries) and the user's file
// (in the user's data folder) into the application's store; a batch run makes none.
class VeltraAppMacros : public VeltraApp {
 protected:
  void SetUp() override {
    VeltraApp::SetUp();
    std::filesystem::create_directories(dir_ + "/dict");
    std::filesystem::create_directories(dir_ + "/xdg/Corvane/Corvane Tarnwell");
    ASSERT_TRUE(
        tarn::WriteFileReplacing(dir_ + "/dict/Tallvex_Defaults.map", "X12.850.*.*\tCTT01=count(PO1)\r\n"));
    ASSERT_TRUE(tarn::WriteFileReplacing(dir_ + "/xdg/Corvane/Corvane Tarnwell/Tallvex_Custom.map",
                                         "X12.810.*.*\tTDS01=sum(IT102)\r\n"));
    Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath", dir_ + "/dict");
    xdg_.emplace("XDG_DATA_HOME", dir_ + "/xdg");
  }
  void TearDown() override {
    xdg_.reset();
    VeltraApp::TearDown();
  }
  // The macro of the store for an element of a transaction type; null when none.
  static const CTallvexMacro* Find(const CTallvexMacroStore& store, const std::string& element) {
    for (const auto& [key, macro] : store.GetMacros())
      if (macro->GetElement() == element) return macro.get();
    return nullptr;
  }
  std::optional<tarn::test::ScopedEnv> xdg_;
};

TEST_F(VeltraAppMacros, InteractiveStartLoadsDefaultsAndTheUsersFile) {
  ASSERT_EQ(Start({}), tarn::RunKind::Interactive);
  CTallvexMacroStore* store = app_.GetMacroStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(GetAppMacroStore(), store);
  EXPECT_EQ(store->GetDefaultFilePath(), dir_ + "/dict/Tallvex_Defaults.map");
  const CTallvexMacro* count = Find(*store, "CTT01");
  const CTallvexMacro* total = Find(*store, "TDS01");
  ASSERT_NE(count, nullptr);
  ASSERT_NE(total, nullptr);
  EXPECT_TRUE(count->IsDefault());
  EXPECT_FALSE(total->IsDefault());
  EXPECT_EQ(total->GetMacro(), "sum(IT102)");
  auto map = store->BuildDocumentMacroMap(1, "850", "004010", "");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->count("X12.850::CTT01"), 1u);
}

TEST_F(VeltraAppMacros, BatchRunMakesNoStoreAndTheStoreGoesWithTheApplication) {
  {
    tarn::CVeltraApp batch;
    const char* args[] = {"tarnix", "x.edi", "/VALIDATE"};
    ASSERT_EQ(batch.StartCore(3, args), tarn::RunKind::Batch);
    EXPECT_EQ(batch.GetMacroStore(), nullptr);
    EXPECT_EQ(GetAppMacroStore(), nullptr);
    tarn::SetQuietFlag(0);
  }
  {
    tarn::CVeltraApp app;
    const char* args[] = {"tarnix"};
    ASSERT_EQ(app.StartCore(1, args), tarn::RunKind::Interactive);
    EXPECT_NE(GetAppMacroStore(), nullptr);
  }
  EXPECT_EQ(GetAppMacroStore(), nullptr);
}

// Changing where a default macro applies asks whether to make a new macro; the application's
// question sink answers, no sink and a quiet run answer no (the default is changed in place).
TEST_F(VeltraAppMacros, RenamingADefaultAsksThroughTheQuestionSink) {
  struct Case {
    const char* name;
    bool sink;
    bool yes;
    int quiet;
    int asked;
    std::size_t macros;  // after the change
  } cases[] = {
      {"yes makes a new macro", true, true, 0, 1, 3},
      {"no changes the default", true, false, 0, 1, 2},
      {"no sink asks nothing", false, true, 0, 0, 2},
      {"quiet asks nothing", true, true, 1, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tarn::CVeltraApp app;
    const char* args[] = {"tarnix"};
    ASSERT_EQ(app.StartCore(1, args), tarn::RunKind::Interactive);
    int asked = 0;
    std::string question;
    if (c.sink) {
      app.SetQuestionSink([&](const std::string& q) {
        ++asked;
        question = q;
        return c.yes;
      });
    }
    tarn::ScopedOverride quiet(tarn::GetQuietFlag, tarn::SetQuietFlag, c.quiet);
    CTallvexMacroStore& store = *app.GetMacroStore();
    CTallvexMacro* count = const_cast<CTallvexMacro*>(Find(store, "CTT01"));
    ASSERT_NE(count, nullptr);
    EXPECT_NE(store.UpdateMacro(count, "X12", "850", "CTT01", "count(PO1)", "ZZ_ACME", ""), nullptr);
    EXPECT_EQ(asked, c.asked);
    if (c.asked) {
      EXPECT_EQ(question, "Would you like to create a new Tallvex Macro, rather than overwrite this one?");
    }
    EXPECT_EQ(store.GetMacros().size(), c.macros);
  }
}

}  // namespace
