/*
 * Draws small pictures in code, one per index, on a magenta ground, and gathers them in an image
 * list that makes the magenta transparent.
 */
#include "common/ui/edi_images.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>

namespace tarn::ui {

namespace {

wxBitmap Draw(int index) {
  wxBitmap bmp(16, 16, 24);
  wxMemoryDC dc(bmp);
  dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
  dc.Clear();
  // Indexes 0 to 5 are three shapes, plain and then marked: 4 gives 4 % 3 = 1, the green one, and
  // being at least 3 it also gets the red circle.
  const int kind = index < 6 ? index % 3 : -1;
  static const wxColour kKind[] = {wxColour(40, 90, 200), wxColour(30, 150, 60),
                                   wxColour(220, 140, 20)};
  if (kind >= 0) {
    dc.SetPen(wxPen(wxColour(60, 60, 60)));
    dc.SetBrush(wxBrush(kKind[kind]));
    if (kind == 0) dc.DrawRectangle(1, 3, 14, 10);           // envelope
    else if (kind == 1) dc.DrawRoundedRectangle(2, 2, 12, 12, 3);  // group
    else dc.DrawRectangle(3, 1, 10, 14);                     // transaction page
    if (index >= 3) {
      dc.SetPen(wxPen(wxColour(150, 0, 0)));
      dc.SetBrush(wxBrush(wxColour(230, 20, 20)));
      dc.DrawCircle(11, 11, 4);
    }
  } else if (index == 6) {
    dc.SetPen(wxPen(wxColour(90, 90, 90)));
    dc.SetBrush(wxBrush(*wxWHITE));
    dc.DrawRectangle(3, 1, 10, 14);
  } else {
    const bool error = index == 7;
    dc.SetPen(wxPen(error ? wxColour(150, 0, 0) : wxColour(100, 100, 100)));
    dc.SetBrush(wxBrush(error ? wxColour(230, 20, 20) : wxColour(170, 170, 170)));
    dc.DrawCircle(8, 8, 6);
  }
  // The bitmap must leave the DC before other code uses it.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

}  // namespace

wxImageList* MakeEdiImageList(int count) {
  auto* list = new wxImageList(16, 16, true, count);
  // The mask must match the ground Draw clears to, or magenta would show; a count above 9 still
  // adds only 9 pictures.
  for (int i = 0; i < count && i < 9; ++i) list->Add(Draw(i), wxColour(255, 0, 255));
  return list;
}

}  // namespace tarn::ui
