#pragma once
// A printout of plain text lines in the views' fixed-pitch font, with half-inch margins: as
// many lines a page as fit, and as many pages as the lines fill (no empty last page). A line
// wider than the page between its margins makes the print smaller: no line is cut.
#include <string>
#include <string_view>
#include <vector>

#include <wx/print.h>

namespace tarn::ui {

class CTextPrintout : public wxPrintout {
 public:
  CTextPrintout(const std::string& title, std::string_view text);
  void OnPreparePrinting() override;
  bool HasPage(int page) override;
  void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override;
  bool OnPrintPage(int page) override;
  int GetPageCount() const;

 private:
  // Maps the page for drawing: screen units (the font keeps its size on screen), shrunk when
  // the widest line would not fit between the margins.
  void MapPage();

  std::vector<std::string> m_lines;
  std::size_t m_widest = 0;  // the line with the most characters (the font is fixed-pitch)
  int m_linesPerPage = 1;
  int m_lineHeight = 1;
  int m_margin = 0;
};

// Prints the text (with the print dialog when `prompt`) or shows its preview.
void PrintText(wxWindow* parent, const std::string& title, std::string_view text, bool preview, bool prompt);

}  // namespace tarn::ui
