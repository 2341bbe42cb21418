// The HTTP POST of the small services: a reply is bounded, so a server that streams without end
// cannot exhaust the memory.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/http_post.h"

namespace tarn {
namespace {

// One connection on 127.0.0.1: reads the request, answers 200 and then `body`, or (when
// `endless`) bytes without end until the client goes.
class StreamingServer {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
  // back. If a step fails, the port stays 0 and no thread starts, which the tests check before
  // they send.
  StreamingServer(std::string body, bool endless) : m_body(std::move(body)), m_endless(endless) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  // The flag is set first so that the thread can end, and the join comes before the listener is
  // closed because Serve still uses it.
  ~StreamingServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listener);
  }
  int Port() const { return m_port; }
  std::size_t Sent() const { return m_sent; }

 private:
  void Serve() {
    pollfd p{m_listener, POLLIN, 0};
    // Waits in steps of 50 ms, so the stop flag is noticed even when no client ever connects; a
    // bare accept would block the join.
    while (!m_stop && ::poll(&p, 1, 50) == 0) {
    }
    if (m_stop) return;
    const int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0) return;
    std::string request;
    char buf[4096];
    // The blank line that ends the request head may arrive split over several reads, so the search
    // runs over all the bytes collected so far.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
    // Without a Content-Length the client cannot refuse the reply in advance and has to count the
    // bytes as they arrive.
    head += m_endless ? "\r\n" : "Content-Length: " + std::to_string(m_body.size()) + "\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string piece = m_endless ? std::string(1 << 16, 'x') : m_body;
    // A plain body goes out once; an endless one repeats its 65536-byte piece until a send fails
    // or the stop flag is set.
    do {
      // MSG_NOSIGNAL turns a client that has gone into an error result; otherwise SIGPIPE would
      // end the test process.
      const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      m_sent += static_cast<std::size_t>(n);
    } while (m_endless && !m_stop);
    ::close(fd);
  }

  std::string m_body;
  bool m_endless;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  // Atomic because the test reads the count while the server thread may still be adding to it.
  std::atomic<std::size_t> m_sent{0};
  std::thread m_thread;
};

std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/ValidationService"; }

TEST(HttpPost, SmallReplyArrivesWhole) {
  StreamingServer server("<answer/>", false);
  ASSERT_GT(server.Port(), 0);
  HttpReply reply;
  ASSERT_TRUE(HttpPost(Url(server.Port()), "text/xml", "<q/>", "test", 10, reply)) << reply.error;
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "<answer/>");
  EXPECT_EQ(reply.error, "");
}

TEST(HttpPost, EndlessReplyIsCutOffAtItsBound) {
  StreamingServer server({}, true);
  ASSERT_GT(server.Port(), 0);
  HttpPostOptions options;
  options.timeoutSeconds = 60;
  // 1 << 20 is 1048576, the number expected in the error text below.
  options.maxReplyBytes = std::size_t{1} << 20;
  HttpReply reply;
  EXPECT_FALSE(HttpPost(Url(server.Port()), "text/xml", "<q/>", options, reply));
  EXPECT_EQ(reply.error, "The reply is larger than 1048576 bytes");
  EXPECT_EQ(reply.body, "") << "nothing of a reply cut off is kept";
  // The transfer stopped near the bound, not at the time limit (socket buffers hold a few MB).
  EXPECT_LT(server.Sent(), std::size_t{64} << 20);
}

// Checks a range of 1 to 16 MB, so the default can change within it without a change here.
TEST(HttpPost, TheDefaultBoundIsAFewMegabytes) {
  EXPECT_EQ(HttpPostOptions().maxReplyBytes, kMaxHttpReplyBytes);
  EXPECT_GE(kMaxHttpReplyBytes, std::size_t{1} << 20);
  EXPECT_LE(kMaxHttpReplyBytes, std::size_t{16} << 20);
}

}  // namespace
}  // namespace tarn
