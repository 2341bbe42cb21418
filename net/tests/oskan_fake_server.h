#pragma once
// The EDI server's web service stood in for by oskan_fake_server.py (/usr/bin/python3) on
// 127.0.0.1, a free port; with a certificate and key it speaks HTTPS. It ends when the object
// goes (its standard input closes) and by itself after 120 s.
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tarnix_paths.h"
#include "app/tests/python_server.h"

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
    std::vector<std::string> args{TARNIX_SOURCE_DIR "/net/tests/oskan_fake_server.py", root, log};
    if (!cert.empty()) {
      args.push_back(cert);
      args.push_back(key);
    }
    m_server.emplace(std::move(args));
    if (m_server->Port() <= 0) m_problem = "the fake server did not start";
  }

  int Port() const { return m_server ? m_server->Port() : 0; }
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
  std::optional<PythonServer> m_server;
};

}  // namespace tarn::test
