#pragma once
// Search targets for windows that do not search themselves: a tree control (or a pane
// holding one), searched item by item with a context path, and a list control, searched row
// by row over all its columns.
#include <memory>

#include "tools/search_target.h"

class wxImageList;
class wxWindow;

namespace tarn::ui {

// The target for a tree or list window (or a pane holding one); null for anything else.
std::unique_ptr<ISearchTarget> MakeWindowSearchTarget(wxWindow* window);
// The small image list of a list window, the normal image list of a tree; null when none.
wxImageList* WindowImageList(wxWindow* window);

}  // namespace tarn::ui
