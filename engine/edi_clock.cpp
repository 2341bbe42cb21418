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

std::string Format(const char* strftimeFormat) {
  std::time_t t = Now();
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  std::size_t n = std::strftime(buf, sizeof buf, strftimeFormat, &local);
  return std::string(buf, n);
}
}  // namespace EDIClock
