#pragma once
// Envelope headers: legality of X12 delimiters, the header field tables of
// every standard and the delimiter conflict checks. The readers themselves are
// members of CEDIEnv (edi_env.h).

#include <span>
#include <string>

// X12 legality: a terminator is a control character or '~'; an element or
// sub-element separator a control character or punctuation.
int IsLegalTerminator(char c);
int IsLegalElementSeparator(char c);
int IsLegalSubElementSeparator(char c);
// "'*' (0x2a)" for printable bytes 0x21-0x7E, "0x%2.2x" for any other byte.
std::string DescribeDelimiter(char c);

// One field of a header: its key, and where the header segment holds it
// (element and component counted from 1; fixed-width headers use start and
// width instead).
struct EDIHeaderField {
  const char* key;
  int element;
  int component;   // from 1; 0: the whole of a simple element (its separators are data)
  bool upperCase;  // sender and receiver ids and qualifiers are stored in upper case
};
struct EDIFixedField {
  const char* key;
  int width;
  int start;
};

// The header keys of each standard, in the order of their fields (the reply
// header copy walks the same lists).
std::span<const EDIFixedField> ISAHeaderFields();  // ISA01-ISA15
std::span<const EDIHeaderField> UNBHeaderFields();
std::span<const EDIHeaderField> STXHeaderFields();
std::span<const char* const> FHSHeaderKeys();  // FHS-1 "separator" to FHS-12
std::span<const char* const> BGHeaderKeys();   // BG01-BG07
std::span<const EDIFixedField> GEISHeaderFields();         // the GES line
std::span<const EDIFixedField> PrivateFileHeaderFields();  // the PRH record
