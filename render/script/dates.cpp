/*
 * Converts between calendar fields, text and a single double that counts days. Calendar arithmetic
 * runs on whole days from 1970 and is shifted by kOleEpochOffset on the way in and out. Date and
 * time of day are built separately and added, and CivilFromDate splits them again. ParseDateText
 * hands one cursor through small readers that each move it forward.
 */
#include "render/script/dates.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <string>

namespace tarn::script {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromEpoch(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  // Rounds down for negative years as well: y = -1 gives era -1 and year 399 within it.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March. For 1 April the month index is 1, and (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromEpoch(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

constexpr std::int64_t kOleEpochOffset = 25569;  // 1970-01-01 as days since 1899-12-30

}  // namespace

double DateFromCivil(int year, int month, int day) {
  std::int64_t y = year;
  std::int64_t m = month - 1;
  // Division that rounds down: month 0 of 2024 gives m = -1, which becomes December 2023.
  y += m >= 0 ? m / 12 : (m - 11) / 12;
  m = ((m % 12) + 12) % 12;
  const std::int64_t first = DaysFromEpoch(y, static_cast<unsigned>(m + 1), 1);
  return static_cast<double>(first + (day - 1) + kOleEpochOffset);
}

double TimeFromClock(int hour, int minute, int second) {
  return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

CivilDate CivilFromDate(double date) {
  CivilDate c;
  double days = std::floor(date);
  long long secs = std::llround((date - days) * 86400.0);
  // A time within half a second of midnight rounds up to 86400 seconds, which would read as hour
  // 24 without this carry.
  if (secs >= 86400) {
    days += 1;
    secs -= 86400;
  }
  CivilFromEpoch(static_cast<std::int64_t>(days) - kOleEpochOffset, c.year, c.month, c.day);
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  return c;
}

namespace {

// Reads nine digits at most, so the value fits an int; further digits are left for the caller to
// trip over.
bool ReadInt(std::string_view t, std::size_t& p, int& out) {
  std::size_t start = p;
  long v = 0;
  while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p])) && p - start < 9) v = v * 10 + (t[p++] - '0');
  out = static_cast<int>(v);
  return p > start;
}

void SkipBlanks(std::string_view t, std::size_t& p) {
  while (p < t.size() && t[p] == ' ') ++p;
}

bool ParseTimePart(std::string_view t, std::size_t& p, double& out) {
  int h = 0, mi = 0, s = 0;
  if (!ReadInt(t, p, h) || p >= t.size() || t[p] != ':') return false;
  ++p;
  if (!ReadInt(t, p, mi)) return false;
  if (p < t.size() && t[p] == ':') {
    ++p;
    if (!ReadInt(t, p, s)) return false;
  }
  SkipBlanks(t, p);
  if (p + 1 < t.size() && (t[p + 1] == 'M' || t[p + 1] == 'm')) {
    const char ap = static_cast<char>(std::toupper(static_cast<unsigned char>(t[p])));
    if (ap == 'A' || ap == 'P') {
      if (h < 1 || h > 12) return false;
      // 12 AM is hour 0, while 12 PM stays 12 and 1 PM becomes 13.
      if (ap == 'A' && h == 12) h = 0;
      if (ap == 'P' && h != 12) h += 12;
      p += 2;
    }
  }
  if (h > 23 || mi > 59 || s > 59) return false;
  out = TimeFromClock(h, mi, s);
  return true;
}

}  // namespace

bool ParseDateText(std::string_view t, double& out) {
  std::size_t p = 0;
  SkipBlanks(t, p);
  double date = 0, time = 0;
  std::size_t save = p;
  int a = 0, b = 0, c = 0;
  bool haveDate = false;
  if (ReadInt(t, p, a) && p < t.size() && (t[p] == '/' || t[p] == '-')) {
    const char sep = t[p++];
    if (!ReadInt(t, p, b) || p >= t.size() || t[p] != sep) return false;
    ++p;
    if (!ReadInt(t, p, c)) return false;
    if (c < 100) c += c < 30 ? 2000 : 1900;
    if (a < 1 || a > 12 || b < 1 || b > 31) return false;
    date = DateFromCivil(c, a, b);
    const CivilDate check = CivilFromDate(date);
    // DateFromCivil carries an overrunning day into the next month, so 2/30 comes back as March
    // and is refused.
    if (check.month != a) return false;
    haveDate = true;
    SkipBlanks(t, p);
  } else {
    // The number just read may be the hour of a time, so go back and let ParseTimePart read it
    // again.
    p = save;
  }
  bool haveTime = false;
  if (p < t.size()) {
    if (!ParseTimePart(t, p, time)) return false;
    haveTime = true;
  }
  SkipBlanks(t, p);
  // Leftover text or blank input fails, and `out` is then left untouched.
  if (p != t.size() || (!haveDate && !haveTime)) return false;
  out = date + time;
  return true;
}

double NowAsDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         TimeFromClock(local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace tarn::script
