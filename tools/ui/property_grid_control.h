#pragma once
// The property grid of the property sheets: a wxPropertyGridManager (tool bar with the
// "Categorized" and "Alphabetical" buttons, a description box) that shows a CPropertyGridModel
// and hands every edit back to it. The page's reaction to an edit (rows added or removed,
// categories made read-only, other values set) is shown once the edit has been handled.
#include <string>
#include <vector>

#include <wx/propgrid/manager.h>

#include "tools/property_grid_model.h"

namespace tarn::ui {

class CHalvernPropertyGridControl : public wxPropertyGridManager {
 public:
  static constexpr int kControlId = 112;

  explicit CHalvernPropertyGridControl(wxWindow* parent, wxWindowID id = kControlId);

  // Shows the model (not owned; it outlives the control) in the saved view.
  void Initialize(CPropertyGridModel* model);
  // Shows the model's rows and values as they are now.
  void Sync();
  // Selects and focuses the model's focus row, when there is one.
  void FocusInitialProperty();

  // The grid property of a row or a category; null when it is not shown.
  wxPGProperty* FindRowProperty(const std::string& category, const std::string& caption) const;
  wxPGProperty* FindCategoryProperty(const std::string& category) const;
  // Changes a row as the user does (the grid's change event follows), then shows the result.
  bool EditAsUser(const std::string& category, const std::string& caption, const wxVariant& value);
  // Takes the open editor's value into the model as the user left it: an editable combo the
  // user emptied leaves its row empty.
  void CommitEditor();
  // The description box's caption and text as shown, joined by a line feed.
  std::string DescriptionShown() const;

 private:
  struct Key {
    std::string category, caption;
  };
  void Rebuild();
  void AddCategoryTree(const PropertyCategory& category, wxPGProperty* parent);
  wxPGProperty* MakeRow(const CHalvernPropertyValue& row, int index);
  void ShowValue(wxPGProperty* property, const CHalvernPropertyValue& row);
  void OnChanged(wxPropertyGridEvent& event);
  void OnEditorText(wxCommandEvent& event);
  void OnToolClicked(wxCommandEvent& event);
  // Shows the categorized (0) or the sorted alphabetical (1) view with its mode button down.
  void ShowView(int view);
  bool Alphabetical() const;
  void SortIfAlphabetical();
  void OnCharHook(wxKeyEvent& event);
  void MoveToRow(bool forward);
  // Selects a row from the program (the grid sends no selection event then) and describes it.
  void SelectAndDescribe(wxPGProperty* property);

  CPropertyGridModel* model_ = nullptr;
  unsigned shownRevision_ = 0;
  std::vector<Key> keys_;  // per row property, by its client data
  bool syncQueued_ = false;
  // An editable combo the user emptied, until its row holds the empty text.
  bool emptied_ = false;
  std::size_t emptiedRow_ = 0;
};

}  // namespace tarn::ui
