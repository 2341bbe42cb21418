#pragma once
// Files dropped anywhere on a document window (its tree or its second view) open as
// documents, as they do on the tab strip: the views take the drop and hand the paths to the
// handler the main frame set.
#include <functional>
#include <string>
#include <vector>

#include <wx/dnd.h>

class wxStyledTextCtrl;
class wxWindow;

namespace tarn::ui {

using FileDropHandler = std::function<void(const std::vector<std::string>& paths)>;
void SetFileDropHandler(FileDropHandler handler);
// Hands dropped files (their UTF-8 paths) to the handler; false when none is set.
bool OpenDroppedFiles(const wxArrayString& files);

// A window (and the windows in it) that takes dropped files and nothing else.
void AcceptDroppedFiles(wxWindow* window);
// The text view: dropped files open, dropped text goes where the editor puts it.
void AcceptDroppedFilesAndText(wxStyledTextCtrl* editor);

}  // namespace tarn::ui
