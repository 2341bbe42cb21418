#include "net/ui/select_server_dialog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/quiet.h"
#include "common/ui/wx_text.h"
#include "net/server_texts.h"

namespace tarn::ui {
namespace {

// The port box's text as a port: a whole number from 0 to 2,147,483,647.
bool ParsePort(const std::string& text, int& port) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < 0 || v > INT_MAX) return false;
  port = static_cast<int>(v);
  return true;
}

}  // namespace

CSelectServer::CSelectServer(wxWindow* parent, const SelectServerValues& preset)
    : wxDialog(parent, wxID_ANY, server_text::kSelectServerCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_values(preset) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, server_text::kServerLabel), 0, wxALIGN_CENTER_VERTICAL);
  m_server = new wxComboBox(this, kIdServerCombo, wxEmptyString, wxDefaultPosition, wxSize(240, -1));
  grid->Add(m_server, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, server_text::kPortLabel), 0, wxALIGN_CENTER_VERTICAL);
  m_port = new wxTextCtrl(this, kIdServerPort, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
  grid->Add(m_port, 0);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  m_default = new wxCheckBox(this, kIdServerDefault, server_text::kDefaultServerCheck);
  top->Add(m_default, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  m_ssl = new wxCheckBox(this, kIdServerSsl, server_text::kSslCheck);
  top->Add(m_ssl, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto* login = new wxStaticBoxSizer(wxVERTICAL, this, server_text::kLoginGroup);
  auto* loginGrid = new wxFlexGridSizer(2, 6, 8);
  loginGrid->AddGrowableCol(1);
  loginGrid->Add(new wxStaticText(login->GetStaticBox(), wxID_ANY, server_text::kUserLabel), 0,
                 wxALIGN_CENTER_VERTICAL);
  m_user = new wxTextCtrl(login->GetStaticBox(), kIdServerUser);
  loginGrid->Add(m_user, 1, wxEXPAND);
  loginGrid->Add(new wxStaticText(login->GetStaticBox(), wxID_ANY, server_text::kPasswordLabel), 0,
                 wxALIGN_CENTER_VERTICAL);
  m_password = new wxTextCtrl(login->GetStaticBox(), kIdServerPassword, wxEmptyString, wxDefaultPosition,
                              wxDefaultSize, wxTE_PASSWORD);
  loginGrid->Add(m_password, 1, wxEXPAND);
  login->Add(loginGrid, 0, wxEXPAND | wxALL, 6);
  m_alwaysPrompt =
      new wxCheckBox(login->GetStaticBox(), kIdServerAlwaysPrompt, server_text::kAlwaysPromptCheck);
  login->Add(m_alwaysPrompt, 0, wxALL, 6);
  top->Add(login, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);

  m_server->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (!m_filling) ShowServer(FromWx(m_server->GetValue()));
  });
  m_server->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    if (m_filling) return;
    const int sel = m_server->GetSelection();
    if (sel == wxNOT_FOUND) return;
    const wxString name = m_server->GetString(sel);
    m_server->ChangeValue(name);
    ShowServer(FromWx(name));
  });
}

void CSelectServer::Fill(const SelectServerValues& v) {
  m_default->SetValue(v.make_default);
  m_user->ChangeValue(ToWx(v.user));
  m_password->ChangeValue(ToWx(v.password));
  m_port->ChangeValue(wxString::Format("%d", v.port));
  m_ssl->SetValue(v.ssl != 0);
  m_alwaysPrompt->SetValue(v.always_prompt);
  m_port->Enable();
  m_user->Enable();
  m_password->Enable();
}

bool CSelectServer::TransferDataToWindow() {
  m_filling = true;
  m_server->Clear();
  for (const std::string& name : ServerComboEntries(m_values.server)) m_server->Append(ToWx(name));
  if (!m_values.server.empty()) {
    m_server->ChangeValue(ToWx(m_values.server));
    m_values = ServerValuesFor(m_values.server, m_values, true);
  }
  Fill(m_values);
  m_filling = false;
  // Asked again for a known login (its password not kept), the keys go to the password: what
  // the user types first is that. Otherwise they go to the server, the first field.
  const bool askingPassword = !m_values.server.empty() && !m_values.user.empty() && m_values.password.empty();
  CallAfter([this, askingPassword] { (askingPassword ? static_cast<wxWindow*>(m_password) : m_server)->SetFocus(); });
  return true;
}

void CSelectServer::ShowServer(const std::string& name) {
  SelectServerValues v = m_values;
  v.port = std::atoi(FromWx(m_port->GetValue()).c_str());
  m_values = ServerValuesFor(name, v, false);
  m_values.always_prompt = m_alwaysPrompt->GetValue();
  Fill(m_values);
}

std::vector<std::string> CSelectServer::Entries() const {
  std::vector<std::string> entries;
  for (unsigned i = 0; i < m_server->GetCount(); ++i) entries.push_back(FromWx(m_server->GetString(i)));
  return entries;
}

bool CSelectServer::TransferDataFromWindow() {
  SelectServerValues v;
  v.server = FromWx(m_server->GetValue());
  v.user = FromWx(m_user->GetValue());
  v.password = FromWx(m_password->GetValue());
  v.ssl = m_ssl->GetValue() ? 1 : 0;
  v.make_default = m_default->GetValue();
  v.always_prompt = m_alwaysPrompt->GetValue();
  // Refused values keep the dialog open before anything is stored: a password in the stored
  // form would be taken for a scrambled one when read back.
  if (!ParsePort(FromWx(m_port->GetValue()), v.port)) {
    wxMessageBox(server_text::kPortRange, GetTitle(), wxOK | wxICON_EXCLAMATION, this);
    m_port->SetFocus();
    return false;
  }
  if (IsRefusedServerPassword(v.password)) {
    wxMessageBox(server_text::kInvalidPassword, GetTitle(), wxOK | wxICON_EXCLAMATION, this);
    m_password->SetFocus();
    return false;
  }
  ApplyServerSelection(v, Entries());
  m_values = v;
  return true;
}

}  // namespace tarn::ui
