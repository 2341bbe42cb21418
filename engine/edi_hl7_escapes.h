#pragma once
// HL7 escape sequences inside values ("\S\" for the component separator and the like). Values
// are kept in the model as they were read, escape sequences and all, so that a value nobody
// changed is written back byte for byte. Where a value is shown or exported it is decoded; a
// value a user typed is escaped before it is stored, so that no delimiter of the interchange
// can change the structure.
#include <cstddef>
#include <string>
#include <string_view>

class CEDISeg;
struct CEDIDelimiters;

// Whether a value holds the interchange's escape character (and so may need decoding).
bool HasHL7Escapes(std::string_view value, const CEDIDelimiters& d);

// Appends the value with the delimiter escapes (F, S, T, R, E) and hexadecimal data (Xhh...)
// decoded. Formatting escapes (H, N, .br and the like), unknown ones and an escape character
// without its closing one are kept as read; the packed separator markers pass through.
void AppendHL7Decoded(std::string_view value, const CEDIDelimiters& d, std::string& out);
// AppendHL7Decoded from `from` on, stopping once about `most` bytes were appended, between two
// escapes and never between a packed separator's NUL and its marker: where to go on from (the
// value's size at its end). An escape's body ends at the escape character, at a NUL (a packed
// separator's) and at `stop` (the sub-component separator of values read as they stood; 0 for
// none), which is appended packed (NUL and its marker).
std::size_t AppendHL7DecodedFrom(std::string_view value, const CEDIDelimiters& d, std::string& out, std::size_t from,
                                 std::size_t most, char stop = 0);
std::string DecodeHL7Value(std::string_view value, const CEDIDelimiters& d);

// The stored form of a typed value: every delimiter of the interchange (field, component,
// sub-component, repetition, escape) becomes its escape sequence, a segment terminator or a
// line-end byte its hexadecimal escape.
std::string EncodeHL7Value(std::string_view text, const CEDIDelimiters& d);

// The delimiters of the HL7 interchange a segment belongs to; null for other standards and for
// a segment outside any transaction.
const CEDIDelimiters* HL7DelimitersOf(const CEDISeg& segment);
// A value of a segment as shown: decoded in HL7, as stored elsewhere.
std::string DisplayValueOf(const CEDISeg& segment, std::string_view value);
