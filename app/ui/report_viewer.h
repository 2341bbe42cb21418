#pragma once
// A report the program wrote (the file compare's differences, the Errors pane's report, the
// Tools > Report summary) shown in a window of the program's own: the page, the file's path,
// Print and Close. Nothing depends on a desktop program being registered for the file type.
#include <memory>
#include <string>

#include <wx/frame.h>

#include "views/ui/web_page.h"

class wxStaticText;

namespace tarn::ui {

class CReportViewer : public wxFrame {
 public:
  CReportViewer(wxWindow* parent, const std::string& title, const std::string& path);

  const std::string& GetPath() const { return path_; }
  // Shows another file in place of the one shown.
  void Load(const std::string& path);
  // The page control; null when the web engine's module could not be loaded (the viewer then
  // says so in its place).
  IWebPage* GetPage() const { return page_.get(); }
  const wxStaticText* GetProblemLabel() const { return problem_; }
  // The page's text once it is loaded (empty before).
  std::string GetPageText() const;
  bool IsLoaded() const { return loaded_; }

 private:
  void OnPrint(wxCommandEvent& event);

  std::string path_;
  wxStaticText* where_ = nullptr;
  std::unique_ptr<IWebPage> page_;
  wxStaticText* problem_ = nullptr;
  bool loaded_ = false;
};

// Shows the file in a new viewer beside `parent` and returns it (the viewer closes itself).
CReportViewer* ShowReportViewer(wxWindow* parent, const std::string& title, const std::string& path);

}  // namespace tarn::ui
