/*
 * Changes the tree of interchanges, groups and transactions: it removes, copies, pastes, moves and
 * creates nodes. Copy and paste go through stored copies, while a move or copy inside one document
 * clones the node with CopyFrom and, for a move, removes the source last. Pasted and moved nodes
 * then pass through BindAsOpened, so their transactions are bound and checked again. A new object
 * is made in two stages: a Propose function returns it unlinked and owned by the caller, and the
 * matching Append function hands it to its parent and returns a plain pointer to it.
 */
#include "views/tree_commands.h"

#include <cstdio>
#include <memory>

#include "common/settings_table.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "document/segment_rows.h"
#include "document/settings.h"
#include "document/settings_sheet.h"
#include "engine/edi_control_set.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "tools/control_numbers.h"
#include "views/view_texts.h"

namespace tarn {

namespace {

// These three casts give null for a null object and for one of another kind, so the callers below
// use them as their kind test too.
CEDIEnv* AsEnv(CEDIParseObject* o) {
  return o && o->GetKind() == CEDINodeKind::Interchange ? static_cast<CEDIEnv*>(o) : nullptr;
}
CEDIGrp* AsGrp(CEDIParseObject* o) {
  return o && o->GetKind() == CEDINodeKind::Group ? static_cast<CEDIGrp*>(o) : nullptr;
}
CEDITxn* AsTxn(CEDIParseObject* o) {
  return o && o->GetKind() == CEDINodeKind::Transaction ? static_cast<CEDITxn*>(o) : nullptr;
}

// The group's own dictionary is loaded before those of the interchange around it. A group whose
// parent is no interchange gets just the first step.
void Rebind(CEDIDictionaryManager* dictionaries, CEDIGrp* group) {
  if (!group) return;
  LoadGroupDictionary(dictionaries, *group, CEDIGrp::kKeepBinding);
  if (CEDIEnv* env = AsEnv(group->GetParent())) LoadInterchangeDictionaries(dictionaries, *env, CEDIGrp::kKeepBinding);
}

// A result longer than 255 characters is cut to fit the buffer. A format with one placeholder
// simply ignores b.
std::string Format(const char* format, const char* a, const char* b = "") {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// The words of a paste message: singular, plural and the container's word.
struct PasteWords {
  const char* one;
  const char* many;
  const char* container;
};

// The container is what the user must select to paste into. Interchanges go straight into the
// file, so theirs is empty.
PasteWords WordsOf(std::int32_t kind) {
  switch (kind) {
    case kStoredGroups: return {viewtext::kWordGroup, viewtext::kWordGroups, viewtext::kWordEnvelope};
    case kStoredTransactions:
      return {viewtext::kWordTransaction, viewtext::kWordTransactions, viewtext::kWordGroup};
    default: return {viewtext::kWordEnvelope, viewtext::kWordEnvelopes, ""};
  }
}

// Empty when nothing was refused. With 2 rebuilt and 1 refused the text gives the count 1 and the
// plural word; with 0 rebuilt and 1 refused it is the "all refused" text with the singular. The
// hint about the standard is left out for interchanges, which have no container to disagree with.
std::string RefusalMessage(std::int32_t kind, int rebuilt, int refused) {
  if (refused == 0) return {};
  const PasteWords w = WordsOf(kind);
  std::string text;
  if (rebuilt > 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, viewtext::kPasteSomeRefused, refused, w.many);
    text = buf;
  } else {
    text = Format(viewtext::kPasteAllRefused, refused > 1 ? w.many : w.one);
  }
  if (kind != kStoredEnvelopes) text += Format(viewtext::kPasteStandardHint, w.one);
  return text;
}

// A pasted interchange checked as a read one is: a control number an interchange before it has
// is the repeated number's finding.
void NoteRepeatedControlOfPaste(const CEDIFile& file, CEDIEnv& env) {
  EDIControlSet controls;
  // The walk stops at env, so its own number is not in the set it is compared with. This needs env
  // to be linked into the file already. Empty numbers are left out, so two interchanges without
  // one do not count as a repeat.
  for (const CEDIEnv* e = file.GetFirstEnvelope(); e && e != &env; e = e->GetNext())
    if (const std::string& control = e->GetProperty(EDIKey::kControl); !control.empty()) controls.Insert(control);
  CEDIFile::NoteRepeatedControl(env, controls);
}

}  // namespace

bool RemoveObject(CEDIDictionaryManager* dictionaries, CEDIParseObject& object) {
  if (CEDITxn* txn = AsTxn(&object)) {
    // The parent is fetched before the removal because the object must not be touched once it is
    // gone. The group and interchange branches keep the same order.
    CEDIGrp* group = AsGrp(txn->GetParent());
    if (!group) return false;
    group->RemoveTransaction(txn);
    Rebind(dictionaries, group);
    return true;
  }
  if (CEDIGrp* group = AsGrp(&object)) {
    CEDIEnv* env = AsEnv(group->GetParent());
    if (!env) return false;
    env->RemoveGroup(group);
    LoadInterchangeDictionaries(dictionaries, *env, CEDIGrp::kKeepBinding);
    return true;
  }
  if (CEDIEnv* env = AsEnv(&object)) {
    // An interchange with no parent, or with one that is not a file, gives a null cast and so
    // false. No dictionary is loaded again here, since nothing above an interchange is bound.
    auto* file = dynamic_cast<CEDIFile*>(env->GetParent());
    return file && file->RemoveEnvelope(env) != 0;
  }
  return false;
}

std::string ObjectText(CEDIParseObject& object) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  if (CEDIEnv* env = AsEnv(&object)) env->Write(stream);
  else if (CEDIGrp* grp = AsGrp(&object)) grp->Write(stream);
  else if (CEDITxn* txn = AsTxn(&object)) txn->Write(stream);
  // Closed before the string is returned, so that the stream has finished with it. An object of
  // another kind has had nothing written by then.
  stream.Close();
  return out;
}

CopiedObjects CopyObjects(const std::vector<CEDIParseObject*>& objects) {
  CopiedObjects copy;
  for (CEDIParseObject* o : objects) {
    if (!o) continue;
    const CEDINodeKind kind = o->GetKind();
    // 0 stands for "cannot be copied" and, in the stored kind, for "nothing copied yet", so the
    // kStored values must not be 0. A file node ends at 0 and is passed over without fixing the
    // kind.
    std::int32_t word = 0;
    if (kind == CEDINodeKind::Interchange) word = kStoredEnvelopes;
    else if (kind == CEDINodeKind::Group) word = kStoredGroups;
    else if (kind == CEDINodeKind::Transaction) word = kStoredTransactions;
    if (!word) continue;
    // The first object fixes the kind; objects of other kinds are skipped.
    if (copy.stored.kind == 0) copy.stored.kind = word;
    // For a selection of group, transaction, group, the first group fixes the kind, the
    // transaction is dropped here, and both groups are stored in the order given.
    if (word != copy.stored.kind) continue;
    if (word == kStoredEnvelopes) copy.stored.envelopes.emplace_back(AsEnv(o), true);
    if (word == kStoredGroups) copy.stored.groups.emplace_back(AsGrp(o), true);
    if (word == kStoredTransactions) copy.stored.transactions.emplace_back(AsTxn(o));
    copy.text += ObjectText(*o);
  }
  return copy;
}

// The three casts exclude one another, so one branch runs: a transaction is bound itself, a group
// through its transactions, an interchange through the transactions of its groups. An object of
// another kind is left alone.
void BindAsOpened(CEDIDictionaryManager* dictionaries, CEDIParseObject& object, bool place) {
  const auto bind = [dictionaries, place](CEDITxn& txn) {
    RecheckTransaction(dictionaries, txn, place || txn.GetStandard() == EDIStandard::HL7);
  };
  if (CEDITxn* txn = AsTxn(&object)) bind(*txn);
  const auto bindGroup = [&](CEDIGrp& group) {
    for (CEDITxn* t : group.Transactions()) bind(*t);
  };
  if (CEDIGrp* group = AsGrp(&object)) bindGroup(*group);
  if (CEDIEnv* env = AsEnv(&object))
    for (CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) bindGroup(*g);
}

PasteOutcome PasteObjects(CEDIDictionaryManager* dictionaries, const StoredObjects& objects, CEDIFile& file, CEDIParseObject* target,
                          bool place) {
  PasteOutcome outcome;
  const PasteWords words = WordsOf(objects.kind);
  // Takes the result of every rebuild below. Null counts as refused; a made object is bound first
  // and then recorded for the caller.
  auto rebuilt = [&](CEDIParseObject* made) {
    if (!made) {
      ++outcome.refused;
      return;
    }
    BindAsOpened(dictionaries, *made, place);
    outcome.rebuilt.push_back(made);
  };
  switch (objects.kind) {
    case kStoredEnvelopes:
      for (const CStoredEnv& e : objects.envelopes) {
        CEDIParseObject* made = e.Rebuild(dictionaries, file, true, true);
        rebuilt(made);
        // Checked right after its own rebuild and not once at the end, so a pasted interchange is
        // also compared with those pasted before it. When two with control number 7 go into a file
        // that has no 7, the second is the one checked against a 7.
        if (CEDIEnv* env = made ? AsEnv(made) : nullptr) NoteRepeatedControlOfPaste(file, *env);
      }
      break;
    case kStoredGroups: {
      CEDIEnv* env = AsEnv(target);
      // A missing or unfit target stops the paste before anything is rebuilt. The refused count
      // stays 0, and the message names the container to select.
      if (!env) {
        outcome.message = Format(viewtext::kPasteSelectTarget, words.container, words.one);
        return outcome;
      }
      for (const CStoredGrp& g : objects.groups) rebuilt(g.Rebuild(dictionaries, *env, true, true));
      break;
    }
    case kStoredTransactions: {
      CEDIGrp* group = AsGrp(target);
      if (!group) {
        outcome.message = Format(viewtext::kPasteSelectTarget, words.container, words.one);
        return outcome;
      }
      for (const CStoredTxn& t : objects.transactions) rebuilt(t.Rebuild(dictionaries, *group, true));
      break;
    }
    // An unknown kind, including the 0 of an empty copy, gives an outcome without objects or
    // message.
    default: return outcome;
  }
  outcome.message = RefusalMessage(objects.kind, static_cast<int>(outcome.rebuilt.size()), outcome.refused);
  return outcome;
}

// Every return of false comes before the document is changed, so a pair that does not fit leaves
// it as it was. A new check must keep to this and stand before the copy is linked in.
bool MoveOrCopyObject(CEDIDictionaryManager* dictionaries, CEDIFile& file, bool move, CEDIParseObject& source,
                      CEDIParseObject* target, bool place, CEDIParseObject** placed) {
  // Cleared first, so the caller finds null after every return of false.
  if (placed) *placed = nullptr;
  if (&source == target) return false;
  // The copy, once it stands in the document: bound and checked as the open did.
  const auto done = [&](CEDIParseObject& copy) {
    BindAsOpened(dictionaries, copy, place);
    if (placed) *placed = &copy;
  };
  const CEDINodeKind kind = source.GetKind();
  // Without a target: the end of the file's last container of the right level.
  if (!target) {
    // An interchange is not given a target here: for it, null means the end of the file.
    if (kind == CEDINodeKind::Group) target = file.GetLastEnvelope();
    if (kind == CEDINodeKind::Transaction && file.GetLastEnvelope())
      target = file.GetLastEnvelope()->GetLastGroup();
    if (kind != CEDINodeKind::Interchange && !target) return false;
  }
  if (CEDIEnv* env = AsEnv(&source)) {
    CEDIEnv* before = AsEnv(target);
    // An interchange can be placed before another interchange but not inside or before anything
    // else.
    if (target && !before) return false;
    auto copy = std::make_unique<CEDIEnv>();
    copy->CopyFrom(*env);
    // Taken while the copy is still owned here, because the calls below hand it over and the plain
    // pointer is what the later steps work with.
    CEDIEnv* raw = copy.get();
    if (before) before->InsertBefore(copy);
    else file.AddEnvelope(std::move(copy));
    done(*raw);
    // Needs the copy in its final place, since the check walks the file from the start up to it.
    NoteRepeatedControlOfPaste(file, *raw);
    // The source goes last: CopyFrom has read it by now, and nothing after this line uses it.
    if (move) RemoveObject(dictionaries, *env);
    return true;
  }
  if (CEDIGrp* grp = AsGrp(&source)) {
    // Into an interchange at its end; onto a group, at the end of that group's interchange
    // (groups have no place to be linked in between).
    CEDIEnv* into = AsEnv(target);
    if (!into && AsGrp(target)) into = AsEnv(target->GetParent());
    if (!into) return false;
    auto copy = std::make_unique<CEDIGrp>(nullptr, nullptr);
    copy->CopyFrom(*grp);
    into->AddGroup(std::move(copy));
    // AddGroup links the group at the end, so the last group is the copy. Its dictionary is loaded
    // before its transactions are bound in done.
    LoadGroupDictionary(dictionaries, *into->GetLastGroup(), CEDIGrp::kKeepBinding);
    done(*into->GetLastGroup());
    if (move) RemoveObject(dictionaries, *grp);
    return true;
  }
  if (CEDITxn* txn = AsTxn(&source)) {
    CEDIGrp* into = AsGrp(target);
    CEDITxn* before = AsTxn(target);
    // A transaction as target means "in front of this one", and its parent becomes the receiving
    // group. A group as target means "at its end".
    if (before) into = AsGrp(before->GetParent());
    if (!into) return false;
    auto copy = std::make_unique<CEDITxn>("NONAME", nullptr, nullptr);
    // The delimiters are those of the receiving group, not of the group the source stands in.
    copy->SetDelimiters(into->GetDelimiters());
    copy->CopyFrom(*txn);
    CEDITxn* raw = copy.get();
    if (before) before->InsertBefore(copy);
    else into->AddTransaction(std::move(copy), CEDIGrp::kKeepBinding);
    done(*raw);
    if (move) RemoveObject(dictionaries, *txn);
    return true;
  }
  return false;
}

void CopyObjectProperties(const CEDIParseObject& source, CEDIParseObject& target) {
  // Keys that the target alone has stay as they are, because its map is not cleared first.
  for (const auto& [key, value] : source.GetPropertyMap()) target.SetProperty(key, value);
}

// ---- Insert Envelope, Insert Group, Insert Transaction -------------------------------------------

namespace {

// The delimiters a new interchange takes from the settings: the setting and the field of the
// delimiter record.
struct NewDelimiter {
  int standard;
  // Held by reference, so an entry must name a setting that lives as long as the table, never a
  // temporary.
  const Setting& setting;
  char CEDIDelimiters::*field;
};
// ProposeEnvelope applies the rows whose standard matches. X12 has no release row, decimal is set
// for EDIFACT alone and subComponent for HL7 alone. A standard without rows keeps the delimiters
// its new interchange was made with.
const NewDelimiter kNewDelimiters[] = {
    {EDIStandard::X12, setting::kX12Segment, &CEDIDelimiters::terminator},
    {EDIStandard::X12, setting::kX12Element, &CEDIDelimiters::element},
    {EDIStandard::X12, setting::kX12SubElement, &CEDIDelimiters::component},
    {EDIStandard::X12, setting::kX12Repeat, &CEDIDelimiters::repetition},
    {EDIStandard::EDIFACT, setting::kUnSegment, &CEDIDelimiters::terminator},
    {EDIStandard::EDIFACT, setting::kUnElement, &CEDIDelimiters::element},
    {EDIStandard::EDIFACT, setting::kUnSubElement, &CEDIDelimiters::component},
    {EDIStandard::EDIFACT, setting::kUnRepeat, &CEDIDelimiters::repetition},
    {EDIStandard::EDIFACT, setting::kUnRelease, &CEDIDelimiters::release},
    {EDIStandard::EDIFACT, setting::kUnDecimal, &CEDIDelimiters::decimal},
    {EDIStandard::HL7, setting::kHl7Segment, &CEDIDelimiters::terminator},
    {EDIStandard::HL7, setting::kHl7Element, &CEDIDelimiters::element},
    {EDIStandard::HL7, setting::kHl7SubElement, &CEDIDelimiters::component},
    {EDIStandard::HL7, setting::kHl7Repeat, &CEDIDelimiters::repetition},
    {EDIStandard::HL7, setting::kHl7Release, &CEDIDelimiters::release},
    {EDIStandard::HL7, setting::kHl7SubSubElement, &CEDIDelimiters::subComponent},
};

// The interchange a group or transaction belongs to; null when none.
CEDIEnv* EnvelopeOf(CEDIParseObject* object) {
  // The search begins at the object itself, so an interchange is its own answer.
  for (CEDIParseObject* o = object; o; o = o->GetParent())
    if (CEDIEnv* env = AsEnv(o)) return env;
  return nullptr;
}

// Passes on the reference it gets from GetProperty. Copy the value if the property may be set
// while the result is still in use.
const std::string& Prop(const CEDIParseObject& object, const char* key) { return object.GetProperty(key); }

// The transaction's segment that opens (ST) or closes (SE) an X12 transaction gets the
// transaction's values.
void FillX12Control(CEDITxn& txn, CEDISeg& seg) {
  // Elements are numbered from 0 without the tag, so 0, 1 and 2 are ST01, ST02 and ST03. Segments
  // with another tag are left as they were created.
  const std::string_view tag = seg.GetTag();
  if (tag == "ST") {
    seg.SetElement(0, Prop(txn, EDIKey::kTxn));
    seg.SetElement(1, Prop(txn, EDIKey::kControl));
    seg.SetElement(2, Prop(txn, EDIKey::kIcRef));
  } else if (tag == "SE") {
    seg.SetElement(0, std::to_string(txn.GetSegmentCount()));
    seg.SetElement(1, Prop(txn, EDIKey::kControl));
  }
}

}  // namespace

int NewEnvelopeStandard(const CEDIFile* file) {
  if (file && file->GetFirstEnvelope()) return file->GetFirstEnvelope()->GetStandard();
  const int standard = EdiSettings::DefaultStandard();
  // A setting of 0 or less names no standard and falls back to X12.
  return standard > 0 ? standard : EDIStandard::X12;
}

std::unique_ptr<CEDIEnv> ProposeEnvelope(const CEDIFile* file) {
  auto env = std::make_unique<CEDIEnv>();
  const int standard = NewEnvelopeStandard(file);
  env->SetStandard(standard);
  CEDIDelimiters& d = env->Delimiters();
  if (standard == EDIStandard::X12) {
    std::string version = EdiSettings::DefaultVersion(standard);
    // The setting holds a group version and the interchange takes it without the last character:
    // "004010" becomes "00401". A setting of one character ends up empty and gets the fallback as
    // well.
    if (!version.empty()) version.pop_back();
    env->SetVersion(version.empty() ? "00401" : version);
    d.repetition = '^';
  }
  for (const NewDelimiter& n : kNewDelimiters)
    if (n.standard == standard) d.*n.field = static_cast<char>(ReadNumber(n.setting));
  return env;
}

void CompleteNewEnvelope(CEDIEnv& env) {
  // The receiver selects the number, so this must run after the sheet has stored the receiver's
  // qualifier and ID in the interchange.
  const std::string control =
      GetNextInterchangeControlNr(Prop(env, EDIKey::kReceiverQual), Prop(env, EDIKey::kReceiverId));
  // When no number is found, the one already in the interchange is kept.
  if (!control.empty()) env.SetProperty(EDIKey::kControl, control);
  const std::string& version = Prop(env, EDIKey::kVersion);
  // Version 00501 and later repeat elements with '^'.
  if (env.GetStandard() == EDIStandard::X12 && version.size() > 2 && version[2] >= '5' && version[2] <= '9') {
    // The third character decides: "00501" has '5' and gets here, "00401" has '4' and does not.
    // The property and the delimiter record are set together so that they agree, and this replaces
    // the separator that ProposeEnvelope took from the settings.
    env.SetProperty(EDIKey::kStandard, "^");
    env.Delimiters().repetition = '^';
  }
}

// The file owns the interchange from here on, and the returned pointer holds only until the
// interchange is removed. The same goes for the group and transaction versions below.
CEDIEnv* AppendNewEnvelope(CEDIFile& file, std::unique_ptr<CEDIEnv> env) {
  CEDIEnv* raw = env.get();
  file.AddEnvelope(std::move(env));
  return raw;
}

std::unique_ptr<CEDIGrp> ProposeGroup(CEDIEnv& env) {
  auto group = std::make_unique<CEDIGrp>(nullptr, &env.Delimiters());
  const int standard = env.GetStandard();
  group->SetStandard(standard);
  // An X12 interchange of version "00401" gives the group "004010". Other standards start empty
  // and stay so unless the default standard is theirs.
  std::string version = standard == EDIStandard::X12 ? Prop(env, EDIKey::kVersion) + "0" : std::string();
  if (EdiSettings::DefaultStandard() == standard) {
    std::string preferred = EdiSettings::DefaultVersion(standard);
    if (standard == EDIStandard::X12) {
      if (preferred.empty()) preferred = DefaultReleaseOf(standard);
      // The preferred version counts only if it refines the interchange's. For "00401" a
      // preference of "004010" is taken, while "005010" does not match and the derived "004010"
      // stays.
      if (preferred.compare(0, Prop(env, EDIKey::kVersion).size(), Prop(env, EDIKey::kVersion)) == 0)
        version = preferred;
    } else if (!preferred.empty()) {
      version = preferred;
    }
  }
  // The model keeps an EDIFACT version apart from its release ("D.96A": "D" and "96A").
  const std::size_t dot = version.find('.');
  if (standard == EDIStandard::EDIFACT && dot != std::string::npos) {
    // The release has to be read before the resize below cuts it off.
    group->SetProperty(EDIKey::kRelease, version.substr(dot + 1));
    version.resize(dot);
  }
  group->SetProperty(EDIKey::kVersion, version);
  const std::string control =
      GetNextGroupControlNr(Prop(env, EDIKey::kReceiverQual), Prop(env, EDIKey::kReceiverId));
  if (!control.empty()) group->SetProperty(EDIKey::kControl, control);
  return group;
}

CEDIGrp* AppendNewGroup(CEDIDictionaryManager* dictionaries, CEDIEnv& env, std::unique_ptr<CEDIGrp> group) {
  CEDIGrp* raw = group.get();
  env.AddGroup(std::move(group));
  // Loaded after AddGroup, when the group already stands in its interchange.
  LoadGroupDictionary(dictionaries, *raw, CEDIGrp::kKeepBinding);
  return raw;
}

std::unique_ptr<CEDITxn> ProposeTransaction(CEDIDictionaryManager* dictionaries, CEDIGrp& group) {
  auto txn = std::make_unique<CEDITxn>("NONAME", nullptr, group.GetDelimiters());
  // The receiver is known from the interchange alone, so a group outside one leaves the
  // transaction without a new control number.
  if (const CEDIEnv* env = EnvelopeOf(&group)) {
    const std::string control =
        GetNextTransactionControlNr(Prop(*env, EDIKey::kReceiverQual), Prop(*env, EDIKey::kReceiverId));
    if (!control.empty()) txn->SetProperty(EDIKey::kControl, control);
  }
  const int standard = group.GetStandard();
  txn->SetStandard(standard);
  const std::string& version = Prop(group, EDIKey::kVersion);
  const std::string& release = Prop(group, EDIKey::kRelease);
  std::string dictionary;
  switch (standard) {
    case EDIStandard::X12:
      // A longer version such as "004010X098" is cut to "004010"; a shorter one is taken whole.
      // The dictionary is then looked up by the cut value read back from the transaction.
      txn->SetProperty(EDIKey::kVersion, version.substr(0, 6));
      txn->SetProperty(EDIKey::kRelease, release);
      dictionary = Prop(*txn, EDIKey::kVersion);
      break;
    case EDIStandard::EDIFACT:
      txn->SetProperty(EDIKey::kVersion, version);
      txn->SetProperty(EDIKey::kRelease, release);
      // Version "D" and release "96A" are joined to "D.96A" for the lookup.
      dictionary = version + "." + release;
      break;
    case EDIStandard::TRADACOMS:
      txn->SetProperty(EDIKey::kVersion, version);
      txn->SetProperty(EDIKey::kRelease, release);
      dictionary = version;
      break;
    // HL7 and the remaining standards get no version here, and with the name left empty no
    // dictionary is looked up.
    default: break;
  }
  // Without a manager, a name or a match the transaction is still returned, just with no
  // dictionary set.
  if (CEDIDictionary* dict = dictionary.empty() || !dictionaries ? nullptr : dictionaries->GetDictionary(standard, dictionary))
    txn->SetDictionary(dict);
  return txn;
}

CEDITxn* AppendNewTransaction(CEDIDictionaryManager* dictionaries, CEDIGrp& group, std::unique_ptr<CEDITxn> txn) {
  CEDITxn* raw = txn.get();
  CEDIDictionaryManager* manager = dictionaries;
  const CEDIDictionaryBinder binder(manager);
  // The transaction joins its group before its dictionary is opened and its definition bound, so
  // both steps find it in place.
  group.AddTransaction(std::move(txn), 0, &binder);
  const std::string& version = Prop(*raw, EDIKey::kVersion);
  OpenDictionary(
      manager, *raw,
      raw->GetStandard() == EDIStandard::TRADACOMS ? version : version + Prop(*raw, EDIKey::kRelease));
  BindTransaction(manager, *raw, 0);
  // The definition is asked for only when a dictionary was found. Without one the transaction
  // stays in the group, and no segments are added to it.
  const CEDIDictTxn* def = raw->GetDictionary() ? DefinitionOf(*raw) : nullptr;
  if (!def) return raw;
  std::vector<int> rows;
  raw->GetInsertableSegments(nullptr, rows);
  for (int row : rows) {
    // Rows with another requirement are left for the user to insert.
    if (def->GetRowRequirement(row) != 'M') continue;
    CEDISeg* seg = raw->CreateSegment(def->GetRowPath(row), &binder);
    if (!seg) continue;
    // Appended before it is filled, because the segment count written into SE has to include the
    // SE itself.
    raw->AppendSegment(seg);
    if (raw->GetStandard() == EDIStandard::X12) FillX12Control(*raw, *seg);
  }
  return raw;
}

}  // namespace tarn
