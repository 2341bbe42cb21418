/*
 * Creates the view for a mode and connects file dropping to it, and implements a plain two-column
 * property list. Creation runs in two steps: MakeSecondView chooses the class, then
 * CreateSecondView chooses the drop handling from the class it got. The property list refills
 * itself from the selected node whenever a selection hint brings one.
 */
#include "views/ui/second_view.h"


#include "common/ui/wx_text.h"
#include "document/edi_nodes.h"
#include "engine/edi_parse_object.h"
#include "views/ui/browser_view.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/file_drop.h"
#include "views/ui/hex_view.h"
#include "views/ui/html_view.h"
#include "views/ui/text_view.h"
#include "views/ui/xml_view.h"

namespace tarn::ui {

const std::vector<std::string>& GetViewModeNames() {
  // Built once and kept for the life of the program, so callers may hold on to the reference.
  static const std::vector<std::string> names = {"HTML", "Edit", "Text", "Hex", "XML"};
  return names;
}

CSecondView::CSecondView(wxWindow* parent, CVeltraDoc* doc, int mode)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_SINGLE_SEL),
      CContentView(doc, mode) {
  InsertColumn(0, "Property", wxLIST_FORMAT_LEFT, 160);
  InsertColumn(1, "Value", wxLIST_FORMAT_LEFT, 320);
}

// Replaces all rows but keeps the two columns. InsertItem creates the row with the key in column
// 0; only then can SetItem fill column 1 of that row.
void CSecondView::ShowProperties(const std::vector<std::pair<std::string, std::string>>& rows) {
  DeleteAllItems();
  long row = 0;
  for (const auto& [key, value] : rows) {
    InsertItem(row, ToWx(key));
    SetItem(row, 1, ToWx(value));
    ++row;
  }
}

void CSecondView::OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload& payload) {
  // Noted for every hint, even those ignored below. A selection hint without a node leaves the
  // earlier rows standing.
  NoteHint(hint, payload);
  // A kind letter comes with the selected engine object.
  if (IsSelectionHint(hint) && payload.node)
    ShowProperties(DescribeNode(DictionariesOf(GetDocument()), *payload.node));
}

namespace {

CContentView* MakeSecondView(wxWindow* parent, CVeltraDoc* doc, ViewMode mode, IViewFrame* frame) {
  if (!IsViewMode(mode)) return nullptr;
  if (mode == kEditViewMode) return new CEDIListView(parent, doc, frame);
  if (mode == kViewHtml) return new CHTMLView(parent, doc, frame);
  if (mode == kViewXml) return new CXMLView(parent, doc, frame);
  if (mode == kViewText) return new CTextView(parent, doc, frame);
  if (mode == kViewHex) return new CHexView(parent, doc);
  return new CSecondView(parent, doc, mode);
}

}  // namespace

CContentView* CreateSecondView(wxWindow* parent, CVeltraDoc* doc, ViewMode mode, IViewFrame* frame) {
  // May be null for an invalid mode. Both casts then give null as well, and the last branch tests
  // the pointer before using it, so null simply passes through to the caller.
  CContentView* view = MakeSecondView(parent, doc, mode, frame);
  // Files dropped on the view open as documents; the page of the HTML and XML views would
  // otherwise show the file itself.
  if (auto* text = dynamic_cast<CTextView*>(view)) AcceptDroppedFilesAndText(text);
  else if (auto* browser = dynamic_cast<CBrowserView*>(view)) browser->AcceptDroppedFilesOnPage();
  else if (view) AcceptDroppedFiles(view->GetWindow());
  return view;
}

}  // namespace tarn::ui
