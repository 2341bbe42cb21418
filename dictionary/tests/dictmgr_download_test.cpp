/*
 * Plays through the offer and fetch of an absent dictionary from end to end: consent, HTTP
 * request, check of the received file, installation in the data folder and loading by the manager.
 * A loopback server takes the place of the distribution site and logs the requested paths, while a
 * scripted prompt logs what was asked and shown. The fixture points the registry at a temporary
 * folder and at that server, so a test can compare both logs and the folder listing. The last test
 * goes without the fixture and checks which addresses the downloader accepts.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "common/registry_store.h"
#include "dictionary/dictionary_download.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_standard_info.h"

using dictmgr_test::MinimalDictionary;
using dictmgr_test::TempFolder;

namespace {

namespace reg = tarn::reg;

// A small HTTP server on 127.0.0.1 that answers GET requests from a table of files.
class LocalHttpServer {
 public:
  // The port in addr stays 0, so the system picks a free one and getsockname reports it. If a step
  // fails, no thread is started and port_ stays 0.
  explicit LocalHttpServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The shutdown makes a blocked accept fail, which ends Serve and lets the join return. There is
  // no thread to join when the constructor gave up early.
  ~LocalHttpServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/dist/"; }
  // Returns a copy taken under the lock, because the server thread may append meanwhile.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

 private:
  void Serve() {
    for (;;) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buf[1024];
      // A request can arrive in pieces. The blank line ends it, since a GET carries no body.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      // In "GET /dist/unD97A.dct HTTP/1.1" the first space is at 3, so start is 4 and the path
      // ends before the second space.
      const std::size_t start = request.find(' ') + 1;
      const std::string path = request.substr(start, request.find(' ', start) - start);
      {
        // Logged before the reply goes out, so a client that has its answer finds its path in
        // Requests().
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(path);
      }
      auto it = files_.find(path);
      const std::string body = it == files_.end() ? "not here" : it->second;
      const std::string head = std::string(it == files_.end() ? "HTTP/1.0 404 Not Found" : "HTTP/1.0 200 OK") +
                               "\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n";
      const std::string reply = head + body;
      // send may take only part of the reply. MSG_NOSIGNAL turns a client that hung up into an
      // error here instead of a SIGPIPE that would end the test program.
      for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      close(client);
    }
  }

  std::map<std::string, std::string> files_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> requests_;
};

// Gives the preset answer and keeps each call as "title|text", so a test compares both in one
// string.
class RecordingPrompt : public CEDIDownloadPrompt {
 public:
  bool answer = true;
  std::vector<std::string> asked, shown;
  bool lastWasError = false;
  bool AskYesNo(const std::string& title, const std::string& text) override {
    asked.push_back(title + "|" + text);
    return answer;
  }
  void ShowMessage(const std::string& title, const std::string& text, bool error) override {
    shown.push_back(title + "|" + text);
    lastWasError = error;
  }
};

// Sorted, because directory iteration has no fixed order. Subfolders are listed too, which is why
// "custom" shows up beside the files.
std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(entry.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class DictionaryDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStandardVersionLists();
    Put("DataPath", data_.Path());
    // server_ was built with the fixture and is already listening, so Base() carries the real
    // port.
    Put("DistSite", server_.Base());
    std::filesystem::create_directories(data_.Path() + "/custom");
    dictmgr_test::WriteDictionary(data_ / "ansi4010.dct", "4010");
    manager_ = std::make_unique<CEDIDictionaryManager>();
    manager_->Initialize();
    SetDictionaryDownloadPrompt(&prompt_);
  }
  void TearDown() override {
    // The prompt was registered by address, so it is withdrawn before prompt_ is destroyed.
    SetDictionaryDownloadPrompt(nullptr);
    manager_.reset();
    ResetStandardVersionLists();
  }
  void Put(const std::string& name, const std::string& value) {
    const std::string subkey = name == "DataPath" ? "SOFTWARE\\Corvane\\Dravo" : "SOFTWARE\\Halvern\\Dravo";
    ASSERT_EQ(reg::PutValue(reg::HKEY_LOCAL_MACHINE, subkey, name, reg::REG_SZ, value.c_str(),
                            static_cast<std::uint32_t>(value.size() + 1)), 0);
  }

  dictmgr_test::ScopedRegistry registry_;
  TempFolder data_;
  // The D98B body is 334 bytes, longer than the 170 of a minimal dictionary, so its length alone
  // does not give it away.
  LocalHttpServer server_{{
      {"/dist/unD97A.dct", MinimalDictionary("D97A", false, 0x100)},
      {"/dist/unD98B.dct", "<html>this is no dictionary</html>" + std::string(300, 'x')},
      {"/dist/ansi004010X098A1.dct", MinimalDictionary("4010X098A1")},
  }};
  RecordingPrompt prompt_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

// The release is asked for as "D.97A", requested as unD97A.dct and installed as und97a.dct. The
// exact listing also shows that no temporary file remains.
TEST_F(DictionaryDownloadTest, GoodFileIsInstalledAndLoaded) {
  CEDIDictionary* d = GetDictionaryWithDownload(*manager_, 2, "D.97A");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVersion(), "D97A");
  EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/dist/unD97A.dct"});
  ASSERT_EQ(prompt_.asked.size(), 1u);
  EXPECT_EQ(prompt_.asked[0],
            "Download?|You don't have this dictionary on your computer:\nStandard: UN/EDIFACT\n"
            "Release: D.97A\nWould you like to see if it's available from Halvern?");
  ASSERT_EQ(prompt_.shown.size(), 1u);
  EXPECT_EQ(prompt_.shown[0], "Download complete|Sucessful!\nStandard: UN/EDIFACT\nRelease: D.97A\n");
  EXPECT_FALSE(prompt_.lastWasError);
  EXPECT_EQ(FolderListing(data_.Path()),
            (std::vector<std::string>{"ansi4010.dct", "custom", "und97a.dct"}));
  // Present now: asked again, it is answered without a prompt.
  EXPECT_EQ(GetDictionaryWithDownload(*manager_, 2, "D97A"), d);
  EXPECT_EQ(prompt_.asked.size(), 1u);
}

TEST_F(DictionaryDownloadTest, X12GuideIsSavedUnderTheNameItIsLookedUpBy) {
  // Without the guide the release dictionary answers; ask for a guide of another release.
  std::filesystem::remove(data_ / "ansi4010.dct");
  CEDIDictionary* d = GetDictionaryWithDownload(*manager_, 1, "004010X098A1");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetVersion(), "4010X098A1");
  // The server offers the file with the leading zeros of the release; the installed name has lost
  // them and is in lower case.
  EXPECT_TRUE(std::filesystem::exists(data_ / "ansi4010x098a1.dct"));
}

TEST_F(DictionaryDownloadTest, DamagedFileIsRefusedAndNothingIsReplaced) {
  const auto before = FolderListing(data_.Path());
  // The server answers 200 here, so the refusal comes from the content and not from the HTTP
  // status.
  EXPECT_EQ(GetDictionaryWithDownload(*manager_, 2, "D.98B"), nullptr);
  EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/dist/unD98B.dct"});
  EXPECT_EQ(FolderListing(data_.Path()), before);  // no file, no temporary left behind
  ASSERT_EQ(prompt_.shown.size(), 1u);
  EXPECT_EQ(prompt_.shown[0], "Dictionary Download|Sorry but that dictionary is not available online.\n");
  EXPECT_TRUE(prompt_.lastWasError);
}

// The server has no entry for tr9.dct and answers 404. The request carries the version as given,
// not the 1998 it stands for in local file names.
TEST_F(DictionaryDownloadTest, MissingFileIsReported) {
  const auto before = FolderListing(data_.Path());
  EXPECT_EQ(GetDictionaryWithDownload(*manager_, 5, "9"), nullptr);
  EXPECT_EQ(server_.Requests(), std::vector<std::string>{"/dist/tr9.dct"});
  EXPECT_EQ(FolderListing(data_.Path()), before);
  EXPECT_TRUE(prompt_.lastWasError);
}

TEST_F(DictionaryDownloadTest, NoDownloadWithoutConsent) {
  prompt_.answer = false;
  EXPECT_EQ(GetDictionaryWithDownload(*manager_, 2, "D.97A"), nullptr);
  EXPECT_EQ(prompt_.asked.size(), 1u);
  EXPECT_TRUE(prompt_.shown.empty());
  SetDictionaryDownloadPrompt(nullptr);  // a batch run: nobody to ask
  EXPECT_EQ(GetDictionaryWithDownload(*manager_, 2, "D.97A"), nullptr);
  EXPECT_EQ(GetDictionaryWithDownload(*manager_, 1, "custom\\acme"), nullptr);
  EXPECT_TRUE(server_.Requests().empty());
  // An installed dictionary needs no offer.
  SetDictionaryDownloadPrompt(&prompt_);
  // The prompt is back in place, so a count still at 1 shows that this call did not ask.
  EXPECT_NE(GetDictionaryWithDownload(*manager_, 1, "004010"), nullptr);
  EXPECT_EQ(prompt_.asked.size(), 1u);
}

TEST(UrlDownloadTest, OnlyHttpsOrThisMachine) {
  TempFolder folder;
  // The last address only begins like the loopback one, so the whole host has to be compared.
  // Checking the error text tells a refusal from a mere failure to connect.
  for (const char* url : {"http://example.invalid/x.dct", "ftp://127.0.0.1/x.dct",
                          "file:///etc/passwd", "http://127.0.0.1.example.invalid/x"}) {
    SCOPED_TRACE(url);
    const CEDIUrlDownload r = DownloadUrlToFile(url, folder / "x.dct");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("not an HTTPS address"), std::string::npos);
  }
}

}  // namespace
