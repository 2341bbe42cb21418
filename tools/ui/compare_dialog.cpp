#include "tools/ui/compare_dialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "tools/file_compare.h"
#include "tools/tool_texts.h"

namespace tarn::ui {
namespace {

wxString PathToWx(const std::string& path) { return wxString::FromUTF8(path); }
std::string PathFromWx(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

CDlgFileDiff::CDlgFileDiff(wxWindow* parent, const std::vector<std::string>& openFiles,
                           const std::vector<std::string>& recentFiles, const std::string& documentPath,
                           ShowReport show)
    : wxDialog(parent, wxID_ANY, tooltext::kCompareTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_show(std::move(show)) {
  auto* grid = new wxFlexGridSizer(3, wxSize(6, 6));
  grid->AddGrowableCol(1, 1);
  auto addRow = [&](const char* label, wxComboBox*& box) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    box = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(420, -1), 0, nullptr, wxCB_DROPDOWN);
    grid->Add(box, 1, wxEXPAND);
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(36, -1));
    grid->Add(browse, 0);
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
  buttons->Realize();
  Bind(wxEVT_BUTTON, &CDlgFileDiff::OnCompare, this, wxID_OK);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);

  FillLists(openFiles, recentFiles);
  if (!documentPath.empty()) m_left->SetValue(PathToWx(documentPath));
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
  m_reportPath = CompareReportPath();
  std::string error = "no private temporary folder";
  if (m_reportPath.empty() ||
      !CompareFiles(PathFromWx(m_left->GetValue()), PathFromWx(m_right->GetValue()), m_reportPath, error)) {
    wxMessageBox(wxString::FromUTF8(error), tooltext::kCompareTitle, wxOK | wxICON_ERROR, this);
    return false;
  }
  if (m_show) m_show(m_reportPath);
  return true;
}

void CDlgFileDiff::OnCompare(wxCommandEvent&) {
  // The comparison runs while the dialog waits; large files take a moment.
  wxBusyCursor busy;
  if (RunCompare()) EndModal(wxID_OK);
}

}  // namespace tarn::ui
