#pragma once
// Builders of GEIS and private-file envelopes for the engine tests.

#include <cstdio>
#include <string>

// A GEIS header line: fixed columns, ended by `eol`.
inline std::string GesLine(const char* control, const char* eol = "\n", const char* sender = "SENDER") {
  char line[128];
  std::snprintf(line, sizeof line, "GESGEIS1.000ZZ%-15.15s01%-15.15s2612131200%9.9s%15s%s", sender, "RECEIVER",
                control, "X", eol);
  return line;
}

// A GEIS trailer line with a line count and a control number right-aligned in 9.
inline std::string GeeLine(int count, const char* control, const char* eol = "\n") {
  char line[64];
  std::snprintf(line, sizeof line, "GEE%6.6d%9s%s", count, control, eol);
  return line;
}

// A private-file header record of 80 bytes ending in `delimiter`.
inline std::string PrhRecord(const char* control, char delimiter = '\n') {
  char record[128];
  std::snprintf(record, sizeof record, "PRHZZ%-15.15s01%-15.15s2612131200%-12.12s%9.9sT%-3.3sF%6s", "SENDER",
                "RECEIVER", "V1", control, "APP", "");
  return std::string(record) + delimiter;
}

// A private-file trailer: count in columns 3-11, control from column 12.
inline std::string PrtRecord(const char* count, const char* control, char delimiter = '\n') {
  char record[64];
  std::snprintf(record, sizeof record, "PRT%-9.9s%s", count, control);
  return std::string(record) + delimiter;
}
