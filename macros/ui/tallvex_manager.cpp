/*
 * Keeps a sorted list of macros in step with the store. Each row carries the pointer of its macro
 * as item data, so the button handlers go from the selected row to the macro, through the editor's
 * values to the store, and back to the row. The list owns nothing: a macro must outlive its row.
 * Opening with a context macro or a new one is deferred until construction is over.
 */
#include "macros/ui/tallvex_manager.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "common/ui/small_controls.h"
#include "common/ui/wx_text.h"
#include "dictionary/edi_dictionary_manager.h"
#include "macros/tallvex_texts.h"
#include "macros/ui/tallvex_editor.h"

namespace tarn::ui {
namespace {

struct Column {
  const char* title;
  int width;
};
// The order is that of the texts MacroRowTexts returns, since SetRow matches the two by index; the
// loops over the columns count to five.
constexpr Column kColumns[] = {
    {"Standard", 60}, {"Document", 60}, {"Macro", 300}, {"Dictionary", 80}, {"Partner", 80}};

}  // namespace

CTallvexMacroManager::CTallvexMacroManager(wxWindow* parent, CEDIDictionaryManager* dictionaries,
                                           CTallvexMacroStore& store, const MacroManagerFilter& filter,
                                           std::string element, CTallvexMacro* context, bool create)
    : wxDialog(parent, wxID_ANY, tallvex_text::kManagerCaption),
      m_dictionaries(dictionaries),
      m_store(store),
      m_filter(context ? MacroFilterOf(*context) : filter),
      m_element(std::move(element)),
      m_context(context),
      m_create(create) {
  // Sorting goes by the first column's text, so a row's index can change when another is inserted.
  // Hold the macro pointer, not the index.
  m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(600, 260),
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_SORT_ASCENDING);
  for (int i = 0; i < 5; ++i)
    m_list->InsertColumn(i, kColumns[i].title, wxLIST_FORMAT_LEFT, kColumns[i].width);
  auto* create_ = new wxButton(this, wxID_ANY, "Create");
  m_edit = new wxButton(this, wxID_ANY, "Edit");
  m_delete = new wxButton(this, wxID_ANY, "Delete");
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  for (wxButton* b : {create_, m_edit, m_delete}) buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 6);
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxEXPAND);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(m_list, 1, wxEXPAND | wxALL, 8);
  top->Add(buttons, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(top);
  // There is no Cancel button: Escape ends the dialog unsaved, as the close box does.
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
      event.Skip();
      return;
    }
    Close();
  });

  create_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Create(); });
  m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Edit(); });
  m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Delete(); });
  // The handler does not skip the event, so the dialog's own OK handling does not run as well and
  // SaveAndClose alone ends the dialog.
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveAndClose(); });
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { Edit(); });
  // A list with rows and none chosen takes the first of them with an arrow key or Space, as a
  // list that has the keys does (the toolkit's own list ignores the keys until a row is current).
  m_list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool moves = key == WXK_DOWN || key == WXK_UP || key == WXK_HOME || key == WXK_END || key == WXK_SPACE;
    if (!moves || event.HasAnyModifiers() || m_list->GetItemCount() == 0 || m_list->GetSelectedItemCount() != 0) {
      event.Skip();
      return;
    }
    // With four rows, Up and End choose row 3; Down, Home and Space choose row 0.
    const long row = key == WXK_UP || key == WXK_END ? m_list->GetItemCount() - 1 : 0;
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(row);
  });

  ShowValuesFromTheStart(this);
  // Left to the event loop, because a modal editor opened here would run inside the constructor,
  // before the caller could show the dialog or set its own editor runner.
  if (m_context || m_create) CallAfter([this] { RunOpeningActions(); });
}

bool CTallvexMacroManager::TransferDataToWindow() {
  FillList();
  return true;
}

void CTallvexMacroManager::FillList() {
  m_list->DeleteAllItems();
  for (CTallvexMacro* macro : ListManagerMacros(m_store, m_filter)) AddRow(macro);
  UpdateButtons();
}

// Gives the standard at insertion because the list sorts on that text; the other columns follow
// once the row exists.
long CTallvexMacroManager::AddRow(CTallvexMacro* macro) {
  const long row = m_list->InsertItem(0, ToWx(macro->GetStandard()));
  SetRow(row, macro);
  return FindRow(macro);  // the sorted list may have moved it
}

void CTallvexMacroManager::SetRow(long row, CTallvexMacro* macro) {
  const std::vector<std::string> texts = MacroRowTexts(*macro);
  for (int column = 0; column < 5; ++column) m_list->SetItem(row, column, ToWx(texts[std::size_t(column)]));
  m_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(macro));
}

// Out-of-range rows give null, so callers can pass the -1 of SingleSelection or FindRow straight
// in.
CTallvexMacro* CTallvexMacroManager::GetRowMacro(long row) const {
  if (row < 0 || row >= m_list->GetItemCount()) return nullptr;
  return reinterpret_cast<CTallvexMacro*>(m_list->GetItemData(row));
}

// Compares pointers, not texts, so two macros that read alike are told apart.
long CTallvexMacroManager::FindRow(const CTallvexMacro* macro) const {
  for (long row = 0; row < m_list->GetItemCount(); ++row)
    if (GetRowMacro(row) == macro) return row;
  return -1;
}

long CTallvexMacroManager::SingleSelection() const {
  if (m_list->GetSelectedItemCount() != 1) return -1;
  return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CTallvexMacroManager::UpdateButtons() {
  const bool one = GetRowMacro(SingleSelection()) != nullptr;
  m_edit->Enable(one);
  m_delete->Enable(one);
}

// The editor dialog's values are copied back only on OK; after a cancel the caller's stay as they
// were.
bool CTallvexMacroManager::RunEditorDialog(MacroEditorValues& values) {
  if (m_runEditor) return m_runEditor(values);
  CTallvexEditor editor(this, m_dictionaries, values, GetDictionaryDataPath());
  if (editor.ShowModal() != wxID_OK) return false;
  values = editor.Values();
  return true;
}

void CTallvexMacroManager::Create() {
  MacroEditorValues values;
  values.standard = CTallvexMacroStore::GetStandardName(m_filter.standard);
  values.document = m_filter.document;
  values.element = m_element;
  values.version = m_filter.version;
  values.partner = m_filter.partner;
  if (!RunEditorDialog(values)) return;
  // The null first argument says that no existing macro is being edited. When the store returns
  // null or a macro without text, no row is added.
  CTallvexMacro* made = m_store.UpdateMacro(nullptr, values.standard, values.document, values.element,
                                            values.expression, values.partner, values.version);
  if (made && !made->GetMacro().empty()) AddRow(made);
}

void CTallvexMacroManager::Edit() {
  const long row = SingleSelection();
  CTallvexMacro* macro = GetRowMacro(row);
  if (!macro) return;
  MacroEditorValues values = MacroEditorValuesOf(*macro, m_filter);
  if (!RunEditorDialog(values)) return;
  CTallvexMacro* result = m_store.UpdateMacro(macro, values.standard, values.document, values.element,
                                              values.expression, values.partner, values.version);
  if (!result) return;
  // The same pointer means this row already stands for the result and is rewritten; a different
  // one gets a row of its own.
  if (result == macro)
    SetRow(row, macro);
  else
    AddRow(result);
}

void CTallvexMacroManager::Delete() {
  const long row = SingleSelection();
  CTallvexMacro* macro = GetRowMacro(row);
  if (!macro) return;
  m_store.RemoveMacro(macro);
  m_list->DeleteItem(row);
  UpdateButtons();
}

bool CTallvexMacroManager::SaveAndClose() {
  const bool saved = m_store.SaveCustomMacros() != 0;
  // EndModal is valid only while the dialog runs modally; otherwise it is hidden. Either way it
  // closes whatever the save returned.
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
  return saved;
}

// A context macro takes precedence over create: even when the filter leaves it out of the list,
// and FindRow gives -1, Create does not run.
void CTallvexMacroManager::RunOpeningActions() {
  if (m_context) {
    const long row = FindRow(m_context);
    if (row < 0) return;
    // Edit works on the selection, so the row must be selected before it is called.
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->SetFocus();
    UpdateButtons();
    Edit();
    return;
  }
  if (m_create) Create();
}

}  // namespace tarn::ui
