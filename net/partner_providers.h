#pragma once
// The one place where the database provider names of the partner manager's settings are
// turned into the ODBC drivers that stand in for them on this platform.
#include <string>
#include <string_view>

namespace tarn {

enum class PartnerDbKind {
  kSqlite,     // SQLite file through SQLite's ODBC driver (the embedded default)
  kAccess,     // Access file through mdbtools, copied into an in-memory SQLite at open
  kMariaDb,    // MariaDB / MySQL server
  kSqlServer,  // SQL Server through FreeTDS
  kUnknown,
};

// A driver as unixODBC knows it: the name registered in odbcinst.ini and the library that
// the name stands for (used directly when the name is not registered).
struct OdbcDriver {
  const char* name;
  const char* library;
};

// The OLE DB provider name read from the settings (kind 1 Access, 2 SQL Server, 3 MySQL,
// "Microsoft.Jet.OLEDB.4.0", "SQLOLEDB.1", "MySQL", ...) to the kind of database.
// A provider for local files ("Microsoft.Jet.OLEDB.*", "Microsoft.ACE.OLEDB.*") gives
// kAccess; the caller then looks at the file itself (an SQLite file is opened as kSqlite).
PartnerDbKind KindOfProvider(std::string_view provider);

// The driver for a kind; {nullptr, nullptr} for kUnknown.
OdbcDriver DriverOfKind(PartnerDbKind kind);

// The settings' ODBC driver text ("MySQL ODBC 5.2a Driver" and other MySQL driver names)
// to the driver installed here; any other name is kept as it is.
std::string MapOdbcDriverName(std::string_view driver);

// The DRIVER= value to connect with: the registered name when unixODBC knows it, else the
// full path of its library when that exists, else the name.
std::string ResolveDriver(const OdbcDriver& driver);

// True when the file begins with the SQLite header ("SQLite format 3").
bool IsSqliteFile(const std::string& path);
// True when the file begins as an Access (Jet or ACE) database does: its first page names
// "Standard Jet DB" or "Standard ACE DB" at byte 4.
bool IsAccessFile(const std::string& path);

}  // namespace tarn
