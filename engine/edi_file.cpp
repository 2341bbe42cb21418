#include "engine/edi_file.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "common/utf8_text.h"
#include "engine/dict_text.h"
#include "engine/edi_chunks.h"
#include "engine/edi_clock.h"
#include "engine/edi_control_set.h"
#include "engine/edi_datatypes.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_list.h"
#include "engine/edi_messages.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"

namespace {
constexpr const char* kMailbagHeaderKeys[] = {
    EDIKey::kVersion,     "logon-id",        "logon-password", EDIKey::kSenderQual,
    EDIKey::kSenderId,    EDIKey::kReceiverQual, EDIKey::kReceiverId, EDIKey::kDate,
    EDIKey::kTime,        "tz",              EDIKey::kControl, EDIKey::kTest,
};
}  // namespace

CEDIFile::CEDIFile() : CEDIParseObject(CEDINodeKind::File, nullptr, nullptr) {
  // The mailbag header's values in record order, then the trailer's.
  for (const char* key : kMailbagHeaderKeys) SetProperty(key, "");
  SetProperty(EDIKey::kVersion, "00304");
  SetProperty(EDIKey::kDate, EDIClock::FormatUtc("%y%m%d"));
  SetProperty(EDIKey::kTime, EDIClock::FormatUtc("%H%M%S"));
  SetProperty("tz", "UT");
  SetProperty(EDIKey::kTest, "P");
  SetProperty(EDIKey::kTrailerControl, "");
  SetProperty(EDIKey::kTrailerCount, "");
  SetProperty("trailer-ack-count", "");
}

CEDIFile::~CEDIFile() { DeleteEnvelopes(); }

void CEDIFile::DeleteEnvelopes() { m_envs.DestroyAll(m_envCount); }

void CEDIFile::AddEnvelope(std::unique_ptr<CEDIEnv> owned) {
  if (!owned) return;
  owned->SetParent(this);
  m_envs.Append(std::move(owned), m_envCount);
}

CEDIFile* CEDIFile::CopyFrom(const CEDIFile& other) {
  if (&other == this) return this;
  DeleteEnvelopes();
  for (const CEDIEnv* env = other.GetFirstEnvelope(); env; env = env->GetNext()) {
    auto copy = std::make_unique<CEDIEnv>();
    copy->CopyFrom(*env);
    copy->SetTextBefore(env->GetTextBefore());
    AddEnvelope(std::move(copy));
  }
  for (const auto& [key, value] : other.GetPropertyMap()) SetProperty(key, value);
  m_byteOrderMark = other.m_byteOrderMark;
  m_unreadTail = other.m_unreadTail;
  m_textAtEnd = other.m_textAtEnd;
  m_unreadTailOffset = other.m_unreadTailOffset;
  m_unreadTailInMailbag = other.m_unreadTailInMailbag;
  return this;
}

int CEDIFile::RemoveEnvelope(CEDIEnv* env) { return m_envs.Remove(env, m_envCount) ? 1 : 0; }

void CEDIFile::InsertEnvelopeAfter(CEDIEnv* after, std::unique_ptr<CEDIEnv> env) {
  if (!env) return;
  env->SetParent(this);
  m_envs.InsertAfter(after, std::move(env), m_envCount);
}

void CEDIFile::AddMailbagAck(std::string_view control, std::string_view status) {
  m_acksRead.push_back({std::string(control), std::string(status), {}});
}

void CEDIFile::ClearMessages() {
  m_messages.Clear();
  for (CEDIEnv* e = GetFirstEnvelope(); e; e = e->GetNext()) e->ClearMessages();
}

int CEDIFile::GetErrorCount() const {
  int count = m_messages.GetErrorCount();
  for (const CEDIEnv* e = GetFirstEnvelope(); e; e = e->GetNext()) count += e->GetErrorCount();
  return count;
}

int CEDIFile::GetFlaggedCount() const {
  int count = m_messages.GetFlaggedCount();
  for (const CEDIEnv* e = GetFirstEnvelope(); e; e = e->GetNext()) count += e->GetFlaggedCount();
  return count;
}

// --- Reading: scanner, parse loop and mailbag records -----------------------

namespace {

constexpr std::size_t kScanLineMax = 80;      // text that is not EDI is reported in lines of at most this
constexpr int kScanErrorLimit = 25;           // the scan ends once the file holds this many errors
constexpr std::size_t kMailbagRecordMax = 127;  // bytes of one mailbag record after its tag
constexpr std::size_t kMailbagMaxValues = 12;

enum ScanKind { kEndOfData = 0, kEnvelopeStart = 1, kMailbagRecord = 2, kBareHL7 = 3 };

struct StartTag {
  char tag[4];
  ScanKind kind;
};
constexpr StartTag kStartTags[] = {
    {"FHS", kEnvelopeStart}, {"ISA", kEnvelopeStart}, {"UNA", kEnvelopeStart}, {"UNB", kEnvelopeStart},
    {"STX", kEnvelopeStart}, {"BG*", kEnvelopeStart}, {"GES", kEnvelopeStart}, {"PRH", kEnvelopeStart},
    {"IH*", kMailbagRecord}, {"IA*", kMailbagRecord}, {"IT*", kMailbagRecord}, {"MSH", kBareHL7},
};

bool IsBlankOrLineEnd(int b) { return b == ' ' || b == '\r' || b == '\n'; }

bool IsLetterOrDigit(int b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// Headers whose readers take whatever follows the tag are checked here on the
// byte after it, so that the tag inside ordinary text ("CHANGES", "ASTX",
// "MSHIP") is not taken for a start. The other headers are checked by their readers.
bool CanStartHeader(std::string_view tag, int next) {
  if (tag == "STX") return next == '=';
  if (tag == "MSH" || tag == "FHS") return next >= 0 && !IsBlankOrLineEnd(next) && !IsLetterOrDigit(next);
  if (tag == "GES") return next >= 0 && !IsBlankOrLineEnd(next);
  return true;
}

int ToPosition(std::int64_t offset) { return offset > 0x7fffffff ? 0x7fffffff : static_cast<int>(offset); }

// The usual decimal reading of a number in a text: leading digits, 0 when none.
long long ReadDecimal(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

enum class MailbagRead { Ok, TooManyValues, TooLong };

// Reads the values of one mailbag record (after its tag) up to '~' or the end of the data.
MailbagRead ReadMailbagValues(CFileStream& stream, std::vector<std::string>& values) {
  std::string value;
  std::size_t used = 0;
  for (;;) {
    int b = stream.GetByte();
    if (b < 0) {
      values.push_back(std::move(value));
      return MailbagRead::Ok;
    }
    if (++used > kMailbagRecordMax) return MailbagRead::TooLong;
    if (b != '*' && b != '~') {
      value += static_cast<char>(b);
      continue;
    }
    values.push_back(std::move(value));
    value.clear();
    if (values.size() > kMailbagMaxValues) return MailbagRead::TooManyValues;
    if (b == '~') return MailbagRead::Ok;
  }
}

}  // namespace

EDIParseResult CEDIFile::ParseFile(const std::string& path) {
  CFileStream stream;
  if (!stream.OpenRead(path)) return EDIParseResult::kNotRead;
  const EDIParseResult result = Parse(stream, -1);
  stream.Close();
  return result;
}

void CEDIFile::AddScanLineMessage() {
  if (HasPrintableCharacter(m_scanLine)) {
    std::string text = EDIText::kNonEdiData;
    text.replace(text.find("%s"), 2, m_scanLine);
    m_messages.AddError(std::make_unique<CEDIParseMessage>(EDICode::kParse, std::move(text), ToPosition(m_scanLineStart)));
  }
  m_scanLine.clear();
}

int CEDIFile::ScanForEnvelope(CFileStream& stream, char* tag) {
  char window[3] = {};
  int held = 0;
  tag[0] = 0;
  for (;;) {
    int b = stream.GetByte();
    if (b < 0) {
      // Text at the very end without a line end is reported like any other line.
      AddScanLineMessage();
      return kEndOfData;
    }
    if (held < 3 && m_scanLine.empty() && IsBlankOrLineEnd(b)) continue;
    if (m_scanLine.empty()) m_scanLineStart = stream.Tell() - 1;
    m_scanLine += static_cast<char>(b);
    window[0] = window[1];
    window[1] = window[2];
    window[2] = static_cast<char>(b);
    if (held < 3) ++held;
    if (b == '\n') {
      AddScanLineMessage();
      if (m_messages.GetErrorCount() >= kScanErrorLimit) return kEndOfData;
    } else if (m_scanLine.size() >= kScanLineMax) {
      // A line cut at its length ends on a whole character: a UTF-8 character the cut would
      // split begins the next line, so that each quote shows it whole.
      const std::size_t whole = tarn::Utf8WholeLength(m_scanLine);
      std::string cut = m_scanLine.substr(whole > 0 ? whole : m_scanLine.size());
      m_scanLine.resize(m_scanLine.size() - cut.size());
      const std::int64_t cutStart = m_scanLineStart + static_cast<std::int64_t>(m_scanLine.size());
      AddScanLineMessage();
      if (m_messages.GetErrorCount() >= kScanErrorLimit) return kEndOfData;
      m_scanLine = std::move(cut);
      m_scanLineStart = cutStart;
    }
    if (held < 3) continue;
    const std::string_view seen(window, 3);
    for (const StartTag& s : kStartTags) {
      if (seen != s.tag) continue;
      if (!CanStartHeader(seen, stream.PeekByte())) break;
      std::memcpy(tag, window, 3);
      tag[3] = 0;
      return s.kind;
    }
  }
}

CEDIMailbagAck& CEDIFile::AddGeneratedAck(std::string_view status) {
  m_acksGenerated.push_back({GetProperty(EDIKey::kControl), std::string(status), {}});
  return m_acksGenerated.back();
}

// A start whose header could not be read: everything the interchange found wrong goes to the
// file, at the place of the tag.
void CEDIFile::ReportFalseStart(const CEDIEnv& env, std::int64_t tagOffset) {
  // A tag followed by no separator at all is a word of some text, not a damaged header.
  const CEDIParseMessage* first = env.Messages().GetFirst();
  const bool word = first && first->GetCode() == EDICode::kElementSeparator &&
                    (first->GetText() == EDIText::kIsaElementAlnum || first->GetText() == EDIText::kUnbElementUnexpected);
  if (!word) m_damagedEnvelope = true;
  if (first) {
    for (const CEDIParseMessage* m = first; m; m = m->GetNext())
      m_messages.AddError(std::make_unique<CEDIParseMessage>(m->GetCode(), m->GetText(), ToPosition(tagOffset)));
  } else {
    m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kParse, ToPosition(tagOffset), "%s", EDIText::kEnvelopeNotParsed));
  }
}

// An interchange that failed after its header. One whose data ended before its trailer stays in
// the file with all its findings, so the file only says that it is incomplete; any other is
// dropped, and the file keeps its first finding as it was raised (a flagged one stays flagged).
void CEDIFile::ReportIncompleteEnvelope(const CEDIEnv& env, std::int64_t tagOffset) {
  const CEDIParseMessage* first = env.IsTrailerMissing() ? nullptr : env.Messages().GetFirst();
  if (first) {
    auto copy = std::make_unique<CEDIParseMessage>(first->GetCode(), first->GetText(), ToPosition(tagOffset));
    if (first->IsFlagged()) m_messages.AddFlagged(std::move(copy));
    else m_messages.AddError(std::move(copy));
  }
  m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kParse, ToPosition(tagOffset), EDIText::kEnvelopeUnusable,
                                                 m_envCount + 1, env.GetProperty(EDIKey::kControl).c_str()));
}

// The mailbag code for an interchange dropped inside a mailbag, by the code of its first message.
static const char* DroppedEnvelopeCode(const CEDIEnv& env) {
  const CEDIParseMessage* first = env.Messages().GetFirst();
  if (!first) return nullptr;
  if (first->GetCode() == EDICode::kSegmentTerminator) return "T1";
  if (first->GetCode() == EDICode::kElementSeparator) return "S1";
  return nullptr;
}

namespace {
// The bytes [from, to) of the stream, which is left where it was.
std::string BytesBetween(CFileStream& stream, std::int64_t from, std::int64_t to) {
  const std::int64_t at = stream.Tell();
  std::string bytes;
  if (to > from && stream.Seek(from, CFileStream::Begin)) {
    bytes.resize(static_cast<std::size_t>(to - from));
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
  }
  stream.Seek(at, CFileStream::Begin);
  return bytes;
}
}  // namespace

void CEDIFile::ReportReadingStopped() {
  if (m_unreadTail.empty()) return;
  m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kParse, ToPosition(m_unreadTailOffset), EDIText::kReadingStopped,
                                                 static_cast<long long>(m_unreadTailOffset),
                                                 static_cast<long long>(m_unreadTail.size())));
}

void CEDIFile::KeepUnreadTail(CFileStream& stream, std::int64_t from, bool inMailbag) {
  m_unreadTail.clear();
  m_unreadTailOffset = from;
  m_unreadTailInMailbag = inMailbag ? 1 : 0;
  if (!stream.Seek(from, CFileStream::Begin)) return;
  for (std::string_view window = stream.Window(); !window.empty(); window = stream.Window()) {
    m_unreadTail.append(window);
    stream.Advance(window.size());
  }
}

// An interchange whose control number an earlier one of the file has (X12, EDIFACT, TRADACOMS:
// the envelopes whose header carries one) gets the message its acknowledgement rejects it with.
void CEDIFile::NoteRepeatedControl(CEDIEnv& env, EDIControlSet& controls) {
  const int standard = env.GetStandard();
  if (standard != EDIStandard::X12 && standard != EDIStandard::EDIFACT && standard != EDIStandard::TRADACOMS)
    return;
  const EDIPropertyText control = env.GetPropertyText(EDIKey::kControl);  // a packed one stays packed
  if (control.empty()) return;
  if (controls.Contains(control)) {
    env.Messages().AddErrorF(EDICode::kEnvControlRepeated, EDIText::kEnvControlRepeated, control.c_str());
  } else {
    controls.Insert(control);
  }
}

void CEDIFile::KeepTextAtEnd(CFileStream& stream, std::int64_t from) {
  m_textAtEnd.clear();
  if (!stream.Seek(from, CFileStream::Begin)) return;
  for (std::string_view window = stream.Window(); !window.empty(); window = stream.Window()) {
    m_textAtEnd.append(window);
    stream.Advance(window.size());
  }
}

EDIParseResult CEDIFile::Parse(CFileStream& stream, int maxInterchanges) {
  // A parse of the whole data has its model's next region made present ahead while it fills the
  // current one; a parse of a few interchanges, or of data of unknown size, does not.
  std::optional<EDIChunks::RegionsAhead> ahead;
  if (const std::int64_t size = stream.Size(); maxInterchanges < 0 && size > 0)
    ahead.emplace([&stream, size] { return size - stream.Tell(); });
  EDIParseResult result = EDIParseResult::kNotRead;
  bool found = false;
  bool inMailbag = false;
  // A mailbag trailer (IT) went into the model: the writer makes it, whatever is kept as read after
  // it (a mailbag header that could not be used, say).
  bool trailerTaken = false;
  const auto openMailbag = [&] { return inMailbag && !trailerTaken; };
  int taken = 0;
  m_scanLine.clear();
  m_unreadTail.clear();
  m_textAtEnd.clear();
  m_unreadTailInMailbag = 0;
  m_damagedEnvelope = false;
  if (stream.Tell() == 0) {
    char mark[3];
    const std::size_t got = stream.Read(mark, sizeof mark);
    m_byteOrderMark = got == sizeof mark && std::string_view(mark, got) == kByteOrderMark ? 1 : 0;
    if (!m_byteOrderMark) stream.Seek(0, CFileStream::Begin);
  }
  // Where the bytes not yet taken into the model begin: the end of the last interchange or
  // mailbag record read. A parse that stops early keeps everything from here on.
  std::int64_t readUpTo = stream.Tell();
  bool limited = false;  // the caller's limit on interchanges ended the parse
  // A start whose header could not be read lies between readUpTo and the scan: those bytes are
  // kept (in front of the next interchange, or as the unread tail) instead of dropped as text.
  bool damagedSinceRead = false;
  EDIControlSet controls;  // the interchange control numbers read, for the repeated number check
  char tag[4];
  for (;;) {
    if (!stream.GoesOn()) return EDIParseResult::kStopped;
    const int kind = ScanForEnvelope(stream, tag);
    if (kind == kEndOfData) break;
    const std::int64_t afterTag = stream.Tell();
    const std::int64_t tagOffset = afterTag - 3;

    if (kind == kEnvelopeStart || kind == kBareHL7) {
      auto env = std::string_view(tag, 3) == "ISA" ? std::make_unique<CEDIEnv>(CEDIEnv::ReadingISA{})
                                                   : std::make_unique<CEDIEnv>();
      env->SetParent(this);
      // "envelope" is set once the header has been read: left empty, it tells a
      // start whose header failed from an interchange that failed later.
      env->SetProperty(EDIKey::kEnvelope, "");
      // Neighbours are mostly alike: the first record block is made to the records and values the
      // last one needed (a small interchange then leaves no unused records or bytes behind).
      if (GetLastEnvelope()) env->SegmentPool().MakeFirstBlockLike(GetLastEnvelope()->SegmentPool());
      const EDIParseResult r = env->Parse(stream, tag, GetLastEnvelope());
      if (stream.ParseStopped()) return EDIParseResult::kStopped;
      const bool headerRead = r == EDIParseResult::kParsed ||
                              (r == EDIParseResult::kDamaged && !env->GetProperty(EDIKey::kEnvelope).empty());
      if (kind == kEnvelopeStart && !headerRead) {
        // Not an envelope after all (or one too damaged to read): report it and
        // scan on right after the tag, so that a real start among the bytes the
        // header reader took is still found.
        ReportFalseStart(*env, tagOffset);
        if (inMailbag) {
          CEDIMailbagAck& ack = AddGeneratedAck("C");
          if (const char* code = DroppedEnvelopeCode(*env)) ack.codes.emplace_back(code);
          AddEnvelope(std::move(env));
          result = EDIParseResult::kDamaged;
        } else {
          damagedSinceRead = true;
        }
        stream.Seek(afterTag, CFileStream::Begin);
        if (m_messages.GetErrorCount() >= kScanErrorLimit) break;
        continue;
      }
      m_scanLine.clear();
      found = true;
      result = r;
      ++taken;
      if (damagedSinceRead) env->SetTextBefore(BytesBetween(stream, readUpTo, tagOffset));
      damagedSinceRead = false;
      // An interchange whose model lacks some of its bytes is written back as it was read.
      if (env->DroppedBytes() && !env->ModelWritesBytesOf(stream, tagOffset, stream.Tell()))
        env->KeepBytesAsRead(BytesBetween(stream, tagOffset, stream.Tell()));
      if (kind == kBareHL7) {
        AddEnvelope(std::move(env));
        readUpTo = stream.Tell();
        if (r == EDIParseResult::kParsed || r == EDIParseResult::kDamaged) continue;
        break;
      }
      if (r == EDIParseResult::kParsed) {
        NoteRepeatedControl(*env, controls);
        if (GetLastEnvelope()) env->SharePropertiesAlikeWith(*GetLastEnvelope());
        AddEnvelope(std::move(env));
        readUpTo = stream.Tell();
        if (taken == maxInterchanges) {
          limited = true;
          break;
        }
        continue;
      }
      ReportIncompleteEnvelope(*env, tagOffset);
      if (inMailbag) {
        CEDIMailbagAck& ack = AddGeneratedAck("C");
        if (const char* code = DroppedEnvelopeCode(*env)) ack.codes.emplace_back(code);
      }
      if (env->IsTrailerMissing()) {
        // The data ended before the trailer: what was read is shown, with the missing trailers
        // among its findings; a segment cut short is kept as read behind it.
        const std::int64_t notTaken = stream.Tell();
        AddEnvelope(std::move(env));
        if (openMailbag()) NoteTrailerMissing();
        KeepUnreadTail(stream, notTaken, openMailbag());
        ReportReadingStopped();
        return EDIParseResult::kDamaged;
      }
      // The interchange cannot be used: its bytes and all after them are kept as read.
      KeepUnreadTail(stream, readUpTo, openMailbag());
      ReportReadingStopped();
      return EDIParseResult::kDamaged;
    }

    // A mailbag record.
    m_scanLine.clear();
    found = true;
    const std::string_view recordTag(tag, 3);
    if (recordTag == "IH*" && inMailbag) {
      // A mailbag inside a mailbag ends the parse: it and everything after it are kept as read.
      m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kParse, ToPosition(tagOffset), "%s", EDIText::kMailbagStartInside));
      KeepUnreadTail(stream, readUpTo, openMailbag());
      ReportReadingStopped();
      result = EDIParseResult::kDamaged;
      break;
    }
    if (recordTag == "IT*" && !inMailbag) {
      m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kParse, ToPosition(tagOffset), "%s", EDIText::kMailbagEndOutside));
      result = EDIParseResult::kDamaged;
      std::vector<std::string> skipped;
      ReadMailbagValues(stream, skipped);
      damagedSinceRead = true;  // the record is no part of the model: kept as read
      continue;
    }
    if (recordTag == "IH*") inMailbag = true;
    if (recordTag == "IT*") inMailbag = false;
    result = ParseMailbagSegment(stream, tag);
    if (result != EDIParseResult::kParsed && result != EDIParseResult::kDamaged) {
      // The trailer failed its checks: it is kept with the rest, in place of the one the writer makes.
      KeepUnreadTail(stream, readUpTo, true);
      return result;
    }
    // A record the writer does not make again (a malformed one, or any record of a file whose
    // mailbag header was malformed) is kept as read, with the bytes around it.
    if (m_recordMalformed || !IsMailbag()) {
      damagedSinceRead = true;
      continue;
    }
    readUpTo = stream.Tell();
    damagedSinceRead = false;
    if (recordTag == "IT*") trailerTaken = true;
  }
  // The scan's error limit ended the parse before the data did, or a damaged header was the last start.
  if (!limited && (stream.PeekByte() >= 0 || damagedSinceRead)) {
    KeepUnreadTail(stream, readUpTo, openMailbag());
    ReportReadingStopped();
  } else if (!limited && found && !IsMailbag()) {  // mailbag records go out without line ends
    KeepTextAtEnd(stream, readUpTo);
  }
  if (inMailbag) {
    // Written back without the IT it did not have (or, when the parse stopped early, with the
    // unread bytes in its place).
    if (!trailerTaken) NoteTrailerMissing();
    AddGeneratedAck("R").codes.emplace_back("V1");
    m_messages.AddErrorF(EDICode::kMailbagNoTrailer, EDIText::kMailbagNoTrailer, GetProperty(EDIKey::kControl).c_str());
  }
  return found ? result : EDIParseResult::kNotRead;
}

EDIParseResult CEDIFile::ParseMailbagSegment(CFileStream& stream, const char* tag) {
  const std::string_view recordTag(tag, 3);
  const int position = ToPosition(stream.Tell() - 3);
  auto report = [&](int code, const char* text) { m_messages.AddError(CEDIParseMessage::FormatAt(code, position, "%s", text)); };
  std::vector<std::string> values;
  m_recordMalformed = true;  // until the record's form is found good
  switch (ReadMailbagValues(stream, values)) {
    case MailbagRead::TooLong:
      return EDIParseResult::kDamaged;
    case MailbagRead::TooManyValues:
      report(501, EDIText::kMailbagTooManyElements);
      return EDIParseResult::kDamaged;
    case MailbagRead::Ok: break;
  }
  if (recordTag == "IH*") {
    if (values.size() != std::size(kMailbagHeaderKeys)) {
      report(501, EDIText::kMailbagBadHeader);
      return EDIParseResult::kDamaged;
    }
    m_recordMalformed = false;
    SetMailbag(true);
    m_acksRead.clear();
    for (std::size_t i = 0; i < values.size(); ++i) SetProperty(kMailbagHeaderKeys[i], values[i]);
    return EDIParseResult::kParsed;
  }
  if (recordTag == "IA*") {
    if (values.size() < 2) {
      report(501, EDIText::kMailbagBadAck);
      return EDIParseResult::kDamaged;
    }
    m_recordMalformed = false;
    CEDIMailbagAck ack{values[0], values[1], {}};
    ack.codes.assign(std::make_move_iterator(values.begin() + 2), std::make_move_iterator(values.end()));
    m_acksRead.push_back(std::move(ack));
    return EDIParseResult::kParsed;
  }
  if (recordTag == "IT*") {
    if (values.size() != 3) {
      AddGeneratedAck("R").codes.emplace_back("V1");
      report(501, EDIText::kMailbagBadTrailer);
      return EDIParseResult::kDamaged;
    }
    m_recordMalformed = false;
    SetProperty(EDIKey::kTrailerControl, values[0]);
    SetProperty("trailer-ack-count", values[1]);
    SetProperty(EDIKey::kTrailerCount, values[2]);
    return CheckMailbagTrailer(position);
  }
  m_recordMalformed = false;
  return EDIParseResult::kParsed;
}

// The checks of a mailbag trailer, in order, stopping at the first failure; the
// generated record tells the outcome.
EDIParseResult CEDIFile::CheckMailbagTrailer(int position) {
  const std::string& control = GetProperty(EDIKey::kControl);
  const std::string& ackCount = GetProperty("trailer-ack-count");
  const std::string& envCount = GetProperty(EDIKey::kTrailerCount);
  const std::string& trailerControl = GetProperty(EDIKey::kTrailerControl);
  const std::size_t ackIndex = m_acksGenerated.size();
  AddGeneratedAck("A");
  auto fail = [&](const char* code, EDIParseResult result) {
    CEDIMailbagAck& ack = m_acksGenerated[ackIndex];
    ack.status = "C";
    ack.codes.emplace_back(code);
    return result;
  };
  const int acksRead = static_cast<int>(m_acksRead.size());
  if (ReadDecimal(ackCount) != acksRead) {
    m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kMailbagAckCount, position, EDIText::kMailbagAckCount, ackCount.c_str(), acksRead));
    return fail("A1", EDIParseResult::kDamaged);
  }
  if (ReadDecimal(envCount) != m_envCount) {
    m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kMailbagEnvelopeCount, position, EDIText::kMailbagEnvelopeCount, envCount.c_str(), m_envCount));
    return fail("B1", EDIParseResult::kDamaged);
  }
  if (trailerControl != control) {
    m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kMailbagControls, position, EDIText::kMailbagControls, control.c_str(), trailerControl.c_str()));
    return fail("C1", EDIParseResult::kDamaged);
  }
  if (!IsValidDate(GetProperty(EDIKey::kDate))) {
    m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kMailbagDateTime, position, EDIText::kMailbagDate, control.c_str()));
    return fail("J1", EDIParseResult::kBadMailbagDateTime);
  }
  if (!IsValidTime(GetProperty(EDIKey::kTime))) {
    m_messages.AddError(CEDIParseMessage::FormatAt(EDICode::kMailbagDateTime, position, EDIText::kMailbagTime, control.c_str()));
    return fail("K1", EDIParseResult::kBadMailbagDateTime);
  }
  return EDIParseResult::kParsed;
}

// --- Finding a transaction by its path ----------------------------------------

CEDITxn* CEDIFile::FindTransaction(std::string_view path) const {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() < 3) return nullptr;
  std::string sender, receiver;
  for (std::size_t i = 3; i < parts.size(); ++i) {
    if (dict_text::StartsWithNoCase(parts[i], "sender=")) sender = dict_text::Lower(parts[i].substr(7));
    else if (dict_text::StartsWithNoCase(parts[i], "receiver=")) receiver = dict_text::Lower(parts[i].substr(9));
  }
  for (CEDIEnv* env = GetFirstEnvelope(); env; env = env->GetNext()) {
    if (env->GetProperty(EDIKey::kControl) != parts[0]) continue;
    if (!sender.empty() && dict_text::Lower(env->GetProperty(EDIKey::kSenderId)) != sender) continue;
    if (!receiver.empty() && dict_text::Lower(env->GetProperty(EDIKey::kReceiverId)) != receiver) continue;
    for (CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext()) {
      if (group->GetProperty(EDIKey::kControl) != parts[1]) continue;
      for (CEDITxn* txn = group->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
        if (txn->GetProperty(EDIKey::kControl) == parts[2]) return txn;
      }
    }
  }
  return nullptr;
}
