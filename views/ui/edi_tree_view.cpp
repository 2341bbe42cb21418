#include "views/ui/edi_tree_view.h"

#include <unordered_map>

#include <wx/app.h>

#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/business_validation.h"
#include "app/command_ids.h"
#include "app/settings.h"
#include "app/ui/edi_images.h"
#include "app/ui/validation_dialogs.h"
#include "app/ui/wx_text.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"
#include "tools/transaction_search.h"
#include "views/edi_nodes.h"
#include "views/tree_properties.h"
#include "views/ui/property_commands.h"
#include "views/ui/edi_list_view.h"

namespace tarn::ui {

namespace {

constexpr int kInitialImages = 6;
// A transactions search that ends when the tree's model goes.
class CTreeTransactionRun : public ISearchRun {
 public:
  CTreeTransactionRun(std::weak_ptr<int> token, const CEDIFile& file, const CTextMatcher& matcher,
                      CTransactionSearch::LabelFn label)
      : token_(std::move(token)), search_(file, matcher, 50000, 30, std::move(label)) {}
  bool Step(std::vector<SearchResultRow>& hits) override {
    return token_.expired() || search_.Step(hits);
  }
  int GetProgress() const override { return search_.GetProgress(); }

 private:
  std::weak_ptr<int> token_;
  CTransactionSearch search_;
};


}  // namespace

CEDITreeView::CEDITreeView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame)
    : COurTree(parent, wxID_ANY,
               wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_MULTIPLE | wxTR_FULL_ROW_HIGHLIGHT),
      doc_(doc),
      frame_(frame),
      alive_(std::make_shared<bool>(true)) {
  AssignImageList(MakeEdiImageList(kInitialImages));
  Bind(wxEVT_TREE_SEL_CHANGED, &CEDITreeView::OnSelChanged, this);
  Bind(wxEVT_SIZE, &CEDITreeView::OnSize, this);
  // Enter and a double click (both activate the item), and the command sent to the tree.
  Bind(wxEVT_TREE_ITEM_ACTIVATED, &CEDITreeView::OnItemActivated, this);
  Bind(wxEVT_MENU, &CEDITreeView::OnPropertiesCommand, this, ID_FILE_PROPERTIES);
  if (doc_) doc_->AddView(this);
}

CEDITreeView::~CEDITreeView() {
  *alive_ = false;
  if (doc_) doc_->RemoveView(this);
}

void* CEDITreeView::ActiveNode() const { return frame_ ? frame_->GetActiveNode() : nullptr; }

void CEDITreeView::SetActiveNode(void* node) {
  if (frame_) frame_->SetActiveNode(node);
}

void CEDITreeView::OnInitialUpdate() {
  SetActiveNode(nullptr);
  active_kind_ = 0;
  if (!doc_) return;
  if (frame_) frame_->SelectViewMode(static_cast<ViewMode>(doc_->GetViewMode()));
  BuildTree();
}

void CEDITreeView::OnUpdate(CDocView*, int hint, void* object) {
  switch (hint) {
    case kHintRebuild: BuildTree(); break;
    case kHintClear:
      model_token_ = std::make_shared<int>(0);
      UnselectAll();
      DeleteAllItems();
      break;
    case kHintProperties: OnNodeRequest(static_cast<const CTreeNodeRequest*>(object)); break;
    case kHintSelectPath:
      if (doc_) SelectByPath(doc_->GetSelectionPath());
      break;
    case kHintRefreshTree: RefreshImages(); break;
    default: Refresh(); break;
  }
}

// ---- building ---------------------------------------------------------------------------------

void CEDITreeView::AddNode(const wxTreeItemId& parent, CEDIParseObject* object) {
  const int image = NodeImage(*object);
  const wxTreeItemId item =
      AppendItem(parent, ToWx(NodeLabel(*object)), image, image, new CEDINodeData(object));
  for (CEDIParseObject* child : ChildNodes(*object)) AddNode(item, child);
  // Interchanges, groups and the mailbag item open with their children shown.
  if (object->GetKind() != CEDINodeKind::Transaction && ItemHasChildren(item)) Expand(item);
}

void CEDITreeView::BuildTree() {
  model_token_ = std::make_shared<int>(0);
  UnselectAll();
  SetActiveNode(nullptr);
  DeleteAllItems();
  const wxTreeItemId root = GetRootParent();
  CEDIFile* file = doc_ ? doc_->GetFile() : nullptr;
  if (!file) return;
  if (file->IsMailbag()) {
    AddNode(root, file);
  } else {
    for (CEDIParseObject* env : ChildNodes(*file)) AddNode(root, env);
  }
  SelectByPath("-");
  errors_shown_ = false;
  OnViewErrors();
}

void CEDITreeView::RefreshImages() {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return;
  for (wxTreeItemId i = GetNextItemInOrder(root); i.IsOk(); i = GetNextItemInOrder(i)) {
    if (CEDIParseObject* object = GetItemObject(i)) {
      const int image = NodeImage(*object);
      SetItemImage(i, image, wxTreeItemIcon_Normal);
      SetItemImage(i, image, wxTreeItemIcon_Selected);
    }
  }
}

// ---- objects and items --------------------------------------------------------------------------

CEDIParseObject* CEDITreeView::GetItemObject(const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  auto* data = dynamic_cast<CEDINodeData*>(GetItemData(item));
  return data ? data->GetObject() : nullptr;
}

CEDIParseObject* CEDITreeView::GetRootObject() const {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return nullptr;
  wxTreeItemIdValue cookie;
  return GetItemObject(GetFirstChild(root, cookie));
}

void CEDITreeView::SetCaret(const wxTreeItemId& item) {
  if (!item.IsOk()) return;
  UnselectAll();
  SelectItem(item);
  EnsureVisible(item);
}

CEDIParseObject* CEDITreeView::GetSelectedObject() const {
  wxArrayTreeItemIds marked;
  const size_t count = GetSelections(marked);
  if (count >= 2) return nullptr;
  return GetItemObject(count == 1 ? marked[0] : GetFocusedItem());
}

// ---- properties ---------------------------------------------------------------------------------

bool CEDITreeView::CanShowProperties() const {
  // Free-form editing of the text view has not landed: nothing is edited free-form yet.
  return PropertiesEnabled(GetSelectedObject(), false);
}

void CEDITreeView::ShowProperties(const std::string& propertyName) {
  if (!doc_ || !CanShowProperties()) return;
  CEDIParseObject* object = GetSelectedObject();
  const wxTreeItemId item = FindObjectItem(object);
  // A document whose tree was never built is a new one: its interchange is new.
  const bool newEnvelope = !GetRootItem().IsOk();
  const int result = RunObjectProperties(this, *doc_, *object, propertyName, newEnvelope, this);
  if (result != kPropertiesOk) return;
  if (item.IsOk()) SetItemText(item, ToWx(NodeLabel(*object)));
  RefreshImages();
  if (frame_) frame_->ListErrors(GetRootObject());
}

void CEDITreeView::OnItemActivated(wxTreeEvent& event) {
  if (GetItemObject(event.GetItem()) && CanShowProperties())
    ShowProperties();
  else
    event.Skip();
}

void CEDITreeView::OnPropertiesCommand(wxCommandEvent&) { ShowProperties(); }

int CEDITreeView::GetNextSelected(CEDIEnv** env, CEDIGrp** grp, CEDITxn** txn,
                                  wxTreeItemId* cursor) const {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return -1;
  wxTreeItemId item = GetNextItemInOrder(cursor->IsOk() ? *cursor : root);
  while (item.IsOk() && !IsSelected(item)) item = GetNextItemInOrder(item);
  *cursor = item;
  CEDIParseObject* object = GetItemObject(item);
  if (!object || object->GetKind() == CEDINodeKind::File) return -1;
  *env = nullptr;
  *grp = nullptr;
  *txn = nullptr;
  // The object and its ancestors up to the interchange.
  for (CEDIParseObject* o = object; o; o = o->GetParent()) {
    switch (o->GetKind()) {
      case CEDINodeKind::Interchange: *env = static_cast<CEDIEnv*>(o); break;
      case CEDINodeKind::Group: *grp = static_cast<CEDIGrp*>(o); break;
      case CEDINodeKind::Transaction: *txn = static_cast<CEDITxn*>(o); break;
      default: break;
    }
  }
  return NodeKind(*object);
}

wxTreeItemId CEDITreeView::FindObjectItem(const CEDIParseObject* object) const {
  const wxTreeItemId root = GetRootItem();
  if (!object || !root.IsOk()) return wxTreeItemId();
  for (wxTreeItemId i = GetNextItemInOrder(root); i.IsOk(); i = GetNextItemInOrder(i))
    if (GetItemObject(i) == object) return i;
  return wxTreeItemId();
}

wxTreeItemId CEDITreeView::ChildWithObject(const wxTreeItemId& parent,
                                           const CEDIParseObject* object) const {
  if (!parent.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(parent, cookie); c.IsOk(); c = GetNextChild(parent, cookie))
    if (GetItemObject(c) == object) return c;
  return wxTreeItemId();
}

// ---- selection ----------------------------------------------------------------------------------

void CEDITreeView::SelectByPath(const std::string& path) {
  const wxTreeItemId root = GetRootItem();
  const SelectionPath parsed = ParseSelectionPath(path);
  if (parsed.defaultLevel) {
    int level = ViewSettings::DefaultLevel();
    UnselectAll();
    SetActiveNode(nullptr);
    if (!root.IsOk()) return;
    wxTreeItemIdValue cookie;
    wxTreeItemId item = GetFirstChild(root, cookie);
    if (!item.IsOk()) return;
    if (level < 0 || level > 3) level = 2;
    // Down from the top item as far as the level asks and the tree goes.
    for (int depth = 1; depth < level; ++depth) {
      wxTreeItemIdValue c;
      const wxTreeItemId child = GetFirstChild(item, c);
      if (!child.IsOk()) break;
      item = child;
    }
    SetCaret(item);
    return;
  }
  if (!parsed.valid || !root.IsOk()) return;
  const std::string* controls[] = {&parsed.interchange, &parsed.group, &parsed.transaction};
  wxTreeItemIdValue cookie;
  wxTreeItemId top;
  for (wxTreeItemId i = GetFirstChild(root, cookie); i.IsOk(); i = GetNextChild(root, cookie)) {
    const CEDIParseObject* o = GetItemObject(i);
    if (!o || o->GetProperty(EDIKey::kControl) != parsed.interchange) continue;
    if (!parsed.sender.empty() && o->GetProperty(EDIKey::kSenderId) != parsed.sender) continue;
    if (!parsed.receiver.empty() && o->GetProperty(EDIKey::kReceiverId) != parsed.receiver) continue;
    top = i;
    break;
  }
  wxTreeItemId item = top;
  for (size_t level = 1; level < 3 && item.IsOk(); ++level) {
    wxTreeItemId found;
    wxTreeItemIdValue c;
    for (wxTreeItemId i = GetFirstChild(item, c); i.IsOk(); i = GetNextChild(item, c)) {
      const CEDIParseObject* o = GetItemObject(i);
      if (o && o->GetProperty(EDIKey::kControl) == *controls[level]) {
        found = i;
        break;
      }
    }
    item = found;
  }
  if (item.IsOk()) SetCaret(item);
}

void CEDITreeView::OnSelChanged(wxTreeEvent& event) {
  // While the document is busy (loading), selections reach no view.
  if (!doc_ || doc_->IsBusy()) return;
  // The caret item is the node; marking more items with Ctrl or Shift keeps it.
  CEDIParseObject* object = GetItemObject(GetFocusedItem());
  (void)event;
  if (!object) {
    SetActiveNode(nullptr);
    return;
  }
  if (object == ActiveNode()) return;
  SetActiveNode(object);
  active_kind_ = NodeKind(*object);
  if (frame_) frame_->ShowSecondView(frame_->ChosenViewMode());
  doc_->UpdateAllViews(this, active_kind_, object);
  SetFocus();
}

void CEDITreeView::SelectNodeAndSegment(const wxTreeItemId& item, int row) {
  if (!item.IsOk()) return;
  if (row > 0 && frame_) frame_->ShowViewMode(kViewEdit);
  SetCaret(item);
  if (row <= 0 || !frame_) return;
  // The segment list shows the transaction (also when it was selected already) and the row.
  auto* list = dynamic_cast<CEDIListView*>(frame_->GetSecondView());
  CEDIParseObject* object = GetItemObject(item);
  if (!list || !object || object->GetKind() != CEDINodeKind::Transaction) return;
  list->FillSegments(static_cast<CEDITxn*>(object), false);
  list->ClearSelection();
  list->SelectRow(row);
}

std::vector<std::string> CEDITreeView::GetResultColumns() const {
  return SearchColumnsOf(SearchTargetType::Transactions);
}

std::unique_ptr<ISearchRun> CEDITreeView::StartSearch(const CTextMatcher& matcher) {
  const CEDIFile* file = doc_ ? doc_->GetFile() : nullptr;
  if (!file) return nullptr;
  // Hits name their transaction as its tree item does.
  auto labels = std::make_shared<std::unordered_map<const CEDIParseObject*, wxString>>();
  const wxTreeItemId root = GetRootItem();
  for (wxTreeItemId i = root.IsOk() ? GetNextItemInOrder(root) : wxTreeItemId(); i.IsOk(); i = GetNextItemInOrder(i))
    if (const CEDIParseObject* o = GetItemObject(i); o && o->GetKind() == CEDINodeKind::Transaction)
      labels->emplace(o, GetItemText(i));
  auto label = [labels](const CEDITxn& txn) {
    const auto it = labels->find(&txn);
    return it != labels->end() ? FromWx(it->second) : NodeLabel(txn);
  };
  return std::make_unique<CTreeTransactionRun>(model_token_, *file, matcher, label);
}

bool CEDITreeView::ShowSearchResult(const SearchResultRow& row) {
  if (row.data == -1 || row.cells.size() < 4) return false;
  // Found by address only: a transaction that is no longer in the tree is not touched.
  const wxTreeItemId item = FindObjectItem(reinterpret_cast<const CEDIParseObject*>(row.data));
  if (!item.IsOk()) return false;
  SelectNodeAndSegment(item, std::atoi(row.cells[3].c_str()));
  return true;
}

void CEDITreeView::SelectObject(CEDIParseObject* object) {
  if (!object || !doc_) return;
  if (frame_) frame_->ShowViewMode(kViewEdit);
  const wxTreeItemId item = FindObjectItem(object);
  if (item.IsOk()) SetCaret(item);
}

void CEDITreeView::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (frame_) frame_->SetTreeWidth(GetClientSize().x);
}

// ---- node requests ------------------------------------------------------------------------------

void CEDITreeView::SelectFirstChildOrItem(const wxTreeItemId& item, const CEDIParseObject* object) {
  // A page's link names a group or transaction below the marked item: that child.
  if (const wxTreeItemId below = ChildWithObject(item, object); below.IsOk()) {
    SetCaret(below);
    return;
  }
  const wxTreeItemId of = GetItemObject(item) == object ? item : FindObjectItem(object);
  wxTreeItemIdValue cookie;
  const wxTreeItemId child = of.IsOk() ? GetFirstChild(of, cookie) : wxTreeItemId();
  SetCaret(child.IsOk() ? child : item);
}

void CEDITreeView::OnNodeRequest(const CTreeNodeRequest* request) {
  void* node = ActiveNode();
  if (!node || !doc_) return;
  // The second view draws the active node again.
  doc_->UpdateAllViews(this, active_kind_, node);
  if (!request || !request->item.IsOk()) return;
  const wxTreeItemId item = request->item;
  if (request->env && !request->grp && !request->txn) {
    SetItemText(item, ToWx(NodeLabel(*request->env)));
    SetCaret(item);
  } else if (request->env && request->grp && !request->txn) {
    SetItemText(item, ToWx(NodeLabel(*request->grp)));
    SetCaret(item);
  } else if (!request->env && request->grp && !request->txn) {
    SelectFirstChildOrItem(item, request->grp);
  } else if (!request->env && !request->grp && request->txn) {
    SelectFirstChildOrItem(item, request->txn);
  } else if (!request->env && request->grp && request->txn) {
    const wxTreeItemId target = ChildWithObject(ChildWithObject(item, request->grp), request->txn);
    SetCaret(target.IsOk() ? target : item);
  }
}

void CEDITreeView::QueueNodeRequest(std::unique_ptr<CTreeNodeRequest> request) {
  const bool scheduled = pending_request_ != nullptr;
  pending_request_ = std::move(request);
  if (scheduled) return;
  std::weak_ptr<bool> alive = alive_;
  CallAfter([this, alive] {
    if (alive.lock() && *alive.lock()) DeliverQueuedRequest();
  });
}

void CEDITreeView::DeliverQueuedRequest() {
  std::unique_ptr<CTreeNodeRequest> request = std::move(pending_request_);
  if (request && doc_) doc_->UpdateAllViews(nullptr, kHintProperties, request.get());
}

// ---- errors -------------------------------------------------------------------------------------

void CEDITreeView::OnRunBusinessValidation() {
  CEDIParseObject* selected = GetSelectedObject();
  if (!selected || selected->GetKind() != CEDINodeKind::Transaction || !doc_) return;
  const ValidationEndpoint& endpoint = AppValidationEndpoint();
  wxWindow* top = wxGetTopLevelParent(this);
  ValidationCommandHooks hooks;
  hooks.acceptAgreement = [top, &endpoint] {
    CValidationEULA dialog(top, endpoint.ssl);
    return dialog.ShowModal() == wxID_OK;
  };
  hooks.askLogin = [top] {
    CValidationRequest dialog(top, ValidationSettings::User(), GetProfileString(ValidationSettings::kSection,
                                                                                ValidationSettings::kPass, ""));
    return dialog.ShowModal() == wxID_OK;
  };
  hooks.message = [top](const std::string& text) {
    if (!IsQuiet()) wxMessageBox(ToWx(text), kAppTitle, wxOK | wxICON_NONE, top);
  };
  hooks.showResponse = [top](int code, const std::string& content) {
    CValidationResponse dialog(top, code, content);
    dialog.ShowModal();
  };
  hooks.status = [top](const std::string& text) {
    if (auto* frame = wxDynamicCast(top, wxFrame); frame && frame->GetStatusBar()) frame->SetStatusText(ToWx(text));
  };
  hooks.busy = [](bool on) {
    if (on) wxBeginBusyCursor();
    else wxEndBusyCursor();
  };
  if (RunBusinessValidation(static_cast<CEDITxn&>(*selected), doc_->GetPathName(), endpoint, AppValidationResults(),
                            hooks) == ValidationRun::Stored)
    OnViewErrors();
}

void CEDITreeView::OnViewErrors() {
  if (frame_) {
    CEDIParseObject* root = GetRootObject();
    if (root && root->GetParent()) root = root->GetParent();
    const int listed = frame_->ListErrors(root);
    if (listed > 0 || (listed == 0 && errors_shown_)) frame_->ShowErrorsPane();
  }
  errors_shown_ = true;
}

}  // namespace tarn::ui
