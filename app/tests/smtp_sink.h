#pragma once
// A local SMTP server for the send tests: smtp_sink.py (Debian's aiosmtpd) run with
// /usr/bin/python3 on 127.0.0.1, requiring a login. It stores each accepted message, taken
// apart by Python's email parser, in a folder of its own; it ends when the object goes (its
// standard input closes) and by itself after 120 s.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

// The server script; tests of another folder define its path before including this header.
#ifndef TARNIX_SMTP_SINK_SCRIPT
#define TARNIX_SMTP_SINK_SCRIPT TARNIX_TEST_DIR "/smtp_sink.py"
#endif

namespace tarn::test {

class SmtpSink {
 public:
  // Starts the server (with `tls`: STARTTLS required, its certificate in folder/cert.pem); a
  // skip reason in Problem() when Python or aiosmtpd is missing.
  SmtpSink(const std::string& folder, const std::string& user, const std::string& password, bool tls = false)
      : m_folder(folder) {
    std::filesystem::create_directories(folder);
    if (::access("/usr/bin/python3", X_OK) != 0 ||
        std::system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") != 0) {
      m_problem = "/usr/bin/python3 with aiosmtpd is not installed";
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
    const std::string script = TARNIX_SMTP_SINK_SCRIPT;
    std::string args[] = {"/usr/bin/python3", "-W", "ignore", script, folder, user, password, "--tls"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), args[6].data(), tls ? args[7].data() : nullptr, nullptr};
    const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    if (spawned != 0) {
      m_pid = -1;
      ::close(out[0]);
      return;
    }
    // The first line is the port (the server is up then).
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    m_port = std::atoi(line.c_str());
    if (m_port <= 0) m_problem = "the SMTP sink did not start";
  }
  ~SmtpSink() {
    if (m_stdin >= 0) ::close(m_stdin);
    if (m_pid <= 0) return;
    // Bounded: the server ends at once when its input closes; after 20 s it is killed.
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
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  int Port() const { return m_port; }
  const std::string& Problem() const { return m_problem; }
  // The folder of the n-th accepted message (1, 2, ...).
  std::string Message(int n) const { return m_folder + "/" + std::to_string(n) + "/"; }

 private:
  std::string m_folder;
  std::string m_problem;
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
};

}  // namespace tarn::test
