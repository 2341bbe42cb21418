/*
 * Gives the tests throwaway partner databases on SQLite or MariaDB behind one interface. Make
 * picks the backend, Open builds a database with the schema and connects the caller's object to
 * it, and the backend's destructor removes what Open made. Both get their schema from the same
 * script: for SQLite it writes the file itself, for MariaDB it returns SQL text that ExecScript
 * runs. A backend must therefore outlive the database object opened on it.
 */
#include "partner_backend.h"

#include "tarnix_paths.h"
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include "tarnix_build_dirs.h"

namespace tarn::test {
namespace {

std::string ScriptPath() { return std::string(TARNIX_SOURCE_DIR) + "/scripts/make-partner-db"; }

std::string RunCapture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The process id keeps parallel test runs apart and the counter keeps names within one run apart:
// in process 812, "tarn_" gives tarn_812_1, then tarn_812_2.
std::string UniqueName(const char* prefix) {
  static std::atomic<int> counter{0};
  return std::string(prefix) + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

class SqliteBackend : public PartnerBackend {
 public:
  // The error_code overload keeps a failed removal from throwing out of the destructor; dir_ is
  // empty until Open has run.
  ~SqliteBackend() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string Unavailable() const override { return {}; }
  bool Open(CPartnerDatabase& db, std::string& why) override {
    dir_ = MakeTempDir();
    const std::string path = dir_ + "/" + kPartnerDbFileName;
    if (std::system(("bash '" + ScriptPath() + "' '" + path + "'").c_str()) != 0) {
      why = "make-partner-db failed";
      return false;
    }
    if (db.OpenSqliteFile(path) != kPartnerOk) {
      why = db.LastError();
      return false;
    }
    return true;
  }

 private:
  std::string dir_;
};

class MariaDbBackend : public PartnerBackend {
 public:
  MariaDbBackend() {
    std::ifstream in(TARNIX_MARIADB_ENV);
    std::string line;
    while (std::getline(in, line)) {
      // Splits at the first '=', so a value may itself contain '='; lines without one are ignored.
      const auto eq = line.find('=');
      if (eq != std::string::npos) env_[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  // Open clears name_ when CREATE DATABASE fails, so only a database made here is dropped. The
  // drop uses admin_, which is independent of the caller's connection.
  ~MariaDbBackend() override {
    if (!name_.empty()) admin_.Execute("DROP DATABASE IF EXISTS " + name_);
  }
  std::string Unavailable() const override {
    return env_.count("port") ? std::string() : "no MariaDB server (mariadbd not installed)";
  }
  bool Open(CPartnerDatabase& db, std::string& why) override {
    COdbcConnectionString cs;
    cs.MarkSecret("PASSWORD");
    cs.Add("DRIVER", ResolveDriver(DriverOfKind(PartnerDbKind::kMariaDb)));
    cs.Add("SERVER", "127.0.0.1");
    cs.Add("PORT", env_["port"]);
    cs.Add("USER", env_["user"]);
    cs.Add("PASSWORD", env_["password"]);
    if (!admin_.Connect(cs.Text(), env_["password"])) {
      why = admin_.LastError();
      return false;
    }
    name_ = UniqueName("tarn_");
    if (!admin_.Execute("CREATE DATABASE " + name_ + " DEFAULT CHARACTER SET latin1")) {
      why = admin_.LastError();
      name_.clear();
      return false;
    }
    db.settings.db_server = "127.0.0.1";
    db.settings.provider = "MySQL";
    db.settings.database = name_;
    db.settings.port = env_["port"];
    db.settings.user = env_["user"];
    db.settings.password = env_["password"];
    if (db.OpenServer("testserver") != kPartnerOk) {
      why = db.LastError();
      return false;
    }
    return ExecScript(db, SchemaSql("mariadb"), why);
  }

 private:
  std::map<std::string, std::string> env_;
  COdbcConnection admin_;
  std::string name_;
};

}  // namespace

std::string SchemaSql(const std::string& dialect) {
  return RunCapture("bash '" + ScriptPath() + "' --sql " + dialect);
}

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the X's in place, hence the writable,
  // zero-terminated copy.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tarn-net-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? std::string(made) : std::string();
}

// Stops at the first failing statement and keeps the effects of earlier ones. The last statement
// needs no separator: in "A;\nB" the pieces are A and B, and start then passes the end of the
// text. Blank pieces are skipped.
bool PartnerBackend::ExecScript(CPartnerDatabase& db, const std::string& script,
                                std::string& why) {
  std::size_t start = 0;
  while (start < script.size()) {
    std::size_t end = script.find(";\n", start);
    if (end == std::string::npos) end = script.size();
    const std::string stmt = script.substr(start, end - start);
    start = end + 2;
    if (stmt.find_first_not_of(" \n\t") == std::string::npos) continue;
    if (!db.Connection().Execute(stmt)) {
      why = db.Connection().LastError() + " in: " + stmt.substr(0, 60);
      return false;
    }
  }
  return true;
}

std::unique_ptr<PartnerBackend> PartnerBackend::Make(const std::string& name) {
  if (name == "mariadb") return std::make_unique<MariaDbBackend>();
  return std::make_unique<SqliteBackend>();
}

}  // namespace tarn::test
