/*
 * Looks up the trading partners named by the sender and receiver of an interchange, for one tree
 * object or for a whole file. PartyOf gathers the identification, BlankPartyMessage turns away one
 * too empty to look up, and EditParty passes the rest to CPartnerLookup. The prompting flag
 * travels through these calls by pointer, so an answer given for one party decides whether
 * CheckUnknownPartners goes on to the next.
 */
#include "views/unknown_partners.h"

#include "document/settings.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "net/partner_database.h"
#include "views/view_texts.h"

namespace tarn {

bool ShouldCheckUnknownPartners(bool connected) {
  return connected && EdiSettings::UnknownPartnerPrompting();
}

namespace {

// The walk starts at the object itself, so an interchange is its own Interchange parent.
const CEDIParseObject* ParentOfKind(const CEDIParseObject* object, CEDINodeKind kind) {
  for (const CEDIParseObject* o = object; o; o = o->GetParent())
    if (o->GetKind() == kind) return o;
  return nullptr;
}

}  // namespace

TreeParty PartyOf(const CEDIParseObject& object, bool sender) {
  TreeParty party;
  const CEDINodeKind kind = object.GetKind();
  const CEDIParseObject* env = ParentOfKind(&object, CEDINodeKind::Interchange);
  party.standard = env ? env->GetStandard() : object.GetStandard();
  // Objects of other kinds, such as a segment, get the standard only; their empty qualifier and
  // identifier then count as blank in most standards.
  if (kind != CEDINodeKind::Interchange && kind != CEDINodeKind::Group && kind != CEDINodeKind::Transaction)
    return party;
  // The walk only goes up, so an interchange yields no group, while a transaction takes that of
  // the group around it.
  if (const CEDIParseObject* group = ParentOfKind(&object, CEDINodeKind::Group))
    party.group = group->GetProperty(sender ? EDIKey::kSender : EDIKey::kReceiver);
  if (env) {
    party.qualifier = env->GetProperty(sender ? EDIKey::kSenderQual : EDIKey::kReceiverQual);
    party.identifier = env->GetProperty(sender ? EDIKey::kSenderId : EDIKey::kReceiverId);
  }
  return party;
}

std::string BlankPartyMessage(const TreeParty& party, bool sender) {
  if (party.standard == EDIStandard::EDIFACT || party.standard == EDIStandard::HL7) return {};
  // TRADACOMS needs the identifier alone; the standards handled below need the qualifier too.
  if (party.standard == EDIStandard::TRADACOMS) {
    if (!party.identifier.empty()) return {};
    return sender ? viewtext::kSenderIdBlank : viewtext::kReceiverIdBlank;
  }
  if (!party.qualifier.empty() && !party.identifier.empty()) return {};
  return sender ? viewtext::kSenderBlank : viewtext::kReceiverBlank;
}

int EditParty(const CEDIParseObject& object, bool sender, CPartnerDatabase* db, const UnknownPartnerPrompt& prompt,
              int* keep_prompting, std::string* message) {
  if (!db) {
    if (message) *message = viewtext::kVardelNotInitialized;
    // Zero ends the loop in CheckUnknownPartners at the first party, since without a database each
    // later one would fail alike.
    if (keep_prompting) *keep_prompting = 0;
    return -1;
  }
  const TreeParty party = PartyOf(object, sender);
  if (std::string blank = BlankPartyMessage(party, sender); !blank.empty()) {
    if (message) *message = std::move(blank);
    // The flag stays as it was, so a blank party does not stop the check of the others.
    return -1;
  }
  CPartnerLookup lookup;
  lookup.SetSession(db->GetSession());
  lookup.SetPrompt(prompt);
  lookup.direction = sender ? 1 : 0;
  if (keep_prompting) lookup.prompting_flag = *keep_prompting;
  int result = 0;
  // The partner of the functional group first, without asking; then the identification alone.
  if (!party.group.empty())
    result = lookup.FindPartner(party.qualifier, party.identifier, true, party.group,
                                viewtext::kTradingPartnerTitle, "", party.standard);
  // Also reached with no group, as result is then still 0.
  if (result <= 0)
    result = lookup.FindPartner(party.qualifier, party.identifier, false, "", viewtext::kTradingPartnerTitle, "",
                                party.standard);
  if (keep_prompting) *keep_prompting = lookup.prompting_flag;
  return result;
}

int LookUpInterchangeParty(const CEDIEnv& env, bool sender, CPartnerDatabase* db,
                           const UnknownPartnerPrompt& prompt, int* keep_prompting) {
  return EditParty(env, sender, db, prompt, keep_prompting, nullptr);
}

int CheckUnknownPartners(const CEDIFile& file, CPartnerDatabase* db, const UnknownPartnerPrompt& prompt) {
  int keep = 1;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env && keep == 1; env = env->GetNext()) {
    LookUpInterchangeParty(*env, true, db, prompt, &keep);
    // The receiver is skipped once the sender's lookup has changed the flag from 1.
    if (keep == 1) LookUpInterchangeParty(*env, false, db, prompt, &keep);
  }
  return keep;
}

}  // namespace tarn
