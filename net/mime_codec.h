#pragma once
// Base64 content-transfer encoding of MIME: used to put an EDI file into an outgoing mail
// body or a re-wrapped ".mim" file, and to take EDI data out of a base64 ".mim" body.
#include <iosfwd>

namespace tarn {

// Encodes the input from its current position to its end, 72 characters a line, each line
// ended by a line feed. With translate_line_ends every LF of the input is read as CR LF.
// Returns 0.
int EncodeBase64(std::istream& in, std::ostream& out, bool translate_line_ends);

// Decodes from the current position to the end, skipping white space. Returns 0, or 1 (with
// "Premature EOF!\n" on the error stream) when the input ends inside a group of four.
int DecodeBase64(std::istream& in, std::ostream& out);

// Writes one group of four characters for three bytes; pad is 0, 1 or 2.
void WriteBase64Group(unsigned char b1, unsigned char b2, unsigned char b3, int pad, std::ostream& out);

}  // namespace tarn
