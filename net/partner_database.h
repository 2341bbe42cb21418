#pragma once
// The connection to the trading-partner database of the partner manager (Vardel).
//
// Three forms: the partner manager's local database file in its folder (an SQLite file, or an
// Access file that is copied into an in-memory SQLite at open), SQL Server, and MySQL/MariaDB.
// The program reads the database and never changes its rows. One CPartnerDatabase lives as
// long as the application; every user gets the session through GetSession, which checks the
// connection and reopens a lost SQL Server connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/settings_table.h"
#include "net/partner_providers.h"
#include "dictionary/partner_services.h"

namespace tarn {

class COdbcConnection;

// Result codes, with the values the program's callers have always compared against.
inline constexpr std::int32_t kPartnerOk = 0;
inline constexpr std::int32_t kPartnerEndOfRowset = 0x00040EC6;  // no (more) rows
inline constexpr std::int32_t kPartnerFail = static_cast<std::int32_t>(0x80004005u);

// Machine-wide settings: the value `name` under the key `key` (for example key
// "SOFTWARE\\Halvern\\Shared\\Vardel", name "VardelLocation"). False when it cannot be read.
using PartnerSettingReader =
    std::function<bool(std::string_view key, std::string_view name, std::string& out)>;

inline constexpr const char* kOleDbSettingsKey = tarn::registry_setting::kOleDbProvider.key;
inline constexpr const char* kVardelSettingsKey = tarn::registry_setting::kVardelLocation.key;
inline constexpr const char* kPartnerDbFileName = "vardel100.mdb";
inline constexpr const char* kPartnerLogFileName = "vardel.log";
inline constexpr const char* kDefaultMySqlDriver = "MySQL ODBC 5.2a Driver";
inline constexpr const char* kAccessFallbackProvider = "Microsoft.Jet.OLEDB.4.0";

// The connection settings the application fills before an open (from the server's settings
// file "OSKAN.INF", or the partner manager's folder).
struct PartnerDbSettings {
  std::string folder;     // partner manager's folder (local database); filled when empty
  std::string db_server;  // host of SQL Server or MySQL (Data/Server)
  std::string provider;   // Data/Provider
  std::string database;   // catalog (Data/Database)
  std::string port;       // Data/Port
  std::string user;       // Data/Username
  std::string password;   // Data/Password, unscrambled by the caller; never logged
  std::string driver;     // Data/Driver (MySQL)
};

class CPartnerDatabase final : public IPartnerSession {
 public:
  CPartnerDatabase();
  ~CPartnerDatabase() override;
  CPartnerDatabase(const CPartnerDatabase&) = delete;
  CPartnerDatabase& operator=(const CPartnerDatabase&) = delete;

  PartnerDbSettings settings;

  // Opens the partner manager's database file in settings.folder. kPartnerOk or a failure.
  std::int32_t OpenAccess();
  // Opens the EDI server's database (SQL Server, or MySQL when the provider begins with
  // "MySQL") with the settings. kPartnerOk or a failure.
  std::int32_t OpenServer(std::string_view server_name);
  // Whether the connection answers (checked at most once a minute).
  bool CheckConnection();
  // The open session after a check (a lost SQL Server connection is reopened); null when no
  // database is open.
  CPartnerDatabase* GetSession();
  void Close();

  bool IsOpen() const;
  PartnerDbKind Kind() const { return kind_; }
  bool IsMySqlDialect() const { return kind_ == PartnerDbKind::kMariaDb; }
  // A column or table name quoted for the database's dialect.
  std::string QuoteName(std::string_view name) const;
  const std::string& DisplayName() const { return display_name_; }
  const std::string& LastError() const { return error_; }
  COdbcConnection& Connection() { return *con_; }

  // The OLE DB provider name of a kind (1 Access, 2 SQL Server, 3 MySQL) from the settings,
  // or its default.
  std::string GetOleDbProvider(int kind) const;
  // The partner manager's folder ("VardelLocation"); empty when not set.
  std::string GetVardelLocation() const;
  // Appends one entry to "vardel.log" in the partner manager's log folder.
  void LogMessage(std::string_view message);

  // Seams for the settings store (the settings table's rows by default), the clock and the
  // set-up mode (2: data on a server).
  void SetSettingReader(PartnerSettingReader reader) { reader_ = std::move(reader); }
  void SetClock(std::function<std::int64_t()> now) { now_ = std::move(now); }
  void SetSetupModeSource(std::function<int()> mode) { mode_ = std::move(mode); }
  int CheckQueryCount() const { return check_queries_; }
  const std::string& ReopenServer() const { return reopen_server_; }

  // Opens an SQLite partner database file directly (the embedded default); not logged.
  std::int32_t OpenSqliteFile(const std::string& path);

  // IPartnerSession
  std::optional<std::int32_t> GetPartnerFlags(long tpid) override;
  bool GetInvalidCharSettings(long tpid, PartnerCharSettings& out) override;
  bool ListCustomDictionaries(std::vector<CustomDictionaryRow>& rows) override;
  long FindInterchangePartner(std::string_view qualifier, std::string_view identifier,
                              long standard, std::string_view group) override;

 private:
  std::int32_t OpenLocalFile(const std::string& path, std::string_view provider);
  std::int32_t OpenAccessCopy(const std::string& path);
  std::int32_t Connect(const std::string& connection_string, PartnerDbKind kind);
  // After a connect that waited for a lock another program holds: whether it still holds it,
  // asked without waiting again (a locked database costs one wait in all).
  void CheckLockAfterWait();
  std::int32_t Fail(const std::string& text);      // keeps the reason
  std::int32_t FailOpen(const std::string& text);  // keeps and logs it
  // The value `name` of a row (for a family, the value the kind names), through the reader when
  // one is set.
  bool ReadSetting(const tarn::RegistrySetting& row, std::string_view name, std::string& out) const;

  std::unique_ptr<COdbcConnection> con_;
  PartnerDbKind kind_ = PartnerDbKind::kUnknown;
  std::string display_name_;
  std::string reopen_server_;
  std::string error_;
  std::int64_t last_check_ = 0;
  int check_queries_ = 0;
  PartnerSettingReader reader_;
  std::function<std::int64_t()> now_;
  std::function<int()> mode_;
};

// The connection string of an EDI server's database: MySQL/MariaDB when `mysql`, else SQL
// Server (integrated security without a user). Refused() names a setting that cannot be
// passed safely.
class COdbcConnectionString;
COdbcConnectionString ServerConnectionString(const PartnerDbSettings& settings, bool mysql);
// Whether the provider text names MySQL (it begins with "MySQL", or names MariaDB).
bool IsMySqlProvider(std::string_view provider);

// The tables a local Access file is copied with; the program reads no others.
inline constexpr const char* kPartnerDbTables[] = {"Partners", "InterchangeIds", "PartnerData",
                                                   "CustomDictionaries"};

// Copies each named table that exists in `from` into `to` (an SQLite connection): columns of
// the same names, integer columns as INTEGER, the rest as text compared without regard to
// case. Values go through bound parameters. False when a table that exists fails to copy.
bool CopyTables(COdbcConnection& from, COdbcConnection& to, const char* const* tables,
                std::size_t count, std::string& error);

}  // namespace tarn
