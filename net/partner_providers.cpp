/*
 * Maps provider and driver names to a kind of database and then to a DRIVER value that can be
 * connected with here. A provider name goes through KindOfProvider, DriverOfKind and ResolveDriver
 * in turn; a driver text from the settings is translated by MapOdbcDriverName instead. The two
 * file tests read a few header bytes and decide by content, not by file extension.
 */
#include "net/partner_providers.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>

namespace tarn {
namespace {

// Case matters here, unlike in StartsWithNoCase. A text shorter than the prefix compares unequal,
// since substr stops at its end.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Provider names of the partner manager's installations and what they become here.
struct ProviderRow {
  const char* prefix;
  PartnerDbKind kind;
};
// Matched by prefix so that version suffixes do not matter: "SQLOLEDB.1" finds the "SQLOLEDB" row.
// The first matching row wins, so a longer prefix with another kind would have to stand before a
// shorter one.
constexpr ProviderRow kProviders[] = {
    {"Microsoft.Jet.OLEDB.", PartnerDbKind::kAccess},
    {"Microsoft.ACE.OLEDB.", PartnerDbKind::kAccess},
    {"SQLOLEDB", PartnerDbKind::kSqlServer},
    {"SQLNCLI", PartnerDbKind::kSqlServer},
    {"MSOLEDBSQL", PartnerDbKind::kSqlServer},
    {"MySQL", PartnerDbKind::kMariaDb},
    {"MariaDB", PartnerDbKind::kMariaDb},
    {"SQLite", PartnerDbKind::kSqlite},
};

// Folders where Debian's ODBC drivers live.
constexpr const char* kDriverDirs[] = {
    "/usr/lib/x86_64-linux-gnu/odbc/",
    "/usr/lib/aarch64-linux-gnu/odbc/",
    "/usr/lib/odbc/",
};

bool DriverRegistered(const char* name) {
  SQLHENV env = SQL_NULL_HENV;
  if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return false;
  // The ODBC version has to be set before SQLDrivers is called, or the driver manager refuses the
  // call.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  bool found = false;
  SQLCHAR desc[256];
  SQLCHAR attrs[1024];
  SQLSMALLINT desc_len = 0, attrs_len = 0;
  SQLUSMALLINT dir = SQL_FETCH_FIRST;
  while (!found) {
    const SQLRETURN rc = SQLDrivers(env, dir, desc, sizeof desc, &desc_len, attrs, sizeof attrs,
                                    &attrs_len);
    // SQL_SUCCESS_WITH_INFO also counts as an entry, for example when a long attribute list was
    // cut to the buffer. The end of the list or an error leaves found false.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    found = std::strcmp(reinterpret_cast<const char*>(desc), name) == 0;
    dir = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return found;
}

}  // namespace

PartnerDbKind KindOfProvider(std::string_view provider) {
  for (const ProviderRow& row : kProviders) {
    if (StartsWith(provider, row.prefix)) return row.kind;
  }
  return PartnerDbKind::kUnknown;
}

OdbcDriver DriverOfKind(PartnerDbKind kind) {
  switch (kind) {
    case PartnerDbKind::kSqlite: return {"SQLite3", "libsqlite3odbc.so"};
    case PartnerDbKind::kAccess: return {"MDBTools", "libmdbodbc.so"};
    case PartnerDbKind::kMariaDb: return {"MariaDB Unicode", "libmaodbc.so"};
    case PartnerDbKind::kSqlServer: return {"FreeTDS", "libtdsodbc.so"};
    case PartnerDbKind::kUnknown: return {nullptr, nullptr};
  }
  return {nullptr, nullptr};
}

std::string MapOdbcDriverName(std::string_view driver) {
  // An empty text means the MariaDB driver too, so "" and "MySQL ODBC 5.2a Driver" both give
  // "MariaDB Unicode".
  if (driver.empty() || StartsWithNoCase(driver, "MySQL") || StartsWithNoCase(driver, "MariaDB")) {
    return DriverOfKind(PartnerDbKind::kMariaDb).name;
  }
  return std::string(driver);
}

std::string ResolveDriver(const OdbcDriver& driver) {
  if (!driver.name) return {};
  if (DriverRegistered(driver.name)) return driver.name;
  if (driver.library) {
    for (const char* dir : kDriverDirs) {
      std::string path = std::string(dir) + driver.library;
      if (access(path.c_str(), R_OK) == 0) return path;
    }
  }
  return driver.name;
}

bool IsSqliteFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  // The 16 bytes compared are the 15 visible characters and the literal's terminating zero, which
  // is part of the header. A missing or shorter file fails the gcount test.
  return in.gcount() == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}

bool IsAccessFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[19] = {};
  in.read(head, sizeof head);
  // 19 bytes are needed because the 15-character name starts at byte 4.
  return in.gcount() == 19 && (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
                               std::memcmp(head + 4, "Standard ACE DB", 15) == 0);
}

}  // namespace tarn
