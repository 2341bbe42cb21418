#pragma once
// A port of 127.0.0.1 on which nothing listens, for the tests of a refused connection. The port
// stays bound (without listening) for the object's lifetime: connections to it are refused, and
// no other program can take it meanwhile, as it could take a port that was merely free a moment
// ago.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarn::test {

class ClosedPort {
 public:
  ClosedPort() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "no port of 127.0.0.1 could be bound";
      return;
    }
    m_port = ntohs(addr.sin_port);
  }
  ~ClosedPort() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  int Port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};

}  // namespace tarn::test
