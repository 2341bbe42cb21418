#include "app/ui/report_viewer.h"

#include <utility>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/ui/dialog_placement.h"
#include "common/ui/wx_text.h"
#include "document/shell_texts.h"

namespace tarn::ui {

CReportViewer::CReportViewer(wxWindow* parent, const std::string& title, const std::string& path)
    : wxFrame(parent, wxID_ANY, ToWx(title), wxDefaultPosition, wxSize(820, 620), wxDEFAULT_FRAME_STYLE),
      path_(path) {
  auto* panel = new wxPanel(this);
  // Where the file lies, so the user can keep it.
  where_ = new wxStaticText(panel, wxID_ANY, PathToWx(path), wxDefaultPosition, wxDefaultSize,
                            wxST_ELLIPSIZE_MIDDLE);
  auto* print = new wxButton(panel, wxID_ANY, shelltext::kReportPrint);
  auto* close = new wxButton(panel, wxID_CLOSE, shelltext::kClose);
  // The report's own links stay in the report (no window is opened for them).
  WebPageEvents events;
  events.loaded = [this](const wxString&, bool failed) {
    if (!failed) loaded_ = true;
  };
  page_ = MakeWebPage(panel, WebPageOptions(), std::move(events));
  if (!page_) problem_ = new wxStaticText(panel, wxID_ANY, MessageToWx(WebModuleProblem()));
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  bar->Add(where_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  bar->Add(print, 0, wxRIGHT, 4);
  bar->Add(close, 0);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(bar, 0, wxEXPAND | wxALL, 6);
  if (page_)
    sizer->Add(page_->GetWindow(), 1, wxEXPAND);
  else
    sizer->Add(problem_, 1, wxEXPAND | wxALL, 12);
  panel->SetSizer(sizer);
  print->Bind(wxEVT_BUTTON, &CReportViewer::OnPrint, this);
  print->Enable(page_ != nullptr);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  // Escape closes the report as it closes a box; the main window can be brought over it.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) Close();
    else event.Skip();
  });
  if (page_) page_->LoadURL(wxFileSystem::FileNameToURL(wxFileName(PathToWx(path))));
}

void CReportViewer::Load(const std::string& path) {
  path_ = path;
  loaded_ = false;
  where_->SetLabel(PathToWx(path));
  if (page_) page_->LoadURL(wxFileSystem::FileNameToURL(wxFileName(PathToWx(path))));
}

std::string CReportViewer::GetPageText() const {
  wxString text;
  if (!loaded_ || !page_ || !page_->RunScript("document.body ? document.body.innerText : ''", &text)) return {};
  return FromWx(text);
}

void CReportViewer::OnPrint(wxCommandEvent&) {
  if (page_) page_->Print();
}

CReportViewer* ShowReportViewer(wxWindow* parent, const std::string& title, const std::string& path) {
  auto* viewer = new CReportViewer(parent, title, path);
  // Over the window it came from and whole on the display, whatever the window's size.
  FitOnScreenOverParent(viewer);
  viewer->Show();
  viewer->Raise();
  return viewer;
}

}  // namespace tarn::ui
