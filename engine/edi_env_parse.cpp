// The parse driver of an interchange and its body parser: header by start tag,
// then segment after segment up to the interchange trailer, building groups and
// transactions, keeping TA1 records, checking group, transaction and
// interchange trailers. Bad data becomes coded messages; parsing goes on where
// it can.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/edi_datatypes.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stop_bytes.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "engine/edi_txn_util.h"

using namespace EDIText;

namespace {

constexpr int kTagMax = 5;
constexpr std::size_t kDamagedMax = 270;
constexpr std::size_t kNameMax = 127;
constexpr char kMissing[] = "<missing>";

// A trailer's count and control number, as an interchange's and a group's map store them at once.
const EDISortedKeys<2>& TrailerKeys() {
  static const EDISortedKeys<2> keys([](std::size_t i) { return i == 0 ? EDIKey::kTrailerCount : EDIKey::kTrailerControl; });
  return keys;
}

// What a segment means to the body parser.
enum class Role { Ordinary, GroupStart, GroupEnd, TxnStart, TxnEnd, MessageHeader };

bool Is(const char* tag, const char (&name)[3]) { return tag[0] == name[0] && tag[1] == name[1] && tag[2] == 0; }
bool Is(const char* tag, const char (&name)[4]) {
  return tag[0] == name[0] && tag[1] == name[1] && tag[2] == name[2] && tag[3] == 0;
}

Role Classify(int standard, const char* tag) {
  switch (standard) {
    case EDIStandard::X12:
      if (tag[0] == 'G') return Is(tag, "GS") ? Role::GroupStart : Is(tag, "GE") ? Role::GroupEnd : Role::Ordinary;
      if (tag[0] == 'S') return Is(tag, "ST") ? Role::TxnStart : Is(tag, "SE") ? Role::TxnEnd : Role::Ordinary;
      return Role::Ordinary;
    case EDIStandard::EDIFACT:
      if (tag[0] != 'U' || tag[1] != 'N') return Role::Ordinary;
      if (Is(tag, "UNG")) return Role::GroupStart;
      if (Is(tag, "UNE")) return Role::GroupEnd;
      if (Is(tag, "UNH")) return Role::TxnStart;
      if (Is(tag, "UNT")) return Role::TxnEnd;
      return Role::Ordinary;
    case EDIStandard::HL7:
      if (Is(tag, "BHS")) return Role::GroupStart;
      if (Is(tag, "BTS")) return Role::GroupEnd;
      if (Is(tag, "MSH")) return Role::TxnStart;
      return Role::Ordinary;
    case EDIStandard::TRADACOMS:
      if (Is(tag, "BAT")) return Role::GroupStart;
      if (Is(tag, "EOB")) return Role::GroupEnd;
      if (Is(tag, "MHD")) return Role::MessageHeader;
      return Role::Ordinary;
    default: return Role::Ordinary;
  }
}

// Trailers of the interchange in every standard: the body parser reads each its own way.
bool EndsInterchange(const char* tag) {
  return Is(tag, "IEA") || Is(tag, "EG") || Is(tag, "UNZ") || Is(tag, "END") || Is(tag, "FTS");
}

// What the body parser knows of a tag by its bytes: its number and under which standards it is a
// usual segment (an ordinary one read the parse's usual way: numbered, not a trailer of the
// interchange, not counted, not UNB, not HL7). A tag's number never changes, so each thread keeps
// what it worked out for the tags it met last.
struct TagLane {
  std::uint64_t key = 0;      // the tag's bytes, the first lowest; 0: no tag here yet
  std::uint8_t id = 0;        // its number (0: none)
  std::uint8_t usual = 0;     // bit s: usual under standard s
};

// The tag's bytes up to its NUL as one number, from the eight bytes of the tag buffer (which
// holds a NUL within them; bytes after it are left over from a tag given up).
std::uint64_t TagBytesKey(const char (&tag)[8]) {
  std::uint64_t word;
  std::memcpy(&word, tag, sizeof word);
  if constexpr (std::endian::native != std::endian::little) return EDITagKey(tag);
  const std::uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
  return word & ((zeros & (0 - zeros)) - 1);  // the bytes below the first NUL
}

TagLane MakeLane(const char* tag, std::uint64_t key) {
  TagLane lane;
  lane.key = key;
  const std::size_t length = std::strlen(tag);
  lane.id = static_cast<std::uint8_t>(CEDISegPool::TagNumberOf(std::string_view(tag, length)));
  if (!lane.id || EndsInterchange(tag) || Is(tag, "UNB")) return lane;
  for (const int standard : {EDIStandard::X12, EDIStandard::EDIFACT, EDIStandard::TRADACOMS, EDIStandard::GEIS,
                             EDIStandard::PrivateFile}) {
    if (Classify(standard, tag) != Role::Ordinary) continue;
    if (standard == EDIStandard::TRADACOMS && Is(tag, "MTR")) continue;
    lane.usual = static_cast<std::uint8_t>(lane.usual | 1u << standard);
  }
  return lane;
}

// `key`: TagBytesKey(tag), which the tag reader may know already.
const TagLane& LaneOf(const char (&tag)[8], std::uint64_t key) {
  constexpr int kLaneBits = 6;
  thread_local TagLane lanes[1 << kLaneBits];
  TagLane& lane = lanes[(key * 0x9E3779B97F4A7C15ull) >> (64 - kLaneBits)];
  if (lane.key != key || !key) [[unlikely]]
    lane = MakeLane(tag, key);
  return lane;
}

// The usual tag read sixteen bytes at a time: one to four bytes, none of them a blank, tab, NUL,
// line end or separator, then the element, terminator or tag separator, all in the stream's
// buffer, nothing read ahead. What CEDIEnv::ReadSegmentTag reads straight from the buffer;
// anything else (a tag of five bytes, a control byte in it) is left to it.
class TagBlocks {
 public:
  explicit TagBlocks(const CEDIDelimiters& d) : m_key(KeyOf(d)) {
#ifdef EDI_STOP_BYTES_SSE2
    // A separator that is a byte the tag reader decides on, or none, is not told apart here; the
    // portable reading (EDIStopBytes::UsePortable) reads every tag byte by byte.
    m_on = d.element && d.terminator && !EDIStopBytes::Portable();
    for (const char c : {d.element, d.terminator, d.tagSeparator})
      if (c == '\r' || c == '\n' || c == ' ' || c == '\t') m_on = false;
    m_element = _mm_set1_epi8(d.element);
    m_terminator = _mm_set1_epi8(d.terminator);
    // No tag separator: the terminator again.
    m_tagSeparator = _mm_set1_epi8(d.tagSeparator ? d.tagSeparator : d.terminator);
#endif
  }
  // The tag's length (its bytes and NUL in `tag`, which holds at least eight bytes; the separator
  // taken and noted; its TagBytesKey in `key`); 0 (nothing read) when the tag is not of that kind.
  int Read(CFileStream& stream, CEDIDelimiters& d, char* tag, char& separator, std::uint64_t& key) const {
#ifdef EDI_STOP_BYTES_SSE2
    if (!m_on || d.readAhead || KeyOf(d) != m_key) return 0;
    const std::string_view window = stream.Window();
    if (window.size() < 16) return 0;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window.data()));
    const __m128i separators = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, m_element), _mm_cmpeq_epi8(v, m_terminator)),
                                            _mm_cmpeq_epi8(v, m_tagSeparator));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v);  // up to the blank
    const unsigned separatorBits = static_cast<unsigned>(_mm_movemask_epi8(separators));
    const unsigned stops = separatorBits | static_cast<unsigned>(_mm_movemask_epi8(low));
    const int at = std::countr_zero(stops | 0x10000u);
    if (at == 0 || at >= kTagMax || !((separatorBits >> at) & 1)) return 0;
    std::memcpy(tag, window.data(), 8);  // the tag's bytes and what follows them
    tag[at] = 0;
    std::uint64_t word;
    std::memcpy(&word, tag, sizeof word);
    key = std::endian::native == std::endian::little ? word & ((std::uint64_t{1} << (8 * at)) - 1)
                                                     : EDITagKey(tag);
    separator = window[static_cast<std::size_t>(at)];
    d.tagEnd = separator;
    stream.Advance(static_cast<std::size_t>(at) + 1);
    return at;
#else
    (void)stream;
    (void)d;
    (void)tag;
    (void)separator;
    (void)key;
    return 0;
#endif
  }

 private:
  static std::uint32_t KeyOf(const CEDIDelimiters& d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d.element)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d.terminator)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d.tagSeparator)) << 16;
  }
  std::uint32_t m_key;
#ifdef EDI_STOP_BYTES_SSE2
  bool m_on = false;
  __m128i m_element, m_terminator, m_tagSeparator;
#endif
};

int GroupStandardOf(const char* tag) {
  if (Is(tag, "UNG")) return EDIStandard::EDIFACT;
  if (Is(tag, "BHS")) return EDIStandard::HL7;
  if (Is(tag, "BAT")) return EDIStandard::TRADACOMS;
  return EDIStandard::X12;
}

// A count or control number as strtoll reads it; the usual one of a few digits alone is read here.
long long AsNumber(std::string_view text) {
  if (!text.empty() && text.size() <= 18) {
    long long number = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return std::strtoll(std::string(text).c_str(), nullptr, 10);
      number = number * 10 + (c - '0');
    }
    return number;
  }
  return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// The count and control number of a transaction trailer of two plain elements kept one byte a
// separator, as EDITrailerValues reads them (views of the segment's values); false for any other.
bool PlainTrailerValues(const CEDISeg& trailer, std::string_view& count, std::string_view& control) {
  std::string_view text;
  const EDIByteKinds* kinds = nullptr;
  if (trailer.GetElementCount() != 2 || !trailer.GetInputValues(text, kinds) ||
      kinds != &CEDISeg::NarrowKinds())
    return false;
  std::size_t at = 0;
  while (at < text.size() && !kinds->Of(text[at])) ++at;
  if (at == text.size() || kinds->Of(text[at]) != EDIPacked::kElement) return false;
  for (std::size_t i = at + 1; i < text.size(); ++i)
    if (kinds->Of(text[i])) return false;
  count = text.substr(0, at);
  control = text.substr(at + 1);
  return true;
}

// The name of an HL7 message from MSH-9: the message structure (component 3)
// with its fourth character made '_', else type '_' trigger, where a
// two-character trigger is preceded by the first character of the type (ADT
// and 01 give ADT_A01).
std::string HL7MessageName(const CEDISeg& msh) {
  std::string name(msh.GetComponent(8, 2));
  if (!name.empty()) {
    if (name.size() > 3) name[3] = '_';
  } else {
    std::string_view type = msh.GetComponent(8, 0), trigger = msh.GetComponent(8, 1);
    name.assign(type);
    name += '_';
    if (trigger.size() == 2 && !type.empty()) name += type[0];
    name.append(trigger);
  }
  if (name.size() > kNameMax) name.resize(kNameMax);
  return name;
}

}  // namespace

// The state of one body parse.
class CEDIBodyParser {
 public:
  CEDIBodyParser(CEDIEnv& env, CFileStream& stream, const CEDIEnv* alike)
      : m_env(env),
        m_stream(stream),
        m_d(env.m_delimiterRecord),
        m_pool(env.m_segPool),
        m_standard(env.GetStandard()),
        m_alikeGroup(alike ? alike->GetFirstGroup() : nullptr) {}

  EDIParseResult Run(int& count, const char* firstTag);

 private:
  int NextByte();
  void NoteLineEnds();
  void NoteUnterminatedEnd();
  enum class Damaged { Skipped, StreamEnded, RunsOn };
  Damaged SkipDamaged(const char* partial);
  EDIParseResult Finish(int& count);
  // Where the bytes after the last whole segment begin (a pending byte is not yet taken).
  std::int64_t SegmentEnd() const { return m_stream.Tell() - (m_d.readAhead ? 1 : 0); }
  void NoteSegmentEnd() {
    m_segmentEnd = SegmentEnd();
    m_trailingAtEnd = m_d.trailing;
    m_trailingCrAtEnd = m_d.trailingCr;
  }
  // The open group and transaction, whose trailers did not come, are marked and reported.
  void ReportOpenTrailers();
  // The data ended before the interchange trailer: the interchange keeps what was read, marked
  // as missing its trailer, and the stream is left behind the last whole segment and its line
  // end (a segment cut short is not taken: its bytes stay for the file to keep).
  // kDamaged. `incomplete`: the data ended (reported as such); otherwise the interchange could
  // not be read on (a trailer of another standard, a segment too long, one running on without
  // its terminator), which its own message tells.
  EDIParseResult CutOff(bool incomplete = true);
  // A segment read but not taken into the model: the interchange is kept as read.
  void Dropped() { m_env.NoteBytesDropped(); }

  void OnGroupStart(CEDISeg* seg);
  bool OnGroupEnd(CEDISeg* seg);
  void OnTxnStart(CEDISeg* seg);
  // Each answers whether the segment went into the model.
  bool OnTxnEnd(CEDISeg* seg);
  void OnMessageHeader(CEDISeg* seg);
  bool OnOrdinary(CEDISeg* seg);

  CEDIGrp* NewImplicitGroup(const CEDITxn& txn);
  CEDIGrp* StrayX12Group(const char* tag);
  std::unique_ptr<CEDITxn> NewTxn(std::string_view name, int standard, const CEDISeg& header);

  CEDIEnv& m_env;
  CFileStream& m_stream;
  CEDIDelimiters& m_d;
  CEDISegPool& m_pool;
  const int m_standard;
  CEDIGrp* m_group = nullptr;
  CEDITxn* m_txn = nullptr;
  // The alike interchange's group read beside the next group (its last one for any group more).
  const CEDIGrp* m_alikeGroup;
  CEDIGrp* m_strayGroup = nullptr;  // hidden group of X12 transactions outside GS ... GE
  int m_strayGroups = 0;
  CEDIGrp* m_hiddenBatch = nullptr;  // hidden batch of HL7 messages under a file header without BHS
  std::int64_t m_segmentEnd = 0;  // SegmentEnd after the last whole segment
  // The line end the delimiter record held then: one seen only before bytes that are not taken
  // does not become the interchange's.
  char m_trailingAtEnd = 0;
  std::uint8_t m_trailingCrAtEnd = 0;
  std::string m_linesBefore;      // HL7: the line ends of empty lines before the tag just read
  std::int32_t m_count = 0;
  bool m_countTxns = false;
  std::int32_t m_messageIndex = 0;
  bool m_batchSeen = false;
};

int CEDIBodyParser::NextByte() {
  if (m_d.readAhead) {
    int b = static_cast<unsigned char>(m_d.readAhead);
    m_d.readAhead = 0;
    return b;
  }
  return m_stream.GetByte();
}

// HL7 segments end at a line end. The defaults say LF; a file whose lines end
// with CR alone would otherwise run into one segment, so the first line end
// ahead decides.
void CEDIBodyParser::NoteLineEnds() {
  if (m_standard != EDIStandard::HL7 || m_d.terminator != '\n') return;
  const std::int64_t start = m_stream.Tell();
  char ahead[4096];
  const std::size_t n = m_stream.Read(ahead, sizeof ahead);
  m_stream.Seek(start, CFileStream::Begin);
  for (std::size_t i = 0; i < n; ++i) {
    if (ahead[i] == '\n') return;
    if (ahead[i] == '\r') {
      // A CR as the last byte of the data (a file of one segment) is a line end of its own.
      // CR LF: CR ends each segment and the LF after it is the line end written back.
      const bool last = i + 1 == n && n < sizeof ahead;
      if (last || i + 1 < n) m_d.terminator = '\r';
      if (i + 1 < n && ahead[i + 1] == '\n') m_d.trailing = '\n';
      return;
    }
  }
}

// HL7 segments end at a line end; data that ends right after a segment without one is
// written back the same way.
void CEDIBodyParser::NoteUnterminatedEnd() {
  m_env.SetTrailerEnd(CEDIEnv::kLineEndOfRecord);
  const std::int64_t at = m_stream.Tell();
  if (at <= 0 || m_stream.PeekByte() >= 0 || !m_stream.Seek(at - 1, CFileStream::Begin)) return;
  const int last = m_stream.GetByte();
  if (last != '\n' && last != '\r') m_env.SetTrailerEnd(CEDIEnv::kNoLineEnd);
}

EDIParseResult CEDIBodyParser::Finish(int& count) {
  if (m_countTxns || m_standard == EDIStandard::HL7) {
    count = m_count;
  } else {
    count = m_env.GetGroupCount() - m_strayGroups;
  }
  return EDIParseResult::kParsed;
}

// A tag that could not be read: the segment runs on to its terminator and is
// skipped with a message.
CEDIBodyParser::Damaged CEDIBodyParser::SkipDamaged(const char* partial) {
  std::string bytes(partial);
  for (;;) {
    if (bytes.size() >= kDamagedMax) return Damaged::RunsOn;
    int b = NextByte();
    if (b < 0) return Damaged::StreamEnded;
    bytes += static_cast<char>(b);
    if (static_cast<char>(b) == m_d.terminator) break;
  }
  // (quoted as findings quote values: the log stays valid UTF-8 whatever bytes the segment held)
  m_env.m_messages.AddErrorF(EDICode::kParse, kDamagedSegment, QuotedValue(bytes).c_str());
  Dropped();
  return Damaged::Skipped;
}

void CEDIBodyParser::ReportOpenTrailers() {
  if (m_txn && (m_standard == EDIStandard::X12 || m_standard == EDIStandard::EDIFACT)) {
    m_txn->NoteTrailerMissing();
    m_txn->Messages().AddErrorF(EDICode::kTxnTrailerMissing, "%s", kTxnIncomplete);
  }
  // Implicit groups (messages without UNG, TRADACOMS files without BAT) have no trailer.
  if (m_group && m_group->IsVisible()) {
    m_group->NoteTrailerMissing();
    m_group->Messages().AddErrorF(EDICode::kGroupTrailerMissing, "%s", kGroupIncomplete);
  }
}

EDIParseResult CEDIBodyParser::CutOff(bool incomplete) {
  ReportOpenTrailers();
  m_env.NoteTrailerMissing();
  if (incomplete) m_env.m_messages.AddErrorF(EDICode::kPrematureEnd, "%s", kEnvelopeIncomplete);
  m_d.readAhead = 0;
  m_d.trailing = m_trailingAtEnd;
  m_d.trailingCr = m_trailingCrAtEnd;
  m_stream.Seek(m_segmentEnd, CFileStream::Begin);
  m_env.NoteTrailerLineEnd(m_stream);
  return EDIParseResult::kDamaged;
}

EDIParseResult CEDIBodyParser::Run(int& count, const char* firstTag) {
  m_d.readAhead = 0;
  m_env.SetFlag(CEDIEnv::kCrLf, false);
  if (m_d.terminator == '\r') {
    int b = m_stream.GetByte();
    if (b == '\n') {
      m_env.SetFlag(CEDIEnv::kCrLf, true);
      m_d.terminator = '\n';
    } else if (b >= 0) {
      m_d.readAhead = static_cast<char>(b);
    }
  }
  NoteLineEnds();
  const bool hl7 = m_standard == EDIStandard::HL7;
  // The usual segment's record is read by ReadFresh: the interchange (its parent, or the one it gets
  // to read byte by byte) holds this delimiter record and pool, and the stream holds no bytes for
  // values to stay in.
  const bool freshReads = !m_stream.HeldMemory() && m_env.GetDelimiters() == &m_d && m_d.segPool == &m_pool;
  // The portable reading takes every segment the general way.
  const unsigned usualBit = !hl7 && !EDIStopBytes::Portable() && m_standard >= 0 && m_standard < 8 ? 1u << m_standard : 0;
  const TagBlocks tagBlocks(m_d);
  NoteSegmentEnd();
  for (;;) {
    static_assert(kTagMax + 1 <= 8);
    char tag[8] = {};
    char separator = 0;
    std::uint64_t key = 0;  // TagBytesKey(tag) once known
    m_linesBefore.clear();
    if (firstTag && *firstTag) {
      std::strncpy(tag, firstTag, kTagMax);
      separator = m_d.element;  // a tag handed in is always followed by its fields
      firstTag = nullptr;
      m_countTxns = true;
    } else if (tagBlocks.Read(m_stream, m_d, tag, separator, key)) {
      // the usual tag, read
    } else if (!m_env.ReadSegmentTag(m_stream, tag, separator, nullptr, hl7 ? &m_linesBefore : nullptr)) {
      const Damaged damaged = SkipDamaged(tag);
      if (damaged == Damaged::Skipped) continue;
      // Bare HL7 messages end with the file. Empty lines after the last message are no part of
      // it: they are left to the file, which keeps them.
      if (m_countTxns && hl7) {
        if (!tag[0] && !m_linesBefore.empty()) {
          m_d.readAhead = 0;
          m_stream.Seek(m_segmentEnd, CFileStream::Begin);
        }
        return Finish(count);
      }
      if (damaged == Damaged::RunsOn) {
        m_env.m_messages.AddErrorF(EDICode::kCountWrong, "%s", kEnvelopeIncomplete);
        return CutOff(false);
      }
      return CutOff();
    }

    // What the thread knows of the tag, where this standard reads usual segments at all.
    const TagLane* lane = usualBit ? &LaneOf(tag, key ? key : TagBytesKey(tag)) : nullptr;
    const bool usual = lane && (lane->usual & usualBit);
    // The usual segment read the quick way into a transaction gets its parent as it is linked
    // there (the byte-by-byte reading gives it the interchange first).
    const bool intoTxn = usual && freshReads && m_txn;

    // Interchange trailers, by tag in every standard.
    if (usual) {
      // an ordinary segment: none of the trailers below
    } else if (Is(tag, "IEA") || Is(tag, "EG")) {
      if (m_env.ParseIEA(m_stream) == CEDISeg::kDataEnded) return CutOff();
      if (m_standard == EDIStandard::EDIFACT) {
        m_env.m_messages.AddErrorF(EDICode::kUnexpectedSegment, "%s", kIeaInEdifact);
        return CutOff(false);
      }
      ReportOpenTrailers();
      return Finish(count);
    } else if (Is(tag, "UNZ")) {
      if (m_env.ParseUNZ(m_stream) == CEDISeg::kDataEnded) return CutOff();
      if (m_standard == EDIStandard::X12) {
        m_env.m_messages.AddErrorF(EDICode::kUnexpectedSegment, "%s", kUnzInX12);
        return CutOff(false);
      }
      ReportOpenTrailers();
      return Finish(count);
    } else if (Is(tag, "END")) {
      if (m_env.ParseEND(m_stream) == CEDISeg::kDataEnded) return CutOff();
      ReportOpenTrailers();
      return Finish(count);
    } else if (Is(tag, "FTS")) {
      // The file trailer's fields are read over so that nothing of it is taken
      // for the start of another interchange.
      if (separator != m_d.terminator) {
        CEDISeg* fts = m_pool.Allocate(tag, &m_env);
        fts->Read(m_stream, m_d);
        m_pool.Release(fts);
      }
      return Finish(count);
    }

    CEDISeg* seg = usual ? m_pool.AllocateNumbered(lane->id, intoTxn ? nullptr : &m_env) : m_pool.Allocate(tag, &m_env);
    int read = 1;
    if (separator != m_d.terminator) {
      const char terminator = m_d.terminator;
      read = usual && freshReads ? seg->ReadFresh(m_stream, m_d, m_pool, m_env) : seg->Read(m_stream, m_d);
      // A line end in EDIFACT data becomes the terminator: the segments read before were ended
      // otherwise, which the model (one terminator an interchange) does not write again.
      if (m_d.terminator != terminator) Dropped();
    }
    // A segment longer than the reader's own buffer is read whole and carries its finding; it may
    // hold the segments after it, whose terminators were lost, so its interchange writes back
    // as it was read (the counts the writer takes from the model would differ).
    if (read == CEDISeg::kReadLong) Dropped();
    if (!read) {
      m_env.m_messages.AddErrorF(EDICode::kUnexpectedSegment, "%s", kSegmentTooLong);
      m_pool.Release(seg);
      return CutOff(false);
    }
    // An HL7 segment ends with the data; a segment of the other standards cut short by the end
    // of the data is not taken.
    if (read == CEDISeg::kDataEnded && !hl7) {
      m_pool.Release(seg);
      return CutOff();
    }
    if (hl7) {
      NoteUnterminatedEnd();
      // "TQ1|": only empty fields, the separator after the tag kept.
      if (separator == m_d.element && seg->GetElementCount() == 0 && !seg->HasSeparatorBeforeLineEnd())
        seg->NoteSeparatorBeforeLineEnd();
    }
    bool kept = true;  // the segment went into the model (a stray one is reported and dropped)
    if (usual && m_txn) {
      m_txn->AppendSegment(seg);  // OnOrdinary's usual case
    } else {
      switch (usual ? Role::Ordinary : Classify(m_standard, tag)) {
        case Role::GroupStart: OnGroupStart(seg); break;
        case Role::GroupEnd: kept = OnGroupEnd(seg); break;
        case Role::TxnStart:
          OnTxnStart(seg);
          break;
        case Role::TxnEnd: kept = OnTxnEnd(seg); break;
        case Role::MessageHeader: OnMessageHeader(seg); break;
        case Role::Ordinary: kept = OnOrdinary(seg); break;
      }
    }
    if (!usual && ((m_standard == EDIStandard::TRADACOMS && Is(tag, "MTR")) || (hl7 && Is(tag, "MSH")))) ++m_count;
    // Should the data end before the trailer, what follows the last segment kept stays as read
    // (a mailbag trailer read as a stray segment included).
    if (kept) NoteSegmentEnd();
    else Dropped();
    if (!m_stream.GoesOn())
      return EDIParseResult::kDamaged;  // the caller stopped the parse (CEDIFile::Parse drops it)
  }
}

void CEDIBodyParser::OnGroupStart(CEDISeg* seg) {
  if (m_group) m_env.m_messages.AddErrorF(EDICode::kUnexpectedSegment, "%s", kNestedGroups);
  if (m_txn) {
    if (m_standard == EDIStandard::TRADACOMS) {
      m_txn->SetNext(nullptr);
      m_txn = nullptr;
      m_messageIndex = 0;
    } else {
      m_env.m_messages.AddErrorF(EDICode::kUnexpectedSegment, "%s", kUnclosedTransaction);
    }
  }
  const int standard = GroupStandardOf(seg->GetTag());
  // A GS of an X12 interchange sets every default of a group but "visible": none is made for it.
  auto group = standard == EDIStandard::X12 && m_d.standard == EDIStandard::X12
                   ? std::make_unique<CEDIGrp>(CEDIGrp::ReadingGS{}, &m_d)
                   : std::make_unique<CEDIGrp>(nullptr, &m_d);
  group->SetStandard(standard);
  if (standard != EDIStandard::TRADACOMS) group->ParseHeader(*seg, m_alikeGroup);
  if (m_alikeGroup && m_alikeGroup->GetNext()) m_alikeGroup = m_alikeGroup->GetNext();
  m_batchSeen = true;
  m_group = group.get();
  m_env.AddGroup(std::move(group));
  m_pool.Release(seg);
}

bool CEDIBodyParser::OnGroupEnd(CEDISeg* seg) {
  const bool kept = m_group != nullptr;
  if (!m_group) {
    m_env.m_messages.AddErrorF(EDICode::kUnexpectedSegment, kGroupEndOutside, seg->GetTag());
  } else if (m_standard == EDIStandard::HL7) {
    std::string_view messages = seg->GetElement(0);
    m_env.SetProperty(EDIKey::kMessageCount, messages);
    m_group->SetProperty(EDIKey::kMessageCount, messages);
    m_group->SetProperty(EDIKey::kTrailerComment, seg->GetElement(1));
  } else if (m_standard == EDIStandard::X12 || m_standard == EDIStandard::EDIFACT) {
    std::string reported, trailerControl;
    EDITrailerValues(*seg, &m_d, reported, trailerControl);
    m_group->SetMapProperties(TrailerKeys(), [&](std::size_t i) { return std::string_view(i == 0 ? reported : trailerControl); });
    if (AsNumber(reported) != m_group->GetTransactionCount())
      m_group->Messages().AddErrorF(EDICode::kCountWrong, kGroupCountWrong, reported.c_str(), m_group->GetTransactionCount());
    const std::string& control = m_group->GetProperty(EDIKey::kControl);
    if (trailerControl != control)
      m_group->Messages().AddErrorF(EDICode::kEnvControlMismatch, kGroupControlWrong, control.c_str(), trailerControl.c_str());
  }
  if (m_standard == EDIStandard::TRADACOMS && m_txn) {
    // A TRADACOMS file of messages does not run on past its batch.
    m_txn->SetNext(nullptr);
    m_txn = nullptr;
    m_messageIndex = 0;
  }
  m_group = nullptr;
  m_pool.Release(seg);
  return kept;
}

std::unique_ptr<CEDITxn> CEDIBodyParser::NewTxn(std::string_view name, int standard, const CEDISeg& header) {
  return CEDITxn::FromHeader(name, standard, header, &m_d);
}

CEDIGrp* CEDIBodyParser::NewImplicitGroup(const CEDITxn& txn) {
  auto group = std::make_unique<CEDIGrp>(nullptr, &m_d);
  group->SetStandard(m_standard);
  group->SetProperty(EDIKey::kVisible, EDIKey::kFalse);
  for (const char* key : {EDIKey::kVersion, EDIKey::kRelease, EDIKey::kControl})
    group->SetProperty(key, txn.GetProperty(key));
  group->SetProperty(EDIKey::kGroup, txn.GetProperty(EDIKey::kTxn));
  m_countTxns = true;
  CEDIGrp* raw = group.get();
  m_env.AddGroup(std::move(group));
  return raw;
}

// X12 transactions met outside GS ... GE are kept in one hidden group (made at
// the first of them and reused while it is the last group), with a message.
CEDIGrp* CEDIBodyParser::StrayX12Group(const char* tag) {
  m_env.m_messages.AddErrorF(EDICode::kUnexpectedSegment, kTxnOutsideGroup, tag);
  if (m_strayGroup && m_strayGroup == m_env.GetLastGroup()) return m_strayGroup;
  auto group = std::make_unique<CEDIGrp>(nullptr, &m_d);
  group->SetStandard(EDIStandard::X12);
  group->SetProperty(EDIKey::kVisible, EDIKey::kFalse);
  m_strayGroup = group.get();
  ++m_strayGroups;
  m_env.AddGroup(std::move(group));
  return m_strayGroup;
}

void CEDIBodyParser::OnTxnStart(CEDISeg* seg) {
  const char* tag = seg->GetTag();
  const bool hl7 = m_standard == EDIStandard::HL7;
  const int standard = Is(tag, "UNH") ? EDIStandard::EDIFACT : hl7 ? EDIStandard::HL7 : EDIStandard::X12;
  std::unique_ptr<CEDITxn> txn =
      hl7 ? NewTxn(HL7MessageName(*seg), standard, *seg) : CEDITxn::FromHeader(standard, *seg, &m_d);
  CEDITxn* raw = txn.get();
  if (m_standard == EDIStandard::EDIFACT && !m_group) m_group = NewImplicitGroup(*txn);
  if (hl7) {
    if (m_group) {
      m_group->SetProperty(EDIKey::kVersion, txn->GetProperty(EDIKey::kVersion));
      m_group->AddTransaction(std::move(txn), 0);
    } else {
      CEDIGrp* first = m_env.GetFirstGroup();
      if (!first) {
        // Messages of a file header without a batch: kept in a hidden batch
        // instead of ending the interchange.
        first = m_hiddenBatch = NewImplicitGroup(*txn);
      } else if (first != m_hiddenBatch) {
        m_env.SetProperty(EDIKey::kVisible, EDIKey::kFalse);
        first->SetProperty(EDIKey::kVisible, EDIKey::kFalse);
        first->SetProperty(EDIKey::kVersion, txn->GetProperty(EDIKey::kVersion));
      }
      m_countTxns = true;
      first->AddTransaction(std::move(txn), 0);
    }
  } else {
    CEDIGrp* group = m_group ? m_group : StrayX12Group(tag);
    group->AddTransaction(std::move(txn), 0);
  }
  if (hl7) raw->SetLinesBefore(m_linesBefore);
  raw->AppendSegment(seg);
  m_txn = raw;
}

bool CEDIBodyParser::OnTxnEnd(CEDISeg* seg) {
  ++m_count;
  if (!m_txn) {
    m_env.m_messages.AddErrorF(EDICode::kUnexpectedSegment, kTxnEndOutside, seg->GetTag());
    m_pool.Release(seg);
    return false;
  }
  CEDITxn* txn = m_txn;
  m_txn = nullptr;
  std::string reportedText, controlText;
  std::string_view reported, control;
  if (!PlainTrailerValues(*seg, reported, control)) {
    EDITrailerValues(*seg, &m_d, reportedText, controlText);
    reported = reportedText;
    control = controlText;
  }
  const bool controlMatches = txn->SetTrailerValues(reported, control);
  txn->AppendSegment(seg);
  const long long count = AsNumber(reported);
  if (count != txn->GetSegmentCount())
    txn->Messages().AddErrorF(EDICode::kTxnSegmentCount, kTxnCountWrong, static_cast<int>(count), txn->GetSegmentCount());
  if (!controlMatches) {
    const std::string& own = txn->GetProperty(EDIKey::kControl);
    txn->Messages().AddErrorF(EDICode::kTxnControlMismatch, kTxnControlWrong, std::string(control).c_str(),
                              own.c_str());
  }
  return true;
}

// TRADACOMS: one transaction holds a file of messages (header message, detail
// messages, trailer messages); a message typed ...HDR starts the next file
// when the transmission has no batches.
void CEDIBodyParser::OnMessageHeader(CEDISeg* seg) {
  const std::string type(seg->GetComponent(1, 0));
  const bool newFile = !m_txn || (!m_batchSeen && type.find("HDR") != std::string::npos) ||
                       (m_group && m_txn->GetParent() != m_group);
  std::unique_ptr<CEDITxn> fresh;
  if (newFile) {
    fresh = NewTxn(type, EDIStandard::TRADACOMS, *seg);
    m_txn = fresh.get();
    m_messageIndex = 0;
  } else if (m_messageIndex == 1) {
    m_txn->SetType(type);
  }
  ++m_messageIndex;
  if (!m_group) m_group = NewImplicitGroup(*m_txn);
  if (fresh) {
    m_group->AddTransaction(std::move(fresh), 0);
  } else if (m_txn->GetParent() == m_group) {
    m_group->AddLastAgain(m_txn, 0);  // counted again: the group counts messages
  }
  m_txn->AppendSegment(seg);
}

bool CEDIBodyParser::OnOrdinary(CEDISeg* seg) {
  if (m_txn) {
    m_txn->AppendSegment(seg);
    return true;
  }
  const bool ta1 = m_standard == EDIStandard::X12 && std::strcmp(seg->GetTag(), "TA1") == 0 && seg->GetElementCount() == 5;
  const int kept = m_standard == EDIStandard::X12 ? m_env.HandleStrayX12Segment(*seg)
                                                 : m_env.ReportStraySegment(*seg);
  if (!kept) m_pool.Release(seg);
  return kept || ta1;  // a TA1 is kept as a record
}

// --- CEDIEnv ---------------------------------------------------------------

EDIParseResult CEDIEnv::ParseBody(CFileStream& stream, int& count, const char* firstTag,
                                  const CEDIEnv* alike) {
  CEDIBodyParser parser(*this, stream, alike);
  const EDIParseResult result = parser.Run(count, firstTag);
  m_segPool.Trim();
  return result;
}

int CEDIEnv::ReadSegmentTag(CFileStream& stream, char* tag, char& separator, CFileStream* sink,
                            std::string* lineEnds) {
  CEDIDelimiters& d = m_delimiterRecord;
  // The usual case: the tag and its separator lie in the stream's buffer with no blank, NUL or
  // line end before or in the tag. Everything else is read byte by byte below.
  if (!m_delimiterRecord.readAhead && !sink) {
    // Per thread, by the delimiters: 0 a tag byte, 1 a separator after the tag, 2 a byte the
    // byte-by-byte reading decides on.
    thread_local unsigned char kinds[256];
    thread_local std::uint32_t kindsKey = ~0u;
    const std::uint32_t key = static_cast<std::uint32_t>(static_cast<unsigned char>(d.element)) |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(d.terminator)) << 8 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(d.tagSeparator)) << 16;
    if (key != kindsKey) {
      std::memset(kinds, 0, sizeof kinds);
      for (char c : {d.element, d.terminator, d.tagSeparator})
        if (c) kinds[static_cast<unsigned char>(c)] = 1;
      for (char c : {'\r', '\n', ' ', '\t', '\0'}) kinds[static_cast<unsigned char>(c)] = 2;
      kindsKey = key;
    }
    const std::string_view window = stream.Window();
    const std::size_t most = std::min<std::size_t>(window.size(), kTagMax);
    for (std::size_t i = 0; i < most; ++i) {
      const char c = window[i];
      const unsigned char kind = kinds[static_cast<unsigned char>(c)];
      if (kind == 1 && i > 0) {
        tag[i] = 0;
        separator = c;
        m_delimiterRecord.tagEnd = c;
        stream.Advance(i + 1);
        return 1;
      }
      if (kind != 0) break;
      tag[i] = c;  // the byte-by-byte reading starts the tag again when this gives up
    }
  }
  return ReadSegmentTagBytes(stream, tag, separator, sink, lineEnds);
}

int CEDIEnv::ReadSegmentTagBytes(CFileStream& stream, char* tag, char& separator, CFileStream* sink,
                                 std::string* lineEnds) {
  CEDIDelimiters& d = m_delimiterRecord;
  int n = 0;
  bool sawCr = false;  // the byte before was a CR after a terminator
  tag[0] = 0;
  for (;;) {
    int b;
    if (m_delimiterRecord.readAhead) {
      b = static_cast<unsigned char>(m_delimiterRecord.readAhead);
      m_delimiterRecord.readAhead = 0;
    } else {
      b = stream.GetByte();
      if (b < 0) {
        tag[n] = 0;
        return 0;
      }
    }
    const char c = static_cast<char>(b);
    if (c == '\r' && HasFlag(kCrLf)) continue;
    if (n > 0 && d.lineWrapped && (c == '\n' || c == '\r')) continue;  // a wrapped file breaks tags too
    if (n == 0) {
      if (c == ' ' || c == '\t' || c == 0) continue;  // blanks (and indentation) before a tag
      if (c == '\n' || c == '\r') {
        if (lineEnds) *lineEnds += c;
        if (d.terminator) {
          // A line end after each terminator; CR LF is kept as the pair.
          if (c == '\n' && sawCr && d.terminator != '\r') d.trailingCr = 1;
          sawCr = c == '\r';
          if (c != d.terminator) d.trailing = c;
        } else if (!HasFlag(kNewlineNoted)) {
          SetFlag(kNewlineNoted, true);
          m_messages.AddErrorF(EDICode::kUnexpectedSegment, "%s", kExtraneousNewlines);
        }
        continue;
      }
    }
    if (c == d.element || c == d.terminator || (d.tagSeparator && c == d.tagSeparator)) {
      tag[n] = 0;
      separator = c;
      m_delimiterRecord.tagEnd = c;
      if (sink) {
        sink->Write(std::string_view(tag, n));
        sink->PutByte(c);
      }
      return 1;
    }
    tag[n++] = c;
    if (n == kTagMax) {
      tag[n] = 0;
      return 0;
    }
  }
}

int CEDIEnv::ReadTrailer(CFileStream& stream, const char* tag, int countElement, int controlElement) {
  CEDISeg* seg = m_segPool.Allocate(tag, this);
  const int read = m_delimiterRecord.tagEnd != m_delimiterRecord.terminator ? seg->Read(stream, m_delimiterRecord) : 1;
  // Both values in one pass over the segment (an element holding a separator is read on its own),
  // stored at once.
  EDIFirstRepeatValues values;
  const EDIFirstRepeatValues* inOnePass = seg->GetFirstRepeatValues(values) ? &values : nullptr;
  const std::string count = EDISimpleElement(*seg, inOnePass, countElement, &m_delimiterRecord);
  if (controlElement >= 0) {
    const std::string control = EDISimpleElement(*seg, inOnePass, controlElement, &m_delimiterRecord);
    SetMapProperties(TrailerKeys(), [&](std::size_t i) { return std::string_view(i == 0 ? count : control); });
  } else {
    SetProperty(EDIKey::kTrailerCount, count);
  }
  m_segPool.Release(seg);
  return read == CEDISeg::kDataEnded ? read : 1;
}

void CEDIEnv::NoteTrailerLineEnd(CFileStream& stream) {
  const int standard = GetStandard();
  const char terminator = m_delimiterRecord.terminator;
  const bool lineTerminator = terminator == '\n' || terminator == '\r';
  if (standard == EDIStandard::HL7) return;  // the body parser notes a last segment without line end
  if ((standard != EDIStandard::X12 && standard != EDIStandard::EDIFACT && standard != EDIStandard::TRADACOMS) ||
      lineTerminator || GetProperty(EDIKey::kEnvelope) == "BG")
    return;
  std::int64_t behind = stream.Tell();  // behind the terminator, or behind one line-end byte after it
  if (behind > 0) {
    stream.Seek(behind - 1, CFileStream::Begin);
    const int last = stream.GetByte();
    if (last == '\n' || last == '\r') --behind;
    stream.Seek(behind, CFileStream::Begin);
  }
  const int first = stream.GetByte();
  if (first == '\r' && stream.PeekByte() == '\n') {
    stream.GetByte();
    SetTrailerEnd(kCRLF);
  } else if (first == '\r' || first == '\n') {
    SetTrailerEnd(first == '\r' ? kCR : kLF);
  } else {
    if (first >= 0) stream.Seek(behind, CFileStream::Begin);
    SetTrailerEnd(kNoLineEnd);
  }
}

int CEDIEnv::ParseIEA(CFileStream& stream) {
  if (GetProperty(EDIKey::kEnvelope) == "BG") return ReadTrailer(stream, "EG", 1, 0);
  return ReadTrailer(stream, "IEA", 0, 1);
}

int CEDIEnv::ParseUNZ(CFileStream& stream) { return ReadTrailer(stream, "UNZ", 0, 1); }

int CEDIEnv::ParseEND(CFileStream& stream) {
  const int read = ReadTrailer(stream, "END", 0, -1);
  SetProperty(EDIKey::kTrailerControl, GetProperty(EDIKey::kControl));
  return read;
}

int CEDIEnv::HandleStrayX12Segment(CEDISeg& seg) {
  const char* tag = seg.GetTag();
  if (std::strcmp(tag, "TA1") == 0) {
    if (seg.GetElementCount() == 5) {
      auto record = std::make_unique<CEDIInterchangeAck>();
      record->control = seg.GetElement(0);
      record->date = seg.GetElement(1);
      record->time = seg.GetElement(2);
      record->ackCode = seg.GetElement(3);
      record->noteCode = seg.GetElement(4);
      AddInterchangeAck(std::move(record));
    }
    return 0;
  }
  // Interchange service segments (grade of service, deferred delivery, TA3) and the
  // security segments around the groups belong to the interchange: no message, and
  // they are kept so that saving the file does not lose them.
  for (const char* kept : {"ISB", "ISE", "TA3", "S1S", "S2S", "S1A", "S2A", "S1E", "S2E"}) {
    if (std::strcmp(tag, kept) == 0) {
      AddServiceSegment(&seg, m_ownCount);
      return 1;
    }
  }
  return ReportStraySegment(seg);
}

int CEDIEnv::ReportStraySegment(CEDISeg& seg) {
  m_messages.AddErrorF(EDICode::kUnexpectedSegment, kSegmentOutside, seg.GetTag());
  return 0;
}

// --- Parse driver ----------------------------------------------------------

EDIParseResult CEDIEnv::Parse(CFileStream& stream, const char* startTag, const CEDIEnv* alike) {
  char tag[4] = {};
  if (startTag) {
    std::strncpy(tag, startTag, 3);
  } else if (stream.Read(tag, 3) != 3) {
    return EDIParseResult::kNotRead;
  }
  SetMapProperties(TrailerKeys(), [](std::size_t i) { return std::string_view(i == 0 ? "0" : kMissing); });
  SetFlag(kNewlineNoted, false);
  const std::string_view start(tag, std::strlen(tag));
  if (start == "ISA") {
    SetStandard(EDIStandard::X12);
    if (!ParseISA(stream, alike)) return EDIParseResult::kDamaged;
  } else if (start == "UNA") {
    SetStandard(EDIStandard::EDIFACT);
    if (!ParseUNA(stream)) return EDIParseResult::kNotRead;
    if (!ReadTagAfterUNA(stream)) return EDIParseResult::kNotRead;
    std::memcpy(tag, "UNB", 4);
    if (!ParseUNB(stream)) return EDIParseResult::kDamaged;
  } else if (start == "STX") {
    SetStandard(EDIStandard::TRADACOMS);
    if (!ParseSTX(stream)) return EDIParseResult::kDamaged;
  } else if (start == "UNB") {
    SetStandard(EDIStandard::EDIFACT);
    if (!ParseUNB(stream)) return EDIParseResult::kDamaged;
  } else if (start == "GES") {
    SetStandard(EDIStandard::GEIS);
    SetRawBodyFlag(true);
  } else if (start == "PRH") {
    SetStandard(EDIStandard::PrivateFile);
    SetRawBodyFlag(true);
  } else if (start == "BG*") {
    std::memcpy(tag, "BG", 3);
    ParseBG(stream);
  } else if (start == "FHS") {
    SetStandard(EDIStandard::HL7);
    if (!ParseFHS(stream)) return EDIParseResult::kNotRead;
  } else if (start == "MSH") {
    if (!ParseBareMSH(stream)) return EDIParseResult::kNotRead;
    // The implicit batch around the messages.
    auto group = std::make_unique<CEDIGrp>(nullptr, &m_delimiterRecord);
    group->SetStandard(EDIStandard::HL7);
    group->SetProperty(EDIKey::kVersion, "2.1");
    AddGroup(std::move(group));
  } else {
    return EDIParseResult::kNotRead;
  }
  const bool bareMSH = start == "MSH";
  if (!bareMSH) SetProperty(EDIKey::kEnvelope, tag);
  m_delimiterRecord.standard = GetStandard();

  int count = 0;
  EDIParseResult result;
  switch (GetStandard()) {
    case EDIStandard::GEIS: result = ParseGEIS(stream, count); break;
    case EDIStandard::PrivateFile: result = ParsePrivateFile(stream, count); break;
    default:
      result = ParseBody(stream, count, bareMSH ? "MSH" : nullptr, alike);
      break;
  }
  if (result != EDIParseResult::kParsed) return result;
  NoteTrailerLineEnd(stream);

  if (GetStandard() != EDIStandard::HL7) {
    const std::string& reported = GetProperty(EDIKey::kTrailerCount);
    if (AsNumber(reported) != count) m_messages.AddErrorF(EDICode::kCountWrong, kEnvCountWrong, reported.c_str(), count);
    // Read without unpacking a control number kept packed.
    const EDIPropertyText control = GetPropertyText(EDIKey::kControl);
    const EDIPropertyText trailerControl = GetPropertyText(EDIKey::kTrailerControl);
    if (AsNumber(control) != AsNumber(trailerControl))
      m_messages.AddErrorF(EDICode::kEnvControlMismatch, kEnvControlWrong, control.c_str(), trailerControl.c_str());
  } else if (IsVisible()) {
    const std::string& reported = GetProperty(EDIKey::kMessageCount);
    if (AsNumber(reported) != count) m_messages.AddErrorF(EDICode::kCountWrong, kEnvCountWrong, reported.c_str(), count);
  }
  return EDIParseResult::kParsed;
}
