#pragma once
// The modal property sheets: "Envelope Properties", "Group Properties" and "Transaction
// Properties". Each shows one page (tools/envelope_sheet, group_sheet, txn_sheet) that the
// caller has filled; OK saves the page (a failed check keeps the sheet open), Cancel and
// Escape leave everything as it was.
#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/longlong.h>

class wxChoice;
class wxComboBox;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;

namespace tarn {
class CEnvGeneralPage;
class CGrpGeneralProperty;
class CTxnGeneralProperty;
class CEdifactTxnGeneralPage;
class CHL7TxnGeneralPage;
class CPropertyGridModel;
struct PropertyPageHost;
}  // namespace tarn

namespace tarn::ui {

class CHalvernPropertyGridControl;

// Shows a sheet modally and gives wxID_OK or wxID_CANCEL. The window tests put a runner of
// their own in place (it works the sheet as a user would and gives the button).
using SheetRunner = std::function<int(wxDialog&)>;
void SetSheetRunner(SheetRunner runner);
int RunSheet(wxDialog& sheet);

// A sheet of one property-grid page.
class CGridSheet : public wxDialog {
 public:
  CHalvernPropertyGridControl* GetGrid() const { return grid_; }
  bool TransferDataFromWindow() override;

 protected:
  CGridSheet(wxWindow* parent, const std::string& title);
  // Gives the page's questions and messages a window, posts its work after the current event,
  // builds the grid from the model and focuses its focus row.
  void Attach(PropertyPageHost& host, CPropertyGridModel& model);
  virtual bool SavePage() = 0;

 private:
  CHalvernPropertyGridControl* grid_;
};

class CEnvPropertySheet : public CGridSheet {
 public:
  // Builds the page (its fields set by the caller).
  CEnvPropertySheet(wxWindow* parent, CEnvGeneralPage& page);

 private:
  bool SavePage() override;
  CEnvGeneralPage& page_;
};

class CGrpPropertySheet : public CGridSheet {
 public:
  CGrpPropertySheet(wxWindow* parent, CGrpGeneralProperty& page);

 private:
  bool SavePage() override;
  CGrpGeneralProperty& page_;
};

// The EDIFACT and HL7 transaction pages.
class CTxnGridSheet : public CGridSheet {
 public:
  CTxnGridSheet(wxWindow* parent, CEdifactTxnGeneralPage& page);
  CTxnGridSheet(wxWindow* parent, CHL7TxnGeneralPage& page);

 private:
  bool SavePage() override;
  CEdifactTxnGeneralPage* edifact_ = nullptr;
  CHL7TxnGeneralPage* hl7_ = nullptr;
};

// The transaction page of X12 and the other standards: transaction set, control number,
// version (EDIFACT only) and implementation convention reference.
class CTxnPropertySheet : public wxDialog {
 public:
  CTxnPropertySheet(wxWindow* parent, CTxnGeneralProperty& page);
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

  wxComboBox* TxnCombo() const { return txn_; }
  wxTextCtrl* ControlEdit() const { return control_; }
  wxComboBox* VersionCombo() const { return version_; }
  wxTextCtrl* IcRefEdit() const { return icRef_; }

 private:
  void OnVersionChanged(wxCommandEvent& event);
  // Typing in the transaction list selects the first set whose identifier or title begins with
  // what was typed.
  void OnTxnChar(wxKeyEvent& event);
  void FillTxnCombo();

  CTxnGeneralProperty& page_;
  wxStaticText* txnLabel_;
  wxComboBox* txn_;
  wxTextCtrl* control_;
  wxStaticText* versionLabel_;
  wxComboBox* version_;
  wxStaticText* icRefLabel_;
  wxTextCtrl* icRef_;
  std::string typed_;
  wxLongLong lastTyped_ = 0;
};

}  // namespace tarn::ui
