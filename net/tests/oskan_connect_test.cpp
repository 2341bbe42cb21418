// The EDI server client against a stand-in web service on 127.0.0.1 (HTTP and HTTPS with a
// certificate authority made for the test), the local folder and the mounted share.
#include "net/oskan_connect.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/tests/registry_sandbox.h"
#include "common/app_globals.h"
#include "common/control_logic.h"
#include "common/tests/closed_port.h"
#include "net/oskan_server.h"
#include "net/server_texts.h"
#include "net/tests/oskan_fake_server.h"

namespace {

namespace fs = std::filesystem;
using tarn::COskanConnect;
using tarn::reg::HKEY_LOCAL_MACHINE;
using tarn::test::OskanFakeServer;

// The name the client asks for; the test resolves it to 127.0.0.1 (so it is not this machine
// by name, and the test certificate is made out to it).
constexpr char kHost[] = "oskan.test";
constexpr char kBasicAnn[] = "Basic YW5uOnMzY3JldA==";  // ann:s3cret

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A listener that never accepts (the system completes the connections): a server that takes
// the request and never answers. -1 when none could be made.
int ListenQuietly(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return -1;
  port = ntohs(addr.sin_port);
  return fd;
}

// How many connections wait on a quiet listener (each is taken and closed).
int AcceptedConnections(int listener) {
  ::fcntl(listener, F_SETFL, ::fcntl(listener, F_GETFL) | O_NONBLOCK);
  int n = 0;
  for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0; ++n) ::close(fd);
  return n;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class OskanConnectTest : public RegistrySandbox {
 protected:
  void SetUp() override {
    RegistrySandbox::SetUp();
    data_.emplace("XDG_DATA_HOME", dir_ + "/xdg");
    root_ = dir_ + "/served";
    WriteAll(root_ + "/oskan.inf", "[Data]\r\nServer=db.example\r\n");
    WriteAll(root_ + "/custom/partner.dct", "DICTIONARY BYTES");
    WriteAll(root_ + "/once401.inf", "after the challenge");
    WriteAll(dir_ + "/target/old.txt", "old");
  }
  void Start(std::string cert = {}, std::string key = {}) {
    server_.emplace(root_, dir_ + "/requests.log", cert, key);
    if (!server_->Problem().empty()) GTEST_FAIL() << server_->Problem();
  }
  // A connection to the stand-in as user ann.
  void Connect(COskanConnect& c, int ssl = 0, const std::string& ca = {}) {
    c.SetResolve(std::string(kHost) + ":" + std::to_string(server_->Port()) + ":127.0.0.1");
    c.SetCaFile(ca);
    ASSERT_EQ(c.Connect(kHost, "ann", "s3cret", server_->Port(), ssl), 1);
  }
  // Makes a certificate authority and a server certificate for kHost signed by it.
  bool MakeCertificates() {
    const std::string d = dir_ + "/pki/";
    fs::create_directories(d);
    WriteAll(d + "ext.cnf", std::string("subjectAltName=DNS:") + kHost + ",IP:127.0.0.1\n");
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", d + "ca.key", "-out", d + "ca.pem", "-days", "2", "-subj", "/CN=Tarnwell Test CA"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         d + "server.key", "-out", d + "server.csr", "-subj", std::string("/CN=") + kHost},
        {"openssl", "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
         "-CAcreateserial", "-out", d + "server.pem", "-days", "2", "-extfile", d + "ext.cnf"},
    };
    for (const auto& step : steps) {
      std::string error;
      if (tarn::RunProgramAndWait(step, &error) != 0) return false;
    }
    return true;
  }
  std::string Pki(const char* name) const { return dir_ + "/pki/" + name; }

  std::optional<tarn::test::ScopedEnv> data_;
  std::optional<OskanFakeServer> server_;
  std::string root_;
};

TEST(OskanUrl, PathsChooseTheServiceAndLoseOneLeadingSeparator) {
  struct Case {
    const char* path;
    int ssl;
    const char* url;
  } cases[] = {
      {"oskan.inf", 0, "http://srv/rovq/getdata/oskan.inf"},
      {"/oskan.inf", 0, "http://srv/rovq/getdata/oskan.inf"},
      {"\\oskan.inf", 0, "http://srv/rovq/getdata/oskan.inf"},
      {"\\DATA\\custom\\x.dct", 1, "https://srv/rovq/dictionary/DATA/custom/x.dct"},
      {"x.DCT", 0, "http://srv/rovq/getdata/x.DCT"},  // the test for ".dct" minds case
      {"my file.inf", 0, "http://srv/rovq/getdata/my%20file.inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(COskanConnect::FileUrl(c.path, "srv", c.ssl), c.url);
  }
}

TEST_F(OskanConnectTest, GetdataAndDictionaryOverOneKeptAliveConnectionWithBasicLogin) {
  Start();
  COskanConnect c;
  Connect(c);
  std::string target = dir_ + "/target/OSKAN.INF";
  ASSERT_EQ(c.GetFile("oskan.inf", target), 1) << c.LastError();
  EXPECT_EQ(ReadAll(target), "[Data]\r\nServer=db.example\r\n");
  EXPECT_EQ(ModeOf(target), 0600u);
  std::string dct = dir_ + "/target/sub/partner.dct";  // missing folders are made
  ASSERT_EQ(c.GetFile("\\custom\\partner.dct", dct), 1) << c.LastError();
  EXPECT_EQ(ReadAll(dct), "DICTIONARY BYTES");

  const auto requests = server_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].service, "getdata");
  EXPECT_EQ(requests[0].path, "oskan.inf");
  EXPECT_EQ(requests[1].service, "dictionary");
  EXPECT_EQ(requests[1].path, "custom/partner.dct");
  for (const auto& r : requests) EXPECT_EQ(r.authorization, kBasicAnn);
  // Kept alive: both requests on one connection.
  EXPECT_EQ(requests[0].client_port, requests[1].client_port);
  EXPECT_EQ(c.ConnectionsMade(), 1);
  EXPECT_TRUE(c.IsHandleOpen());

  // The same values again keep the connection; another port makes a new one.
  EXPECT_EQ(c.Connect(kHost, "ann", "s3cret", server_->Port(), 0), 1);
  ASSERT_EQ(c.GetFile("oskan.inf", target), 1);
  EXPECT_EQ(c.ConnectionsMade(), 1);
}

TEST_F(OskanConnectTest, ChallengeThenFileClosesTheHandleAndTheNextRequestReconnects) {
  Start();
  COskanConnect c;
  Connect(c);
  std::string target = dir_ + "/target/a.inf";
  ASSERT_EQ(c.GetFile("once401.inf", target), 1) << c.LastError();
  EXPECT_EQ(ReadAll(target), "after the challenge");
  EXPECT_FALSE(c.IsHandleOpen());
  EXPECT_TRUE(c.HasConnection());
  ASSERT_EQ(c.GetFile("oskan.inf", target), 1) << c.LastError();
  EXPECT_EQ(c.ConnectionsMade(), 2);

  std::string denied = dir_ + "/target/old.txt";
  EXPECT_EQ(c.GetFile("always401.inf", denied), 0);
  EXPECT_EQ(c.LastError(), "401 - Access to the requested resource was denied.");
  EXPECT_EQ(ReadAll(denied), "old");          // a failed fetch leaves the target as it was
  EXPECT_EQ(server_->Requests().size(), 5u);  // once401 twice, oskan.inf, always401 twice
}

TEST_F(OskanConnectTest, ZeroLengthAnswerEmptiesTheTarget) {
  Start();
  COskanConnect c;
  Connect(c);
  std::string target = dir_ + "/target/old.txt";
  ASSERT_EQ(c.GetFile("empty.inf", target), 1) << c.LastError();
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(OskanConnectTest, ErrorStatusesGiveTheirTextsAndCloseTheHandle) {
  Start();
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {
      {"missing.inf", "404 - The requested URL was not found."},
      {"teapot.inf", "418 - Unknown response for HTTP server."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    COskanConnect c;
    Connect(c);
    std::string target = dir_ + "/target/old.txt";
    EXPECT_EQ(c.GetFile(k.path, target), 0);
    EXPECT_EQ(c.LastError(), k.error);
    EXPECT_FALSE(c.IsHandleOpen());
    EXPECT_EQ(ReadAll(target), "old");
  }
}

TEST_F(OskanConnectTest, SecureConnectionToPlainListenerAddsTheAdvice) {
  Start();
  COskanConnect c;
  Connect(c, 1);
  std::string target = dir_ + "/target/x.inf";
  EXPECT_EQ(c.GetFile("oskan.inf", target), 0);
  // The cause, then the advice on a line of its own.
  const std::string advice = std::string("\n") + tarn::server_text::kSslAdvice;
  ASSERT_GT(c.LastError().size(), advice.size());
  EXPECT_EQ(c.LastError().substr(c.LastError().size() - advice.size()), advice) << c.LastError();
  EXPECT_NE(c.LastError()[0], '\n') << "the cause comes first";
  EXPECT_FALSE(fs::exists(target));
}

// Files in the target folder that show a fetch under way.
std::vector<std::string> PartFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".part") != std::string::npos) names.push_back(e.path().filename());
  return names;
}

// A server that sends without end: the fetch stops at the size limit, says so, is not sent
// again, and leaves the target as it was and nothing beside it.
TEST_F(OskanConnectTest, EndlessAnswerStopsAtTheSizeLimit) {
  Start();
  COskanConnect c;
  Connect(c);
  c.SetMaxBytes(1 << 20);
  std::string target = dir_ + "/target/old.txt";
  EXPECT_EQ(c.GetFile("endless.inf", target), 0);
  EXPECT_EQ(c.LastError(), "The server's answer is larger than 1048576 bytes: it was not kept.");
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(PartFilesIn(dir_ + "/target"), std::vector<std::string>{});
  EXPECT_EQ(server_->Requests().size(), 1u);
}

// A listener that accepts and never answers costs one wait, the stall guard's: the fetch is
// not sent again, and its error names the stall with no advice about TLS.
TEST_F(OskanConnectTest, SilentListenerCostsOneWaitWithoutTlsAdvice) {
  int port = 0;
  const int listener = ListenQuietly(port);
  ASSERT_GE(listener, 0);
  COskanConnect c;
  c.SetResolve(std::string(kHost) + ":" + std::to_string(port) + ":127.0.0.1");
  ASSERT_EQ(c.Connect(kHost, "ann", "s3cret", port, 0), 1);
  c.SetStallSeconds(1);
  std::string target = dir_ + "/target/old.txt";
  EXPECT_EQ(c.GetFile("oskan.inf", target), 0);
  EXPECT_EQ(AcceptedConnections(listener), 1) << "asked once";
  EXPECT_EQ(c.LastError(), std::string("The server '") + kHost + "' (port " + std::to_string(port) +
                              ") did not answer within 1 seconds.");
  EXPECT_EQ(c.LastError().find("SSL"), std::string::npos) << c.LastError();
  EXPECT_EQ(c.LastError().find('\n'), std::string::npos) << c.LastError();
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(PartFilesIn(dir_ + "/target"), std::vector<std::string>{});
  ::close(listener);
}

// A fetch ended by SIGTERM leaves no part file; one a killed program left goes with the next
// fetch of the target.
TEST_F(OskanConnectTest, SignalDuringAFetchLeavesNoPartFile) {
  Start();
  const std::string target = dir_ + "/target/OSKAN.INF";
  const pid_t child = ::fork();
  if (child == 0) {
    tarn::InstallTempFileCleanupOnSignals();
    COskanConnect c;
    c.SetResolve(std::string(kHost) + ":" + std::to_string(server_->Port()) + ":127.0.0.1");
    c.Connect(kHost, "ann", "s3cret", server_->Port(), 0);
    std::string to = target;
    c.GetFile("trickle.inf", to);
    std::_Exit(3);
  }
  ASSERT_GT(child, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (PartFilesIn(dir_ + "/target").empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(PartFilesIn(dir_ + "/target").size(), 1u);
  // Killed outright, the program could not remove it: kept aside for the next fetch.
  const std::string left = dir_ + "/target/" + PartFilesIn(dir_ + "/target")[0];
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(PartFilesIn(dir_ + "/target"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(target));

  // What a killed program leaves (the same name, its process gone) goes with the next fetch.
  WriteAll(left, "half an answer");
  COskanConnect c;
  Connect(c);
  std::string again = target;
  ASSERT_EQ(c.GetFile("oskan.inf", again), 1) << c.LastError();
  EXPECT_EQ(PartFilesIn(dir_ + "/target"), std::vector<std::string>{});
}

TEST_F(OskanConnectTest, HttpsIsVerifiedAgainstTheServersCertificateAuthority) {
  if (!MakeCertificates()) GTEST_FAIL() << "openssl could not make the test certificates";
  Start(Pki("server.pem"), Pki("server.key"));
  {
    COskanConnect c;
    Connect(c, 1, Pki("ca.pem"));
    std::string target = dir_ + "/target/s.inf";
    ASSERT_EQ(c.GetFile("oskan.inf", target), 1) << c.LastError();
    EXPECT_EQ(ReadAll(target), "[Data]\r\nServer=db.example\r\n");
  }
  {
    // Without the authority the certificate is refused: no error is ignored.
    COskanConnect c;
    Connect(c, 1);
    std::string target = dir_ + "/target/t.inf";
    EXPECT_EQ(c.GetFile("oskan.inf", target), 0);
    EXPECT_NE(c.LastError().find(tarn::server_text::kSslAdvice), std::string::npos);
    EXPECT_FALSE(fs::exists(target));
  }
  {
    // The authority named in the server's definition.
    tarn::ServerDefinition def;
    def.port = server_->Port();
    def.user = "ann";
    def.password = "s3cret";
    def.ssl = 1;
    def.ca_file = Pki("ca.pem");
    tarn::SaveServerDefinition(kHost, def, false);
    COskanConnect c;
    c.SetResolve(std::string(kHost) + ":" + std::to_string(server_->Port()) + ":127.0.0.1");
    ASSERT_EQ(c.ConnectToServer(kHost), 1);
    std::string target = dir_ + "/target/u.inf";
    EXPECT_EQ(c.GetFile("oskan.inf", target), 1) << c.LastError();
  }
}

// A server that trickles its answer (3 bytes a second, enough for the stall guard) is cut off
// at the request's deadline; the target stays as it was and nothing partial is left.
TEST_F(OskanConnectTest, TricklingServerIsCutOffAtTheDeadline) {
  Start();
  COskanConnect c;
  Connect(c);
  c.SetRequestDeadline(3);
  std::string target = dir_ + "/target/old.txt";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c.GetFile("trickle.inf", target), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "one deadline in all";
  EXPECT_EQ(c.LastError(), "The server did not answer within 3 seconds.");
  EXPECT_EQ(server_->Requests().size(), 1u) << "a fetch that ran out of time is not sent again";
  EXPECT_EQ(ReadAll(target), "old");
  for (const auto& e : fs::directory_iterator(dir_ + "/target"))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

// The user's Cancel (a flag another thread sets) ends a slow request at once, and the requests
// after it are not sent; the target stays as it was.
TEST_F(OskanConnectTest, CancelEndsTheRequestUnderWay) {
  Start();
  COskanConnect c;
  Connect(c);
  std::atomic<bool> cancel{false};
  c.SetCancelFlag(&cancel);
  std::thread stopper([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cancel = true;
  });
  std::string target = dir_ + "/target/old.txt";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c.GetFile("trickle.inf", target), 0);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the deadline is 300 s";
  EXPECT_EQ(ReadAll(target), "old");
  const std::size_t sent = server_->Requests().size();
  std::string other = dir_ + "/target/o.inf";
  EXPECT_EQ(c.GetFile("oskan.inf", other), 0);
  EXPECT_EQ(server_->Requests().size(), sent);
  EXPECT_NE(c.LastError().find("The request was cancelled."), std::string::npos) << c.LastError();
}

TEST_F(OskanConnectTest, NoPasswordNoConnection) {
  Start();
  COskanConnect c;
  EXPECT_EQ(c.Connect(kHost, "ann", "", server_->Port(), 0), 0);
  EXPECT_FALSE(c.HasConnection());
  tarn::ServerDefinition def;
  def.port = server_->Port();
  def.user = "ann";
  tarn::SaveServerDefinition("nopass", def, false);
  EXPECT_EQ(c.ConnectToServer("nopass"), 0);
  EXPECT_EQ(c.User(), "ann");
  std::string target = dir_ + "/target/n.inf";
  EXPECT_EQ(c.GetFile("oskan.inf", target), 0);
  EXPECT_TRUE(server_->Requests().empty());  // nothing was sent
}

TEST_F(OskanConnectTest, LocalServerIsReadFromItsInstallFolder) {
  const std::string install = dir_ + "/oskan";
  WriteAll(install + "/oskan.inf", "[Data]\r\nServer=local\r\n");
  WriteAll(install + "/maps/a.map", "A");
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanPath", install);
  COskanConnect c;
  ASSERT_EQ(c.Connect("localhost", "ann", "s3cret", 3120, 0), 1);
  ::chmod((install + "/oskan.inf").c_str(), 0644);
  std::string target = dir_ + "/target/OSKAN.INF";
  ASSERT_EQ(c.GetFile("oskan.inf", target), 1) << c.LastError();
  EXPECT_EQ(ReadAll(target), "[Data]\r\nServer=local\r\n");
  // It holds the scrambled database password: this user's alone, however the server's copy is.
  EXPECT_EQ(ModeOf(target), 0600u);

  std::string listing = dir_ + "/target/list.xml";
  ASSERT_EQ(c.GetFile("\\maps", listing), 1);
  const std::string xml = ReadAll(listing);
  EXPECT_EQ(xml.rfind("<directory>\r\n<file>\r\n<name>.</name>", 0), 0u) << xml;
  EXPECT_NE(xml.find("<name>..</name>"), std::string::npos);
  EXPECT_NE(xml.find("<name>a.map</name><lastmodified>"), std::string::npos);
  EXPECT_NE(xml.find("<bytes>1</bytes><attributes>0x80</attributes>"), std::string::npos);

  struct Case {
    const char* path;
  } missing[] = {{"nothere.inf"}, {"..\\outside.inf"}};
  WriteAll(dir_ + "/outside.inf", "secret");
  for (const Case& m : missing) {
    SCOPED_TRACE(m.path);
    std::string t = dir_ + "/target/m.inf";
    EXPECT_EQ(c.GetFile(m.path, t), 0);
    EXPECT_EQ(c.LastError(), std::string("Error getting file \"") + m.path + "\"");
    EXPECT_FALSE(fs::exists(t));
  }
}

// This machine's server with a data repository: "\\DATA" paths name files of the repository
// folder; in repository mode they are downloaded straight into it from the web service.
TEST_F(OskanConnectTest, DataPathsOfThisMachineGoToTheRepository) {
  Start();
  const std::string repository = dir_ + "/repo";
  WriteAll(dir_ + "/root/OskanData/OSKAN.INF",
           "[Data]\r\nRepositoryMode=1\r\nRepository=" + repository + "\r\n");
  WriteAll(root_ + "/DATA/maps/x.dct", "FROM THE SERVICE");
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanDirectory", dir_ + "/root");
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kOskanKey, "OskanPath", dir_ + "/install");
  COskanConnect c;
  c.SetResolve("localhost:" + std::to_string(server_->Port()) + ":127.0.0.1");
  ASSERT_EQ(c.Connect("localhost", "ann", "s3cret", server_->Port(), 0), 1);
  EXPECT_EQ(c.RepositoryMode(), 1);
  std::string target = dir_ + "/target/x.dct";
  ASSERT_EQ(c.GetFile("\\DATA\\maps\\x.dct", target), 1) << c.LastError();
  EXPECT_EQ(target, repository + "/maps/x.dct");
  EXPECT_EQ(ReadAll(target), "FROM THE SERVICE");
  ASSERT_EQ(server_->Requests().size(), 1u);
  EXPECT_EQ(server_->Requests()[0].path, "DATA/maps/x.dct");

  // Without repository mode the same path is the repository's own file, not fetched.
  WriteAll(dir_ + "/root/OskanData/OSKAN.INF", "[Data]\r\nRepository=" + repository + "\r\n");
  COskanConnect local;
  ASSERT_EQ(local.Connect("localhost", "ann", "s3cret", server_->Port(), 0), 1);
  std::string other = dir_ + "/target/y.dct";
  EXPECT_EQ(local.GetFile("\\DATA\\maps\\x.dct", other), 1) << local.LastError();
  EXPECT_EQ(other, repository + "/maps/x.dct");
  EXPECT_EQ(server_->Requests().size(), 1u);
}

// "localhost" on a machine without the server product (a tunnel to the server) is asked over
// the network like any server; where nothing listens, the error says the connection was refused.
TEST_F(OskanConnectTest, ThisMachinesNameWithoutTheProductIsAskedOverTheNetwork) {
  Start();
  WriteAll(root_ + "/oskan.inf", "[Data]\r\nServer=db\r\n");
  COskanConnect c;
  c.SetResolve("localhost:" + std::to_string(server_->Port()) + ":127.0.0.1");
  ASSERT_EQ(c.Connect("localhost", "ann", "s3cret", server_->Port(), 0), 1);
  std::string target = dir_ + "/target/OSKAN.INF";
  ASSERT_EQ(c.GetFile("oskan.inf", target), 1) << c.LastError();
  EXPECT_EQ(ReadAll(target), "[Data]\r\nServer=db\r\n");
  ASSERT_EQ(server_->Requests().size(), 1u);
  EXPECT_EQ(server_->Requests()[0].path, "oskan.inf");

  const tarn::test::ClosedPort closed;
  COskanConnect refused;
  refused.SetResolve("localhost:" + std::to_string(closed.Port()) + ":127.0.0.1");
  ASSERT_EQ(refused.Connect("localhost", "ann", "s3cret", closed.Port(), 0), 1);
  std::string none = dir_ + "/target/none.inf";
  EXPECT_EQ(refused.GetFile("oskan.inf", none), 0);
  EXPECT_EQ(refused.LastError(), "The server 'localhost' refused the connection on port " +
                                     std::to_string(closed.Port()) + ": no service is listening there.");
}

TEST_F(OskanConnectTest, PortZeroReadsTheMountedShare) {
  const std::string share = dir_ + "/mnt";
  WriteAll(share + "/far.example/Oskan/oskan.inf", "[Data]\r\nServer=share\r\n");
  Set(HKEY_LOCAL_MACHINE, tarn::server_text::kSetupKey, "ShareRoot", share);
  COskanConnect c;
  ASSERT_EQ(c.Connect("far.example", "ann", "s3cret", 0, 0), 1);
  std::string target = dir_ + "/target/deep/OSKAN.INF";
  ASSERT_EQ(c.GetFile("oskan.inf", target), 1) << c.LastError();
  EXPECT_EQ(ReadAll(target), "[Data]\r\nServer=share\r\n");
  std::string missing = dir_ + "/target/x.inf";
  EXPECT_EQ(c.GetFile("x.inf", missing), 0);
  EXPECT_EQ(
      c.LastError().rfind("Error (0x00000002) getting file \"" + share + "/far.example/Oskan/x.inf\"", 0), 0u)
      << c.LastError();
}

TEST(OskanListing, FileTimesAreUtc) {
  EXPECT_EQ(tarn::FormatFileTime(0), "1970-01-01T00:00:00");
  EXPECT_EQ(tarn::FormatFileTime(1700000000), "2023-11-14T22:13:20");
}

}  // namespace
