/*
 * Puts property pages into modal dialogs, leaving the data and the checks with the page objects. A
 * grid sheet has its page build the model, then Attach connects page, grid and message boxes; OK
 * commits the open editor and calls the derived class's SavePage. The plain transaction sheet
 * copies the page's fields into ordinary controls when it opens and back on OK. A sheet only
 * refers to its page, so the page must outlive it.
 */
#include "tools/ui/property_sheets.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/time.h>

#include "common/ui/wx_text.h"
#include "tools/envelope_sheet.h"
#include "tools/group_sheet.h"
#include "tools/property_pages.h"
#include "tools/tool_texts.h"
#include "tools/txn_sheet.h"
#include "tools/ui/property_grid_control.h"

namespace tarn::ui {

namespace {

SheetRunner& Runner() {
  static SheetRunner runner;
  return runner;
}

// The sheets are not resized by the user; this is the size the grid gets.
const wxSize kGridSize(460, 520);

}  // namespace

// An empty runner brings back ShowModal, because RunSheet tests the function before calling it.
void SetSheetRunner(SheetRunner runner) { Runner() = std::move(runner); }

int RunSheet(wxDialog& sheet) {
  if (Runner()) return Runner()(sheet);
  return sheet.ShowModal();
}

// ---- grid sheets ------------------------------------------------------------------------------

CGridSheet::CGridSheet(wxWindow* parent, const std::string& title)
    : wxDialog(parent, wxID_ANY, ToWx(title), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  grid_ = new CHalvernPropertyGridControl(this);
  grid_->SetMinSize(kGridSize);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid_, 1, wxEXPAND | wxALL, 8);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(sizer);
  // Escape ends the sheet as Cancel does, which skips TransferDataFromWindow, so the page is not
  // saved.
  SetEscapeId(wxID_CANCEL);
}

// A callback the caller has already set stays; only empty ones are filled. This comes before
// Initialize so that they are in place once the grid works on the model.
void CGridSheet::Attach(PropertyPageHost& host, CPropertyGridModel& model) {
  if (!host.askYesNo)
    host.askYesNo = [this](const std::string& text, const std::string& caption) {
      return wxMessageBox(ToWx(text), ToWx(caption), wxYES_NO | wxICON_QUESTION, this) == wxYES;
    };
  if (!host.tell)
    host.tell = [this](const std::string& text) {
      wxMessageBox(ToWx(text), GetTitle(), wxOK | wxICON_WARNING, this);
    };
  if (!host.post)
    host.post = [this](std::function<void()> work) {
      // The work runs from the event loop, after the current handler has returned. Sync follows
      // because the work may have changed the model.
      CallAfter([this, work = std::move(work)] {
        work();
        grid_->Sync();
      });
    };
  grid_->Initialize(&model);
  grid_->FocusInitialProperty();
}

// wxWidgets calls this on OK, and false keeps the dialog open. The editor is committed first, or a
// value still being typed would be missing from what SavePage checks. The Sync after a failed save
// shows what Save may have changed.
bool CGridSheet::TransferDataFromWindow() {
  grid_->CommitEditor();
  grid_->Sync();
  if (!SavePage()) {
    grid_->Sync();
    return false;
  }
  return true;
}

// The base is built before the body runs, so SheetTitle is asked before OnInitDialog. OnInitDialog
// must precede Attach, which hands the page's model to the grid.
CEnvPropertySheet::CEnvPropertySheet(wxWindow* parent, CEnvGeneralPage& page)
    : CGridSheet(parent, page.SheetTitle()), page_(page) {
  page_.OnInitDialog();
  Attach(page_.host, page_.Grid());
}

bool CEnvPropertySheet::SavePage() { return page_.Save(); }

CGrpPropertySheet::CGrpPropertySheet(wxWindow* parent, CGrpGeneralProperty& page)
    : CGridSheet(parent, tooltext::kGroupSheetTitle), page_(page) {
  page_.OnInitDialog();
  Attach(page_.host, page_.Grid());
}

bool CGrpPropertySheet::SavePage() { return page_.Save(); }

// Each constructor sets one of the two pointers and leaves the other null; SavePage tells the
// pages apart by that.
CTxnGridSheet::CTxnGridSheet(wxWindow* parent, CEdifactTxnGeneralPage& page)
    : CGridSheet(parent, tooltext::kTxnSheetTitle), edifact_(&page) {
  page.OnInitDialog();
  Attach(page.host, page.Grid());
}

CTxnGridSheet::CTxnGridSheet(wxWindow* parent, CHL7TxnGeneralPage& page)
    : CGridSheet(parent, tooltext::kTxnSheetTitle), hl7_(&page) {
  page.OnInitDialog();
  Attach(page.host, page.Grid());
}

bool CTxnGridSheet::SavePage() { return edifact_ ? edifact_->Save() : hl7_->Save(); }

// ---- the plain transaction page ---------------------------------------------------------------

CTxnPropertySheet::CTxnPropertySheet(wxWindow* parent, CTxnGeneralProperty& page)
    : wxDialog(parent, wxID_ANY, tooltext::kTxnSheetTitle, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      page_(page) {
  page_.OnInitDialog();
  if (!page_.host.tell)
    page_.host.tell = [this](const std::string& text) {
      wxMessageBox(ToWx(text), GetTitle(), wxOK | wxICON_WARNING, this);
    };
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  txnLabel_ = new wxStaticText(this, 1063, tooltext::kTxnLabelTransaction);
  txn_ =
      new wxComboBox(this, 1009, wxString(), wxDefaultPosition, wxSize(360, -1), 0, nullptr, wxCB_READONLY);
  // Bound on the dialog: a char hook event travels up from the focused window before the list
  // handles the key.
  Bind(wxEVT_CHAR_HOOK, &CTxnPropertySheet::OnTxnChar, this);
  control_ = new wxTextCtrl(this, 1000);
  versionLabel_ = new wxStaticText(this, 1027, tooltext::kTxnLabelVersion);
  version_ =
      new wxComboBox(this, 1005, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
  icRefLabel_ = new wxStaticText(this, 1174, tooltext::kTxnLabelIcRef);
  icRef_ = new wxTextCtrl(this, 1099);
  grid->Add(txnLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(txn_, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, tooltext::kTxnLabelControl), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(control_, 1, wxEXPAND);
  grid->Add(versionLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(version_, 1, wxEXPAND);
  grid->Add(icRefLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(icRef_, 1, wxEXPAND);
  for (const std::string& v : page_.VersionOptions()) version_->Append(ToWx(v));
  version_->Bind(wxEVT_COMBOBOX, &CTxnPropertySheet::OnVersionChanged, this);
  // Hidden controls take no room in a sizer, so visibility is settled before SetSizerAndFit
  // measures the dialog.
  txnLabel_->Show(page_.ShowsTxn());
  txn_->Show(page_.ShowsTxn());
  versionLabel_->Show(page_.ShowsVersion());
  version_->Show(page_.ShowsVersion());
  icRefLabel_->Show(page_.ShowsIcRef());
  icRef_->Show(page_.ShowsIcRef());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 1, wxEXPAND | wxALL, 12);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(sizer);
}

// Entry n of the list stands for TxnOptions()[n], the index TransferDataFromWindow uses. The typed
// text is dropped because it belonged to the earlier list.
void CTxnPropertySheet::FillTxnCombo() {
  txn_->Clear();
  for (std::size_t n = 0; n < page_.TxnOptions().size(); ++n) txn_->Append(ToWx(page_.TxnLabel(n)));
  txn_->SetSelection(page_.InitialTxnOption());
  typed_.clear();
}

// Typing 8 and then 5 within a second searches for "85"; after a longer pause the 5 starts a new
// search. Only Backspace and characters 32 to 126 without Ctrl or Alt are taken; Tab, arrows and
// shortcuts go on through Skip.
void CTxnPropertySheet::OnTxnChar(wxKeyEvent& event) {
  wxWindow* focus = wxWindow::FindFocus();
  const bool inList = focus && (focus == txn_ || focus->GetParent() == txn_);
  const int key = event.GetUnicodeKey();
  const bool plain = !event.HasAnyModifiers() || event.GetModifiers() == wxMOD_SHIFT;
  const bool back = event.GetKeyCode() == WXK_BACK;
  if (!inList || !plain || (!back && (key < 32 || key >= 127))) {
    event.Skip();
    return;
  }
  const wxLongLong now = wxGetLocalTimeMillis();
  // A pause starts a new search, as in any list that finds by typing.
  if (now - lastTyped_ > 1000) typed_.clear();
  lastTyped_ = now;
  if (back) {
    if (!typed_.empty()) typed_.pop_back();
  } else {
    typed_.push_back(static_cast<char>(key));
  }
  const int found = page_.FindTxnOption(typed_);
  // Without a match the selection stays, and the typed text is kept so that Backspace can shorten
  // it.
  if (found >= 0) txn_->SetSelection(found);
}

bool CTxnPropertySheet::TransferDataToWindow() {
  // ChangeValue and the selection setters send no change events, so OnVersionChanged does not run
  // here and the transaction list is filled explicitly.
  control_->ChangeValue(ToWx(page_.control));
  version_->SetStringSelection(ToWx(page_.version));
  icRef_->ChangeValue(ToWx(page_.icRef));
  FillTxnCombo();
  // The keys start in the first field shown, not on a button.
  if (page_.ShowsTxn()) {
    txn_->SetFocus();
  } else {
    control_->SetFocus();
    control_->SelectAll();
  }
  return true;
}

void CTxnPropertySheet::OnVersionChanged(wxCommandEvent&) {
  page_.OnVersionChanged(FromWx(version_->GetStringSelection()));
  FillTxnCombo();
}

bool CTxnPropertySheet::TransferDataFromWindow() {
  page_.control = FromWx(control_->GetValue());
  if (page_.ShowsTxn()) {
    // "(No dictionary)" keeps the set the transaction has.
    const int at = txn_->GetSelection();
    // With nothing selected the identifier becomes empty; an index outside the options makes at()
    // throw.
    const std::string chosen = at == wxNOT_FOUND ? std::string() : page_.TxnOptions().at(std::size_t(at));
    if (chosen != tooltext::kNoDictionary) page_.txnId = chosen;
    if (page_.ShowsVersion()) page_.version = FromWx(version_->GetStringSelection());
  }
  if (page_.ShowsIcRef()) page_.icRef = FromWx(icRef_->GetValue());
  return page_.Save();
}

}  // namespace tarn::ui
