#include "dictionary/edi_dictionary_binding.h"

#include <cstdint>
#include <optional>
#include <string>

#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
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

}  // namespace

int LoadGroupDictionary(CEDIDictionaryManager* manager, CEDIGrp& group, int bindOption) {
  const std::string name = group.DictionaryName();
  if (name.empty()) return 0;
  CEDIDictionary* partnerDictionary = nullptr;
  long partnerId = -1;
  CEDIParseObject* interchange = group.GetParent();
  if (manager && interchange)
    partnerDictionary = manager->FindPartnerDictionary(PartnerIdsOf(*interchange, group), name, &partnerId);
  if (!group.OpenDictionary(name)) return 0;
  CEDIDictionary* forTransactions = partnerDictionary ? partnerDictionary : group.GetDictionary();
  if (manager && manager->GetSession() && interchange && interchange->GetStandard() == EDIStandard::X12 &&
      partnerId >= 0)
    ApplyPartnerSettings(*manager->GetSession(), partnerId, group);
  int all = 1;
  for (CEDITxn* txn : group.Transactions()) {
    txn->SetDictionary(forTransactions);
    if (!txn->BindDefinition(bindOption)) all = 0;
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
