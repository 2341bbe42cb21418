// Acknowledgements of the fault table's files: each base, clean and with one fault at a time, is
// acknowledged by the batch job, and the reply must read back through our own reader without a
// finding (its delimiters, codes, composites and required fields as its standard wants them).
#include <algorithm>
#include <fstream>
#include <sstream>

#include "dictionary/tests/ack_readback.h"
#include "tarnix_test_dir.h"

namespace {

using ack_test::Join;
using ack_test::ReadAll;
using ack_test::ReadBackProblems;
using ack_test::ShippedAckReadBack;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TARNIX_TEST_DIR) + "/faults/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct AckFault {
  const char* name;
  std::string find;     // its first occurrence is replaced; empty: the clean base
  std::string replace;
  std::vector<std::string> pieces;  // texts the reply must hold
};

class AckOfFaults : public ShippedAckReadBack {
 protected:
  void RunTable(const std::string& base, const std::vector<AckFault>& faults) {
    for (const AckFault& f : faults) {
      SCOPED_TRACE(base + ": " + f.name);
      std::string text = Fixture(base);
      ASSERT_FALSE(text.empty()) << base;
      if (!f.find.empty()) {
        const std::size_t at = text.find(f.find);
        ASSERT_NE(at, std::string::npos) << f.find;
        text.replace(at, f.find.size(), f.replace);
      }
      const std::vector<std::string> replies = AcknowledgeEach(WriteSource("source.edi", text), "reply");
      ASSERT_EQ(replies.size(), 1u);
      const std::string written = ReadAll(replies[0]);
      for (const std::string& piece : f.pieces) EXPECT_NE(written.find(piece), std::string::npos) << piece << "\n" << written;
      const std::vector<std::string> problems = ReadBackProblems(manager_.get(), replies[0]);
      EXPECT_TRUE(problems.empty()) << Join(problems) << written;
      std::filesystem::remove(replies[0]);
    }
  }
};

TEST_F(AckOfFaults, X12_837Professional) {
  RunTable("837p.edi",
           {
               // The source sends 'U' in ISA11 of a 00501 interchange: the 999 carries a separator.
               {"clean", "", "", {"*^*00501*", "~IK5*A~"}},
               {"NM108 of the subscriber 'QQ'", "****MI*1434", "****QQ*1434", {"~IK3*NM1*13*2010~IK4*8*66*7*QQ~"}},
               // A syntax note names the element it is about: NM108 sent without NM109 misses NM109.
               {"NM109 of the payer left out", "NM1*PR*2*INSURER*****PI*32183~", "NM1*PR*2*INSURER*****PI~",
                {"~IK4*9*67*2~"}},
               // A guide that is not shipped (the dental 837's) is checked against its release, and
               // answered with a 997 of the base set: its group names its own version.
               {"guide not shipped", "*X*005010X222A1~\nST*837*0001*005010X222A1~",
                "*X*005010X224A2~\nST*837*0001*005010X224A2~", {"*X*005010~", "~ST*997*", "~AK5*A~"}},
               // The guide before its addendum is answered as its addendum's guide.
               {"guide before A1", "*X*005010X222A1~\nST*837*0001*005010X222A1~", "*X*005010X222~\nST*837*0001*005010X222~",
                {"~ST*999*", "~AK1*HC*1*005010X222~", "~IK5*A~"}},
               // A finding in a component names the component's element and its position.
               {"HI01-1 'XYZ'", "HI*ABK:J209~", "HI*XYZ:J209~", {"~IK4*1:1*1270*7*XYZ~"}},
               {"CLM05-2 'Q'", "*11:B:1*", "*11:Q:1*", {"~IK4*5:2*1332*7*Q~"}},
               {"SV102 not a number", "SV1*HC:99213*259.00*", "SV1*HC:99213*2X9.00*", {"~IK4*2*782*"}},
               {"payer name loop missing", "NM1*PR*2*INSURER*****PI*32183~\n", "", {"~IK3*NM1*15**3~"}},
               {"DTP*472 missing", "SV1*HC:99213*296.00*UN*1***1~\nDTP*472*D8*20261201~\n",
                "SV1*HC:99213*296.00*UN*1***1~\n", {"~IK3*DTP*23**3~"}},
               {"HI01-1 empty", "HI*ABK:J209~", "HI*:J209~", {"~IK4*1:1*1270*1~"}},
           });
}

TEST_F(AckOfFaults, X12_837ProfessionalClaims) {
  RunTable("837p-claims.edi",
           {
               {"clean", "", "", {"~IK5*A~"}},
               // The line's date missing where the next subscriber's HL closes it: named at the HL.
               {"DTP*472 missing before the next HL", "DTP*472*D8*20261128~\nREF*6R*231915127696~\n", "",
                {"~IK3*DTP*55**3~"}},
               // The second subscriber's HL missing: named once, at the SBR that stands for it.
               {"HL of the second subscriber missing", "HL*3*1*22*1~\n", "", {"~IK3*HL*57**3~", "~IK5*R*5*"}},
           });
}

// A 271 (no guide named: a 997) whose EB03 repeats once more than the 99 times its set allows:
// the segment is named and the set rejected; at the limit it is accepted.
TEST_F(AckOfFaults, X12EligibilityRepeatsOverTheLimit) {
  for (const int n : {99, 100}) {
    SCOPED_TRACE(n);
    std::string codes;
    for (int k = 0; k < n; ++k) codes += (k ? "^" : "") + std::string(k % 2 ? "1" : "30");
    const std::string text =
        "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*^*00501*000000001*0*P*:~\n"
        "GS*HB*SENDER*RECEIVER*20261213*1200*1*X*005010~\nST*271*0001~BHT*0022*11*10001234*20261213*1200~"
        "HL*1**20*1~NM1*PR*2*PAYER*****PI*12345~HL*2*1*21*1~NM1*1P*1*DOE*JANE****XX*1234567893~HL*3*2*22*0~"
        "NM1*IL*1*DOE*JOHN****MI*11122333~EB*1**" + codes + "~SE*10*0001~\nGE*1*1~\nIEA*1*000000001~\n";
    const std::vector<std::string> replies = AcknowledgeEach(WriteSource("271.edi", text), "reply");
    ASSERT_EQ(replies.size(), 1u);
    const std::string written = ReadAll(replies[0]);
    const std::vector<std::string> pieces =
        n > 99 ? std::vector<std::string>{"~AK3*EB*9*", "~AK4*3*1365*12~", "~AK5*R*5~"} : std::vector<std::string>{"~AK5*A~"};
    for (const std::string& piece : pieces) EXPECT_NE(written.find(piece), std::string::npos) << piece << "\n" << written;
    const std::vector<std::string> problems = ReadBackProblems(manager_.get(), replies[0]);
    EXPECT_TRUE(problems.empty()) << Join(problems) << written;
    std::filesystem::remove(replies[0]);
  }
}

TEST_F(AckOfFaults, X12PurchaseOrder4010) {
  RunTable("850.edi", {
                          {"clean", "", "", {"~AK5*A~"}},
                          {"BEG05 not a date", "**20261213~", "**20261313~", {"~AK4*5*373*8*20261313~"}},
                          {"N1 missing", "N1*ST*ACME STORE 229*92*11866~\n", "", {"~AK3*N1*5**3~"}},
                          // A source without ISA16: the reply has a sub-element separator of its own.
                          {"ISA16 missing", "*0*P*>~", "*0*P*~", {"*P*:~GS*FA*", "~AK5*A~"}},
                      });
}

TEST_F(AckOfFaults, EdifactOrders) {
  RunTable("orders.edi", {
                             {"clean", "", "", {"'UCM+1+ORDERS:D:96A:UN+7'"}},
                             {"QTY02 not a number", "QTY+21:98'", "QTY+21:9X8'", {"'UCS+8+18'UCD+37+1:2'"}},
                             {"BGM missing", "BGM+220+PO6217540+9'\n", "", {"'UCM+1+ORDERS:D:96A:UN+4'"}},
                             {"LIN of a line missing", "LIN+2++0386060290139:EN'\n", "", {"'UCM+1+ORDERS:D:96A:UN+4'"}},
                             // The trailer's count is named on the UNT (the message's 18th segment).
                             {"UNT01 wrong", "UNT+18+1'", "UNT+19+1'", {"'UCM+1+ORDERS:D:96A:UN+4'UCS+18+29'"}},
                             {"sender qualifier 500", "SENDER:ZZ", "SENDER:500", {}},
                             {"release 10A", "ORDERS:D:96A:UN", "ORDERS:D:10A:UN", {}},
                         });
}

TEST_F(AckOfFaults, HL7Admission) {
  RunTable("adt.hl7", {
                          // Routed back: the source's receiving application and facility send it.
                          {"clean", "", "", {"MSH|^~\\&|RECVAPP|RECVFAC|SENDAPP|SENDFAC|", "|ACK^A01^ACK|", "MSA|AA|MSG00000001"}},
                          // ERR-3 from the HL7 error code table: 102 data type error, 101 required
                          // field missing, 100 segment sequence error.
                          {"PID-7 not a date", "||19700101|", "||20251340|", {"MSA|AE|MSG00000001", "ERR||PID^1^7|102^Data type error^HL70357|E||||Invalid date '20251340'"}},
                          // A header without its message type: the general ACK rejects it, naming the field.
                          {"MSH-9 empty", "||ADT^A01|", "|||",
                           {"|ACK^^ACK|", "MSA|AR|MSG00000001", "ERR||MSH^1^9|101^Required field missing^HL70357|E"}},
                          {"version 2.3", "|P|2.5", "|P|2.3", {"|ACK^A01|", "MSA|AA|"}},
                          // Before 2.5 the ERR has one field, the location with the code in it.
                          {"version 2.4, EVN missing", "|P|2.5\rEVN|A01|20261213120000\r", "|P|2.4\r",
                           {"|ACK^A01^ACK|", "MSA|AE|", "ERR|^^^100&Segment sequence error&HL70357"}},
                          {"EVN missing", "EVN|A01|20261213120000\r", "", {"MSA|AE|MSG00000001", "ERR|||100^Segment sequence error^HL70357|E||||Mandatory segment 'EVN' missing"}},
                      });
}

// A laboratory order (OML^O21) is answered with its ORL^O22: MSA-2 names the order message, and
// a finding's text stays valid UTF-8 in the ERR (a letter the message may not hold is quoted).
TEST_F(AckOfFaults, HL7LaboratoryOrder) {
  const std::string msh = "MSH|^~\\&|SENDAPP|SENDFAC|RECVAPP|RECVFAC|20261213120000||OML^O21^OML_O21|M3|P|2.5\r";
  const std::string body = "PID|1||1^^^H^MR||DOE^JOHN\rORC|NW|1\rOBR|1||A1|CBC\rORC|NW|2\rOBR|2||A2|CBC\r";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"clean", msh + body, {"|ORL^O22^ORL_O22|", "MSA|AA|M3"}},
      {"PID-8 'X\xC3'", msh + "PID|1||1^^^H^MR||DOE^JOHN|||X\xC3\r" + body.substr(body.find("ORC")), {"MSA|AE|M3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> replies = AcknowledgeEach(WriteSource("oml.hl7", c.text), "reply");
    ASSERT_EQ(replies.size(), 1u);
    const std::string written = ReadAll(replies[0]);
    for (const std::string& piece : c.pieces) EXPECT_NE(written.find(piece), std::string::npos) << piece << "\n" << written;
    EXPECT_EQ(std::count_if(written.begin(), written.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }), 0)
        << written;
    const std::vector<std::string> problems = ReadBackProblems(manager_.get(), replies[0]);
    EXPECT_TRUE(problems.empty()) << Join(problems) << written;
    std::filesystem::remove(replies[0]);
  }
}

// A file of a batch of admissions (FHS, BHS ... BTS, FTS) is answered with a batch going back between the same
// applications and facilities: BHS-3 to BHS-6 exchanged.
TEST_F(AckOfFaults, HL7BatchReply) {
  std::string text = Fixture("adt.hl7");
  ASSERT_FALSE(text.empty());
  text = "FHS|^~\\&|SENDAPP|SENDFAC|RECVAPP|RECVFAC|20261213120000\rBHS|^~\\&|SENDAPP|SENDFAC|RECVAPP|RECVFAC|20261213120000\r" +
         text + "BTS|1\rFTS|1\r";
  const std::vector<std::string> replies = AcknowledgeEach(WriteSource("batch.hl7", text), "reply");
  ASSERT_EQ(replies.size(), 1u);
  const std::string written = ReadAll(replies[0]);
  EXPECT_NE(written.find("BHS|^~\\&|RECVAPP|RECVFAC|SENDAPP|SENDFAC|"), std::string::npos) << written;
  EXPECT_NE(written.find("MSA|AA|MSG00000001"), std::string::npos) << written;
  const std::vector<std::string> problems = ReadBackProblems(manager_.get(), replies[0]);
  EXPECT_TRUE(problems.empty()) << Join(problems) << written;
}

}  // namespace
