#pragma once
// The work behind the unknown-partner dialog and the partner selection dialog: creating a
// partner for an identification or attaching it to a chosen partner through the partner
// manager, stopping the question, and the list of partners to choose from.
#include <functional>
#include <string>
#include <vector>

#include "net/partner_lookup.h"

namespace tarn {

class CPartnerDatabase;
class CVardelLauncher;

// "Create": starts the partner manager for a new partner with the identification. The server
// is handed on unless it is the local database's "(local)". True when started.
bool CreatePartnerFor(const UnknownPartnerRequest& request, CVardelLauncher& launcher,
                     const std::string& server);
// "Add": starts the partner manager to attach the identification to the partner. True when started.
bool AddIdentificationTo(const UnknownPartnerRequest& request, long partner_id, CVardelLauncher& launcher,
                        const std::string& server);
// Opens the partner in the partner manager (the server handed on as for "Create"). True
// when started.
bool OpenPartnerFor(long partner_id, CVardelLauncher& launcher, const std::string& server);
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

// The application's partner database as the document windows reach it (set by the
// application; without one there is no partner database).
struct AppPartnerAccess {
  // The open database, or null. With `connect` a first attempt to connect is made when the
  // application has not tried yet.
  std::function<CPartnerDatabase*(bool connect)> database;
  // The server name the partner manager is started with ("(local)" for the local database).
  std::function<std::string()> server;
};
void SetAppPartnerAccess(AppPartnerAccess access);
CPartnerDatabase* GetAppPartnerDatabase(bool connect);
std::string GetAppPartnerServer();

}  // namespace tarn
