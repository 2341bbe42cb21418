// GEIS and private-file envelopes: line-oriented envelopes of other networks.
// Their header and trailer fields become interchange properties; the body in
// between is not parsed but kept as raw bytes and written back unchanged.

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/edi_env.h"
#include "engine/edi_headers.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"

namespace {

using namespace EDIKey;

// Lines and records are read up to this many bytes; a longer one ends the envelope.
constexpr std::size_t kMaxLine = 1024;

// GEIS header line, columns counted from the 'G' of "GES".
constexpr EDIFixedField kGESFields[] = {
    {kSenderQual, 2, 12}, {kSenderId, 15, 14}, {kReceiverQual, 2, 29}, {kReceiverId, 15, 31},
    {kDate, 6, 46},       {kTime, 4, 52},      {kControl, 9, 56},      {kStandard, 1, 79},
};

// Private-file header record (80 bytes), columns counted from the 'P' of "PRH".
constexpr std::size_t kPRHSize = 80;
constexpr std::size_t kPRHDelimiterAt = 79;
constexpr EDIFixedField kPRHFields[] = {
    {kSenderQual, 2, 3},  {kSenderId, 15, 5},  {kReceiverQual, 2, 20}, {kReceiverId, 15, 22},
    {kDate, 6, 37},       {kTime, 4, 43},      {kVersion, 12, 47},     {kControl, 9, 59},
    {kTest, 1, 68},       {"appid", 3, 69},    {"format", 1, 72},
};

enum class LineEnd {
  Ended,      // the line end (or record delimiter) was read and is the line's last byte
  EndOfData,  // the data ended after at least one byte: the file's last line without a line end
  Nothing,    // the data had ended already
  TooLong,    // the maximum was reached before a line end
};

// Reads bytes into `line` up to and including the first byte `isEnd` accepts,
// at most kMaxLine bytes.
template <typename IsEnd>
LineEnd ReadUntil(CFileStream& stream, std::string& line, IsEnd isEnd) {
  line.clear();
  while (line.size() < kMaxLine) {
    int b = stream.GetByte();
    if (b < 0) return line.empty() ? LineEnd::Nothing : LineEnd::EndOfData;
    line += static_cast<char>(b);
    if (isEnd(b)) return LineEnd::Ended;
  }
  return LineEnd::TooLong;
}

// A text line ends at CR or LF; a CR LF pair is one line end, so files with
// CR LF, LF or CR line ends all count one line per line.
LineEnd ReadTextLine(CFileStream& stream, std::string& line) {
  LineEnd end = ReadUntil(stream, line, [](int b) { return b == '\r' || b == '\n'; });
  if (end == LineEnd::Ended && line.back() == '\r' && stream.PeekByte() == '\n') line += static_cast<char>(stream.GetByte());
  return end;
}

LineEnd ReadRecord(CFileStream& stream, std::string& record, char delimiter) {
  const int d = static_cast<unsigned char>(delimiter);
  return ReadUntil(stream, record, [d](int b) { return b == d; });
}

bool IsLineRead(LineEnd end) { return end == LineEnd::Ended || end == LineEnd::EndOfData; }

// The line without its line end (or record delimiter) and a CR before it.
std::string_view WithoutLineEnd(std::string_view line, LineEnd end) {
  if (end == LineEnd::Ended) line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view StripBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Columns [first, first + length) of a text, as far as the text reaches.
std::string_view Columns(std::string_view text, std::size_t first, std::size_t length) {
  if (first >= text.size()) return {};
  return text.substr(first, length);
}

// A fixed-column field, stripped of blanks at both ends.
std::string GetFixedField(std::string_view text, std::size_t first, std::size_t length) {
  return std::string(StripBlanks(Columns(text, first, length)));
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A trailer field that may be left blank: empty or starting with a blank counts as blank.
bool IsBlankField(std::string_view field) { return field.empty() || field.front() == ' '; }

}  // namespace

std::span<const EDIFixedField> GEISHeaderFields() { return kGESFields; }
std::span<const EDIFixedField> PrivateFileHeaderFields() { return kPRHFields; }

EDIParseResult CEDIEnv::ParseGEIS(CFileStream& stream, int& count) {
  SetRawBodyFlag(true);
  count = 0;
  std::string line;
  LineEnd end = ReadTextLine(stream, line);
  if (IsLineRead(end)) {
    // The scanner has taken "GES"; put it back in front so the columns count from its 'G'.
    std::string header = "GES";
    header += WithoutLineEnd(line, end);
    for (const EDIFixedField& f : kGESFields) SetProperty(f.key, GetFixedField(header, f.start, f.width));
    count = 1;
  }
  std::string body;
  for (;;) {
    end = ReadTextLine(stream, line);
    if (!IsLineRead(end)) break;
    ++count;
    if (StartsWith(line, "GEE")) {
      std::string_view trailer = WithoutLineEnd(line, end);
      SetProperty(kTrailerControl, Columns(trailer, 9, std::string_view::npos));
      SetProperty(kTrailerCount, GetFixedField(trailer, 3, 6));
      SetRawBody(std::move(body));
      return EDIParseResult::kParsed;
    }
    body += line;
  }
  m_messages.AddErrorF(EDICode::kCountWrong, "%s", EDIText::kGeisIncomplete);
  return EDIParseResult::kDamaged;
}

EDIParseResult CEDIEnv::ParsePrivateFile(CFileStream& stream, int& count) {
  SetRawBodyFlag(true);
  count = 0;
  char header[kPRHSize] = {'P', 'R', 'H'};
  if (stream.Read(header + 3, kPRHSize - 3) != kPRHSize - 3) {
    // The file ends inside the header: none of its fields is taken.
    m_messages.AddErrorF(EDICode::kSegmentTerminator, "%s", EDIText::kPrhTooShort);
    return EDIParseResult::kDamaged;
  }
  const std::string_view headerText(header, kPRHSize);
  for (const EDIFixedField& f : kPRHFields) SetProperty(f.key, GetFixedField(headerText, f.start, f.width));
  const char delimiter = header[kPRHDelimiterAt];
  std::string body(headerText);
  count = 1;  // the private file is one object, whatever its number of records
  std::string record;
  for (;;) {
    LineEnd end = ReadRecord(stream, record, delimiter);
    if (!IsLineRead(end)) break;
    body += record;
    if (StartsWith(record, "PRT")) {
      std::string_view trailer = WithoutLineEnd(record, end);
      std::string_view control = Columns(trailer, 12, std::string_view::npos);
      SetProperty(kTrailerControl, IsBlankField(control) ? std::string(GetProperty(kControl)) : std::string(control));
      std::string_view reported = Columns(trailer, 3, 9);
      SetProperty(kTrailerCount, IsBlankField(reported) ? std::string_view("1") : StripBlanks(reported));
      SetRawBody(std::move(body));
      return EDIParseResult::kParsed;
    }
  }
  m_messages.AddErrorF(EDICode::kCountWrong, "%s", EDIText::kPrivateIncomplete);
  return EDIParseResult::kDamaged;
}
