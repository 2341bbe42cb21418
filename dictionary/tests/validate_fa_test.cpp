// The acknowledgement builder: X12 997/999, EDIFACT CONTRL and HL7 ACK from findings.
#include "dictionary/edi_validate_fa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_clock.h"
#include "engine/edi_database.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "tarnix_build_dirs.h"

namespace {

// A store with its own counters and a fixed date and time: numbers start at 1.
class FakeStore : public CEDIDatabase {
 public:
  // Counting up before formatting makes the first envelope number 000000001; a transaction gets
  // five digits (00001) and a group plain ones (1).
  const char* GetNextEnvelopeControl(CEDIParseObject*) override { return Keep(Format("%9.9d", ++envelope_)); }
  const char* GetNextGroupControl(CEDIParseObject*, CEDIGrp*) override { return Keep(std::to_string(++group_)); }
  const char* GetNextTransactionControl(CEDIParseObject*, CEDITxn*) override {
    return Keep(Format("%5.5d", ++txn_));
  }
  const char* GetDate(int length) override { return length == 8 ? "20251213" : "251213"; }
  const char* GetTime(int length) override { return length == 6 ? "120000" : "1200"; }

 private:
  static std::string Format(const char* format, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
  }
  // The three counters share this one buffer, so a returned number holds only until the next one
  // is drawn and must be copied before that.
  const char* Keep(std::string text) {
    last_ = std::move(text);
    return last_.c_str();
  }
  int envelope_ = 0, group_ = 0, txn_ = 0;
  std::string last_;
};

// X12 source: ISA with the given sender and receiver, then the body.
std::string X12(const std::string& body, const char* version = "00401") {
  // ISA fields have fixed widths, hence the padding. The trailer added below counts one group, so
  // a body needs exactly one GS to GE pair for the two to agree.
  std::string isa = "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       *231114*1200*U*";
  isa += version;
  isa += "*000000017*0*P*:~";
  return isa + body + "IEA*1*000000017~";
}

// Each transaction has four segments with ST and SE included, so SE*4 is right, and GE*2*7 matches
// the transaction count and the GS control number.
const char kTwo850[] =
    "GS*PO*SENDER*RECEIVER*20231114*1200*7*X*004010~"
    "ST*850*0001~BEG*00*SA*PO1**20231114~PO1*1*2*EA*9.5~SE*4*0001~"
    "ST*850*0002~BEG*00*SA*PO2**20231114~PO1*1*2*EA*9.5~SE*4*0002~"
    "GE*2*7~";

// Parses EDI text into an interchange, binds the test dictionaries and acknowledges it.
class AckBuilder : public testing::Test {
 protected:
  void SetUp() override {
    dictmgr_test::NameDataFolder(TARNIX_BUILD_DICTIONARY_DIR);
    manager_.Initialize();
    builder_.SetDatabase(&store_);
  }

  CEDIEnv& Parse(const std::string& text) {
    text_ = text;
    CFileStream in;
    in.OpenMemory(text_);
    env_.Parse(in, nullptr);
    for (CEDIGrp* g = env_.GetFirstGroup(); g; g = g->GetNext())
      LoadGroupDictionary(&manager_, *g, 0);
    return env_;
  }

  // Every segment of the reply in document order, written with the reply's delimiters.
  std::string Reply() const {
    std::string out;
    CFileStream stream;
    stream.OpenMemoryOutput(out);
    // Only segments under transactions are written, so the expected texts start at ST or UNH; the
    // values of envelope and group headers are read through GetProperty instead.
    const CEDIEnv* reply = builder_.GetReplyFile()->GetFirstEnvelope();
    if (!reply) return "<no reply>";
    for (const CEDIGrp* g = reply->GetFirstGroup(); g; g = g->GetNext()) {
      for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) {
        for (const CEDISeg* s = t->GetFirstSegment(); s; s = s->GetNext()) s->Write(stream, reply->Delimiters());
      }
    }
    return out;
  }

  CEDIEnv& Acknowledge(const std::string& text) {
    // The builder is itself the context the checks report to. The result is dereferenced below, so
    // call this only with input that yields a reply envelope.
    ValidateInterchange(Parse(text), builder_);
    return *builder_.GetReplyFile()->GetFirstEnvelope();
  }

  dictmgr_test::ScopedRegistry registry_;  // names the build's test dictionaries
  CEDIDictionaryManager manager_;
  FakeStore store_;
  // Must stay below manager_ and store_: members are destroyed in reverse order, so the builder,
  // which is given pointers to both, goes before them.
  CEDIValidateFA builder_{&manager_};
  CEDIEnv env_;
  std::string text_;
};

TEST_F(AckBuilder, TwoValidTransactionsGiveOne997) {
  CEDIEnv& reply = Acknowledge(X12(kTwo850));
  // AK1 repeats the group code and control number. AK9*A*2*2*2 means accepted, with two
  // transactions included, two received and two accepted. SE counts ST and itself: ST, AK1, two
  // pairs of AK2 and AK5, AK9 and SE make 8.
  EXPECT_EQ(Reply(), "ST*997*00001~AK1*PO*7~AK2*850*0001~AK5*A~AK2*850*0002~AK5*A~AK9*A*2*2*2~SE*8*00001~");
  // The reply travels back, so the parties trade places along with their qualifiers: the source
  // has ZZ SENDER and 01 RECEIVER.
  EXPECT_EQ(reply.GetProperty("sender-qual"), "01");
  EXPECT_EQ(reply.GetProperty("sender-id"), "RECEIVER");
  EXPECT_EQ(reply.GetProperty("receiver-qual"), "ZZ");
  EXPECT_EQ(reply.GetProperty("receiver-id"), "SENDER");
  EXPECT_EQ(reply.GetProperty("control"), "000000001");
  EXPECT_EQ(reply.GetProperty("date"), "251213");
  ASSERT_EQ(reply.GetGroupCount(), 1);
  const CEDIGrp* group = reply.GetFirstGroup();
  EXPECT_EQ(group->GetProperty("group"), "FA");
  EXPECT_EQ(group->GetProperty("sender"), "RECEIVER");
  EXPECT_EQ(group->GetProperty("receiver"), "SENDER");
  EXPECT_EQ(group->GetProperty("control"), "1");
  EXPECT_EQ(group->GetProperty("date"), "20251213");
}

// Findings reported straight into the builder, as the checks report them.
TEST_F(AckBuilder, X12FindingsBecomeSegmentAndElementDetail) {
  Parse(X12(kTwo850));
  CEDIGrp* group = env_.GetFirstGroup();
  CEDITxn* txn = group->GetFirstTransaction();
  CEDISeg* fourth = txn->GetFirstSegment()->GetNext()->GetNext()->GetNext();
  builder_.currentInterchange = &env_;
  builder_.Begin('E');
  builder_.currentGroup = group;
  builder_.Begin('G');
  builder_.currentTransaction = txn;
  builder_.Begin('T');
  builder_.currentSegment = fourth;
  builder_.segmentPosition = 4;
  builder_.elementPosition = 2;
  builder_.elementRef = "355";
  // 407 becomes code 7, and the tab in the quoted value is written as \09. The next finding is on
  // the same segment, yet gets an AK3 of its own before its AK4.
  builder_.Report('L', 407, "A\tB");
  builder_.elementPosition = 3;
  builder_.elementRef = "212";
  builder_.Report('L', 404, "");
  // A missing segment has no object to point at, so its tag comes from the report's text: CTT at
  // place 5, with code 3 from 303.
  builder_.currentSegment = nullptr;
  builder_.segmentPosition = 5;
  builder_.Report('S', 303, "CTT");
  // 223 becomes the 23 in AK5. The 5 before it comes from no call here: it is X12's code for
  // segments in error.
  builder_.Report('T', 223, "");
  builder_.End('T');
  // 105 becomes the 5 that ends AK9, while its text stays out of the reply. The counts there are
  // 1, 1 and 0 although GE says 2, since only one transaction is begun here.
  builder_.Report('G', 105, "3");
  builder_.End('G');
  builder_.End('E');
  EXPECT_EQ(Reply(),
            "ST*997*00001~AK1*PO*7~AK2*850*0001~"
            "AK3*SE*4~AK4*2*355*7*A\\09B~"
            "AK3*SE*4~AK4*3*212*4~"
            "AK3*CTT*5**3~"
            "AK5*R*5*23~AK9*R*1*1*0*5~SE*11*00001~");
}

TEST_F(AckBuilder, GuideDictionaryGives999) {
  const std::string body =
      "GS*HC*SENDER*RECEIVER*20231114*1200*9*X*005010X222A1~"
      "ST*837*0001*005010X222A1~BHT*0019*00*1*20231114*1200*CH~SE*3*0001~"
      "GE*1*9~";
  Acknowledge(X12(body, "00501"));
  const std::string reply = Reply();
  // With position 0, rfind can match only at the start, which makes this a prefix test. Beyond it
  // only IK5, the 999's counterpart of AK5, is required, not its result code.
  EXPECT_EQ(reply.rfind("ST*999*00001*005010X231~AK1*HC*9*005010X222A1~AK2*837*0001~", 0), 0u) << reply;
  EXPECT_NE(reply.find("~IK5*"), std::string::npos) << reply;
  EXPECT_TRUE(builder_.Is999());
}

// A group of a version without a dictionary: AK905 says the version is not supported (2), and
// the 997 names the release it is written in, not a guide.
TEST_F(AckBuilder, UnsupportedGroupVersionGivesVersionCode) {
  const std::string body =
      "GS*PO*SENDER*RECEIVER*20231114*1200*7*X*009990~"
      "ST*850*0001~BEG*00*SA*PO1**20231114~PO1*1*2*EA*9.5~SE*4*0001~"
      "GE*1*7~";
  Acknowledge(X12(body));
  const std::string reply = Reply();
  EXPECT_NE(reply.find("~AK9*R*0*0*0*2~"), std::string::npos) << reply;
}

TEST_F(AckBuilder, X12GuideVersionAnsweredByBaseRelease) {
  const std::string body =
      "GS*PO*SENDER*RECEIVER*20231114*1200*7*X*004010X999~"
      "ST*850*0001~BEG*00*SA*PO1**20231114~PO1*1*2*EA*9.5~SE*4*0001~"
      "GE*1*7~";
  CEDIEnv& reply = Acknowledge(X12(body));
  ASSERT_NE(reply.GetFirstGroup(), nullptr);
  // The guide suffix is cut off: 004010X999 gives 004010, and the reply stays a 997.
  EXPECT_EQ(reply.GetFirstGroup()->GetProperty("version"), "004010");
  EXPECT_FALSE(builder_.Is999());
}

// The UNT of a message whose count is wrong is named in the CONTRL.
TEST_F(AckBuilder, EdifactWrongMessageCountGivesUcs) {
  const std::string text =
      "UNB+UNOA:1+SENDER:ZZ+RECEIVER:01+231114:1200+REF1'"
      "UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'UNT+4+1'"
      "UNZ+1+REF1'";
  Acknowledge(text);
  const std::string written = Reply();
  // UNT claims 4 segments, but UNH, BGM and UNT make 3. UCS names place 3, the UNT itself, with 29
  // for the count. The leading quote ends the segment before, so the match starts at a tag.
  EXPECT_NE(written.find("'UCS+3+29'"), std::string::npos) << written;
}

TEST_F(AckBuilder, EdifactWrongTrailerCountGivesUci) {
  const std::string text =
      "UNB+UNOA:1+SENDER:ZZ+RECEIVER:01+231114:1200+REF1'"
      "UNH+1+ORDERS:D:96A:UN'BGM+220+PO1+9'UNT+3+1'"
      "UNZ+5+REF1'";
  CEDIEnv& reply = Acknowledge(text);
  const std::string written = Reply();
  // UNZ claims 5 messages and there is one. UCI repeats the source's reference and addresses in
  // their own order, then gives 4 for rejected, 29 for the count and UNZ as the segment concerned.
  // The reply's envelope does swap the parties.
  EXPECT_EQ(written.rfind("UNH+00001+CONTRL:2:2:UN'UCI+REF1+SENDER:ZZ+RECEIVER:01+4+29+UNZ'", 0), 0u) << written;
  EXPECT_EQ(reply.GetProperty("ack"), "0");
  EXPECT_EQ(reply.GetProperty("sender-id"), "RECEIVER");
}

struct Hl7Case {
  // Becomes part of the generated test's name, so it must be unique and hold no spaces or
  // punctuation.
  const char* name;
  const char* type;      // MSH-9 of the source
  const char* version;   // MSH-12
  const char* ack;       // expected structure, empty: none
  const char* msh9;      // expected MSH-9 of the reply
};

class Hl7Ack : public AckBuilder, public testing::WithParamInterface<Hl7Case> {};

TEST_P(Hl7Ack, StructureFromTypeAndVersion) {
  const Hl7Case& c = GetParam();
  std::string text = std::string("MSH|^~\\&|APP|FAC|RAPP|RFAC|20231114||") + c.type + "|MSG1|P|" + c.version + "\r";
  text += "EVN|A01|20231114\rPID|1||123\r";
  Acknowledge(text);
  const CEDIEnv* reply = builder_.GetReplyFile()->GetFirstEnvelope();
  ASSERT_NE(reply, nullptr);
  const CEDIGrp* group = reply->GetFirstGroup();
  ASSERT_NE(group, nullptr);
  const CEDITxn* ack = group->GetFirstTransaction();
  // With no structure mapped, the reply still has its envelope and group; the group holds no
  // transaction but carries the flagged message 309.
  if (!*c.ack) {
    EXPECT_EQ(ack, nullptr);
    ASSERT_NE(group->Messages().GetFirst(), nullptr);
    EXPECT_EQ(group->Messages().GetFirst()->GetCode(), 309);
    EXPECT_TRUE(group->Messages().GetFirst()->IsFlagged());
    return;
  }
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->GetProperty("txn"), c.ack);
  const CEDISeg* msh = ack->GetFirstSegment();
  ASSERT_NE(msh, nullptr);
  EXPECT_STREQ(msh->GetTag(), "MSH");
  // Indexes run one below the field number, and in MSH the field separator itself counts as MSH-1,
  // so index 8 is MSH-9. Index 6 below is MSH-7, the store's date and time joined.
  EXPECT_EQ(std::string(msh->GetComponent(8, 0)) + "^" + std::string(msh->GetComponent(8, 1)), c.msh9);
  EXPECT_EQ(msh->GetElement(6), "20251213120000");
  EXPECT_EQ(msh->GetElement(10), "P");
}

TEST_F(AckBuilder, Hl7FindingsGiveRejectWithOneErrPerFinding) {
  const std::string text = "MSH|^~\\&|APP|FAC|RAPP|RFAC|20231114||ADT^A01^ADT_A01|MSG1|P|2.5\rEVN|A01|20231114\rPID|1||123||DOE^JOHN\r";
  Parse(text);
  CEDITxn* message = env_.GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(message, nullptr);
  CEDISeg* third = message->GetFirstSegment()->GetNext()->GetNext();
  third->Messages().AddErrorF(406, "first finding");
  third->Messages().AddErrorF(407, "second finding");
  ValidateInterchange(env_, builder_);
  const CEDIGrp* group = builder_.GetReplyFile()->GetFirstEnvelope()->GetFirstGroup();
  ASSERT_NE(group, nullptr);
  const CEDITxn* ack = group->GetFirstTransaction();
  ASSERT_NE(ack, nullptr);
  std::vector<std::string> tags;
  for (const CEDISeg* s = ack->GetFirstSegment(); s; s = s->GetNext()) tags.push_back(s->GetTag());
  ASSERT_GE(tags.size(), 4u);
  EXPECT_EQ(tags[1], "MSA");
  const CEDISeg* msa = ack->GetFirstSegment()->GetNext();
  // (errors in the data of a message this application takes: AE, not a rejection)
  EXPECT_EQ(msa->GetElement(0), "AE");
  EXPECT_EQ(msa->GetElement(1), "MSG1");
  // Only the first finding's text goes into MSA; the second appears just through its ERR.
  EXPECT_EQ(msa->GetElement(2), "first finding");
  const CEDISeg* err1 = msa->GetNext();
  const CEDISeg* err2 = err1->GetNext();
  ASSERT_STREQ(err1->GetTag(), "ERR");
  ASSERT_STREQ(err2->GetTag(), "ERR");
  // ERR-3 is an HL7 error code of its table (0357), ERR-2 the finding's place; the finding's
  // text goes to ERR-8, which this small dictionary's ERR does not define (so it stays out).
  EXPECT_EQ(err1->GetComponent(2, 0), "102");
  EXPECT_EQ(err1->GetComponent(2, 1), "Data type error");
  EXPECT_EQ(err1->GetComponent(2, 2), "HL70357");
  EXPECT_EQ(err1->GetElement(3), "E");
  EXPECT_EQ(err1->GetElementCount(), 4);
  EXPECT_EQ(err1->GetComponent(1, 0), "PID");
  EXPECT_EQ(err2->GetComponent(2, 0), "103");
  EXPECT_EQ(err2->GetComponent(2, 1), "Table value not found");
  EXPECT_EQ(err2->GetComponent(1, 0), "PID");
  // The 2 stands for MSH and MSA. The rest is one ERR for each error counted on the message,
  // including any the checks add to the two placed by hand.
  EXPECT_EQ(static_cast<int>(tags.size()), 2 + message->GetErrorCount());
}

// The version decides as well as the type: ADT^A01 expects ACK_A01 in 2.3 but plain ACK in 2.5.
// QRY^A19 is answered by an ADR response instead of an ACK.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hl7Ack,
    testing::Values(Hl7Case{"Adt23", "ADT^A01", "2.3", "ACK_A01", "ACK^A01"},
                    Hl7Case{"Adt25", "ADT^A01^ADT_A01", "2.5", "ACK", "ACK^A01"},
                    Hl7Case{"Query", "QRY^A19^QRY_A19", "2.5", "ADR_A19", "ADR^A19"},
                    Hl7Case{"NoMapping", "ORU^R30^ORU_R30", "2.5", "", ""}),
    [](const testing::TestParamInfo<Hl7Case>& info) { return info.param.name; });

TEST(AckCodes, TableEscapeAndUnknownCodes) {
  struct Case {
    int code;
    const char* x12;
    const char* contrl;
  } cases[] = {{1, "1", "28"}, {21, "21", "29"}, {303, "3", "13"}, {404, "4", "40"}, {410, "10", "14"}, {500, "0", "0"}};
  // In these cases the X12 code is the finding's code without its hundreds (303 gives 3, 410 gives
  // 10), while the CONTRL code has no such pattern. 500 gives 0 in both columns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetAckErrorCode(c.code, AckCodeColumn::X12), c.x12);
    EXPECT_EQ(GetAckErrorCode(c.code, AckCodeColumn::Contrl), c.contrl);
  }
  std::string out;
  EscapeAckText("A\tB", out);
  EXPECT_EQ(out, "A\\09B");
  // The two bytes above 127 become three characters each; the tilde and the space pass unchanged.
  // Each call replaces what out held before.
  EscapeAckText(std::string("\x80\xff~ z", 5), out);
  EXPECT_EQ(out, "\\80\\ff~ z");
  // Writing stops once more than 96 characters are out, so plain text ends at 97, while 96
  // characters and one three-character escape reach 99.
  EscapeAckText(std::string(200, 'x'), out);
  EXPECT_EQ(out, std::string(97, 'x'));
  EscapeAckText(std::string(96, 'x') + "\x01\x02", out);
  EXPECT_EQ(out, std::string(96, 'x') + "\\01");  // the test comes before each byte: 99 at most
}

}  // namespace
