// The dictionary compiler: source text -> model -> ".dct" image.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "dictionary/dct_format.h"
#include "dictionary/dct_source.h"

namespace dct {

// Goes by the code and not by standardId, which the parser leaves unset when the source gives the
// standard as a number.
bool Source::IsHL7() const { return standardCode == kDctCodeHL7; }

// The prefix test expects a normalised name: 005010X222 has become 5010X222 by then and passes,
// while plain 5010 does not.
bool Source::HasExtendedTables() const {
  return version.rfind("5010X", 0) == 0 && IsExtendedFormat(format);
}

// Brings the spellings of a version to one upper-case form; the length test further down leaves a
// four-character name that starts with 00 whole.
std::string NormaliseVersion(int standardId, std::string_view version) {
  std::string v;
  for (char c : version) {
    if (standardId == 2 && c == '.') continue;  // EDIFACT D.96A -> D96A
    v += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (standardId == 1 && v.size() > 4 && v.rfind("00", 0) == 0) v.erase(0, 2);  // 004010 -> 4010
  return v;
}

namespace {
struct TypeAlias {
  const char* name;
  char type;
};
// Read in both directions, by TypeFromName and by TypeName, so a printed source parses back to the
// same letters.
constexpr TypeAlias kTypeAliases[] = {{"AN", 'A'}, {"ID", 'I'}, {"DT", 'D'}, {"TM", 'T'}};
}  // namespace

// Sets suffix to 0 before anything else, but leaves type alone when it returns false.
bool TypeFromName(std::string_view name, char& type, char& suffix) {
  suffix = 0;
  // An HL7 coded value of a user-defined table: coded, its listed values only suggestions.
  if (name == "IS") {
    type = 'I';
    suffix = 'S';
    return true;
  }
  for (const auto& a : kTypeAliases)
    if (name == a.name) {
      type = a.type;
      return true;
    }
  // N2, for example, gives type N with suffix '2'.
  if (name.size() == 2 && name[0] == 'N' && name[1] >= '0' && name[1] <= '9') {
    type = 'N';
    suffix = name[1];
    return true;
  }
  // Any other single visible character stands for itself, so A and AN both give type A; TypeName
  // prints that as AN.
  if (name.size() != 1 || !std::isgraph(static_cast<unsigned char>(name[0]))) return false;
  type = name[0];
  return true;
}

std::string TypeName(char type, char suffix) {
  if (!suffix)
    for (const auto& a : kTypeAliases)
      if (type == a.type) return a.name;
  std::string s(1, type);
  if (suffix) s += suffix;
  return s;
}

namespace {

// ---- parsing ----

// One source line, read token by token; the rest of a line is a free text (a title).
class LineReader {
 public:
  // Holds a view only, so the line's text must outlive the reader and the tokens taken from it.
  explicit LineReader(std::string_view line) : m_rest(line) {}
  // Gives an empty token at the end of the line, which the callers take as a missing field.
  std::string_view Next() {
    Skip();
    std::size_t end = 0;
    while (end < m_rest.size() && !IsBlank(m_rest[end])) ++end;
    std::string_view tok = m_rest.substr(0, end);
    m_rest.remove_prefix(end);
    return tok;
  }
  // Uses up the line: blanks around the text are dropped, blanks inside it stay, and AtEnd is true
  // afterwards.
  std::string_view Rest() {
    Skip();
    std::string_view r = m_rest;
    while (!r.empty() && IsBlank(r.back())) r.remove_suffix(1);
    m_rest = {};
    return r;
  }
  bool AtEnd() {
    Skip();
    return m_rest.empty();
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  void Skip() {
    while (!m_rest.empty() && IsBlank(m_rest.front())) m_rest.remove_prefix(1);
  }
  std::string_view m_rest;
};

// Turns source text into the Source model. Run hands each top-level line to the method of its
// keyword, and the methods for blocks pull the lines up to "end" themselves through NextLine, so
// m_pos, m_line and m_lineNo always describe the line being read. Methods return false once Fail
// has noted an error, and that ends the run. The text, file name and Source are held by view or
// reference and must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, const std::string& file, Source& out)
      : m_text(text), m_file(file), m_src(out) {}

  bool Run(std::string& error) {
    while (NextLine()) {
      LineReader in(m_line);
      std::string_view kw = in.Next();
      // Only the branch whose keyword matches is evaluated, so exactly one method consumes the
      // line.
      bool ok = kw == "standard"      ? Standard(in)
                : kw == "version"     ? Version(in)
                : kw == "format"      ? Format(in)
                : kw == "description" ? Description(in)
                : kw == "transaction" ? Transaction(in)
                : kw == "segment"     ? Segment(in)
                : kw == "element"     ? Element(in)
                : kw == "composite"   ? Composite(in)
                                      : Fail("unknown keyword '" + std::string(kw) + "'");
      if (!ok) break;
    }
    // Catches a source that is empty or holds comments alone, where NeedStandard never ran.
    if (m_error.empty() && m_src.standardCode == 0) Fail("the source names no standard");
    error = m_error;
    return m_error.empty();
  }

 private:
  // Advances to the next line that is neither blank nor a comment.
  bool NextLine() {
    while (m_pos < m_text.size()) {
      std::size_t nl = m_text.find('\n', m_pos);
      // A last line without a newline still counts; m_pos then lands past the end and the loop
      // stops at the next call.
      if (nl == std::string_view::npos) nl = m_text.size();
      m_line = m_text.substr(m_pos, nl - m_pos);
      m_pos = nl + 1;
      ++m_lineNo;
      if (!m_line.empty() && m_line.back() == '\r') m_line.remove_suffix(1);
      // Looks at the first token with a reader of its own, so m_line stays whole for the caller. A
      // # counts as a comment mark only at the start of that token; later in a line it is ordinary
      // text.
      LineReader probe(m_line);
      std::string_view first = probe.Next();
      if (!first.empty() && first[0] != '#') return true;
    }
    return false;
  }

  // Returns false so that callers can write "return Fail(...)" or "test || Fail(...)"; the first
  // message is kept, as later ones may only follow from it.
  bool Fail(const std::string& why) {
    if (m_error.empty()) m_error = m_file + ":" + std::to_string(m_lineNo) + ": " + why;
    return false;
  }
  bool NoMore(LineReader& in) {
    return in.AtEnd() || Fail("unexpected text '" + std::string(in.Rest()) + "'");
  }

  bool Number(std::string_view tok, const char* what, long lo, long hi, long& out) {
    // strtol needs a terminated string, which a view into the line is not.
    std::string s(tok);
    char* end = nullptr;
    errno = 0;
    // Decimal, or hexadecimal after "0x"; a leading zero does not mean octal.
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    // So 010 reads as ten and 0x502 as 1282. A bare 0x is read as decimal, stops at the x and is
    // refused by the test of *end.
    long v = std::strtol(s.c_str(), &end, hex ? 16 : 10);
    if (s.empty() || *end != 0 || errno == ERANGE)
      return Fail(std::string(what) + " '" + s + "' is not a number");
    if (v < lo || v > hi)
      return Fail(std::string(what) + " " + s + " is outside " + std::to_string(lo) + ".." +
                  std::to_string(hi));
    out = v;
    return true;
  }
  // The range lo to hi must fit T, because the cast does not check; out is left alone on failure.
  template <typename T>
  bool Int(LineReader& in, const char* what, long lo, long hi, T& out) {
    std::string_view tok = in.Next();
    if (tok.empty()) return Fail(std::string("missing ") + what);
    long v = 0;
    if (!Number(tok, what, lo, hi, v)) return false;
    out = static_cast<T>(v);
    return true;
  }
  // An identifier token of at most `width` bytes; "-" reads as empty when allowed.
  bool Ident(LineReader& in, const char* what, std::size_t width, std::string& out, bool dashEmpty = false) {
    std::string_view tok = in.Next();
    if (tok.empty()) return Fail(std::string("missing ") + what);
    // The dash holds the place of an empty field, so that the fields after it keep their
    // positions.
    if (dashEmpty && tok == "-") tok = {};
    // An identifier that is too long is refused rather than cut, since two long ones could become
    // the same when cut to the width of their record field.
    if (tok.size() > width)
      return Fail(std::string(what) + " '" + std::string(tok) + "' is longer than " +
                  std::to_string(width) + " characters");
    out = std::string(tok);
    return true;
  }
  bool Letter(LineReader& in, const char* what, char& out) {
    std::string_view tok = in.Next();
    if (tok.size() != 1 || !std::isgraph(static_cast<unsigned char>(tok[0])))
      return Fail(std::string(what) + " must be one letter");
    out = tok[0];
    return true;
  }
  // Takes all that is left of the line, so a title must be its last field; an empty title is
  // accepted.
  bool Title(LineReader& in, std::string& out, std::size_t max = 4000) {
    out = std::string(in.Rest());
    return out.size() <= max || Fail("text longer than " + std::to_string(max) + " characters");
  }
  bool Once(bool& seen, const char* what) {
    if (seen) return Fail(std::string(what) + " given twice");
    seen = true;
    return true;
  }
  // The standard chooses the record layouts, whose widths and limits are already checked while
  // parsing.
  bool NeedStandard() { return m_src.standardCode != 0 || Fail("'standard' must come first"); }

  bool Standard(LineReader& in) {
    if (!Once(m_seenStandard, "standard")) return false;
    std::string_view tok = in.Next();
    // A known name gives both an id and a code; anything else must be a number and sets the code
    // alone. The lower bound 1 keeps code 0 free to mean that no standard was read.
    if (int id = StandardIdFromName(tok)) {
      m_src.standardId = id;
      m_src.standardCode = CodeForStandard(id);
    } else {
      long code = 0;
      if (!Number(tok, "standard", 1, INT_MAX, code)) return false;
      m_src.standardCode = static_cast<std::uint32_t>(code);
    }
    return NoMore(in);
  }
  bool Version(LineReader& in) {
    if (!NeedStandard() || !Once(m_seenVersion, "version")) return false;
    std::string_view tok = in.Next();
    if (tok.empty()) return Fail("missing version name");
    m_src.version = tok == "-" ? std::string() : NormaliseVersion(m_src.standardId, tok);
    // Measured after normalising, so characters that were dropped do not count: 004010 counts as
    // four.
    if (m_src.version.size() > 23) return Fail("version name longer than 23 characters");
    m_src.versionMarked = true;
    if (!in.AtEnd()) {
      if (in.Next() != "unmarked") return Fail("expected 'unmarked' after the version name");
      // The name is kept as read; only the marker that Write puts in the header depends on this.
      m_src.versionMarked = false;
    }
    return NoMore(in);
  }
  bool Format(LineReader& in) {
    long word = 0;
    // The range takes the same 16-bit word in signed or unsigned form: -1 and 0xFFFF are both
    // stored as -1.
    if (!NeedStandard() || !Once(m_seenFormat, "format") ||
        !Int(in, "format word", SHRT_MIN, 0xFFFF, word) || !NoMore(in))
      return false;
    m_src.format = static_cast<std::int16_t>(word);
    return true;
  }
  bool Description(LineReader& in) {
    if (!NeedStandard() || !Once(m_seenDescription, "description")) return false;
    m_src.hasDescription = true;
    // Kept for Check, which can compare the description with the format word only at the end, as
    // "format" may come later in the source.
    m_src.descriptionLine = m_lineNo;
    return Title(in, m_src.description, kDescriptionSize - 1);
  }

  // Reads the lines of a block up to "end"; body(keyword, reader) handles each.
  template <typename Body>
  bool Block(const char* what, Body body) {
    // A block that never closes is reported at its first line, not at the end of the file where
    // the search stopped.
    int start = m_lineNo;
    while (NextLine()) {
      LineReader in(m_line);
      std::string_view kw = in.Next();
      // "end" is dealt with here, so the body callbacks see only the other keywords.
      if (kw == "end") return NoMore(in);
      if (!body(kw, in)) return false;
    }
    m_lineNo = start;
    return Fail(std::string(what) + " block has no 'end'");
  }

  bool Transaction(LineReader& in) {
    if (!NeedStandard()) return false;
    SrcTxn t;
    t.line = m_lineNo;
    if (!Ident(in, "transaction identifier", kTxnIdLen, t.id) ||
        !Ident(in, "functional group code", kTxnGroupLen, t.group, true) || !Title(in, t.title))
      return false;
    // A line such as "row 1 0 ST M 1" gives area 1, level 0, tag ST, requirement M and maximum use
    // 1; options may follow. The transaction joins the model only when its whole block was read
    // without an error.
    bool ok = Block("transaction", [&](std::string_view kw, LineReader& row) {
      if (kw != "row") return Fail("expected 'row' or 'end' in a transaction block");
      SrcRow r;
      r.line = m_lineNo;
      if (!Letter(row, "area digit", r.area)) return false;
      if (r.area < '1' || r.area > '9') return Fail("area digit must be 1..9");
      const RowLayout& L = RowFor(m_src.standardCode);
      if (!Int(row, "level", 0, kMaxRowLevel, r.level) || !Ident(row, "segment tag", kTagLen, r.tag) ||
          !Letter(row, "requirement", r.requirement) || !Int(row, "maximum use", 0, INT_MAX, r.maxUse))
        return false;
      // Options may come in any order, except that a title swallows the rest of the line and so
      // ends the loop. An option given twice keeps its last value, and ctx wants all four keys,
      // with a dash for an empty one.
      while (!row.AtEnd()) {
        std::string_view opt = row.Next();
        bool good = opt == "loop" ? Ident(row, "loop identifier", L.loopIdLen, r.loopId) &&
                                        Int(row, "loop repeat", 1, INT_MAX, r.loopRepeat)
                    : opt == "link" ? Int(row, "row link", -1, INT_MAX, r.link)
                    : opt == "ctx"  ? Ident(row, "first context key", kSegCtxFirst.len, r.ctxFirst, true) &&
                                         Ident(row, "grouping key", kSegCtxGroup.len, r.ctxGroup, true) &&
                                         Ident(row, "other context key", kSegCtxOther.len, r.ctxOther, true) &&
                                         Ident(row, "second grouping key", kSegCtxGroup2.len, r.ctxGroup2, true)
                    : opt == "title" ? Title(row, r.title)
                                    : Fail("unknown row option '" + std::string(opt) + "'");
        if (!good) return false;
      }
      t.rows.push_back(std::move(r));
      return true;
    });
    if (ok) m_src.txns.push_back(std::move(t));
    return ok;
  }

  bool Position(LineReader& in, std::vector<SrcPos>& out, bool repeat) {
    SrcPos p;
    p.line = m_lineNo;
    if (!Ident(in, "element identifier", kElemIdLen, p.element) || !Letter(in, "requirement", p.requirement))
      return false;
    // The repeat may be left out, which keeps the default. Where repeat is false, as for HL7
    // segments and for components, a number here is refused by NoMore as unexpected text.
    if (repeat && !in.AtEnd() && !Int(in, "maximum repeat", 0, INT_MAX, p.maxRepeat)) return false;
    out.push_back(std::move(p));
    return NoMore(in);
  }

  bool Segment(LineReader& in) {
    if (!NeedStandard()) return false;
    SrcSeg s;
    s.line = m_lineNo;
    if (!Ident(in, "segment tag", kTagLen, s.tag) || !Title(in, s.title)) return false;
    bool ok = Block("segment", [&](std::string_view kw, LineReader& body) {
      // Notes are one line; a second notes line in the block replaces the first.
      if (kw == "notes") return Title(body, s.notes) && (!s.notes.empty() || Fail("empty notes"));
      if (kw != "pos") return Fail("expected 'pos', 'notes' or 'end' in a segment block");
      // Tested before adding, since a segment record has a fixed number of position slots that
      // depends on the standard.
      if (static_cast<int>(s.positions.size()) >= SegFor(m_src.standardCode).positions)
        return Fail("more than " + std::to_string(SegFor(m_src.standardCode).positions) + " positions");
      return Position(body, s.positions, !m_src.IsHL7());
    });
    if (ok) m_src.segs.push_back(std::move(s));
    return ok;
  }

  bool Element(LineReader& in) {
    if (!NeedStandard()) return false;
    SrcElem e;
    e.line = m_lineNo;
    std::string type;
    if (!Ident(in, "element identifier", kElemIdLen, e.id) || !Ident(in, "data type", 2, type) ||
        !Int(in, "minimum length", INT_MIN, INT_MAX, e.minLength) ||
        !Int(in, "maximum length", INT_MIN, INT_MAX, e.maxLength) || !Title(in, e.title))
      return false;
    // The letter & is what ElemRecord writes to mark the element record of a composite, so a
    // source element may not use it. Ident has refused an empty token, so type[0] exists.
    if (type[0] == '&') return Fail("composites are written as composite blocks");
    if (!TypeFromName(type, e.type, e.suffix)) return Fail("unknown data type '" + type + "'");
    bool ok = Block("element", [&](std::string_view kw, LineReader& body) {
      if (kw == "code") {
        std::string line;
        if (!Title(body, line)) return false;
        if (line.empty()) return Fail("empty code line");
        e.codes.push_back(std::move(line));
        // The number of lines is stored in a signed 16-bit field.
        return e.codes.size() <= SHRT_MAX || Fail("too many code lines");
      }
      if (kw != "context") return Fail("expected 'code', 'context' or 'end' in an element block");
      // Judged from what has been read so far, so the version and format lines must stand before
      // an element with a context.
      if (!m_src.HasExtendedTables())
        return Fail("element contexts need a 5010X version name and format 0x502");
      e.hasContext = true;
      // Without a component number the context is for the element as a whole position of a
      // segment; with one it is for that component of the composite at the position. Layout keeps
      // the two kinds apart by ctxComponent being 0 or more.
      return Ident(body, "first context key", kElemCtxFirst.len, e.ctxFirst, true) &&
             Int(body, "position", 1, SHRT_MAX, e.ctxPosition) &&
             Ident(body, "transaction identifier", kElemCtxTxn.len, e.ctxTxn) &&
             Ident(body, "other context key", kSegCtxOther.len, e.ctxOther, true) &&
             (body.AtEnd() || (Int(body, "component", 1, kCompMax, e.ctxComponent) && NoMore(body)));
    });
    if (ok) m_src.elems.push_back(std::move(e));
    return ok;
  }

  bool Composite(LineReader& in) {
    if (!NeedStandard()) return false;
    SrcComp c;
    c.line = m_lineNo;
    if (!Ident(in, "composite identifier", kElemIdLen, c.id) || !Title(in, c.title)) return false;
    bool ok = Block("composite", [&](std::string_view kw, LineReader& body) {
      if (kw != "comp") return Fail("expected 'comp' or 'end' in a composite block");
      if (static_cast<int>(c.components.size()) >= kCompMax)
        return Fail("more than " + std::to_string(kCompMax) + " components");
      // Components take no maximum repeat, so the flag is false for each standard.
      return Position(body, c.components, false);
    });
    if (ok) m_src.comps.push_back(std::move(c));
    return ok;
  }

  std::string_view m_text;
  const std::string& m_file;
  Source& m_src;
  std::size_t m_pos = 0;
  int m_lineNo = 0;
  std::string_view m_line;
  std::string m_error;
  // Flags are needed besides the values because a given value can look unset: version "-" leaves
  // an empty name.
  bool m_seenStandard = false, m_seenVersion = false, m_seenFormat = false, m_seenDescription = false;
};

// ---- building ----

// Texts of the image, each stored once; offsets are relative to the pool until placed.
class TextPool {
 public:
  // Answers a reference to fill in later; the empty text is offset 0.
  std::uint32_t Add(const std::string& text) {
    if (text.empty()) return 0;
    // The offset is where the text will start if it is new; for a text already stored emplace
    // changes nothing and the earlier offset is used. Adding "AB" and then "C" to an empty pool
    // answers 1 and 4, and "AB" again answers 1.
    auto [it, added] = m_index.emplace(text, static_cast<std::uint32_t>(m_bytes.size()));
    if (added) {
      m_bytes.insert(m_bytes.end(), text.begin(), text.end());
      // The zero ends the text in the image, as no length is stored beside its offset.
      m_bytes.push_back(0);
    }
    return it->second + 1;  // +1 keeps 0 for "none"; Place subtracts it again
  }
  const std::vector<unsigned char>& Bytes() const { return m_bytes; }

 private:
  std::map<std::string, std::uint32_t> m_index;
  std::vector<unsigned char> m_bytes;
};

// Puts a newline between the lines but none after the last; no codes give the empty text and so
// offset 0.
std::string JoinCodes(const std::vector<std::string>& codes) {
  std::string s;
  for (std::size_t i = 0; i < codes.size(); ++i) s += (i ? "\n" : "") + codes[i];
  return s;
}

// The place a record is meant for: the row's first and other keys, the transaction and the
// position, counted from 1. Records that apply everywhere keep empty texts and position 0.
struct ElemCtx {
  std::string first, txn, other;
  int position = 0;
  auto Key() const { return std::tie(first, txn, other, position); }
};

// One element record to write, and the places in the records that need a text offset.
struct ElemOut {
  const SrcElem* src = nullptr;  // null for the element record of a composite
  const SrcComp* comp = nullptr;
  ElemCtx ctx;
  // A composite usage: the element record of each component that has a usage of its own
  // (its code list in this context), -1 for the plain element.
  std::vector<int> components;
};

// Makes the image from a Source in four steps: Index fills the maps by identifier, Check resolves
// references between blocks, Layout fixes the order of the records, and Write encodes them. The
// maps and lists point into the Source, which must stay unchanged meanwhile. Nothing is cleared
// between runs, so a Builder serves for one image.
class Builder {
 public:
  Builder(const Source& src, const std::string& file) : m_src(src), m_file(file) {}

  bool Run(std::vector<unsigned char>& out, std::string& error) {
    // The order matters: Layout and Write look names up with operator[], which would add a null or
    // zero entry for an unknown name had Check not refused it.
    bool ok = Index() && Check() && Layout() && Write(out);
    error = m_error;
    return ok;
  }

 private:
  bool Fail(int line, const std::string& why) {
    if (m_error.empty()) m_error = m_file + ":" + std::to_string(line) + ": " + why;
    return false;
  }

  // Collects the identifiers and rejects duplicates.
  bool Index() {
    for (const SrcElem& e : m_src.elems) {
      // Several context blocks may share an identifier; Layout checks those for duplicates by
      // their whole context.
      if (e.hasContext) continue;
      if (!m_elemLine.emplace(e.id, e.line).second)
        return Fail(e.line, "element " + e.id + " is defined twice (first at line " +
                                std::to_string(m_elemLine[e.id]) + ")");
      m_elems[e.id] = &e;
    }
    for (const SrcComp& c : m_src.comps) {
      if (m_src.HasExtendedTables() && c.id.size() > kCompCtxId.len)
        return Fail(c.line, "composite identifier too long for a context record");
      // Elements and composites share one set of names, because both become records of the element
      // table and a position refers to either by identifier alone.
      if (!m_elemLine.emplace(c.id, c.line).second)
        return Fail(c.line, "identifier " + c.id + " is defined twice (first at line " +
                                std::to_string(m_elemLine[c.id]) + ")");
      m_comps[c.id] = &c;
    }
    for (const SrcSeg& s : m_src.segs) {
      if (!m_segs.emplace(s.tag, &s).second)
        return Fail(s.line, "segment " + s.tag + " is defined twice (first at line " +
                                std::to_string(m_segs[s.tag]->line) + ")");
    }
    std::set<std::string> txns;
    for (const SrcTxn& t : m_src.txns)
      if (!txns.insert(t.id).second) return Fail(t.line, "transaction " + t.id + " is defined twice");
    return true;
  }

  bool Known(const std::string& id) const { return m_elemLine.count(id) != 0; }

  bool Check() {
    // Bit 0 of the format word is what makes Write reserve the description's space after the
    // header.
    if (m_src.hasDescription && !(m_src.format & 1))
      return Fail(m_src.descriptionLine, "a description needs bit 0 (custom) of the format word");
    bool extended = m_src.HasExtendedTables();
    for (const SrcTxn& t : m_src.txns) {
      if (extended && t.id.size() > kSegCtxTxn.len)
        return Fail(t.line, "transaction identifier too long for a context record");
      for (const SrcRow& r : t.rows) {
        if (!m_segs.count(r.tag)) return Fail(r.line, "segment " + r.tag + " has no segment block");
        bool ctx = !r.ctxFirst.empty() || !r.ctxGroup.empty() || !r.ctxOther.empty() || !r.ctxGroup2.empty();
        if (ctx && !extended) return Fail(r.line, "row contexts need a 5010X version name and format 0x502");
        if (!r.title.empty() && !(extended && HasRowTitles(m_src.format)))
          return Fail(r.line, "row titles need a 5010X version name and format 0x504");
      }
    }
    for (const SrcSeg& s : m_src.segs)
      for (const SrcPos& p : s.positions)
        if (!Known(p.element)) return Fail(p.line, "element " + p.element + " is not defined");
    for (const SrcComp& c : m_src.comps)
      for (const SrcPos& p : c.components)
        if (!Known(p.element)) return Fail(p.line, "element " + p.element + " is not defined");
    // A context block only refines a plain one: segment records index the plain element, and
    // Layout falls back to it in rows without a context of their own.
    for (const SrcElem& e : m_src.elems)
      if (e.hasContext && !m_elems.count(e.id))
        return Fail(e.line, "context element " + e.id + " has no element block without a context");
    return true;
  }

  // Orders the records as the reader expects them.
  bool Layout() {
    for (const SrcTxn& t : m_src.txns) m_txns.push_back(&t);
    // Sorts pointers, so the Source keeps its order; each transaction's rows stay in source order.
    std::sort(m_txns.begin(), m_txns.end(), [](auto* a, auto* b) { return a->id < b->id; });
    // Elements and composite element records, sorted by identifier.
    for (auto& [id, e] : m_elems) m_elemOut.push_back({e, nullptr, {}, {}});
    for (auto& [id, c] : m_comps) m_elemOut.push_back({nullptr, c, {}, {}});
    // The maps gave two runs, each sorted by identifier; this merges elements and composites into
    // one sorted table.
    std::sort(m_elemOut.begin(), m_elemOut.end(), [](const ElemOut& a, const ElemOut& b) {
      return IdOf(a) < IdOf(b);
    });
    // Taken after the sort, when the positions are final. The records that extended tables need
    // are appended behind these, so the indexes stay true.
    for (std::size_t i = 0; i < m_elemOut.size(); ++i) m_elemIndex[IdOf(m_elemOut[i])] = static_cast<int>(i);
    for (auto& [id, c] : m_comps) m_compOut.push_back({nullptr, c, {}, {}});  // already sorted by id

    if (!m_src.HasExtendedTables()) {
      for (auto& [tag, s] : m_segs) m_segOut.push_back({s, nullptr, {}});
      return CheckCounts();
    }
    // Extended tables: one segment record per row of every transaction, with its context, then
    // the segments no row uses; one element (composite) record per position of every row.
    std::set<std::string> used;
    std::map<std::tuple<std::string, std::string, std::string, std::string, int>, const SrcElem*> explicitCtx;
    for (const SrcElem& e : m_src.elems)
      if (e.hasContext && e.ctxComponent == 0) {
        auto key = std::make_tuple(e.id, e.ctxFirst, e.ctxTxn, e.ctxOther, e.ctxPosition);
        if (!explicitCtx.emplace(key, &e).second)
          return Fail(e.line, "element " + e.id + " has this context twice");
      }
    // Component usages by their context and component number.
    std::map<std::tuple<std::string, std::string, std::string, int, int>, const SrcElem*> componentCtx;
    // The key leaves the element's identifier out, because one component slot can hold only one
    // usage; whether it names the right element is tested below.
    for (const SrcElem& e : m_src.elems)
      if (e.hasContext && e.ctxComponent > 0 &&
          !componentCtx.emplace(std::make_tuple(e.ctxFirst, e.ctxTxn, e.ctxOther, e.ctxPosition, e.ctxComponent), &e)
               .second)
        return Fail(e.line, "element " + e.id + " has this component context twice");
    std::set<const SrcElem*> explicitUsed;
    // Rows of one transaction can repeat a segment with the same first and other keys; the context
    // of each position is then written once.
    std::set<std::tuple<std::string, std::string, std::string, std::string, int>> generated;
    for (const SrcTxn* t : m_txns)
      for (const SrcRow& r : t->rows) {
        const SrcSeg* s = m_segs[r.tag];
        // Each row adds a segment record, repeated segments too. Two rows of a segment with three
        // plain elements, in different contexts, give two segment records and six more element
        // records.
        m_segOut.push_back({s, &r, t->id});
        used.insert(r.tag);
        for (std::size_t p = 0; p < s->positions.size(); ++p) {
          const std::string& id = s->positions[p].element;
          int pos = static_cast<int>(p) + 1;
          auto key = std::make_tuple(id, r.ctxFirst, t->id, r.ctxOther, pos);
          if (!generated.insert(key).second) continue;
          ElemCtx ctx{r.ctxFirst, t->id, r.ctxOther, pos};
          if (m_comps.count(id)) {
            const SrcComp* comp = m_comps[id];
            // A composite in context needs two records, one in the element table and one in the
            // composite table, both with the same context.
            m_elemOut.push_back({nullptr, comp, ctx, {}});
            ElemOut usage{nullptr, comp, ctx, {}};
            usage.components.assign(comp->components.size(), -1);
            for (std::size_t k = 0; k < comp->components.size(); ++k) {
              // Component numbers in the source start at 1 and k at 0.
              auto cu = componentCtx.find(
                  std::make_tuple(r.ctxFirst, t->id, r.ctxOther, pos, static_cast<int>(k) + 1));
              if (cu == componentCtx.end()) continue;
              if (cu->second->id != comp->components[k].element)
                return Fail(cu->second->line, "element " + cu->second->id + " is not component " +
                                                  std::to_string(k + 1) + " of " + comp->id);
              explicitUsed.insert(cu->second);
              // The size before the push is the index the new record will have, and CompRecord
              // writes it in place of the plain element's.
              usage.components[k] = static_cast<int>(m_elemOut.size());
              m_elemOut.push_back({cu->second, nullptr, ctx, {}});
            }
            m_compOut.push_back(std::move(usage));
            continue;
          }
          // A row without a context block of its own still gets a record, made from the plain
          // element.
          auto ex = explicitCtx.find(key);
          const SrcElem* e = ex != explicitCtx.end() ? ex->second : m_elems[id];
          if (ex != explicitCtx.end()) explicitUsed.insert(e);
          m_elemOut.push_back({e, nullptr, ctx, {}});
        }
      }
    // A context that matches no row is an error rather than dropped quietly, as with a mistyped
    // transaction or position.
    for (auto& [key, e] : explicitCtx)
      if (!explicitUsed.count(e))
        return Fail(e->line, "context element " + e->id + " is used by no row of transaction " + e->ctxTxn);
    for (auto& [key, e] : componentCtx)
      if (!explicitUsed.count(e))
        return Fail(e->line, "component usage " + e->id + " is used by no composite of transaction " + e->ctxTxn);
    // Segments no row uses are still written, after the others and without a context.
    for (auto& [tag, s] : m_segs)
      if (!used.count(tag)) m_segOut.push_back({s, nullptr, {}});
    return CheckCounts();
  }

  bool CheckCounts() {
    std::size_t rows = 0;
    for (auto* t : m_txns) rows += t->rows.size();
    for (std::size_t n : {m_txns.size(), rows, m_segOut.size(), m_elemOut.size(), m_compOut.size()})
      if (n > static_cast<std::size_t>(SHRT_MAX)) return Fail(1, "more than 32767 records in one table");
    return true;
  }

  static const std::string& IdOf(const ElemOut& e) { return e.src ? e.src->id : e.comp->id; }

  struct SegOut {
    const SrcSeg* seg;
    // Null for a segment written without a context.
    const SrcRow* row;
    std::string txn;
  };

  // Record writers. Text offsets are pool references (see TextPool) until Place fixes them.
  void TxnRecord(unsigned char* p, const SrcTxn& t, int firstRow) {
    PutText(p + kTxnId, t.id, kTxnIdLen);
    Ref(p + kTxnTitle, t.title);
    PutText(p + kTxnGroup, t.group, kTxnGroupLen);
    // Rows of all transactions share one table, so a transaction holds the index of its first row
    // there.
    PutI16(p + kTxnFirstRow, firstRow);
    // The field holds the row count less one: three rows give 2, no rows give -1.
    PutI16(p + kTxnRowField, static_cast<int>(t.rows.size()) - 1);
  }
  void RowRecord(unsigned char* p, const SrcRow& r) {
    const RowLayout& L = RowFor(m_src.standardCode);
    PutText(p + L.tag, r.tag, kTagLen);
    // A link of -1 is stored as 0xFFFFFFFF.
    PutU32(p + L.link, static_cast<std::uint32_t>(r.link));
    PutU32(p + L.maxUse, static_cast<std::uint32_t>(r.maxUse));
    PutU32(p + L.loopRepeat, static_cast<std::uint32_t>(r.loopRepeat));
    PutText(p + L.loopId, r.loopId, L.loopIdLen);
    PutI16(p + L.level, r.level);
    p[L.area] = static_cast<unsigned char>(r.area);
    p[L.requirement] = static_cast<unsigned char>(r.requirement);
    // Other row layouts have no such field; Write chooses the row size by the same test.
    if (HasRowTitles(m_src.format)) Ref(p + kRowTitle, r.title);
  }
  void SegRecord(unsigned char* p, const SrcSeg& s) {
    const SegLayout& L = SegFor(m_src.standardCode);
    PutText(p, s.tag, kTagLen);
    Ref(p + L.title, s.title);
    for (std::size_t i = 0; i < s.positions.size(); ++i) {
      // Indexes take two bytes per position, requirements one and repeats four, each in an array
      // of its own inside the record. The index is that of the plain element, also with extended
      // tables.
      PutI16(p + L.elems + 2 * i, m_elemIndex[s.positions[i].element]);
      p[L.reqs + i] = static_cast<unsigned char>(s.positions[i].requirement);
      if (!m_src.IsHL7()) PutU32(p + L.repeats + 4 * i, static_cast<std::uint32_t>(s.positions[i].maxRepeat));
    }
    PutI16(p + L.count, static_cast<int>(s.positions.size()));
    Ref(p + L.notes, s.notes);
  }
  void ElemRecord(unsigned char* p, const ElemOut& e) {
    // The record of a composite has an identifier, the type & and a title; its other fields stay
    // zero from the image's zero fill.
    if (e.comp) {
      PutText(p + kElemId, e.comp->id, kElemIdLen);
      p[kElemType] = '&';
      Ref(p + kElemTitle, e.comp->title);
      return;
    }
    PutText(p + kElemId, e.src->id, kElemIdLen);
    p[kElemType] = static_cast<unsigned char>(e.src->type);
    p[kElemSuffix] = static_cast<unsigned char>(e.src->suffix);
    Ref(p + kElemTitle, e.src->title);
    PutU32(p + kElemMin, static_cast<std::uint32_t>(e.src->minLength));
    PutU32(p + kElemMax, static_cast<std::uint32_t>(e.src->maxLength));
    Ref(p + kElemCodes, JoinCodes(e.src->codes));
    PutI16(p + kElemCodeLines, static_cast<int>(e.src->codes.size()));
  }
  void CompRecord(unsigned char* p, const ElemOut& out) {
    const SrcComp& c = *out.comp;
    PutText(p + kCompId, c.id, kCompIdLen);
    PutI16(p + kCompCount, static_cast<int>(c.components.size()));
    for (std::size_t i = 0; i < c.components.size(); ++i) {
      // The list is empty for a composite without a context, hence the bounds test; -1 then
      // selects the plain element's record.
      const int usage = i < out.components.size() ? out.components[i] : -1;
      PutI16(p + kCompElems + 2 * i, usage >= 0 ? usage : m_elemIndex[c.components[i].element]);
      p[kCompReqs + i] = static_cast<unsigned char>(c.components[i].requirement);
    }
  }
  void SegCtxRecord(unsigned char* p, const SegOut& s) {
    PutText(p + kSegCtxTag.at, s.seg->tag, kSegCtxTag.len);
    // Without a row only the tag is written, which leaves the context fields zero.
    if (!s.row) return;
    PutText(p + kSegCtxFirst.at, s.row->ctxFirst, kSegCtxFirst.len);
    PutText(p + kSegCtxTxn.at, s.txn, kSegCtxTxn.len);
    PutText(p + kSegCtxGroup.at, s.row->ctxGroup, kSegCtxGroup.len);
    PutText(p + kSegCtxOther.at, s.row->ctxOther, kSegCtxOther.len);
    PutText(p + kSegCtxGroup2.at, s.row->ctxGroup2, kSegCtxGroup2.len);
  }
  // Serves elements and composites alike: the two tables differ only in where the fields lie and
  // how wide they are, which the caller passes in.
  void CtxRecord(unsigned char* p, const std::string& id, const ElemCtx& c, Field fid, Field ffirst,
                 std::size_t pos, Field ftxn, Field fother) {
    PutText(p + fid.at, id, fid.len);
    PutText(p + ffirst.at, c.first, ffirst.len);
    PutI16(p + pos, c.position);
    PutText(p + ftxn.at, c.txn, ftxn.len);
    PutText(p + fother.at, c.other, fother.len);
  }

  // Must be given a place inside m_image. It notes the distance from the start and not the
  // pointer, because the image may move when the pool is appended; an empty text stays 0 and is
  // not noted.
  void Ref(unsigned char* p, const std::string& text) {
    std::uint32_t ref = m_pool.Add(text);
    PutU32(p, ref);
    if (ref) m_refs.push_back(p - m_image.data());
  }

  // Lays the tables out after the header, then the text pool, then fixes every text offset.
  bool Write(std::vector<unsigned char>& out) {
    bool extended = m_src.HasExtendedTables();
    const RowLayout& R = RowFor(m_src.standardCode);
    const SegLayout& S = SegFor(m_src.standardCode);
    std::size_t rows = 0;
    for (auto* t : m_txns) rows += t->rows.size();
    CEDIDictHeader h;
    h.magic = kMagic;
    h.marker = m_src.versionMarked ? kVersionMarker : 0;
    h.format = static_cast<std::int16_t>(m_src.format);
    h.spare[0] = static_cast<std::uint8_t>(m_src.standardId);
    h.standardCode = m_src.standardCode;
    std::copy(m_src.version.begin(), m_src.version.end(), h.versionName.begin());
    struct Table {
      int t;
      std::size_t count, size;
    };
    std::vector<Table> tables = {{kDctTransactions, m_txns.size(), kTxnSize},
                                 {kDctRows, rows, HasRowTitles(m_src.format) ? kTitledRowSize : R.size},
                                 {kDctSegments, m_segOut.size(), S.size},
                                 {kDctElements, m_elemOut.size(), kElemSize},
                                 {kDctComposites, m_compOut.size(), kCompSize}};
    if (extended) {
      tables.push_back({kDctSegmentContexts, m_segOut.size(), kSegCtxSize});
      tables.push_back({kDctElementContexts, m_elemOut.size(), kElemCtxSize});
      tables.push_back({kDctCompositeContexts, m_compOut.size(), kCompCtxSize});
    }
    // Bit 0 reserves the description's space even when the source has no description line.
    std::size_t at = kHeaderSize + (m_src.format & 1 ? kDescriptionSize : 0);
    // Tables follow one another without gaps: 3 records of 40 bytes at offset 500 put the next
    // table at 620.
    for (const Table& t : tables) {
      h.offsets[t.t] = static_cast<std::uint32_t>(at);
      h.counts[t.t] = static_cast<std::int16_t>(t.count);
      h.sizes[t.t] = static_cast<std::int16_t>(t.size);
      at += t.count * t.size;
    }
    // The zero fill is relied on: the record writers skip fields that do not apply, and short
    // texts need their padding.
    m_image.assign(at, 0);
    EncodeHeader(h, m_image.data());
    if (m_src.format & 1) PutText(m_image.data() + kHeaderSize, m_src.description, kDescriptionSize - 1);
    // The address holds only while m_image keeps its size, so every record is written before the
    // text pool is added.
    auto rec = [&](int t, std::size_t n) { return m_image.data() + h.offsets[t] + n * std::size_t(h.sizes[t]); };

    // Runs on across the transactions: with 3 rows and then 2, the first rows are 0 and 3.
    int firstRow = 0;
    for (std::size_t i = 0; i < m_txns.size(); ++i) {
      TxnRecord(rec(kDctTransactions, i), *m_txns[i], firstRow);
      for (const SrcRow& r : m_txns[i]->rows) RowRecord(rec(kDctRows, firstRow++), r);
    }
    for (std::size_t i = 0; i < m_segOut.size(); ++i) {
      SegRecord(rec(kDctSegments, i), *m_segOut[i].seg);
      // A context record has the same index as the record it belongs to, so the two tables must be
      // written from the same list.
      if (extended) SegCtxRecord(rec(kDctSegmentContexts, i), m_segOut[i]);
    }
    for (std::size_t i = 0; i < m_elemOut.size(); ++i) {
      ElemRecord(rec(kDctElements, i), m_elemOut[i]);
      if (extended)
        CtxRecord(rec(kDctElementContexts, i), IdOf(m_elemOut[i]), m_elemOut[i].ctx, kElemCtxId,
                  kElemCtxFirst, kElemCtxPos, kElemCtxTxn, kElemCtxOther);
    }
    for (std::size_t i = 0; i < m_compOut.size(); ++i) {
      CompRecord(rec(kDctComposites, i), m_compOut[i]);
      if (extended)
        CtxRecord(rec(kDctCompositeContexts, i), m_compOut[i].comp->id, m_compOut[i].ctx, kCompCtxId,
                  kCompCtxFirst, kCompCtxPos, kCompCtxTxn, kCompCtxOther);
    }
    // Taken before the pool is appended, as this is the offset its first byte will have.
    std::size_t poolAt = m_image.size();
    m_image.insert(m_image.end(), m_pool.Bytes().begin(), m_pool.Bytes().end());
    for (std::size_t ref : m_refs) {
      unsigned char* p = m_image.data() + ref;
      // Turns a pool reference into a file offset: with the pool at 1000, reference 4 becomes
      // 1003. The -1 takes back what TextPool::Add put on to keep 0 for an empty text.
      PutU32(p, static_cast<std::uint32_t>(poolAt + U32(p) - 1));
    }
    out = std::move(m_image);
    return true;
  }

  const Source& m_src;
  const std::string& m_file;
  std::string m_error;
  // The line of each plain element and composite, for the duplicate messages and for Known.
  std::map<std::string, int> m_elemLine;
  std::map<std::string, const SrcElem*> m_elems;
  std::map<std::string, const SrcComp*> m_comps;
  std::map<std::string, const SrcSeg*> m_segs;
  std::vector<const SrcTxn*> m_txns;
  std::vector<SegOut> m_segOut;
  std::vector<ElemOut> m_elemOut;
  std::vector<ElemOut> m_compOut;
  // The index of the record without a context for each element or composite.
  std::map<std::string, int> m_elemIndex;
  TextPool m_pool;
  std::vector<unsigned char> m_image;
  std::vector<std::size_t> m_refs;
};

}  // namespace

// Starts from an empty Source, so nothing of an earlier one is mixed in; after a failure out may
// hold the part read so far.
bool ParseSource(std::string_view text, const std::string& fileName, Source& out, std::string& error) {
  out = Source{};
  return Parser(text, fileName, out).Run(error);
}

// The image is moved into out as the last step, so a failed build leaves out as it was; error is
// empty on success.
bool BuildImage(const Source& src, const std::string& fileName, std::vector<unsigned char>& out,
                std::string& error) {
  return Builder(src, fileName).Run(out, error);
}

}  // namespace dct
