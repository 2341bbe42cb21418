/*
 * Builds and runs a modal editor for stored control numbers, with a list of entries on the left
 * and the fields of one entry on the right. The list mirrors the store: column 0 holds the entry's
 * key and columns 1 to 3 its numbers, and an empty column 1 marks an entry that uses the Timer
 * method. Opening fills the list from ReadControlNrs, and selecting a row copies it into the
 * edits. AddOrUpdate and DeleteEntry work from the edits and change both the list and the store.
 * The list also answers whether a key is already stored, so the two must change together.
 */
#include "tools/ui/control_numbers_dialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tools/control_numbers.h"
#include "tools/tool_texts.h"

namespace tarn::ui {
namespace {

// Each byte becomes one character and FromWx turns it back, so stored text passes through the
// controls without any charset guess.
wxString ToWx(const std::string& text) { return wxString::From8BitData(text.data(), text.size()); }
std::string FromWx(const wxString& text) {
  const wxCharBuffer bytes = text.To8BitData();
  // The length comes from the buffer, so zero bytes inside the text survive. The fallback covers a
  // buffer without data, as a std::string must not be built from a null pointer.
  return std::string(bytes.data() ? bytes.data() : "", bytes.length());
}

}  // namespace

CDlgControlNrMgt::CDlgControlNrMgt(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, tooltext::kControlNrsTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(460, 220),
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxBORDER_SUNKEN);
  m_list->AppendColumn(tooltext::kIdentification, wxLIST_FORMAT_LEFT, 180);
  // Wide enough for the headers in this toolkit's font.
  m_list->AppendColumn(tooltext::kEnvelope, wxLIST_FORMAT_LEFT, 85);
  m_list->AppendColumn(tooltext::kGroup, wxLIST_FORMAT_LEFT, 85);
  m_list->AppendColumn(tooltext::kTransaction, wxLIST_FORMAT_LEFT, 95);

  auto* partnerBox = new wxStaticBoxSizer(wxVERTICAL, this, tooltext::kPartnerId);
  auto* partnerGrid = new wxFlexGridSizer(2, wxSize(6, 4));
  partnerGrid->AddGrowableCol(1, 1);
  // Adds one label and edit pair to a two-column grid. The edit lands in column 1, the growable
  // one, and its parent is the static box that surrounds it.
  auto addEdit = [&](wxFlexGridSizer* grid, wxWindow* parentWindow, const char* label) {
    grid->Add(new wxStaticText(parentWindow, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(parentWindow, wxID_ANY);
    grid->Add(edit, 1, wxEXPAND);
    return edit;
  };
  m_qualifier = addEdit(partnerGrid, partnerBox->GetStaticBox(), tooltext::kQualifier);
  m_identifier = addEdit(partnerGrid, partnerBox->GetStaticBox(), tooltext::kIdentifier);
  partnerBox->Add(partnerGrid, 0, wxEXPAND | wxALL, 4);

  auto* methodBox = new wxStaticBoxSizer(wxVERTICAL, this, tooltext::kMethod);
  wxWindow* methodParent = methodBox->GetStaticBox();
  methodBox->Add(new wxStaticText(methodParent, wxID_ANY, tooltext::kMethodNote), 0, wxALL, 4);
  // wxRB_GROUP starts a new group and the Timer button created next joins it, so the two exclude
  // each other. Another radio button created between them would join the group as well.
  m_sequence = new wxRadioButton(methodParent, wxID_ANY, tooltext::kSequence, wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
  m_timer = new wxRadioButton(methodParent, wxID_ANY, tooltext::kTimer);
  auto* radios = new wxBoxSizer(wxHORIZONTAL);
  radios->Add(m_sequence, 0, wxRIGHT, 12);
  radios->Add(m_timer, 0);
  methodBox->Add(radios, 0, wxALL, 4);

  auto* numbersBox = new wxStaticBoxSizer(wxVERTICAL, this, tooltext::kNextInSequence);
  auto* numbersGrid = new wxFlexGridSizer(2, wxSize(6, 4));
  numbersGrid->AddGrowableCol(1, 1);
  const char* labels[3] = {tooltext::kEnvelope, tooltext::kGroup, tooltext::kTransaction};
  // The index is the level used throughout: 0 envelope, 1 group, 2 transaction. Level n belongs to
  // list column n + 1, so the labels and the columns must keep the same order.
  for (int i = 0; i < 3; ++i) m_numbers[i] = addEdit(numbersGrid, numbersBox->GetStaticBox(), labels[i]);
  numbersBox->Add(numbersGrid, 0, wxEXPAND | wxALL, 4);

  m_add = new wxButton(this, wxID_ANY, tooltext::kAdd);
  m_delete = new wxButton(this, wxID_ANY, tooltext::kDelete);
  auto* close = new wxButton(this, wxID_CANCEL, tooltext::kClose);
  // Return closes, as Esc does: the numbers are stored as each is added or deleted.
  close->SetDefault();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(m_add, 0, wxRIGHT, 6);
  buttons->Add(m_delete, 0, wxRIGHT, 6);
  buttons->AddStretchSpacer(1);
  buttons->Add(close, 0);

  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(partnerBox, 0, wxEXPAND | wxBOTTOM, 6);
  right->Add(methodBox, 0, wxEXPAND | wxBOTTOM, 6);
  right->Add(numbersBox, 0, wxEXPAND);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(m_list, 1, wxEXPAND | wxRIGHT, 10);
  body->Add(right, 0, wxEXPAND);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(body, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  SetEscapeId(wxID_CANCEL);

  m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddOrUpdate(); });
  m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteEntry(); });
  m_sequence->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseSequence(); });
  m_timer->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseTimer(); });
  // These events come from typing. The dialog fills the edits with ChangeValue, which sends no
  // wxEVT_TEXT, so code that sets the key must update the buttons itself.
  m_qualifier->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnPartnerEdited(); });
  m_identifier->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnPartnerEdited(); });
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { ShowSelectedRow(); });
  // A key released in the list reloads the edits from the selected row, even when the selection
  // did not move. Skip leaves the key to the list's own handling.
  m_list->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
    ShowSelectedRow();
    event.Skip();
  });
}

void CDlgControlNrMgt::SetPartner(const std::string& qualifier, const std::string& identifier,
                                  const std::string& groupReceiver) {
  // Only the key is kept. It is looked up in TransferDataToWindow, so the preset has to be set
  // before the dialog opens.
  m_preset = qualifier.empty() && identifier.empty() && groupReceiver.empty()
                 ? std::string()
                 : ControlNrsValueName(qualifier, identifier);
}

bool CDlgControlNrMgt::TransferDataToWindow() {
  FillList();
  // Sequence is the starting choice; selecting a Timer row below switches it through
  // ShowSelectedRow.
  m_sequence->SetValue(true);
  const long row = m_preset.empty() ? -1 : FindRow(m_preset);
  if (row >= 0) {
    SelectRow(row);
    m_list->SetFocus();  // the preset partner's row is the one to work on
  } else {
    // Without a preset there is no comma to split at, and the partner edits stay as they are.
    if (m_preset.find(',') != std::string::npos) {
      std::string qualifier, identifier;
      SplitControlNrsName(m_preset, qualifier, identifier);
      m_qualifier->ChangeValue(ToWx(qualifier));
      m_identifier->ChangeValue(ToWx(identifier));
    }
    for (wxTextCtrl* edit : m_numbers) edit->ChangeValue("0");
    // ChangeValue sent no event, so the Add and Delete buttons are brought in line with the key
    // here.
    OnPartnerEdited();
  }
  return true;
}

void CDlgControlNrMgt::FillList() {
  m_list->DeleteAllItems();
  for (const auto& [name, data] : ReadControlNrs()) {
    const long row = m_list->InsertItem(m_list->GetItemCount(), ToWx(name));
    const ControlColumns columns = SplitControlColumns(data);
    m_list->SetItem(row, 1, ToWx(columns.interchange));
    m_list->SetItem(row, 2, ToWx(columns.group));
    m_list->SetItem(row, 3, ToWx(columns.transaction));
  }
}

// Compares without regard to case, so "zz,acme" finds a row "ZZ,ACME" and AddOrUpdate reuses that
// row instead of adding a second one. The first match wins; -1 means no row.
long CDlgControlNrMgt::FindRow(const std::string& key) const {
  const wxString text = ToWx(key);
  for (long row = 0; row < m_list->GetItemCount(); ++row)
    if (m_list->GetItemText(row).IsSameAs(text, false)) return row;
  return -1;
}

std::string CDlgControlNrMgt::EditedKey() const {
  return ControlNrsValueName(FromWx(m_qualifier->GetValue()), FromWx(m_identifier->GetValue()));
}

void CDlgControlNrMgt::SelectRow(long row) {
  m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  // Scrolled to once the list has its size (a list not laid out yet would scroll past its rows).
  CallAfter([this, row] {
    // The call runs later, when rows may have been deleted, so the index is checked again.
    if (row < m_list->GetItemCount()) m_list->EnsureVisible(row);
  });
  // Called directly because a row that was already selected causes no selection event.
  ShowSelectedRow();
}

void CDlgControlNrMgt::ShowSelectedRow() {
  // AddOrUpdate sets this flag while it selects its row, so that the selection event does not
  // overwrite the edits.
  if (m_filling) return;
  const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0) return;
  std::string qualifier, identifier;
  SplitControlNrsName(FromWx(m_list->GetItemText(row, 0)), qualifier, identifier);
  // The method is not stored on its own: an empty first number means Timer.
  const bool timer = m_list->GetItemText(row, 1).empty();
  m_sequence->SetValue(!timer);
  m_timer->SetValue(timer);
  EnableNumbers(!timer);
  for (int level = 0; level < 3; ++level) {
    // A Timer row shows blank numbers, while a Sequence row shows them normalized, even if the
    // list holds them otherwise.
    m_numbers[level]->ChangeValue(
        timer ? wxString() : ToWx(NormalizeControlNumber(FromWx(m_list->GetItemText(row, level + 1)))));
  }
  m_qualifier->ChangeValue(ToWx(qualifier));
  m_identifier->ChangeValue(ToWx(identifier));
  ShowKeyState(true);
}

// The key is looked up in the list, not in the store, so this is cheap enough to run on each
// keystroke.
void CDlgControlNrMgt::OnPartnerEdited() { ShowKeyState(FindRow(EditedKey()) >= 0); }

void CDlgControlNrMgt::ShowKeyState(bool stored) {
  m_add->SetLabel(stored ? tooltext::kUpdate : tooltext::kAdd);
  m_delete->Enable(stored);
}

void CDlgControlNrMgt::EnableNumbers(bool enable) {
  for (wxTextCtrl* edit : m_numbers) edit->Enable(enable);
}

// Works the same from a click or a direct call. Numbers already in the edits stay; blanks left by
// a Timer row become "0".
void CDlgControlNrMgt::ChooseSequence() {
  m_sequence->SetValue(true);
  EnableNumbers(true);
  for (wxTextCtrl* edit : m_numbers)
    if (edit->GetValue().empty()) edit->ChangeValue("0");
}

// The numbers stay visible in the disabled edits, so going back to Sequence brings them back.
// AddOrUpdate ignores them while Timer is chosen.
void CDlgControlNrMgt::ChooseTimer() {
  m_timer->SetValue(true);
  EnableNumbers(false);
}

void CDlgControlNrMgt::AddOrUpdate() {
  const std::string qualifier = FromWx(m_qualifier->GetValue());
  const std::string identifier = FromWx(m_identifier->GetValue());
  // Both halves of the key are required; otherwise nothing changes in the list or the store.
  if (qualifier.empty() || identifier.empty()) return;
  std::string texts[3];
  if (m_sequence->GetValue()) {
    for (int level = 0; level < 3; ++level) {
      texts[level] = NormalizeControlNumber(FromWx(m_numbers[level]->GetValue()));
      // The normalized text goes back into the edit, so the edits, the row and the store show the
      // same number. With Timer the texts stay empty, which blanks the row's number columns.
      m_numbers[level]->ChangeValue(ToWx(texts[level]));
    }
  }
  const std::string key = ControlNrsValueName(qualifier, identifier);
  long row = FindRow(key);
  if (row < 0) row = m_list->InsertItem(m_list->GetItemCount(), ToWx(key));
  for (int level = 0; level < 3; ++level) m_list->SetItem(row, level + 1, ToWx(texts[level]));
  m_filling = true;  // the edits already show the row
  m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_filling = false;
  // Numbers 12, 7 and 301 are stored as "12,7,301"; Timer is stored as empty data.
  const std::string data =
      m_sequence->GetValue() ? texts[0] + "," + texts[1] + "," + texts[2] : std::string();
  if (WriteControlNr(key, data)) ShowKeyState(true);
}

void CDlgControlNrMgt::DeleteEntry() {
  // The entry to delete is the one named in the edits, not the one selected in the list.
  const std::string key = EditedKey();
  const long row = FindRow(key);
  if (row >= 0) m_list->DeleteItem(row);
  DeleteControlNr(key);
  // With no row left selected the buttons return to Add and a disabled Delete. The edits keep
  // their texts, so the entry just deleted can be added again.
  const bool selected = m_list->GetItemCount() > 0 && m_list->GetSelectedItemCount() > 0;
  if (!selected) ShowKeyState(false);
}

}  // namespace tarn::ui
