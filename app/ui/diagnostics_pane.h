#pragma once
// The Diagnostics pane: a docking pane that lists time-stamped messages with their severity,
// filtered by the severity filter box, and refills itself with the messages recorded for the
// document that becomes current while "Auto refresh" is on. The rows and stores are kept by
// CDiagnosticLog (app/diagnostics.h); the list shows them.
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "app/diagnostics.h"
#include "common/ui/control_bar.h"

class wxCheckBox;
class wxStaticText;
class wxImageList;

namespace tarn {
class CComboBoxExIS;
class COurCheckbox;
class COurStatic;
}

namespace tarn::ui {

class CDebugWindow : public COurControlBarClient {
 public:
  CDebugWindow() = default;
  bool Create(wxWindow* parent);

  void AddEntry(const std::string& text, int severity, long value = 0, bool force = false, bool record = true);
  void SetDocument(const CVeltraDoc* document);
  void Clear(bool clearStore);
  bool RemoveDocument(const CVeltraDoc* document) { return log_.RemoveDocument(document); }
  std::string GetPropertiesItem(bool run) override;

  // ---- what the controls do, callable without clicks ----
  void ChooseFilter(int position);
  void ToggleAutoRefresh(bool on);
  void SelectAll();
  void DeleteSelected();
  void ShowProperties();
  // Copies the selected rows (Copy with the list focused, or from its menu).
  void CopySelected();
  long SelectedCount() const { return list_->GetSelectedItemCount(); }

  CDiagnosticLog& GetLog() { return log_; }
  wxListView* GetList() const { return list_; }
  COurCheckbox* GetAutoRefreshBox() const { return auto_refresh_; }

 private:
  class CDebugList : public wxListView {
   public:
    CDebugList(wxWindow* parent, CDiagnosticLog& log);
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;

   private:
    CDiagnosticLog& log_;
  };

  void Sync();
  void DoLayout();
  void OnSize(wxSizeEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnCommand(wxCommandEvent& event);
  void OnKey(wxKeyEvent& event);

  CDiagnosticLog log_;
  COurStatic* label_ = nullptr;
  CComboBoxExIS* filter_ = nullptr;
  COurCheckbox* auto_refresh_ = nullptr;
  CDebugList* list_ = nullptr;
  wxImageList* images_ = nullptr;
};

// "Diagnostics Entry": one message in full.
class CDebugEntry : public wxDialog {
 public:
  CDebugEntry(wxWindow* parent, const std::string& severity, const std::string& details, int severityClass);
};

}  // namespace tarn::ui
