#pragma once
// The local HTTPS stand-in for the business-validation service (validation_fake.py, run with
// /usr/bin/python3 on 127.0.0.1 at a free port, with a certificate it makes for itself). It
// stores each request it receives in its folder and ends when the object goes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifndef TARNIX_VALIDATION_FAKE_SCRIPT
#define TARNIX_VALIDATION_FAKE_SCRIPT TARNIX_TEST_DIR "/validation_fake.py"
#endif

namespace tarn::test {

class ValidationFake {
 public:
  explicit ValidationFake(const std::string& folder) : m_folder(folder) {
    std::filesystem::create_directories(folder);
    if (::access("/usr/bin/python3", X_OK) != 0 || std::system("command -v openssl >/dev/null 2>&1") != 0) {
      m_problem = "/usr/bin/python3 or openssl is not installed";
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
    std::string args[] = {"/usr/bin/python3", TARNIX_VALIDATION_FAKE_SCRIPT, folder};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    if (spawned != 0) m_pid = -1;
    std::string line;
    char c;
    while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    m_port = std::atoi(line.c_str());
    if (m_port <= 0) m_problem = "the validation stand-in did not start";
  }
  ~ValidationFake() {
    if (m_stdin >= 0) ::close(m_stdin);
    if (m_pid <= 0) return;
    int status = 0;
    ::waitpid(m_pid, &status, 0);  // it ends as soon as its input closes
  }
  ValidationFake(const ValidationFake&) = delete;
  ValidationFake& operator=(const ValidationFake&) = delete;

  int Port() const { return m_port; }
  const std::string& Problem() const { return m_problem; }
  std::string CaFile() const { return m_folder + "/cert.pem"; }
  // The body and the Authorization header of the n-th request (1, 2, ...); empty when none.
  std::string Body(int n) const { return Read(std::to_string(n) + ".body"); }
  std::string Auth(int n) const { return Read(std::to_string(n) + ".auth"); }
  bool Received(int n) const { return std::filesystem::exists(m_folder + "/" + std::to_string(n) + ".body"); }

 private:
  std::string Read(const std::string& name) const {
    std::ifstream in(m_folder + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string m_folder;
  std::string m_problem;
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
};

}  // namespace tarn::test
