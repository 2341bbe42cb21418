// An element definition built from a loaded dictionary: its components, sub-components and
// code lists (the dictionary keeps it in its cache, edi_dictionary.cpp).
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "dictionary/dct_format.h"
#include "dictionary/edi_dict_builtin.h"
#include "dictionary/edi_dictionary.h"

using namespace dct;

namespace {

// Builds an element definition from dictionary records and answers reads about it. Loading, by
// identifier alone or by context, fills a list of components, each with its own sub-components; a
// simple element becomes its own single component. The attribute reads then go through that list
// to the raw record, so a definition must be loaded before it is read, and the dictionary must
// outlive it. Code lists stay as text in the dictionary and are walked line by line on request,
// except for the hashed sets, which are built on first use and kept.
std::string_view ElemId(const unsigned char* rec) { return Text(rec, kElemIdLen); }

// Splits a code list (a run of lines ended by a line feed or by the text's zero byte) and calls
// visit(line) for at most maxLines lines until it answers true.
template <typename Visit>
void ForEachCodeLine(const char* text, int maxLines, Visit visit) {
  std::string_view rest(text);
  // Blank lines inside the list are visited and count towards maxLines, while a line feed at the
  // very end adds no further line: "A=x\n\nB=y\n" gives three lines, the second one empty.
  for (int i = 0; i < maxLines && !rest.empty(); ++i) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (visit(line)) return;
    if (nl == std::string_view::npos) return;
    rest.remove_prefix(nl + 1);
  }
}

}  // namespace

// ---- CEDIDictElem ----

namespace {
// Index of the first element record with this identifier (linear, first match), or -1.
int FirstElement(const CEDIDictionary* dict, std::string_view id) {
  for (int n = 0, count = dict->GetRecordCount(kDctElements); n < count; ++n)
    if (ElemId(dict->GetRecordSpan(kDctElements, n).data()) == id) return n;
  return -1;
}

}  // namespace

bool CEDIDictElem::Load(CEDIDictionary* dict, std::string_view id) {
  SetId(id);
  m_comps.clear();
  int n = FirstElement(dict, id);
  // Only identifiers beginning with 'C' may fall back to the built-in composites; another unknown
  // identifier fails with no components.
  if (n < 0) return !id.empty() && id[0] == 'C' && LoadBuiltIn(id);
  const unsigned char* rec = dict->ElementRecord(n);
  m_titleOffset = U32(rec + kElemTitle);
  // The type '&' marks a composite, whose parts are in another table. An element of another type
  // is its own component 0, with requirement 0 because no composite gives it a letter.
  if (rec[kElemType] != '&') {
    m_comps.push_back(Component{{rec, 0}, {}});
    return true;
  }
  int c = dict->FindRecord(kDctComposites, id);
  if (c >= 0) LoadComposite(dict->GetRecordSpan(kDctComposites, c));
  // A composite element without a composite record still counts as loaded: it has a title but no
  // components.
  return true;
}

bool CEDIDictElem::LoadInContext(CEDIDictionary* dict, std::string_view id, std::string_view firstKey,
                                 int position, std::string_view otherKey, std::string_view txnId) {
  SetId(id);
  m_comps.clear();
  // Reset first, so that after a failed lookup the index does not still point at the previous
  // usage.
  m_contextIndex = -1;
  // Context record n describes element record n, so the index found in the context table is used
  // directly in the element table. A hit whose element record carries another identifier is passed
  // over, and the search resumes at n + 1.
  for (int n = dict->FindElementContext(kDctElementContexts, id, firstKey, position, otherKey, txnId); n >= 0;
       n = dict->FindElementContext(kDctElementContexts, id, firstKey, position, otherKey, txnId, n + 1)) {
    if (ElemId(dict->ElementRecord(n)) != id) continue;
    m_contextIndex = n;
    break;
  }
  if (m_contextIndex < 0) return !id.empty() && id[0] == 'C' && LoadBuiltIn(id);
  const unsigned char* rec = dict->ElementRecord(m_contextIndex);
  m_titleOffset = U32(rec + kElemTitle);
  if (rec[kElemType] != '&') {
    m_comps.push_back(Component{{rec, 0}, {}});
    return true;
  }
  // Composite contexts run parallel to the composites in the same way, so the composite is chosen
  // by the usage and not by its identifier alone.
  const int c = dict->FindElementContext(kDctCompositeContexts, id, firstKey, position, otherKey, txnId);
  if (c >= 0) LoadComposite(dict->GetRecordSpan(kDctComposites, c));
  return true;
}

void CEDIDictElem::LoadComposite(std::span<const unsigned char> composite) {
  if (composite.empty()) return;
  CEDIDictionary* dict = GetDictionary();
  const unsigned char* r = composite.data();
  // Calls add(record, requirement letter) for the parts of one composite record. The count is
  // clamped to the 32 places the record has room for, so a stored 40 reads 32 and a negative count
  // reads none. A part whose element index gives no record is left out, and the parts after it
  // move up one place.
  auto parts = [dict](const unsigned char* comp, auto add) {
    int count = std::clamp<int>(I16(comp + kCompCount), 0, kCompMax);
    for (int i = 0; i < count; ++i)
      if (const unsigned char* rec = dict->ElementRecord(I16(comp + kCompElems + 2 * i)))
        add(rec, comp[kCompReqs + i]);
  };
  parts(r, [&](const unsigned char* rec, int letter) {
    Component comp{{rec, letter}, {}};
    // A component that is itself listed as a composite gets its parts as sub-components. The
    // nesting stops at this second level, so a composite that refers to itself cannot recurse.
    int sub = dict->FindRecord(kDctComposites, ElemId(rec));
    if (sub >= 0)
      parts(dict->GetRecordSpan(kDctComposites, sub).data(),
            [&](const unsigned char* s, int l) { comp.subs.push_back(Part{s, l}); });
    m_comps.push_back(std::move(comp));
  });
}

bool CEDIDictElem::LoadBuiltIn(std::string_view id) {
  CEDIDictionary* dict = GetDictionary();
  for (const EDIBuiltInComposite& row : BuiltInCompositeRows()) {
    if (id != row.composite) continue;
    // A row whose element the dictionary lacks is skipped: there is no record to describe it.
    int n = FirstElement(dict, row.element);
    if (n < 0) continue;
    m_comps.push_back(Component{{dict->ElementRecord(n), row.requirement}, {}});
  }
  if (m_comps.empty()) return false;
  // The built-in rows carry no title for the composite, so it takes the title of its first
  // component found.
  m_titleOffset = U32(m_comps[0].record + kElemTitle);
  return true;
}

int CEDIDictElem::GetSubComponentCount(int component) const {
  if (component < 0 || component >= GetComponentCount()) return 0;
  return static_cast<int>(m_comps[component].subs.size());
}

const unsigned char* CEDIDictElem::GetComponentRecord(int n) const {
  return n >= 0 && n < GetComponentCount() ? m_comps[n].record : nullptr;
}

// The type is returned as the letter's character value; -1 means there is no such component.
int CEDIDictElem::GetDataType(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? r[kElemType] : -1;
}
int CEDIDictElem::GetDataTypeSuffix(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? r[kElemSuffix] : -1;
}
int CEDIDictElem::GetMinLength(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? I32(r + kElemMin) : -1;
}
int CEDIDictElem::GetMaxLength(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? I32(r + kElemMax) : -1;
}
// The requirement belongs to the place within the composite, not to the element record, so it is
// kept beside the record pointer.
int CEDIDictElem::GetRequirement(int n) const {
  return n >= 0 && n < GetComponentCount() ? m_comps[n].requirement : -1;
}
const char* CEDIDictElem::GetComponentTitle(int n) const {
  auto* r = GetComponentRecord(n);
  return r ? GetDictionary()->GetText(U32(r + kElemTitle)) : nullptr;
}

const CEDIDictElem::Part* CEDIDictElem::SubAt(int f) const {
  if (f < 0) return nullptr;
  // Undoes the 100 * component + sub-component numbering: 203 is component 2, sub-component 3.
  // Sub-components past 99 therefore cannot be addressed.
  int c = f / 100, s = f % 100;
  if (c >= GetComponentCount() || s >= GetSubComponentCount(c)) return nullptr;
  return &m_comps[c].subs[s];
}

const unsigned char* CEDIDictElem::GetSubComponentRecord(int f) const {
  const Part* p = SubAt(f);
  return p ? p->record : nullptr;
}
int CEDIDictElem::GetSubDataType(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? r[kElemType] : -1;
}
int CEDIDictElem::GetSubDataTypeSuffix(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? r[kElemSuffix] : -1;
}
int CEDIDictElem::GetSubMinLength(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? I32(r + kElemMin) : -1;
}
int CEDIDictElem::GetSubMaxLength(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? I32(r + kElemMax) : -1;
}
int CEDIDictElem::GetSubRequirement(int f) const {
  const Part* p = SubAt(f);
  return p ? p->requirement : -1;
}
const char* CEDIDictElem::GetSubTitle(int f) const {
  auto* r = GetSubComponentRecord(f);
  return r ? GetDictionary()->GetText(U32(r + kElemTitle)) : nullptr;
}

namespace {
struct CodeList {
  const char* text = "";
  int lines = 0;
};
// A missing record gives the empty list, and a negative stored line count becomes 0, so callers
// need only look at lines.
CodeList CodesOf(const CEDIDictionary* dict, const unsigned char* rec) {
  if (!rec) return {};
  return {dict->GetText(U32(rec + kElemCodes)), std::max<int>(I16(rec + kElemCodeLines), 0)};
}

// A line that names a code: "CODE=description", the description possibly empty (the X12
// dictionaries carry code values without descriptions).
bool IsCodeLine(std::string_view line) {
  const std::size_t eq = line.find('=');
  return eq != std::string_view::npos && eq > 0;
}

// Answers -1 when there is no list, otherwise the callback's last answer, or 0 if no line named a
// code. A nonzero answer from the callback ends the walk.
int Enumerate(const CodeList& list, const CEDIDictElem::CodeCallback& callback) {
  if (list.lines <= 0) return -1;
  int answer = 0;
  ForEachCodeLine(list.text, list.lines, [&](std::string_view line) {
    if (!IsCodeLine(line)) return false;
    answer = callback(line);
    return answer != 0;
  });
  return answer;
}

// The description of a code; HL7 dictionaries also match by a few known code prefixes.
void Describe(const CodeList& list, std::string_view value, bool hl7, bool nineNine, std::string& out) {
  out.clear();
  auto prefixed = [&](std::initializer_list<std::string_view> ps) {
    return std::any_of(ps.begin(), ps.end(), [&](std::string_view p) { return value.starts_with(p); });
  };
  ForEachCodeLine(list.text, std::min(list.lines, 8192), [&](std::string_view line) {
    std::size_t eq = line.find('=');
    std::string_view code = line.substr(0, eq);
    std::string_view desc = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    bool match = code == value;
    if (!match && hl7) {
      // Here the description acts as a pattern: "HL70001" matches a line whose description begins
      // with "HL7", whatever that line's code. Both texts must be longer than three characters, so
      // a bare "ISO" matches only as an exact code.
      match = value.size() > 3 && desc.size() > 3 && value.substr(0, 3) == desc.substr(0, 3) &&
              prefixed({"ISO", "IBT", "HL7", "X12De", "NCPDP"});
      // Values beginning with "99" match a description that begins with "99" too, but only for
      // components; the sub-component read passes false for nineNine.
      match = match || (nineNine && desc.size() > 2 && value.size() >= 2 &&
                        value.substr(0, 2) == desc.substr(0, 2) && value.starts_with("99"));
    }
    if (match) out = std::string(desc);
    // The first matching line wins, so an earlier prefix match hides an exact code further down.
    return match;
  });
}
}  // namespace

bool CEDIDictElem::HasCodeList(int n) const { return CodesOf(GetDictionary(), GetComponentRecord(n)).lines > 0; }

void CEDIDictElem::GetCodeList(int n, std::vector<std::string>& out) const {
  out.clear();
  CodeList list = CodesOf(GetDictionary(), GetComponentRecord(n));
  ForEachCodeLine(list.text, list.lines, [&](std::string_view line) {
    // Short lines without a code are dropped: "AB" goes, while "A=" stays and so does a longer
    // line without '='.
    if (line.size() > 3 || IsCodeLine(line)) out.emplace_back(line);
    return false;
  });
}

int CEDIDictElem::EnumerateCodes(const CodeCallback& callback, int n) const {
  return Enumerate(CodesOf(GetDictionary(), GetComponentRecord(n)), callback);
}

int CEDIDictElem::EnumerateSubCodes(const CodeCallback& callback, int c, int s) const {
  // A sub-component of 100 or more would spill into the next component's numbers: component 1 with
  // 100 gives 200, which is component 2, sub-component 0.
  if (s < 0 || s >= 100) return -1;
  return Enumerate(CodesOf(GetDictionary(), GetSubComponentRecord(100 * c + s)), callback);
}

void CEDIDictElem::GetCodeDescription(std::string_view value, std::string& out, int n) const {
  Describe(CodesOf(GetDictionary(), GetComponentRecord(n)), value, GetDictionary()->IsHL7(), true, out);
}

CEDIDictElem::~CEDIDictElem() = default;

const EDICodeSet* CEDIDictElem::GetCodeSet(int n) const {
  if (n < 0 || n >= GetComponentCount()) return nullptr;
  // The slots are held by pointer, so growing this vector does not move a set whose address was
  // already handed out.
  if (m_codeSets.size() < m_comps.size()) m_codeSets.resize(m_comps.size());
  std::unique_ptr<CodeSetSlot>& slot = m_codeSets[static_cast<std::size_t>(n)];
  if (!slot) {
    slot = std::make_unique<CodeSetSlot>();
    CodeList list = CodesOf(GetDictionary(), GetComponentRecord(n));
    slot->listed = list.lines > 0;
    // The same lines as GetCodeDescription: every line that names a code, with a description
    // or without one.
    std::vector<std::string_view> codes;  // views into the dictionary's image
    ForEachCodeLine(list.text, std::min(list.lines, 8192), [&](std::string_view line) {
      if (IsCodeLine(line)) codes.push_back(line.substr(0, line.find('=')));
      return false;
    });
    slot->codes = EDICodeSet(codes);
  }
  // Null means the component has no code list at all; a list whose lines name no code gives an
  // empty set instead. HasCode answers false for both, so a caller that must tell them apart needs
  // this pointer.
  return slot->listed ? &slot->codes : nullptr;
}

bool CEDIDictElem::HasCode(int n, std::string_view code) const {
  const EDICodeSet* codes = GetCodeSet(n);
  return codes && codes->Contains(code);
}

std::string_view CEDIDictElem::GetComponentId(int n) const {
  const unsigned char* rec = GetComponentRecord(n);
  return rec ? ElemId(rec) : std::string_view();
}

void CEDIDictElem::GetSubCodeDescription(std::string_view value, std::string& out, int c, int s) const {
  out.clear();
  if (s < 0 || s >= 100) return;
  Describe(CodesOf(GetDictionary(), GetSubComponentRecord(100 * c + s)), value,
           GetDictionary()->IsHL7(), false, out);
}
