/*
 * Carries out the answers to the unknown-partner question and lists the partners that can be
 * chosen. The launcher functions hand over the server before they start the partner manager, and
 * pass the launcher's result back unchanged. A process-wide pair of callbacks gives access to the
 * database and server name; while they are unset, callers get null and an empty string.
 */
#include "net/partner_prompt.h"

#include "common/settings_table.h"
#include "net/partner_database.h"
#include "net/partner_tables.h"
#include "net/server_texts.h"
#include "net/vardel_launcher.h"

namespace tarn {
namespace {

// A function-local static is built at the first call, so it does not depend on the order in which
// source files initialise their globals.
AppPartnerAccess& Access() {
  static AppPartnerAccess access;
  return access;
}

// For the local name SetServer is not called at all, so the launcher keeps whatever server it
// already had.
void HandServer(CVardelLauncher& launcher, const std::string& server) {
  if (server != server_text::kLocalServerName) launcher.SetServer(server);
}

}  // namespace

bool CreatePartnerFor(const UnknownPartnerRequest& request, CVardelLauncher& launcher,
                     const std::string& server) {
  HandServer(launcher, server);
  return launcher.NewPartner(request.qualifier, request.identifier, request.group, request.text,
                             request.standard);
}

bool AddIdentificationTo(const UnknownPartnerRequest& request, long partner_id, CVardelLauncher& launcher,
                        const std::string& server) {
  HandServer(launcher, server);
  return launcher.AddIdToPartner(partner_id, request.qualifier, request.identifier, request.group,
                                 request.standard);
}

bool OpenPartnerFor(long partner_id, CVardelLauncher& launcher, const std::string& server) {
  HandServer(launcher, server);
  return launcher.EditPartner(partner_id);
}

void StopUnknownPartnerPrompting(const UnknownPartnerRequest& request) {
  WriteNumber(setting::kUnknownPartnerPrompting, 0);
  if (request.prompting_flag) *request.prompting_flag = 0;
}

std::vector<SelectablePartner> ListSelectablePartners(CPartnerDatabase* db) {
  std::vector<SelectablePartner> out;
  if (!db) return out;
  CPartnersTable table;
  table.SetSession(db);
  table.SetFilter(ActivePartnersFilter(*db));
  // OpenRowset has already loaded the first row, so the body runs before MoveNext. A failure ends
  // the loop just as the last row does, and partners read until then stay in the list.
  for (std::int32_t rc = table.OpenRowset(); rc == kPartnerOk; rc = table.MoveNext()) {
    const PartnerRow& row = table.Row();
    SelectablePartner p;
    p.tpid = row.tpid;
    p.name = row.name;
    const std::string status = row.status;
    p.image = status == "T" ? 1 : status == "P" ? 2 : 0;
    out.push_back(std::move(p));
  }
  table.Close();
  return out;
}

void SetAppPartnerAccess(AppPartnerAccess access) { Access() = std::move(access); }

CPartnerDatabase* GetAppPartnerDatabase(bool connect) {
  return Access().database ? Access().database(connect) : nullptr;
}

std::string GetAppPartnerServer() { return Access().server ? Access().server() : std::string(); }

}  // namespace tarn
