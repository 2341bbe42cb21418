/*
 * Carries values between the property pages and the model. A Fill function loads a page from an
 * interchange, group or transaction, and the matching Write function stores it back. GroupChanged
 * and TransactionChanged then follow up on an edit: they need the version as it was before the
 * write, drop the segments' rows when it differs, and load the interchange's dictionaries again.
 * DocumentAfterProperties closes the sequence by rebuilding the raw data and the views, and
 * PropertiesEnabled decides beforehand whether a node has properties to show.
 */
#include "views/tree_properties.h"

#include <cstdlib>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "tools/envelope_sheet.h"
#include "tools/group_sheet.h"
#include "tools/tool_texts.h"
#include "tools/txn_sheet.h"

namespace tarn {

namespace {

const std::string& Prop(const CEDIParseObject& object, const char* key) { return object.GetProperty(key); }

// The search begins at the parent, so the object itself is not considered, and an object outside
// an interchange gives null.
CEDIEnv* EnvelopeOf(const CEDIParseObject& object) {
  for (CEDIParseObject* p = object.GetParent(); p; p = p->GetParent())
    if (p->GetKind() == CEDINodeKind::Interchange) return static_cast<CEDIEnv*>(p);
  return nullptr;
}

// Row -1 ties a segment to no row of a definition. Rows found under one version mean nothing in
// the definition of another.
void UnbindSegments(CEDITxn& txn) {
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) seg->SetRowIndex(-1);
}

// "D.96A" gives "D" and "96A".
void SplitVersionRelease(const std::string& text, CEDIParseObject& object) {
  // The second character is skipped without a look at what it is. A text of one or two characters,
  // such as "D", clears the release.
  object.SetProperty(EDIKey::kVersion, text.substr(0, 1));
  object.SetProperty(EDIKey::kRelease, text.size() > 2 ? text.substr(2) : std::string());
}

// An agency code as stored: its first two characters, empty for "(No Data)" or a shorter text.
std::string AgencyCode(const std::string& text) {
  // Without the comparison, "(No Data)" would be stored as the code "(N".
  if (text.size() < 2 || text == tooltext::kNoData) return {};
  return text.substr(0, 2);
}

// The six delimiter texts of the group and HL7 transaction pages from the delimiter record,
// and back.
template <typename Page>
void FormatDelimiters(Page& page, const CEDIDelimiters& d) {
  // Works for any page type that has these six text fields, which is why it is a template.
  // ParseDelimiters must cover the same six, or an edit of the missing one would be lost.
  page.element = FormatDelimiter(d.element);
  page.subElement = FormatDelimiter(d.component);
  page.terminator = FormatDelimiter(d.terminator);
  page.subSubElement = FormatDelimiter(d.subComponent);
  page.release = FormatDelimiter(d.release);
  page.repeat = FormatDelimiter(d.repetition);
}

template <typename Page>
void ParseDelimiters(const Page& page, CEDIDelimiters& d) {
  // The record is changed in place, so whatever else points to it sees the new delimiters too.
  d.element = ParseDelimiter(page.element);
  d.component = ParseDelimiter(page.subElement);
  d.terminator = ParseDelimiter(page.terminator);
  d.subComponent = ParseDelimiter(page.subSubElement);
  d.release = ParseDelimiter(page.release);
  d.repetition = ParseDelimiter(page.repeat);
}

// The control number, both parties and the date and time: what every envelope page writes back.
void WriteAddressing(const CEnvGeneralPage& page, CEDIEnv& env) {
  env.SetProperty(EDIKey::kControl, page.control);
  env.SetProperty(EDIKey::kSenderId, page.senderId);
  env.SetProperty(EDIKey::kReceiverId, page.receiverId);
  env.SetProperty(EDIKey::kSenderQual, page.senderQual);
  env.SetProperty(EDIKey::kReceiverQual, page.receiverQual);
  env.SetProperty(EDIKey::kDate, page.date);
  env.SetProperty(EDIKey::kTime, page.time);
}

}  // namespace

// ---- envelope ---------------------------------------------------------------------------------

void FillEnvelopePage(CEnvGeneralPage& page, CEDIEnv& env, const std::string& focus, bool newEnvelope) {
  const CEDIDelimiters& d = env.Delimiters();
  // The page keeps a plain pointer, so the interchange must outlive it.
  page.env = &env;
  page.control = Prop(env, EDIKey::kControl);
  page.ack = Prop(env, EDIKey::kAck);
  page.test = Prop(env, EDIKey::kTest);
  page.senderId = Prop(env, EDIKey::kSenderId);
  page.senderQual = Prop(env, EDIKey::kSenderQual);
  page.receiverId = Prop(env, EDIKey::kReceiverId);
  page.receiverQual = Prop(env, EDIKey::kReceiverQual);
  page.date = Prop(env, EDIKey::kDate);
  page.time = Prop(env, EDIKey::kTime);
  page.version = Prop(env, EDIKey::kVersion);
  page.element = FormatDelimiter(d.element);
  page.subElement = FormatDelimiter(d.component);
  page.terminator = FormatDelimiter(d.terminator);
  page.subSubElement = FormatDelimiter(d.subComponent);
  page.decimal = FormatDelimiter(d.decimal);
  page.release = FormatDelimiter(d.release);
  page.standard = env.GetStandard();
  // X12 keeps its repetition separator in ISA11, the "standard" property.
  page.repeat =
      page.standard == EDIStandard::X12 ? Prop(env, EDIKey::kStandard) : FormatDelimiter(d.repetition);
  page.focusCaption = focus;
  // Only an explicit false hides the interchange; one that never had the property counts as
  // visible.
  page.hl7Visible = Prop(env, EDIKey::kVisible) != EDIKey::kFalse ? 1 : 0;
  page.newEnvelope = newEnvelope;
  // The property that holds ISA11 for X12 holds the character set for EDIFACT, so it may be read
  // as one or the other only after the standard is known.
  if (page.standard == EDIStandard::EDIFACT) page.charset = Prop(env, EDIKey::kStandard);
}

// Stores the page and then loads the dictionaries itself. The private file and GEIS cases return
// early, so for them nothing is loaded.
void WriteEnvelopePage(CEDIDictionaryManager* dictionaries, const CEnvGeneralPage& page, CEDIEnv& env) {
  // A private file is written back as it was read; a GEIS header is its addressing, date, time
  // and control number (the page has written its standard code): neither has delimiters,
  // version or flags to take from the page.
  if (page.standard == EDIStandard::PrivateFile) return;
  if (page.standard == EDIStandard::GEIS) {
    WriteAddressing(page, env);
    return;
  }
  // All branches below follow the page's standard, not the one the interchange had before.
  env.SetStandard(page.standard);
  WriteAddressing(page, env);
  env.SetVersion(page.version);
  env.SetProperty(EDIKey::kAck, page.ack);
  env.SetProperty(EDIKey::kTest, page.test);
  CEDIDelimiters& d = env.Delimiters();
  if (page.standard == EDIStandard::EDIFACT) env.SetProperty(EDIKey::kStandard, page.charset);
  // For the other standards the record keeps the sub-component it had, whatever the page holds.
  if (page.standard == EDIStandard::HL7) d.subComponent = ParseDelimiter(page.subSubElement);
  d.element = ParseDelimiter(page.element);
  d.component = ParseDelimiter(page.subElement);
  d.terminator = ParseDelimiter(page.terminator);
  d.decimal = ParseDelimiter(page.decimal);
  d.release = ParseDelimiter(page.release);
  if (page.standard == EDIStandard::X12) {
    // Repetition separators came with version 00402; before it ISA11 is the standard "U".
    if (std::atoi(page.version.c_str()) < 402) {
      // The version is compared as a number: "00401" reads as 401 and comes here, "00501" as 501
      // and does not. An empty version reads as 0 and also gets "U".
      d.repetition = 'U';
      env.SetProperty(EDIKey::kStandard, "U");
    } else {
      // The record takes the parsed character and the property takes the page's text. Both must
      // come from the same field, since FillEnvelopePage shows the property and not the record.
      d.repetition = ParseDelimiter(page.repeat);
      env.SetProperty(EDIKey::kStandard, page.repeat);
    }
  } else {
    d.repetition = ParseDelimiter(page.repeat);
  }
  // Comes last, when the new standard and version are already stored for the load to use.
  LoadInterchangeDictionaries(dictionaries, env, 1);
}

void EnvelopeChanged(CEDIDictionaryManager* dictionaries, CEDIEnv& env) {
  // Cleared before the load, so that messages the load may add are not wiped.
  env.ClearMessages();
  LoadInterchangeDictionaries(dictionaries, env, 1);
}

// ---- group ------------------------------------------------------------------------------------

void FillGroupPage(CGrpGeneralProperty& page, CEDIGrp& group, const std::string& focus) {
  page.standard = group.GetStandard();
  page.group = &group;
  page.control = Prop(group, EDIKey::kControl);
  page.senderId = Prop(group, EDIKey::kSender);
  page.receiverId = Prop(group, EDIKey::kReceiver);
  page.date = Prop(group, EDIKey::kDate);
  page.time = Prop(group, EDIKey::kTime);
  // Version and release appear as one text on the page. WriteGroupPage takes them apart again for
  // EDIFACT.
  page.version =
      FormatVersionRelease(page.standard, Prop(group, EDIKey::kVersion), Prop(group, EDIKey::kRelease));
  page.agency = Prop(group, EDIKey::kStandard);
  page.visible = group.IsVisible();
  if (page.standard == EDIStandard::HL7) {
    page.envelopeVisible = page.visible;
    // A group without a delimiter record leaves the page's delimiter fields as they were.
    if (const CEDIDelimiters* d = group.GetDelimiters()) FormatDelimiters(page, *d);
  }
  page.focusCaption = focus;
}

void WriteGroupPage(const CGrpGeneralProperty& page, CEDIGrp& group) {
  group.SetStandard(page.standard);
  group.SetProperty(EDIKey::kControl, page.control);
  group.SetProperty(EDIKey::kSender, page.senderId);
  group.SetProperty(EDIKey::kReceiver, page.receiverId);
  group.SetProperty(EDIKey::kDate, page.date);
  group.SetProperty(EDIKey::kTime, page.time);
  // For EDIFACT the joined text is split, so "D.96A" is stored as "D" and "96A". The other
  // standards store the text whole as the version and leave the release untouched.
  if (page.standard == EDIStandard::EDIFACT) {
    SplitVersionRelease(page.version, group);
    group.SetProperty(EDIKey::kVisible, page.visible ? EDIKey::kTrue : EDIKey::kFalse);
  } else {
    group.SetProperty(EDIKey::kStandard, page.agency);
    group.SetProperty(EDIKey::kVersion, page.version);
  }
  if (page.standard == EDIStandard::HL7) {
    if (CEDIDelimiters* d = group.GetDelimiters()) ParseDelimiters(page, *d);
  }
}

// The old version must be read from the group before WriteGroupPage runs; afterwards the
// comparison would find no difference.
void GroupChanged(CVeltraDoc* doc, CEDIGrp& group, const std::string& oldVersion) {
  if (Prop(group, EDIKey::kVersion) != oldVersion)
    for (CEDITxn* txn = group.GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) UnbindSegments(*txn);
  CEDIEnv* env = EnvelopeOf(group);
  if (env) env->ClearMessages();
  // The old dictionary is dropped before the load below, so that the group does not go on with the
  // one chosen for its former version.
  group.SetDictionary(nullptr);
  if (env) LoadInterchangeDictionaries(DictionariesOf(doc), *env, 1);
  // Runs after the load, so that it checks the dictionaries now in use.
  if (doc) doc->CheckDictionaries();
}

// ---- transaction ------------------------------------------------------------------------------

namespace {

// The EDIFACT text properties of the transaction page, by field.
struct EdifactKey {
  const char* key;
  std::string CEdifactTxnGeneralPage::*field;
};
using P = CEdifactTxnGeneralPage;
// Filling and writing both run over this table, so a new row is carried in both directions. The
// member pointer says which page field belongs to the key.
const EdifactKey kEdifactKeys[] = {
    {EDIKey::kControl, &P::control},
    {EDIKey::kTxn, &P::txnId},
    {"reference", &P::reference},
    {"sequence", &P::sequence},
    {"subset-id", &P::subsetId},
    {"subset-version", &P::subsetVersion},
    {"subset-release", &P::subsetRelease},
    {"mig", &P::migId},
    {"mig-version", &P::migVersion},
    {"mig-release", &P::migRelease},
    {"scenario", &P::scenarioId},
    {"scenario-version", &P::scenarioVersion},
    {"scenario-release", &P::scenarioRelease},
    {"codelistdirectory", &P::codeListDirectory},
    {"subfunction", &P::subFunction},
    {"agencycode", &P::agencyCode},
};
// Kept apart from the table above because agencies are treated differently both ways: an empty one
// does not overwrite the page's "(No Data)", and on writing the text is cut to its code by
// AgencyCode.
const EdifactKey kEdifactAgencies[] = {
    {"subset-agency", &P::subsetAgency},
    {"mig-agency", &P::migAgency},
    {"scenario-agency", &P::scenarioAgency},
};

}  // namespace

void FillEdifactTxnPage(CEdifactTxnGeneralPage& page, CEDITxn& txn) {
  page.standard = txn.GetStandard();
  page.txn = &txn;
  page.version =
      FormatVersionRelease(page.standard, Prop(txn, EDIKey::kVersion), Prop(txn, EDIKey::kRelease));
  for (const EdifactKey& k : kEdifactKeys) page.*k.field = Prop(txn, k.key);
  page.firstLast = Prop(txn, "firstlast");
  // An agency the transaction does not name stays at "(No Data)".
  for (const EdifactKey& k : kEdifactAgencies)
    if (!Prop(txn, k.key).empty()) page.*k.field = Prop(txn, k.key);
}

void WriteEdifactTxnPage(const CEdifactTxnGeneralPage& page, CEDITxn& txn) {
  for (const EdifactKey& k : kEdifactKeys) txn.SetProperty(k.key, page.*k.field);
  SplitVersionRelease(page.version, txn);
  const std::string& firstLast = page.firstLast;
  // Only the first character is stored. "(No Data)" is caught before that, as it would otherwise
  // be stored as "(".
  txn.SetProperty("firstlast", firstLast.empty() || firstLast == tooltext::kNoData ? std::string()
                                                                                   : firstLast.substr(0, 1));
  for (const EdifactKey& k : kEdifactAgencies) txn.SetProperty(k.key, AgencyCode(page.*k.field));
}

void FillHL7TxnPage(CHL7TxnGeneralPage& page, CEDITxn& txn) {
  page.standard = txn.GetStandard();
  page.txn = &txn;
  // Without a delimiter record the page keeps its own values, and WriteHL7TxnPage likewise has
  // nothing to write into.
  if (const CEDIDelimiters* d = txn.GetDelimiters()) FormatDelimiters(page, *d);
}

void WriteHL7TxnPage(const CHL7TxnGeneralPage& page, CEDITxn& txn) {
  if (CEDIDelimiters* d = txn.GetDelimiters()) ParseDelimiters(page, *d);
}

void FillTxnGeneralPage(CEDIDictionaryManager* dictionaries, CTxnGeneralProperty& page, CEDITxn& txn, bool newTxn,
                        const CEDIGrp* group) {
  // A proposed transaction is not linked into its group yet, so the caller passes the group it is
  // meant for. A linked one finds it through its parent. With neither, the group code stays as the
  // page has it.
  if (!group && txn.GetParent() && txn.GetParent()->GetKind() == CEDINodeKind::Group)
    group = static_cast<const CEDIGrp*>(txn.GetParent());
  if (group) page.groupCode = group->GetProperty(EDIKey::kGroup);
  page.standard = txn.GetStandard();
  page.txnId = Prop(txn, EDIKey::kTxn);
  page.control = Prop(txn, EDIKey::kControl);
  page.version =
      FormatVersionRelease(page.standard, Prop(txn, EDIKey::kVersion), Prop(txn, EDIKey::kRelease));
  page.txn = &txn;
  page.newTxn = newTxn;
  page.dictionaries = dictionaries;
}

void WriteTxnGeneralPage(const CTxnGeneralProperty& page, CEDITxn& txn) {
  // An empty identifier keeps the transaction's present one. The control number and the version
  // are stored even when they are empty.
  if (!page.txnId.empty()) txn.SetProperty(EDIKey::kTxn, page.txnId);
  txn.SetProperty(EDIKey::kControl, page.control);
  txn.SetProperty(EDIKey::kVersion, page.version);
  // The reference is the page's only while its row is shown (X12 after 4010).
  if (page.ShowsIcRef()) txn.SetProperty(EDIKey::kIcRef, page.icRef);
}

// The old text must have been made with FormatVersionRelease before the page was written, since
// the comparison uses that form. Going from "D.96A" to "D.97A" unbinds the segments; a change of
// the control number alone keeps their rows.
void TransactionChanged(CEDIDictionaryManager* dictionaries, CEDITxn& txn, const std::string& oldVersionRelease) {
  if (FormatVersionRelease(txn.GetStandard(), Prop(txn, EDIKey::kVersion), Prop(txn, EDIKey::kRelease)) !=
      oldVersionRelease)
    UnbindSegments(txn);
  // Messages and dictionaries are renewed for the whole interchange, not just this transaction. A
  // transaction outside an interchange is left at this point.
  if (CEDIEnv* env = EnvelopeOf(txn)) {
    env->ClearMessages();
    LoadInterchangeDictionaries(dictionaries, *env, 1);
  }
}

void DocumentAfterProperties(CVeltraDoc& doc, int result, CDocView* sender) {
  // Set whatever the result was. The steps after the check run for OK alone, so a cancelled sheet
  // does not mark the document as modified.
  doc.SetRefreshNeeded(true);
  if (result != kPropertiesOk) return;
  // The raw data is rebuilt before the views are told, so that they do not draw from the old
  // bytes.
  doc.RebuildRawData();
  doc.SetModifiedFlag(true);
  doc.UpdateAllViews(sender, UpdateHint::kHintRebuild);
}

bool PropertiesEnabled(const CEDIParseObject* object, bool freeForm) {
  if (!object) return false;
  const CEDINodeKind kind = object->GetKind();
  if (kind == CEDINodeKind::File) return false;
  const int standard = object->GetStandard();
  const bool groupOrTxn = kind == CEDINodeKind::Group || kind == CEDINodeKind::Transaction;
  if (standard == EDIStandard::TRADACOMS && groupOrTxn) return false;
  // HL7 groups and transactions are decided inside this block, before freeForm is looked at, so
  // they can have properties in free form too. A visible HL7 interchange falls through to the last
  // line like the other standards.
  if (standard == EDIStandard::HL7) {
    if (kind == CEDINodeKind::Transaction) {
      // A transaction has no visibility of its own and follows its group. Without a parent it
      // counts as visible.
      const CEDIParseObject* group = object->GetParent();
      return !(group && Prop(*group, EDIKey::kVisible) == EDIKey::kFalse);
    }
    if (kind == CEDINodeKind::Group) return Prop(*object, EDIKey::kVisible) != EDIKey::kFalse;
    if (Prop(*object, EDIKey::kVisible) == EDIKey::kFalse) return false;
  }
  return !freeForm;
}

}  // namespace tarn
