/*
 * Lays bytes out as text for a hex pane and a character pane, builds a combined layout for print,
 * and converts between byte indexes and text positions in the two panes. CHexPaneMap never looks
 * at the text: it calculates from the header and row lengths that MakeHexCodeText and
 * MakeHexCharText produce, so a change to their layout needs the same change in the map. The map
 * must also get the byte count and bytes per line that the texts were made with.
 */
#include "render/hex_dump.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "render/render_texts.h"

namespace tarn {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// The offset column: "%6d: ", always 8 characters (a longer number pushes out colon and blank).
void AppendOffset(std::string& out, std::size_t offset) {
  char buf[32];
  std::snprintf(buf, sizeof buf, render_text::kHexOffset, static_cast<int>(offset));
  // The cut keeps hex rows equally long, which the pane map's division relies on: offset 1234567
  // gives "1234567:" without the blank.
  out.append(std::string_view(buf).substr(0, kHexOffsetWidth));
}

void AppendHex(std::string& out, unsigned char b) {
  out.push_back(kDigits[b >> 4]);
  out.push_back(kDigits[b & 15]);
  out.push_back(' ');
}

// The test for b < 128 comes first so that the locale cannot make high bytes printable.
bool Printable(unsigned char b) { return b == ' ' || (b < 128 && std::isgraph(b)); }

std::string ByteCountLine(std::size_t count) {
  char buf[48];
  std::snprintf(buf, sizeof buf, render_text::kHexByteCount, static_cast<long>(count));
  return buf;
}

}  // namespace

// A byte takes three characters, two digits and a blank: 80 characters leave 72 after the offset
// column, so 24 bytes.
int HexBytesPerLine(int chars) { return std::max(kHexMinBytesPerLine, (chars - kHexOffsetWidth) / 3); }

std::string MakeHexCodeText(std::string_view bytes, int perLine) {
  std::string out;
  if (bytes.empty()) return out;
  // At least 1, since n is a divisor below and the loop's step; CHexPaneMap applies the same
  // minimum.
  const std::size_t n = static_cast<std::size_t>(std::max(1, perLine));
  out.reserve(64 + (bytes.size() / n + 1) * (3 * n + 9));
  out += ByteCountLine(bytes.size());
  out.append(3 * n + 7, '_');
  out.push_back('\n');
  for (std::size_t start = 0; start < bytes.size(); start += n) {
    AppendOffset(out, start);
    const std::size_t end = std::min(bytes.size(), start + n);
    for (std::size_t i = start; i < end; ++i) AppendHex(out, static_cast<unsigned char>(bytes[i]));
    out.push_back('\n');
  }
  return out;
}

char HexShownChar(unsigned char b) { return Printable(b) ? static_cast<char>(b) : kHexUnprintable; }

std::string MakeHexCharText(std::string_view bytes, int perLine) {
  const std::size_t n = static_cast<std::size_t>(std::max(1, perLine));
  // These two line breaks are written even for empty input, and the character pane's mapping
  // counts them as its header.
  std::string out = "\n\n";
  out.reserve(2 + bytes.size() + (bytes.size() / n + 1) * 2);
  for (std::size_t start = 0; start < bytes.size(); start += n) {
    out.push_back(' ');
    const std::size_t end = std::min(bytes.size(), start + n);
    for (std::size_t i = start; i < end; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      out.push_back(HexShownChar(b));
    }
    out.push_back('\n');
  }
  return out;
}

std::string MakeHexPrintText(std::string_view path, std::string_view bytes) {
  std::string out;
  if (bytes.empty()) return out;
  constexpr std::size_t n = kHexPrintBytesPerLine;
  out.reserve(path.size() + 128 + (bytes.size() / n + 1) * (kHexOffsetWidth + 3 * n + 2 + n + 1));
  out.append(path);
  out.push_back('\n');
  out += ByteCountLine(bytes.size());
  out.append(8, ' ');
  out.append(60, '_');
  out.append(2, ' ');
  out.append(20, '_');
  out.push_back('\n');
  for (std::size_t start = 0; start < bytes.size(); start += n) {
    AppendOffset(out, start);
    const std::size_t end = std::min(bytes.size(), start + n);
    for (std::size_t col = 0; col < n; ++col) {
      if (start + col < end)
        AppendHex(out, static_cast<unsigned char>(bytes[start + col]));
      else
        out.append(2, ' ');
      // Sets a gap after the eleventh byte, as col counts from 0; a short last row gets it too.
      if (col == 10) out.push_back(' ');
    }
    out.push_back(' ');
    for (std::size_t i = start; i < end; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      // A dot here may also be a real 0x2e byte; the hex column tells them apart.
      out.push_back(Printable(b) ? static_cast<char>(b) : '.');
    }
    out.push_back('\n');
  }
  return out;
}

// ---- pane mapping ---------------------------------------------------------------------------

CHexPaneMap::CHexPaneMap(std::size_t byteCount, int perLine)
    : m_count(byteCount),
      m_perLine(static_cast<std::size_t>(std::max(1, perLine))),
      m_header(byteCount ? ByteCountLine(byteCount).size() + 3 * m_perLine + 8 : 0) {}

// The zero case keeps m_count - 1 from wrapping around when there are no bytes.
std::size_t CHexPaneMap::Clamp(std::size_t byte) const { return m_count ? std::min(byte, m_count - 1) : 0; }

std::size_t CHexPaneMap::ByteOfCodePos(std::size_t pos) const {
  if (pos < m_header) return 0;
  const std::size_t line = 3 * m_perLine + kHexOffsetWidth + 1;
  const std::size_t row = (pos - m_header) / line, col = (pos - m_header) % line;
  // The offset column counts as the row's first byte, which also avoids an unsigned underflow; the
  // line break counts as its last.
  const std::size_t inLine = col < kHexOffsetWidth ? 0 : std::min(m_perLine - 1, (col - kHexOffsetWidth) / 3);
  return Clamp(row * m_perLine + inLine);
}

std::size_t CHexPaneMap::ByteOfCharPos(std::size_t pos) const {
  if (pos < 2) return 0;
  const std::size_t line = m_perLine + 2;
  const std::size_t row = (pos - 2) / line, col = (pos - 2) % line;
  const std::size_t inLine = col == 0 ? 0 : std::min(m_perLine - 1, col - 1);
  return Clamp(row * m_perLine + inLine);
}

// Inverse of ByteOfCodePos, giving the byte's first digit. With 16 per line a row is 57
// characters, so byte 20 is at m_header + 57 + 8 + 12.
std::size_t CHexPaneMap::CodePosOfByte(std::size_t byte) const {
  byte = Clamp(byte);
  return m_header + (byte / m_perLine) * (3 * m_perLine + kHexOffsetWidth + 1) + kHexOffsetWidth +
         3 * (byte % m_perLine);
}

// Skips the two line breaks, the full rows and the row's leading blank: with 16 per line, byte 20
// is at 2 + 18 + 1 + 4 = 25.
std::size_t CHexPaneMap::CharPosOfByte(std::size_t byte) const {
  byte = Clamp(byte);
  return 2 + (byte / m_perLine) * (m_perLine + 2) + 1 + byte % m_perLine;
}

}  // namespace tarn
