#pragma once
// Starting the dictionary tool from a window: the tree's and the segment list's "open in the
// dictionary tool" commands and the main window's Tools menu.
#include <string>
#include <vector>

class wxWindow;

namespace tarn::ui {

// Starts the configured dictionary tool with the arguments (an argument list, never through a
// shell); false, with "... could not be located" unless quiet, when none can be found.
bool LaunchDictionaryTool(wxWindow* parent, const std::vector<std::string>& arguments);

}  // namespace tarn::ui
