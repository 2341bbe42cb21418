/*
 * Answers the page's questions about a trading partner from the application's partner database and
 * the image folder. Only FindPartner tries to connect; ReadLogo uses the database that is already
 * there and returns false without one.
 */
#include "app/partner_display_db.h"

#include <filesystem>

#include "app/data_paths.h"
#include "app/veltra_app.h"
#include "net/partner_database.h"
#include "net/partner_lookup.h"
#include "net/partner_tables.h"
#include "render/render_texts.h"

namespace tarn {

long CAppPartnerDisplay::FindPartner(const PartnerParty& party) {
  if (!app_.GetPartnerDatabase() && !triedConnect_) {
    // Set before the attempt, so a failed connection is not tried again for each further partner.
    triedConnect_ = true;
    app_.ConnectPartnerDatabase();
  }
  CPartnerDatabase* db = app_.GetPartnerDatabase();
  if (!db) return -1;
  CPartnerLookup lookup;
  lookup.SetSession(db);
  const int id = lookup.FindPartner(party.qualifier, party.id, true, party.group, render_text::kTradingPartnerTitle,
                                    "", party.standard);
  return id > 0 ? id : -1;
}

bool CAppPartnerDisplay::ReadLogo(long partnerId, std::string& logo, ColorValue& color) {
  CPartnerDatabase* db = app_.GetPartnerDatabase();
  if (!db) return false;
  CPartnersTable partners;
  partners.SetSession(db);
  partners.SetFilter("tpid = ?", {SqlParam::Int(static_cast<std::int32_t>(partnerId))});
  // On this return logo and color keep the caller's values.
  if (partners.OpenRowset() != kPartnerOk || partners.Row().logo.empty()) return false;
  logo = partners.Row().logo;
  color = static_cast<ColorValue>(partners.Row().env_color);
  return true;
}

bool CAppPartnerDisplay::LogoImageExists(const std::string& logo) {
  std::error_code ec;
  // With the error code argument a failing lookup gives false instead of throwing.
  return std::filesystem::is_regular_file(GetDataFolder(kDataServer, "Images/" + logo), ec);
}

}  // namespace tarn
