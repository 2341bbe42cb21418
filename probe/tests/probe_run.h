#pragma once
// Runs the built tarnix-probe from the probe tests.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include "tarnix_build_dirs.h"

namespace probe_test {

// Runs a command and returns its standard output; the exit status (as pclose gives it) goes
// to `status`.
inline std::string Run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

// The bytes of a file ("" when it cannot be read).
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `tarnix-probe ARGS` (each argument quoted); the exit code, or -1 when it did not exit.
inline int Probe(std::initializer_list<std::string> args) {
  std::string command = "'" TARNIX_BIN_DIR "/tarnix-probe'";
  for (const std::string& a : args) command += " '" + a + "'";
  int status = 0;
  Run(command + " 2>/dev/null", status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace probe_test
