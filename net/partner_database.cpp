/*
 * Opens the partner database over one ODBC connection and answers partner lookups from it. The
 * data may be an SQLite file, an Access file copied into an in-memory SQLite database, or a
 * database on a SQL Server or MySQL-type server. Each way of opening ends in Connect, which
 * records the kind that later picks the check query. GetSession tests the connection from time to
 * time and can reopen it from the stored settings. Failures return kPartnerFail with the reason in
 * error_, and FailOpen also writes it to the partner log. The lookups use con_ as it stands, so a
 * database has to be opened first.
 */
#include "net/partner_database.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "net/odbc.h"

namespace tarn {
namespace {

constexpr std::int64_t kCheckInterval = 60;  // seconds between two connection checks
constexpr long kCheckTimeout = 30;           // seconds a check query may take
constexpr int kBusyWaitMs = 5000;            // the longest wait for a database another program locks
constexpr std::size_t kMaxLogMessage = 1024;

constexpr const char* kSqlServerCheck = "SELECT @@SERVERNAME";
// This gives a row only when a schema named oskan is visible to the login. CheckConnection demands
// a row, so a server that answers without one fails the check.
constexpr const char* kMySqlCheck =
    "SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = 'oskan'";
constexpr const char* kLocalCheck = "SELECT 1";
constexpr const char* kSqliteSchemaCheck = "SELECT count(*) FROM sqlite_master";

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The cast to unsigned prints a negative code as its 32-bit pattern, padded to eight digits: -1
// gives 0xffffffff and 5 gives 0x00000005.
std::string Hex32(std::int32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%#010x", static_cast<unsigned>(code));
  return buf;
}

// Narrows InterchangeIds rows to a functional group, "*" or an empty group.
std::string GroupClause(bool with_group) {
  return with_group ? " AND (functional_group = ? OR functional_group = '*' OR functional_group = '')"
                    : "";
}

}  // namespace

CPartnerDatabase::CPartnerDatabase() : con_(std::make_unique<COdbcConnection>()) {}

CPartnerDatabase::~CPartnerDatabase() { Close(); }

// Clearing last_check_ makes the next CheckConnection send its query instead of relying on an
// earlier answer. The settings and reopen_server_ are kept, because GetSession needs them to open
// the database again.
void CPartnerDatabase::Close() {
  con_->Disconnect();
  kind_ = PartnerDbKind::kUnknown;
  last_check_ = 0;
}

bool CPartnerDatabase::IsOpen() const { return con_->IsOpen(); }

// SQL Server and SQLite both accept square brackets, so one form serves every kind but MySQL. The
// name is not escaped, so pass only fixed identifiers, as ListCustomDictionaries does.
std::string CPartnerDatabase::QuoteName(std::string_view name) const {
  if (IsMySqlDialect()) return "`" + std::string(name) + "`";
  return "[" + std::string(name) + "]";
}

// A reader_ that is set replaces the registry entirely: when it finds nothing, the registry is not
// asked.
bool CPartnerDatabase::ReadSetting(const RegistrySetting& row, std::string_view name, std::string& out) const {
  if (reader_) return reader_(row.key, name, out);
  return ReadRegistryEntry(row, row.root, {}, name, out);
}

std::string CPartnerDatabase::GetOleDbProvider(int kind) const {
  std::string value;
  if (ReadSetting(registry_setting::kOleDbProvider, std::to_string(kind), value)) return value;
  switch (kind) {
    case 1: return "Microsoft.Jet.OLEDB.3.51";
    case 2: return "SQLOLEDB.1";
    case 3: return "MySQL";
    default: return "NotSpecified";
  }
}

std::string CPartnerDatabase::GetVardelLocation() const {
  std::string value;
  if (!ReadSetting(registry_setting::kVardelLocation, registry_setting::kVardelLocation.name, value)) return {};
  return value;
}

// Without a log folder or a Vardel location the message is dropped silently. The limit of 1024
// counts the message before each line feed gains its carriage return, and leaves out the time
// stamp. A file that cannot be opened makes the write do nothing, so logging does not disturb the
// caller.
void CPartnerDatabase::LogMessage(std::string_view message) {
  std::string folder;
  if (!ReadSetting(registry_setting::kVardelLog, registry_setting::kVardelLog.name, folder)) folder = GetVardelLocation();
  if (folder.empty()) return;
  const std::time_t t = now_ ? static_cast<std::time_t>(now_()) : std::time(nullptr);
  std::tm tm {};
  localtime_r(&t, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d-%d-%d %d:%2.2d:%2.2d\t", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp;
  // The log has always been a text file with CR LF line ends.
  for (char c : message.substr(0, kMaxLogMessage)) {
    if (c == '\n') line += '\r';
    line += c;
  }
  line += "\r\n";
  std::ofstream out(folder + "/" + kPartnerLogFileName, std::ios::binary | std::ios::app);
  out << line;
}

std::int32_t CPartnerDatabase::Fail(const std::string& text) {
  error_ = text;
  return kPartnerFail;
}

// Callers may pass error_ itself: the assignment is then a self-assignment, which std::string
// allows. Use this instead of Fail when the failure should also reach the partner log.
std::int32_t CPartnerDatabase::FailOpen(const std::string& text) {
  error_ = text;
  LogMessage("Error (" + Hex32(kPartnerFail) + ") opening database session\nError: " + text);
  return kPartnerFail;
}

// The kind changes only after a successful connect. Callers close the earlier connection first, so
// after a failure the kind is still kUnknown.
std::int32_t CPartnerDatabase::Connect(const std::string& connection_string,
                                       PartnerDbKind kind) {
  if (!con_->Connect(connection_string, settings.password)) {
    error_ = con_->LastError();
    return kPartnerFail;
  }
  kind_ = kind;
  last_check_ = 0;
  return kPartnerOk;
}

std::int32_t CPartnerDatabase::OpenSqliteFile(const std::string& path) {
  Close();
  if (!FileExists(path)) return Fail("the database file does not exist: " + path);
  COdbcConnectionString cs;
  cs.Add("DRIVER", ResolveDriver(DriverOfKind(PartnerDbKind::kSqlite)));
  cs.Add("NoCreat", "1");
  // A database another program holds locked is waited for this long (ms), then given up.
  cs.Add("Timeout", std::to_string(kBusyWaitMs));
  if (!cs.Add("Database", path, false)) {
    return Fail("the database path cannot be passed to the driver: " + path);
  }
  // The time taken is the only sign of a lock at this point: with a wait of 5000 ms, a connect of
  // 2500 ms or more leads to CheckLockAfterWait.
  const auto started = std::chrono::steady_clock::now();
  if (Connect(cs.Text(), PartnerDbKind::kSqlite) != kPartnerOk) return kPartnerFail;
  // The driver reads the database as it connects, waiting for a lock as long as a statement
  // does: a connect that took most of that wait met one.
  if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(kBusyWaitMs / 2))
    CheckLockAfterWait();
  // The driver opens the file lazily: a damaged or unreadable file shows only when its schema
  // is read, and the driver's reason is kept for the user.
  std::string reason;
  {
    // The inner block ends this statement before Close disconnects the connection under it, so the
    // error text is copied out first.
    COdbcStatement schema(*con_);
    if (schema.Execute(kSqliteSchemaCheck) && schema.Fetch() == 1) return kPartnerOk;
    reason = schema.LastError().empty() ? "the database file cannot be read: " + path : schema.LastError();
  }
  Close();
  return Fail(reason);
}

// Spares the user a second full wait. With the timeout at 0 the probe answers at once. If the
// database is still locked, the timeout stays 0, so the schema check in OpenSqliteFile fails
// without waiting another 5 seconds. If the lock is gone, the normal wait is restored for later
// statements.
void CPartnerDatabase::CheckLockAfterWait() {
  con_->Execute("PRAGMA busy_timeout = 0");
  // Still locked: the failure is noted on the connection, and every statement after it fails
  // at once with it.
  COdbcStatement probe(*con_);
  if (!probe.Execute("SELECT count(*) FROM sqlite_master") || probe.Fetch() != 1) return;
  probe.Close();
  con_->Execute("PRAGMA busy_timeout = " + std::to_string(kBusyWaitMs));
}

// The Access file is read once and its connection ends with this method. Queries then run on the
// in-memory copy, so later changes to the file are not seen until it is opened again, and the copy
// vanishes when the connection closes. The kind is still recorded as kAccess, although the SQLite
// driver does the work.
std::int32_t CPartnerDatabase::OpenAccessCopy(const std::string& path) {
  Close();
  COdbcConnection source;
  COdbcConnectionString src;
  src.Add("DRIVER", ResolveDriver(DriverOfKind(PartnerDbKind::kAccess)));
  if (!src.Add("DBQ", path)) return Fail("the database path cannot be passed to the driver");
  // The driver's own complaints go with the failure they explain (and to the partner log).
  CDriverOutputCapture driverOutput;
  const auto failWithDriverText = [&](std::string reason) {
    const std::string said = driverOutput.Finish();
    if (!said.empty()) reason += "\n" + said;
    return Fail(reason);
  };
  if (!source.Connect(src.Text())) return failWithDriverText(source.LastError());
  COdbcConnectionString mem;
  mem.Add("DRIVER", ResolveDriver(DriverOfKind(PartnerDbKind::kSqlite)));
  mem.Add("Database", ":memory:", false);
  if (Connect(mem.Text(), PartnerDbKind::kAccess) != kPartnerOk) return failWithDriverText(error_);
  std::string err;
  if (!CopyTables(source, *con_, kPartnerDbTables, std::size(kPartnerDbTables), err)) {
    // Drops the half-filled copy, so that no lookup can run on some of the tables only. Close
    // leaves `err` alone.
    Close();
    return failWithDriverText(err);
  }
  // A driver that complained yet gave every table: its words go to the partner log.
  if (const std::string said = driverOutput.Finish(); !said.empty()) LogMessage(said);
  return kPartnerOk;
}

// The provider only decides whether files may be opened at all; the file's content then picks the
// driver. An SQLite file is therefore opened as SQLite even when the provider stands for Access.
std::int32_t CPartnerDatabase::OpenLocalFile(const std::string& path,
                                             std::string_view provider) {
  const PartnerDbKind kind = KindOfProvider(provider);
  if (kind != PartnerDbKind::kAccess && kind != PartnerDbKind::kSqlite) {
    return Fail("the provider \"" + std::string(provider) + "\" does not open database files");
  }
  if (!FileExists(path)) return Fail("the database file does not exist: " + path);
  // The file's own header tells an SQLite file (the embedded default) from an Access file.
  if (IsSqliteFile(path)) return OpenSqliteFile(path);
  // Anything else is handed to the Access driver only when it is an Access file: the driver
  // prints its complaints about an empty or damaged file to the program's own output.
  if (!IsAccessFile(path)) return Fail("the file is neither an SQLite nor an Access database: " + path);
  return OpenAccessCopy(path);
}

std::int32_t CPartnerDatabase::OpenAccess() {
  if (settings.folder.empty()) settings.folder = GetVardelLocation();
  display_name_ = settings.folder + "/" + kPartnerDbFileName;
  const std::string first = GetOleDbProvider(1);
  std::int32_t rc = OpenLocalFile(display_name_, first);
  // A failed first attempt is not logged. Only the last error reaches FailOpen, so one call to
  // OpenAccess makes at most one failure entry.
  if (rc == kPartnerOk) return rc;
  // A second attempt with the later Jet provider, when that maps onto another driver.
  if (KindOfProvider(first) != KindOfProvider(kAccessFallbackProvider)) {
    rc = OpenLocalFile(display_name_, kAccessFallbackProvider);
    if (rc == kPartnerOk) return rc;
  }
  return FailOpen(error_);
}

// The results of Add are not tested here. The caller must look at Refused() before connecting, as
// OpenServer does, because a setting the driver string cannot carry is reported only there.
COdbcConnectionString ServerConnectionString(const PartnerDbSettings& s, bool mysql) {
  COdbcConnectionString cs;
  cs.MarkSecret("PWD");
  cs.MarkSecret("PASSWORD");
  if (mysql) {
    const std::string driver =
        MapOdbcDriverName(s.driver.empty() ? std::string(kDefaultMySqlDriver) : s.driver);
    const OdbcDriver known = DriverOfKind(PartnerDbKind::kMariaDb);
    // The known driver's name is resolved to what this machine has; any other configured name is
    // passed on as mapped.
    cs.Add("DRIVER", driver == known.name ? ResolveDriver(known) : driver);
    cs.Add("SERVER", s.db_server);
    cs.Add("DATABASE", s.database);
    cs.Add("USER", s.user);
    cs.Add("PASSWORD", s.password);
    if (!s.port.empty()) cs.Add("PORT", s.port);
    cs.Add("OPTION", "3");
    // Texts stay single bytes, as everywhere in the program.
    cs.Add("CHARSET", "latin1");
  } else {
    cs.Add("DRIVER", ResolveDriver(DriverOfKind(PartnerDbKind::kSqlServer)));
    cs.Add("SERVER", s.db_server);
    if (!s.port.empty()) cs.Add("PORT", s.port);
    cs.Add("DATABASE", s.database);
    if (s.user.empty()) {
      cs.Add("Trusted_Connection", "Yes");  // integrated security
    } else {
      cs.Add("UID", s.user);
      cs.Add("PWD", s.password);
    }
  }
  return cs;
}

bool IsMySqlProvider(std::string_view provider) {
  return provider.substr(0, 5) == "MySQL" || KindOfProvider(provider) == PartnerDbKind::kMariaDb;
}

// display_name_ is set before the connect, so it names the target even when that fails.
// `server_name` plays no part in connecting, which uses the settings; it is remembered after a
// successful SQL Server connect, and GetSession reopens only when such a name exists.
std::int32_t CPartnerDatabase::OpenServer(std::string_view server_name) {
  Close();
  error_.clear();
  const bool mysql = IsMySqlProvider(settings.provider);
  display_name_ = (mysql ? "MySQL:" : "Microsoft SQL Server:") + settings.db_server +
                  ", Catalog:" + settings.database;
  const COdbcConnectionString cs = ServerConnectionString(settings, mysql);
  if (!cs.Refused().empty()) {
    return Fail("the setting " + cs.Refused() +
                " holds a character that cannot be passed safely");
  }
  const std::int32_t rc =
      Connect(cs.Text(), mysql ? PartnerDbKind::kMariaDb : PartnerDbKind::kSqlServer);
  if (rc != kPartnerOk) return FailOpen(error_);
  if (!mysql) reopen_server_ = std::string(server_name);
  return rc;
}

bool CPartnerDatabase::CheckConnection() {
  if (!IsOpen()) return false;
  const std::int64_t now = now_ ? now_() : static_cast<std::int64_t>(std::time(nullptr));
  // Between checks an open connection is taken to work. After a check at second 1000, a call at
  // 1060 returns true without a query, and one at 1061 asks the server.
  if (last_check_ != 0 && now - last_check_ <= kCheckInterval) return true;
  last_check_ = now;
  ++check_queries_;
  const char* sql = kind_ == PartnerDbKind::kSqlServer ? kSqlServerCheck
                    : kind_ == PartnerDbKind::kMariaDb ? kMySqlCheck
                                                       : kLocalCheck;
  COdbcStatement st(*con_);
  st.SetQueryTimeout(kCheckTimeout);
  return st.Execute(sql) && st.Fetch() == 1;
}

// A failed check leads to a reopen only when OpenServer has remembered a server. mode_ is asked
// again at that moment, so the reopened database may be the local one; without mode_ the server is
// used. If reopening fails the result is null, but the name stays, so the next call tries again.
CPartnerDatabase* CPartnerDatabase::GetSession() {
  if (!CheckConnection() && !reopen_server_.empty()) {
    const std::string server = reopen_server_;
    Close();
    const int mode = mode_ ? mode_() : 2;
    if (mode == 2) {
      OpenServer(server);
    } else {
      OpenAccess();
    }
  }
  return IsOpen() ? this : nullptr;
}

// ---------------------------------------------------------------------------------------
// IPartnerSession

std::optional<std::int32_t> CPartnerDatabase::GetPartnerFlags(long tpid) {
  // No value means that the partner has no row or the query failed; a row whose flags are NULL
  // gives 0.
  COdbcStatement st(*con_);
  if (!st.Execute("SELECT flags FROM Partners WHERE tpid=?",
                  {SqlParam::Int(static_cast<std::int32_t>(tpid))}) ||
      st.Fetch() != 1) {
    return std::nullopt;
  }
  return st.GetInt(1).value_or(0);
}

bool CPartnerDatabase::GetInvalidCharSettings(long tpid, PartnerCharSettings& out) {
  COdbcStatement st(*con_);
  if (!st.Execute("SELECT Name, Data FROM PartnerData WHERE PartnerID = ? AND Name IN "
                  "('invalid.enabled', 'invalid.character')",
                  {SqlParam::Int(static_cast<std::int32_t>(tpid))})) {
    return false;
  }
  // The rows are gathered in a copy, so a fetch that fails midway leaves `out` untouched. A
  // setting without a row keeps the caller's value, and no rows at all still counts as success.
  // Only the first byte of the character is used: "?x" gives '?'.
  PartnerCharSettings found = out;
  int rc;
  while ((rc = st.Fetch()) == 1) {
    const std::string name = st.GetText(1);
    const std::string data = st.GetText(2);
    if (name == "invalid.enabled") {
      found.replace_invalid = std::strtol(data.c_str(), nullptr, 10) != 0;
    } else if (name == "invalid.character") {
      found.replacement = data.empty() ? '\0' : data[0];
    }
  }
  if (rc < 0) return false;
  out = found;
  return true;
}

bool CPartnerDatabase::ListCustomDictionaries(std::vector<CustomDictionaryRow>& rows) {
  rows.clear();
  COdbcStatement st(*con_);
  if (!st.Execute("SELECT tpid, standard, " + QuoteName("release") +
                  ", dictionary FROM CustomDictionaries")) {
    return false;
  }
  // Fetch gives 1 for a row, 0 at the end and a negative value on failure. A partial list is
  // cleared, so callers get all rows or none.
  int rc;
  while ((rc = st.Fetch()) == 1) {
    CustomDictionaryRow row;
    row.tpid = st.GetInt(1).value_or(0);
    row.standard = st.GetInt(2).value_or(0);
    row.release = st.GetText(3);
    row.dictionary = st.GetText(4);
    rows.push_back(std::move(row));
  }
  if (rc < 0) rows.clear();
  return rc == 0;
}

long CPartnerDatabase::FindInterchangePartner(std::string_view qualifier,
                                              std::string_view identifier, long standard,
                                              std::string_view group) {
  // The parameters must stand in the order of the placeholders, with the group last because
  // GroupClause is appended last. With group "PO", rows for PO, for "*" and with an empty group
  // match. The result is -1 for no match, a failed query or a NULL partner.
  std::vector<SqlParam> params = {
      SqlParam::Text(qualifier), SqlParam::Text(identifier),
      SqlParam::Int(static_cast<std::int32_t>(ToPartnerDbStandard(standard)))};
  if (!group.empty()) params.push_back(SqlParam::Text(group));
  COdbcStatement st(*con_);
  if (!st.Execute("SELECT tpid FROM InterchangeIds WHERE qualifier = ? AND identifier = ? "
                  "AND standard = ?" + GroupClause(!group.empty()),
                  params) ||
      st.Fetch() != 1) {
    return -1;
  }
  return st.GetInt(1).value_or(-1);
}

// ---------------------------------------------------------------------------------------
// Copying an Access file's tables

namespace {

// Names from the copied file go into SQL text; only plain names are accepted.
bool PlainName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Without the cast, a byte above 127 could reach isalnum as a negative number, which is
    // undefined.
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == ' ' || c == '.' || c == '-')) return false;
  }
  return true;
}

// Builds the target table from the column names and types the source reports, then copies row by
// row. An integer column tpid and a text column Name give ("tpid" INTEGER, "Name" TEXT COLLATE
// NOCASE) and VALUES (?, ?). Rows copied before a failure stay in the target, so the caller has to
// discard it. A NULL integer arrives as 0.
bool CopyTable(COdbcConnection& from, COdbcConnection& to, const std::string& table,
               std::string& error) {
  COdbcStatement src(from);
  if (!src.Execute("SELECT * FROM " + table)) return true;  // not in this file
  const int n = src.ColumnCount();
  std::vector<bool> is_int(n);
  std::string create = "CREATE TABLE \"" + table + "\" (";
  std::string insert = "INSERT INTO \"" + table + "\" VALUES (";
  for (int c = 1; c <= n; ++c) {
    bool integer = false;
    const std::string name = src.ColumnName(c, &integer);
    if (!PlainName(name)) {
      error = "the table " + table + " has a column name that cannot be copied";
      return false;
    }
    is_int[c - 1] = integer;
    // NOCASE makes text comparisons in the copy ignore the case of ASCII letters, much as Access
    // compares text; without it, lookups by identifier would become case-sensitive.
    create += (c > 1 ? ", \"" : "\"") + name + (integer ? "\" INTEGER" : "\" TEXT COLLATE NOCASE");
    insert += c > 1 ? ", ?" : "?";
  }
  if (!to.Execute(create + ")")) {
    error = to.LastError();
    return false;
  }
  insert += ")";
  int rc;
  while ((rc = src.Fetch()) == 1) {
    std::vector<SqlParam> values;
    for (int c = 1; c <= n; ++c) {
      if (is_int[c - 1]) {
        values.push_back(SqlParam::Int(src.GetInt(c).value_or(0)));
      } else {
        values.push_back(SqlParam::Text(src.GetText(c)));
      }
    }
    if (!to.Execute(insert, values)) {
      error = to.LastError();
      return false;
    }
  }
  if (rc < 0) error = src.LastError();
  return rc == 0;
}

}  // namespace

// Stops at the first table that fails and leaves the earlier ones in `to`; OpenAccessCopy then
// closes that database.
bool CopyTables(COdbcConnection& from, COdbcConnection& to, const char* const* tables,
                std::size_t count, std::string& error) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!CopyTable(from, to, tables[i], error)) return false;
  }
  return true;
}

}  // namespace tarn
