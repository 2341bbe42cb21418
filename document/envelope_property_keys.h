#pragma once
// The envelope property key table: the engine properties of a mailbag (file), an interchange
// and a functional group that the program shows outside the property sheets, each with its
// display name and a one-line description. The display names of the interchange and group
// rows are also the lookup names by which a caller names a property-sheet row to focus.
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CEDIEnv;
class CEDIGrp;
class CEDIParseObject;

namespace tarn {

struct EnvelopePropertyKey {
  const char* key;          // object prefix ("file.", "env.", "grp.") and engine property key
  const char* displayName;
  const char* description;
};

inline constexpr int kEnvelopePropertyKeyCount = 33;

// The table, in its fixed order.
std::span<const EnvelopePropertyKey> EnvelopePropertyKeys();

// The object prefix of an engine object's kind letter: 'F' "file.", 'E' "env.", 'G' "grp.";
// empty for any other kind (which has no rows).
std::string_view EnvelopePropertyPrefix(char kind);

// The engine property key of a row: its key after the object prefix.
std::string_view EnvelopePropertyName(const EnvelopePropertyKey& row);

// The row with a display name (exact comparison); null when none.
const EnvelopePropertyKey* FindEnvelopePropertyByDisplayName(std::string_view displayName);

// Whether the header of an interchange (or of an HL7 batch) holds the property: the fields its
// header segment or record has, by the kind of envelope. A key outside them holds only the
// default the object took when it was made, which no header of that kind reads or writes, so
// the program shows such a key as empty (or leaves its row out). The headers of the other
// group kinds hold every key.
bool EnvelopeHeaderHolds(const CEDIEnv& env, std::string_view key);
bool GroupHeaderHolds(const CEDIGrp& group, std::string_view key);

// One line of an object's property listing: the row and the object's value of its key.
struct EnvelopePropertyLine {
  const EnvelopePropertyKey* row;
  std::string value;
};

// Every row of the object's prefix, in table order, with the object's value (empty when the
// object, or its header, does not hold the key). Nothing for a transaction or any other kind without rows.
std::vector<EnvelopePropertyLine> ListEnvelopeProperties(const CEDIParseObject& object);

}  // namespace tarn
