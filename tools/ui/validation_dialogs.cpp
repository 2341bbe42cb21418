/*
 * Builds three modal wxDialogs, each laid out completely in its constructor. A vertical sizer
 * stacks the controls, and SetSizerAndFit followed by CentreOnParent sizes and places the window,
 * so the caller only has to show it. The login dialog also takes part in wxWidgets' data transfer:
 * TransferDataToWindow runs when the dialog comes up and TransferDataFromWindow when OK is
 * pressed, and there a false result keeps it open. The agreement and response dialogs only display
 * text and report the button that closed them.
 */
#include "tools/ui/validation_dialogs.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/quiet.h"
#include "common/scrambler.h"
#include "common/ui/wx_text.h"
#include "document/command_ids.h"
#include "document/settings.h"
#include "net/validation_service.h"
#include "net/validation_texts.h"

namespace tarn::ui {
namespace {

constexpr int kGap = 6;
constexpr int kBorder = 10;
// A style passed to wxDialog replaces the default one, so wxDEFAULT_DIALOG_STYLE has to be
// included to keep the caption and close box beside the resizable border.
constexpr long kResizable = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;

// `wrap` is a width in pixels; 0 leaves the text unwrapped. The parent window owns the label, so
// callers only add it to a sizer.
wxStaticText* Label(wxWindow* parent, const char* text, int wrap) {
  auto* label = new wxStaticText(parent, wxID_ANY, ToWx(text));
  if (wrap > 0) label->Wrap(wrap);
  return label;
}

}  // namespace

// ---- the agreement ---------------------------------------------------------------------------

CValidationEULA::CValidationEULA(wxWindow* parent, bool ssl)
    : wxDialog(parent, wxID_ANY, validation_text::kEulaCaption) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_text = new wxTextCtrl(this, kIdValidationAgreement, ToWx(ValidationAgreementText(ssl)), wxDefaultPosition,
                          wxSize(660, 200), wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
  top->Add(m_text, 1, wxEXPAND | wxALL, kBorder);
  top->Add(Label(this, validation_text::kEulaPrompt, 640), 0, wxLEFT | wxRIGHT, kBorder);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // wxID_OK and wxID_CANCEL are handled by wxDialog itself: either button ends the modal loop with
  // its id as the result, so no event handler is bound here.
  auto* accept = new wxButton(this, wxID_OK, validation_text::kAccept);
  accept->SetDefault();
  buttons->Add(accept, 0, wxRIGHT, kGap);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, kBorder);
  SetSizerAndFit(top);
  CentreOnParent();
}

// ---- the login -------------------------------------------------------------------------------

CValidationRequest::CValidationRequest(wxWindow* parent, const std::string& user, const std::string& storedPassword)
    : wxDialog(parent, wxID_ANY, validation_text::kDialogCaption, wxDefaultPosition, wxDefaultSize, kResizable) {
  std::string password;
  // If the stored password cannot be unscrambled, the field starts empty rather than showing
  // whatever the call left behind.
  if (!UnscrambledPassword(storedPassword, password)) password.clear();
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(Label(this, validation_text::kLoginPrompt, 380), 0, wxALL, kBorder);
  auto* grid = new wxFlexGridSizer(2, wxSize(kGap, kGap));
  // Only the second column, the one with the edit fields, takes the extra width when the dialog is
  // widened; the captions keep theirs.
  grid->AddGrowableCol(1, 1);
  m_user = new wxTextCtrl(this, kIdValidationUser, ToWx(user), wxDefaultPosition, wxSize(240, -1));
  m_password = new wxTextCtrl(this, kIdValidationPassword, ToWx(password), wxDefaultPosition, wxSize(240, -1),
                              wxTE_PASSWORD);
  grid->Add(Label(this, validation_text::kUsernameLabel, 0), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_user, 1, wxEXPAND);
  grid->Add(Label(this, validation_text::kPasswordLabel, 0), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_password, 1, wxEXPAND);
  top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
  top->Add(Label(this, validation_text::kLoginNoAccount, 380), 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
  top->Add(Label(this, validation_text::kSalesPhone, 0), 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
  // The standard OK button makes wxDialog call TransferDataFromWindow before it closes.
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
  SetSizerAndFit(top);
  CentreOnParent();
}

bool CValidationRequest::TransferDataToWindow() {
  // The keys start in the user name, once the dialog is up (after the box before it has gone).
  CallAfter([this] { m_user->SetFocus(); });
  return wxDialog::TransferDataToWindow();
}

// Returning false leaves the dialog open for another try. With an empty user name, StoreLogin has
// by then already received both values.
bool CValidationRequest::TransferDataFromWindow() {
  // The values are stored before the user name is checked, as the OK button always did.
  const std::string user = FromWx(m_user->GetValue());
  ValidationSettings::StoreLogin(user, FromWx(m_password->GetValue()));
  if (user.empty()) {
    // In quiet mode no box is shown, but the refusal is the same: the focus moves to the user name
    // and false is returned.
    if (!IsQuiet()) wxMessageBox(validation_text::kUsernameRequired, kAppTitle, wxOK, this);
    m_user->SetFocus();
    return false;
  }
  return true;
}

// ---- the response ----------------------------------------------------------------------------

CValidationResponse::CValidationResponse(wxWindow* parent, int code, const std::string& response)
    : wxDialog(parent, wxID_ANY, validation_text::kDialogCaption, wxDefaultPosition, wxDefaultSize, kResizable) {
  std::string headline, text;
  ValidationResponseTexts(code, response, headline, text);
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_headline = new wxStaticText(this, kIdValidationHeadline, ToWx(headline));
  // Wrapping comes before SetSizerAndFit, so that the fitted size allows for all lines of a long
  // headline.
  m_headline->Wrap(480);
  top->Add(m_headline, 0, wxALL, kBorder);
  top->Add(Label(this, validation_text::kResponseLabel, 0), 0, wxLEFT | wxRIGHT, kBorder);
  m_text = new wxTextCtrl(this, kIdValidationUser, ToWx(text), wxDefaultPosition, wxSize(500, 160),
                          wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
  // The text has the only nonzero proportion in this sizer, so it gets all the height gained by
  // resizing.
  top->Add(m_text, 1, wxEXPAND | wxALL, kBorder);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  top->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
  // Besides fitting the dialog, this sets its minimum size, so the resizable border cannot shrink
  // it below the layout.
  SetSizerAndFit(top);
  CentreOnParent();
}

}  // namespace tarn::ui
