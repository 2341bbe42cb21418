/*
 * Asks a question in one of two modal boxes and lets the user's check box keep the box from
 * appearing again. Each DoModal first looks up the stored state and returns at once when the
 * question is switched off; otherwise it shows the window and the check box's state is stored as
 * the box ends. The larger box does all its building and sizing in the constructor, from a style
 * value and the message. The plain box takes its caption, message and entry from setters, so these
 * must be called before DoModal.
 */
#include "common/ui/yes_no_dialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "common/utility_texts.h"

namespace tarn {

namespace {

// Expects UTF-8: FromUTF8 gives an empty string when the bytes are not valid.
wxString Wx(const std::string& s) { return wxString::FromUTF8(s); }

wxArtID IconArt(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information: return wxART_INFORMATION;
    case BoxIcon::Question: return wxART_QUESTION;
    case BoxIcon::Warning: return wxART_WARNING;
    case BoxIcon::Error: return wxART_ERROR;
    // BoxIcon::None ends here; the empty id makes the constructor leave the picture out.
    default: return wxArtID();
  }
}

// Design sizes of the box in pixels (the dialog units of the original layout at 8 points).
constexpr int kLabelWidth = 264;   // 176 units
// A horizontal unit is 1.5 pixels (176 units give 264), a vertical one 1.625 (30 units give 48.75,
// rounded to 49).
constexpr int kLabelHeight = 49;   // 30 units
constexpr int kButtonWidth = 75;   // 50 units

}  // namespace

// RemembersAnswer needs its tarn:: here, because the member function of the same name hides the
// free one that decides whether this box may remember at all.
CYesNoAgainDialog::CYesNoAgainDialog(const std::string& message, BoxIcon icon,
                                     const std::string& subkey, const std::string& valueName,
                                     bool machineWide, wxWindow* parent, int style, bool remember)
    : wxDialog(parent, wxID_ANY, utiltext::kAgainBoxTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      set_(ButtonsOfStyle(style)),
      subkey_(subkey),
      value_name_(valueName),
      machine_wide_(machineWide),
      remember_(tarn::RemembersAnswer(remember, subkey, valueName, style)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  const wxArtID art = IconArt(icon);
  if (!art.empty())
    row->Add(new wxStaticBitmap(this, 1204, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
             wxALL, 8);
  label_ = new wxStaticText(this, 1203, Wx(message));
  row->Add(label_, 1, wxALL | wxEXPAND, 8);
  top->Add(row, 1, wxEXPAND);
  check_ = new wxCheckBox(this, 1202, utiltext::kRememberCheck);
  top->Add(check_, 0, wxLEFT | wxRIGHT, 24);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // This order gives the button indexes 0 to 3 that PressButton takes, and OnButton repeats it to
  // find the answer.
  const YesNoButton* specs[4] = {&set_.yesToAll, &set_.yes, &set_.no, &set_.noToAll};
  const int ids[4] = {1025, 6, 7, 1381};
  buttons->AddStretchSpacer();
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new wxButton(this, ids[i], Wx(specs[i]->caption), wxDefaultPosition,
                               wxSize(kButtonWidth, -1));
    // A button the style does not use is created but hidden, so no entry of buttons_ is null and
    // the other methods need no test.
    buttons_[i]->Show(!specs[i]->caption.empty());
    buttons_[i]->Bind(wxEVT_BUTTON, &CYesNoAgainDialog::OnButton, this);
    buttons->Add(buttons_[i], 0, wxALL, 4);
  }
  buttons->AddStretchSpacer();
  top->Add(buttons, 0, wxEXPAND | wxALL, 4);
  SetSizer(top);
  Bind(wxEVT_CLOSE_WINDOW, &CYesNoAgainDialog::OnCloseBox, this);
  // Comes last because it measures the label and check box and works on the buttons and the sizer
  // made above.
  ArrangeFor(message);
}

void CYesNoAgainDialog::ArrangeFor(const std::string& message) {
  // The label grows to fit the message, measured in average characters and lines, within
  // what the screen leaves.
  const MessageExtent extent = MeasureMessage(message);
  // The parent's display counts, since the box is centred on the parent; without a parent the
  // box's own display is used.
  const wxSize screen = wxDisplay(GetParent() ? GetParent() : this).GetClientArea().GetSize();
  const int charWidth = label_->GetCharWidth();
  const int lineHeight = label_->GetCharHeight();
  // Room is what the screen has beyond the design size, and zero when the screen is smaller than
  // that.
  const int roomW = std::max(screen.x - kLabelWidth, 0);
  const int roomH = std::max(screen.y - kLabelHeight, 0);
  growth_ = GrowBox(kLabelWidth, kLabelHeight, charWidth * extent.longest,
                    lineHeight * extent.lines, roomW, roomH, remember_,
                    check_->GetBestSize().y);
  label_->SetMinSize(wxSize(kLabelWidth + growth_.dx, kLabelHeight + growth_.dy));
  check_->Show(remember_);
  // The only button of an OK box is centred; the default button is Yes.
  buttons_[1]->SetDefault();
  // Hidden buttons are passed over, so the focus goes to the leftmost button on show; Enter still
  // means Yes unless another button has the focus.
  if (set_.focusFirst) {
    for (wxButton* b : buttons_)
      if (b->IsShown()) {
        b->SetFocus();
        break;
      }
  } else {
    buttons_[1]->SetFocus();
  }
  // Must follow the label's minimum size and the showing or hiding above, because the sizer works
  // out the window's smallest size from them.
  GetSizer()->SetSizeHints(this);
  CentreOnParent();
}

bool CYesNoAgainDialog::IsChecked() const { return check_->GetValue(); }
void CYesNoAgainDialog::SetChecked(bool checked) { check_->SetValue(checked); }

// Calls the handler directly with a made-up event, so the answer and the check box are handled as
// for a click; index must be 0 to 3 and the box must be showing modally.
void CYesNoAgainDialog::PressButton(int index) {
  wxCommandEvent event(wxEVT_BUTTON, buttons_[index]->GetId());
  event.SetEventObject(buttons_[index]);
  OnButton(event);
}

void CYesNoAgainDialog::OnButton(wxCommandEvent& event) {
  const YesNoButton* specs[4] = {&set_.yesToAll, &set_.yes, &set_.no, &set_.noToAll};
  for (int i = 0; i < 4; ++i) {
    if (event.GetEventObject() != buttons_[i] && event.GetId() != buttons_[i]->GetId()) continue;
    check_state_ = check_->GetValue() ? 1 : 0;
    EndModal(specs[i]->answer);
    return;
  }
}

int CYesNoAgainDialog::EscapeAnswer() const {
  // Closing the box answers as its Cancel button does, else as No, else as the only button.
  for (const YesNoButton* b : {&set_.noToAll, &set_.no})
    if (b->answer == kAnswerCancel) return kAnswerCancel;
  // An answer of 0 marks a button the style does not have, so a box with OK alone falls through to
  // the answer of its yes slot.
  return set_.no.answer ? set_.no.answer : set_.yes.answer;
}

// Takes the place of the default close handling, so that ShowModal returns one of the box's own
// answers.
void CYesNoAgainDialog::OnCloseBox(wxCloseEvent&) {
  check_state_ = check_->GetValue() ? 1 : 0;
  EndModal(EscapeAnswer());
}

int CYesNoAgainDialog::DoModal() {
  if (remember_ && IsAnswerRemembered(machine_wide_, subkey_, value_name_))
    return kAnswerRemembered;
  // With wxID_NONE the Esc key presses no button for the user.
  SetEscapeId(wxID_NONE);
  int answer = ShowModal();
  // A test hook may answer without the buttons: the check box is read here as well.
  check_state_ = check_->GetValue() ? 1 : 0;
  if (answer == wxID_CANCEL) answer = EscapeAnswer();
  // An unticked box is stored too, as false.
  if (remember_) StoreRememberState(machine_wide_, subkey_, value_name_, check_state_ != 0);
  return answer;
}

// ---- the plain box ------------------------------------------------------------------------------

CYesNoDontShowDlg::CYesNoDontShowDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, utiltext::kDontShowTitle) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  label_ = new wxStaticText(this, 1119, wxString(), wxDefaultPosition, wxSize(321, 68));
  row->Add(label_, 1, wxALL | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* yes = new wxButton(this, wxID_YES, utiltext::kDontShowYes);
  auto* no = new wxButton(this, wxID_NO, utiltext::kDontShowNo);
  yes->SetDefault();
  buttons->Add(yes, 0, wxALL, 4);
  buttons->Add(no, 0, wxALL, 4);
  row->Add(buttons, 0, wxALL, 6);
  top->Add(row, 1, wxEXPAND);
  check_ = new wxCheckBox(this, 1114, utiltext::kDontShowCheck);
  top->Add(check_, 0, wxALL, 10);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Press(true); }, wxID_YES);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Press(false); }, wxID_NO);
  // Esc and the title bar's close box act as the No button, so they also pass through Answer.
  SetEscapeId(wxID_NO);
}

void CYesNoDontShowDlg::Answer(int answer) {
  StoreDontShow(entry_, check_->GetValue());
  // Press can be called while the box is not modal; the choice is stored then, but EndModal is
  // valid only in a modal loop.
  if (IsModal()) EndModal(answer);
}

void CYesNoDontShowDlg::Press(bool yes) { Answer(yes ? 1 : 2); }

int CYesNoDontShowDlg::DoModal() {
  // The entry records only that the box is off, so the answer is No even if Yes was pressed when
  // it was ticked.
  if (IsDontShowSet(entry_)) return 2;
  SetTitle(wxString::FromUTF8(caption_));
  label_->SetLabel(wxString::FromUTF8(message_));
  // Wrap puts line breaks into the present label, so it follows SetLabel and precedes the size
  // calculation.
  label_->Wrap(321);
  GetSizer()->SetSizeHints(this);
  CentreOnParent();
  const int answer = ShowModal();
  switch (answer) {
    case 1:
    case 2: return answer;
    case wxID_YES:  // answered without the buttons (a test hook)
      StoreDontShow(entry_, check_->GetValue());
      return 1;
    default:
      StoreDontShow(entry_, check_->GetValue());
      return 2;
  }
}

}  // namespace tarn
