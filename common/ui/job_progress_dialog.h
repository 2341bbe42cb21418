#pragma once
// The window's face of a CBackgroundJob (common/background_job.h): a modal dialog with a
// message, a gauge that follows the job's progress and a Cancel button. The dialog looks at
// the job every 50 ms and closes by itself once the job has returned, so the caller reads the
// job's result right after ShowModal. Cancel (or the close box) sets the job's cancel flag and
// the dialog then waits until the job has stopped; it never leaves a job running behind it.
//
//   CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) { ... });
//   RunJobWithProgress(frame, "Sending", "Sending the message ...", job);
//   job.Wait();
#include <functional>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "common/background_job.h"

class wxButton;
class wxGauge;
class wxStaticText;

namespace tarn::ui {

class CJobProgressDialog : public wxDialog {
 public:
  CJobProgressDialog(wxWindow* parent, const wxString& title, const wxString& message, CBackgroundJob& job);
  ~CJobProgressDialog() override;

  // ShowModal answers wxID_OK when the job ended by itself, wxID_CANCEL when it was cancelled.
  // What the Cancel button does (callable without a click).
  void CancelJob();
  // A message that follows the work ("Writing 3 of 80 files..."), asked at every look at the
  // job until Cancel.
  void SetMessageSource(std::function<wxString()> source) { m_messageSource = std::move(source); }

  wxGauge* GetGauge() const { return m_gauge; }
  wxButton* GetCancelButton() const { return m_cancel; }

 private:
  void OnTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);

  CBackgroundJob& m_job;
  wxStaticText* m_message = nullptr;
  wxGauge* m_gauge = nullptr;
  wxButton* m_cancel = nullptr;
  wxTimer m_timer;
  std::function<wxString()> m_messageSource;
};

// Shows the dialog, centred on the window `parent` sits in, until the job has returned; in a
// quiet run it only waits.
// A job that returns within `showAfterMs` is waited for without a dialog. True when the job
// ran to its end, false when it was cancelled.
bool RunJobWithProgress(wxWindow* parent, const wxString& title, const wxString& message,
                        CBackgroundJob& job, int showAfterMs = 0);
// The same with a message that follows the work (see SetMessageSource).
bool RunJobWithProgress(wxWindow* parent, const wxString& title, const std::function<wxString()>& message,
                        CBackgroundJob& job, int showAfterMs = 0);

}  // namespace tarn::ui
