// The acknowledgement of an order group, written by the batch job and read back, and the
// read-back itself: it must find a reply that breaks its own dictionary.
#include "dictionary/tests/ack_readback.h"

namespace {

using ack_test::AckReadBack;
using ack_test::Join;
using ack_test::ReadAll;
using ack_test::ReadBackProblems;

TEST_F(AckReadBack, TwoValidOrdersGiveExactly997AndItReadsBack) {
  const std::string source = WriteSource(
      "two850.x12",
      "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       *231114*1200*U*00401*000000017*0*P*:~"
      "GS*PO*SENDER*RECEIVER*20231114*1200*7*X*004010~"
      "ST*850*0001~BEG*00*SA*PO1**20231114~PO1*1*2*EA*9.5~CTT*1~SE*5*0001~"
      "ST*850*0002~BEG*00*SA*PO2**20231114~PO1*1*2*EA*9.5~CTT*1~SE*5*0002~"
      "GE*2*7~IEA*1*000000017~");
  // The source itself is clean, so the reply must accept both orders.
  ASSERT_TRUE(ReadBackProblems(source).empty()) << Join(ReadBackProblems(source));
  const std::vector<std::string> replies = AcknowledgeEach(source, "two850");
  ASSERT_EQ(replies.size(), 1u);
  const std::string written = ReadAll(replies[0]);
  EXPECT_EQ(written,
            "ISA*00*          *00*          *01*RECEIVER       *ZZ*SENDER         *261213*1200*U*00401*000000001*0*P*:~"
            "GS*FA*RECEIVER*SENDER*20261213*1200*1*X*004010~"
            "ST*997*00001~AK1*PO*7~AK2*850*0001~AK5*A~AK2*850*0002~AK5*A~AK9*A*2*2*2~SE*8*00001~"
            "GE*1*1~IEA*1*000000001~");
  EXPECT_EQ(ReadBackProblems(replies[0]), std::vector<std::string>{});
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
    const std::vector<std::string> problems = ReadBackProblems(path);
    EXPECT_EQ(problems.empty(), std::string(c.name) == "clean") << Join(problems);
  }
}

}  // namespace
