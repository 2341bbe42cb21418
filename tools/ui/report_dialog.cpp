/*
 * Collects the report's layout and fields, stores them, and writes the report in the background.
 * m_fields ties each check box to one bit in one of three flag words, and both transfer methods
 * walk it, so a new field needs only a table entry. The options are read in the constructor, shown
 * by TransferDataToWindow and replaced on OK or Cancel. WriteAndOpen then works from those stored
 * options, not from the controls.
 */
#include "tools/ui/report_dialog.h"

#include <ctime>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "common/control_logic.h"
#include "common/ui/job_progress_dialog.h"
#include "common/ui/small_controls.h"
#include "tools/tool_texts.h"

namespace tarn::ui {
namespace {

using namespace reportflag;

// A report written within this time shows no progress dialog.
constexpr int kShowProgressAfterMs = 500;

// The order of a table's entries is the order of its check boxes in the frame.
struct FieldText {
  unsigned bit;
  const char* text;
};
constexpr FieldText kEnvFields[] = {{kEnvSender, tooltext::kSender},
                                    {kEnvReceiver, tooltext::kReceiver},
                                    {kEnvControl, tooltext::kControlNumber},
                                    {kEnvVersion, tooltext::kVersion},
                                    {kEnvDateTime, tooltext::kDateTime}};
constexpr FieldText kGrpFields[] = {
    {kGrpSender, tooltext::kSender},         {kGrpReceiver, tooltext::kReceiver},
    {kGrpControl, tooltext::kControlNumber}, {kGrpVersion, tooltext::kVersion},
    {kGrpDateTime, tooltext::kDateTime},     {kGrpType, tooltext::kGroupType}};
constexpr FieldText kTxnFields[] = {{kTxnType, tooltext::kTransactionType},
                                    {kTxnSegments, tooltext::kSegmentCount},
                                    {kTxnControl, tooltext::kControlNumber},
                                    {kTxnVersion, tooltext::kVersion},
                                    {kTxnReference, tooltext::kDocumentReference}};

}  // namespace

CDlgReport::CDlgReport(wxWindow* parent, const CEDIFile& file, const CEDIDictionaryManager* tables, OpenReport open)
    : wxDialog(parent, wxID_ANY, tooltext::kReportTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_file(file),
      m_tables(tables),
      m_open(std::move(open)),
      m_options(ReadReportOptions()) {
  m_options.tables = tables;
  auto* format = new wxStaticBoxSizer(wxHORIZONTAL, this, tooltext::kReportFormat);
  // wxRB_GROUP starts a group, and the next radio button, made without the flag, joins it; the two
  // then exclude each other.
  m_columns = new wxRadioButton(format->GetStaticBox(), wxID_ANY, tooltext::kTabColumns, wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
  m_hierarchical = new wxRadioButton(format->GetStaticBox(), wxID_ANY, tooltext::kHierarchical);
  format->Add(m_columns, 0, wxALL, 4);
  format->Add(m_hierarchical, 0, wxALL, 4);

  // Builds one frame with a check box per table entry and records each box with its set number: 0
  // interchange, 1 group, 2 transaction. The transfer methods, GetBox and ApplyLayout rely on
  // these numbers.
  auto addSet = [&](const char* title, int set, const FieldText* fields, std::size_t count) {
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, title);
    for (std::size_t i = 0; i < count; ++i) {
      auto* box = new wxCheckBox(frame->GetStaticBox(), wxID_ANY, fields[i].text);
      frame->Add(box, 0, wxALL, 3);
      m_fields.push_back({set, fields[i].bit, box});
    }
    return frame;
  };
  auto* sets = new wxBoxSizer(wxHORIZONTAL);
  sets->Add(addSet(tooltext::kEnvelope, 0, kEnvFields, std::size(kEnvFields)), 1,
            wxEXPAND | wxRIGHT, 6);
  auto* group = addSet(tooltext::kFunctionalGroup, 1, kGrpFields, std::size(kGrpFields));
  m_groupFrame = group->GetStaticBox();
  sets->Add(group, 1, wxEXPAND | wxRIGHT, 6);
  auto* document = addSet(tooltext::kDocument, 2, kTxnFields, std::size(kTxnFields));
  m_documentFrame = document->GetStaticBox();
  sets->Add(document, 1, wxEXPAND);

  wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(format, 0, wxEXPAND | wxALL, 10);
  top->Add(sets, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);

  m_columns->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ApplyLayout(); });
  m_hierarchical->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ApplyLayout(); });
  // Cancel keeps the choices too (the close box and Escape come here as well).
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    TransferDataFromWindow();
    // Skip lets the dialog's own Cancel handling run and close it.
    event.Skip();
  }, wxID_CANCEL);
  ShowValuesFromTheStart(this);
}

bool CDlgReport::TransferDataToWindow() {
  (m_options.columns ? m_columns : m_hierarchical)->SetValue(true);
  for (const Field& f : m_fields) {
    const std::uint32_t flags = f.set == 0 ? m_options.envFlags : f.set == 1 ? m_options.grpFlags : m_options.txnFlags;
    f.box->SetValue((flags & f.bit) != 0);
  }
  // Setting a radio button from code sends no event, so the frames are enabled or greyed here.
  ApplyLayout();
  return true;
}

bool CDlgReport::TransferDataFromWindow() {
  ReportOptions o;
  o.tables = m_tables;
  o.columns = m_columns->GetValue();
  o.envFlags = o.grpFlags = o.txnFlags = 0;
  // The flag words start at 0 and gain the bit of each ticked box; boxes with bits 1 and 4 would
  // give 5. A greyed box keeps its tick and still counts, so the group and transaction choices
  // survive a switch to columns.
  for (const Field& f : m_fields) {
    if (!f.box->GetValue()) continue;
    (f.set == 0 ? o.envFlags : f.set == 1 ? o.grpFlags : o.txnFlags) |= f.bit;
  }
  m_options = o;
  WriteReportOptions(m_options);
  return true;
}

wxCheckBox* CDlgReport::GetBox(int set, unsigned bit) const {
  for (const Field& f : m_fields)
    if (f.set == set && f.bit == bit) return f.box;
  // Null when the set has no field with that bit.
  return nullptr;
}

// Only the interchange fields make columns: the group and transaction fields wait for the
// hierarchical layout.
void CDlgReport::ApplyLayout() {
  const bool hierarchical = m_hierarchical->GetValue();
  m_groupFrame->Enable(hierarchical);
  m_documentFrame->Enable(hierarchical);
  for (const Field& f : m_fields)
    if (f.set != 0) f.box->Enable(hierarchical);
}

// Runs the writer on a worker and reports the result on the calling thread. It expects
// TransferDataFromWindow to have stored the choices already.
bool CDlgReport::WriteAndOpen() {
  std::string error;
  // Starts as not written, so only an outcome set by the job can count as success.
  ReportOutcome outcome = ReportOutcome::kNotWritten;
  // The report reads the file's model on a worker thread: nothing changes the model meanwhile
  // (the command finished its binding first, and the progress dialog is modal). A report that
  // takes longer than a moment shows its progress with Cancel.
  const std::time_t now = std::time(nullptr);
  CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) {
    // The job fills outcome, error and m_path by reference, so these must not be read or go out of
    // scope while it runs.
    outcome = m_writer ? m_writer(m_file, m_options, now, m_path, error, progress, cancel)
                       : WriteReport(m_file, m_options, now, m_path, error, progress, cancel);
  });
  RunJobWithProgress(GetParent(), tooltext::kReportTitle, tooltext::kWritingReport, job, kShowProgressAfterMs);
  // Waiting here makes the worker's results complete before the lines below read them.
  job.Wait();
  if (outcome == ReportOutcome::kCancelled) {  // the user stopped it: no report
    // A cancelled report is no error, hence true; the cleared path tells the caller that there is
    // no file.
    m_path.clear();
    return true;
  }
  if (outcome != ReportOutcome::kWritten) {
    // The message belongs to the parent window, since this dialog has already closed after OK.
    wxMessageBox(wxString::FromUTF8(error), tooltext::kReportTitle, wxOK | wxICON_ERROR, GetParent());
    return false;
  }
  if (m_open)
    m_open(m_path);
  else
    OpenWithDesktop(m_path, &error);  // an editor that cannot be started leaves no message
  return true;
}

}  // namespace tarn::ui
