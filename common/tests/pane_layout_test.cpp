/*
 * Checks the rules that place panes using plain values, with no window involved: the texts that
 * store a dock state, the decision made from such a text, the order in which queued panes are
 * placed, and the sizes kept for them. The decision reads the same side names that the format
 * functions write, so the spellings must stay in step.
 */
#include "common/pane_layout.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(PaneLayout, DockStateTexts) {
  EXPECT_EQ(FormatDockState(kDockBottom, 1), "bottom1");
  EXPECT_EQ(FormatDockState(kDockTop, 0), "top1");  // a row below 1 is stored as 1
  EXPECT_EQ(FormatDockState(kDockLeft, 3), "left3");
  EXPECT_EQ(FormatDockState(kDockRight, 2), "right2");
  EXPECT_EQ(FormatFloatState(0), "float");
  EXPECT_EQ(FormatFloatState(7), "float7");
}

TEST(PaneLayout, DecideDock) {
  struct Case {
    const char* state;
    PaneSide side;
    bool useDefault;
    int row;
    PaneSide wantSide;
    int wantRow;
    int wantGroup;
    const char* wantKey;
  };
  // The side comes from the saved text, but the row comes from the argument, and one outside 1 to
  // 5 becomes 1. The key is built anew when nothing is saved or defaults win; otherwise the saved
  // text is kept as it is, so "float7" stays although its group is 0.
  const Case cases[] = {
      {"?", kDockBottom, false, 0, kDockBottom, 1, 0, "bottom1"},   // nothing saved
      {"?", kDockFloat, false, 1, kDockBottom, 1, 0, "bottom1"},    // any other id: bottom
      {"left2", kDockBottom, false, 2, kDockLeft, 2, 0, "left2"},
      {"top1", kDockBottom, true, 1, kDockBottom, 1, 0, "bottom1"}, // defaults win
      {"right1", kDockBottom, false, 9, kDockRight, 1, 0, "right1"},  // row outside 1-5
      {"float3", kDockBottom, false, 1, kDockFloat, 1, 3, "float3"},
      {"float7", kDockBottom, false, 1, kDockFloat, 1, 0, "float7"},  // alone
      {"float12", kDockBottom, false, 1, kDockFloat, 1, 2, "float12"},  // last digit counts
      {"float", kDockBottom, false, 1, kDockFloat, 1, 0, "float"},
      {"xyz1", kDockTop, false, 1, kDockTop, 1, 0, "xyz1"},  // unknown letter keeps the side
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const PaneDockDecision d = DecidePaneDock(c.state, c.side, c.useDefault, c.row);
    EXPECT_EQ(d.side, c.wantSide);
    // A floating pane has no row to compare.
    if (d.side != kDockFloat) {
      EXPECT_EQ(d.row, c.wantRow);
    }
    EXPECT_EQ(d.group, c.wantGroup);
    EXPECT_EQ(d.key, c.wantKey);
  }
}

TEST(PaneLayout, QueueRow) {
  int row = 0;
  EXPECT_FALSE(QueueRowOf("", false, 1, &row));  // an empty text has no last character
  // The row is the last digit of the text, with 0 raised to 1. With the flag set, the number
  // passed in is used instead; a text without a digit gives 1, not that number.
  ASSERT_TRUE(QueueRowOf("bottom0", false, 0, &row));
  EXPECT_EQ(row, 1);
  ASSERT_TRUE(QueueRowOf("left4", false, 0, &row));
  EXPECT_EQ(row, 4);
  ASSERT_TRUE(QueueRowOf("left4", true, 2, &row));
  EXPECT_EQ(row, 2);
  ASSERT_TRUE(QueueRowOf("float", false, 7, &row));
  EXPECT_EQ(row, 1);
}

TEST(PaneLayout, PlacementOrderByRowThenTabThenQueue) {
  // Entries are row, then tab position. Row 1 comes first with tab 0 (index 2), then the two at
  // tab 1 in queue order (1 and 4), and row 2 (index 0) comes last.
  const std::vector<QueuedPane> queue = {{2, 0}, {1, 1}, {1, 0}, {1, 20}, {1, 1}};
  const std::vector<std::size_t> want = {2, 1, 4, 0};  // tab position 20 is never placed
  EXPECT_EQ(PanePlacementOrder(queue), want);
}

TEST(PaneLayout, RowSizeToSave) {
  const PaneSize client{900, 600};
  struct Case {
    PaneSide side;
    PaneSize size;
    PaneSize want;
  };
  // Only the depth away from the docked edge is corrected: the height for top and bottom, the
  // width for left and right. For a client width of 900, 451 is over half and becomes 300, while
  // the other measure stays even when it exceeds the client.
  const Case cases[] = {
      {kDockBottom, {600, 250}, {600, 250}},
      {kDockBottom, {600, 0}, {600, 200}},    // 0 becomes a third of the height
      {kDockTop, {600, 301}, {600, 200}},     // above half as well
      {kDockBottom, {600, 300}, {600, 300}},  // exactly half stays
      {kDockLeft, {451, 500}, {300, 500}},
      {kDockRight, {250, 700}, {250, 700}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    const PaneSize s = RowSizeToSave(c.side, c.size, client);
    EXPECT_EQ(s.cx, c.want.cx);
    EXPECT_EQ(s.cy, c.want.cy);
  }
}

TEST(PaneLayout, SizesOfAPlacedPane) {
  // A docked pane's size is swapped for the other direction: 600 by 250 at the bottom becomes 250
  // by 600 at a side, and it floats as a square of its depth, 250. A floating size is used
  // unswapped.
  PaneSizes s = PaneSizesFor(kDockBottom, false, 600, 250);
  EXPECT_EQ(s.horz.cx, 600);
  EXPECT_EQ(s.horz.cy, 250);
  EXPECT_EQ(s.vert.cx, 250);
  EXPECT_EQ(s.vert.cy, 600);
  EXPECT_EQ(s.floating.cx, 250);
  EXPECT_EQ(s.floating.cy, 250);
  s = PaneSizesFor(kDockLeft, false, 200, 500);
  EXPECT_EQ(s.vert.cx, 200);
  EXPECT_EQ(s.horz.cx, 500);
  EXPECT_EQ(s.floating.cy, 200);
  s = PaneSizesFor(kDockFloat, true, 320, 240);
  EXPECT_EQ(s.horz.cx, 320);
  EXPECT_EQ(s.vert.cy, 240);
  EXPECT_TRUE(IsHiddenVisibility("hidden"));
  EXPECT_FALSE(IsHiddenVisibility("visible"));
  EXPECT_TRUE(IsAutoHiddenVisibility("autohidden"));
}

}  // namespace
}  // namespace tarn
