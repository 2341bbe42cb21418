// Checks of one segment against its dictionary definition: known segment,
// element, repeat and component counts, mandatory elements, value lengths,
// character set, dates, times, numbers, codes and syntax notes.
//
// The segment's packed values are walked once per check (elements, then
// repeats, then components), so a segment costs one pass over its bytes.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <map>
#include <memory>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "dictionary/edi_seg_checks.h"

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_check_messages.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_datatypes.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_hl7_escapes.h"
#include "engine/edi_seg.h"
#include "engine/edi_shared_findings.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace {

// The pieces of a packed range between separators of one level (a NUL
// followed by the level byte). Value bytes are never NUL.
class PackedPieces {
 public:
  PackedPieces(std::string_view range, char level) : m_rest(range), m_level(level) {}
  bool Next(std::string_view& piece) {
    if (m_done) return false;
    for (std::size_t k = 0; k + 1 < m_rest.size(); ++k) {
      if (m_rest[k] != 0) continue;
      if (m_rest[k + 1] == m_level) {
        piece = m_rest.substr(0, k);
        m_rest.remove_prefix(k + 2);
        return true;
      }
      ++k;  // skip the level byte of a deeper separator
    }
    piece = m_rest;
    m_done = true;
    return true;
  }

 private:
  std::string_view m_rest;
  char m_level;
  bool m_done = false;
};

// The value of a packed piece: its bytes up to the first separator.
std::string_view ValueOf(std::string_view piece) { return piece.substr(0, piece.find('\0')); }

const CEDIDelimiters& DelimitersOf(const CEDISeg& seg) {
  static const CEDIDelimiters kDefault;
  CEDIParseObject* parent = seg.GetParent();
  const CEDIDelimiters* d = parent ? parent->GetDelimiters() : nullptr;
  return d ? *d : kDefault;
}

int StandardOf(const CEDISeg& seg) { return DelimitersOf(seg).standard; }

// The manager that loaded a dictionary, or null (no dictionary, one read on its own).
CEDIDictionaryManager* ManagerOf(const CEDIDictionary* dictionary) {
  return dictionary ? dictionary->GetManager() : nullptr;
}

// Whether the manager of the segment's dictionary (its definition's, else the one it is bound
// from) has coded values verified.
bool ManagerVerifiesCodes(const CEDISeg& seg) {
  const CEDIDictSeg* def = DefinitionOf(seg);
  const CEDIParseObject* parent = seg.GetParent();
  const CEDIDictionary* dictionary = def ? def->GetDictionary() : parent ? parent->GetDictionary() : nullptr;
  const CEDIDictionaryManager* manager = ManagerOf(dictionary);
  return manager && manager->GetVerifyCodes() == 1;
}

// The identifier the sink names an element by: a composite is named by its first component.
std::string_view SinkElementId(const CEDIDictElem& def) {
  std::string_view id = def.GetId();
  if (!id.empty() && id[0] == 'C') return def.GetComponentId(0);
  return id;
}

// Findings of this thread's segment checks (EDISegCheckFindings). Only AddFinding and
// CountSilentChange move it: a check that added a message any other way would leave the
// count still, and the walk's memo would take its walk as clean and skip it from then on.
thread_local std::uint64_t t_findings = 0;

enum class FindingAs { kError, kFlagged };

// Every finding of the segment checks goes through here: it is counted, reported to the sink
// when one is given (as an element finding with `sinkText`), and added to the segment.
// `sinkCode`: the code the sink is told where it differs from the message's (0: the same).
void AddFinding(CEDISeg& seg, std::unique_ptr<CEDIParseMessage> message, CEDIValidateContext* sink = nullptr,
                std::string_view sinkText = {}, FindingAs as = FindingAs::kError, int sinkCode = 0) {
  ++t_findings;
  if (sink) sink->Report(EDIValidateKind::kElement, sinkCode ? sinkCode : message->GetCode(), sinkText);
  if (as == FindingAs::kFlagged) {
    seg.Messages().AddFlagged(std::move(message));
  } else {
    seg.Messages().AddError(std::move(message));
  }
}

// EDIUsePlainValueShortcut.
thread_local bool t_plainValueShortcut = true;

// A finding of a silent check (no message), or a value changed without one, counts too.
void CountSilentChange() { ++t_findings; }

// Syntax notes hold two-digit positions up to 25.
constexpr int kMaxNotePosition = 25;

// How one run of the checks behaves.
struct CheckMode {
  bool context = false;  // the context driver's checks
  bool report = true;    // add messages and report; off: only answer whether the segment passes
  // Counts the coded values its code lists lack, and checks nothing else (silent).
  int* codeMismatches = nullptr;
};

}  // namespace

// --- Check plans -------------------------------------------------------------

namespace {

// What the checks of one component read of its definition.
struct PartPlan {
  int type = 0;
  int minimum = 0;
  int maximum = 0;
  int requirement = 0;
  // The length checks as limits: a value of 1 to shortBelow - 1 characters is too short, one of
  // more than longAbove too long (only when both lengths bound it and are under 1000).
  int shortBelow = 0;
  int longAbove = INT_MAX;
  bool noLengths = false;  // neither length given (HL7 checks only the date or time of such a component)
  bool packaging = false;  // element 103: X12 looks its codes up in the packaging table
  // The component's code list (null: none), read from the element on first use.
  const EDICodeSet* Codes(const CEDIDictElem& def, int k) const {
    if (!codesRead) {
      codes = def.GetCodeSet(k);
      codesRead = true;
    }
    return codes;
  }

 private:
  mutable const EDICodeSet* codes = nullptr;
  mutable bool codesRead = false;
};

PartPlan PartOf(const CEDIDictElem& def, int k) {
  PartPlan part;
  part.type = def.GetDataType(k);
  // The values of a user-defined table are a site's own (HL7 IS): its listed values are
  // suggestions, so the value is checked as text.
  if (part.type == 'I' && def.GetDataTypeSuffix(k) == 'S') part.type = 'A';
  part.minimum = def.GetMinLength(k);
  part.maximum = def.GetMaxLength(k);
  part.requirement = def.GetRequirement(k);
  part.packaging = def.GetComponentId(k) == "103";
  const bool bounded = part.minimum >= 1 && part.minimum <= part.maximum && part.maximum >= 1;
  if (bounded && part.minimum < 1000) part.shortBelow = part.minimum;
  if (bounded && part.maximum <= 999) part.longAbove = part.maximum;
  part.noLengths = part.minimum == 0 && part.maximum == 0;
  return part;
}

// One position of a segment definition.
struct PositionPlan {
  const CEDIDictElem* def = nullptr;
  int requirement = 0;      // the position's requirement letter
  int maxRepeat = 0;
  int components = 0;       // defined components (0 without an element definition)
  bool checkParts = false;  // components after the first are checked (the first is not of type 'V')
  bool binary = false;      // binary data (type 'B'): one value whatever bytes it holds
  std::string_view sinkId;
  std::vector<PartPlan> parts;
  // A value without separators here is checked as its first component and nothing else: the
  // element is defined, allows a repeat, and has no mandatory component after the first.
  bool plainValue = false;
  // EDIFACT: the component naming the agency of the composite's code list (3055); -1 when none.
  int agencyComponent = -1;
  // HL7: the position naming the data type of this one's values (OBX-2 for OBX-5); -1 when none.
  int typedBy = -1;
  // The position quotes the interchange, group or message a CONTRL answers: its codes are the
  // subject's, checked as text (the subject's own checks judge them).
  bool quotesSubject = false;
};

// The positions of a CONTRL's segments that quote its subject as received: the interchange's
// sender and recipient (UCI02, UCI03), the group's (UCF02, UCF03), the message identifier (UCM02).
bool QuotesSubject(const CEDIDictSeg& def, int i) {
  const CEDIDictionary* dictionary = def.GetDictionary();
  if (!dictionary || dictionary->IsHL7()) return false;
  const std::string_view tag = def.GetId();
  return ((tag == "UCI" || tag == "UCF") && (i == 1 || i == 2)) || (tag == "UCM" && i == 1);
}

// What the checks read of an element definition at one position (its definition set).
void PlanParts(PositionPlan& p) {
  p.components = p.def->GetComponentCount();
  p.checkParts = p.def->GetDataType(0) != 'V';
  p.binary = p.components == 1 && p.def->GetDataType(0) == 'B';
  p.sinkId = SinkElementId(*p.def);
  for (int k = 0; k < p.components; ++k) {
    p.parts.push_back(PartOf(*p.def, k));
    if (k > 0 && p.def->GetComponentId(k) == "3055") p.agencyComponent = k;
  }
  p.plainValue = p.components >= 1 && p.maxRepeat >= 1 &&
                 !std::any_of(p.parts.begin() + 1, p.parts.end(),
                              [](const PartPlan& part) { return part.requirement == 'M'; });
}

// HL7 fields of varying type (type V) whose type another field of the segment names: the
// observation value (OBX-5) is of the type its value type (OBX-2) names.
struct TypedField {
  const char* tag;
  int position;  // the varying field's index (OBX-5: 4)
  int typedBy;   // the index of the field naming its type (OBX-2: 1)
};
constexpr TypedField kTypedFields[] = {{"OBX", 4, 1}};

int TypedByOf(const CEDIDictSeg& def, int i) {
  const CEDIDictionary* dictionary = def.GetDictionary();
  if (!dictionary || !dictionary->IsHL7()) return -1;
  for (const TypedField& f : kTypedFields)
    if (f.position == i && def.GetId() == std::string_view(f.tag)) return f.typedBy;
  return -1;
}

// A data type name as HL7 writes one (CWE, SN, ST): letters and digits, at most six.
bool IsDataTypeName(std::string_view name) {
  return !name.empty() && name.size() <= 6 && std::all_of(name.begin(), name.end(), [](char c) {
    return IsAsciiAlphanumeric(static_cast<unsigned char>(c));
  });
}

// One syntax note that is checked: its positions 1 to 25 in order, each with
// whether it is the note's first written position.
struct NotePlan {
  std::string_view text;
  std::vector<std::pair<int, bool>> positions;
  // The positions as bits (bit p for position p) when none is named twice (`distinct`), and
  // the bit of the first written position.
  std::uint32_t mask = 0;
  std::uint32_t firstMask = 0;
  bool distinct = true;
};

bool IsCheckedNote(std::string_view note) {
  return note.size() >= 2 && note[0] >= 'A' && note[0] <= 'Z' && note[1] >= '0' && note[1] <= '9';
}

// Calls f(position, first) for each two-digit position of a note ("P0304": 3, 4).
template <typename F>
void ForEachNotePosition(std::string_view note, F f) {
  for (std::size_t i = 1; i + 2 <= note.size(); i += 2) {
    const char a = note[i], b = note[i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') break;
    f((a - '0') * 10 + (b - '0'), i == 1);
  }
}

// The checked notes of a "|"-separated list.
std::vector<NotePlan> ParseNotes(const char* notes) {
  std::vector<NotePlan> plans;
  if (!notes) return plans;
  std::string_view rest(notes);
  for (;;) {
    const std::size_t bar = rest.find('|');
    const std::string_view note = rest.substr(0, bar);
    if (IsCheckedNote(note)) {
      NotePlan plan{note, {}};
      ForEachNotePosition(note, [&](int p, bool first) {
        if (p == 0 || p > kMaxNotePosition) return;
        plan.positions.emplace_back(p, first);
        const std::uint32_t bit = std::uint32_t{1} << p;
        if (plan.mask & bit) plan.distinct = false;
        plan.mask |= bit;
        if (first) plan.firstMask |= bit;
      });
      plans.push_back(std::move(plan));
    }
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return plans;
}

// Everything the checks read of a segment definition, read once per definition
// (the definition drops it when it changes).
class SegmentPlan : public CEDIDictDerived {
 public:
  explicit SegmentPlan(const CEDIDictSeg& def) : tag(def.GetId()), positions(def.GetElementCount()) {
    at.resize(static_cast<std::size_t>(positions));
    for (int i = 0; i < positions; ++i) {
      PositionPlan& p = at[static_cast<std::size_t>(i)];
      p.def = def.GetElementDef(i);
      p.requirement = def.GetRequirement(i);
      p.maxRepeat = def.GetMaxRepeat(i);
      if (p.requirement == 'M') lastMandatory = i;
      if (!p.def) continue;
      lastDefined = i;
      PlanParts(p);
      if (p.def->GetDataType(0) == 'V') p.typedBy = TypedByOf(def, i);
      p.quotesSubject = QuotesSubject(def, i);
    }
    notes = ParseNotes(def.GetSyntaxNotes());
  }

  // The plan of varying position `at` for values of data type `type`; null when the dictionary
  // does not know the type (its values are then not checked). Made once per type.
  const PositionPlan* TypedAs(const PositionPlan& at, std::string_view type) const {
    if (!IsDataTypeName(type) || !at.def || !at.def->GetDictionary()) return nullptr;
    const auto known = typed.find(type);
    if (known != typed.end()) return known->second.get();
    std::unique_ptr<PositionPlan>& made = typed[std::string(type)];
    CEDIDictElem* def = at.def->GetDictionary()->GetElementSet(type);
    def->Release();  // (the dictionary keeps it as long as the plan can read it)
    if (def->GetComponentCount() == 0) return nullptr;
    made = std::make_unique<PositionPlan>();
    made->def = def;
    made->requirement = at.requirement;
    made->maxRepeat = at.maxRepeat;
    PlanParts(*made);
    made->sinkId = at.sinkId;  // the position is told by its own identifier
    return made.get();
  }

  const char* tag;
  int positions;
  std::vector<PositionPlan> at;
  std::vector<NotePlan> notes;
  // Plans of varying positions by the data type named (null: a type the dictionary lacks).
  mutable std::map<std::string, std::unique_ptr<PositionPlan>, std::less<>> typed;
  int lastDefined = -1;    // the last position with an element definition
  int lastMandatory = -1;  // the last mandatory position
  // Every note names each of its positions once: with the masks (not a custom dictionary's
  // notes), whether the notes hold depends on nothing but the positions filled that the segment
  // reaches (NoteHolds).
  bool notesByMasks = std::all_of(notes.begin(), notes.end(), [](const NotePlan& n) { return n.distinct; });
  // Patterns of filled and reached positions every note was found to hold for (0 bit: none
  // kept; the pattern's bit 0 is never set), newest first.
  static constexpr std::size_t kHoldingPatterns = 2;
  mutable std::array<std::uint32_t, kHoldingPatterns> notesHoldFor{};
  bool NotesHoldFor(std::uint32_t reached) const {
    const std::uint32_t key = reached | 1u;
    return std::find(notesHoldFor.begin(), notesHoldFor.end(), key) != notesHoldFor.end();
  }
  void NoteNotesHold(std::uint32_t reached) const {
    std::copy_backward(notesHoldFor.begin(), notesHoldFor.end() - 1, notesHoldFor.end());
    notesHoldFor[0] = reached | 1u;
  }
};

const SegmentPlan& PlanOf(const CEDIDictSeg& def) {
  if (CEDIDictDerived* plan = def.GetCheckPlan()) return static_cast<const SegmentPlan&>(*plan);
  auto plan = std::make_unique<SegmentPlan>(def);
  const SegmentPlan& made = *plan;
  def.SetCheckPlan(std::move(plan));
  return made;
}

// The settings the element checks of one segment read.
// (`context`: the context checks look every code up, whatever the settings: the manager's flag
// is not read for them)
struct CheckSettings {
  CheckSettings(const CEDISeg& seg, bool context)
      : d(DelimitersOf(seg)), verifyCodes(!context && (ManagerVerifiesCodes(seg) || d.verifyPartnerCodes)) {}
  const CEDIDelimiters& d;
  bool verifyCodes;  // coded values are looked up (not set, and not read, in the context checks)
};

}  // namespace

// --- Element checks ----------------------------------------------------------

namespace {

// One element check in progress: reports to the sink and adds messages unless
// the mode is silent, in which case the first finding ends the check.
class ElementCheck {
 public:
  ElementCheck(CEDISeg& seg, CEDIValidateContext* sink, int element, CheckMode mode, const CEDIDictElem* def = nullptr,
               int component = 0)
      : m_seg(seg), m_sink(sink), m_element(element), m_mode(mode), m_def(def), m_component(component) {}

  // A finding: false in silent mode (the caller stops), else reported and added. (Out of line:
  // the checks of clean values stay small.)
  template <typename... Args>
  [[gnu::noinline, gnu::cold]] bool Finding(int code, std::string_view value, const char* format, Args... args) {
    if (m_mode.codeMismatches) {
      ++*m_mode.codeMismatches;
      return true;
    }
    if (!m_mode.report) return false;
    if (m_sink) TellComponent();
    AddFinding(m_seg, CEDIParseMessage::FormatAt(code, m_element, format, args...), m_sink, value);
    return true;
  }
  bool Silent() const { return !m_mode.report; }
  // Whether a finding is added and reported, so its texts are read (not in a silent check, nor
  // while counting codes).
  bool Reports() const { return m_mode.report && !m_mode.codeMismatches; }

 private:
  // A finding in a component of a composite names the component: its position and its element.
  void TellComponent() {
    if (!m_def || m_def->GetComponentCount() < 2) return;
    m_sink->componentPosition = m_component + 1;
    m_sink->elementRef.assign(m_def->GetComponentId(m_component));
  }

  CEDISeg& m_seg;
  CEDIValidateContext* m_sink;
  int m_element;
  CheckMode m_mode;
  const CEDIDictElem* m_def;
  int m_component;
};

// One value to check: its text, its own bytes in the segment (or null; with
// the replace flag set invalid characters are overwritten there), and where it
// stands.
struct CheckedValue {
  std::string_view text;
  char* writable;
  int element;
  int component;
};

// The length of a text value: in HL7 what the value holds once its escape sequences are read
// (\R\ is the one repetition separator it stands for), elsewhere its bytes.
int ValueLength(std::string_view text, const CEDIDelimiters& d) {
  if (d.standard == EDIStandard::HL7 && HasHL7Escapes(text, d))
    return static_cast<int>(DecodeHL7Value(text, d).size());
  return static_cast<int>(text.size());
}

bool CheckElementImpl(CEDISeg& seg, const CheckedValue& value, const CEDIDictElem& def, const PartPlan& part,
                      const CheckSettings& settings, CEDIValidateContext* sink, CheckMode mode);

// What a coded value the lists take counts in EDICodeMisfit (one they lack counts 1).
constexpr int kCodeMatchWeight = 1000;


}  // namespace

namespace {

// Whether the HL7 message of `seg` declares a Unicode character set in MSH-18 (UNICODE,
// UNICODE UTF-8, ...): its values may then hold any letter, written as UTF-8.
bool DeclaresUnicode(const CEDISeg& seg, const CEDIDelimiters& d) {
  if (d.standard != EDIStandard::HL7) return false;
  const auto* txn = dynamic_cast<const CEDITxn*>(seg.GetParent());
  const CEDISeg* header = txn ? txn->GetFirstSegment() : nullptr;
  if (!header || std::string_view(header->GetTag()) != "MSH") return false;
  return header->GetElement(17).starts_with("UNICODE");  // MSH-18 (MSH-1 is the separator)
}

// Invalid characters of an 'A' value. A UTF-8 sequence is one character: it is reported once,
// at its first byte; in a message that declares a Unicode character set it is a valid one.
bool CheckCharacters(CEDISeg& seg, const CheckedValue& value, const CEDIDelimiters& d, ElementCheck& check) {
  const bool restricted = d.restrictExtended != 0;
  if (IsValidCharacterSet(value.text, d.standard, restricted)) return true;
  std::string work(value.text);
  int position = -1;
  char found = 0;
  int unicode = -1;  // whether the message declares Unicode: -1 not asked yet
  for (;;) {
    // Find without replacing, so the message can quote the value before the change.
    if (ReplaceInvalidCharacters(std::span<char>(work.data(), work.size()), found, d.standard, position, restricted,
                                 false, d.replacement))
      return true;
    const std::size_t at = static_cast<std::size_t>(position);
    const std::size_t letter = Utf8SequenceAt(work, at);
    if (letter > 1 && unicode < 0) unicode = DeclaresUnicode(seg, d) ? 1 : 0;
    if (letter > 1 && unicode == 1) {
      position += static_cast<int>(letter) - 1;  // a letter of the declared set: the search goes on after it
      continue;
    }
    if (d.replaceInvalid && d.standard == EDIStandard::X12) {
      if (check.Silent()) {
        CountSilentChange();  // replaced silently: not a failure of the context check
      } else {
        const auto [character, value] = QuotedCharacter(work, at);
        AddFinding(seg,
                   CEDIParseMessage::FormatAt(EDICode::kInvalidCharacter, -1, EDICheckText::kInvalidCharacterChanged,
                                              character.c_str(), value, QuotedValue(work).c_str(), d.replacement,
                                              static_cast<unsigned char>(d.replacement)),
                   nullptr, {}, FindingAs::kFlagged);
      }
    } else {
      const auto [character, value] = check.Reports() ? QuotedCharacter(work, at) : std::pair<std::string, unsigned>{};
      if (!check.Finding(EDICode::kInvalidCharacter, work, EDICheckText::kInvalidCharacter, character.c_str(), value,
                         check.Reports() ? QuotedValue(work).c_str() : "")) {
        CountSilentChange();
        return false;
      }
    }
    const std::size_t length = Utf8SequenceAt(work, at);
    if (d.replaceInvalid) {
      for (std::size_t k = at; k < at + length; ++k) {
        work[k] = d.replacement;
        if (value.writable) value.writable[k] = d.replacement;
      }
    }
    position = static_cast<int>(at + length - 1);  // the search goes on after the sequence
  }
}

bool CheckCode(const CEDISeg& seg, const CheckedValue& value, const CEDIDictElem& def, const PartPlan& part,
               int standard, ElementCheck& check, bool usage = false) {
  const int k = value.component;
  const std::string_view text = value.text;
  const EDICodeSet* codes = part.Codes(def, k);
  // "Mutually defined" passes a standard's list; a guide's usage lists every code it takes.
  if (!codes || (!(usage && standard == EDIStandard::X12) && (text == "ZZZ" || text == "ZZ"))) return true;
  bool known;
  if (standard == EDIStandard::X12 && part.packaging) {
    std::string description;
    known = DescribePackagingCode(seg, text, description, value.element, k);
  } else {
    known = codes->Contains(text);
    if (!known && def.GetDictionary() && def.GetDictionary()->IsHL7()) {
      std::string description;  // HL7 matches a few code families by prefix
      def.GetCodeDescription(text, description, k);
      known = !description.empty();
    }
  }
  if (known) return true;
  // (the quoted value only for a finding that is told)
  const std::string quoted(check.Reports() ? text : std::string_view());
  return check.Finding(EDICode::kInvalidCode, text, EDICheckText::kInvalidCode, quoted.c_str());
}

bool CheckElementImpl(CEDISeg& seg, const CheckedValue& value, const CEDIDictElem& def, const PartPlan& part,
                      const CheckSettings& settings, CEDIValidateContext* sink, CheckMode mode) {
  const CEDIDelimiters& d = settings.d;
  const int standard = d.standard;
  const int type = part.type;
  // An HL7 component without lengths is checked for nothing but its date or time; HL7's null
  // value (two double quotes: the receiver clears the field) stands in any field.
  if (standard == EDIStandard::HL7 &&
      ((part.noLengths && type != 'D' && type != 'T') || value.text == "\"\""))
    return true;
  ElementCheck check(seg, sink, value.element, mode, &def, value.component);
  if (mode.codeMismatches) {
    const std::string_view text = value.text;
    if (type != 'I' || !part.Codes(def, value.component) || text == "ZZZ" || text == "ZZ") return true;
    const int before = *mode.codeMismatches;
    CheckCode(seg, value, def, part, standard, check);
    // A value the usage's lists take counts for it more than all the values they lack count
    // against it: the usage its qualifiers name takes the most (a usage that lists few codes
    // lacks few, whatever the qualifiers say).
    // The first element is the qualifier that names the usage: a usage it fits outweighs one that
    // takes as many of the values after it (DTP*434*D8 is a statement date sent with the wrong
    // format, not some other date of the wrong kind).
    const bool qualifier = value.element == 0 && value.component == 0;
    if (*mode.codeMismatches == before) *mode.codeMismatches -= qualifier ? 2 * kCodeMatchWeight : kCodeMatchWeight;
    return true;
  }
  const std::string_view text = value.text;
  // (only numbers' signs and decimal marks do not count; other values are as long as they are)
  const int length =
      type == 'R' || type == 'N' ? GetValueLength(type, text, d.decimal) : ValueLength(text, d);
  auto quoted = [&] { return std::string(text); };
  if (part.requirement == 'M' && text.empty()) {
    // A mandatory component sent empty is missing, as a mandatory element is: nothing to check.
    return check.Finding(EDICode::kMandatoryElementMissing, EDICheckText::kMissingReport,
                         EDICheckText::kMandatoryElementMissing, seg.GetTag(), value.element + 1);
  }
  if ((part.requirement == 'M' && length == 0) || (length >= 1 && length < part.shortBelow)) {
    if (!check.Finding(EDICode::kElementTooShort, text, EDICheckText::kElementTooShort, quoted().c_str(), length,
                       part.minimum))
      return false;
    // An empty value is one finding: it holds no character, date or code to check.
    if (length == 0 && text.empty()) return true;
  }
  if (length > part.longAbove) {
    if (!check.Finding(EDICode::kElementTooLong, text, EDICheckText::kElementTooLong, quoted().c_str(), length,
                       part.maximum))
      return false;
  }
  switch (type) {
    case 'A':
      return CheckCharacters(seg, value, d, check);
    case 'D': {
      // HL7 dates and date/times have a form of their own (YYYY[MM[DD[HH...]]], a time zone).
      const bool valid = standard == EDIStandard::HL7 ? IsValidHL7DateTime(text) : IsValidDate(text);
      if (!valid) return check.Finding(EDICode::kInvalidElementDate, text, EDICheckText::kInvalidDate, quoted().c_str());
      return true;
    }
    case 'I':
      if (!mode.context && !settings.verifyCodes) return true;
      return CheckCode(seg, value, def, part, standard, check,
                       mode.context && def.GetDictionary() && def.GetDictionary()->HasExtendedTables());
    case 'N': {
      const bool real = standard == EDIStandard::EDIFACT || standard == EDIStandard::TRADACOMS;
      if (!(real ? IsValidReal(text, d.decimal) : IsValidInteger(text)))
        return check.Finding(EDICode::kInvalidCharacter, text, EDICheckText::kInvalidNumber, quoted().c_str());
      return true;
    }
    case 'R':
      if (!IsValidReal(text, d.decimal)) return check.Finding(EDICode::kInvalidCharacter, text, EDICheckText::kInvalidReal, quoted().c_str());
      return true;
    case 'T':
      if (!(standard == EDIStandard::HL7 ? IsValidHL7Time(text) : IsValidTime(text)))
        return check.Finding(EDICode::kInvalidElementTime, text, EDICheckText::kInvalidTime,
                             quoted().c_str());
      return true;
    default:
      return true;
  }
}

}  // namespace

// --- Syntax notes ------------------------------------------------------------

namespace {

// Bit p set for each note position p (1 to 25) whose element's first value is
// not empty: one pass over the segment serves all its notes. Values read through a table of
// byte kinds (kept in the bytes read, or narrow) are read where they stand.
std::uint32_t FilledPositionsIn(std::string_view text, const EDIByteKinds& kinds) {
  std::uint32_t filled = 0;
  int position = 1;
  bool atStart = true;
  for (const char c : text) {
    const char kind = kinds.Of(c);
    if (atStart && !kind) filled |= std::uint32_t{1} << position;
    atStart = false;
    if (kind == EDIByteKinds::kEnd) break;
    if (kind == EDIPacked::kElement) {
      if (++position > kMaxNotePosition) break;
      atStart = true;
    }
  }
  return filled;
}

std::uint32_t FilledPositions(const CEDISeg& seg) {
  std::string_view text;
  const EDIByteKinds* kinds = nullptr;
  if (seg.GetInputValues(text, kinds)) return FilledPositionsIn(text, *kinds);
  std::string unused;  // the two-byte form is the segment's own: nothing is copied into it
  const std::string_view buffer = seg.GetBuffer(unused);
  std::uint32_t filled = 0;
  int position = 1;
  bool atStart = true;
  for (std::size_t k = 0; k + 2 <= buffer.size() && position <= kMaxNotePosition; ++k) {
    if (atStart && buffer[k] != 0) filled |= std::uint32_t{1} << position;
    atStart = false;
    if (buffer[k] != 0) continue;
    if (buffer[k + 1] == 0) break;  // the end
    if (buffer[k + 1] == EDIPacked::kElement) {
      ++position;
      atStart = true;
    }
    ++k;
  }
  return filled;
}

// The note positions (bit p for position p) a segment of `elements` elements reaches.
std::uint32_t ReachedPositions(int elements) {
  return elements > kMaxNotePosition ? ~std::uint32_t{0}
         : elements <= 0             ? 0
                                     : ((std::uint32_t{1} << (elements + 1)) - 2);
}

// Whether a definition is of a custom dictionary (whose notes count only the optional positions
// that are filled).
bool IsCustom(const CEDIDictSeg* def) { return def && def->GetDictionary() && def->GetDictionary()->IsCustom(); }

// Whether a note holds for the segment (`filledPositions` as FilledPositions gives; `filledReached`
// the same limited to the positions the segment reaches). `def`: the segment's definition;
// `custom`: it is from a custom dictionary.
bool NoteHolds(const CEDISeg& seg, const CEDIDictSeg* def, const NotePlan& note, std::uint32_t filledPositions,
               std::uint32_t filledReached, bool custom) {
  int counted = 0, present = 0;
  bool firstPresent = false;
  // Every position counts; a filled one counts as present where the segment reaches it.
  const bool byBits = !custom && note.distinct;
  if (byBits && t_plainValueShortcut) {
    // The counts below as masks: none present (hit 0), all (hit equals the mask), at most one.
    const std::uint32_t hit = note.mask & filledReached;
    const bool atMostOne = (hit & (hit - 1)) == 0;
    const bool first = (hit & note.firstMask) != 0;
    switch (note.text[0]) {
      case 'P': return hit == 0 || hit == note.mask;
      case 'R': return hit != 0;
      case 'E': return atMostOne;
      case 'C': return !(first && hit != note.mask);
      case 'L': return !(first && atMostOne);
      default: return true;
    }
  }
  if (byBits) {
    const std::uint32_t hit = note.mask & filledReached;
    counted = static_cast<int>(note.positions.size());
    for (std::uint32_t rest = hit; rest != 0; rest &= rest - 1) ++present;  // a note names few
    firstPresent = (hit & note.firstMask) != 0;
  }
  for (const auto& [p, first] : std::span(note.positions).first(byBits ? 0 : note.positions.size())) {
    const bool reached = p - 1 < seg.GetElementCount();
    const bool filled = reached && (filledPositions >> p & 1) != 0;
    if (custom && !filled) {
      if (!reached) continue;
      const CEDIDictElem* elem = def->GetElementDef(p - 1);
      if (elem && elem->GetRequirement(0) == 'O') continue;
    }
    ++counted;
    if (filled) {
      ++present;
      if (first) firstPresent = true;
    }
  }
  switch (note.text[0]) {
    case 'P': return present == 0 || present == counted;
    case 'R': return present != 0;
    case 'E': return present < 2;
    case 'C': return !(firstPresent && present != counted);
    case 'L': return !(firstPresent && present == 1);
    default: return true;
  }
}

// The element a violated note is about, told to the sink: for an exclusion the second one sent,
// for every other note the first one it needs that is missing (P0809 with NM108 alone: NM109).
void TellNoteElement(CEDIValidateContext& sink, const CEDIDictSeg* def, const NotePlan& note, std::uint32_t filled) {
  int blamed = 0, present = 0;
  bool firstPresent = false;
  for (const auto& [p, first] : note.positions)
    if (filled >> p & 1) firstPresent = firstPresent || first;
  for (const auto& [p, first] : note.positions) {
    const bool sent = (filled >> p & 1) != 0;
    if (note.text[0] == 'E') {
      if (sent && ++present == 2) blamed = p;
    } else if (!sent && (note.text[0] == 'R' || note.text[0] == 'P' || !first) && (firstPresent || note.text[0] != 'C')) {
      blamed = p;
    }
    if (blamed) break;
  }
  if (!blamed) blamed = note.positions.empty() ? 0 : note.positions.front().first;
  sink.elementPosition = blamed;
  sink.componentPosition = 0;
  const CEDIDictElem* elem = def && blamed > 0 ? def->GetElementDef(blamed - 1) : nullptr;
  sink.elementRef.assign(elem ? SinkElementId(*elem) : std::string_view());
}

// The sink's place while a note's finding is reported, given back afterwards (the checks go on
// from the element they stood on).
struct SinkPlace {
  explicit SinkPlace(CEDIValidateContext* sink) : sink(sink) {
    if (!sink) return;
    element = sink->elementPosition;
    component = sink->componentPosition;
    ref = sink->elementRef;
  }
  ~SinkPlace() {
    if (!sink) return;
    sink->elementPosition = element;
    sink->componentPosition = component;
    sink->elementRef = std::move(ref);
  }
  SinkPlace(const SinkPlace&) = delete;
  SinkPlace& operator=(const SinkPlace&) = delete;
  CEDIValidateContext* sink;
  std::int32_t element = 0, component = 0;
  std::string ref;
};

// The notes' checks: a violated note is reported and added unless `report` is off. `def`: the
// segment's definition (DefinitionOf).
bool CheckNotes(CEDISeg& seg, const CEDIDictSeg* def, const std::vector<NotePlan>& notes, std::uint32_t filled,
                CEDIValidateContext* sink, bool report) {
  bool ok = true;
  const bool custom = IsCustom(def);
  const std::uint32_t filledReached = filled & ReachedPositions(seg.GetElementCount());
  for (const NotePlan& note : notes) {
    if (NoteHolds(seg, def, note, filled, filledReached, custom)) continue;
    ok = false;
    if (!report) return false;
    std::string text;
    GetSyntaxNoteText(note.text, text, def ? def->GetId() : seg.GetTag());
    const SinkPlace place(sink);
    if (sink) TellNoteElement(*sink, def, note, filled & ReachedPositions(seg.GetElementCount()));
    AddFinding(seg, std::make_unique<CEDIParseMessage>(EDICode::kSyntaxNote, text), sink, note.text);
  }
  return ok;
}

}  // namespace

bool CheckSegmentSyntaxNotes(CEDISeg& segment, const char* notes, CEDIValidateContext* sink, bool report) {
  if (!notes) return true;
  return CheckNotes(segment, DefinitionOf(segment), ParseNotes(notes), FilledPositions(segment), sink, report);
}

void GetSyntaxNoteText(std::string_view note, std::string& out, std::string_view tag) {
  out.clear();
  if (note.empty()) return;
  auto reference = [&](int p) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", p);
    return std::string(tag) + digits;
  };
  std::string all, others, first;
  ForEachNotePosition(note, [&](int p, bool isFirst) {
    std::string ref = reference(p);
    all += (all.empty() ? "" : ", ") + ref;
    if (isFirst) {
      first = ref;
    } else {
      others += (others.empty() ? "" : ", ") + ref;
    }
  });
  switch (note[0]) {
    case 'C': {
      char head[128];
      std::snprintf(head, sizeof head, EDICheckText::kNoteConditional, first.c_str());
      out = head + others;
      return;
    }
    case 'E': out = EDICheckText::kNoteExclusion + all; return;
    case 'L': out = EDICheckText::kNoteListConditional + all; return;
    case 'P': out = EDICheckText::kNotePaired + all; return;
    case 'R': out = EDICheckText::kNoteRequired + all; return;
    default: out = EDICheckText::kNoteUnknown + all; return;
  }
}

// --- Segment checks ----------------------------------------------------------

namespace {

// The position of the first separator (NUL) of a packed range from `k` on; its size when none.
// Eight bytes at a time: a word's lowest zero byte is found exactly (a borrow reaches only the
// bytes above it).
std::size_t NextSeparator(std::string_view range, std::size_t k) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    for (; k + 8 <= range.size(); k += 8) {
      std::uint64_t word;
      std::memcpy(&word, range.data() + k, 8);
      const std::uint64_t zeros = (word - kOnes) & ~word & kHighs;
      if (zeros != 0) return k + static_cast<std::size_t>(std::countr_zero(zeros) / 8);
    }
  }
  while (k < range.size() && range[k] != 0) ++k;
  return k;
}

// Counts the separators of one level in a packed range, plus one.
int CountPieces(std::string_view range, char level) {
  int count = 1;
  for (std::size_t k = 0; k + 1 < range.size(); ++k) {
    if (range[k] != 0) continue;
    if (range[k + 1] == level) ++count;
    ++k;
  }
  return count;
}

// The elements of a segment's packed values, one at a time: each element's packed range up to the
// next element separator, and whether a deeper separator stands in it.
class PackedElements {
 public:
  explicit PackedElements(std::string_view content) : m_content(content) {}
  // False past the last element.
  bool Next(std::string_view& element, bool& plain) {
    if (!m_more) return false;
    const std::size_t size = m_content.size();
    std::size_t end = m_begin;
    plain = true;
    for (;;) {
      end = NextSeparator(m_content, end);
      if (end >= size) break;
      if (end + 1 < size && m_content[end + 1] == EDIPacked::kElement) break;
      plain = false;
      end += 2;
    }
    end = std::min(end, size);
    element = m_content.substr(m_begin, end - m_begin);
    m_more = end < size;
    m_begin = m_more ? end + 2 : size;
    return true;
  }

 private:
  std::string_view m_content;
  std::size_t m_begin = 0;
  bool m_more = true;
};

// The same for values kept in the bytes read: an element without deeper separators is its value
// as it stands there; one with them is packed on the spot (valid until the next element).
class InputElements {
 public:
  InputElements(std::string_view text, const EDIByteKinds& kinds) : m_text(text), m_kinds(kinds) {}
  bool Next(std::string_view& element, bool& plain) {
    if (!m_more) return false;
    const std::size_t size = m_text.size();
    std::size_t end = m_begin;
    plain = true;
    for (; end < size; ++end) {
      const char kind = m_kinds.Of(m_text[end]);
      if (!kind) [[likely]]
        continue;
      if (kind == EDIPacked::kElement) break;
      plain = false;
    }
    const std::string_view raw = m_text.substr(m_begin, end - m_begin);
    m_more = end < size;
    m_begin = m_more ? end + 1 : size;
    if (plain) {
      element = raw;
      return true;
    }
    m_packed.clear();
    for (const char c : raw) {
      const char kind = m_kinds.Of(c);
      if (!kind) {
        m_packed += c;
      } else {
        m_packed += '\0';
        m_packed += kind;
      }
    }
    element = m_packed;
    return true;
  }

 private:
  std::string_view m_text;
  const EDIByteKinds& m_kinds;
  std::string m_packed;
  std::size_t m_begin = 0;
  bool m_more = true;
};

// Whether replacing invalid characters would change nothing in values read through a table of
// byte kinds: every value holds only characters the character checks take (what they would
// replace is a byte of a value, never a separator).
bool NothingToReplace(std::string_view text, const EDIByteKinds& kinds, const CEDIDelimiters& d) {
  const bool restricted = d.restrictExtended != 0;
  std::size_t begin = 0;
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k < text.size() && !kinds.Of(text[k])) continue;
    if (k > begin && !IsValidCharacterSet(text.substr(begin, k - begin), d.standard, restricted)) return false;
    begin = k + 1;
  }
  return true;
}

// The checks of one segment, ordinary or in context. A silent run (context
// probe) stops at its first failure.
class SegmentCheck {
 public:
  SegmentCheck(CEDISeg& seg, CEDIValidateContext* sink, CheckMode mode, bool checkRepeats)
      : m_seg(seg), m_sink(sink), m_mode(mode), m_checkRepeats(checkRepeats), m_settings(seg, mode.context) {}

  bool Run();

 private:
  // Checks the positions present from the segment's elements in turn; i ends at the first
  // position not walked, and `filled` notes the positions whose first value is not empty.
  template <class Elements>
  void CheckPresent(Elements& elements, int present, int& i, std::uint32_t& filled);
  // A segment-level finding (403, 401): reported and added unless silent (out of line).
  template <typename... Args>
  [[gnu::noinline, gnu::cold]] void Finding(int code, int position, std::string_view reportText, const char* format, Args... args) {
    if (m_mode.codeMismatches) return;  // only coded values are counted
    m_ok = false;
    if (!m_mode.report) {
      m_stop = true;
      return;
    }
    AddFinding(m_seg, CEDIParseMessage::FormatAt(code, position, format, args...), m_sink, reportText);
  }
  // Position i repeated more often than its definition allows: the sink is told the element and
  // that it repeats too often (the message on the segment is one of too many elements).
  [[gnu::noinline, gnu::cold]] void TooManyRepeats(int i, const PositionPlan& at) {
    if (m_mode.codeMismatches) return;
    m_ok = false;
    if (!m_mode.report) {
      m_stop = true;
      return;
    }
    if (m_tellSink) Tell(i, at);
    AddFinding(m_seg,
               CEDIParseMessage::FormatAt(EDICode::kTooManyElements, -1, EDICheckText::kRepeatCountExceeded, m_tag,
                                          static_cast<long>(i + 1)),
               m_sink, "", FindingAs::kError, EDICode::kTooManyRepetitions);
  }
  // Position i; `plain`: the element holds no repeat, component or sub-component separator.
  void CheckPosition(int i, std::string_view element, bool exists, bool plain);
  // The plan position i is checked by: its own, or for a field of varying type the plan of the
  // type another field names (null: the type is not named or not known, and nothing is checked).
  const PositionPlan* PlanAt(int i) const {
    const PositionPlan& at = m_plan->at[static_cast<std::size_t>(i)];
    if (at.typedBy < 0) [[likely]]
      return &at;
    return m_plan->TypedAs(at, m_seg.GetComponent(at.typedBy, 0));
  }
  // Position i holding `value` without separators, where its plan allows (PositionPlan::
  // plainValue): what CheckPosition and CheckRepeat do for it, without their general steps.
  void CheckPlainValue(int i, std::string_view value, const PositionPlan& at) {
    m_foreignAgency = at.quotesSubject;
    if (m_tellSink) Tell(i, at);
    if (!value.empty()) {
      CheckValue(value, at, i, 0);
    } else if (at.requirement == 'M') {
      Finding(EDICode::kMandatoryElementMissing, i, EDICheckText::kMissingReport, EDICheckText::kMandatoryElementMissing,
              m_tag, i + 1);
    }
  }
  void CheckAbsentPositions(int first, int positions);
  // False when the element's remaining repeats are not checked. `components`:
  // the repeat's component count, -1 when not counted yet.
  // `plain`: the repeat holds no separator at all.
  bool CheckRepeat(int i, int j, std::string_view repeat, bool exists, int components, bool plain);
  void CheckValue(std::string_view value, const PositionPlan& at, int i, int k) {
    const PartPlan& part = at.parts[static_cast<std::size_t>(k)];
    if (m_foreignAgency && part.type == 'I' && k != at.agencyComponent) [[unlikely]] {
      CheckForeignCode(value, at, i, k);
      return;
    }
    CheckValueAs(value, at, i, k, part);
  }
  // A code of a list another agency keeps (3055 not 6, UN/ECE) is not looked up in UN's list:
  // it is checked as text (ISO 6346 container types in EQD).
  [[gnu::noinline]] void CheckForeignCode(std::string_view value, const PositionPlan& at, int i, int k) {
    PartPlan foreign = at.parts[static_cast<std::size_t>(k)];
    foreign.type = 'A';
    CheckValueAs(value, at, i, k, foreign);
  }
  // CheckValue with the part's plan as it is checked.
  void CheckValueAs(std::string_view value, const PositionPlan& at, int i, int k, const PartPlan& part) {
    if (m_quickValues && !value.empty() && PassesAtOnce(value, at, k)) return;
    char* writable = value.empty() || !m_valuesWritable ? nullptr : const_cast<char*>(value.data());
    const CheckedValue checked{value, writable, i, k};
    if (!CheckElementImpl(m_seg, checked, *at.def, part, m_settings, m_sink, m_mode)) {
      m_ok = false;
      m_stop = true;
    }
  }
  // Whether the plan's syntax notes hold (`filled` as FilledPositions gives), reporting those
  // that do not.
  bool NotesHold(std::uint32_t filled, int elements);
  // Whether a value that is there passes every check of component k of the position: true only
  // where CheckElementImpl would find nothing and change nothing; false leaves it to those checks.
  [[gnu::always_inline]] inline bool PassesAtOnce(std::string_view value, const PositionPlan& at, int k) const;
  // A number of type N or R (`part`) that passes its checks: digits alone, or for a real number
  // digits with one decimal mark among them, as many digits as its lengths allow. False leaves
  // anything else (a sign, another character, a length out of bounds) to the checks.
  static bool IsPlainNumber(std::string_view value, const PartPlan& part, const CEDIDelimiters& d);
  bool IsEncodingCharacters(std::string_view value) const;
  // The first mandatory component from `k` on, -1 when none.
  static int MandatoryComponentFrom(int k, const PositionPlan& at) {
    for (; k < at.components; ++k)
      if (at.parts[static_cast<std::size_t>(k)].requirement == 'M') return k;
    return -1;
  }
  // An element sent as its first component alone: a later mandatory component is missing.
  void CheckMissingComponents(int i, int components, const PositionPlan& at) {
    const int k = MandatoryComponentFrom(std::max(components, 1), at);
    if (k >= 0) CheckValue({}, at, i, k);
  }
  // The sink is told the element under check.
  void Tell(int i, const PositionPlan& at) {
    m_sink->elementPosition = i + 1;
    m_sink->componentPosition = 0;
    m_sink->elementRef.assign(at.sinkId);
  }

  CEDISeg& m_seg;
  CEDIValidateContext* m_sink;
  CheckMode m_mode;
  bool m_checkRepeats;
  CheckSettings m_settings;
  CEDIDictSeg* m_def = nullptr;
  const SegmentPlan* m_plan = nullptr;
  const char* m_tag = "";
  bool m_ok = true;
  bool m_stop = false;
  bool m_tellSink = false;   // the sink is told each element under check
  bool m_plainFast = false;  // CheckPlainValue serves plain values (not for HL7 outside context)
  bool m_quickValues = false;  // PassesAtOnce answers for values first (not when counting codes)
  bool m_foreignAgency = false;  // the composite under check names a code list agency other than UN, or
                                 // quotes a CONTRL's subject
  bool m_valuesWritable = true;  // false while the values are read in the file's bytes (never written)
};

bool SegmentCheck::NotesHold(std::uint32_t filled, int elements) {
  // The notes read by their masks hold or not by the pattern alone: a pattern they held for
  // holds again (nothing told, nothing added), one they did not is checked to report.
  const bool byPattern = t_plainValueShortcut && m_plan->notesByMasks && !IsCustom(m_def);
  const std::uint32_t reached = filled & ReachedPositions(elements);
  if (byPattern && m_plan->NotesHoldFor(reached)) return true;
  const bool hold = CheckNotes(m_seg, m_def, m_plan->notes, filled, m_sink, m_mode.report);
  if (hold && byPattern) m_plan->NoteNotesHold(reached);
  return hold;
}

inline bool SegmentCheck::PassesAtOnce(std::string_view value, const PositionPlan& at, int k) const {
  const PartPlan& part = at.parts[static_cast<std::size_t>(k)];
  const std::size_t length = value.size();
  // (a number's sign and decimal mark do not count: IsPlainNumber counts its digits again)
  if (length < static_cast<std::size_t>(part.shortBelow) || length > static_cast<std::size_t>(part.longAbove))
    return false;
  const CEDIDelimiters& d = m_settings.d;
  // (an HL7 value with escape sequences is as long as what it holds: the checks count it)
  if (d.standard == EDIStandard::HL7 && HasHL7Escapes(value, d)) return false;
  switch (part.type) {
    case 'A':
      return IsValidCharacterSet(value, d.standard, d.restrictExtended != 0);
    case 'I': {
      if (!m_mode.context && !m_settings.verifyCodes) return true;
      if (m_foreignAgency && k != at.agencyComponent) return true;
      if (part.packaging) return false;
      const EDICodeSet* codes = part.Codes(*at.def, k);
      return !codes || codes->Contains(value);
    }
    case 'D':
      return d.standard == EDIStandard::HL7 ? IsValidHL7DateTime(value) : IsValidDate(value);
    case 'T':
      return d.standard == EDIStandard::HL7 ? IsValidHL7Time(value) : IsValidTime(value);
    case 'N':
    case 'R':
      return IsPlainNumber(value, part, d);
    default:
      return true;
  }
}

bool SegmentCheck::IsPlainNumber(std::string_view value, const PartPlan& part, const CEDIDelimiters& d) {
  // (a decimal mark that is a digit takes a digit out of every length that holds it)
  if (d.decimal >= '0' && d.decimal <= '9') return false;
  // A type N number of EDIFACT and TRADACOMS, and every type R one, is read as a real one.
  const bool real =
      part.type == 'R' || d.standard == EDIStandard::EDIFACT || d.standard == EDIStandard::TRADACOMS;
  const char mark = real ? d.decimal : '\0';
  std::size_t marks = 0;
  for (const char c : value) {
    if (c >= '0' && c <= '9') continue;
    if (c != mark || c == 0 || marks != 0) return false;
    ++marks;
  }
  // (the length the checks count: the digits, not the mark)
  const std::size_t digits = value.size() - marks;
  return digits >= 1 && digits >= static_cast<std::size_t>(part.shortBelow) &&
         digits <= static_cast<std::size_t>(part.longAbove);
}

bool SegmentCheck::Run() {
  if (m_sink && m_mode.report) {
    m_sink->currentSegment = &m_seg;
    m_sink->Begin(EDIValidateKind::kSegment);
  }
  m_def = DefinitionOf(m_seg);
  if (!m_def) {
    BindSegment(m_seg);
    m_def = DefinitionOf(m_seg);
  }
  if (!m_def) {
    const bool hl7Z = m_settings.d.standard == EDIStandard::HL7 && m_seg.GetTag()[0] == 'Z';
    if (!hl7Z && m_mode.report) {
      AddFinding(m_seg, CEDIParseMessage::Format(EDICode::kUnknownSegment, EDICheckText::kSegmentNotInStandard,
                                                 m_seg.GetTag()));
    }
    return false;
  }
  m_plan = &PlanOf(*m_def);
  m_tag = m_plan->tag;
  m_tellSink = m_sink && m_mode.report;
  // (HL7 outside the context checks skips its encoding characters, which CheckRepeat knows)
  m_plainFast = t_plainValueShortcut && (m_mode.context || m_settings.d.standard != EDIStandard::HL7);
  m_quickValues = t_plainValueShortcut && !m_mode.codeMismatches;
  const int positions = m_plan->positions;
  const int elements = m_seg.GetElementCount();
  if (elements > positions) Finding(EDICode::kTooManyElements, -1, "", EDICheckText::kTooManyElements, m_tag);
  // One pass over the values: each element's range up to the next element separator, noting
  // whether deeper separators stand in it. Values kept in the bytes read (or narrow) are walked
  // there, but for replacing invalid characters where a value holds one: that writes into the
  // values checked, the segment's own two-byte form for those.
  const int present = std::min(positions, elements);
  std::uint32_t filled = 0;  // as FilledPositions gives, for the positions walked
  int i = 0;
  std::string_view text;
  const EDIByteKinds* kinds = nullptr;
  if (m_seg.GetInputValues(text, kinds) &&
      (!m_settings.d.replaceInvalid || NothingToReplace(text, *kinds, m_settings.d))) {
    m_valuesWritable = false;
    InputElements walk(text, *kinds);
    CheckPresent(walk, present, i, filled);
  } else {
    // Replacing writes into the values checked: a segment still reading its values from the
    // file's bytes takes its own copy first, so that the change the finding reports is kept.
    if (m_settings.d.replaceInvalid) m_seg.OwnValues();
    std::string unused;  // the two-byte form is the segment's own: nothing is copied into it
    const std::string_view buffer = m_seg.GetBuffer(unused);
    PackedElements walk(buffer.substr(0, buffer.size() - 2));
    CheckPresent(walk, present, i, filled);
  }
  if (!m_stop) CheckAbsentPositions(i, positions);
  if (m_stop) return false;
  if (!m_plan->notes.empty()) {
    // Positions past the definition's count only a segment with too many elements has.
    if (elements > present) filled = FilledPositions(m_seg);
    if (!NotesHold(filled, elements)) m_ok = false;
  }
  if (m_sink && m_mode.report) {
    m_sink->End(EDIValidateKind::kSegment);
    m_sink->currentSegment = nullptr;
  }
  return m_ok;
}

template <class Elements>
void SegmentCheck::CheckPresent(Elements& elements, int present, int& i, std::uint32_t& filled) {
  std::string_view element;
  bool plain = true;
  for (; i < present && !m_stop; ++i) {
    if (!elements.Next(element, plain)) {
      CheckPosition(i, {}, false, true);
      continue;
    }
    if (i < kMaxNotePosition && !element.empty() && element[0] != 0) filled |= std::uint32_t{1} << (i + 1);
    const PositionPlan* planned = PlanAt(i);
    if (!planned) continue;
    const PositionPlan& at = *planned;
    if (plain && m_plainFast && at.plainValue) {
      CheckPlainValue(i, element, at);
    } else {
      CheckPosition(i, element, true, plain);
    }
  }
}

// Positions from `first` on that the segment does not reach: only a mandatory
// one is a finding. The sink is told the element under check before a finding
// and at the end, as a walk through every position would leave it.
void SegmentCheck::CheckAbsentPositions(int first, int positions) {
  const bool tellSink = m_sink && m_mode.report;
  if (t_plainValueShortcut && first > m_plan->lastMandatory) {
    // Nothing to find: the sink is told the last defined position, as the walk below leaves it.
    const int last = m_plan->lastDefined;
    if (tellSink && last >= first) Tell(last, m_plan->at[static_cast<std::size_t>(last)]);
    return;
  }
  int untold = -1;  // the latest defined position not told yet
  auto tell = [&] {
    if (untold < 0) return;
    Tell(untold, m_plan->at[static_cast<std::size_t>(untold)]);
    untold = -1;
  };
  for (int i = first; i < positions && !m_stop; ++i) {
    const PositionPlan& at = m_plan->at[static_cast<std::size_t>(i)];
    if (at.def) untold = i;
    if (at.requirement != 'M') continue;
    if (tellSink) tell();
    Finding(EDICode::kMandatoryElementMissing, i, EDICheckText::kMissingReport, EDICheckText::kMandatoryElementMissing, m_tag, i + 1);
  }
  if (tellSink) tell();
}

void SegmentCheck::CheckPosition(int i, std::string_view element, bool exists, bool plain) {
  const PositionPlan* planned = PlanAt(i);
  if (!planned) return;
  const PositionPlan& at = *planned;
  int repeats = 1;
  if (m_checkRepeats && exists) {
    repeats = plain ? 1 : CountPieces(element, EDIPacked::kRepeat);
    if (repeats > at.maxRepeat) {
      TooManyRepeats(i, at);
      if (m_stop) return;
    }
  } else if (exists && !plain && at.maxRepeat > 1 && CountPieces(element, EDIPacked::kRepeat) > at.maxRepeat) {
    // An element declared to repeat keeps the standard's limit whatever the flag (EB03 up to 99
    // times); its first repeat is checked as ever.
    TooManyRepeats(i, at);
    if (m_stop) return;
  }
  if (plain) {
    CheckRepeat(i, 0, element, exists, 1, true);
    return;
  }
  PackedPieces pieces(element, EDIPacked::kRepeat);
  for (int j = 0; j < repeats && !m_stop; ++j) {
    std::string_view repeat;
    if (!(exists && pieces.Next(repeat))) repeat = {};
    if (!CheckRepeat(i, j, repeat, exists, -1, false)) return;
  }
}

bool SegmentCheck::IsEncodingCharacters(std::string_view value) const {
  const CEDIDelimiters& d = m_settings.d;
  const char chars[4] = {d.component, d.repetition, d.release, d.subComponent};
  return value == std::string_view(chars, 4);
}

// Repeat j of position i.
bool SegmentCheck::CheckRepeat(int i, int j, std::string_view repeat, bool exists, int components, bool plain) {
  const PositionPlan& at = *PlanAt(i);  // (CheckPosition has made sure there is one)
  if (at.binary) {
    components = 1;
    plain = true;
  }
  if (components < 0) components = CountPieces(repeat, EDIPacked::kComponent);
  if (exists && at.components < components) {
    if (j == 0) {
      Finding(EDICode::kTooManyElements, -1, "", EDICheckText::kTooManySubElements, m_tag, static_cast<long>(i + 1));
    } else {
      Finding(EDICode::kTooManyElements, -1, "", EDICheckText::kTooManySubElementsRepeat, m_tag, static_cast<long>(i + 1),
              static_cast<long>(j + 1));
    }
    return false;
  }
  // A repeat of one component without separators is its value.
  const std::string_view value = plain ? repeat : ValueOf(repeat);
  m_foreignAgency = at.quotesSubject;
  if (at.agencyComponent > 0 && components > at.agencyComponent && m_settings.d.standard == EDIStandard::EDIFACT) {
    PackedPieces parts(repeat, EDIPacked::kComponent);
    std::string_view part;
    for (int k = 0; k <= at.agencyComponent && parts.Next(part); ++k) {
      if (k < at.agencyComponent) continue;
      const std::string_view agency = ValueOf(part);
      m_foreignAgency = at.quotesSubject || (!agency.empty() && agency != "6");
    }
  }
  if (!m_mode.context && m_settings.d.standard == EDIStandard::HL7 && IsEncodingCharacters(value)) return true;
  if (m_sink && m_mode.report && at.def) Tell(i, at);
  bool anyComponent = !value.empty();
  if (components >= 2 && at.def) {
    PackedPieces parts(repeat, EDIPacked::kComponent);
    std::string_view part;
    parts.Next(part);  // component 0 is the value itself
    // A mandatory component left empty or left out in a composite that is there is too short
    // (HI01-2 without its code): the first one is reported.
    int emptyMandatory = -1;
    int k = 1;
    for (; parts.Next(part) && !m_stop; ++k) {
      const std::string_view component = ValueOf(part);
      if (component.empty()) {
        if (emptyMandatory < 0 && k < at.components && at.parts[static_cast<std::size_t>(k)].requirement == 'M')
          emptyMandatory = k;
        continue;
      }
      anyComponent = true;
      if (at.checkParts) CheckValue(component, at, i, k);
    }
    if (m_stop) return false;
    if (emptyMandatory < 0) emptyMandatory = MandatoryComponentFrom(k, at);
    if (emptyMandatory >= 0 && anyComponent && at.checkParts) CheckValue({}, at, i, emptyMandatory);
    if (m_stop) return false;
  } else if (at.def && at.checkParts && !value.empty()) {
    CheckMissingComponents(i, components, at);
    if (m_stop) return false;
  }
  if (value.empty()) {
    if (at.requirement == 'M' && !anyComponent)
      Finding(EDICode::kMandatoryElementMissing, i, EDICheckText::kMissingReport, EDICheckText::kMandatoryElementMissing, m_tag, i + 1);
    // A composite that is there without its mandatory first component.
    if (anyComponent && at.def && at.components >= 2 && at.parts[0].requirement == 'M' && !m_stop)
      CheckValue(value, at, i, 0);
    return !m_stop;
  }
  if (at.def) CheckValue(value, at, i, 0);
  return !m_stop;
}

}  // namespace

namespace {
// A segment checked with findings keeps them as the process's one copy of alike findings where
// it can (a file of a fault in every line item holds its findings once).
bool RunCheck(CEDISeg& segment, CEDIValidateContext* sink, CheckMode mode, bool checkRepeats) {
  const std::uint64_t before = t_findings;
  const bool passed = SegmentCheck(segment, sink, mode, checkRepeats).Run();
  if (t_findings != before) EDIShareSegmentFindings(segment);
  return passed;
}
}  // namespace

bool ValidateSegment(CEDISeg& segment, CEDIValidateContext* sink, bool checkRepeats) {
  return RunCheck(segment, sink, CheckMode{false, true}, checkRepeats);
}

bool ValidateSegmentInContext(CEDISeg& segment, CEDIValidateContext* sink, bool report, bool checkRepeats) {
  return RunCheck(segment, sink, CheckMode{true, report}, checkRepeats);
}

std::uint64_t EDISegCheckFindings() { return t_findings; }

bool EDIUsePlainValueShortcut(bool on) { return std::exchange(t_plainValueShortcut, on); }

int EDICodeMisfit(CEDISeg& segment) {
  int mismatches = 0;
  CheckMode mode{true, false, &mismatches};
  SegmentCheck(segment, nullptr, mode, false).Run();
  return mismatches;
}

namespace {

// The segment's first element when it is one value (no repeat or component), else empty.
std::string_view PlainFirstValue(const CEDISeg& segment) {
  std::string_view element;
  bool plain = true;
  std::string_view text;
  const EDIByteKinds* kinds = nullptr;
  if (segment.GetInputValues(text, kinds)) {
    // Up to the first separator: an element's ends it, any other makes the element no plain value.
    std::size_t end = 0;
    while (end < text.size() && !kinds->Of(text[end])) ++end;
    if (end < text.size() && kinds->Of(text[end]) != EDIPacked::kElement) return {};
    return text.substr(0, end);
  }
  if (segment.ValuesInInput() || segment.ValuesNarrow()) return {};  // (read above where they can be)
  std::string unused;  // (values in the two-byte form are the segment's own: nothing is made in it)
  const std::string_view buffer = segment.GetBuffer(unused);
  PackedElements walk(buffer.substr(0, buffer.size() - 2));
  return walk.Next(element, plain) && plain ? element : std::string_view();
}

// Whether CheckCode fails a value that is there on `codes` ("mutually defined" left to it).
bool CodeListLacks(std::string_view value, const EDICodeSet* codes) {
  return codes && !value.empty() && value != "ZZ" && value != "ZZZ" && !codes->Contains(value);
}

}  // namespace

std::string_view EDIPlainFirstValue(const CEDISeg& segment) { return PlainFirstValue(segment); }

bool EDIFirstCodeRejected(const CEDISeg& segment, const CEDIDictElem& first) {
  // As PartOf and CheckCode read component 0 of a coded element (HL7's own rules left to them).
  const CEDIDictionary* dict = first.GetDictionary();
  if (!dict || dict->IsHL7() || first.GetDataType(0) != 'I' || first.GetDataTypeSuffix(0) == 'S' ||
      first.GetComponentId(0) == "103")
    return false;
  return CodeListLacks(PlainFirstValue(segment), first.GetCodeSet(0));
}

namespace {

bool FirstCodeRejectedByPlan(const CEDISeg& segment, const SegmentPlan& plan) {
  if (plan.at.empty()) return false;
  const PositionPlan& at = plan.at[0];
  if (!at.def || at.parts.empty()) return false;
  const PartPlan& part = at.parts[0];
  if (part.type != 'I' || part.packaging) return false;
  return CodeListLacks(PlainFirstValue(segment), part.Codes(*at.def, 0));
}

bool ChecksCodesAsPlanned(const CEDIDictSeg& def) {
  return def.GetDictionary() && !def.GetDictionary()->IsHL7() && def.GetElementCount() >= 1;
}

}  // namespace

bool EDIFirstCodeRejected(CEDISeg& segment) {
  const CEDIDictSeg* def = DefinitionOf(segment);
  return def && ChecksCodesAsPlanned(*def) && FirstCodeRejectedByPlan(segment, PlanOf(*def));
}

bool EDIFirstCodeRejected(const CEDISeg& segment, const CEDIDictSeg& def, const CEDIDictDerived& plan) {
  return ChecksCodesAsPlanned(def) && FirstCodeRejectedByPlan(segment, static_cast<const SegmentPlan&>(plan));
}

void EDITellCleanSegmentCheck(CEDISeg& segment, CEDIValidateContext& sink) {
  sink.currentSegment = &segment;
  sink.Begin(EDIValidateKind::kSegment);
  // A check that finds nothing tells the sink every defined position in
  // turn; the last one is what stays.
  if (const CEDIDictSeg* def = DefinitionOf(segment)) {
    const SegmentPlan& plan = PlanOf(*def);
    if (plan.lastDefined >= 0) {
      sink.elementPosition = plan.lastDefined + 1;
      sink.elementRef.assign(plan.at[static_cast<std::size_t>(plan.lastDefined)].sinkId);
    }
  }
  sink.End(EDIValidateKind::kSegment);
  sink.currentSegment = nullptr;
}

// --- Display values and the packaging codes --------------------------------

namespace {

// The packaging-code table of a dictionary: the one its manager keeps (filled once per
// dictionary), or a fresh one for a dictionary that no manager loaded.
CEDICodeTable* PackagingTable(const CEDIDictionary* dictionary, CEDICodeTable& local) {
  CEDIDictionaryManager* manager = ManagerOf(dictionary);
  CEDICodeTable* table = manager ? manager->GetPackagingCodes(dictionary) : nullptr;
  return table ? table : &local;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const std::string* FindCodeNoCase(const CEDICodeTable& table, std::string_view code) {
  for (std::size_t n = 0; n < table.codes.size(); ++n)
    if (SameNoCase(table.codes[n], code)) return &table.descriptions[n];
  return nullptr;
}

void FillCodeTable(CEDICodeTable& table, const CEDIDictElem* def, int component) {
  table.filled = true;
  if (!def) return;
  std::string text;
  def->EnumerateCodes(EDICodeListCollector(text), component);
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
      table.codes.emplace_back(line.substr(0, eq));
      table.descriptions.emplace_back(line.substr(eq + 1));
    }
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
}

// The element definition that holds the packaging codes: the one at the
// position, or (position -1) the first position whose component is element 103.
const CEDIDictElem* PackagingElement(const CEDISeg& seg, int position, int component) {
  const CEDIDictSeg* def = DefinitionOf(seg);
  if (!def) return nullptr;
  if (position >= 0) return def->GetElementDef(position);
  for (int p = 0; p < def->GetElementCount(); ++p) {
    const CEDIDictElem* elem = def->GetElementDef(p);
    if (elem && elem->GetComponentId(component) == "103") return elem;
  }
  return nullptr;
}

}  // namespace

bool DescribePackagingCode(const CEDISeg& segment, std::string_view value, std::string& out, int position,
                           int component) {
  const CEDIDictSeg* definition = DefinitionOf(segment);
  if (!definition) return false;
  CEDICodeTable local;
  CEDICodeTable* table = PackagingTable(definition->GetDictionary(), local);
  if (!table->filled) FillCodeTable(*table, PackagingElement(segment, position, component), component);
  const std::string* form = FindCodeNoCase(*table, value.substr(0, 3));
  if (!form) return false;
  out = *form;
  if (value.size() == 5) {
    if (const std::string* material = FindCodeNoCase(*table, value.substr(3, 2))) out += ", " + *material;
  }
  return true;
}

void GetElementDisplayValue(const CEDISeg& segment, std::string& out, int element, int component, int repeat) {
  const CEDIDictSeg* definition = DefinitionOf(segment);
  if (!definition) return;
  const CEDIDictElem* def = definition->GetElementDef(element);
  if (!def) {
    out.clear();
    return;
  }
  const std::string_view value = segment.GetComponent(element, component, repeat);
  if (StandardOf(segment) == EDIStandard::X12 && def->GetComponentId(component) == "103") {
    std::string description;
    if (DescribePackagingCode(segment, value, description, element, component)) {
      out = description;
      return;
    }
  }
  if (def->GetDataType(component) == 'I') {
    def->GetCodeDescription(value, out, component);
    return;
  }
  out.assign(value);
}
