/*
 * Builds, copies and tears down one interchange: its standard's defaults, its groups, and the
 * rarely needed parts kept out of line. Groups are given the interchange's delimiter record, and
 * that record points at the interchange's segment pool, so record and pool must outlive the
 * groups. Changing the standard refreshes the delimiter defaults and some header properties.
 * Copies clone groups one by one but keep their own pool. Counts and message clearing walk the
 * group list on each call, with nothing cached.
 */
#include "engine/edi_env.h"
#include "engine/edi_header_as_read.h"
#include "engine/edi_chunks.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/edi_clock.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_headers.h"
#include "engine/edi_keys.h"
#include "engine/edi_list.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "engine/edi_txn_util.h"

CEDIEnv::CEDIEnv(ReadingISA) : CEDIParseObject(CEDINodeKind::Interchange, nullptr, nullptr) {
  SetDelimiters(&m_delimiterRecord);
  // The record points at a member of this same object, and groups later point at the record, so an
  // interchange must stay at one address for its whole life.
  m_delimiterRecord.segPool = &m_segPool;
  // Room for the keys the header sets: the map is not grown key by key.
  m_properties.Reserve(kHeaderKeys);
  m_delimiterRecord.SetStandardDefaults(EDIStandard::X12);  // the base's standard
}

// Delegating first gives the record its pool and the map its room; TakeStandard then adds the
// version and standard keys, and the six remaining defaults follow in one batch.
CEDIEnv::CEDIEnv() : CEDIEnv(ReadingISA{}) {
  // An X12 interchange until its header says otherwise.
  TakeStandard(EDIStandard::X12);
  m_delimiterRecord.decimal = '.';
  const std::string date = EDIClock::Format("%y%m%d");
  const std::string time = EDIClock::Format("%H%M");
  const std::string control = EDIClockControl();
  // None of these keys is a delimiter's: they go to the map directly.
  static constexpr const char* kDefaultKeys[] = {EDIKey::kDate, EDIKey::kTime, EDIKey::kControl,
                                                 EDIKey::kTest, EDIKey::kAck,  EDIKey::kEnvelope};
  // Runs parallel to kDefaultKeys, so the two must keep the same order and length: "ISA" is sixth
  // here because kEnvelope is sixth there. The views point into the three strings above, which
  // therefore have to be named locals.
  const std::string_view values[] = {date, time, control, "P", "0", "ISA"};
  static const EDISortedKeys<std::size(kDefaultKeys)> keys([](std::size_t i) { return kDefaultKeys[i]; });
  SetMapProperties(keys, [&](std::size_t i) { return values[i]; });
}

CEDIEnv::~CEDIEnv() {
  m_delimiterRecord.poolEnding = 1;  // the pool goes right after: its records die with it
  // Groups and service segments go while the pool, a member, is still alive. DropExtra comes last
  // because the service segment list lives in the Rare it deletes.
  DestroyGroups();
  ReleaseServiceSegments();
  DropExtra();
}

void CEDIEnv::ReleaseServiceSegments() {
  Rare* rare = GetRare();
  if (!rare) return;
  for (const CEDIServiceSegment& s : rare->serviceSegments) m_segPool.Release(s.segment);
  rare->serviceSegments.clear();
}

// m_extra holds either a bare header or a Rare, and the spare bit tells which. On the first call
// the bare header, if there is one, moves into the new Rare before the link is overwritten;
// otherwise it would leak. Later calls return the same Rare.
CEDIEnv::Rare& CEDIEnv::MakeRare() {
  if (Rare* rare = GetRare()) return *rare;
  auto rare = std::make_unique<Rare>();
  rare->headerAsRead.reset(static_cast<CEDIHeaderAsRead*>(m_extra.Get()));
  m_extra.Set(rare.release());
  m_extra.SetSpare(1);
  return *GetRare();
}

// The size test must match the one in operator delete, so that a block goes back to the allocator
// it came from.
void* CEDIEnv::Rare::operator new(std::size_t size) {
  return size <= EDIChunks::kSmallMax ? EDIChunks::AllocateSmall(size, alignof(Rare)) : ::operator new(size);
}

void CEDIEnv::Rare::operator delete(void* rare, std::size_t size) {
  if (size <= EDIChunks::kSmallMax) EDIChunks::FreeSmall(rare, size, alignof(Rare));
  else ::operator delete(rare);
}

const CEDIHeaderAsRead* CEDIEnv::HeaderAsRead() const {
  if (const Rare* rare = GetRare()) return rare->headerAsRead.get();
  return static_cast<const CEDIHeaderAsRead*>(m_extra.Get());
}

// Takes ownership in either layout and frees the header held before; a null argument just clears
// it.
void CEDIEnv::SetHeaderAsRead(std::unique_ptr<CEDIHeaderAsRead> header) {
  if (Rare* rare = GetRare()) {
    rare->headerAsRead = std::move(header);
    return;
  }
  delete static_cast<CEDIHeaderAsRead*>(m_extra.Get());
  m_extra.Set(header.release());
}

void CEDIEnv::DropExtra() {
  Rare* rare = GetRare();
  // Both pointers are worked out before the link and bit are cleared, since the bit decides the
  // type. At most one is non-null, and deleting the other does nothing.
  auto* header = rare ? nullptr : static_cast<CEDIHeaderAsRead*>(m_extra.Get());
  m_extra.Set(nullptr);
  m_extra.SetSpare(0);
  delete rare;
  delete header;
}

void CEDIEnv::AddServiceSegment(CEDISeg* segment, int groupsBefore) {
  segment->SetParent(this);
  MakeRare().serviceSegments.push_back({segment, groupsBefore});
}

void CEDIEnv::DestroyGroups() { m_groups.DestroyAll(m_ownCount); }

void CEDIEnv::AddGroup(std::unique_ptr<CEDIGrp> owned) {
  if (!owned) return;
  owned->SetParent(this);
  owned->SetDelimiters(&m_delimiterRecord);
  m_groups.Append(std::move(owned), m_ownCount);
}

void CEDIEnv::RemoveGroup(CEDIGrp* group) { m_groups.Remove(group, m_ownCount); }

void CEDIEnv::AddInterchangeAck(std::unique_ptr<CEDIInterchangeAck> record) {
  MakeRare().interchangeAcks.push_back(std::move(record));
}

void CEDIEnv::SetStandard(int standard) {
  if (standard != m_standard) TakeStandard(standard);
  // Applied even when the standard is unchanged, so calling this with the current standard still
  // resets a decimal mark read from a file.
  m_delimiterRecord.decimal = '.';
}

// Overwrites only the keys named in each case and removes none: a time set for TRADACOMS remains
// after a switch to X12. A standard without a case gets delimiter defaults only.
void CEDIEnv::TakeStandard(int standard) {
  m_standard = static_cast<std::uint8_t>(standard);
  m_delimiterRecord.SetStandardDefaults(standard);
  switch (standard) {
    case EDIStandard::X12: {
      // Neither key is a delimiter's: both go to the map at once.
      static const EDISortedKeys<2> keys([](std::size_t i) { return i == 0 ? EDIKey::kStandard : EDIKey::kVersion; });
      SetMapProperties(keys, [](std::size_t i) { return std::string_view(i == 0 ? "U" : "00307"); });
      break;
    }
    case EDIStandard::EDIFACT:
      SetProperty(EDIKey::kVersion, "3");
      SetProperty(EDIKey::kStandard, "UNOA");
      break;
    case EDIStandard::HL7:
      // Date and time go into this one value, twelve digits against the six the constructor
      // stores.
      SetProperty(EDIKey::kDate, EDIClock::Format("%Y%m%d%H%M"));
      SetProperty(EDIKey::kVersion, "3");
      SetProperty(EDIKey::kStandard, "UNOA");
      break;
    case EDIStandard::TRADACOMS:
      SetProperty(EDIKey::kTime, EDIClock::Format("%H%M%S"));
      SetProperty(EDIKey::kVersion, "1");
      SetProperty(EDIKey::kStandard, "ANA");
      break;
    default:
      break;
  }
}

void CEDIEnv::ClearMessages() {
  m_messages.Clear();
  for (CEDIGrp* g = GetFirstGroup(); g; g = g->GetNext()) g->ClearMessages();
}

int CEDIEnv::GetErrorCount() const {
  int count = m_messages.GetErrorCount();
  for (const CEDIGrp* g = GetFirstGroup(); g; g = g->GetNext()) count += g->GetErrorCount();
  return count;
}

int CEDIEnv::GetFlaggedCount() const {
  int count = m_messages.GetFlaggedCount();
  for (const CEDIGrp* g = GetFirstGroup(); g; g = g->GetNext()) count += g->GetFlaggedCount();
  return count;
}

// --- Structure, copies and validation --------------------------------------

int CEDIEnv::InsertNear(std::unique_ptr<CEDIEnv>& other, bool before) {
  CEDIParseObject* parent = GetParent();
  if (!other || !parent || parent->GetKind() != CEDINodeKind::File) return 0;
  auto* file = static_cast<CEDIFile*>(parent);
  CEDIEnv* after = this;
  if (before) {
    after = nullptr;
    // The list links forward only, so the predecessor is found by walking from the front. When
    // this interchange is the first, the loop ends at once and `after` stays null.
    for (CEDIEnv* e = file->GetFirstEnvelope(); e && e != this; e = e->GetNext()) after = e;
  }
  file->InsertEnvelopeAfter(after, std::move(other));
  return 1;
}

int CEDIEnv::InsertBefore(std::unique_ptr<CEDIEnv>& other) { return InsertNear(other, true); }
int CEDIEnv::InsertAfter(std::unique_ptr<CEDIEnv>& other) { return InsertNear(other, false); }

void CEDIEnv::SetVersion(std::string_view version) { SetProperty(EDIKey::kVersion, version); }

int CEDIEnv::GetSegmentCount() const {
  // Starts with the interchange's own header and trailer. One visible group with a single
  // ten-segment transaction gives 2 + 2 + 10 = 14; with the group invisible it is 12.
  int count = 2;
  for (const CEDIGrp* g = GetFirstGroup(); g; g = g->GetNext()) {
    if (g->IsVisible()) count += 2;
    for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) count += t->GetSegmentCount();
  }
  return count;
}

bool CEDIEnv::IsTest() const {
  const std::string& test = GetProperty(EDIKey::kTest);
  // For X12 a missing value counts as test, so production has to be stated; for the other
  // standards a missing value means production.
  if (GetStandard() == EDIStandard::X12) return test.empty() || test[0] != 'P';
  return !test.empty();
}

void CEDIEnv::CopySyntaxFrom(const CEDIEnv& source) {
  // Only these three bits (mask 7) come from the source. Own flags 0x18 and source flags 0x25 give
  // 0x1D: the raw-body flag and trailer line end stay the target's.
  constexpr std::uint8_t kSyntax = kCrLf | kNewlineNoted | kHadUNA;
  m_ownFlags = static_cast<std::uint8_t>((m_ownFlags & ~kSyntax) | (source.m_ownFlags & kSyntax));
  // Assigned directly rather than through SetStandard, which would write default properties and
  // delimiters over the ones being copied.
  m_standard = source.m_standard;
  m_messages.SetKind(source.GetKind());
  m_delimiterRecord = source.m_delimiterRecord;  // the reader's pending byte with it
  // The assignment above brought the source's pool pointer along; left so, this interchange's
  // record would refer to a pool owned by another object.
  m_delimiterRecord.segPool = &m_segPool;
  m_dictionary = source.GetDictionary();
}

CEDIEnv* CEDIEnv::CopyHeaderFrom(const CEDIEnv& source) {
  DestroyGroups();
  CopySyntaxFrom(source);
  // Merges rather than replaces: a key this interchange has and the source lacks keeps its value.
  for (const auto& [key, value] : source.m_properties.Map()) SetProperty(key, value);
  return this;
}

CEDIEnv* CEDIEnv::CopyFrom(const CEDIEnv& source) {
  DestroyGroups();
  CopySyntaxFrom(source);
  for (const CEDIGrp* g = source.GetFirstGroup(); g; g = g->GetNext()) {
    auto copy = std::make_unique<CEDIGrp>(nullptr, nullptr);
    // Set before the copy so that the group is filled while already tied to this interchange's
    // record, not the source's.
    copy->SetDelimiters(&m_delimiterRecord);
    copy->CopyFrom(*g);
    AddGroup(std::move(copy));
  }
  if (source.HasRawBody()) {
    SetRawBody(source.GetRawBody());
    SetRawBodyFlag(true);  // the copy writes the same raw body
  }
  for (const auto& [key, value] : source.m_properties.Map()) SetProperty(key, value);
  return this;
}

void CEDIEnv::SharePropertiesAlikeWith(const CEDIEnv& neighbour) {
  SharePropertiesAlike(neighbour);
  const CEDIGrp* other = neighbour.GetFirstGroup();
  for (CEDIGrp* group = GetFirstGroup(); group && other; group = group->GetNext()) {
    group->SharePropertiesAlike(*other);
    group->ShareHeaderAsReadWith(*other);
    if (const CEDITxn* model = other->GetFirstTransaction())
      for (CEDITxn* txn : group->Transactions()) txn->SharePropertiesWith(*model);
    // Groups are paired by position, and the neighbour's last group serves for any surplus: with
    // three groups here and two there, the second and third both compare with its second.
    if (other->GetNext()) other = other->GetNext();
  }
}

// A file of many small interchanges holds an interchange and a group for each.
static_assert(sizeof(CEDIEnv) <= 128, "interchanges are kept small");

namespace {

// The key a header value goes to in a reply: sender and receiver exchanged.
std::string_view SwappedKey(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
      {EDIKey::kSenderId, EDIKey::kReceiverId},
      {EDIKey::kSenderQual, EDIKey::kReceiverQual},
      {EDIKey::kSenderReturn, EDIKey::kReceiverReturn},
      {EDIKey::kSenderApp, EDIKey::kReceiverApp},
      {EDIKey::kSenderName, EDIKey::kReceiverName},
  };
  for (const auto& [a, b] : kPairs) {
    if (key == a) return b;
    if (key == b) return a;
  }
  // A key outside the pairs, such as a date or control number, keeps its name.
  return key;
}

}  // namespace

void CEDIEnv::CopySwappedHeader(CEDIEnv& target) const {
  std::vector<std::string_view> keys;
  // The target's standard picks the keys, so a reply in another standard gets the fields its own
  // header needs, read from this interchange by the same names.
  switch (target.GetStandard()) {
    case EDIStandard::X12:
      for (const EDIFixedField& f : ISAHeaderFields()) keys.push_back(f.key);
      break;
    case EDIStandard::HL7:
      for (const char* key : FHSHeaderKeys()) keys.push_back(key);
      break;
    case EDIStandard::TRADACOMS:
      // The STX names each party by code and name; either may be all it has.
      for (const EDIHeaderField& f : STXHeaderFields()) keys.push_back(f.key);
      break;
    default:
      for (const EDIHeaderField& f : UNBHeaderFields()) keys.push_back(f.key);
      break;
  }
  // Read every value first: a key and its twin swap places.
  std::vector<std::string> values;
  values.reserve(keys.size());
  for (std::string_view key : keys) values.push_back(GetPropertyText(key).String());
  // The values are owned copies, so writing stays correct even when the target is this
  // interchange. Empty values are written as well.
  for (std::size_t i = 0; i < keys.size(); ++i) target.SetProperty(SwappedKey(keys[i]), values[i]);
}

