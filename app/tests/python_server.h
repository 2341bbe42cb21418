#pragma once
// A test server written in Python: /usr/bin/python3 runs the script with its arguments, prints
// its port on the first line of standard output, and ends when its standard input closes. The
// object starts it and ends it (waiting at most 20 s, then killing it).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {

class PythonServer {
 public:
  explicit PythonServer(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/python3");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    if (spawned != 0) m_pid = -1;
    // The first line is the port (the server is up then).
    std::string line;
    char c;
    while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    m_port = std::atoi(line.c_str());
  }
  ~PythonServer() {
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
  PythonServer(const PythonServer&) = delete;
  PythonServer& operator=(const PythonServer&) = delete;

  // The port it serves on; 0 when it did not start.
  int Port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
};

// The arguments of a server that answers every GET with a short page ("<p>Late</p>"), but only
// after `seconds`: a download can be cancelled, or its asker closed, while it waits.
inline std::vector<std::string> LatePageServerArgs(int seconds) {
  return {"-c",
          "import http.server,sys,threading,time\n"
          "class H(http.server.BaseHTTPRequestHandler):\n"
          "  def do_GET(self):\n"
          "    time.sleep(" + std::to_string(seconds) + ")\n"
          "    self.send_response(200)\n"
          "    self.send_header('Content-Length','12')\n"
          "    self.end_headers()\n"
          "    self.wfile.write(b'<p>Late</p>\\n')\n"
          "s=http.server.HTTPServer(('127.0.0.1',0),H)\n"
          "print(s.server_address[1],flush=True)\n"
          "threading.Thread(target=s.serve_forever,daemon=True).start()\n"
          "sys.stdin.read()\n"};
}

// The arguments of a server that takes every connection, reads what comes and never answers;
// it listens on `host` (an address of this machine).
inline std::vector<std::string> SilentServerArgs(const std::string& host = "127.0.0.1") {
  return {"-c",
          "import socket,sys,threading\n"
          "s=socket.socket()\n"
          "s.bind(('" + host + "',0))\n"
          "s.listen(16)\n"
          "held=[]\n"
          "def take():\n"
          "  while True:\n"
          "    c,_=s.accept()\n"
          "    held.append(c)\n"
          "threading.Thread(target=take,daemon=True).start()\n"
          "print(s.getsockname()[1],flush=True)\n"
          "sys.stdin.read()\n"};
}

}  // namespace tarn::test
