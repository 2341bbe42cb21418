#pragma once
// The batch log: one line per event, appended to the day's log file or to the file named on
// the command line (LOG or VERBOSE).
#include <ctime>
#include <string>
#include <string_view>

namespace tarn {

// The folder of the day's log files: $XDG_STATE_HOME (default ~/.local/state)/tarnwell/Logs/.
std::string GetLogFolder();

// The file a line goes to: `log_file` when not empty, else "<folder>Tarnix<YYYY-MM-DD>.log".
std::string GetLogPath(const std::string& log_file, const std::tm& local);

// The text as it goes into a log line: control bytes (CR, LF, the other bytes below 32 and
// DEL) in a visible form ("\r", "\n", "\x1B"), so a file name or an EDI value can never start a
// line of its own.
std::string EscapeLogText(std::string_view text);

// Appends "YYYY-MM-DD hh:mm:ss - text\n" stamped with the local time, the text escaped. Returns false when the
// line could not be written (it is then lost, as a log line is never worth failing a job for).
bool WriteLog(const std::string& text, const std::string& log_file);
bool WriteLogAt(const std::string& text, const std::string& log_file, const std::tm& local);

// A line of a batch job: appended to the log (WriteLog) when `toLog`, and written to standard
// error in any case (the text alone, escaped, without the time stamp), so a job that fails on a
// terminal says why even without LOG. False when the log line could not be written.
bool WriteBatchLine(const std::string& text, bool toLog, const std::string& log_file);

}  // namespace tarn
