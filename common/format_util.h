#pragma once
// Bounded text formatting into fixed-size character buffers: every copy is cut to the
// buffer and ends with a zero byte.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace tarn {

// A constant empty text for functions that have no buffer to return.
extern const char kEmptyText[];

// Copies src into dst (size bytes). Nothing happens when dst is null, dst == src or
// size is 0; a null or empty src clears dst. When src does not fit and a non-empty
// tailMarker shorter than size - 1 is given, dst ends with the whole marker.
char* CopyStringBounded(char* dst, const char* src, std::size_t size,
                        const char* tailMarker = nullptr);

// As CopyStringBounded, but does nothing for a null dst and ends dst at its last byte
// before copying.
char* CopyStringOrEmpty(char* dst, const char* src, std::size_t size);

// Copies fmt itself (no % processing); false when it did not fit. An empty or null fmt
// clears dst and answers true.
bool FormatBounded(char* dst, std::size_t size, const char* fmt);
// Formats at most size - 1 characters; false when the whole text did not fit.
bool FormatBoundedV(char* dst, std::size_t size, const char* fmt, va_list args);
bool FormatText(char* dst, std::size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Formats behind the text already in dst with the room that is left. Returns dst.
char* AppendFormat(char* dst, std::size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// A GUID in its usual field layout.
struct CGuid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
};

// A new random (version 4) GUID.
CGuid NewGuid();

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower case: 38 characters. Returns dst.
char* FormatGuid(const CGuid& guid, char* dst, std::size_t size);

// Raw bytes as readable text: printable bytes and tabs stay, CR is dropped, LF becomes
// CR LF, any other byte "[%02X]". srcLen < 0 means strlen(src). Returns dst, or
// kEmptyText when there is no room at all.
const char* MakePrintable(const char* src, char* dst, int size, int srcLen);

}  // namespace tarn
