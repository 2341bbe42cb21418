#include "document/mime_wrap.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "document/doc_util.h"
#include "net/mime_codec.h"

namespace tarn {
namespace {

constexpr std::string_view kTransferEncoding = "Content-Transfer-Encoding";
constexpr std::string_view kBase64 = "base64";

// The line starting at pos, with its line feed when it has one.
std::string_view LineAt(std::string_view data, std::size_t pos) {
  const auto lf = data.find('\n', pos);
  return data.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos + 1);
}

std::string NormaliseLineEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out.push_back('\r');
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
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
    if (StartsWithNoCase(line, kTransferEncoding)) encoding = MimeHeaderValue(line);
    pos += line.size();
  }
  return StartsWithNoCase(encoding, kBase64);
}

namespace {

// A line without its line end and the transport's trailing blanks.
std::string_view LineText(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

// The header's lines with folded lines joined, each without its line end.
std::vector<std::string> UnfoldedLines(std::string_view header) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < header.size();) {
    const auto line = LineAt(header, pos);
    pos += line.size();
    const std::string_view text = LineText(line);
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) lines.back() += " " + std::string(text);
    else lines.emplace_back(text);
  }
  return lines;
}

// The value of a header field (the last one of that name) of unfolded lines; empty when none.
std::string FieldValue(const std::vector<std::string>& lines, std::string_view name) {
  std::string value;
  for (const std::string& line : lines)
    if (StartsWithNoCase(line, name) && line.size() > name.size() && line[name.size()] == ':')
      value = std::string(MimeHeaderValue(line));
  return value;
}

// A parameter of a header value ("boundary" of "multipart/mixed; boundary=\"x\""); empty when
// it is not there.
std::string ParameterOf(std::string_view value, std::string_view name) {
  for (std::size_t semi = value.find(';'); semi != std::string_view::npos; semi = value.find(';', semi + 1)) {
    std::size_t i = semi + 1;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (!StartsWithNoCase(value.substr(i), name)) continue;
    i += name.size();
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (i >= value.size() || value[i] != '=') continue;
    ++i;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (i < value.size() && value[i] == '"') {
      const auto close = value.find('"', i + 1);
      return std::string(value.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
    }
    const auto stop = value.find_first_of("; \t", i);
    return std::string(value.substr(i, stop == std::string_view::npos ? std::string_view::npos : stop - i));
  }
  return {};
}

// The lines of the EDI's own header: after the last boundary line of a multipart message's
// kept header, else the whole header.
std::string_view OwnHeader(std::string_view header) {
  std::size_t own = 0;
  for (std::size_t pos = 0; pos < header.size();) {
    const auto line = LineAt(header, pos);
    pos += line.size();
    if (line.size() >= 2 && line[0] == '-' && line[1] == '-') own = pos;
  }
  return header.substr(own);
}

std::string DecodedBody(std::string_view header, std::string_view rest) {
  if (!IsBase64Header(header)) return std::string(rest);
  std::istringstream in{std::string(rest)};
  std::ostringstream out;
  DecodeBase64(in, out);
  return std::move(out).str();
}

// One part of a multipart message: offsets into the data.
struct PartPlace {
  std::size_t headerEnd = 0;  // where the blank line that ends its header starts
  std::size_t bodyStart = 0;
  std::size_t bodyEnd = 0;    // where the line end before the next boundary starts
  std::string type;           // its Content-Type value
  bool attachment = false;
};

bool IsEdiContentType(std::string_view type) {
  return StartsWithNoCase(type, "application/edi") || StartsWithNoCase(type, "application/x12") ||
         StartsWithNoCase(type, "application/hl7");
}

// The parts between the boundary lines of the data after a multipart header; none when no
// boundary line closes a part.
std::vector<PartPlace> FindParts(std::string_view data, std::size_t from, const std::string& boundary) {
  const std::string delimiter = "--" + boundary;
  const std::string closing = delimiter + "--";
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // start and end of each boundary line
  bool closed = false;
  for (std::size_t pos = from; pos < data.size() && !closed;) {
    const auto line = LineAt(data, pos);
    const std::string_view text = LineText(line);
    if (text == delimiter || text == closing) {
      lines.emplace_back(pos, pos + line.size());
      closed = text.size() == closing.size();
    }
    pos += line.size();
  }
  // A message cut short ends its last part where the data ends.
  const bool cut = !closed && !lines.empty();
  if (cut) lines.emplace_back(data.size(), data.size());
  std::vector<PartPlace> parts;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    PartPlace part;
    const std::size_t start = lines[i].second;
    // The line end before the next boundary line belongs to that boundary.
    std::size_t end = lines[i + 1].first;
    const bool beforeBoundary = !cut || i + 2 < lines.size();
    if (beforeBoundary && end > start && data[end - 1] == '\n') --end;
    if (beforeBoundary && end > start && data[end - 1] == '\r') --end;
    part.bodyEnd = end;
    std::size_t pos = start;
    std::string header;
    while (pos < end) {
      const auto line = LineAt(data.substr(0, end), pos);
      if (line[0] == '\r' || line[0] == '\n') break;
      header.append(line);
      pos += line.size();
    }
    part.headerEnd = pos;
    part.bodyStart = pos < end ? pos + LineAt(data.substr(0, end), pos).size() : end;
    const auto unfolded = UnfoldedLines(header);
    part.type = FieldValue(unfolded, "Content-Type");
    part.attachment = StartsWithNoCase(FieldValue(unfolded, "Content-Disposition"), "attachment");
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace

std::string MultipartBoundary(std::string_view header) {
  const std::string type = FieldValue(UnfoldedLines(header), "Content-Type");
  if (!StartsWithNoCase(type, "multipart/")) return {};
  return ParameterOf(type, "boundary");
}

MimeParts SplitMime(std::string_view data) {
  MimeParts out;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const auto line = LineAt(data, pos);
    if (line[0] == '\r' || line[0] == '\n') break;  // the blank line that ends the headers
    out.header.append(line);
    pos += line.size();
  }
  if (pos < data.size()) pos += LineAt(data, pos).size();
  const std::string boundary = MultipartBoundary(out.header);
  const std::vector<PartPlace> parts = boundary.empty() ? std::vector<PartPlace>() : FindParts(data, pos, boundary);
  if (parts.empty()) {
    out.body = DecodedBody(out.header, data.substr(pos));
    return out;
  }
  auto chosen = std::find_if(parts.begin(), parts.end(), [](const PartPlace& p) { return IsEdiContentType(p.type); });
  if (chosen == parts.end())
    chosen = std::find_if(parts.begin(), parts.end(), [](const PartPlace& p) { return p.attachment; });
  if (chosen == parts.end()) chosen = parts.begin();
  out.header.assign(data.substr(0, chosen->headerEnd));
  out.body = DecodedBody(OwnHeader(out.header), data.substr(chosen->bodyStart, chosen->bodyEnd - chosen->bodyStart));
  out.trailer.assign(data.substr(chosen->bodyEnd));
  return out;
}

void UnwrapMime(std::string_view data, std::string& header, std::string& body) {
  MimeParts parts = SplitMime(data);
  header = std::move(parts.header);
  body = std::move(parts.body);
}

std::string EncodeBase64Text(std::string_view bytes, bool translateLineEnds) {
  std::istringstream in(translateLineEnds ? NormaliseLineEnds(bytes) : std::string(bytes));
  std::ostringstream out;
  EncodeBase64(in, out, false);
  return std::move(out).str();
}

std::string WrapMime(std::string_view header, std::string_view edi, std::string_view trailer) {
  // A message whose header lines end in CR LF (as mail does) gets its blank line and its base64
  // lines ended the same way, so a file saved unchanged keeps its bytes.
  const bool crlf = header.size() >= 2 && header.substr(header.size() - 2) == "\r\n";
  std::string out(header);
  out += crlf ? "\r\n" : "\n";
  if (!IsBase64Header(OwnHeader(header))) {
    out.append(edi);
  } else {
    std::string encoded = EncodeBase64Text(edi, true);
    // Before a boundary the last line end is the boundary's own.
    if (!trailer.empty() && !encoded.empty() && encoded.back() == '\n') encoded.pop_back();
    for (const char c : encoded) {
      if (c == '\n' && crlf) out += '\r';
      out += c;
    }
  }
  out.append(trailer);
  return out;
}

}  // namespace tarn
