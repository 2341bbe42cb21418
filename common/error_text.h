#pragma once
// Error codes turned into texts that read well behind a sentence and a colon.
//
// Codes keep the numbers the program has always shown: Windows system codes, the
// internet codes 12001-12171, OLE DB result codes. Platform failures are first mapped
// onto them: errno onto system codes, libcurl results onto internet codes, ODBC
// SQLSTATEs onto database codes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// Internet code whose text is "internet error, " and the server's last response.
constexpr std::uint32_t kInternetExtendedError = 12003;
// The generic failure result ("Unspecified error").
constexpr std::uint32_t kErrorFail = 0x80004005u;

// Writes the text of `code` into buf (at most size - 1 characters and a zero byte):
// the system message in lower-case-first form without trailing dots, blanks and
// breaks; for codes without a message the symbolic name, or "?". Returns buf.
char* GetErrorText(std::uint32_t code, char* buf, std::size_t size);
std::string GetErrorText(std::uint32_t code);

// GetErrorText of the calling thread's errno, mapped onto a system code; an errno
// without a system code gives the C library's text in the same form.
char* GetLastErrorText(char* buf, std::size_t size);

// Lower-cases the first letter unless the second is upper case, then removes trailing
// line feeds, carriage returns, tabs, blanks and full stops. Works in place.
void ShapeErrorText(char* text);

// The system code of an errno value; 0xFFFFFFFF when there is none.
constexpr std::uint32_t kNoSystemCode = 0xFFFFFFFFu;
std::uint32_t SystemErrorFromErrno(int err);

// The internet code of a libcurl result (CURLcode); results without a close internet
// code map to kInternetExtendedError, whose text carries libcurl's own message.
std::uint32_t InternetErrorFromCurl(int curlCode);

// The OLE DB code of an ODBC SQLSTATE; kErrorFail for a state without one.
std::uint32_t DbErrorFromSqlState(std::string_view sqlState);

// The server's last response for kInternetExtendedError, kept per thread.
void SetInternetResponseText(std::string_view text);

// The symbolic name of an OLE DB, internet, cryptography or trust code; "?" when none.
const char* GetOleDbErrorName(std::uint32_t code);

// Syslog level 0-7 as its symbolic name ("LOG_ERR") or word ("ERROR"); another level
// gives its decimal text in a shared buffer that the next such call overwrites.
const char* GetSyslogLevelName(std::uint16_t level, bool symbolic);

// One diagnostic record of a database call.
struct CDbDiagRecord {
  std::string sqlState;     // five-character SQLSTATE, may be empty
  std::int32_t native = 0;  // the driver's own error number
  std::string description;  // the message text
  std::string source;       // who reported it; empty when unknown
};

// Appends " source -- description" (or " description") of every record behind each
// other into buf, cut to the room left; *serverNotFound (when given) tells from the
// first record whether the database server could not be reached. Returns buf.
char* FormatOleDbErrors(std::span<const CDbDiagRecord> records, char* buf, std::size_t size,
                        bool* serverNotFound);

// Every diagnostic record of an ODBC handle (SQL_HANDLE_ENV/DBC/STMT), source set to
// its SQLSTATE.
std::vector<CDbDiagRecord> ReadOdbcDiagnostics(short handleType, void* handle);

}  // namespace tarn
