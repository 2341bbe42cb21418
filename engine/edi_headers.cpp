#include "engine/edi_headers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/edi_datatypes.h"
#include "engine/edi_env.h"
#include "engine/edi_header_as_read.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"

namespace {

using namespace EDIKey;

constexpr EDIFixedField kISAFields[] = {
    {kAuthQual, 2, 4},      {kAuthId, 10, 7},       {kSecurityQual, 2, 18}, {kSecurityId, 10, 21},
    {kSenderQual, 2, 32},   {kSenderId, 15, 35},    {kReceiverQual, 2, 51}, {kReceiverId, 15, 54},
    {kDate, 6, 70},         {kTime, 4, 77},         {kStandard, 1, 82},     {kVersion, 5, 84},
    {kControl, 9, 90},      {kAck, 1, 100},         {kTest, 1, 102},
};
constexpr int kISASize = 106;
constexpr int kISAComponentAt = 104;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Every field of ISA01-ISA14 is followed by the element separator (position 3).
bool ISASeparatorsInPlace(const char (&header)[kISASize]) {
  for (std::size_t i = 0; i + 1 < std::size(kISAFields); ++i)
    if (header[kISAFields[i].start + kISAFields[i].width] != header[3]) return false;
  return true;
}

// The separators are in place and ISA16 is not a line end.
bool ISAFieldsInPlace(const char (&header)[kISASize]) {
  return !IsLineEnd(header[kISAComponentAt]) && ISASeparatorsInPlace(header);
}

// Reads header positions 3 to 105 behind "ISA". A file wrapped at a fixed line
// length (80 columns, say) breaks lines inside the ISA: when the fields are not
// in place as read, the line ends in positions 3 to 104 are left out and made up
// for from the stream, so that the fixed positions hold (`unwrapped` is then
// set). False when the stream ends first.
bool ReadISAPositions(CFileStream& stream, char (&header)[kISASize], bool& unwrapped) {
  unwrapped = false;
  if (stream.Read(header + 3, kISASize - 3) != kISASize - 3) return false;
  if (!std::any_of(header + 3, header + kISASize - 1, IsLineEnd) || ISAFieldsInPlace(header)) return true;
  unwrapped = true;
  std::size_t from = 3;
  for (;;) {
    std::size_t kept = from;
    for (std::size_t i = from; i < kISASize; ++i)
      if (!IsLineEnd(header[i]) || kept == kISASize - 1) header[kept++] = header[i];
    if (kept == kISASize) return true;
    const std::size_t want = kISASize - kept;
    if (stream.Read(header + kept, want) != want) return false;
    from = kept;
  }
}

// ISA16 left out: the byte after ISA15's separator is the segment terminator, and the byte
// read as the terminator begins what follows it: a line end before a line that ends with the
// same terminator, or the GS tag with its separator.
bool LacksComponentSeparator(const char (&header)[kISASize], CFileStream& stream) {
  const char t = header[kISAComponentAt];
  const char element = header[3];
  if (IsLineEnd(t) || t == element || t == ' ' || (t >= '0' && t <= '9') || ((t | 0x20) >= 'a' && (t | 0x20) <= 'z'))
    return false;
  const char after = header[kISASize - 1];
  const std::string_view ahead = stream.Window();
  if (after == 'G') return ahead.size() >= 2 && ahead[0] == 'S' && ahead[1] == element;
  if (!IsLineEnd(after)) return false;
  std::size_t from = 0;
  while (from < ahead.size() && IsLineEnd(ahead[from])) ++from;
  const std::size_t end = ahead.find_first_of("\r\n", from);
  return end != std::string_view::npos && end > from && ahead[end - 1] == t;
}

constexpr EDIHeaderField kUNBFields[] = {
    {kStandard, 1, 1, false},     {kVersion, 1, 2, false},       {kSenderId, 2, 1, true},
    {kSenderQual, 2, 2, true},    {kSenderReturn, 2, 3, false},  {kReceiverId, 3, 1, true},
    {kReceiverQual, 3, 2, true},  {kReceiverReturn, 3, 3, false}, {kDate, 4, 1, false},
    {kTime, 4, 2, false},         {kControl, 5, 1, false},       {kSecurityId, 6, 1, false},
    {kSecurityQual, 6, 2, false}, {kAppRef, 7, 1, false},        {kPriority, 8, 1, false},
    {kAck, 9, 1, false},          {kAuthId, 10, 1, false},       {kTest, 11, 1, false},
};

constexpr EDIHeaderField kSTXFields[] = {
    {kStandard, 1, 1, false}, {kVersion, 1, 2, false},      {kSenderId, 2, 1, true},
    {kSenderName, 2, 2, false}, {kReceiverId, 3, 1, true},  {kReceiverName, 3, 2, false},
    {kDate, 4, 1, false},     {kTime, 4, 2, false},         {kControl, 5, 1, false},
    {kAuthId, 6, 1, false},   {kAppRef, 7, 1, false},       {kPriority, 8, 1, false},
};

constexpr const char* kFHSKeys[] = {kSeparator, kEncodingChars, kSenderApp,     kSenderId,
                                    kReceiverApp, kReceiverId,  kDate,          kSecurityId,
                                    kName,        kHeaderComment, kControl,     kReferenceId};

constexpr const char* kBGKeys[] = {kAuthId, kSecurityId, kSenderId, kReceiverId, kDate, kTime, kControl};

constexpr std::size_t kFHSLineMax = 768;

// Delimiter pairs compared by a header reader, with the code and text of a conflict.
struct Conflict {
  char CEDIDelimiters::*first;
  char CEDIDelimiters::*second;
  int code;
  const char* text;
  bool fromVersion402;  // X12: compared only from version 00402 on
};

using D = CEDIDelimiters;
using namespace EDIText;

constexpr Conflict kISAConflicts[] = {
    {&D::terminator, &D::element, EDICode::kElementSeparator, kElementIsSegment, false},
    {&D::terminator, &D::component, EDICode::kComponentSeparator, kSubElementIsSegment, false},
    {&D::terminator, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsSegment, true},
    {&D::element, &D::component, EDICode::kComponentSeparator, kSubElementIsElement, false},
    {&D::element, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsElement, true},
    {&D::component, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsSubElement, true},
};

constexpr Conflict kUNAConflicts[] = {
    {&D::terminator, &D::element, EDICode::kElementSeparator, kElementIsSegment, false},
    {&D::terminator, &D::component, EDICode::kComponentSeparator, kSubElementIsSegment, false},
    {&D::terminator, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsSegment, false},
    {&D::terminator, &D::release, EDICode::kReleaseSeparator, kReleaseIsSegment, false},
    {&D::terminator, &D::decimal, EDICode::kDecimalSeparator, kDecimalIsSegment, false},
    {&D::element, &D::component, EDICode::kComponentSeparator, kSubElementIsElement, false},
    {&D::element, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsElement, false},
    {&D::element, &D::release, EDICode::kReleaseSeparator, kReleaseIsElement, false},
    {&D::element, &D::decimal, EDICode::kDecimalSeparator, kDecimalIsElement, false},
    {&D::component, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsSubElement, false},
    {&D::component, &D::release, EDICode::kReleaseSeparator, kReleaseIsSubElement, false},
    {&D::component, &D::decimal, EDICode::kDecimalSeparator, kDecimalIsSubElement, false},
    {&D::repetition, &D::release, EDICode::kDecimalSeparator, kReleaseIsRepeat, false},
    {&D::repetition, &D::decimal, EDICode::kDecimalSeparator, kDecimalIsRepeat, false},
    {&D::release, &D::decimal, EDICode::kDecimalSeparator, kDecimalIsRelease, false},
};

constexpr Conflict kFHSConflicts[] = {
    {&D::element, &D::component, EDICode::kComponentSeparator, kSubElementIsElement, false},
    {&D::element, &D::subComponent, EDICode::kReleaseSeparator, kSubSubIsElement, false},
    {&D::element, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsElement, false},
    {&D::element, &D::release, EDICode::kReleaseSeparator, kReleaseIsElement, false},
    {&D::component, &D::subComponent, EDICode::kReleaseSeparator, kSubSubIsSubElement, false},
    {&D::component, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsSubElement, false},
    {&D::component, &D::release, EDICode::kReleaseSeparator, kReleaseIsSubElement, false},
    {&D::subComponent, &D::repetition, EDICode::kRepeatSeparator, kRepeatIsSubSub, false},
    {&D::subComponent, &D::release, EDICode::kReleaseSeparator, kReleaseIsSubSub, false},
    {&D::repetition, &D::release, EDICode::kRepeatSeparator, kReleaseIsRepeat, false},
};

// Each pair of equal delimiters adds a flagged message; parsing goes on. A
// delimiter of 0 (none) conflicts with nothing.
void CheckConflicts(CEDIEnv& env, std::span<const Conflict> pairs, bool version402) {
  const CEDIDelimiters& d = env.Delimiters();
  for (const Conflict& c : pairs) {
    if (c.fromVersion402 && !version402) continue;
    char a = d.*c.first;
    if (a != 0 && a == d.*c.second)
      env.Messages().AddFlaggedF(c.code, c.text, static_cast<unsigned>(static_cast<unsigned char>(a)));
  }
}

bool IsControlCharacter(unsigned char c) {
  return (c >= 0x01 && c <= 0x07) || (c >= 0x09 && c <= 0x0D) || (c >= 0x11 && c <= 0x17) ||
         (c >= 0x1C && c <= 0x1F);
}

bool IsPunctuation(unsigned char c) {
  return c != 0 && std::strchr("!\"&'()*+,-./:;?=%~@[]_{}<>^\\|", c) != nullptr;
}

bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool FromVersion402(std::string_view version) { return std::atol(std::string(version).c_str()) > 401; }

}  // namespace

int IsLegalTerminator(char c) {
  auto b = static_cast<unsigned char>(c);
  return IsControlCharacter(b) || b == '~' ? 1 : 0;
}

int IsLegalElementSeparator(char c) {
  auto b = static_cast<unsigned char>(c);
  return IsControlCharacter(b) || IsPunctuation(b) ? 1 : 0;
}

int IsLegalSubElementSeparator(char c) { return IsLegalElementSeparator(c); }

std::string DescribeDelimiter(char c) {
  auto b = static_cast<unsigned char>(c);
  char buf[32];
  if (b >= 0x21 && b <= 0x7E) std::snprintf(buf, sizeof buf, "'%c' (0x%2.2x)", b, b);
  else std::snprintf(buf, sizeof buf, "0x%2.2x", b);
  return buf;
}

std::span<const EDIFixedField> ISAHeaderFields() { return kISAFields; }
std::span<const EDIHeaderField> UNBHeaderFields() { return kUNBFields; }
std::span<const EDIHeaderField> STXHeaderFields() { return kSTXFields; }
std::span<const char* const> FHSHeaderKeys() { return kFHSKeys; }
std::span<const char* const> BGHeaderKeys() { return kBGKeys; }

// --- X12 ISA ---------------------------------------------------------------

namespace {

std::string_view TrimmedBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// The ISA fields' values as read, the fields from the n-th on empty (a header that stops before
// them leaves them so: the values the interchange had are not the file's).
using ISAValues = std::array<std::string_view, std::size(kISAFields)>;  // ISA01 to ISA15
ISAValues ISAFieldsBefore(const char* header, std::size_t n) {
  ISAValues values{};
  for (std::size_t i = 0; i < n; ++i)
    values[i] = TrimmedBlanks(std::string_view(header + kISAFields[i].start, kISAFields[i].width));
  return values;
}

}  // namespace

// The ISA's fields set at once, in the order of their keys (none is a delimiter's key).
void CEDIEnv::SetISAFields(const std::array<std::string_view, kISAFieldCount>& values) {
  static_assert(std::size(kISAFields) == kISAFieldCount, "the ISA's fields, ISA01 to ISA15");
  static const EDISortedKeys<kISAFieldCount> keys([](std::size_t i) { return kISAFields[i].key; });
  SetMapProperties(keys, [&](std::size_t i) { return values[i]; });
}

void CEDIEnv::SetISAFields(const std::array<std::string_view, kISAFieldCount>& values, bool repeats,
                           const CEDIEnv* alike) {
  // The repeat support and the envelope beside the fields ("X12RepeatSupport" sorts before them
  // all: set alone, it would move every one).
  static const EDISortedKeys<kISAFieldCount + 2> keys([](std::size_t i) {
    return i < kISAFieldCount ? kISAFields[i].key : i == kISAFieldCount ? kX12RepeatSupport : EDIKey::kEnvelope;
  });
  const std::string_view repeatSupport = repeats ? "1" : "0";
  const auto valueOf = [&](std::size_t i) {
    return i < kISAFieldCount ? values[i] : i == kISAFieldCount ? repeatSupport : std::string_view("ISA");
  };
  if (!alike || !SetMapPropertiesAlike(*alike, keys, valueOf)) SetMapProperties(keys, valueOf);
  if (m_delimiters) m_delimiters->x12Repeats = repeats ? 1 : 0;  // as SetProperty sets it for an interchange
}

int CEDIEnv::ParseISA(CFileStream& stream, const CEDIEnv* alike) {
  // Every field is set below once the header reads whole; each way out before that empties the
  // fields not reached (setting them all empty first cost a property step each).
  char header[kISASize] = {'I', 'S', 'A'};
  bool unwrapped = false;
  if (!ReadISAPositions(stream, header, unwrapped)) {
    SetISAFields(ISAFieldsBefore(header, 0));
    m_messages.AddErrorF(EDICode::kSegmentTerminator, "%s", kIsaTooShort);
    return 0;
  }
  CEDIDelimiters& d = m_delimiterRecord;
  d.element = header[3];
  d.component = header[kISAComponentAt];
  d.terminator = header[kISASize - 1];
  d.lineWrapped = unwrapped ? 1 : 0;
  // A header whose fields are not where they belong (a field one byte short, say) is reported at
  // the first field out of place (below): the bytes at ISA16 and the terminator's place are then
  // no delimiters at all, and are not judged as such.
  const bool fieldsInPlace = ISASeparatorsInPlace(header);
  if (fieldsInPlace && !unwrapped && LacksComponentSeparator(header, stream) &&
      stream.Seek(-1, CFileStream::Current)) {
    // One finding on the ISA; the segments are read with its terminator and no sub-element
    // delimiter (the byte after the terminator is read again, as the start of what follows).
    d.terminator = header[kISAComponentAt];
    d.component = 0;
    m_messages.AddErrorF(EDICode::kComponentSeparator, "%s", kIsaNoSubElement);
  }
  if (unwrapped || std::memchr(header + 3, '\n', kISASize - 4))
    m_messages.AddErrorF(EDICode::kSegmentTerminator, "%s", kIsaEmbeddedNewline);
  if (fieldsInPlace && !IsLegalTerminator(d.terminator) &&
      IsAsciiLetterOrDigit(static_cast<unsigned char>(d.terminator))) {
    DescribeDelimiter(d.terminator);
    SetISAFields(ISAFieldsBefore(header, 0));
    m_messages.AddErrorF(EDICode::kSegmentTerminator, "%s", kIsaTerminatorAlnum);
    return 0;
  }
  if (!IsLegalElementSeparator(d.element) &&
      (IsAsciiLetterOrDigit(static_cast<unsigned char>(d.element)) || d.element == ' ')) {
    DescribeDelimiter(d.element);
    SetISAFields(ISAFieldsBefore(header, 0));
    m_messages.AddErrorF(EDICode::kElementSeparator, "%s", kIsaElementAlnum);
    return 0;
  }
  for (std::size_t i = 0; i + 1 < std::size(kISAFields); ++i) {  // ISA15 is followed by ISA16, not checked here
    const EDIFixedField& f = kISAFields[i];
    if (header[f.start + f.width] != d.element) {
      SetISAFields(ISAFieldsBefore(header, i));
      m_messages.AddErrorF(EDICode::kElementSeparator, kIsaFieldWrong, static_cast<int>(i + 1), f.key);
      return 0;
    }
  }
  const ISAValues fields = ISAFieldsBefore(header, std::size(kISAFields));
  const bool version402 = FromVersion402(fields[11]);
  const char isa11 = header[82];
  SetISAFields(fields, version402 && !IsAsciiLetterOrDigit(static_cast<unsigned char>(isa11)), alike);
  // The values as stored: ISA09 the date, ISA10 the time, ISA11 the standard (the repeat
  // separator from 00402 on), ISA12 the version, ISA13 the control number.
  const std::string control(fields[12]);
  if (!IsValidInteger(control)) m_messages.AddErrorF(EDICode::kInvalidControl, kInvalidControl, control.c_str());
  const std::string date(fields[8]);
  if (!IsValidDate(date)) m_messages.AddErrorF(EDICode::kInvalidDate, kInvalidDate, date.c_str());
  const std::string time(fields[9]);
  if (!IsValidTime(time)) m_messages.AddErrorF(EDICode::kInvalidTime, kInvalidTime, time.c_str());

  const std::string_view standard = fields[10];
  d.repetition = standard.empty() ? 0 : standard[0];
  CheckConflicts(*this, kISAConflicts, version402);
  // A letter or digit as component separator is also data: it splits every value that holds it
  // (a GS02 "SENDER" under 'E'). Parsing goes on; the group header reads its simple elements whole.
  if (IsAsciiLetterOrDigit(static_cast<unsigned char>(d.component)))
    m_messages.AddFlaggedF(EDICode::kComponentSeparator, kSubElementIsAlnum,
                           static_cast<unsigned char>(d.component));
  if (version402 && d.repetition == 'U') m_messages.AddFlaggedF(EDICode::kRepeatSeparator, "%s", kRepeatIsU);
  return 1;
}

// --- X12 BG ----------------------------------------------------------------

int CEDIEnv::ParseBG(CFileStream& stream) {
  SetStandard(EDIStandard::X12);
  CEDIDelimiters& d = m_delimiterRecord;
  d.element = '*';
  d.terminator = '\n';
  d.standard = EDIStandard::X12;
  CEDISeg* seg = m_segPool.Allocate("BG");
  seg->SetParent(this);
  seg->Read(stream, d);
  TakeSegmentMessages(*seg);
  static constexpr const char* kFixed[][2] = {
      {kTest, "P"},         {kAck, "0"},           {kSecurityQual, "01"}, {kAuthQual, "01"},
      {kStandard, "U"},     {kVersion, "00401"},   {kSenderQual, "ZZ"},   {kReceiverQual, "ZZ"},
      {kSenderReturn, ""},  {kReceiverReturn, ""}, {kAppRef, ""},         {kPriority, ""},
  };
  for (const auto& kv : kFixed) SetProperty(kv[0], kv[1]);
  for (std::size_t i = 0; i + 1 < std::size(kBGKeys); ++i) SetProperty(kBGKeys[i], seg->GetElement(static_cast<int>(i)));
  char control[32];
  std::snprintf(control, sizeof control, "%9.9d", std::atoi(std::string(seg->GetElement(6)).c_str()));
  SetProperty(kControl, control);
  m_segPool.Release(seg);
  SetProperty(kEnvelope, "BG");
  return 1;
}

// --- EDIFACT UNA / UNB -----------------------------------------------------

int CEDIEnv::ParseUNA(CFileStream& stream) {
  char una[6];
  if (stream.Read(una, sizeof una) != sizeof una) return 0;
  CEDIDelimiters& d = m_delimiterRecord;
  d.component = una[0];
  d.element = una[1];
  d.decimal = una[2];
  d.release = una[3];
  d.repetition = una[4];
  d.terminator = una[5];
  CheckConflicts(*this, kUNAConflicts, false);
  SetFlag(kHadUNA, true);
  return 1;
}

bool CEDIEnv::ReadTagAfterUNA(CFileStream& stream) {
  char tag[3];
  if (stream.Read(tag, 3) != 3) return false;
  if (tag[0] == '\r' && tag[1] == '\n' && tag[2] == 'U') {
    if (stream.Read(tag + 1, 2) != 2) return false;
    tag[0] = 'U';
  } else if ((tag[0] == '\n' || tag[0] == ' ') && tag[1] == 'U' && tag[2] == 'N') {
    if (stream.Read(tag + 2, 1) != 1) return false;
    tag[0] = 'U';
    tag[1] = 'N';
  }
  return std::memcmp(tag, "UNB", 3) == 0;
}

int CEDIEnv::ParseUNB(CFileStream& stream) {
  CEDIDelimiters& d = m_delimiterRecord;
  if (!HasFlag(kHadUNA)) {
    d.component = ':';
    d.element = '+';
    d.decimal = '.';
    d.release = '?';
    d.repetition = '*';
    d.terminator = '\'';
  }
  int first = stream.GetByte();
  if (first == 0x1D) {  // the control-character set
    d.component = 0x1F;
    d.element = 0x1D;
    d.decimal = '.';
    d.release = 0;
    d.repetition = '*';
    d.terminator = 0x1C;
  }
  if (first < 0 || static_cast<char>(first) != d.element) {
    if (first >= 0) DescribeDelimiter(static_cast<char>(first));
    m_messages.AddErrorF(EDICode::kElementSeparator, "%s", kUnbElementUnexpected);
    return 0;
  }
  d.standard = EDIStandard::EDIFACT;
  CEDISeg* seg = m_segPool.Allocate("UNB");
  seg->SetParent(this);
  const char terminator = d.terminator;
  const int read = seg->Read(stream, d);
  // A line end in the header became the terminator: the header itself ended otherwise, which
  // the writers (who put a UNA before such a terminator) do not make again.
  if (d.terminator != terminator) NoteBytesDropped();
  // A header cut short by the end of the data is no header: its bytes are kept as read.
  if (read == CEDISeg::kDataEnded) {
    m_segPool.Release(seg);
    return 0;
  }
  if (!read) {
    CEDIParseObject* file = GetParent();
    CEDIMessageList& target = file && file->GetKind() == CEDINodeKind::File ? file->Messages() : m_messages;
    target.AddErrorF(EDICode::kSegmentTerminator, "%s", kUnbNoTerminator);
  }
  TakeSegmentMessages(*seg);
  StoreHeaderSegment(*seg, EDIStandard::EDIFACT);
  SetHeaderAsRead(std::make_unique<CEDIHeaderAsRead>(*seg, UNBHeaderFields(), *this));
  m_segPool.Release(seg);
  return 1;
}

// --- TRADACOMS STX ---------------------------------------------------------

int CEDIEnv::ParseSTX(CFileStream& stream) {
  CEDIDelimiters& d = m_delimiterRecord;
  d.component = ':';
  d.element = '+';
  d.decimal = '.';
  d.release = '?';
  d.repetition = '*';
  d.terminator = '\'';
  d.tagSeparator = '=';
  stream.GetByte();  // the tag separator
  d.standard = EDIStandard::TRADACOMS;
  CEDISeg* seg = m_segPool.Allocate("STX");
  seg->SetParent(this);
  if (seg->Read(stream, d) == CEDISeg::kDataEnded) {  // cut short: no header, kept as read
    m_segPool.Release(seg);
    return 0;
  }
  TakeSegmentMessages(*seg);
  StoreHeaderSegment(*seg, EDIStandard::TRADACOMS);
  SetHeaderAsRead(std::make_unique<CEDIHeaderAsRead>(*seg, STXHeaderFields(), *this));
  m_segPool.Release(seg);
  return 1;
}

void CEDIEnv::StoreHeaderSegment(CEDISeg& seg, int standard) {
  const bool edifact = standard == EDIStandard::EDIFACT;
  SetProperty(kTest, "P");
  SetProperty(kAck, "0");
  for (const EDIHeaderField& f : edifact ? UNBHeaderFields() : STXHeaderFields()) {
    std::string value(seg.GetComponent(f.element - 1, f.component - 1, 0));
    if (f.upperCase) value = UpperCase(value);
    if (std::strcmp(f.key, kDate) == 0 && !IsValidDate(value)) m_messages.AddErrorF(EDICode::kInvalidDate, kInvalidDate, value.c_str());
    if (std::strcmp(f.key, kTime) == 0 && (edifact || !value.empty()) && !IsValidTime(value))
      m_messages.AddErrorF(EDICode::kInvalidTime, kInvalidTime, value.c_str());
    SetProperty(f.key, value);
  }
  if (!edifact) SetProperty(kSenderQual, "");
}

void CEDIEnv::TakeSegmentMessages(CEDISeg& seg) {
  for (const CEDIParseMessage* m = seg.Messages().GetFirst(); m; m = m->GetNext()) {
    auto copy = std::make_unique<CEDIParseMessage>(m->GetCode(), m->GetText(), m->GetPosition());
    if (m->IsFlagged()) m_messages.AddFlagged(std::move(copy));
    else m_messages.AddError(std::move(copy));
  }
  seg.ClearMessages();
}

// --- HL7 FHS and bare MSH --------------------------------------------------

int CEDIEnv::ParseFHS(CFileStream& stream) {
  // The header line ends at the first line end: HL7's own CR, a LF, or CR LF (taken whole).
  // The line end is not part of the last field.
  std::string line;
  while (line.size() < kFHSLineMax) {
    int b = stream.GetByte();
    if (b < 0 || b == '\n') break;
    if (b == '\r') {
      if (stream.PeekByte() == '\n') stream.GetByte();
      break;
    }
    line += static_cast<char>(b);
  }
  std::string_view body(line);
  CEDIDelimiters& d = m_delimiterRecord;
  char* const targets[] = {&d.element, &d.component, &d.repetition, &d.release, &d.subComponent};
  for (std::size_t i = 0; i < std::size(targets) && i < body.size(); ++i) *targets[i] = body[i];
  CheckConflicts(*this, kFHSConflicts, false);
  SetProperty(kSeparator, std::string(1, d.element));
  // A field the header does not hold is empty: a short header is written back short, never with
  // the date and control number a new interchange takes from the clock.
  for (std::size_t k = 1; k < std::size(kFHSKeys); ++k) SetProperty(kFHSKeys[k], "");
  if (body.size() > 1) {
    std::string_view rest = body.substr(1);
    for (std::size_t k = 1; k < std::size(kFHSKeys); ++k) {
      std::size_t sep = rest.find(d.element);
      SetProperty(kFHSKeys[k], rest.substr(0, sep));
      if (sep == std::string_view::npos) break;
      rest.remove_prefix(sep + 1);
    }
  }
  return 1;
}

int CEDIEnv::ParseBareMSH(CFileStream& stream) {
  SetStandard(EDIStandard::HL7);
  SetProperty(kEnvelope, "FHS");
  SetProperty(kVisible, kFalse);
  CEDIDelimiters& d = m_delimiterRecord;
  d.terminator = '\n';
  char msh[5];
  if (stream.Read(msh, sizeof msh) != sizeof msh) return 0;
  d.element = msh[0];
  d.component = msh[1];
  d.repetition = msh[2];
  d.release = msh[3];
  d.subComponent = msh[4];
  stream.Seek(-4, CFileStream::Current);  // back to the first encoding character
  return 1;
}
