#pragma once
// A tree control's item named by code without windows: the number the window's item id stands
// for. Only the tree that made the item turns the key back into one (common/ui/our_tree.h).
#include <cstdint>

namespace tarn {

enum class TreeItemKey : std::uintptr_t { kNone = 0 };

}  // namespace tarn
