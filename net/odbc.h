#pragma once
// A thin layer over ODBC (unixODBC): one connection, statements with bound parameters, and
// connection strings built from checked parts. No SQL text is ever built from a value here:
// values travel as parameters of SQLBindParameter.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// One value bound to a "?" marker of a statement.
struct SqlParam {
  bool is_text = true;
  std::string text;
  std::int32_t number = 0;

  static SqlParam Text(std::string_view v) { return SqlParam{true, std::string(v), 0}; }
  static SqlParam Int(std::int32_t v) { return SqlParam{false, {}, v}; }
};

// Builds "KEY=value;KEY=value;..." for SQLDriverConnect. Keys are letters, digits, blanks and
// underscores; a value that holds a character with a meaning in the syntax is put in braces.
// A value that holds '}' or a NUL byte cannot be passed safely and is refused.
class COdbcConnectionString {
 public:
  // False (and nothing added) when the key or the value cannot be written safely. Drivers
  // that do not read braces (SQLite's) get braces_ok = false: a value that would need them
  // is then refused.
  bool Add(std::string_view key, std::string_view value, bool braces_ok = true);
  const std::string& Text() const { return text_; }
  // The text with the values of the given keys replaced by "****", for messages.
  std::string Masked() const { return masked_; }
  // The key of the first refused part, for the error message.
  const std::string& Refused() const { return refused_; }
  void MarkSecret(std::string_view key) { secret_keys_.emplace_back(key); }

 private:
  bool IsSecret(std::string_view key) const;
  std::string text_;
  std::string masked_;
  std::string refused_;
  std::vector<std::string> secret_keys_;
};

class COdbcStatement;

class COdbcConnection {
 public:
  COdbcConnection();
  ~COdbcConnection();
  COdbcConnection(const COdbcConnection&) = delete;
  COdbcConnection& operator=(const COdbcConnection&) = delete;

  // Connects without prompting. On failure LastError() holds the driver's diagnostics with
  // every occurrence of `secret` (the password) masked.
  bool Connect(const std::string& connection_string, std::string_view secret = {});
  void Disconnect();
  bool IsOpen() const { return dbc_ != nullptr; }

  // Runs a statement that returns no rows (schema set-up, copies). Parameters are bound.
  bool Execute(std::string_view sql, const std::vector<SqlParam>& params = {});

  const std::string& LastError() const { return error_; }
  void* Handle() const { return dbc_; }

 private:
  friend class COdbcStatement;
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  std::string error_;
  // Statements that waited for a lock another program holds and failed when the wait ran out;
  // after the first, every statement fails at once (a locked database costs one wait).
  int lock_waits_ = 0;
  std::string lock_error_;
};

// A statement with its parameters and its open result set.
class COdbcStatement {
 public:
  explicit COdbcStatement(COdbcConnection& con);
  ~COdbcStatement();
  COdbcStatement(const COdbcStatement&) = delete;
  COdbcStatement& operator=(const COdbcStatement&) = delete;

  // Prepares, binds the parameters and executes. False on any failure (LastError()).
  bool Execute(std::string_view sql, const std::vector<SqlParam>& params = {});
  // 1 a row was fetched, 0 no more rows, -1 failure.
  int Fetch();
  // Closes the result set and frees the statement.
  void Close();

  // Column values of the current row, columns counted from 1. NULL reads as empty / 0.
  std::string GetText(int column, bool* is_null = nullptr);
  std::optional<std::int32_t> GetInt(int column);
  int ColumnCount();
  // Name of a column and whether its type is an exact integer type.
  std::string ColumnName(int column, bool* is_integer = nullptr);

  void SetQueryTimeout(long seconds) { timeout_ = seconds; }
  const std::string& LastError() const { return error_; }

 private:
  bool Fail(const char* what);
  void NoteLockWait();
  COdbcConnection& con_;
  void* stmt_ = nullptr;
  long timeout_ = 0;
  std::vector<SqlParam> params_;             // kept alive until the statement is closed
  std::vector<std::int64_t> indicators_;     // SQLLEN of each parameter
  std::string error_;
};

// What a driver writes to the program's standard error (the Access driver prints its
// complaints about a damaged file there, not in its diagnostics) is caught while the object
// lives, so that it goes with the failure it explains instead of onto the user's terminal.
class CDriverOutputCapture {
 public:
  CDriverOutputCapture();
  ~CDriverOutputCapture();
  CDriverOutputCapture(const CDriverOutputCapture&) = delete;
  CDriverOutputCapture& operator=(const CDriverOutputCapture&) = delete;
  // Gives standard error back; what was caught (its first 4 KB, blanks around it dropped).
  std::string Finish();

 private:
  int saved_ = -1;
  int caught_ = -1;
};

// Diagnostics of an ODBC handle ("[SQLSTATE] message", several joined by "\n"), with every
// occurrence of `secret` replaced by "****".
std::string OdbcDiagnostics(short handle_type, void* handle, std::string_view secret = {});

// Replaces every occurrence of `secret` in `text` by "****" (nothing when secret is empty).
std::string MaskSecret(std::string text, std::string_view secret);

}  // namespace tarn
