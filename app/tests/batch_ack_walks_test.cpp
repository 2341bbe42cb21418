// The acknowledgement job walks the structure of every transaction it answers once: the file
// is opened without placing its segments, and the validation that builds the reply places them.
// Counted with the structure check's own counter, against the validation job, which places
// every transaction of the file when it opens it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/batch_sandbox.h"
#include "dictionary/edi_structure_validator.h"
#include "tarnix_build_dirs.h"

namespace {

// Two interchanges: three orders, the second with a segment no dictionary knows (a walk with a
// finding is never remembered, so a second validation would walk it again), then two orders.
const char kOrders[] =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1200*U*00401*000000001*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO1**20261213~\nPO1*1*1*EA*1.00**UP*123~\nCTT*1~\nSE*5*0001~\n"
    "ST*850*0002~\nBEG*00*SA*PO2**20261213~\nPO1*1*1*EA*1.00**UP*123~\nZZZ*1~\nCTT*1~\nSE*6*0002~\n"
    "ST*850*0003~\nBEG*00*SA*PO3**20261213~\nPO1*1*2*EA*1.00**UP*123~\nCTT*1~\nSE*5*0003~\n"
    "GE*3*1~\nIEA*1*000000001~\n"
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1200*U*00401*000000002*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*2*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO4**20261213~\nPO1*1*1*EA*1.00**UP*123~\nCTT*1~\nSE*5*0001~\n"
    "ST*850*0002~\nBEG*00*SA*PO5**20261213~\nPO1*1*1*EA*1.00**UP*123~\nCTT*1~\nSE*5*0002~\n"
    "GE*2*2~\nIEA*1*000000002~\n";

class BatchAckWalks : public BatchSandbox {
 protected:
  const char* DataFolder() const override { return TARNIX_BUILD_DICTIONARY_DIR; }
  void SetUp() override {
    BatchSandbox::SetUp();
    source_ = dir_ + "/orders.edi";
    std::ofstream(source_, std::ios::binary) << kOrders;
  }
  // Runs tarnix SOURCE with the words; the structure walks it made and the exit code.
  struct Run {
    std::uint64_t walks;
    int exit;
  };
  Run RunBatch(std::vector<std::string> words) {
    words.insert(words.begin(), source_);
    words.push_back("/LOG:" + dir_ + "/job.log");
    tarn::CVeltraApp app;
    Start(app, std::move(words));
    const std::uint64_t before = EDIStructureWalks();
    const int exit = app.RunBatch();
    return {EDIStructureWalks() - before, exit};
  }

  std::string source_;
};

TEST_F(BatchAckWalks, TheAcknowledgementWalksEachTransactionItAnswersOnce) {
  const std::string ack = dir_ + "/ack.edi";
  const Run acknowledged = RunBatch({"/FA:" + ack});
  ASSERT_EQ(acknowledged.exit, 0) << ReadAll(dir_ + "/job.log");
  // The first interchange's three orders, each once (the second interchange is not answered),
  // and the reply's own 997, which the builder binds as it adds it.
  const std::string reply = ReadAll(ack);
  std::size_t replies = 0;
  for (std::size_t at = reply.find("ST*997*"); at != std::string::npos; at = reply.find("ST*997*", at + 1)) ++replies;
  ASSERT_EQ(replies, 1u) << reply;
  EXPECT_EQ(acknowledged.walks, 3u + replies);
  // The walk reached the reply: the order with the unknown segment is rejected, the others not.
  EXPECT_NE(reply.find("AK2*850*0001~AK5*A~"), std::string::npos) << reply;
  EXPECT_NE(reply.find("AK2*850*0002~AK3*ZZZ*4**"), std::string::npos) << reply;
  EXPECT_NE(reply.find("AK2*850*0003~AK5*A~"), std::string::npos) << reply;
  EXPECT_NE(reply.find("AK9*R*3*3*2~"), std::string::npos) << reply;

  // Validation places every transaction of the file once when it opens it.
  const Run validated = RunBatch({"/VALIDATE"});
  EXPECT_NE(validated.exit, 0);  // the unknown segment
  EXPECT_EQ(validated.walks, 5u);
}

}  // namespace
