#pragma once
// The segment editor ("Segment Edit"): one tab per element position of the segment's
// definition, a chooser for the components of a composite, and the value controls of the shown
// component (text, numeric or code list, with repeats where the dictionary allows them). Every
// change goes into the window-free model (tools/segment_edit); OK writes the values back,
// Cancel leaves the segment as it was. Quick Entry (the button, Ctrl+Q) fills the controls from
// one line of EDI text typed in CSegmentQuickEntry.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "tools/segment_edit.h"

class CEDISeg;
class wxBookCtrlEvent;
class wxChoice;
class wxComboBox;
class wxNotebook;
class wxScrolledWindow;
class wxStaticText;

namespace tarn {
class COurButton;
}

namespace tarn::ui {

// Runs the editor and quick entry dialogs modally; tests put a runner in place that works the
// dialog as a user would and returns the button. Null: ShowModal.
using SegmentDialogRunner = std::function<int(wxDialog&)>;
void SetSegmentDialogRunner(SegmentDialogRunner runner);
int RunSegmentDialog(wxDialog& dialog);

// The numeric edit: digits up to the maximum, one ".", a "-" only first.
class CRealEdit : public wxTextCtrl {
 public:
  CRealEdit(wxWindow* parent, wxWindowID id, int maxDigits, const wxPoint& pos, const wxSize& size);

 private:
  void OnChar(wxKeyEvent& event);
  void OnText(wxCommandEvent& event);
  int m_maxDigits;
};

class CSegmentEdit : public wxDialog {
 public:
  static constexpr int kIdQuickEntry = 1095;

  // `firstElement` (0-based), `firstComponent` (chooser entry, -1 the first) and `firstRepeat`
  // (-1 none) say what is shown first; `openQuickEntry` starts Quick Entry once shown.
  CSegmentEdit(wxWindow* parent, CEDISeg& segment, int standard, int firstElement = 0,
               int firstComponent = -1, int firstRepeat = -1, bool openQuickEntry = false);

  CSegmentEditModel& GetModel() { return m_model; }
  // The element and component-chooser entry shown.
  int GetCurrentElement() const { return m_element; }
  int GetCurrentComponent() const { return m_component; }
  // Shows an element (as a click on its tab) and a component of it.
  void ShowElement(int element, int component = -1, int repeat = -1);
  void ShowComponent(int entry);
  // Gives the keys to the first value control shown (nothing when none is).
  void FocusShownValue();
  // The value control of a row's slot (a wxTextCtrl or a wxComboBox), and the repeat controls.
  wxWindow* GetValueControl(int row, int slot);
  wxChoice* GetRepeatChoice(int row, int slot);
  COurButton* GetAddButton(int row, int slot);
  COurButton* GetDeleteButton(int row, int slot);
  COurButton* GetQuickEntryButton() const { return m_quickButton; }
  wxNotebook* GetTabs() const { return m_tabs; }
  // Types into a value control as the user does (an edit's text, a code list's entry).
  void SetControlText(int row, int slot, const std::string& text);
  // Quick Entry: the dialog, then the parse into the controls. The message it showed (or,
  // quiet, kept back) is GetLastMessage.
  void RunQuickEntry();
  const std::string& GetLastMessage() const { return m_lastMessage; }

  bool TransferDataFromWindow() override;

 private:
  struct SlotControls {
    wxStaticText* name = nullptr;
    wxWindow* value = nullptr;
    wxStaticText* standardLabel = nullptr;
    wxStaticText* standard = nullptr;
    wxChoice* repeat = nullptr;
    COurButton* add = nullptr;
    COurButton* remove = nullptr;
  };
  void BuildControls();
  void ShowRow(int row, bool show);
  void LoadControl(int row, int slot);
  void LoadAllControls();
  void UpdateRepeatButtons(int row, int slot);
  void OnTabChanged(wxBookCtrlEvent& event);
  void OnChooser(wxCommandEvent& event);
  void OnValueChanged(int row, int slot);
  void OnRepeat(int row, int slot, int action);
  void OnCancel(wxCommandEvent& event);
  void Cancel();
  // A row's controls are made when first asked for.
  const SlotControls* Slot(int row, int slot);
  void MakeRowControls(int row);

  CSegmentEditModel m_model;
  std::vector<std::vector<SlotControls>> m_controls;  // per row, per slot; empty until made
  std::vector<int> m_firstIds;                        // per row: the id of its first control
  int m_controlHeight = 0;
  int m_pitch = 60;
  wxNotebook* m_tabs = nullptr;
  wxStaticText* m_title = nullptr;
  wxChoice* m_chooser = nullptr;
  wxStaticText* m_rowTitle = nullptr;
  wxStaticText* m_message = nullptr;
  wxScrolledWindow* m_page = nullptr;
  COurButton* m_quickButton = nullptr;
  std::vector<int> m_chooserRows;
  int m_element = 0;
  int m_component = 0;
  int m_shownTab = -1;
  bool m_loading = false;
  bool m_initialised = false;
  std::string m_lastMessage;
};

// The entry line: its first `protectedLength` characters (the tag and its separator) cannot be
// changed.
class CQuickEntryEdit : public wxTextCtrl {
 public:
  CQuickEntryEdit(wxWindow* parent, wxWindowID id);
  void SetProtectedLength(long length) { m_protected = length; }
  void SetLine(const std::string& line);
  long GetProtectedLength() const { return m_protected; }

 private:
  void OnKeyDown(wxKeyEvent& event);
  void OnFocus(wxFocusEvent& event);
  void OnText(wxCommandEvent& event);
  long m_protected = 0;
  wxString m_accepted;
  bool m_restoring = false;
};

class CSegmentQuickEntry : public wxDialog {
 public:
  // The element list and the line preloaded from the editor's values ("View"
  // "ListQuickEntryPreload" picks the preload mode).
  CSegmentQuickEntry(wxWindow* parent, const CSegmentEditModel& model,
                     const QuickEntrySeparators& separators);
  CQuickEntryEdit* GetEntry() const { return m_entry; }
  wxTextCtrl* GetElementList() const { return m_elements; }
  // The entry line when the dialog ended with OK.
  const std::string& GetResult() const { return m_result; }
  bool TransferDataFromWindow() override;

 private:
  CQuickEntryEdit* m_entry = nullptr;
  wxTextCtrl* m_elements = nullptr;
  std::string m_result;
};

}  // namespace tarn::ui
