#pragma once
// A tree item as a key for code without windows (common/tree_item_key.h), and back.
#include <cstdint>

#include <wx/treebase.h>

#include "common/tree_item_key.h"

namespace tarn {

inline TreeItemKey KeyOfItem(const wxTreeItemId& item) {
  return static_cast<TreeItemKey>(reinterpret_cast<std::uintptr_t>(item.GetID()));
}

inline wxTreeItemId ItemOfKey(TreeItemKey key) {
  return wxTreeItemId(reinterpret_cast<wxTreeItemIdValue>(static_cast<std::uintptr_t>(key)));
}

}  // namespace tarn
