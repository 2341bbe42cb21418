/*
 * Gives scripts an object view of parsed EDI data: interchange, groups, transactions and segments,
 * each a wrapper around an engine pointer that answers members by name. A member call checks the
 * lease first, then returns false when it does not handle the name, so errors are thrown only for
 * stale objects, wrong argument counts or failed conversions. Objects reached from a parent carry
 * its lease and go stale with it. Objects a script creates own their engine item until a
 * collection's Add takes it over. Collections reach items by 1-based index or through a forward
 * enumerator. Segment values can pass through the HTML escaper at the end, which also turns
 * addresses into links.
 */
#include "render/ole_edi.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "common/html_text.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_seg_checks.h"
#include "dictionary/edi_validate_fa.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_hl7_escapes.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "render/render_texts.h"

namespace tarn {

using script::NameEquals;
using script::ScriptError;

namespace {

// Longer script texts are cut to these lengths, not refused: a 70-character Find text is looked up
// by its first 63 characters.
constexpr std::size_t kMaxFindText = 63;
constexpr std::size_t kMaxParamsText = 1023;

// Raises a script error, unlike the plain false that the property methods return for a name they
// do not handle.
void NeedArgs(ScriptArgs args, std::size_t count, std::string_view name) {
  if (args.size() != count) throw ScriptError(script::kErrWrongArguments, name);
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values other than EOF, so the byte goes through unsigned
  // char first; bytes from 0x80 up would be negative where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

Variant Text(std::string_view text) { return Variant::String(std::string(text)); }

// The index of a collection's Item: a 32-bit integer, or nothing when it does not convert.
bool ItemIndex(ScriptArgs args, std::int32_t& index) {
  // Stands outside the try so that a wrong argument count still raises an error, while an index
  // that does not convert only makes the item Null.
  NeedArgs(args, 1, "Item");
  try {
    index = script::ToLong(args[0]);
    return true;
  } catch (const ScriptError&) {
    return false;
  }
}

// "qual,id" splits at a comma in the third place.
bool SplitPair(std::string_view text, std::string& qualifier, std::string& id) {
  // "ZZ,ACME" gives "ZZ" and "ACME", and "ZZ," gives an empty id. On false both outputs stay
  // untouched, and callers rely on that to use the whole text as the id.
  if (text.size() < 3 || text[2] != ',') return false;
  qualifier = std::string(text.substr(0, 2));
  id = std::string(text.substr(3));
  return true;
}

// Stores a qualifier and an id in every case, so old values never linger: "03,KEY" gives "03" and
// "KEY", a bare "KEY" gives "01" and "KEY", and empty text gives "00" and an empty id.
void PutQualifierPair(CEDIParseObject& object, std::string_view text, const char* qualKey, const char* idKey) {
  std::string qualifier, id;
  // The branch is empty because SplitPair has already filled both strings.
  if (SplitPair(text, qualifier, id)) {
  } else if (!text.empty()) {
    qualifier = "01";
    id = std::string(text);
  } else {
    qualifier = "00";
  }
  object.SetProperty(qualKey, qualifier);
  object.SetProperty(idKey, id);
}

// Whether the interchange asks for an acknowledgement: its flag is not "0". An EDIFACT
// interchange asks only through UNB09, so one without it asks for none.
bool AsksForAcknowledgement(const CEDIEnv& env) {
  const std::string& ack = env.GetProperty(EDIKey::kAck);
  // With no flag stored, every standard but EDIFACT counts as asking. Otherwise only the first
  // character decides.
  if (ack.empty()) return env.GetStandard() != EDIStandard::EDIFACT;
  return ack[0] != '0';
}

// The comma is written even when a half is empty, so a two-character qualifier can be split off
// again by SplitPair.
std::string JoinPair(const CEDIParseObject& object, const char* qualKey, const char* idKey) {
  return object.GetProperty(qualKey) + "," + object.GetProperty(idKey);
}

// Standard names a script may set: the standard id and the "standard" property that goes with it.
struct StandardChoice {
  const char* name;
  const char* letter;
  int id;
  const char* property;
};

// The caller's x12Letter is both an accepted short name and the property stored for X12:
// interchanges pass "U", groups "X". The property and the numeric id are set together, since other
// code here reads the id. An unknown name changes nothing and returns false.
bool SetStandardByName(CEDIParseObject& object, std::string_view text, const char* x12Letter) {
  const StandardChoice choices[] = {
      {"EDIFACT", "E", EDIStandard::EDIFACT, "UN"},
      {"TRADACOMS", "T", EDIStandard::TRADACOMS, "UN"},
      {"X12", x12Letter, EDIStandard::X12, x12Letter},
      {"HL7", "H", EDIStandard::HL7, "H"},
  };
  for (const StandardChoice& c : choices) {
    if (!NameEquals(text, c.name) && !NameEquals(text, c.letter)) continue;
    object.SetProperty(EDIKey::kStandard, c.property);
    object.SetStandard(c.id);
    return true;
  }
  return false;
}

// Returns the short names SetStandardByName accepts, so a standard read from one object can be
// assigned to another of the same kind. A "?" marks an id outside the four.
const char* StandardLetter(int standard, const char* x12Letter) {
  switch (standard) {
    case EDIStandard::X12: return x12Letter;
    case EDIStandard::EDIFACT: return "E";
    case EDIStandard::TRADACOMS: return "T";
    case EDIStandard::HL7: return "H";
    default: return "?";
  }
}

// Engine keys that a group and a transaction read and write unchanged.
struct KeyProperty {
  const char* name;
  const char* key;
};
// Shared by groups and transactions, for reading and writing. A row added here becomes a writable
// member of both.
constexpr KeyProperty kSecurityKeys[] = {
    {"AssuredInvalid", "security_assured_invalid"},
    {"Assured", "security_assured"},
    {"AuthenticatedPassed", "security_authenticated_passed"},
    {"Authenticated", "security_authenticated"},
    {"Encrypted", "security_encrypted"},
    {"Control", EDIKey::kControl},
};
// Agency reads and writes the same property that setting Standard fills, but writing Agency leaves
// the numeric standard id alone.
constexpr KeyProperty kGroupKeys[] = {
    {"Date", EDIKey::kDate},       {"Time", EDIKey::kTime},       {"Version", EDIKey::kVersion},
    {"Group", EDIKey::kGroup},     {"Visible", EDIKey::kVisible}, {"Agency", EDIKey::kStandard},
};

// Takes the table by reference to an array so its length is deduced. Null tells the caller to try
// its other names.
template <std::size_t N>
const char* FindKey(const KeyProperty (&table)[N], std::string_view name) {
  for (const KeyProperty& p : table) {
    if (NameEquals(name, p.name)) return p.key;
  }
  return nullptr;
}

// Moves a cursor of any engine list to the next item.
CEDIGrp* NextItem(CEDIGrp* g) { return g->GetNext(); }
// The overloads hide how each list is linked, so ItemAt and CEnumEDI can walk groups, transactions
// and segments with the same code.
CEDITxn* NextItem(CEDITxn* t) { return CEDIGrp::NextOf(t); }
CEDISeg* NextItem(CEDISeg* s) { return s->GetNext(); }

// Each Wrap overload passes the lease on, so a child object becomes stale together with the object
// it was reached from.
std::shared_ptr<IScriptObject> Wrap(CEDIGrp* g, const LeasePtr& lease) { return std::make_shared<COleEDIGroup>(g, lease); }
std::shared_ptr<IScriptObject> Wrap(CEDITxn* t, const LeasePtr& lease) {
  return std::make_shared<COleEDITransaction>(t, lease);
}
std::shared_ptr<IScriptObject> Wrap(CEDISeg* s, const LeasePtr& lease) {
  return std::make_shared<COleEDISegment>(s, lease);
}

// The item at a 1-based place of an engine list, or null.
template <typename Item>
Item* ItemAt(Item* first, std::int32_t index) {
  // Walks from the head on each call: index 3 takes two steps, and an index past the end runs into
  // null. A script loop over Item therefore costs more with each index, while an enumerator keeps
  // its place.
  if (index < 1) return nullptr;
  Item* item = first;
  for (std::int32_t i = 1; item && i < index; ++i) item = NextItem(item);
  return item;
}

// The texts of an object's own messages, one a line.
std::string MessageTexts(const CEDIMessageList& list) {
  std::string text;
  for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) {
    // The line break goes before each text but the first, so the result has no trailing break and
    // is empty when there are no messages.
    if (!text.empty()) text += '\n';
    text += m->GetText();
  }
  return text;
}

// ErrorCount and Errors: the findings the checks attached to an object, for templates that mark them.
bool MessageProperty(std::string_view name, const CEDIMessageList& list, Variant& out) {
  // False leaves `out` untouched, so the caller can go on to its other names.
  if (NameEquals(name, "ErrorCount")) {
    out = Variant::Long(list.GetErrorCount() + list.GetFlaggedCount());
    return true;
  }
  if (NameEquals(name, "Errors")) {
    out = Variant::String(MessageTexts(list));
    return true;
  }
  return false;
}

// A missing item reaches the script as Null, which it can test for, not as an error.
Variant ObjectOrNull(std::shared_ptr<IScriptObject> object) {
  return object ? Variant::Object(std::move(object)) : Variant::Null();
}

// A collection's Count: an Integer while it fits in one, a Long above that (as the script
// language's own arithmetic widens), so a group of 52,731 transactions counts 52,731, not
// the 16-bit wrap -12,805.
Variant CountVariant(int count) {
  return count <= std::numeric_limits<std::int16_t>::max() ? Variant::Integer(count) : Variant::Long(count);
}

}  // namespace

// ---------------------------------------------------------------- lease

void COleEDIObject::CheckLease() const {
  // Objects a script created have a null lease and pass this check, because their engine item does
  // not come from a leased document.
  if (lease_ && !lease_->IsValid()) throw ScriptError(script::kErrObjectRequired, render_text::kStaleObject);
}

// ---------------------------------------------------------------- enumerators

template <typename Item>
bool CEnumEDI<Item>::Fetch(int count, std::vector<Variant>& out) {
  // Checked before the cursor is followed, since the list it points into may be gone once the
  // lease has ended.
  if (lease_ && !lease_->IsValid()) throw ScriptError(script::kErrObjectRequired, render_text::kStaleObject);
  out.clear();
  for (int i = 0; i < count; ++i) {
    // Items gathered so far stay in `out`: asking for 5 with 3 left gives those 3 and returns
    // false, with the cursor at the end.
    if (!cursor_) return false;
    out.push_back(Variant::Object(Wrap(cursor_, lease_)));
    cursor_ = NextItem(cursor_);
  }
  return true;
}

template <typename Item>
bool CEnumEDI<Item>::Next(Variant& out) {
  std::vector<Variant> one;
  // With a count of 1, false means nothing was fetched, so `out` keeps its old value.
  if (!Fetch(1, one)) return false;
  out = std::move(one.front());
  return true;
}

template <typename Item>
bool CEnumEDI<Item>::Skip(int count) {
  for (int i = 0; i < count; ++i) {
    if (!cursor_) return false;
    cursor_ = NextItem(cursor_);
  }
  return true;
}

// The member templates are defined in this file, so these instantiations are what other files link
// against. A new list type needs a line here, plus its own NextItem and Wrap.
template class CEnumEDI<CEDIGrp>;
template class CEnumEDI<CEDITxn>;
template class CEnumEDI<CEDISeg>;

// ---------------------------------------------------------------- envelope

COleEDIEnvelope::COleEDIEnvelope(CEDIEnv* env, LeasePtr lease) : COleEDIObject(std::move(lease)), env_(env) {}
// An interchange created by a script: it owns its engine object and has no lease.
COleEDIEnvelope::COleEDIEnvelope()
    : COleEDIObject(nullptr), env_(nullptr), owned_(std::make_unique<CEDIEnv>()) {
  // Set in the body, when owned_ is certain to exist, so the pointer does not depend on the order
  // in which the members are declared.
  env_ = owned_.get();
}
// Defaulted here, where CEDIEnv is a complete type, as unique_ptr needs for deleting it.
COleEDIEnvelope::~COleEDIEnvelope() = default;

// Read, Write and Validate are also served here although they act on files. They take a path and
// answer True or False, while the other members take no arguments. The return value says only
// whether the name was handled, so a file that cannot be opened still returns true, with False in
// `out`.
bool COleEDIEnvelope::GetProperty(std::string_view name, ScriptArgs args, Variant& out) {
  CheckLease();
  CEDIEnv& e = *env_;
  const auto prop = [&](const char* key) { return Text(e.GetProperty(key)); };
  // For HL7, Sender and Receiver read as the bare id; the other standards give "qualifier,id".
  const bool hl7 = e.GetStandard() == EDIStandard::HL7;
  if (NameEquals(name, "Read") || NameEquals(name, "Write") || NameEquals(name, "Validate")) {
    NeedArgs(args, 1, name);
    const std::string path = script::ToString(args[0]);
    CFileStream stream;
    if (NameEquals(name, "Read")) {
      // The comma expression stores False as the script's result and then returns true, meaning
      // the member was handled.
      if (!stream.OpenRead(path)) return out = Variant::Bool(false), true;
      e.Parse(stream, nullptr);
    } else if (NameEquals(name, "Write")) {
      if (!stream.OpenWrite(path)) return out = Variant::Bool(false), true;
      e.Write(stream);
    } else {
      CEDIValidateFA builder(GetDictionaryManager());
      // The checks run before the output is opened, so the interchange is validated even when the
      // path cannot be written. The builder collects the reply along the way, and nothing is
      // written if it has none.
      ValidateInterchange(e, builder);
      if (!stream.OpenWrite(path)) return out = Variant::Bool(false), true;
      if (CEDIFile* reply = builder.GetReplyFile()) reply->Write(stream);
    }
    stream.Close();
    out = Variant::Bool(true);
    return true;
  }
  // From here on members take no arguments; with any, the name counts as not handled.
  if (!args.empty()) return false;
  if (NameEquals(name, "Control")) out = prop(EDIKey::kControl);
  else if (NameEquals(name, "ElementDelimiter")) out = Text(std::string(1, e.Delimiters().element));
  else if (NameEquals(name, "SegmentDelimiter")) out = Text(std::string(1, e.Delimiters().terminator));
  else if (NameEquals(name, "SubelementDelimiter")) out = Text(std::string(1, e.Delimiters().component));
  else if (NameEquals(name, "Date")) out = prop(EDIKey::kDate);
  else if (NameEquals(name, "Time")) out = prop(EDIKey::kTime);
  else if (NameEquals(name, "Authorization")) out = Text(JoinPair(e, EDIKey::kAuthQual, EDIKey::kAuthId));
  else if (NameEquals(name, "SecurityInformation")) out = Text(JoinPair(e, EDIKey::kSecurityQual, EDIKey::kSecurityId));
  else if (NameEquals(name, "Sender"))
    out = Text(Upper(hl7 ? e.GetProperty(EDIKey::kSenderId) : JoinPair(e, EDIKey::kSenderQual, EDIKey::kSenderId)));
  else if (NameEquals(name, "Receiver"))
    out = Text(Upper(hl7 ? e.GetProperty(EDIKey::kReceiverId) : JoinPair(e, EDIKey::kReceiverQual, EDIKey::kReceiverId)));
  else if (NameEquals(name, "Version")) out = prop(EDIKey::kVersion);
  else if (NameEquals(name, "Acknowledgement")) out = Variant::Bool(AsksForAcknowledgement(e));
  else if (NameEquals(name, "TestIndicator")) {
    const std::string& test = e.GetProperty(EDIKey::kTest);
    // rfind with position 0 tests only the start of the text. An X12 interchange is a test unless
    // its flag begins with 'P', so "T" and an empty flag both give True. In the other standards
    // any non-empty flag means test.
    out = Variant::Bool(e.GetStandard() == EDIStandard::X12 ? test.rfind('P', 0) != 0 : !test.empty());
  } else if (NameEquals(name, "Standard")) out = Text(StandardLetter(e.GetStandard(), "U"));
  else if (NameEquals(name, "Groups")) {
    // The collection shares ownership of this envelope, which keeps a script-created interchange
    // alive while only its Groups is held. shared_from_this needs the envelope itself to be held
    // by a shared_ptr.
    out = Variant::Object(std::make_shared<COleEDIGroups>(shared_from_this()));
  } else if (NameEquals(name, "Bound")) out = Variant::Bool(bound_);
  else if (NameEquals(name, "Visible")) out = prop(EDIKey::kVisible);
  else return false;
  return true;
}

bool COleEDIEnvelope::PutProperty(std::string_view name, ScriptArgs args, const Variant& value) {
  CheckLease();
  if (!args.empty()) return false;
  CEDIEnv& e = *env_;
  if (NameEquals(name, "Acknowledgement")) {
    e.SetProperty(EDIKey::kAck, script::ToBool(value) ? "1" : "0");
    return true;
  }
  if (NameEquals(name, "TestIndicator")) {
    const bool on = script::ToBool(value);
    if (e.GetStandard() == EDIStandard::X12) e.SetProperty(EDIKey::kTest, on ? "T" : "P");
    else if (on) e.SetProperty(EDIKey::kTest, "1");
    return true;
  }
  if (NameEquals(name, "Bound")) {
    bound_ = script::ToBool(value);
    return true;
  }
  // The yes/no members are finished above; the rest take the value as text, and a failed
  // conversion throws before anything is changed.
  const std::string text = script::ToString(value);
  // Delimiters use only the first character of the text; empty text sets the delimiter to '\0'.
  const char first = text.empty() ? '\0' : text[0];
  if (NameEquals(name, "Control")) e.SetProperty(EDIKey::kControl, text);
  else if (NameEquals(name, "ElementDelimiter")) e.Delimiters().element = first;
  else if (NameEquals(name, "SegmentDelimiter")) e.Delimiters().terminator = first;
  else if (NameEquals(name, "SubelementDelimiter")) e.Delimiters().component = first;
  else if (NameEquals(name, "Date")) e.SetProperty(EDIKey::kDate, text);
  else if (NameEquals(name, "Time")) e.SetProperty(EDIKey::kTime, text);
  else if (NameEquals(name, "Authorization")) PutQualifierPair(e, text, EDIKey::kAuthQual, EDIKey::kAuthId);
  else if (NameEquals(name, "SecurityInformation")) PutQualifierPair(e, text, EDIKey::kSecurityQual, EDIKey::kSecurityId);
  else if (NameEquals(name, "Sender") || NameEquals(name, "Receiver")) {
    const bool sender = NameEquals(name, "Sender");
    std::string qualifier, id;
    // Without a qualifier in the text the stored one is kept: "zz,acme" as Sender sets "ZZ" and
    // "ACME", while "acme" replaces the id only. Authorization differs, as it writes a default
    // qualifier.
    if (SplitPair(text, qualifier, id)) {
      e.SetProperty(sender ? EDIKey::kSenderQual : EDIKey::kReceiverQual, Upper(qualifier));
    } else {
      id = text;
    }
    e.SetProperty(sender ? EDIKey::kSenderId : EDIKey::kReceiverId, sender ? Upper(id) : id);
  } else if (NameEquals(name, "Version")) e.SetProperty(EDIKey::kVersion, text);
  else if (NameEquals(name, "Standard")) SetStandardByName(e, text, "U");
  else if (NameEquals(name, "Visible")) e.SetProperty(EDIKey::kVisible, text);
  else return false;
  return true;
}

// ---------------------------------------------------------------- groups

COleEDIGroups::COleEDIGroups(std::shared_ptr<COleEDIEnvelope> envelope)
    : COleEDIObject(envelope ? envelope->GetLease() : nullptr), envelope_(std::move(envelope)) {}

// Serves the members and, through Call, the methods as well. An empty name is treated as Item.
bool COleEDIGroups::GetProperty(std::string_view name, ScriptArgs args, Variant& out) {
  CheckLease();
  CEDIEnv* env = envelope_ ? envelope_->GetEnv() : nullptr;
  if (NameEquals(name, "Count")) {
    if (!args.empty()) return false;
    out = CountVariant(env ? env->GetGroupCount() : 0);
  } else if (name.empty() || NameEquals(name, "Item")) {
    std::int32_t index = 0;
    // An index that does not convert, lies below 1 or runs past the end gives Null.
    CEDIGrp* group = env && ItemIndex(args, index) ? ItemAt(env->GetFirstGroup(), index) : nullptr;
    out = ObjectOrNull(group ? Wrap(group, GetLease()) : nullptr);
  } else if (NameEquals(name, "Add")) {
    NeedArgs(args, 1, name);
    // Anything but a group object makes this null, and Add then does nothing.
    auto* object = args[0].IsObject() ? dynamic_cast<COleEDIGroup*>(args[0].obj.get()) : nullptr;
    if (env && object) {
      // Only a group no interchange holds yet can join this one.
      if (std::unique_ptr<CEDIGrp> group = object->ReleaseOwned()) {
        // Must come before AddGroup, which takes the pointer and leaves `group` empty. Only an
        // interchange whose Bound is set loads a dictionary for the new group.
        if (envelope_->IsBound()) LoadGroupDictionary(GetDictionaryManager(), *group, 0);
        env->AddGroup(std::move(group));
      }
    }
    // Add yields Null whether or not a group joined.
    out = Variant::Null();
  } else if (NameEquals(name, "_NewEnum")) {
    return false;  // For Each goes through Enumerate
  } else {
    return false;
  }
  return true;
}

// A method call goes through GetProperty and drops the result, so Add works both as a statement
// and inside an expression.
bool COleEDIGroups::Call(std::string_view name, ScriptArgs args) {
  Variant ignored;
  return GetProperty(name, args, ignored);
}

std::unique_ptr<IScriptEnumerator> COleEDIGroups::Enumerate() {
  CheckLease();
  CEDIEnv* env = envelope_ ? envelope_->GetEnv() : nullptr;
  // An empty interchange gives an enumerator with a null cursor, which ends at the first fetch.
  return std::make_unique<CEnumGroups>(env ? env->GetFirstGroup() : nullptr, GetLease());
}

// ---------------------------------------------------------------- group

COleEDIGroup::COleEDIGroup(CEDIGrp* group, LeasePtr lease) : COleEDIObject(std::move(lease)), group_(group) {}
// A group created by a script belongs to no interchange until the Add of a Groups collection takes
// it.
COleEDIGroup::COleEDIGroup()
    : COleEDIObject(nullptr), group_(nullptr), owned_(std::make_unique<CEDIGrp>(nullptr, nullptr)) {
  group_ = owned_.get();
}
COleEDIGroup::~COleEDIGroup() = default;

// Hands over ownership once; a second call returns null, so one group cannot join two
// interchanges. group_ is not cleared and still points at the same group.
std::unique_ptr<CEDIGrp> COleEDIGroup::ReleaseOwned() { return std::move(owned_); }

bool COleEDIGroup::GetProperty(std::string_view name, ScriptArgs args, Variant& out) {
  CheckLease();
  if (!args.empty()) return false;
  CEDIGrp& g = *group_;
  const bool hl7 = g.GetStandard() == EDIStandard::HL7;
  // The key tables are tried first; only names needing special treatment have their own branches.
  if (const char* key = FindKey(kSecurityKeys, name)) out = Text(g.GetProperty(key));
  else if (const char* key2 = FindKey(kGroupKeys, name)) out = Text(g.GetProperty(key2));
  else if (NameEquals(name, "Transactions")) out = Variant::Object(std::make_shared<COleEDITxns>(group_, GetLease()));
  else if (NameEquals(name, "Sender")) out = Text(g.GetProperty(hl7 ? EDIKey::kSenderId : EDIKey::kSender));
  else if (NameEquals(name, "Receiver")) out = Text(g.GetProperty(hl7 ? EDIKey::kReceiverId : EDIKey::kReceiver));
  else if (NameEquals(name, "Standard")) out = Text(StandardLetter(g.GetStandard(), "X"));
  else return false;
  return true;
}

bool COleEDIGroup::PutProperty(std::string_view name, ScriptArgs args, const Variant& value) {
  CheckLease();
  if (!args.empty()) return false;
  CEDIGrp& g = *group_;
  const char* key = FindKey(kSecurityKeys, name);
  if (!key) key = FindKey(kGroupKeys, name);
  const bool sender = NameEquals(name, "Sender");
  // The name is checked before the value is converted, so an unknown member returns false and does
  // not raise a conversion error.
  if (!key && !sender && !NameEquals(name, "Receiver") && !NameEquals(name, "Standard")) return false;
  const std::string text = script::ToString(value);
  if (NameEquals(name, "Standard")) {
    SetStandardByName(g, text, "X");
  } else if (key) {
    g.SetProperty(key, text);
  } else {
    std::string qualifier, id;
    // As for the interchange's Sender, text without a qualifier leaves the stored qualifier as it
    // is.
    if (SplitPair(text, qualifier, id)) {
      g.SetProperty(sender ? EDIKey::kSenderQual : EDIKey::kReceiverQual, Upper(qualifier));
    } else {
      id = text;
    }
    g.SetProperty(sender ? EDIKey::kSender : EDIKey::kReceiver, Upper(id));
  }
  return true;
}

// ---------------------------------------------------------------- transactions

COleEDITxns::COleEDITxns(CEDIGrp* group, LeasePtr lease) : COleEDIObject(std::move(lease)), group_(group) {}

bool COleEDITxns::GetProperty(std::string_view name, ScriptArgs args, Variant& out) {
  CheckLease();
  if (NameEquals(name, "Count")) {
    if (!args.empty()) return false;
    out = CountVariant(group_ ? group_->GetTransactionCount() : 0);
  } else if (name.empty() || NameEquals(name, "Item")) {
    std::int32_t index = 0;
    CEDITxn* txn = group_ && ItemIndex(args, index) ? ItemAt(group_->GetFirstTransaction(), index) : nullptr;
    out = ObjectOrNull(txn ? Wrap(txn, GetLease()) : nullptr);
  } else if (NameEquals(name, "Add")) {
    NeedArgs(args, 1, name);
    auto* object = args[0].IsObject() ? dynamic_cast<COleEDITransaction*>(args[0].obj.get()) : nullptr;
    if (group_ && object) {
      // Handed to AddTransaction by address, so it must live through that call. The binder is
      // passed for every added transaction; the Bound setting that governs added groups is not
      // consulted here.
      const CEDIDictionaryBinder binder(GetDictionaryManager());
      if (std::unique_ptr<CEDITxn> txn = object->ReleaseOwned())
        group_->AddTransaction(std::move(txn), 0, &binder);
    }
    out = Variant::Null();
  } else {
    return false;
  }
  return true;
}

bool COleEDITxns::Call(std::string_view name, ScriptArgs args) {
  Variant ignored;
  return GetProperty(name, args, ignored);
}

std::unique_ptr<IScriptEnumerator> COleEDITxns::Enumerate() {
  CheckLease();
  return std::make_unique<CEnumTxns>(group_ ? group_->GetFirstTransaction() : nullptr, GetLease());
}

// ---------------------------------------------------------------- transaction

COleEDITransaction::COleEDITransaction(CEDITxn* txn, LeasePtr lease) : COleEDIObject(std::move(lease)), txn_(txn) {}
// A transaction created by a script: it has its type but no parent, and it owns its engine object
// until a Transactions collection adds it.
COleEDITransaction::COleEDITransaction(std::string_view type)
    : COleEDIObject(nullptr), txn_(nullptr), owned_(std::make_unique<CEDITxn>(type, nullptr, nullptr)) {
  txn_ = owned_.get();
}
COleEDITransaction::~COleEDITransaction() = default;

// Works as for groups: the second call returns null, so a transaction can be added only once.
std::unique_ptr<CEDITxn> COleEDITransaction::ReleaseOwned() { return std::move(owned_); }

bool COleEDITransaction::GetProperty(std::string_view name, ScriptArgs args, Variant& out) {
  CheckLease();
  CEDITxn& t = *txn_;
  // Each branch checks its own arguments, because Add, Find and MatchesParams take one and the
  // others none.
  if (const char* key = FindKey(kSecurityKeys, name)) {
    if (!args.empty()) return false;
    out = Text(t.GetProperty(key));
  } else if (NameEquals(name, "Segments")) {
    if (!args.empty()) return false;
    out = Variant::Object(std::make_shared<COleEDISegments>(txn_, GetLease()));
  } else if (NameEquals(name, "Type")) {
    if (!args.empty()) return false;
    out = Text(t.GetProperty(EDIKey::kTxn));
  } else if (NameEquals(name, "Add")) {
    NeedArgs(args, 1, name);
    // Unlike Add on the collections, this takes a text and returns the new segment, or Null when
    // the engine makes none.
    CEDISeg* seg = t.AddSegment(script::ToString(args[0]), &SegmentBinder());
    out = ObjectOrNull(seg ? Wrap(seg, GetLease()) : nullptr);
  } else if (NameEquals(name, "Find")) {
    NeedArgs(args, 1, name);
    std::string text = script::ToString(args[0]);
    if (text.size() > kMaxFindText) text.resize(kMaxFindText);
    CEDISeg* seg = t.FindSegment(text);
    out = ObjectOrNull(seg ? Wrap(seg, GetLease()) : nullptr);
  } else if (args.empty() && MessageProperty(name, t.Messages(), out)) {
  } else if (NameEquals(name, "MatchesParams")) {
    NeedArgs(args, 1, name);
    std::string text = script::ToString(args[0]);
    if (text.size() > kMaxParamsText) text.resize(kMaxParamsText);
    std::string failure;
    // Empty text matches every transaction without asking the engine. The result is the Integer 1
    // or 0, not a Boolean, and the reason for a mismatch is dropped.
    out = Variant::Integer(text.empty() || t.MatchesParams(text, failure, {}) ? 1 : 0);
  } else {
    return false;
  }
  return true;
}

bool COleEDITransaction::PutProperty(std::string_view name, ScriptArgs args, const Variant& value) {
  CheckLease();
  if (!args.empty()) return false;
  if (NameEquals(name, "Type")) {
    // The type has its own setter in the engine, so it is not written as a plain property like the
    // security keys.
    txn_->SetType(script::ToString(value));
    return true;
  }
  const char* key = FindKey(kSecurityKeys, name);
  if (!key) return false;
  txn_->SetProperty(key, script::ToString(value));
  return true;
}

// ---------------------------------------------------------------- segments

COleEDISegments::COleEDISegments(CEDITxn* txn, LeasePtr lease) : COleEDIObject(std::move(lease)), txn_(txn) {}

// Read access only: segments are added through the transaction's own Add.
bool COleEDISegments::GetProperty(std::string_view name, ScriptArgs args, Variant& out) {
  CheckLease();
  if (NameEquals(name, "Count")) {
    if (!args.empty()) return false;
    out = CountVariant(txn_ ? txn_->GetSegmentCount() : 0);
  } else if (name.empty() || NameEquals(name, "Item")) {
    std::int32_t index = 0;
    CEDISeg* seg = txn_ && ItemIndex(args, index) ? ItemAt(txn_->GetFirstSegment(), index) : nullptr;
    out = ObjectOrNull(seg ? Wrap(seg, GetLease()) : nullptr);
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<IScriptEnumerator> COleEDISegments::Enumerate() {
  CheckLease();
  return std::make_unique<CEnumSegments>(txn_ ? txn_->GetFirstSegment() : nullptr, GetLease());
}

// ---------------------------------------------------------------- segment

namespace {

// The positions a segment accessor names, from 1; 0 where the accessor takes fewer.
struct Position {
  int e = 0, c = 0, s = 0, r = 0;
};

// Accessors by name: how many arguments, which they are, and what they read.
enum class SegMember {
  SubElementCount, SubElementData, SubSubElementCount, SubSubElementData, SubSubElementTitle,
  SubSubElementCode, Data, Code, ElementTitle, SubElementTitle, SubElementCode, ElementType,
  SubElementType, RepeatCount, SubRepeatCount, SubSubRepeatCount, RepeatCode, RepeatData,
  SubRepeatCode, SubRepeatData, SubSubRepeatCode, SubSubRepeatData,
};
struct SegMemberInfo {
  const char* name;
  SegMember member;
  const char* args;  // the letters of its arguments in order
};
// The letter string fixes both the number and the meaning of the arguments: "ecr" makes
// SubRepeatData(2, 3, 1) element 2, component 3, repeat 1. A new accessor needs an enum value, a
// row here and a case in COleEDISegment::GetProperty.
constexpr SegMemberInfo kSegMembers[] = {
    {"SubElementCount", SegMember::SubElementCount, "e"},
    {"SubElementData", SegMember::SubElementData, "ec"},
    {"SubSubElementCount", SegMember::SubSubElementCount, "ec"},
    {"SubSubElementData", SegMember::SubSubElementData, "ecs"},
    {"SubSubElementTitle", SegMember::SubSubElementTitle, "ecs"},
    {"SubSubElementCode", SegMember::SubSubElementCode, "ecs"},
    {"Data", SegMember::Data, "e"},
    {"", SegMember::Data, "e"},
    {"Code", SegMember::Code, "e"},
    {"ElementTitle", SegMember::ElementTitle, "e"},
    {"SubElementTitle", SegMember::SubElementTitle, "ec"},
    {"SubElementCode", SegMember::SubElementCode, "ec"},
    {"ElementType", SegMember::ElementType, "e"},
    {"SubElementType", SegMember::SubElementType, "ec"},
    {"RepeatCount", SegMember::RepeatCount, "e"},
    {"SubRepeatCount", SegMember::SubRepeatCount, "ec"},
    {"SubSubRepeatCount", SegMember::SubSubRepeatCount, "ecs"},
    {"RepeatCode", SegMember::RepeatCode, "er"},
    {"RepeatData", SegMember::RepeatData, "er"},
    {"SubRepeatCode", SegMember::SubRepeatCode, "ecr"},
    {"SubRepeatData", SegMember::SubRepeatData, "ecr"},
    {"SubSubRepeatCode", SegMember::SubSubRepeatCode, "ecsr"},
    {"SubSubRepeatData", SegMember::SubSubRepeatData, "ecsr"},
};

const SegMemberInfo* FindSegMember(std::string_view name) {
  for (const SegMemberInfo& m : kSegMembers) {
    if (NameEquals(name, m.name)) return &m;
  }
  return nullptr;
}

// Turns script arguments into named positions, still counted from 1. Letters that do not occur
// leave their field at 0.
Position ReadPosition(const SegMemberInfo& m, ScriptArgs args) {
  const std::string_view letters = m.args;
  NeedArgs(args, letters.size(), m.name);
  Position p;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const int v = script::ToLong(args[i]);
    switch (letters[i]) {
      case 'e': p.e = v; break;
      case 'c': p.c = v; break;
      case 's': p.s = v; break;
      // Every letter other than e, c and s lands in the repeat, so a new kind of position needs
      // its own case.
      default: p.r = v; break;
    }
  }
  return p;
}

std::string UnknownElementTitle(const CEDISeg& seg, int e) {
  char buf[64];
  // snprintf cuts the title to 63 characters plus the terminator, so a long tag cannot overrun the
  // buffer.
  std::snprintf(buf, sizeof buf, render_text::kUnknownElement, seg.GetTag(), e);
  return buf;
}

// The element definition at a 1-based position; null when the segment has none there.
CEDIDictElem* ElementDefAt(const CEDISeg& seg, int e) { return e >= 1 ? GetElementDef(seg, e - 1) : nullptr; }

// The dictionary holds a type as a character code: 65 gives "A". Zero, negative values and codes
// above 255 give empty text.
std::string TypeLetter(int type) {
  if (type <= 0 || type > 255) return {};
  return std::string(1, static_cast<char>(type));
}

// Both limits matter for the title lookup, which packs two zero-based positions into one number as
// 100 * c + s; a larger s would run into the next component's numbers.
bool InDefinitionBounds(int c, int s) { return c >= 1 && c <= 100 && s >= 1 && s <= 100; }

}  // namespace

COleEDISegment::COleEDISegment(CEDISeg* segment, LeasePtr lease) : COleEDIObject(std::move(lease)), seg_(segment) {}

// Only the data accessors pass through here. Counts, codes, titles and types are returned without
// escaping, whatever escape_ says.
std::string COleEDISegment::Value(std::string_view raw) const {
  const std::string shown = DisplayValueOf(*seg_, raw);
  return escape_ ? EscapeHtmlWithLinks(shown) : shown;
}

bool COleEDISegment::GetProperty(std::string_view name, ScriptArgs args, Variant& out) {
  CheckLease();
  if (!seg_) throw ScriptError(script::kErrObjectRequired, render_text::kStaleObject);
  const CEDISeg& seg = *seg_;
  // These members exist only without arguments. Called with some, they fall through to the
  // accessor table, are not found there, and the result is false.
  if (args.empty()) {
    if (NameEquals(name, "Type")) return out = Text(seg.GetTag()), true;
    if (NameEquals(name, "LongName")) return out = Text(seg.GetTableKey()), true;
    if (NameEquals(name, "Count")) return out = Variant::Long(seg.GetElementCount()), true;
    if (MessageProperty(name, seg.Messages(), out)) return true;
    if (NameEquals(name, "Title")) {
      // A segment without a dictionary definition gets a placeholder title built from its tag.
      CEDIDictSeg* def = DefinitionOf(seg);
      if (def) {
        out = Text(GetBoundTitle(seg));
      } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, render_text::kUnknownSegment, seg.GetTag());
        out = Text(buf);
      }
      return true;
    }
  }
  const SegMemberInfo* m = FindSegMember(name);
  if (!m) return false;
  const Position p = ReadPosition(*m, args);
  // Engine positions count from 0; an index below 1 lies outside every range.
  const int e = p.e - 1, c = p.c - 1, s = p.s - 1, r = p.r - 1;
  // With 4 elements, position 4 becomes e = 3 and is in range, and 5 is not. The lower test is
  // needed too: position 0 becomes -1, which would pass the comparison with the count.
  const bool eIn = p.e >= 1 && e < seg.GetElementCount();
  // Found through the definition, not the data, so titles and types do not depend on the segment
  // carrying that element.
  CEDIDictElem* def = ElementDefAt(seg, p.e);
  std::string text;
  switch (m->member) {
    case SegMember::SubElementCount:
      // An element outside the segment counts as 1 here and in the repeat counts, while
      // SubSubElementCount answers 0. No position raises an error.
      out = Variant::Integer(eIn ? seg.GetComponentCount(e, 0) : 1);
      return true;
    case SegMember::SubSubElementCount:
      out = Variant::Integer(eIn && p.c >= 1 ? seg.GetSubComponentCount(e, c, 0) : 0);
      return true;
    case SegMember::RepeatCount:
      out = Variant::Integer(eIn ? seg.GetRepeatCount(e) : 1);
      return true;
    case SegMember::SubRepeatCount:
      out = Variant::Integer(eIn && p.c >= 1 ? seg.GetComponentRepeatCount(e, c) : 1);
      return true;
    case SegMember::SubSubRepeatCount:
      out = Variant::Integer(eIn && p.c >= 1 && p.s >= 1 ? seg.GetSubComponentRepeatCount(e, c, s) : 1);
      return true;
    case SegMember::Data:
      // The data cases test only the lower bounds and leave the upper ones to the Checked getters.
      // A position below 1 is shown as an empty value.
      out = Text(Value(p.e >= 1 ? seg.GetElementChecked(e, 0) : std::string_view()));
      return true;
    case SegMember::RepeatData:
      out = Text(Value(p.e >= 1 && p.r >= 1 ? seg.GetElementChecked(e, r) : std::string_view()));
      return true;
    case SegMember::SubElementData:
      out = Text(Value(p.e >= 1 && p.c >= 1 ? seg.GetComponentChecked(e, c, 0) : std::string_view()));
      return true;
    case SegMember::SubRepeatData:
      out = Text(Value(p.e >= 1 && p.c >= 1 && p.r >= 1 ? seg.GetComponentChecked(e, c, r) : std::string_view()));
      return true;
    case SegMember::SubSubElementData:
      out = Text(Value(p.e >= 1 && p.c >= 1 && p.s >= 1 ? seg.GetSubComponentChecked(e, c, s, 0) : std::string_view()));
      return true;
    case SegMember::SubSubRepeatData:
      out = Text(Value(p.e >= 1 && p.c >= 1 && p.s >= 1 && p.r >= 1 ? seg.GetSubComponentChecked(e, c, s, r)
                                                                    : std::string_view()));
      return true;
    case SegMember::Code:
      // Codes need a dictionary definition; without one the text stays empty.
      if (def) GetElementDisplayValue(seg, text, e, 0, 0);
      break;
    case SegMember::SubElementCode:
      if (def && p.c >= 1) GetElementDisplayValue(seg, text, e, c, 0);
      break;
    case SegMember::RepeatCode:
      if (def && p.r >= 1) GetElementDisplayValue(seg, text, e, 0, r);
      break;
    case SegMember::SubRepeatCode:
      if (def && p.c >= 1 && p.r >= 1) GetElementDisplayValue(seg, text, e, c, r);
      break;
    case SegMember::SubSubElementCode:
      if (def && InDefinitionBounds(p.c, p.s)) GetFormattedValue(seg, text, e, c, s, 0);
      break;
    case SegMember::SubSubRepeatCode:
      if (def && InDefinitionBounds(p.c, p.s) && p.r >= 1) GetFormattedValue(seg, text, e, c, s, r);
      break;
    case SegMember::ElementTitle:
      text = def ? def->GetTitle() : UnknownElementTitle(seg, p.e);
      break;
    case SegMember::SubElementTitle:
      // Without a definition the placeholder title is given, but a defined element with no title
      // for that component gives empty text.
      if (!def) text = UnknownElementTitle(seg, p.e);
      else if (const char* title = p.c >= 1 ? def->GetComponentTitle(c) : nullptr) text = title;
      break;
    case SegMember::SubSubElementTitle:
      if (def && InDefinitionBounds(p.c, p.s)) {
        // Component 2, sub-component 3 have c = 1 and s = 2, so the title is looked up under 102.
        if (const char* title = def->GetSubTitle(100 * c + s)) text = title;
      }
      break;
    case SegMember::ElementType:
      // Index 0 is also what SubElementType uses for component 1, so both accessors give the same
      // type there.
      if (def) text = TypeLetter(def->GetDataType(0));
      break;
    case SegMember::SubElementType:
      if (def && p.c >= 1) text = TypeLetter(def->GetDataType(c));
      break;
  }
  // The code, title and type cases end here; the count and data cases have already returned.
  out = Text(text);
  return true;
}

bool COleEDISegment::PutProperty(std::string_view name, ScriptArgs args, const Variant& value) {
  CheckLease();
  if (!seg_) throw ScriptError(script::kErrObjectRequired, render_text::kStaleObject);
  if (args.empty() && NameEquals(name, "Type")) {
    std::string tag = script::ToString(value);
    // Tags are cut to 8 characters before they reach the engine.
    if (tag.size() > 8) tag.resize(8);
    seg_->SetTag(tag);
    return true;
  }
  if (args.empty() && NameEquals(name, "LongName")) return true;  // read-only in effect
  if (!NameEquals(name, "Data") && !name.empty()) return false;
  NeedArgs(args, 1, "Data");
  // Stands outside the try: an index that is no number raises an error, while a value that is no
  // text is ignored.
  const int e = script::ToLong(args[0]);
  std::string text;
  try {
    text = script::ToString(value);
  } catch (const ScriptError&) {
    return true;  // a value that is no text changes nothing
  }
  // The limit is the engine's maximum, not the current element count, so a script can set an
  // element beyond the last one. Other positions are ignored, and the call still counts as
  // handled.
  if (e >= 1 && e <= CEDISeg::kMaxElements) seg_->SetElement(e - 1, text);
  return true;
}

// ---------------------------------------------------------------- escaping with links

namespace {

// Taking the byte as unsigned keeps values from 0x80 up out of the control range, so they count as
// link characters. Blanks, controls, quotes, brackets and '|' end a link.
bool IsLinkChar(unsigned char c) {
  if (c <= ' ' || c == 0x7F) return false;
  switch (c) {
    case '"': case '\'': case '(': case ')': case '<': case '>':
    case '[': case ']': case '{': case '}': case '|':
      return false;
    default:
      return true;
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The length of a link starting here (0 when none starts).
std::size_t LinkLength(std::string_view rest) {
  // The comparison is case-sensitive, so only prefixes in small letters start a link.
  if (!StartsWith(rest, "http:") && !StartsWith(rest, "www.") && !StartsWith(rest, "mailto:") &&
      !StartsWith(rest, "ftp://"))
    return 0;
  std::size_t n = 0;
  while (n < rest.size()) {
    const auto c = static_cast<unsigned char>(rest[n]);
    if (!IsLinkChar(c)) break;
    // A full stop belongs to the link only when a link character follows, so the one ending a
    // sentence stays in the plain text.
    if (c == '.' && (n + 1 >= rest.size() || !IsLinkChar(static_cast<unsigned char>(rest[n + 1])))) break;
    ++n;
  }
  return n;
}

}  // namespace

// Scans once, with `plain` marking the start of the text not yet written. Each link found first
// flushes that run and then writes the anchor, so all input is escaped exactly once, in order,
// apart from link text, which appears as both target and label.
std::string EscapeHtmlWithLinks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Tests the first letter before comparing prefixes at every position. The four letters are
    // those that LinkLength's prefixes begin with, so a prefix starting with another letter must
    // be added here too.
    const std::size_t length = (c == 'h' || c == 'w' || c == 'm' || c == 'f') ? LinkLength(text.substr(i)) : 0;
    if (length == 0) {
      ++i;
      continue;
    }
    AppendEscapedHtml(text.substr(plain, i - plain), out);
    const std::string_view link = text.substr(i, length);
    // Without a scheme a browser would take the target as a path relative to the page. The
    // completed target is also the visible label, so the reader sees the added scheme.
    std::string target = StartsWith(link, "www.") ? "http://" : "";
    target += link;
    out += "<A HREF=\"";
    // The flag is passed only for the text inside the quoted HREF value, not for the label or the
    // plain text.
    AppendEscapedHtml(target, out, true);
    out += "\">";
    AppendEscapedHtml(target, out);
    out += "</A>";
    i += length;
    // Moves past the link, so the next flush does not write it a second time.
    plain = i;
  }
  // Writes what follows the last link, or the whole text when no link was found.
  AppendEscapedHtml(text.substr(plain), out);
  return out;
}

}  // namespace tarn
