/*
 * Runs CAppGlobals::DownloadUrl over real loopback sockets against small HTTP servers that live on
 * threads of the test process. The fixture gives each test a scratch folder, a private temporary
 * folder, a server with canned answers and its own globals object; a test then checks the returned
 * byte count, the error text, the target and any leftover part files. Canned answers must be in
 * place before the request, since the server thread reads them without a lock. Tests of the size
 * limit, the deadline and a signal use a second server whose answer has no end.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "common/app_globals.h"
#include "common/tests/app_test_support.h"

namespace tarn {
namespace {

using test::Exists;
using test::PrivateTempEnv;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// A tiny HTTP server on 127.0.0.1 that answers each path with a canned response and
// closes the connection. It runs on its own thread until the test ends.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    // The socket listens before the thread starts, so Url() has its port and a client can connect
    // even if the thread has not reached accept yet.
    m_listen = test::ListenOnLoopback(m_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~LocalHttpServer() {
    // The flag is set before the shutdown so that the woken loop sees it. The descriptor is closed
    // after the join, as its number could otherwise be reused while the thread still accepts on
    // it.
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);  // wakes the accept
    m_thread.join();
    ::close(m_listen);
  }

  // Takes no lock although Serve() reads the map on its own thread: call it before a request is
  // under way. A second answer for the same path replaces the first.
  void Answer(const std::string& path, std::string response) { m_responses[path] = std::move(response); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  std::string LastRequest() {
    std::lock_guard lock(m_mutex);
    return m_lastRequest;
  }

 private:
  void Serve() {
    while (!m_stop) {
      int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      std::string request;
      char buf[4096];
      // A request may arrive in several pieces, so reading goes on to the blank line that ends the
      // headers. A client that closes early ends the loop with whatever came.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      {
        // Stored before the answer is sent, so a test whose download has returned finds that
        // download's request in LastRequest().
        std::lock_guard lock(m_mutex);
        m_lastRequest = request;
      }
      // Takes the text between the first two spaces: in "GET /ok HTTP/1.1" they are at 3 and 7,
      // which gives the 3 characters "/ok". For an empty request, npos + 1 wraps to 0 and the path
      // is empty, which is answered with 404.
      std::size_t sp = request.find(' ');
      std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
      auto it = m_responses.find(path);
      std::string response = it != m_responses.end()
                                 ? it->second
                                 : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ::send(fd, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
  }

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::map<std::string, std::string> m_responses;  // filled before the requests
  std::mutex m_mutex;
  std::string m_lastRequest;
  std::thread m_thread;
};

// The headers go in as they are, so each one passed must end in "\r\n". Content-Length is taken
// from the body, so an answer that lies about its length has to be written out by hand.
std::string Response(const std::string& status, const std::string& body, const std::string& headers = "") {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Files whose names show a download in progress.
int PartFiles(const std::string& dir) {
  // Looks at the folder itself, not at subfolders. The iterator throws if the folder does not
  // exist.
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find(".part") != std::string::npos) ++n;
  return n;
}

// A server on 127.0.0.1 that answers every request with 200 and a body without end, given
// all at once or a byte every 100 ms, until the client goes.
class EndlessServer {
 public:
  explicit EndlessServer(bool trickle) : m_trickle(trickle) {
    m_listen = test::ListenOnLoopback(m_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~EndlessServer() {
    // Ends the sending loop as well as the accept loop, so the join returns even if a client is
    // still connected.
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/panel"; }

 private:
  void Serve() {
    while (!m_stop) {
      const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      char buf[4096];
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      // No Content-Length is given, so the client cannot tell the size beforehand and has to count
      // what arrives.
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
      bool open = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      const std::string piece(m_trickle ? 1 : 65536, 'z');
      // Once the client has gone, send fails and ends the loop; MSG_NOSIGNAL makes that an error
      // return instead of a SIGPIPE that would kill the test program.
      while (open && !m_stop) {
        open = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
        if (m_trickle) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ::close(fd);
    }
  }
  bool m_trickle;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("no_proxy", "*", 1);  // the local server is never reached through a proxy
    // 5003 bytes; the distinct ending would show a body that was cut short.
    body = std::string(5000, 'b') + "end";
    server.Answer("/ok", Response("200 OK", body, "Content-Type: text/plain\r\n"));
    server.Answer("/broken", Response("500 Internal Server Error", "oops"));
    // Sent without a Content-Type so that the type has to be found from the text.
    server.Answer("/rss", Response("200 OK", "<?xml version='1.0'?><rss version='2.0'></rss>"));
    // Promises 100000 bytes but closes after 13, which the client must take as a broken transfer.
    server.Answer("/truncated",
                  "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\nonly a little");
    server.Answer("/moved", "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\n\r\n");
    server.Answer("/to-file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
  }

  std::int64_t Get(const std::string& path, std::string& target, bool toText = false,
                   const std::string& headers = "") {
    // Cleared so that a test calling this several times sees the type and error of the latest
    // call. The target works both ways: a path, an empty string that receives a temporary path, or
    // with toText the string that receives the body.
    contentType.clear();
    error.clear();
    return globals.DownloadUrl(server.Url(path), headers, target, contentType, error, toText);
  }

  // Members are built in this order and destroyed in reverse: the environment points to the
  // scratch folder before the globals exist, and the globals go while the folders and the server
  // are still there.
  PrivateTempEnv env;
  ScratchDir dir;
  LocalHttpServer server;
  CAppGlobals globals;
  std::string body, contentType, error;
};

TEST_F(DownloadTest, OkReplacesTheTargetWhenComplete) {
  std::string target = dir / "panel.html";
  WriteFile(target, "old contents");
  // The two header lines are joined by "\r\n" with none at the end; the checks below expect each
  // to arrive as a complete line of its own.
  EXPECT_EQ(Get("/ok", target, false, "X-Tarnwell-Test: 1\r\nAccept: text/plain"),
            static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(error, "");
  EXPECT_EQ(contentType, "text/plain");
  EXPECT_EQ(ReadFile(target), body);
  EXPECT_EQ(PartFiles(dir.Path()), 0);
  std::string request = server.LastRequest();
  EXPECT_NE(request.find("User-Agent: Halvern Pellum\r\n"), std::string::npos);
  EXPECT_NE(request.find("X-Tarnwell-Test: 1\r\n"), std::string::npos);
  EXPECT_NE(request.find("Accept: text/plain\r\n"), std::string::npos);
  EXPECT_TRUE(globals.GetTempFiles().empty());  // a named target is not recorded
}

TEST_F(DownloadTest, HttpErrorsFailAndLeaveTheTarget) {
  struct Case {
    const char* path;
    const char* error;
  };
  const Case cases[] = {
      {"/missing", "internet error, HTTP/1.1 404 Not Found"},
      {"/broken", "internet error, HTTP/1.1 500 Internal Server Error"},
  };
  // Each failure is tried with an existing file, a file not there yet and a text, because none of
  // the three may be touched by the body of an error answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string existing = dir / "existing.txt";
    WriteFile(existing, "keep me");
    EXPECT_EQ(Get(c.path, existing), -1);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ReadFile(existing), "keep me");
    std::string fresh = dir / "fresh.txt";
    EXPECT_EQ(Get(c.path, fresh), -1);
    EXPECT_FALSE(Exists(fresh));
    std::string text = "before";
    EXPECT_EQ(Get(c.path, text, true), -1);
    EXPECT_EQ(text, "before");
    EXPECT_EQ(PartFiles(dir.Path()), 0);
  }
}

TEST_F(DownloadTest, TruncatedTransferFailsAndLeavesNoFile) {
  std::string target = dir / "short.bin";
  EXPECT_EQ(Get("/truncated", target), -1);
  EXPECT_EQ(error, "ERROR_INTERNET_CONNECTION_ABORTED");
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(PartFiles(dir.Path()), 0);

  std::string temp;  // a temporary target made for the call goes too
  EXPECT_EQ(Get("/truncated", temp), -1);
  // The made-up name is still handed back after the failure, which lets the test check that its
  // file is gone.
  EXPECT_FALSE(temp.empty());
  EXPECT_FALSE(Exists(temp));
  EXPECT_EQ(PartFiles(env.Folder()), 0);
}

TEST_F(DownloadTest, EmptyTargetGetsARecordedTemporaryFile) {
  std::string target;
  EXPECT_EQ(Get("/ok", target), static_cast<std::int64_t>(body.size()));
  // rfind from position 0 can match at the start alone, so this asks whether the path begins with
  // the private folder.
  ASSERT_EQ(target.rfind(env.Folder(), 0), 0u);
  EXPECT_EQ(target.substr(target.size() - 4), ".tmp");
  EXPECT_EQ(ReadFile(target), body);
  EXPECT_EQ(globals.GetTempFiles(), std::vector<std::string>{target});
  globals.DeleteTempFiles();
  EXPECT_FALSE(Exists(target));
}

TEST_F(DownloadTest, TextModeAppendsAndSniffsFeeds) {
  std::string text = "head:";
  // The count covers the downloaded bytes, 5003, and not the 5 characters that stood in the text
  // before.
  EXPECT_EQ(Get("/ok", text, true), static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(text, "head:" + body);
  std::string feed;
  EXPECT_GT(Get("/rss", feed, true), 0);
  EXPECT_EQ(contentType, "text/xml");  // no content type sent: sniffed from "<rss"
  EXPECT_EQ(feed.rfind("<?xml", 0), 0u);
}

TEST_F(DownloadTest, RedirectsStayOnTheWeb) {
  std::string text;
  // The count is that of the page the redirect leads to; the 302 answer itself has an empty body.
  EXPECT_EQ(Get("/moved", text, true), static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(text, body);
  std::string target = dir / "passwd";
  // The file exists on the system, so a client that followed the redirect would succeed here; the
  // download has to refuse the change of scheme.
  EXPECT_EQ(Get("/to-file", target), -1);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Exists(target));
}

TEST_F(DownloadTest, FailuresNameTheirCause) {
  std::string target = dir / "no-such-folder/out.txt";
  EXPECT_EQ(Get("/ok", target), kDownloadFileError);
  EXPECT_EQ(error, "The file '" + target +
                       "'. Could not be written to. Please verify that the path exists and that the "
                       "location has the proper permissions.");

  // A port on which nothing listens.
  int port = 0;
  ::close(test::ListenOnLoopback(port));
  std::string text;
  EXPECT_EQ(globals.DownloadUrl("http://127.0.0.1:" + std::to_string(port) + "/", "", text,
                                contentType, error, true),
            -1);
  EXPECT_EQ(error, "ERROR_INTERNET_CANNOT_CONNECT");

  // Neither address leads to a server: the first has a scheme that is not accepted, the second has
  // no host.
  EXPECT_EQ(globals.DownloadUrl("ftp://127.0.0.1/x", "", text, contentType, error, true), -1);
  EXPECT_EQ(error, "ERROR_INTERNET_UNRECOGNIZED_SCHEME");
  EXPECT_EQ(globals.DownloadUrl("http://", "", text, contentType, error, true), -1);
  EXPECT_EQ(error, "ERROR_INTERNET_INVALID_URL");
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// A server that sends without end: the download stops at the size limit, fails saying so, and
// leaves the target as it was and no part file.
TEST_F(DownloadTest, EndlessAnswerStopsAtTheSizeLimit) {
  EndlessServer endless(false);
  // 1 << 20 is 1048576 bytes, the figure in the messages below: sixteen pieces of 65536 just reach
  // it and the next byte is over. The 60 seconds leave room for the size limit to come first.
  globals.SetDownloadLimits(std::int64_t{1} << 20, 60);
  std::string target = dir / "panel.html";
  WriteFile(target, "old contents");
  EXPECT_EQ(globals.DownloadUrl(endless.Url(), "", target, contentType, error, false), -1);
  EXPECT_EQ(error, "The download from '" + endless.Url() + "' is larger than 1048576 bytes: it was not kept.");
  EXPECT_EQ(ReadFile(target), "old contents");
  EXPECT_EQ(PartFiles(dir.Path()), 0);
  std::string text;
  EXPECT_EQ(globals.DownloadUrl(endless.Url(), "", text, contentType, error, true), -1);
  EXPECT_EQ(text, "") << "nothing of a refused answer is handed over";
  EXPECT_NE(error.find("is larger than 1048576 bytes"), std::string::npos) << error;
  // An answer that says at once that it is too large is refused before its body.
  server.Answer("/big", "HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\nConnection: close\r\n\r\nxyz");
  // The announced 5000000 bytes exceed the limit. Only three follow before the close, so a client
  // that read on would report a broken transfer instead of the size.
  EXPECT_EQ(Get("/big", target), -1);
  EXPECT_NE(error.find("is larger than 1048576 bytes"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(target), "old contents");
}

// A server that trickles (a byte every 100 ms, fast enough for the stall guard) is cut off at the
// deadline of the whole download.
TEST_F(DownloadTest, TricklingAnswerEndsAtTheDeadline) {
  EndlessServer trickle(true);
  // One second lets about ten bytes through, so it is the time and not the size that ends this
  // download.
  globals.SetDownloadLimits(CAppGlobals::kDownloadMaxBytes, 1);
  std::string target = dir / "panel.html";
  EXPECT_EQ(globals.DownloadUrl(trickle.Url(), "", target, contentType, error, false), -1);
  EXPECT_EQ(error, "ERROR_INTERNET_TIMEOUT");
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(PartFiles(dir.Path()), 0);
}

// The part file of a program killed while it downloaded (its process gone) is removed by the
// next download of the target; that of a running one stays.
TEST_F(DownloadTest, PartFileOfAKilledRunGoesWithTheNextDownload) {
  // A child that exits at once and is waited for yields a process id that no longer runs. Without
  // the wait it would stay a zombie and still hold its id.
  const pid_t gone = ::fork();
  if (gone == 0) std::_Exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // The name is built from the target's file name, the process id of the writer and a suffix.
  // Process 1 always runs, so the second file stands for a download still in progress.
  const std::string stale = dir / (".panel.html.part" + std::to_string(gone) + ".aB3dE9");
  const std::string running = dir / (".panel.html.part1.aB3dE9");
  WriteFile(stale, "half");
  WriteFile(running, "half");
  std::string target = dir / "panel.html";
  EXPECT_EQ(Get("/ok", target), static_cast<std::int64_t>(body.size()));
  EXPECT_FALSE(Exists(stale));
  EXPECT_TRUE(Exists(running));
}

// SIGTERM during a download: the program ends by the signal and its part file is gone.
TEST_F(DownloadTest, SignalDuringADownloadLeavesNoPartFile) {
  EndlessServer trickle(true);
  const std::string target = dir / "panel.html";
  // The child has a copy of this thread alone; the server's thread stays in the parent and answers
  // the child from there.
  const pid_t child = ::fork();
  if (child == 0) {
    InstallTempFileCleanupOnSignals();
    CAppGlobals own;
    std::string to = target, type, why;
    own.DownloadUrl(trickle.Url(), "", to, type, why, false);
    // Reached only if the download returns by itself, and then the WIFSIGNALED check below fails.
    // _Exit skips the destructors, which in the child would try to join threads it does not have.
    std::_Exit(3);
  }
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits for the part file to appear so that the signal falls in the middle of the download; the
  // 30 seconds keep a failed start from hanging the test.
  while (PartFiles(dir.Path()) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(PartFiles(dir.Path()), 1);
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must die by the signal itself: a handler that cleaned up and then called exit would
  // not pass. The folder is looked at after waitpid, when the cleanup can no longer be under way.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(PartFiles(dir.Path()), 0);
  EXPECT_FALSE(Exists(target));
}

}  // namespace
}  // namespace tarn
