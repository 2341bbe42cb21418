#pragma once
// A local SMTP server for the send tests: smtp_sink.py (Debian's aiosmtpd) run with
// /usr/bin/python3 on 127.0.0.1, requiring a login. It stores each accepted message, taken
// apart by Python's email parser, in a folder of its own; it ends when the object goes (its
// standard input closes) and by itself after 120 s.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/python_server.h"
#include "tarnix_test_dir.h"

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
    std::vector<std::string> args = {"-W", "ignore", TARNIX_SMTP_SINK_SCRIPT, folder, user, password};
    if (tls) args.push_back("--tls");
    m_server = std::make_unique<PythonServer>(std::move(args));
    if (m_server->Port() <= 0) m_problem = "the SMTP sink did not start";
  }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  int Port() const { return m_server ? m_server->Port() : 0; }
  const std::string& Problem() const { return m_problem; }
  // The folder of the n-th accepted message (1, 2, ...).
  std::string Message(int n) const { return m_folder + "/" + std::to_string(n) + "/"; }

 private:
  std::string m_folder;
  std::string m_problem;
  std::unique_ptr<PythonServer> m_server;
};

}  // namespace tarn::test
