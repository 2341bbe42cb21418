#include "common/ui/job_progress_dialog.h"

#include <chrono>
#include <thread>

#include <wx/button.h>
#include <wx/event.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "common/quiet.h"
#include "common/utility_texts.h"

namespace tarn::ui {
namespace {

constexpr int kPollMs = 50;

// While the dialog stands the windows behind it take no input: the states of their commands are
// not asked for at each turn of its timer (the toolbar asks for every tool), only again once it
// is gone.
class CCommandStatesPaused {
 public:
  CCommandStatesPaused() : interval_(wxUpdateUIEvent::GetUpdateInterval()) { wxUpdateUIEvent::SetUpdateInterval(-1); }
  ~CCommandStatesPaused() { wxUpdateUIEvent::SetUpdateInterval(interval_); }
  CCommandStatesPaused(const CCommandStatesPaused&) = delete;
  CCommandStatesPaused& operator=(const CCommandStatesPaused&) = delete;

 private:
  long interval_;
};

}  // namespace

CJobProgressDialog::CJobProgressDialog(wxWindow* parent, const wxString& title, const wxString& message,
                                       CBackgroundJob& job)
    // Owned by the window the caller sits in, not the pane or view that asked: the dialog is
    // centred on that whole window.
    : wxDialog(wxGetTopLevelParent(parent), wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      m_job(job),
      m_timer(this) {
  m_message = new wxStaticText(this, wxID_ANY, message);
  m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(360, -1));
  m_cancel = new wxButton(this, wxID_CANCEL);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(m_message, 0, wxEXPAND | wxALL, 12);
  top->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  top->Add(m_cancel, 0, wxALIGN_RIGHT | wxALL, 12);
  SetSizerAndFit(top);
  CentreOnParent();
  m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CancelJob(); });
  Bind(wxEVT_CLOSE_WINDOW, &CJobProgressDialog::OnClose, this);
  Bind(wxEVT_TIMER, &CJobProgressDialog::OnTimer, this);
  m_timer.Start(kPollMs);
}

CJobProgressDialog::~CJobProgressDialog() { m_timer.Stop(); }

void CJobProgressDialog::CancelJob() {
  m_job.Cancel();
  m_cancel->Disable();
  m_message->SetLabel(utiltext::kCancelling);
}

void CJobProgressDialog::OnClose(wxCloseEvent& event) {
  // The dialog ends only with its job: the close box asks the job to stop.
  if (event.CanVeto()) event.Veto();
  CancelJob();
}

void CJobProgressDialog::OnTimer(wxTimerEvent&) {
  m_gauge->SetValue(m_job.GetProgress());
  if (m_messageSource && !m_job.IsCancelled()) {
    const wxString text = m_messageSource();
    if (text != m_message->GetLabel()) m_message->SetLabel(text);
  }
  if (!m_job.IsDone() || !IsModal()) return;
  m_timer.Stop();
  EndModal(m_job.IsCancelled() ? wxID_CANCEL : wxID_OK);
}

bool RunJobWithProgress(wxWindow* parent, const wxString& title, const wxString& message,
                        CBackgroundJob& job, int showAfterMs) {
  return RunJobWithProgress(parent, title, [message] { return message; }, job, showAfterMs);
}

bool RunJobWithProgress(wxWindow* parent, const wxString& title, const std::function<wxString()>& message,
                        CBackgroundJob& job, int showAfterMs) {
  constexpr int kShortWaitMs = 5;
  for (int waited = 0; waited < showAfterMs && !job.IsDone(); waited += kShortWaitMs)
    std::this_thread::sleep_for(std::chrono::milliseconds(kShortWaitMs));
  if (job.IsDone()) return !job.IsCancelled();
  if (IsQuiet()) {
    while (!job.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    return !job.IsCancelled();
  }
  CJobProgressDialog dialog(parent, title, message(), job);
  dialog.SetMessageSource(message);
  const CCommandStatesPaused paused;
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace tarn::ui
