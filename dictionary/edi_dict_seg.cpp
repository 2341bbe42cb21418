// A segment definition built from a loaded dictionary: its element positions and the usages
// its context records install (the dictionary keeps it in its cache, edi_dictionary.cpp).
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

std::string_view ElemId(const unsigned char* rec) { return Text(rec, kElemIdLen); }

}  // namespace

// ---- CEDIDictSeg ----

CEDIDictSeg::~CEDIDictSeg() = default;  // element definitions belong to the dictionary

bool CEDIDictSeg::IsHL7() const { return GetDictionary()->IsHL7(); }

int CEDIDictSeg::MaxPositions() const { return SegFor(GetDictionary()->GetStandardCode()).positions; }

bool CEDIDictSeg::Load(CEDIDictionary* dict, std::string_view tag) {
  int n = dict->FindRecord(kDctSegments, tag);
  if (n < 0) return false;
  SetId(tag);
  m_index = n;
  Decode(dict->GetRecordSpan(kDctSegments, n));
  return true;
}

void CEDIDictSeg::ReleaseElements() {
  for (CEDIDictElem* e : m_elems) e->Release();
  m_elems.clear();
  m_elemIndex.clear();
}

void CEDIDictSeg::Decode(std::span<const unsigned char> record) {
  CEDIDictionary* dict = GetDictionary();
  const SegLayout& L = SegFor(dict->GetStandardCode());
  ReleaseElements();
  Changed();
  m_record.fill(0);
  std::copy_n(record.begin(), std::min(record.size(), L.size), m_record.begin());
  const unsigned char* r = m_record.data();
  m_titleOffset = U32(r + L.title);
  m_notesOffset = U32(r + L.notes);
  m_count = std::clamp<int>(I16(r + L.count), 0, L.positions);
  for (int p = 0; p < m_count; ++p) {
    int index = I16(r + L.elems + 2 * p);
    const unsigned char* elem = dict->ElementRecord(index);
    m_elemIndex.push_back(elem ? index : -1);
    m_elems.push_back(dict->GetElementSet(elem ? ElemId(elem) : std::string_view()));
  }
  if (IsHL7()) return;
  for (int p = 0; p < L.positions; ++p) {
    unsigned char* rep = m_record.data() + L.repeats + 4 * p;
    if (p >= m_count) PutU32(rep, 0);
    else if (!dict->HasRepeatCounts()) PutU32(rep, 1);
  }
}

CEDIDictElem* CEDIDictSeg::GetElementDef(int n) const {
  return n >= 0 && n < m_count ? m_elems[n] : nullptr;
}

int CEDIDictSeg::GetElementMaxLength(int n) const {
  const CEDIDictElem* element = GetElementDef(n);
  return element ? element->GetMaxLength(0) : -1;
}

const unsigned char* CEDIDictSeg::GetElementRecord(int n) const {
  return n >= 0 && n < m_count ? GetDictionary()->ElementRecord(m_elemIndex[n]) : nullptr;
}

int CEDIDictSeg::GetRequirement(int n) const {
  if (n < 0 || n >= m_count) return -1;
  return m_record[SegFor(GetDictionary()->GetStandardCode()).reqs + n];
}

int CEDIDictSeg::GetMaxRepeat(int n) const {
  if (IsHL7()) return INT_MAX;
  if (n < 0 || n >= MaxPositions()) return 0;
  if (n < m_count && m_elems[n]->GetComponentCount() > 1) return 1;
  return I32(m_record.data() + kSeg.repeats + 4 * n);
}

int CEDIDictSeg::GetDeclaredMaxRepeat(int n) const {
  if (IsHL7()) return INT_MAX;
  if (n < 0 || n >= MaxPositions()) return 0;
  return I32(m_record.data() + kSeg.repeats + 4 * n);
}

void CEDIDictSeg::SetMaxRepeat(int n, int value) {
  if (IsHL7() || n < 0 || n >= MaxPositions()) return;
  Changed();
  PutU32(m_record.data() + kSeg.repeats + 4 * n, static_cast<std::uint32_t>(value));
}

const char* CEDIDictSeg::GetSyntaxNotes() const {
  if (static_cast<std::int32_t>(m_notesOffset) <= 0) return nullptr;
  return GetDictionary()->GetText(m_notesOffset);
}

void CEDIDictSeg::GetRecord(std::vector<unsigned char>& out) const {
  const SegLayout& L = SegFor(GetDictionary()->GetStandardCode());
  out.assign(m_record.begin(), m_record.begin() + static_cast<std::ptrdiff_t>(L.size));
}

void CEDIDictSeg::SetRecord(std::span<const unsigned char> record) {
  Decode(record);
  ResetTitle();
}

void CEDIDictSeg::BindContextElements(std::string_view firstKey, std::string_view otherKey,
                                      std::string_view txnId) {
  // Bound with these keys already and unchanged since: binding again gives the same definitions
  // (a context definition has the identifier it was bound from).
  if (m_bound.Stand(m_revision, firstKey, otherKey, txnId)) return;
  CEDIDictionary* dict = GetDictionary();
  Changed();
  for (int p = 0; p < m_count; ++p) {
    std::string id = m_elems[p]->GetId();
    CEDIDictElem* bound = dict->GetContextElement(id, firstKey, p + 1, otherKey, txnId);
    m_elems[p]->Release();
    m_elems[p] = bound;
  }
  m_bound = {std::string(firstKey), std::string(otherKey), std::string(txnId), nullptr, m_revision, true};
}

bool CEDIDictSeg::InstallContextUsage(int record, std::string_view firstKey, std::string_view otherKey,
                                      std::string_view txnId) {
  const bool installed = m_usage >= 0 && m_usageRevision == m_revision;
  if (installed && m_usage == record && m_bound.Stand(m_revision, firstKey, otherKey, txnId)) return true;
  // The plan of the usage being left stays with that usage.
  if (installed) StashPlan();
  if (Usage* kept = FindUsage(record);
      kept && kept->firstKey == firstKey && kept->otherKey == otherKey && kept->txnId == txnId) {
    RestoreUsage(record, *kept);
    return true;
  }
  const std::span<const unsigned char> bytes = GetDictionary()->GetRecordSpan(kDctSegments, record);
  if (bytes.empty()) {
    m_usage = -1;
    m_usageKept = nullptr;
    BindContextElements(firstKey, otherKey, txnId);
    return false;
  }
  SetRecord(bytes);
  BindContextElements(firstKey, otherKey, txnId);
  KeepUsage(record, firstKey, otherKey, txnId);
  return true;
}

bool CEDIDictSeg::InstallContextUsage(int record) {
  if (m_usage == record && m_usageRevision == m_revision && m_keysRecord == record && m_keysRevision == m_revision)
    return true;
  const CEDIDictionary* dict = GetDictionary();
  const CEDIDictSegContextView* keys = dict ? dict->GetSegmentContext(record) : nullptr;
  if (!keys) return false;
  const bool installed = m_usage >= 0 && m_usageRevision == m_revision;
  if (!(installed && m_usage == record)) {
    // Kept with the record's own keys: back without comparing them.
    if (Usage* kept = FindUsage(record); kept && kept->recordKeys) {
      if (installed) StashPlan();
      RestoreUsage(record, *kept);
      m_keysRecord = record;
      m_keysRevision = m_revision;
      return true;
    }
  }
  const bool done = InstallContextUsage(record, keys->firstKey, keys->otherKey, keys->txnId);
  // (the usage kept for the record now has its keys)
  if (done && m_usage == record && m_usageRevision == m_revision && m_usageKept) m_usageKept->recordKeys = true;
  m_keysRecord = record;
  m_keysRevision = m_revision;
  return done;
}

const CEDIDictElem* CEDIDictSeg::UsageElementDef(int record, int n) const {
  if (HoldsContextUsage(record)) return GetElementDef(n);
  // (the usage installed but bound since with other keys: what installing it does is not read here)
  if (m_usage == record && m_usageRevision == m_revision) return nullptr;
  const Usage* kept = FindUsage(record);
  if (!kept || !kept->recordKeys || n < 0 || n >= kept->count || n >= static_cast<int>(kept->elems.size())) return nullptr;
  return kept->elems[static_cast<std::size_t>(n)];
}

const CEDIDictDerived* CEDIDictSeg::UsageCheckPlan(int record) const {
  if (m_usage == record && m_usageRevision == m_revision) return nullptr;
  const Usage* kept = FindUsage(record);
  return kept && kept->recordKeys ? kept->plan.get() : nullptr;
}

namespace {
// A record's bytes copied by the library's copy, which moves them in wide loads and stores (the
// copy inlined for a length of two known values is a string move that stalls on the usage's bytes).
[[gnu::noinline]] void CopyRecordBytes(unsigned char* to, const unsigned char* from, std::size_t n) {
  std::memcpy(to, from, n);
}
}  // namespace

namespace {
// Where this thread's FindUsage last found a usage, and of which definition.
thread_local const void* t_usageOwner = nullptr;
thread_local std::size_t t_usageAt = 0;
}  // namespace

CEDIDictSeg::Usage* CEDIDictSeg::FindUsage(int record) const {
  // The walk asks for the usage it asked for last, or for the one kept after it (the next usage
  // of the tag, tried when its qualifier refused this one), before any other.
  const std::size_t n = m_usages.size();
  if (t_usageOwner == this) {
    for (std::size_t k = t_usageAt; k < n && k < t_usageAt + 2; ++k)
      if (m_usages[k].first == record) return m_usages[t_usageAt = k].second.get();
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (m_usages[k].first != record) continue;
    t_usageOwner = this;
    t_usageAt = k;
    return m_usages[k].second.get();
  }
  return nullptr;
}

void CEDIDictSeg::StashPlan() {
  if (m_checkPlan && m_usageKept) m_usageKept->plan = std::move(m_checkPlan);
}

void CEDIDictSeg::KeepUsage(int record, std::string_view firstKey, std::string_view otherKey,
                            std::string_view txnId) {
  Usage* found = FindUsage(record);
  if (!found) found = m_usages.emplace_back(record, std::make_unique<Usage>()).second.get();
  Usage& u = *found;
  u.record = m_record;
  u.count = m_count;
  u.titleOffset = m_titleOffset;
  u.notesOffset = m_notesOffset;
  u.elemIndex = m_elemIndex;
  u.elems = m_elems;
  u.firstKey = firstKey;
  u.otherKey = otherKey;
  u.txnId = txnId;
  u.plan.reset();
  u.recordKeys = false;
  m_usage = record;
  m_usageKept = &u;
  m_usageRevision = m_revision;
}

void CEDIDictSeg::RestoreUsage(int record, Usage& u) {
  // The elements the two have at the same positions keep their counts (a release and a new
  // reference of the same element); only those that differ are released or referenced.
  const std::size_t same = std::min(m_elems.size(), u.elems.size());
  for (std::size_t p = 0; p < same; ++p) {
    if (m_elems[p] == u.elems[p]) continue;
    m_elems[p]->Release();
    u.elems[p]->AddRef();
  }
  for (std::size_t p = same; p < m_elems.size(); ++p) m_elems[p]->Release();
  for (std::size_t p = same; p < u.elems.size(); ++p) u.elems[p]->AddRef();
  Changed();
  ResetTitle();
  // (the bytes the layout uses, past which both are zeros)
  CopyRecordBytes(m_record.data(), u.record.data(), SegFor(GetDictionary()->GetStandardCode()).size);
  m_count = u.count;
  m_titleOffset = u.titleOffset;
  m_notesOffset = u.notesOffset;
  m_elemIndex = u.elemIndex;
  m_elems = u.elems;
  m_checkPlan = std::move(u.plan);
  // (the keys are read where the usage keeps them: no strings are copied)
  m_bound.from = &u;
  m_bound.revision = m_revision;
  m_bound.set = true;
  m_usage = record;
  m_usageKept = &u;
  m_usageRevision = m_revision;
}

std::unique_ptr<CEDIDictSeg::Held> CEDIDictSeg::Hold() const {
  auto held = std::make_unique<Held>();
  held->state.record = m_record;
  held->state.count = m_count;
  held->state.titleOffset = m_titleOffset;
  held->state.notesOffset = m_notesOffset;
  held->state.elemIndex = m_elemIndex;
  held->state.elems = m_elems;
  held->bound = m_bound.Owned();
  held->bound.set = m_bound.set && m_bound.revision == m_revision;
  held->usage = m_usage >= 0 && m_usageRevision == m_revision ? m_usage : -1;
  held->keysRecord = m_keysRecord >= 0 && m_keysRevision == m_revision ? m_keysRecord : -1;
  return held;
}

void CEDIDictSeg::PutBack(const Held& held) {
  ReleaseElements();
  Changed();
  ResetTitle();
  const Usage& u = held.state;
  m_record = u.record;
  m_count = u.count;
  m_titleOffset = u.titleOffset;
  m_notesOffset = u.notesOffset;
  m_elemIndex = u.elemIndex;
  m_elems = u.elems;
  for (CEDIDictElem* e : m_elems) e->AddRef();
  // What stood then stands again at the new revision; what did not, does not.
  m_bound = held.bound;
  m_bound.revision = m_revision;
  m_usage = held.usage;
  m_usageKept = m_usage >= 0 ? FindUsage(m_usage) : nullptr;
  m_usageRevision = m_revision;
  m_keysRecord = held.keysRecord;
  m_keysRevision = m_revision;
}
