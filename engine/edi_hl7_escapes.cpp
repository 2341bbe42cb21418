#include "engine/edi_hl7_escapes.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "engine/edi_delimiters.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of an "Xhhhh" body; false when it is not an even run of hexadecimal digits.
bool DecodeHex(std::string_view body, std::string& out) {
  if (body.size() < 3 || body.size() % 2 == 0) return false;
  std::string bytes;
  for (std::size_t i = 1; i + 1 < body.size(); i += 2) {
    const int high = HexDigit(body[i]), low = HexDigit(body[i + 1]);
    if (high < 0 || low < 0) return false;
    const char c = static_cast<char>(high * 16 + low);
    if (c != 0) bytes += c;  // a NUL byte cannot be held in a value
  }
  out += bytes;
  return true;
}

// The character a one-letter delimiter escape stands for; 0 for any other body.
char DelimiterOf(std::string_view body, const CEDIDelimiters& d) {
  if (body.size() != 1) return 0;
  switch (body[0]) {
    case 'F': return d.element;
    case 'S': return d.component;
    case 'T': return d.subComponent;
    case 'R': return d.repetition;
    case 'E': return d.release;
    default: return 0;
  }
}

}  // namespace

bool HasHL7Escapes(std::string_view value, const CEDIDelimiters& d) {
  return d.release && value.find(d.release) != std::string_view::npos;
}

namespace {
// Bytes outside an escape, each `stop` (a separator read where it stood) packed as the
// sub-component separator it is.
void AppendPlain(std::string_view bytes, char stop, std::string& out) {
  if (stop)
    for (std::size_t at; (at = bytes.find(stop)) != std::string_view::npos; bytes.remove_prefix(at + 1)) {
      out.append(bytes.substr(0, at));
      out += '\0';
      out += EDIPacked::kSubComponent;
    }
  out.append(bytes);
}
}  // namespace

void AppendHL7Decoded(std::string_view value, const CEDIDelimiters& d, std::string& out) {
  AppendHL7DecodedFrom(value, d, out, 0, value.size() + 1);  // decoding never lengthens a value
}

std::size_t AppendHL7DecodedFrom(std::string_view value, const CEDIDelimiters& d, std::string& out, std::size_t from,
                                 std::size_t most, char stop) {
  const char escape = d.release;
  const std::size_t enough = out.size() + most;
  std::size_t i = from;
  while (i < value.size() && out.size() < enough) {
    std::size_t open = escape ? value.find(escape, i) : std::string_view::npos;
    if (open == std::string_view::npos) open = value.size();
    // The bytes before the escape, as many as are still wanted (a separator's NUL with its marker).
    std::size_t plain = std::min(open - i, enough - out.size());
    if (plain && i + plain < open && value[i + plain - 1] == 0) ++plain;
    AppendPlain(value.substr(i, plain), stop, out);
    i += plain;
    if (i < open || open == value.size()) continue;
    // The body runs to the next escape character, within this value piece (a packed separator
    // marker ends it).
    std::size_t close = open + 1;
    while (close < value.size() && value[close] != escape && value[close] != 0 && (!stop || value[close] != stop))
      ++close;
    if (close >= value.size() || value[close] != escape) {
      out.append(value.substr(open, close - open));
      i = close;
      continue;
    }
    const std::string_view body = value.substr(open + 1, close - open - 1);
    if (const char c = DelimiterOf(body, d)) {
      out += c;
    } else if (body.empty() || body[0] != 'X' || !DecodeHex(body, out)) {
      out.append(value.substr(open, close + 1 - open));
    }
    i = close + 1;
  }
  return i;
}

std::string DecodeHL7Value(std::string_view value, const CEDIDelimiters& d) {
  std::string out;
  out.reserve(value.size());
  AppendHL7Decoded(value, d, out);
  return out;
}

std::string EncodeHL7Value(std::string_view text, const CEDIDelimiters& d) {
  std::string out;
  out.reserve(text.size());
  const char escape = d.release ? d.release : '\\';
  auto sequence = [&](std::string_view body) {
    out += escape;
    out.append(body);
    out += escape;
  };
  for (char c : text) {
    if (c == escape) sequence("E");
    else if (c == d.element) sequence("F");
    else if (c == d.component) sequence("S");
    else if (d.subComponent && c == d.subComponent) sequence("T");
    else if (d.repetition && c == d.repetition) sequence("R");
    else if (c == d.terminator || c == '\r' || c == '\n') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "X%02X", static_cast<unsigned char>(c));
      sequence(hex);
    } else {
      out += c;
    }
  }
  return out;
}

const CEDIDelimiters* HL7DelimitersOf(const CEDISeg& segment) {
  const CEDIParseObject* parent = segment.GetParent();
  const CEDIDelimiters* d = parent ? parent->GetDelimiters() : nullptr;
  return d && d->standard == EDIStandard::HL7 ? d : nullptr;
}

std::string DisplayValueOf(const CEDISeg& segment, std::string_view value) {
  const CEDIDelimiters* d = HL7DelimitersOf(segment);
  return d && HasHL7Escapes(value, *d) ? DecodeHL7Value(value, *d) : std::string(value);
}
