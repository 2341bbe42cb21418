/*
 * Checks how error numbers from several sources become short texts or names. Values of errno, curl
 * results and SQLSTATEs are first mapped onto one numeric code space, and the lookups then turn
 * such a code into words, so several tests run both steps in a row. Most cases sit in tables, with
 * SCOPED_TRACE naming the row that failed. Two inputs are state outside the arguments: errno and
 * the stored internet response text, which must be set before the call that reads them. The last
 * test needs a working ODBC driver manager, since it reads diagnostics from a real connection
 * attempt.
 */
#include "common/error_text.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tarn {
namespace {

TEST(ErrorText, SystemCodesReadBehindASentence) {
  struct Case {
    std::uint32_t code;
    const char* text;
  };
  // 0x80070005 carries 5 in its low 16 bits and so reads like the plain 5. A code without a text
  // or name, such as 0x12345678, reads "?".
  const Case cases[] = {
      {5, "access is denied"},
      {2, "the system cannot find the file specified"},
      {0x80070005u, "access is denied"},  // a system code wrapped as a result code
      {9002, "DNS server failure"},       // an abbreviation keeps its capitals
      {0x80004005u, "unspecified error"},
      {12002, "ERROR_INTERNET_TIMEOUT"},  // internet codes have no message: their name
      {12171, "ERROR_INTERNET_FAILED_DUETOSECURITYCHECK"},
      {0x80040E37u, "DB_E_NOTABLE"},
      {0x00040EC6u, "DB_S_ENDOFROWSET"},
      {0x800B010Fu, "CERT_E_CN_NO_MATCH"},
      {0x12345678u, "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    char buf[256];
    EXPECT_STREQ(GetErrorText(c.code, buf, sizeof buf), c.text);
    EXPECT_EQ(GetErrorText(c.code), c.text);
  }
}

// The first letter is lowered unless a capital follows it: "Ab" becomes "ab", while "AB" and "DNS"
// stay. Dots and white space are trimmed from the end in any mixture, so "..." leaves nothing, but
// a dot inside the text stays.
TEST(ErrorText, ShapingLowersTheFirstLetterAndTrimsTheEnd) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Access is denied.\r\n", "access is denied"},
      {"DNS server failure.", "DNS server failure"},
      {"AB", "AB"},
      {"Ab", "ab"},
      {"X", "x"},
      {"x.", "x"},
      {"1 file.", "1 file"},
      {"Trailing mix. . \t\r\n", "trailing mix"},
      {"...", ""},
      {"", ""},
      {"Mid. Dot stays", "mid. Dot stays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Shaping works in place, so each literal is copied into a writable buffer first.
    char buf[64];
    std::strcpy(buf, c.in);
    ShapeErrorText(buf);
    EXPECT_STREQ(buf, c.out);
  }
}

TEST(ErrorText, EveryCopyIsCutToTheBuffer) {
  char buf[10];
  // Filled with a non-zero byte, so a missing terminator would show in the comparison.
  std::memset(buf, 'x', sizeof buf);
  // Ten bytes hold nine characters and the terminator, which cuts "access is denied" to "access
  // is".
  EXPECT_STREQ(GetErrorText(5, buf, sizeof buf), "access is");
  char name[8];
  EXPECT_STREQ(GetErrorText(12171, name, sizeof name), "ERROR_I");
  // One byte has room for the terminator only.
  char one[1] = {'x'};
  EXPECT_STREQ(GetErrorText(5, one, 1), "");
  // With size 0 nothing may be written, not even a terminator.
  char untouched[4] = {'a', 'b', 'c', '\0'};
  GetErrorText(5, untouched, 0);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(GetErrorText(5, nullptr, 10), nullptr);
}

TEST(ErrorText, ExtendedInternetErrorCarriesTheServerResponse) {
  // The response text is kept between calls and added when the extended error is looked up.
  SetInternetResponseText("HTTP/1.1 404 Not Found");
  EXPECT_EQ(GetErrorText(kInternetExtendedError), "internet error, HTTP/1.1 404 Not Found");
  char small[20];
  // The prefix with its space takes 16 characters, so 20 bytes leave room for three of the
  // response and the terminator.
  EXPECT_STREQ(GetErrorText(kInternetExtendedError, small, sizeof small), "internet error, HTT");
  // An empty response leaves the prefix without a space behind the comma.
  SetInternetResponseText("");
  EXPECT_EQ(GetErrorText(kInternetExtendedError), "internet error,");
}

TEST(ErrorText, LastErrorMapsErrnoOntoSystemCodes) {
  char buf[128];
  // errno is the input here, so it is set directly before each call. ENOENT reads like system code
  // 2 and EACCES like 5.
  errno = ENOENT;
  EXPECT_STREQ(GetLastErrorText(buf, sizeof buf), "the system cannot find the file specified");
  errno = EACCES;
  EXPECT_STREQ(GetLastErrorText(buf, sizeof buf), "access is denied");
  errno = EDOM;  // no system code: the C library's words in the same shape
  EXPECT_STREQ(GetLastErrorText(buf, sizeof buf), "numerical argument out of domain");
  EXPECT_EQ(SystemErrorFromErrno(ECONNREFUSED), 10061u);
  EXPECT_EQ(SystemErrorFromErrno(EDOM), kNoSystemCode);
}

TEST(ErrorText, CurlResultsMapOntoInternetCodes) {
  struct Case {
    int curl;
    std::uint32_t code;
  };
  // 9999 stands for a result without a mapping, which falls back to the extended error.
  const Case cases[] = {
      {CURLE_OK, 0},
      {CURLE_COULDNT_RESOLVE_HOST, 12007},
      {CURLE_COULDNT_CONNECT, 12029},
      {CURLE_OPERATION_TIMEDOUT, 12002},
      {CURLE_PARTIAL_FILE, 12030},
      {CURLE_PEER_FAILED_VERIFICATION, 12045},
      {CURLE_SSL_CONNECT_ERROR, 12157},
      {CURLE_URL_MALFORMAT, 12005},
      {CURLE_UNSUPPORTED_PROTOCOL, 12006},
      {9999, kInternetExtendedError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curl);
    EXPECT_EQ(InternetErrorFromCurl(c.curl), c.code);
  }
  // Both steps together: the curl result becomes 12029, and that code is told by its name.
  EXPECT_EQ(GetErrorText(InternetErrorFromCurl(CURLE_COULDNT_CONNECT)), "ERROR_INTERNET_CANNOT_CONNECT");
}

TEST(ErrorText, SqlStatesMapOntoDatabaseCodes) {
  struct Case {
    const char* state;
    const char* name;
  };
  const Case cases[] = {
      {"42S02", "DB_E_NOTABLE"},          {"42S22", "DB_E_BADCOLUMNID"},
      {"28000", "DB_SEC_E_AUTH_FAILED"},  {"23000", "DB_E_INTEGRITYVIOLATION"},
      {"42000", "DB_E_ERRORSINCOMMAND"},  {"HY008", "DB_E_CANCELED"},
      {"22003", "DB_E_DATAOVERFLOW"},     {"IM002", "DB_E_NOPROVIDERSREGISTERED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_STREQ(GetOleDbErrorName(DbErrorFromSqlState(c.state)), c.name);
  }
  // A state that is unknown or empty gives the general failure code.
  EXPECT_EQ(DbErrorFromSqlState("ZZ999"), kErrorFail);
  EXPECT_EQ(DbErrorFromSqlState(""), kErrorFail);
}

TEST(ErrorText, NameAndLevelLookups) {
  EXPECT_STREQ(GetOleDbErrorName(0x80040E00u), "DB_E_BADACCESSORHANDLE");
  EXPECT_STREQ(GetOleDbErrorName(0x80040E75u), "DB_E_MISMATCHEDPROVIDER");
  EXPECT_STREQ(GetOleDbErrorName(12003), "ERROR_INTERNET_EXTENDED_ERROR");
  EXPECT_STREQ(GetOleDbErrorName(0x80090001u), "NTE_BAD_UID");
  EXPECT_STREQ(GetOleDbErrorName(0x80040E0Bu), "?");  // a gap in the table
  // The flag picks the LOG_ constant's name or the plain word. A level outside 0 to 7 comes back
  // as its number.
  EXPECT_STREQ(GetSyslogLevelName(3, true), "LOG_ERR");
  EXPECT_STREQ(GetSyslogLevelName(3, false), "ERROR");
  EXPECT_STREQ(GetSyslogLevelName(0, false), "EMERGENCY");
  EXPECT_STREQ(GetSyslogLevelName(7, true), "LOG_DEBUG");
  EXPECT_STREQ(GetSyslogLevelName(42, true), "42");
}

// Each record adds a space, then its source and " -- " if it has a source, then its description.
// The second record has no source, so it adds just " second".
TEST(ErrorText, DatabaseRecordsJoinBehindEachOther) {
  std::vector<CDbDiagRecord> recs = {{"42S02", 1, "no such table: x", "SQLite"},
                                     {"01000", 0, "second", ""}};
  char buf[128];
  // Starts as true, so the check below proves that the call wrote false.
  bool notFound = true;
  EXPECT_STREQ(FormatOleDbErrors(recs, buf, sizeof buf, &notFound), " SQLite -- no such table: x second");
  EXPECT_FALSE(notFound);

  // Eight bytes hold " SQLite" and the terminator; the flag pointer may be null.
  char small[8];
  EXPECT_STREQ(FormatOleDbErrors(recs, small, sizeof small, nullptr), " SQLite");

  EXPECT_STREQ(FormatOleDbErrors({}, buf, sizeof buf, &notFound), "");
}

// The first record decides, by the [DBNMPNTW] prefix in either case or by 08001. The "second
// record" row carries both marks, but behind another error, and so gives false.
TEST(ErrorText, ServerNotFoundIsToldByTheFirstRecordOnly) {
  struct Case {
    const char* name;
    std::vector<CDbDiagRecord> recs;
    bool notFound;
  };
  const Case cases[] = {
      {"old driver prefix", {{"", 0, "[DBNMPNTW]Specified SQL server not found", ""}}, true},
      {"prefix in lower case", {{"", 0, "[dbnmpntw]x", ""}}, true},
      {"client could not connect", {{"08001", 0, "could not connect", "08001"}}, true},
      {"second record", {{"42000", 0, "syntax", ""}, {"08001", 0, "[DBNMPNTW]x", ""}}, false},
      {"other failure", {{"28000", 0, "bad login", ""}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buf[128];
    // Starting from the opposite value makes a flag that was never written fail the check.
    bool notFound = !c.notFound;
    FormatOleDbErrors(c.recs, buf, sizeof buf, &notFound);
    EXPECT_EQ(notFound, c.notFound);
  }
}

TEST(ErrorText, OdbcDiagnosticsAreRead) {
  SQLHENV env = SQL_NULL_HENV;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
  // The ODBC version has to be set before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
  SQLCHAR dsn[] = "DSN=tarnwell-no-such-source";
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, dsn, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  EXPECT_FALSE(SQL_SUCCEEDED(rc));
  // The diagnostics belong to the connection handle, so they are read before it is freed.
  auto recs = ReadOdbcDiagnostics(SQL_HANDLE_DBC, dbc);
  // Stops the test here if the list is empty, because the checks below index its first record.
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs[0].sqlState, "IM002");
  EXPECT_EQ(recs[0].source, "IM002");
  EXPECT_NE(recs[0].description.find("Data source name not found"), std::string::npos);
  EXPECT_STREQ(GetOleDbErrorName(DbErrorFromSqlState(recs[0].sqlState)), "DB_E_NOPROVIDERSREGISTERED");
  // The connection goes before the environment it was allocated from.
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  // A null handle gives an empty list.
  EXPECT_TRUE(ReadOdbcDiagnostics(SQL_HANDLE_DBC, nullptr).empty());
}

}  // namespace
}  // namespace tarn
