// The segment reader packs values sixteen bytes at a time where it can (SSE2 on x86-64) and byte
// by byte elsewhere; the tag reader takes a tag straight from the stream's buffer. Every way must
// give the model the byte-by-byte reading gave.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/tests/scratch.h"
#include "engine/edi_chunks.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_parse_progress.h"
#include "engine/edi_seg.h"
#include "engine/edi_stop_bytes.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "engine/tests/test_util.h"
#include "engine/tests/write_util.h"

namespace {

// The packed values of a segment that keeps its own.
std::string OwnPacked(const CEDISeg& seg) {
  std::string scratch;
  EXPECT_FALSE(seg.ValuesInInput());
  return std::string(seg.GetBuffer(scratch));
}


using Kind = EDIStopBytes::Kind;

// Packs byte by byte for the life of the scope.
class PortablePacking {
 public:
  PortablePacking() { EDIStopBytes::UsePortable(true); }
  ~PortablePacking() { EDIStopBytes::UsePortable(false); }
};

struct StopCase {
  const char* name;
  int terminator, element, component, repeat, decide1, decide2;
  std::vector<std::pair<int, Kind>> kinds;  // bytes and the kind each must have
};

std::vector<StopCase> StopCases() {
  using K = EDIStopBytes;
  return {
      {"x12", '~', '*', '>', '^', -1, -1,
       {{'~', K::kEnd}, {'*', K::kElement}, {'>', K::kComponent}, {'^', K::kRepeat}, {'\n', K::kDecide},
        {'\r', K::kDecide}, {0, K::kDecide}, {5, K::kDecide}, {'A', K::kOrdinary}, {0xC4, K::kOrdinary},
        {0x0E, K::kOrdinary}}},
      {"x12 without repeats, line feed ends", '\n', '*', ':', -1, -1, -1,
       {{'\n', K::kEnd}, {'\r', K::kDecide}, {'^', K::kOrdinary}, {':', K::kComponent}}},
      {"edifact", '\'', '+', ':', -1, '?', -1,
       {{'\'', K::kEnd}, {'+', K::kElement}, {':', K::kComponent}, {'?', K::kDecide}, {'*', K::kOrdinary}}},
      {"control characters as delimiters", 0x1C, 0x1D, 0x1F, 0x0B, -1, -1,
       {{0x1C, K::kEnd}, {0x1D, K::kElement}, {0x1F, K::kComponent}, {0x0B, K::kRepeat}, {0x0C, K::kDecide}}},
      {"the first named wins", '~', '*', '*', '~', ':', -1,
       {{'~', K::kEnd}, {'*', K::kElement}, {':', K::kDecide}}},
      {"line ends and NUL as separators need a decision", '~', '\r', '\n', -1, -1, -1,
       {{'\r', K::kDecide}, {'\n', K::kDecide}, {'~', K::kEnd}}},
      {"none at all", -1, -1, -1, -1, -1, -1, {{'~', K::kOrdinary}, {0, K::kDecide}, {'\r', K::kDecide}}},
  };
}

// A reference walk: what packing src must give up to the first byte that ends or needs a decision.
struct Walk {
  std::string out;
  std::size_t in = 0;  // the ending or deciding byte (avail when none)
  Kind stop = Kind::kOrdinary;
};

Walk WalkBytes(const EDIStopBytes& stops, const std::string& src) {
  Walk w;
  for (; w.in < src.size(); ++w.in) {
    const auto b = static_cast<unsigned char>(src[w.in]);
    const Kind kind = stops.KindOf(b);
    if (kind == Kind::kEnd || kind == Kind::kDecide) {
      w.stop = kind;
      return w;
    }
    // A separator is its level byte alone (ordinary bytes are never one: the control bytes
    // from 1 to 4 need a decision unless they are delimiters).
    w.out += static_cast<char>(kind == Kind::kOrdinary ? b : static_cast<unsigned char>(kind));
  }
  return w;
}

using PackFn = EDIStopBytes::Packed (EDIStopBytes::*)(char*, std::size_t, const unsigned char*, std::size_t) const;

// Pack must agree with the walk: the same bytes for what it took, the same end, and it may stop
// early only where it says it does (too little input or room left).
void CheckPack(const EDIStopBytes& stops, PackFn pack, const std::string& src, std::size_t offset, std::size_t room) {
  std::string input(offset, 'q');
  input += src;
  std::vector<char> dst(room + 1, '#');
  const auto* at = reinterpret_cast<const unsigned char*>(input.data()) + offset;
  const EDIStopBytes::Packed r = (stops.*pack)(dst.data(), room, at, src.size());
  const Walk w = WalkBytes(stops, src);
  ASSERT_LE(r.in, w.in + (r.ended ? 1 : 0));
  ASSERT_LE(r.out, room);
  EXPECT_EQ(dst[room], '#');  // nothing written beyond the room
  const std::string took = src.substr(0, r.ended ? r.in - 1 : r.in);
  const Walk part = WalkBytes(stops, took);
  EXPECT_EQ(std::string(dst.data(), r.out), part.out);
  int elements = 0;
  std::size_t separators = 0;
  for (std::size_t i = 0; i < part.out.size(); ++i) {
    if (static_cast<unsigned char>(part.out[i]) - 1u >= 4u) continue;
    ++separators;
    if (part.out[i] == EDIStopBytes::kElement) ++elements;
  }
  EXPECT_EQ(r.elements, elements) << "elements";
  EXPECT_EQ(r.separators, separators) << "separators";
  EXPECT_LE(r.WideOut(), room);
  if (r.ended) {
    EXPECT_EQ(w.stop, Kind::kEnd);
    EXPECT_EQ(r.in, w.in + 1);
  } else if (r.in != w.in || w.stop != Kind::kDecide) {
    // Stopped short of the walk's stop (not at a byte that needs a decision, which it leaves
    // untaken): only for want of input or room.
    EXPECT_TRUE(src.size() - r.in < EDIStopBytes::kPackInput || room - r.WideOut() < EDIStopBytes::kPackRoom)
        << "in " << r.in << " of " << src.size() << ", out " << r.WideOut() << " of " << room;
  }
}

// Deterministic pseudo-random texts over an alphabet that favours the delimiters.
std::string RandomText(std::uint32_t& seed, std::size_t length, const std::string& alphabet) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    text += alphabet[(seed >> 8) % alphabet.size()];
  }
  return text;
}

TEST(StopBytes, KindsFollowTheDelimitersAndControlBytes) {
  for (const StopCase& c : StopCases()) {
    SCOPED_TRACE(c.name);
    EDIStopBytes stops;
    stops.Set(c.terminator, c.element, c.component, c.repeat, c.decide1, c.decide2);
    for (const auto& [byte, kind] : c.kinds) EXPECT_EQ(stops.KindOf(static_cast<unsigned char>(byte)), kind) << byte;
    // Every control byte up to CR stops, one way or the other.
    for (int b = 0; b <= EDIStopBytes::kControlsUpTo; ++b)
      EXPECT_NE(stops.KindOf(static_cast<unsigned char>(b)), Kind::kOrdinary) << b;
  }
}

TEST(StopBytes, PackAgreesWithTheByteRulesEveryWay) {
  std::vector<std::pair<const char*, PackFn>> ways = {{"byte by byte", &EDIStopBytes::PackPortable}};
#ifdef EDI_STOP_BYTES_SSE2
  ways.push_back({"sixteen at a time", &EDIStopBytes::PackSse2});
#endif
  for (const StopCase& c : StopCases()) {
    EDIStopBytes stops;
    stops.Set(c.terminator, c.element, c.component, c.repeat, c.decide1, c.decide2);
    std::string alphabet = "ABCDEFGHabc0123456789 ";
    for (int d : {c.terminator, c.element, c.component, c.repeat, c.decide1, c.decide2})
      if (d >= 0) alphabet += std::string(3, static_cast<char>(d));
    alphabet += std::string("\r\n") + '\0' + '\x05' + '\xC4';
    std::uint32_t seed = 7;
    for (const auto& [way, pack] : ways) {
      for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 64u, 100u, 300u}) {
        for (std::size_t offset = 0; offset < 16; offset += 5) {
          for (std::size_t room : {64u, 65u, 80u, 1000u}) {
            SCOPED_TRACE(std::string(c.name) + ", " + way + ", length " + std::to_string(length) + ", offset " +
                         std::to_string(offset) + ", room " + std::to_string(room));
            // A random text, the same with only ordinary bytes (long runs), and runs of
            // separators (a stop in every byte).
            CheckPack(stops, pack, RandomText(seed, length, alphabet), offset, room);
            CheckPack(stops, pack, RandomText(seed, length, "ABCDEFGHIJ"), offset, room);
            if (c.element >= 0) CheckPack(stops, pack, std::string(length, static_cast<char>(c.element)), offset, room);
          }
        }
      }
    }
  }
}

// Segments read one after the other from one stream, both ways: the same values, counts, messages
// and stream positions.
struct ReadSegmentResult {
  int result;
  std::string values;
  int elements;
  int errors;
  std::int64_t after;
};

std::vector<ReadSegmentResult> ReadAll(const std::string& text, CEDIDelimiters d, const char* tag) {
  std::vector<ReadSegmentResult> all;
  CFileStream in;
  in.OpenMemory(text);
  while (in.PeekByte() >= 0 && all.size() < 10000) {
    CEDISeg seg(tag);
    const int result = seg.Read(in, d);
    all.push_back({result, std::string(OwnPacked(seg)), seg.GetElementCount(), seg.GetErrorCount(), in.Tell()});
    if (result == 0) break;
  }
  return all;
}

TEST(SegRead, PackedAndByteByByteReadingAgree) {
  struct Case {
    const char* name;
    int standard;
    char terminator;
    char trailing;
    std::string text;
  };
  std::string longValue(70, 'V');
  std::vector<Case> cases = {
      {"x12 short and long values, line feeds", EDIStandard::X12, '~', '\n',
       "BEG*00*SA*PO8288913**20261213~\nN1*ST*ACME STORE 229*92*11866~\nPO1*1*15*EA*148.10**UP*059173628459*VN*"
       "ITEM47123~\nPID*F****" + longValue + "*" + longValue + ":" + longValue + "~\nCTT*10~\n" +
           std::string(40, '*') + "~\nA:B:C:D:E:F:G:H:I:J:K:L:M:N:O:P:Q:R~\n"},
      {"x12 with CR LF and control bytes in values", EDIStandard::X12, '~', '\n',
       "REF*DP*849\r~\nMSG*" + longValue + "\x05" + longValue + "~\nMSG*ONE" + std::string(1, '\0') + "TWO*" +
           longValue + "~\n"},
      {"edifact releases, and a line feed that changes the terminator", EDIStandard::EDIFACT, '\'', 0,
       "FTX+AAA+++" + longValue + "?+" + longValue + "?:" + longValue + "??" + longValue +
           "'NAD+BY+5412345000013::9'IMD+F++:::" + longValue + "\nQTY+21:48\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIDelimiters d = DelimitersOf(c.standard);
    d.terminator = c.terminator;
    if (c.standard == EDIStandard::X12) d.component = ':';
    d.trailing = c.trailing;
    const std::vector<ReadSegmentResult> packed = ReadAll(c.text, d, "TXT");
    std::vector<ReadSegmentResult> portable;
    {
      PortablePacking bytes;
      portable = ReadAll(c.text, d, "TXT");
    }
    ASSERT_EQ(packed.size(), portable.size());
    ASSERT_GE(packed.size(), 3u);
    for (std::size_t i = 0; i < packed.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(packed[i].result, portable[i].result);
      EXPECT_EQ(packed[i].values, portable[i].values);
      EXPECT_EQ(packed[i].elements, portable[i].elements);
      EXPECT_EQ(packed[i].errors, portable[i].errors);
      EXPECT_EQ(packed[i].after, portable[i].after);
    }
  }
  // What the first X12 case reads, spelled out: a long value with components, forty empty
  // elements, eighteen components.
  CEDIDelimiters d = X12Delimiters();
  d.trailing = '\n';
  const std::vector<ReadSegmentResult> read = ReadAll(cases[0].text, d, "TXT");
  ASSERT_EQ(read.size(), 7u);
  EXPECT_EQ(read[3].values, std::string("PID\0\1F\0\1\0\1\0\1\0\1", 14) + longValue + std::string("\0\1", 2) + longValue +
                                std::string("\0\2", 2) + longValue + std::string("\0\0", 2));
  EXPECT_EQ(read[3].elements, 7);  // the tag is read as a value here
  EXPECT_EQ(read[5].elements, 41);
  EXPECT_EQ(read[6].elements, 1);
  EXPECT_EQ(read[6].values.size(), 18u + 17u * 2u + 2u);
}

// Values around the length the reader's own buffer takes: read whole either way, and reported
// as read long from the same byte on.
TEST(SegRead, TheLongestSegmentIsTheSameEitherWay) {
  CEDIDelimiters d = X12Delimiters();
  for (std::size_t length = EDIPacked::kMaxReadBytes - 70; length <= EDIPacked::kMaxReadBytes + 3; ++length) {
    SCOPED_TRACE(length);
    // A plain value, and one with a separator every 9 bytes (each stored as two).
    std::string plain(length, 'x');
    std::string split;
    while (split.size() < length) split += split.size() % 10 == 9 ? '*' : 'y';
    for (const std::string& value : {plain, split}) {
      const std::string text = value + "~N2*Z~";
      const std::vector<ReadSegmentResult> packed = ReadAll(text, d, "TXT");
      std::vector<ReadSegmentResult> portable;
      {
        PortablePacking bytes;
        portable = ReadAll(text, d, "TXT");
      }
      ASSERT_FALSE(packed.empty());
      EXPECT_EQ(packed[0].result, portable[0].result);
      EXPECT_EQ(packed[0].values, portable[0].values);
      EXPECT_EQ(packed[0].after, portable[0].after);
      std::size_t packedSize = 0;
      for (char ch : value) packedSize += ch == '*' ? 2 : 1;
      EXPECT_EQ(packed[0].result, packedSize <= EDIPacked::kMaxReadBytes ? 1 : CEDISeg::kReadLong);
      EXPECT_EQ(packed[0].errors, portable[0].errors);
      EXPECT_EQ(packed[0].errors, packedSize <= EDIPacked::kMaxReadBytes ? 0 : 1);
      EXPECT_EQ(packed[0].after, static_cast<std::int64_t>(value.size() + 1));
      ASSERT_EQ(packed.size(), 2u);
      EXPECT_EQ(packed[1].result, 1) << "the segment after it is read as ever";
    }
  }
}

// Every segment's values, tag and messages, for comparing two models.
std::string ModelText(CEDIFile& file) {
  std::string text = WrittenText(file);
  text += "\nerrors " + std::to_string(file.GetErrorCount()) + "\n";
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext())
      for (const CEDITxn* t = g->GetFirstTransaction(); t; t = t->GetNext())
        for (const CEDISeg* s = t->GetFirstSegment(); s; s = s->GetNext()) {
          text += s->GetTag();
          text += ':';
          text.append(OwnPacked(*s));
          text += ':' + std::to_string(s->GetElementCount()) + ':' + std::to_string(s->GetErrorCount()) + '\n';
        }
  return text;
}

// Writes `data` to a file at `path` (made or emptied); false when it could not.
bool WriteBytes(const std::string& path, const std::string& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && written;
}

// X12 and EDIFACT interchanges with long and short segments, CR LF and LF line ends, releases, a
// stale count, text between interchanges, tags split by the 64 KB read buffer of a file stream.
std::string MixedFile(int interchanges, bool textBetween) {
  std::string text;
  char line[400];
  for (int i = 1; i <= interchanges; ++i) {
    std::snprintf(line, sizeof line,
                  "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261214*0500*U*00401*%09d*0*P*>~"
                  "\r\nGS*PO*SENDER*RECEIVER*20261214*0500*%d*X*004010~\r\n",
                  i, i);
    text += line;
    for (int t = 1; t <= 20; ++t) {
      std::snprintf(line, sizeof line,
                    "ST*850*%04d~\r\nBEG*00*SA*PO%06d**20261214~\r\nPID*F****%.*s~\r\nPO1*%d*2*EA*3.5**VN*ITEM%d>X>Y~\r\n"
                    "SE*%d*%04d~\r\n",
                    t, t, 20 + (t * 37 + i * 11) % 200,
                    "WIDGET MODEL 295, BLUE, WITH A DESCRIPTION THAT GOES ON AND ON AND ON FOR A WHILE SO THAT IT "
                    "CROSSES SIXTEEN BYTE BLOCKS AND THE THIRTY TWO BYTES THE PACKING LOOKS AHEAD, AND THEN SOME "
                    "MORE, AND MORE STILL, UNTIL IT IS QUITE LONG",
                    t, t, t == 7 ? 9 : 5, t);
      text += line;
    }
    std::snprintf(line, sizeof line, "GE*20*%d~\r\nIEA*1*%09d~\r\n", i, i);
    text += line;
    if (textBetween && i % 10 == 0) text += "SOME TEXT BETWEEN\r\n";
    std::snprintf(line, sizeof line,
                  "UNA:+.? 'UNB+UNOA:2+SENDER+RECEIVER+261214:0500+%d'\nUNH+1+ORDERS:D:96A:UN'\nFTX+AAA+++A?+B?:C??D"
                  "%.*s'\nQTY+21:48'\nUNT+4+1'\nUNZ+1+%d'\n",
                  i, (i * 13) % 90, "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890",
                  i);
    text += line;
  }
  return text;
}

TEST(ParseReadPaths, FileAndMemoryParsesAgreeEitherWayOfPacking) {
  const std::string data = MixedFile(45, true);
  ASSERT_GT(data.size(), 3u * 65536u);  // the file stream refills several times
  tarn::test::ScratchDir dir("tarnwell-read-paths");
  const std::string path = dir / "mixed.edi";
  ASSERT_TRUE(WriteBytes(path, data));
  std::vector<std::string> models;
  for (bool portable : {false, true}) {
    if (portable) EDIStopBytes::UsePortable(true);
    CEDIFile fromFile;
    EXPECT_EQ(fromFile.ParseFile(path), EDIParseResult::kParsed);
    models.push_back(ModelText(fromFile));
    CEDIFile fromMemory;
    CFileStream stream;
    stream.OpenMemory(data);
    EXPECT_EQ(fromMemory.Parse(stream, -1), EDIParseResult::kParsed);
    EXPECT_EQ(fromMemory.GetEnvelopeCount(), 90);
    models.push_back(ModelText(fromMemory));
    EDIStopBytes::UsePortable(false);
  }
  for (std::size_t i = 1; i < models.size(); ++i) EXPECT_EQ(models[i], models[0]) << i;
  // Written back as read, but for the text between interchanges (reported, not kept) and the stale
  // count, which is written as counted.
  EXPECT_NE(models[0].find("SE*5*0007"), std::string::npos);
  EXPECT_NE(models[0].find("A+B:C?D"), std::string::npos);  // released bytes kept as values
}

// Tags after blanks, tabs, NULs and line ends, and tags too long or cut by the end: the tag reader
// takes the usual tag straight from the buffer and leaves every other to the byte-by-byte reading.
TEST(ParseReadPaths, TagsAfterBlanksAndLineEnds) {
  const std::string head =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261214*0500*U*00401*000000001*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261214*0500*1*X*004010~\n";
  const std::string tail = "SE*4*0001~\nGE*1*1~\nIEA*1*000000001~\n";
  struct Case {
    const char* name;
    std::string body;  // ST, BEG, REF in some form
    std::string tags;  // the transaction's tags as read
    int errors;        // the file's and the interchange's findings together
  };
  const std::vector<Case> cases = {
      {"plain", "ST*850*0001~\nBEG*00*SA*1**20261214~\nREF*DP*1~\n", "ST BEG REF SE", 0},
      {"blanks and tabs before tags", "ST*850*0001~\n  BEG*00*SA*1**20261214~\n\t REF*DP*1~\n", "ST BEG REF SE", 0},
      {"NUL before a tag", std::string("ST*850*0001~\n") + '\0' + "BEG*00*SA*1**20261214~\nREF*DP*1~\n",
       "ST BEG REF SE", 0},
      {"no line ends", "ST*850*0001~BEG*00*SA*1**20261214~REF*DP*1~", "ST BEG REF SE", 0},
      {"a blank inside a tag", "ST*850*0001~\nBE G*00*SA*1**20261214~\nREF*DP*1~\n", "ST BE G REF SE", -1},
      {"a segment of its tag alone", "ST*850*0001~\nBEG~\nREF*DP*1~\n", "ST BEG REF SE", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = head + c.body + tail;
    CFileStream stream;
    stream.OpenMemory(data);
    CEDIFile file;
    file.Parse(stream, -1);
    ASSERT_EQ(file.GetEnvelopeCount(), 1);
    const CEDITxn* txn = file.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
    ASSERT_NE(txn, nullptr);
    std::string tags;
    for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) {
      if (!tags.empty()) tags += ' ';
      tags += seg->GetTag();
    }
    EXPECT_EQ(tags, c.tags);
    if (c.errors >= 0) {
      EXPECT_EQ(file.GetErrorCount() + file.GetFirstEnvelope()->GetErrorCount(), c.errors);
    }
  }
}

// A parse of a big file makes regions ahead on a helper thread; the helper ends with the parse,
// whether it ran to the end or was stopped, and leaves at most one region made ahead.
TEST(ParseReadPaths, TheRegionHelperEndsWithTheParseRunOrStopped) {
  std::string data;
  int copies = 0;
  for (; data.size() < 12u << 20; ++copies) data += MixedFile(30, false);
  const std::size_t threads = ThreadCount();
  for (int stopAt : {0, 3}) {
    SCOPED_TRACE(stopAt);
    CEDIParseProgress progress;
    progress.total = static_cast<std::int64_t>(data.size());
    int reports = 0;
    progress.report = [&](std::int64_t, std::int64_t) { return stopAt == 0 || ++reports < stopAt; };
    CFileStream stream;
    stream.OpenMemory(data);
    stream.SetProgress(&progress);
    CEDIFile file;
    const EDIParseResult result = file.Parse(stream, -1);
    EXPECT_EQ(result, stopAt == 0 ? EDIParseResult::kParsed : EDIParseResult::kStopped);
    if (stopAt == 0) {
      EXPECT_EQ(file.GetEnvelopeCount(), copies * 60);
    }
    EXPECT_EQ(ThreadCountOnceItIs(threads), threads);
    EXPECT_LE(EDIChunks::RegionsReady(), 1u);
  }
}

}  // namespace

namespace {

// One interchange's delimiters for the plain reader's cases.
struct PlainSyntax {
  int standard;
  char terminator, element, component, release, repetition;
  int x12Repeats;  // the interchange's repeat support as its delimiter record keeps it
  char trailing;
};

// A segment read from `data` (the bytes after its tag and separator) in an interchange of that
// syntax: byte by byte through the reader's own path, or by the plain reader first (what it
// answered in `plain`, the stream's position after it) and by Read when it left the segment.
struct ReadOutcome {
  int read = 0;
  std::string packed;
  std::string own;
  int elements = 0;
  bool narrow = false;
  std::int64_t after = 0;
  int errors = 0;
};

ReadOutcome ReadOne(const PlainSyntax& syntax, const std::string& data, bool bytewise, int* plain = nullptr,
                    std::int64_t* afterPlain = nullptr) {
  CEDIEnv env;
  env.SetStandard(syntax.standard);
  CEDIDelimiters& d = env.Delimiters();
  d.terminator = syntax.terminator;
  d.element = syntax.element;
  d.component = syntax.component;
  d.release = syntax.release;
  d.repetition = syntax.repetition;
  d.x12Repeats = static_cast<std::int8_t>(syntax.x12Repeats);
  d.trailing = syntax.trailing;
  CFileStream in;
  in.OpenMemory(data);
  CEDISeg* seg = env.SegmentPool().Allocate("LIN", &env);
  ReadOutcome r;
  if (bytewise) {
    PortablePacking portable;
    r.read = seg->Read(in, d);
  } else {
    const int answer = seg->ReadPlain(in, d);
    if (plain) *plain = answer;
    if (afterPlain) *afterPlain = in.Tell();
    r.read = answer >= 0 ? answer : seg->Read(in, d);
  }
  std::string scratch;
  r.packed = std::string(seg->GetBuffer(scratch));
  r.own = std::string(seg->OwnBytes());
  r.elements = seg->GetElementCount();
  r.narrow = seg->ValuesNarrow();
  r.after = in.Tell();
  r.errors = seg->GetErrorCount();
  env.SegmentPool().Release(seg);
  return r;
}

void ExpectSameOutcome(const ReadOutcome& plain, const ReadOutcome& bytewise) {
  EXPECT_EQ(plain.read, bytewise.read);
  EXPECT_EQ(plain.packed, bytewise.packed);
  EXPECT_EQ(plain.own, bytewise.own);
  EXPECT_EQ(plain.elements, bytewise.elements);
  EXPECT_EQ(plain.narrow, bytewise.narrow);
  EXPECT_EQ(plain.after, bytewise.after);
  EXPECT_EQ(plain.errors, bytewise.errors);
}

constexpr PlainSyntax kEdifact{EDIStandard::EDIFACT, '\'', '+', ':', '?', '*', -1, '\n'};
constexpr PlainSyntax kX12Repeats{EDIStandard::X12, '~', '*', '>', 0, '^', 1, '\n'};

}  // namespace

// The plain reader takes the usual segment sixteen bytes at a time and gives what the byte-by-byte
// reading gives: values, element count, form, where the stream stands after (a line end after the
// terminator taken) and findings; every other segment it leaves untouched to Read.
TEST(ParseReadPaths, PlainReaderReadsWhatTheByteReaderReads) {
  const std::string next = "NEXT+1+2+3+4+5+6+7+8'\n";  // what follows, so that the buffer runs on
  struct Case {
    const char* name;
    PlainSyntax syntax;
    std::string text;
    bool plain;  // the plain reader takes it
  };
  const std::string sixteen = "0123456789ABCDEF";
  const std::vector<Case> cases = {
      {"edifact", kEdifact, "1++5999286759341:EN'\n" + next, true},
      {"released delimiters", kEdifact, "AAI+++SHIP TO DOCK 4?+5, HANDLE WITH CARE?'S'\n" + next, true},
      {"a released release", kEdifact, "A??B:C'\n" + next, true},
      {"a release as the last byte of a block", kEdifact, "ABCDEFGHIJKLMNO?+Z'\n" + next, true},
      {"a release as the first byte of a block", kEdifact, sixteen + "?:Z+Y'\n" + next, true},
      {"the terminator first in the second block", kEdifact, sixteen + "'\n" + next, true},
      {"separators across blocks", kEdifact, "A+B:C+" + sixteen + ":" + sixteen + "+" + sixteen + "'\n" + next, true},
      {"bytes above the controls", kEdifact, "A\x0E\xC4+\x7F\xFF'\n" + next, true},
      {"no line end after the terminator", kEdifact, "A+B'" + next, true},
      {"CR LF after the terminator", kEdifact, "A+B'\r\n" + next, true},
      {"values of separators alone", kEdifact, "++::+'\n" + next, true},
      {"a release before a tab", kEdifact, "A?\tB'\n" + next, false},
      {"a release before a line feed", kEdifact, "A?\nB'\n" + next, false},
      {"a line feed in the values", kEdifact, "AB\nC'\n" + next, false},
      {"a level byte in a value", kEdifact, "A\x03" "B+C'\n" + next, false},
      {"a NUL in a value", kEdifact, std::string("A\0B+C'\n", 7) + next, false},
      {"no values", kEdifact, "'\n" + next, false},
      {"the data ends within sixteen bytes", kEdifact, "A+B'", false},
      {"the data ends before the terminator", kEdifact, "A+B:C+D", false},
      {"longer than the plain reader reads", kEdifact, std::string(600, 'X') + "+Y'\n" + next, false},
      {"a release at the end of what it reads", kEdifact,
       std::string(CEDISeg::kPlainMost - 1, 'X') + "?+Y'\n" + next, false},
      {"x12 repeats", kX12Repeats, "A^B*C>D^^*E~\n" + next, true},
      {"x12 without repeat support", {EDIStandard::X12, '~', '*', '>', 0, '^', 0, '\n'}, "A^B*C>D~\n" + next, true},
      {"x12 before its repeat support is known", {EDIStandard::X12, '~', '*', '>', 0, '^', -1, '\n'},
       "A^B*C~\n" + next, false},
      {"x12 with the information separators as delimiters", {EDIStandard::X12, 0x1C, 0x1D, 0x1F, 0, 0, 0, 0},
       "A\x1D" "B\x1F" "C\x1C" + next, true},
      {"x12 with a control byte as element separator", {EDIStandard::X12, '~', 0x07, '>', 0, 0, 0, 0},
       "A\x07" "B>C~" + next, false},
      {"x12 ended by a line feed", {EDIStandard::X12, '\n', '*', '>', 0, 0, 0, 0}, "A*B\n" + next, false},
      {"a component separator that is the element separator", {EDIStandard::EDIFACT, '\'', '+', '+', '?', 0, -1, '\n'},
       "A+B'\n" + next, false},
      {"tradacoms", {EDIStandard::TRADACOMS, '\'', '+', ':', '?', 0, -1, '\n'}, "A+B:C?'D'\n" + next, true},
      {"hl7", {EDIStandard::HL7, '\r', '|', '^', '\\', '~', -1, 0}, "A|B^C\r" + next, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int plain = -2;
    std::int64_t afterPlain = -1;
    const ReadOutcome viaPlain = ReadOne(c.syntax, c.text, false, &plain, &afterPlain);
    EXPECT_EQ(plain == 1, c.plain) << plain;
    if (plain < 0) {
      EXPECT_EQ(afterPlain, 0);  // left untouched
    }
    ExpectSameOutcome(viaPlain, ReadOne(c.syntax, c.text, true));
  }
}

// The plain reader counts element separators sixteen bytes at a time: one before, at and after
// each edge of a block, one released there, one right before the terminator, and many that fall
// on the same byte of each block (a release after each moves the next block on three bytes).
TEST(ParseReadPaths, PlainReaderCountsElementsAtBlockEdges) {
  const std::string next = "NEXT+1+2+3+4+5+6+7+8'\n";  // the buffer runs on
  for (std::size_t at = 1; at < 50; ++at) {
    SCOPED_TRACE(at);
    std::string values(52, 'V');
    values[at] = '+';
    std::string released = values;
    released.insert(at, 1, '?');  // the separator released: a value byte, no element
    std::string released2 = values;
    released2.insert(at - 1, "?A");  // a release just before the separator
    std::string beforeEnd(at, 'V');
    beforeEnd += '+';
    for (const std::string& text : {values, released, released2, beforeEnd}) {
      int plain = -2;
      const ReadOutcome viaPlain = ReadOne(kEdifact, text + "'\n" + next, false, &plain);
      EXPECT_EQ(plain, 1);
      ExpectSameOutcome(viaPlain, ReadOne(kEdifact, text + "'\n" + next, true));
    }
  }
  std::string sameLane;
  for (int i = 0; i < 120; ++i) sameLane += "+?A";
  int plain = -2;
  const ReadOutcome viaPlain = ReadOne(kEdifact, sameLane + "'\n" + next, false, &plain);
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(viaPlain.elements, 121);
  ExpectSameOutcome(viaPlain, ReadOne(kEdifact, sameLane + "'\n" + next, true));
}

// Pseudo-random segments over alphabets that favour each syntax's delimiters, releases and the
// bytes that need a decision: the plain reader (where it reads) and the byte-by-byte reading agree.
TEST(ParseReadPaths, PlainReaderAgreesOnRandomSegments) {
  const std::string next = "NEXT+1+2+3+4+5+6+7+8+9+10+11+12'\n";
  struct Syntax {
    PlainSyntax syntax;
    std::string alphabet;
  };
  const std::vector<Syntax> syntaxes = {
      {kEdifact, "AB1+:?*'\r\n\t\x03 \xC4"},
      {kEdifact, "ABCDEFGHIJ+:???"},
      {kX12Repeats, "AB1*>^~\n?"},
      {{EDIStandard::TRADACOMS, '\'', '+', ':', '?', 0, -1, 0}, "AB=+:?'\n"},
  };
  std::uint32_t seed = 58;
  int plainReads = 0, total = 0;
  for (const Syntax& s : syntaxes) {
    for (int i = 0; i < 400; ++i) {
      const std::size_t length = 1 + (seed >> 7) % 70;
      std::string text = RandomText(seed, length, s.alphabet);
      text += s.syntax.terminator;
      text += "\n" + next;
      SCOPED_TRACE(testing::PrintToString(text));
      int plain = -2;
      const ReadOutcome viaPlain = ReadOne(s.syntax, text, false, &plain);
      ExpectSameOutcome(viaPlain, ReadOne(s.syntax, text, true));
      plainReads += plain == 1;
      ++total;
    }
  }
  // Both ways were compared often: the plain reader read many of them and left many.
  EXPECT_GT(plainReads, total / 8);
  EXPECT_LT(plainReads, total - total / 8);
}

namespace {

// A parse of `data` from memory: the model as ModelText gives it, each interchange's findings and
// each transaction's and group's counts.
std::string ParsedModel(const std::string& data, bool portable) {
  if (portable) EDIStopBytes::UsePortable(true);
  CFileStream stream;
  stream.OpenMemory(data);
  CEDIFile file;
  const EDIParseResult result = file.Parse(stream, -1);
  EDIStopBytes::UsePortable(false);
  std::string text = "result " + std::to_string(static_cast<int>(result)) + "\n" + ModelText(file);
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    text += "interchange " + std::to_string(env->GetErrorCount()) + " " + std::to_string(env->GetGroupCount()) + "\n";
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) {
      text += " group " + std::to_string(g->GetTransactionCount()) + " " + std::to_string(g->GetErrorCount()) + "\n";
      for (const CEDITxn* t = g->GetFirstTransaction(); t; t = t->GetNext())
        text += "  txn " + std::to_string(t->GetSegmentCount()) + " " + std::to_string(t->GetErrorCount()) + "\n";
    }
  }
  return text;
}

}  // namespace

// The body parser reads the usual segment (a tag of one to four bytes in the buffer, numbered,
// ordinary in its standard) its own quick way: tag, record, values and place in the transaction
// as the general way (the portable reading) gives them, whatever the tag means in which standard.
TEST(ParseReadPaths, UsualSegmentsParseAsTheGeneralWay) {
  const std::string isa =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261214*0500*U*00401*000000001*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261214*0500*1*X*004010~\n";
  const std::string unb = "UNA:+.? 'UNB+UNOA:2+SENDER+RECEIVER+261214:0500+1'\nUNH+1+ORDERS:D:96A:UN'\n";
  struct Case {
    const char* name;
    std::string data;
    bool transactions = true;  // the model holds transactions
  };
  const std::vector<Case> cases = {
      {"x12", isa + "ST*850*0001~\nBEG*00*SA*1**20261214~\nN1*BY*X~\nN*1~\nZZZZ*1~\nSE*6*0001~\nGE*1*1~\nIEA*1*000000001~\n"},
      {"x12 tags of other standards", isa + "ST*850*0001~\nUNH*1~\nUNT*2~\nMHD*1~\nMTR*1~\nBAT*1~\nUNB*X~\nSE*9*0001~\nGE*1*1~\nIEA*1*000000001~\n"},
      {"x12 trailers of other standards inside", isa + "ST*850*0001~\nREF*1~\nUNZ*1*1~\nREF*2~\nSE*4*0001~\nGE*1*1~\nIEA*1*000000001~\n"},
      {"x12 without line ends, a tag of five bytes, a control byte in a tag", isa + "ST*850*0001~REF*1~ABCDE*2~A\x01" "B*3~SE*5*0001~GE*1*1~IEA*1*000000001~"},
      {"x12 tags alone, blanks and tags split by line ends", isa + "ST*850*0001~\nREF~\n  N1*A~\n\tN2*B~\nSE*5*0001~\nGE*1*1~\nIEA*1*000000001~\n"},
      {"x12 segments outside a transaction", isa + "REF*1~\nST*850*0001~\nSE*2*0001~\nTA1*1*2*3*4*5~\nN1*X~\nGE*1*1~\nIEA*1*000000001~\n"},
      {"x12 cut short", isa + "ST*850*0001~\nBEG*00*SA*1**20261214~\nN1*BY*X~\nN1*S"},
      {"edifact", unb + "BGM+220+PO1+9'\nDTM+137:20261213:102'\nFTX+AAI+++A?+B?'C'\nLIN+1++5999:EN'\nST+1'\nGS+1'\nSE+1'\nUNS+S'\nCNT+2:1'\nUNT+10+1'\nUNZ+1+1'\n"},
      {"edifact with CR LF, messages in a group", "UNA:+.? 'UNB+UNOA:2+S+R+261214:0500+1'\r\nUNG+ORDERS+S+R+261214:0500+1+UN+D:96A'\r\nUNH+1+ORDERS:D:96A:UN'\r\nBGM+220'\r\nQTY+21:4'\r\nUNT+3+1'\r\nUNE+1+1'\r\nUNZ+1+1'\r\n"},
      {"edifact with a wrong count and a stray segment", unb + "BGM+220'\nQTY+1'\nUNT+7+1'\nQTY+2'\nUNZ+1+1'\n"},
      {"edifact ended by its data", unb + "BGM+220'\nQTY+21:4'"},
      {"tradacoms", "STX=ANA:1+5000000000000:SENDER+5010000000000:RECEIVER+261214:050000+1'\nMHD=1+ORDHDR:9'\nTYP=0430+NEW-ORDERS'\nMTR=3'\n"
                    "MHD=2+ORDERS:9'\nCLO=5000000000001'\nOLD=1+5000000000002'\nOTR=1'\nMTR=4'\nEND=2'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string quick = ParsedModel(c.data, false);
    EXPECT_EQ(quick, ParsedModel(c.data, true));
    EXPECT_EQ(quick.find("txn ") != std::string::npos, c.transactions) << quick;
  }
  // Pseudo-random tags of none to six bytes from letters, digits, the tags that mean something,
  // blanks, control bytes and separators, each before a few values.
  const std::vector<std::string> pieces = {"A", "B", "1", "UN", "S", "T", "E", "G", "H", "Z", " ", "\t", "\x01", "*", "+", "\n"};
  std::uint32_t seed = 400;
  for (int i = 0; i < 120; ++i) {
    const bool edifact = i % 2 == 1;
    std::string body = edifact ? unb : isa + "ST*850*0001~\n";
    for (int s = 0; s < 12; ++s) {
      seed = seed * 1103515245u + 12345u;
      const std::size_t parts = (seed >> 9) % 4;
      std::string tag;
      for (std::size_t k = 0; k < parts; ++k) {
        seed = seed * 1103515245u + 12345u;
        tag += pieces[(seed >> 11) % pieces.size()];
      }
      body += tag + (edifact ? "+1:2+X'\n" : "*1>2*X~\n");
    }
    body += edifact ? "UNT+14+1'\nUNZ+1+1'\n" : "SE*14*0001~\nGE*1*1~\nIEA*1*000000001~\n";
    SCOPED_TRACE(testing::PrintToString(body));
    EXPECT_EQ(ParsedModel(body, false), ParsedModel(body, true));
  }
}

// Files of shapes at the edges of the quick reading, parsed from a file (the stream holds no
// bytes for values to stay in): the model, findings and counts as the general way gives them. A
// segment in a transaction that the plain reader leaves (a line feed in its values) is read byte
// by byte under its interchange's repeat separator.
TEST(ParseReadPaths, FileParsesAtTheEdgesAgreeWithTheGeneralWay) {
  const std::string isa =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261214*0500*^*00501*000000001*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261214*0500*1*X*005010~\nST*850*0001~\n";
  const std::string tail = "SE*4*0001~\nGE*1*1~\nIEA*1*000000001~\n";
  struct Case {
    const char* name;
    std::string data;
  };
  const std::vector<Case> cases = {
      {"a file of one byte", "I"},
      {"the last segment without its terminator", isa + "BEG*00*SA*1~\nN1*BY*X"},
      {"a line feed in a transaction's segment", isa + "REF*A^B*C>D\nE^F~\nN1*BY^X~\n" + tail},
      {"a line feed in the first segment of a transaction", isa + "REF*A\nB^C~\n" + tail},
      {"edifact, the last segment cut short", "UNA:+.? 'UNB+UNOA:2+S+R+261214:0500+1'\nUNH+1+ORDERS:D:96A:UN'\nBGM+220'\nQTY+21?"},
  };
  tarn::test::ScratchDir dir("tarnwell-read-edges");
  const std::string path = dir / "edge.edi";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteBytes(path, c.data));
    std::vector<std::string> models;
    for (bool portable : {false, true}) {
      if (portable) EDIStopBytes::UsePortable(true);
      CEDIFile file;
      const EDIParseResult result = file.ParseFile(path);
      EDIStopBytes::UsePortable(false);
      models.push_back("result " + std::to_string(static_cast<int>(result)) + "\n" + ModelText(file));
    }
    EXPECT_EQ(models[0], models[1]);
  }
}
