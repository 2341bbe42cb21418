/*
 * Builds small trees of interchanges, groups, transactions and segments, from a fixture or by
 * parsing EDIFACT text, and checks what the node functions report about them. Child lists are
 * followed downwards from the file; messages are then attached to a transaction or a segment to
 * see how the images and the search for messages react on the levels above. Other tests check
 * labels, segment positions and the rows that describe a node.
 */
#include "document/edi_nodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/ui/tests/model_fixture.h"
#include "common/tests/scratch.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

using ui::test::MakeTwoInterchanges;

std::string Value(const std::vector<std::pair<std::string, std::string>>& rows,
                  const std::string& key) {
  for (const auto& [k, v] : rows)
    if (k == key) return v;
  return "<none>";
}

TEST(EdiNodes, ChildrenLabelsAndImages) {
  auto file = MakeTwoInterchanges();
  const auto envs = ChildNodes(*file);
  ASSERT_EQ(envs.size(), 2u);
  EXPECT_EQ(NodeLabel(nullptr, *envs[1]), "ZZ/C->01/D, Ctrl=000000002");
  const auto grps = ChildNodes(*envs[0]);
  ASSERT_EQ(grps.size(), 1u);
  const auto txns = ChildNodes(*grps[0]);
  ASSERT_EQ(txns.size(), 2u);
  EXPECT_EQ(NodeLabel(nullptr, *txns[1]), "810 Ctrl=0002");
  EXPECT_TRUE(ChildNodes(*txns[0]).empty());
  EXPECT_EQ(NodeKind(*txns[0]), 'T');

  struct Case {
    const char* name;
    CEDIParseObject* object;
    int clean;
  };
  // The image is the level's clean number, plus 3 when an error lies at or below it: interchange 0
  // becomes 3, group 1 becomes 4, transaction 2 becomes 5.
  const Case cases[] = {{"interchange", envs[0], 0}, {"group", grps[0], 1}, {"transaction", txns[0], 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NodeImage(*c.object), c.clean);
  }
  // An error below shows on every level above it; a flagged message does not.
  txns[1]->Messages().AddFlaggedF(1, "soft");
  EXPECT_EQ(NodeImage(*envs[0]), 0);
  txns[0]->Messages().AddErrorF(201, "bad");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NodeImage(*c.object), c.clean + 3);
  }
  // This sibling holds only a flagged message, and an error does not spread sideways, so it keeps
  // the clean 2.
  EXPECT_EQ(NodeImage(*txns[1]), 2);
}

// Whether anything below an object has messages, found as the counts would find it: a
// segment's message shows on every level above it, a flagged one only when flagged ones count.
TEST(EdiNodes, MessagesBelowAnObjectAreFoundAtEveryLevel) {
  auto file = MakeTwoInterchanges();
  const auto envs = ChildNodes(*file);
  const auto grps = ChildNodes(*envs[1]);
  const auto txns = ChildNodes(*grps[0]);
  ASSERT_FALSE(txns.empty());
  auto* txn = static_cast<CEDITxn*>(txns.back());
  txn->AddSegment("BEG");
  CEDISeg* last = txn->AddSegment("REF");
  ASSERT_NE(last, nullptr);
  // The messages will sit on the second segment, so a search that stopped after the first would
  // fail the checks below.
  ASSERT_EQ(txn->GetFirstSegment()->GetNext(), last);
  const std::vector<const CEDIParseObject*> above = {file.get(), envs[1], grps[0], txns.back()};
  for (const CEDIParseObject* o : above) {
    EXPECT_FALSE(HasMessagesBelow(*o, true));
    EXPECT_EQ(HasMessagesBelow(*o), o->GetErrorCount() > 0);
  }
  last->Messages().AddFlaggedF(1, "soft");
  for (const CEDIParseObject* o : above) {
    EXPECT_FALSE(HasMessagesBelow(*o));
    EXPECT_TRUE(HasMessagesBelow(*o, true));
  }
  // The other interchange shares only the file with the segment and must stay unaffected.
  EXPECT_FALSE(HasMessagesBelow(*envs[0], true));
  last->Messages().AddErrorF(201, "bad");
  for (const CEDIParseObject* o : above) {
    EXPECT_TRUE(HasMessagesBelow(*o));
    EXPECT_EQ(HasMessagesBelow(*o), o->GetErrorCount() > 0);
  }
  EXPECT_FALSE(HasMessagesBelow(*envs[0]));
}

// A transaction's label carries its document reference when it has one: an EDIFACT order its
// BGM02, a message without one (or without a body) none.
TEST(EdiNodes, TransactionLabelsCarryTheDocumentReference) {
  struct Case {
    const char* message;
    const char* label;
  };
  const Case cases[] = {
      {"UNH+1+ORDERS:D:96A:UN'BGM+220+PO-50+9'UNT+3+1'", "ORDERS:PO-50 Ctrl=1"},
      {"UNH+7+ORDERS:D:96A:UN'BGM+220'UNT+3+7'", "ORDERS Ctrl=7"},
      {"UNH+8+ORDERS:D:96A:UN'UNT+2+8'", "ORDERS Ctrl=8"},
  };
  test::ScratchDir dir("edi-nodes");
  const std::string path = dir / "edi_nodes_title.edi";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before ParseFile opens the path; each case overwrites the previous one.
    std::ofstream(path, std::ios::binary) << "UNB+UNOA:1+S+R+261213:1030+1'" << c.message << "UNZ+1+1'";
    CEDIFile file;
    ASSERT_EQ(file.ParseFile(path), EDIParseResult::kParsed);
    // The text has no UNG segment, yet the transaction still hangs below a group.
    const CEDITxn* txn = file.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
    ASSERT_NE(txn, nullptr);
    EXPECT_EQ(NodeLabel(nullptr, *txn), c.label);
  }
  std::remove(path.c_str());
}

TEST(EdiNodes, SegmentIndexAndDescription) {
  auto file = MakeTwoInterchanges();
  CEDITxn* txn = file->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  txn->AddSegment("BEG");
  CEDISeg* ref = txn->AddSegment("REF");
  // Positions count from 0, so BEG is 0 and REF is 1; a segment of another transaction gives -1.
  EXPECT_EQ(SegmentIndex(*txn, *ref), 1);
  EXPECT_EQ(SegmentIndex(*txn->GetNext(), *ref), -1);
  EXPECT_EQ(SegmentKey(*ref), "REF");

  const auto rows = DescribeNode(nullptr, *txn);
  EXPECT_EQ(rows.front(), (std::pair<std::string, std::string>("kind", "Transaction")));
  EXPECT_EQ(Value(rows, "txn"), "850");
  EXPECT_EQ(Value(rows, "control"), "0001");
  EXPECT_EQ(Value(rows, "segments"), "2");
  EXPECT_EQ(Value(rows, "sender-id"), "<none>");  // keys without a value are left out
  const auto env = DescribeNode(nullptr, *file->GetFirstEnvelope());
  EXPECT_EQ(Value(env, "kind"), "Interchange");
  EXPECT_EQ(Value(env, "sender-id"), "A");
  EXPECT_EQ(Value(env, "children"), "1");
  // A count of zero still gets its row, unlike a key without a value.
  EXPECT_EQ(Value(env, "errors"), "0");
}

}  // namespace
}  // namespace tarn
