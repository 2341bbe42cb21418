#include "common/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/app_folders.h"
#include "common/file_util.h"

namespace tarn {
namespace {

std::string FormatDate(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

// Opens the log for appending (made when missing), never through a link another user planted
// in a shared folder; -1 when it cannot be.
int OpenLogFile(const std::string& path) {
  if (CheckLinksMayBeFollowed(path) != 0) return -1;
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

bool AppendLine(const std::string& path, const std::string& line) {
  const int fd = OpenLogFile(path);
  std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "ab");
  if (fd >= 0 && !f) ::close(fd);
  if (!f) return false;
  const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  return std::fclose(f) == 0 && ok;
}

// "YYYY-MM-DD hh:mm:ss - ", the head of every log line.
std::string LogStamp(const std::tm& t) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d - ", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return stamp;
}

// Makes the folder of a log file that could not be opened; true when it was made.
bool MakeLogFolder(const std::string& path) {
  std::error_code ec;
  const auto folder = std::filesystem::path(path).parent_path();
  return !folder.empty() && CheckLinksMayBeFollowed(folder.string()) == 0 &&
         std::filesystem::create_directories(folder, ec);
}

// Lines held before they are written: whole lines only, so another process appending to the
// same log never finds half a line of ours.
constexpr std::size_t kHeldLineBytes = 64 * 1024;

}  // namespace

std::string EscapeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

std::string GetLogFolder() { return XdgStateHome() + "/tarnwell/Logs/"; }

std::string GetLogPath(const std::string& log_file, const std::tm& local) {
  if (!log_file.empty()) return log_file;
  return GetLogFolder() + "Tarnix" + FormatDate(local) + ".log";
}

bool WriteLogAt(const std::string& text, const std::string& log_file, const std::tm& t) {
  const std::string path = GetLogPath(log_file, t);
  const std::string line = LogStamp(t) + EscapeLogText(text) + "\n";
  if (AppendLine(path, line)) return true;
  // The folder may not exist yet: make it and try once more.
  return MakeLogFolder(path) && AppendLine(path, line);
}

bool WriteLog(const std::string& text, const std::string& log_file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return WriteLogAt(text, log_file, local);
}

bool WriteBatchLine(const std::string& text, bool toLog, const std::string& log_file) {
  const bool logged = !toLog || WriteLog(text, log_file);
  const std::string line = EscapeLogText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return logged;
}

CBatchLogLines::CBatchLogLines(bool toLog, std::string log_file) : m_toLog(toLog), m_logFile(std::move(log_file)) {}

CBatchLogLines::~CBatchLogLines() { Finish(); }

void CBatchLogLines::Add(const std::string& text) {
  const std::string escaped = EscapeLogText(text);
  if (m_toLog) {
    const std::time_t now = std::time(nullptr);
    if (now != m_stampTime) {
      std::tm local{};
      localtime_r(&now, &local);
      m_stampTime = now;
      m_stamp = LogStamp(local);
      std::string path = GetLogPath(m_logFile, local);
      if (path != m_path) {  // the day's log of a new day
        FlushLog();
        m_path = std::move(path);
      }
    }
    if (m_log.size() + m_stamp.size() + escaped.size() + 1 > kHeldLineBytes) FlushLog();
    m_log += m_stamp;
    m_log += escaped;
    m_log += '\n';
  }
  if (m_errors.size() + escaped.size() + 1 > kHeldLineBytes) FlushErrors();
  m_errors += escaped;
  m_errors += '\n';
}

bool CBatchLogLines::Finish() {
  FlushLog();
  FlushErrors();
  CloseLog();
  return !m_failed;
}

void CBatchLogLines::FlushLog() {
  if (m_log.empty()) return;
  if (!OpenLog(m_path) || !WriteToHandle(m_fd, m_log)) m_failed = true;
  m_log.clear();
}

void CBatchLogLines::FlushErrors() {
  if (m_errors.empty()) return;
  std::fflush(stderr);
  WriteToHandle(::fileno(stderr), m_errors);
  m_errors.clear();
}

bool CBatchLogLines::OpenLog(const std::string& path) {
  if (m_fd >= 0 && path == m_openPath) return true;
  CloseLog();
  m_fd = OpenLogFile(path);
  // The folder may not exist yet: make it and try once more.
  if (m_fd < 0 && MakeLogFolder(path)) m_fd = OpenLogFile(path);
  if (m_fd >= 0) m_openPath = path;
  return m_fd >= 0;
}

void CBatchLogLines::CloseLog() {
  if (m_fd >= 0 && ::close(m_fd) != 0) m_failed = true;
  m_fd = -1;
  m_openPath.clear();
}

}  // namespace tarn
