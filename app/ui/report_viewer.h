#pragma once
// A report the program wrote (the file compare's differences, the Errors pane's report, the
// Tools > Report summary) shown in a window of the program's own: the page, the file's path,
// Print and Close. Nothing depends on a desktop program being registered for the file type.
#include <string>

#include <wx/frame.h>

class wxWebView;
class wxStaticText;

namespace tarn::ui {

class CReportViewer : public wxFrame {
 public:
  CReportViewer(wxWindow* parent, const std::string& title, const std::string& path);

  const std::string& GetPath() const { return path_; }
  // Shows another file in place of the one shown.
  void Load(const std::string& path);
  wxWebView* GetPage() const { return page_; }
  // The page's text once it is loaded (empty before).
  std::string GetPageText() const;
  bool IsLoaded() const { return loaded_; }

 private:
  void OnPrint(wxCommandEvent& event);

  std::string path_;
  wxStaticText* where_ = nullptr;
  wxWebView* page_ = nullptr;
  bool loaded_ = false;
};

// Shows the file in a new viewer beside `parent` and returns it (the viewer closes itself).
CReportViewer* ShowReportViewer(wxWindow* parent, const std::string& title, const std::string& path);

}  // namespace tarn::ui
