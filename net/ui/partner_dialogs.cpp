#include "net/ui/partner_dialogs.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/quiet.h"
#include "common/ui/small_controls.h"
#include "common/ui/wx_text.h"
#include "net/partner_prompt.h"
#include "net/server_texts.h"

namespace tarn::ui {
namespace {
bool g_toldNotInstalled = false;  // the missing partner manager was reported in this run
}  // namespace

void ForgetPartnerManagerNotice() { g_toldNotInstalled = false; }

CVardelAdd::CVardelAdd(wxWindow* parent, const UnknownPartnerRequest& request, CPartnerDatabase* db,
                       std::string server)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxDIALOG_EX_CONTEXTHELP),
      m_request(request),
      m_db(db),
      m_server(std::move(server)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_message = new wxStaticText(this, kIdUnknownMessage, wxEmptyString);
  top->Add(m_message, 0, wxEXPAND | wxALL, 10);
  top->Add(new wxStaticText(this, wxID_ANY, server_text::kWouldYouLike), 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* choices = new wxFlexGridSizer(2, 8, 10);
  auto addChoice = [&](int id, const char* button, const char* text) {
    auto* b = new wxButton(this, id, button);
    choices->Add(b, 0, wxEXPAND);
    choices->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    return b;
  };
  wxButton* create = addChoice(kIdPartnerCreate, server_text::kCreateButton, server_text::kCreateText);
  addChoice(kIdPartnerAdd, server_text::kAddButton, server_text::kAddText);
  addChoice(wxID_CANCEL, server_text::kCancelButton, server_text::kCancelText);
  top->Add(choices, 0, wxLEFT | wxRIGHT, 20);
  m_dontShow = new wxCheckBox(this, kIdDontShowAgain, server_text::kDontShowAgain);
  top->Add(m_dontShow, 0, wxALL, 10);
  create->SetDefault();
  SetSizerAndFit(top);

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { CreatePartner(); }, kIdPartnerCreate);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { AddToPartner(); }, kIdPartnerAdd);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
  Bind(wxEVT_HELP, [](wxHelpEvent&) {});  // help is answered with nothing shown

  m_installed = CVardelLauncher::IsInstalled();
  // Said once a run, over the window that asks, with the setting that names the program here.
  if (!m_installed && !IsQuiet() && !g_toldNotInstalled) {
    g_toldNotInstalled = true;
    wxWindow* over = parent ? wxGetTopLevelParent(parent) : nullptr;
    wxMessageBox(ToWx(std::string(server_text::kCouldNotInitialize) + "\n" + CVardelLauncher::SettingNote()),
                 server_text::kPartnerCaption, wxOK | wxICON_ERROR | wxCENTRE, over);
  }
  ShowValuesFromTheStart(this);
}

bool CVardelAdd::TransferDataToWindow() {
  // Without the partner manager the question keeps its texts: Add and Create say why they fail.
  m_message->SetLabel(ToWx(UnknownPartnerMessage(m_request)));
  if (!m_request.prompting_flag) m_dontShow->Hide();
  SetTitle(server_text::kPartnerCaption);
  FitToContents();
  return true;
}

bool CVardelAdd::TransferDataFromWindow() {
  // "Don't show this again", whichever answer ends the dialog.
  if (m_dontShow->IsShown() && m_dontShow->GetValue()) StopUnknownPartnerPrompting(m_request);
  return true;
}

void CVardelAdd::FitToContents() {
  // The label was sized for its empty text when it was made: size it to the message now, so the
  // rows below it (the check box last) stay inside the dialog.
  m_message->SetMinSize(wxDefaultSize);
  m_message->InvalidateBestSize();
  m_message->SetMinSize(m_message->GetBestSize());
  GetSizer()->SetSizeHints(this);
  Fit();
  PlaceOverParent(this);
}

void PlaceOverParent(wxDialog* dialog) {
  wxWindow* parent = dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
  if (!parent) {
    dialog->CentreOnScreen();
    return;
  }
  const wxRect over = parent->GetScreenRect();
  const wxSize size = dialog->GetSize();
  wxPoint at(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
  const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(parent) == wxNOT_FOUND
                                      ? 0u
                                      : static_cast<unsigned>(wxDisplay::GetFromWindow(parent)))
                            .GetClientArea();
  at.x = std::max(screen.x, std::min(at.x, screen.GetRight() + 1 - size.x));
  at.y = std::max(screen.y, std::min(at.y, screen.GetBottom() + 1 - size.y));
  dialog->Move(at);
}

void CVardelAdd::Finish(int code) {
  TransferDataFromWindow();
  EndModal(code);
}

void CVardelAdd::CreatePartner() {
  const bool started = CreatePartnerFor(m_request, m_launcher, m_server);
  m_result = started ? 1 : 0;
  if (started) {
    Finish(wxID_OK);
    return;
  }
  // Not started: the dialog stays open, saying why.
  if (!IsQuiet())
    wxMessageBox(ToWx(m_launcher.LastError()), server_text::kPartnerCaption, wxOK | wxICON_ERROR, this);
}

void CVardelAdd::AddToPartner() {
  CVardelSelect select(this, m_db);
  if (select.ShowModal() != wxID_OK) return;
  if (AddIdentificationTo(m_request, select.SelectedPartner(), m_launcher, m_server))
    m_result = static_cast<int>(select.SelectedPartner());
  else if (!IsQuiet())
    wxMessageBox(ToWx(m_launcher.LastError()), server_text::kPartnerCaption, wxOK | wxICON_ERROR, this);
  Finish(wxID_OK);
}

CVardelSelect::CVardelSelect(wxWindow* parent, CPartnerDatabase* db)
    : wxDialog(parent, wxID_ANY, server_text::kSelectPartnerCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxDIALOG_EX_CONTEXTHELP) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, server_text::kSelectPartnerLabel), 0, wxALL, 10);
  m_list = new wxBitmapComboBox(this, kIdPartnerList, wxEmptyString, wxDefaultPosition, wxSize(300, -1), 0,
                                nullptr, wxCB_READONLY);
  top->Add(m_list, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  PlaceOverParent(this);
  // Partners of other status, test partners ("T") and production partners ("P").
  const wxBitmap images[] = {wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_MENU, wxSize(16, 16)),
                             wxArtProvider::GetBitmap(wxART_TIP, wxART_MENU, wxSize(16, 16)),
                             wxArtProvider::GetBitmap(wxART_TICK_MARK, wxART_MENU, wxSize(16, 16))};
  for (const SelectablePartner& p : ListSelectablePartners(db)) {
    m_list->Append(ToWx(p.name), images[p.image],
                   reinterpret_cast<void*>(static_cast<std::intptr_t>(p.tpid)));
  }
  Bind(wxEVT_HELP, [](wxHelpEvent&) {});
  // The list's keys are taken here: the toolkit's own handling of a read-only list with images
  // looks for a text field the list does not have, and the keys did nothing. Down and Up choose
  // the next and the previous partner; Return is OK unless a button has the keys.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    wxWindow* focus = FindFocus();
    const bool inList = focus && (focus == m_list || m_list->IsDescendant(focus));
    if (!event.HasAnyModifiers() && inList && (key == WXK_DOWN || key == WXK_UP)) {
      const int count = static_cast<int>(m_list->GetCount());
      const int at = m_list->GetSelection();
      const int next = key == WXK_DOWN ? std::min(at + 1, count - 1) : std::max(at - 1, 0);
      if (count > 0 && next != at) m_list->SetSelection(next);
      return;
    }
    if (!event.HasAnyModifiers() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
        !dynamic_cast<wxButton*>(focus)) {
      EmulateButtonClickIfPresent(wxID_OK);
      return;
    }
    event.Skip();
  });
}

bool CVardelSelect::TransferDataFromWindow() {
  const int sel = m_list->GetSelection();
  if (sel == wxNOT_FOUND) return false;  // nothing chosen: OK does nothing
  m_selected = static_cast<long>(reinterpret_cast<std::intptr_t>(m_list->GetClientData(sel)));
  return true;
}

int AskUnknownPartner(wxWindow* parent, const UnknownPartnerRequest& request, CPartnerDatabase* db,
                      const std::string& server) {
  CVardelAdd dialog(parent, request, db, server);
  if (dialog.ShowModal() == wxID_CANCEL) return CPartnerLookup::kCancelled;
  return dialog.Result();
}

UnknownPartnerPrompt MakeUnknownPartnerPrompt(wxWindow* parent, CPartnerDatabase* db, std::string server) {
  return [parent, db, server = std::move(server)](const UnknownPartnerRequest& request) {
    return AskUnknownPartner(parent, request, db, server);
  };
}

}  // namespace tarn::ui
