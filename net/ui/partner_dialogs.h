#pragma once
// The unknown-partner dialog (CVardelAdd: create a partner with the identification, add it to
// an existing partner, or cancel) and the partner selection dialog (CVardelSelect). Both are
// modal. The work behind them is in net/partner_prompt.
#include <string>

#include <wx/dialog.h>

#include "net/partner_lookup.h"
#include "net/vardel_launcher.h"

class wxBitmapComboBox;
class wxCheckBox;
class wxStaticText;
class wxWindow;

namespace tarn {
class CPartnerDatabase;
}

namespace tarn::ui {

enum PartnerControlId {
  kIdPartnerCreate = 1087,
  kIdDontShowAgain = 1107,
  kIdPartnerAdd = 1112,
  kIdUnknownMessage = 1360,
  kIdPartnerList = 1384,
};

// A missing partner manager is reported by the first question of a run only; this makes the
// next question report it again (a new run in the tests).
void ForgetPartnerManagerNotice();

class CVardelAdd : public wxDialog {
 public:
  // `server`: the partner database's server name ("(local)" is not handed to the tool).
  CVardelAdd(wxWindow* parent, const UnknownPartnerRequest& request, CPartnerDatabase* db,
             std::string server);

  // -1, the start result of "Create" (1), or the partner chosen with "Add".
  int Result() const { return m_result; }
  const wxStaticText* MessageLabel() const { return m_message; }
  // The question's texts, with or without the partner manager.
  bool TransferDataToWindow() override;
  // "Don't show this again" checked: the question is not asked again (Create, Add and Cancel
  // all end the dialog through Finish, which calls it).
  bool TransferDataFromWindow() override;

  // The answers: they start the partner manager at the click (Create stays open, saying why,
  // when it could not be started).
  void CreatePartner();
  void AddToPartner();
  void Finish(int code);

 private:
  // Sizes the dialog to its texts and places it over its parent's window.
  void FitToContents();

  UnknownPartnerRequest m_request;
  CPartnerDatabase* m_db;
  std::string m_server;
  CVardelLauncher m_launcher;
  int m_result = -1;
  bool m_installed = false;
  wxStaticText* m_message = nullptr;
  wxCheckBox* m_dontShow = nullptr;
};

class CVardelSelect : public wxDialog {
 public:
  CVardelSelect(wxWindow* parent, CPartnerDatabase* db);
  // The chosen partner after OK.
  long SelectedPartner() const { return m_selected; }
  wxBitmapComboBox* List() const { return m_list; }
  // OK takes the chosen partner; with nothing chosen it refuses and the dialog stays open.
  bool TransferDataFromWindow() override;

 private:

  wxBitmapComboBox* m_list = nullptr;
  long m_selected = -1;
};

// Places a dialog in the middle of its parent's top-level window, inside the screen (on the
// screen's middle without a parent).
void PlaceOverParent(wxDialog* dialog);

// The unknown-partner question as a partner lookup asks it: -2 after Cancel, else the dialog's
// result.
int AskUnknownPartner(wxWindow* parent, const UnknownPartnerRequest& request, CPartnerDatabase* db,
                      const std::string& server);
UnknownPartnerPrompt MakeUnknownPartnerPrompt(wxWindow* parent, CPartnerDatabase* db, std::string server);

}  // namespace tarn::ui
