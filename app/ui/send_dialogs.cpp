/*
 * Lays out the send dialogs in code and carries their values to and from the controls. CSendTo
 * keeps a working copy, m_values: wx calls TransferDataToWindow to fill the controls when the
 * dialog opens, and TransferDataFromWindow on OK, which replaces the copy once the required fields
 * are filled. The format and the message text go into m_values as they change, the message by way
 * of a nested CSendToMessage. CSendResults is built in its full form and then folded, so that both
 * of its forms share one width.
 */
#include "app/ui/send_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/send_job.h"
#include "common/quiet.h"
#include "common/ui/wx_text.h"
#include "document/command_ids.h"
#include "document/mail_message.h"
#include "net/smtp_texts.h"

namespace tarn::ui {
namespace {

constexpr int kGap = 6;
constexpr int kBorder = 10;
constexpr int kDetailsHeight = 180;

}  // namespace

// ---- Send To ---------------------------------------------------------------------------------

wxTextCtrl* CSendTo::AddEdit(wxFlexGridSizer* grid, const char* label, int id, long style) {
  // Label and field together fill one row of the two-column grid, so the order of the calls is the
  // order of the rows. The new field is a child of the dialog, which destroys it; the pointer
  // returned is for access alone.
  grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* edit = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(320, -1), style);
  grid->Add(edit, 1, wxEXPAND);
  return edit;
}

CSendTo::CSendTo(wxWindow* parent, const SendToSettings& values)
    : wxDialog(parent, wxID_ANY, smtptext::kSendToTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_values(values) {
  // The controls are made empty; TransferDataToWindow puts m_values into them when the dialog is
  // shown.
  auto* top = new wxBoxSizer(wxVERTICAL);

  // The message: addresses, subject, server, attachment.
  auto* grid = new wxFlexGridSizer(2, wxSize(kGap, kGap));
  grid->AddGrowableCol(1, 1);
  top->Add(grid, 0, wxEXPAND | wxALL, kBorder);
  SetSizer(top);
  m_to = AddEdit(grid, smtptext::kSendToLabel, kIdSendTo);
  m_subject = AddEdit(grid, smtptext::kSubjectLabel, kIdSubject);
  m_from = AddEdit(grid, smtptext::kFromLabel, kIdFrom);
  m_server = AddEdit(grid, smtptext::kServerLabel, kIdServer);

  // Port and time-out take digits only.
  const wxTextValidator digits(wxFILTER_DIGITS);
  auto* numbers = new wxBoxSizer(wxHORIZONTAL);
  numbers->Add(new wxStaticText(this, wxID_ANY, smtptext::kPortLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
               kGap);
  // The control keeps its own clone of `digits`, so one local validator can serve both number
  // fields and go out of scope with the constructor.
  m_port = new wxTextCtrl(this, kIdPort, wxString(), wxDefaultPosition, wxSize(70, -1), 0, digits);
  numbers->Add(m_port, 0, wxRIGHT, 3 * kGap);
  numbers->Add(new wxStaticText(this, wxID_ANY, smtptext::kTimeoutLabel), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  m_timeout = new wxTextCtrl(this, kIdTimeout, wxString(), wxDefaultPosition, wxSize(70, -1), 0, digits);
  numbers->Add(m_timeout, 0);
  // An empty cell in the label column. Without it the port and time-out row would land under the
  // labels and shift every later pair by one cell.
  grid->AddSpacer(0);
  grid->Add(numbers, 0);

  m_attachment = AddEdit(grid, smtptext::kAttachmentLabel, kIdAttachment);

  // The format.
  grid->Add(new wxStaticText(this, wxID_ANY, smtptext::kFormatLabel), 0, wxALIGN_CENTER_VERTICAL);
  auto* formats = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP opens the group and the next radio button joins it by being created without the
  // flag. A radio button created between the two would become part of the same choice.
  m_sendEdi =
      new wxRadioButton(this, kIdSendEdi, smtptext::kSendEdi, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_sendHtml = new wxRadioButton(this, kIdSendHtml, smtptext::kSendHtml);
  formats->Add(m_sendEdi, 0, wxRIGHT, 3 * kGap);
  formats->Add(m_sendHtml, 0);
  grid->Add(formats, 0);
  // These events come from the user's clicks. SetValue sends none, which is why
  // TransferDataToWindow calls SelectFormat itself.
  m_sendEdi->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SelectFormat(false); });
  m_sendHtml->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SelectFormat(true); });

  // The login: it keeps to the bottom and stretches with the width.
  auto* login = new wxStaticBoxSizer(wxVERTICAL, this, smtptext::kAuthGroup);
  // The login controls take the static box as their parent, as wx wants for windows placed inside
  // a wxStaticBoxSizer.
  wxStaticBox* box = login->GetStaticBox();
  auto* loginGrid = new wxFlexGridSizer(2, wxSize(kGap, kGap));
  loginGrid->AddGrowableCol(1, 1);
  loginGrid->Add(new wxStaticText(box, wxID_ANY, smtptext::kUserLabel), 0, wxALIGN_CENTER_VERTICAL);
  m_user = new wxTextCtrl(box, kIdUser);
  loginGrid->Add(m_user, 1, wxEXPAND);
  loginGrid->Add(new wxStaticText(box, wxID_ANY, smtptext::kPasswordLabel), 0, wxALIGN_CENTER_VERTICAL);
  m_password = new wxTextCtrl(box, kIdPassword, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
  loginGrid->Add(m_password, 1, wxEXPAND);
  login->Add(loginGrid, 0, wxEXPAND | wxALL, kGap);
  auto* checks = new wxBoxSizer(wxHORIZONTAL);
  m_remember = new wxCheckBox(box, kIdRememberPassword, smtptext::kRememberPassword);
  m_basicAuth = new wxCheckBox(box, kIdBasicAuth, smtptext::kForceBasicAuth);
  checks->Add(m_remember, 0, wxRIGHT, 3 * kGap);
  checks->Add(m_basicAuth, 0);
  login->Add(checks, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  top->AddStretchSpacer(1);
  top->Add(login, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

  // The message text and the buttons.
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  m_messageButton = new wxButton(this, kIdMessageText, smtptext::kAddMessageText);
  m_messageButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditMessage(); });
  bottom->Add(m_messageButton, 0, wxALIGN_CENTER_VERTICAL);
  bottom->AddStretchSpacer(1);
  // Cancel | OK in the desktop's order, as every other dialog has them.
  bottom->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_VERTICAL);
  top->Add(bottom, 0, wxEXPAND | wxALL, kBorder);

  // Fits the window to its content and makes that the smallest size. It has to follow the last
  // Add, or the later rows would not be counted.
  top->SetSizeHints(this);
  CentreOnParent();
}

bool CSendTo::TransferDataToWindow() {
  // ChangeValue fills a field without sending the text event that SetValue would send.
  m_to->ChangeValue(ToWx(m_values.to));
  m_subject->ChangeValue(ToWx(m_values.subject));
  m_from->ChangeValue(ToWx(m_values.from));
  m_server->ChangeValue(ToWx(m_values.server));
  m_attachment->ChangeValue(ToWx(m_values.filename));
  m_user->ChangeValue(ToWx(m_values.username));
  m_password->ChangeValue(ToWx(m_values.password));
  m_port->ChangeValue(ToWx(m_values.port));
  m_timeout->ChangeValue(ToWx(m_values.timeout));
  m_remember->SetValue(m_values.rememberPassword);
  m_basicAuth->SetValue(m_values.useBasicAuth);
  // 1 means HTML and any other number means EDI. A stored 7, for example, selects the EDI button,
  // and SelectFormat(false) then sets m_values.saveType to 0.
  const bool html = m_values.saveType == 1;
  (html ? m_sendHtml : m_sendEdi)->SetValue(true);
  // Must come after the attachment field is filled, since SelectFormat reads the name from the
  // control and writes it back with the ending of the format.
  SelectFormat(html);
  UpdateMessageButton();
  // The first field has the keys with its text selected: typing replaces the stored address.
  m_to->SetFocus();
  m_to->SelectAll();
  return true;
}

bool CSendTo::TransferDataFromWindow() {
  // The controls are read into a copy, so a refused OK leaves m_values as it was. The copy also
  // carries the message text, which has no control in this dialog and would be lost if `v` started
  // out empty.
  SendToSettings v = m_values;
  v.to = FromWx(m_to->GetValue());
  v.subject = FromWx(m_subject->GetValue());
  v.from = FromWx(m_from->GetValue());
  v.server = FromWx(m_server->GetValue());
  v.filename = FromWx(m_attachment->GetValue());
  v.username = FromWx(m_user->GetValue());
  v.password = FromWx(m_password->GetValue());
  v.port = FromWx(m_port->GetValue());
  v.timeout = FromWx(m_timeout->GetValue());
  v.rememberPassword = m_remember->GetValue();
  v.useBasicAuth = m_basicAuth->GetValue();
  v.saveType = m_sendHtml->GetValue() ? 1 : 0;
  if (const char* missing = MissingSendToField(v)) {
    // A quiet run shows no box, but the refusal stands: the result is false either way and the
    // dialog does not end.
    if (!IsQuiet()) wxMessageBox(missing, kAppTitle, wxOK | wxICON_ERROR, this);
    return false;
  }
  m_values = v;
  return true;
}

void CSendTo::SelectFormat(bool html) {
  // Written to m_values at once, not on OK, as the message text is. A caller should therefore take
  // GetValues() only after the dialog ended with OK.
  m_values.saveType = html ? 1 : 0;
  m_attachment->ChangeValue(ToWx(AttachmentNameForFormat(FromWx(m_attachment->GetValue()), html)));
}

void CSendTo::EditMessage() {
  CSendToMessage dialog(this, m_values.message);
  // Cancel in the message dialog keeps the earlier text. OK with an emptied field clears it, and
  // the button goes back to its "add" caption.
  if (dialog.ShowModal() == wxID_OK) m_values.message = dialog.GetMessage();
  UpdateMessageButton();
}

void CSendTo::SetMessage(const std::string& message) {
  m_values.message = message;
  UpdateMessageButton();
}

void CSendTo::UpdateMessageButton() {
  m_messageButton->SetLabel(m_values.message.empty() ? smtptext::kAddMessageText
                                                     : smtptext::kEditMessageText);
  // The two captions may differ in width, so the row is laid out again to give the button its
  // room.
  Layout();
}

// ---- message text ------------------------------------------------------------------------------

CSendToMessage::CSendToMessage(wxWindow* parent, const std::string& message)
    : wxDialog(parent, wxID_ANY, smtptext::kMessageTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // The field has the same id as the button in CSendTo that opens this dialog, so a search by id
  // has to start from the right dialog.
  m_edit = new wxTextCtrl(this, kIdMessageText, ToWx(message), wxDefaultPosition, wxSize(420, 220),
                          wxTE_MULTILINE);
  top->Add(m_edit, 1, wxEXPAND | wxALL, kBorder);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
  SetSizerAndFit(top);
  CentreOnParent();
  // The keys go to the text: a space typed on OK would end the dialog and lose what was typed.
  m_edit->SetFocus();
  // The caret goes behind the existing text, so that typing adds to the message.
  m_edit->SetInsertionPointEnd();
}

std::string CSendToMessage::GetMessage() const { return FromWx(m_edit->GetValue()); }

// ---- results --------------------------------------------------------------------------------------

CSendResults::CSendResults(wxWindow* parent, const std::string& headline,
                           const std::vector<std::string>& lines)
    : wxDialog(parent, wxID_ANY, kAppTitle) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(new wxStaticText(this, kIdHeadline, ToWx(headline)), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT,
            kBorder);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  // With the id wxID_OK the button ends the modal dialog through wx's own handling; no handler is
  // bound for it.
  auto* close = new wxButton(this, wxID_OK, smtptext::kCloseButton);
  close->SetDefault();
  buttons->Add(close, 0, wxEXPAND | wxBOTTOM, kGap);
  auto* details = new wxButton(this, kIdDetails, smtptext::kDetailsButton);
  details->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowDetails(!m_detailsShown); });
  buttons->Add(details, 0, wxEXPAND);
  head->Add(buttons, 0);
  top->Add(head, 0, wxEXPAND | wxALL, kBorder);
  m_detailsLabel = new wxStaticText(this, wxID_ANY, smtptext::kDetailsLabel);
  top->Add(m_detailsLabel, 0, wxLEFT | wxRIGHT, kBorder);
  // A reply of several lines becomes one list line.
  wxArrayString items;
  for (const std::string& line : SendResultLines(lines)) items.Add(ToWx(line));
  m_list = new wxListBox(this, kIdResultList, wxDefaultPosition, wxSize(520, kDetailsHeight), items,
                         wxLB_SINGLE | wxLB_ALWAYS_SB | wxLB_HSCROLL);
  top->Add(m_list, 1, wxEXPAND | wxALL, kBorder);
  SetSizer(top);
  // Both forms take the width of the full one. The window is sized only once the details
  // are hidden: the toolkit keeps the first size a window had before it appears.
  SetSize(top->ComputeFittingWindowSize(this).GetWidth(), -1);
  // m_detailsShown starts as true, matching the freshly built controls. If it started as false,
  // this call would return at once and the label and list would stay visible with no height
  // fitted.
  ShowDetails(false);
  CentreOnParent();
}

void CSendResults::ShowDetails(bool show) {
  if (show == m_detailsShown) return;
  m_detailsShown = show;
  // Label and list are shown or hidden before FitHeight, because the sizer leaves hidden windows
  // out of its measure.
  m_detailsLabel->Show(show);
  m_list->Show(show);
  FitHeight();
}

void CSendResults::FitHeight() {
  // Left, top and width stay; the height follows what is shown.
  const int width = GetSize().GetWidth();
  // Only the height is taken from the sizer. With the list hidden its fitting width may be
  // smaller, and using it would make the window jump sideways at each press of the button.
  const int height = GetSizer()->ComputeFittingWindowSize(this).GetHeight();
  // Held by size hints, which the toolkit keeps when it sizes the window on its own.
  SetSizeHints(width, height, width, height);
  SetSize(width, height);
  Layout();
}

}  // namespace tarn::ui
