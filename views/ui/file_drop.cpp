#include "views/ui/file_drop.h"

#include <wx/app.h>
#include <wx/window.h>
#include <wx/stc/stc.h>

#include "common/ui/wx_text.h"

namespace tarn::ui {

namespace {

FileDropHandler& Handler() {
  static FileDropHandler handler;
  return handler;
}

class CFileDropTarget : public wxFileDropTarget {
 public:
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override { return OpenDroppedFiles(files); }
};

// Files or text: the editor's own drop of text is kept.
class CEditorDropTarget : public wxDropTarget {
 public:
  explicit CEditorDropTarget(wxStyledTextCtrl* editor) : editor_(editor) {
    auto* data = new wxDataObjectComposite;
    files_ = new wxFileDataObject;
    text_ = new wxTextDataObject;
    data->Add(files_, true);
    data->Add(text_);
    SetDataObject(data);
  }
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override {
    if (GetMatchingPair() == wxDF_FILENAME) return wxDragCopy;
    return editor_->DoDragEnter(x, y, def);
  }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
    if (GetMatchingPair() == wxDF_FILENAME) return wxDragCopy;
    return editor_->DoDragOver(x, y, def);
  }
  void OnLeave() override { editor_->DoDragLeave(); }
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
    if (!GetData()) return wxDragNone;
    auto* data = static_cast<wxDataObjectComposite*>(GetDataObject());
    if (data->GetReceivedFormat() == wxDF_FILENAME) return OpenDroppedFiles(files_->GetFilenames()) ? wxDragCopy : wxDragNone;
    return editor_->DoDropText(x, y, text_->GetText()) ? def : wxDragNone;
  }

 private:
  wxStyledTextCtrl* editor_;
  wxFileDataObject* files_;
  wxTextDataObject* text_;
};

}  // namespace

void SetFileDropHandler(FileDropHandler handler) { Handler() = std::move(handler); }

bool OpenDroppedFiles(const wxArrayString& files) {
  if (!Handler() || files.empty()) return false;
  std::vector<std::string> paths;
  for (const wxString& file : files) paths.push_back(PathFromWx(file));
  // After the drop has ended: opening shows boxes and progress, which must not run inside the
  // toolkit's drag.
  wxTheApp->CallAfter([paths] {
    if (Handler()) Handler()(paths);
  });
  return true;
}

void AcceptDroppedFiles(wxWindow* window) {
  if (!window) return;
  window->SetDropTarget(new CFileDropTarget);
  // The panes a view is made of (the hex view's two) take them as well.
  for (wxWindow* child : window->GetChildren()) AcceptDroppedFiles(child);
}

void AcceptDroppedFilesAndText(wxStyledTextCtrl* editor) {
  if (editor) editor->SetDropTarget(new CEditorDropTarget(editor));
}

}  // namespace tarn::ui
