// The file's scanner, parse loop and mailbag records.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/tests/raw_envelope_fixtures.h"

namespace {

// The parse results the cases expect.
constexpr EDIParseResult kParsed = EDIParseResult::kParsed;
constexpr EDIParseResult kNotRead = EDIParseResult::kNotRead;
constexpr EDIParseResult kDamaged = EDIParseResult::kDamaged;
constexpr EDIParseResult kBadMailbagDateTime = EDIParseResult::kBadMailbagDateTime;


using Lines = std::vector<std::string>;

// One mailbag record as "control status code...".
std::string Show(const CEDIMailbagAck& ack) {
  // A record refused with one code reads "123 C C1"; one without codes ends after the status.
  std::string out = ack.control + " " + ack.status;
  for (const std::string& code : ack.codes) out += " " + code;
  return out;
}

// The file's own messages as "code text @position" lines.
Lines MessagesOf(const CEDIFile& file) {
  Lines out;
  for (const CEDIParseMessage* m = file.Messages().GetFirst(); m; m = m->GetNext()) {
    // The position is the byte offset in the parsed text, or -1 for a finding that belongs to no
    // place, such as a missing trailer.
    out.push_back(std::to_string(m->GetCode()) + " " + m->GetText() + " @" + std::to_string(m->GetPosition()));
  }
  return out;
}

// Parses into a file the caller made, with no limit on interchanges. The table tests use it with a
// new CEDIFile per case, so messages and mailbag state do not carry over. The stream is gone on
// return, so everything checked afterwards must be held by the file.
EDIParseResult ParseInto(CEDIFile& file, const std::string& text) {
  CFileStream in;
  in.OpenMemory(text);
  return file.Parse(in, -1);
}

Lines GeneratedOf(const CEDIFile& file) {
  Lines out;
  for (const CEDIMailbagAck& ack : file.GetGeneratedMailbagAcks()) out.push_back(Show(ack));
  return out;
}

// Pins the clock so that defaults taken from it are the same on each run. GoogleTest builds a new
// fixture for each test, so the file below starts empty in each of them.
class FileParse : public ::testing::Test {
 protected:
  void SetUp() override { EDIClock::Set(1700000000); }
  void TearDown() override { EDIClock::Reset(); }

  EDIParseResult Parse(const std::string& text, int limit = -1) {
    CFileStream in;
    in.OpenMemory(text);
    return file.Parse(in, limit);
  }

  std::vector<std::string> Messages() const { return MessagesOf(file); }
  std::vector<std::string> Generated() const { return GeneratedOf(file); }

  CEDIFile file;
};

// A complete GEIS object of three lines, which is the count its trailer states.
std::string Geis(const char* control) { return GesLine(control) + "body\n" + GeeLine(3, control); }

// An IH record with a control number and a valid date and time.
std::string MailbagHeader(const char* control, const char* date = "261213", const char* time = "120000") {
  // Twelve values follow the tag, the number a mailbag header needs. With a three-digit control
  // number and the default date and time the record is 63 bytes long, which the offsets expected
  // below depend on.
  return std::string("IH*00304*LOGON*PW*ZZ*SENDER*01*RECEIVER*") + date + "*" + time + "*UT*" + control + "*P~";
}

// Expected lines may end in "@IH", "@IA" or "@IT": the offset of the last such record in the text.
Lines AtRecords(Lines lines, const std::string& text) {
  // The expected lines come in as a copy, so they can be rewritten in place. Lines that end in a
  // number, such as "@-1", do not contain " @I" and stay as they are.
  for (std::string& line : lines) {
    std::size_t at = line.rfind(" @I");
    if (at == std::string::npos) continue;
    // From " @IT" this makes "IT*", the way the record begins in the text; the star keeps the two
    // letters from matching inside a word.
    std::string record = line.substr(at + 2) + "*";
    // Keeps the text up to and including '@' and puts the offset behind it. For a default header
    // with control number 123 followed directly by the trailer, "@IT" becomes "@63".
    line = line.substr(0, at + 2) + std::to_string(text.rfind(record));
  }
  return lines;
}

// Text outside an envelope is reported line by line, at most 80 bytes at a time, with the offset
// of the first byte quoted. In "\n\n  ab\ncd\n" two line ends and two blanks are skipped, so "ab"
// stands at 4 and "cd" at 7. A UTF-8 character that would cross the limit moves whole to the next
// line: the two-byte one starting at 79 leaves 79 bytes in the first. A lone 0xA0 has no lead byte
// before it, so it stays as the 80th byte.
TEST_F(FileParse, TextWithoutEnvelopes) {
  struct Case {
    const char* name;
    std::string text;
    EDIParseResult result;
    Lines messages;
  } cases[] = {
      {"empty", "", kNotRead, {}},
      {"blank lines only", " \r\n\n  \n", kNotRead, {}},
      {"hello", "hello\n", kNotRead, {"500 Non EDI data in file: 'hello\n' @0"}},
      {"hello without a line end", "hello", kNotRead, {"500 Non EDI data in file: 'hello' @0"}},
      {"leading blanks are not part of the line", "\n\n  ab\ncd\n", kNotRead,
       {"500 Non EDI data in file: 'ab\n' @4", "500 Non EDI data in file: 'cd\n' @7"}},
      {"control bytes only", "\x01\x02\x03\x04\n", kNotRead, {}},
      {"lines of 80", std::string(100, 'x') + "\n", kNotRead,
       {"500 Non EDI data in file: '" + std::string(80, 'x') + "' @0",
        "500 Non EDI data in file: '" + std::string(20, 'x') + "\n' @80"}},
      // A character the limit would split begins the next line; every byte is quoted once.
      {"no-break space across the limit", std::string(79, 'x') + "\xC2\xA0y\n", kNotRead,
       {"500 Non EDI data in file: '" + std::string(79, 'x') + "' @0",
        "500 Non EDI data in file: '\xC2\xA0y\n' @79"}},
      {"euro sign across the limit", std::string(78, 'x') + "\xE2\x82\xACy\n", kNotRead,
       {"500 Non EDI data in file: '" + std::string(78, 'x') + "' @0",
        "500 Non EDI data in file: '\xE2\x82\xACy\n' @78"}},
      {"no-break space ending the limit", std::string(78, 'x') + "\xC2\xA0y\n", kNotRead,
       {"500 Non EDI data in file: '" + std::string(78, 'x') + "\xC2\xA0' @0",
        "500 Non EDI data in file: 'y\n' @80"}},
      {"lone lead byte at the limit", std::string(79, 'x') + "\xC2y\n", kNotRead,
       {"500 Non EDI data in file: '" + std::string(79, 'x') + "' @0",
        "500 Non EDI data in file: '\xC2y\n' @79"}},
      {"Latin-1 byte at the limit", std::string(79, 'x') + "\xA0y\n", kNotRead,
       {"500 Non EDI data in file: '" + std::string(79, 'x') + "\xA0' @0",
        "500 Non EDI data in file: 'y\n' @80"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One file serves all cases here, so the messages of the case before must go first or they
    // would be compared again.
    file.ClearMessages();
    EXPECT_EQ(Parse(c.text), c.result);
    EXPECT_EQ(file.GetEnvelopeCount(), 0);
    EXPECT_EQ(Messages(), c.messages);
  }
}

TEST_F(FileParse, ScanStopsAfterTwentyFiveErrors) {
  std::string text;
  // Thirty lines are more than the limit of 25, and a complete envelope follows them. If the scan
  // went on, that envelope would be found and the count below would not be 0.
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
  text += Geis("1");
  EXPECT_EQ(Parse(text), kNotRead);
  // 25 lines of text, then where reading stopped: what follows is kept as read.
  EXPECT_EQ(file.Messages().GetErrorCount(), 26);
  const Lines all = Messages();
  ASSERT_FALSE(all.empty());
  // Searching backwards from position 0 can match just at the start, so this checks how the
  // message begins without fixing the byte numbers in it.
  EXPECT_EQ(all.back().rfind("500 Reading stopped at byte ", 0), 0u) << all.back();
  EXPECT_EQ(file.GetEnvelopeCount(), 0);  // the scan ended as if the data had ended
}

TEST_F(FileParse, EnvelopesBetweenTextBomAndBlankLines) {
  // Blank lines, a byte order mark and two stray letters before a tag pass without a message. A
  // whole line of text is reported, before or after the envelope, and does not stop the envelope
  // from being read.
  struct Case {
    const char* name;
    std::string text;
    int envelopes;
    Lines messages;
  } cases[] = {
      {"two back to back with a blank line", Geis("1") + "\n" + Geis("2"), 2, {}},
      {"two letters before the tag", "xy" + Geis("1"), 1, {}},
      {"byte order mark", "\xEF\xBB\xBF" + Geis("1"), 1, {}},
      {"text line before", "note\n" + Geis("1"), 1, {"500 Non EDI data in file: 'note\n' @0"}},
      {"text after", Geis("1") + "tail\n", 1, {"500 Non EDI data in file: 'tail\n' @" + std::to_string(Geis("1").size())}},
      {"CR line ends", GesLine("1", "\r") + "body\r" + GeeLine(3, "1", "\r"), 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIFile fresh;
        EXPECT_EQ(ParseInto(fresh, c.text), kParsed);
    EXPECT_EQ(fresh.GetEnvelopeCount(), c.envelopes);
    file.DeleteEnvelopes();
    file.ClearMessages();
    const Lines got = MessagesOf(fresh);
    EXPECT_EQ(got, c.messages);
    for (CEDIEnv* env = fresh.GetFirstEnvelope(); env; env = env->GetNext()) {
      EXPECT_EQ(env->GetStandard(), EDIStandard::GEIS);
      // Since the raw body begins at "body", the GES line was read as a header and not kept as
      // data.
      EXPECT_EQ(env->GetRawBody().substr(0, 4), "body");
      EXPECT_EQ(env->GetParent(), &fresh);
    }
  }
}

TEST_F(FileParse, LimitStopsAfterThatManyInterchanges) {
  // Stopping at the limit is an ordinary end: the answer is still kParsed, and the third
  // interchange stays unread.
  EXPECT_EQ(Parse(Geis("1") + Geis("2") + Geis("3"), 2), kParsed);
  EXPECT_EQ(file.GetEnvelopeCount(), 2);
}

TEST_F(FileParse, TagsInsideOtherTextAreSkipped) {
  // Three letters that look like a tag can sit inside a word. ISA and UNB leave messages of their
  // own when the header after them makes no sense, placed at the false tag: offset 1 in "VISA".
  // They come before the message for the text line at offset 0, because the header is tried before
  // the line is reported. The other tags are dropped without a message of their own.
  struct Case {
    const char* name;
    std::string text;
    Lines messages;
  } cases[] = {
      {"VISA", "VISA card\n",
       {"4 Embedded NEWLINE in the ISA. @1", "26 Parsing halted due to alpha-numeric or space as the element delimiter. @1",
        "500 Non EDI data in file: 'VISA card\n' @0"}},
      {"UNB before a letter", "UNBEKANNT\n",
       {"26 Parsing halted due to an unexpected value as the element delimiter. @0",
        "500 Non EDI data in file: 'UNBEKANNT\n' @0"}},
      {"CHANGES: GES without a header", "CHANGES\n", {"500 Non EDI data in file: 'CHANGES\n' @0"}},
      {"ASTX: STX without '='", "ASTX box\n", {"500 Non EDI data in file: 'ASTX box\n' @0"}},
      {"MSHIP: MSH before a letter", "MSHIP\n", {"500 Non EDI data in file: 'MSHIP\n' @0"}},
      {"FHS before a blank", "FHS 1\n", {"500 Non EDI data in file: 'FHS 1\n' @0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIFile fresh;
    // A real envelope with control number 5 follows the false tag, to show that the scan recovers.
    std::string text = c.text + Geis("5");
        EXPECT_EQ(ParseInto(fresh, text), kParsed);
    ASSERT_EQ(fresh.GetEnvelopeCount(), 1);  // the real envelope after the text is still found
    EXPECT_EQ(fresh.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "5");
    const Lines got = MessagesOf(fresh);
    EXPECT_EQ(got, c.messages);
  }
}

TEST_F(FileParse, StartFoundInsideBytesAFailedHeaderTook) {
  // The false ISA reads 103 bytes that hold the real envelope's start.
  const std::string text = "VISA\n" + Geis("8");
  EXPECT_EQ(Parse(text), kParsed);
  ASSERT_EQ(file.GetEnvelopeCount(), 1);
  EXPECT_EQ(file.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "8");
}

TEST_F(FileParse, IncompleteEnvelopeEndsTheParse) {
  // A GEIS object without its trailer is not kept in the model, so the count stays at 1. The file
  // notes the reader's finding, then the lost envelope by position and control number, then the
  // unread bytes.
  EXPECT_EQ(Parse(Geis("1") + GesLine("77") + "body without trailer\n"), kDamaged);
  EXPECT_EQ(file.GetEnvelopeCount(), 1);
  // All three messages carry the offset at which the damaged envelope starts, which is the length
  // of the complete one before it.
  const std::string at = " @" + std::to_string(Geis("1").size());
  const std::string tail = GesLine("77") + "body without trailer\n";
  EXPECT_EQ(Messages(), (Lines{"21 The GEIS object is incomplete; missing the GEE segment" + at,
                               "500 An envelope could not be completely parsed and cannot be used. Position:2, ICN:77." + at,
                               "500 Reading stopped at byte " + std::to_string(Geis("1").size()) + ": the " +
                                   std::to_string(tail.size()) + " bytes from there to the end are kept as read." + at}));
}

// An X12 5010 interchange whose repetition separator is 'U': its header flags that, and the
// data after the header decides how the parse ends.
std::string FlaggedHeaderInterchange(const std::string& body) {
  // The header, group and transaction starts are complete here. The body begins with the segment
  // after ST and also has to bring whatever trailers the case wants, so a body without them makes
  // an interchange that is cut short.
  return "ISA*00*          *00*          *ZZ*D00XXX         *ZZ*00AA           *070305*1832*U*00501*000701336*0*P*:~\n"
         "GS*BE*D00XXX*00AA*20070305*1832*13360001*X*005010X220A1~\nST*834*0001*005010X220A1~\n" +
         body;
}

// Each of the file's own messages as "code flagged|error text".
Lines KindsOf(const CEDIMessageList& list) {
  Lines out;
  // The kind is part of the line because a flagged finding copied or moved as an error would
  // otherwise look the same.
  for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext())
    out.push_back(std::to_string(m->GetCode()) + (m->IsFlagged() ? " flagged " : " error ") + m->GetText());
  return out;
}

TEST_F(FileParse, AFindingOfAnInterchangeCutShortStaysOnItOnce) {
  // The data ends before the trailers: the interchange is kept with its findings, and the file
  // says only that it is incomplete (no copy of the interchange's first finding, here flagged).
  EXPECT_EQ(Parse(FlaggedHeaderInterchange("BGN*00*1*20070305~\nDTP*007*D8*20070301~\n")), kDamaged);
  // Unlike the GEIS object without a trailer, an X12 interchange cut short stays in the file and
  // is marked as missing its trailer.
  ASSERT_EQ(file.GetEnvelopeCount(), 1);
  const CEDIEnv& env = *file.GetFirstEnvelope();
  EXPECT_TRUE(env.IsTrailerMissing());
  EXPECT_EQ(KindsOf(file.Messages()),
            (Lines{"500 error An envelope could not be completely parsed and cannot be used. Position:1, ICN:000701336."}));
  const Lines own = KindsOf(env.Messages());
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own[0], "29 flagged The repeat delimiter is set to 'U'.");
  // The finding must appear exactly once on the interchange, so it is neither lost nor repeated
  // when the parse gives up.
  EXPECT_EQ(std::count(own.begin(), own.end(), own[0]), 1);
}

TEST_F(FileParse, AnInterchangeThatCannotBeReadOnStaysWithItsFindings) {
  // An EDIFACT trailer inside the X12 interchange: the interchange cannot be read on. It stays in
  // the model with what was read and its own findings (the flagged one stays flagged, on it); the
  // file says it is incomplete and where reading stopped.
  const std::string text = FlaggedHeaderInterchange("BGN*00*1*20070305~\nUNZ*1*1~\nSE*3*0001~\nGE*1*13360001~\n");
  EXPECT_EQ(Parse(text), kDamaged);
  ASSERT_EQ(file.GetEnvelopeCount(), 1);
  // The offset is taken from the file and used to build the expected message, so the text and the
  // stored value must agree.
  const std::int64_t stopped = file.GetUnreadTailOffset();
  EXPECT_EQ(KindsOf(file.Messages()),
            (Lines{"500 error An envelope could not be completely parsed and cannot be used. Position:1, ICN:000701336.",
                   "500 error Reading stopped at byte " + std::to_string(stopped) + ": the " +
                       std::to_string(text.size() - static_cast<std::size_t>(stopped)) +
                       " bytes from there to the end are kept as read."}));
  const Lines own = KindsOf(file.GetFirstEnvelope()->Messages());
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own[0], "29 flagged The repeat delimiter is set to 'U'.");
  // The unread part begins with the segment that could not be used, not behind it, so that segment
  // is kept too.
  EXPECT_EQ(text.substr(static_cast<std::size_t>(stopped), 4), "UNZ*");
}

TEST_F(FileParse, ShortPrivateHeaderIsReported) {
  // Here the tag is part of the text, since the file's own scanner has to find it. Nothing is kept
  // of the private file, and the message points at the tag, offset 0.
  EXPECT_EQ(Parse("PRHZZSHORT"), kDamaged);
  EXPECT_EQ(file.GetEnvelopeCount(), 0);
  ASSERT_FALSE(Messages().empty());
  // Checks just the first message, the reader's reason; the file may add its own after it.
  EXPECT_EQ(Messages()[0], "4 Not enough data for a PRH @0");
}

TEST_F(FileParse, PrivateFileWithItsChecks) {
  // A private file should report one object. A blank count passes because the reader fills in 1. A
  // count of 3 is noted on the interchange, not on the file, and the parse still answers kParsed
  // with the whole raw body in place.
  struct Case {
    const char* name;
    std::string prt;
    Lines messages;
  } cases[] = {
      {"count 1", PrtRecord("000000001", "123"), {}},
      {"blank count", PrtRecord("", "123"), {}},
      {"count 3", PrtRecord("000000003", "123"),
       {"21 The contained object count in interchange trailer is wrong. 000000003 reported vs 1 real"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIFile fresh;
    std::string text = PrhRecord("123") + "data\n" + c.prt;
        EXPECT_EQ(ParseInto(fresh, text), kParsed);
    ASSERT_EQ(fresh.GetEnvelopeCount(), 1);
    const CEDIEnv& env = *fresh.GetFirstEnvelope();
    EXPECT_EQ(env.GetStandard(), EDIStandard::PrivateFile);
    EXPECT_EQ(env.GetRawBody(), text);
    Lines got;
    for (const CEDIParseMessage* m = env.Messages().GetFirst(); m; m = m->GetNext())
      got.push_back(std::to_string(m->GetCode()) + " " + m->GetText());
    EXPECT_EQ(got, c.messages);
  }
}

TEST_F(FileParse, GoodMailbag) {
  // The trailer gives the control number, then the number of acknowledgements (one IA), then the
  // number of envelopes (one GEIS object). All three agree with what was read, so the mailbag is
  // accepted.
  const std::string text = MailbagHeader("123") + "\nIA*123*A~\n" + Geis("1") + "IT*123*1*1~\n";
  EXPECT_EQ(Parse(text), kParsed);
  EXPECT_TRUE(file.IsMailbag());
  EXPECT_EQ(file.GetEnvelopeCount(), 1);
  EXPECT_EQ(Messages(), Lines{});
  // Closing the mailbag produces an acknowledgement to send back, kept apart from the IA records
  // that were received. Status A without codes means nothing was found wrong.
  EXPECT_EQ(Generated(), Lines{"123 A"});
  ASSERT_EQ(file.GetMailbagAcks().size(), 1u);
  EXPECT_EQ(Show(file.GetMailbagAcks()[0]), "123 A");
  // Each of the twelve header values and the three trailer values has its own property. The
  // trailer's control number is stored beside the header's, so neither overwrites the other.
  const char* expected[][2] = {{"version", "00304"},   {"logon-id", "LOGON"},    {"logon-password", "PW"},
                               {"sender-qual", "ZZ"},   {"sender-id", "SENDER"},  {"receiver-qual", "01"},
                               {"receiver-id", "RECEIVER"}, {"date", "261213"},  {"time", "120000"},
                               {"tz", "UT"},            {"control", "123"},       {"test", "P"},
                               {"trailer-control", "123"}, {"trailer-ack-count", "1"}, {"trailer-count", "1"}};
  for (const auto& kv : expected) EXPECT_EQ(file.GetProperty(kv[0]), kv[1]) << kv[0];
}

TEST_F(FileParse, MailbagTrailerChecks) {
  // Each failed check gives one message at the trailer and one generated record with status C and
  // its own code. Month 13 and hour 25 have their own result, kBadMailbagDateTime. Without any IT
  // the parse still answers kParsed, but the record is "R V1" and the message has position -1. A
  // trailer with two values cannot close the mailbag, so it also ends in "R V1"; reading stops at
  // its first byte, 63, with the 9 bytes of "IT*123*0~" left.
  struct Case {
    const char* name;
    std::string text;
    EDIParseResult result;
    Lines messages;
    Lines generated;
  } cases[] = {
      {"control numbers differ", MailbagHeader("123") + Geis("1") + "IT*124*0*1~", kDamaged,
       {"502 The mailbag's control numbers do not match. 123 vs 124 (trailer) @IT"}, {"123 C C1"}},
      {"acknowledgement count off", MailbagHeader("123") + "IA*123*A~" + Geis("1") + "IT*123*2*1~", kDamaged,
       {"504 Mailbag acknowledgement count is off. 2 reported vs 1 real @IT"}, {"123 C A1"}},
      {"envelope count off", MailbagHeader("123") + Geis("1") + Geis("2") + "IT*123*0*1~", kDamaged,
       {"503 Mailbag envelope count is off. 1 reported vs 2 real @IT"}, {"123 C B1"}},
      {"date invalid", MailbagHeader("123", "261332") + "IT*123*0*0~" + Geis("1"), kBadMailbagDateTime,
       {"506 The mailbag's (control: 123) date is invalid. @IT"}, {"123 C J1"}},
      {"time invalid", MailbagHeader("123", "261213", "2561") + "IT*123*0*0~", kBadMailbagDateTime,
       {"506 The mailbag's (control: 123) time is invalid. @IT"}, {"123 C K1"}},
      {"no trailer", MailbagHeader("123") + Geis("1"), kParsed,
       {"505 Mailbag IH (control: 123) found, but no matching IT @-1"}, {"123 R V1"}},
      {"trailer with two values", MailbagHeader("123") + "IT*123*0~", kDamaged,
       {"501 Bad mailbag trailer. @IT", "500 Reading stopped at byte " + std::to_string(MailbagHeader("123").size()) +
                                            ": the 9 bytes from there to the end are kept as read. @IT"},
       {"123 R V1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIFile fresh;
        EXPECT_EQ(ParseInto(fresh, c.text), c.result);
    const Lines got = MessagesOf(fresh);
    const Lines generated = GeneratedOf(fresh);
    // The positions are worked out from the text of the same case, so the table can name the
    // record and need not give its offset.
    EXPECT_EQ(got, AtRecords(c.messages, c.text));
    EXPECT_EQ(generated, c.generated);
  }
}

TEST_F(FileParse, MailbagRecordsThatCannotBeRead) {
  // A record that cannot be read does not always end the parse. A header with 11 values still
  // opens a mailbag, but without a control number, which is why the closing message shows none.
  // With 14 values the reader stops behind the 13th, so "14~" at byte 33 is left as text and all
  // 36 bytes count as unread. An IA that is too short or too long is not counted, so a trailer
  // with 0 acknowledgements is right. A second IH stops the parse before the envelope behind it.
  struct Case {
    const char* name;
    std::string text;
    EDIParseResult result;
    Lines messages;
    int envelopes;
  } cases[] = {
      {"IH with 11 values, parsing goes on", "IH*1*2*3*4*5*6*7*8*9*10*11~" + Geis("1"), kParsed,
       {"501 Bad mailbag header @IH", "505 Mailbag IH (control: ) found, but no matching IT @-1"}, 1},
      {"IH with 14 values: reading stops after the 13th", "IH*1*2*3*4*5*6*7*8*9*10*11*12*13*14~", kDamaged,
       {"501 Bad mailbag header -- too many elements @IH", "500 Non EDI data in file: '14~' @33",
        "500 Reading stopped at byte 0: the 36 bytes from there to the end are kept as read. @0",
        "505 Mailbag IH (control: ) found, but no matching IT @-1"},
       0},
      {"IA with one value", MailbagHeader("5") + "IA*5~IT*5*0*0~", kParsed, {"501 Bad mailbag acknowledgement segment -- not enough elements. @IA"}, 0},
      {"record over 127 bytes is not read", MailbagHeader("5") + "IA*" + std::string(130, 'x') + "~IT*5*0*0~", kParsed, {},
       0},
      {"IT outside a mailbag, parsing goes on", "IT*1*0*0~" + Geis("1"), kParsed,
       {"500 Mailbag end (IT) encountered while outside of a mailbag. @0"}, 1},
      // The parse stops at a mailbag inside a mailbag: it and all after it are kept as read.
      {"IH inside a mailbag ends the parse", MailbagHeader("5") + MailbagHeader("6") + Geis("1") + "IT*5*0*1~", kDamaged,
       {"500 Mailbag start (IH) encountered while already inside a mailbag. @" +
            std::to_string(MailbagHeader("5").size()),
        "500 Reading stopped at byte " + std::to_string(MailbagHeader("5").size()) + ": the " +
            std::to_string((MailbagHeader("6") + Geis("1") + "IT*5*0*1~").size()) +
            " bytes from there to the end are kept as read. @" + std::to_string(MailbagHeader("5").size()),
        "505 Mailbag IH (control: 5) found, but no matching IT @-1"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIFile fresh;
        EXPECT_EQ(ParseInto(fresh, c.text), c.result);
    const Lines got = MessagesOf(fresh);
    EXPECT_EQ(got, AtRecords(c.messages, c.text));
    EXPECT_EQ(fresh.GetEnvelopeCount(), c.envelopes);
  }
}

TEST_F(FileParse, MailbagAcknowledgementCodesAndNewHeader) {
  // The first IA stands before any header, and the second carries nine codes. The trailer says one
  // acknowledgement, which fits only if the header started the list anew; otherwise the count
  // check would answer kDamaged.
  const std::string text = "IA*0*X~" + MailbagHeader("9") + "IA*9*C*a*b*c*d*e*f*g*h*i~IT*9*1*0~";
  EXPECT_EQ(Parse(text), kParsed);
  ASSERT_EQ(file.GetMailbagAcks().size(), 1u);  // the IH dropped the IA before it
  EXPECT_EQ(Show(file.GetMailbagAcks()[0]), "9 C a b c d e f g h i");
}

// Inside a mailbag an ISA that fails is still added as an interchange, whereas outside one, as
// with "VISA" above, it leaves none. The generated code tells the failures apart: T1 for a header
// cut off by the end of data, S1 for an unusable separator.
TEST_F(FileParse, DamagedInterchangeInsideMailbagIsKeptWithItsCode) {
  // In the first case the data ends inside the header, so there is no IT and "R V1" follows. In
  // the second, the header's 106 bytes are followed by a trailer that says two envelopes. That
  // matches the good one plus the damaged one, so the mailbag itself is accepted with "7 A" after
  // the damaged interchange's own record.
  struct Case {
    const char* name;
    std::string damaged;
    const char* message;
    Lines generated;
  } cases[] = {
      {"ISA too short at the end", "ISA*00*short~", "4 Not enough data for an ISA", {"7 C T1", "7 R V1"}},
      {"ISA with a letter as element separator", std::string("ISA") + std::string(102, 'X') + "~" + "IT*7*0*2~",
       "26 Parsing halted due to alpha-numeric or space as the element delimiter.", {"7 C S1", "7 A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIFile fresh;
    const std::string text = MailbagHeader("7") + Geis("1") + c.damaged;
    ParseInto(fresh, text);
    EXPECT_EQ(fresh.GetEnvelopeCount(), 2);  // kept, as the mailbag's sender counts it
    const Lines generated = GeneratedOf(fresh);
    EXPECT_EQ(generated, c.generated);
    ASSERT_NE(fresh.Messages().GetFirst(), nullptr);
    EXPECT_EQ(std::to_string(fresh.Messages().GetFirst()->GetCode()) + " " + fresh.Messages().GetFirst()->GetText(),
              c.message);
    // The message points at the tag of the damaged interchange, not at the place where its header
    // stopped making sense.
    EXPECT_EQ(fresh.Messages().GetFirst()->GetPosition(), static_cast<int>(text.find("ISA")));
  }
}

TEST_F(FileParse, MissingFileIsNotRead) {
  // A path that cannot be opened answers the same as a text without envelopes and leaves no
  // message, so a caller has to look at the result and not at the message list.
  EXPECT_EQ(file.ParseFile("/nonexistent/dir/file.edi"), kNotRead);
  EXPECT_EQ(file.GetEnvelopeCount(), 0);
  EXPECT_EQ(file.Messages().GetFirst(), nullptr);
}

}  // namespace
