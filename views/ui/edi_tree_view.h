#pragma once
// The interchange tree of a document window: the file's interchanges, groups and transactions
// as items whose data point into the document's model (never owned). Selecting an item makes
// its object the active node and sends the object's kind letter to the other views.
#include <string>

#include "app/ui/edi_document.h"
#include "common/ui/our_tree.h"

namespace tarn::ui {

class CEDITreeView : public COurTree, public CDocView {
 public:
  CEDITreeView(wxWindow* parent, CVeltraDoc* doc);
  ~CEDITreeView() override;

  CVeltraDoc* GetDocument() const { return doc_; }
  void OnInitialUpdate();
  void OnUpdate(CDocView* sender, int hint, void* object) override;

  // Rebuilds every item from the document's model, then selects the default level.
  void BuildTree();
  // Selects the item that a selection path names ("-": the default level).
  void SelectByPath(const std::string& path);
  // Refills the main frame's Errors pane from the root object.
  void OnViewErrors();
  // The kind letter ('F', 'E', 'G', 'T') of the last selected object, 0 when none.
  int GetActiveKind() const { return active_kind_; }

 private:
  void OnSelChanged(wxTreeEvent& event);

  CVeltraDoc* doc_;
  bool errors_shown_ = true;
  int active_kind_ = 0;
};

}  // namespace tarn::ui
