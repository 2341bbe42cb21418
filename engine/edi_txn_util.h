#pragma once
// Helpers shared by the transaction and group code.

#include <string>

class CFileStream;
struct CEDIDelimiters;

// The clock's seconds since 1970 in decimal, cut to the last nine digits.
std::string EDIClockControl();
// The segment terminator and, when there is one, the trailing byte.
void EDIWriteEnd(CFileStream& stream, const CEDIDelimiters& d);
// The dictionary name of an EDIFACT (or HL7) version and release; `fallback`
// for a one-character name that does not combine.
std::string EDIFACTDictionaryName(const std::string& version, const std::string& release, bool hl7,
                                  const char* fallback);
