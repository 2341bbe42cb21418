#pragma once
// The start page: a page of the document tabs that shows the page of app/start_page.h in the
// HTML view, rebuilt every two hours and once ten seconds after it is first shown, and turns
// its "action:" links into the program's commands. The information panel is downloaded by a
// background job the page owns, and only when a source is configured; closing the page cancels
// the download and waits for it.
#include <memory>
#include <string>

#include <wx/timer.h>

#include "common/background_job.h"
#include "views/ui/browser_view.h"

namespace tarn::ui {

class CMainFrame;

class CStartupView : public CBrowserView {
 public:
  // `informationUrl`: the information panel's source; empty downloads nothing.
  CStartupView(wxWindow* parent, CMainFrame* frame, std::string informationUrl);
  ~CStartupView() override;

  void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) override;
  // Builds the page into the page file and shows it.
  void RefreshPage();
  // Starts the download of the information panel; false without a source or while the last
  // one still runs.
  bool StartDownload();
  // True while a download of the information panel runs.
  bool IsDownloading() const;
  // Where the page and its information panel come from (tests use their own).
  void SetResourceFolder(std::string folder) { resource_folder_ = std::move(folder); }
  // Does what a link of the page asks for; false for an address the view leaves alone.
  bool FollowLink(const std::string& url);
  // How often the page was built.
  int GetBuildCount() const { return builds_; }

 protected:
  bool OnPageAddress(const std::string& url) override;
  // Not while a file opens: the files named at the start open in front of the page, and the
  // web engine starts for the page only once it is looked at.
  bool CanStartBrowser() const override;

 private:
  void OnTimer(wxTimerEvent& event);

  CMainFrame* frame_;
  std::string information_url_;
  std::string information_file_;
  std::string resource_folder_;
  std::string page_file_;
  wxTimer refresh_timer_;
  wxTimer first_timer_;
  int builds_ = 0;
  // Declared last: destroyed first, so the job is cancelled and waited for while the rest stands.
  std::unique_ptr<CBackgroundJob> download_;
};

}  // namespace tarn::ui
