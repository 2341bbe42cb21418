#pragma once
// What the text view shows and writes back, without a window: the file's bytes with an
// optional line break after every segment terminator, and the bytes of an edited text.
// Bytes stay bytes: a NUL or any other byte passes through unchanged.
#include <string>
#include <string_view>

class CEDIFile;

namespace tarn {

// The segment terminator of the file's first interchange; -1 when there is none.
int FirstTerminator(const CEDIFile* file);

// The text put after each terminator when line breaks are on: the terminator and "\n" when it
// is a printable character (33-126), otherwise "<0xNN>\n" (two lower-case hex digits).
std::string LineBreakText(unsigned char terminator);

// The view's text: the bytes as they are (nothing after the last one, so a file cut inside its
// last segment shows no line end it does not have, and a value typed after it stays clean);
// with a terminator (0-255) the break text follows every occurrence of it. -1: no line breaks.
std::string MakeViewText(std::string_view bytes, int terminator);

// The bytes an edited view text stands for: the inverse of MakeViewText for the same
// terminator. Every break text becomes the terminator byte again (so a terminator shown as
// "<0x85>" is written back as the byte 0x85); every other byte stays.
std::string ViewTextBytes(std::string_view text, int terminator);

// Whether the parse of an edited text found errors anywhere in it: in the file, an interchange,
// a group or a transaction, or a segment the structure does not allow there. Findings about
// single values (lengths, codes, characters) are not parse errors.
bool HasParseErrors(const CEDIFile& file);

}  // namespace tarn
