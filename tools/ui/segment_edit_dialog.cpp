/*
 * Lets the user edit one EDI segment: a tab picks an element, a list picks a component of a
 * composite, and the values of the row shown are edited in a scrolled page. The model holds the
 * values; controls are loaded from it and each user change goes back to it at once, with m_loading
 * raised while code changes the controls so that loading is not taken for typing. OK writes the
 * model to the segment after a delimiter check, while cancelling restores it. Quick entry is a
 * second dialog in which the segment is typed as one line behind a protected prefix; the line is
 * parsed into the same model and the controls are loaded again.
 */
#include "tools/ui/segment_edit_dialog.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "common/quiet.h"
#include "common/settings_table.h"
#include "common/ui/small_controls.h"
#include "common/ui/wx_text.h"
#include "document/command_ids.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_seg.h"
#include "tools/tool_texts.h"

namespace tarn::ui {

namespace {

// Built on the first call, so a runner may be set from any other static initialiser. Until one is
// set it tests false and the dialogs are shown modally.
SegmentDialogRunner& Runner() {
  static SegmentDialogRunner runner;
  return runner;
}

// Id of the first slot's value control; BuildControls counts up from here.
constexpr int kFirstValueId = 1000;
constexpr int kErrorTabImage = 0;
constexpr int kPageWidth = 640;
constexpr int kPageHeight = 200;

wxFont ArialFont(bool bold) { return wxFont(wxFontInfo().FaceName("Arial").Bold(bold)); }

}  // namespace

void SetSegmentDialogRunner(SegmentDialogRunner runner) { Runner() = std::move(runner); }

// Quick entry is opened through here too, so a runner that is set gets that dialog as well. Its
// return value stands in for ShowModal's: a quick entry line is taken over only for wxID_OK.
int RunSegmentDialog(wxDialog& dialog) {
  if (Runner()) return Runner()(dialog);
  return dialog.ShowModal();
}

// ---- numeric edit ---------------------------------------------------------------------------------

CRealEdit::CRealEdit(wxWindow* parent, wxWindowID id, int maxDigits, const wxPoint& pos, const wxSize& size)
    : wxTextCtrl(parent, id, wxEmptyString, pos, size), m_maxDigits(maxDigits) {
  // Leaves two characters beyond the digits, as a number's text may hold more than digits: 6
  // digits give a limit of 8. A maxDigits of 0 sets no limit. LoadControl later replaces this
  // limit with the slot's own.
  SetMaxLength(maxDigits > 0 ? static_cast<unsigned long>(maxDigits + 2) : 0);
  Bind(wxEVT_CHAR, &CRealEdit::OnChar, this);
  Bind(wxEVT_TEXT, &CRealEdit::OnText, this);
}

// Skipping the event lets the toolkit insert the character; returning without Skip swallows the
// key. Text that arrives without a key press is handled by OnText instead.
void CRealEdit::OnChar(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Navigation and the editing keys other than characters pass.
  if (key < 32 && key != WXK_BACK) {
    event.Skip();
    return;
  }
  // Codes from WXK_START up are arrows, function keys and the like, not characters. They must pass
  // before the cast to char below, which would turn them into unrelated characters.
  if (key >= WXK_START || event.ControlDown()) {
    event.Skip();
    return;
  }
  long from = 0, to = 0;
  GetSelection(&from, &to);
  // The key is judged against the text before the change and the place where it would go in, the
  // start of the selection.
  if (AcceptNumericChar(FromWx(GetValue()), static_cast<int>(from), static_cast<char>(key), m_maxDigits))
    event.Skip();
}

// Filters the whole text after a change, which covers pasted text that OnChar does not see
// character by character.
void CRealEdit::OnText(wxCommandEvent& event) {
  const std::string text = FromWx(GetValue());
  const std::string kept = FilterNumericText(text, m_maxDigits);
  if (kept != text) {
    // The filtered text may be shorter than the caret position: a caret at 5 in a text cut to 3
    // characters goes to 3. It is read before ChangeValue, which moves it.
    const long at = std::min<long>(GetInsertionPoint(), static_cast<long>(kept.size()));
    // ChangeValue sends no text event, so the handler does not call itself.
    ChangeValue(ToWx(kept));
    SetInsertionPoint(at);
  }
  event.Skip();
}

// ---- the editor -----------------------------------------------------------------------------------

CSegmentEdit::CSegmentEdit(wxWindow* parent, CEDISeg& segment, int standard, int firstElement,
                           int firstComponent, int firstRepeat, bool openQuickEntry)
    : wxDialog(parent, wxID_ANY, tooltext::kSegmentEditTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // The wait cursor lasts until the constructor returns.
  wxBusyCursor wait;
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_tabs = new wxNotebook(this, 137);
  top->Add(m_tabs, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  m_title = new wxStaticText(this, 1060, wxEmptyString);
  top->Add(m_title, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  m_chooser = new wxChoice(this, 1066);
  top->Add(m_chooser, 0, wxLEFT | wxTOP, 10);
  m_rowTitle = new wxStaticText(this, wxID_ANY, wxEmptyString);
  top->Add(m_rowTitle, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  m_message = new wxStaticText(this, 1194, wxEmptyString);
  m_message->SetForegroundColour(wxColour(255, 0, 0));
  top->Add(m_message, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  m_page = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxSize(kPageWidth, kPageHeight),
                                wxVSCROLL | wxBORDER_THEME);
  // The page alone has a stretch factor among the rows of the dialog, so extra height goes to the
  // values.
  top->Add(m_page, 1, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The program's own buttons: they take the chosen theme's colours.
  m_quickButton = new COurButton(this, kIdQuickEntry, tooltext::kQuickEntryButton);
  buttons->Add(m_quickButton, 0, wxRIGHT, 20);
  buttons->AddStretchSpacer();
  auto* ok = new COurButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0, wxRIGHT, 8);
  buttons->Add(new COurButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(top);

  wxAcceleratorEntry accel(wxACCEL_CTRL, 'Q', kIdQuickEntry);
  SetAcceleratorTable(wxAcceleratorTable(1, &accel));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { RunQuickEntry(); }, kIdQuickEntry);
  // The accelerator arrives as a menu event and the button as a button event, under the same id;
  // both bindings are needed.
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { RunQuickEntry(); }, kIdQuickEntry);
  Bind(wxEVT_BUTTON, &CSegmentEdit::OnCancel, this, wxID_CANCEL);
  // Escape and the close box cancel as the Cancel button does (the toolkit's own Escape looks
  // for a stock button, which this dialog does not have).
  // Return confirms from any value control, as from a dialog's default button (a button of the
  // dialog that has the keys acts itself).
  SetDefaultItem(ok);
  Bind(wxEVT_CHAR_HOOK, [this, ok](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool plain = !event.HasAnyModifiers();
    if (key == WXK_ESCAPE && IsModal()) Cancel();
    else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && plain && IsModal() &&
             !dynamic_cast<COurButton*>(FindFocus()))
      ok->Click();
    else event.Skip();
  });
  // A modal dialog must end through EndModal, so the event is not skipped then and the default
  // close handling does not run. When the dialog is not modal that handling takes over.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (IsModal()) Cancel();
    else event.Skip();
  });
  m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSegmentEdit::OnTabChanged, this);
  m_chooser->Bind(wxEVT_CHOICE, &CSegmentEdit::OnChooser, this);

  // If Build fails, no tabs or rows are set up and the dialog opens with its frame and buttons
  // only.
  if (m_model.Build(segment, standard)) {
    SetTitle(ToWx(m_model.GetCaption()));
    BuildControls();
    m_quickButton->Enable(m_model.IsQuickEntryEnabled());
    // An element without a tab gives a negative index; the first tab is taken then.
    const int tab = m_model.TabOfElement(firstElement) >= 0 ? m_model.TabOfElement(firstElement) : 0;
    if (!m_model.Tabs().empty()) {
      // Keeps OnTabChanged from answering this selection: it would show the first component and
      // repeat, while the ShowElement call below passes on the ones the caller asked for.
      m_loading = true;
      m_tabs->SetSelection(static_cast<size_t>(tab));
      m_loading = false;
      m_shownTab = tab;
      ShowElement(m_model.Tabs()[static_cast<std::size_t>(tab)].element, firstComponent, firstRepeat);
    }
  }
  SetMinSize(wxSize(700, 460));
  Fit();
  // GTK switches a notebook's page only once it is on screen: the tab of the element shown
  // first is chosen again then.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    const int tab = m_model.TabOfElement(m_element);
    if (event.IsShown() && tab >= 0 && m_tabs->GetSelection() != tab) {
      m_loading = true;
      m_tabs->SetSelection(static_cast<size_t>(tab));
      m_loading = false;
    }
    // The keys go to the value shown first, not to the tabs: what the user types lands there.
    if (event.IsShown()) CallAfter([this] { FocusShownValue(); });
  });
  // Posted rather than called, so that the dialog is fully constructed and events are being
  // handled before a second dialog opens on top of it.
  if (openQuickEntry) CallAfter([this] { RunQuickEntry(); });
  // Chosen before the dialog is up as well: the window manager may activate it after the value
  // has the keys, and the keys stay where the dialog put them.
  FocusShownValue();
  m_initialised = true;
}

// Makes the tabs, measures the row spacing and hands out ids, but creates no value controls. It
// leaves an empty control list for every row of the model, which MakeRowControls takes to mean
// "not made yet".
void CSegmentEdit::BuildControls() {
  m_loading = true;  // adding the first tab selects it before any control exists
  // The tab of an element with a finding carries the error icon.
  auto* icons = new wxImageList(16, 16);
  icons->Add(wxArtProvider::GetBitmap(wxART_ERROR, wxART_OTHER, wxSize(16, 16)));
  // AssignImageList gives the list to the notebook, which deletes it.
  m_tabs->AssignImageList(icons);
  for (const SegmentEditTab& tab : m_model.Tabs()) {
    // The tabs only choose the element: their pages stay empty.
    m_tabs->AddPage(new wxPanel(m_tabs, wxID_ANY, wxDefaultPosition, wxSize(1, 1)), ToWx(tab.label), false,
                    tab.message.empty() ? wxNOT_FOUND : kErrorTabImage);
  }
  // The height depends on the theme and font in use, so it is measured on a throwaway control.
  auto* probe = new wxTextCtrl(m_page, wxID_ANY);
  m_controlHeight = probe->GetBestSize().y;  // one control's height here
  probe->Destroy();
  // A slot takes two lines, the value and the standard's text below it, plus a gap. A control
  // height of 34 gives 80; a height of 20 would give 52, so the minimum of 60 applies.
  m_pitch = std::max(60, 2 * m_controlHeight + 12);
  // Each row's controls are made when it is first shown (a segment of many composites opens at
  // once); their ids are fixed here.
  int id = kFirstValueId;
  const auto& rows = m_model.Rows();
  m_controls.assign(rows.size(), {});
  m_firstIds.clear();
  for (const SegmentEditRow& row : rows) {
    m_firstIds.push_back(id);
    // With repetition a slot uses four ids: value, repeat list, Add and Delete. Rows of 3 and 2
    // slots then start at 1000 and 1012; without repetition they start at 1000 and 1003. The step
    // must agree with the counting in MakeRowControls.
    id += static_cast<int>(row.slots.size()) * (m_model.HasRepetition() ? 4 : 1);
  }
  // Vertical scrolling only, in steps of a third of a slot.
  m_page->SetScrollRate(0, m_pitch / 3);
  m_loading = false;
}

// Creates a row's controls hidden and fills them from the model; ShowRow makes them visible. A row
// out of range or already made is left alone, so callers may ask again freely.
void CSegmentEdit::MakeRowControls(int r) {
  if (r < 0 || static_cast<std::size_t>(r) >= m_controls.size() || !m_controls[static_cast<std::size_t>(r)].empty())
    return;
  const bool loading = m_loading;
  // OnValueChanged returns at once while this is set, so an event sent during creation does not
  // reach the model.
  m_loading = true;
  const wxFont regular = ArialFont(false);
  const wxFont courier(wxFontInfo().Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
  const int height = m_controlHeight;
  int id = m_firstIds[static_cast<std::size_t>(r)];
  const SegmentEditRow& model = m_model.Rows()[static_cast<std::size_t>(r)];
  auto& controls = m_controls[static_cast<std::size_t>(r)];
  for (std::size_t k = 0; k < model.slots.size(); ++k) {
    const SegmentEditSlot& slot = model.slots[k];
    SlotControls c;
    // With a pitch of 80 and a control height of 34, the third slot (k = 2) has its value at 170
    // and its standard line at 206.
    const int y = 10 + m_pitch * static_cast<int>(k);
    const int y2 = y + height + 2;
    c.name = new wxStaticText(m_page, wxID_ANY, ToWx(slot.name), wxPoint(12, y + 4), wxSize(128, -1));
    // Types D and T get a shorter field. The wide one ends at 144 + 220 = 364, just left of the
    // repeat list at 370.
    const bool narrow = slot.type == 'D' || slot.type == 'T';
    const wxSize size(narrow ? 140 : 220, height);
    // The handlers copy these indices and look the slot up when called. A pointer to the
    // SlotControls would not do: `c` is a local, and the vector may move its entries as it grows.
    const int row = r, index = static_cast<int>(k);
    if (slot.kind == EditValueKind::Code) {
      // A drop-down list: the entries come sorted from the model.
      auto* combo = new COurDropDown(m_page, id, wxPoint(144, y), size, true);
      combo->Bind(wxEVT_COMBOBOX, [this, row, index](wxCommandEvent&) { OnValueChanged(row, index); });
      c.value = combo;
    } else {
      wxTextCtrl* edit = slot.kind == EditValueKind::Numeric
                             ? new CRealEdit(m_page, id, slot.maxLength, wxPoint(144, y), size)
                             : new wxTextCtrl(m_page, id, wxEmptyString, wxPoint(144, y), size);
      if (slot.kind == EditValueKind::Text && slot.maxLength > 0)
        edit->SetMaxLength(static_cast<unsigned long>(slot.maxLength));
      edit->Bind(wxEVT_TEXT, [this, row, index](wxCommandEvent& e) {
        // This handler is bound after the edit's own and so is called before it. Without Skip,
        // CRealEdit::OnText would not run and a pasted text would stay unfiltered.
        e.Skip();
        OnValueChanged(row, index);
      });
      c.value = edit;
    }
    c.value->SetFont(regular);
    c.value->Enable(!slot.disabled);
    c.standardLabel = new wxStaticText(m_page, wxID_ANY, tooltext::kStandardLabel, wxPoint(12, y2 + 4));
    c.standard = new wxStaticText(m_page, wxID_ANY, wxEmptyString, wxPoint(144, y2 + 4), wxSize(300, -1));
    c.standard->SetFont(courier);
    c.standard->SetLabel(ToWx(slot.standard));
    // Made for every slot of the row, repeatable or not, so the ids keep their fixed step; ShowRow
    // shows them just for repeatable slots.
    if (m_model.HasRepetition()) {
      c.repeat = new wxChoice(m_page, id + 1, wxPoint(370, y));
      // Wide enough for the longest entry ("Repeat 99") with its arrow.
      c.repeat->SetSize(c.repeat->GetSizeFromTextSize(
          c.repeat->GetTextExtent(wxString::Format(tooltext::kRepeatEntry, CSegmentEditModel::kMaxRepeats)).x));
      const int x = 370 + c.repeat->GetSize().x + 6;
      c.add = new COurButton(m_page, id + 2, tooltext::kAddRepeat, wxPoint(x, y), wxSize(50, height));
      c.remove = new COurButton(m_page, id + 3, tooltext::kDeleteRepeat, wxPoint(x + 54, y), wxSize(56, height));
      c.repeat->Bind(wxEVT_CHOICE, [this, row, index](wxCommandEvent&) { OnRepeat(row, index, 0); });
      c.add->Bind(wxEVT_BUTTON, [this, row, index](wxCommandEvent&) { OnRepeat(row, index, 1); });
      c.remove->Bind(wxEVT_BUTTON, [this, row, index](wxCommandEvent&) { OnRepeat(row, index, 2); });
      id += 3;
    }
    ++id;
    // New child windows start out visible, and the row may be made without being shown, as when a
    // caller only asks for one of its controls. The repeat controls are null without repetition.
    for (wxWindow* w : {static_cast<wxWindow*>(c.name), c.value, static_cast<wxWindow*>(c.standardLabel),
                        static_cast<wxWindow*>(c.standard), static_cast<wxWindow*>(c.repeat),
                        static_cast<wxWindow*>(c.add), static_cast<wxWindow*>(c.remove)})
      if (w) w->Hide();
    controls.push_back(c);
  }
  m_loading = loading;
  // Comes after the controls are in the list: LoadControl calls Slot, which calls this method
  // again, and the filled list makes that call return at once.
  for (std::size_t k = 0; k < controls.size(); ++k) LoadControl(r, static_cast<int>(k));
}

// Finds a slot's controls, creating the row first if needed; null for a row or slot out of range.
// The pointer stays good after the row is made, because its list is not changed again until
// BuildControls resets them.
const CSegmentEdit::SlotControls* CSegmentEdit::Slot(int row, int slot) {
  MakeRowControls(row);
  if (row < 0 || static_cast<std::size_t>(row) >= m_controls.size()) return nullptr;
  const auto& slots = m_controls[static_cast<std::size_t>(row)];
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return nullptr;
  return &slots[static_cast<std::size_t>(slot)];
}

wxWindow* CSegmentEdit::GetValueControl(int row, int slot) {
  const SlotControls* c = Slot(row, slot);
  return c ? c->value : nullptr;
}
// Null as well when the model has no repetition, as no repeat controls are made then; the same
// holds for the two buttons below.
wxChoice* CSegmentEdit::GetRepeatChoice(int row, int slot) {
  const SlotControls* c = Slot(row, slot);
  return c ? c->repeat : nullptr;
}
COurButton* CSegmentEdit::GetAddButton(int row, int slot) {
  const SlotControls* c = Slot(row, slot);
  return c ? c->add : nullptr;
}
COurButton* CSegmentEdit::GetDeleteButton(int row, int slot) {
  const SlotControls* c = Slot(row, slot);
  return c ? c->remove : nullptr;
}

// Copies one slot from the model to its controls: value, repeat list and buttons. m_loading is
// raised meanwhile so the change is not written back, and is down on return whatever it was
// before.
void CSegmentEdit::LoadControl(int row, int slot) {
  const SlotControls* c = Slot(row, slot);
  if (!c) return;
  const SegmentEditSlot& s =
      m_model.Rows()[static_cast<std::size_t>(row)].slots[static_cast<std::size_t>(slot)];
  m_loading = true;
  if (auto* combo = dynamic_cast<wxComboBox*>(c->value)) {
    // The entries are put in on the first load and kept while their number stays the same, which
    // spares refilling a long code list at each repeat change.
    if (combo->GetCount() != s.entries.size()) {
      combo->Clear();
      for (const std::string& entry : s.entries) combo->Append(ToWx(entry));
    }
    combo->SetStringSelection(ToWx(s.text));
  } else if (auto* edit = dynamic_cast<wxTextCtrl*>(c->value)) {
    // A stored value longer than the element allows is shown whole: the toolkit shows nothing of
    // a text over the edit's limit, and a key typed would replace a value the user never saw.
    // The limit is the element's again once the value fits it.
    const wxString text = ToWx(s.text);
    const unsigned long limit = static_cast<unsigned long>(s.CharLimit());
    // For a limit of 10, a stored value of 14 characters raises it to 14, and a later value of 8
    // sets it back to 10. The limit has to be set before the text. 0 means no limit.
    edit->SetMaxLength(limit > 0 && text.length() > limit ? static_cast<unsigned long>(text.length()) : limit);
    // An equal text is left alone, which keeps the user's caret and selection.
    if (edit->GetValue() != text) edit->ChangeValue(text);
  }
  if (c->repeat) {
    // The list shows repeats from 1 but its index starts at 0: with three repeats, s.repeat = 1
    // selects the second entry.
    if (static_cast<int>(c->repeat->GetCount()) != s.repeatCount) {
      c->repeat->Clear();
      for (int i = 1; i <= s.repeatCount; ++i) c->repeat->Append(wxString::Format(tooltext::kRepeatEntry, i));
    }
    c->repeat->SetSelection(s.repeat);
    UpdateRepeatButtons(row, slot);
  }
  m_loading = false;
}

// Covers just the rows made so far. The others have empty lists here and read the model when they
// are first shown.
void CSegmentEdit::LoadAllControls() {
  for (std::size_t r = 0; r < m_controls.size(); ++r)
    for (std::size_t k = 0; k < m_controls[r].size(); ++k)
      LoadControl(static_cast<int>(r), static_cast<int>(k));
}

// Goes by the number of entries in the repeat list, so it must run after the list is refilled. Add
// is off at kMaxRepeats, and Delete is off at one entry so that a repeat remains.
void CSegmentEdit::UpdateRepeatButtons(int row, int slot) {
  const SlotControls* c = Slot(row, slot);
  if (!c || !c->repeat) return;
  c->add->Enable(c->repeat->GetCount() < static_cast<unsigned>(CSegmentEditModel::kMaxRepeats));
  c->remove->Enable(c->repeat->GetCount() > 1);
}

// Hiding does not create controls, so hiding every row costs little for rows not yet made. The row
// must be a valid index: it is not checked here.
void CSegmentEdit::ShowRow(int row, bool show) {
  if (show) MakeRowControls(row);
  const auto& slots = m_model.Rows()[static_cast<std::size_t>(row)].slots;
  for (std::size_t k = 0; k < m_controls[static_cast<std::size_t>(row)].size(); ++k) {
    const SlotControls& c = m_controls[static_cast<std::size_t>(row)][k];
    for (wxWindow* w : {static_cast<wxWindow*>(c.name), c.value, static_cast<wxWindow*>(c.standardLabel),
                        static_cast<wxWindow*>(c.standard)})
      w->Show(show);
    const bool repeats = show && slots[k].repeatable;
    for (wxWindow* w :
         {static_cast<wxWindow*>(c.repeat), static_cast<wxWindow*>(c.add), static_cast<wxWindow*>(c.remove)})
      if (w) w->Show(repeats);
  }
}

// Switches the dialog to an element: tab and texts first, then every row hidden, then the
// element's row or the chosen component shown, and last the repeat. A component out of range means
// the first one; a negative repeat leaves the model's current repeats as they are.
void CSegmentEdit::ShowElement(int element, int component, int repeat) {
  m_element = element;
  m_component = component;
  const int tab = m_model.TabOfElement(element);
  if (tab >= 0) {
    // OnTabChanged calls this method with its tab already selected; for other callers the flag
    // keeps the selection from coming back through OnTabChanged.
    if (m_tabs->GetSelection() != tab) {
      m_loading = true;
      m_tabs->SetSelection(static_cast<size_t>(tab));
      m_loading = false;
      m_shownTab = tab;
    }
    const SegmentEditTab& t = m_model.Tabs()[static_cast<std::size_t>(tab)];
    m_message->SetLabel(ToWx(t.message));
    m_title->SetLabel(ToWx(t.description));
  }
  const std::vector<int> rows = m_model.RowsOfElement(element);
  for (std::size_t r = 0; r < m_model.Rows().size(); ++r) ShowRow(static_cast<int>(r), false);
  // m_chooserRows runs parallel to the chooser: entry i stands for row m_chooserRows[i]. It stays
  // empty for an element with a single row, which is how the repeat step below tells the two cases
  // apart.
  m_chooserRows.clear();
  m_chooser->Clear();
  if (rows.size() > 1) {
    for (int r : rows) {
      m_chooser->Append(ToWx(m_model.ComponentLabel(r)));
      m_chooserRows.push_back(r);
    }
    m_chooser->Show();
    ShowComponent(component >= 0 && component < static_cast<int>(rows.size()) ? component : 0);
  } else {
    m_chooser->Hide();
    if (!rows.empty()) {
      const SegmentEditRow& row = m_model.Rows()[static_cast<std::size_t>(rows[0])];
      m_rowTitle->SetLabel(ToWx(row.title));
      // A required row has its title in bold.
      m_rowTitle->SetFont(ArialFont(row.required));
      ShowRow(rows[0], true);
      for (std::size_t k = 0; k < row.slots.size(); ++k) LoadControl(rows[0], static_cast<int>(k));
    }
  }
  if (m_model.HasRepetition() && repeat >= 0 && !rows.empty()) {
    const int row = m_chooserRows.empty()
                        ? rows[0]
                        : m_chooserRows[static_cast<std::size_t>(std::max(0, m_chooser->GetSelection()))];
    // Every repeatable slot of the row shows the repeat asked for: the sub-component the user
    // double-clicked is one of them, and shows the value it was clicked on.
    // (Loading a repeat changes the slots' values only: the rows stay where they are.)
    const SegmentEditRow& shown = m_model.Rows()[static_cast<std::size_t>(row)];
    for (std::size_t k = 0; k < shown.slots.size(); ++k) {
      if (!shown.slots[k].repeatable) continue;
      // The repeat counts from 0, as the index from the repeat list does in OnRepeat. The model
      // must load it first, since LoadControl copies what the model holds.
      m_model.LoadRepeat(row, static_cast<int>(k), repeat);
      LoadControl(row, static_cast<int>(k));
    }
  }
  m_page->Scroll(0, 0);
  m_page->Refresh();
  Layout();
}

// Gives the keys to the first slot of the row shown. With no row, or with that value disabled, the
// focus stays where it is.
void CSegmentEdit::FocusShownValue() {
  // The row shown: the component chosen of a composite, else the element's one row.
  const std::vector<int> rows = m_model.RowsOfElement(m_element);
  const int chosen = m_chooser->IsShown() ? m_chooser->GetSelection() : -1;
  const int row = chosen >= 0 && static_cast<std::size_t>(chosen) < m_chooserRows.size()
                      ? m_chooserRows[static_cast<std::size_t>(chosen)]
                      : (rows.empty() ? -1 : rows[0]);
  const SlotControls* c = row >= 0 ? Slot(row, 0) : nullptr;
  if (c && c->value && c->value->IsEnabled()) c->value->SetFocus();
}

// Takes a position in the chooser, not a row index; a position out of range, such as -1 for no
// selection, does nothing.
void CSegmentEdit::ShowComponent(int entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= m_chooserRows.size()) return;
  m_chooser->SetSelection(entry);
  // Only one component is visible at a time, as the rows share the same positions on the page.
  for (int r : m_chooserRows) ShowRow(r, false);
  const int row = m_chooserRows[static_cast<std::size_t>(entry)];
  const SegmentEditRow& r = m_model.Rows()[static_cast<std::size_t>(row)];
  m_rowTitle->SetLabel(ToWx(r.title));
  m_rowTitle->SetFont(ArialFont(r.required));
  ShowRow(row, true);
  for (std::size_t k = 0; k < r.slots.size(); ++k) LoadControl(row, static_cast<int>(k));
  m_page->SetVirtualSize(kPageWidth, std::max<int>(kPageHeight, 20 + 70 * static_cast<int>(r.slots.size())));
  m_component = entry;
  m_page->Refresh();
  Layout();
}

void CSegmentEdit::OnTabChanged(wxBookCtrlEvent& event) {
  if (m_loading) return;
  const int tab = event.GetSelection();
  if (tab < 0 || static_cast<std::size_t>(tab) >= m_model.Tabs().size()) return;
  // Another element starts at its first repeat (0). A further event for the tab already shown
  // passes -1, so the repeat the user is looking at is not replaced.
  const bool other = tab != m_shownTab;
  m_shownTab = tab;
  ShowElement(m_model.Tabs()[static_cast<std::size_t>(tab)].element, -1, other ? 0 : -1);
}

void CSegmentEdit::OnChooser(wxCommandEvent&) { ShowComponent(m_chooser->GetSelection()); }

// Carries a user's change into the model at once, so OK and quick entry work on the model without
// reading the controls.
void CSegmentEdit::OnValueChanged(int row, int slot) {
  if (m_loading) return;
  const SlotControls* c = Slot(row, slot);
  if (!c) return;
  if (auto* combo = dynamic_cast<wxComboBox*>(c->value))
    m_model.UserSetText(row, slot, FromWx(combo->GetStringSelection()));
  else if (auto* edit = dynamic_cast<wxTextCtrl*>(c->value))
    m_model.UserSetText(row, slot, FromWx(edit->GetValue()));
}

// Sets a value from code with the same effect as the user entering it, model included.
void CSegmentEdit::SetControlText(int row, int slot, const std::string& text) {
  const SlotControls* c = Slot(row, slot);
  if (!c) return;
  if (auto* combo = dynamic_cast<wxComboBox*>(c->value)) {
    // Selecting an entry from code sends no event, so the change is reported by hand.
    combo->SetStringSelection(ToWx(text));
    OnValueChanged(row, slot);
  } else if (auto* edit = dynamic_cast<wxTextCtrl*>(c->value)) {
    edit->SetValue(ToWx(text));  // sends the change as typing does
  }
}

// Action 0 shows the repeat chosen in the list, 1 adds one and 2 deletes one. The model does the
// work; the reload then brings value, list and buttons in line with it.
void CSegmentEdit::OnRepeat(int row, int slot, int action) {
  const SlotControls* c = Slot(row, slot);
  if (!c || !c->repeat) return;
  if (action == 0)
    m_model.LoadRepeat(row, slot, c->repeat->GetSelection());
  else if (action == 1)
    m_model.AddRepeat(row, slot);
  else
    m_model.DeleteRepeat(row, slot);
  LoadControl(row, slot);
}

// Opens the one-line editor on the current model. Without a segment or rows it does nothing.
void CSegmentEdit::RunQuickEntry() {
  CEDISeg* segment = m_model.GetSegment();
  if (!segment || m_model.Rows().empty()) return;
  // The separators come from the parent's delimiters when there are any, otherwise the default set
  // is used.
  const CEDIParseObject* parent = segment->GetParent();
  const CEDIDelimiters* d = parent ? parent->GetDelimiters() : nullptr;
  const QuickEntrySeparators separators =
      d ? QuickEntrySeparatorsOf(*d, m_model.GetStandard()) : QuickEntrySeparators();
  CSegmentQuickEntry entry(this, m_model, separators);
  // Any result but OK leaves the model and the controls untouched.
  if (RunSegmentDialog(entry) != wxID_OK) return;
  // The line must be parsed with the same separators it was built with in the quick entry dialog.
  const QuickEntryOutcome outcome = m_model.ParseQuickEntry(entry.GetResult(), separators);
  // Runs whatever the outcome, before the message is shown, so the controls behind it already
  // match the model.
  LoadAllControls();
  m_lastMessage = outcome.Message();
  if (!m_lastMessage.empty() && !IsQuiet())
    wxMessageBox(ToWx(m_lastMessage), kAppTitle, wxOK | wxICON_ERROR, this);
}

// The toolkit calls this for OK and keeps the dialog open when it returns false. The values are in
// the model already, so what is left is to check them and write them to the segment.
bool CSegmentEdit::TransferDataFromWindow() {
  // A value that would break the segment apart keeps the editor open.
  const std::string problem = m_model.DelimiterProblem();
  if (!problem.empty()) {
    // Kept even when quiet mode suppresses the message box.
    m_lastMessage = problem;
    if (!IsQuiet()) wxMessageBox(ToWx(problem), kAppTitle, wxOK | wxICON_ERROR, this);
    return false;
  }
  m_model.WriteBack();
  return true;
}

void CSegmentEdit::OnCancel(wxCommandEvent&) { Cancel(); }

// The Cancel button, Escape and the close box all end here, so the model is restored before the
// dialog ends in each case. EndModal requires a dialog that is running modally.
void CSegmentEdit::Cancel() {
  m_model.Restore();
  EndModal(wxID_CANCEL);
}

// ---- quick entry --------------------------------------------------------------------------------

CQuickEntryEdit::CQuickEntryEdit(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(560, -1)) {
  // The three handlers guard the prefix together: keys are stopped before they act, gaining the
  // focus moves the selection out of the prefix, and OnText undoes a change that got past both,
  // such as a paste from a menu.
  Bind(wxEVT_KEY_DOWN, &CQuickEntryEdit::OnKeyDown, this);
  Bind(wxEVT_SET_FOCUS, &CQuickEntryEdit::OnFocus, this);
  Bind(wxEVT_TEXT, &CQuickEntryEdit::OnText, this);
}

// Needs the protected length set first, since the selection starts there. A line of 8 characters
// with a prefix of 3 gets 3 to 8 selected, so the first key typed replaces the preloaded values
// but not the prefix.
void CQuickEntryEdit::SetLine(const std::string& line) {
  m_restoring = true;
  ChangeValue(ToWx(line));
  m_restoring = false;
  // ChangeValue sends no text event, so OnText does not record the line; it is recorded here as
  // the state to go back to.
  m_accepted = GetValue();
  SetSelection(m_protected, GetLastPosition());
}

void CQuickEntryEdit::OnKeyDown(wxKeyEvent& event) {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  const int key = event.GetKeyCode();
  // Inside the prefix only the Right arrow moves; a selection that reaches into it is cut
  // back to its end first, so typing never touches it.
  if (to < m_protected && key != WXK_RIGHT) return;
  // With a prefix of 3, a selection from 1 to 6 becomes 3 to 6 before the key acts on it. The
  // arrows are exempt, as they change no text.
  if (from < m_protected && key != WXK_RIGHT && key != WXK_LEFT) SetSelection(m_protected, to);
  event.Skip();
}

void CQuickEntryEdit::OnFocus(wxFocusEvent& event) {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  // Each end is moved separately: with a prefix of 3, a caret at 0 goes to 3, and a selection from
  // 1 to 6 becomes 3 to 6.
  if (from < m_protected || to < m_protected)
    SetSelection(std::max(from, m_protected), std::max(to, m_protected));
  event.Skip();
}

void CQuickEntryEdit::OnText(wxCommandEvent& event) {
  if (m_restoring) return;
  const wxString now = GetValue();
  const auto n = static_cast<size_t>(m_protected);
  // A text shorter than the prefix also differs here, so deleting everything is undone as well.
  // The whole last accepted line comes back, not just its prefix, and the event goes no further.
  if (now.Left(n) != m_accepted.Left(n)) {
    // The prefix came back as it was.
    m_restoring = true;
    ChangeValue(m_accepted);
    m_restoring = false;
    SetInsertionPoint(std::max<long>(m_protected, GetInsertionPoint()));
    return;
  }
  // The last line whose prefix was intact, which the next bad change falls back to.
  m_accepted = now;
  event.Skip();
}

CSegmentQuickEntry::CSegmentQuickEntry(wxWindow* parent, const CSegmentEditModel& model,
                                       const QuickEntrySeparators& separators)
    : wxDialog(parent, 119, ToWx(model.QuickEntryCaption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_elements = new wxTextCtrl(this, 1098, ToWx(model.ElementListText()), wxDefaultPosition, wxSize(560, 160),
                              wxTE_MULTILINE | wxTE_READONLY);
  top->Add(m_elements, 1, wxEXPAND | wxALL, 10);
  m_entry = new CQuickEntryEdit(this, 1100);
  top->Add(m_entry, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  const int mode = ReadNumber(setting::kListQuickEntryPreload);
  // Must come before SetLine, which selects from the end of the protected part.
  m_entry->SetProtectedLength(static_cast<long>(model.Prefix(separators).size()));
  m_entry->SetLine(model.PreloadLine(mode, separators));
  m_entry->SetFocus();
}

bool CSegmentQuickEntry::TransferDataFromWindow() {
  // Takes the whole line, prefix included, while the control still exists; the caller reads the
  // result after the dialog has closed.
  m_result = FromWx(m_entry->GetValue());
  return true;
}

}  // namespace tarn::ui
