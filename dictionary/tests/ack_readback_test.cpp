// The acknowledgement of an order group, written by the batch job and read back, and the
// read-back itself: it must find a reply that breaks its own dictionary.
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/ack_readback.h"
#include "dictionary/edi_validate_fa.h"

namespace {

using ack_test::AckReadBack;
using ack_test::Join;
using ack_test::ReadAll;
using ack_test::ReadBackProblems;
using ack_test::ShippedAckReadBack;

TEST_F(AckReadBack, TwoValidOrdersGiveExactly997AndItReadsBack) {
  const std::string source = WriteSource(
      "two850.x12",
      "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       *231114*1200*U*00401*000000017*0*P*:~"
      "GS*PO*SENDER*RECEIVER*20231114*1200*7*X*004010~"
      "ST*850*0001~BEG*00*SA*PO1**20231114~PO1*1*2*EA*9.5~CTT*1~SE*5*0001~"
      "ST*850*0002~BEG*00*SA*PO2**20231114~PO1*1*2*EA*9.5~CTT*1~SE*5*0002~"
      "GE*2*7~IEA*1*000000017~");
  // The source itself is clean, so the reply must accept both orders.
  ASSERT_TRUE(ReadBackProblems(manager_.get(), source).empty()) << Join(ReadBackProblems(manager_.get(), source));
  const std::vector<std::string> replies = AcknowledgeEach(source, "two850");
  ASSERT_EQ(replies.size(), 1u);
  const std::string written = ReadAll(replies[0]);
  EXPECT_EQ(written,
            "ISA*00*          *00*          *01*RECEIVER       *ZZ*SENDER         *261213*1200*U*00401*000000001*0*P*:~"
            "GS*FA*RECEIVER*SENDER*20261213*1200*1*X*004010~"
            "ST*997*00001~AK1*PO*7~AK2*850*0001~AK5*A~AK2*850*0002~AK5*A~AK9*A*2*2*2~SE*8*00001~"
            "GE*1*1~IEA*1*000000001~");
  EXPECT_EQ(ReadBackProblems(manager_.get(), replies[0]), std::vector<std::string>{});
}

// A reply that breaks its own dictionary is caught: the read-back is not blind.
TEST_F(AckReadBack, ReadBackFindsABrokenReply) {
  const std::string good =
      "ISA*00*          *00*          *01*RECEIVER       *ZZ*SENDER         *261213*1200*U*00401*000000001*0*P*:~"
      "GS*FA*RECEIVER*SENDER*20261213*1200*1*X*004010~";
  const struct {
    const char* name;
    const char* body;
  } cases[] = {
      {"clean", "ST*997*00001~AK1*PO*7~AK9*A*0*0*0~SE*4*00001~"},
      {"missing AK9", "ST*997*00001~AK1*PO*7~SE*3*00001~"},
      {"AK5 without its status", "ST*997*00001~AK1*PO*7~AK2*850*0001~AK5~AK9*A*1*1*1~SE*6*00001~"},
      {"unknown segment", "ST*997*00001~AK1*PO*7~XYZ*1~AK9*A*0*0*0~SE*5*00001~"},
      {"wrong SE count", "ST*997*00001~AK1*PO*7~AK9*A*0*0*0~SE*9*00001~"},
      {"too long AK4 text", "ST*997*00001~AK1*PO*7~AK2*850*0001~AK3*PO1*3~AK4*2**7*"
                            "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
                            "~AK5*R*5~AK9*R*1*1*0~SE*8*00001~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteSource("case.x12", good + c.body + "GE*1*1~IEA*1*000000001~");
    const std::vector<std::string> problems = ReadBackProblems(manager_.get(), path);
    EXPECT_EQ(problems.empty(), std::string(c.name) == "clean") << Join(problems);
  }
}

// Replies to the shipped dictionaries' guides and to layouts the small dictionaries do not show.
// Each row is written by the batch job and must contain its pieces and read back clean.
TEST_F(ShippedAckReadBack, RepliesNameTheirOwnDictionaryAndReadBack) {
  const char* const isa5010 =
      "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       *231114*1200*^*00501*000000017*0*P*:~";
  const struct {
    const char* name;
    std::string source;
    std::vector<std::string> pieces;  // texts the reply must hold
  } cases[] = {
      // A guide without acknowledgement definitions: the 999 answers under its own guide,
      // with ST03 and AK103, so that it binds to the dictionary that defines it.
      {"999 to a claim guide",
       isa5010 + std::string("GS*HC*SENDER*RECEIVER*20231114*1200*9*X*005010X222A1~"
                             "ST*837*0001*005010X222A1~BHT*0019*00*1*20231114*1200*CH~SE*3*0001~"
                             "GE*1*9~IEA*1*000000017~"),
       {"~GS*FA*RECEIVER*SENDER*20261213*1200*1*X*005010X231~", "~ST*999*00001*005010X231~",
        "~AK1*HC*9*005010X222A1~", "~IK5*R*"}},
      // Two groups without UNG in the reply: the UNZ counts the messages of both.
      {"CONTRL to two groups",
       "UNB+UNOA:1+SENDER:ZZ+RECEIVER:01+231114:1200+REF1'"
       "UNG+ORDERS+SENDER:ZZ+RECEIVER:01+231114:1200+G1+UN+D:96A'UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'"
       "UNT+3+1'UNE+1+G1'"
       "UNG+ORDERS+SENDER:ZZ+RECEIVER:01+231114:1200+G2+UN+D:96A'UNH+2+ORDERS:D:96A:UN'BGM+220+PO2+9'"
       "UNT+3+2'UNE+1+G2'UNZ+2+REF1'",
       {"'UCF+G1+", "'UCF+G2+", "'UNZ+2+"}},
      // A CONTRL to an interchange of a later directory (D10A, D01B) with parties of a later
      // qualifier list (500): the UCM names the message's release and the UCI copies the parties.
      {"CONTRL to a D10A ORDRSP",
       "UNB+UNOC:3+SENDER:500+RECEIVER:500+231114:1200+REF1'UNH+1+ORDRSP:D:10A:UN'BGM+231+PO1+4'"
       "DTM+137:20231114:102'UNT+4+1'UNZ+1+REF1'",
       {"'UCI+REF1+SENDER:500+RECEIVER:500+", "'UCM+1+ORDRSP:D:10A:UN+"}},
      {"CONTRL to a D01B ORDERS",
       "UNB+UNOC:3+SENDER:500+RECEIVER:500+231114:1200+REF1'UNH+1+ORDERS:D:01B:UN'BGM+220+PO1+9'"
       "DTM+137:20231114:102'UNT+4+1'UNZ+1+REF1'",
       {"'UCI+REF1+SENDER:500+RECEIVER:500+", "'UCM+1+ORDERS:D:01B:UN+"}},
      // The store's number is the acknowledgement's MSH-10 as written.
      {"HL7 ACK",
       "MSH|^~\\&|APP|FAC|RAPP|RFAC|20231114||ADT^A01^ADT_A01|MSG1|P|2.5\rEVN|A01|20231114\rPID|1||123\r",
       {"MSH|^~\\&|RAPP|RFAC|APP|FAC|20261213120000||ACK^A01^ACK|00001|P|2.5\rMSA|A", "|MSG1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = WriteSource("source.edi", c.source);
    const std::vector<std::string> replies = AcknowledgeEach(source, "reply");
    ASSERT_EQ(replies.size(), 1u);
    const std::string written = ReadAll(replies[0]);
    for (const std::string& piece : c.pieces) EXPECT_NE(written.find(piece), std::string::npos) << piece << "\n" << written;
    EXPECT_EQ(ReadBackProblems(manager_.get(), replies[0]), std::vector<std::string>{}) << written;
    std::filesystem::remove(replies[0]);
  }
}

// A TRADACOMS transmission is answered by a CONTRL in a TRADACOMS message (MHD ... MTR, no
// UNT), addressed back to the sender by code and name: UCI04 7 when nothing was found, 4 when the transmission
// or one of its messages has a finding. The reply reads back as TRADACOMS without a finding (the
// TRADACOMS dictionary defines CONTRL between MHD and MTR).
TEST_F(ShippedAckReadBack, TradacomsIsAnsweredByAControlMessage) {
  const std::string fil = "FIL=1+1+231114'MTR=6'END=1'";
  const struct {
    const char* name;
    std::string sdt;
    const char* reply;
    std::string parties = "SENDER:S+RECEIVER:R";
  } cases[] = {
      {"clean", "SDT=5012345678900+SUPPLIER'",
       "STX=ANA:1+RECEIVER:R+SENDER:S+261213:120000+000000001'BAT=1'MHD=1+CONTRL:2'UNH=00001+CONTRL:2:2:UN'"
       "UCI=REF1+SENDER+RECEIVER+7'MTR=4'EOB=1'END=1'"},
      {"SDT01 not a number", "SDT=50123456789X0+SUPPLIER'",
       "STX=ANA:1+RECEIVER:R+SENDER:S+261213:120000+000000002'BAT=2'MHD=1+CONTRL:2'UNH=00002+CONTRL:2:2:UN'"
       "UCI=REF1+SENDER+RECEIVER+4'MTR=4'EOB=1'END=1'"},
      // Parties sent by name alone are answered by name, in the STX and the UCI.
      {"parties by name", "SDT=5012345678900+SUPPLIER'",
       "STX=ANA:1+:XYZ MAKERS+:ANY SHOP+261213:120000+000000001'BAT=1'MHD=1+CONTRL:2'UNH=00001+CONTRL:2:2:UN'"
       "UCI=REF1+ANY SHOP+XYZ MAKERS+7'MTR=4'EOB=1'END=1'",
       ":ANY SHOP+:XYZ MAKERS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source =
        WriteSource(std::string(c.name) + ".edi", "STX=ANA:1+" + c.parties + "+231114:120000+REF1'MHD=1+ORDHDR:9'"
                                                  "TYP=0430+NEW-ORDERS'" + c.sdt + "CDT=5098765432109'" + fil);
    int refused = 0;
    const std::vector<std::string> replies = AcknowledgeEach(source, c.name, &refused);
    EXPECT_EQ(refused, 0);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(ReadAll(replies[0]), c.reply);
    EXPECT_EQ(ReadBackProblems(manager_.get(), replies[0]), std::vector<std::string>{});
  }
}

// Sources the batch job cannot answer with an acknowledgement message: the job fails and
// writes nothing, rather than an empty file or one the standard cannot read.
TEST_F(ShippedAckReadBack, NoAcknowledgementMessageFailsTheJob) {
  const struct {
    const char* name;
    const char* source;
  } cases[] = {
      {"HL7 type without an acknowledgement",
       "MSH|^~\\&|APP|FAC|RAPP|RFAC|20231114||ORU^R30^ORU_R30|MSG1|P|2.5\rPID|1||123\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = WriteSource("source.edi", c.source);
    int refused = 0;
    EXPECT_EQ(AcknowledgeEach(source, "reply", &refused), std::vector<std::string>{});
    EXPECT_EQ(refused, 1);
  }
}

// A segment finding reported before its segment became the current one still names it.
TEST_F(AckReadBack, SegmentFindingNamesItsSegment) {
  const std::string source = WriteSource(
      "one850.x12",
      "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       *231114*1200*U*00401*000000017*0*P*:~"
      "GS*PO*SENDER*RECEIVER*20231114*1200*7*X*004010~"
      "ST*850*0001~BEG*00*SA*PO1**20231114~PO1*1*2*EA*9.5~CTT*1~SE*5*0001~GE*1*7~IEA*1*000000017~");
  CEDIFile file;
  ASSERT_EQ(file.ParseFile(source), EDIParseResult::kParsed);
  LoadFileDictionaries(manager_.get(), file, 1);
  CEDIEnv* env = file.GetFirstEnvelope();
  CEDIValidateFA builder(manager_.get());
  builder.currentInterchange = env;
  builder.Begin('E');
  builder.currentGroup = env->GetFirstGroup();
  builder.Begin('G');
  builder.currentTransaction = builder.currentGroup->GetFirstTransaction();
  builder.Begin('T');
  builder.currentSegment = nullptr;
  builder.segmentPosition = 3;
  builder.Report('S', 305, "PO1");
  builder.End('T');
  builder.End('G');
  builder.End('E');
  const CEDITxn* reply = builder.GetReplyFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(reply, nullptr);
  const CEDISeg* ak3 = reply->GetFirstSegment();
  while (ak3 && std::string_view(ak3->GetTag()) != "AK3") ak3 = ak3->GetNext();
  ASSERT_NE(ak3, nullptr);
  EXPECT_EQ(ak3->GetElement(0), "PO1");
  EXPECT_EQ(ak3->GetElement(1), "3");
  EXPECT_EQ(ak3->GetElement(3), "5");
}

}  // namespace
