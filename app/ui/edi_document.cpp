#include "app/ui/edi_document.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "app/ui/commands.h"
#include "app/ui/main_frame.h"
#include "common/http_post.h"
#include "common/log_file.h"
#include "common/ui/job_progress_dialog.h"
#include "common/ui/wx_text.h"
#include "document/batch_log.h"
#include "document/doc_texts.h"
#include "document/doc_util.h"
#include "document/shell_texts.h"
#include "document/window_times.h"
#include "render/partner_display.h"
#include "render/render_texts.h"
#include "render/script_host.h"
#include "render/script_renderer.h"

namespace tarn::ui {

DocAnswer ShowDocPrompt(const DocPrompt& prompt) {
  DocButtonLook look;
  look.default_button = prompt.preset;
  return ShowDocQuestion(prompt, look);
}

DocAnswer ShowDocQuestion(const DocPrompt& prompt, const DocButtonLook& look) {
  if (IsQuiet()) return prompt.preset;
  long style = prompt.icon == DocIcon::Error      ? wxICON_ERROR
               : prompt.icon == DocIcon::Question ? wxICON_QUESTION
               : prompt.icon == DocIcon::Warning  ? wxICON_WARNING
                                                  : wxICON_INFORMATION;
  switch (prompt.buttons) {
    case DocButtons::Ok: style |= wxOK; break;
    case DocButtons::YesNo: style |= wxYES_NO; break;
    case DocButtons::YesNoCancel: style |= wxYES_NO | wxCANCEL; break;
  }
  if (look.default_button == DocAnswer::No) style |= wxNO_DEFAULT;
  if (look.default_button == DocAnswer::Cancel && prompt.buttons == DocButtons::YesNoCancel) style |= wxCANCEL_DEFAULT;
  const wxString caption = prompt.caption.empty() ? wxString(kAppTitle) : MessageToWx(prompt.caption);
  // Over the main window, centred on it, as long as it is on the screen.
  wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  wxMessageDialog box(top && top->IsShown() ? top : nullptr, MessageToWx(prompt.text), caption, style | wxCENTRE);
  if (!look.yes_label.empty() && prompt.buttons == DocButtons::YesNoCancel)
    box.SetYesNoCancelLabels(MessageToWx(look.yes_label), MessageToWx(look.no_label), wxID_CANCEL);
  else if (!look.yes_label.empty() && prompt.buttons == DocButtons::YesNo)
    box.SetYesNoLabels(MessageToWx(look.yes_label), MessageToWx(look.no_label));
  switch (box.ShowModal()) {
    case wxID_YES: return DocAnswer::Yes;
    case wxID_NO: return DocAnswer::No;
    case wxID_CANCEL: return DocAnswer::Cancel;
    default: return DocAnswer::Ok;
  }
}

namespace {

// The templates render on the UI thread; anything else reaching here waits for it.
void ShowOnUiThread(std::function<void()> show) {
  if (wxThread::IsMain()) show();
  else if (wxTheApp) wxTheApp->CallAfter(std::move(show));
}

constexpr int kShowProgressAfterMs = 500;
constexpr long kPartnerServiceTimeoutSeconds = 20;

// The partner service is asked by a background job while the window shows the progress with
// Cancel; Cancel ends the request within about a second, and its answer is dropped.
bool PostPartnerRequest(const std::string& url, const std::string& body, long& status, std::string& reply) {
  bool ok = false;
  HttpReply answer;
  CBackgroundJob job([&](const JobProgress&, const std::atomic<bool>& cancel) {
    HttpPostOptions options;
    options.userAgent = "Corvane Tarnwell";
    options.timeoutSeconds = kPartnerServiceTimeoutSeconds;
    options.cancel = &cancel;
    ok = HttpPost(url, "text/xml", body, options, answer);
  });
  const bool finished = RunJobWithProgress(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, shelltext::kPartnerLookupTitle,
                                           ToWx(std::string(render_text::kRetrievingPartnerInfo)), job,
                                           kShowProgressAfterMs);
  job.Wait();
  if (!finished || !ok) return false;
  status = answer.status;
  reply = answer.body;
  return true;
}

}  // namespace

void InstallWindowMessageHandlers(std::function<void(const std::string&)> showStatus) {
  SetPartnerInfoTransport(PostPartnerRequest);
  SetScriptErrorReporter([](const std::string& message, const ScriptErrorInfo& info) {
    if (IsQuiet()) {
      WriteLog(FormatScriptErrorLogLine(info), std::string());
      return;
    }
    ShowOnUiThread([message] { wxMessageBox(ToWx(message), "Error", wxOK | wxSTAY_ON_TOP); });
  });
  SetRenderWarningHandler([](const std::string& text) {
    ShowOnUiThread([text] { wxMessageBox(ToWx(text), kAppTitle, wxOK | wxICON_WARNING); });
  });
  // The partner lookup of a rendered page says what it waits for in the status bar.
  SetPartnerStatusHandler([showStatus = std::move(showStatus)](const std::string& text) {
    ShowOnUiThread([showStatus, text] {
      if (showStatus) showStatus(text);
    });
  });
}

void RemoveWindowMessageHandlers() {
  SetScriptErrorReporter(nullptr);
  SetRenderWarningHandler(nullptr);
  SetPartnerStatusHandler(nullptr);
  SetPartnerInfoTransport(nullptr);
}

namespace {

OpenJobRunner& JobRunner() {
  static OpenJobRunner runner;
  return runner;
}

}  // namespace

void SetOpenJobRunner(OpenJobRunner runner) { JobRunner() = std::move(runner); }

std::unique_ptr<CVeltraDoc> OpenEdiDocument(CEDIDictionaryManager* dictionaries, const std::string& path, std::string* error, bool* cancelled) {
  if (error) error->clear();
  if (cancelled) *cancelled = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open the file " + path + ": " + std::strerror(errno) + ".";
    return nullptr;
  }
  in.close();
  auto doc = std::make_unique<CVeltraDoc>(dictionaries);
  doc->SetReporter(ShowDocPrompt);
  // Reading and parsing run on a worker thread; a parse longer than half a second shows its
  // progress with Cancel, and the window keeps drawing meanwhile.
  doc->SetWorkRunner([path](const CBackgroundJob::Work& work) {
    CBackgroundJob job(work);
    const bool done = JobRunner() ? JobRunner()(job)
                                  : RunJobWithProgress(wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                                                       doctext::kOpeningTitle,
                                                       MessageToWx(FormatDocText(doctext::kOpeningFile, path.c_str())), job,
                                                       kShowProgressAfterMs);
    job.Wait();
    return done;
  });
  // A large file shows its tree once parsed; its interchanges are bound afterwards (the
  // window's idle time, or whatever needs them first: see CChildFrame).
  doc->SetDeferBinding(true);
  // The document reads, parses and binds the file; what goes wrong it has told the user
  // through the reporter, so no second message is asked for.
  const bool opened = doc->OnOpenDocument(path);
  if (CWindowTimes* times = CWindowTimes::Get()) {
    times->Mark("document-read");
    times->MarkCpu("document-read");
  }
  if (!opened) {
    if (cancelled) *cancelled = doc->WasParseCancelled();
    return nullptr;
  }
  return doc;
}

}  // namespace tarn::ui
