#pragma once
// The second view of a document window, beside the tree: one class per view mode. Until the
// HTML, Edit, Text, Hex and XML views exist, each mode shows a list of the selected object's
// properties.
#include <string>
#include <utility>
#include <vector>

#include <wx/listctrl.h>

#include "app/veltra_doc.h"

namespace tarn::ui {

// Texts of the view modes, in mode order: "HTML", "Edit", "Text", "Hex", "XML".
const std::vector<std::string>& GetViewModeNames();

class CSecondView : public wxListCtrl, public CDocView {
 public:
  CSecondView(wxWindow* parent, CVeltraDoc* doc, int mode);
  ~CSecondView() override;

  int GetMode() const { return mode_; }
  CVeltraDoc* GetDocument() const { return doc_; }
  // Shows the (key, value) rows of the selected object.
  void ShowProperties(const std::vector<std::pair<std::string, std::string>>& rows);
  // The last hint and object received.
  int GetLastHint() const { return last_hint_; }
  void* GetLastObject() const { return last_object_; }
  int GetHintCount() const { return hint_count_; }

  void OnUpdate(CDocView* sender, int hint, void* object) override;

 private:
  CVeltraDoc* doc_;
  int mode_;
  int last_hint_ = -1;
  void* last_object_ = nullptr;
  int hint_count_ = 0;
};

// Makes the second view of a mode (0-4); null for any other mode.
CSecondView* CreateSecondView(wxWindow* parent, CVeltraDoc* doc, int mode);

}  // namespace tarn::ui
