#pragma once
// The local HTTPS stand-in for the business-validation service (validation_fake.py, run with
// /usr/bin/python3 on 127.0.0.1 at a free port, with a certificate it makes for itself). It
// stores each request it receives in its folder and ends when the object goes.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/python_server.h"
#include "net/validation_service.h"
#include "tarnix_test_dir.h"

#ifndef TARNIX_VALIDATION_FAKE_SCRIPT
#define TARNIX_VALIDATION_FAKE_SCRIPT TARNIX_TEST_DIR "/validation_fake.py"
#endif

namespace tarn::test {

// The validation content the stand-in's "/ok" answer carries.
inline constexpr char kFakeValidationContent[] =
    "<ValidateEDIResult><ErrorList>"
    "<Error index=\"1\"><ErrorText>PO1 unit price is above the agreed price</ErrorText>"
    "<DisplayHelpData><SegmentIndex>3</SegmentIndex></DisplayHelpData></Error>"
    "<Error index=\"2\"><ErrorText>Ship-to &lt;N1&gt; is missing</ErrorText>"
    "<DisplayHelpData><SegmentIndex>1</SegmentIndex></DisplayHelpData></Error>"
    "</ErrorList></ValidateEDIResult>";

class ValidationFake {
 public:
  explicit ValidationFake(const std::string& folder) : m_folder(folder) {
    std::filesystem::create_directories(folder);
    if (::access("/usr/bin/python3", X_OK) != 0 || std::system("command -v openssl >/dev/null 2>&1") != 0) {
      m_problem = "/usr/bin/python3 or openssl is not installed";
      return;
    }
    m_server = std::make_unique<PythonServer>(std::vector<std::string>{TARNIX_VALIDATION_FAKE_SCRIPT, folder});
    if (m_server->Port() <= 0) m_problem = "the validation stand-in did not start";
  }
  ValidationFake(const ValidationFake&) = delete;
  ValidationFake& operator=(const ValidationFake&) = delete;

  int Port() const { return m_server ? m_server->Port() : 0; }
  const std::string& Problem() const { return m_problem; }
  std::string CaFile() const { return m_folder + "/cert.pem"; }
  // The body and the Authorization header of the n-th request (1, 2, ...); empty when none.
  std::string Body(int n) const { return Read(std::to_string(n) + ".body"); }
  std::string Auth(int n) const { return Read(std::to_string(n) + ".auth"); }
  bool Received(int n) const { return std::filesystem::exists(m_folder + "/" + std::to_string(n) + ".body"); }
  // Points an endpoint at the stand-in: over TLS, its certificate trusted through the endpoint's
  // own file, at the path that answers with findings.
  void Serve(ValidationEndpoint& endpoint) const {
    endpoint.server = "127.0.0.1";
    endpoint.port = Port();
    endpoint.ssl = true;
    endpoint.caFile = CaFile();
    endpoint.path = "ok";
  }

 private:
  std::string Read(const std::string& name) const {
    std::ifstream in(m_folder + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string m_folder;
  std::string m_problem;
  std::unique_ptr<PythonServer> m_server;
};

}  // namespace tarn::test
