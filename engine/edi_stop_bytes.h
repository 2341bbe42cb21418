#pragma once
// EDIStopBytes: how the segment reader looks at the bytes of a segment. Each
// byte is ordinary (stored as it is), the terminator, a separator that becomes
// its level byte in the values packed one byte a separator (element, component,
// repeat), or a byte that needs the reader's decision (NUL, CR, LF and the other
// control bytes up to CR, the release and sub-component characters). Pack copies
// ordinary bytes and writes separators until the terminator or a byte that
// needs a decision. On x86-64 it looks at sixteen bytes at a time (SSE2, always
// there); elsewhere, or when asked to (tests), byte by byte through a table.
// Both ways write the same bytes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define EDI_STOP_BYTES_SSE2 1
#endif

class EDIStopBytes {
 public:
  // Kinds of bytes; the separators are their levels in the packed values.
  enum Kind : unsigned char { kOrdinary = 0, kElement = 1, kComponent = 2, kRepeat = 4, kEnd = 8, kDecide = 9 };
  // Control bytes up to this one always need a decision (NUL, LF, CR and those between).
  static constexpr unsigned char kControlsUpTo = 0x0D;
  // Pack stops when fewer input bytes than this are left, or less room than kPackRoom.
  static constexpr std::size_t kPackInput = 32;
  static constexpr std::size_t kPackRoom = 64;

  struct Packed {
    std::size_t in = 0;          // input bytes taken (the terminator included when `ended`)
    std::size_t out = 0;         // bytes written
    std::size_t separators = 0;  // separators written (one byte each)
    int elements = 0;            // element separators written
    bool ended = false;          // the terminator was met
    // The bytes the same values take with two bytes a separator, which the room is counted in.
    std::size_t WideOut() const { return out + separators; }
  };

  // Delimiters as bytes 0-255; a negative one is none. Where two are the same byte the one
  // named first wins (terminator, element, component, repeat); `decide` bytes (sub-component,
  // release) always need a decision.
  void Set(int terminator, int element, int component, int repeat, int decide1, int decide2) {
    std::memset(m_kind, kOrdinary, sizeof m_kind);
    const int delimiters[6] = {terminator, element, component, repeat, decide1, decide2};
    const Kind kinds[6] = {kEnd, kElement, kComponent, kRepeat, kDecide, kDecide};
    bool named[256] = {};
    int first = 0;  // fills the compares of delimiters not there
    for (int i = 5; i >= 0; --i)
      if (delimiters[i] >= 0 && delimiters[i] <= 255) first = delimiters[i];
    for (int i = 0; i < 6; ++i) {
      const int c = delimiters[i];
      m_stops[i] = static_cast<unsigned char>(c >= 0 && c <= 255 ? c : first);
      if (c < 0 || c > 255 || named[c]) continue;  // the first named wins
      named[c] = true;
      m_kind[c] = kinds[i];
    }
    // Control bytes need a decision unless they are delimiters; NUL, CR and LF unless they end
    // the segment.
    for (int c = 0; c <= kControlsUpTo; ++c) {
      const bool lineOrNul = c == 0 || c == '\r' || c == '\n';
      if (!named[c] || (lineOrNul && m_kind[c] != kEnd)) m_kind[c] = kDecide;
    }
#ifdef EDI_STOP_BYTES_SSE2
    for (int i = 0; i < 6; ++i) m_vectors[i] = _mm_set1_epi8(static_cast<char>(m_stops[i]));
#endif
  }

  Kind KindOf(unsigned char b) const { return static_cast<Kind>(m_kind[b]); }

  // Packs src[0, avail) into dst (room bytes): ordinary bytes as they are, each separator as its
  // level byte, until the terminator, a byte that needs a decision (not taken), fewer than
  // kPackInput bytes left or less room than kPackRoom, the room counted as the two-byte form
  // would take it (WideOut). dst[0, room) may be written beyond `out`.
  Packed Pack(char* dst, std::size_t room, const unsigned char* src, std::size_t avail) const {
#ifdef EDI_STOP_BYTES_SSE2
    if (!s_portable.load(std::memory_order_relaxed)) return PackSse2(dst, room, src, avail);
#endif
    return PackPortable(dst, room, src, avail);
  }

  // Byte by byte through the table.
  Packed PackPortable(char* dst, std::size_t room, const unsigned char* src, std::size_t avail) const {
    Packed r;
    while (avail - r.in >= kPackInput && room - r.WideOut() >= kPackRoom) {
      const unsigned char b = src[r.in];
      const unsigned char kind = m_kind[b];
      if (kind == kOrdinary) {
        dst[r.out++] = static_cast<char>(b);
        ++r.in;
        continue;
      }
      if (kind == kEnd) {
        ++r.in;
        r.ended = true;
        return r;
      }
      if (kind == kDecide) return r;
      dst[r.out++] = static_cast<char>(kind);
      ++r.separators;
      ++r.in;
      r.elements += kind == kElement;
    }
    return r;
  }

#ifdef EDI_STOP_BYTES_SSE2
  // Sixteen bytes at a time: each block is stored whole, then each stop in it is handled in turn;
  // a separator takes its byte's place, so the bytes around it stand where the block put them.
  Packed PackSse2(char* dst, std::size_t room, const unsigned char* src, std::size_t avail) const {
    const __m128i controls = _mm_set1_epi8(static_cast<char>(kControlsUpTo));
    Packed r;
    while (avail - r.in >= kPackInput && room - r.WideOut() >= kPackRoom) {
      const unsigned char* block = src + r.in;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r.out), v);
      __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(v, controls), v);  // v <= kControlsUpTo
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, m_vectors[0]));
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, m_vectors[1]));
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, m_vectors[2]));
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, m_vectors[3]));
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, m_vectors[4]));
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, m_vectors[5]));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      while (mask) {
        const auto k = static_cast<std::size_t>(__builtin_ctz(mask));
        const unsigned char kind = m_kind[block[k]];
        if (kind == kEnd) {
          r.out += k;
          r.in += k + 1;
          r.ended = true;
          return r;
        }
        if (kind == kDecide) {
          r.out += k;
          r.in += k;
          return r;
        }
        dst[r.out + k] = static_cast<char>(kind);
        ++r.separators;
        r.elements += kind == kElement;
        mask &= mask - 1;
      }
      r.out += 16;
      r.in += 16;
    }
    return r;
  }
#endif

  // Tests: Pack byte by byte even where sixteen at a time is there.
  static void UsePortable(bool portable) { s_portable.store(portable, std::memory_order_relaxed); }
  static bool Portable() { return s_portable.load(std::memory_order_relaxed); }

 private:
  static inline std::atomic<bool> s_portable{false};
  unsigned char m_kind[256];
  unsigned char m_stops[6];
#ifdef EDI_STOP_BYTES_SSE2
  __m128i m_vectors[6];
#endif
};
