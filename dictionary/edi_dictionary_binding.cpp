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
#include "dictionary/edi_structure_validator.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "engine/edi_txn_util.h"
#include "net/partner_services.h"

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

// Binds the segments of a transaction to their definitions, asking the
// dictionary once per tag: the segments of one tag share one definition.
class SegmentDefinitions {
 public:
  explicit SegmentDefinitions(const CEDITxn& txn) : m_txn(txn) {}

  // BindSegment's answer.
  int Bind(CEDISeg& seg) {
    const std::uint64_t key = EDITagKey(seg.GetTag());
    if (seg.GetParent() != &m_txn || key == 0) return BindSegment(seg);
    for (std::size_t n = 0; n < m_count; ++n) {
      if (m_known[n].key != key) continue;
      m_known[n].definition->AddRef();  // the reference the segment takes over
      seg.SetDefinition(m_known[n].definition);
      return 1;
    }
    const int bound = BindSegment(seg);
    if (DefinitionOf(seg) && m_count < m_known.size()) m_known[m_count++] = {key, DefinitionOf(seg)};
    return bound;
  }

 private:
  struct Known {
    std::uint64_t key;
    CEDIDictSeg* definition;
  };
  const CEDITxn& m_txn;
  std::array<Known, 16> m_known{};
  std::size_t m_count = 0;
};

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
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

int BindTransactionDefinitions(CEDITxn& txn, int checkRepeats) {
  CEDIDictionary* dictionary = txn.GetDictionary();
  if (!dictionary) return 0;
  txn.SetDefinition(dictionary->GetTransaction(txn.GetProperty(EDIKey::kTxn)));
  if (!DefinitionOf(txn)) return 0;
  bool all = true;
  SegmentDefinitions definitions(txn);
  for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
    if (!definitions.Bind(*seg)) all = false;
  }
  if (checkRepeats == CEDIGrp::kDefinitionsOnly) return all ? 1 : 0;
  const int placed = ValidateStructure(txn, nullptr, checkRepeats);
  return all && placed ? 1 : 0;
}

int BindTransaction(CEDIDictionaryManager* manager, CEDITxn& txn, int checkRepeats) {
  const int standard = txn.GetStandard();
  CEDIDictionary* held = txn.GetDictionary();
  if ((standard == EDIStandard::EDIFACT || standard == EDIStandard::HL7) && !(held && held->IsCustom())) {
    OpenDictionary(manager, txn,
                   EDIFACTDictionaryName(txn.GetProperty(EDIKey::kVersion), txn.GetProperty(EDIKey::kRelease),
                                         standard == EDIStandard::HL7, "D98B"));
  }
  return BindTransactionDefinitions(txn, checkRepeats);
}

int ValidateStructure(CEDITxn& txn, CEDIValidateContext* sink, int checkRepeats) {
  bool findings = false;
  CEDIDictTxn* definition = DefinitionOf(txn);
  if (sink) {
    sink->Begin('T');
    sink->currentTransaction = &txn;
    if (!definition) {
      sink->Report('T', 206, txn.GetProperty(EDIKey::kTxn));
      sink->End('T');
      sink->currentTransaction = nullptr;
      return 0;
    }
    const std::string& control = txn.GetProperty(EDIKey::kControl);
    const std::string& trailerControl = txn.GetProperty(EDIKey::kTrailerControl);
    CEDIGrp* group = GroupOf(txn);
    auto report = [&](int code) {
      sink->Report('T', code, "");
      findings = true;
    };
    if (group && !group->IsNewControl(control)) report(223);
    if (txn.GetTrailerSegmentCount() >= 0 && txn.GetTrailerSegmentCount() != txn.GetSegmentCount())
      report(204);
    if (!trailerControl.empty() && !SameNoCase(trailerControl, control)) report(203);
  }
  if (!definition) return 0;
  CEDIDictionary* dict = definition->GetDictionary();
  int result =
      CheckTransactionStructure(sink, *definition, txn, checkRepeats, dict && dict->HasExtendedTables());
  if (sink) {
    sink->End('T');
    sink->currentTransaction = nullptr;
  }
  return result && !findings ? 1 : 0;
}

int CEDIDictionaryBinder::BindTransaction(CEDITxn& txn, int bindOption) const {
  return ::BindTransaction(m_manager, txn, bindOption);
}

int CEDIDictionaryBinder::BindSegment(CEDISeg& segment) const { return ::BindSegment(segment); }

CEDIDictionary* OpenGroupDictionary(CEDIDictionaryManager* manager, CEDIGrp& group) {
  const std::string name = group.DictionaryName();
  if (name.empty()) return nullptr;
  CEDIDictionary* partnerDictionary = nullptr;
  long partnerId = -1;
  CEDIParseObject* interchange = group.GetParent();
  if (manager && interchange)
    partnerDictionary = manager->FindPartnerDictionary(PartnerIdsOf(*interchange, group), name, &partnerId);
  if (!OpenDictionary(manager, group, name)) return nullptr;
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
  for (CEDITxn* txn : group.Transactions()) {
    if (!BindGroupTransaction(manager, forTransactions, *txn, bindOption)) all = 0;
  }
  return all;
}

int LoadInterchangeDictionaries(CEDIDictionaryManager* manager, CEDIEnv& env, int bindOption) {
  for (CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext()) {
    if (!LoadGroupDictionary(manager, *g, bindOption)) return 0;
  }
  return 1;
}

int LoadFileDictionaries(CEDIDictionaryManager* manager, CEDIFile& file, int bindOption) {
  int allBound = 1;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (!LoadInterchangeDictionaries(manager, *env, bindOption)) allBound = 0;
  }
  return allBound;
}
