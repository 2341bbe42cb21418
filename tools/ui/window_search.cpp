/*
 * Lets a tree or list control be searched through the ISearchTarget interface.
 * MakeWindowSearchTarget picks the adapter for the control it finds; StartSearch then goes through
 * the whole control at once and hands its hits to a CFinishedSearchRun. Each hit carries in `data`
 * what ShowSearchResult needs to get back to it: the item id for a tree, the row index for a list.
 * The adapters hold a plain pointer to the control, so the control must outlive them.
 */
#include "tools/ui/window_search.h"

#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "common/ui/wx_text.h"

namespace tarn::ui {

namespace {

// Looks at the window itself and then at its direct children, no deeper; the first child of type T
// wins. A null window gives null, since dynamic_cast passes null through and the check after it
// returns.
template <typename T>
T* FindControl(wxWindow* window) {
  if (auto* control = dynamic_cast<T*>(window)) return control;
  if (!window) return nullptr;
  for (wxWindow* child : window->GetChildren())
    if (auto* control = dynamic_cast<T*>(child)) return control;
  return nullptr;
}

// The tree search: every item from the first top-level item on, depth first; a hit shows
// the context path (the parents' texts up to any "[") and the item's text.
class CTreeSearchTarget : public ISearchTarget {
 public:
  explicit CTreeSearchTarget(wxTreeCtrl* tree) : m_tree(tree) {}
  SearchTargetType GetSearchType() const override { return SearchTargetType::Tree; }
  std::vector<std::string> GetResultColumns() const override { return SearchColumnsOf(GetSearchType()); }

  std::unique_ptr<ISearchRun> StartSearch(const CTextMatcher& matcher) override {
    std::vector<SearchResultRow> hits;
    const wxTreeItemId root = m_tree->GetRootItem();
    if (root.IsOk()) {
      // A hidden root is not seen by the user, so its text is neither matched nor put into the
      // paths; its children are still walked. An empty tree has no valid root and gives a run
      // without hits.
      if (m_tree->HasFlag(wxTR_HIDE_ROOT)) Walk(root, "", matcher, hits, false);
      else Walk(root, "", matcher, hits, true);
    }
    return std::make_unique<CFinishedSearchRun>(std::move(hits));
  }

  bool ShowSearchResult(const SearchResultRow& row) override {
    // The stored id is only compared with the items now in the tree. If none has it, the result is
    // false and the selection stays as it was.
    const wxTreeItemId item = Find(m_tree->GetRootItem(), reinterpret_cast<void*>(row.data));
    if (!item.IsOk()) return false;
    // In a multiple-selection tree SelectItem adds to the selection, so the old one is cleared
    // first.
    if (m_tree->HasFlag(wxTR_MULTIPLE)) m_tree->UnselectAll();
    m_tree->SelectItem(item);
    m_tree->EnsureVisible(item);
    return true;
  }

 private:
  // `path` is the context of the item's parents, without the item itself. `self` is false only for
  // a hidden root, which then passes `path` on to its children unchanged.
  void Walk(const wxTreeItemId& item, const std::string& path, const CTextMatcher& matcher,
            std::vector<SearchResultRow>& hits, bool self) {
    std::string below = path;
    if (self) {
      const std::string text = FromWx(m_tree->GetItemText(item));
      if (matcher.Matches(text)) {
        SearchResultRow hit;
        hit.cells = {path, text};
        hit.image = m_tree->GetItemImage(item);
        hit.data = reinterpret_cast<std::intptr_t>(item.GetID());
        hits.push_back(std::move(hit));
      }
      // The children's context: path "A" and text "B" give "A / B", while at the top, where the
      // path is empty, it is just "B".
      below = path.empty() ? TreeContextPart(text) : path + " / " + TreeContextPart(text);
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = m_tree->GetFirstChild(item, cookie); c.IsOk(); c = m_tree->GetNextChild(item, cookie))
      Walk(c, below, matcher, hits, true);
  }

  // Depth-first search for the item with this id; an invalid item means not found, also when the
  // tree is empty.
  wxTreeItemId Find(const wxTreeItemId& item, void* id) const {
    if (!item.IsOk()) return wxTreeItemId();
    if (item.GetID() == id) return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = m_tree->GetFirstChild(item, cookie); c.IsOk(); c = m_tree->GetNextChild(item, cookie))
      if (wxTreeItemId found = Find(c, id); found.IsOk()) return found;
    return wxTreeItemId();
  }

  wxTreeCtrl* m_tree;
};

// The list search: the first matching cell of each row makes a hit with the row's texts.
class CListSearchTarget : public ISearchTarget {
 public:
  explicit CListSearchTarget(wxListCtrl* list) : m_list(list) {}
  SearchTargetType GetSearchType() const override { return SearchTargetType::List; }
  std::vector<std::string> GetResultColumns() const override { return SearchColumnsOf(GetSearchType()); }

  std::unique_ptr<ISearchRun> StartSearch(const CTextMatcher& matcher) override {
    std::vector<SearchResultRow> hits;
    const int columns = m_list->GetColumnCount();
    for (long row = 0; row < m_list->GetItemCount(); ++row) {
      for (int c = 0; c < columns; ++c) {
        if (!matcher.Matches(FromWx(m_list->GetItemText(row, c)))) continue;
        SearchResultRow hit;
        // The hit has exactly two cells, taken from the first two columns whichever column
        // matched; a list with a single column gets an empty second cell.
        for (int k = 0; k < 2; ++k) hit.cells.push_back(k < columns ? FromWx(m_list->GetItemText(row, k)) : "");
        wxListItem info;
        info.SetId(row);
        info.SetMask(wxLIST_MASK_IMAGE);
        hit.image = m_list->GetItem(info) ? info.GetImage() : -1;
        hit.data = row;
        hits.push_back(std::move(hit));
        // One hit per row is enough, so the remaining columns are skipped.
        break;
      }
    }
    return std::make_unique<CFinishedSearchRun>(std::move(hits));
  }

  bool ShowSearchResult(const SearchResultRow& row) override {
    // The list may have become shorter since the search, so the row index is checked before use.
    if (row.data < 0 || row.data >= m_list->GetItemCount()) return false;
    // Each search for the next selected row starts after `i`, so deselecting `i` does not disturb
    // the loop.
    for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
      m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    m_list->SetItemState(row.data, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    m_list->EnsureVisible(row.data);
    return true;
  }

 private:
  wxListCtrl* m_list;
};

}  // namespace

// The tree is tried first, so a pane holding both kinds of control is searched as a tree.
std::unique_ptr<ISearchTarget> MakeWindowSearchTarget(wxWindow* window) {
  if (auto* tree = FindControl<wxTreeCtrl>(window)) return std::make_unique<CTreeSearchTarget>(tree);
  if (auto* list = FindControl<wxListCtrl>(window)) return std::make_unique<CListSearchTarget>(list);
  return nullptr;
}

// Tries the controls in the same order as MakeWindowSearchTarget, so the image indexes in the hits
// refer to the list returned here.
wxImageList* WindowImageList(wxWindow* window) {
  if (auto* tree = FindControl<wxTreeCtrl>(window)) return tree->GetImageList();
  if (auto* list = FindControl<wxListCtrl>(window)) return list->GetImageList(wxIMAGE_LIST_SMALL);
  return nullptr;
}

}  // namespace tarn::ui
