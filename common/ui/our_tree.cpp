#include "common/ui/our_tree.h"

namespace tarn {

COurTree::COurTree(wxWindow* parent, wxWindowID id, long style)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style | wxTR_HIDE_ROOT) {}

wxTreeItemId COurTree::GetRootParent() {
  wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) root = AddRoot(wxString());
  return root;
}

wxTreeItemId COurTree::GetLastItemAtDepth(int depth) {
  if (depth == 0) return GetRootParent();
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return wxTreeItemId();
  wxTreeItemId item = GetLastChild(root);
  if (!item.IsOk()) return wxTreeItemId();
  for (int level = 1; level < depth; ++level) {
    const wxTreeItemId child = GetLastChild(item);
    if (!child.IsOk()) break;
    item = child;
  }
  return item;
}

wxTreeItemId COurTree::GetNextItemInOrder(const wxTreeItemId& item) const {
  if (!item.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue cookie;
  const wxTreeItemId child = GetFirstChild(item, cookie);
  if (child.IsOk()) return child;
  const wxTreeItemId root = GetRootItem();
  for (wxTreeItemId up = item; up.IsOk() && up != root; up = GetItemParent(up)) {
    const wxTreeItemId next = GetNextSibling(up);
    if (next.IsOk()) return next;
  }
  return wxTreeItemId();
}

wxTreeItemId COurTree::GetFirstSelectedItem() const {
  const wxTreeItemId root = GetRootItem();
  if (root.IsOk()) {
    for (wxTreeItemId i = GetNextItemInOrder(root); i.IsOk(); i = GetNextItemInOrder(i))
      if (IsSelected(i)) return i;
  }
  return HasFlag(wxTR_MULTIPLE) ? GetFocusedItem() : GetSelection();
}

wxTreeItemId COurTree::FindItemText(const wxString& text, wxTreeItemId start) {
  if (!start.IsOk()) {
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk()) return wxTreeItemId();
    wxTreeItemIdValue cookie;
    start = GetFirstChild(root, cookie);
  }
  for (wxTreeItemId i = start; i.IsOk(); i = GetNextSibling(i)) {
    if (GetItemText(i) == text) return i;
    if (ItemHasChildren(i)) {
      wxTreeItemIdValue cookie;
      const wxTreeItemId hit = FindItemText(text, GetFirstChild(i, cookie));
      if (hit.IsOk()) return hit;
    }
  }
  return wxTreeItemId();
}

bool COurTree::DeleteItemWithData(const wxTreeItemId& item) {
  if (!item.IsOk()) return false;
  Delete(item);  // the tree deletes the data blocks of the item and everything below it
  return true;
}

bool COurTree::DeleteAllRootItems() {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return true;
  bool ok = true;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId i = GetFirstChild(root, cookie); i.IsOk();) {
    const wxTreeItemId next = GetNextSibling(i);
    ok = DeleteItemWithData(i) && ok;
    i = next;
  }
  return ok;
}

wxTreeItemId COurTree::AppendRootItem(const wxString& text, int image, wxTreeItemData* data) {
  return AppendItem(GetRootParent(), text, image, image, data);
}

int COurTree::GetDepth(const wxTreeItemId& item) const {
  int depth = -1;
  const wxTreeItemId root = GetRootItem();
  for (wxTreeItemId i = item; i.IsOk() && i != root; i = GetItemParent(i)) ++depth;
  return depth;
}

}  // namespace tarn
