#pragma once
// The dialogs of the business-validation command: CValidationEULA shows the service agreement
// (Accept or Cancel); CValidationRequest asks for the service's user name and password and
// stores them (the password scrambled); CValidationResponse shows a result that found no
// business rules or ended in a fault. All are modal and live on the stack of the command. The
// controls carry the ids below, which tests use to find them.
#include <string>

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

namespace tarn::ui {

enum ValidationControlId {
  kIdValidationHeadline = 1063,
  kIdValidationUser = 1099,  // also the response dialog's text
  kIdValidationPassword = 1101,
  kIdValidationAgreement = 1215,
};

class CValidationEULA : public wxDialog {
 public:
  // `ssl`: the service is reached over SSL (the agreement's wording depends on it).
  CValidationEULA(wxWindow* parent, bool ssl);
  wxTextCtrl* GetAgreement() const { return m_text; }

 private:
  wxTextCtrl* m_text = nullptr;
};

class CValidationRequest : public wxDialog {
 public:
  // Shows the user name and the password (a stored "::S1:" value shown as the plain password).
  CValidationRequest(wxWindow* parent, const std::string& user, const std::string& storedPassword);

  // OK: stores the user name and the scrambled password, then requires a user name ("Username
  // must be provided." and the dialog stays open when it is empty).
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;
  wxTextCtrl* GetUserEdit() const { return m_user; }
  wxTextCtrl* GetPasswordEdit() const { return m_password; }

 private:
  wxTextCtrl* m_user = nullptr;
  wxTextCtrl* m_password = nullptr;
};

class CValidationResponse : public wxDialog {
 public:
  CValidationResponse(wxWindow* parent, int code, const std::string& response);
  wxStaticText* GetHeadline() const { return m_headline; }
  wxTextCtrl* GetText() const { return m_text; }

 private:
  wxStaticText* m_headline = nullptr;
  wxTextCtrl* m_text = nullptr;
};

}  // namespace tarn::ui
