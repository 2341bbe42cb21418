#pragma once
// The Tallvex macro manager: lists the macros of the store (all of them, or those that apply to
// one transaction's document) and creates, edits and deletes them through the macro editor. OK
// writes the user's macro file; closing otherwise keeps the changes in memory only.
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "macros/macro_editor.h"

class CEDIDictionaryManager;
class wxButton;
class wxListCtrl;
class wxListEvent;

namespace tarn::ui {

class CTallvexMacroManager : public wxDialog {
 public:
  // Runs the editor on the values; true (and the values as read) on OK. The dialog's own runs
  // the editor dialog modally; tests hand in one that answers at once.
  using EditorRunner = std::function<bool(MacroEditorValues& values)>;

  // `element` presets a new macro; `context` is a macro of the store to select and edit at once
  // (its filter replaces `filter`); `create` starts with Create. Both happen once the dialog shows.
  // `dictionaries` serves the editor's document lists (not owned; null: none).
  CTallvexMacroManager(wxWindow* parent, CEDIDictionaryManager* dictionaries, CTallvexMacroStore& store,
                       const MacroManagerFilter& filter, std::string element = {}, CTallvexMacro* context = nullptr,
                       bool create = false);

  void SetEditorRunner(EditorRunner runner) { m_runEditor = std::move(runner); }
  // What the dialog was opened with.
  const MacroManagerFilter& GetFilter() const { return m_filter; }
  const std::string& GetElement() const { return m_element; }
  CTallvexMacro* GetContextMacro() const { return m_context; }
  bool IsCreating() const { return m_create; }
  wxListCtrl* GetList() const { return m_list; }
  wxButton* GetEditButton() const { return m_edit; }
  wxButton* GetDeleteButton() const { return m_delete; }
  // The macro of a row; null when none.
  CTallvexMacro* GetRowMacro(long row) const;
  // The row of a macro; -1 when it has none.
  long FindRow(const CTallvexMacro* macro) const;

  // The store's macros (those of the filter) into the list; the dialog shows them from the
  // moment it is made. Nothing is taken back on closing: Create, Edit and Delete change the
  // store at the click, and OK writes the user's file.
  bool TransferDataToWindow() override;
  void FillList();
  void Create();
  // Edit and Delete work on the one selected row; nothing happens otherwise.
  void Edit();
  void Delete();
  // OK: writes the user's macro file, then closes; false when the file could not be written.
  bool SaveAndClose();
  // What opening does once the dialog shows: select and edit the context macro, or create.
  void RunOpeningActions();

 private:
  long AddRow(CTallvexMacro* macro);
  void SetRow(long row, CTallvexMacro* macro);
  long SingleSelection() const;
  void UpdateButtons();
  bool RunEditorDialog(MacroEditorValues& values);

  CEDIDictionaryManager* m_dictionaries;
  CTallvexMacroStore& m_store;
  MacroManagerFilter m_filter;
  std::string m_element;
  CTallvexMacro* m_context = nullptr;
  bool m_create = false;
  EditorRunner m_runEditor;
  wxListCtrl* m_list = nullptr;
  wxButton* m_edit = nullptr;
  wxButton* m_delete = nullptr;
};

}  // namespace tarn::ui
