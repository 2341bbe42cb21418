#include "views/list_print_layout.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(ListPrintLayout, ScalesMarginsAndRowsPerPage) {
  ListPrintMetrics m;
  m.printerWidth = 4800;   // 8 inches at 600 dpi
  m.printerHeight = 6600;  // 11 inches
  m.printerPpiY = 600;
  m.screenPpiY = 96;
  m.averageCharWidth = 7;
  m.rowWidth = 758;
  m.rowHeight = 17;
  const ListPrintLayout l = ComputeListPrintLayout(m);
  EXPECT_EQ(l.xScale, 6);  // 4800 / (42 + 758)
  EXPECT_EQ(l.yScale, 6);  // 600 / 96
  EXPECT_EQ(l.left, 14);
  EXPECT_EQ(l.right, 800 - 28);
  EXPECT_EQ(l.bottom, 1100);
  EXPECT_EQ(l.rowsPerPage, 6600 / (6 * 17) - 8);
}

// A printer narrower or coarser than the screen prints at 1:1 instead of dividing by 0.
TEST(ListPrintLayout, CoarsePrintersDoNotDivideByZero) {
  ListPrintMetrics m;
  m.printerWidth = 300;
  m.printerHeight = 100;
  m.printerPpiY = 72;
  m.screenPpiY = 96;
  m.averageCharWidth = 7;
  m.rowWidth = 758;
  m.rowHeight = 17;
  const ListPrintLayout l = ComputeListPrintLayout(m);
  EXPECT_EQ(l.xScale, 1);
  EXPECT_EQ(l.yScale, 1);
  EXPECT_EQ(l.rowsPerPage, 1);
  EXPECT_EQ(ComputeListPrintLayout(ListPrintMetrics{}).rowsPerPage, 1);
}

// Exactly as many pages as the rows fill: no empty page after a full one.
TEST(ListPrintLayout, PagesAndTheirRows) {
  struct Case {
    int rows, perPage, pages;
  };
  const Case cases[] = {{100, 50, 2}, {101, 50, 3}, {99, 50, 2}, {50, 50, 1}, {1, 50, 1}, {0, 50, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    EXPECT_EQ(ListPrintPageCount(c.rows, c.perPage), c.pages);
  }
  int first = 0, end = 0;
  ListPrintPageRows(3, 50, 101, &first, &end);
  EXPECT_EQ(first, 100);
  EXPECT_EQ(end, 101);
  ListPrintPageRows(2, 50, 100, &first, &end);
  EXPECT_EQ(first, 50);
  EXPECT_EQ(end, 100);
  ListPrintPageRows(4, 50, 101, &first, &end);
  EXPECT_EQ(first, 101);
  EXPECT_EQ(end, 101);
}

}  // namespace
}  // namespace tarn
