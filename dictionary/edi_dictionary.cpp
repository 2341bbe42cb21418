// Reading ".dct" files: the header, the bounds checks of every table, and the table access.
#include "dictionary/edi_dictionary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <tuple>

#include "dictionary/dct_format.h"

namespace dct {

// The caller must supply at least kHeaderSize bytes; ReadImage checks that first. Counts and sizes
// are signed 16-bit values and are taken as they come, so negative ones survive until
// Loader::CheckTable rejects them.
CEDIDictHeader DecodeHeader(const unsigned char* p) {
  CEDIDictHeader h;
  h.magic = U32(p);
  for (int t = 0; t < kDctTableCount; ++t) {
    h.offsets[t] = U32(p + kHdrOffsets + 4 * t);
    h.counts[t] = I16(p + kHdrCounts + 2 * t);
    h.sizes[t] = I16(p + kHdrSizes + 2 * t);
  }
  h.marker = U32(p + kHdrMarker);
  h.format = I16(p + kHdrFormat);
  std::memcpy(h.spare.data(), p + kHdrSpare, 4);
  h.standardCode = U32(p + kHdrCode);
  std::memcpy(h.versionName.data(), p + kHdrVersion, 24);
  return h;
}

// The inverse of DecodeHeader, so a field added to one must be added to the other. Clearing first
// leaves zeros in bytes that no field covers.
void EncodeHeader(const CEDIDictHeader& h, unsigned char* p) {
  std::memset(p, 0, kHeaderSize);
  PutU32(p, h.magic);
  for (int t = 0; t < kDctTableCount; ++t) {
    PutU32(p + kHdrOffsets + 4 * t, h.offsets[t]);
    PutI16(p + kHdrCounts + 2 * t, h.counts[t]);
    PutI16(p + kHdrSizes + 2 * t, h.sizes[t]);
  }
  PutU32(p + kHdrMarker, h.marker);
  PutI16(p + kHdrFormat, h.format);
  std::memcpy(p + kHdrSpare, h.spare.data(), 4);
  PutU32(p + kHdrCode, h.standardCode);
  std::memcpy(p + kHdrVersion, h.versionName.data(), 24);
}

namespace {
struct StandardRow {
  int id;
  const char* name;
  std::uint32_t code;
};
// Two standards share kDctCodeGeneric, so a code cannot be turned back into one identifier. The
// identifiers are not consecutive, which is why the lookups compare them and do not index the
// table.
constexpr StandardRow kStandards[] = {
    {1, "X12", kDctCodeX12},
    {2, "EDIFACT", kDctCodeGeneric},
    {3, "HL7", kDctCodeHL7},
    {5, "TRADACOMS", kDctCodeGeneric},
};
}  // namespace

const char* StandardName(int id) {
  for (const auto& s : kStandards)
    if (s.id == id) return s.name;
  return nullptr;
}
// The match is exact, including case; 0 means unknown.
int StandardIdFromName(std::string_view name) {
  for (const auto& s : kStandards)
    if (name == s.name) return s.id;
  return 0;
}
std::uint32_t CodeForStandard(int id) {
  for (const auto& s : kStandards)
    if (s.id == id) return s.code;
  return 0;
}

}  // namespace dct

using namespace dct;

// The view points into this header and is valid only as long as the header is.
std::string_view CEDIDictHeader::VersionName() const {
  return Text(reinterpret_cast<const unsigned char*>(versionName.data()), versionName.size());
}

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Leading decimal number of a text (0 when it has none).
long LeadingNumber(std::string_view s) {
  long n = 0;
  for (char c : s) {
    // The size test stops the loop before another digit could overflow: n can reach at most
    // 1000000009. "5010X" gives 5010 and "X12" gives 0.
    if (c < '0' || c > '9' || n > 100000000) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string BaseName(const std::string& path) {
  // The separators are tried in the opposite order to StoredFileName. For "a/b\c.dct" this gives
  // "b\c.dct", while StoredFileName works with "c.dct".
  std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The file name as the dictionary records it: the last part of the path, after its last "\"
// (failing that its last "/"), prefixed with the custom or old-guide folder.
std::string StoredFileName(const std::string& path, bool custom) {
  std::size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) cut = path.find_last_of('/');
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  // The custom folder wins over the old-guide folder when both would apply.
  if (custom) return std::string(kDctCustomFolder) + name;
  if (path.find("oldhipaa/") != std::string::npos || path.find("oldhipaa\\") != std::string::npos)
    return std::string(kDctOldHipaaFolder) + name;
  return name;
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, hence the cast for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Checks a file image table by table, so that every later access through an index or offset
// that the image holds stays inside it. The first fault found is described in `error`.
struct CEDIDictionary::Loader {
  // Both members are references, so the header and the image must outlive the loader. fileSize
  // leaves out the trailing zero, so an offset pointing at that zero counts as outside the file.
  const CEDIDictHeader& h;
  const std::vector<unsigned char>& image;  // the file plus one trailing zero byte
  std::size_t fileSize;
  std::string error;

  // Returns false so that a check can report and give up in one statement. The format attribute
  // counts the implicit this as argument 1, which makes fmt argument 2. Messages longer than the
  // buffer are cut.
  bool Fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    error = buf;
    return false;
  }
  int Count(int t) const { return h.counts[t]; }
  // Usable only for a table that has passed CheckTable. The step between records is the size given
  // in the header, which may be larger than the layout needs.
  const unsigned char* Rec(int t, int n) const {
    return image.data() + h.offsets[t] + std::size_t(n) * std::size_t(h.sizes[t]);
  }

  bool CheckTable(int t, std::size_t minSize, int count, const char* what) {
    if (count < 0) return Fail("%s table: negative record count %d", what, count);
    // An empty table passes whatever its offset and size say, as no record of it will be read.
    if (count == 0) return true;
    if (h.sizes[t] < static_cast<int>(minSize))
      return Fail("%s table: record size %d is below %zu", what, h.sizes[t], minSize);
    if (h.offsets[t] < kHeaderSize)
      return Fail("%s table: offset %u lies inside the header", what, h.offsets[t]);
    // Computed in 64 bits so that a large offset cannot wrap round. 100 records of 20 bytes at
    // offset 4000 end at 6000, which is accepted when the file has 6000 bytes or more.
    std::uint64_t end = std::uint64_t(h.offsets[t]) + std::uint64_t(count) * std::uint64_t(h.sizes[t]);
    if (end > fileSize)
      return Fail("%s table: %d records of %d bytes at offset %u run past the end of the file (%zu bytes)",
                  what, count, h.sizes[t], h.offsets[t], fileSize);
    return true;
  }
  // A text offset is valid when it is 0 (no text) or inside the file.
  bool CheckText(std::uint32_t off, const char* what, int n) {
    if (off >= fileSize) return Fail("%s %d: text offset %u is outside the file", what, n, off);
    return true;
  }
  bool CheckElementIndex(int idx, const char* what, int n, int pos) {
    if (idx < 0 || idx >= Count(kDctElements))
      return Fail("%s %d: element index %d of position %d is outside the element table (%d records)",
                  what, n, idx, pos, Count(kDctElements));
    return true;
  }

  bool CheckTransactions() {
    for (int n = 0; n < Count(kDctTransactions); ++n) {
      const unsigned char* r = Rec(kDctTransactions, n);
      if (!CheckText(U32(r + kTxnTitle), "transaction", n)) return false;
      // A stored field of -1 means no rows. First row 40 with a field of 9 covers rows 40 to 49
      // and needs at least 50 records.
      int first = I16(r + kTxnFirstRow), rows = I16(r + kTxnRowField) + 1;
      if (first < 0 || rows < 0 || first + rows > Count(kDctRows))
        return Fail("transaction %d: rows %d to %d are outside the row table (%d records)", n, first,
                    first + rows - 1, Count(kDctRows));
    }
    return true;
  }
  bool CheckRows() {
    const RowLayout& L = RowFor(h.standardCode);
    for (int n = 0; n < Count(kDctRows); ++n) {
      const unsigned char* r = Rec(kDctRows, n);
      int level = I16(r + L.level);
      // The level becomes an index into the slot table in CEDIDictTxn::BuildRowPaths, which has
      // kMaxRowLevel + 1 entries.
      if (level < 0 || level > kMaxRowLevel)
        return Fail("row %d: nesting level %d is outside 0..%d", n, level, kMaxRowLevel);
      // BuildRowPaths subtracts '0' from this byte to name the area, so it has to be a digit.
      if (r[L.area] < '1' || r[L.area] > '9')
        return Fail("row %d: area digit 0x%02X is not 1..9", n, r[L.area]);
      if (HasRowTitles(h.format) && !CheckText(U32(r + kRowTitle), "row", n)) return false;
    }
    return true;
  }
  bool CheckSegments() {
    const SegLayout& L = SegFor(h.standardCode);
    for (int n = 0; n < Count(kDctSegments); ++n) {
      const unsigned char* r = Rec(kDctSegments, n);
      if (!CheckText(U32(r + L.title), "segment", n)) return false;
      std::uint32_t notes = U32(r + L.notes);
      // As a signed value, zero or less means no notes; CEDIDictSeg::GetSyntaxNotes applies the
      // same test, so such offsets are never followed.
      if (static_cast<std::int32_t>(notes) > 0 && !CheckText(notes, "segment", n)) return false;
      int count = I16(r + L.count);
      // This limit comes before the loop because the element indexes are read from a field with
      // room for L.positions of them.
      if (count < 0 || count > L.positions)
        return Fail("segment %d: %d element positions (at most %d)", n, count, L.positions);
      for (int p = 0; p < count; ++p)
        if (!CheckElementIndex(I16(r + L.elems + 2 * p), "segment", n, p + 1)) return false;
    }
    return true;
  }
  bool CheckElements() {
    for (int n = 0; n < Count(kDctElements); ++n) {
      const unsigned char* r = Rec(kDctElements, n);
      if (!CheckText(U32(r + kElemTitle), "element", n)) return false;
      if (I16(r + kElemCodeLines) < 0)
        return Fail("element %d: negative code-list line count", n);
      // The code offset matters only when there are code lines, so it is left unchecked for an
      // element without any.
      if (I16(r + kElemCodeLines) > 0 && !CheckText(U32(r + kElemCodes), "element", n)) return false;
    }
    return true;
  }
  bool CheckComposites() {
    for (int n = 0; n < Count(kDctComposites); ++n) {
      const unsigned char* r = Rec(kDctComposites, n);
      int count = I16(r + kCompCount);
      // As with segments, the count is limited before the indexes are read, which keeps the loop
      // inside the record's component list.
      if (count < 0 || count > kCompMax)
        return Fail("composite %d: %d components (at most %d)", n, count, kCompMax);
      for (int c = 0; c < count; ++c)
        if (!CheckElementIndex(I16(r + kCompElems + 2 * c), "composite", n, c + 1)) return false;
    }
    return true;
  }

  bool Run(bool extended) {
    const RowLayout& R = RowFor(h.standardCode);
    const SegLayout& S = SegFor(h.standardCode);
    // Table bounds must be settled first, because the checks at the end read the records through
    // Rec.
    if (!CheckTable(kDctTransactions, kTxnSize, Count(kDctTransactions), "transaction") ||
        !CheckTable(kDctRows, HasRowTitles(h.format) ? kTitledRowSize : R.size, Count(kDctRows), "row") ||
        !CheckTable(kDctSegments, S.size, Count(kDctSegments), "segment") ||
        !CheckTable(kDctElements, kElemSize, Count(kDctElements), "element") ||
        !CheckTable(kDctComposites, kCompSize, Count(kDctComposites), "composite"))
      return false;
    // The context tables have one record per record of tables 2, 4 and 5.
    if (extended && (!CheckTable(kDctSegmentContexts, kSegCtxSize, Count(kDctSegments), "segment context") ||
                     !CheckTable(kDctElementContexts, kElemCtxSize, Count(kDctElements), "element context") ||
                     !CheckTable(kDctCompositeContexts, kCompCtxSize, Count(kDctComposites), "composite context")))
      return false;
    // Evaluation stops at the first check that fails, so error keeps the first fault found.
    return CheckTransactions() && CheckRows() && CheckSegments() && CheckElements() &&
           CheckComposites();
  }
};

CEDIDictionary::CEDIDictionary() = default;

CEDIDictionary::~CEDIDictionary() { Clear(); }

// Destroys the cached definitions whatever their reference counts, so pointers obtained from the
// Get functions are invalid afterwards. m_error is left alone, which lets a failing read clear
// first and then set its message.
void CEDIDictionary::Clear() {
  // Transactions first, then segments (which hold element definitions), then elements.
  for (char kind : {'T', 'S', 'L'})
    for (auto& chain : m_chains)
      std::erase_if(chain, [kind](const auto& item) { return item->GetKind() == kind; });
  // The context views and index keys point into m_image, so they must go whenever it does.
  m_segContexts.clear();
  m_nextSameSegContext.clear();
  m_segContextsByKey.clear();
  m_firstSegContextOfTxn.clear();
  m_elemContexts.clear();
  m_image.clear();
  m_header = CEDIDictHeader{};
  m_description.clear();
  m_version.clear();
  m_storedName.clear();
  m_repetition = m_repeatCounts = m_extended = m_oldFile = false;
}

bool CEDIDictionary::ReadFile(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    // A failed open also drops whatever was loaded before; the dictionary does not keep its
    // previous contents.
    Clear();
    m_error = path + ": cannot open the file";
    return false;
  }
  // The file in one read into a buffer of its size, with room for the zero ReadImage puts
  // behind it; whatever follows (a file that grew) in pieces.
  std::vector<unsigned char> bytes;
  struct stat st {};
  if (::fstat(::fileno(in), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
    bytes.resize(static_cast<std::size_t>(st.st_size));
    // Shrinks the buffer to what was really read, in case the file is now shorter than fstat
    // reported.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  }
  // This loop also reads the whole input when it is not a regular file or reports size 0, as the
  // block above is then skipped.
  unsigned char piece[16384];
  for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, in)) > 0;) bytes.insert(bytes.end(), piece, piece + n);
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    Clear();
    m_error = path + ": cannot read the file";
    return false;
  }
  return ReadImage(path, std::move(bytes));
}

// Works on local values until every check has passed and only then fills the members, so a
// rejected image leaves an empty dictionary with just m_error set. The order matters at both ends:
// size before header, and members before indexes.
bool CEDIDictionary::ReadImage(const std::string& path, std::vector<unsigned char> bytes) {
  Clear();
  m_error.clear();
  auto fail = [&](const std::string& why) {
    Clear();
    m_error = path + ": " + why;
    return false;
  };
  if (bytes.size() < kHeaderSize)
    return fail("the file is shorter than a dictionary header (" + std::to_string(bytes.size()) +
                " bytes)");
  CEDIDictHeader h = DecodeHeader(bytes.data());
  bool oldFile = h.format == kOldFileFormat;
  // The old format is replaced in the local header, so the format tests below see 0x400; m_oldFile
  // remembers the difference. As 0x400 has bit 0 clear, an old file is not taken as custom here.
  if (oldFile) h.format = 0x400;
  if (h.magic != kMagic) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "not a dictionary file (magic 0x%X)", h.magic);
    return fail(buf);
  }
  // Bit 0 of the format marks a custom dictionary, whose description follows directly after the
  // header.
  bool custom = (h.format & 1) != 0;
  if (custom && bytes.size() < kHeaderSize + kDescriptionSize)
    return fail("the file ends inside the custom dictionary description");

  // The version: the name in the header, else from the file name (after its fourth character).
  std::string stored = StoredFileName(path, custom);
  std::string version;
  std::string_view name = h.VersionName();
  if (h.marker == kVersionMarker && name != "2") {
    version = std::string(name);
    if (StartsWith(stored, kDctOldHipaaFolder) && StartsWith(name, "X")) version = "5010" + version;
  } else {
    std::string base = BaseName(path);
    // "x12_4010.dct" gives "4010". Without a dot, find returns npos and the limit of 12 characters
    // applies. A base name of four characters or fewer leaves the version empty.
    if (base.size() > 4) version = base.substr(4, std::min(base.find('.', 4) - 4, std::size_t(12)));
  }

  // Decided from the name in the header, not from the version worked out above, so a name that
  // gained the "5010" prefix does not make the dictionary extended.
  bool extended = StartsWith(name, "5010X") && IsExtendedFormat(h.format);
  // Taken before the zero is added, so the checks measure against the real file length.
  std::size_t fileSize = bytes.size();
  bytes.push_back(0);  // every text offset inside the file now ends at a zero byte
  Loader loader{h, bytes, fileSize, {}};
  if (!loader.Run(extended)) return fail(loader.error);

  m_header = h;
  m_oldFile = oldFile;
  m_storedName = std::move(stored);
  m_version = Upper(std::move(version));
  if (custom) m_description = std::string(Text(bytes.data() + kHeaderSize, kDescriptionSize));
  m_image = std::move(bytes);
  m_extended = extended;
  // Old files are refused repetition before their version is looked at. Repeat counts need both
  // repetition and a recent enough format; CEDIDictSeg::Decode fills in 1 for each used position
  // when HasRepeatCounts is false.
  m_repetition = oldFile ? false : SupportsRepetition(h);
  m_repeatCounts = m_repetition && h.format >= kRepeatCountsFormat;
  // Both indexers read through GetRecordCount and GetRecordSpan, so m_header, m_image and
  // m_extended must be set by now. The segment index also keeps views into m_image, which is why
  // it is built after the move.
  IndexSegmentContexts();
  IndexElementContexts();
  return true;
}

bool CEDIDictionary::IsRepetitionRelease(long number) { return number >= 4020; }

bool CEDIDictionary::IsRepetitionVersion(std::string_view version) {
  // "4010" is refused, while "4020" and "5010X" are accepted; text after the leading digits plays
  // no part.
  return IsRepetitionRelease(LeadingNumber(version));
}

bool CEDIDictionary::SupportsRepetition(const CEDIDictHeader& h) {
  switch (h.standardCode) {
    case kDctCodeGeneric:
    case kDctCodeHL7:
      return true;
    case kDctCodeX12:
      // Uses the header's name, not a version taken from the file name; a name without leading
      // digits counts as 0 and gives false.
      return IsRepetitionVersion(h.VersionName());
    default:
      return false;
  }
}

void CEDIDictionary::MarkCustom(bool requestedByPath) {
  if (!requestedByPath) return;
  m_header.format = static_cast<std::int16_t>(m_header.format | 1);
  // A stored name that already has a folder part keeps it, so a prefix added by StoredFileName is
  // not joined by a second one when it contains a separator.
  if (m_storedName.find_first_of("/\\") == std::string::npos)
    m_storedName = std::string(kDctCustomFolder) + m_storedName;
}

const char* CEDIDictionary::GetText(std::uint32_t offset) const {
  // With a 1000-byte file the image holds 1001 bytes: offset 999 is accepted, and 1000, the added
  // zero, gives "". Adding in size_t keeps the largest 32-bit offset from wrapping. The pointer
  // leads into m_image and is valid until Clear.
  if (offset == 0 || offset + std::size_t(1) >= m_image.size()) return "";
  return reinterpret_cast<const char*>(m_image.data() + offset);
}

namespace {
// The table whose records a context table describes.
int ContextBase(int t) {
  return t == kDctSegmentContexts ? kDctSegments : t == kDctElementContexts ? kDctElements : kDctComposites;
}
}  // namespace

int CEDIDictionary::GetRecordCount(int t) const {
  // With no image loaded, each table counts as empty, which makes GetRecordSpan return empty
  // spans.
  if (t < 0 || t >= kDctTableCount || m_image.empty()) return 0;
  // The context tables count as many records as the tables they describe.
  if (t >= kDctSegmentContexts && t <= kDctCompositeContexts)
    return m_extended ? m_header.counts[ContextBase(t)] : 0;
  if (t == kDctTransactions || t == kDctRows || t == kDctSegments || t == kDctElements ||
      t == kDctComposites)
    return m_header.counts[t];
  // A table index not handled above counts no records, so its contents cannot be reached through
  // GetRecordSpan.
  return 0;
}

std::span<const unsigned char> CEDIDictionary::GetRecordSpan(int t, int n) const {
  if (n < 0 || n >= GetRecordCount(t)) return {};
  // This is the record size from the file, which may exceed the layout's size; code that copies a
  // record must limit the length, as CEDIDictSeg::Decode does.
  std::size_t size = static_cast<std::size_t>(m_header.sizes[t]);
  return {m_image.data() + m_header.offsets[t] + std::size_t(n) * size, size};
}

bool CEDIDictionary::GetRecord(int t, int n, std::vector<unsigned char>& out) const {
  // For a bad index the span is empty, so out is emptied and the result is false.
  auto rec = GetRecordSpan(t, n);
  out.assign(rec.begin(), rec.end());
  return !rec.empty();
}

namespace {
// Width of the leading identifier of a record of table t.
std::size_t IdWidth(int t) {
  switch (t) {
    case kDctTransactions: return kTxnIdLen;
    case kDctSegments: return kTagLen;
    case kDctElements: return kElemIdLen;
    case kDctComposites: return kCompIdLen;
    // Width 0 marks a table without a leading identifier; FindCode and FindRecord both answer -1
    // for it.
    default: return 0;
  }
}
int Compare(std::string_view a, std::string_view b) { return a.compare(b); }
}  // namespace

// Searches by halves in a table sorted by identifier. Failures are negative: -1 for fewer than two
// records or no identifier, -2 for a name not after the first record, -3 for one after the last,
// -4 for a gap between. A name equal to the first identifier also gives -2, so callers wanting any
// match use FindRecord.
int CEDIDictionary::FindCode(std::string_view name, int t) const {
  std::size_t width = IdWidth(t);
  int hi = GetRecordCount(t) - 1, lo = 0;
  if (hi < 1 || width == 0) return -1;
  auto id = [&](int n) { return Text(GetRecordSpan(t, n).data(), width); };
  if (Compare(id(0), name) >= 0) return -2;
  if (Compare(id(hi), name) < 0) return -3;
  // Setting hi to mid - 1 can step past the match, but record hi + 1 is then the nearest one known
  // not to sort before the name. With 20 records and the match at 9: mid 9 sets hi to 8, mid 3
  // sets lo to 4, and the range is small enough to stop.
  while (hi - lo > 5) {
    int mid = (lo + hi - 1) / 2;
    if (Compare(id(mid), name) < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  // Takes record hi + 1 back into the scan; in the case above, records 4 to 9 are compared and 9
  // is found.
  int last = hi < GetRecordCount(t) - 1 ? hi + 1 : hi;
  for (int n = lo; n <= last; ++n)
    if (id(n) == name) return n;
  return -4;
}

int CEDIDictionary::FindRecord(int t, std::string_view name) const {
  int n = FindCode(name, t);
  if (n >= 0) return n;
  std::size_t width = IdWidth(t);
  if (width == 0) return -1;
  // The linear pass finds what the search by halves gives up on: the first record, a table with a
  // single record, and records out of sorted order.
  for (int i = 0, count = GetRecordCount(t); i < count; ++i)
    if (Text(GetRecordSpan(t, i).data(), width) == name) return i;
  return -1;
}

int CEDIDictionary::EnumerateItems(char kind, const RecordCallback& callback) const {
  int t = kind == 'T' ? kDctTransactions : kind == 'S' ? kDctSegments : kind == 'L' ? kDctElements : -1;
  if (t < 0) return -1;
  int answer = 0;
  // The walk does not stop on the callback's answer; the last record's answer is returned, or 0
  // for an empty table.
  for (int n = 0, count = GetRecordCount(t); n < count; ++n) answer = callback(GetRecordSpan(t, n));
  return answer;
}

// Returns the records as one block, which works because they lie one after another at a fixed
// size. Empty when the dictionary is not extended.
std::span<const unsigned char> CEDIDictionary::GetExtendedSegmentTable() const {
  int count = GetRecordCount(kDctSegmentContexts);
  if (count == 0) return {};
  return {m_image.data() + m_header.offsets[kDctSegmentContexts],
          std::size_t(count) * std::size_t(m_header.sizes[kDctSegmentContexts])};
}

bool CEDIDictionary::GetSegmentContextRecord(int n, CEDIDictSegContext& out) const {
  const CEDIDictSegContextView* r = GetSegmentContext(n);
  if (!r) return false;
  // Copies the views into strings, so the result stays valid after the image is cleared.
  out = {std::string(r->tag),      std::string(r->firstKey), std::string(r->txnId),
         std::string(r->groupKey), std::string(r->otherKey), std::string(r->groupKey2)};
  return true;
}

std::size_t CEDIDictionary::SegContextKeyHash::operator()(const SegContextKey& k) const {
  std::size_t h = std::hash<std::string_view>{}(k.tag);
  // Multiplying before each part makes the hash depend on order, so swapping the two group keys
  // normally changes it. firstKey and otherKey are not part of this key: records differing only in
  // those share one list.
  for (std::string_view part : {k.txnId, k.groupKey, k.groupKey2})
    h = h * 1000003u ^ std::hash<std::string_view>{}(part);
  return h;
}

void CEDIDictionary::IndexSegmentContexts() {
  const int count = GetRecordCount(kDctSegmentContexts);
  m_segContexts.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    const unsigned char* p = GetRecordSpan(kDctSegmentContexts, n).data();
    const CEDIDictSegContextView& r = m_segContexts.emplace_back(
        CEDIDictSegContextView{Text(p, kSegCtxTag), Text(p, kSegCtxFirst), Text(p, kSegCtxTxn),
                               Text(p, kSegCtxGroup), Text(p, kSegCtxOther), Text(p, kSegCtxGroup2)});
    // Records are added in ascending order, and the search in FindSegmentContext relies on that.
    m_segContextsByKey[SegContextKey{r.tag, r.txnId, r.groupKey, r.groupKey2}].push_back(n);
    // try_emplace leaves an existing entry alone, so each transaction keeps its lowest record
    // number, the one FindExtendedSegment returns.
    m_firstSegContextOfTxn.try_emplace(r.txnId, n);
  }
  // Links each record to the next with the same key, and -1 ends the chain. Records 3, 8 and 12
  // under one key give 3 to 8, 8 to 12 and 12 to -1.
  m_nextSameSegContext.assign(m_segContexts.size(), -1);
  for (const auto& [key, records] : m_segContextsByKey)
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
      m_nextSameSegContext[static_cast<std::size_t>(records[i])] = records[i + 1];
}

namespace {
// The digest of an element or composite context record's keys.
std::uint64_t ElemContextDigest(std::string_view id, std::string_view firstKey, int position, std::string_view otherKey,
                                std::string_view txnId) {
  // The position goes into the top 16 bits; the cast through uint16_t keeps a negative one from
  // filling the higher bits by sign extension. Equal digests do not prove equal keys, so
  // FindElementContext compares the fields as well.
  std::uint64_t h = std::hash<std::string_view>{}(id) ^ (static_cast<std::uint64_t>(static_cast<std::uint16_t>(position)) << 48);
  for (std::string_view part : {firstKey, txnId, otherKey}) h = (h ^ std::hash<std::string_view>{}(part)) * 0x9E3779B97F4A7C15ull;
  return h;
}

// Element and composite context records carry the same five keys at different places; this table
// of places lets one piece of code index and compare both.
struct ElemContextFields {
  Field id, first, txn, other;
  std::size_t position;
};
const ElemContextFields& FieldsOf(int table) {
  static const ElemContextFields kElem{kElemCtxId, kElemCtxFirst, kElemCtxTxn, kElemCtxOther, kElemCtxPos};
  static const ElemContextFields kComp{kCompCtxId, kCompCtxFirst, kCompCtxTxn, kCompCtxOther, kCompCtxPos};
  return table == kDctElementContexts ? kElem : kComp;
}
}  // namespace

// Does not check n, so it must be a valid record number, as those stored in the index are.
bool CEDIDictionary::ElemContextHas(int table, int n, std::string_view id, std::string_view firstKey, int position,
                                    std::string_view otherKey, std::string_view txnId) const {
  const ElemContextFields& f = FieldsOf(table);
  const unsigned char* p = GetRecordSpan(table, n).data();
  return Text(p, f.id) == id && Text(p, f.first) == firstKey && I16(p + f.position) == position &&
         Text(p, f.txn) == txnId && Text(p, f.other) == otherKey;
}

void CEDIDictionary::IndexElementContexts() {
  for (int table : {kDctElementContexts, kDctCompositeContexts}) {
    const ElemContextFields& f = FieldsOf(table);
    for (int n = 0, count = GetRecordCount(table); n < count; ++n) {
      const unsigned char* p = GetRecordSpan(table, n).data();
      m_elemContexts.push_back(ElemContextSlot{
          ElemContextDigest(Text(p, f.id), Text(p, f.first), I16(p + f.position), Text(p, f.other), Text(p, f.txn)),
          table, n});
    }
  }
  // Sorting by digest, then table, then record puts records with equal keys next to each other in
  // ascending order. FindElementContext must use the same comparison, or its search breaks down.
  std::sort(m_elemContexts.begin(), m_elemContexts.end(), [](const ElemContextSlot& a, const ElemContextSlot& b) {
    return std::tie(a.digest, a.table, a.record) < std::tie(b.digest, b.table, b.record);
  });
  m_elemContexts.shrink_to_fit();
}

int CEDIDictionary::FindElementContext(int table, std::string_view id, std::string_view firstKey, int position,
                                       std::string_view otherKey, std::string_view txnId, int from) const {
  // Using from as the record part makes the search begin at the first candidate numbered from or
  // higher. If records 4 and 9 have the same key, from 0 finds 4, from 5 finds 9 and from 10 gives
  // -1, so a caller can step through duplicates.
  const ElemContextSlot want{ElemContextDigest(id, firstKey, position, otherKey, txnId), table, from};
  auto at = std::lower_bound(m_elemContexts.begin(), m_elemContexts.end(), want,
                             [](const ElemContextSlot& a, const ElemContextSlot& b) {
                               return std::tie(a.digest, a.table, a.record) < std::tie(b.digest, b.table, b.record);
                             });
  // (records of another key with the same digest are passed over)
  for (; at != m_elemContexts.end() && at->digest == want.digest && at->table == table; ++at)
    if (ElemContextHas(table, at->record, id, firstKey, position, otherKey, txnId)) return at->record;
  return -1;
}

int CEDIDictionary::FindSegmentContext(std::string_view tag, std::string_view txnId, std::string_view groupKey,
                                       std::string_view groupKey2, int from) const {
  const auto found = m_segContextsByKey.find(SegContextKey{tag, txnId, groupKey, groupKey2});
  if (found == m_segContextsByKey.end()) return -1;
  const std::vector<int>& records = found->second;
  // Finds the first record numbered from or higher, so passing the last answer plus one moves on
  // to the next record with this key.
  const auto at = std::lower_bound(records.begin(), records.end(), from);
  return at == records.end() ? -1 : *at;
}

bool CEDIDictionary::GetElementContextRecord(int n, CEDIDictElemContext& out) const {
  auto r = GetRecordSpan(kDctElementContexts, n);
  // On failure out is left untouched, unlike GetRecord, which empties its output.
  if (r.empty()) return false;
  const unsigned char* p = r.data();
  out = {std::string(Text(p, kElemCtxId)), std::string(Text(p, kElemCtxFirst)),
         std::string(Text(p, kElemCtxTxn)), std::string(Text(p, kElemCtxOther)),
         I16(p + kElemCtxPos)};
  return true;
}

bool CEDIDictionary::GetCompositeContextRecord(int n, CEDIDictElemContext& out) const {
  auto r = GetRecordSpan(kDctCompositeContexts, n);
  if (r.empty()) return false;
  const unsigned char* p = r.data();
  out = {std::string(Text(p, kCompCtxId)), std::string(Text(p, kCompCtxFirst)),
         std::string(Text(p, kCompCtxTxn)), std::string(Text(p, kCompCtxOther)),
         I16(p + kCompCtxPos)};
  return true;
}

int CEDIDictionary::FindExtendedSegment(std::string_view txnId) const {
  const auto found = m_firstSegContextOfTxn.find(txnId);
  return found == m_firstSegContextOfTxn.end() ? -1 : found->second;
}

// Answers null for an index outside the table, including the -1 that CEDIDictSeg stores for a
// position without an element record.
const unsigned char* CEDIDictionary::ElementRecord(int index) const {
  auto r = GetRecordSpan(kDctElements, index);
  return r.empty() ? nullptr : r.data();
}

// ---- the cache of definitions (edi_dict_item.cpp, edi_dict_txn.cpp, edi_dict_seg.cpp and edi_dict_elem.cpp build them) ----

std::size_t CEDIDictionary::Chain(char kind, std::string_view key) { return Chain(kind, {key}); }

std::size_t CEDIDictionary::Chain(char kind, std::initializer_list<std::string_view> parts) {
  // A plain sum does not depend on how the key is split, so passing parts gives the same chain as
  // the joined key. 'S' with "N1" adds 83 + 78 + 49 = 210 before the modulo. Keys with the same
  // letters in another order share a chain, so lookups must still compare identifiers.
  std::size_t sum = static_cast<unsigned char>(kind);
  for (const std::string_view part : parts)
    for (const char c : part) sum += static_cast<unsigned char>(c);
  return sum % kChains;
}

CEDIDictItem* CEDIDictionary::FindItem(char kind, std::string_view id) const {
  const auto& chain = m_chains[Chain(kind, id)];
  // A negative context position marks a plain definition, so an element bound to a context is not
  // returned here. No reference is added; the Get functions do that for their callers.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if ((*it)->m_kind == kind && (*it)->m_ctxPosition < 0 && id == (*it)->GetId()) return it->get();
  return nullptr;
}

CEDIDictItem* CEDIDictionary::FindContextItem(std::size_t chain, std::string_view id,
                                              std::string_view firstKey, int position,
                                              std::string_view otherKey, std::string_view txnId) const {
  const auto& items = m_chains[chain];
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const CEDIDictItem& item = **it;
    if (item.m_kind == 'L' && item.m_ctxPosition == position && id == item.GetId() &&
        item.m_ctxFirst == firstKey && item.m_ctxOther == otherKey && item.m_ctxTxn == txnId)
      return it->get();
  }
  return nullptr;
}

void CEDIDictionary::AddItem(std::unique_ptr<CEDIDictItem> item, std::string_view key) {
  // The key has to equal the identifier FindItem will be asked for, or the item lands in another
  // chain and is not found again.
  m_chains[Chain(item->m_kind, key)].push_back(std::move(item));
}

std::size_t CEDIDictionary::GetCachedItemCount() const {
  std::size_t n = 0;
  for (const auto& chain : m_chains) n += chain.size();
  return n;
}

// Returns a definition with a reference added for the caller, or null when nothing matches. An
// event identifier that resolves to a structure is cached under the structure's name only, so
// asking for the event again misses the first lookup and loads once more.
CEDIDictTxn* CEDIDictionary::GetTransaction(std::string_view id) {
  if (auto* item = FindItem('T', id)) {
    item->AddRef();
    return static_cast<CEDIDictTxn*>(item);
  }
  auto txn = std::make_unique<CEDIDictTxn>(this);
  if (!txn->Load(this, id)) return nullptr;
  // An HL7 event-specific identifier resolves to a structure that may be cached already.
  CEDIDictItem* found = FindItem('T', txn->GetId());
  if (!found) {
    found = txn.get();
    // The key is copied first because the identifier belongs to the transaction, whose ownership
    // passes to AddItem. If an equal definition was cached already, the new one is simply
    // destroyed on return.
    std::string key = txn->GetId();
    AddItem(std::move(txn), key);
  }
  found->AddRef();
  return static_cast<CEDIDictTxn*>(found);
}

CEDIDictSeg* CEDIDictionary::GetSegment(std::string_view tag) {
  if (auto* item = FindItem('S', tag)) {
    item->AddRef();
    return static_cast<CEDIDictSeg*>(item);
  }
  auto seg = std::make_unique<CEDIDictSeg>(this);
  // A tag without a record gives null and caches nothing. Loading also fetches the segment's
  // element definitions, which puts them in the cache ahead of the segment.
  if (!seg->Load(this, tag)) return nullptr;
  CEDIDictSeg* p = seg.get();
  AddItem(std::move(seg), tag);
  p->AddRef();
  return p;
}

// Does not return null, even for an unknown identifier; CEDIDictSeg::Decode depends on this when
// it stores the result unchecked.
CEDIDictElem* CEDIDictionary::GetElementSet(std::string_view id) {
  if (auto* item = FindItem('L', id)) {
    item->AddRef();
    return static_cast<CEDIDictElem*>(item);
  }
  auto elem = std::make_unique<CEDIDictElem>(this);
  elem->Load(this, id);  // cached whether found or not
  CEDIDictElem* p = elem.get();
  AddItem(std::move(elem), id);
  p->AddRef();
  return p;
}

CEDIDictElem* CEDIDictionary::GetContextElement(std::string_view id, std::string_view firstKey,
                                                int position, std::string_view otherKey,
                                                std::string_view txnId) {
  // The element's key is its identifier, transaction, first key, position and other key joined
  // by "_"; Chain adds up the key's bytes, so the parts are added up without joining them.
  char pos[16];
  // An int needs at most 11 characters, so the conversion cannot run out of room and its error
  // code is not examined.
  const char* end = std::to_chars(pos, pos + sizeof pos, position).ptr;
  const std::string_view digits(pos, static_cast<std::size_t>(end - pos));
  const std::size_t chain = Chain('L', {id, "_", txnId, "_", firstKey, "_", digits, "_", otherKey});
  if (auto* item = FindContextItem(chain, id, firstKey, position, otherKey, txnId)) {
    item->AddRef();
    return static_cast<CEDIDictElem*>(item);
  }
  auto elem = std::make_unique<CEDIDictElem>(this);
  // These four fields are what FindContextItem compares. The position also keeps the element out
  // of FindItem's answers, so it must be set before the element is cached.
  elem->m_ctxFirst = firstKey;
  elem->m_ctxOther = otherKey;
  elem->m_ctxTxn = txnId;
  elem->m_ctxPosition = position;
  elem->LoadInContext(this, id, firstKey, position, otherKey, txnId);
  CEDIDictElem* p = elem.get();
  m_chains[chain].push_back(std::move(elem));
  p->AddRef();
  return p;
}

CEDIDictElem* CEDIDictionary::GetElementByReference(std::string_view ref) {
  if (ref.size() < 4 || ref.size() > 7) return nullptr;
  // "N101" splits into N1 and 01, "NM109" into NM1 and 09. Lengths 6 and 7 add two more digits,
  // which must be digits but do not affect the element returned.
  std::size_t tagLen = ref.size() % 2 == 0 ? 2 : 3;  // 4 and 6 characters: two-letter tag
  std::string_view digits = ref.substr(tagLen);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return nullptr;
  // Counts from 1 while GetElementDef counts from 0, so "00" asks for -1 and gives null.
  int position = (digits[0] - '0') * 10 + (digits[1] - '0');
  CEDIDictSeg* seg = GetSegment(ref.substr(0, tagLen));
  if (!seg) return nullptr;
  CEDIDictElem* elem = seg->GetElementDef(position - 1);
  seg->Release();
  // GetElementDef adds no reference, so the caller's own is added here, as the other Get functions
  // do.
  if (elem) elem->AddRef();
  return elem;
}
