#pragma once
// The dialogs of File > Send: CSendTo collects the addresses, subject, attachment name, mail
// server, port, time-out, login and format; CSendToMessage edits the message text that goes
// into the body; CSendResults shows the outcome with the transcript of the exchange. All three
// are modal and live on the stack of the command that shows them. The controls carry the ids
// below, which tests use to find them.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/send_settings.h"

class wxButton;
class wxCheckBox;
class wxFlexGridSizer;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace tarn::ui {

enum SendControlId {
  kIdSendTo = 1016,
  kIdFrom = 1017,
  kIdSubject = 1018,
  kIdServer = 1029,
  kIdUser = 1030,
  kIdPassword = 1031,
  kIdTimeout = 1032,
  kIdAttachment = 1068,
  kIdDetails = 1078,
  kIdHeadline = 1079,
  kIdResultList = 1080,
  kIdPort = 1099,
  kIdRememberPassword = 1105,
  kIdBasicAuth = 1106,
  kIdSendEdi = 1142,
  kIdSendHtml = 1143,
  kIdMessageText = 1218,
};

class CSendTo : public wxDialog {
 public:
  // Shows `values` (the "SendTo" settings as loaded); after OK, GetValues() holds the edits.
  CSendTo(wxWindow* parent, const SendToSettings& values);

  const SendToSettings& GetValues() const { return m_values; }

  bool TransferDataToWindow() override;
  // Reads the controls; the first required field left empty is reported and the dialog stays
  // open with every value kept.
  bool TransferDataFromWindow() override;

  // The format radios: the attachment name takes ".edi" or ".html".
  void SelectFormat(bool html);
  // Button "Add Message Text": edits the message in CSendToMessage.
  void EditMessage();
  // Sets the message as the message dialog's OK does, with the button's caption.
  void SetMessage(const std::string& message);

 private:
  wxTextCtrl* AddEdit(wxFlexGridSizer* grid, const char* label, int id, long style = 0);
  void UpdateMessageButton();

  SendToSettings m_values;
  wxTextCtrl* m_to = nullptr;
  wxTextCtrl* m_subject = nullptr;
  wxTextCtrl* m_from = nullptr;
  wxTextCtrl* m_server = nullptr;
  wxTextCtrl* m_attachment = nullptr;
  wxTextCtrl* m_user = nullptr;
  wxTextCtrl* m_password = nullptr;
  wxTextCtrl* m_port = nullptr;
  wxTextCtrl* m_timeout = nullptr;
  wxCheckBox* m_remember = nullptr;
  wxCheckBox* m_basicAuth = nullptr;
  wxRadioButton* m_sendEdi = nullptr;
  wxRadioButton* m_sendHtml = nullptr;
  wxButton* m_messageButton = nullptr;
};

// "Email Message": the message text, several lines (Enter starts a new line).
class CSendToMessage : public wxDialog {
 public:
  CSendToMessage(wxWindow* parent, const std::string& message);
  std::string GetMessage() const;
  wxTextCtrl* GetEdit() const { return m_edit; }

 private:
  wxTextCtrl* m_edit = nullptr;
};

// The outcome of a send: the headline, and behind "&Details" the transcript, one list line per
// entry. It opens in its short form.
class CSendResults : public wxDialog {
 public:
  CSendResults(wxWindow* parent, const std::string& headline, const std::vector<std::string>& lines);

  void ShowDetails(bool show);
  bool IsDetailsShown() const { return m_detailsShown; }
  wxListBox* GetList() const { return m_list; }

 private:
  void FitHeight();

  bool m_detailsShown = true;
  wxStaticText* m_detailsLabel = nullptr;
  wxListBox* m_list = nullptr;
};

}  // namespace tarn::ui
