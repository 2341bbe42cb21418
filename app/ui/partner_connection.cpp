/*
 * Lets a connection running on a worker thread still talk to the user. The message and server
 * callbacks set on the application send their dialogs through one helper, which queues them to the
 * window thread and blocks the worker until they close. The window thread must therefore keep
 * handling events meanwhile.
 */
#include "app/ui/partner_connection.h"

#include <future>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "app/veltra_app.h"
#include "common/background_job.h"
#include "common/quiet.h"
#include "common/ui/job_progress_dialog.h"
#include "common/ui/wx_text.h"
#include "document/command_ids.h"
#include "net/ui/select_server_dialog.h"

namespace tarn::ui {
namespace {

constexpr int kShowWaitAfterMs = 500;

}  // namespace

void CallOnWindowThread(const std::function<void()>& call) {
  // Queuing and then waiting on the window thread would block the very thread that has to run the
  // call.
  if (wxThread::IsMain() || !wxTheApp) {
    call();
    return;
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  // Capturing by reference works because this function stays in its wait until `call` has
  // returned.
  wxTheApp->CallAfter([&call, &done] {
    call();
    done.set_value();
  });
  finished.wait();
}

void InstallConnectionDialogs(CVeltraApp& app) {
  app.SetMessageSink([](const std::string& text) {
    CallOnWindowThread([&text] { wxMessageBox(ToWx(text), kAppTitle, wxOK | wxICON_ERROR); });
  });
  app.SetServerSelector([](ServerChoice& choice) {
    bool chosen = false;
    CallOnWindowThread([&choice, &chosen] {
      SelectServerValues preset;
      preset.server = choice.server;
      preset.user = choice.user;
      preset.password = choice.password;
      preset.port = choice.port;
      // Over the main window (the connection may be asked for before anything else is up).
      CSelectServer dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, preset);
      // On cancel `choice` keeps its old values and the selector returns false.
      if (dialog.ShowModal() != wxID_OK) return;
      const SelectServerValues& values = dialog.Values();
      choice.server = values.server;
      choice.user = values.user;
      choice.password = values.password;
      choice.port = values.port;
      chosen = true;
    });
    return chosen;
  });
}

bool ConnectPartnersInBackground(CVeltraApp& app, wxWindow* parent) {
  // A quiet run shows no wait and no box: it connects here, as a batch run does.
  if (IsQuiet()) {
    app.ConnectPartnerDatabase();
  } else {
    CBackgroundJob job([&app](const JobProgress&, const std::atomic<bool>& cancel) {
      app.SetConnectCancel(&cancel);
      app.ConnectPartnerDatabase();
    });
    RunJobWithProgress(parent, app_text::kConnectingTitle, app_text::kConnectingMessage, job, kShowWaitAfterMs);
    job.Wait();
    // The worker stored a pointer to the job's cancel flag, so it is cleared once the worker has
    // finished and before `job` goes out of scope.
    app.SetConnectCancel(nullptr);
  }
  app.RefreshDictionaryManager();
  return app.IsConnected();
}

}  // namespace tarn::ui
