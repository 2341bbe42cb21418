/*
 * Splits a MIME-wrapped message into its header text and its decoded body, and puts the two
 * together again. The header text alone steers both directions: UnwrapMime and WrapMime each ask
 * IsBase64Header whether the body is base64, so a caller has to hand back the header it was given.
 * Under a header that does not name base64, the body bytes pass through unchanged both ways.
 */
#include "app/mime_wrap.h"

#include <cctype>
#include <sstream>

#include "app/doc_util.h"
#include "net/mime_codec.h"

namespace tarn {
namespace {

constexpr std::string_view kTransferEncoding = "Content-Transfer-Encoding";
constexpr std::string_view kBase64 = "base64";

// The line starting at pos, with its line feed when it has one.
std::string_view LineAt(std::string_view data, std::size_t pos) {
  const auto lf = data.find('\n', pos);
  // In "ab\ncd" at pos 0 the feed is at 2, so the length is 3 and "ab\n" comes back. The result is
  // not empty while pos lies inside data; the loops that advance by line.size() rely on that to
  // end.
  return data.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos + 1);
}

std::string NormaliseLineEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The byte before is looked up in the input, so an existing CR LF gains no second carriage
    // return: "a\nb\r\n" becomes "a\r\nb\r\n".
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out.push_back('\r');
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The dot is searched for in the name alone, so "in.d/data" has no extension although its folder
  // holds a dot.
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool IsMimePath(std::string_view path) {
  const auto ext = FileExtension(path);
  return ext == ".mim" || ext == ".MIM";
}

bool IsMimeSaveExtension(std::string_view path) {
  const auto ext = FileExtension(path);
  return ext == ".mim" || ext == ".doc";
}

std::string_view MimeHeaderValue(std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  std::size_t i = colon + 1;
  while (i < line.size() && (line[i] == ':' || std::isspace(static_cast<unsigned char>(line[i])))) ++i;
  return line.substr(i);
}

bool IsBase64Header(std::string_view header) {
  std::string_view encoding;
  for (std::size_t pos = 0; pos < header.size();) {
    const auto line = LineAt(header, pos);
    // A later matching line overwrites an earlier one, which makes the last one count.
    if (StartsWithNoCase(line, kTransferEncoding)) encoding = MimeHeaderValue(line);
    pos += line.size();
  }
  // The value still carries its line end, as in "base64\r\n", so the test is for a prefix and not
  // for equality.
  return StartsWithNoCase(encoding, kBase64);
}

void UnwrapMime(std::string_view data, std::string& header, std::string& body) {
  header.clear();
  body.clear();
  std::size_t pos = 0;
  while (pos < data.size()) {
    const auto line = LineAt(data, pos);
    // The position moves on before the blank-line test, so the rest starts after the blank line.
    // Without a blank line all the data becomes header and the rest is empty.
    pos += line.size();
    if (line[0] == '\r' || line[0] == '\n') break;  // the blank line that ends the headers
    header.append(line);
  }
  const auto rest = data.substr(pos);
  if (!IsBase64Header(header)) {
    body.assign(rest);
    return;
  }
  std::istringstream in{std::string(rest)};
  std::ostringstream out;
  DecodeBase64(in, out);
  body = std::move(out).str();
}

std::string EncodeBase64Text(std::string_view bytes, bool translateLineEnds) {
  std::istringstream in(translateLineEnds ? NormaliseLineEnds(bytes) : std::string(bytes));
  std::ostringstream out;
  EncodeBase64(in, out, false);
  return std::move(out).str();
}

std::string WrapMime(std::string_view header, std::string_view edi) {
  // A message whose header lines end in CR LF (as mail does) gets its blank line and its base64
  // lines ended the same way, so a file saved unchanged keeps its bytes.
  const bool crlf = header.size() >= 2 && header.substr(header.size() - 2) == "\r\n";
  std::string out(header);
  out += crlf ? "\r\n" : "\n";
  if (!IsBase64Header(header)) {
    out.append(edi);
  } else if (!crlf) {
    out += EncodeBase64Text(edi, true);
  } else {
    // The encoded text is copied byte by byte to put a carriage return before each line feed,
    // matching the header's line ends.
    for (const char c : EncodeBase64Text(edi, true)) {
      if (c == '\n') out += '\r';
      out += c;
    }
  }
  return out;
}

}  // namespace tarn
