/*
 * Prints plain text by splitting it into lines once and drawing a page's share of them at a common
 * scale. Preparation measures the line height and lines per page under the mapping that MapPage
 * sets up; each page then repeats that mapping, so the measurements still hold when it is drawn.
 */
#include "views/ui/text_printout.h"

#include <algorithm>

#include <wx/dc.h>

#include "common/ui/wx_text.h"
#include "views/list_print_layout.h"
#include "views/ui/list_print_helper.h"
#include "views/ui/text_view.h"

namespace tarn::ui {

CTextPrintout::CTextPrintout(const std::string& title, std::string_view text) : wxPrintout(ToWx(title)) {
  std::size_t start = 0;
  while (start < text.size()) {
    // A newline ends a line rather than starting another: "a\n\nb\n" gives "a", "" and "b", with
    // no empty line at the end.
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    m_lines.emplace_back(text.substr(start, end - start));
    if (m_lines.back().size() > m_lines[m_widest].size()) m_widest = m_lines.size() - 1;
    start = end + 1;
  }
}

void CTextPrintout::MapPage() {
  wxDC* dc = GetDC();
  // Sets the scale afresh, so the shrink multiplied in below does not build up from page to page.
  MapScreenSizeToPage();
  dc->SetFont(TextViewFont());
  int sx = 0, sy = 0;
  GetPPIScreen(&sx, &sy);
  m_margin = std::max(1, sy / 2);  // half an inch
  if (m_lines.empty()) return;
  wxCoord width = 0, height = 0;
  dc->GetTextExtent(ToWx(m_lines[m_widest]), &width, &height);
  const int room = GetLogicalPageRect().width - 2 * m_margin;
  if (room <= 0 || width <= room) return;
  double x = 1, y = 1;
  dc->GetUserScale(&x, &y);
  // With a page 696 units wide and margins of 48, room is 600; a line of 800 gives 0.75. The page
  // then measures 928 units, leaving 832 between the margins, enough for the line.
  const double shrink = double(room) / double(width);
  dc->SetUserScale(x * shrink, y * shrink);
}

void CTextPrintout::OnPreparePrinting() {
  wxDC* dc = GetDC();
  if (!dc) return;
  MapPage();
  m_lineHeight = std::max(1, dc->GetCharHeight());
  wxRect page = GetLogicalPageRect();
  // A page 1056 units high with margins of 48 and lines of 16 holds 60 lines. The lower bound of 1
  // keeps a tiny page from giving zero.
  m_linesPerPage = std::max(1, (page.height - 2 * m_margin) / m_lineHeight);
}

int CTextPrintout::GetPageCount() const {
  return ListPrintPageCount(static_cast<int>(m_lines.size()), m_linesPerPage);
}

bool CTextPrintout::HasPage(int page) { return page >= 1 && page <= GetPageCount(); }

void CTextPrintout::GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) {
  *minPage = 1;
  *maxPage = GetPageCount();
  *fromPage = 1;
  *toPage = *maxPage;
}

bool CTextPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc || !HasPage(page)) return false;
  MapPage();
  dc->SetTextForeground(*wxBLACK);
  int first = 0, end = 0;
  ListPrintPageRows(page, m_linesPerPage, static_cast<int>(m_lines.size()), &first, &end);
  const wxRect area = GetLogicalPageRect();
  for (int i = first; i < end; ++i)
    dc->DrawText(ToWx(m_lines[static_cast<std::size_t>(i)]), area.x + m_margin,
                 area.y + m_margin + (i - first) * m_lineHeight);
  return true;
}

void PrintText(wxWindow* parent, const std::string& title, std::string_view text, bool preview, bool prompt) {
  if (text.empty()) return;
  if (preview) {
    // Each printout copies the text into its own lines, so the preview can stay open after the
    // caller's text is gone.
    OpenPrintPreview(new CTextPrintout(title, text), new CTextPrintout(title, text), parent);
    return;
  }
  wxPrinter printer;
  CTextPrintout printout(title, text);
  printer.Print(parent, &printout, prompt);
}

}  // namespace tarn::ui
