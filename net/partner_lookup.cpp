#include "net/partner_lookup.h"

#include "net/partner_database.h"
#include "net/partner_services.h"
#include "net/partner_tables.h"

namespace tarn {

int CPartnerLookup::FindPartner(std::string_view qualifier, std::string_view identifier,
                                bool no_prompt, std::string_view group, std::string_view /*title*/,
                                std::string_view text, long standard) {
  if (!db_) return kNoSession;
  const long db_standard = ToPartnerDbStandard(standard);
  long id = 0;
  if (FindPartnerId(db_, id, qualifier, identifier, group, db_standard) != kPartnerEndOfRowset) {
    return static_cast<int>(id);
  }
  // A partner registered for any identification of this standard.
  if (FindPartnerId(db_, id, "ANY", "ANY", "ANY", db_standard) != kPartnerEndOfRowset) {
    return static_cast<int>(id);
  }
  if (no_prompt || !prompt_) return kPartnerFail;
  UnknownPartnerRequest request{std::string(qualifier), std::string(identifier),
                                std::string(group),     std::string(text),
                                db_standard,            direction,
                                prompting_flag != 0 ? &prompting_flag : nullptr};
  return prompt_(request);
}

std::string UnknownPartnerMessage(const UnknownPartnerRequest& r) {
  std::string group_part;
  if (!r.group.empty() && r.group != "*") group_part = " (Group=" + r.group + ")";
  return "This envelope is " + std::string(r.direction == 1 ? "from" : "to") +
         " an unknown trading partner:\n\n\tQual,Id: " + r.qualifier + "," + r.identifier +
         group_part + "\n";
}

}  // namespace tarn
