#pragma once
// "Manage Control Numbers": lists every partner entry of the control-number store and adds,
// updates and deletes entries, each with the Sequence method (three next numbers) or the Timer
// method. Every change is stored when Add, Update or Delete is pressed; Close only closes.
#include <string>

#include <wx/dialog.h>

class wxButton;
class wxListCtrl;
class wxRadioButton;
class wxTextCtrl;

namespace tarn::ui {

class CDlgControlNrMgt : public wxDialog {
 public:
  explicit CDlgControlNrMgt(wxWindow* parent);

  // Presets the partner "<qualifier>,<identifier>"; all three texts empty: no preset. The group
  // receiver takes part only in that test.
  void SetPartner(const std::string& qualifier, const std::string& identifier,
                  const std::string& groupReceiver);
  // Opening: the stored entries into the list, and the preset partner's row selected (or the
  // preset typed into the edits). There is nothing to take back: the entries are stored by the
  // buttons as they are pressed.
  bool TransferDataToWindow() override;

  // ---- what the buttons and the list do, callable without clicks ----
  void AddOrUpdate();
  void DeleteEntry();
  // Shows the row of the list's selection mark in the edits.
  void ShowSelectedRow();
  void SelectRow(long row);
  void ChooseSequence();
  void ChooseTimer();

  wxListCtrl* GetList() const { return m_list; }
  wxTextCtrl* GetQualifier() const { return m_qualifier; }
  wxTextCtrl* GetIdentifier() const { return m_identifier; }
  wxTextCtrl* GetNumber(int level) const { return m_numbers[level]; }
  wxRadioButton* GetSequence() const { return m_sequence; }
  wxRadioButton* GetTimer() const { return m_timer; }
  wxButton* GetAddButton() const { return m_add; }
  wxButton* GetDeleteButton() const { return m_delete; }

 private:
  void FillList();
  void OnPartnerEdited();
  void EnableNumbers(bool enable);
  // "Update" and Delete enabled when the key has a row, else "Add" and Delete disabled.
  void ShowKeyState(bool stored);
  long FindRow(const std::string& key) const;
  std::string EditedKey() const;

  std::string m_preset;
  wxListCtrl* m_list = nullptr;
  wxTextCtrl* m_qualifier = nullptr;
  wxTextCtrl* m_identifier = nullptr;
  wxTextCtrl* m_numbers[3] = {};
  wxRadioButton* m_sequence = nullptr;
  wxRadioButton* m_timer = nullptr;
  wxButton* m_add = nullptr;
  wxButton* m_delete = nullptr;
  bool m_filling = false;  // edits are being set by the dialog itself
};

}  // namespace tarn::ui
