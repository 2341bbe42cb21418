#include "views/unknown_partners.h"

#include "common/registry.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_standard.h"
#include "net/partner_database.h"
#include "net/server_texts.h"

namespace tarn {

bool ShouldCheckUnknownPartners(bool connected) {
  return connected && GetProfileInt(server_text::kPromptingSection, server_text::kPromptingKey, 0) != 0;
}

int LookUpInterchangeParty(const CEDIEnv& env, bool sender, CPartnerDatabase* db,
                           const UnknownPartnerPrompt& prompt, int* keep_prompting) {
  if (!db) {
    if (keep_prompting) *keep_prompting = 0;
    return -1;
  }
  const std::string& qualifier = env.GetProperty(sender ? "sender-qual" : "receiver-qual");
  const std::string& identifier = env.GetProperty(sender ? "sender-id" : "receiver-id");
  const int standard = env.GetStandard();
  if (standard == EDIStandard::TRADACOMS) {
    if (identifier.empty()) return -1;
  } else if (standard != EDIStandard::EDIFACT && standard != EDIStandard::HL7) {
    if (qualifier.empty() || identifier.empty()) return -1;
  }
  CPartnerLookup lookup;
  lookup.SetSession(db->GetSession());
  lookup.SetPrompt(prompt);
  lookup.direction = sender ? 1 : 0;
  if (keep_prompting) lookup.prompting_flag = *keep_prompting;
  const int result = lookup.FindPartner(qualifier, identifier, false, "", "Trading Partner", "", standard);
  if (keep_prompting) *keep_prompting = lookup.prompting_flag;
  return result;
}

int CheckUnknownPartners(const CEDIFile& file, CPartnerDatabase* db, const UnknownPartnerPrompt& prompt) {
  int keep = 1;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env && keep == 1; env = env->GetNext()) {
    LookUpInterchangeParty(*env, true, db, prompt, &keep);
    if (keep == 1) LookUpInterchangeParty(*env, false, db, prompt, &keep);
  }
  return keep;
}

}  // namespace tarn
