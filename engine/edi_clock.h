#pragma once
// The engine's clock: the current time, which tests can pin to a fixed value.

#include <ctime>
#include <string>

namespace EDIClock {
// Seconds since 1970: the pinned value when one is set, else the system time.
std::time_t Now();
// Pin the clock (tests); Reset goes back to the system time.
void Set(std::time_t fixed);
void Reset();
// Now() in local time formatted with strftime.
std::string Format(const char* strftimeFormat);
// Now() in UTC formatted with strftime.
std::string FormatUtc(const char* strftimeFormat);
}  // namespace EDIClock
