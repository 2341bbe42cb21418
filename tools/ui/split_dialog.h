#pragma once
// "Split Envelope": splits one interchange of an open document into one file per transaction.
// Shows the interchange's sender and receiver, lets the user edit the split pattern, previews
// the folder and every file name while the pattern is typed; after OK the caller runs the split
// (RunSplit: a CBackgroundJob, with progress and Cancel for a long one), which remembers the
// pattern.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "tools/split.h"

class CEDIEnv;
class CEDIFile;
class wxListCtrl;
class wxTextCtrl;

namespace tarn::ui {

class CDlgSplitEnvelope : public wxDialog {
 public:
  // Tells the user how the split went ("Splitting complete.", "Splitting cancelled." with the
  // files written, "Splitting failed." with the reason); `ok` is false only for a failure (an
  // error icon). The default shows a message box.
  using Notify = std::function<void(const std::string& text, bool ok)>;

  // `file` holds `env`; `documentPath` gives the default pattern's folder.
  CDlgSplitEnvelope(wxWindow* parent, const CEDIFile& file, const CEDIEnv& env,
                    const std::string& documentPath, Notify notify = {});

  wxTextCtrl* GetSender() const { return m_sender; }
  wxTextCtrl* GetReceiver() const { return m_receiver; }
  wxTextCtrl* GetPattern() const { return m_pattern; }
  wxTextCtrl* GetFolder() const { return m_folder; }
  wxListCtrl* GetList() const { return m_list; }
  // The file names the list shows, in order.
  std::vector<std::string> GetNames() const;
  // The split its caller runs after OK: writes the files (on a worker thread, with progress
  // and Cancel for a long split), stores the pattern and tells the user; the split's result
  // (kDone when every file was written).
  SplitResult RunSplit();

 private:
  void UpdatePreview();
  // OK: refuses a pattern that gives two parts one file, and the dialog stays open.
  void OnOk(wxCommandEvent& event);

  const CEDIFile& m_file;
  const CEDIEnv& m_env;
  Notify m_notify;
  wxTextCtrl* m_sender = nullptr;
  wxTextCtrl* m_receiver = nullptr;
  wxTextCtrl* m_pattern = nullptr;
  wxTextCtrl* m_folder = nullptr;
  wxListCtrl* m_list = nullptr;
};

}  // namespace tarn::ui
