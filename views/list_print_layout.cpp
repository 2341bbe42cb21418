/*
 * Computes a printed list's scale, margins and paging with integer arithmetic alone.
 */
#include "views/list_print_layout.h"

#include <algorithm>

namespace tarn {

ListPrintLayout ComputeListPrintLayout(const ListPrintMetrics& m) {
  ListPrintLayout l;
  const int across = 6 * m.averageCharWidth + m.rowWidth;
  // A printer coarser than the screen would give a factor of 0; it prints at 1:1 instead.
  l.xScale = across > 0 ? std::max(1, m.printerWidth / across) : 1;
  l.yScale = m.screenPpiY > 0 ? std::max(1, m.printerPpiY / m.screenPpiY) : 1;
  l.left = 2 * m.averageCharWidth;
  l.top = 0;
  l.right = m.printerWidth / l.xScale - 4 * m.averageCharWidth;
  l.bottom = m.printerHeight / l.yScale;
  l.rowHeight = std::max(1, m.rowHeight);
  // A height of 6000 at scale 6 with rows of 20 gives 6000 / 120 - 8 = 42 rows.
  l.rowsPerPage = std::max(1, m.printerHeight / (l.yScale * l.rowHeight) - 8);
  return l;
}

int ListPrintPageCount(int rows, int rowsPerPage) {
  if (rows <= 0 || rowsPerPage <= 0) return 1;
  // Rounds up: 100 rows at 42 per page make 3 pages.
  return (rows + rowsPerPage - 1) / rowsPerPage;
}

void ListPrintPageRows(int page, int rowsPerPage, int rows, int* first, int* end) {
  *first = std::min(rows, std::max(0, (page - 1) * rowsPerPage));
  *end = std::min(rows, page * rowsPerPage);
  // Keeps the range empty rather than reversed for page numbers below 1.
  if (*end < *first) *end = *first;
}

}  // namespace tarn
