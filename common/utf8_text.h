#pragma once
// Where UTF-8 characters begin and end in bytes that may hold them (EDI text, file paths).
#include <cstddef>
#include <string_view>

namespace tarn {

// The length of text up to its last whole character: a UTF-8 character its end cuts short (a
// lead byte followed by fewer continuation bytes than it needs) is left out. Text that ends on a
// whole character, or on a byte that leads no UTF-8 character, keeps its length.
inline std::size_t Utf8WholeLength(std::string_view text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto b = static_cast<unsigned char>(text[size - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: its lead lies further back
    const std::size_t needs = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    return needs > back ? size - back : size;
  }
  return size;
}

}  // namespace tarn
