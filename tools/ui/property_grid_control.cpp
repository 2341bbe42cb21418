/*
 * Shows the categories and rows of a CPropertyGridModel as grid properties and sends the user's
 * edits back to it. Rebuild creates the properties, naming each row "r<index>", where the index
 * points into keys_, which holds the row's category and caption. An edit arrives in OnChanged,
 * goes to the model through ApplyEdit and queues one Sync, which either refreshes the values or
 * rebuilds the page when the model's revision has moved. Tab, Return and Esc are caught before the
 * cell editor sees them, so that open edits are committed before the selection moves or the
 * dialog's OK is sent.
 */
#include "tools/ui/property_grid_control.h"

#include <algorithm>

#include <wx/odcombo.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "common/ui/wx_text.h"

namespace tarn::ui {

namespace {

// Different first letters keep row 3 ("r3") and category 3 ("c3") apart, as properties are looked
// up by name.
wxString RowName(int index) { return wxString::Format("r%d", index); }
wxString CategoryName(std::size_t index) { return wxString::Format("c%zu", index); }

// The index of a row property from its name ("r<index>"); past the end for anything else.
std::size_t RowIndex(const wxPGProperty* property) {
  // "r12" gives 12. The value for anything else is the largest size_t, so the callers' check
  // against keys_.size() also rejects categories.
  const wxString name = property->GetName();
  if (!name.StartsWith("r") || property->IsCategory()) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(wxAtoi(name.Mid(1)));
}

// The order of the options is kept, because ShowValue selects an entry of a fixed list by its
// position.
wxArrayString Choices(const std::vector<std::string>& options) {
  wxArrayString out;
  for (const std::string& option : options) out.Add(ToWx(option));
  return out;
}

}  // namespace

CHalvernPropertyGridControl::CHalvernPropertyGridControl(wxWindow* parent, wxWindowID id)
    : wxPropertyGridManager(parent, id, wxDefaultPosition, wxSize(460, 520),
                            wxPG_TOOLBAR | wxPG_DESCRIPTION | wxPG_SPLITTER_AUTO_CENTER | wxTAB_TRAVERSAL) {
  SetExtraStyle(wxPG_EX_MODE_BUTTONS | wxPG_EX_HIDE_PAGE_BUTTONS);
  // Rebuild clears and refills page 0, so the page has to exist before Initialize is called.
  AddPage();
  SetDescBoxHeight(64);
  Bind(wxEVT_PG_CHANGED, &CHalvernPropertyGridControl::OnChanged, this);
  Bind(wxEVT_TEXT, &CHalvernPropertyGridControl::OnEditorText, this);
  Bind(wxEVT_CHAR_HOOK, &CHalvernPropertyGridControl::OnCharHook, this);
  if (wxToolBar* tools = GetToolBar())
    tools->Bind(wxEVT_TOOL, &CHalvernPropertyGridControl::OnToolClicked, this);
}

// A null model leaves an empty grid. Any saved view other than 1 opens as the categorized one.
void CHalvernPropertyGridControl::Initialize(CPropertyGridModel* model) {
  model_ = model;
  Rebuild();
  // The last view chosen in any grid is the view every grid opens in.
  ShowView(GridSettings::DefaultView() == 1 ? 1 : 0);
}

// Read from the grid's own flag, so it is right whether the view was switched by a tool button or
// by the program.
bool CHalvernPropertyGridControl::Alphabetical() const { return GetGrid()->HasFlag(wxPG_HIDE_CATEGORIES); }

// The view number is also the position of its mode button in the tool bar. ToggleTool sends no
// tool event, so a view set here is not saved as the default.
void CHalvernPropertyGridControl::ShowView(int view) {
  EnableCategories(view == 0);
  // The mode buttons show the view chosen by the program too.
  if (wxToolBar* tools = GetToolBar(); tools && tools->GetToolsCount() >= 2) {
    const wxToolBarToolBase* button = tools->GetToolByPos(view);
    if (button) tools->ToggleTool(button->GetId(), true);
  }
  SortIfAlphabetical();
}

// The sort is not kept up by itself: rows are appended in model order, so it is repeated after
// each rebuild and each view change. The categorized view keeps the model's order.
void CHalvernPropertyGridControl::SortIfAlphabetical() {
  if (Alphabetical()) GetGrid()->Sort();
}

void CHalvernPropertyGridControl::OnToolClicked(wxCommandEvent& event) {
  wxToolBar* tools = GetToolBar();
  // The first mode button is "Categorized", the second "Alphabetical".
  const int pos = tools ? tools->GetToolPos(event.GetId()) : wxNOT_FOUND;
  if (pos == 0 || pos == 1) {
    GridSettings::SetDefaultView(pos);
    // The kit switches the view after this handler: the flat list is sorted once it has.
    CallAfter([this] { SortIfAlphabetical(); });
  }
  // The grid manager does the actual switch, so the event has to go on to it.
  event.Skip();
}

void CHalvernPropertyGridControl::Rebuild() {
  // The page and keys_ are cleared together, since each row's name is an index into keys_.
  // Pointers to earlier properties are invalid from here on.
  ClearPage(0);
  keys_.clear();
  if (!model_) return;
  // Only top-level categories start here; AddCategoryTree reaches the nested ones through their
  // parent's name.
  for (const PropertyCategory& category : model_->Categories())
    if (category.parent.empty()) AddCategoryTree(category, nullptr);
  SortIfAlphabetical();
  shownRevision_ = model_->Revision();
  Refresh();
}

void CHalvernPropertyGridControl::AddCategoryTree(const PropertyCategory& category, wxPGProperty* parent) {
  const auto& categories = model_->Categories();
  // The index comes from the element's address, so the argument must be a reference into
  // model_->Categories(); a copy would give a meaningless index.
  const std::size_t index = static_cast<std::size_t>(&category - categories.data());
  auto* property = new wxPropertyCategory(ToWx(category.caption), CategoryName(index));
  property->SetHelpString(ToWx(category.description));
  wxPGProperty* added = parent ? AppendIn(parent, property) : Append(property);
  const auto& rows = model_->Rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].category != category.name) continue;
    // The size before the push_back is the index this row's key is about to get: the first row
    // becomes "r0" and its key keys_[0]. Both steps must stay together and in this order.
    wxPGProperty* row = AppendIn(added, MakeRow(rows[r], static_cast<int>(keys_.size())));
    keys_.push_back({rows[r].category, rows[r].caption});
    if (rows[r].readOnly) SetPropertyReadOnly(row, true);
  }
  // Child categories follow the category's own rows, each with its whole subtree.
  for (const PropertyCategory& child : categories)
    if (child.parent == category.name) AddCategoryTree(child, added);
}

wxPGProperty* CHalvernPropertyGridControl::MakeRow(const CHalvernPropertyValue& row, int index) {
  wxPGProperty* property = nullptr;
  const wxString caption = ToWx(row.caption);
  switch (row.cell) {
    case PropertyCell::Text:
      property = new wxStringProperty(caption, RowName(index), ToWx(row.text));
      break;
    case PropertyCell::Check:
      property = new wxBoolProperty(caption, RowName(index), row.checked);
      property->SetAttribute(wxPG_BOOL_USE_CHECKBOX, true);
      break;
    case PropertyCell::Combo:
      // An editable combo accepts text outside its options; the other kind can only hold one of
      // them.
      if (row.editable)
        property = new wxEditEnumProperty(caption, RowName(index), Choices(row.options), wxArrayInt(),
                                          ToWx(row.text));
      else
        property = new wxEnumProperty(caption, RowName(index), Choices(row.options));
      break;
  }
  property->SetHelpString(ToWx(row.description));
  ShowValue(property, row);
  return property;
}

// Writes to the property only. Setting a value this way sends no change event, so showing the
// model's values does not come back through OnChanged.
void CHalvernPropertyGridControl::ShowValue(wxPGProperty* property, const CHalvernPropertyValue& row) {
  switch (row.cell) {
    case PropertyCell::Text:
      property->SetValue(ToWx(row.text));
      break;
    case PropertyCell::Check:
      property->SetValue(row.checked);
      break;
    case PropertyCell::Combo:
      if (row.editable) {
        property->SetValue(ToWx(row.text));
      } else {
        // A fixed combo holds a position, not a text: with options A, B and C, the text "B" sets
        // 1. A text that is not among the options is shown as unspecified.
        const auto at = std::find(row.options.begin(), row.options.end(), row.text);
        if (at != row.options.end())
          property->SetValue(static_cast<long>(at - row.options.begin()));
        else
          property->SetValueToUnspecified();
      }
      break;
  }
}

void CHalvernPropertyGridControl::Sync() {
  // Cleared first, so a call still waiting from OnChanged finds nothing to do after a direct Sync.
  syncQueued_ = false;
  if (!model_) return;
  if (model_->Revision() != shownRevision_) {
    // Keep the selected row selected across the rebuild.
    Key selected;
    // The selection is remembered by category and caption, because the rebuild deletes the
    // property and may give the row another index. If the row is gone, nothing is selected again.
    if (wxPGProperty* p = GetSelection()) {
      const std::size_t index = RowIndex(p);
      if (index < keys_.size()) selected = keys_[index];
    }
    Rebuild();
    if (wxPGProperty* p = FindRowProperty(selected.category, selected.caption)) SelectProperty(p);
    return;
  }
  // The revision is unchanged, so keys_ still matches the properties and setting the values is
  // enough.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const CHalvernPropertyValue* row = model_->FindRow(keys_[i].category, keys_[i].caption);
    wxPGProperty* property = GetPropertyByName(RowName(static_cast<int>(i)));
    if (row && property) ShowValue(property, *row);
  }
  Refresh();
}

wxPGProperty* CHalvernPropertyGridControl::FindRowProperty(const std::string& category,
                                                           const std::string& caption) const {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].category == category && keys_[i].caption == caption)
      return GetPropertyByName(RowName(static_cast<int>(i)));
  return nullptr;
}

wxPGProperty* CHalvernPropertyGridControl::FindCategoryProperty(const std::string& category) const {
  if (!model_) return nullptr;
  const auto& categories = model_->Categories();
  // A category has no entry in keys_; its position in the model leads to its "c<index>" name.
  for (std::size_t i = 0; i < categories.size(); ++i)
    if (categories[i].name == category) return GetPropertyByName(CategoryName(i));
  return nullptr;
}

// Falls back to the first visible row in the current view's order, passing over category headings.
void CHalvernPropertyGridControl::FocusInitialProperty() {
  const CHalvernPropertyValue* row = model_ ? model_->FocusRow() : nullptr;
  wxPGProperty* p = row ? FindRowProperty(row->category, row->caption) : nullptr;
  // Without a row asked for, the keys start in the first row's value.
  for (auto it = GetGrid()->GetIterator(wxPG_ITERATE_VISIBLE); !p && !it.AtEnd(); ++it)
    if (!(*it)->IsCategory()) p = *it;
  if (p) {
    SelectAndDescribe(p);
    EnsureVisible(p);
  }
}

void CHalvernPropertyGridControl::SelectAndDescribe(wxPGProperty* property) {
  SelectProperty(property, true);
  SetDescription(property->GetLabel(), property->GetHelpString());
}

std::string CHalvernPropertyGridControl::DescriptionShown() const {
  if (!m_pTxtHelpCaption || !m_pTxtHelpContent) return std::string();
  return FromWx(m_pTxtHelpCaption->GetLabel()) + "\n" + FromWx(m_pTxtHelpContent->GetLabel());
}

// Returns false when the row is not shown or the grid refuses the value. On success OnChanged has
// run inside ChangePropertyValue, and the Sync it queued is done at once so the caller sees the
// result.
bool CHalvernPropertyGridControl::EditAsUser(const std::string& category, const std::string& caption,
                                             const wxVariant& value) {
  wxPGProperty* p = FindRowProperty(category, caption);
  if (!p || !GetGrid()->ChangePropertyValue(p, value)) return false;
  if (syncQueued_) Sync();
  return true;
}

void CHalvernPropertyGridControl::OnChanged(wxPropertyGridEvent& event) {
  wxPGProperty* p = event.GetProperty();
  if (!model_ || !p) return;
  const std::size_t index = RowIndex(p);
  if (index >= keys_.size()) return;
  // A copy, so the key stays usable whatever ApplyEdit sets off.
  const Key key = keys_[index];
  const CHalvernPropertyValue* row = model_->FindRow(key.category, key.caption);
  if (!row) return;
  // The model takes text: a check box sends "1" or "0", other cells the text they show.
  const std::string text = row->cell == PropertyCell::Check
                               ? std::string(1, p->GetValue().GetBool() ? '1' : '0')
                               : FromWx(p->GetValueAsString());
  model_->ApplyEdit(key.category, key.caption, text);
  // The empty text has reached the model, so CommitEditor has nothing left to repair for this row.
  // Any other text keeps the mark.
  if (emptied_ && emptiedRow_ == index && text.empty()) emptied_ = false;
  // The page may have changed the grid: shown once this event is over.
  if (!syncQueued_) {
    // Several changes before the queued call runs share a single Sync.
    syncQueued_ = true;
    CallAfter([this] {
      if (syncQueued_) Sync();
    });
  }
}

void CHalvernPropertyGridControl::OnEditorText(wxCommandEvent& event) {
  // Skipped first, so the grid still handles the text on each way out of this method.
  event.Skip();
  wxPGProperty* p = GetSelection();
  auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(GetGrid()->GetEditorControl());
  if (!p || !combo || !p->IsKindOf(wxCLASSINFO(wxEditEnumProperty)) || RowIndex(p) >= keys_.size()) return;
  // Text typed again into the same row withdraws the mark; only a combo left empty counts.
  if (!combo->GetValue().empty()) {
    if (emptied_ && emptiedRow_ == RowIndex(p)) emptied_ = false;
    return;
  }
  emptied_ = true;
  emptiedRow_ = RowIndex(p);
}

void CHalvernPropertyGridControl::CommitEditor() {
  // This can run OnChanged, which may clear emptied_, so the mark is tested only afterwards.
  CommitChangesFromEditor();
  if (!emptied_ || !model_ || emptiedRow_ >= keys_.size()) return;
  emptied_ = false;
  // The grid may take an emptied combo for the list's entry it showed before: the empty text
  // the user left there is what the row holds.
  const Key key = keys_[emptiedRow_];
  // Example: the row held "ABC", the user cleared it and the grid committed "ABC" again. The model
  // still has "ABC", so the empty text is applied here. A row that is already empty needs nothing.
  const CHalvernPropertyValue* row = model_->FindRow(key.category, key.caption);
  if (!row || row->text.empty()) return;
  model_->ApplyEdit(key.category, key.caption, std::string());
  Sync();
}

void CHalvernPropertyGridControl::MoveToRow(bool forward) {
  std::vector<wxPGProperty*> rows;
  for (auto it = GetGrid()->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it)
    if (!(*it)->IsCategory()) rows.push_back(*it);
  wxPGProperty* current = GetSelection();
  auto at = std::find(rows.begin(), rows.end(), current);
  // With no row selected, or a category heading, moving forward starts at the first row and moving
  // backward at the last.
  if (at == rows.end()) {
    if (!rows.empty()) SelectAndDescribe(forward ? rows.front() : rows.back());
    return;
  }
  if (forward ? at + 1 == rows.end() : at == rows.begin()) {
    // Past the last or before the first row the focus goes to the dialog's next control.
    Navigate(forward ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward);
    return;
  }
  SelectAndDescribe(forward ? *(at + 1) : *(at - 1));
}

// The hook sees a key before the focused editor does, and a key that is not skipped goes no
// further.
void CHalvernPropertyGridControl::OnCharHook(wxKeyEvent& event) {
  wxWindow* dialog = wxGetTopLevelParent(this);
  switch (event.GetKeyCode()) {
    case WXK_TAB:
      // Committed before the move, because the commit may rebuild the page; MoveToRow then
      // collects the properties that exist afterwards.
      CommitEditor();
      MoveToRow(!event.ShiftDown());
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      if (dialog && dialog != this) {
        // The edit reaches the model before the dialog handles OK, so its handler finds the value
        // typed last.
        CommitEditor();
        wxWindow* button = dialog->FindWindow(wxID_OK);
        wxCommandEvent command(wxEVT_BUTTON, wxID_OK);
        command.SetEventObject(button ? button : dialog);
        // After the committed edit has been shown.
        dialog->GetEventHandler()->AddPendingEvent(command);
        return;
      }
      break;
    case WXK_ESCAPE:
      if (dialog && dialog != this) {
        // Nothing is committed on Esc: text still open in the editor is not taken into the model.
        wxCommandEvent command(wxEVT_BUTTON, wxID_CANCEL);
        command.SetEventObject(dialog);
        dialog->GetEventHandler()->AddPendingEvent(command);
        return;
      }
      break;
    default:
      break;
  }
  event.Skip();
}

}  // namespace tarn::ui
