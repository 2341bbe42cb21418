#pragma once
// The Tallvex macro editor: standard, document, element and expression of one macro, limited
// to one dictionary version or trading partner when asked. It checks the expression and refuses
// incomplete or invalid macros; it never touches the store (the manager does).
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "macros/macro_editor.h"

class CEDIDictionaryManager;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace tarn::ui {

class CTallvexEditor : public wxDialog {
 public:
  // `dictionaries`: the manager the document lists come from (not owned; null: none);
  // `dataPath`: the dictionary data folder (its "custom" folder holds custom dictionaries).
  CTallvexEditor(wxWindow* parent, CEDIDictionaryManager* dictionaries, const MacroEditorValues& values,
                 std::string dataPath);

  // The values as read by the last accepted OK (the preset ones before).
  const MacroEditorValues& Values() const { return m_values; }
  // The values the controls hold now.
  MacroEditorValues ReadControls() const;

  bool TransferDataToWindow() override;
  // Reads the controls and refuses, with a message, what cannot be saved: the dialog stays open.
  bool TransferDataFromWindow() override;
  // The check button: true when the expression parses; says so unless `silent`.
  bool CheckMacro(bool silent);
  // The text of the last message the dialog had to say (shown unless the run is quiet).
  const std::string& GetLastMessage() const { return m_lastMessage; }

  wxChoice* GetStandardList() const { return m_standard; }
  wxChoice* GetDocumentList() const { return m_document; }
  wxChoice* GetVersionList() const { return m_version; }
  wxTextCtrl* GetElementEdit() const { return m_element; }
  wxTextCtrl* GetExpressionEdit() const { return m_expression; }
  wxTextCtrl* GetQualifierEdit() const { return m_qualifier; }
  wxTextCtrl* GetIdentifierEdit() const { return m_identifier; }
  wxCheckBox* GetVersionLimit() const { return m_versionLimit; }

  // Fill the version and document lists for the selected standard, and the documents for the
  // selected version (as the lists' selection changes do).
  void OnStandardChanged();
  void OnVersionChanged();

 private:
  void Say(const std::string& text);
  void EnableLimits();
  int SelectedStandardId() const;

  MacroEditorValues m_values;
  CEDIDictionaryManager* m_dictionaries;
  std::string m_dataPath;
  std::string m_lastMessage;
  wxChoice* m_standard = nullptr;
  wxChoice* m_document = nullptr;
  wxChoice* m_version = nullptr;
  wxTextCtrl* m_element = nullptr;
  wxTextCtrl* m_expression = nullptr;
  wxTextCtrl* m_qualifier = nullptr;
  wxTextCtrl* m_identifier = nullptr;
  wxCheckBox* m_partnerLimit = nullptr;
  wxCheckBox* m_versionLimit = nullptr;
};

}  // namespace tarn::ui
