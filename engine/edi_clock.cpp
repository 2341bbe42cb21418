#include "engine/edi_clock.h"

#include <atomic>

namespace {
std::atomic<bool> g_pinned{false};
std::atomic<std::time_t> g_fixed{0};
}  // namespace

namespace EDIClock {
std::time_t Now() { return g_pinned.load() ? g_fixed.load() : std::time(nullptr); }

void Set(std::time_t fixed) {
  g_fixed.store(fixed);
  g_pinned.store(true);
}

void Reset() { g_pinned.store(false); }

namespace {
std::string FormatTm(const char* strftimeFormat, const std::tm& tm) {
  char buf[64];
  std::size_t n = std::strftime(buf, sizeof buf, strftimeFormat, &tm);
  return std::string(buf, n);
}
}  // namespace

std::string Format(const char* strftimeFormat) {
  std::time_t t = Now();
  std::tm local{};
  localtime_r(&t, &local);
  return FormatTm(strftimeFormat, local);
}

std::string FormatUtc(const char* strftimeFormat) {
  std::time_t t = Now();
  std::tm utc{};
  gmtime_r(&t, &utc);
  return FormatTm(strftimeFormat, utc);
}
}  // namespace EDIClock
