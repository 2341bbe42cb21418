// Writers of the interchange and the file: each standard's header and trailer built from the
// interchange's properties and delimiter record, with every count taken from the model at the
// time of writing; the groups and transactions write themselves in between.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_util.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_header_as_read.h"
#include "engine/edi_headers.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn_util.h"
#include "engine/edi_txn.h"

namespace {

using namespace EDIKey;

// The envelope of the older X12 "BG" form.
constexpr char kBGEnvelope[] = "BG";

void AppendEnd(std::string& text, const CEDIDelimiters& d) {
  text += d.terminator;
  text += d.LineEnd();
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A control number without its leading blanks and zeros (the BG form writes it that way).
std::string WithoutLeadingZeros(std::string_view control) {
  const std::size_t first = control.find_first_not_of(" 0");
  return std::string(first == std::string_view::npos ? std::string_view() : control.substr(first));
}

// `value` cut or padded with blanks to exactly `width` characters.
void AppendFixed(std::string& text, std::string_view value, std::size_t width) {
  text.append(value.substr(0, width));
  if (value.size() < width) text.append(width - value.size(), ' ');
}

// Walks every transaction of every group of an interchange.
template <typename Fn>
void ForEachTransaction(const CEDIEnv& env, Fn&& fn) {
  for (CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext())
    for (CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) fn(*t);
}

// The number of segments tagged `tag` in all transactions.
int CountTagged(const CEDIEnv& env, std::string_view tag) {
  int count = 0;
  ForEachTransaction(env, [&](const CEDITxn& t) {
    for (CEDISeg* s = t.GetFirstSegment(); s; s = s->GetNext())
      if (tag == s->GetTag()) ++count;
  });
  return count;
}

bool FirstGroupVisible(const CEDIEnv& env) {
  return env.GetFirstGroup() && env.GetFirstGroup()->IsVisible();
}

// ISA defaults: column A for versions from 005 on, column B before.
struct ISADefault {
  const char* key;
  const char* columnA;
  const char* columnB;
};
constexpr ISADefault kISADefaults[] = {
    {kAuthQual, "00", "00"},     {kSecurityQual, "00", "00"}, {kSenderQual, "01", "01"},
    {kReceiverQual, "01", "01"}, {kStandard, "^", "U"},       {kVersion, "00501", "00307"},
    {kAck, "0", "0"},            {kTest, "P", "P"},
};

const char* ISADefaultOf(std::string_view key, bool columnA) {
  for (const ISADefault& d : kISADefaults)
    if (key == d.key) return columnA ? d.columnA : d.columnB;
  return "";
}

}  // namespace

// --- Interchange -------------------------------------------------------------------------

std::string_view CEDIEnv::TrailerLineEnd() const {
  switch (GetTrailerEnd()) {
    case kNoLineEnd: return {};
    case kLF: return "\n";
    case kCRLF: return "\r\n";
    case kCR: return "\r";
    case kLineEndOfRecord: break;
  }
  return m_delimiterRecord.LineEnd();
}

namespace {
// FNV-1a over every byte: the same bytes give the same digest however the writer cut them.
struct ByteDigest {
  std::uint64_t value = 14695981039346656037ull;
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      value ^= static_cast<unsigned char>(c);
      value *= 1099511628211ull;
    }
  }
};
}  // namespace

std::size_t CEDIEnv::ModelDigest() {
  ByteDigest digest;
  CFileStream sink;
  sink.OpenPieceOutput([&digest](std::string_view piece) {
    digest.Add(piece);
    return true;
  });
  WriteModel(sink);
  sink.Close();
  return static_cast<std::size_t>(digest.value);
}

void CEDIEnv::KeepBytesAsRead(std::string bytes) {
  Rare& rare = MakeRare();
  rare.bytesAsRead = std::move(bytes);
  rare.modelDigest = rare.bytesAsRead.empty() ? 0 : ModelDigest();
}

bool CEDIEnv::ModelWritesBytesOf(CFileStream& stream, std::int64_t from, std::int64_t to) {
  const std::int64_t at = stream.Tell();
  bool same = to > from && stream.Seek(from, CFileStream::Begin);
  std::int64_t left = to - from;
  std::string read;
  CFileStream model;
  model.OpenPieceOutput([&](std::string_view piece) {
    same = same && static_cast<std::int64_t>(piece.size()) <= left;
    if (!same) return false;
    read.resize(piece.size());
    same = stream.Read(read.data(), read.size()) == read.size() && std::string_view(read) == piece;
    left -= static_cast<std::int64_t>(piece.size());
    return same;
  });
  WriteModel(model);
  model.Close();
  stream.Seek(at, CFileStream::Begin);
  return same && left == 0;
}

bool CEDIEnv::EditedSinceRead() { return HasBytesAsRead() && ModelDigest() != GetRare()->modelDigest; }

int CEDIEnv::Write(CFileStream& stream) {
  // An interchange whose model lacks bytes it was read with goes back as it was read, unless it
  // was edited since.
  if (HasBytesAsRead() && !EditedSinceRead()) {
    stream.Write(GetRare()->bytesAsRead);
    return stream.WriteError() ? 0 : 1;
  }
  return WriteModel(stream);
}

int CEDIEnv::WriteModel(CFileStream& stream) {
  const bool hl7 = GetStandard() == EDIStandard::HL7;
  // HL7 read without a line end after its last segment, and an interchange whose data ended
  // before its trailer, end as they were read: the last segment with the line end (or none)
  // that followed it in the file.
  if ((hl7 && GetTrailerEnd() == kNoLineEnd) || (!hl7 && IsTrailerMissing() && GetTrailerEnd() != kLineEndOfRecord)) {
    std::string text;
    CFileStream buffer;
    buffer.OpenMemoryOutput(text);
    WriteInterchange(buffer);
    buffer.Close();
    std::string end(m_delimiterRecord.LineEnd());
    if (hl7) end.insert(end.begin(), m_delimiterRecord.terminator);
    if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) {
      text.resize(text.size() - end.size());
      if (!hl7) text += TrailerLineEnd();
    }
    stream.Write(text);
    return stream.WriteError() ? 0 : 1;
  }
  return WriteInterchange(stream);
}

int CEDIEnv::WriteInterchange(CFileStream& stream) {
  const int standard = GetStandard();
  for (CEDIGrp* g = GetFirstGroup(); g; g = g->GetNext()) {
    g->SetStandard(standard);
    for (CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) t->SetStandard(standard);
  }
  const CEDIDelimiters& d = m_delimiterRecord;
  switch (standard) {
    case EDIStandard::X12:
      WriteISA(stream);
      WriteServiceSegments(stream, 0);
      for (int i = 0; i < GetInterchangeAckCount(); ++i) {
        const CEDIInterchangeAck* ack = &GetInterchangeAck(i);
        std::string text = "TA1";
        for (const std::string* value :
             {&ack->control, &ack->date, &ack->time, &ack->ackCode, &ack->noteCode}) {
          text += d.element;
          text += *value;
        }
        AppendEnd(text, d);
        stream.Write(text);
      }
      break;
    case EDIStandard::EDIFACT:
      WriteUNA(stream);
      WriteUNB(stream);
      break;
    case EDIStandard::HL7: WriteFHS(stream); break;
    case EDIStandard::GEIS: WriteGES(stream); break;
    case EDIStandard::TRADACOMS: WriteSTX(stream); break;
    default: break;
  }
  if (HasRawBody()) stream.Write(GetRawBody());
  int groupsWritten = 0;
  int messagesWritten = 0;  // TRADACOMS message numbers run through the transmission
  for (CEDIGrp* g = GetFirstGroup(); g; g = g->GetNext()) {
    g->Write(stream, &messagesWritten);
    if (standard == EDIStandard::X12) WriteServiceSegments(stream, ++groupsWritten);
  }
  if (IsTrailerMissing()) return stream.WriteError() ? 0 : 1;
  switch (standard) {
    case EDIStandard::X12: WriteIEA(stream); break;
    case EDIStandard::EDIFACT: WriteUNZ(stream); break;
    case EDIStandard::HL7: WriteFTS(stream); break;
    case EDIStandard::GEIS: WriteGEE(stream); break;
    case EDIStandard::TRADACOMS: WriteEND(stream); break;
    default: break;
  }
  return stream.WriteError() ? 0 : 1;
}

void CEDIEnv::WriteServiceSegments(CFileStream& stream, int groupsBefore) const {
  // Segments kept after more groups than are left stand before the trailer.
  const bool last = groupsBefore >= m_ownCount;
  for (int i = 0; i < GetServiceSegmentCount(); ++i) {
    const CEDIServiceSegment& s = GetServiceSegment(i);
    if (s.groupsBefore == groupsBefore || (last && s.groupsBefore > groupsBefore))
      s.segment->Write(stream, m_delimiterRecord);
  }
}

void CEDIEnv::WriteISA(CFileStream& stream) {
  CEDIDelimiters& d = m_delimiterRecord;
  d.standard = EDIStandard::X12;
  std::string text;
  if (GetProperty(kEnvelope) == kBGEnvelope) {
    text = "BG";
    for (const char* key : {kAuthId, kSecurityId, kSenderId, kReceiverId, kDate, kTime}) {
      text += d.element;
      text += GetProperty(key);
    }
    text += d.element;
    text += WithoutLeadingZeros(GetProperty(kControl));
    text += d.terminator;
    stream.Write(text);
    return;
  }
  const std::string& version = GetProperty(kVersion);
  const bool columnA = version.size() > 2 && static_cast<unsigned char>(version[2]) >= '5';
  const bool repeatInISA11 = std::atoi(version.c_str()) >= 402 && d.repetition != 0;
  text.reserve(110);
  text = "ISA";
  text += d.element;
  for (const EDIFixedField& field : ISAHeaderFields()) {
    std::string_view value = GetProperty(field.key);
    const char repeat[2] = {d.repetition, 0};
    if (field.key == std::string_view(kStandard) && repeatInISA11) value = repeat;
    if (value.empty()) value = ISADefaultOf(field.key, columnA);
    AppendFixed(text, value, static_cast<std::size_t>(field.width));
    text += d.element;
  }
  if (d.component) text += d.component;  // (an interchange read without ISA16 is written as read)
  AppendEnd(text, d);
  stream.Write(text);
}

void CEDIEnv::WriteIEA(CFileStream& stream) {
  const CEDIDelimiters& d = m_delimiterRecord;
  std::string text;
  if (GetProperty(kEnvelope) == kBGEnvelope) {
    int transactions = 0;
    long long segments = 0;
    ForEachTransaction(*this, [&](const CEDITxn& t) {
      ++transactions;
      segments += t.GetSegmentCount();
    });
    text = "EG*" + WithoutLeadingZeros(GetProperty(kControl)) + "*" +
           std::to_string(m_ownCount) + "*" + std::to_string(transactions) + "*" +
           std::to_string(segments) + "\n";
    text += d.LineEnd();
    stream.Write(text);
    return;
  }
  text = "IEA";
  text += d.element;
  text += std::to_string(m_ownCount);
  text += d.element;
  text += GetProperty(kControl);
  text += d.terminator;
  text += TrailerLineEnd();
  stream.Write(text);
}

void CEDIEnv::WriteUNA(CFileStream& stream) {
  const CEDIDelimiters& d = m_delimiterRecord;
  const bool defaults = d.component == ':' && d.element == '+' && d.decimal == '.' &&
                        d.terminator == '\'' && d.repetition == '*' && d.release == '?';
  if (!HadUNA() && defaults) return;
  std::string text = "UNA";
  for (char c : {d.component, d.element, d.decimal, d.release ? d.release : ' ', d.repetition,
                 d.terminator})
    text += c;
  text += d.LineEnd();
  stream.Write(text);
}

void CEDIEnv::AppendParty(std::string& text, const char* idKey, const char* qualKey,
                          const char* returnKey) const {
  const CEDIDelimiters& d = m_delimiterRecord;
  text += d.element;
  text += Upper(GetProperty(idKey));
  const std::string& qual = GetProperty(qualKey);
  if (!qual.empty()) {
    text += d.component;
    text += returnKey ? Upper(qual) : qual;  // a TRADACOMS name stays as it is
  }
  if (!returnKey) return;
  const std::string& address = GetProperty(returnKey);
  if (!address.empty()) {
    text += d.component;
    if (qual.empty()) text += d.component;
    text += address;
  }
}

void CEDIEnv::WriteUNB(CFileStream& stream) {
  const CEDIDelimiters& d = m_delimiterRecord;
  if (const CEDIHeaderAsRead* asRead = HeaderAsRead(); asRead && asRead->Is("UNB")) {
    asRead->Write(stream, d, *this, [](const EDIHeaderField& f, const std::string& value, bool changed) {
      if (changed && f.key == std::string_view(kAck)) return std::optional<std::string>(value == "1" ? value : "");
      if (changed && f.key == std::string_view(kTest))
        return std::optional<std::string>(value == "T" ? "1" : value == "P" ? "" : value);
      return CEDIHeaderAsRead::ChangedOnly(f, value, changed);
    });
    return;
  }
  std::string text = "UNB";
  text += d.element;
  text += GetProperty(kStandard);
  text += d.component;
  EDIAppendReleased(text, GetProperty(kVersion), d);
  AppendParty(text, kSenderId, kSenderQual, kSenderReturn);
  AppendParty(text, kReceiverId, kReceiverQual, kReceiverReturn);
  text += d.element;
  EDIAppendReleased(text, GetProperty(kDate), d);
  text += d.component;
  EDIAppendReleased(text, GetProperty(kTime), d);
  text += d.element;
  EDIAppendReleased(text, GetProperty(kControl), d);
  std::string pending;
  const std::string& security = GetProperty(kSecurityId);
  if (!security.empty()) {
    text += d.element;
    text += security;
    const std::string& qual = GetProperty(kSecurityQual);
    if (!qual.empty()) {
      text += d.component;
      text += qual;
    }
  } else {
    pending += d.element;
  }
  for (const char* key : {kAppRef, kPriority, kAck, kAuthId, kTest})
    AppendOptionalElement(key, text, pending);
  AppendEnd(text, d);
  stream.Write(text);
}

void CEDIEnv::AppendOptionalElement(const char* key, std::string& out, std::string& pending) const {
  std::string value = GetProperty(key);
  if (key == std::string_view(kAck) && value != "1") value.clear();
  if (key == std::string_view(kTest)) {
    if (value == "T") value = "1";
    else if (value == "P") value.clear();
  }
  if (value.empty()) {
    pending += m_delimiterRecord.element;
    return;
  }
  out += pending;
  out += m_delimiterRecord.element;
  out += value;
  pending.clear();
}

void CEDIEnv::WriteUNZ(CFileStream& stream) {
  const CEDIDelimiters& d = m_delimiterRecord;
  // Messages without UNG stand in implicit groups: UNZ counts the messages, of every such
  // group (an acknowledgement of several groups holds one implicit group per reply).
  int count = m_ownCount;
  if (GetFirstGroup() && !GetFirstGroup()->IsVisible()) {
    count = 0;
    for (const CEDIGrp* g = GetFirstGroup(); g; g = g->GetNext()) count += g->GetTransactionCount();
  }
  std::string text = "UNZ";
  text += d.element;
  EDIAppendReleased(text, std::to_string(count), d);
  text += d.element;
  EDIAppendReleased(text, GetProperty(kControl), d);
  text += d.terminator;
  text += TrailerLineEnd();
  stream.Write(text);
}

void CEDIEnv::WriteSTX(CFileStream& stream) {
  const CEDIDelimiters& d = m_delimiterRecord;
  std::string standard = GetProperty(kStandard);
  if (IsReconciliationFile() && standard.size() < 4) standard += 'A';
  if (const CEDIHeaderAsRead* asRead = HeaderAsRead(); asRead && asRead->Is("STX")) {
    asRead->Write(stream, d, *this, [&](const EDIHeaderField& f, const std::string& value, bool changed) {
      if (f.key == std::string_view(kStandard) && standard != value) return std::optional<std::string>(standard);
      return CEDIHeaderAsRead::ChangedOnly(f, value, changed);
    });
    return;
  }
  std::string text = "STX";
  text += d.tagSeparator;
  text += standard;
  text += d.component;
  text += GetProperty(kVersion);
  AppendParty(text, kSenderId, kSenderName, nullptr);
  AppendParty(text, kReceiverId, kReceiverName, nullptr);
  text += d.element;
  text += GetProperty(kDate);
  text += d.component;
  text += GetProperty(kTime);
  text += d.element;
  text += GetProperty(kControl);
  std::string pending;
  for (const char* key : {kAuthId, kAppRef, kPriority}) AppendOptionalElement(key, text, pending);
  AppendEnd(text, d);
  stream.Write(text);
}

void CEDIEnv::WriteEND(CFileStream& stream) {
  const CEDIDelimiters& d = m_delimiterRecord;
  const int count = FirstGroupVisible(*this) ? m_ownCount : CountTagged(*this, "MHD");
  std::string text = "END";
  if (d.tagSeparator) text += d.tagSeparator;
  EDIAppendReleased(text, std::to_string(count), d);
  text += d.terminator;
  text += TrailerLineEnd();
  stream.Write(text);
}

bool CEDIEnv::IsReconciliationFile() const {
  const CEDITxn* txn = GetFirstGroup() ? GetFirstGroup()->GetFirstTransaction() : nullptr;
  const CEDISeg* last = txn ? txn->GetLastSegment() : nullptr;
  const CEDISeg* before = last ? last->GetPrev() : nullptr;
  return before && std::string_view(before->GetTag()) == "RSG";
}

bool CEDIEnv::WritesHL7Envelope() const { return GetProperty(kVisible) != kFalse; }

void CEDIEnv::WriteFHS(CFileStream& stream) {
  if (!WritesHL7Envelope()) return;
  const CEDIDelimiters& d = m_delimiterRecord;
  std::string text = "FHS";
  text += d.element;
  AppendHL7EncodingCharacters(text, d, GetProperty(kEncodingChars));
  text += d.element;
  bool first = true;
  for (const char* key : {kSenderApp, kSenderId, kReceiverApp, kReceiverId, kDate, kSecurityId,
                          kName, kHeaderComment, kControl, kReferenceId}) {
    if (!first) text += d.element;
    first = false;
    text += GetProperty(key);
  }
  while (!text.empty() && text.back() == d.element) text.pop_back();
  AppendEnd(text, d);  // HL7 has a line end byte only when read with CR LF
  stream.Write(text);
}

void CEDIEnv::WriteFTS(CFileStream& stream) {
  if (!WritesHL7Envelope()) return;
  const CEDIDelimiters& d = m_delimiterRecord;
  const int count = FirstGroupVisible(*this) ? m_ownCount : CountTagged(*this, "MSH");
  std::string text = "FTS";
  text += d.element;
  text += std::to_string(count);
  AppendEnd(text, d);
  stream.Write(text);
}

void CEDIEnv::WriteGES(CFileStream& stream) {
  char line[160];
  std::snprintf(line, sizeof line, "GESGEIS1.000%-2.2s%-15.15s%-2.2s%-15.15s",
                GetProperty(kSenderQual).c_str(), GetProperty(kSenderId).c_str(),
                GetProperty(kReceiverQual).c_str(), GetProperty(kReceiverId).c_str());
  std::string text = line;
  text += GetProperty(kDate);
  text += GetProperty(kTime);
  std::snprintf(line, sizeof line, "%9.9s%15s\n", GetProperty(kControl).c_str(),
                GetProperty(kStandard).c_str());
  text += line;
  stream.Write(text);
}

void CEDIEnv::WriteGEE(CFileStream& stream) {
  int lines = 2;
  for (char c : GetRawBody())
    if (c == '\n') ++lines;
  std::string text = "GEE";
  char count[32];
  std::snprintf(count, sizeof count, "%6.6d", lines);
  text += count;
  const std::string& control = GetProperty(kControl);
  if (control.size() < 9) text.append(9 - control.size(), ' ');
  text += control;
  text += '\n';
  stream.Write(text);
}

// --- File ----------------------------------------------------------------------------------

namespace {

constexpr const char* kMailbagHeaderKeys[] = {
    kVersion,   "logon-id", "logon-password", kSenderQual, kSenderId, kReceiverQual,
    kReceiverId, kDate,     kTime,            "tz",        kControl,  kTest};

}  // namespace

void CEDIFile::WriteIA(CFileStream& stream, const CEDIMailbagAck& record) {
  std::string text = "IA*" + record.control + "*" + record.status;
  for (const std::string& code : record.codes) text += "*" + code;
  text += '~';
  stream.Write(text);
}

void CEDIFile::WriteIASegments(CFileStream& stream) {
  for (const CEDIMailbagAck& record : m_acksRead) WriteIA(stream, record);
}

EDIWriteResult CEDIFile::Write(CFileStream& stream) {
  if (m_byteOrderMark) stream.Write(kByteOrderMark);
  if (IsMailbag()) {
    std::string text = "IH";
    for (const char* key : kMailbagHeaderKeys) text += "*" + GetProperty(key);
    text += '~';
    stream.Write(text);
    WriteIASegments(stream);
  }
  // A write that failed (a full disk, a piece output told to stop) goes no further.
  for (CEDIEnv* env = GetFirstEnvelope(); env && !stream.WriteError(); env = env->GetNext()) {
    stream.Write(env->GetTextBefore());
    env->Write(stream);
  }
  // A parse that stopped inside the mailbag did not read its IT: that is in the unread tail. A
  // mailbag whose data ended without one is written without one.
  if (IsMailbag() && !IsTrailerMissing() && !(m_unreadTailInMailbag && !m_unreadTail.empty())) {
    stream.Write("IT*" + GetProperty(kControl) + "*" + std::to_string(m_acksRead.size()) + "*" +
                 std::to_string(m_envCount) + "~");
  }
  stream.Write(m_unreadTail);
  stream.Write(m_textAtEnd);
  return stream.WriteError() ? EDIWriteResult::kFailed : EDIWriteResult::kWritten;
}

namespace {
// Every control number the file's bytes carry, interchange by interchange, as one list of texts.
std::vector<std::string> ControlNumbers(const CEDIFile& file) {
  std::vector<std::string> out;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    // Bare HL7 messages stand in an implicit envelope that is not written.
    if (env->GetStandard() != EDIStandard::HL7 || env->WritesHL7Envelope())
      out.push_back("I" + env->GetProperty(kControl));
    // A TRADACOMS batch and message carry no control number of the model's (MHD numbers the
    // messages through the transmission).
    if (env->GetStandard() == EDIStandard::TRADACOMS) continue;
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) {
      // An implicit group (messages without UNG) has no control number of its own in the bytes.
      if (g->IsVisible()) out.push_back("G" + g->GetProperty(kControl));
      for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t))
        out.push_back("T" + t->GetProperty(kControl));
    }
  }
  return out;
}
}  // namespace

bool CEDIFile::WriteReadingBackTheSame(std::string& bytes, bool dropAfterWrite) {
  // Written twice: once to count its bytes, then into a text of that size. Grown as it is
  // written, the text of a large reply would hold up to twice its bytes; kept in pieces and
  // joined, the pieces' memory would stay with the process beside the joined text.
  bytes.clear();
  std::size_t size = 0;
  CFileStream count;
  count.OpenPieceOutput([&size](std::string_view piece) {
    size += piece.size();
    return true;
  });
  Write(count);
  if (!count.Close()) return false;
  std::string whole;
  whole.reserve(size);
  CFileStream out;
  out.OpenPieceOutput([&whole](std::string_view piece) {
    whole += piece;
    return true;
  });
  Write(out);
  if (!out.Close()) return false;
  // What the bytes must read back as; then the model they were written from can go before the
  // model read from them is made.
  const std::vector<std::string> expected = ControlNumbers(*this);
  if (dropAfterWrite) DeleteEnvelopes();
  bytes = std::move(whole);
  CFileStream in;
  in.OpenMemory(bytes);
  CEDIFile again;
  return again.Parse(in, -1) == EDIParseResult::kParsed && again.GetErrorCount() == 0 &&
         again.GetUnreadTail().empty() && ControlNumbers(again) == expected;
}

EDIWriteResult CEDIFile::WriteFile(const std::string& path, bool append) {
  std::string bytes;
  CFileStream out;
  out.OpenMemoryOutput(bytes);
  Write(out);
  out.Close();
  const bool ok = append ? tarn::AppendToFile(path, bytes) : tarn::WriteFileReplacing(path, bytes);
  return ok ? EDIWriteResult::kWritten : EDIWriteResult::kFailed;
}

EDIWriteResult CEDIFile::WriteHandle(int fd) {
  std::string bytes;
  CFileStream out;
  out.OpenMemoryOutput(bytes);
  Write(out);
  out.Close();
  return tarn::WriteToHandle(fd, bytes) ? EDIWriteResult::kWritten : EDIWriteResult::kFailed;
}
