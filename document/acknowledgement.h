#pragma once
// The acknowledgement of one interchange (997, 999, CONTRL or HL7 ACK), made the same way for
// the batch job /FA and the tree's Create Functional Acknowledgment command: the bytes to
// write, or why there are none.
#include <string>

class CEDIDictionaryManager;
class CEDIEnv;

namespace tarn {

// Why there is no acknowledgement, as the user or the log is told.
namespace app_text {
inline constexpr char kNoAckForStandard[] = "No acknowledgement is defined for %s interchanges";
inline constexpr char kNoAckForMessages[] = "No message of the interchange has an acknowledgement (message types: %s)";
inline constexpr char kControlsNotDrawn[] = "No control number could be drawn from the store '%s'%s";
inline constexpr char kAckNotReadBack[] =
    "The acknowledgement would not read back as written (its delimiters occur in its values); nothing was written";
}  // namespace app_text

struct Acknowledgement {
  std::string bytes;    // the reply as written; empty when there is none
  std::string problem;  // why there is none, as the user or the log is told
  std::string name;     // the file name an HL7 reply names for itself (empty otherwise)
};

// What the caller does with the interchange once it is answered. The window keeps it (its
// groups' validated control numbers serve a later check of one transaction); a batch job that
// only writes the reply lets it go: each group's control numbers once the group is validated,
// and the interchange itself (taken from its file and deleted) once the reply is built, before
// it is written and read back.
enum class AckInput { kKept, kDone };

// Validates the interchange and builds its reply (its transactions bound with `dictionaries`,
// null: unbound). No reply is made when the standard has
// none, when no HL7 message of it has an acknowledgement, when a control number could not be
// drawn from the store (the reply would go out with blank numbers) or when the reply would
// not read back as written.
Acknowledgement BuildAcknowledgement(CEDIDictionaryManager* dictionaries, CEDIEnv& interchange,
                                     AckInput input = AckInput::kKept);

}  // namespace tarn
