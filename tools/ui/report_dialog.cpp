#include "tools/ui/report_dialog.h"

#include <ctime>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "common/control_logic.h"
#include "tools/tool_texts.h"

namespace tarn::ui {
namespace {

using namespace reportflag;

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

CDlgReport::CDlgReport(wxWindow* parent, const CEDIFile& file, OpenReport open)
    : wxDialog(parent, wxID_ANY, tooltext::kReportTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_file(file),
      m_open(std::move(open)) {
  const ReportOptions stored = ReadReportOptions();
  auto* format = new wxStaticBoxSizer(wxHORIZONTAL, this, tooltext::kReportFormat);
  m_columns = new wxRadioButton(format->GetStaticBox(), wxID_ANY, tooltext::kTabColumns, wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
  m_hierarchical = new wxRadioButton(format->GetStaticBox(), wxID_ANY, tooltext::kHierarchical);
  format->Add(m_columns, 0, wxALL, 4);
  format->Add(m_hierarchical, 0, wxALL, 4);

  auto addSet = [&](const char* title, int set, const FieldText* fields, std::size_t count,
                    std::uint32_t flags) {
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, title);
    for (std::size_t i = 0; i < count; ++i) {
      auto* box = new wxCheckBox(frame->GetStaticBox(), wxID_ANY, fields[i].text);
      box->SetValue((flags & fields[i].bit) != 0);
      frame->Add(box, 0, wxALL, 3);
      m_fields.push_back({set, fields[i].bit, box});
    }
    return frame;
  };
  auto* sets = new wxBoxSizer(wxHORIZONTAL);
  sets->Add(addSet(tooltext::kEnvelope, 0, kEnvFields, std::size(kEnvFields), stored.envFlags), 1,
            wxEXPAND | wxRIGHT, 6);
  auto* group = addSet(tooltext::kFunctionalGroup, 1, kGrpFields, std::size(kGrpFields), stored.grpFlags);
  m_groupFrame = group->GetStaticBox();
  sets->Add(group, 1, wxEXPAND | wxRIGHT, 6);
  auto* document = addSet(tooltext::kDocument, 2, kTxnFields, std::size(kTxnFields), stored.txnFlags);
  m_documentFrame = document->GetStaticBox();
  sets->Add(document, 1, wxEXPAND);

  wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(format, 0, wxEXPAND | wxALL, 10);
  top->Add(sets, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);

  (stored.columns ? m_columns : m_hierarchical)->SetValue(true);
  ApplyLayout();
  m_columns->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ApplyLayout(); });
  m_hierarchical->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ApplyLayout(); });
  Bind(wxEVT_BUTTON, &CDlgReport::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CDlgReport::OnCancel, this, wxID_CANCEL);
}

wxCheckBox* CDlgReport::GetBox(int set, unsigned bit) const {
  for (const Field& f : m_fields)
    if (f.set == set && f.bit == bit) return f.box;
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

ReportOptions CDlgReport::GetOptions() const {
  ReportOptions o;
  o.columns = m_columns->GetValue();
  o.envFlags = o.grpFlags = o.txnFlags = 0;
  for (const Field& f : m_fields) {
    if (!f.box->GetValue()) continue;
    (f.set == 0 ? o.envFlags : f.set == 1 ? o.grpFlags : o.txnFlags) |= f.bit;
  }
  return o;
}

bool CDlgReport::WriteAndOpen() {
  const ReportOptions options = GetOptions();
  WriteReportOptions(options);
  std::string error;
  if (!WriteReport(m_file, options, std::time(nullptr), m_path, error)) {
    wxMessageBox(wxString::FromUTF8(error), tooltext::kReportTitle, wxOK | wxICON_ERROR, this);
    return false;
  }
  if (m_open)
    m_open(m_path);
  else
    OpenWithDesktop(m_path, &error);  // an editor that cannot be started leaves no message
  return true;
}

void CDlgReport::OnOk(wxCommandEvent&) {
  if (WriteAndOpen()) EndModal(wxID_OK);
}

void CDlgReport::OnCancel(wxCommandEvent&) {
  WriteReportOptions(GetOptions());
  EndModal(wxID_CANCEL);
}

}  // namespace tarn::ui
