/*
 * Lets the user pick two files, compares them and hands the finished report to a callback. The
 * paths live in m_leftPath and m_rightPath, and the two Transfer methods move them to and from the
 * combo boxes. RunCompare works from these members and not from the boxes, so
 * TransferDataFromWindow has to run before it.
 */
#include "tools/ui/compare_dialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "common/ui/job_progress_dialog.h"
#include "common/ui/small_controls.h"
#include "tools/file_compare.h"
#include "tools/tool_texts.h"

namespace tarn::ui {
namespace {

// A comparison that ends within this time shows no progress dialog.
constexpr int kShowProgressAfterMs = 500;

// Paths are held as UTF-8 in std::string, and these two functions convert at the border to
// wxWidgets.
wxString PathToWx(const std::string& path) { return wxString::FromUTF8(path); }
std::string PathFromWx(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

CDlgFileDiff::CDlgFileDiff(wxWindow* parent, const std::vector<std::string>& openFiles,
                           const std::vector<std::string>& recentFiles, const std::string& documentPath,
                           ShowReport show)
    : wxDialog(parent, wxID_ANY, tooltext::kCompareTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_show(std::move(show)),
      m_leftPath(documentPath) {
  auto* grid = new wxFlexGridSizer(3, wxSize(6, 6));
  // Column 1 holds the path boxes, so they take up the extra width when the dialog is resized.
  grid->AddGrowableCol(1, 1);
  auto addRow = [&](const char* label, wxComboBox*& box) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    box = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(420, -1), 0, nullptr, wxCB_DROPDOWN);
    grid->Add(box, 1, wxEXPAND);
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(36, -1));
    grid->Add(browse, 0);
    // The click handler runs long after addRow has returned, so it keeps its own copy of the
    // pointer.
    wxComboBox* target = box;
    browse->Bind(wxEVT_BUTTON, [this, target](wxCommandEvent&) { Browse(target); });
  };
  addRow(tooltext::kLeftFile, m_left);
  addRow(tooltext::kRightFile, m_right);

  auto* buttons = new wxStdDialogButtonSizer();
  auto* ok = new wxButton(this, wxID_OK);
  ok->SetDefault();
  buttons->AddButton(ok);
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  // Realize lays the buttons out in the platform's order and must follow the last AddButton.
  buttons->Realize();

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);

  // The boxes must exist by now, as FillLists appends to both.
  FillLists(openFiles, recentFiles);
  ShowValuesFromTheStart(this);
}

bool CDlgFileDiff::TransferDataToWindow() {
  m_left->SetValue(PathToWx(m_leftPath));
  m_right->SetValue(PathToWx(m_rightPath));
  return true;
}

bool CDlgFileDiff::TransferDataFromWindow() {
  m_leftPath = PathFromWx(m_left->GetValue());
  m_rightPath = PathFromWx(m_right->GetValue());
  return true;
}

void CDlgFileDiff::FillLists(const std::vector<std::string>& openFiles, const std::vector<std::string>& recentFiles) {
  for (const auto& path : CompareFileChoices(openFiles, recentFiles)) {
    m_left->Append(PathToWx(path));
    m_right->Append(PathToWx(path));
  }
}

void CDlgFileDiff::Browse(wxComboBox* box) {
  wxFileDialog dlg(this, tooltext::kOpenForCompare, wxString(), wxString(), tooltext::kCompareFilter,
                   wxFD_OPEN);
  if (dlg.ShowModal() == wxID_OK) box->SetValue(dlg.GetPath());
}

bool CDlgFileDiff::RunCompare() {
  // With an empty report path no comparison runs, and the initial outcome and error text below
  // lead straight to the message.
  m_reportPath = CompareReportPath();
  std::string error = "no private temporary folder";
  CompareOutcome outcome = CompareOutcome::kNotWritten;
  if (!m_reportPath.empty()) {
    // The comparison reads only the two files: it runs on a worker thread, and one that takes
    // longer than a moment shows its progress with Cancel.
    CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) {
      outcome = CompareFiles(m_leftPath, m_rightPath, m_reportPath, error, progress, cancel);
    });
    RunJobWithProgress(GetParent(), tooltext::kCompareTitle, tooltext::kComparing, job, kShowProgressAfterMs);
    // The worker writes outcome and error through references to these locals, so it must have
    // ended before they are read or go out of scope.
    job.Wait();
  }
  if (outcome == CompareOutcome::kCancelled) return true;  // the user stopped it: nothing more to do
  if (outcome != CompareOutcome::kWritten) {
    wxMessageBox(wxString::FromUTF8(error), tooltext::kCompareTitle, wxOK | wxICON_ERROR, GetParent());
    return false;
  }
  // False is returned only after an error message; a cancelled comparison returns true without
  // showing a report.
  if (m_show) m_show(m_reportPath);
  return true;
}

}  // namespace tarn::ui
