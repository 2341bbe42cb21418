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

// The last few local times written, by format: every interchange and group made (one for each of
// a file's many small interchanges) writes its date and time, mostly within the same second. An
// entry holds for the second and the time zone it was written in (a zone set since by tzset
// changes `timezone` or `tzname`).
struct LocalText {
  std::time_t t = 0;
  long zone = 0;
  const char* names[2] = {nullptr, nullptr};
  std::string format;
  std::string text;
};
constexpr std::size_t kLocalTexts = 4;
thread_local LocalText t_localTexts[kLocalTexts];
thread_local std::size_t t_nextLocalText = 0;
}  // namespace

std::string Format(const char* strftimeFormat) {
  const std::time_t t = Now();
  // (An entry is made after a localtime_r, which sets the zone's globals: they are current.)
  for (const LocalText& e : t_localTexts)
    if (!e.format.empty() && e.t == t && e.zone == timezone && e.names[0] == tzname[0] &&
        e.names[1] == tzname[1] && e.format == strftimeFormat)
      return e.text;
  std::tm local{};
  localtime_r(&t, &local);
  LocalText& e = t_localTexts[t_nextLocalText++ % kLocalTexts];
  e = LocalText{t, timezone, {tzname[0], tzname[1]}, strftimeFormat, FormatTm(strftimeFormat, local)};
  return e.text;
}

std::string FormatUtc(const char* strftimeFormat) {
  std::time_t t = Now();
  std::tm utc{};
  gmtime_r(&t, &utc);
  return FormatTm(strftimeFormat, utc);
}
}  // namespace EDIClock
