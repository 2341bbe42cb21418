// The inverse of the compiler: a ".dct" image read back into the source model and printed.
#include <cstdio>
#include <map>
#include <set>

#include "dictionary/dct_format.h"
#include "dictionary/dct_source.h"

namespace dct {

namespace {

// Decodes a binary dictionary image into a Source and renders a Source as line-oriented text.
// ReadSource decodes the header, loads the image into a CEDIDictionary and has a Reader fill the
// Source one table at a time; PrintSource then works from the Source alone. The header step comes
// first, because the standard code it stores selects the record layouts used for transaction rows
// and segments. Records that repeat an id are folded into one entry, so the output has fewer
// blocks than the image has records when context copies are present.
std::string Str(std::string_view s) { return std::string(s); }

// Holds only references, so the dictionary, the raw header and the target Source must all outlive
// it. ReadSource meets this by using a temporary within one statement.
class Reader {
 public:
  Reader(const CEDIDictionary& dict, const CEDIDictHeader& raw, Source& out)
      : m_dict(dict), m_raw(raw), m_src(out) {}

  // Header must stay first: Transactions and Segments look up their layouts from
  // m_src.standardCode, which it sets. The later steps each fill their own list and don't read one
  // another's.
  void Run() {
    Header();
    Transactions();
    Segments();
    Elements();
    Composites();
  }

 private:
  const unsigned char* Rec(int t, int n) const { return m_dict.GetRecordSpan(t, n).data(); }
  std::string TextAt(std::uint32_t offset) const { return m_dict.GetText(offset); }
  // Segments and composites refer to elements by record index; this turns such an index into the
  // id that stands at the start of the element record.
  std::string ElemIdAt(int index) const { return Str(Text(Rec(kDctElements, index), kElemIdLen)); }

  void Header() {
    int id = m_raw.spare[0];
    // The id byte is believed only if it has a name and maps back to the header's standard code.
    // Otherwise the id becomes 0, while standardCode still carries the raw value for PrintSource
    // to show in hex when there is no name.
    bool named = StandardName(id) && CodeForStandard(id) == m_raw.standardCode;
    m_src.standardId = named ? id : 0;
    m_src.standardCode = m_raw.standardCode;
    m_src.version = Str(m_raw.VersionName());
    m_src.versionMarked = m_raw.marker == kVersionMarker;
    m_src.format = m_raw.format;
    // Needs both format bit 0 and a non-empty text. The text itself is copied either way, but
    // PrintSource goes by this flag.
    m_src.hasDescription = (m_raw.format & 1) && !m_dict.GetDescription().empty();
    m_src.description = m_dict.GetDescription();
  }

  void Transactions() {
    const RowLayout& L = RowFor(m_src.standardCode);
    for (int n = 0; n < m_dict.GetRecordCount(kDctTransactions); ++n) {
      const unsigned char* p = Rec(kDctTransactions, n);
      SrcTxn t;
      t.id = Str(Text(p + kTxnId, kTxnIdLen));
      t.group = Str(Text(p + kTxnGroup, kTxnGroupLen));
      t.title = TextAt(U32(p + kTxnTitle));
      // The stored row field is one less than the number of rows: 4 means five rows, first to
      // first + 4, and -1 means none.
      int first = I16(p + kTxnFirstRow), count = I16(p + kTxnRowField) + 1;
      // Context records run parallel to the transaction's rows, so row r has its context at base +
      // r. A negative base leaves the context fields of every row at their defaults.
      int base = m_dict.HasExtendedTables() ? m_dict.FindExtendedSegment(t.id) : -1;
      for (int r = 0; r < count; ++r) {
        const unsigned char* q = Rec(kDctRows, first + r);
        SrcRow row;
        row.tag = Str(Text(q + L.tag, kTagLen));
        row.link = I32(q + L.link);
        row.maxUse = I32(q + L.maxUse);
        row.loopRepeat = I32(q + L.loopRepeat);
        row.loopId = Str(Text(q + L.loopId, L.loopIdLen));
        row.level = I16(q + L.level);
        row.area = static_cast<char>(q[L.area]);
        row.requirement = static_cast<char>(q[L.requirement]);
        if (HasRowTitles(m_raw.format)) row.title = TextAt(U32(q + kRowTitle));
        CEDIDictSegContext ctx;
        if (base >= 0 && m_dict.GetSegmentContextRecord(base + r, ctx)) {
          row.ctxFirst = ctx.firstKey;
          row.ctxGroup = ctx.groupKey;
          row.ctxOther = ctx.otherKey;
          row.ctxGroup2 = ctx.groupKey2;
        }
        t.rows.push_back(std::move(row));
      }
      m_src.txns.push_back(std::move(t));
    }
  }

  void Segments() {
    const SegLayout& L = SegFor(m_src.standardCode);
    std::set<std::string> seen;
    for (int n = 0; n < m_dict.GetRecordCount(kDctSegments); ++n) {
      const unsigned char* p = Rec(kDctSegments, n);
      SrcSeg s;
      s.tag = Str(Text(p, kTagLen));
      if (!seen.insert(s.tag).second) continue;  // per-row copies of a dictionary with contexts
      s.title = TextAt(U32(p + L.title));
      // The offset is tested as a signed number, so zero and values with the top bit set both mean
      // that there are no notes.
      if (static_cast<std::int32_t>(U32(p + L.notes)) > 0) s.notes = TextAt(U32(p + L.notes));
      for (int i = 0, count = I16(p + L.count); i < count; ++i) {
        SrcPos pos;
        // Each position is spread over parallel arrays of different widths: for i = 3 the element
        // index is at elems + 6, the requirement at reqs + 3 and the repeat count at repeats + 12.
        pos.element = ElemIdAt(I16(p + L.elems + 2 * i));
        pos.requirement = static_cast<char>(p[L.reqs + i]);
        // HL7 positions keep the default maxRepeat, and PrintSource leaves the number out for them
        // under the same test.
        if (!m_src.IsHL7()) pos.maxRepeat = I32(p + L.repeats + 4 * i);
        s.positions.push_back(std::move(pos));
      }
      m_src.segs.push_back(std::move(s));
    }
  }

  SrcElem ElementAt(int n) const {
    const unsigned char* p = Rec(kDctElements, n);
    SrcElem e;
    e.id = Str(Text(p, kElemIdLen));
    e.type = static_cast<char>(p[kElemType]);
    e.suffix = static_cast<char>(p[kElemSuffix]);
    e.title = TextAt(U32(p + kElemTitle));
    e.minLength = I32(p + kElemMin);
    e.maxLength = I32(p + kElemMax);
    std::string_view codes = m_dict.GetText(U32(p + kElemCodes));
    // Stops at the stored line count or at the end of the text, whichever comes first. With a
    // count of 3, "A\nB\n" gives just A and B, while an empty line in the middle is kept as an
    // empty code.
    for (int i = 0, lines = I16(p + kElemCodeLines); i < lines && !codes.empty(); ++i) {
      std::size_t nl = codes.find('\n');
      e.codes.push_back(Str(codes.substr(0, nl)));
      // Without the npos test, npos + 1 would wrap to 0 and the last line would be added again
      // until the count ran out.
      codes = nl == std::string_view::npos ? std::string_view() : codes.substr(nl + 1);
    }
    return e;
  }

  // Leaves out the id and the context fields: Elements has already matched the id, and the context
  // is what sets the two apart.
  static bool SameContent(const SrcElem& a, const SrcElem& b) {
    return a.type == b.type && a.suffix == b.suffix && a.title == b.title &&
           a.minLength == b.minLength && a.maxLength == b.maxLength && a.codes == b.codes;
  }

  // A context record the compiler writes for a record without context is empty.
  static bool IsGeneric(const CEDIDictElemContext& c) {
    return c.firstKey.empty() && c.txnId.empty() && c.otherKey.empty() && c.position == 0;
  }

  // The element records that composite usages name as a component of their own: the
  // component's number (from 1) by element record.
  std::map<int, int> ComponentUsages() {
    // Skips generic composites and generic elements, so only context-specific pairs count. An
    // element at index 2 of its composite is stored as 3; if several composites name the same
    // record, the last one read wins.
    std::map<int, int> usages;
    if (!m_dict.HasExtendedTables()) return usages;
    for (int n = 0; n < m_dict.GetRecordCount(kDctComposites); ++n) {
      CEDIDictElemContext ctx;
      if (!m_dict.GetCompositeContextRecord(n, ctx) || IsGeneric(ctx)) continue;
      const unsigned char* p = Rec(kDctComposites, n);
      for (int i = 0, count = I16(p + kCompCount); i < count; ++i) {
        const int e = I16(p + kCompElems + 2 * i);
        CEDIDictElemContext ectx;
        if (m_dict.GetElementContextRecord(e, ectx) && !IsGeneric(ectx)) usages[e] = i + 1;
      }
    }
    return usages;
  }

  void Elements() {
    std::map<std::string, SrcElem> generic;
    std::vector<SrcElem> contexts;
    const std::map<int, int> components = ComponentUsages();
    for (int n = 0; n < m_dict.GetRecordCount(kDctElements); ++n) {
      SrcElem e = ElementAt(n);
      if (e.type == '&') continue;  // written by the composite block
      CEDIDictElemContext ctx;
      if (m_dict.HasExtendedTables() && m_dict.GetElementContextRecord(n, ctx) && !IsGeneric(ctx)) {
        e.hasContext = true;
        e.ctxFirst = ctx.firstKey;
        e.ctxTxn = ctx.txnId;
        e.ctxOther = ctx.otherKey;
        e.ctxPosition = ctx.position;
        const auto component = components.find(n);
        if (component != components.end()) e.ctxComponent = component->second;
        // Held back until the table has been read, since the generic record to compare with may
        // come later. This also puts all context elements after the generic ones in the output.
        contexts.push_back(std::move(e));
      } else if (!generic.count(e.id)) {
        // The map takes a copy before the original is moved into the Source; the comparison below
        // needs that copy. Later generic records with the same id are dropped.
        generic.emplace(e.id, e);
        m_src.elems.push_back(std::move(e));
      }
    }
    // Context usages the compiler copied from the element itself need no block of their own.
    for (SrcElem& e : contexts) {
      auto g = generic.find(e.id);
      // A usage is kept if it belongs to a component, has no generic element, or differs from it.
      // Component usages stay even when identical, because their component number would otherwise
      // be lost.
      if (e.ctxComponent > 0 || g == generic.end() || !SameContent(g->second, e)) m_src.elems.push_back(std::move(e));
    }
  }

  void Composites() {
    std::set<std::string> seen;
    for (int n = 0; n < m_dict.GetRecordCount(kDctComposites); ++n) {
      const unsigned char* p = Rec(kDctComposites, n);
      SrcComp c;
      c.id = Str(Text(p + kCompId, kCompIdLen));
      if (!seen.insert(c.id).second) continue;  // context copies
      int e = m_dict.FindRecord(kDctElements, c.id);
      // The composite record supplies no title here; it comes from the element record with the
      // same id, and stays empty if there is none.
      if (e >= 0) c.title = TextAt(U32(Rec(kDctElements, e) + kElemTitle));
      for (int i = 0, count = I16(p + kCompCount); i < count; ++i) {
        SrcPos pos;
        pos.element = ElemIdAt(I16(p + kCompElems + 2 * i));
        pos.requirement = static_cast<char>(p[kCompReqs + i]);
        c.components.push_back(std::move(pos));
      }
      m_src.comps.push_back(std::move(c));
    }
  }

  const CEDIDictionary& m_dict;
  const CEDIDictHeader& m_raw;
  Source& m_src;
};

// Keeps blank-separated fields in place: an empty field printed as nothing would shift the ones
// after it.
std::string Dash(const std::string& s) { return s.empty() ? "-" : s; }

void Line(std::string& out, const std::string& text) {
  // No trailing blanks when the free text at the end is empty.
  std::size_t end = text.find_last_not_of(' ');
  // Text made up only of blanks gives npos and so becomes an empty line.
  out += text.substr(0, end == std::string::npos ? 0 : end + 1);
  out += '\n';
}

}  // namespace

bool ReadSource(const std::string& path, std::vector<unsigned char> image, Source& out, std::string& error) {
  // Cleared before loading, so a failed load leaves an empty Source rather than the caller's
  // earlier contents.
  out = Source{};
  CEDIDictHeader raw;
  // Must come before ReadImage, which is handed the buffer by move. The size test keeps the
  // decoder from reading past the end of a short image.
  if (image.size() >= kHeaderSize) raw = DecodeHeader(image.data());
  CEDIDictionary dict;
  if (!dict.ReadImage(path, std::move(image))) {
    error = dict.GetLoadError();
    return false;
  }
  Reader(dict, raw, out).Run();
  return true;
}

std::string PrintSource(const Source& src) {
  std::string out;
  char buf[64];
  const char* name = StandardName(src.standardId);
  if (name) {
    Line(out, std::string("standard ") + name);
  } else {
    std::snprintf(buf, sizeof buf, "standard 0x%X", src.standardCode);
    Line(out, buf);
  }
  // An empty but marked version prints as "version -", so the marker isn't lost; "unmarked" can
  // appear only after a non-empty version.
  if (!src.version.empty() || src.versionMarked)
    Line(out, "version " + Dash(src.version) + (src.versionMarked ? "" : " unmarked"));
  // The step through 16 bits prevents sign extension: -1 prints as 0xFFFF, not 0xFFFFFFFF.
  std::snprintf(buf, sizeof buf, "format 0x%X", static_cast<unsigned>(static_cast<std::uint16_t>(src.format)));
  Line(out, buf);
  if (src.hasDescription) Line(out, "description " + src.description);

  for (const SrcTxn& t : src.txns) {
    out += '\n';
    Line(out, "transaction " + t.id + " " + Dash(t.group) + " " + t.title);
    for (const SrcRow& r : t.rows) {
      std::string row = "  row " + std::string(1, r.area) + " " + std::to_string(r.level) + " " + r.tag +
                        " " + std::string(1, r.requirement) + " " + std::to_string(r.maxUse);
      if (!r.loopId.empty() || r.loopRepeat) row += " loop " + r.loopId + " " + std::to_string(r.loopRepeat);
      // -1 stands for no link and is left out; 0 is a real value and is printed.
      if (r.link != -1) row += " link " + std::to_string(r.link);
      // One non-empty key is enough to write all four, with dashes for the rest: a group key G
      // alone gives "ctx - G - -".
      if (!r.ctxFirst.empty() || !r.ctxGroup.empty() || !r.ctxOther.empty() || !r.ctxGroup2.empty())
        row += " ctx " + Dash(r.ctxFirst) + " " + Dash(r.ctxGroup) + " " + Dash(r.ctxOther) + " " +
               Dash(r.ctxGroup2);
      if (!r.title.empty()) row += " title " + r.title;  // last: the title runs to the line's end
      Line(out, row);
    }
    Line(out, "end");
  }
  for (const SrcSeg& s : src.segs) {
    out += '\n';
    Line(out, "segment " + s.tag + " " + s.title);
    if (!s.notes.empty()) Line(out, "  notes " + s.notes);
    for (const SrcPos& p : s.positions)
      Line(out, "  pos " + p.element + " " + std::string(1, p.requirement) +
                    (src.IsHL7() ? "" : " " + std::to_string(p.maxRepeat)));
    Line(out, "end");
  }
  for (const SrcElem& e : src.elems) {
    out += '\n';
    Line(out, "element " + e.id + " " + TypeName(e.type, e.suffix) + " " + std::to_string(e.minLength) + " " +
                  std::to_string(e.maxLength) + " " + e.title);
    // The component number is added only when above 0, which is unambiguous because
    // ComponentUsages counts from 1.
    if (e.hasContext)
      Line(out, "  context " + Dash(e.ctxFirst) + " " + std::to_string(e.ctxPosition) + " " + e.ctxTxn + " " +
                    Dash(e.ctxOther) + (e.ctxComponent > 0 ? " " + std::to_string(e.ctxComponent) : ""));
    for (const std::string& c : e.codes) Line(out, "  code " + c);
    Line(out, "end");
  }
  for (const SrcComp& c : src.comps) {
    out += '\n';
    Line(out, "composite " + c.id + " " + c.title);
    for (const SrcPos& p : c.components) Line(out, "  comp " + p.element + " " + std::string(1, p.requirement));
    Line(out, "end");
  }
  return out;
}

}  // namespace dct
