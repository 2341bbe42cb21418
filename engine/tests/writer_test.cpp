// Writers of interchanges and files on models built in code: every standard's header and
// trailer, counts from the model, raw bodies, mailbags, and write failures reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/tests/scratch.h"
#include "engine/edi_clock.h"
#include "engine/edi_file.h"
#include "engine/edi_keys.h"
#include "txn_fixture.h"
#include "write_util.h"

namespace {

using namespace EDIKey;

// A fixed time makes every default taken from the clock predictable. An interchange with no
// control number set is written with 765627200, the last nine digits of this value.
constexpr std::time_t kNoon = 1765627200;  // 2025-12-13 12:00:00 UTC

std::string WriteEnv(CEDIEnv& env) { return WriteOut(env); }

// WrittenText also expects kWritten, so each call checks the result of the write as well as
// handing back its text.
std::string WriteFileModel(CEDIFile& file) { return WrittenText(file); }

class WriterTest : public ::testing::Test {
 protected:
  // The clock is shared by the whole process, so TearDown has to release it again or later tests
  // in the same program would run at kNoon.
  void SetUp() override { EDIClock::Set(kNoon); }
  void TearDown() override { EDIClock::Reset(); }

  // A group of `env` with transactions of the given bodies.
  CEDIGrp& AddGroup(CEDIEnv& env, std::initializer_list<std::pair<const char*, const char*>> txns,
                    bool visible = true) {
    // The group and its transactions are given the address of the interchange's own delimiters.
    // Set the standard and separators of `env` before calling this, because the bodies are written
    // in those separators.
    auto grp = std::make_unique<CEDIGrp>(nullptr, &env.Delimiters());
    grp->SetStandard(env.GetStandard());
    // An invisible group is an implicit one: its transactions are written without a group header
    // or trailer around them.
    if (!visible) grp->SetProperty(kVisible, kFalse);
    for (const auto& [control, body] : txns) {
      auto txn = std::make_unique<CEDITxn>("850", nullptr, &env.Delimiters());
      txn->SetStandard(env.GetStandard());
      txn->SetProperty(kControl, control);
      AddSegments(*txn, body);
      grp->AddTransaction(std::move(txn), 0);
    }
    // The reference is taken before the move, which leaves `grp` null. It stays good as long as
    // `env` keeps the group.
    CEDIGrp& ref = *grp;
    env.AddGroup(std::move(grp));
    return ref;
  }
};

TEST_F(WriterTest, NewX12InterchangeWritesDefaultHeaderAndTrailer) {
  CEDIEnv env;
  // Date and time are formatted by the same frozen clock instead of being spelled out, so the
  // expected header does not depend on the time zone Format works in.
  const std::string date = EDIClock::Format("%y%m%d");
  const std::string time = EDIClock::Format("%H%M");
  // With nothing set, the backslash is the component separator in ISA16 and the newline is the
  // segment terminator itself, not an extra line end. IEA counts 0 groups and repeats the control
  // number of the header.
  EXPECT_EQ(WriteEnv(env), "ISA*00*          *00*          *01*               *01*               *" +
                               date + "*" + time + "*U*00307*765627200*0*P*\\\n" +
                               "IEA*0*765627200\n");
  // The header is 106 bytes before the line end.
  env.Delimiters().trailing = '\r';
  // Offsets 0 to 105 hold the ISA with its newline terminator and offset 106 the added '\r', so
  // IEA starts at 107.
  EXPECT_EQ(WriteEnv(env).find("IEA"), 107u);
}

TEST_F(WriterTest, ISAFieldsDefaultsAndRepetitionSeparator) {
  struct Case {
    const char* name;
    const char* version;
    const char* standard;
    char repetition;
    const char* isa11to12;  // ISA11 and ISA12 as written
  };
  // ISA11 depends on the version. For 00501 it is the repetition separator, '^' when none is set,
  // and the standard is ignored; for 00401 it is the standard, U when empty. An empty version is
  // written as 00307 and follows the older rule even though a repetition separator is set.
  const Case cases[] = {
      {"00501 takes the repetition separator", "00501", "U", '^', "^*00501"},
      {"00501 without one takes column A", "00501", "", 0, "^*00501"},
      {"00401 keeps the standard", "00401", "X", '^', "X*00401"},
      {"00401 empty standard takes U", "00401", "", '^', "U*00401"},
      {"empty version takes column B", "", "", '^', "U*00307"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    env.SetProperty(kVersion, c.version);
    env.SetProperty(kStandard, c.standard);
    env.Delimiters().repetition = c.repetition;
    const std::string out = WriteEnv(env);
    // ISA fields have fixed widths, so offsets can be used: ISA11 is the single character at 82, a
    // separator follows at 83, and the five characters of ISA12 run from 84 to 88.
    EXPECT_EQ(out.substr(82, 7), c.isa11to12);
  }
  CEDIEnv env;
  env.SetProperty(kAuthId, "ABCDEFGHIJKLMNOP");
  env.SetProperty(kSenderId, "SENDER");
  env.SetProperty(kControl, "42");
  const std::string out = WriteEnv(env);
  // Values are fitted to the field width: 16 letters are cut to the 10 of ISA02, while a short
  // sender is filled with spaces to 15. The control number is also filled with spaces on the
  // right, not with leading zeros.
  EXPECT_EQ(out.substr(7, 10), "ABCDEFGHIJ");
  EXPECT_EQ(out.substr(35, 15), "SENDER         ");
  EXPECT_EQ(out.substr(90, 9), "42       ");
}

TEST_F(WriterTest, X12CountsComeFromTheModelAndTA1FollowsTheHeader) {
  CEDIEnv env;
  SetSyntax(env, EDIStandard::X12, '*', ':', '~');
  env.Delimiters().trailing = '\n';
  env.SetProperty(kControl, "000000007");
  // A deliberately wrong count, as if left from a file that was read. The IEA below must say 2,
  // the number of groups in the model.
  env.SetProperty(kTrailerCount, "99");
  auto ack = std::make_unique<CEDIInterchangeAck>();
  *ack = {"000000005", "251213", "1200", "A", "000"};
  env.AddInterchangeAck(std::move(ack));
  CEDIGrp& grp = AddGroup(env, {{"0001", "BEG*00*SA~"}, {"0002", "BEG*00*SA~REF*DP*1~"}});
  grp.SetProperty(kControl, "3");
  AddGroup(env, {{"0003", "BEG*00*SA~"}});
  const std::string out = WriteEnv(env);
  // The TA1 ends with the interchange's line end, as every other segment does.
  EXPECT_EQ(out.substr(out.find("~\n") + 2, 35), "TA1*000000005*251213*1200*A*000~\nGS");
  // SE counts the ST and SE too: ST, BEG, REF and SE make 4. GE gives the group's two transactions
  // and its control number 3.
  EXPECT_NE(out.find("ST*850*0002~\nBEG*00*SA~\nREF*DP*1~\nSE*4*0002~\nGE*2*3~\n"),
            std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 19), "~\nIEA*2*000000007~\n");
}

TEST_F(WriterTest, BGEnvelopeWritesBGAndEGLines) {
  CEDIEnv env;
  SetSyntax(env, EDIStandard::X12, '*', ':', '\n');
  env.SetProperty(kEnvelope, "BG");
  env.SetProperty(kControl, "000000042");
  // Each value is the first three letters of its own key, so the header line shows which property
  // landed in which position.
  for (const char* key : {kAuthId, kSecurityId, kSenderId, kReceiverId, kDate, kTime})
    env.SetProperty(key, std::string(key).substr(0, 3));
  AddGroup(env, {{"1", "BEG*00\nREF*1\nREF*2\nREF*3\nREF*4"},
                 {"2", "BEG*00\nREF*1\nREF*2\nREF*3\nREF*4"}});
  const std::string out = WriteEnv(env);
  // rfind with position 0 can match only at the very start, so this is a prefix check; the tests
  // below use it the same way.
  EXPECT_EQ(out.rfind("BG*aut*sec*sen*rec*dat*tim*42\nGS*", 0), 0u) << out;
  // After the control number come 1 group, 2 transactions and 10 segments. The 10 are the two
  // bodies of five; the ST and SE of each transaction are not counted, which would give 14.
  EXPECT_EQ(out.substr(out.size() - 13), "EG*42*1*2*10\n");
}

TEST_F(WriterTest, UNAIsWrittenWhenReadOrNeeded) {
  struct Case {
    const char* name;
    bool hadUNA;
    char element;
    const char* start;
  };
  // A UNA is written if the interchange was read with one, or if a separator differs from the
  // defaults, since a reader could not split the UNB without it.
  const Case cases[] = {
      {"defaults, read without UNA", false, '+', "UNB+"},
      {"defaults, read with UNA", true, '+', "UNA:+.?*'UNB+"},
      {"other element separator", false, '|', "UNA:|.?*'UNB|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    env.SetStandard(EDIStandard::EDIFACT);
    // This has to follow SetStandard, which brings in the EDIFACT separators that the expected UNA
    // shows.
    env.Delimiters().element = c.element;
    env.SetHadUNA(c.hadUNA);
    EXPECT_EQ(WriteEnv(env).rfind(c.start, 0), 0u) << WriteEnv(env);
  }
  CEDIEnv noRelease;
  noRelease.SetStandard(EDIStandard::EDIFACT);
  noRelease.Delimiters().release = 0;
  noRelease.Delimiters().trailing = '\n';
  // No release character is written as a space in its UNA position. That differs from the default
  // '?', so the UNA is needed, and the line end follows it as it follows a segment.
  EXPECT_EQ(WriteEnv(noRelease).rfind("UNA:+. *'\nUNB", 0), 0u);
}

TEST_F(WriterTest, HeadersReadFromAFileKeepTheirFormUntilChanged) {
  const std::string text =
      "UNB+UNOC:3+sender:zz+unbekannt:14+261213:1200+17++APP++0'"
      "UNH+1+NETACK:2:93'BGM+7'UNT+3+1'UNZ+1+17'";
  CFileStream in;
  in.OpenMemory(text);
  CEDIFile file;
  ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
  // The text comes back byte for byte, including the lower-case parties and the final 0, which the
  // writer's own form would change or drop.
  EXPECT_EQ(WriteFileModel(file), text);
  CEDIEnv& env = *file.GetFirstEnvelope();
  EXPECT_EQ(env.GetProperty(kReceiverId), "UNBEKANNT");  // stored in upper case for matching
  // A changed field goes in; the others keep the form they were read in.
  env.SetProperty(kControl, "18");
  // Only the identifier of the sender is replaced, and it is written in upper case. Its qualifier,
  // part of the same element, stays as the lower-case zz that was read.
  env.SetProperty(kSenderId, "other");
  EXPECT_EQ(WriteFileModel(file),
            "UNB+UNOC:3+OTHER:zz+unbekannt:14+261213:1200+18++APP++0'"
            "UNH+1+NETACK:2:93'BGM+7'UNT+3+1'UNZ+1+18'");
  // A copy (a split, a reply) is written from its properties in the writer's own form.
  CEDIEnv copy;
  // The copy does not bring the UNB as read with it: qualifier and receiver come out in upper
  // case, and the 0 at the end is dropped together with the empty element before it.
  copy.CopyFrom(env);
  EXPECT_EQ(WriteEnv(copy).substr(0, 53), "UNB+UNOC:3+OTHER:ZZ+UNBEKANNT:14+261213:1200+18++APP'");
  // Given another standard, the interchange writes that standard's header, not the UNB read.
  env.SetStandard(EDIStandard::TRADACOMS);
  EXPECT_EQ(WriteEnv(env).substr(0, 3), "STX");
}

TEST_F(WriterTest, UNBPartiesAndOptionalElements) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> properties;
    const char* unb;
  };
  // Elements are placed by position, so empty ones stay as bare separators up to the last that has
  // a value. Priority A is the eighth element: after C1, the fifth, two empty ones give C1+++A.
  // The test indicator is the eleventh, hence C1++++++X. A sender without qualifier keeps an empty
  // component before its return address.
  const Case cases[] = {
      {"return address without qualifier",
       {{kSenderId, "sender"}, {kSenderReturn, "ROUTE"}, {kReceiverId, "RCV"},
        {kReceiverQual, "zz"}},
       "UNB+UNOA:3+SENDER::ROUTE+RCV:ZZ+251213:1200+C1'"},
      {"empty elements kept between, dropped at the end",
       {{kPriority, "A"}, {kAck, "0"}, {kTest, "P"}},
       "UNB+UNOA:3+++251213:1200+C1+++A'"},
      {"test T is written 1, ack 1 kept",
       {{kTest, "T"}, {kAck, "1"}, {kSecurityId, "PW"}, {kSecurityQual, "AA"}},
       "UNB+UNOA:3+++251213:1200+C1+PW:AA+++1++1'"},
      {"other test values as they are", {{kTest, "X"}}, "UNB+UNOA:3+++251213:1200+C1++++++X'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    env.SetStandard(EDIStandard::EDIFACT);
    env.SetProperty(kDate, "251213");
    env.SetProperty(kTime, "1200");
    env.SetProperty(kControl, "C1");
    for (const auto& [key, value] : c.properties) env.SetProperty(key, value);
    const std::string out = WriteEnv(env);
    // No value holds an apostrophe, so the first one ends the UNB. What remains must be just the
    // UNZ, counting 0 because there is no group.
    EXPECT_EQ(out.substr(0, out.find('\'') + 1), c.unb);
    EXPECT_EQ(out.substr(out.find('\'') + 1), "UNZ+0+C1'");
  }
}

TEST_F(WriterTest, UNZCountsMessagesOfAnImplicitGroup) {
  CEDIEnv env;
  env.SetStandard(EDIStandard::EDIFACT);
  env.SetProperty(kControl, "9");
  AddGroup(env, {{"1", "BGM+220'"}, {"2", "BGM+220'"}, {"3", "BGM+220'"}}, false);
  const std::string out = WriteEnv(env);
  EXPECT_EQ(out.find("UNG"), std::string::npos);
  EXPECT_NE(out.find("UNH+2+"), std::string::npos) << out;
  // Without a UNG the UNZ counts messages, so it says 3 and not 1 for the single group.
  EXPECT_EQ(out.substr(out.size() - 8), "UNZ+3+9'");
}

// Replies to several groups stand in one implicit group each: UNZ counts all their messages,
// so the written interchange reads back without a count error.
TEST_F(WriterTest, UNZCountsMessagesOfEveryImplicitGroup) {
  CEDIFile file;
  auto owned = std::make_unique<CEDIEnv>();
  CEDIEnv& env = *owned;
  // The file takes ownership, so `env` is bound before the move and the rest of the interchange is
  // built through it.
  file.AddEnvelope(std::move(owned));
  env.SetStandard(EDIStandard::EDIFACT);
  env.SetProperty(kControl, "9");
  AddGroup(env, {{"1", "BGM+220'"}, {"2", "BGM+220'"}}, false);
  AddGroup(env, {{"3", "BGM+220'"}}, false);
  const std::string out = WriteFileModel(file);
  EXPECT_EQ(out.substr(out.size() - 8), "UNZ+3+9'") << out;
  CFileStream in;
  in.OpenMemory(out);
  CEDIFile back;
  // Reading the text back checks the count independently: a UNZ of 2, the number of groups, would
  // show up as an error here.
  EXPECT_EQ(back.Parse(in, -1), EDIParseResult::kParsed);
  EXPECT_EQ(back.GetErrorCount(), 0) << out;
}

TEST_F(WriterTest, TradacomsHeaderAndEnd) {
  CEDIEnv env;
  env.SetStandard(EDIStandard::TRADACOMS);
  env.SetProperty(kSenderId, "abc");
  env.SetProperty(kSenderName, "Shop Ltd");
  env.SetProperty(kReceiverId, "def");
  env.SetProperty(kDate, "251213");
  env.SetProperty(kTime, "120000");
  env.SetProperty(kControl, "77");
  env.SetProperty(kPriority, "B");
  // These bodies bring their own MHD and MTR, so each one is a complete message.
  AddGroup(env, {{"1", "MHD+1+ORDHDR:9'TYP+0430'MTR+3'"}, {"2", "MHD+2+ORDERS:9'MTR+2'"}},
           false);
  std::string out = WriteEnv(env);
  // The sender code is put in upper case but the name keeps its case. The two unset elements
  // between control number 77 and priority B remain as empty positions.
  EXPECT_EQ(out.substr(0, out.find('\'') + 1), "STX=ANA:1+ABC:Shop Ltd+DEF+251213:120000+77+++B'");
  EXPECT_EQ(out.substr(out.size() - 6), "END=2'");

  // A reconciliation file: RSG just before the last segment of the first message.
  CEDIEnv rec;
  rec.SetStandard(EDIStandard::TRADACOMS);
  AddGroup(rec, {{"1", "MHD+1+RECHDR:1'RSG+1'MTR+3'"}}, false);
  // The first message is MHD, RSG, MTR, so its RSG is second to last. That alone turns the code in
  // the STX from ANA to ANAA.
  EXPECT_EQ(WriteEnv(rec).rfind("STX=ANAA:1+", 0), 0u);
  EXPECT_TRUE(rec.IsReconciliationFile());
  EXPECT_FALSE(env.IsReconciliationFile());
}

TEST_F(WriterTest, HL7BatchesAndBareMessages) {
  const char* kMessage = "MSH|^~\\&#|APP|FAC|RCV|RFAC|202512131200||ADT^A01|MSG1|P|2.7\r"
                         "PID|1||42\r";
  struct Case {
    const char* name;
    bool envVisible;
    bool groupVisible;
    const char* expected;
  };
  const Case cases[] = {
      {"bare message: messages only", false, false,
       "MSH|^~\\&#|APP|FAC|RCV|RFAC|202512131200||ADT^A01|MSG1|P|2.7\rPID|1||42\r"},
      {"batch file", true, true,
       "FHS|^~\\&#|SAPP||||20251213\rBHS|^~\\&\rMSH|^~\\&#|APP|FAC|RCV|RFAC|202512131200||"
       "ADT^A01|MSG1|P|2.7\rPID|1||42\rBTS|1\rFTS|1\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    SetSyntax(env, EDIStandard::HL7, '|', '^', '\r');
    // The two flags work separately: the interchange's decides on FHS and FTS, the group's on BHS
    // and BTS. With both off, the messages stand alone.
    env.SetProperty(kVisible, c.envVisible ? kTrue : kFalse);
    // These characters go into the FHS only. The BHS of the batch, which has none of its own set,
    // is written with the usual four.
    env.SetProperty(kEncodingChars, "^~\\&#");
    env.SetProperty(kSenderApp, "SAPP");
    env.SetProperty(kDate, "20251213");
    env.SetProperty(kControl, "");
    CEDIGrp& batch = AddGroup(env, {{"MSG1", kMessage}}, c.groupVisible);
    batch.SetProperty(kDate, "");
    batch.SetProperty(kControl, "");
    EXPECT_EQ(WriteEnv(env), c.expected);
  }
}

TEST_F(WriterTest, HL7FileWithoutVisibleBatchCountsMessages) {
  CEDIEnv env;
  SetSyntax(env, EDIStandard::HL7, '|', '^', '\r');
  env.SetProperty(kVisible, kTrue);
  AddGroup(env, {{"A", "MSH|^~\\&|X||||||ADT^A01|A|P|2.5\r"},
                 {"B", "MSH|^~\\&|X||||||ADT^A01|B|P|2.5\r"}},
           false);
  const std::string out = WriteEnv(env);
  // With no visible batch to count, FTS gives the number of messages: 2, although the model has
  // one group.
  EXPECT_EQ(out.substr(out.size() - 6), "FTS|2\r");
}

TEST_F(WriterTest, GEISAndPrivateFileBodies) {
  CEDIEnv geis;
  geis.SetStandard(EDIStandard::GEIS);
  geis.SetProperty(kSenderQual, "ZZ");
  // Twenty letters for a field of 15: the header keeps A to O, and shorter values are filled up so
  // that later fields keep their columns.
  geis.SetProperty(kSenderId, "ABCDEFGHIJKLMNOPQRST");
  geis.SetProperty(kReceiverQual, "01");
  geis.SetProperty(kReceiverId, "RCV");
  geis.SetProperty(kDate, "251213");
  geis.SetProperty(kTime, "1200");
  geis.SetProperty(kControl, "123");
  geis.SetProperty(kStandard, "X");
  geis.SetRawBodyFlag(true);
  // The body goes out unchanged between GES and GEE. The count in the GEE includes both of them:
  // three lines plus two make 000005.
  geis.SetRawBody("line one\nline two\nline three\n");
  EXPECT_EQ(WriteEnv(geis),
            "GESGEIS1.000ZZABCDEFGHIJKLMNO01RCV            2512131200      123"
            "              X\nline one\nline two\nline three\nGEE000005      123\n");

  CEDIEnv prh;
  prh.SetStandard(EDIStandard::PrivateFile);
  prh.SetRawBodyFlag(true);
  const std::string raw = "PRH" + std::string(76, ' ') + "|DATA|PRT000000001000000001|";
  // For this standard the raw body is the entire output. PRH and PRT are already part of it, and
  // nothing is added around it.
  prh.SetRawBody(raw);
  EXPECT_EQ(WriteEnv(prh), raw);
}

TEST_F(WriterTest, MailbagWritesHeaderAcksInterchangesAndCountsFromTheModel) {
  CEDIFile file;
  file.SetMailbag(true);
  file.SetProperty(kControl, "123");
  file.SetProperty(kDate, "251213");
  file.SetProperty(kTime, "120000");
  // Another stale count: the IT at the end must carry numbers taken from the model, not this 9.
  file.SetProperty(kTrailerCount, "9");
  file.AddMailbagAck("122", "A");
  file.AddMailbagAck("121", "C");
  // Every code is kept, however many there are.
  const_cast<std::vector<CEDIMailbagAck>&>(file.GetMailbagAcks())[1].codes = {
      "T1", "S1", "A1", "B1", "C1", "J1", "K1", "V1", "T1"};
  for (int i = 0; i < 2; ++i) {
    auto env = std::make_unique<CEDIEnv>();
    SetSyntax(*env, EDIStandard::X12, '*', ':', '~');
    env->SetProperty(kControl, std::to_string(i + 1));
    file.AddEnvelope(std::move(env));
  }
  const std::string out = WriteFileModel(file);
  // The nine codes keep their order, and the second T1 is not dropped as a duplicate.
  EXPECT_EQ(out.rfind("IH*00304*******251213*120000*UT*123*P~IA*122*A~"
                      "IA*121*C*T1*S1*A1*B1*C1*J1*K1*V1*T1~ISA*",
                      0),
            0u) << out;
  EXPECT_EQ(out.substr(out.size() - 19), "IEA*0*2~IT*123*2*2~");
}

TEST_F(WriterTest, WriteErrorsAreReported) {
  CEDIFile file;
  file.AddEnvelope(std::make_unique<CEDIEnv>());
  // /dev/full opens normally and then refuses the data as if the disk were full, so this reaches
  // the failure of the write itself. The missing folder below fails earlier, at opening.
  EXPECT_EQ(file.WriteFile("/dev/full", false), EDIWriteResult::kFailed);
  EXPECT_EQ(file.WriteFile("/dev/full", true), EDIWriteResult::kFailed);
  EXPECT_EQ(file.WriteFile("/no/such/folder/out.edi", false), EDIWriteResult::kFailed);
  // The descriptor is opened and closed by the test, as WriteHandle is handed one that is already
  // open.
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(file.WriteHandle(fd), EDIWriteResult::kFailed);
  ::close(fd);

  // Through a file stream: the failure shows at the latest when the stream is closed.
  CFileStream stream;
  ASSERT_TRUE(stream.OpenWrite("/dev/full"));
  file.Write(stream);
  EXPECT_FALSE(stream.Close());

  // A failed save keeps the file that was there.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarnwrite-XXXXXX").string();
  // mkdtemp replaces the X's inside the string it is given, so from here on `tmpl` is the path of
  // the new folder.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string path = tmpl + "/out.edi";
  // The temporary stream is closed at the end of this statement, so the old contents are on disk
  // before the save is tried.
  std::ofstream(path) << "old contents";
  {
    // The failure lasts as long as this object. The inner block ends it before the saves further
    // down, which must succeed.
    tarn::test::ScopedReplaceFailure failing;
    EXPECT_EQ(file.WriteFile(path, false), EDIWriteResult::kFailed);
  }
  std::stringstream kept;
  kept << std::ifstream(path).rdbuf();
  EXPECT_EQ(kept.str(), "old contents");
  // The new contents are prepared apart from the target, so a failed save must also clear away
  // that unfinished replacement.
  EXPECT_FALSE(tarn::test::ReplacementLeftBehind(path));
  // The second argument chooses between replacing and appending: false puts one copy in place of
  // the old contents, true adds another after it.
  EXPECT_EQ(file.WriteFile(path, false), EDIWriteResult::kWritten);
  EXPECT_EQ(file.WriteFile(path, true), EDIWriteResult::kWritten);
  std::stringstream written;
  written << std::ifstream(path).rdbuf();
  std::string once = WriteFileModel(file);
  // The interchange has no control number or date set, so both come from the clock. Three separate
  // writes can be compared exactly only because that clock is frozen.
  EXPECT_EQ(written.str(), once + once);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
