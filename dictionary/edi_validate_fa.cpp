#include "dictionary/edi_validate_fa.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_database.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_hl7_escapes.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"

namespace {

struct AckCodeRow {
  int code;
  int x12;
  int contrl;
};

// Engine message codes to the codes written into AK403 and into UCI05, UCS02 and UCD01.
constexpr AckCodeRow g_AckCodeTable[] = {
    {1, 1, 28},    {2, 2, 2},     {4, 4, 22},    {14, 14, 12},  {15, 15, 12},  {16, 16, 2},   {17, 17, 2},
    {18, 18, 12},  {19, 19, 12},  {20, 20, 12},  {21, 21, 29},  {26, 26, 22},  {27, 27, 22},  {28, 28, 22},
    {29, 29, 22},  {101, 1, 14},  {102, 2, 2},   {103, 3, 13},  {104, 4, 29},  {105, 5, 29},  {106, 6, 12},
    {110, 10, 18}, {111, 11, 18}, {112, 12, 18}, {201, 1, 14},  {202, 2, 13},  {203, 3, 29},  {204, 4, 29},
    {205, 5, 18},  {206, 6, 14},  {207, 7, 12},  {301, 1, 14},  {302, 2, 15},  {303, 3, 13},  {304, 4, 36},
    {305, 5, 35},  {306, 6, 15},  {307, 7, 15},  {308, 8, 18},  {401, 1, 13},  {402, 2, 14},  {403, 3, 16},
    {404, 4, 40},  {405, 5, 39},  {406, 6, 37},  {407, 7, 12},  {408, 8, 12},  {409, 9, 12},  {410, 10, 14},
    {411, 12, 35},
};
static_assert(std::size(g_AckCodeTable) == 50);

const std::string& Prop(const CEDIParseObject* object, const char* key) {
  static const std::string empty;
  return object ? object->GetProperty(key) : empty;
}

// A control number as text, without making one where the object keeps it packed.
EDIPropertyText ControlText(const CEDIParseObject* object) {
  return object ? object->GetPropertyText(EDIKey::kControl) : EDIPropertyText();
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The guide a 999 answers under: its ST03, and the version of its reply group, so that the
// reply names the dictionary that defines the 999 rather than the guide of the source.
constexpr char k999Guide[] = "005010X231";

bool IsX12(int standard) { return standard == EDIStandard::X12; }
bool IsEdifact(int standard) { return standard == EDIStandard::EDIFACT; }
bool IsHl7(int standard) { return standard == EDIStandard::HL7; }
bool IsTradacoms(int standard) { return standard == EDIStandard::TRADACOMS; }

// The acknowledgement structure of an HL7 message type; empty when it has none.
std::string Hl7AckStructure(const std::string& id, std::string_view version) {
  // A message whose header names no type (MSH-9 empty) gets the general acknowledgement, which
  // tells the sender the field is missing.
  if (id.empty() || id == "_") return "ACK";
  const std::string last3 = id.size() >= 3 ? id.substr(id.size() - 3) : id;
  auto starts = [&id](const char* prefix) { return id.rfind(prefix, 0) == 0; };
  static const char* const kGeneral[] = {"ADT", "PIN", "BAR", "MDM", "ORU_R01", "SIU", "DFT", "DSR",
                                         "QCK", "QRY_Q02", "UDM", "TCU", "SSR", "SSU", "STC", "PMU",
                                         "INU", "LSU", "INR", "EAN", "EAR", "EAC", "NMD"};
  for (const char* prefix : kGeneral) {
    if (!starts(prefix)) continue;
    const bool plain = version == "2.4" || version == "2.5" || version == "2.6" || version == "2.7" ||
                       version == "2.5.1";
    return plain ? "ACK" : "ACK_" + last3;
  }
  struct Fixed {
    const char* prefix;
    const char* structure;
    bool withEvent;  // structure + "_" + the last three characters
  };
  static const Fixed kFixed[] = {
      {"QRY_A19", "ADR_A19", false}, {"MFN", "MFK_M01", false}, {"OSR", "OSQ", true},
      {"REF", "RRI", true},          {"RQI", "RPI", true},      {"RQC", "RCI", true},
      {"RQA", "RPA", true},          {"SRM", "SRR", true},      {"NMQ", "NMR", true},
      {"OMI", "ORI_O24", false},     {"OMB", "ORB_O28", false}, {"OMD", "ORD_O04", false},
      {"OML_O33", "ORL_O34", false}, {"OML_O35", "ORL_O36", false}, {"OML_O21", "ORL_O22", false},
      {"OML_O39", "ORL_O40", false}, {"OMN_O07", "ORN_O08", false}, {"OMP_O09", "ORP_O10", false},
      {"OMS_O05", "ORS_O06", false},
  };
  for (const Fixed& f : kFixed) {
    if (starts(f.prefix)) return f.withEvent ? std::string(f.structure) + "_" + last3 : f.structure;
  }
  return {};
}

// The HL7 error codes (table 0357) of the engine's message codes, with their texts.
struct Hl7ErrorCode {
  const char* code;
  const char* text;
};
constexpr Hl7ErrorCode kHl7SegmentSequence{"100", "Segment sequence error"};
constexpr Hl7ErrorCode kHl7RequiredField{"101", "Required field missing"};
constexpr Hl7ErrorCode kHl7DataType{"102", "Data type error"};
constexpr Hl7ErrorCode kHl7TableValue{"103", "Table value not found"};
constexpr Hl7ErrorCode kHl7MessageType{"200", "Unsupported message type"};
constexpr Hl7ErrorCode kHl7Internal{"207", "Application internal error"};

Hl7ErrorCode Hl7ErrorOf(int code) {
  if (code >= EDICode::kUnknownSegment && code <= EDICode::kSegmentHasErrors) return kHl7SegmentSequence;
  if (code == EDICode::kMandatoryElementMissing) return kHl7RequiredField;
  if (code == EDICode::kInvalidCode) return kHl7TableValue;
  if (code > 400 && code < 500) return kHl7DataType;
  if (code == EDICode::kTxnSetUnknown) return kHl7MessageType;  // the message type has no definition
  return kHl7Internal;
}

// Whether an HL7 message with findings is rejected (MSA-1 AR: its type or version is not one
// this application takes) rather than answered with errors in its data (AE).
bool Hl7Rejects(const CEDITxn& message) {
  if (!DefinitionOf(message)) return true;
  for (const CEDIParseMessage* m = message.Messages().GetFirst(); m; m = m->GetNext())
    if (!m->IsFlagged() && m->GetCode() == EDICode::kVersionUnsupported) return true;
  return false;
}

// A finding's text as an HL7 value of the reply: every byte outside ASCII written as \xNN (the
// reply holds the text whatever its character set), then the delimiters escaped.
std::string Hl7Text(std::string_view text, const CEDIDelimiters& d) {
  static const char kHex[] = "0123456789abcdef";
  std::string plain;
  plain.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      plain += c;
    } else {
      plain += "\\x";
      plain += kHex[byte >> 4];
      plain += kHex[byte & 0xF];
    }
  }
  return EncodeHL7Value(plain, d);
}

// The HL7 message structure of an acknowledgement named `name` (MSH-9.3): every general
// acknowledgement is of structure ACK.
std::string Hl7AckStructureId(const std::string& name) { return name.rfind("ACK", 0) == 0 ? "ACK" : name; }

// Walks the messages that the segments of an HL7 message hold, in order, then the
// message's own messages: the findings an ACK reports.
class FindingCursor {
 public:
  explicit FindingCursor(const CEDITxn& message) : m_message(message) {
    m_segment = NextHolder(message.GetFirstSegment());
  }
  // The first finding (MSA-3): that of the first segment holding one, else the message's own.
  const CEDIParseMessage* First() const {
    if (m_segment) return m_segment->Messages().GetFirst();
    return m_message.Messages().GetFirst();
  }
  // The next finding for an ERR segment; null when all are used.
  const CEDIParseMessage* Next() {
    if (!m_started) {
      m_started = true;
      m_current = First();
      m_onOwn = m_segment == nullptr;
      return m_current;
    }
    if (m_current && m_current->GetNext()) return m_current = m_current->GetNext();
    if (!m_onOwn) {
      m_segment = m_segment ? NextHolder(m_segment->GetNext()) : nullptr;
      if (m_segment) return m_current = m_segment->Messages().GetFirst();
      m_onOwn = true;
      return m_current = m_message.Messages().GetFirst();
    }
    return m_current = nullptr;
  }

  // The segment that holds the finding Next answered last; null for the message's own.
  const CEDISeg* Segment() const { return m_onOwn ? nullptr : m_segment; }

 private:
  static const CEDISeg* NextHolder(const CEDISeg* seg) {
    while (seg && !seg->Messages().GetFirst()) seg = seg->GetNext();
    return seg;
  }
  const CEDITxn& m_message;
  const CEDISeg* m_segment = nullptr;
  const CEDIParseMessage* m_current = nullptr;
  bool m_started = false;
  bool m_onOwn = false;
};

// Whether the dictionary holds a 997.
bool Holds997(CEDIDictionary* dictionary) {
  CEDIDictTxn* definition = dictionary ? dictionary->GetTransaction("997") : nullptr;
  if (definition) definition->Release();
  return definition != nullptr;
}

// The release a 997 is written in: the source group's, or where the program has no dictionary of
// it (002040, a GS08 that names no release) the earliest release from the source's on that it
// has, else its earliest: a 997's segments are the same in every release, and a reply in a
// release no dictionary knows could not be checked by anyone reading it with this program.
std::string ReplyRelease(CEDIDictionaryManager* manager, const std::string& version) {
  if (!manager || manager->GetDictionary(EDIStandard::X12, version)) return version;
  const CEDIStandardInfo* info = FindStandardInfo(EDIStandard::X12);
  std::vector<std::string> releases;
  for (const std::string& release : info ? info->GetReleases() : std::vector<std::string>{})
    if (release.size() == 6 && std::all_of(release.begin(), release.end(), ::isdigit))
      releases.push_back(release);
  std::sort(releases.begin(), releases.end());
  const std::string asked = version.size() == 6 ? version : std::string();
  std::string earliest;
  for (const std::string& release : releases) {
    if (!Holds997(manager->GetDictionary(EDIStandard::X12, release))) continue;
    if (release >= asked) return release;
    if (earliest.empty()) earliest = release;
  }
  return earliest.empty() ? version : earliest;
}

// Whether a group's messages hold more than notes (a guide checked against its release, no
// dictionary bound: the group's own fault stands beside those as an error).
bool HoldsFault(const CEDIMessageList& messages) {
  for (const CEDIParseMessage* m = messages.GetFirst(); m; m = m->GetNext())
    if (!(m->IsFlagged() && m->GetCode() == EDICode::kGroupNote)) return true;
  return false;
}

}  // namespace

std::string GetAckErrorCode(int code, AckCodeColumn column) {
  for (const AckCodeRow& row : g_AckCodeTable) {
    if (row.code == code) return std::to_string(column == AckCodeColumn::X12 ? row.x12 : row.contrl);
  }
  return "0";
}

void EscapeAckText(std::string_view text, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out.clear();
  for (unsigned char c : text) {
    if (out.size() >= 97) break;
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += '\\';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

CEDIValidateFA::CEDIValidateFA(CEDIDictionaryManager* manager)
    : m_manager(manager), m_replyFile(std::make_unique<CEDIFile>()) {}

CEDIValidateFA::~CEDIValidateFA() {
  // Reply objects not yet handed to their parents go before the file and the store.
  m_response.reset();
  m_replyGroup.reset();
  m_replyFile.reset();
}

void CEDIValidateFA::SetDatabase(CEDIDatabase* store) {
  m_ownedStore.reset();
  m_store = store;
}

const char* CEDIValidateFA::Drawn(const char* number) {
  if (Store().LastWriteFailed()) m_controlStoreFailed = true;
  return number;
}

CEDIDatabase& CEDIValidateFA::Store() {
  if (!m_store) {
    m_ownedStore = std::make_unique<CEDIDatabase>();
    m_store = m_ownedStore.get();
  }
  return *m_store;
}

// --- Levels ---

bool CEDIValidateFA::Acknowledges() const {
  const int standard = currentInterchange ? currentInterchange->GetStandard() : EDIStandard::X12;
  return IsX12(standard) || IsEdifact(standard) || IsHl7(standard) || IsTradacoms(standard);
}

void CEDIValidateFA::Begin(char kind) {
  if (!Acknowledges()) return;
  switch (kind) {
    case EDIValidateKind::kInterchange:
      // The reply's numbers are drawn from the store held until the interchange ends.
      Store().Hold();
      BeginInterchange();
      break;
    case EDIValidateKind::kGroup: BeginGroup(); break;
    case EDIValidateKind::kTransaction: BeginTransaction(); break;
    default: break;
  }
}

void CEDIValidateFA::End(char kind) {
  if (!Acknowledges()) return;
  switch (kind) {
    case EDIValidateKind::kTransaction: EndTransaction(); break;
    case EDIValidateKind::kGroup: EndGroup(); break;
    case EDIValidateKind::kInterchange:
      if (IsX12(m_standard) && (m_options & kAddTA1) && Prop(currentInterchange, EDIKey::kAck) == "1") {
        SetTA1Note();
        AddTA1();
      }
      FinishResponse();
      m_replyEnv = nullptr;
      if (!Store().Release()) m_controlStoreFailed = true;
      break;
    default: break;
  }
}

void CEDIValidateFA::BeginInterchange() {
  Store();
  m_response.reset();
  m_replyGroup.reset();
  m_ucm = m_ucf = m_uci = nullptr;
  CEDIEnv* source = currentInterchange;
  auto env = std::make_unique<CEDIEnv>();
  m_replyEnv = env.get();
  m_standard = source ? source->GetStandard() : EDIStandard::X12;
  m_replyEnv->SetStandard(m_standard);
  m_replyFile->AddEnvelope(std::move(env));

  CEDIDelimiters& to = m_replyEnv->Delimiters();
  if (source) {
    const CEDIDelimiters& from = source->Delimiters();
    to.terminator = from.terminator;
    to.element = from.element;
    to.component = from.component;
    to.repetition = from.repetition;
    source->CopySwappedHeader(*m_replyEnv);
  }
  if (IsX12(m_standard)) {
    UseComponentSeparator(to);
    UseRepetitionSeparator(to);
  }
  const std::string control = Drawn(Store().GetNextEnvelopeControl(m_replyEnv));
  m_replyEnv->SetProperty(EDIKey::kControl, control);
  if (IsHl7(m_standard)) {
    if (source) {
      to.subComponent = source->Delimiters().subComponent;
      to.release = source->Delimiters().release;
    }
    to.standard = EDIStandard::HL7;
    m_replyEnv->SetProperty(EDIKey::kVisible, Prop(source, EDIKey::kVisible));
    m_replyEnv->SetProperty(EDIKey::kName, "Acknowledgement" + control + ".hl7");
  }
  m_replyEnv->SetProperty(EDIKey::kDate, Store().GetDate(IsHl7(m_standard) ? 8 : 6));
  // (a TRADACOMS transmission's STX time has its seconds: HHMMSS)
  m_replyEnv->SetProperty(EDIKey::kTime, Store().GetTime(IsTradacoms(m_standard) ? 6 : 4));
  if (IsEdifact(m_standard)) m_replyEnv->SetProperty(EDIKey::kAck, "0");
  m_ta1Status = "A";
  m_ta1Note = "000";
}

void CEDIValidateFA::UseComponentSeparator(CEDIDelimiters& d) {
  // A source without ISA16 gets a reply with a sub-element separator of its own.
  if (d.component != 0) return;
  for (char c : {':', '>', '<', '\\'}) {
    if (c == d.element || c == d.terminator || c == d.repetition) continue;
    d.component = c;
    return;
  }
}

void CEDIValidateFA::UseRepetitionSeparator(CEDIDelimiters& d) {
  // From version 00402 on ISA11 is the repetition separator: a source that sent the old
  // standards identifier there ('U') or none gets a reply with a separator of its own, one its
  // other delimiters do not use.
  if (std::atoi(Prop(m_replyEnv, EDIKey::kVersion).c_str()) < 402) return;
  const auto taken = [&d](char c) { return c == d.element || c == d.component || c == d.terminator; };
  const unsigned char current = static_cast<unsigned char>(d.repetition);
  if (current != 0 && !std::isalnum(current) && current != ' ' && !taken(d.repetition)) return;
  for (char c : {'^', '`', '|', '!', '~', '{'}) {
    if (taken(c)) continue;
    d.repetition = c;
    m_replyEnv->SetProperty(EDIKey::kStandard, std::string(1, c));
    return;
  }
}

void CEDIValidateFA::BeginGroup() {
  if (m_replyGroup) FinishResponse();
  if (!(m_options & kNoReplyGroup)) StartReplyGroup();
  m_ended = m_begun = m_accepted = m_groupErrors = 0;
  m_groupCodeCount = 0;
}

void CEDIValidateFA::BeginTransaction() {
  if (m_options & kAddResponseAtBegin) AddTransactionResponse();
  ++m_begun;
  m_txnErrors = 0;
  m_txnCodeCount = 0;
}

// --- Reply group and response ---

void CEDIValidateFA::StartReplyGroup() {
  if (!m_replyEnv) BeginInterchange();
  if (!m_replyGroup) NewReplyGroup();
  if (!m_response) NewResponse();
  AddGroupResponseSegment();
}

void CEDIValidateFA::NewReplyGroup() {
  const CEDIGrp* source = currentGroup;
  m_replyGroup = std::make_unique<CEDIGrp>(source ? source->GetDictionary() : nullptr, &m_replyEnv->Delimiters());
  CEDIGrp& group = *m_replyGroup;
  group.SetStandard(m_standard);
  group.SetProperty(EDIKey::kGroup, "FA");
  std::string sender = Prop(source, EDIKey::kReceiver);
  std::string receiver = Prop(source, EDIKey::kSender);
  if (IsEdifact(m_standard) || m_standard == EDIStandard::TRADACOMS) {
    sender = Upper(sender);
    receiver = Upper(receiver);
  }
  group.SetProperty(EDIKey::kSender, sender);
  group.SetProperty(EDIKey::kReceiver, receiver);
  if (IsHl7(m_standard)) {
    group.SetProperty(EDIKey::kSenderId, sender);
    group.SetProperty(EDIKey::kReceiverId, receiver);
    // A batch reply goes back between the same applications (BHS-3 and BHS-5 exchanged).
    group.SetProperty(EDIKey::kSenderApp, Prop(source, EDIKey::kReceiverApp));
    group.SetProperty(EDIKey::kReceiverApp, Prop(source, EDIKey::kSenderApp));
  }
  group.SetProperty(EDIKey::kControl, Drawn(Store().GetNextGroupControl(m_replyEnv, nullptr)));
  group.SetProperty(EDIKey::kDate, Store().GetDate(source ? source->GetDateLength() : 6));
  group.SetProperty(EDIKey::kTime, Store().GetTime(4));
  for (const char* key : {EDIKey::kStandard, EDIKey::kVersion, EDIKey::kRelease}) {
    group.SetProperty(key, Prop(source, key));
  }
  if (IsX12(m_standard) && reply999) {
    group.SetProperty(EDIKey::kVersion, k999Guide);
  } else if (IsX12(m_standard)) {
    // A 997 is of the base set: its group names the source's release, not the guide the source
    // followed (005010X222 answers as 005010).
    const std::string& version = Prop(source, EDIKey::kVersion);
    const std::size_t guide = version.find_first_of("Xx");
    group.SetProperty(EDIKey::kVersion, ReplyRelease(m_manager, version.substr(0, guide)));
  }
  if (IsEdifact(m_standard)) {
    group.SetProperty(EDIKey::kVisible, EDIKey::kFalse);
    group.SetProperty(EDIKey::kVersion, "2");
    group.SetProperty(EDIKey::kRelease, "2");
  }
}

void CEDIValidateFA::NewResponse() {
  const CEDIGrp* source = currentGroup;
  const char* name = IsX12(m_standard) ? (reply999 ? "999" : "997") : "CONTRL";
  if (source && source->GetStandard() == EDIStandard::HL7) {
    m_replyGroup->SetProperty(EDIKey::kVisible, Prop(source, EDIKey::kVisible));
  }
  m_response = std::make_unique<CEDITxn>(name, source ? source->GetDictionary() : nullptr, &m_replyEnv->Delimiters());
  CEDITxn& response = *m_response;
  m_ucm = m_ucf = m_uci = nullptr;
  if (!IsHl7(m_standard)) {
    response.SetProperty(EDIKey::kControl, Drawn(Store().GetNextTransactionControl(m_replyEnv, m_response.get())));
  }
  response.SetProperty(EDIKey::kAcknowledgement, EDIKey::kTrue);
  response.SetStandard(m_standard);
  response.SetProperty(EDIKey::kStandard, Prop(source, EDIKey::kStandard));
  if (IsX12(m_standard) || IsHl7(m_standard)) {
    response.SetProperty(EDIKey::kVersion, Prop(source, EDIKey::kVersion));
    response.SetProperty(EDIKey::kRelease, Prop(source, EDIKey::kRelease));
  } else {
    response.SetProperty(EDIKey::kVersion, "2");
    response.SetProperty(EDIKey::kRelease, "2");
  }

  if (IsX12(m_standard)) {
    // The writer writes the ST from the properties: a 999 keeps its guide there too.
    if (reply999) response.SetProperty(EDIKey::kIcRef, k999Guide);
    CEDISeg* st = response.AddSegment("ST");
    st->SetElement(0, response.GetProperty(EDIKey::kTxn));
    st->SetElement(1, response.GetProperty(EDIKey::kControl));
    st->SetElement(2, response.GetProperty(EDIKey::kIcRef));
    return;
  }
  if (IsHl7(m_standard)) return;

  if (IsTradacoms(m_standard)) {
    // A TRADACOMS file holds messages between MHD and MTR (the writer numbers and counts them).
    CEDISeg* mhd = response.AddSegment("MHD");
    mhd->SetElement(0, "1");
    mhd->SetElement(1, response.GetProperty(EDIKey::kTxn));
    mhd->SetValue(1, 1, 0, response.GetProperty(EDIKey::kVersion));
  }
  CEDISeg* unh = response.AddSegment("UNH");
  unh->SetElement(0, response.GetProperty(EDIKey::kControl));
  unh->SetElement(1, response.GetProperty(EDIKey::kTxn));
  // The message identifier in full: its controlling agency is mandatory (a source group without a
  // UNG has none to copy; a CONTRL's agency is UN).
  unh->SetValue(1, 1, 0, response.GetProperty(EDIKey::kVersion));
  unh->SetValue(1, 2, 0, response.GetProperty(EDIKey::kRelease));
  // The writer writes the UNH from the message's properties: the agency goes there too. A CONTRL
  // is a UN message whatever agency the source's group names (UNG06).
  response.SetProperty(EDIKey::kStandard, "UN");
  unh->SetValue(1, 3, 0, response.GetProperty(EDIKey::kStandard));
  const CEDIEnv* env = currentInterchange;
  CEDISeg* uci = response.AddSegment("UCI");
  uci->SetElement(0, ControlText(env));
  // A TRADACOMS party sent by name alone is named by its name.
  const auto party = [env](const char* id, const char* name) {
    const std::string& code = Prop(env, id);
    return code.empty() ? Prop(env, name) : code;
  };
  uci->SetValue(1, 0, 0, Upper(party(EDIKey::kSenderId, EDIKey::kSenderName)));
  uci->SetValue(1, 1, 0, Upper(Prop(env, EDIKey::kSenderQual)));
  uci->SetValue(1, 2, 0, Upper(Prop(env, EDIKey::kSenderReturn)));
  uci->SetValue(2, 0, 0, Upper(party(EDIKey::kReceiverId, EDIKey::kReceiverName)));
  uci->SetValue(2, 1, 0, Upper(Prop(env, EDIKey::kReceiverQual)));
  std::string receiverReturn = Prop(env, EDIKey::kReceiverReturn);
  if (receiverReturn.empty() && !Prop(env, EDIKey::kSenderReturn).empty()) receiverReturn = Prop(env, EDIKey::kReceiverId);
  uci->SetValue(2, 2, 0, Upper(receiverReturn));
  const CEDIParseMessage* first = env ? env->Messages().GetFirst() : nullptr;
  if (!first) {
    uci->SetElement(3, "7");
  } else {
    uci->SetElement(3, "4");
    if (first->GetCode() == EDICode::kEnvControlMismatch || first->GetCode() == EDICode::kCountWrong) {
      uci->SetElement(4, first->GetCode() == EDICode::kEnvControlMismatch ? "28" : "29");
      uci->SetElement(5, "UNZ");
    } else if (first->GetCode() == EDICode::kEnvControlRepeated) {
      uci->SetElement(4, "26");  // duplicate detected: the interchange reference of the UNB
      uci->SetElement(5, "UNB");
    }
  }
  m_uci = uci;
}

void CEDIValidateFA::AddGroupResponseSegment() {
  const CEDIGrp* source = currentGroup;
  if (IsX12(m_standard)) {
    CEDISeg* ak1 = m_response->AddSegment("AK1");
    ak1->SetElement(0, Prop(source, EDIKey::kGroup));
    ak1->SetElement(1, ControlText(source));
    // A 999 carries the source group's version in AK103 (its guide requires it) unless the
    // source's dictionary defines an AK1 whose third element is not mandatory; a guide that
    // does not describe acknowledgements at all leaves the 999's own rule.
    CEDIDictionary* dictionary = source ? source->GetDictionary() : nullptr;
    CEDIDictSeg* def = (reply999 && dictionary) ? dictionary->GetSegment("AK1") : nullptr;
    const bool ak103 = reply999 && (!def || (def->GetElementCount() > 2 && def->GetRequirement(2) == 'M'));
    if (def) def->Release();
    if (ak103) ak1->SetElement(2, Prop(source, EDIKey::kVersion));
    m_ak2Written = 0;
    return;
  }
  if (IsEdifact(m_standard) && !Prop(source, EDIKey::kSender).empty()) {
    CEDISeg* ucf = m_response->AddSegment("UCF");
    ucf->SetElement(0, ControlText(source));
    ucf->SetValue(1, 0, 0, Upper(Prop(source, EDIKey::kSender)));
    ucf->SetValue(1, 1, 0, Upper(Prop(source, EDIKey::kSenderQual)));
    ucf->SetValue(2, 0, 0, Upper(Prop(source, EDIKey::kReceiver)));
    ucf->SetValue(2, 1, 0, Upper(Prop(source, EDIKey::kReceiverQual)));
    ucf->SetElement(3, "7");
    m_ucf = ucf;
  }
}

void CEDIValidateFA::AddTransactionResponse() {
  if (!m_response) StartReplyGroup();
  const CEDITxn* txn = currentTransaction;
  if (IsX12(m_standard)) {
    CEDISeg* ak2 = m_response->AddSegment("AK2");
    ak2->SetElement(0, Prop(txn, EDIKey::kTxn));
    ak2->SetElement(1, Prop(txn, EDIKey::kControl));
    m_ak2Written = 1;
  } else if (IsEdifact(m_standard)) {
    CEDISeg* ucm = m_response->AddSegment("UCM");
    ucm->SetElement(0, Prop(txn, EDIKey::kControl));
    ucm->SetValue(1, 0, 0, Prop(txn, EDIKey::kTxn));
    ucm->SetValue(1, 1, 0, Prop(txn, EDIKey::kVersion));
    ucm->SetValue(1, 2, 0, Prop(txn, EDIKey::kRelease));
    // The controlling agency is mandatory; a message read without one answers as UN.
    const std::string agency = Prop(txn, EDIKey::kStandard);
    ucm->SetValue(1, 3, 0, agency.empty() ? std::string("UN") : agency);
    ucm->SetElement(2, "7");
    m_ucm = ucm;
  }
}

// --- Findings ---

namespace {

// The loop a bound segment stands in, as AK303 names it: the innermost loop of its row's path
// ("2300" of "B1.2000B.2300.CLM"), at most four characters (the element's length); empty at the
// top level or unbound.
std::string LoopOfSegment(const CEDISeg& seg) {
  const std::string& key = seg.GetTableKey();
  const std::size_t last = key.rfind('.');
  if (last == std::string::npos || last == 0) return {};
  const std::size_t before = key.rfind('.', last - 1);
  if (before == std::string::npos) return {};
  return key.substr(before + 1, std::min<std::size_t>(last - before - 1, 4));
}

}  // namespace

void CEDIValidateFA::Report(char kind, int code, std::string_view text) {
  if (!Acknowledges()) return;
  if (!m_response) StartReplyGroup();
  const bool detail = kind == EDIValidateKind::kSegment || kind == EDIValidateKind::kElement ||
                      kind == EDIValidateKind::kTransaction;
  if (!(m_options & kAddResponseAtBegin) && detail && m_txnErrors == 0 && !IsEdifact(m_standard)) {
    AddTransactionResponse();
  }
  switch (kind) {
    case EDIValidateKind::kSegment:
      ReportSegment(code, text);
      ++m_txnErrors;
      break;
    case EDIValidateKind::kElement:
      ReportElement(code, text);
      ++m_txnErrors;
      break;
    case EDIValidateKind::kTransaction:
      if (m_txnCodeCount < 5) m_txnCodes[m_txnCodeCount++] = code;
      ReportTrailer(code);
      ++m_txnErrors;
      break;
    case EDIValidateKind::kGroup:
      if (m_groupCodeCount < 5) m_groupCodes[m_groupCodeCount++] = code;
      ++m_groupErrors;
      break;
    default:
      break;  // the interchange's own findings reach the reply through UCI and TA1
  }
}

CEDISeg* CEDIValidateFA::AddAK3(int code, std::string_view findingTag, bool element) {
  CEDISeg* ak3 = m_response->AddSegment(reply999 ? "IK3" : "AK3");
  // A segment finding names its segment (for 303 the missing one); the structure validator
  // reports some before it makes that segment the current one.
  std::string_view tag = code == EDICode::kMandatorySegmentMissing || !findingTag.empty()
                             ? findingTag
                             : std::string_view(currentSegment ? currentSegment->GetTag() : "");
  ak3->SetElement(0, tag.substr(0, 3));
  ak3->SetElement(1, std::to_string(segmentPosition));
  // (an element finding's segment stands on its row; a segment finding may come before the
  // walk placed its segment)
  ak3->SetElement(2, loopId.empty() && element && currentSegment ? LoopOfSegment(*currentSegment) : loopId);
  if (code >= EDICode::kUnknownSegment && code <= EDICode::kSegmentHasErrors) ak3->SetElement(3, std::to_string(code - 300));
  return ak3;
}

void CEDIValidateFA::ReportTrailer(int code) {
  // A CONTRL names the message's trailer when its count or reference is wrong: a UCS on the UNT
  // (the last segment of the message).
  if (!IsEdifact(m_standard) || (m_options & kDropBadGroups) || !currentTransaction) return;
  if (code != EDICode::kTxnSegmentCount && code != EDICode::kTxnControlMismatch) return;
  CEDISeg* ucs = m_response->AddSegment("UCS");
  ucs->SetElement(0, std::to_string(currentTransaction->GetSegmentCount()));
  ucs->SetElement(1, GetAckErrorCode(code, AckCodeColumn::Contrl));
}

void CEDIValidateFA::ReportSegment(int code, std::string_view text) {
  if (IsX12(m_standard)) {
    if (!(m_options & kNoSegmentDetail) && m_ak2Written) AddAK3(code, text, false);
  } else if (IsEdifact(m_standard) && !(m_options & kDropBadGroups)) {
    CEDISeg* ucs = m_response->AddSegment("UCS");
    ucs->SetElement(0, std::to_string(segmentPosition));
    ucs->SetElement(1, GetAckErrorCode(code, AckCodeColumn::Contrl));
  }
}

void CEDIValidateFA::ReportElement(int code, std::string_view text) {
  if (IsX12(m_standard)) {
    if ((m_options & kNoSegmentDetail) || !m_ak2Written) return;
    AddAK3(code, {}, true);
    CEDISeg* ak4 = m_response->AddSegment(reply999 ? "IK4" : "AK4");
    ak4->SetElement(0, std::to_string(elementPosition));
    // A finding in a component names the component's position too (AK401-2).
    if (componentPosition > 0 && ComponentPositionAllowed()) ak4->SetValue(0, 1, 0, std::to_string(componentPosition));
    ak4->SetElement(1, elementRef);
    if (code == EDICode::kSyntaxNote) {
      // The note names the element it is about (the checks tell its position): sent against an
      // exclusion, or a conditional one missing; no value of it to copy.
      ak4->SetElement(2, !text.empty() && text[0] == 'E' ? "10" : "2");
    } else {
      ak4->SetElement(2, GetAckErrorCode(code, AckCodeColumn::X12));
    }
    // (a missing element has no value to copy)
    if (!text.empty() && code != EDICode::kSyntaxNote && code != EDICode::kMandatoryElementMissing) {
      std::string escaped;
      EscapeAckText(text, escaped);
      ak4->SetElement(3, escaped);
    }
  } else if (IsEdifact(m_standard) && !(m_options & kDropBadGroups)) {
    CEDISeg* ucs = m_response->AddSegment("UCS");
    ucs->SetElement(0, std::to_string(segmentPosition));
    ucs->SetElement(1, GetAckErrorCode(EDICode::kSegmentHasErrors, AckCodeColumn::Contrl));
    CEDISeg* ucd = m_response->AddSegment("UCD");
    ucd->SetElement(0, GetAckErrorCode(code, AckCodeColumn::Contrl));
    ucd->SetValue(1, 0, 0, std::to_string(elementPosition));
    if (componentPosition > 0) ucd->SetValue(1, 1, 0, std::to_string(componentPosition));
  }
}

bool CEDIValidateFA::ComponentPositionAllowed() const {
  // AK401 is a composite of position and component position from version 4010 on (IK401 always);
  // the source group's dictionary says which.
  if (reply999) return true;
  CEDIDictionary* dictionary = currentGroup ? currentGroup->GetDictionary() : nullptr;
  CEDIDictSeg* def = dictionary ? dictionary->GetSegment("AK4") : nullptr;
  if (!def) return false;
  const CEDIDictElem* first = def->GetElementDef(0);
  const bool composite = first && first->GetComponentCount() >= 2;
  def->Release();
  return composite;
}

// --- Closing levels ---

void CEDIValidateFA::EndTransaction() {
  const bool findings = m_txnErrors > 0;
  if (IsX12(m_standard)) {
    const char* status = findings ? RejectCode() : "A";
    if (findings) m_ta1Status = status;
    if (m_ak2Written && m_response) {
      CEDISeg* ak5 = m_response->AddSegment(reply999 ? "IK5" : "AK5");
      ak5->SetElement(0, status);
      if (findings) {
        ak5->SetElement(1, "5");
        for (int i = 0; i < m_txnCodeCount; ++i) {
          const int code = m_txnCodes[i];
          ak5->SetElement(2 + i, std::to_string(code >= 200 ? code - 200 : code));
        }
      }
    }
  } else if ((IsEdifact(m_standard) || IsTradacoms(m_standard)) && findings) {
    // TRADACOMS has no UCM or UCF: a message with findings rejects the interchange in the UCI.
    if (m_ucm) {
      m_ucm->SetElement(2, "4");
    } else if (m_ucf) {
      m_ucf->SetElement(3, "4");
    } else if (m_uci) {
      m_uci->SetElement(3, "4");
    }
  }
  if (!findings) {
    ++m_accepted;
  } else if (!(IsEdifact(m_standard) && m_ucm)) {
    ++m_groupErrors;
  }
  ++m_ended;
}

void CEDIValidateFA::EndGroup() {
  if (IsX12(m_standard) && m_response) {
    std::string status = "A";
    if (m_groupErrors != 0) {
      status = RejectCode();
      if (!Rejects() && (m_options & kPartialAccept) && m_accepted > 0 && m_accepted < m_begun) status = "P";
    }
    CEDISeg* ak9 = m_response->AddSegment("AK9");
    ak9->SetElement(0, status);
    ak9->SetElement(1, std::to_string(m_ended));
    ak9->SetElement(2, std::to_string(m_begun));
    ak9->SetElement(3, std::to_string(m_accepted));
    for (int i = 0; i < m_groupCodeCount; ++i) {
      const int code = m_groupCodes[i];
      ak9->SetElement(4 + i, std::to_string(code >= 100 ? code - 100 : code));
    }
    CloseX12Response();
  } else if ((IsEdifact(m_standard) || IsTradacoms(m_standard)) && m_groupErrors != 0) {
    if (m_ucf) {
      m_ucf->SetElement(3, "4");
    } else if (m_uci) {
      m_uci->SetElement(3, "4");
    }
  }
}

void CEDIValidateFA::CloseX12Response() {
  CEDISeg* se = m_response->AddSegment("SE");
  se->SetElement(0, std::to_string(m_response->GetSegmentCount()));
  se->SetElement(1, m_response->GetProperty(EDIKey::kControl));
  const CEDIDictionaryBinder binder(m_manager);
  if (m_replyGroup) m_replyGroup->AddTransaction(std::move(m_response), 0, &binder);
  m_response.reset();
}

void CEDIValidateFA::CloseResponse() {
  if (!m_response) return;
  if (IsX12(m_standard)) {
    CloseX12Response();
    return;
  }
  if (IsHl7(m_standard)) {
    BuildHl7Acks();
    return;
  }
  if (IsEdifact(m_standard)) {
    CEDISeg* unt = m_response->AddSegment("UNT");
    unt->SetElement(0, std::to_string(m_response->GetSegmentCount()));
    unt->SetElement(1, m_response->GetProperty(EDIKey::kControl));
  } else if (IsTradacoms(m_standard)) {
    // No UNT: the MTR ends the message, with its count (MHD and MTR included).
    CEDISeg* mtr = m_response->AddSegment("MTR");
    mtr->SetElement(0, std::to_string(m_response->GetSegmentCount()));
  }
  const CEDIDictionaryBinder binder(m_manager);
  if (m_replyGroup) m_replyGroup->AddTransaction(std::move(m_response), 0, &binder);
  m_response.reset();
}

void CEDIValidateFA::FinishResponse() {
  CloseResponse();
  m_ucm = m_ucf = m_uci = nullptr;
  if (!m_replyGroup) return;
  if (!IsEdifact(m_standard)) {
    const bool drop = m_groupErrors == 0 ? (m_options & kDropGoodGroups) != 0 : (m_options & kDropBadGroups) != 0;
    if (drop) {
      m_replyGroup.reset();
      return;
    }
  }
  if (m_replyEnv) m_replyEnv->AddGroup(std::move(m_replyGroup));
  m_replyGroup.reset();
}

// --- TA1 ---

void CEDIValidateFA::SetTA1Note() {
  const CEDIEnv* source = currentInterchange;
  if (!source) return;
  if (const CEDIParseMessage* first = source->Messages().GetFirst()) {
    char note[16];
    std::snprintf(note, sizeof note, "%-3.3d", first->GetCode());
    m_ta1Note = note;
    m_ta1Status = RejectCode();
    return;
  }
  for (const CEDIGrp* g = source->GetFirstGroup(); g; g = g->GetNext()) {
    if (HoldsFault(g->Messages())) {
      m_ta1Note = "024";
      m_ta1Status = RejectCode();
      return;
    }
  }
}

void CEDIValidateFA::AddTA1() {
  if (!m_replyEnv) return;
  auto record = std::make_unique<CEDIInterchangeAck>();
  record->control = ControlText(currentInterchange).String();
  record->date = Prop(currentInterchange, EDIKey::kDate);
  record->time = Prop(currentInterchange, EDIKey::kTime);
  record->ackCode = m_ta1Status;
  record->noteCode = m_ta1Note;
  m_replyEnv->AddInterchangeAck(std::move(record));
}

// --- HL7 ---

void CEDIValidateFA::FillErr(CEDISeg& err, const CEDIParseMessage* finding, const CEDISeg* where,
                             int repeat) {
  const Hl7ErrorCode code = finding ? Hl7ErrorOf(finding->GetCode()) : kHl7Internal;
  // Where: the segment's tag, its occurrence and the field (a finding of the message itself names
  // no segment).
  const int field = finding && where && finding->GetPosition() >= 0 ? finding->GetPosition() + 1 : 0;
  // (the value at element, component and sub-component of this finding's repeat)
  auto set = [&](int element, int component, int sub, std::string_view text) {
    err.SetSubComponentRepeat(element, component, sub, repeat, text);
  };
  auto location = [&](int element) {
    if (!where) return;
    set(element, 0, 0, where->GetTag());
    set(element, 1, 0, "1");
    if (field > 0) set(element, 2, 0, std::to_string(field));
  };
  const CEDIDictSeg* def = DefinitionOf(err);
  if (!def) {
    BindSegment(err);
    def = DefinitionOf(err);
  }
  if (def && def->GetElementCount() >= 4) {
    // ERR-2 the location, ERR-3 the HL7 error code, ERR-4 the severity, ERR-8 the finding's text.
    location(1);
    err.SetValue(2, 0, 0, code.code);
    err.SetValue(2, 1, 0, code.text);
    err.SetValue(2, 2, 0, "HL70357");
    err.SetElement(3, "E");
    if (finding && def->GetElementCount() >= 8) err.SetElement(7, Hl7Text(finding->GetText(), m_replyEnv->Delimiters()));
    return;
  }
  // Before 2.5 ERR-1 alone: the location with the error code as its fourth component (one ERR,
  // whose ERR-1 repeats for each further finding). Where ERR-1 is one value (2.1), the code alone.
  const CEDIDictElem* first = def && def->GetElementCount() >= 1 ? def->GetElementDef(0) : nullptr;
  if (first && first->GetComponentCount() < 4) {
    set(0, 0, 0, code.code);
    return;
  }
  location(0);
  set(0, 3, 0, code.code);
  set(0, 3, 1, code.text);
  set(0, 3, 2, "HL70357");
}

void CEDIValidateFA::BuildHl7Acks() {
  m_response.reset();
  const CEDIEnv* source = currentInterchange;
  const CEDIGrp* group = source ? source->GetFirstGroup() : nullptr;
  if (!group || !m_replyGroup) return;
  for (const CEDITxn* message = group->GetFirstTransaction(); message; message = CEDIGrp::NextOf(message)) {
    const std::string& id = message->GetProperty(EDIKey::kTxn);
    const CEDISeg* sourceMsh = message->GetFirstSegment();
    const std::string version(sourceMsh ? sourceMsh->GetElement(11) : std::string_view());
    const std::string name = Hl7AckStructure(id, version);
    if (name.empty()) {
      m_replyGroup->Messages().AddFlaggedF(EDICode::kNoAckMapping, "%s - %s", id.c_str(), "Does not have an acknowledgment mapping.");
      continue;
    }
    CEDIDictionary* dictionary = message->GetDictionary();
    CEDIDictTxn* definition = dictionary ? dictionary->GetTransaction(name) : nullptr;
    if (!definition) {
      m_replyGroup->Messages().AddFlaggedF(EDICode::kNoAckMapping, "%s - %s", id.c_str(),
                                           "Application can not find a dictionary acknowledgment mapping.");
      continue;
    }
    // (of the message's own version: its ERR is laid out as that version lays it out)
    auto ack = std::make_unique<CEDITxn>(name, dictionary, &m_replyEnv->Delimiters());
    ack->SetProperty(EDIKey::kAcknowledgement, EDIKey::kTrue);
    const int errors = message->GetErrorCount();
    for (int row = 0; row < definition->GetRowCount(); ++row) {
      const std::string_view tag = definition->GetRowTag(row);
      const bool topMandatory = definition->GetRowRequirement(row) == 'M' && definition->GetRowLevel(row) == 0;
      // One ERR per finding as far as the version's ERR row allows (2.5 on: without limit); the
      // findings past it go into repeats of the last one's ERR-1 (before 2.5 one ERR).
      const int count = tag == "ERR" && errors > 0
                            ? std::min(errors, std::max(definition->GetRowMaxUse(row), 1))
                            : (topMandatory ? 1 : 0);
      for (int i = 0; i < count; ++i) ack->AddSegment(tag);
    }
    definition->Release();
    ack->SetType(name);
    CEDISeg* msh = ack->GetFirstSegment();
    if (msh) {
      msh->SetValue(8, 0, 0, name.substr(0, 3));
      std::string stamp = Store().GetDate(8);
      stamp += Store().GetTime(6);
      msh->SetElement(6, stamp);
      if (name.size() > 4) {
        msh->SetValue(8, 1, 0, name.substr(name.size() - 3));
      } else if (sourceMsh) {
        msh->SetValue(8, 1, 0, sourceMsh->GetComponent(8, 1));
      }
      // The message structure (MSH-9.3) from 2.3.1 on, where MSH-9 has it.
      if (version != "2.1" && version != "2.2" && version != "2.3") msh->SetValue(8, 2, 0, Hl7AckStructureId(name));
      // Routed back: the source's receiving application and facility send the acknowledgement
      // to its sending application and facility (MSH-3 to MSH-6).
      if (sourceMsh) {
        const CEDIDelimiters& d = m_replyEnv->Delimiters();
        for (int k = 0; k < 2; ++k) {
          msh->SetElementWhole(2 + k, sourceMsh->GetElementWhole(4 + k, d), d);
          msh->SetElementWhole(4 + k, sourceMsh->GetElementWhole(2 + k, d), d);
        }
      }
      // The writer writes MSH-10 from the message's control: the store's number goes there.
      const std::string control = Drawn(Store().GetNextTransactionControl(m_replyEnv, ack.get()));
      ack->SetProperty(EDIKey::kControl, control);
      msh->SetElement(9, control);
      msh->SetElement(10, "P");
      msh->SetElement(11, version);
    }
    FindingCursor cursor(*message);
    int reported = 0;  // the findings given an ERR (or a repeat of one)
    for (CEDISeg* seg = msh ? msh->GetNext() : nullptr; seg; seg = seg->GetNext()) {
      const std::string_view tag = seg->GetTag();
      if (tag == "MSA") {
        const CEDIParseMessage* first = errors > 0 ? cursor.First() : nullptr;
        seg->SetElement(0, errors == 0 ? "AA" : Hl7Rejects(*message) ? "AR" : "AE");
        seg->SetElement(1, sourceMsh ? sourceMsh->GetElement(9) : std::string_view());
        if (first) seg->SetElement(2, Hl7Text(first->GetText(), m_replyEnv->Delimiters()));
      } else if (tag == "ERR" && errors > 0) {
        // The last ERR takes the findings left, each in a repeat of its own.
        const bool last = !seg->GetNext() || std::string_view(seg->GetNext()->GetTag()) != "ERR";
        for (int repeat = 0; repeat == 0 || (last && reported < errors); ++repeat, ++reported) {
          const CEDIParseMessage* finding = cursor.Next();
          FillErr(*seg, finding, cursor.Segment(), repeat);
        }
      }
    }
    const CEDIDictionaryBinder binder(m_manager);
    m_replyGroup->AddTransaction(std::move(ack), 0, &binder);
  }
}
