#pragma once
// Printing and preview of the segment list: on every page the title (right-aligned), the
// header row with the column titles, the page's share of rows at their screen layout, and a
// footer line with the page number at its left and the footer text at its right.
#include <memory>
#include <string>

#include <wx/font.h>
#include <wx/print.h>

#include "views/list_print_layout.h"

class wxDC;

namespace tarn::ui {

class CEDIListView;

class CListPrintHelper {
 public:
  // Takes the rows and sizes the printout for a page of that many printer pixels; false when
  // the list is missing or empty.
  bool PreparePrinting(CEDIListView* list, const wxSize& pagePixels, int printerPpiY);
  // Stores title and footer and makes the fonts; returns the page count.
  int BeginPrinting(const wxSize& pagePixels, int printerPpiY, const std::string& title,
                    const std::string& footer);
  void PrintPage(wxDC& dc, int page);
  void DeleteFonts();
  void ComputeLayout(const wxSize& pagePixels, int printerPpiY);

  int GetPageCount() const { return ListPrintPageCount(m_rowCount, m_layout.rowsPerPage); }
  int GetRowCount() const { return m_rowCount; }
  const ListPrintLayout& GetLayout() const { return m_layout; }

 private:
  void DrawTitle(wxDC& dc);
  void DrawFooter(wxDC& dc, int page);
  void DrawHeader(wxDC& dc);
  void DrawRow(wxDC& dc, int row, int y);

  CEDIListView* m_list = nullptr;
  std::string m_title;
  std::string m_footer;
  wxFont m_titleFont;
  wxFont m_rowFont;
  ListPrintLayout m_layout;
  int m_rowCount = 0;
  int m_columnCount = 0;
};

// The printout of the framework's printing and preview, one helper per job.
class CListPrintout : public wxPrintout {
 public:
  CListPrintout(CEDIListView* list, const std::string& title);
  void OnPreparePrinting() override;
  void OnBeginPrinting() override;
  void OnEndPrinting() override;
  bool HasPage(int page) override;
  void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override;
  bool OnPrintPage(int page) override;
  const CListPrintHelper& GetHelper() const { return m_helper; }

 private:
  wxSize PageInScreenUnits(int* ppi);
  CEDIListView* m_list;
  std::string m_title;
  CListPrintHelper m_helper;
};

// Opens the preview of a printout (two copies: shown and printed, both owned by the preview)
// in its own frame; null, with a message, when the printer set-up cannot give one.
wxPreviewFrame* OpenPrintPreview(wxPrintout* shown, wxPrintout* printed, wxWindow* parent,
                                 wxPrintPreview** job = nullptr);

// Prints the list (with the print dialog when `prompt`) or opens its print preview, whose
// frame it returns with its preview in `job` (null when printing, or when no preview could be
// made).
wxPreviewFrame* PrintList(CEDIListView* list, const std::string& title, bool preview, bool prompt,
                          wxPrintPreview** job = nullptr);

}  // namespace tarn::ui
