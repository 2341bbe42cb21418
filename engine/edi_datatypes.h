#pragma once
// Data-type checks of EDI values: dates, times, integers, reals and the
// character set the program accepts, with a few text helpers beside them.
// All work on single-byte text and allocate nothing unless they return a
// std::string.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

class CFileStream;

bool IsLeapYear(int year);
// CCYYMMDD or YYMMDD (a two-digit year below 70 is 20YY, else 19YY).
bool IsValidDate(std::string_view text);
// HHMM, HHMMSS, or HHMMSS with one or two further digits.
bool IsValidTime(std::string_view text);
// An HL7 date or date/time: YYYY[MM[DD[HH[MM[SS[.S[S[S[S]]]]]]]]] with an optional time zone
// offset +ZZZZ or -ZZZZ, each part in its range (the month's days by the year).
bool IsValidHL7DateTime(std::string_view text);
// An HL7 time: HH[MM[SS[.S[S[S[S]]]]]] with an optional time zone offset +ZZZZ or -ZZZZ.
bool IsValidHL7Time(std::string_view text);
// A digit or "-" first, digits after it ("-" alone is valid, "" is not).
bool IsValidInteger(std::string_view text);
// Optional leading "-", digits with at most one decimal mark ("" and "-" are valid).
bool IsValidReal(std::string_view text, char decimalMark);

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`; 1 when there is none.
// (A file written in UTF-8 holds each letter outside ASCII as one such sequence.)
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at);
// The character at `at` as a message quotes it, and its value: a well-formed UTF-8 sequence whole
// (its code point), any other byte from 0x80 on as \xNN (the byte), so a log holds valid UTF-8.
std::pair<std::string, unsigned> QuotedCharacter(std::string_view text, std::size_t at);
// The text as a message quotes it: well-formed UTF-8 sequences kept, every other byte from 0x80
// on as \xNN.
std::string QuotedValue(std::string_view text);

bool IsX12SpecialCharacter(unsigned char c);
// The 44 accented Latin-1 letters; with restricted false every byte from 160 up.
bool IsExtendedLetter(unsigned char c, bool restricted);
bool IsAsciiAlphanumeric(unsigned char c);
// EDIFACT (standard 2) always passes; otherwise every byte must be a letter,
// digit, blank, extended letter or special character.
bool IsValidCharacterSet(std::string_view text, int standard, bool restricted);
// Finds the next invalid character after `position` (-1: from the start).
// Found: it goes to `found`, is overwritten by `replacement` when `replace` is
// set, `position` becomes its index and the answer is false. None: `position`
// becomes the text's length and the answer is true. EDIFACT always answers true.
bool ReplaceInvalidCharacters(std::span<char> text, char& found, int standard, int& position, bool restricted,
                              bool replace, char replacement);

// Alternatives separated by "|"; "?" any one character, "*c" skips to the next c;
// a pattern that matches a prefix of the text matches.
bool MatchWildcard(std::string_view text, std::string_view pattern);
// True when the text holds a byte from 32 to 127.
bool HasPrintableCharacter(std::string_view text);
std::string FormatInt(long number);
// Days from 1980-01-01 of a YYMMDD date (-1 when it is not a valid date).
long GetDayNumber(std::string_view yymmdd);

// Stream helpers.
void WriteFormatted(CFileStream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ReadByte(CFileStream& stream);
void WriteByte(CFileStream& stream, char c);

// A tokenizer: a non-null text starts, null continues at `state`. Leading
// delimiters are skipped; a token ends at a delimiter outside double quotes
// (overwritten with a zero byte); quotes are kept; a backslash takes the next
// character into the token. nullptr at the end.
char* NextToken(char* text, const char* delimiters, char** state);
bool IsCharIn(char c, const char* set);
// Drops one trailing double quote (text longer than one character) and answers
// the text after one leading double quote.
char* StripQuotes(char* text);
// Removes leading and trailing occurrences of c in place; the number removed.
int TrimChar(std::string& text, char c);
