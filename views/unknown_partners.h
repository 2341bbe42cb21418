#pragma once
// The unknown-partner check of a newly shown file: the sender and then the receiver of every
// interchange are looked up in the partner database, asking the user about each
// identification no partner owns until the user chooses not to be asked again. Window-free:
// the question is asked through the prompt the caller hands in (the unknown-partner dialog).
#include "net/partner_lookup.h"

class CEDIEnv;
class CEDIFile;

namespace tarn {

class CPartnerDatabase;

// Whether a shown file is checked: the partner database is connected and "EDI"
// "UnknownPartnerPrompting" (default 0) is not 0.
bool ShouldCheckUnknownPartners(bool connected);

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
