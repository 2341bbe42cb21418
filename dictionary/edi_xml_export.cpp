// The XML export: the writer, its escaping, the loop nesting of a
// transaction's segments and the error blocks.
#include "dictionary/edi_xml_export.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dictionary/dct_format.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_hl7_escapes.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"

namespace {

// ---- Fixed texts of the document ----
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>";
constexpr std::string_view kDefaultStylesheetType = "text/xsl";
constexpr std::string_view kCrLf = "\r\n";

// Header keys written as attributes, by standard.
constexpr std::array<const char*, 15> kIsaKeys = {
    EDIKey::kAuthQual,     EDIKey::kAuthId,     EDIKey::kSecurityQual, EDIKey::kSecurityId, EDIKey::kSenderQual,
    EDIKey::kSenderId,     EDIKey::kReceiverQual, EDIKey::kReceiverId, EDIKey::kDate,       EDIKey::kTime,
    EDIKey::kStandard,     EDIKey::kVersion,    EDIKey::kControl,      EDIKey::kAck,        EDIKey::kTest};
constexpr std::array<const char*, 18> kUnbKeys = {
    EDIKey::kStandard,       EDIKey::kVersion,      EDIKey::kSenderId,   EDIKey::kSenderQual,
    EDIKey::kSenderReturn,   EDIKey::kReceiverId,   EDIKey::kReceiverQual, EDIKey::kReceiverReturn,
    EDIKey::kDate,           EDIKey::kTime,         EDIKey::kControl,    EDIKey::kSecurityId,
    EDIKey::kSecurityQual,   EDIKey::kAppRef,       EDIKey::kPriority,   EDIKey::kAck,
    EDIKey::kAuthId,         EDIKey::kTest};
constexpr std::array<const char*, 12> kFhsKeys = {
    EDIKey::kSeparator, EDIKey::kEncodingChars, EDIKey::kSenderApp, EDIKey::kSenderId,
    EDIKey::kReceiverApp, EDIKey::kReceiverId,  EDIKey::kDate,      EDIKey::kSecurityId,
    EDIKey::kName,      EDIKey::kHeaderComment, EDIKey::kControl,   EDIKey::kReferenceId};
constexpr std::array<const char*, 8> kGsKeys = {EDIKey::kGroup, EDIKey::kSender,  EDIKey::kReceiver,
                                                EDIKey::kDate,  EDIKey::kTime,    EDIKey::kControl,
                                                EDIKey::kStandard, EDIKey::kVersion};
// The mailbag properties of a file, in record order.
constexpr std::array<const char*, 15> kMailbagKeys = {
    "version", "logon-id", "logon-password", "sender-qual", "sender-id",       "receiver-qual",  "receiver-id",
    "date",    "time",     "tz",             "control",     "test",            "trailer-control", "trailer-count",
    "trailer-ack-count"};

using KeyList = std::span<const char* const>;

KeyList InterchangeKeys(int standard) {
  switch (standard) {
    case EDIStandard::EDIFACT: return kUnbKeys;
    case EDIStandard::HL7: return kFhsKeys;
    default: return kIsaKeys;
  }
}

const char* InterchangeType(int standard) {
  switch (standard) {
    case EDIStandard::X12: return "ISA";
    case EDIStandard::EDIFACT: return "UNB";
    case EDIStandard::HL7: return "FHS";
    case EDIStandard::GEIS: return "GES";
    case EDIStandard::TRADACOMS: return "STX";
    case EDIStandard::PrivateFile: return "PRH";
    default: return "ISA";
  }
}

// The group's type attribute follows its interchange's standard; null: none.
const char* GroupType(int envStandard) {
  switch (envStandard) {
    case EDIStandard::X12: return "GS";
    case EDIStandard::EDIFACT: return "UNG";
    case EDIStandard::HL7: return "BHS";
    case EDIStandard::TRADACOMS: return nullptr;
    default: return "OTH";
  }
}

KeyList GroupKeys(int standard) {
  return standard == EDIStandard::HL7 ? KeyList(kFhsKeys) : KeyList(kGsKeys);
}

// ---- Escaping ----
// Not the pages' EscapeHtml: XML needs more than "&", "<" and ">". Attribute values also need
// '"' and their line ends and tabs as character references (or a reader folds them into
// blanks), and control bytes, which XML forbids even escaped, are written as private-use
// characters so that no byte of the file is lost. One table pass keeps the export fast.

enum : unsigned char { kPlain = 0, kEntity = 1, kControl = 2, kAttrOnly = 4, kLineFeed = 8 };

// What a text needs escaped: content or attribute value, and in content whether a line feed is
// written as CR LF (an export whose every line end is CR LF).
constexpr unsigned char kTextMask = kEntity | kControl;
constexpr unsigned char kTextCrLfMask = kEntity | kControl | kLineFeed;
constexpr unsigned char kAttrMask = kEntity | kControl | kAttrOnly;

struct EscapeTable {
  std::array<unsigned char, 256> cls{};
  EscapeTable() {
    for (int b = 0; b < 0x20; ++b) cls[b] = kControl;
    cls['\t'] = kAttrOnly;
    cls['\n'] = kAttrOnly | kLineFeed;
    cls['\r'] = kEntity;
    for (unsigned char c : {'&', '<', '>', '"'}) cls[c] = kEntity;
  }
};
const EscapeTable kEscape;

// The longest escaped form of one byte ("&#xE01D;").
constexpr std::size_t kMaxEscaped = 8;

template <std::size_t N>
char* PutLiteral(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + (N - 1);
}

// Writes the escaped form of a byte that needs one at `out` (at most kMaxEscaped bytes) and
// answers its end.
char* EscapeByteTo(unsigned char c, char* out, unsigned char mask) {
  if (c == '\n' && !(mask & kAttrOnly)) return PutLiteral(out, "\r\n");  // a line feed of content in a CR LF export
  switch (c) {
    case '&': return PutLiteral(out, "&amp;");
    case '<': return PutLiteral(out, "&lt;");
    case '>': return PutLiteral(out, "&gt;");
    case '"': return PutLiteral(out, "&quot;");
    case '\r': return PutLiteral(out, "&#13;");
    case '\n': return PutLiteral(out, "&#10;");
    case '\t': return PutLiteral(out, "&#9;");
    default: {
      static const char kHex[] = "0123456789ABCDEF";
      const char ref[] = {'&', '#', 'x', 'E', '0', kHex[c >> 4], kHex[c & 15], ';'};
      std::memcpy(out, ref, sizeof ref);
      return out + sizeof ref;
    }
  }
}

// Whether any of 8 bytes might need escaping in some form: a byte below 0x20, '&', '<', '>' or
// '"' (each test is exact for "any byte of the word"; the table decides for each byte).
inline bool MayNeedEscape(std::uint64_t v) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const auto hasZero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  const std::uint64_t below = (v - kOnes * 0x20) & ~v & kHigh;
  return (below | hasZero(v ^ (kOnes * '&')) | hasZero(v ^ (kOnes * '<')) | hasZero(v ^ (kOnes * '>')) |
          hasZero(v ^ (kOnes * '"'))) != 0;
}

// Writes `text` escaped at `out`, which has room for kMaxEscaped bytes per byte of it, and
// answers the end. With `subComponent` (0-255) a NUL and the marker after it are an HL7
// sub-component separator, written as that byte escaped. Runs of 8 bytes that need nothing
// are copied as they are.
char* EscapeTo(std::string_view text, char* out, unsigned char mask, int subComponent = -1, int rawSub = -1) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (!MayNeedEscape(word)) {
        std::memcpy(out, &word, 8);
        p += 8, out += 8;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(*p++);
    if (!(kEscape.cls[c] & mask)) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if ((c == 0 || c == rawSub) && subComponent >= 0) {
      const auto sub = static_cast<unsigned char>(subComponent);
      if (kEscape.cls[sub] & mask) out = EscapeByteTo(sub, out, mask);
      else *out++ = static_cast<char>(sub);
      if (c == 0 && p < end) ++p;  // the marker
      continue;
    }
    out = EscapeByteTo(c, out, mask);
  }
  return out;
}

void AppendEscaped(std::string_view text, std::string& out, unsigned char mask) {
  std::size_t start = 0;
  char escaped[kMaxEscaped];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!(kEscape.cls[c] & mask)) continue;
    out.append(text, start, i - start);
    out.append(escaped, EscapeByteTo(c, escaped, mask));
    start = i + 1;
  }
  out.append(text, start, std::string_view::npos);
}

// ---- Packed values ----

// One non-empty value of a segment: element, repeat and component (0-based),
// its bytes with any HL7 sub-component separators (NUL 3) still in them.
struct Piece {
  int element;
  int repeat;
  int component;
  int repeats;  // the element's repeat count
  std::string_view text;
};

// How the scans below see a segment's values. The two-byte form GetBuffer gives: a NUL and the
// separator's level, ended by NUL NUL, so that the end reads as a separator of level 0.
struct PackedScan {
  static constexpr std::size_t kWidth = 2;
  static bool Separator(const char* p, std::size_t i) { return p[i] == 0; }
  static char Level(const char* p, std::size_t i) { return p[i + 1]; }
};
// Values read through the table of byte kinds the segment hands out with them (a byte is a value
// byte or a separator of its level); the end of the text reads as a separator.
struct KindsScan {
  static constexpr std::size_t kWidth = 1;
  const char* kind;  // EDIByteKinds::kind
  std::size_t size;  // of the text
  bool Separator(const char* p, std::size_t i) const { return i >= size || Level(p, i) != 0; }
  char Level(const char* p, std::size_t i) const { return kind[static_cast<unsigned char>(p[i])]; }
};

// The packed values of one element, `p[start, end)` (a separator or the end at p[end]): its
// pieces in component order, and for each component its repeats in order.
template <class Scan>
void CollectRepeatedElement(const Scan& scan, const char* p, std::size_t start, std::size_t end, int element,
                            std::vector<Piece>& pieces) {
  pieces.clear();
  int repeat = 0, component = 0;
  for (std::size_t i = start, from = start;; i += Scan::kWidth, from = i) {
    while (!scan.Separator(p, i)) ++i;
    while (i < end && scan.Level(p, i) == EDIPacked::kSubComponent) {  // a sub-component separator stays inside
      i += Scan::kWidth;
      while (!scan.Separator(p, i)) ++i;
    }
    if (i > from) pieces.push_back({element, repeat, component, 1, std::string_view(p + from, i - from)});
    if (i >= end) break;
    if (scan.Level(p, i) == EDIPacked::kComponent) ++component;
    else if (scan.Level(p, i) == EDIPacked::kRepeat) ++repeat, component = 0;
  }
  // Components outer, repeats inner; a stable order keeps the repeats in order.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.component < b.component; });
  for (Piece& piece : pieces) piece.repeats = repeat + 1;
}

// A dictionary record's fixed-width identifier.
std::string_view RecordId(const unsigned char* record) {
  const char* id = reinterpret_cast<const char*>(record + dct::kElemId);
  return {id, strnlen(id, dct::kElemIdLen)};
}

void AppendTwoDigits(int n, std::string& out) {
  if (n >= 100) {
    out += std::to_string(n);
    return;
  }
  out += static_cast<char>('0' + n / 10);
  out += static_cast<char>('0' + n % 10);
}

// Loop names of a row path: without the area and without the tag (B.PO1.N1.N3 gives PO1, N1).
constexpr int kMaxLoops = 32;

template <typename Each>
void ForEachLoopName(std::string_view key, Each&& each) {
  const std::size_t first = key.find('.');
  const std::size_t last = key.rfind('.');
  if (first == std::string_view::npos || first == last) return;
  std::string_view loops = key.substr(first + 1, last - first - 1);
  for (int count = 0; count < kMaxLoops; ++count) {
    const std::size_t dot = loops.find('.');
    each(loops.substr(0, dot));
    if (dot == std::string_view::npos) break;
    loops.remove_prefix(dot + 1);
  }
}

bool HasOwnMessages(const CEDIMessageList& list) { return list.GetFirst() != nullptr; }

// How an export ends its lines: the document's lines, the error blocks' lines, and what a line
// feed of content becomes. Error-block lines end with CR LF; in a file whose every LF was
// stored as CR LF they end with CR CR LF.
struct LineEnds {
  std::string_view line;
  std::string_view error;
  unsigned char textMask;
};
// The export as text in memory.
constexpr LineEnds kLfEnds{"\n", kCrLf, kTextMask};
// A file written with every LF stored as CR LF, the error blocks' CR LF included.
constexpr LineEnds kFileEnds{kCrLf, "\r\r\n", kTextMask};
// Every LF not after a CR stored as CR LF: the error blocks keep their CR LF and a line feed
// of content becomes CR LF too.
constexpr LineEnds kCrLfEnds{kCrLf, kCrLf, kTextCrLfMask};

// The error blocks' text as it is made: a writer may take it away and empty it (`spill`) once it
// has grown long, so that a long finding (one quoting a long value) is escaped a share at a time
// and never whole into it.
struct ErrorText {
  std::string& out;
  std::function<void(std::string&)> spill;  // none: the text keeps everything

  void Escaped(std::string_view text, unsigned char mask) {
    constexpr std::size_t kShare = 1 << 16;
    for (; spill && text.size() > kShare; text.remove_prefix(kShare)) {
      AppendEscaped(text.substr(0, kShare), out, mask);
      Spill();
    }
    AppendEscaped(text, out, mask);
    if (out.size() > kShare) Spill();
  }
  void Spill() {
    if (spill) spill(out);
  }
};

void AppendErrorBlock(ErrorText& text, std::string_view start, std::string_view value, const CEDIMessageList& list,
                      const LineEnds& ends) {
  std::string& out = text.out;
  out += start;
  XmlEscape(value, out, true);
  out += "\">";
  out += ends.error;
  for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) {
    out += "<ErrorMsg>";
    text.Escaped(m->GetText(), ends.textMask);
    out += "</ErrorMsg>";
    out += ends.error;
  }
  out += "</Error>";
  out += ends.error;
}

void AppendTxnErrors(const CEDITxn& txn, ErrorText& out, const LineEnds& end) {
  if (HasOwnMessages(txn.Messages()))
    AppendErrorBlock(out, "<Error type=\"MESSAGE\" ctrl=\"", txn.GetProperty(EDIKey::kControl), txn.Messages(), end);
  for (const CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
    if (seg->GetErrorCount() > 0)
      AppendErrorBlock(out, "<Error type=\"SEGMENT\" name=\"", seg->GetTableKey(), seg->Messages(), end);
  }
}

void AppendGroupErrors(const CEDIGrp& grp, ErrorText& out, const LineEnds& end) {
  if (HasOwnMessages(grp.Messages()))
    AppendErrorBlock(out, "<Error type=\"GROUP\" ctrl=\"", grp.GetPropertyText(EDIKey::kControl), grp.Messages(), end);
  for (const CEDITxn* txn = grp.GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn))
    AppendTxnErrors(*txn, out, end);
}

void AppendEnvErrors(const CEDIEnv& env, ErrorText& out, const LineEnds& end) {
  if (HasOwnMessages(env.Messages()))
    AppendErrorBlock(out, "<Error type=\"ENVELOPE\" ctrl=\"", env.GetPropertyText(EDIKey::kControl), env.Messages(), end);
  for (const CEDIGrp* grp = env.GetFirstGroup(); grp; grp = grp->GetNext()) AppendGroupErrors(*grp, out, end);
}

// A text the writer writes again and again (an element line's head, an end tag with its line
// end), kept with zero bytes after it so that it is copied in whole blocks of kBlock bytes
// instead of byte by byte.
class BlockText {
 public:
  static constexpr std::size_t kBlock = 16;

  BlockText() { Assign({}); }
  explicit BlockText(std::string_view text) { Assign(text); }
  void Assign(std::string_view text) {
    m_size = text.size();
    m_bytes.assign(text);
    m_bytes.append(kBlock, '\0');
  }
  const char* Data() const { return m_bytes.data(); }
  std::size_t Size() const { return m_size; }
  std::string_view View() const { return {m_bytes.data(), m_size}; }

 private:
  std::string m_bytes;
  std::size_t m_size = 0;
};

// The document writer: text gathers in a buffer of a chunk's bytes, written through a pointer,
// that goes to the sink whenever it is full. Line ends are written in their final form from
// the start (so nothing is translated afterwards).
class XmlWriter {
 public:
  XmlWriter(CFileStream& stream, const LineEnds& ends, const CXmlNameMap* names)
      : XmlWriter([&stream](std::string_view piece) { return stream.Write(piece), true; }, ends, names,
                  kStreamChunk) {}
  XmlWriter(XmlPieceSink sink, const LineEnds& ends, const CXmlNameMap* names,
            std::size_t chunk = kPieceChunk)
      : m_sink(std::move(sink)),
        m_ends(ends),
        m_nl(ends.line),
        m_names(names && !names->empty() ? names : nullptr),
        m_elementEnd(std::string("</Element>").append(m_nl)),
        m_segmentEnd(std::string("</Segment>").append(m_nl)),
        m_repeatingEnd(std::string("</RepeatingSegment>").append(m_nl)),
        m_loopEnd(std::string("</Loop>").append(m_nl)),
        m_data(new char[chunk + BlockText::kBlock]),
        m_pos(m_data.get()),
        m_end(m_data.get() + chunk) {}
  ~XmlWriter() { Flush(); }
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  [[gnu::always_inline]] void Raw(std::string_view s) {
    if (s.size() > Room()) [[unlikely]]
      return RawLong(s);
    std::memcpy(m_pos, s.data(), s.size());
    m_pos += s.size();
  }
  // A block text, in whole blocks: the buffer keeps a block's room behind its end for the last.
  [[gnu::always_inline]] void Raw(const BlockText& t) {
    const std::size_t n = t.Size();
    if (n > Room()) [[unlikely]]
      return RawLong(t.View());
    const char* from = t.Data();
    for (std::size_t k = 0; k < n; k += BlockText::kBlock)
      std::memcpy(m_pos + k, from + k, BlockText::kBlock);
    m_pos += n;
  }
  // Text followed by a line end.
  void Line(std::string_view s) {
    Raw(s);
    Raw(m_nl);
  }
  // Escaped text: content (with HL7 sub-component separators) or an attribute value.
  void Text(std::string_view s) { Escaped(s, m_ends.textMask, m_subComponent, m_rawSub); }
  void AttrText(std::string_view s) { Escaped(s, kAttrMask, -1); }
  // A value as a reader sees it: HL7 escape sequences decoded.
  [[gnu::always_inline]] void ValueText(std::string_view s) {
    if (!m_hl7) [[likely]] {
      if (s.size() * kMaxEscaped <= Room()) [[likely]] {
        m_pos = EscapeTo(s, m_pos, m_ends.textMask, m_subComponent, m_rawSub);
        return;
      }
      return Text(s);
    }
    if (!HasHL7Escapes(s, *m_hl7)) return Text(s);
    // Decoded a share at a time: a long value takes no copy of its size. Its separators come
    // out packed, apart from a decoded byte that is the same.
    for (std::size_t from = 0; from < s.size();) {
      m_decoded.clear();
      from = AppendHL7DecodedFrom(s, *m_hl7, m_decoded, from, kPieceChunk, static_cast<char>(std::max(m_rawSub, 0)));
      Escaped(m_decoded, m_ends.textMask, m_subComponent, -1);
    }
  }
  void Attr(std::string_view key, std::string_view value) {
    m_scratch.clear();
    WriteXmlAttribute(key, value, m_scratch);
    Raw(m_scratch);
  }
  void Flush();
  // False once the sink refused a piece (what follows is dropped).
  bool Ok() const { return !m_failed; }

  void Document(const CEDIFile& file, const CXmlStylesheetRef* stylesheet);
  void Interchange(const CEDIEnv& env);
  void Group(const CEDIGrp& grp, int envStandard);
  void Transaction(const CEDITxn& txn);
  void Segment(const CEDISeg& seg);

 private:
  // The pieces a sink receives. A file stream is handed pieces of 128 KB, so that they are 64 KB
  // or more and reach its file without a copy into its own buffer (a piece ends when a text does
  // not fit, and an escaped value takes room for 8 bytes a byte).
  static constexpr std::size_t kPieceChunk = 1 << 16;
  static constexpr std::size_t kStreamChunk = 1 << 17;

  std::size_t Room() const { return static_cast<std::size_t>(m_end - m_pos); }
  void RawLong(std::string_view s);
  // `subComponent`: the byte an HL7 sub-component separator is written as, the separator a NUL
  // and its marker, or the byte `rawSub` (values read where they are).
  void Escaped(std::string_view s, unsigned char mask, int subComponent, int rawSub = -1);

  // Hashes texts and views alike, so a code is looked up without a copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // A code of at most 8 bytes as one number (its bytes, first lowest) and its length.
  struct CodeKey {
    std::uint64_t bytes = 0;
    std::size_t size = 0;
    bool operator==(const CodeKey&) const = default;
  };
  static bool ShortCode(std::string_view code, CodeKey& key) {
    if (code.size() > 8) return false;
    key.bytes = 0;
    key.size = code.size();
    for (std::size_t k = 0; k < code.size(); ++k)
      key.bytes |= static_cast<std::uint64_t>(static_cast<unsigned char>(code[k])) << (8 * k);
    return true;
  }
  // A short code described lately and its description.
  struct RecentCode {
    CodeKey key;
    const std::string* description = nullptr;
  };
  // The descriptions of the codes an element line met so far, and the short codes it described
  // lately with the address of their description (an element of a segment's usage mostly holds
  // the same few codes).
  struct CodeDescriptions {
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> byCode;
    std::array<RecentCode, 4> recent{};
    unsigned nextRecent = 0;
  };
  // The cached opening of an element line: `<Element type="ID" name="TITLE"`, the element's
  // definition (null when the segment's definition has none for the element or component:
  // the line is written by its position instead), and, where its values are codes its
  // dictionary can describe, their descriptions. A definition's elements stay as they are while
  // the file is exported.
  struct ElementHead {
    BlockText closed;  // the head with its ">"; without it for a line with further attributes
    CEDIDictElem* def = nullptr;
    int component = 0;
    std::unique_ptr<CodeDescriptions> codes;  // null: the values are not described
  };
  // Per segment definition: the segment's opening line, the opening line of a run of its
  // repeats, and its element-line heads by element and component, made when first needed. One
  // lookup per segment, none per value.
  struct SegmentHeads {
    CEDIDictSeg* def = nullptr;
    BlockText head;
    BlockText repeating;
    std::vector<std::vector<std::unique_ptr<ElementHead>>> elements;
  };
  // A loop met in the document: its opening line (`<Loop type="NAME">` and the line end). One per
  // name, so the loops open are compared by these instead of by their names.
  struct LoopLevel {
    BlockText open;
  };
  // Where a row of a transaction's definition puts its segments: the loops of its row path,
  // outermost first, and whether its segment starts a new iteration of the innermost one; and the
  // heads of the segment definition met on the row last. Made when the row is first met.
  struct RowPlan {
    std::uint32_t firstLoop = 0;  // where its loops start in m_rowLoops
    std::uint16_t loopCount = 0;
    bool made = false;
    bool opensLoop = false;
    const CEDIDictSeg* segmentDef = nullptr;
    SegmentHeads* heads = nullptr;
  };
  ElementHead& HeadOf(const char* tag, int element, int component) {
    const auto e = static_cast<std::size_t>(element), c = static_cast<std::size_t>(component);
    auto& elements = m_current->elements;
    if (e < elements.size() && c < elements[e].size() && elements[e][c]) return *elements[e][c];
    return MakeHead(tag, element, component);
  }
  ElementHead& MakeHead(const char* tag, int element, int component);
  SegmentHeads& HeadsOf(const CEDISeg& seg, CEDIDictSeg* def);
  void SelectSegment(const CEDISeg& seg, RowPlan* plan);
  void SegmentBody(const CEDISeg& seg);
  void ElementLines(const CEDISeg& seg);
  // The element lines of values `p[0, n)` as the scan reads them (which sees their end at n).
  template <class Scan>
  [[gnu::always_inline]] inline void ElementLinesOf(const Scan& scan, const CEDISeg& seg, const char* p,
                                                    std::size_t n);
  // The element lines of the two-byte form of the values (out of line: most segments' values are
  // read where they are).
  [[gnu::noinline]] void PackedElementLines(const CEDISeg& seg);
  // Whether values read through `kinds` hold a sub-component separator.
  bool HoldsSubComponents(const EDIByteKinds& kinds, std::string_view text);
  [[gnu::noinline]] void NoteKinds(const EDIByteKinds& kinds);
  const std::string& Describe(ElementHead& head, std::string_view code);
  [[gnu::always_inline]] inline void ElementLine(const CEDISeg& seg, const Piece& piece);
  const LoopLevel* LoopNamed(std::string_view name);
  RowPlan& PlanOf(const CEDISeg& seg, const CEDITxn& txn, const CEDIDictTxn* def, std::vector<RowPlan>* rows);
  const LoopLevel* const* LoopsOf(const RowPlan& plan) const;
  void CloseLoop();
  void CloseRepeating();

  XmlPieceSink m_sink;
  bool m_failed = false;
  const LineEnds& m_ends;
  std::string_view m_nl;  // the line end
  const CXmlNameMap* m_names;
  const BlockText m_elementEnd;    // "</Element>" and the line end
  const BlockText m_segmentEnd;    // "</Segment>" and the line end
  const BlockText m_repeatingEnd;  // "</RepeatingSegment>" and the line end
  const BlockText m_loopEnd;       // "</Loop>" and the line end
  std::unique_ptr<char[]> m_data;
  char* m_pos;
  char* m_end;
  std::string m_scratch;  // attributes and error blocks on their way into the buffer
  unsigned char m_subComponent = '&';
  const CEDIDelimiters* m_hl7 = nullptr;  // the HL7 interchange's delimiters, whose escapes values decode
  // The byte that is a sub-component separator in the values read where they are (-1: none):
  // written as the separator, and an escape ends at it as at a packed one.
  int m_rawSub = -1;
  std::string m_decoded;
  bool m_repeatingOpen = false;
  // Caches for this document (definitions live as long as their dictionaries).
  std::unordered_map<const CEDIDictSeg*, SegmentHeads> m_segments;
  SegmentHeads* m_current = nullptr;  // the heads of the segment being written, null without a definition
  std::unordered_map<std::string, std::unique_ptr<LoopLevel>, TextHash, std::equal_to<>> m_loops;
  std::unordered_map<const CEDIDictTxn*, std::vector<RowPlan>> m_rowPlans;
  std::vector<const LoopLevel*> m_rowLoops;  // the loops of every row's plan, each plan's in one run
  RowPlan m_loosePlan;  // a segment the rows of its transaction's definition do not place
  std::vector<const LoopLevel*> m_looseLoops;  // its loops
  std::vector<Piece> m_pieces;
  std::string m_packed;  // the packed values of a segment that keeps them in the bytes read
  std::string m_ended;   // packed values given without their final NUL NUL, with it
  // The table of byte kinds last handed out with values, and the byte it reads as a sub-component
  // separator (-1 for none).
  const EDIByteKinds* m_kinds = nullptr;
  int m_subComponentByte = -1;
};

void XmlWriter::Flush() {
  char* const start = m_data.get();
  if (m_pos == start) return;
  if (!m_failed && !m_sink(std::string_view(start, static_cast<std::size_t>(m_pos - start)))) m_failed = true;
  m_pos = start;
}

void XmlWriter::RawLong(std::string_view s) {
  while (!s.empty()) {
    if (Room() == 0) Flush();
    const std::size_t n = std::min(Room(), s.size());
    std::memcpy(m_pos, s.data(), n);
    m_pos += n;
    s.remove_prefix(n);
  }
}

void XmlWriter::Escaped(std::string_view s, unsigned char mask, int subComponent, int rawSub) {
  if (s.size() * kMaxEscaped > Room()) [[unlikely]] {
    Flush();
    // Longer than a buffer takes escaped: escaped a buffer's share at a time, never whole.
    while (s.size() * kMaxEscaped > Room()) {
      std::size_t n = Room() / kMaxEscaped;
      // A sub-component separator (a NUL and its marker) stays in one share.
      if (subComponent >= 0 && s[n - 1] == 0) --n;
      m_pos = EscapeTo(s.substr(0, n), m_pos, mask, subComponent, rawSub);
      s.remove_prefix(n);
      Flush();
    }
  }
  m_pos = EscapeTo(s, m_pos, mask, subComponent, rawSub);
}

void XmlWriter::Document(const CEDIFile& file, const CXmlStylesheetRef* stylesheet) {
  Raw(kDeclaration);
  if (stylesheet && !stylesheet->href.empty()) {
    Raw("<?xml-stylesheet type=\"");
    AttrText(stylesheet->type.empty() ? kDefaultStylesheetType : std::string_view(stylesheet->type));
    Raw("\" href=\"");
    AttrText(stylesheet->href);
    Line("\"?>");
  }
  if (file.IsMailbag()) {
    Raw("<Batch ");
    for (const char* key : kMailbagKeys) Attr(key, file.GetProperty(key));
    Raw(">");
  } else {
    Line("<Batch>");
  }
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env && !m_failed; env = env->GetNext()) Interchange(*env);
  Line("</Batch>");
  Flush();
}

void XmlWriter::Interchange(const CEDIEnv& env) {
  m_scratch.clear();
  ErrorText errors{m_scratch, [this](std::string& text) {
                     Raw(text);
                     text.clear();
                   }};
  AppendEnvErrors(env, errors, m_ends);
  Raw(m_scratch);
  const int standard = env.GetStandard();
  Raw("<Interchange ");
  Attr("type", InterchangeType(standard));
  for (const char* key : InterchangeKeys(standard)) Attr(key, env.GetPropertyText(key));
  Raw(">");
  m_subComponent = env.Delimiters().subComponent;
  m_hl7 = standard == EDIStandard::HL7 ? &env.Delimiters() : nullptr;
  for (const CEDIGrp* grp = env.GetFirstGroup(); grp; grp = grp->GetNext()) Group(*grp, standard);
  Line("</Interchange>");
}

void XmlWriter::Group(const CEDIGrp& grp, int envStandard) {
  Raw("<FunctionalGroup ");
  if (const char* type = GroupType(envStandard)) Attr("type", type);
  for (const char* key : GroupKeys(grp.GetStandard())) Attr(key, grp.GetPropertyText(key));
  Raw(">");
  for (const CEDITxn* txn = grp.GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) Transaction(*txn);
  Line("</FunctionalGroup>");
}

const XmlWriter::LoopLevel* XmlWriter::LoopNamed(std::string_view name) {
  auto found = m_loops.find(name);
  if (found != m_loops.end()) return found->second.get();
  auto level = std::make_unique<LoopLevel>();
  std::string open = "<Loop type=\"";
  XmlEscape(name, open, true);
  open += "\">";
  open += m_nl;
  level->open.Assign(open);
  return m_loops.emplace(std::string(name), std::move(level)).first->second.get();
}

XmlWriter::RowPlan& XmlWriter::PlanOf(const CEDISeg& seg, const CEDITxn& txn, const CEDIDictTxn* def,
                                      std::vector<RowPlan>* rows) {
  const int row = seg.GetRowIndex();
  const bool onRow = def && row >= 0 && row < def->GetRowCount();
  // A segment of this transaction on a row of its definition: the row's plan, made once. (Its
  // row path is what the segment's GetTableKey answers.)
  RowPlan* plan = &m_loosePlan;
  if (onRow && rows && seg.GetParent() == static_cast<const CEDIParseObject*>(&txn)) {
    plan = &(*rows)[static_cast<std::size_t>(row)];
    if (plan->made) return *plan;
  }
  const bool loose = plan == &m_loosePlan;
  const std::string_view key = loose ? std::string_view(seg.GetTableKey()) : def->GetRowPath(row);
  plan->made = true;
  plan->opensLoop = onRow && def->GetRowLoopId(row)[0] != '\0';
  std::vector<const LoopLevel*>& loops = loose ? m_looseLoops : m_rowLoops;
  if (loose) loops.clear();
  plan->firstLoop = static_cast<std::uint32_t>(loops.size());
  ForEachLoopName(key, [&](std::string_view name) { loops.push_back(LoopNamed(name)); });
  plan->loopCount = static_cast<std::uint16_t>(loops.size() - plan->firstLoop);
  return *plan;
}

const XmlWriter::LoopLevel* const* XmlWriter::LoopsOf(const RowPlan& plan) const {
  return (&plan == &m_loosePlan ? m_looseLoops.data() : m_rowLoops.data()) + plan.firstLoop;
}

void XmlWriter::CloseLoop() {
  CloseRepeating();
  Raw(m_loopEnd);
}

void XmlWriter::CloseRepeating() {
  if (!m_repeatingOpen) return;
  Raw(m_repeatingEnd);
  m_repeatingOpen = false;
}

void XmlWriter::Transaction(const CEDITxn& txn) {
  CEDIDictTxn* def = DefinitionOf(txn);
  Raw("<Document type=\"");
  AttrText(txn.GetProperty(EDIKey::kTxn));
  if (def) {
    Raw("\" name=\"");
    AttrText(def->GetTitle());
  }
  Line("\">");

  std::vector<RowPlan>* rows = nullptr;
  if (def) {
    rows = &m_rowPlans[def];
    if (rows->empty()) rows->resize(static_cast<std::size_t>(std::max(def->GetRowCount(), 0)));
  }
  std::array<const LoopLevel*, kMaxLoops> open{};  // the loops open now, outermost first
  int openCount = 0;
  const char* prevTag = nullptr;
  m_repeatingOpen = false;
  for (const CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
    RowPlan& plan = PlanOf(*seg, txn, def, rows);
    const int count = plan.loopCount;
    const LoopLevel* const* loops = LoopsOf(plan);
    // The first level that changes: a different loop, a level the old path did not have, or the
    // innermost level of a segment that starts a new iteration of its loop. Every open loop from
    // there inwards is closed, and the new path's loops from there are opened.
    int keep = 0;
    while (keep < openCount && keep < count && open[static_cast<std::size_t>(keep)] == loops[keep])
      ++keep;
    if (keep < openCount || keep < count || plan.opensLoop) {
      if (plan.opensLoop && keep == count && keep > 0) --keep;
      for (int i = openCount; i > keep; --i) CloseLoop();
      for (int i = keep; i < count; ++i) {
        const LoopLevel* level = loops[i];
        CloseRepeating();
        Raw(level->open);
        open[static_cast<std::size_t>(i)] = level;
      }
      openCount = count;
    }
    SelectSegment(*seg, &plan);
    const char* tag = seg->GetTag();
    if (!prevTag || (tag != prevTag && (tag[0] != prevTag[0] || std::strcmp(tag, prevTag) != 0))) {
      CloseRepeating();
      if (m_current) {
        Raw(m_current->repeating);
      } else {
        Raw("<RepeatingSegment type=\"");
        AttrText(tag);
        Line("\">");
      }
      m_repeatingOpen = true;
    }
    prevTag = tag;
    SegmentBody(*seg);
  }
  CloseRepeating();
  for (int i = openCount; i > 0; --i) CloseLoop();
  Line("</Document>");
}

XmlWriter::SegmentHeads& XmlWriter::HeadsOf(const CEDISeg& seg, CEDIDictSeg* def) {
  SegmentHeads& heads = m_segments[def];
  if (heads.def) return heads;
  heads.def = def;
  std::string text = "<Segment type=\"";
  XmlEscape(seg.GetTag(), text, true);
  text += "\" name=\"";
  XmlEscape(def->GetTitle(), text, true);
  text += "\">";
  text += m_nl;
  heads.head.Assign(text);
  text = "<RepeatingSegment type=\"";
  XmlEscape(seg.GetTag(), text, true);
  text += "\">";
  text += m_nl;
  heads.repeating.Assign(text);
  return heads;
}

// Sets the heads of the segment about to be written (none without a definition); `plan`, when
// given, keeps those of the definition its row met last.
void XmlWriter::SelectSegment(const CEDISeg& seg, RowPlan* plan) {
  CEDIDictSeg* def = DefinitionOf(seg);
  if (!def) {
    m_current = nullptr;
    return;
  }
  if (plan && plan->segmentDef == def) {
    m_current = plan->heads;
    return;
  }
  m_current = &HeadsOf(seg, def);
  if (plan) {
    plan->segmentDef = def;
    plan->heads = m_current;
  }
}

XmlWriter::ElementHead& XmlWriter::MakeHead(const char* tag, int element, int component) {
  auto& elements = m_current->elements;
  if (elements.size() <= static_cast<std::size_t>(element)) elements.resize(static_cast<std::size_t>(element) + 1);
  auto& components = elements[static_cast<std::size_t>(element)];
  if (components.size() <= static_cast<std::size_t>(component)) components.resize(static_cast<std::size_t>(component) + 1);
  std::unique_ptr<ElementHead>& slot = components[static_cast<std::size_t>(component)];
  if (slot) return *slot;
  slot = std::make_unique<ElementHead>();
  ElementHead& h = *slot;
  CEDIDictElem* def = m_current->def->GetElementDef(element);
  const unsigned char* record = def ? def->GetComponentRecord(component) : nullptr;
  if (!record) return h;
  const char* title = def->GetComponentTitle(component);
  std::string_view name = title ? title : "";
  if (m_names) {
    std::string key = tag;
    AppendTwoDigits(element + 1, key);
    if (component > 0) AppendTwoDigits(component + 1, key);
    if (auto found = m_names->find(key); found != m_names->end()) name = found->second;
  }
  std::string text = "<Element type=\"";
  XmlEscape(RecordId(record), text, true);
  text += "\" name=\"";
  XmlEscape(name, text, true);
  text += "\">";
  h.closed.Assign(text);
  h.def = def;
  h.component = component;
  // A code is looked up only where the element's dictionary has codes to describe it with.
  if (def->GetDataType(component) == 'I' && def->HasCodeList(component))
    h.codes = std::make_unique<CodeDescriptions>();
  return h;
}

const std::string& XmlWriter::Describe(ElementHead& head, std::string_view code) {
  CodeKey key;
  const bool isShort = ShortCode(code, key);
  if (isShort) {
    for (const RecentCode& recent : head.codes->recent)
      if (recent.description && recent.key == key) return *recent.description;
  }
  CodeDescriptions& codes = *head.codes;
  auto found = codes.byCode.find(code);
  if (found == codes.byCode.end()) {
    found = codes.byCode.emplace(std::string(code), std::string()).first;
    head.def->GetCodeDescription(code, found->second, head.component);
  }
  if (isShort) {
    // Map nodes stay where they are, so the description is kept by its address.
    codes.recent[codes.nextRecent++ % codes.recent.size()] = {key, &found->second};
  }
  return found->second;
}

void XmlWriter::ElementLine(const CEDISeg& seg, const Piece& piece) {
  ElementHead* defined = m_current ? &HeadOf(seg.GetTag(), piece.element, piece.component) : nullptr;
  if (!defined || !defined->def) {
    Raw("<Element loc=\"");
    AttrText(seg.GetTag());
    m_scratch.clear();
    AppendTwoDigits(piece.element + 1, m_scratch);
    Raw(m_scratch);
    Raw("\">");
    ValueText(piece.text);
    Line("</Element>");
    return;
  }
  ElementHead& head = *defined;
  const std::string* description = nullptr;
  if (head.codes) {
    std::size_t codeSize = 0;  // up to a sub-component separator
    while (codeSize < piece.text.size() && piece.text[codeSize] != '\0') ++codeSize;
    const std::string_view code = piece.text.substr(0, codeSize);
    description = &Describe(head, code);
    if (description->empty()) description = nullptr;
  }
  if (!description && piece.repeats <= 1) {
    Raw(head.closed);
  } else {
    Raw(head.closed.View().substr(0, head.closed.Size() - 1));
    if (description) {
      Raw(" value=\"");
      AttrText(*description);
      Raw("\"");
    }
    if (piece.repeats > 1) {
      Raw(" repeat=\"");
      Raw(std::to_string(piece.repeat + 1));
      Raw("\"");
    }
    Raw(">");
  }
  ValueText(piece.text);
  Raw(m_elementEnd);
}

// The element lines of a segment's values, in element order; within an element by component,
// and within a component by repeat. An element without repeats is written as its values are
// read; one with repeats is gathered and ordered first.
void XmlWriter::ElementLines(const CEDISeg& seg) {
  // Values the segment hands out with their table of byte kinds are read where they are, but for
  // a sub-component separator (HL7), which stays inside a piece as the two-byte form has it.
  // A sub-component separator there is written as a packed one is (a packed copy would take
  // twice the values' size).
  std::string_view text;
  const EDIByteKinds* kinds = nullptr;
  if (seg.GetInputValues(text, kinds)) {
    m_rawSub = HoldsSubComponents(*kinds, text) ? m_subComponentByte : -1;
    if (!text.empty()) ElementLinesOf(KindsScan{kinds->kind, text.size()}, seg, text.data(), text.size());
    m_rawSub = -1;
    return;
  }
  PackedElementLines(seg);
}

void XmlWriter::PackedElementLines(const CEDISeg& seg) {
  std::string_view buf = seg.GetBuffer(m_packed);
  if (buf.size() <= 2) return;
  buf.remove_suffix(2);  // the final NUL NUL
  const std::size_t n = buf.size();
  const char* p = buf.data();
  if (p[n] != 0) {  // every scan below stops at a NUL: the final one is checked, not assumed
    m_ended.assign(buf);
    m_ended.append(2, '\0');
    p = m_ended.data();
  }
  ElementLinesOf(PackedScan{}, seg, p, n);
}

bool XmlWriter::HoldsSubComponents(const EDIByteKinds& kinds, std::string_view text) {
  if (&kinds != m_kinds) [[unlikely]]
    NoteKinds(kinds);
  return m_subComponentByte >= 0 && std::memchr(text.data(), m_subComponentByte, text.size());
}

void XmlWriter::NoteKinds(const EDIByteKinds& kinds) {
  m_kinds = &kinds;
  // Cheap enough to do again where segments of two tables alternate.
  const void* found = std::memchr(kinds.kind, EDIPacked::kSubComponent, sizeof kinds.kind);
  m_subComponentByte = found ? static_cast<int>(static_cast<const char*>(found) - kinds.kind) : -1;
}

template <class Scan>
void XmlWriter::ElementLinesOf(const Scan& scan, const CEDISeg& seg, const char* p, std::size_t n) {
  for (std::size_t start = 0, element = 0;; ++element) {
    // The element's end (its separator or the end), whether it holds deeper separators and
    // whether repeats are among them.
    std::size_t end = start;
    bool deeper = false, repeated = false;
    for (;;) {
      while (!scan.Separator(p, end)) ++end;
      if (end >= n || scan.Level(p, end) == EDIPacked::kElement) break;
      deeper = true;
      repeated |= scan.Level(p, end) == EDIPacked::kRepeat;
      end += Scan::kWidth;
    }
    const int number = static_cast<int>(element);
    if (!deeper) {  // one value, as most are
      if (end > start) ElementLine(seg, {number, 0, 0, 1, std::string_view(p + start, end - start)});
    } else if (repeated) {
      CollectRepeatedElement(scan, p, start, end, number, m_pieces);
      for (const Piece& piece : m_pieces) ElementLine(seg, piece);
    } else {
      int component = 0;
      for (std::size_t i = start, from = start;; i += Scan::kWidth, from = i) {
        while (!scan.Separator(p, i)) ++i;
        while (i < end && scan.Level(p, i) == EDIPacked::kSubComponent) {  // a sub-component separator stays inside
          i += Scan::kWidth;
          while (!scan.Separator(p, i)) ++i;
        }
        if (i > from) ElementLine(seg, {number, 0, component, 1, std::string_view(p + from, i - from)});
        if (i >= end) break;
        component += scan.Level(p, i) == EDIPacked::kComponent;
      }
    }
    if (end >= n) break;
    start = end + Scan::kWidth;
  }
}

void XmlWriter::SegmentBody(const CEDISeg& seg) {
  if (m_current) {
    Raw(m_current->head);
  } else {
    Raw("<Segment type=\"");
    AttrText(seg.GetTag());
    Line("\">");
  }
  ElementLines(seg);
  Raw(m_segmentEnd);
}

void XmlWriter::Segment(const CEDISeg& seg) {
  SelectSegment(seg, nullptr);
  SegmentBody(seg);
}

}  // namespace

void XmlEscape(std::string_view text, std::string& out, bool attribute) {
  AppendEscaped(text, out, attribute ? kAttrMask : kTextMask);
}

void WriteXmlAttribute(std::string_view key, std::string_view value, std::string& out) {
  if (value.empty()) return;
  out += key;
  out += "=\"";
  XmlEscape(value, out, true);
  out += "\" ";
}

std::string WriteErrorsXml(const CEDIParseObject& object) {
  std::string text;
  ErrorText out{text, nullptr};
  switch (object.GetKind()) {
    case CEDINodeKind::Interchange: AppendEnvErrors(static_cast<const CEDIEnv&>(object), out, kLfEnds); break;
    case CEDINodeKind::Group: AppendGroupErrors(static_cast<const CEDIGrp&>(object), out, kLfEnds); break;
    case CEDINodeKind::Transaction: AppendTxnErrors(static_cast<const CEDITxn&>(object), out, kLfEnds); break;
    case CEDINodeKind::File:
    case CEDINodeKind::Segment: break;  // the file's own messages are not exported
  }
  return text;
}

void WriteTransactionXml(CFileStream& stream, const CEDITxn& txn, const CXmlNameMap* names) {
  XmlWriter writer(stream, kLfEnds, names);
  writer.Transaction(txn);
}

void WriteSegmentXml(CFileStream& stream, const CEDISeg& segment, const CXmlNameMap* names) {
  XmlWriter writer(stream, kLfEnds, names);
  writer.Segment(segment);
}

bool WriteXmlPieces(const CEDIFile& file, const XmlPieceSink& sink, const CXmlStylesheetRef* stylesheet,
                    const CXmlNameMap* names) {
  XmlWriter writer(sink, kCrLfEnds, names);
  writer.Document(file, stylesheet);
  return writer.Ok();
}

int CEDIFile::WriteXml(CFileStream& stream, const CXmlStylesheetRef* stylesheet, const CXmlNameMap* names) const {
  XmlWriter writer(stream, kLfEnds, names);
  writer.Document(*this, stylesheet);
  return 0;
}

XmlExportStatus CEDIFile::ExportXml(const std::string& path, const CXmlStylesheetRef* stylesheet,
                        const CXmlNameMap* names) const {
  CFileStream stream;
  if (!stream.OpenWrite(path)) return kXmlExportFailed;
  {
    XmlWriter writer(stream, kFileEnds, names);
    writer.Document(*this, stylesheet);
  }
  // A failed write (disk full, a vanished folder) is reported, never taken for success.
  return stream.Close() ? kXmlExportOk : kXmlExportFailed;
}
