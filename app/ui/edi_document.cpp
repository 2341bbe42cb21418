#include "app/ui/edi_document.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <wx/msgdlg.h>

#include <wx/app.h>

#include "app/batch_log.h"
#include "app/doc_texts.h"
#include "app/doc_util.h"
#include "common/ui/job_progress_dialog.h"
#include "app/ui/commands.h"
#include "app/ui/wx_text.h"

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
                                                  : wxICON_INFORMATION;
  switch (prompt.buttons) {
    case DocButtons::Ok: style |= wxOK; break;
    case DocButtons::YesNo: style |= wxYES_NO; break;
    case DocButtons::YesNoCancel: style |= wxYES_NO | wxCANCEL; break;
  }
  if (look.default_button == DocAnswer::No) style |= wxNO_DEFAULT;
  if (look.default_button == DocAnswer::Cancel && prompt.buttons == DocButtons::YesNoCancel) style |= wxCANCEL_DEFAULT;
  const wxString caption = prompt.caption.empty() ? wxString(kAppTitle) : MessageToWx(prompt.caption);
  wxMessageDialog box(nullptr, MessageToWx(prompt.text), caption, style | wxCENTRE);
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

constexpr int kShowProgressAfterMs = 500;

OpenJobRunner& JobRunner() {
  static OpenJobRunner runner;
  return runner;
}

}  // namespace

void SetOpenJobRunner(OpenJobRunner runner) { JobRunner() = std::move(runner); }

std::unique_ptr<CVeltraDoc> OpenEdiDocument(const std::string& path, std::string* error, bool* cancelled) {
  if (error) error->clear();
  if (cancelled) *cancelled = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open the file " + path + ": " + std::strerror(errno) + ".";
    return nullptr;
  }
  in.close();
  auto doc = std::make_unique<CVeltraDoc>();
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
  if (!doc->OnOpenDocument(path)) {
    if (cancelled) *cancelled = doc->WasParseCancelled();
    return nullptr;
  }
  return doc;
}

}  // namespace tarn::ui
