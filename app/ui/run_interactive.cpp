#include "app/ui/run_interactive.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/command_line.h"
#include "app/program_start.h"
#include "app/ui/about_box.h"
#include "app/ui/commands.h"
#include "app/ui/edi_document.h"
#include "app/ui/main_frame.h"
#include "app/ui/partner_connection.h"
#include "app/ui/settings_dialogs.h"
#include "app/ui/window_bench.h"
#include "app/veltra_app.h"
#include "common/log_file.h"
#include "common/registry.h"
#include "common/string_util.h"
#include "common/ui/dialog_placement.h"
#include "common/ui/wx_clipboard.h"
#include "common/ui/wx_text.h"
#include "views/ui/browser_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui {

namespace {

void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::string text = "Window toolkit assertion failed: " + cond.utf8_string();
  if (!msg.empty()) text += ": " + msg.utf8_string();
  if (!func.empty()) text += " in " + func.utf8_string() + "()";
  text += " (" + file.utf8_string() + ":" + std::to_string(line) + ")";
  std::fprintf(stderr, "tarnix: %s\n", EscapeLogText(text).c_str());
  WriteLog(text, std::string());
}

class CTarnixApp : public wxApp {
 public:
  CTarnixApp(CVeltraApp& app, bool handOff, bool welcome, std::string informationUrl)
      : app_(app),
        info_(app.CommandLine()),
        hand_off_(handOff),
        welcome_(welcome),
        information_url_(std::move(informationUrl)) {}

  bool OnInit() override {
    ToolkitStarted();
    DrawTreeButtonsWithoutIconFiles();
    SetAppName("tarnix");
    SetAppDisplayName(kAppTitle);
    SetClipboard(GetWxClipboard());
    InstallConnectionDialogs(app_);
    MainFrameOptions options;
    options.handOff = hand_off_;
    options.informationUrl = information_url_;
    // The server chosen in File > Select Server is connected for the rest of the run.
    options.serverChosen = [this] {
      app_.ForgetPartnerConnection();
      ConnectPartnersInBackground(app_, frame_.get());
    };
    LoadThemeSettings();
    // The splash may show while the main window is made, and not after the files are open.
    CSplashWnd::EnableSplashScreen(true);
    auto* frame = new CMainFrame(app_.GetDictionaryManager(), options);
    frame_ = frame;
    frame->Show();
    StartWindowBenchmark(frame);
    // The start page first, so the files named on the command line open in front of it.
    frame->SetFilesWaiting(!info_.m_fileNames.empty());
    if (welcome_) frame->OpenWelcomePage();
    // The window is up before the partner database is connected (the EDI server may be slow
    // or silent); the named files open after it, since they need its server name and custom
    // dictionaries.
    // The files open once the window stands placed and drawn on the screen, so that the boxes
    // their opening may show are centred on it (two seconds at most).
    start_wait_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      CMainFrame* main = frame_.get();
      if (main && !main_placed_.Tick(main) && ++start_ticks_ < kStartWaitTicks) return;
      start_wait_.Stop();
      if (main) main->Update();
      OpenAtStart();
    });
    start_wait_.Start(kStartWaitTickMs);
    return true;
  }

  int OnExit() override {
    SetClipboard(nullptr);
    return wxApp::OnExit();
  }

 private:
  void OpenAtStart() {
    CMainFrame* main = frame_.get();
    if (!main) return;
    ConnectPartnersInBackground(app_, main);
    // The window may have been closed while the connection was waited for.
    if (frame_.get() == main) {
      OpenCommandLineFiles(main);
      main->SetFilesWaiting(false);
    }
    CSplashWnd::EnableSplashScreen(false);
  }

  // Every named file opens ("tarnix order.edi invoice.edi" opens both). The first file named
  // opens last, so that it is the active one and takes the selection path.
  void OpenCommandLineFiles(CMainFrame* frame) {
    const std::vector<std::string> files = CommandLineOpenOrder(info_.m_fileNames, true);
    for (size_t i = 0; i < files.size(); ++i) {
      if (!frame->OpenDocumentFile(files[i]) || i + 1 != files.size() || info_.m_selectionPath.empty()) continue;
      if (CVeltraDoc* doc = frame->GetActiveDocument()) doc->SetSelectionPath(info_.m_selectionPath);
    }
  }

  CVeltraApp& app_;
  wxWeakRef<CMainFrame> frame_;  // the main window, null once it is gone
  static constexpr int kStartWaitTickMs = 20;
  static constexpr int kStartWaitTicks = 100;
  wxTimer start_wait_;  // waits for the window to be on the screen before the files open
  int start_ticks_ = 0;
  // Whether the main window is placed by the manager and has stayed where it is for a few ticks.
  PlacedStillTracker main_placed_{3};
  const CTarnixCommandLineInfo& info_;
  bool hand_off_;
  bool welcome_;
  std::string information_url_;
};

}  // namespace

wxAssertHandler_t InstallAssertionLog() { return wxSetAssertHandler(LogAssertion); }

int RunInteractive(int argc, char** argv, CVeltraApp& app, bool instanceOwner) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    // The toolkit would abort without a display; say why instead.
    std::fprintf(stderr, "tarnix: no display to open the window on (DISPLAY is not set)\n");
    return 1;
  }
  app.SetQuestionSink([](const std::string& question) {
    return wxMessageBox(ToWx(question), kAppTitle, wxYES_NO | wxICON_QUESTION) == wxYES;
  });
  InstallAssertionLog();
  wxApp::SetInstance(new CTarnixApp(app, instanceOwner, app.IsWelcomeEnabled(), app.GetUrlOverride()));
  DrawWebPagesInSoftware();
  return wxEntry(argc, argv);
}

}  // namespace tarn::ui
