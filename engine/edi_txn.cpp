#include "engine/edi_txn.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/edi_binder.h"
#include "engine/edi_clock.h"
#include "engine/edi_definition.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_search.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn_util.h"

namespace {

// The UNH key table: keys by element (row) and component (position).
const std::vector<std::vector<const char*>>& UnhKeys() {
  static const std::vector<std::vector<const char*>> keys = {
      {EDIKey::kControl},
      {EDIKey::kTxn, EDIKey::kVersion, EDIKey::kRelease, EDIKey::kStandard, "agencycode", "codelistdirectory",
       "subfunction"},
      {"reference"},
      {"sequence", "firstlast"},
      {"subset-id", "subset-version", "subset-release", "subset-agency"},
      {"mig", "mig-version", "mig-release", "mig-agency"},
      {"scenario", "scenario-version", "scenario-release", "scenario-agency"},
  };
  return keys;
}

// Where "control" and "txn" stand in a stored header segment.
struct HeaderPlace {
  const char* tag;
  const char* key;
  int element;
  int component;
};
constexpr HeaderPlace kHeaderPlaces[] = {
    {"ST", EDIKey::kControl, 1, 0}, {"ST", EDIKey::kTxn, 0, 0},   {"UNH", EDIKey::kControl, 0, 0},
    {"UNH", EDIKey::kTxn, 1, 0},    {"MSH", EDIKey::kControl, 9, 0}, {"MHD", EDIKey::kControl, 0, 0},
    {"MHD", EDIKey::kTxn, 1, 0},
};

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}


// TRADACOMS numbers its messages (MHD01) through the whole transmission, and a transmission
// may hold several files (transactions): the number of MHD segments in the transactions
// before `txn` in its interchange, 0 when it stands in none.
int MessagesBefore(const CEDITxn& txn) {
  const CEDIParseObject* group = txn.GetParent();
  if (!group || group->GetKind() != CEDINodeKind::Group) return 0;
  const CEDIParseObject* env = group->GetParent();
  if (!env || env->GetKind() != CEDINodeKind::Interchange) return 0;
  int count = 0;
  for (const CEDIGrp* g = static_cast<const CEDIEnv*>(env)->GetFirstGroup(); g; g = g->GetNext()) {
    for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) {
      if (t == &txn) return count;
      for (const CEDISeg* seg = t->GetFirstSegment(); seg; seg = seg->GetNext())
        if (std::string_view(seg->GetTag()) == "MHD") ++count;
    }
  }
  return 0;
}
}  // namespace

std::string EDIClockControl() {
  std::string control = std::to_string(static_cast<long long>(EDIClock::Now()));
  if (control.size() > 9) control.erase(0, control.size() - 9);
  return control;
}

// Numbers and controls the writer puts into stored segments: a segment that already holds the
// value is left alone, so that it keeps the form it was read in (a change cuts trailing empty
// positions away).
static void SetElementIfDifferent(CEDISeg& seg, int element, std::string_view value) {
  if (seg.GetElement(element) != value) seg.SetElement(element, value);
}

void EDIWriteEnd(CFileStream& stream, const CEDIDelimiters& d) {
  stream.PutByte(d.terminator);
  stream.Write(d.LineEnd());
}

void EDIAppendReleased(std::string& out, std::string_view value, const CEDIDelimiters& d) {
  const bool release = d.escapeValues && d.release &&
                       (d.standard == EDIStandard::EDIFACT || d.standard == EDIStandard::TRADACOMS);
  for (char c : value) {
    if (release && d.NeedsRelease(c)) out += d.release;
    out += c;
  }
}

std::string EDIFACTDictionaryName(const std::string& version, const std::string& release, bool hl7,
                                  const char* fallback) {
  if (!version.empty() && std::isalpha(static_cast<unsigned char>(version[0]))) return version + release;
  // A directory's release (96A) under a version that names no directory (DESADV:0:96A): the
  // version is what the message has wrong, and the name it is looked up by.
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if (!hl7 && !version.empty() && release.size() == 3 && digit(release[0]) && digit(release[1]) &&
      std::isalpha(static_cast<unsigned char>(release[2])))
    return version;
  std::string name = hl7 ? version : release;
  if (name.empty() && version.size() == 1 && std::isdigit(static_cast<unsigned char>(version[0]))) name = "D97A";
  if (name.size() == 1) {
    name = version.size() >= 2 && (name[0] == '1' || name[0] == '2') ? version + release : fallback;
  }
  return name;
}

namespace {

// The properties a new transaction starts with, one map for all of them.
const EDIProperties& NewTxnProperties() {
  static const EDIProperties* defaults = [] {
    auto* p = new EDIProperties;  // never destroyed: transactions may die at exit
    p->Set(EDIKey::kVersion, "D");
    p->Set(EDIKey::kRelease, "98B");
    p->Set(EDIKey::kStandard, "UN");
    return p;
  }();
  return *defaults;
}

// Transactions read one after another take the same steps from one property map to the next
// (the defaults, the header's version and release, the group's standard): each thread remembers
// the steps it took most lately, each from a map it holds to the map the step made, and a transaction
// at a map so held takes the step by sharing the map it led to. A held map never changes (it is
// shared, so a change copies it first). Only the keys below take steps: others (the delimiter
// keys write the delimiter record) go their own way.
class PropertySteps {
 public:
  static PropertySteps& OfThread() {
    thread_local PropertySteps steps;
    return steps;
  }

  // Sets the value of a key that takes steps, taking the step remembered or remembering a step
  // from a held map (or the defaults); false (nothing set) for any other key.
  bool Set(EDIProperties& properties, std::string_view key, std::string_view value) {
    if (Take(properties, key, value)) return true;
    if (!TakesSteps(key)) return false;
    if (!Holds(&properties.Map())) {
      properties.Set(key, value);
      return true;
    }
    // In place of the step taken least lately.
    Step* oldest = &m_steps[0];
    for (Step& step : m_steps)
      if (step.taken < oldest->taken) oldest = &step;
    Step& step = *oldest;
    step.taken = ++m_clock;
    // The key and value first: `value` may be a view of a map the step lets go.
    step.key.assign(key.data(), key.size());
    step.value.assign(value.data(), value.size());
    step.from.Share(properties);
    properties.Set(step.key, step.value);
    step.to.Share(properties);
    step.fromMap = &step.from.Map();
    step.toMap = &step.to.Map();
    return true;
  }

 private:
  // True when the step from the map `properties` holds was taken before: `properties` then
  // shares the map it led to.
  bool Take(EDIProperties& properties, std::string_view key, std::string_view value) {
    const EDIPropertyMap* at = &properties.Map();
    for (Step& step : m_steps) {
      if (step.fromMap == at && step.key == key && step.value == value) {
        step.taken = ++m_clock;
        properties.Share(step.to);
        return true;
      }
    }
    return false;
  }

 public:
  // A UNH after its control number, as read one byte a separator (its text, what follows the
  // first element separator, and its element count), met before from the map `properties` holds:
  // the type that header gave and the map it led to. Null when not met.
  struct TypeAndMap {
    const std::string* type;
    const EDIProperties* to;
  };
  TypeAndMap FindHeaderText(const EDIProperties& properties, std::string_view rest, int elements) {
    const EDIPropertyMap* at = &properties.Map();
    for (HeaderText& seen : m_headerTexts) {
      if (seen.fromMap == at && seen.elements == elements && seen.rest == rest) {
        seen.taken = ++m_clock;
        return {&seen.type, &seen.to};
      }
    }
    return {nullptr, nullptr};
  }
  // Remembers what a header so read gave from a map (`from`, held by the caller until now): its
  // type and the map `properties` holds now. Nothing when `from` is not a held map.
  void NoteHeaderText(const EDIProperties& from, const EDIProperties& properties, std::string_view rest,
                      int elements, std::string_view type) {
    if (!Holds(&from.Map())) return;
    HeaderText* oldest = &m_headerTexts[0];
    for (HeaderText& seen : m_headerTexts)
      if (seen.taken < oldest->taken) oldest = &seen;
    HeaderText& seen = *oldest;
    seen.from.Share(from);
    seen.to.Share(properties);
    seen.fromMap = &seen.from.Map();
    seen.toMap = &seen.to.Map();
    seen.rest.assign(rest.data(), rest.size());
    seen.type.assign(type.data(), type.size());
    seen.elements = elements;
    seen.taken = ++m_clock;
  }

 private:
  static bool TakesSteps(std::string_view key) {
    if (key == EDIKey::kVersion || key == EDIKey::kRelease || key == EDIKey::kStandard || key == EDIKey::kIcRef)
      return true;
    for (const auto& row : UnhKeys())
      for (const char* name : row)
        if (key == name) return key != EDIKey::kControl && key != EDIKey::kTxn;
    return false;
  }
  bool Holds(const EDIPropertyMap* map) const {
    if (map == &NewTxnProperties().Map()) return true;
    for (const Step& step : m_steps)
      if (step.fromMap == map || step.toMap == map) return true;
    for (const HeaderText& seen : m_headerTexts)
      if (seen.fromMap == map || seen.toMap == map) return true;
    return false;
  }

  static constexpr std::size_t kSteps = 16;
  struct Step {
    EDIProperties from;
    EDIProperties to;
    std::string key;
    std::string value;
    // The maps the two hold (null: a step not taken yet).
    const EDIPropertyMap* fromMap = nullptr;
    const EDIPropertyMap* toMap = nullptr;
    std::uint64_t taken = 0;  // when the step was last taken or remembered (0: never)
  };
  Step m_steps[kSteps];
  // Whole UNH texts met (FindHeaderText).
  static constexpr std::size_t kHeaderTexts = 4;
  struct HeaderText {
    EDIProperties from;
    EDIProperties to;
    std::string rest;
    std::string type;
    int elements = 0;
    const EDIPropertyMap* fromMap = nullptr;  // null: none met here yet
    const EDIPropertyMap* toMap = nullptr;
    std::uint64_t taken = 0;
  };
  HeaderText m_headerTexts[kHeaderTexts];
  std::uint64_t m_clock = 0;
};

}  // namespace

CEDITxn::CEDITxn(std::string_view type, CEDIDictionary* dictionary, CEDIDelimiters* delimiters)
    : CEDIParseObject(CEDINodeKind::Transaction, dictionary, delimiters) {
  SetText(kType, type);
  SetText(kControl, EDIClockControl());
  m_properties.Share(NewTxnProperties());
}

CEDITxn::CEDITxn(CEDIDelimiters* delimiters) : CEDIParseObject(CEDINodeKind::Transaction, nullptr, delimiters) {
  m_properties.Share(NewTxnProperties());
}

void CEDITxn::SetDelimiters(CEDIDelimiters* delimiters) {
  const CEDISegPool* now = m_delimiters ? m_delimiters->segPool : nullptr;
  if (!delimiters || delimiters->segPool != now)
    for (CEDISeg* seg = m_first.Get(); seg; seg = seg->GetNext()) seg->OwnValues();
  CEDIParseObject::SetDelimiters(delimiters);
}

CEDITxn::~CEDITxn() {
  if (m_delimiters && m_delimiters->poolEnding)
    ReleaseBoundSegments();
  else
    ReleaseAllSegments();
  SetDefinition(nullptr);
  DropOwn();
}

void CEDITxn::ReleaseAllSegments() {
  CEDISegPool* pool = Pool();
  for (CEDISeg* seg = m_first.Get(); seg;) {
    CEDISeg* next = seg->GetNext();
    if (pool) pool->Release(seg);
    seg = next;
  }
  m_first.Set(nullptr);
  m_last.Set(nullptr);
  m_ownCount = 0;
}

void CEDITxn::ReleaseBoundSegments() {
  // The pool destroys every record it frees, letting go of its findings and bytes, but a record
  // gives its definition back through its parent's dictionary: those bound to one give it back
  // now, while this transaction is there to be asked. The records stay where they are: the pool
  // frees them with their blocks (no lookup of each one's block, no list of free records).
  for (CEDISeg* seg = m_first.Get(); seg; seg = seg->GetNext())
    if (seg->GetDefinition()) {
      seg->SetRowIndex(-1);
      seg->SetDefinition(nullptr);  // bound to nothing: the pool need not destroy it
    }
  m_first.Set(nullptr);
  m_last.Set(nullptr);
  m_ownCount = 0;
}

CEDISegPool* CEDITxn::Pool() const { return m_delimiters ? m_delimiters->segPool : nullptr; }

CEDIGrp* CEDITxn::Group() const {
  CEDIParseObject* parent = GetParent();
  return parent && parent->GetKind() == CEDINodeKind::Group ? static_cast<CEDIGrp*>(parent) : nullptr;
}

void CEDITxn::SetDefinition(CEDIDefinition* definition) {
  if (m_definition) m_definition->Release();
  m_definition = definition;
}

void CEDITxn::SetStandard(int standard) {
  if (standard == m_standard) return;
  CEDIParseObject::SetStandard(standard);
  // A new transaction's properties are EDIFACT's defaults already.
  if (standard == EDIStandard::EDIFACT && &m_properties.Map() == &NewTxnProperties().Map()) return;
  switch (standard) {
    case EDIStandard::X12:
      SetMapProperty(EDIKey::kStandard, "U");
      SetMapProperty(EDIKey::kVersion, "003070");
      break;
    case EDIStandard::EDIFACT:
      SetMapProperty(EDIKey::kVersion, "D");
      SetMapProperty(EDIKey::kRelease, "98B");
      SetMapProperty(EDIKey::kStandard, "UN");
      break;
    case EDIStandard::HL7:
      SetMapProperty(EDIKey::kVersion, "2.5");
      SetMapProperty(EDIKey::kRelease, "2.5");
      SetMapProperty(EDIKey::kStandard, "HL7");
      break;
    default: break;
  }
}

const std::string& CEDITxn::GetProperty(std::string_view key) const {
  if (key == EDIKey::kTxn) return Text(kType);
  if (key == EDIKey::kControl) return Text(kControl);
  if (key == EDIKey::kTrailerControl) return TrailerControl();
  if (key == EDIKey::kTrailerCount) return Text(kTrailerCount);
  if (key == EDIKey::kMessageCount) return GetRare() ? GetRare()->messageCount : EDIEmptyText();
  return CEDIParseObject::GetProperty(key);
}

void CEDITxn::SetProperty(std::string_view key, std::string_view value) {
  if (key == EDIKey::kTxn) {
    SetText(kType, value);
    UpdateHeaderSegment(key, value);
  } else if (key == EDIKey::kControl) {
    SetControl(value);
    UpdateHeaderSegment(key, value);
  } else if (key == EDIKey::kTrailerControl) {
    SetTrailerControl(value);
  } else if (key == EDIKey::kTrailerCount) {
    SetText(kTrailerCount, value);
    m_ownFlags |= kTrailerCountSet;
  } else if (key == EDIKey::kMessageCount) {
    MakeRare().messageCount.assign(value.data(), value.size());
  } else if (!PropertySteps::OfThread().Set(m_properties, key, value)) {
    CEDIParseObject::SetProperty(key, value);
  }
}

void CEDITxn::SetMapProperty(std::string_view key, std::string_view value) {
  if (!PropertySteps::OfThread().Set(m_properties, key, value)) m_properties.Set(key, value);
}

// The texts of a transaction out of line: each the process's copy where it can be.
struct CEDITxn::Own {
  static void* operator new(std::size_t size) { return EDIChunks::AllocateSmall(size); }
  static void operator delete(void* object, std::size_t size) { EDIChunks::FreeSmall(object, size); }
  EDICommonText text[3];
  std::unique_ptr<Rare> rare;  // null: no message count, no trailer control of its own
};

// A big file makes many transactions (tens of thousands in a 20 MB 837P, a third of a
// million in a 150 MB EDIFACT file): every byte more is that many times more.
static_assert(sizeof(CEDITxn) <= 72, "transactions are kept small");

namespace {
constexpr int kTextBits = 21;
constexpr std::uint64_t kTextMask = (std::uint64_t{1} << kTextBits) - 1;
static_assert(EDICommonText::kMostTexts <= kTextMask, "a common text's number fits its bits");
int TextShift(int which) { return 1 + which * kTextBits; }

// EDICommonTextNumber, answered for the short texts a thread's transactions took lately from a
// table of their own: a file's control numbers run through hundreds of values, more than the
// common texts' own memo of recent texts holds. A common text keeps its number for the process.
std::uint32_t CommonNumberOf(std::string_view text) {
  constexpr std::size_t kLongest = 8;
  if (text.empty() || text.size() > kLongest) return EDICommonTextNumber(text);
  struct Known {
    std::uint64_t bytes;
    std::uint32_t number;  // 0: none known here
    std::uint32_t size;
  };
  constexpr int kBits = 10;
  // Made when the thread first sets such a text: the window's many threads mostly never do.
  thread_local std::unique_ptr<std::array<Known, 1 << kBits>> known;
  if (!known) [[unlikely]]
    known = std::make_unique<std::array<Known, 1 << kBits>>();
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, text.data(), text.size());
  Known& slot = (*known)[((bytes + text.size()) * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
  if (slot.number && slot.bytes == bytes && slot.size == text.size()) return slot.number;
  const std::uint32_t number = EDICommonTextNumber(text);
  if (number != kEDINotCommon) slot = {bytes, number, static_cast<std::uint32_t>(text.size())};
  return number;
}
}  // namespace

const std::string& CEDITxn::Text(int which) const {
  if (const Own* own = GetOwn()) return own->text[which].Get();
  return EDICommonTextOf(static_cast<std::uint32_t>((m_texts >> TextShift(which)) & kTextMask));
}

void CEDITxn::SetText(int which, std::string_view text) {
  if (Own* own = GetOwn()) {
    own->text[which].Set(text);  // `text` may be a view of it: Set copes
    return;
  }
  const std::uint32_t number = CommonNumberOf(text);
  if (number != kEDINotCommon) {
    m_texts = (m_texts & ~(kTextMask << TextShift(which))) | std::uint64_t{number} << TextShift(which);
    return;
  }
  MakeOwn().text[which].Set(text);
}

CEDITxn::Own& CEDITxn::MakeOwn() {
  if (Own* own = GetOwn()) return *own;
  auto own = std::make_unique<Own>();
  for (int which = 0; which < 3; ++which) own->text[which].Set(Text(which));
  m_texts = reinterpret_cast<std::uintptr_t>(own.release()) | 1;
  return *GetOwn();
}

void CEDITxn::DropOwn() {
  delete GetOwn();
  m_texts = 0;
}

CEDITxn::Rare* CEDITxn::GetRare() const {
  const Own* own = GetOwn();
  return own ? own->rare.get() : nullptr;
}

CEDITxn::Rare& CEDITxn::MakeRare() {
  Own& own = MakeOwn();
  if (!own.rare) own.rare = std::make_unique<Rare>();
  return *own.rare;
}

const std::string& CEDITxn::TrailerControl() const {
  if (m_ownFlags & kTrailerIsControl) return Text(kControl);
  return GetRare() ? GetRare()->trailerControl : EDIEmptyText();
}

void CEDITxn::SetControl(std::string_view control) {
  if (m_ownFlags & kTrailerIsControl) {
    // The trailer keeps the number it had.
    MakeRare().trailerControl = Text(kControl);
    m_ownFlags &= static_cast<std::uint8_t>(~kTrailerIsControl);
  }
  SetText(kControl, control);
}

void CEDITxn::SetTrailerControl(std::string_view control) {
  if (control == Text(kControl)) {
    m_ownFlags |= kTrailerIsControl;
    if (Rare* rare = GetRare()) rare->trailerControl.clear();
  } else {
    MakeRare().trailerControl.assign(control.data(), control.size());
    m_ownFlags &= static_cast<std::uint8_t>(~kTrailerIsControl);
  }
}

bool CEDITxn::SetTrailerValues(std::string_view count, std::string_view control) {
  SetTrailerControl(control);
  SetText(kTrailerCount, count);
  m_ownFlags |= kTrailerCountSet;
  return (m_ownFlags & kTrailerIsControl) != 0;
}

// Keeps a stored header segment (the first segment) in step with "control" and "txn".
void CEDITxn::UpdateHeaderSegment(std::string_view key, std::string_view value) {
  CEDISeg* first = m_first.Get();
  if (!first) return;
  for (const HeaderPlace& place : kHeaderPlaces) {
    if (key == place.key && SameNoCase(first->GetTag(), place.tag)) {
      first->SetValue(place.element, place.component, 0, value);
    }
  }
}

void CEDITxn::ClearMessages() {
  m_messages.Clear();
  for (CEDISeg* seg = m_first.Get(); seg; seg = seg->GetNext()) seg->ClearMessages();
}

int CEDITxn::GetErrorCount() const {
  int count = m_messages.GetErrorCount();
  for (CEDISeg* seg = m_first.Get(); seg; seg = seg->GetNext()) count += seg->GetErrorCount();
  return count;
}

int CEDITxn::GetFlaggedCount() const {
  int count = m_messages.GetFlaggedCount();
  for (CEDISeg* seg = m_first.Get(); seg; seg = seg->GetNext()) count += seg->GetFlaggedCount();
  return count;
}

bool CEDITxn::IsHeaderOrTrailer(int standard, std::string_view tag) {
  switch (standard) {
    case EDIStandard::X12: return tag == "ST" || tag == "SE";
    case EDIStandard::EDIFACT: return tag == "UNH" || tag == "UNT";
    case EDIStandard::HL7: return tag == "BHS" || tag == "BTS";
    default: return false;
  }
}

// A UNH kept one byte a separator splits into its control number (what stands before the first
// separator) and the rest (what follows the first element separator), from which its type and
// every property come; false for other texts or a header of fewer than two elements.
static bool SplitNarrowHeader(const CEDISeg& header, std::string_view& control, std::string_view& rest) {
  std::string_view text;
  const EDIByteKinds* kinds = nullptr;
  if (header.GetElementCount() < 2 || !header.GetInputValues(text, kinds) || kinds != &CEDISeg::NarrowKinds())
    return false;
  std::size_t at = 0;
  while (at < text.size() && !kinds->Of(text[at])) ++at;
  control = text.substr(0, at);
  while (at < text.size() && kinds->Of(text[at]) != EDIPacked::kElement) ++at;
  if (at == text.size()) return false;
  rest = text.substr(at + 1);
  return true;
}

int CEDITxn::ParseHeader(const CEDISeg& header) {
  // A UNH whose values after the control number came before: what they gave, taken again.
  std::string_view control, rest;
  if (GetStandard() == EDIStandard::EDIFACT && SplitNarrowHeader(header, control, rest)) {
    PropertySteps& steps = PropertySteps::OfThread();
    const PropertySteps::TypeAndMap seen = steps.FindHeaderText(m_properties, rest, header.GetElementCount());
    if (seen.type) {
      SetControl(control);
      SetText(kType, *seen.type);
      if (m_first.Get()) {
        UpdateHeaderSegment(EDIKey::kControl, control);
        UpdateHeaderSegment(EDIKey::kTxn, *seen.type);
      }
      m_properties.Share(*seen.to);
      return 1;
    }
    EDIProperties from;
    from.Share(m_properties);
    ParseHeaderValues(header);
    steps.NoteHeaderText(from, m_properties, rest, header.GetElementCount(), Text(kType));
    return 1;
  }
  return ParseHeaderValues(header);
}

int CEDITxn::ParseHeaderValues(const CEDISeg& header) {
  // The header's values read once; a header kept two bytes a separator is read value by value.
  EDIFirstRepeatValues read;
  const EDIFirstRepeatValues* values = header.GetFirstRepeatValues(read) ? &read : nullptr;
  auto component = [&](int element, int at) {
    return values ? values->Component(element, at) : header.GetComponent(element, at);
  };
  switch (GetStandard()) {
    case EDIStandard::X12:
      if (header.GetElementCount() > 3) m_messages.AddErrorF(EDICode::kTooManyElements, "%s", EDIText::kTooManyInST);
      SetText(kType, EDISimpleElement(header, values, 0, m_delimiters));
      SetControl(EDISimpleElement(header, values, 1, m_delimiters));
      if (header.GetElementCount() >= 3) SetMapProperty(EDIKey::kIcRef, component(2, 0));
      return 1;
    case EDIStandard::EDIFACT: {
      const auto& table = UnhKeys();
      for (int i = 0; i < header.GetElementCount() && i < static_cast<int>(table.size()); ++i) {
        const auto& row = table[static_cast<std::size_t>(i)];
        const int components = values ? values->ComponentCount(i) : header.GetComponentCount(i);
        for (int j = 0; j < components && j < static_cast<int>(row.size()); ++j) {
          // The control number and the type (the first of the first two elements) are the
          // transaction's own texts, kept in step with a stored header; the rest are properties.
          if (j == 0 && i < 2) {
            const std::string_view text = component(i, 0);
            if (i == 0)
              SetControl(text);
            else
              SetText(kType, text);
            if (m_first.Get()) UpdateHeaderSegment(row[0], text);
          } else
            SetMapProperty(row[static_cast<std::size_t>(j)], component(i, j));
        }
      }
      return 1;
    }
    case EDIStandard::HL7:
      SetMapProperty(EDIKey::kVersion, component(11, 0));
      SetControl(component(9, 0));
      return 1;
    case EDIStandard::TRADACOMS:
      SetControl(component(0, 0));
      SetText(kType, component(1, 0));
      SetMapProperty(EDIKey::kVersion, component(1, 1));
      return 1;
    default: return 0;
  }
}

std::unique_ptr<CEDITxn> CEDITxn::FromHeader(std::string_view type, int standard, const CEDISeg& header,
                                             CEDIDelimiters* delimiters) {
  std::unique_ptr<CEDITxn> txn(new CEDITxn(delimiters));
  txn->SetText(kType, type);
  return Started(std::move(txn), standard, header);
}

std::unique_ptr<CEDITxn> CEDITxn::FromHeader(int standard, const CEDISeg& header, CEDIDelimiters* delimiters) {
  std::unique_ptr<CEDITxn> txn(new CEDITxn(delimiters));
  // An ST names the type in its first element, a UNH in the first component of its second.
  const bool typed = standard == EDIStandard::X12 || (standard == EDIStandard::EDIFACT && header.GetElementCount() > 1);
  if (!typed) txn->SetText(kType, header.GetSimpleElement(0, delimiters));
  return Started(std::move(txn), standard, header);
}

std::unique_ptr<CEDITxn> CEDITxn::Started(std::unique_ptr<CEDITxn> txn, int standard, const CEDISeg& header) {
  // A new transaction's properties are EDIFACT's defaults already (its type is no property).
  if (standard == EDIStandard::EDIFACT)
    txn->CEDIParseObject::SetStandard(standard);
  else
    txn->SetStandard(standard);
  // Every header gives a control number but one of another standard and a UNH without values.
  const bool control = txn->ParseHeader(header) && (standard != EDIStandard::EDIFACT || header.GetElementCount() > 0);
  if (!control) txn->SetText(kControl, EDIClockControl());
  txn->NoteHeaderRead();
  return txn;
}

std::string EDISimpleElement(const CEDISeg& header, const EDIFirstRepeatValues* values, int element,
                             const CEDIDelimiters* d) {
  std::string_view whole;
  if (values && values->Plain(element, whole)) return std::string(whole);
  return header.GetSimpleElement(element, d);
}

void EDITrailerValues(const CEDISeg& trailer, const CEDIDelimiters* d, std::string& count, std::string& control) {
  EDIFirstRepeatValues read;
  const EDIFirstRepeatValues* values = trailer.GetFirstRepeatValues(read) ? &read : nullptr;
  count = EDISimpleElement(trailer, values, 0, d);
  control = EDISimpleElement(trailer, values, 1, d);
}

void CEDITxn::WriteX12Header(CFileStream& stream, const CEDIDelimiters& d) {
  std::string icRef = GetProperty(EDIKey::kIcRef);
  const std::string& version = GetProperty(EDIKey::kVersion);
  if (icRef.empty() && version.size() >= 7 && SameNoCase(std::string_view(version).substr(0, 7), "005010X") &&
      m_definition && m_definition->IsGuideInHeader()) {
    icRef = Text(kType) == "999" ? "005010X231" : version;
  }
  stream.Write("ST");
  stream.PutByte(d.element);
  stream.Write(Text(kType));
  stream.PutByte(d.element);
  stream.Write(Text(kControl));
  if (!icRef.empty()) {
    stream.PutByte(d.element);
    stream.Write(icRef);
  }
  EDIWriteEnd(stream, d);
}

void CEDITxn::WriteUNH(CFileStream& stream, const CEDIDelimiters& d) {
  // The UNH as read stays the transaction's first segment. What it holds is what the properties
  // held after reading (a component it lacks left the property at its default); only properties
  // changed since are put in, so a UNH without agency or with trailing empty parts stays so.
  const CEDISeg* read =
      (m_ownFlags & kHeaderRead) && m_first.Get() && std::string_view(m_first.Get()->GetTag()) == "UNH" ? m_first.Get() : nullptr;
  auto asRead = [&](int element, int component, const char* key) -> std::string_view {
    if (element < read->GetElementCount() && component < read->GetComponentCount(element))
      return read->GetComponent(element, component);
    const std::string_view name(key);
    if (name == EDIKey::kVersion) return "D";
    if (name == EDIKey::kRelease) return "98B";
    if (name == EDIKey::kStandard) return "UN";
    return {};
  };
  CEDISeg unh("UNH");
  unh.SetParent(this);  // a copied definition goes back through the transaction's dictionary
  bool changed = false;
  const auto& table = UnhKeys();
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = 0; j < table[i].size(); ++j) {
      const int element = static_cast<int>(i), component = static_cast<int>(j);
      const std::string& value = GetProperty(table[i][j]);
      if (read && value == asRead(element, component, table[i][j])) continue;
      if (read && !changed) unh.CopyFrom(*read);
      changed = true;
      unh.SetValue(element, component, 0, value);
    }
  }
  (read && !changed ? *read : unh).Write(stream, d);
}

int CEDITxn::Write(CFileStream& stream, int* messagesWritten) {
  if (!m_delimiters) return 0;
  CEDIDelimiters& d = *m_delimiters;
  const int standard = GetStandard();
  if (standard == EDIStandard::X12) WriteX12Header(stream, d);
  else if (standard == EDIStandard::EDIFACT) WriteUNH(stream, d);

  if (standard == EDIStandard::HL7) stream.Write(GetLinesBefore());
  int counter = 1;
  int headers = 0;
  if (standard == EDIStandard::TRADACOMS) headers = messagesWritten ? *messagesWritten : MessagesBefore(*this);
  for (CEDISeg* seg = m_first.Get(); seg; seg = seg->GetNext()) {
    std::string_view tag = seg->GetTag();
    if (standard == EDIStandard::TRADACOMS && tag == "MHD") {
      SetElementIfDifferent(*seg, 0, std::to_string(++headers));
      counter = 0;
    } else if (standard == EDIStandard::TRADACOMS && tag == "MTR") {
      SetElementIfDifferent(*seg, 0, std::to_string(counter + 1));
    } else if (standard == EDIStandard::HL7 && tag == "MSH") {
      SetElementIfDifferent(*seg, 9, Text(kControl));
      d.standard = EDIStandard::HL7;
    }
    if (IsHeaderOrTrailer(standard, tag)) continue;
    seg->Write(stream, d);
    ++counter;
  }
  if (standard == EDIStandard::TRADACOMS && messagesWritten) *messagesWritten = headers;

  ++counter;
  const char* trailer = standard == EDIStandard::X12 ? "SE" : standard == EDIStandard::EDIFACT ? "UNT" : nullptr;
  if (trailer && !IsTrailerMissing()) {
    std::string text = trailer;
    text += d.element;
    EDIAppendReleased(text, std::to_string(counter), d);
    text += d.element;
    EDIAppendReleased(text, Text(kControl), d);
    stream.Write(text);
    EDIWriteEnd(stream, d);
  }
  return 1;
}

CEDISeg* CEDITxn::NewSegment(std::string_view tag) {
  CEDISegPool* pool = Pool();
  if (!pool) return nullptr;
  std::string name(tag);
  CEDISeg* seg = pool->Allocate(name.c_str(), this);
  return seg;
}

void CEDITxn::ReleaseSegment(CEDISeg* segment) {
  CEDISegPool* pool = Pool();
  if (pool && segment) pool->Release(segment);
}

CEDISeg* CEDITxn::CloneSegment(const CEDISeg& segment) {
  CEDISeg* copy = NewSegment(segment.GetTag());
  if (copy) copy->CopyFrom(segment);
  return copy;
}

CEDISeg* CEDITxn::CreateSegment(std::string_view key, const IEDIBinder* binder) {
  std::size_t dot = key.rfind('.');
  std::string_view tag = dot == std::string_view::npos ? key : key.substr(dot + 1);
  CEDISeg* seg = NewSegment(tag);
  if (!seg || dot == std::string_view::npos || !m_definition) return seg;
  for (int row = 0; row < m_definition->GetRowCount(); ++row) {
    if (m_definition->GetRowPath(row) == key) {
      seg->SetRowIndex(row);
      if (binder) binder->BindSegment(*seg);
      return seg;
    }
  }
  ReleaseSegment(seg);
  return nullptr;
}

CEDISeg* CEDITxn::AddSegment(std::string_view key, const IEDIBinder* binder) {
  CEDISeg* seg = CreateSegment(key, binder);
  if (seg) AppendSegment(seg);
  return seg;
}

void CEDITxn::AppendSegment(CEDISeg* segment) {
  // The usual case: the record carved right after the last, every link near.
  if (CEDISeg* last = m_last.Get(); last && segment->FollowNear(last, this) && m_last.SetNear(segment)) [[likely]] {
    ++m_ownCount;
    return;
  }
  AppendSegmentSlow(segment);
}

void CEDITxn::AppendSegmentSlow(CEDISeg* segment) {
  segment->SetParent(this);
  CEDISeg* last = m_last.Get();
  segment->LinkBehind(last);
  if (!last) m_first.Set(segment);
  m_last.Set(segment);
  ++m_ownCount;
}

int CEDITxn::InsertSegment(CEDISeg* segment, CEDISeg* after) {
  if (!after) {
    segment->SetParent(this);
    segment->SetPrev(nullptr);
    CEDISeg* first = m_first.Get();
    segment->SetNext(first);
    if (first) first->SetPrev(segment);
    else m_last.Set(segment);
    m_first.Set(segment);
    ++m_ownCount;
    return 1;
  }
  CEDISeg* end = segment;
  int inserted = 1;
  segment->SetParent(this);
  while (end->GetNext()) {
    end = end->GetNext();
    end->SetParent(this);
    ++inserted;
  }
  CEDISeg* following = after->GetNext();
  end->SetNext(following);
  if (following) following->SetPrev(end);
  else m_last.Set(end);
  after->SetNext(segment);
  segment->SetPrev(after);
  m_ownCount += inserted;
  return 1;
}

int CEDITxn::DeleteSegment(CEDISeg* segment) {
  CEDISeg* seg = m_first.Get();
  while (seg && seg != segment) seg = seg->GetNext();
  if (!seg) return 0;
  CEDISeg* prev = seg->GetPrev();
  CEDISeg* next = seg->GetNext();
  if (prev) prev->SetNext(next);
  else m_first.Set(next);
  if (next) next->SetPrev(prev);
  else m_last.Set(prev);
  seg->SetNext(nullptr);
  seg->SetPrev(nullptr);
  --m_ownCount;
  ReleaseSegment(seg);
  return 1;
}

CEDISeg* CEDITxn::FindSegment(std::string_view tag, CEDISeg* start) const {
  if (tag.find('.') != std::string_view::npos) return CSegmentPath(tag).Find(*this, start);
  for (CEDISeg* seg = start ? start : m_first.Get(); seg; seg = seg->GetNext()) {
    if (tag == seg->GetTag()) return seg;
  }
  return nullptr;
}

void CEDITxn::InsertSegmentByRow(CEDISeg* segment, CEDISeg* start) {
  const int row = segment->GetRowIndex();
  const bool opensLoop = m_definition && m_definition->GetRowLoopRepeat(row) > 0;
  const int loopEnd = opensLoop ? m_definition->GetLoopEndRow(row) : -1;
  CEDISeg* passed = nullptr;
  CEDISeg* cur = start ? start : m_first.Get();
  while (cur && (cur->GetRowIndex() < row || (opensLoop && cur->GetRowIndex() <= loopEnd))) {
    passed = cur;
    cur = cur->GetNext();
  }
  segment->SetNext(nullptr);
  if (passed) InsertSegment(segment, passed);
  else if (cur && cur->GetPrev()) InsertSegment(segment, cur->GetPrev());
  else if (cur) InsertSegment(segment, nullptr);
  else AppendSegment(segment);
}

int CEDITxn::InsertBefore(std::unique_ptr<CEDITxn>& other, const IEDIBinder* binder) {
  return InsertNear(other, true, binder);
}
int CEDITxn::InsertAfter(std::unique_ptr<CEDITxn>& other, const IEDIBinder* binder) {
  return InsertNear(other, false, binder);
}

int CEDITxn::InsertNear(std::unique_ptr<CEDITxn>& other, bool before, const IEDIBinder* binder) {
  CEDIGrp* group = Group();
  if (!group || !other) return 0;
  if (before) return group->LinkBefore(this, other, binder);
  group->LinkAfter(this, std::move(other), binder);
  return 1;
}

void CEDITxn::CopyFrom(const CEDITxn& other) {
  m_messages.SetKind(other.GetKind());
  DropOwn();
  if (const Own* own = other.GetOwn()) {
    Own& mine = MakeOwn();
    for (int which = 0; which < 3; ++which) mine.text[which] = own->text[which];
    if (own->rare) {
      mine.rare = std::make_unique<Rare>(*own->rare);
      mine.rare->linesBefore.clear();
    }
  } else {
    m_texts = other.m_texts;
  }
  m_ownFlags = other.m_ownFlags & static_cast<std::uint8_t>(~(kHeaderRead | kTrailerMissing));
  m_dictionary = other.GetDictionary();
  m_standard = other.m_standard;
  if (other.m_definition) other.m_definition->AddRef();
  SetDefinition(other.m_definition);
  ReleaseAllSegments();
  for (CEDISeg* seg = other.m_first.Get(); seg; seg = seg->GetNext()) {
    CEDISeg* copy = CloneSegment(*seg);
    if (copy) AppendSegment(copy);
  }
  for (const auto& [key, value] : other.m_properties.Map()) SetProperty(key, value);
}
