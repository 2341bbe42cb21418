#pragma once
// A tree control's item named by code without windows: the number the window's item id stands
// for. The window turns it back into the item (common/ui/tree_item_ids.h).
#include <cstdint>

namespace tarn {

enum class TreeItemKey : std::uintptr_t { kNone = 0 };

}  // namespace tarn
