#pragma once
// CSelectServer: the modal dialog in which the user chooses the EDI server to work with and
// enters the login for it. The work it does on OK is ApplyServerSelection (net/select_server).
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "net/select_server.h"

class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

namespace tarn::ui {

enum SelectServerControlId {
  kIdServerDefault = 1000,
  kIdServerUser = 1005,
  kIdServerPassword = 1006,
  kIdServerAlwaysPrompt = 1009,
  kIdServerPort = 1011,
  kIdServerSsl = 1016,
  kIdServerCombo = 1024,
};

class CSelectServer : public wxDialog {
 public:
  // `preset`: the server, user, password and port the caller fills in (a failed server).
  CSelectServer(wxWindow* parent, const SelectServerValues& preset = {});

  const SelectServerValues& Values() const { return m_values; }

  bool TransferDataToWindow() override;
  // Checks the port and the password (the dialog stays open on a refused value), then stores
  // what OK stores.
  bool TransferDataFromWindow() override;

  // Fills the other controls for a server name, as typing or choosing it does.
  void ShowServer(const std::string& name);

 private:
  void Fill(const SelectServerValues& v);
  std::vector<std::string> Entries() const;

  SelectServerValues m_values;
  bool m_filling = false;  // the controls are being filled: their change events are not the user's
  wxComboBox* m_server = nullptr;
  wxTextCtrl* m_port = nullptr;
  wxCheckBox* m_default = nullptr;
  wxCheckBox* m_ssl = nullptr;
  wxTextCtrl* m_user = nullptr;
  wxTextCtrl* m_password = nullptr;
  wxCheckBox* m_alwaysPrompt = nullptr;
};

}  // namespace tarn::ui
