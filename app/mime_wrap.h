#pragma once
// MIME-wrapped EDI files (".mim"): the header lines are kept as they are, a base64 body is
// decoded for parsing and encoded again when the document is saved in that form.
#include <string>
#include <string_view>

namespace tarn {

// True when the file's extension is ".mim" or ".MIM"; folders and other parts of the name
// are not looked at.
bool IsMimePath(std::string_view path);
// True when a save to this path wraps a MIME-opened document again: the extension is exactly
// ".mim" or ".doc".
bool IsMimeSaveExtension(std::string_view path);
// The extension of the file named by path from its last '.', or empty.
std::string_view FileExtension(std::string_view path);

// The value of a header line: the text after the first ':' with every following ':' and white
// space skipped; empty when the line has no ':'.
std::string_view MimeHeaderValue(std::string_view line);
// True when the header holds a Content-Transfer-Encoding line whose value begins with "base64"
// (both compared without regard to case); the last such line counts.
bool IsBase64Header(std::string_view header);

// Splits MIME data: `header` gets every line before the first blank line (each with its line
// feed; the blank line itself is dropped) and `body` the rest, decoded when the header names
// base64, else as it is.
void UnwrapMime(std::string_view data, std::string& header, std::string& body);
// The MIME form of EDI bytes under a kept header: the header, a blank line, then the data in
// base64 (each lone line feed sent as CR LF) or as it is, as the header says. The blank line and
// the base64 lines end in CR LF when the header's lines do, else in a line feed.
std::string WrapMime(std::string_view header, std::string_view edi);

// Base64 of bytes, 72 characters a line; with translation a lone line feed is encoded as
// CR LF (a CR LF already there stays as it is).
std::string EncodeBase64Text(std::string_view bytes, bool translateLineEnds);

}  // namespace tarn
