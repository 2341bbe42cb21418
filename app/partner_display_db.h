#pragma once
// The partner database as the rendered page's partner display asks it: the partner of an
// interchange identification, its logo and colour from the Partners table, and whether the
// logo's image file is in the data folder's "Images" folder. Connects the application's
// partner database on first use (once).
#include <string>

#include "render/partner_display.h"

namespace tarn {

class CVeltraApp;

class CAppPartnerDisplay : public IPartnerDisplayDatabase {
 public:
  explicit CAppPartnerDisplay(CVeltraApp& app) : app_(app) {}
  long FindPartner(const PartnerParty& party) override;
  bool ReadLogo(long partnerId, std::string& logo, ColorValue& color) override;
  bool LogoImageExists(const std::string& logo) override;

 private:
  CVeltraApp& app_;
  bool triedConnect_ = false;
};

}  // namespace tarn
