#pragma once
// The program's tree control: traversal and search helpers over a wxTreeCtrl with a hidden
// root, so that the visible top-level items are the "root items". Item data blocks belong to
// the tree and go with their items.
#include <wx/treectrl.h>

class wxDC;

namespace tarn {

class COurTree : public wxTreeCtrl {
 public:
  COurTree() = default;
  COurTree(wxWindow* parent, wxWindowID id, long style);

  // The hidden root, made when missing; the parent of every top-level item.
  wxTreeItemId GetRootParent();
  // Depth 0: the hidden root. Otherwise the last top-level item, then for each further level
  // the last child of the item reached so far, stopping early at an item without children.
  // Invalid for an empty tree.
  wxTreeItemId GetLastItemAtDepth(int depth);
  // Depth-first pre-order successor; invalid at the end or for an invalid item.
  wxTreeItemId GetNextItemInOrder(const wxTreeItemId& item) const;
  // The first selected item in pre-order, else the focused item.
  wxTreeItemId GetFirstSelectedItem() const;
  // The first item from `start` (invalid: the first top-level item) on, its children searched
  // before its next sibling, whose text equals `text` (case counts).
  wxTreeItemId FindItemText(const wxString& text, wxTreeItemId start = wxTreeItemId());
  // Deletes the item with its data and everything below it.
  bool DeleteItemWithData(const wxTreeItemId& item);
  // Deletes every top-level item one after another; true when all went.
  bool DeleteAllRootItems();
  // Appends a top-level item.
  wxTreeItemId AppendRootItem(const wxString& text, int image, wxTreeItemData* data = nullptr);
  // The depth of an item below the hidden root (top-level items: 0).
  int GetDepth(const wxTreeItemId& item) const;

  // Lines a page of `drawRect` holds with the tree's font on `dc`: the rectangle's height over
  // the height of "A", less one.
  int LinesPerPage(wxDC& dc, const wxRect& drawRect) const;
  // Prints page `page` (from 1) of the tree into `drawRect`: every item in pre-order, one per
  // line, indented by depth with connector lines, the text cut with an ellipsis, the item's
  // picture as a square as high as the line. Returns the number of items printed.
  int PrintPage(wxDC& dc, int page, const wxRect& drawRect);
};

}  // namespace tarn
