/*
 * Shows one macro in a dialog, lets the user change it and hands it back only if it passes the
 * checks. Values go in through TransferDataToWindow and come out through ReadControls and
 * TransferDataFromWindow; m_values changes only when OK is accepted. The choices depend on each
 * other in one direction: the standard fills the versions, the version fills the documents, so
 * they must be set in that order. What counts as valid is decided by RefuseMacro and
 * CheckMacroExpression, not by the controls.
 */
#include "macros/ui/tallvex_editor.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "common/quiet.h"
#include "common/ui/wx_text.h"
#include "macros/tallvex_texts.h"

namespace tarn::ui {
namespace {

// The standards in the list's order: shown name, macro-key name, standard id.
struct StandardItem {
  // The three names of a standard are kept apart because the list index is not the id: index 2 is
  // TRADACOMS with id 5.
  const char* shown;
  const char* name;
  int id;
};
// The loops and range checks below use the literal 4, so a new entry has to change them too.
constexpr StandardItem kStandards[] = {
    {"ANSI X12", "X12", 1}, {"UN/EDIFACT", "EDIFACT", 2}, {"TRADACOMS", "TRADACOMS", 5}, {"HL7", "HL7", 3}};

// An empty name, as in a new macro, selects the first entry, X12. An unknown name gives -1, which
// leaves the list without a selection.
int StandardIndexOf(const std::string& name) {
  if (name.empty()) return 0;
  for (int i = 0; i < 4; ++i)
    if (name == kStandards[i].name) return i;
  return -1;
}

// Takes the items by value because it sorts them. The order they came in is lost, so callers look
// up positions in the list as shown, through Items.
void Fill(wxChoice* list, std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  list->Clear();
  for (const std::string& item : items) list->Append(ToWx(item));
}

std::vector<std::string> Items(const wxChoice* list) {
  std::vector<std::string> items;
  for (unsigned i = 0; i < list->GetCount(); ++i) items.push_back(FromWx(list->GetString(i)));
  return items;
}

std::string Selected(const wxChoice* list) {
  const int at = list->GetSelection();
  // No selection gives an empty text, which the callers treat as nothing chosen.
  return at == wxNOT_FOUND ? "" : FromWx(list->GetString(static_cast<unsigned>(at)));
}

// An edit that holds its text in upper case. Not the toolkit's ForceUpper: under GTK 3 that
// leaves the caret in front of each character it puts in, so typed text came out reversed. The
// text is made upper case after each change instead, with the caret and selection kept.
wxTextCtrl* UpperEdit(wxWindow* parent, int width) {
  auto* edit = new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(width, -1));
  edit->Bind(wxEVT_TEXT, [edit](wxCommandEvent& event) {
    // Lets other handlers of the text event run too.
    event.Skip();
    const wxString text = edit->GetValue();
    const wxString upper = text.Upper();
    if (upper == text) return;
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    // ChangeValue sends no text event, where SetValue would call this handler again. It moves the
    // caret, so the selection was read before and is set again after.
    edit->ChangeValue(upper);
    edit->SetSelection(from, to);
  });
  return edit;
}

}  // namespace

// The dictionary manager is used again at each change of standard or version, so it has to live as
// long as the dialog.
CTallvexEditor::CTallvexEditor(wxWindow* parent, CEDIDictionaryManager* dictionaries, const MacroEditorValues& values,
                               std::string dataPath)
    : wxDialog(parent, wxID_ANY, tallvex_text::kEditorCaption),
      m_values(values),
      m_dictionaries(dictionaries),
      m_dataPath(std::move(dataPath)) {
  auto* macroBox = new wxStaticBoxSizer(wxVERTICAL, this, "Macro");
  // The controls inside a box are children of the box itself, not of the dialog.
  wxWindow* mb = macroBox->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, wxSize(6, 6));
  grid->AddGrowableCol(1, 1);
  m_standard = new wxChoice(mb, wxID_ANY);
  // Filled in the order of kStandards, so a list index can be used as an index into that table.
  for (const StandardItem& s : kStandards) m_standard->Append(s.shown);
  m_document = new wxChoice(mb, wxID_ANY, wxDefaultPosition, wxSize(320, -1));
  m_element = UpperEdit(mb, 120);
  grid->Add(new wxStaticText(mb, wxID_ANY, "Standard:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_standard, 0);
  grid->Add(new wxStaticText(mb, wxID_ANY, "Document:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_document, 1, wxEXPAND);
  grid->Add(new wxStaticText(mb, wxID_ANY, "Element:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_element, 0);
  macroBox->Add(grid, 0, wxEXPAND | wxALL, 4);
  auto* exprRow = new wxBoxSizer(wxHORIZONTAL);
  m_expression = new wxTextCtrl(mb, wxID_ANY, wxString(), wxDefaultPosition, wxSize(360, 70), wxTE_MULTILINE);
  auto* check = new wxButton(mb, wxID_ANY, "Check", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  exprRow->Add(new wxStaticText(mb, wxID_ANY, "="), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  exprRow->Add(m_expression, 1, wxEXPAND);
  exprRow->Add(check, 0, wxALIGN_TOP | wxLEFT, 6);
  macroBox->Add(exprRow, 1, wxEXPAND | wxALL, 4);

  auto* optionsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Options");
  wxWindow* ob = optionsBox->GetStaticBox();
  m_partnerLimit = new wxCheckBox(ob, wxID_ANY, "Limit this Macro to this trading partner only");
  m_qualifier = UpperEdit(ob, 50);
  m_identifier = UpperEdit(ob, 180);
  auto* partnerRow = new wxBoxSizer(wxHORIZONTAL);
  partnerRow->Add(new wxStaticText(ob, wxID_ANY, "Qual:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  partnerRow->Add(m_qualifier, 0, wxRIGHT, 10);
  partnerRow->Add(new wxStaticText(ob, wxID_ANY, "Ident:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  partnerRow->Add(m_identifier, 1);
  m_versionLimit = new wxCheckBox(ob, wxID_ANY, "Limit this Macro to this dictionary version only");
  m_version = new wxChoice(ob, wxID_ANY, wxDefaultPosition, wxSize(180, -1));
  optionsBox->Add(m_partnerLimit, 0, wxALL, 4);
  optionsBox->Add(partnerRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  optionsBox->Add(m_versionLimit, 0, wxALL, 4);
  optionsBox->Add(m_version, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(macroBox, 1, wxEXPAND | wxALL, 8);
  top->Add(optionsBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  m_standard->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnStandardChanged(); });
  m_version->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnVersionChanged(); });
  // Check only reports; it neither closes the dialog nor changes m_values.
  check->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CheckMacro(false); });
  m_partnerLimit->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableLimits(); });
  m_versionLimit->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableLimits(); });
  // Return in the expression is OK, as in every other field (with a modifier it breaks the line).
  m_expression->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers())
      EmulateButtonClickIfPresent(wxID_OK);
    else
      event.Skip();
  });
  // Fills the controls at once, so they hold the macro's values even before the dialog is shown.
  // All controls must exist by now.
  TransferDataToWindow();
}

bool CTallvexEditor::TransferDataToWindow() {
  m_standard->SetSelection(StandardIndexOf(m_values.standard));
  // Setting a selection in code sends no choice event, so the dependent lists have to be filled by
  // this call.
  OnStandardChanged();
  m_element->ChangeValue(ToWx(m_values.element));
  m_expression->ChangeValue(ToWx(m_values.expression));
  m_partnerLimit->SetValue(m_values.partnerLimit);
  std::string qualifier, identifier;
  SplitMacroPartner(m_values.partner, qualifier, identifier);
  m_qualifier->ChangeValue(ToWx(qualifier));
  m_identifier->ChangeValue(ToWx(identifier));
  m_versionLimit->SetValue(m_values.versionLimit);
  // Comes after both check boxes are set, as it reads them.
  EnableLimits();
  // The keys start where the user has to write: the element of a new macro, else the expression,
  // its text selected so that what is typed replaces it.
  if (m_values.element.empty()) {
    m_element->SetFocus();
  } else {
    m_expression->SetFocus();
    m_expression->SelectAll();
  }
  return true;
}

int CTallvexEditor::SelectedStandardId() const {
  const int at = m_standard->GetSelection();
  // With no standard selected the lists are filled as for X12. ReadControls gives an empty
  // standard in that case, so OK still refuses.
  return at >= 0 && at < 4 ? kStandards[at].id : 1;
}

void CTallvexEditor::OnStandardChanged() {
  m_version->Clear();
  m_document->Clear();
  const int standard = SelectedStandardId();
  std::vector<std::string> versions = MacroEditorVersions(standard, m_dataPath);
  Fill(m_version, versions);
  const std::vector<std::string> shown = Items(m_version);
  // Three choices in turn: the macro's own version, the default of the standard, such as 6030 for
  // X12, then the first item. Only an empty list leaves -1, no selection.
  int at = m_values.version.empty() ? -1 : FindItemByPrefix(shown, m_values.version);
  if (at < 0) at = FindItemByPrefix(shown, DefaultMacroVersion(standard));
  if (at < 0 && !shown.empty()) at = 0;
  m_version->SetSelection(at);
  OnVersionChanged();
}

void CTallvexEditor::OnVersionChanged() {
  m_document->Clear();
  const std::string version = Selected(m_version);
  if (!version.empty()) Fill(m_document, MacroEditorDocuments(m_dictionaries, SelectedStandardId(), version));
  const std::vector<std::string> shown = Items(m_document);
  // A prefix search, because the items carry a title: "850" finds "850 - Purchase Order". It looks
  // for the document in m_values, so after a change of version the list returns to that document
  // and not to the one last picked.
  int at = m_values.document.empty() ? -1 : FindItemByPrefix(shown, m_values.document);
  if (at < 0 && !shown.empty()) at = 0;
  m_document->SetSelection(at);
}

// A disabled field keeps its text, so switching a limit off and on again loses nothing.
void CTallvexEditor::EnableLimits() {
  m_qualifier->Enable(m_partnerLimit->GetValue());
  m_identifier->Enable(m_partnerLimit->GetValue());
  m_version->Enable(m_versionLimit->GetValue());
}

// Reads the controls without touching m_values, so Check and a refused OK leave the accepted
// values as they were.
MacroEditorValues CTallvexEditor::ReadControls() const {
  MacroEditorValues v;
  const int at = m_standard->GetSelection();
  v.standard = at >= 0 && at < 4 ? kStandards[at].name : "";
  v.document = MacroDocumentOfItem(Selected(m_document));
  v.element = FromWx(m_element->GetValue());
  v.expression = FromWx(m_expression->GetValue());
  v.partnerLimit = m_partnerLimit->GetValue();
  v.versionLimit = m_versionLimit->GetValue();
  // Partner and version are taken only when their limit is ticked. Text left in a disabled field
  // would otherwise limit the macro without the user seeing it.
  if (v.partnerLimit)
    v.partner = JoinMacroPartner(FromWx(m_qualifier->GetValue()), FromWx(m_identifier->GetValue()));
  if (v.versionLimit) v.version = Selected(m_version);
  return v;
}

void CTallvexEditor::Say(const std::string& text) {
  // Stored before the quiet test, so the message can be had even when no box is shown.
  m_lastMessage = text;
  if (!IsQuiet()) wxMessageBox(ToWx(text), tallvex_text::kEditorCaption, wxOK, this);
}

// Checks what the controls hold now. With silent set, just the result is returned and
// m_lastMessage stays as it was.
bool CTallvexEditor::CheckMacro(bool silent) {
  std::string message;
  const bool ok = CheckMacroExpression(ReadControls(), message);
  if (!silent) Say(message);
  return ok;
}

bool CTallvexEditor::TransferDataFromWindow() {
  const MacroEditorValues read = ReadControls();
  const std::string refusal = RefuseMacro(read);
  if (!refusal.empty()) {
    Say(refusal);
    // Returning false keeps the dialog open, so the user can correct the macro.
    return false;
  }
  m_values = read;
  return true;
}

}  // namespace tarn::ui
