/*
 * Finds the partner that owns an interchange identification by trying the identification itself,
 * then the catch-all ANY entry, and last the user's answer, and builds the text of that question.
 */
#include "net/partner_lookup.h"

#include <cstdio>

#include "net/partner_database.h"
#include "dictionary/partner_services.h"
#include "net/partner_tables.h"
#include "net/server_texts.h"

namespace tarn {

int CPartnerLookup::FindPartner(std::string_view qualifier, std::string_view identifier,
                                bool no_prompt, std::string_view group, std::string_view /*title*/,
                                std::string_view text, long standard) {
  if (!db_) return kNoSession;
  const long db_standard = ToPartnerDbStandard(standard);
  long id = 0;
  // Anything but end of rowset ends the search. A failed query therefore returns here as well,
  // with id 0, and neither the ANY step nor the question follows.
  if (FindPartnerId(db_, id, qualifier, identifier, group, db_standard) != kPartnerEndOfRowset) {
    return static_cast<int>(id);
  }
  // A partner registered for any identification of this standard.
  if (FindPartnerId(db_, id, "ANY", "ANY", "ANY", db_standard) != kPartnerEndOfRowset) {
    return static_cast<int>(id);
  }
  if (no_prompt || !prompt_) return kPartnerFail;
  // The flag pointer leads to this object's own member, so the lookup must stay alive while the
  // prompt can still write through it.
  UnknownPartnerRequest request{std::string(qualifier), std::string(identifier),
                                std::string(group),     std::string(text),
                                db_standard,            direction,
                                prompting_flag != 0 ? &prompting_flag : nullptr};
  return prompt_(request);
}

std::string UnknownPartnerMessage(const UnknownPartnerRequest& r) {
  std::string group_part;
  if (!r.group.empty() && r.group != "*") {
    char buf[128];
    std::snprintf(buf, sizeof buf, server_text::kGroupPart, r.group.substr(0, 64).c_str());
    group_part = buf;
  }
  const std::string direction = r.direction == 1 ? server_text::kFrom : server_text::kTo;
  // This first call just measures. n leaves out the terminating zero, so the second call is given
  // size + 1 and its zero lands on the string's own terminator.
  const int n = std::snprintf(nullptr, 0, server_text::kUnknownPartnerMessage, direction.c_str(),
                              r.qualifier.c_str(), r.identifier.c_str(), group_part.c_str());
  std::string out(static_cast<std::size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, server_text::kUnknownPartnerMessage, direction.c_str(),
                r.qualifier.c_str(), r.identifier.c_str(), group_part.c_str());
  return out;
}

}  // namespace tarn
