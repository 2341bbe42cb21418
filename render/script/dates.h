// Calendar arithmetic for the script's Date values: days since 1899-12-30, the time of
// day as the fraction.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarn::script {

struct CivilDate {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

// Normalises months and days that run over (month 13, day 0) as DateSerial does.
double DateFromCivil(int year, int month, int day);
double TimeFromClock(int hour, int minute, int second);
CivilDate CivilFromDate(double date);
// Parses "M/D/YYYY", "H:MM[:SS] [AM|PM]" or both; false when the text is no date.
bool ParseDateText(std::string_view text, double& out);
// The local date and time now.
double NowAsDate();

}  // namespace tarn::script
