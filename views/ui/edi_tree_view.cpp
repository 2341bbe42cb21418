#include "views/ui/edi_tree_view.h"

#include "app/ui/edi_images.h"

namespace tarn::ui {

CEDITreeView::CEDITreeView(wxWindow* parent, CVeltraDoc* doc)
    : COurTree(parent, wxID_ANY,
               wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxTR_FULL_ROW_HIGHLIGHT),
      doc_(doc) {
  AssignImageList(MakeEdiImageList(6));
  Bind(wxEVT_TREE_SEL_CHANGED, &CEDITreeView::OnSelChanged, this);
  if (doc_) doc_->AddView(this);
}

CEDITreeView::~CEDITreeView() {
  if (doc_) doc_->RemoveView(this);
}

void CEDITreeView::OnInitialUpdate() { BuildTree(); }

void CEDITreeView::OnUpdate(CDocView*, int hint, void*) {
  switch (hint) {
    case kHintRebuild: BuildTree(); break;
    case kHintClear: DeleteAllItems(); break;
    case kHintSelectPath: if (doc_) SelectByPath(doc_->GetSelectionPath()); break;
    default: Refresh(); break;
  }
}

void CEDITreeView::BuildTree() {
  DeleteAllItems();
  GetRootParent();
  SelectByPath("-");
  errors_shown_ = false;
  OnViewErrors();
}

void CEDITreeView::SelectByPath(const std::string&) {}

void CEDITreeView::OnViewErrors() { errors_shown_ = true; }

void CEDITreeView::OnSelChanged(wxTreeEvent& event) { event.Skip(); }

}  // namespace tarn::ui
