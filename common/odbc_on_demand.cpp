// The functions of the ODBC driver manager the program calls for the partner database, loading
// the library when one is first called. Linked with the program's own objects, these stand for
// the library's: the program starts without it and its module loader, whose pages would otherwise
// sit in every batch job's memory though a job that reads no partner database never calls them.
// The build links with --as-needed, so the library is not named as needed while every function
// called is one of these. Should the library be missing, no handle can be had: every call
// reports an error, and asking for its records finds none.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

// The driver manager's functions the program calls.
#define TARNIX_ODBC_FUNCTIONS(X)                                                                   \
  X(SQLAllocHandle) X(SQLFreeHandle) X(SQLSetEnvAttr) X(SQLSetConnectAttr) X(SQLSetStmtAttr)       \
  X(SQLDrivers) X(SQLDriverConnect) X(SQLDisconnect) X(SQLGetInfo) X(SQLPrepare) X(SQLBindParameter) \
  X(SQLExecute) X(SQLNumResultCols) X(SQLDescribeCol) X(SQLFetch) X(SQLGetData) X(SQLGetDiagRec)

namespace {

constexpr const char* kLibrary = "libodbc.so.2";

struct OdbcLibrary {
#define TARNIX_ODBC_MEMBER(name) decltype(&name) the_##name = nullptr;
  TARNIX_ODBC_FUNCTIONS(TARNIX_ODBC_MEMBER)
#undef TARNIX_ODBC_MEMBER
};

// Every function from the library, or none when it cannot be loaded or lacks one.
OdbcLibrary Load() {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);  // kept for the life of the process
  if (!handle) return {};
  OdbcLibrary found;
  bool all = true;
#define TARNIX_ODBC_FIND(name)                                                  \
  found.the_##name = reinterpret_cast<decltype(&name)>(dlsym(handle, #name)); \
  all = all && found.the_##name != nullptr;
  TARNIX_ODBC_FUNCTIONS(TARNIX_ODBC_FIND)
#undef TARNIX_ODBC_FIND
  return all ? found : OdbcLibrary{};
}

const OdbcLibrary& Library() {
  static const OdbcLibrary lib = Load();
  return lib;
}

}  // namespace

// Each calls the library's function of its name with its arguments, or answers SQL_ERROR
// (SQL_NO_DATA for the diagnostic records) without the library.
#define TARNIX_ODBC_CALL(name, ...)    \
  const auto f = Library().the_##name; \
  return f ? f(__VA_ARGS__) : SQL_ERROR

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  const auto f = Library().the_SQLAllocHandle;
  if (f) return f(type, input, output);
  if (output) *output = SQL_NULL_HANDLE;
  return SQL_ERROR;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  TARNIX_ODBC_CALL(SQLFreeHandle, type, handle);
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  TARNIX_ODBC_CALL(SQLSetEnvAttr, env, attribute, value, length);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  TARNIX_ODBC_CALL(SQLSetConnectAttr, dbc, attribute, value, length);
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  TARNIX_ODBC_CALL(SQLSetStmtAttr, stmt, attribute, value, length);
}

SQLRETURN SQL_API SQLDrivers(SQLHENV env, SQLUSMALLINT direction, SQLCHAR* description, SQLSMALLINT descriptionMax,
                             SQLSMALLINT* descriptionLength, SQLCHAR* attributes, SQLSMALLINT attributesMax,
                             SQLSMALLINT* attributesLength) {
  TARNIX_ODBC_CALL(SQLDrivers, env, direction, description, descriptionMax, descriptionLength, attributes,
                   attributesMax, attributesLength);
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
  TARNIX_ODBC_CALL(SQLDriverConnect, dbc, window, in, inLength, out, outMax, outLength, completion);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc) { TARNIX_ODBC_CALL(SQLDisconnect, dbc); }

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT max,
                             SQLSMALLINT* length) {
  TARNIX_ODBC_CALL(SQLGetInfo, dbc, type, value, max, length);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
  TARNIX_ODBC_CALL(SQLPrepare, stmt, text, length);
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER value,
                                   SQLLEN max, SQLLEN* length) {
  TARNIX_ODBC_CALL(SQLBindParameter, stmt, number, direction, cType, sqlType, size, digits, value, max, length);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT stmt) { TARNIX_ODBC_CALL(SQLExecute, stmt); }

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) {
  TARNIX_ODBC_CALL(SQLNumResultCols, stmt, count);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT number, SQLCHAR* name, SQLSMALLINT max,
                                 SQLSMALLINT* length, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
  TARNIX_ODBC_CALL(SQLDescribeCol, stmt, number, name, max, length, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt) { TARNIX_ODBC_CALL(SQLFetch, stmt); }

SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT type, SQLPOINTER value, SQLLEN max,
                             SQLLEN* length) {
  TARNIX_ODBC_CALL(SQLGetData, stmt, number, type, value, max, length);
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* text, SQLSMALLINT max, SQLSMALLINT* length) {
  const auto f = Library().the_SQLGetDiagRec;
  return f ? f(type, handle, number, state, native, text, max, length) : SQL_NO_DATA;
}

}  // extern "C"

#undef TARNIX_ODBC_CALL
#undef TARNIX_ODBC_FUNCTIONS
