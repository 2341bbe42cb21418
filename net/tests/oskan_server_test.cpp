// Server definitions, the current server and list, the settings file and the machine test.
#include "net/oskan_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tests/registry_sandbox.h"
#include "common/scrambler.h"
#include "net/select_server.h"
#include "net/server_texts.h"

namespace {

namespace fs = std::filesystem;
using tarn::ServerDefinition;
using tarn::reg::HKEY_CURRENT_USER;
using tarn::reg::HKEY_LOCAL_MACHINE;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Registry(tarn::reg::HKEY root, const std::string& key, const char* name) {
  std::string value, error;
  tarn::ReadRegistryValue(root, key, name, value, error);
  return value;
}

class OskanServerTest : public RegistrySandbox {
 protected:
  void SetUp() override {
    RegistrySandbox::SetUp();
    data_.emplace("XDG_DATA_HOME", dir_ + "/xdg");
  }
  std::optional<tarn::test::ScopedEnv> data_;
};

TEST_F(OskanServerTest, DefinitionRoundTripsThroughTheFileAndThenTheRegistry) {
  ServerDefinition def;
  def.port = 8443;
  def.user = "ann";
  def.password = "p@ss:word";
  def.ssl = 1;
  tarn::SaveServerDefinition("srv1", def, false);

  const std::string file = tarn::GetServerDefinitionPath("srv1");
  EXPECT_EQ(file, dir_ + "/xdg/tarnwell/Corvane/Oskan/Servers/srv1.server");
  const std::string text = ReadAll(file);
  EXPECT_EQ(text.rfind("Port=8443\r\nUsername=ann\r\nUseSSL=1\r\nPassword=::S1:", 0), 0u) << text;
  EXPECT_EQ(text.find("p@ss:word"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string stored =
      Registry(HKEY_CURRENT_USER, "SOFTWARE\\Halvern\\Shared\\Servers\\srv1", "Password");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored[0], '\t');
  EXPECT_EQ(stored.find("p@ss:word"), std::string::npos);

  ServerDefinition fromFile;
  ASSERT_TRUE(tarn::LoadServerDefinition("srv1", fromFile));
  EXPECT_EQ(fromFile.port, 8443);
  EXPECT_EQ(fromFile.user, "ann");
  EXPECT_EQ(fromFile.password, "p@ss:word");
  EXPECT_EQ(fromFile.ssl, 1);

  fs::remove(file);
  ServerDefinition fromRegistry;
  ASSERT_TRUE(tarn::LoadServerDefinition("srv1", fromRegistry));
  EXPECT_EQ(fromRegistry.port, 8443);
  EXPECT_EQ(fromRegistry.user, "ann");
  EXPECT_EQ(fromRegistry.password, "p@ss:word");
  EXPECT_EQ(fromRegistry.ssl, 1);

  ServerDefinition none;
  none.ssl = 1;
  EXPECT_FALSE(tarn::LoadServerDefinition("unknown", none));
  EXPECT_EQ(none.ssl, 0);
}

TEST_F(OskanServerTest, PartialFileAndPlainRegistryPasswords) {
  // A file that only sets the port leaves the rest as the caller had it.
  std::ofstream(tarn::GetServerDefinitionPath("share")) << "Port=0\r\n";
  ServerDefinition def;
  def.user = "kept";
  def.password = "keptpw";
  def.ssl = 1;
  ASSERT_TRUE(tarn::LoadServerDefinition("share", def));
  EXPECT_EQ(def.port, 0);
  EXPECT_EQ(def.user, "kept");
  EXPECT_EQ(def.password, "keptpw");
  EXPECT_EQ(def.ssl, 1);

  // A registry password without the TAB is taken as it is; the machine's key is the fall-back.
  Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Servers\\plain", "Username", "bob");
  Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Servers\\plain", "Password", "clear");
  Set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Servers\\plain", "Port", "3121");
  ServerDefinition plain;
  ASSERT_TRUE(tarn::LoadServerDefinition("plain", plain));
  EXPECT_EQ(plain.user, "bob");
  EXPECT_EQ(plain.password, "clear");
  EXPECT_EQ(plain.port, 3121);

  // A name that would leave the definitions' folder is not stored.
  tarn::SaveServerDefinition("../escape", def, false);
  EXPECT_FALSE(fs::exists(dir_ + "/xdg/tarnwell/Corvane/Oskan/escape.server"));
}

TEST(OskanServerPassword, ScrambledFormRoundTripsAndIsStable) {
  const std::string cases[] = {"", "a", "s3cret", std::string("\xE9t\xE9 \x01", 5), std::string(255, 'x')};
  for (const std::string& pw : cases) {
    SCOPED_TRACE(pw.size());
    const std::string s = tarn::ScrambleServerPassword(pw);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), pw.size());
    EXPECT_EQ(s, tarn::ScrambleServerPassword(pw));  // the same password, the same text
    if (!pw.empty()) {
      EXPECT_EQ(s.find(pw), std::string::npos);
    }
    EXPECT_EQ(tarn::UnscrambleServerPassword(s), pw);
  }
}

TEST_F(OskanServerTest, CurrentServerListAndSettingsFile) {
  EXPECT_EQ(tarn::COskanServer::GetCurrentServer(), "");
  // The server product installed here makes this computer the current server.
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanPath", dir_);
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(tarn::COskanServer::GetCurrentServer(), host);
  tarn::COskanServer::SetCurrentServer("edi1");
  EXPECT_EQ(tarn::COskanServer::GetCurrentServer(), "edi1");
  EXPECT_EQ(tarn::COskanServer().Name(), "edi1");

  tarn::SetServerList({"b", "a"});
  EXPECT_EQ(Registry(HKEY_CURRENT_USER, tarn::server_text::kSetupKey, "ServerList"), "b;a;");
  EXPECT_EQ(tarn::GetServerList(), (std::vector<std::string>{"b", "a"}));

  tarn::COskanServer remote("edi1");
  EXPECT_EQ(remote.GetDataFolder(), dir_ + "/xdg/tarnwell/Oskan/edi1");
  EXPECT_TRUE(fs::is_directory(remote.GetDataFolder()));
  std::ofstream(remote.GetSettingsFilePath())
      << "[Data]\r\nServer=db1\r\nDatabase=partners\r\n[Vardel]\r\nPath=v\r\n";
  std::string value;
  EXPECT_TRUE(remote.GetSetting(tarn::kSettingDbServer, value));
  EXPECT_EQ(value, "db1");
  EXPECT_TRUE(remote.GetSetting(tarn::kSettingVardelPath, value));
  EXPECT_EQ(value, "v");
  EXPECT_FALSE(remote.GetSetting(tarn::kSettingPort, value));
  EXPECT_FALSE(remote.GetSetting(10, value));
  EXPECT_EQ(value, "");

  // This machine's data folder is the server product's data root.
  EXPECT_EQ(tarn::COskanServer("localhost").GetDataFolder(), "");
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanDirectory", dir_ + "/root");
  EXPECT_EQ(tarn::COskanServer("localhost").GetDataFolder(), dir_ + "/root/OskanData");
  EXPECT_EQ(tarn::COskanServer(std::string(80, 'n')).Name().size(), 63u);
}

// A name of this machine is read locally only where the server product is installed: without
// it ("localhost" as a tunnel to the server) the server is like any other, its settings kept in
// the user's folder of that name.
TEST_F(OskanServerTest, ThisMachinesNameWithoutTheProductIsAServerLikeAnyOther) {
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanDirectory", dir_ + "/root");
  EXPECT_FALSE(tarn::IsLocalInstall("localhost"));
  EXPECT_EQ(tarn::COskanServer("localhost").GetDataFolder(), dir_ + "/xdg/tarnwell/Oskan/localhost");
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanPath", dir_ + "/install");
  EXPECT_TRUE(tarn::IsLocalInstall("localhost"));
  EXPECT_FALSE(tarn::IsLocalInstall("oskan.invalid"));
  EXPECT_EQ(tarn::COskanServer("localhost").GetDataFolder(), dir_ + "/root/OskanData");
}

TEST(OskanServerMachine, LocalNames) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string upper = host;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string name;
    bool local;
  } cases[] = {{"", true},          {"localhost", true}, {"LOCALHOST", true},
               {"127.0.0.1", true}, {upper, true},       {"oskan.invalid", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tarn::IsLocalServer(c.name), c.local);
  }
}

TEST_F(OskanServerTest, SelectServerShowsStoredDefinitionsAndStoresOk) {
  ServerDefinition def;
  def.port = 4000;
  def.user = "ann";
  def.ssl = 1;
  tarn::SaveServerDefinition("known", def, false);  // stored without password
  tarn::SetServerList({"Known", "other"});

  EXPECT_EQ(tarn::ServerComboEntries("known"), (std::vector<std::string>{"known", "other"}));
  EXPECT_EQ(tarn::ServerComboEntries(""), (std::vector<std::string>{"Known", "other"}));

  tarn::SelectServerValues shown;
  shown.port = 1234;
  shown.user = "typed";
  const auto first = tarn::ServerValuesFor("known", shown, true);
  EXPECT_EQ(first.port, 4000);
  EXPECT_EQ(first.user, "ann");
  EXPECT_EQ(first.ssl, 1);
  EXPECT_TRUE(first.always_prompt);  // a user without password
  const auto fresh = tarn::ServerValuesFor("new.example", shown, false);
  EXPECT_EQ(fresh.port, 1234);  // no definition: the port stays, SSL is cleared
  EXPECT_EQ(fresh.user, "");
  EXPECT_EQ(fresh.ssl, 0);

  EXPECT_TRUE(tarn::IsRefusedServerPassword("::S1:41"));
  EXPECT_TRUE(tarn::IsRefusedServerPassword("::ab:c"));
  EXPECT_FALSE(tarn::IsRefusedServerPassword(":a:bc"));

  // OK on a listed server: no test, the list stays; the definition and the default are stored.
  tarn::SelectServerValues v;
  v.server = "other";
  v.user = "carl";
  v.password = "pw";
  v.port = 3120;
  v.make_default = true;
  tarn::ApplyServerSelection(v, tarn::ServerComboEntries("other"));
  EXPECT_EQ(tarn::GetServerList(), (std::vector<std::string>{"Known", "other"}));
  EXPECT_EQ(tarn::COskanServer::GetCurrentServer(), "other");
  ServerDefinition saved;
  ASSERT_TRUE(tarn::LoadServerDefinition("other", saved));
  EXPECT_EQ(saved.user, "carl");
  EXPECT_EQ(saved.password, "pw");

  // "Always prompt" stores no password.
  v.always_prompt = true;
  tarn::ApplyServerSelection(v, tarn::ServerComboEntries("other"));
  ASSERT_TRUE(tarn::LoadServerDefinition("other", saved));
  EXPECT_EQ(saved.password, "");

  // A new server that connects (this machine, its install folder here) joins the list first
  // and its settings file is fetched into its data folder.
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanPath", dir_ + "/install");
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanDirectory", dir_ + "/root");
  fs::create_directories(dir_ + "/install");
  std::ofstream(dir_ + "/install/oskan.inf") << "[Data]\r\nServer=db\r\n";
  tarn::SelectServerValues n;
  n.server = "localhost";
  n.user = "u";
  n.password = "p";
  tarn::ApplyServerSelection(n, tarn::ServerComboEntries(""));
  EXPECT_EQ(tarn::GetServerList(), (std::vector<std::string>{"localhost", "Known", "other"}));
  EXPECT_EQ(ReadAll(dir_ + "/root/OskanData/OSKAN.INF"), "[Data]\r\nServer=db\r\n");
  EXPECT_EQ(tarn::COskanServer::GetCurrentServer(), "other");  // not asked to change
}

}  // namespace
