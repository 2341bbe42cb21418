#pragma once
// The second view of a document window, beside the tree: one class per view mode. The Edit
// view is the segment list (CEDIListView), the HTML and XML views show pages in a browser
// (CHTMLView, CXMLView), Text and Hex are CTextView and CHexView.
#include <string>
#include <utility>
#include <vector>

#include <wx/listctrl.h>

#include "views/ui/content_view.h"

namespace tarn::ui {

class IViewFrame;

// Texts of the view modes, in mode order: "HTML", "Edit", "Text", "Hex", "XML".
const std::vector<std::string>& GetViewModeNames();

class CSecondView : public wxListCtrl, public CContentView {
 public:
  CSecondView(wxWindow* parent, CVeltraDoc* doc, int mode);

  wxWindow* GetWindow() override { return this; }
  // Shows the (key, value) rows of the selected object.
  void ShowProperties(const std::vector<std::pair<std::string, std::string>>& rows);

  void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) override;
};

// Makes the second view of a mode (0-4); null for any other mode. `frame` is the window the
// view talks to (may be null).
CContentView* CreateSecondView(wxWindow* parent, CVeltraDoc* doc, ViewMode mode, IViewFrame* frame = nullptr);

}  // namespace tarn::ui
