#pragma once
// The EDI server's web service stood in for by oskan_fake_server.py (/usr/bin/python3) on
// 127.0.0.1, a free port; with a certificate and key it speaks HTTPS. It ends when the object
// goes (its standard input closes) and by itself after 120 s.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {

class OskanFakeServer {
 public:
  OskanFakeServer(const std::string& root, const std::string& log, const std::string& cert = {},
                  const std::string& key = {})
      : m_log(log) {
    if (::access("/usr/bin/python3", X_OK) != 0) {
      m_problem = "/usr/bin/python3 is not installed";
      return;
    }
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args{"/usr/bin/python3", TARNIX_SOURCE_DIR "/net/tests/oskan_fake_server.py", root, log};
    if (!cert.empty()) {
      args.push_back(cert);
      args.push_back(key);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    if (spawned != 0) {
      m_pid = -1;
      ::close(out[0]);
      m_problem = "the fake server could not be started";
      return;
    }
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    m_port = std::atoi(line.c_str());
    if (m_port <= 0) m_problem = "the fake server did not start";
  }
  ~OskanFakeServer() {
    if (m_stdin >= 0) ::close(m_stdin);
    if (m_pid <= 0) return;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  OskanFakeServer(const OskanFakeServer&) = delete;
  OskanFakeServer& operator=(const OskanFakeServer&) = delete;

  int Port() const { return m_port; }
  const std::string& Problem() const { return m_problem; }

  // The requests so far: service, path, Authorization header and client port of each.
  struct Request {
    std::string service, path, authorization, client_port;
  };
  std::vector<Request> Requests() const {
    std::vector<Request> out;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      Request r;
      std::getline(fields, r.service, '\t');
      std::getline(fields, r.path, '\t');
      std::getline(fields, r.authorization, '\t');
      std::getline(fields, r.client_port, '\t');
      out.push_back(r);
    }
    return out;
  }

 private:
  std::string m_log;
  std::string m_problem;
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
};

}  // namespace tarn::test
