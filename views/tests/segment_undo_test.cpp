#include "views/segment_undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc_engine.h"
#include "document/segment_rows.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/po_fixture.h"

namespace tarn {
namespace {

class SegmentUndo : public ::testing::Test {
 protected:
  std::string Bytes() {
    std::string bytes;
    WriteModelBytes(po_.file, bytes);
    return bytes;
  }
  static std::vector<std::string> Tags(const CEDITxn& txn) {
    std::vector<std::string> tags;
    for (CEDISeg* s = txn.GetFirstSegment(); s; s = s->GetNext()) tags.emplace_back(s->GetTag());
    return tags;
  }
  // Deletes rows as the list does: one action, each row recorded with its index before any
  // of the deletions.
  void DeleteRows(CEDITxn& txn, const std::vector<int>& rows) {
    stack_.AddAction(UndoType::Delete, &txn, false, true);
    int deleted = 0;
    for (int row : rows) {
      auto copy = DeleteSegmentRow(txn, row - deleted);
      ASSERT_NE(copy, nullptr) << row;
      stack_.AddToHeadAction(std::move(copy), row, false);
      ++deleted;
    }
    UpdateTrailerCount(txn);
  }
  // Changes one element as the segment editor does: the copy first, then the change.
  void ChangeElement(CEDITxn& txn, int row, int element, const char* value) {
    CEDISeg* seg = SegmentAtRow(txn, row);
    ASSERT_NE(seg, nullptr);
    stack_.AddAction(UndoType::Change, &txn, false, true);
    stack_.AddToHeadAction(CopySegment(*seg), row, false);
    seg->SetElement(element, value);
  }

  PoFile po_;
  CUndoStack stack_;
};

// Rows 2, 3 and 6 deleted in one step: SE01 follows the count, undo brings the three back at
// their rows (selected) with the file's bytes exactly as before, redo deletes them again.
TEST_F(SegmentUndo, DeleteThreeRowsUndoesAndRedoesToTheExactBytes) {
  CEDITxn* txn = po_.AddPo(kTwoLoopPo);
  UpdateTrailerCount(*txn);
  const std::string before = Bytes();
  const auto tagsBefore = Tags(*txn);

  DeleteRows(*txn, {2, 3, 6});
  EXPECT_EQ(Tags(*txn), (std::vector<std::string>{"ST", "BEG", "N1", "N3", "N3", "PO1", "CTT", "SE"}));
  EXPECT_EQ(txn->GetLastSegment()->GetElement(0), "8");
  const std::string deleted = Bytes();
  EXPECT_NE(deleted, before);

  UndoResult undo = stack_.Apply(false);
  ASSERT_TRUE(undo.applied);
  EXPECT_EQ(undo.txn, txn);
  EXPECT_EQ(undo.selectRows, (std::vector<int>{2, 3, 6}));
  EXPECT_EQ(Tags(*txn), tagsBefore);
  EXPECT_EQ(txn->GetLastSegment()->GetElement(0), "11");
  EXPECT_EQ(Bytes(), before);
  EXPECT_FALSE(stack_.CanUndo());
  ASSERT_TRUE(stack_.CanRedo());
  EXPECT_EQ(stack_.Head(true)->GetType(), UndoType::Add);

  EXPECT_TRUE(stack_.Apply(true).applied);
  EXPECT_EQ(Bytes(), deleted);
  ASSERT_TRUE(stack_.CanUndo());
  EXPECT_EQ(stack_.Head(false)->GetType(), UndoType::Delete);
  EXPECT_EQ(stack_.Head(false)->GetPositions(), (std::vector<int>{2, 3, 6}));
  stack_.Apply(false);
  EXPECT_EQ(Bytes(), before);
}

// An inserted segment (after row 4) is taken out by undo and comes back, with its values, by redo.
TEST_F(SegmentUndo, InsertAfterARowIsUndoneAndRedone) {
  CEDITxn* txn = po_.AddPo(kTwoLoopPo);
  const std::string before = Bytes();
  const auto choices = GetInsertChoices(*txn, 4);
  ASSERT_FALSE(choices.empty());
  int n3 = -1;
  for (const InsertChoice& c : choices)
    if (c.label == "Insert B.N1.N3") n3 = c.definitionRow;
  ASSERT_GE(n3, 0);
  const int row = InsertDefinitionRow(*txn, 4, n3);
  ASSERT_EQ(row, 5);
  stack_.AddAction(UndoType::Add, txn, false, true);
  stack_.AddToHeadAction(nullptr, row, false);
  SegmentAtRow(*txn, row)->SetElement(0, "PO BOX 7");
  UpdateTrailerCount(*txn);
  EXPECT_EQ(SegmentAtRow(*txn, 5)->GetTableKey(), "B.N1.N3");
  const std::string inserted = Bytes();
  EXPECT_NE(inserted.find("N3*PO BOX 7~"), std::string::npos);

  stack_.Apply(false);
  EXPECT_EQ(Bytes(), before);
  const UndoResult redo = stack_.Apply(true);
  EXPECT_EQ(redo.selectRows, (std::vector<int>{5}));
  EXPECT_EQ(Bytes(), inserted);
}

// Two changes to one value (two replacements in one component) in one action: undo brings the
// value back as it was before the first, redo to after the second, in one step each.
TEST_F(SegmentUndo, ReplaceAllTwiceInOneValueIsUndoneInOneStep) {
  CEDITxn* txn = po_.AddPo("ST*850*0001~BEG*00*SA*AXAXA**20261213~REF*DP*XX~CTT*1~SE*5*0001~");
  const std::string before = Bytes();
  FindReplaceRequest request;
  request.find = "x";
  request.replace = "yy";
  request.replaceAll = true;
  const FindReplaceOutcome out = FindReplaceInRows(*txn, request, -1, &stack_);
  EXPECT_EQ(out.replacements, 4);
  EXPECT_EQ(out.hitRow, 1);
  EXPECT_EQ(out.lastHitRow, 2);
  EXPECT_EQ(out.changedRows, (std::vector<int>{1, 2}));
  EXPECT_EQ(SegmentAtRow(*txn, 1)->GetElement(2), "AyyAyyA");
  EXPECT_EQ(SegmentAtRow(*txn, 2)->GetElement(1), "yyyy");
  const std::string replaced = Bytes();
  ASSERT_EQ(stack_.Size(false), 1u);

  stack_.Apply(false);
  EXPECT_EQ(Bytes(), before);
  stack_.Apply(true);
  EXPECT_EQ(Bytes(), replaced);
  stack_.Apply(false);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(SegmentUndo, FindAndReplaceStartRowsCaseAndRefusals) {
  CEDITxn* txn = po_.AddPo("ST*850*0001~BEG*00*SA*abc**20261213~REF*DP*ABC~REF*IA*abc~SE*5*0001~");
  struct Case {
    const char* name;
    const char* find;
    bool matchCase, one, all;
    int selected;
    int hit;
    bool refused;
  } cases[] = {
      {"find next starts after the selection", "ABC", false, false, false, 1, 2, false},
      {"find next from row 2 goes on to row 3", "abc", false, false, false, 2, 3, false},
      {"match case skips the upper-case value", "abc", true, false, false, 1, 3, false},
      {"no selection starts at row 0", "abc", true, false, false, -1, 1, false},
      {"replace starts at the selected row", "ABC", true, true, false, 2, 2, false},
      {"the element separator is refused", "a*b", false, false, false, -1, -1, true},
      {"the component separator is refused", "a:b", false, false, false, -1, -1, true},
      {"an empty find text does nothing", "", false, false, false, -1, -1, true},
      {"nothing found", "zzz", false, false, false, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUndoStack undo;
    FindReplaceRequest request;
    request.find = c.find;
    request.replace = "Q";
    request.matchCase = c.matchCase;
    request.replaceOne = c.one;
    request.replaceAll = c.all;
    const FindReplaceOutcome out = FindReplaceInRows(*txn, request, c.selected, &undo);
    EXPECT_EQ(out.refused, c.refused);
    EXPECT_EQ(out.hitRow, c.hit);
    EXPECT_EQ(undo.Size(false), c.one && c.hit >= 0 ? 1u : 0u);
    if (c.one && c.hit >= 0) undo.Apply(false);  // leaves the fixture as it was
  }
  // A replace text with a delimiter is refused as well.
  FindReplaceRequest request;
  request.find = "abc";
  request.replace = "x*y";
  request.replaceAll = true;
  EXPECT_TRUE(FindReplaceInRows(*txn, request, -1, nullptr).delimiterRefused);
  EXPECT_EQ(SegmentAtRow(*txn, 1)->GetElement(2), "abc");
}

// Undo of a change keeps the segment's place and its neighbours' links.
TEST_F(SegmentUndo, ChangeActionsSwapContentInPlace) {
  CEDITxn* txn = po_.AddPo(kTwoLoopPo);
  const std::string before = Bytes();
  ChangeElement(*txn, 2, 1, "77");
  ChangeElement(*txn, 2, 1, "78");
  EXPECT_EQ(SegmentAtRow(*txn, 2)->GetElement(1), "78");
  stack_.Apply(false);
  EXPECT_EQ(SegmentAtRow(*txn, 2)->GetElement(1), "77");
  stack_.Apply(false);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(SegmentAtRow(*txn, 3)->GetPrev(), SegmentAtRow(*txn, 2));
  EXPECT_EQ(SegmentAtRow(*txn, 2)->GetNext(), SegmentAtRow(*txn, 3));
  EXPECT_EQ(SegmentAtRow(*txn, 2)->GetTableKey(), "H.REF");
  // A new edit empties the redo list.
  ASSERT_EQ(stack_.Size(true), 2u);
  ChangeElement(*txn, 1, 2, "NEW");
  EXPECT_EQ(stack_.Size(true), 0u);
}

TEST_F(SegmentUndo, ListsKeepAtMostOneHundredActionsAndEmptyListsDoNothing) {
  CEDITxn* txn = po_.AddPo(kTwoLoopPo);
  EXPECT_FALSE(stack_.Apply(false).applied);
  EXPECT_FALSE(stack_.Apply(true).applied);
  for (int i = 0; i < 101; ++i) ChangeElement(*txn, 2, 1, std::to_string(i).c_str());
  EXPECT_EQ(stack_.Size(false), CUndoStack::kMaxActions);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(stack_.Apply(false).applied);
  // The first change can no longer be undone: the value is the one it wrote.
  EXPECT_EQ(SegmentAtRow(*txn, 2)->GetElement(1), "0");
  EXPECT_FALSE(stack_.Apply(false).applied);
  // Taking a head off (a cancelled editor) keeps the rest.
  ChangeElement(*txn, 2, 1, "X");
  EXPECT_NE(stack_.RemoveHead(false), nullptr);
  EXPECT_EQ(stack_.Size(true), 0u);
  stack_.Clear();
  EXPECT_FALSE(stack_.CanUndo());
}

TEST_F(SegmentUndo, InsertChoicesFollowTheDefinition) {
  CEDITxn* txn = po_.AddPo(kTwoLoopPo);
  const auto labels = [&](int row) {
    std::vector<std::string> out;
    for (const InsertChoice& c : GetInsertChoices(*txn, row)) out.push_back(c.label);
    return out;
  };
  // After the second REF (row 3): another REF, then an N1 loop; the SE row is never offered.
  const auto afterRef = labels(3);
  ASSERT_FALSE(afterRef.empty());
  EXPECT_EQ(afterRef.front(), "Insert H.REF");
  for (const std::string& l : afterRef) EXPECT_EQ(l.find(".SE"), std::string::npos) << l;
  bool loop = false;
  for (const std::string& l : afterRef) loop = loop || l == "Insert B.N1 [Loop] ";
  EXPECT_TRUE(loop);
  // BEG may be used once: after BEG (row 1) it is not offered again.
  for (const std::string& l : labels(1)) EXPECT_NE(l, "Insert H.BEG") << l;
  // CTT's loop repeats once: after CTT no second CTT.
  for (const std::string& l : labels(9)) EXPECT_EQ(l.find("CTT"), std::string::npos) << l;
  // Beyond the last row nothing.
  EXPECT_TRUE(labels(40).empty());
  EXPECT_EQ(InsertDefinitionRow(*txn, 40, 2), -1);
}

TEST_F(SegmentUndo, TrailerCountAndSameKeyRuns) {
  CEDITxn* txn = po_.AddPo(kTwoLoopPo);
  EXPECT_TRUE(UpdateTrailerCount(*txn) || txn->GetLastSegment()->GetElement(0) == "11");
  EXPECT_FALSE(UpdateTrailerCount(*txn));  // already right
  EXPECT_EQ(CountSameKeyRun(*txn, 2), 2);  // the two REFs
  EXPECT_EQ(CountSameKeyRun(*txn, 3), 2);
  EXPECT_EQ(CountSameKeyRun(*txn, 1), 1);
  EXPECT_EQ(CountSameKeyRun(*txn, 99), 0);
  EXPECT_TRUE(IsControlSegmentTag(EDIStandard::X12, "SE"));
  EXPECT_TRUE(IsControlSegmentTag(EDIStandard::EDIFACT, "UNH"));
  EXPECT_TRUE(IsControlSegmentTag(EDIStandard::HL7, "MSH"));
  EXPECT_FALSE(IsControlSegmentTag(EDIStandard::X12, "UNT"));
  EXPECT_FALSE(IsControlSegmentTag(EDIStandard::EDIFACT, "SE"));
}

}  // namespace
}  // namespace tarn
