/*
 * Bounded copying and printf-style formatting into buffers the caller owns, together with random
 * GUIDs and a readable form of raw bytes. The functions with variable arguments all go through
 * FormatBoundedV, which ends the text and reports whether it fitted; FormatGuid reaches it through
 * FormatText. The plain copies meet in CopyStringBounded. The results are written to the caller's
 * buffer, so they live as long as it does.
 */
#include "common/format_util.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace tarn {

const char kEmptyText[] = "";

char* CopyStringBounded(char* dst, const char* src, std::size_t size, const char* tailMarker) {
  if (!dst || dst == src || size == 0) return dst;
  if (!src || !*src) {
    std::memset(dst, 0, size);
    return dst;
  }
  dst[size - 1] = '\0';
  std::size_t len = std::strlen(src);
  std::size_t markLen = tailMarker ? std::strlen(tailMarker) : 0;
  // The marker is used only when the text must be cut and at least one character of it can stay in
  // front. With size 8 and the marker "...", keep is 4 and "abcdefghij" becomes "abcd...".
  if (markLen > 0 && len >= size && markLen < size - 1) {
    std::size_t keep = size - 1 - markLen;
    std::memcpy(dst, src, keep);
    std::memcpy(dst + keep, tailMarker, markLen);
    return dst;
  }
  std::size_t n = len < size - 1 ? len : size - 1;
  std::memcpy(dst, src, n);
  // The rest of the buffer is zeroed as well, so no earlier content stays behind a shorter text.
  std::memset(dst + n, 0, size - 1 - n);
  return dst;
}

char* CopyStringOrEmpty(char* dst, const char* src, std::size_t size) {
  if (!dst || dst == src || size == 0) return dst;
  dst[size - 1] = '\0';
  return CopyStringBounded(dst, src, size);
}

bool FormatBounded(char* dst, std::size_t size, const char* fmt) {
  if (!dst || size == 0) return false;
  if (!fmt || !*fmt) {
    std::memset(dst, 0, size);
    return true;
  }
  CopyStringBounded(dst, fmt, size);
  return std::strlen(fmt) < size;
}

bool FormatBoundedV(char* dst, std::size_t size, const char* fmt, va_list args) {
  if (!dst || size == 0) return false;
  if (!fmt || !*fmt) {
    std::memset(dst, 0, size);
    return true;
  }
  // vsnprintf returns the length the whole text would have had: 12 for a buffer of 8 means it was
  // cut, and a negative value means a formatting error. Both answer false.
  int n = std::vsnprintf(dst, size, fmt, args);
  dst[size - 1] = '\0';
  return n >= 0 && static_cast<std::size_t>(n) < size;
}

bool FormatText(char* dst, std::size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  bool ok = FormatBoundedV(dst, size, fmt, args);
  va_end(args);
  return ok;
}

char* AppendFormat(char* dst, std::size_t size, const char* fmt, ...) {
  if (!dst || !fmt || !*fmt || size == 0) return dst;
  std::size_t used = strnlen(dst, size);
  // Without a zero byte within size there is no end to append at, so the buffer stays as it is.
  if (used >= size) return dst;
  va_list args;
  va_start(args, fmt);
  FormatBoundedV(dst + used, size - used, fmt, args);
  va_end(args);
  return dst;
}

CGuid NewGuid() {
  std::uint8_t b[16];
  std::size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    // An error or an interrupted call ends the loop; the fallback then fills all 16 bytes anew,
    // including those already received.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof b) {  // no kernel randomness: fall back to the library's device
    std::random_device rd;
    for (auto& x : b) x = static_cast<std::uint8_t>(rd());
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  CGuid g;
  // The fields are put together highest byte first, so the digits FormatGuid prints follow b[0] to
  // b[15] in order on any machine, and the version digit leads the third group.
  g.data1 = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  g.data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  g.data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
  std::memcpy(g.data4, b + 8, 8);
  return g;
}

char* FormatGuid(const CGuid& g, char* dst, std::size_t size) {
  FormatText(dst, size, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.data1, g.data2,
             g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
             g.data4[6], g.data4[7]);
  return dst;
}

const char* MakePrintable(const char* src, char* dst, int size, int srcLen) {
  if (!dst || size <= 0) return kEmptyText;
  std::memset(dst, 0, static_cast<std::size_t>(size));
  if (!src || srcLen == 0) return dst;
  std::size_t len = srcLen < 0 ? std::strlen(src) : static_cast<std::size_t>(srcLen);
  int w = 0;
  for (std::size_t i = 0; i < len; ++i) {
    auto c = static_cast<unsigned char>(src[i]);
    if ((c >= 0x20 && c <= 0x7E) || c == '\t') {
      if (w >= size - 2) break;
      dst[w++] = static_cast<char>(c);
      continue;
    }
    // Room for the longest replacement is required before the kind of byte is looked at, so a
    // replacement is never split. With size 10 one starts at index 4 at the latest, and the
    // closing zero lands at index 8.
    if (w >= size - 5) break;
    if (c == '\r') continue;
    if (c == '\n') {
      dst[w++] = '\r';
      dst[w++] = '\n';
    } else {
      std::snprintf(dst + w, 5, "[%02X]", c);
      w += 4;
    }
  }
  dst[w] = '\0';
  return dst;
}

}  // namespace tarn
