/*
 * Draws a two-column list on pages with a title, a footer and column headings, for the printer or
 * a preview. CListPrintout converts the page to screen units and passes it to CListPrintHelper,
 * which computes a layout from the list's own font and column widths and draws each page from it.
 * PreparePrinting has to come first because it sets the list and the row count; BeginPrinting then
 * makes the fonts that the pages use until DeleteFonts.
 */
#include "views/ui/list_print_helper.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>

#include "common/ui/wx_text.h"
#include "common/quiet.h"
#include "views/view_texts.h"
#include "views/ui/edi_list_view.h"

namespace tarn::ui {

namespace {

// The caller's align sets the horizontal place; the text is always centred vertically in the
// rectangle.
void DrawBand(wxDC& dc, const wxString& text, const wxRect& r, int align) {
  if (text.empty()) return;
  dc.DrawLabel(text, r, align | wxALIGN_CENTER_VERTICAL);
}

}  // namespace

// Measures the list on a screen device context with the list's own font, so that the character
// width matches what the list shows.
void CListPrintHelper::ComputeLayout(const wxSize& pagePixels, int printerPpiY) {
  if (!m_list) return;
  wxClientDC screen(m_list);
  screen.SetFont(m_list->GetFont());
  ListPrintMetrics m;
  m.printerWidth = pagePixels.x;
  m.printerHeight = pagePixels.y;
  m.printerPpiY = printerPpiY;
  m.screenPpiY = screen.GetPPI().y;
  m.averageCharWidth = screen.GetCharWidth();
  m.rowWidth = m_list->GetColumnWidth(0) + m_list->GetColumnWidth(1);
  m.rowHeight = m_list->GetRowHeight();
  m_layout = ComputeListPrintLayout(m);
}

// The row count is taken once here and later used to divide the rows among pages. False means
// there is no list or it has no rows.
bool CListPrintHelper::PreparePrinting(CEDIListView* list, const wxSize& pagePixels, int printerPpiY) {
  m_list = list;
  if (!m_list) return false;
  ComputeLayout(pagePixels, printerPpiY);
  m_rowCount = m_list->GetRows().GetRowCount();
  return m_rowCount > 0;
}

// The title font is the list's font in bold and two points larger, so 9 points become 11. The
// layout is computed again for the page size given here.
int CListPrintHelper::BeginPrinting(const wxSize& pagePixels, int printerPpiY,
                                    const std::string& title, const std::string& footer) {
  m_title = title;
  m_footer = footer;
  if (m_list) {
    m_rowFont = m_list->GetFont();
    m_titleFont = m_rowFont;
    m_titleFont.SetWeight(wxFONTWEIGHT_BOLD);
    m_titleFont.SetPointSize(m_rowFont.GetPointSize() + 2);
  }
  ComputeLayout(pagePixels, printerPpiY);
  return GetPageCount();
}

void CListPrintHelper::DeleteFonts() {
  m_titleFont = wxNullFont;
  m_rowFont = wxNullFont;
}

void CListPrintHelper::DrawTitle(wxDC& dc) {
  dc.SetFont(m_titleFont);
  const ListPrintLayout& l = m_layout;
  DrawBand(dc, ToWx(m_title), wxRect(l.left, l.top, l.right - l.left, l.rowHeight), wxALIGN_RIGHT);
}

// The rule lies three rows above the bottom and the text half a row below it: with a bottom of
// 1000 and rows of 20, the rule is at 940 and the text from 950 to 970. Page number and footer
// share that band from opposite ends.
void CListPrintHelper::DrawFooter(wxDC& dc, int page) {
  dc.SetFont(m_titleFont);
  const ListPrintLayout& l = m_layout;
  const int rule = l.bottom - 3 * l.rowHeight;
  dc.DrawLine(l.left, rule, l.right, rule);
  const wxRect band(l.left, rule + l.rowHeight / 2, l.right - l.left, l.rowHeight);
  DrawBand(dc, wxString::Format("%d", page), band, wxALIGN_LEFT);
  DrawBand(dc, ToWx(m_footer), band, wxALIGN_RIGHT);
}

// Sets m_columnCount, which DrawRow reads, so the header has to be drawn before the rows. The
// headings stand four rows below the top.
void CListPrintHelper::DrawHeader(wxDC& dc) {
  dc.SetFont(m_titleFont);
  const ListPrintLayout& l = m_layout;
  const int y = l.top + 4 * l.rowHeight;
  int x = l.left;
  m_columnCount = 2;
  for (int c = 0; c < m_columnCount; ++c) {
    const int width = m_list->GetColumnWidth(c);
    DrawBand(dc, ToWx(m_list->GetColumnTitle(c)), wxRect(x, y, width, l.rowHeight), wxALIGN_LEFT);
    x += width;
  }
  dc.DrawLine(l.left, y + l.rowHeight, l.right, y + l.rowHeight);
}

// Starts half a blank in and makes a column one blank narrower than in the list, which leaves a
// gap. With a left edge of 50, a width of 100 and a blank of 4, the first cell runs from 52 to 148
// and the next starts at 152. The last column extends to the right margin.
void CListPrintHelper::DrawRow(wxDC& dc, int row, int y) {
  const int blank = dc.GetTextExtent(" ").x;
  int x = m_layout.left + blank / 2;
  for (int c = 0; c < m_columnCount; ++c) {
    const int width = c + 1 == m_columnCount ? m_layout.right - x : m_list->GetColumnWidth(c) - blank;
    const wxRect cell(x, y, std::max(0, width), m_layout.rowHeight);
    // Cuts long text at the cell's edge. The clipper ends with the loop body, so the next cell
    // starts with its own region.
    wxDCClipper clip(dc, cell);
    DrawBand(dc, ToWx(m_list->GetRows().GetCellText(row, c)), cell, wxALIGN_LEFT);
    x += m_list->GetColumnWidth(c);
  }
}

void CListPrintHelper::PrintPage(wxDC& dc, int page) {
  if (!m_list) return;
  const wxFont saved = dc.GetFont();
  // The device context maps screen units already; the layout's factor enlarges a narrow
  // list (the same in both directions, so that the text keeps its shape).
  double sx = 1, sy = 1;
  dc.GetUserScale(&sx, &sy);
  // Takes the smaller factor and never shrinks: factors of 3 and 2 give 2.
  const int zoom = std::max(1, std::min(m_layout.xScale, m_layout.yScale));
  dc.SetUserScale(sx * zoom, sy * zoom);
  dc.SetTextForeground(*wxBLACK);
  dc.SetTextBackground(*wxWHITE);
  dc.SetPen(*wxBLACK_PEN);
  DrawTitle(dc);
  DrawFooter(dc, page);
  DrawHeader(dc);
  dc.SetFont(m_rowFont);
  int first = 0, end = 0;
  // The range is half-open: end is the row after the page's last.
  ListPrintPageRows(page, m_layout.rowsPerPage, m_rowCount, &first, &end);
  // The rows start right under the header's rule, five rows below the top.
  const int top = m_layout.top + 5 * m_layout.rowHeight;
  for (int row = first; row < end; ++row) DrawRow(dc, row, top + (row - first) * m_layout.rowHeight);
  // The scale is put back because the zoom was multiplied into it; otherwise a second page on the
  // same context would be enlarged twice.
  dc.SetUserScale(sx, sy);
  if (saved.IsOk()) dc.SetFont(saved);
}

// ---- the printout -------------------------------------------------------------------------------

CListPrintout::CListPrintout(CEDIListView* list, const std::string& title)
    : wxPrintout(ToWx(title)), m_list(list), m_title(title) {}

// The page in screen units (pages are drawn mapped to the screen's size), and the screen's
// pixels per inch.
wxSize CListPrintout::PageInScreenUnits(int* ppi) {
  int w = 0, h = 0, sx = 0, sy = 0, px = 0, py = 0;
  GetPageSizePixels(&w, &h);
  GetPPIScreen(&sx, &sy);
  GetPPIPrinter(&px, &py);
  // A page 4960 pixels wide at 600 per inch becomes 793 units on a screen with 96. The wide type
  // keeps the product from overflowing, and if a resolution is unknown (0) the size stays in
  // pixels.
  if (sx > 0 && sy > 0 && px > 0 && py > 0) {
    w = static_cast<int>(static_cast<long long>(w) * sx / px);
    h = static_cast<int>(static_cast<long long>(h) * sy / py);
  }
  *ppi = sy;
  return wxSize(w, h);
}

// The resolution passed on is the screen's, matching the converted page size. The toolkit asks for
// the page range after this call, so the layout has to exist by then.
void CListPrintout::OnPreparePrinting() {
  int ppi = 0;
  const wxSize page = PageInScreenUnits(&ppi);
  m_helper.PreparePrinting(m_list, page, ppi);
}

void CListPrintout::OnBeginPrinting() {
  int ppi = 0;
  const wxSize page = PageInScreenUnits(&ppi);
  m_helper.BeginPrinting(page, ppi, m_title, std::string());
  wxPrintout::OnBeginPrinting();
}

void CListPrintout::OnEndPrinting() {
  m_helper.DeleteFonts();
  wxPrintout::OnEndPrinting();
}

bool CListPrintout::HasPage(int page) { return page >= 1 && page <= m_helper.GetPageCount(); }

void CListPrintout::GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) {
  *minPage = 1;
  *maxPage = m_helper.GetPageCount();
  *fromPage = 1;
  *toPage = *maxPage;
}

bool CListPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc || !HasPage(page)) return false;
  // The layout is in screen units, so this mapping has to be set before PrintPage, which
  // multiplies its zoom into it.
  MapScreenSizeToPage();
  m_helper.PrintPage(*dc, page);
  return true;
}

// The preview job owns both printouts, so deleting it on failure frees them too. On success the
// frame owns the job, and the pointer handed back through previewJob is valid only as long as the
// frame lives. On failure previewJob is not written.
wxPreviewFrame* OpenPrintPreview(wxPrintout* shown, wxPrintout* printed, wxWindow* parent,
                                 wxPrintPreview** previewJob) {
  auto* job = new wxPrintPreview(shown, printed);
  if (!job->IsOk()) {
    delete job;
    if (!GetQuietFlag()) wxMessageBox(viewtext::kPreviewProblem, viewtext::kPreviewCaption, wxOK);
    return nullptr;
  }
  auto* frame = new wxPreviewFrame(job, wxGetTopLevelParent(parent), viewtext::kPreviewCaption, wxDefaultPosition,
                                   wxSize(800, 700));
  frame->Initialize();
  frame->Show();
  if (previewJob) *previewJob = job;
  return frame;
}

wxPreviewFrame* PrintList(CEDIListView* list, const std::string& title, bool preview, bool prompt,
                          wxPrintPreview** previewJob) {
  if (!list || list->GetRows().GetRowCount() == 0) return nullptr;
  // The preview takes ownership of two separate printouts, one for showing pages and one for
  // printing from the preview window. Direct printing does not take ownership, so there a local
  // object will do.
  if (preview) return OpenPrintPreview(new CListPrintout(list, title), new CListPrintout(list, title), list, previewJob);
  wxPrinter printer;
  CListPrintout printout(list, title);
  printer.Print(list, &printout, prompt);
  return nullptr;
}

}  // namespace tarn::ui
