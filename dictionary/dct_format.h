#pragma once
// Byte layout of ".dct" files, shared by the reader and by the compiler that writes them.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/edi_dictionary.h"

namespace dct {

inline constexpr std::uint32_t kMagic = 0x32FA;
inline constexpr std::uint32_t kVersionMarker = 0xAB34;
inline constexpr std::int16_t kOldFileFormat = 0x6369;
inline constexpr std::int16_t kRepeatCountsFormat = 0x500;
inline constexpr std::int16_t kExtendedFormat = 0x502;
// The extended tables plus a title per row (the segment's name at that place of the transaction).
inline constexpr std::int16_t kRowTitlesFormat = 0x504;
inline bool IsExtendedFormat(int format) { return format == kExtendedFormat || format == kRowTitlesFormat; }
inline bool HasRowTitles(int format) { return format == kRowTitlesFormat; }
inline constexpr std::size_t kHeaderSize = 170;
inline constexpr std::size_t kDescriptionSize = 96;

// Header field offsets.
inline constexpr std::size_t kHdrOffsets = 4, kHdrCounts = 68, kHdrSizes = 100, kHdrMarker = 132,
                             kHdrFormat = 136, kHdrSpare = 138, kHdrCode = 142, kHdrVersion = 146;

// Transaction record (table 0).
inline constexpr std::size_t kTxnSize = 24, kTxnId = 0, kTxnIdLen = 8, kTxnTitle = 8,
                             kTxnGroup = 12, kTxnGroupLen = 8, kTxnFirstRow = 20, kTxnRowField = 22;
// Row record (table 1): X12 layout and HL7 layout.
struct RowLayout {
  std::size_t size, tag, link, maxUse, loopRepeat, loopId, loopIdLen, level, area, requirement;
};
inline constexpr RowLayout kRow{28, 0, 4, 8, 12, 16, 6, 22, 26, 27};
inline constexpr RowLayout kHL7Row{86, 0, 4, 8, 12, 16, 64, 80, 84, 85};
// Rows of a file with row titles carry the offset of their title after the X12 layout.
inline constexpr std::size_t kRowTitle = 28, kTitledRowSize = 32;
inline constexpr std::size_t kTagLen = 4;
// Segment record (table 2).
struct SegLayout {
  std::size_t size, title, elems, reqs, count, notes, repeats;
  int positions;
};
inline constexpr SegLayout kSeg{296, 4, 8, 88, 128, 130, 136, 40};
inline constexpr SegLayout kHL7Seg{230, 4, 8, 152, 224, 226, 0, 72};
// Element record (table 4).
inline constexpr std::size_t kElemSize = 28, kElemId = 0, kElemIdLen = 6, kElemType = 6,
                             kElemSuffix = 7, kElemTitle = 8, kElemMin = 12, kElemMax = 16,
                             kElemCodes = 20, kElemCodeLines = 24;
// Composite record (table 5).
inline constexpr std::size_t kCompSize = 108, kCompId = 0, kCompIdLen = 10, kCompCount = 10,
                             kCompElems = 12, kCompReqs = 76;
inline constexpr int kCompMax = 32;
// Segment context record (table 6).
inline constexpr std::size_t kSegCtxSize = 22;
struct Field {
  std::size_t at, len;
};
inline constexpr Field kSegCtxTag{0, 4}, kSegCtxFirst{4, 5}, kSegCtxTxn{9, 4}, kSegCtxGroup{13, 2},
    kSegCtxOther{15, 2}, kSegCtxGroup2{17, 5};
// Element context record (table 7).
inline constexpr std::size_t kElemCtxSize = 24, kElemCtxPos = 11;
inline constexpr Field kElemCtxId{0, 6}, kElemCtxFirst{6, 5}, kElemCtxTxn{13, 4},
    kElemCtxOther{17, 7};
// Composite context record (table 8).
inline constexpr std::size_t kCompCtxSize = 18, kCompCtxPos = 10;
inline constexpr Field kCompCtxId{0, 5}, kCompCtxFirst{5, 5}, kCompCtxTxn{12, 4},
    kCompCtxOther{16, 2};

inline constexpr int kMaxRowLevel = 11;  // levels 0..11

inline const RowLayout& RowFor(std::uint32_t code) { return code == kDctCodeHL7 ? kHL7Row : kRow; }
inline const SegLayout& SegFor(std::uint32_t code) { return code == kDctCodeHL7 ? kHL7Seg : kSeg; }

// Little-endian access; callers guarantee the bytes exist.
inline std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline std::int32_t I32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }
inline std::int16_t I16(const unsigned char* p) {
  return static_cast<std::int16_t>(std::uint16_t(p[0] | p[1] << 8));
}
inline void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutI16(unsigned char* p, int v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(static_cast<unsigned>(v) >> 8);
}

// A text field of a record: up to its first zero byte, at most its width.
inline std::string_view Text(const unsigned char* p, std::size_t width) {
  const void* z = std::memchr(p, 0, width);
  std::size_t n = z ? static_cast<std::size_t>(static_cast<const unsigned char*>(z) - p) : width;
  return {reinterpret_cast<const char*>(p), n};
}
inline std::string_view Text(const unsigned char* rec, Field f) { return Text(rec + f.at, f.len); }
// Writes a text into a zero-filled field; the caller has checked that it fits.
inline void PutText(unsigned char* p, std::string_view s, std::size_t width) {
  std::memcpy(p, s.data(), s.size() < width ? s.size() : width);
}

CEDIDictHeader DecodeHeader(const unsigned char* p);
void EncodeHeader(const CEDIDictHeader& h, unsigned char* p);

// The standard id (1 X12, 2 EDIFACT, 3 HL7, 5 TRADACOMS) the compiler records in the header's
// spare bytes, and the names the source uses for it.
const char* StandardName(int id);
int StandardIdFromName(std::string_view name);
std::uint32_t CodeForStandard(int id);

}  // namespace dct
