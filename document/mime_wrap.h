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

// The boundary a multipart message's header names (Content-Type multipart/..., parameter
// "boundary", quoted or not, folded lines joined); empty for any other message.
std::string MultipartBoundary(std::string_view header);

// MIME data taken apart around the EDI it carries.
struct MimeParts {
  // Everything before the EDI's body, without the blank line that ends the body's header: the
  // message's header lines, and for a multipart message also its preamble, the parts before
  // the EDI and the EDI part's header lines.
  std::string header;
  std::string body;     // the EDI, decoded when its header names base64, else as it is
  std::string trailer;  // what follows the EDI's body (the line end before the next boundary on)
};
// Splits MIME data. A single-part message: the lines before the first blank line are the header
// (each with its line feed), the rest is the body. A multipart message: the body is the first
// part whose type is EDI ("application/edi-x12", "application/edifact", "application/edi-..."),
// else the first part sent as an attachment, else the first part.
MimeParts SplitMime(std::string_view data);
// SplitMime without the trailer.
void UnwrapMime(std::string_view data, std::string& header, std::string& body);
// The MIME form of EDI bytes under a kept header: the header, a blank line, then the data in
// base64 (each lone line feed sent as CR LF) or as it is, as the EDI's own header lines say,
// then the trailer. The blank line and the base64 lines end in CR LF when the header's lines do,
// else in a line feed.
std::string WrapMime(std::string_view header, std::string_view edi, std::string_view trailer = {});

// Base64 of bytes, 72 characters a line; with translation a lone line feed is encoded as
// CR LF (a CR LF already there stays as it is).
std::string EncodeBase64Text(std::string_view bytes, bool translateLineEnds);

}  // namespace tarn
