/*
 * Keeps one group of transactions between an interchange and its transactions, for X12, EDIFACT,
 * TRADACOMS and HL7. A header segment is parsed into a property map, and for GS and UNG the
 * segment's form as read is kept beside it, so that writing can give back what was read except
 * where a property has changed. Transactions live in an owned list; each one added receives the
 * group's parent link, delimiters and dictionary before it may be bound to a definition. Write
 * sends header, transactions and trailer in that order, with the trailer's count taken from the
 * model. Validated control numbers sit in a table shared by all groups, guarded by a mutex.
 */
#include "engine/edi_grp.h"
#include "engine/edi_header_as_read.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "engine/edi_binder.h"
#include "engine/edi_clock.h"
#include "engine/edi_datatypes.h"
#include "engine/edi_definition.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_keys.h"
#include "engine/edi_list.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "engine/edi_txn_util.h"

// A file of many small interchanges holds an interchange and a group for each.
static_assert(sizeof(CEDIGrp) <= 56, "groups are kept small");

namespace {

// The order is GS01 to GS08, and code relies on it: ParseGS reads element i into slot i and later
// takes slot 5 as the control number, and WriteGS writes the keys in this sequence.
const char* const kGSKeys[] = {EDIKey::kGroup, EDIKey::kSender,  EDIKey::kReceiver, EDIKey::kDate,
                               EDIKey::kTime,  EDIKey::kControl, EDIKey::kStandard, EDIKey::kVersion};

// Where GS and UNG hold each key (element and component from 1), for writing them back as read.
// Component 0: the whole of a simple element.
constexpr EDIHeaderField kGSFields[] = {
    {EDIKey::kGroup, 1, 0, false},    {EDIKey::kSender, 2, 0, false},  {EDIKey::kReceiver, 3, 0, false},
    {EDIKey::kDate, 4, 0, false},     {EDIKey::kTime, 5, 0, false},    {EDIKey::kControl, 6, 0, false},
    {EDIKey::kStandard, 7, 0, false}, {EDIKey::kVersion, 8, 0, false},
};
// Positions here count from 1, while ParseUNG passes positions from 0 to GetComponent: the time is
// element 4, component 2 here and GetComponent(3, 1) there. Keep the two in step when either
// changes.
constexpr EDIHeaderField kUNGFields[] = {
    {EDIKey::kGroup, 1, 1, false},       {EDIKey::kSender, 2, 1, true},    {EDIKey::kSenderQual, 2, 2, true},
    {EDIKey::kReceiver, 3, 1, true},     {EDIKey::kReceiverQual, 3, 2, true}, {EDIKey::kDate, 4, 1, false},
    {EDIKey::kTime, 4, 2, false},        {EDIKey::kControl, 5, 1, false},  {EDIKey::kStandard, 6, 1, false},
    {EDIKey::kVersion, 7, 1, false},     {EDIKey::kRelease, 7, 2, false},  {EDIKey::kPassword, 8, 1, false},
};

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char above 127 can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The constructor for a group whose header is about to be read: it sets no date, time, control
// number or version, so only what the header holds ends up in the map.
CEDIGrp::CEDIGrp(ReadingGS, CEDIDelimiters* delimiters)
    : CEDIParseObject(CEDINodeKind::Group, nullptr, delimiters) {
  // Room for the keys the header sets: the map is not grown key by key.
  m_properties.Reserve(kHeaderKeys);
  // Assigned directly, not through SetStandard, so no agency code is put into the properties here.
  // The standard a header is read by comes from the delimiters when there are any (see
  // ParseHeader).
  m_standard = EDIStandard::X12;
  m_properties.Set(EDIKey::kVisible, EDIKey::kTrue);
}

// A group made by the program rather than read: it starts from the reading constructor and adds
// defaults for the header. The date has eight digits here; with version 003070, GetDateLength
// gives 6, so WriteGS drops the century and 20240131 goes out as 240131.
CEDIGrp::CEDIGrp(CEDIDictionary* dictionary, CEDIDelimiters* delimiters) : CEDIGrp(ReadingGS{}, delimiters) {
  SetDictionary(dictionary);
  const std::string date = EDIClock::Format("%Y%m%d");
  const std::string time = EDIClock::Format("%H%M");
  const std::string control = EDIClockControl();
  static constexpr const char* kDefaultKeys[] = {EDIKey::kDate, EDIKey::kTime, EDIKey::kControl, EDIKey::kVersion,
                                                 EDIKey::kStandard};
  // The values stand in the order of kDefaultKeys, since the lambda below picks them by that
  // index. They are views of the local strings above, which must live until SetMapProperties
  // returns.
  const std::string_view values[] = {date, time, control, "003070", "X"};
  static const EDISortedKeys<std::size(kDefaultKeys)> keys([](std::size_t i) { return kDefaultKeys[i]; });
  SetMapProperties(keys, [&](std::size_t i) { return values[i]; });
}

CEDIGrp::~CEDIGrp() {
  DestroyAll();
  // The shared table is keyed by the group's address. Without this, a later group allocated at the
  // same address would get the dead group's numbers from ValidatedControls.
  DropValidatedControls();
}

void CEDIGrp::DestroyAll() {
  m_txns.DestroyAll(m_ownCount);
  // The flag speaks of the current last transaction, and after this there is none.
  m_ownFlags &= static_cast<std::uint8_t>(~kLastAddedAgain);
}

CEDITxn* CEDIGrp::NextOf(const CEDITxn* txn) { return txn->GetNext(); }

void CEDIGrp::SetStandard(int standard) {
  // The agency code is replaced only on a real change, so a value read from the header survives a
  // call with the same standard. HL7 and TRADACOMS leave the property as it is. The test has to
  // come before the base class call, while m_standard is still the old one.
  if (standard != m_standard) {
    if (standard == EDIStandard::X12) m_properties.Set(EDIKey::kStandard, "X");
    else if (standard == EDIStandard::EDIFACT) m_properties.Set(EDIKey::kStandard, "UN");
  }
  CEDIParseObject::SetStandard(standard);
  // The transactions are told even when the group's own standard did not change.
  for (CEDITxn* txn = m_txns.First(); txn; txn = NextOf(txn)) txn->SetStandard(standard);
}

void CEDIGrp::ClearMessages() {
  m_messages.Clear();
  for (CEDITxn* txn = m_txns.First(); txn; txn = NextOf(txn)) txn->ClearMessages();
}

int CEDIGrp::GetErrorCount() const {
  int count = m_messages.GetErrorCount();
  for (CEDITxn* txn = m_txns.First(); txn; txn = NextOf(txn)) count += txn->GetErrorCount();
  return count;
}

int CEDIGrp::GetFlaggedCount() const {
  int count = m_messages.GetFlaggedCount();
  for (CEDITxn* txn = m_txns.First(); txn; txn = NextOf(txn)) count += txn->GetFlaggedCount();
  return count;
}

// --- Header ---

int CEDIGrp::ParseHeader(const CEDISeg& header, const CEDIGrp* alike) {
  // The delimiters' standard goes first because a new group calls itself X12 until told otherwise.
  // A standard without a case here, TRADACOMS among them, answers 0 and leaves the group
  // untouched.
  switch (m_delimiters ? m_delimiters->standard : GetStandard()) {
    case EDIStandard::X12: {
      // Parsing comes first because the comparison below looks at this group's stored properties.
      // When the header differs from that of `alike` in nothing but the control number, both
      // groups hold one CEDIHeaderAsRead; otherwise this group makes its own.
      const std::array<std::string, 8> values = ParseGS(header);
      if (alike && alike->m_headerAsRead &&
          CEDIHeaderAsRead::AlikeButFor(header, kGSFields, values, *alike->m_headerAsRead, EDIKey::kControl,
                                        *this, *m_delimiters) == CEDIHeaderAsRead::Alike::kAlike)
        m_headerAsRead = alike->m_headerAsRead;
      else
        m_headerAsRead = EDIHeaderAsReadRef(new CEDIHeaderAsRead(header, kGSFields, values));
      return 1;
    }
    case EDIStandard::EDIFACT:
      ParseUNG(header);
      // Built after ParseUNG since it takes its values from the properties that call has just
      // stored.
      m_headerAsRead = EDIHeaderAsReadRef(new CEDIHeaderAsRead(header, kUNGFields, *this));
      return 1;
    case EDIStandard::HL7: ParseBHS(header); return 1;
    default: return 0;
  }
}

// Lets two neighbouring groups hold one as-read header, but only when this group would still be
// written with the same bytes. Nothing happens without delimiters, when either group has no
// as-read header, or when they share one already.
void CEDIGrp::ShareHeaderAsReadWith(const CEDIGrp& neighbour) {
  if (!m_delimiters || !m_headerAsRead || !neighbour.m_headerAsRead ||
      m_headerAsRead == neighbour.m_headerAsRead)
    return;
  // The control number is this group's own as read, so its own header leaves it as it stands; the
  // neighbour's read another and sets this one's whole into its place: when that is one plain
  // value in a segment alike but for it, the two writes are told alike without writing them.
  switch (m_headerAsRead->AlikeButFor(*neighbour.m_headerAsRead, EDIKey::kControl, *this, *m_delimiters)) {
    case CEDIHeaderAsRead::Alike::kApart:
      return;
    case CEDIHeaderAsRead::Alike::kAlike:
      m_headerAsRead = neighbour.m_headerAsRead;
      return;
    case CEDIHeaderAsRead::Alike::kUntold:
      break;
  }
  // The comparison could not decide, so the header is really written twice: once with its own form
  // and once with the neighbour's. HeaderText works from m_headerAsRead, which is why the member
  // is swapped for the trial and put back if the texts differ.
  EDIHeaderAsReadRef own = m_headerAsRead;
  const std::string text = HeaderText();
  m_headerAsRead = neighbour.m_headerAsRead;
  if (HeaderText() != text) m_headerAsRead = std::move(own);
}

bool CEDIGrp::SharesHeaderAsReadWith(const CEDIGrp& other) const {
  return m_headerAsRead && m_headerAsRead == other.m_headerAsRead;
}

// Gives the header exactly as Write would send it, through a stream over a string. It needs
// m_headerAsRead and m_delimiters set; ShareHeaderAsReadWith tests both before calling.
std::string CEDIGrp::HeaderText() {
  std::string text;
  CFileStream buffer;
  buffer.OpenMemoryOutput(text);
  if (m_headerAsRead->Is("GS"))
    WriteGS(buffer);
  else
    WriteUNG(buffer);
  buffer.Close();
  return text;
}

std::array<std::string, 8> CEDIGrp::ParseGS(const CEDISeg& header) {
  static_assert(std::size(kGSKeys) == 8 && std::size(kGSFields) == 8, "GS01 to GS08");
  // Elements past the eighth are reported but do not stop the reading; the first eight are still
  // stored.
  if (header.GetElementCount() > 8) m_messages.AddErrorF(EDICode::kTooManyElements, "%s", EDIText::kTooManyInGS);
  static const EDISortedKeys<std::size(kGSKeys)> keys([](std::size_t i) { return kGSKeys[i]; });
  // The values in one pass over the segment; an element holding a separator is read on its own.
  EDIFirstRepeatValues read;
  // Null means the single pass could not be used, and EDISimpleElement is then told to read each
  // element from the segment itself.
  const EDIFirstRepeatValues* inOnePass = header.GetFirstRepeatValues(read) ? &read : nullptr;
  std::array<std::string, 8> values;
  for (int i = 0; i < 8; ++i) {
    // Every GS element is simple: read whole, so that a component separator that is also a
    // letter (ISA16 'E') does not cut "SENDER" to "S".
    values[i] = EDISimpleElement(header, inOnePass, i, m_delimiters);
    // A missing element is an error but not the end: the empty value is stored like the others.
    // The position counts from 0 and the text from 1, so a missing GS06 is reported at position 5
    // as element 6.
    if (values[i].empty()) m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kMandatoryElementMissing, i, EDIText::kGSElementMissing, i + 1));
  }
  SetMapProperties(keys, [&](std::size_t i) { return std::string_view(values[i]); });
  // The values as stored: GS01 the group, GS04 and GS05 the date and time, GS06 the control number.
  if (IsVisible() && GetStandard() == EDIStandard::X12) {
    // GS01 must have exactly two characters: "PO" passes, "P" is too short and "POX" too long. An
    // empty one gets the too-short message on top of the missing-element message from the loop.
    int length = static_cast<int>(values[0].size());
    if (length < 2) m_messages.AddErrorF(EDICode::kElementTooShort, EDIText::kGSGroupTooShort, length);
    if (length > 2) m_messages.AddErrorF(EDICode::kElementTooLong, EDIText::kGSGroupTooLong, length);
  }
  const std::string& control = values[5];
  const std::string& date = values[3];
  const std::string& time = values[4];
  if (!IsValidInteger(control)) m_messages.AddErrorF(EDICode::kInvalidCharacter, EDIText::kInvalidControl, control.c_str());
  if (!IsValidDate(date)) m_messages.AddErrorF(EDICode::kInvalidElementDate, EDIText::kInvalidDate, date.c_str());
  if (!IsValidTime(time)) m_messages.AddErrorF(EDICode::kInvalidElementTime, EDIText::kInvalidTime, time.c_str());
  return values;
}

void CEDIGrp::ParseUNG(const CEDISeg& header) {
  // Stores through m_properties directly. An element or component the segment leaves empty is
  // stored as an empty value, unless a default is given below.
  auto set = [&](const char* key, std::string_view value) { m_properties.Set(key, value); };
  set(EDIKey::kGroup, header.GetComponent(0, 0));
  set(EDIKey::kSender, header.GetComponent(1, 0));
  set(EDIKey::kSenderQual, Upper(header.GetComponent(1, 1)));
  set(EDIKey::kReceiver, Upper(header.GetComponent(2, 0)));
  set(EDIKey::kReceiverQual, Upper(header.GetComponent(2, 1)));
  set(EDIKey::kDate, header.GetComponent(3, 0));
  set(EDIKey::kTime, header.GetComponent(3, 1));
  set(EDIKey::kControl, header.GetElement(4));
  // The last three elements are optional, and a property is set only when its element is there.
  // The defaults D and 95A apply to an empty version or release inside an element that is present;
  // a UNG with six elements or fewer sets neither.
  const int count = header.GetElementCount();
  if (count > 5) set(EDIKey::kStandard, header.GetElement(5));
  if (count > 6) {
    std::string_view version = header.GetComponent(6, 0), release = header.GetComponent(6, 1);
    set(EDIKey::kVersion, version.empty() ? "D" : version);
    set(EDIKey::kRelease, release.empty() ? "95A" : release);
  }
  if (count > 7) set(EDIKey::kPassword, header.GetElement(7));
  const std::string& date = GetProperty(EDIKey::kDate);
  const std::string& time = GetProperty(EDIKey::kTime);
  if (!IsValidDate(date)) m_messages.AddErrorF(EDICode::kInvalidElementDate, EDIText::kInvalidDate, date.c_str());
  if (!IsValidTime(time)) m_messages.AddErrorF(EDICode::kInvalidElementTime, EDIText::kInvalidTime, time.c_str());
}

void CEDIGrp::ParseBHS(const CEDISeg& header) {
  // BHS-n is element n-1 of the segment (element 0 stands for the field separator).
  static const char* const kFields[] = {EDIKey::kEncodingChars, EDIKey::kSenderApp, EDIKey::kSenderId,
                                        EDIKey::kReceiverApp,   EDIKey::kReceiverId, EDIKey::kDate,
                                        EDIKey::kSecurityId,    EDIKey::kName,      EDIKey::kHeaderComment};
  // BHS-1 is the separator itself and not an element of its own, so it is stored as a constant and
  // the loop below starts at BHS-2, which is element 1.
  m_properties.Set(EDIKey::kSeparator, "|");
  for (int i = 0; i < 9; ++i) m_properties.Set(kFields[i], header.GetElement(i + 1));
  std::string_view bhs11 = header.GetElement(10), bhs12 = header.GetElement(11);
  // The control number is BHS-11, or BHS-12 when that is empty; the reference id is BHS-12 either
  // way. With BHS-11 empty and BHS-12 "77", both properties become 77.
  m_properties.Set(EDIKey::kControl, bhs11.empty() ? bhs12 : bhs11);
  m_properties.Set(EDIKey::kReferenceId, bhs12);
  // The same elements the loop stored as sender id and receiver id (BHS-4 and BHS-6). WriteBHS
  // takes its values from these two keys, so a change to the id keys alone does not reach the
  // output.
  m_properties.Set(EDIKey::kSender, header.GetElement(3));
  m_properties.Set(EDIKey::kReceiver, header.GetElement(5));
}

const std::vector<std::string>& CEDIGrp::GetHeaderKeys(int standard) {
  static const std::vector<std::string> hl7 = {
      EDIKey::kSeparator,  EDIKey::kEncodingChars, EDIKey::kSenderApp, EDIKey::kSenderId,
      EDIKey::kReceiverApp, EDIKey::kReceiverId,   EDIKey::kDate,      EDIKey::kSecurityId,
      EDIKey::kName,       EDIKey::kHeaderComment, EDIKey::kControl,   EDIKey::kReferenceId};
  static const std::vector<std::string> gs(std::begin(kGSKeys), std::end(kGSKeys));
  // Any standard but HL7 gets the GS keys, EDIFACT included. Both lists are built once and live as
  // long as the program, so callers may keep the reference.
  return standard == EDIStandard::HL7 ? hl7 : gs;
}

int CEDIGrp::GetDateLength() const {
  const std::string* held = m_properties.Find(EDIKey::kVersion);
  if (!held) return 8;
  const std::string& version = *held;
  // Versions of equal length made of digits compare as text just as they do as numbers. So 004010
  // and 003072 give 8, while 003070 falls through to the next test, where its third character '3'
  // gives 6. A group without a version gives 8.
  if (GetStandard() == EDIStandard::X12 && version.size() == 6 && version >= "003072") return 8;
  if (version.size() > 3 && (version[2] == '1' || version[2] == '2' || version[2] == '3')) return 6;
  return 8;
}

// --- Transactions ---

void CEDIGrp::Adopt(CEDITxn* txn, const IEDIBinder* binder) {
  // For transactions linked at a chosen place by LinkAfter and LinkBefore. Unlike TakeIn it leaves
  // the transaction's standard, agency and version alone, and it touches the dictionary only when
  // the group has one.
  txn->SetDelimiters(m_delimiters);
  txn->SetParent(this);
  if (m_dictionary) {
    txn->SetDictionary(m_dictionary);
    if (binder) binder->BindTransaction(*txn, 0);
  }
}

// Inlined into both callers: the parser adds every transaction through here.
[[gnu::always_inline]] inline int CEDIGrp::TakeIn(CEDITxn* txn, CEDITxn* previous, int bindOption, const IEDIBinder* binder) {
  txn->SetParent(this);
  txn->SetDelimiters(m_delimiters);
  txn->SetDictionary(m_dictionary);
  txn->SetStandard(GetStandard());
  if (GetStandard() == EDIStandard::X12) {
    // An X12 transaction repeats the agency and version of its group's header, and its release is
    // emptied. This comes before SharePropertiesWith, so that the maps are compared with their
    // final values.
    txn->SetProperty(EDIKey::kStandard, GetProperty(EDIKey::kStandard));
    txn->SetProperty(EDIKey::kVersion, GetProperty(EDIKey::kVersion));
    txn->SetProperty(EDIKey::kRelease, "");
  }
  // Transactions of a group mostly carry the same properties: one map serves them.
  if (previous) txn->SharePropertiesWith(*previous);
  // Answers 1 when no binding is tried: no dictionary, no binder, or the caller asked to keep the
  // binding. Otherwise the answer is the binder's.
  return m_dictionary && binder && bindOption != kKeepBinding ? binder->BindTransaction(*txn, bindOption) : 1;
}

int CEDIGrp::AddTransaction(std::unique_ptr<CEDITxn> txn, int bindOption, const IEDIBinder* binder) {
  // Must be read before Append, after which the new transaction is itself the last.
  CEDITxn* previous = m_txns.Last();
  CEDITxn* added = m_txns.Append(std::move(txn), m_ownCount);
  if (!added) return 0;
  m_ownFlags &= static_cast<std::uint8_t>(~kLastAddedAgain);  // a new last
  return TakeIn(added, previous, bindOption, binder);
}

int CEDIGrp::AddLastAgain(CEDITxn* txn, int bindOption, const IEDIBinder* binder) {
  // Only the transaction already at the end qualifies; any other, or null, answers 0 and changes
  // nothing. It is set up again without being linked or counted a second time.
  if (!txn || txn != m_txns.Last()) return 0;
  m_ownFlags |= kLastAddedAgain;  // the list stays as it is
  return TakeIn(txn, nullptr, bindOption, binder);
}

void CEDIGrp::RemoveTransaction(CEDITxn* txn) {
  // Remembered before the list changes so that NoteLastWas can compare. `removed` keeps the
  // transaction alive until the function returns, so `last` does not dangle during that call even
  // when it is the one removed.
  CEDITxn* last = m_txns.Last();
  std::unique_ptr<CEDITxn> removed = m_txns.Remove(txn, m_ownCount);
  NoteLastWas(last);
}

void CEDIGrp::LinkAfter(CEDITxn* anchor, std::unique_ptr<CEDITxn> txn, const IEDIBinder* binder) {
  CEDITxn* last = m_txns.Last();
  CEDITxn* added = m_txns.InsertAfter(anchor, std::move(txn), m_ownCount);
  // When the list did not take the transaction, there is nothing to adopt and the flag for the
  // last one stays as it was.
  if (!added) return;
  NoteLastWas(last);
  Adopt(added, binder);
}

int CEDIGrp::LinkBefore(CEDITxn* anchor, std::unique_ptr<CEDITxn>& txn, const IEDIBinder* binder) {
  CEDITxn* added = m_txns.InsertBefore(anchor, txn, m_ownCount);
  // A transaction put before another cannot become the last, so NoteLastWas is not called here as
  // it is in LinkAfter.
  if (!added) return 0;
  Adopt(added, binder);
  return 1;
}

namespace {

// The validated control numbers of every group that has them, by group. Never destroyed: groups
// may die at exit. A set's place stays while others come and go (a map's nodes do not move).
struct ValidatedControlTable {
  // Guards the map itself, not the contents of a set that has been handed out. With the sets held
  // here, a group that never validates control numbers spends one flag bit instead of a set of its
  // own.
  std::mutex mutex;
  std::unordered_map<const CEDIGrp*, EDIControlSet> sets;
};

ValidatedControlTable& ValidatedControlsOfGroups() {
  static auto* table = new ValidatedControlTable;
  return *table;
}

}  // namespace

int CEDIGrp::IsNewControl(std::string_view control) const {
  // The flag spares groups without a set the lock and the lookup: for them every number is new.
  // Otherwise the answer is 0 when the set holds the number and 1 when it does not.
  if (!(m_ownFlags & kHasValidatedControls)) return 1;
  ValidatedControlTable& table = ValidatedControlsOfGroups();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.sets.find(this);
  return it != table.sets.end() && it->second.Contains(control) ? 0 : 1;
}

// Makes the group's set on first use. The reference is used after the lock is released; it stays
// good while other groups add or drop theirs, and until DropValidatedControls erases this group's
// entry.
EDIControlSet& CEDIGrp::ValidatedControls() {
  ValidatedControlTable& table = ValidatedControlsOfGroups();
  std::lock_guard<std::mutex> lock(table.mutex);
  m_ownFlags |= kHasValidatedControls;
  return table.sets[this];
}

void CEDIGrp::ForgetValidatedControls() {
  if (!(m_ownFlags & kHasValidatedControls)) return;
  ValidatedControlTable& table = ValidatedControlsOfGroups();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Empties the set but keeps its entry and the flag, so a reference from ValidatedControls
  // remains usable, unlike after DropValidatedControls.
  if (auto it = table.sets.find(this); it != table.sets.end()) it->second.Clear();
}

void CEDIGrp::DropValidatedControls() {
  if (!(m_ownFlags & kHasValidatedControls)) return;
  ValidatedControlTable& table = ValidatedControlsOfGroups();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.sets.erase(this);
  m_ownFlags &= static_cast<std::uint8_t>(~kHasValidatedControls);
}

// --- Dictionary ---

std::string CEDIGrp::DictionaryName() {
  const std::string& version = GetProperty(EDIKey::kVersion);
  switch (GetStandard()) {
    case EDIStandard::X12: {
      const std::string& agency = GetProperty(EDIKey::kStandard);
      // Only X or T, in either case, is accepted as the agency.
      if (!(agency.size() == 1 && (std::toupper(static_cast<unsigned char>(agency[0])) == 'X' ||
                                   std::toupper(static_cast<unsigned char>(agency[0])) == 'T'))) {
        m_messages.AddErrorF(EDICode::kGroupStandardUnknown, EDIText::kGroupStandardUnknown, agency.c_str());
        return {};
      }
      // The first two characters are dropped: 004010 names the dictionary 4010. A version shorter
      // than six characters gives an empty name.
      return version.size() < 6 ? std::string() : version.substr(2, 32);
    }
    case EDIStandard::EDIFACT:
      return EDIFACTDictionaryName(version, GetProperty(EDIKey::kRelease), false, "D97A");
    case EDIStandard::TRADACOMS:
      // A single character that is not a letter is taken as the version, so "8" stays 8; an empty,
      // longer or alphabetic version becomes 9.
      return version.size() == 1 && !std::isalpha(static_cast<unsigned char>(version[0])) ? version : "9";
    case EDIStandard::HL7: return version;
    default: return {};
  }
}

// --- Writers ---

int CEDIGrp::Write(CFileStream& stream, int* messagesWritten) {
  const bool visible = IsVisible() != 0;
  CEDIParseObject* parent = GetParent();
  // The kind is tested before the cast, as the parent may be null or not an interchange. This
  // value matters only for HL7, where the batch segments depend on the interchange's own envelope.
  const bool interchangeVisible = parent && parent->GetKind() == CEDINodeKind::Interchange &&
                                  static_cast<CEDIEnv*>(parent)->WritesHL7Envelope();
  const int standard = GetStandard();
  // An HL7 batch is written with its BHS and BTS inside a written file header, unless it is the
  // hidden batch of messages that stood under the file header without one.
  const bool header = standard == EDIStandard::HL7 ? interchangeVisible && GetProperty(EDIKey::kVisible) != EDIKey::kFalse
                                                   : visible;
  if (header) {
    switch (standard) {
      case EDIStandard::X12: WriteGS(stream); break;
      case EDIStandard::EDIFACT: WriteUNG(stream); break;
      case EDIStandard::TRADACOMS: WriteBAT(stream); break;
      case EDIStandard::HL7: WriteBHS(stream); break;
      default: break;
    }
  }
  // A write that failed goes no further than the transaction it failed in.
  for (CEDITxn* txn = m_txns.First(); txn && !stream.WriteError(); txn = NextOf(txn))
    txn->Write(stream, messagesWritten);
  // No trailer is written without a header, nor when the group is marked as lacking one. The
  // answer is 1 on every path, even after a failed write, so a caller learns of failure from the
  // stream.
  if (!header || IsTrailerMissing()) return 1;
  if (standard == EDIStandard::TRADACOMS) WriteEOB(stream);
  else WriteTrailer(stream);
  return 1;
}

void CEDIGrp::WriteGS(CFileStream& stream, std::string* out) {
  const CEDIDelimiters& d = *m_delimiters;
  // The date loses its century in versions before 003072, unless it is the date as read; an
  // empty group code is taken from the first transaction's definition.
  auto form = [&](const char* key, std::string value, bool changed) {
    // Applies only to a date that is not as read: 20240131 with version 003070 becomes 240131,
    // while an unchanged eight-digit date keeps its century.
    if (key == EDIKey::kDate && changed && value.size() == 8 && GetDateLength() == 6) value.erase(0, 2);
    if (key == EDIKey::kGroup && value.empty() && m_txns.First() && m_txns.First()->GetDefinition()) {
      value = m_txns.First()->GetDefinition()->GetFunctionalGroupId();
    }
    return value;
  };
  // The as-read form is written into a string first, so that the same text can go both to the
  // stream and to `out`.
  if (m_headerAsRead && m_headerAsRead->Is("GS")) {
    std::string text;
    CFileStream buffer;
    buffer.OpenMemoryOutput(text);
    m_headerAsRead->Write(buffer, d, *this, [&](const EDIHeaderField& f, const std::string& value, bool changed) {
      std::string written = form(f.key, value, changed);
      // An empty result keeps the field as it was read. The second test catches a value that is
      // unchanged in the properties but filled in by `form`, such as an empty group code taken
      // from the definition.
      return changed || written != value ? std::optional<std::string>(written) : std::nullopt;
    });
    buffer.Close();
    stream.Write(text);
    if (out) *out = text;
    return;
  }
  std::string text = "GS";
  for (const char* key : kGSKeys) {
    text += d.element;
    // With no as-read form there is nothing to preserve, so each value counts as changed and the
    // date rule applies.
    text += form(key, GetProperty(key), true);
  }
  text += d.terminator;
  text += d.LineEnd();
  stream.Write(text);
  if (out) *out = text;
}

void CEDIGrp::WriteUNG(CFileStream& stream) {
  const CEDIDelimiters& d = *m_delimiters;
  if (m_headerAsRead && m_headerAsRead->Is("UNG")) {
    m_headerAsRead->Write(stream, d, *this, [](const EDIHeaderField& f, const std::string& value, bool changed) {
      // A changed eight-digit date loses its century, as in the plain form below; a date still as
      // read is left alone, whatever its length.
      if (changed && f.key == std::string_view(EDIKey::kDate) && value.size() == 8)
        return std::optional<std::string>(value.substr(2));
      return CEDIHeaderAsRead::ChangedOnly(f, value, changed);
    });
    return;
  }
  auto party = [&](const char* key, const char* qualKey) {
    std::string text(1, d.element);
    text += Upper(GetProperty(key));
    const std::string& qual = GetProperty(qualKey);
    // The component separator goes out only with a qualifier, so a party without one is written as
    // a simple element.
    if (!qual.empty()) text += d.component + Upper(qual);
    return text;
  };
  std::string date = GetProperty(EDIKey::kDate);
  if (date.size() == 8) date.erase(0, 2);
  std::string text = "UNG";
  text += d.element + GetProperty(EDIKey::kGroup);
  text += party(EDIKey::kSender, EDIKey::kSenderQual);
  text += party(EDIKey::kReceiver, EDIKey::kReceiverQual);
  text += d.element + date + d.component + GetProperty(EDIKey::kTime);
  text += d.element + GetProperty(EDIKey::kControl);
  text += d.element + GetProperty(EDIKey::kStandard);
  text += d.element + GetProperty(EDIKey::kVersion) + d.component + GetProperty(EDIKey::kRelease);
  const std::string& password = GetProperty(EDIKey::kPassword);
  if (!password.empty()) text += d.element + password;
  stream.Write(text);
  EDIWriteEnd(stream, d);
}

void CEDIGrp::WriteBHS(CFileStream& stream) {
  const CEDIDelimiters& d = *m_delimiters;
  static const char* const kFields[] = {EDIKey::kSenderApp,  EDIKey::kSender,     EDIKey::kReceiverApp,
                                        EDIKey::kReceiver,   EDIKey::kDate,       EDIKey::kSecurityId,
                                        EDIKey::kName,       EDIKey::kHeaderComment, EDIKey::kControl,
                                        EDIKey::kReferenceId};
  std::string text = "BHS";
  text += d.element;
  AppendHL7EncodingCharacters(text, d, GetProperty(EDIKey::kEncodingChars));
  // Starts at BHS-3, as the separator and encoding characters are already there. Empty fields
  // still add their separators to hold later ones in place; the loop below then strips those left
  // at the end, so a header whose last value is the date ends right after it.
  for (const char* key : kFields) text += d.element + GetProperty(key);
  while (!text.empty() && text.back() == d.element) text.pop_back();
  text += d.terminator;
  text += d.LineEnd();  // HL7 has a line end byte only when read with CR LF
  stream.Write(text);
}

void CEDIGrp::WriteBAT(CFileStream& stream) {
  const CEDIDelimiters& d = *m_delimiters;
  stream.Write("BAT");
  stream.PutByte(d.tagSeparator);
  stream.Write(GetProperty(EDIKey::kControl));
  EDIWriteEnd(stream, d);
}

void CEDIGrp::WriteTrailer(CFileStream& stream) {
  const CEDIDelimiters& d = *m_delimiters;
  const int standard = GetStandard();
  std::string text = standard == EDIStandard::X12 ? "GE" : standard == EDIStandard::HL7 ? "BTS" : "UNE";
  text += d.element;
  // The count is that of the transactions now in the group, not one read from a trailer, so it
  // follows additions and removals.
  EDIAppendReleased(text, std::to_string(m_ownCount), d);
  // A visible HL7 batch ends after the count, as in BTS|2; the control number is added only past
  // this branch, as in GE*2*17 for X12.
  if (standard == EDIStandard::HL7 && IsVisible()) {
    text += d.terminator;
    text += d.LineEnd();
    stream.Write(text);
    return;
  }
  text += d.element;
  EDIAppendReleased(text, GetProperty(EDIKey::kControl), d);
  stream.Write(text);
  EDIWriteEnd(stream, d);
}

void CEDIGrp::WriteEOB(CFileStream& stream) {
  const CEDIDelimiters& d = *m_delimiters;
  int count = 0;
  // The number is that of the MHD segments in the first transaction, not of the transactions in
  // the list: three MHD segments there give 3, and a group without transactions gives 0.
  if (const CEDITxn* first = m_txns.First()) {
    for (CEDISeg* seg = first->GetFirstSegment(); seg; seg = seg->GetNext()) {
      if (std::string_view(seg->GetTag()) == "MHD") ++count;
    }
  }
  std::string text = "EOB";
  text += d.tagSeparator;
  EDIAppendReleased(text, std::to_string(count), d);
  stream.Write(text);
  EDIWriteEnd(stream, d);
}

// --- Copy ---

CEDIGrp* CEDIGrp::CopyHeaderFrom(const CEDIGrp& source) {
  // This group's own transactions are deleted first, and none are copied. Properties are set key
  // by key without clearing the map, so a key the source lacks keeps its value here. The
  // delimiters and m_headerAsRead stay this group's own.
  DestroyAll();
  m_messages.SetKind(source.GetKind());
  m_dictionary = source.GetDictionary();
  m_standard = source.m_standard;
  for (const auto& [key, value] : source.m_properties.Map()) SetProperty(key, value);
  return this;
}

CEDIGrp* CEDIGrp::CopyFrom(const CEDIGrp& source) {
  // Deletes this group's transactions before the source's are read, so the source must be another
  // group.
  DestroyAll();
  m_messages.SetKind(source.GetKind());
  m_dictionary = source.GetDictionary();
  m_standard = source.m_standard;
  for (CEDITxn* txn = source.m_txns.First(); txn; txn = NextOf(txn)) {
    // The name is only a placeholder for construction; the CopyFrom call that follows brings in
    // the source transaction's content.
    auto copy = std::make_unique<CEDITxn>("NONAME", m_dictionary, m_delimiters);
    copy->CopyFrom(*txn);
    // Set after the copying, so that the new transaction ends up with this group's delimiters and
    // parent and not those of the source.
    copy->SetDelimiters(m_delimiters);
    copy->SetParent(this);
    CEDITxn* last = m_txns.Last();
    m_txns.Append(std::move(copy), m_ownCount);
    NoteLastWas(last);
  }
  for (const auto& [key, value] : source.m_properties.Map()) SetProperty(key, value);
  return this;
}
