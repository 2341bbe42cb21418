#pragma once
// The unknown-partner check of a newly shown file: the sender and then the receiver of every
// interchange are looked up in the partner database, asking the user about each
// identification no partner owns until the user chooses not to be asked again. Window-free:
// the question is asked through the prompt the caller hands in (the unknown-partner dialog).
#include "net/partner_lookup.h"

#include <string>

class CEDIEnv;
class CEDIFile;
class CEDIParseObject;

namespace tarn {

class CPartnerDatabase;

// Whether a shown file is checked: the partner database is connected and "EDI"
// "UnknownPartnerPrompting" (default 0) is not 0.
bool ShouldCheckUnknownPartners(bool connected);

// The parties Edit Sender (or Edit Receiver) looks up for a tree object: an interchange gives
// its qualifier and identifier; a group its own "sender" (or "receiver") as the group party
// and its interchange's qualifier and identifier; a transaction those of its group. The
// standard is the interchange's. Any other object has no party.
struct TreeParty {
  std::string qualifier;
  std::string identifier;
  std::string group;
  int standard = 0;
};
TreeParty PartyOf(const CEDIParseObject& object, bool sender);
// The message of a party that cannot be looked up: TRADACOMS needs an identifier, EDIFACT and
// HL7 go on as they are, every other standard needs a qualifier and an identifier. Empty when
// the party can be looked up.
std::string BlankPartyMessage(const TreeParty& party, bool sender);

// Edit Sender (or Edit Receiver) without its windows: the partner id (above 0), 0 or below when
// none, -1 when the lookup could not run. `message` (may be null) gets what the user is told:
// "Vardel could not be initialized." without a database (the keep-prompting state becomes 0),
// or the blank-party message. With a group party the partner of that group is looked for
// first (without asking), then the partner of the identification alone (asking through the
// prompt when no partner owns it).
int EditParty(const CEDIParseObject& object, bool sender, CPartnerDatabase* db, const UnknownPartnerPrompt& prompt,
              int* keep_prompting, std::string* message);

// The silent Edit Sender (or Edit Receiver) of an interchange, without opening the partner
// manager: the partner id (above 0), 0 or below when none, -1 when the lookup could not run
// (no database: the keep-prompting state becomes 0; a blank qualifier or identifier).
// `keep_prompting` (may be null) is the lookup's state in and out: not 0 offers "Don't show
// this again", which sets it to 0.
int LookUpInterchangeParty(const CEDIEnv& env, bool sender, CPartnerDatabase* db,
                           const UnknownPartnerPrompt& prompt, int* keep_prompting);

// Runs the sender and receiver lookups of every interchange in order while the keep-prompting
// state is 1. Answers that state at the end (0 once the user asked not to be asked again).
int CheckUnknownPartners(const CEDIFile& file, CPartnerDatabase* db, const UnknownPartnerPrompt& prompt);

}  // namespace tarn
