/*
 * Drives a recording context through its base interface with a hand-written run of calls, then
 * checks the recorded order and places. The caller sets the public place fields before a call and
 * they stay set until changed, so each recorded event has to keep its own copy of them.
 */
#include <gtest/gtest.h>

#include "dictionary/edi_validate_context.h"

namespace {

TEST(ValidateContext, StartsEmptyAndRecordsInOrder) {
  CEDIRecordingValidateContext sink;
  EXPECT_EQ(sink.groupOrdinal, 0);
  EXPECT_EQ(sink.transactionOrdinal, 0);
  EXPECT_EQ(sink.segmentPosition, 0);
  EXPECT_EQ(sink.elementPosition, 0);
  EXPECT_EQ(sink.currentInterchange, nullptr);
  EXPECT_EQ(sink.currentSegment, nullptr);
  EXPECT_TRUE(sink.elementRef.empty());
  EXPECT_TRUE(sink.loopId.empty());

  CEDIValidateContext& base = sink;  // callers see only the interface
  base.Begin(EDIValidateKind::kInterchange);
  base.Begin(EDIValidateKind::kGroup);
  base.Begin(EDIValidateKind::kTransaction);
  base.Report(EDIValidateKind::kTransaction, 204, "");
  base.segmentPosition = 3;
  base.Begin(EDIValidateKind::kSegment);
  base.Report(EDIValidateKind::kSegment, 301, "ZZZ");
  base.elementPosition = 2;
  base.elementRef = "98";
  base.Report(EDIValidateKind::kElement, 406, "12A");
  base.End(EDIValidateKind::kTransaction);
  base.Report(EDIValidateKind::kGroup, 105, "");
  base.End(EDIValidateKind::kGroup);
  base.End(EDIValidateKind::kInterchange);

  EXPECT_EQ(sink.Transcript(),
            "B E\nB G\nB T\nR T 204\nB S\nR S 301 ZZZ\nR L 406 12A\nE T\nR G 105\nE G\nE E\n");
  // Events count from 0 and include the Begin calls: five events come before the 301 report at
  // index 5, which puts the 406 report at index 6.
  const auto& element = sink.Events()[6];
  EXPECT_EQ(element.segmentPosition, 3);
  EXPECT_EQ(element.elementPosition, 2);
  EXPECT_EQ(element.elementRef, "98");
  EXPECT_EQ(sink.Events()[5].elementPosition, 0);  // the place at the time of the call
}

}  // namespace
