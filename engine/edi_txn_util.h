#pragma once
// Helpers shared by the transaction and group code.

#include <string>
#include <string_view>

class CEDISeg;
class CFileStream;
class EDIFirstRepeatValues;
struct CEDIDelimiters;

// The clock's seconds since 1970 in decimal, cut to the last nine digits.
std::string EDIClockControl();
// A simple element as GetSimpleElement reads it with `d`, from `values` (the segment's values
// read in one pass, or null) when it holds no separator.
std::string EDISimpleElement(const CEDISeg& header, const EDIFirstRepeatValues* values, int element,
                             const CEDIDelimiters* d);
// The first two elements of a transaction's trailer (its segment count and its control number)
// whole, as GetSimpleElement reads them with `d`.
void EDITrailerValues(const CEDISeg& trailer, const CEDIDelimiters* d, std::string& count, std::string& control);
// The segment terminator and, when there is one, the trailing byte.
void EDIWriteEnd(CFileStream& stream, const CEDIDelimiters& d);
// Appends a count or control number of a header or trailer the writer builds itself, released
// as the segment writer releases any value: in EDIFACT and TRADACOMS each delimiter byte it holds
// (a component separator '0' in "10") gets the release character before it. Other standards
// have no release character and take the value as it is (their readers read such elements whole).
void EDIAppendReleased(std::string& out, std::string_view value, const CEDIDelimiters& d);
// The dictionary name of an EDIFACT (or HL7) version and release; `fallback`
// for a one-character name that does not combine.
std::string EDIFACTDictionaryName(const std::string& version, const std::string& release, bool hl7,
                                  const char* fallback);
