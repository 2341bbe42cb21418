#pragma once
// The page layout of a printed list, from the list's screen metrics and the printer's: scale
// factors from screen to printer units, the printable rectangle, rows per page and the pages.
namespace tarn {

struct ListPrintMetrics {
  int printerWidth = 0;      // printable pixels across
  int printerHeight = 0;     // printable pixels down
  int printerPpiY = 0;       // printer pixels per inch, vertically
  int screenPpiY = 0;        // screen pixels per inch, vertically
  int averageCharWidth = 0;  // of the list's font on screen
  int rowWidth = 0;          // of list row 0 on screen
  int rowHeight = 0;         // of list row 0 on screen
};

struct ListPrintLayout {
  int xScale = 1;
  int yScale = 1;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int rowHeight = 0;
  int rowsPerPage = 1;
};

// x scale: printer width / (6 average characters + the row's width); y scale: printer over
// screen pixels per inch; both at least 1. Margins of 2 characters left and 4 right; 8 rows
// of each page go to title, header and footer; at least one row per page.
ListPrintLayout ComputeListPrintLayout(const ListPrintMetrics& m);

// Pages for a number of rows: as many as the rows fill, at least one.
int ListPrintPageCount(int rows, int rowsPerPage);

// The rows of a page (from 1): first and one past the last.
void ListPrintPageRows(int page, int rowsPerPage, int rows, int* first, int* end);

}  // namespace tarn
