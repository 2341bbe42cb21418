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

// Many lines of a batch job at once (one per finding of a verbose validation): each line is
// what WriteBatchLine writes, stamped when it is added, but the log file is opened once and the
// lines go out in whole lines of up to 64 KB per write (to the log, appended, and to standard
// error), not one open, write and close each. Finish (or the destructor) writes what is held;
// it answers false when any line could not be written to the log.
class CBatchLogLines {
 public:
  CBatchLogLines(bool toLog, std::string log_file);
  ~CBatchLogLines();
  CBatchLogLines(const CBatchLogLines&) = delete;
  CBatchLogLines& operator=(const CBatchLogLines&) = delete;

  void Add(const std::string& text);
  bool Finish();

 private:
  void FlushLog();
  void FlushErrors();
  bool OpenLog(const std::string& path);
  void CloseLog();

  bool m_toLog;
  std::string m_logFile;
  std::time_t m_stampTime = -1;  // the second m_stamp and m_path were made for
  std::string m_stamp;
  std::string m_path;
  std::string m_openPath;  // the file m_fd appends to
  int m_fd = -1;
  bool m_failed = false;
  std::string m_log;     // whole lines held for the log file (m_path)
  std::string m_errors;  // whole lines held for standard error
};

}  // namespace tarn
