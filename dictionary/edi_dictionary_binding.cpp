#include "dictionary/edi_dictionary_binding.h"

#include <strings.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_seg_checks.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_control_set.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "engine/edi_txn_util.h"
#include "dictionary/partner_services.h"

namespace {

// The interchange's and the group's parties, as the partner lookup names them.
CEDIPartnerIds PartnerIdsOf(const CEDIParseObject& interchange, const CEDIGrp& group) {
  CEDIPartnerIds ids;
  ids.standard = interchange.GetStandard();
  ids.senderQual = interchange.GetProperty(EDIKey::kSenderQual);
  ids.senderId = interchange.GetProperty(EDIKey::kSenderId);
  ids.receiverQual = interchange.GetProperty(EDIKey::kReceiverQual);
  ids.receiverId = interchange.GetProperty(EDIKey::kReceiverId);
  ids.groupSender = group.GetProperty(EDIKey::kSender);
  ids.groupReceiver = group.GetProperty(EDIKey::kReceiver);
  return ids;
}

// An X12 partner's flags and invalid-character settings go into the delimiter record the
// group shares with its interchange.
void ApplyPartnerSettings(tarn::IPartnerSession& session, long partnerId, CEDIGrp& group) {
  CEDIDelimiters* delimiters = group.GetDelimiters();
  if (!delimiters) return;
  std::int32_t flags = 0;
  if (std::optional<std::int32_t> read = session.GetPartnerFlags(partnerId)) {
    flags = *read;
  } else {
    // A failed query must not switch checks off: no flags, and a note saying why.
    group.Messages().AddFlaggedF(EDICode::kGroupNote, EDIText::kPartnerFlagsUnread, partnerId);
  }
  if (flags & tarn::kPartnerFlagExtendedChars) delimiters->SetRestrictExtended(0);
  delimiters->SetVerifyPartnerCodes((flags & tarn::kPartnerFlagVerifyCodes) ? 1 : 0);
  tarn::PartnerCharSettings chars;
  if (!session.GetInvalidCharSettings(partnerId, chars)) return;
  if (chars.replace_invalid) delimiters->SetReplaceInvalid(*chars.replace_invalid ? 1 : 0);
  if (chars.replacement) delimiters->SetReplacement(*chars.replacement);
}

// Binds the segments of transactions to their definitions, asking the dictionary once per tag:
// the segments of one tag share one definition. The definitions found stay known from one
// transaction to the next while the transactions take the same dictionary (which keeps every
// definition it gave until it is destroyed), as the transactions of a group do.
class SegmentDefinitions {
 public:
  // The transaction whose segments are bound next.
  void Start(const CEDITxn& txn) {
    m_txn = &txn;
    if (txn.GetDictionary() == m_dictionary) return;
    m_dictionary = txn.GetDictionary();
    m_known.fill(Known{});
  }

  // BindSegment's answer.
  int Bind(CEDISeg& seg) {
    const std::uint64_t key = EDITagKey(seg.GetTag());
    if (seg.GetParent() != m_txn || key == 0) return BindSegment(seg);
    Known& slot = m_known[(key * 0x9E3779B97F4A7C15ull) >> 58];
    static_assert(std::tuple_size_v<decltype(m_known)> == 64, "the slot is the hash's top six bits");
    if (slot.key == key) {
      slot.definition->AddRef();  // the reference the segment takes over
      seg.SetDefinition(slot.definition);
      return 1;
    }
    const int bound = BindSegment(seg);
    if (DefinitionOf(seg)) slot = {key, DefinitionOf(seg)};
    return bound;
  }

 private:
  struct Known {
    std::uint64_t key = 0;  // 0: empty
    CEDIDictSeg* definition = nullptr;
  };
  const CEDITxn* m_txn = nullptr;
  const CEDIDictionary* m_dictionary = nullptr;
  std::array<Known, 64> m_known{};
};

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A transaction whose control number an earlier one of its group has: the message the
// acknowledgement's rejection (AK5 code 23) stands on, so that validation reports it too.
void NoteRepeatedControl(CEDITxn& txn, const std::string& control) {
  txn.Messages().AddErrorF(EDICode::kTxnControlRepeated, EDIText::kTxnControlRepeated, control.c_str());
}

// An X12 group naming a guide that is not shipped is checked against its release (005010X224A2
// against 005010): said once on the group, as a version without any dictionary is.
void NoteStandInDictionary(CEDIGrp& group, const std::string& name) {
  const CEDIDictionary* dictionary = group.GetDictionary();
  if (group.GetStandard() != EDIStandard::X12 || !dictionary || dictionary->IsCustom()) return;
  const std::string asked = NormalisedDictionaryName(EDIStandard::X12, name);
  const std::string used = NormalisedDictionaryName(EDIStandard::X12, dictionary->GetVersion());
  if (asked.empty() || SameNoCase(asked, used)) return;
  group.Messages().AddFlaggedF(EDICode::kGroupNote, EDIText::kVersionStandIn, GetStandardName(EDIStandard::X12),
                               group.GetProperty(EDIKey::kVersion).c_str(), dictionary->GetVersion().c_str());
}

CEDIGrp* GroupOf(const CEDITxn& txn) {
  CEDIParseObject* parent = txn.GetParent();
  return parent && parent->GetKind() == CEDINodeKind::Group ? static_cast<CEDIGrp*>(parent) : nullptr;
}

}  // namespace

int OpenDictionary(CEDIDictionaryManager* manager, CEDIParseObject& object, const std::string& version) {
  return object.UseDictionary(manager ? manager->GetDictionary(object.GetStandard(), version) : nullptr,
                              version);
}

int BindSegment(CEDISeg& segment) {
  CEDIParseObject* parent = segment.GetParent();
  CEDIDictionary* dictionary = parent ? parent->GetDictionary() : nullptr;
  if (!dictionary) return 0;
  segment.SetDefinition(dictionary->GetSegment(segment.GetTag()));
  if (DefinitionOf(segment)) return 1;
  return dictionary->GetStandardCode() == kDctCodeHL7 && segment.GetTag()[0] == 'Z' ? 1 : 0;
}

namespace {

// An HL7 message whose header leaves MSH-9 empty names no message at all: its header is checked
// against the dictionary's MSH, which names the missing field (and whatever else it finds), on
// the segment and to the sink when there is one. False when the message is no such message.
bool CheckHeaderWithoutMessageType(CEDITxn& txn, CEDIValidateContext* sink) {
  CEDISeg* msh = txn.GetFirstSegment();
  CEDIDictionary* dictionary = txn.GetDictionary();
  if (txn.GetStandard() != EDIStandard::HL7 || !msh || !dictionary ||
      std::string_view(msh->GetTag()) != "MSH" || !msh->GetElement(8).empty())
    return false;
  CEDIDictSeg* header = dictionary->GetSegment("MSH");
  if (!header) return false;
  msh->SetDefinition(header);
  if (sink) {
    sink->segmentPosition = 1;
    sink->currentSegment = msh;
  }
  ValidateSegment(*msh, sink, false);
  if (sink) sink->currentSegment = nullptr;
  return true;
}

// BindTransactionDefinitions with the definitions known from the transactions bound before.
int BindDefinitions(CEDITxn& txn, int checkRepeats, SegmentDefinitions& definitions) {
  CEDIDictionary* dictionary = txn.GetDictionary();
  if (!dictionary) return 0;
  txn.SetDefinition(dictionary->GetTransaction(txn.GetProperty(EDIKey::kTxn)));
  if (!DefinitionOf(txn)) {
    // (a message without a type is found out by its header, as its acknowledgement names it)
    if (checkRepeats != CEDIGrp::kDefinitionsOnly) CheckHeaderWithoutMessageType(txn, nullptr);
    return 0;
  }
  bool all = true;
  definitions.Start(txn);
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
    if (!definitions.Bind(*seg)) all = false;
  }
  if (checkRepeats == CEDIGrp::kDefinitionsOnly) return all ? 1 : 0;
  const int placed = ValidateStructure(txn, nullptr, checkRepeats);
  return all && placed ? 1 : 0;
}

// BindTransaction, the same way.
int BindWithDefinitions(CEDIDictionaryManager* manager, CEDITxn& txn, int checkRepeats,
                        SegmentDefinitions& definitions) {
  const int standard = txn.GetStandard();
  CEDIDictionary* held = txn.GetDictionary();
  if ((standard == EDIStandard::EDIFACT || standard == EDIStandard::HL7) && !(held && held->IsCustom())) {
    OpenDictionary(manager, txn,
                   EDIFACTDictionaryName(txn.GetProperty(EDIKey::kVersion), txn.GetProperty(EDIKey::kRelease),
                                         standard == EDIStandard::HL7, "D98B"));
  }
  return BindDefinitions(txn, checkRepeats, definitions);
}

}  // namespace

int BindTransactionDefinitions(CEDITxn& txn, int checkRepeats) {
  SegmentDefinitions definitions;
  return BindDefinitions(txn, checkRepeats, definitions);
}

int BindTransaction(CEDIDictionaryManager* manager, CEDITxn& txn, int checkRepeats) {
  SegmentDefinitions definitions;
  return BindWithDefinitions(manager, txn, checkRepeats, definitions);
}

int ValidateStructure(CEDITxn& txn, CEDIValidateContext* sink, int checkRepeats) {
  bool findings = false;
  CEDIDictTxn* definition = DefinitionOf(txn);
  if (sink) {
    sink->Begin(EDIValidateKind::kTransaction);
    sink->currentTransaction = &txn;
    if (!definition) {
      if (!CheckHeaderWithoutMessageType(txn, sink))
        sink->Report(EDIValidateKind::kTransaction, EDICode::kTxnSetUnknown, txn.GetProperty(EDIKey::kTxn));
      sink->End(EDIValidateKind::kTransaction);
      sink->currentTransaction = nullptr;
      return 0;
    }
    const std::string& control = txn.GetProperty(EDIKey::kControl);
    const std::string& trailerControl = txn.GetProperty(EDIKey::kTrailerControl);
    CEDIGrp* group = GroupOf(txn);
    auto report = [&](int code) {
      sink->Report(EDIValidateKind::kTransaction, code, "");
      findings = true;
    };
    if (group && !group->IsNewControl(control)) {
      report(EDICode::kTxnControlRepeated);
      NoteRepeatedControl(txn, control);
    }
    if (txn.GetTrailerSegmentCount() >= 0 && txn.GetTrailerSegmentCount() != txn.GetSegmentCount())
      report(204);
    if (!trailerControl.empty() && !SameNoCase(trailerControl, control)) report(203);
  }
  if (!definition) return 0;
  CEDIDictionary* dict = definition->GetDictionary();
  int result =
      CheckTransactionStructure(sink, *definition, txn, checkRepeats, dict && dict->HasExtendedTables());
  if (sink) {
    sink->End(EDIValidateKind::kTransaction);
    sink->currentTransaction = nullptr;
  }
  return result && !findings ? 1 : 0;
}

int CEDIDictionaryBinder::BindTransaction(CEDITxn& txn, int bindOption) const {
  return ::BindTransaction(m_manager, txn, bindOption);
}

int CEDIDictionaryBinder::BindSegment(CEDISeg& segment) const { return ::BindSegment(segment); }

const IEDIBinder& SegmentBinder() {
  static const CEDIDictionaryBinder binder(nullptr);
  return binder;
}

CEDIDictionary* OpenGroupDictionary(CEDIDictionaryManager* manager, CEDIGrp& group) {
  const std::string name = group.DictionaryName();
  if (name.empty()) return nullptr;
  CEDIDictionary* partnerDictionary = nullptr;
  long partnerId = -1;
  CEDIParseObject* interchange = group.GetParent();
  if (manager && interchange)
    partnerDictionary = manager->FindPartnerDictionary(PartnerIdsOf(*interchange, group), name, &partnerId);
  if (!OpenDictionary(manager, group, name)) return nullptr;
  NoteStandInDictionary(group, name);
  if (manager && manager->GetSession() && interchange && interchange->GetStandard() == EDIStandard::X12 &&
      partnerId >= 0)
    ApplyPartnerSettings(*manager->GetSession(), partnerId, group);
  return partnerDictionary ? partnerDictionary : group.GetDictionary();
}

int BindGroupTransaction(CEDIDictionaryManager* manager, CEDIDictionary* dictionary, CEDITxn& txn, int bindOption) {
  txn.SetDictionary(dictionary);
  return BindTransaction(manager, txn, bindOption);
}

int LoadGroupDictionary(CEDIDictionaryManager* manager, CEDIGrp& group, int bindOption) {
  CEDIDictionary* forTransactions = OpenGroupDictionary(manager, group);
  if (!forTransactions) return 0;
  int all = 1;
  // (as BindGroupTransaction binds each, the segments' definitions known from one to the next)
  SegmentDefinitions definitions;
  EDIControlSet controls;
  for (CEDITxn* txn : group.Transactions()) {
    txn->SetDictionary(forTransactions);
    if (!BindWithDefinitions(manager, *txn, bindOption, definitions)) all = 0;
    const std::string control = txn->GetPropertyText(EDIKey::kControl).String();
    if (control.empty()) continue;
    if (controls.Contains(control)) {
      NoteRepeatedControl(*txn, control);
    }
    controls.Insert(control);
  }
  return all;
}

int LoadInterchangeDictionaries(CEDIDictionaryManager* manager, CEDIEnv& env, int bindOption) {
  int allBound = 1;
  for (CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext()) {
    if (!LoadGroupDictionary(manager, *g, bindOption)) allBound = 0;
  }
  return allBound;
}

int LoadFileDictionaries(CEDIDictionaryManager* manager, CEDIFile& file, int bindOption) {
  int allBound = 1;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (!LoadInterchangeDictionaries(manager, *env, bindOption)) allBound = 0;
  }
  return allBound;
}
