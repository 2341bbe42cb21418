/*
 * Wraps the ODBC handles and turns driver failures into text. A connection string is built part by
 * part with a masked twin, a connection owns the environment and connection handles, and a
 * statement allocates its own handle for each Execute, then serves Fetch and the column readers. A
 * failure caused by a lock is recorded on the connection, which makes its later statements fail at
 * once until Connect runs again. A separate class catches what is written to stderr while it is
 * active.
 */
#include "net/odbc.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>

#include "common/error_text.h"

namespace tarn {
namespace {

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

bool IsKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_';
}

// A value must go in braces when it holds a character that the connection-string syntax
// reads (";", "{", "=") or when blanks at either end would be trimmed.
bool NeedsBraces(std::string_view v) {
  if (v.empty()) return false;
  if (v.front() == ' ' || v.back() == ' ') return true;
  return v.find_first_of(";{}=[](),?*!@") != std::string_view::npos;
}

// A driver that reads a value up to the next ';' without braces: the characters that would
// end or confuse the value.
bool BreaksPlainValue(std::string_view v) {
  if (!v.empty() && (v.front() == ' ' || v.back() == ' ')) return true;
  return v.find_first_of(";{}") != std::string_view::npos;
}

}  // namespace

std::string MaskSecret(std::string text, std::string_view secret) {
  // An empty string is found at every position, so the loop below would never end normally.
  if (secret.empty()) return text;
  // The search resumes after the four asterisks, so a secret made of asterisks is not matched
  // again: "ab" in "xabyab" is replaced at 1, then sought from 5.
  for (std::size_t pos = text.find(secret); pos != std::string::npos;
       pos = text.find(secret, pos + 4)) {
    text.replace(pos, secret.size(), "****");
  }
  return text;
}

std::string OdbcDiagnostics(short handle_type, void* handle, std::string_view secret) {
  std::string out;
  if (!handle) return out;
  for (const CDbDiagRecord& r : ReadOdbcDiagnostics(handle_type, handle)) {
    if (!out.empty()) out += '\n';
    out += "[" + r.sqlState + "] " + r.description;
  }
  return MaskSecret(std::move(out), secret);
}

// ---------------------------------------------------------------------------------------
// Connection strings

bool COdbcConnectionString::IsSecret(std::string_view key) const {
  // Case is ignored; the sizes are compared first because std::equal reads as many characters of
  // key as k has.
  return std::any_of(secret_keys_.begin(), secret_keys_.end(), [&](const std::string& k) {
    return k.size() == key.size() &&
           std::equal(k.begin(), k.end(), key.begin(), [](char a, char b) {
             return std::toupper(static_cast<unsigned char>(a)) ==
                    std::toupper(static_cast<unsigned char>(b));
           });
  });
}

// Appends the key and value to both the real and the masked text, or changes neither and remembers
// the first refused key. A '}' is refused even where braces are allowed, since nothing here
// escapes it. With braces allowed, the value a;b is written as {a;b}; under a secret key the
// masked text shows **** instead.
bool COdbcConnectionString::Add(std::string_view key, std::string_view value, bool braces_ok) {
  const bool key_ok = !key.empty() && std::all_of(key.begin(), key.end(), IsKeyChar);
  const bool value_ok = value.find('}') == std::string_view::npos &&
                        value.find('\0') == std::string_view::npos &&
                        (braces_ok || !BreaksPlainValue(value));
  if (!key_ok || !value_ok) {
    if (refused_.empty()) refused_ = std::string(key);
    return false;
  }
  std::string part(key);
  part += '=';
  std::string shown = part;
  if (braces_ok && NeedsBraces(value)) {
    part += '{';
    part += value;
    part += '}';
  } else {
    part += value;
  }
  shown += IsSecret(key) ? std::string("****") : part.substr(key.size() + 1);
  text_ += part + ';';
  masked_ += shown + ';';
  return true;
}

// ---------------------------------------------------------------------------------------
// Connection

COdbcConnection::COdbcConnection() = default;

COdbcConnection::~COdbcConnection() { Disconnect(); }

// ODBC fixes the order: a connection must be disconnected before its handle is freed, and its
// environment can go only after it. Cleared handles make a second call do nothing.
void COdbcConnection::Disconnect() {
  if (dbc_) {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
  }
  if (env_) {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = nullptr;
  }
}

bool COdbcConnection::Connect(const std::string& connection_string, std::string_view secret) {
  Disconnect();
  lock_waits_ = 0;
  lock_error_.clear();
  error_.clear();
  SQLHENV env = SQL_NULL_HENV;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    error_ = "cannot allocate an ODBC environment";
    return false;
  }
  env_ = env;
  // The version must be declared before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    error_ = OdbcDiagnostics(SQL_HANDLE_ENV, env);
    Disconnect();
    return false;
  }
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0);
  std::string cs = connection_string;
  SQLSMALLINT out_len = 0;
  const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                        static_cast<SQLSMALLINT>(cs.size()), nullptr, 0,
                                        &out_len, SQL_DRIVER_NOPROMPT);
  if (!Ok(rc)) {
    // Diagnostics belong to the handle, so they are read before it is freed, and masked because a
    // driver may repeat parts of the connection string.
    error_ = OdbcDiagnostics(SQL_HANDLE_DBC, dbc, secret);
    if (error_.empty()) error_ = "the driver refused the connection";
    // dbc_ is set only after success, so Disconnect does not know this handle and it is freed
    // here.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    Disconnect();
    return false;
  }
  dbc_ = dbc;
  return true;
}

bool COdbcConnection::Execute(std::string_view sql, const std::vector<SqlParam>& params) {
  COdbcStatement st(*this);
  if (st.Execute(sql, params)) return true;
  error_ = st.LastError();
  return false;
}

// ---------------------------------------------------------------------------------------
// Statement

COdbcStatement::COdbcStatement(COdbcConnection& con) : con_(con) {}

COdbcStatement::~COdbcStatement() { Close(); }

// The handle goes first, because its bindings point into params_ and indicators_.
void COdbcStatement::Close() {
  if (stmt_) {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    stmt_ = nullptr;
  }
  params_.clear();
  indicators_.clear();
}

// Redirects descriptor 2 to a file in memory until Finish. This affects the whole process, so
// stderr output of other threads is caught as well. If a step fails, both descriptors become -1
// and Finish returns an empty text.
CDriverOutputCapture::CDriverOutputCapture() {
  std::fflush(stderr);
  caught_ = ::memfd_create("driver-output", MFD_CLOEXEC);
  saved_ = caught_ < 0 ? -1 : ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || ::dup2(caught_, 2) < 0) {
    if (saved_ >= 0) ::close(saved_);
    if (caught_ >= 0) ::close(caught_);
    saved_ = caught_ = -1;
  }
}

CDriverOutputCapture::~CDriverOutputCapture() { Finish(); }

std::string CDriverOutputCapture::Finish() {
  if (caught_ < 0) return {};
  // Flushed while descriptor 2 still leads to the memory file; text still buffered would otherwise
  // reach the restored stderr.
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
  std::string text(4096, '\0');
  // Reads from offset 0 whatever position the writes left; only the first 4096 bytes are kept.
  const ssize_t n = ::pread(caught_, text.data(), text.size(), 0);
  ::close(caught_);
  saved_ = caught_ = -1;
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A failure after the driver's wait for a lock another program holds.
bool IsLockWaitFailure(std::string_view error) {
  return error.find("database is locked") != std::string_view::npos ||
         error.find("database table is locked") != std::string_view::npos ||
         error.find("Lock wait timeout exceeded") != std::string_view::npos;
}

void COdbcStatement::NoteLockWait() {
  if (!IsLockWaitFailure(error_)) return;
  con_.lock_waits_ += 1;
  con_.lock_error_ = error_;
}

// Reads the diagnostics before Close frees the handle they belong to; the given text is used only
// when the driver offers none. Returns false so that callers can return it directly.
bool COdbcStatement::Fail(const char* what) {
  error_ = OdbcDiagnostics(SQL_HANDLE_STMT, stmt_);
  if (error_.empty()) error_ = what;
  NoteLockWait();
  Close();
  return false;
}

bool COdbcStatement::Execute(std::string_view sql, const std::vector<SqlParam>& params) {
  Close();
  error_.clear();
  if (!con_.IsOpen()) {
    error_ = "no open database connection";
    return false;
  }
  // Another program holds the database locked: its lock has been waited for once, and the
  // statements after fail at once instead of waiting again each.
  if (con_.lock_waits_ > 0) {
    error_ = con_.lock_error_;
    return false;
  }
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, con_.dbc_, &st))) {
    error_ = OdbcDiagnostics(SQL_HANDLE_DBC, con_.dbc_);
    return false;
  }
  stmt_ = st;
  if (timeout_ > 0) {
    SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout_), 0);
  }
  std::string text(sql);
  if (!Ok(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(text.data()),
                     static_cast<SQLINTEGER>(text.size())))) {
    return Fail("the statement could not be prepared");
  }
  // The driver reads the bound buffers when the statement executes, so it needs a copy that stays
  // in place; neither vector may be resized after the first bind.
  params_ = params;
  indicators_.assign(params_.size(), 0);
  for (std::size_t i = 0; i < params_.size(); ++i) {
    SqlParam& p = params_[i];
    auto* ind = reinterpret_cast<SQLLEN*>(&indicators_[i]);
    SQLRETURN rc;
    const auto n = static_cast<SQLUSMALLINT>(i + 1);
    if (p.is_text) {
      *ind = static_cast<SQLLEN>(p.text.size());
      // A zero column size is refused by some drivers; an empty text still binds one byte.
      const SQLULEN size = std::max<SQLULEN>(p.text.size(), 1);
      rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                            p.text.data(), static_cast<SQLLEN>(p.text.size()), ind);
    } else {
      *ind = 0;
      rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &p.number,
                            0, ind);
    }
    if (!Ok(rc)) return Fail("a parameter could not be bound");
  }
  const SQLRETURN rc = SQLExecute(st);
  // SQL_NO_DATA comes from an update or delete that touched no row, which is no failure.
  if (!Ok(rc) && rc != SQL_NO_DATA) return Fail("the statement failed");
  return true;
}

// Gives 1 for a row, 0 after the last, and -1 on failure or without a statement. A failure here
// leaves the handle open, unlike Fail.
int COdbcStatement::Fetch() {
  if (!stmt_) return -1;
  const SQLRETURN rc = SQLFetch(stmt_);
  if (rc == SQL_NO_DATA) return 0;
  if (Ok(rc)) return 1;
  error_ = OdbcDiagnostics(SQL_HANDLE_STMT, stmt_);
  NoteLockWait();
  return -1;
}

// is_null stays true for NULL, for an error on the first read and without a statement. Read a
// column's text once per row: a second read meets SQL_NO_DATA and looks like NULL.
std::string COdbcStatement::GetText(int column, bool* is_null) {
  std::string out;
  if (is_null) *is_null = true;
  if (!stmt_) return out;
  char buf[512];
  for (;;) {
    SQLLEN ind = 0;
    const SQLRETURN rc = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, buf,
                                    sizeof buf, &ind);
    if (rc == SQL_NO_DATA || !Ok(rc) || ind == SQL_NULL_DATA) break;
    if (is_null) *is_null = false;
    // A text longer than the buffer arrives in pieces; each piece but the last fills it.
    const bool more = rc == SQL_SUCCESS_WITH_INFO &&
                      (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf));
    // A full piece holds 511 characters and a terminator: a text of 1200 arrives as 511, 511 and
    // 178, with the driver reporting 1200, 689 and 178.
    out.append(buf, more ? sizeof buf - 1 : static_cast<std::size_t>(ind));
    if (!more) break;
  }
  return out;
}

std::optional<std::int32_t> COdbcStatement::GetInt(int column) {
  if (!stmt_) return std::nullopt;
  SQLINTEGER v = 0;
  SQLLEN ind = 0;
  const SQLRETURN rc =
      SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_SLONG, &v, sizeof v, &ind);
  if (!Ok(rc) || ind == SQL_NULL_DATA) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

int COdbcStatement::ColumnCount() {
  SQLSMALLINT n = 0;
  if (!stmt_ || !Ok(SQLNumResultCols(stmt_, &n))) return 0;
  return n;
}

// On failure the name is empty and is_integer is left untouched, so the caller must set it
// beforehand. Names longer than 255 bytes are cut.
std::string COdbcStatement::ColumnName(int column, bool* is_integer) {
  char name[256] = {};
  SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  if (!stmt_ || !Ok(SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(column),
                                   reinterpret_cast<SQLCHAR*>(name), sizeof name, &name_len,
                                   &type, &size, &digits, &nullable))) {
    return {};
  }
  if (is_integer) {
    *is_integer = type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT ||
                  type == SQL_BIGINT || type == SQL_BIT;
  }
  return name;
}

}  // namespace tarn
