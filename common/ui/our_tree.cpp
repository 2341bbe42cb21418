/*
 * Walks, searches, deletes and prints a tree whose real root is hidden, so the root's children act
 * as the top level. GetNextItemInOrder is the common path: the selection search and PrintPage both
 * step through the tree with it, and it visits collapsed branches too. Printing takes its page
 * size from LinesPerPage and its indentation from GetDepth. The hidden root is created on demand
 * by GetRootParent, and the other methods treat a missing root as an empty tree.
 */
#include "common/ui/our_tree.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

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
  // Depth 1 is the last top-level item itself, so the loop takes depth - 1 steps down. GetDepth
  // counts differently and gives top-level items 0.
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
  // Without a child, the walk climbs until an ancestor has a next sibling. In a tree of A (with
  // A1, A2) and B, A2 has none, so its parent A leads to B. Stopping at the root ends the walk.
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
  // GetSelection is meant for single-selection trees only, so a tree with wxTR_MULTIPLE falls back
  // on the focused item.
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
    // An invalid start means the first top-level item, so recursing into an item without children
    // would begin the whole search again.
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
    // The sibling is read before the deletion, since the deleted item can no longer be asked for
    // it.
    const wxTreeItemId next = GetNextSibling(i);
    // The deletion stands before ok, so an earlier failure doesn't stop the remaining items from
    // being deleted.
    ok = DeleteItemWithData(i) && ok;
    i = next;
  }
  return ok;
}

wxTreeItemId COurTree::AppendRootItem(const wxString& text, int image, wxTreeItemData* data) {
  return AppendItem(GetRootParent(), text, image, image, data);
}

int COurTree::GetDepth(const wxTreeItemId& item) const {
  // Starting at -1 gives a top-level item 0 and its child 1. The root itself and an invalid item
  // both give -1.
  int depth = -1;
  const wxTreeItemId root = GetRootItem();
  for (wxTreeItemId i = item; i.IsOk() && i != root; i = GetItemParent(i)) ++depth;
  return depth;
}

int COurTree::LinesPerPage(wxDC& dc, const wxRect& drawRect) const {
  // The font stays set on the device context, and PrintPage relies on that when it measures and
  // draws after this call.
  dc.SetFont(GetFont());
  const int line = std::max(1, dc.GetTextExtent("A").y);
  // A height of 700 with lines of 16 gives 43 - 1 = 42 lines. The lower limit of 1 lets even a
  // tiny rectangle make progress from page to page.
  return std::max(1, drawRect.height / line - 1);
}

int COurTree::PrintPage(wxDC& dc, int page, const wxRect& drawRect) {
  const int perPage = LinesPerPage(dc, drawRect);
  const int line = std::max(1, dc.GetTextExtent("A").y);
  const int indent = line;
  wxImageList* images = GetImageList();
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return 0;
  wxTreeItemIdValue cookie;
  wxTreeItemId item = GetFirstChild(root, cookie);
  // Earlier pages are skipped item by item: page 3 at 42 lines passes over 84 items. A page past
  // the end prints nothing and returns 0.
  for (int skip = (page - 1) * perPage; skip > 0 && item.IsOk(); --skip)
    item = GetNextItemInOrder(item);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetTextForeground(*wxBLACK);
  int printed = 0;
  for (; item.IsOk() && printed < perPage; item = GetNextItemInOrder(item), ++printed) {
    const int y = drawRect.y + printed * line;
    // With an image list every item moves one indent to the right, whether or not it has a picture
    // of its own.
    const int depth = GetDepth(item) + (images ? 1 : 0);
    int x = drawRect.x + depth * indent;
    // The connector from the parent's column to the item, with a box when it has children.
    const int mid = y + line / 2;
    if (HasFlag(wxTR_HAS_BUTTONS) || !HasFlag(wxTR_NO_LINES)) {
      dc.DrawLine(x - indent / 2, mid, x, mid);
      dc.DrawLine(x - indent / 2, y, x - indent / 2, mid);
      if (ItemHasChildren(item) && HasFlag(wxTR_HAS_BUTTONS)) {
        // The lowest bit makes the side odd, so the strokes can cross at a middle pixel: a line
        // height of 16 gives 8, then 9.
        const int box = std::max(5, line / 2) | 1;
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(x - indent / 2 - box / 2, mid - box / 2, box, box);
        dc.DrawLine(x - indent / 2 - box / 2 + 2, mid, x - indent / 2 + box / 2 - 1, mid);
        // The upright stroke turns the minus into a plus, for collapsed items only.
        if (!IsExpanded(item))
          dc.DrawLine(x - indent / 2, mid - box / 2 + 2, x - indent / 2, mid + box / 2 - 1);
      }
    }
    const int image = GetItemImage(item);
    if (images && image >= 0 && image < images->GetImageCount()) {
      wxImage picture = images->GetBitmap(image).ConvertToImage();
      dc.DrawBitmap(wxBitmap(picture.Scale(line, line)), x, y, true);
      x += line + 2;
    }
    // What the indent and picture leave of the width goes to the text. Deep items may start beyond
    // the right edge, hence the limit of 0.
    const int room = std::max(0, drawRect.GetRight() - x);
    const wxString text = wxControl::Ellipsize(GetItemText(item), dc, wxELLIPSIZE_END, room);
    dc.DrawText(text, x, y);
  }
  return printed;
}

}  // namespace tarn
