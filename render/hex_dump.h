#pragma once
// The hex view's texts, without a window: the hex-code pane (byte count, rule, then per line
// the offset and the bytes in hex), the character pane beside it, the printed dump of 20
// bytes a line, and the mapping between places in the two panes and byte offsets.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr int kHexMinBytesPerLine = 8;
inline constexpr int kHexPrintBytesPerLine = 20;
inline constexpr int kHexOffsetWidth = 8;        // characters before a line's first byte
inline constexpr char kHexUnprintable = '\x81';  // stands for a byte the character pane cannot show

// Bytes per line for a pane `chars` characters wide: (chars - 8) / 3, at least 8.
int HexBytesPerLine(int chars);

// The hex-code pane: "N bytes", a rule of (3 x perLine + 7) '_', then one line per perLine
// bytes ("%6d: " cut to 8 characters, then "xx " per byte). Empty bytes give an empty text.
std::string MakeHexCodeText(std::string_view bytes, int perLine);
// A byte as the character pane shows it: itself when it is a blank or printable, else
// kHexUnprintable.
char HexShownChar(unsigned char b);
// The character pane: two empty lines, then per dump line a blank and each byte as itself when
// it is a blank or printable, else kHexUnprintable.
std::string MakeHexCharText(std::string_view bytes, int perLine);
// The printed dump: the path and the byte count, a rule, then 20 bytes a line with an extra
// blank after the eleventh column and the bytes as characters ('.' for what cannot print).
std::string MakeHexPrintText(std::string_view path, std::string_view bytes);

// Where the bytes of a dump stand in the two pane texts (positions are byte offsets into the
// texts above). A position outside the dump maps to the nearest byte.
class CHexPaneMap {
 public:
  CHexPaneMap(std::size_t byteCount, int perLine);
  std::size_t ByteOfCodePos(std::size_t pos) const;
  std::size_t ByteOfCharPos(std::size_t pos) const;
  // The first character of a byte in each pane.
  std::size_t CodePosOfByte(std::size_t byte) const;
  std::size_t CharPosOfByte(std::size_t byte) const;
  std::size_t ByteCount() const { return m_count; }

 private:
  std::size_t Clamp(std::size_t byte) const;
  std::size_t m_count;
  std::size_t m_perLine;
  std::size_t m_header;  // characters before the first dump line of the hex-code pane
};

}  // namespace tarn
