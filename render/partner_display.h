#pragma once
// The trading partner's logo and colour at the head of a rendered page: from a daily cache in
// the user's settings ("PartnerInfo"), the local partner database, and, only when a host is
// configured, the partner-information service. The result reaches the template through
// On_Set_Display (logo, colour).
#include <functional>
#include <string>

#include "common/html_text.h"

class CEDIDictionaryManager;
class CEDIEnv;
class CEDIGrp;
class CEDITxn;

namespace tarn {

class CScriptRenderer;
class IFormatStream;
struct PartnerDisplayFields;

// One party of a page: interchange qualifier and identifier, group identifier, standard.
struct PartnerParty {
  std::string qualifier, id, group;
  int standard = 0;
};

// The local partner database as the partner display asks it. The application installs it (it
// connects the database on first use); without one the database step is skipped.
class IPartnerDisplayDatabase {
 public:
  virtual ~IPartnerDisplayDatabase() = default;
  // The partner id of a party (its group identifier may be empty); -1 when it is no partner.
  virtual long FindPartner(const PartnerParty& party) = 0;
  // The partner's logo and colour; false when it has no row or an empty logo.
  virtual bool ReadLogo(long partnerId, std::string& logo, ColorValue& color) = 0;
  // Whether the logo's image file exists in the data folder's "Images" folder.
  virtual bool LogoImageExists(const std::string& logo) = 0;
};
void SetPartnerDisplayDatabase(IPartnerDisplayDatabase* database);
IPartnerDisplayDatabase* GetPartnerDisplayDatabase();

// An HTTP POST of the service request: status and reply out; false when no connection or
// request could be made. The default goes through libcurl; tests install their own.
using PartnerInfoTransport =
    std::function<bool(const std::string& url, const std::string& body, long& status, std::string& reply)>;
void SetPartnerInfoTransport(PartnerInfoTransport transport);

// Where status texts go ("Retrieving ...", "Ready"); the window installs it. Never called quietly.
using PartnerStatusHandler = std::function<void(const std::string& text)>;
void SetPartnerStatusHandler(PartnerStatusHandler handler);

// The service address from "tarnix.ini" of the data folder of `dictionaries` (see
// GetRenderDataFolder), section "Settings":
// "PartnerServer" (host; empty, the default, turns the service off) and "PartnerPort" (80).
// Empty when no host is set.
std::string PartnerInfoUrl(const CEDIDictionaryManager* dictionaries);

// The request text for the parties (identifiers and groups escaped).
std::string BuildPartnerInfoRequest(const PartnerParty& sender, const PartnerParty& receiver,
                                    const std::string& documentType, const std::string& stamp,
                                    const std::string& expiry);

// Reads a service reply into the cache (dated today) and gives the display it names: the
// sender's when its name and logo are set, else the receiver's. False when the reply is no XML.
bool ParsePartnerInfoReply(const std::string& reply, const PartnerParty& sender, const PartnerParty& receiver,
                           const std::string& today, std::string& logo, std::string& color);

// Decides the display for the page and calls On_Set_Display (first with no logo and
// "LightGrey"); fills the caller's party fields.
void LookupPartnerDisplay(CEDIEnv* env, CEDIGrp* group, CEDITxn* txn, IFormatStream& stream,
                          CScriptRenderer& renderer, PartnerDisplayFields& fields, bool quiet);

}  // namespace tarn
