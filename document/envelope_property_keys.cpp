/*
 * Holds the fixed table of envelope properties and answers from it by object kind, by display name
 * or as a full listing for one object. A row's key carries the object prefix; the part after the
 * dot is what the engine is asked for. A listing picks the rows of the object's prefix, checks
 * each name against the fields that object's header has, and reads the value only when the check
 * passes. The table is constant and nothing else is kept between calls, so pointers and views into
 * it stay valid for the whole run.
 */
#include "document/envelope_property_keys.h"

#include <array>

#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_headers.h"
#include "engine/edi_keys.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_standard.h"

namespace tarn {
namespace {

// Texts as users know them from earlier releases (spelling included).
constexpr std::array<EnvelopePropertyKey, kEnvelopePropertyKeyCount> kRows = {{
    {"file.logon-id", "Mailbag Logon Idenfitier", "The mailbag logon identifier. "},
    {"file.logon-password", "Mailbag Password", "The mailbag password. "},
    {"file.sender-id", "Mailbag Sender", "The mailbag envelope sender. "},
    {"file.receiver-qual", "Mailbag Receiver Qualifier", "The mailbag envelope recipient qualifier. "},
    {"file.receiver-id", "Mailbag Receiver", "The mailbag envelope recipient. "},
    {"file.version", "Mailbag Version", "The mailbag envelope's standard version number. eg. 00200, 00301, 4. "},
    {"file.date", "Mailbag Date", "The mailbag date."},
    {"file.time", "Mailbag Time", "The mailbag time."},
    {"file.tz", "Mailbag Time-Zone", "The mailbag time-zone."},
    {"file.control", "Mailbag Control Number", "The mailbag control number."},
    {"env.auth-qual", "Interchange Information Qualifier",
     "A code to identify the type of information in the Authorization Information. [ISA01]"},
    {"env.auth-id", "Interchange Authorization", "The special authorization code supplied. [ISA02]"},
    {"env.security-qual", "Security Information Qualifier",
     "A code to identify the type of information int the Security Information [ISA03]"},
    {"env.security-id", "Security Information", "The password supplied in the interchange envelope. [ISA04]"},
    {"env.sender-qual", "Interchange Sender Qualifier", "The interchange envelope sender qualifier. [ISA05]"},
    {"env.sender-id", "Interchange Sender", "The interchange envelope sender. [ISA06]"},
    {"env.receiver-qual", "Interchange Receiver Qualifier", "The interchange envelope recipient qualifier. [ISA07]"},
    {"env.receiver-id", "Interchange Receiver", "The interchange envelope recipient. [ISA08]"},
    {"env.version", "Interchange Version",
     "The interchange envelope's standard version number. eg. 00200, 00301, 4. [ISA12]"},
    {"env.date", "Interchange Date", "The interchange date."},
    {"env.time", "Interchange Time", "The interchange time."},
    {"env.control", "Interchange Control Number (ICN)", "The interchange control number."},
    {"env.test", "Interchange Test Indicator", "The interchange envelope's test indicator. [ISA15]"},
    {"env.ack", "Interchange Acknowledgement", "Requests an interchange acknowledgement from the receiver. [ISA14]"},
    {"env.app-ref", "Application Reference", "Used to refer to the specific target application. UN/EDIFACT UNB07 only."},
    {"grp.group", "Functional Group Type", "The functional group type; ANSI X12 GS01, or UN/EDIFACT UNG01"},
    {"grp.sender", "Functional Group Sender", "The functional group sender."},
    {"grp.receiver", "Functional Group Receiver", "The functional group receiveer."},
    {"grp.date", "Functional Group Date", "The functional group date."},
    {"grp.time", "Functional Group Time", "The functional group time."},
    {"grp.control", "Functional Group Control Number", "The functional group control number."},
    {"grp.version", "Functional Group Version", "The functional group version"},
    {"grp.release", "Functional Group Release", "The functional group release"},
}};

}  // namespace

// The array is sized by kEnvelopePropertyKeyCount, so the count must change together with the
// rows. Too many rows do not compile, but too few leave null texts at the end, which the
// string_view comparisons below cannot take.
std::span<const EnvelopePropertyKey> EnvelopePropertyKeys() { return kRows; }

std::string_view EnvelopePropertyPrefix(char kind) {
  switch (kind) {
    case 'F': return "file.";
    case 'E': return "env.";
    case 'G': return "grp.";
    // The empty prefix is the signal by which ListEnvelopeProperties returns no lines.
    default: return {};
  }
}

// "env.auth-qual" gives "auth-qual". The result is a view into the row's own text, not a copy.
std::string_view EnvelopePropertyName(const EnvelopePropertyKey& row) {
  const std::string_view key = row.key;
  const auto dot = key.find('.');
  return dot == std::string_view::npos ? key : key.substr(dot + 1);
}

const EnvelopePropertyKey* FindEnvelopePropertyByDisplayName(std::string_view displayName) {
  for (const EnvelopePropertyKey& row : kRows) {
    if (displayName == row.displayName) return &row;
  }
  return nullptr;
}

namespace {

// A template because the header field tables need not share a row type; a `key` member that
// compares with a string_view is enough.
template <typename Fields>
bool HasFieldKey(const Fields& fields, std::string_view key) {
  for (const auto& f : fields)
    if (key == f.key) return true;
  return false;
}

bool HasKey(std::span<const char* const> keys, std::string_view key) {
  for (const char* k : keys)
    if (key == k) return true;
  return false;
}

}  // namespace

// Takes the key without its object prefix, "auth-qual" and not "env.auth-qual"; a prefixed key
// would not match the names that rows are split into.
bool EnvelopeHeaderHolds(const CEDIEnv& env, std::string_view key) {
  // Tested before the standard, so a BG envelope is judged by its own keys whatever GetStandard
  // reports.
  if (env.GetProperty(EDIKey::kEnvelope) == "BG") return HasKey(BGHeaderKeys(), key);
  switch (env.GetStandard()) {
    case EDIStandard::X12: return HasFieldKey(ISAHeaderFields(), key);
    case EDIStandard::EDIFACT: return HasFieldKey(UNBHeaderFields(), key);
    case EDIStandard::TRADACOMS: return HasFieldKey(STXHeaderFields(), key);
    case EDIStandard::HL7: return HasKey(FHSHeaderKeys(), key);
    case EDIStandard::GEIS: return HasFieldKey(GEISHeaderFields(), key);
    case EDIStandard::PrivateFile: return HasFieldKey(PrivateFileHeaderFields(), key);
    // With no field list to check against, every key counts as held and the object's value is
    // shown as it is.
    default: return true;
  }
}

bool GroupHeaderHolds(const CEDIGrp& group, std::string_view key) {
  if (group.GetStandard() != EDIStandard::HL7) return true;
  // The batch header names its parties twice: as read ("sender-id") and as written ("sender").
  if (key == EDIKey::kSender || key == EDIKey::kReceiver) return true;
  for (const std::string& k : CEDIGrp::GetHeaderKeys(EDIStandard::HL7))
    if (key == k) return true;
  return false;
}

namespace {

// The casts are unchecked and rely on GetKind matching the object's real class. A file falls to
// the default, so its rows are always read.
bool HeaderHolds(const CEDIParseObject& object, std::string_view key) {
  switch (object.GetKind()) {
    case CEDINodeKind::Interchange: return EnvelopeHeaderHolds(static_cast<const CEDIEnv&>(object), key);
    case CEDINodeKind::Group: return GroupHeaderHolds(static_cast<const CEDIGrp&>(object), key);
    default: return true;
  }
}

}  // namespace

std::vector<EnvelopePropertyLine> ListEnvelopeProperties(const CEDIParseObject& object) {
  std::vector<EnvelopePropertyLine> lines;
  const std::string_view prefix = EnvelopePropertyPrefix(static_cast<char>(object.GetKind()));
  if (prefix.empty()) return lines;
  for (const EnvelopePropertyKey& row : kRows) {
    // The prefix includes the dot, and substr stops at the end of a shorter key, so such a key
    // simply compares unequal.
    if (std::string_view(row.key).substr(0, prefix.size()) != prefix) continue;
    const std::string_view name = EnvelopePropertyName(row);
    // A key the header lacks still gets its line, with an empty value, so the line count depends
    // on the kind alone: 10 for a file, 15 for an interchange, 8 for a group.
    lines.push_back({&row, HeaderHolds(object, name) ? object.GetProperty(name) : std::string()});
  }
  return lines;
}

}  // namespace tarn
