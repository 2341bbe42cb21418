// A batch job that only writes the reply lets the answered interchange go as it is answered:
// each group's validated control numbers once the group is checked, the interchange once the
// reply is built. The reply and the findings must be those of a run that keeps everything, a control
// number repeated within a group still refused, and the window's way must keep what a later
// check of one transaction reads.
#include <string>
#include <vector>

#include "dictionary/tests/ack_readback.h"
#include "document/acknowledgement.h"
#include "document/segment_rows.h"
#include "engine/edi_txn.h"
#include "views/segment_undo.h"

namespace {

using ack_test::FindingSink;

// Two groups of orders: the first repeats its first order's control number in its third (a
// duplicate within the group), the second uses the same number again (no duplicate: each group
// has its own numbers), and one order carries a segment no dictionary knows.
const char kOrders[] =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1200*U*00401*000000001*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO1**20261213~\nPO1*1*1*EA*1.00**UP*123~\nCTT*1~\nSE*5*0001~\n"
    "ST*850*0002~\nBEG*00*SA*PO2**20261213~\nPO1*1*1*EA*1.00**UP*123~\nZZZ*1~\nCTT*1~\nSE*6*0002~\n"
    "ST*850*0001~\nBEG*00*SA*PO3**20261213~\nPO1*1*2*EA*1.00**UP*123~\nCTT*1~\nSE*5*0001~\n"
    "GE*3*1~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*2*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO4**20261213~\nPO1*1*1*EA*1.00**UP*123~\nCTT*1~\nSE*5*0001~\n"
    "GE*1*2~\nIEA*2*000000001~\n";

class AckInputDone : public ack_test::AckReadBack {
 protected:
  void SetUp() override {
    AckReadBack::SetUp();
    source_ = WriteSource("orders.edi", kOrders);
  }
  // The source opened as the acknowledgement job opens it.
  void Open(tarn::CVeltraDoc& doc) {
    ASSERT_TRUE(doc.OpenFile(source_, true, true));
    ASSERT_NE(doc.GetFirstEnvelope(), nullptr);
  }
  // The reply to the first interchange, numbered from a fresh control-number store.
  tarn::Acknowledgement Reply(CEDIEnv& env, tarn::AckInput input) {
    std::ofstream(scratch_ / "program/zevuzoz/controls.ini", std::ios::trunc).close();
    return tarn::BuildAcknowledgement(manager_.get(), env, input);
  }
  std::string source_;
};

TEST_F(AckInputDone, GroupsThatDropTheirControlNumbersReportTheSameFindings) {
  std::vector<std::string> kept;
  std::vector<std::string> dropped;
  tarn::CVeltraDoc keptDoc(manager_.get());
  tarn::CVeltraDoc droppedDoc(manager_.get());
  Open(keptDoc);
  Open(droppedDoc);
  FindingSink keptSink(kept);
  FindingSink droppedSink(dropped);
  ValidateInterchange(*keptDoc.GetFirstEnvelope(), keptSink, GroupControls::kKept);
  ValidateInterchange(*droppedDoc.GetFirstEnvelope(), droppedSink, GroupControls::kDropped);
  EXPECT_EQ(dropped, kept);
  EXPECT_GE(kept.size(), 2u) << ack_test::Join(kept);
  // Kept: each group knows the numbers it met, and only its own; dropped: neither knows any.
  const CEDIGrp* first = keptDoc.GetFirstEnvelope()->GetFirstGroup();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->GetNext(), nullptr);
  EXPECT_FALSE(first->IsNewControl("0002"));
  EXPECT_TRUE(first->GetNext()->IsNewControl("0002"));
  EXPECT_FALSE(first->GetNext()->IsNewControl("0001"));
  for (const CEDIGrp* g = droppedDoc.GetFirstEnvelope()->GetFirstGroup(); g; g = g->GetNext()) {
    EXPECT_TRUE(g->IsNewControl("0001"));
    EXPECT_TRUE(g->IsNewControl("0002"));
  }
}

TEST_F(AckInputDone, AReplyThatLetsItsInputGoIsTheSameReply) {
  tarn::CVeltraDoc keptDoc(manager_.get());
  tarn::CVeltraDoc doneDoc(manager_.get());
  Open(keptDoc);
  Open(doneDoc);
  const tarn::Acknowledgement kept = Reply(*keptDoc.GetFirstEnvelope(), tarn::AckInput::kKept);
  const tarn::Acknowledgement done = Reply(*doneDoc.GetFirstEnvelope(), tarn::AckInput::kDone);
  ASSERT_TRUE(kept.problem.empty()) << kept.problem;
  ASSERT_TRUE(done.problem.empty()) << done.problem;
  EXPECT_EQ(done.bytes, kept.bytes);
  // The repeated number refused in the first group's reply, the second group's order taken.
  EXPECT_NE(kept.bytes.find("AK2*850*0001~AK5*R*5*23~"), std::string::npos) << kept.bytes;
  EXPECT_NE(kept.bytes.find("AK9*A*1*1*1"), std::string::npos) << kept.bytes;
  // The window's way keeps the interchange, its groups and their numbers; the batch's takes the
  // interchange from its file.
  ASSERT_NE(keptDoc.GetFirstEnvelope(), nullptr);
  EXPECT_EQ(keptDoc.GetFirstEnvelope()->GetGroupCount(), 2);
  EXPECT_FALSE(keptDoc.GetFirstEnvelope()->GetFirstGroup()->IsNewControl("0002"));
  EXPECT_EQ(doneDoc.GetFile()->GetEnvelopeCount(), 0);
  EXPECT_EQ(doneDoc.GetFirstEnvelope(), nullptr);
}

// An order with an optional REF deleted as the segment list deletes a row (the trailer count
// follows) is answered as the same order saved and read again is: accepted, not refused for the
// count its trailer had before the delete.
TEST_F(AckInputDone, ARowDeletedIsAnsweredAsTheBytesThatWouldBeSaved) {
  const char order[] =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1200*U*00401*000000001*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n"
      "ST*850*0001~\nBEG*00*SA*PO1**20261213~\nREF*DP*12~\nPO1*1*1*EA*1.00**UP*123~\nCTT*1~\nSE*6*0001~\n"
      "GE*1*1~\nIEA*1*000000001~\n";
  source_ = WriteSource("order.edi", order);
  tarn::CVeltraDoc edited(manager_.get());
  Open(edited);
  CEDITxn* txn = edited.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  int ref = -1;
  for (int row = 0; tarn::SegmentAtRow(*txn, row); ++row)
    if (std::string_view(tarn::SegmentAtRow(*txn, row)->GetTag()) == "REF") ref = row;
  ASSERT_GE(ref, 0);
  ASSERT_NE(tarn::DeleteSegmentRow(*txn, ref), nullptr);
  tarn::UpdateTrailerCount(*txn);
  const tarn::Acknowledgement afterDelete = Reply(*edited.GetFirstEnvelope(), tarn::AckInput::kKept);
  ASSERT_TRUE(afterDelete.problem.empty()) << afterDelete.problem;
  EXPECT_NE(afterDelete.bytes.find("AK5*A~"), std::string::npos) << afterDelete.bytes;
  EXPECT_NE(afterDelete.bytes.find("AK9*A*1*1*1~"), std::string::npos) << afterDelete.bytes;

  // The bytes a save writes, answered as the batch job answers them.
  std::string savedBytes = order;
  savedBytes.erase(savedBytes.find("REF*DP*12~\n"), std::string("REF*DP*12~\n").size());
  savedBytes.replace(savedBytes.find("SE*6*"), 5, "SE*5*");
  source_ = WriteSource("saved.edi", savedBytes);
  tarn::CVeltraDoc saved(manager_.get());
  Open(saved);
  const tarn::Acknowledgement batch = Reply(*saved.GetFirstEnvelope(), tarn::AckInput::kDone);
  ASSERT_TRUE(batch.problem.empty()) << batch.problem;
  EXPECT_NE(batch.bytes.find("AK5*A~"), std::string::npos) << batch.bytes;
  EXPECT_NE(batch.bytes.find("AK9*A*1*1*1~"), std::string::npos) << batch.bytes;
}

}  // namespace
