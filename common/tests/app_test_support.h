#pragma once
// Helpers of the helper-object and download tests: a scratch folder that is removed
// afterwards, and the environment pointing the private temporary folder into it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/tests/scratch.h"

namespace tarn::test {

// Points $XDG_RUNTIME_DIR at a scratch folder for the test's lifetime.
class PrivateTempEnv {
 public:
  std::string Folder() const { return m_dir.Path() + "/tarnwell/"; }
  const ScratchDir& Dir() const { return m_dir; }

 private:
  ScratchDir m_dir;
  ScopedEnv m_env{"XDG_RUNTIME_DIR", m_dir.Path()};
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// A listening TCP socket on 127.0.0.1 with a port the system picks; the port is stored.
inline int ListenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(::listen(fd, 8), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace tarn::test
