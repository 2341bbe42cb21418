#pragma once
// Partner databases for the tests: a new SQLite file made by scripts/make-partner-db, or a
// new database on the MariaDB server that net/tests/mariadb-fixture started.
#include <memory>
#include <string>
#include <vector>

#include "net/odbc.h"
#include "net/partner_database.h"

namespace tarn::test {

// A fresh, empty partner database of one backend ("sqlite" or "mariadb"), dropped at the end.
class PartnerBackend {
 public:
  virtual ~PartnerBackend() = default;
  // Empty when the backend can be used; otherwise why not (the test then skips).
  virtual std::string Unavailable() const = 0;
  // Creates the database with the schema and opens `db` on it.
  virtual bool Open(CPartnerDatabase& db, std::string& why) = 0;
  // Runs statements of the schema script's dialect (separated by ";\n").
  bool ExecScript(CPartnerDatabase& db, const std::string& script, std::string& why);

  static std::unique_ptr<PartnerBackend> Make(const std::string& name);
};

// The schema statements of scripts/make-partner-db for a dialect.
std::string SchemaSql(const std::string& dialect);

// A new empty folder under the test's temporary folder.
std::string MakeTempDir();

}  // namespace tarn::test
