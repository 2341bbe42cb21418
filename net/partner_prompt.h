#pragma once
// The work behind the unknown-partner dialog and the partner selection dialog: creating a
// partner for an identification or attaching it to a chosen partner through the partner
// manager, stopping the question, and the list of partners to choose from.
#include <string>
#include <vector>

#include "net/partner_lookup.h"

namespace tarn {

class CPartnerDatabase;
class CVardelLauncher;

// "Create": starts the partner manager for a new partner with the identification. The server
// is handed on unless it is the local database's "(local)". 1 when started, else 0.
int CreatePartnerFor(const UnknownPartnerRequest& request, CVardelLauncher& launcher,
                     const std::string& server);
// "Add": starts the partner manager to attach the identification to the partner. 1 when started.
int AddIdentificationTo(const UnknownPartnerRequest& request, long partner_id, CVardelLauncher& launcher,
                        const std::string& server);
// "Don't show this again": stores "EDI" "UnknownPartnerPrompting" = 0 and clears the caller's
// flag when the request carries one.
void StopUnknownPartnerPrompting(const UnknownPartnerRequest& request);

// One entry of the partner selection list.
struct SelectablePartner {
  long tpid = 0;
  std::string name;
  int image = 0;  // 1 status "T", 2 status "P", 0 otherwise
};
// The active partners by name (none when the query fails).
std::vector<SelectablePartner> ListSelectablePartners(CPartnerDatabase* db);

}  // namespace tarn
