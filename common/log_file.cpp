#include "common/log_file.h"

#include <cstdio>
#include <filesystem>

#include "common/app_folders.h"

namespace tarn {
namespace {

std::string FormatDate(const std::tm& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buf;
}

bool AppendLine(const std::string& path, const std::string& line) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  return std::fclose(f) == 0 && ok;
}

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
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d - ", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const std::string line = stamp + EscapeLogText(text) + "\n";
  if (AppendLine(path, line)) return true;
  // The folder may not exist yet: make it and try once more.
  std::error_code ec;
  const auto folder = std::filesystem::path(path).parent_path();
  if (folder.empty() || !std::filesystem::create_directories(folder, ec)) return false;
  return AppendLine(path, line);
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

}  // namespace tarn
