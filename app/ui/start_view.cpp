/*
 * Writes a start page to a file of its own and shows that file in the browser view it derives
 * from. The constructor sets up the page file, the two timers and a first download; after that,
 * timer ticks, document updates and some links lead to RefreshPage, which gathers the current
 * inputs and builds the page anew. The download runs beside this and meets it only in the
 * information file. Clicked links come in through OnPageAddress, which puts them off, and
 * FollowLink then carries them out.
 */
#include "app/ui/start_view.h"

#include <fstream>

#include <wx/app.h>
#include <wx/weakref.h>

#include "app/start_page.h"
#include "app/ui/main_frame.h"
#include "app/ui/settings_dialogs.h"
#include "common/app_globals.h"
#include "common/control_logic.h"
#include "document/command_ids.h"
#include "document/shell_texts.h"

namespace tarn::ui {

namespace {
// Both timers report to this window, so OnTimer tells them apart by these ids; they must differ.
constexpr int kRefreshTimer = 5200;
constexpr int kFirstTimer = 5201;
}  // namespace

CStartupView::CStartupView(wxWindow* parent, CMainFrame* frame, std::string informationUrl)
    : CBrowserView(parent, nullptr, kViewHtml, nullptr),
      frame_(frame),
      information_url_(std::move(informationUrl)),
      information_file_(WelcomeInformationFile()),
      resource_folder_(WelcomeResourceFolder()),
      refresh_timer_(this, kRefreshTimer),
      first_timer_(this, kFirstTimer) {
  MakePageFilePath(page_file_, "htm");
  Bind(wxEVT_TIMER, &CStartupView::OnTimer, this);
  refresh_timer_.Start(kWelcomeRefreshMs);
  StartDownload();
  first_timer_.StartOnce(kWelcomeFirstRebuildMs);
}

CStartupView::~CStartupView() {
  refresh_timer_.Stop();
  first_timer_.Stop();
  if (download_) download_->Cancel();
}

void CStartupView::OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload& payload) {
  // The page is rebuilt whatever the hint says.
  NoteHint(hint, payload);
  RefreshPage();
}

void CStartupView::RefreshPage() {
  WelcomePageInput input;
  input.resourceFolder = resource_folder_;
  if (frame_) input.recentFiles = frame_->GetRecentFiles();
  input.informationFile = information_file_;
  input.hideOstrel = IsDontShowSet(kPanelOstrel);
  input.hideTallvex = IsDontShowSet(kPanelTallvex);
  // Without a page file nothing is written or shown, and the build count stays as it is.
  if (page_file_.empty()) return;
  {
    // The inner block closes the stream, so the whole page is on disk before ShowFile is given its
    // path.
    std::ofstream out(page_file_, std::ios::binary | std::ios::trunc);
    out << BuildWelcomePage(input);
  }
  ++builds_;
  ShowFile(page_file_);
}

bool CStartupView::StartDownload() {
  if (information_url_.empty() || information_file_.empty() || IsDownloading()) return false;
  // The job has copies of what it needs; a complete download replaces the file, and the page
  // shows it at its next build. The page owns the job: closing it cancels the download.
  download_ = std::make_unique<CBackgroundJob>(
      [url = information_url_, target = information_file_](const JobProgress&, const std::atomic<bool>& cancel) {
        std::string error;
        DownloadWelcomeInformation(url, target, error, &cancel);
      });
  return true;
}

// A finished job stays in download_ until the next one replaces it, so a pointer that is set does
// not by itself mean a running download.
bool CStartupView::IsDownloading() const { return download_ && !download_->IsDone(); }

void CStartupView::OnTimer(wxTimerEvent& event) {
  if (event.GetId() == kRefreshTimer) {
    // Built before the new download starts: a tick shows what an earlier download left in the
    // file, and this one's result waits for a later build.
    RefreshPage();
    StartDownload();
  } else if (event.GetId() == kFirstTimer) {
    first_timer_.Stop();
    RefreshPage();
  }
}

bool CStartupView::CanStartBrowser() const { return !frame_ || !frame_->IsOpeningFile(); }

bool CStartupView::OnPageAddress(const std::string& url) {
  const WelcomeLink link = ClassifyWelcomeLink(url);
  if (link.action == WelcomeAction::Navigate) return false;
  // Handled once the browser's event has returned: the link may close this page.
  wxTheApp->CallAfter([view = wxWeakRef<CStartupView>(this), url] {
    // The weak reference is empty if the page was destroyed before this call ran; the link is then
    // dropped.
    if (view) view->FollowLink(url);
  });
  return true;
}

bool CStartupView::FollowLink(const std::string& url) {
  const WelcomeLink link = ClassifyWelcomeLink(url);
  CMainFrame* frame = frame_;
  switch (link.action) {
    case WelcomeAction::Navigate: return false;
    case WelcomeAction::Ignore: return true;
    case WelcomeAction::FileOpen:
    case WelcomeAction::FileNew: {
      if (!frame) return true;
      wxCommandEvent command(wxEVT_MENU, link.action == WelcomeAction::FileOpen ? ID_FILE_OPEN : ID_FILE_NEW);
      frame->ProcessWindowEvent(command);
      return true;
    }
    case WelcomeAction::ToolsTallvex: {
      CSettingsSheet sheet(frame, frame->GetDictionaryManager(), SettingsPageId::Tallvex);
      sheet.ShowModal();
      return true;
    }
    case WelcomeAction::HideTallvex:
    case WelcomeAction::HideOstrel:
      // Stored before the rebuild, because RefreshPage reads this setting back to leave the panel
      // out.
      StoreDontShow(link.action == WelcomeAction::HideTallvex ? kPanelTallvex : kPanelOstrel, true);
      RefreshPage();
      return true;
    case WelcomeAction::OpenPath:
      // A path that fails to open leaves the recent files, and the rebuild takes it off the page
      // too.
      if (frame && !frame->OpenDocumentFile(link.path)) {
        frame->RemoveRecentFile(link.path);
        RefreshPage();
      }
      return true;
    case WelcomeAction::OpenDocument:
      if (frame && frame->OpenDocumentFile(link.path)) frame->AddRecentFile(link.path);
      return true;
  }
  return false;
}

}  // namespace tarn::ui
