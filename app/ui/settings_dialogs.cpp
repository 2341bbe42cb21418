/*
 * Builds the settings sheet with its five pages and the single-window Options dialog from shared
 * helper functions, and moves values between their controls and the stored settings. The helpers
 * enter each control in a CSettingsControls under the address of its Setting; Show then fills the
 * registered controls from a SheetValues and Read collects them again for StoreSheetPage.
 * Delimiters go a way of their own through ExchangeDelimiters, which checks and stores them
 * together. A theme takes effect as soon as it is chosen, so Cancel in the sheet has to apply the
 * stored one again.
 */
#include "app/ui/settings_dialogs.h"

#include <cstdio>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "app/ui/main_frame.h"
#include "common/app_globals.h"
#include "common/html_text.h"
#include "common/quiet.h"
#include "common/settings_table.h"
#include "common/ui/control_bar.h"
#include "common/ui/small_controls.h"
#include "common/ui/theme_surfaces.h"
#include "common/ui/wx_text.h"
#include "dictionary/edi_dictionary_manager.h"
#include "document/shell_texts.h"
#include "engine/edi_standard_info.h"
#include "tools/ui/control_numbers_dialog.h"

namespace tarn::ui {

namespace st = shelltext;

namespace {

// Control numbers of the pages.
enum : int {
  // Some numbers occur twice, on different pages: 1099 is the start folder and the user name, 1101
  // the highlight sample and the password, 1112 the theme and the validation level. A search by
  // number must therefore start from the page, not from the whole sheet.
  kIdDisableSplash = 1078, kIdSingleInstance = 1106, kIdEnableWelcome = 1115, kIdStartFolder = 1099,
  kIdBrowse = 1110, kIdLeft = 1118, kIdRight = 1119, kIdTheme = 1112,
  kIdViewType = 1069, kIdViewLevel = 1070, kIdDynamicLookup = 1071, kIdPromptLarge = 1111,
  kIdAutoExpand = 1114, kIdHighlightSample = 1101, kIdSetBackground = 1105, kIdSetText = 1102,
  kIdAutoQuickEntry = 1103, kIdQuickEntryPreload = 1104, kIdLineBreaks = 1072,
  kIdStandard = 1019, kIdRelease = 1005, kIdVerifyCodes = 1076, kIdVerifyOnSend = 1077,
  kIdVardel = 1109, kIdPartnerPrompt = 1108, kIdControlNrs = 1161,
  kIdUseTallvex = 1122, kIdTallvexValidate = 1126, kIdTallvexUpdate = 1127, kIdTallvexCreate = 1125,
  kIdTallvexHlTotal = 1120, kIdTallvexHlUpdaters = 1121, kIdTotalSample = 1199, kIdTotalBack = 1200,
  kIdTotalText = 1201, kIdUpdatersSample = 1202, kIdUpdatersBack = 1203, kIdUpdatersText = 1204,
  kIdUser = 1099, kIdPassword = 1101, kIdLevel = 1112,
  kIdDelimiterFirst = 1300,  // the sixteen delimiter combos, row by row
};

wxColour ColourOf(const std::string& text) {
  // A ColorValue holds red in its lowest byte, then green, then blue. 0x0080FF gives red 0xFF,
  // green 0x80 and blue 0x00, the reverse of the order in an HTML colour; TextOf packs the bytes
  // the same way. The start value 0 is black.
  ColorValue c = 0;
  ParseHtmlColor(text, c);
  return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

std::string TextOf(const wxColour& colour) {
  return ColourText(static_cast<ColorValue>(colour.Red()) | (static_cast<ColorValue>(colour.Green()) << 8) |
                    (static_cast<ColorValue>(colour.Blue()) << 16));
}

wxChoice* MakeChoice(wxWindow* parent, int id, const std::vector<const char*>& items) {
  wxArrayString names;
  for (const char* item : items) names.Add(item);
  return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, names);
}

template <std::size_t N>
std::vector<const char*> Items(const char* const (&texts)[N]) {
  // N is deduced from the array, so a table of texts can grow without a count to keep in step.
  return std::vector<const char*>(texts, texts + N);
}

// A group box with a vertical sizer inside.
wxStaticBoxSizer* Group(wxWindow* parent, const char* title) {
  return new wxStaticBoxSizer(wxVERTICAL, parent, title);
}

wxSizer* Labelled(wxWindow* parent, const char* label, wxWindow* control) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
  return row;
}

// No manager and a manager without a session both count as not connected.
bool PartnerConnected(const CEDIDictionaryManager* manager) { return manager && manager->GetSession() != nullptr; }

// The code verification of the settings, taken by the manager at once.
void ApplyVerifyCodes(CEDIDictionaryManager* manager, int flag) {
  if (manager) manager->SetVerifyCodes(flag);
}

// The folder browser of the "..." button.
void BrowseFolder(wxWindow* parent, wxTextCtrl* field) {
  // The dialog starts in the folder the field names and accepts existing folders only; Cancel
  // leaves the field alone.
  wxDirDialog dlg(parent, st::kSelectFolder, field->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dlg.ShowModal() == wxID_OK) field->SetValue(dlg.GetPath());
}

// The colour sample and its two Set buttons.
wxSizer* ColourRow(wxWindow* parent, CSettingsControls& c, const Setting& textColour,
                   const Setting& backColour, int sampleId, int backId, int textId, const char* label) {
  auto* sample = new CColoredStatic(parent, sampleId);
  // The pair keeps the addresses of both settings and the button handlers below keep a reference
  // to `c`. The settings and the CSettingsControls must therefore stay where they are for as long
  // as the controls live.
  c.colourPairs.push_back({&textColour, &backColour, sample});
  auto* back = new wxButton(parent, backId, st::kSetBackground);
  auto* text = new wxButton(parent, textId, st::kSetText);
  back->Bind(wxEVT_BUTTON, [&c, &backColour](wxCommandEvent&) { c.ChooseColour(backColour); });
  text->Bind(wxEVT_BUTTON, [&c, &textColour](wxCommandEvent&) { c.ChooseColour(textColour); });
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (label) row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(sample, 1, wxALIGN_CENTER_VERTICAL | (label ? 0 : wxRIGHT), 6);
  // Without a label `buttons` is the sample's own row, so sample and buttons stand side by side.
  // With a label it is a second row, and the stretch spacer pushes the buttons to its right end.
  auto* buttons = label ? new wxBoxSizer(wxHORIZONTAL) : row;
  if (label) buttons->AddStretchSpacer();
  buttons->Add(back, 0, wxRIGHT, 4);
  buttons->Add(text, 0);
  if (!label) return row;
  // Beside a label the buttons go under the sample, so that the dialog's column stays narrow
  // enough for the two columns of Options to fit over the main window.
  auto* rows = new wxBoxSizer(wxVERTICAL);
  rows->Add(row, 0, wxEXPAND);
  rows->Add(buttons, 0, wxEXPAND | wxTOP, 4);
  return rows;
}

wxCheckBox* Check(wxWindow* parent, CSettingsControls& c, const Setting& row, int id, const char* label,
                  bool inverted = false) {
  // Entering the box in one of the two maps is what makes Show and Read handle it. An inverted box
  // says the opposite of its setting: with kOpenMultipleInstances stored as 1 the single-instance
  // box is clear, and ticking it stores 0.
  auto* box = new wxCheckBox(parent, id, label);
  (inverted ? c.invertedChecks : c.checks)[&row] = box;
  return box;
}

// The placement of the tree: two radio buttons.
wxSizer* LayoutRadios(wxWindow* parent, CSettingsControls& c, bool captions) {
  auto* group = Group(parent, st::kTreePlacement);
  // Show and Read take a layoutLeft that is not null as the sign that this window has the
  // placement radios, and then use layoutRight without a test of its own. Both must be created
  // together.
  c.layoutLeft = new wxRadioButton(parent, kIdLeft, captions ? st::kAtTheLeft : "", wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP);
  c.layoutRight = new wxRadioButton(parent, kIdRight, captions ? st::kAtTheRight : "");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(c.layoutLeft, 0, wxRIGHT, 24);
  row->Add(c.layoutRight, 0);
  group->Add(row, 0, wxALL, 4);
  return group;
}

// The standard and release combos of new EDI.
// With `chooseRelease` (the sheet) a change of standard selects the stored release when the new
// standard lists it, else its default; without (the Options dialog) it selects none.
wxSizer* StandardRows(wxWindow* parent, CSettingsControls& c, bool chooseRelease) {
  c.standard = MakeChoice(parent, kIdStandard, Items(st::kStandards));
  c.release = new wxChoice(parent, kIdRelease);
  // Runs when the user picks a standard. SetSelection sends no such event, so Show fills the
  // releases by itself.
  c.standard->Bind(wxEVT_CHOICE, [&c, chooseRelease](wxCommandEvent&) {
    const int standard = StandardOfComboIndex(c.standard->GetSelection());
    if (!chooseRelease) {
      // The empty name leaves the release combo without a selection, and Read then stores an empty
      // default version unless the user picks a release.
      c.FillReleases(standard, std::string());
      return;
    }
    c.FillReleases(standard, ReadText(setting::kDefaultVersion));
    // The stored release was not in the new standard's list, so the standard's default is tried.
    // If that is not listed either, nothing is selected.
    if (c.release->GetSelection() == wxNOT_FOUND) {
      const int at = c.release->FindString(ToWx(DefaultReleaseOf(standard)), true);
      if (at != wxNOT_FOUND) c.release->SetSelection(at);
    }
  });
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(parent, wxID_ANY, st::kDefaultStandard), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(c.standard, 1, wxEXPAND);
  grid->Add(new wxStaticText(parent, wxID_ANY, st::kDefaultDictionary), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(c.release, 1, wxEXPAND);
  return grid;
}

// The start-up group: splash, single instance, start page and the Open dialog's folder.
wxStaticBoxSizer* StartupGroup(wxWindow* parent, CSettingsControls& c) {
  auto* startup = Group(parent, st::kApplicationStartup);
  startup->Add(Check(parent, c, setting::kDisableSplash, kIdDisableSplash, st::kDisableSplash), 0, wxALL, 3);
  startup->Add(
      Check(parent, c, setting::kOpenMultipleInstances, kIdSingleInstance, st::kSingleInstance, true), 0,
      wxALL, 3);
  startup->Add(Check(parent, c, setting::kEnableWelcome, kIdEnableWelcome, st::kEnableWelcome), 0, wxALL, 3);
  auto* folder = new wxTextCtrl(parent, kIdStartFolder);
  // Registered by hand, since there is no helper for text fields like Check for boxes. A field
  // left out of `texts` would neither be filled nor stored.
  c.texts[&setting::kDefaultDir] = folder;
  auto* browse = new wxButton(parent, kIdBrowse, st::kBrowse, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  browse->Bind(wxEVT_BUTTON, [parent, folder](wxCommandEvent&) { BrowseFolder(parent, folder); });
  auto* folderRow = Labelled(parent, st::kStartInFolder, folder);
  folderRow->Add(browse, 0, wxLEFT, 4);
  startup->Add(folderRow, 0, wxEXPAND | wxALL, 3);
  return startup;
}

// The HTML view's group: partner lookup, large-file question, expanded segments.
wxStaticBoxSizer* HtmlGroup(wxWindow* parent, CSettingsControls& c) {
  auto* html = Group(parent, st::kHtmlView);
  html->Add(Check(parent, c, setting::kDynamicLookup, kIdDynamicLookup, st::kDynamicLookup), 0, wxALL, 3);
  html->Add(Check(parent, c, setting::kPromptLargeHtml, kIdPromptLarge, st::kPromptLarge), 0, wxALL, 3);
  html->Add(Check(parent, c, setting::kAutoExpandHtml, kIdAutoExpand, st::kAutoExpand), 0, wxALL, 3);
  return html;
}

// The Edit view's group: highlight colours and quick entry.
wxStaticBoxSizer* EditGroup(wxWindow* parent, CSettingsControls& c, const char* colourLabel) {
  auto* edit = Group(parent, st::kEditView);
  edit->Add(ColourRow(parent, c, setting::kListHighlightForeground, setting::kListHighlight,
                      kIdHighlightSample, kIdSetBackground, kIdSetText, colourLabel),
            0, wxEXPAND | wxALL, 3);
  edit->Add(Check(parent, c, setting::kListAutoQuickEntry, kIdAutoQuickEntry, st::kAutoQuickEntry), 0, wxALL,
            3);
  // For the combos in `choices` the position of the item is the number stored. Reordering a table
  // of texts would change the meaning of settings already saved.
  c.choices[&setting::kListQuickEntryPreload] =
      MakeChoice(parent, kIdQuickEntryPreload, Items(st::kQuickEntryPreloads));
  edit->Add(Labelled(parent, st::kQuickEntryStart, c.choices[&setting::kListQuickEntryPreload]), 0,
            wxEXPAND | wxALL, 3);
  return edit;
}

// The Text view's group: line breaks.
wxStaticBoxSizer* TextGroup(wxWindow* parent, CSettingsControls& c) {
  auto* text = Group(parent, st::kTextView);
  text->Add(Check(parent, c, setting::kTextViewLineBreaks, kIdLineBreaks, st::kLineBreaks), 0, wxALL, 3);
  return text;
}

}  // namespace

// ---- colour sample ------------------------------------------------------------------------------

CColoredStatic::CColoredStatic(wxWindow* parent, int id)
    : wxStaticText(parent, id, wxString(), wxDefaultPosition, wxSize(160, -1), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE) {
  // The sample wears the button colours until the first ShowSample. Its fixed width and
  // wxST_NO_AUTORESIZE keep the row steady when the label changes.
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
}

// Differs by one letter from wx's SetBackgroundColour, which it wraps: this one also repaints, so
// that a new colour is seen at once. SetTextColor does the same for SetForegroundColour.
void CColoredStatic::SetBackgroundColor(const wxColour& colour) {
  SetBackgroundColour(colour);
  Refresh();
}

void CColoredStatic::SetTextColor(const wxColour& colour) {
  SetForegroundColour(colour);
  Refresh();
}

void CColoredStatic::ShowSample(const std::string& text, const std::string& background) {
  SetLabel(ToWx(ColourSampleText(text, background)));
  SetTextColor(ColourOf(text));
  SetBackgroundColor(ColourOf(background));
}

// ---- controls and values ----------------------------------------------------------------------

void CSettingsControls::FillReleases(int standard, const std::string& release) {
  // The parameter `release` hides the member of that name, hence `this->` for the combo
  // throughout. A page without the combo returns here.
  if (!this->release) return;
  this->release->Clear();
  if (const CEDIStandardInfo* info = FindStandardInfo(standard))
    for (const std::string& r : info->GetReleases()) this->release->Append(ToWx(r));
  // A name that is not in the list gives wxNOT_FOUND from FindString, so it ends like an empty
  // name: no selection. The comparison respects case.
  this->release->SetSelection(release.empty() ? wxNOT_FOUND : this->release->FindString(ToWx(release), true));
}

void CSettingsControls::Show(const SheetValues& v) {
  // The maps hold just the controls this window registered, so the same code serves a single page
  // of the sheet and the whole Options dialog.
  for (auto& [row, box] : checks) box->SetValue(v.Number(*row) != 0);
  for (auto& [row, box] : invertedChecks) box->SetValue(v.Number(*row) == 0);
  for (auto& [row, choice] : choices) {
    const int n = v.Number(*row);
    // A stored number outside the list selects nothing. With four items a stored 4 leaves the
    // combo blank, and as Read skips a combo without a selection, the 4 survives an OK.
    choice->SetSelection(n >= 0 && n < static_cast<int>(choice->GetCount()) ? n : wxNOT_FOUND);
  }
  for (auto& [row, field] : texts) field->ChangeValue(ToWx(v.Text(*row)));
  for (auto& [row, combo] : delimiters) {
    // The list is filled anew each time, so a repeated Show does not double the entries. The value
    // is set as text and may be one that the list does not offer.
    combo->Clear();
    for (int code : GetLegalDelimiters()) combo->Append(ToWx(DelimiterDisplayText(code)));
    combo->SetValue(ToWx(DelimiterDisplayText(v.Number(*row))));
  }
  for (const auto& pair : colourPairs) {
    // `colours` is where the current colours are kept; the sample just displays them. ChooseColour
    // changes this map and Read stores from it.
    colours[pair.text] = v.Text(*pair.text);
    colours[pair.back] = v.Text(*pair.back);
  }
  UpdateSamples();
  if (layoutLeft) {
    // 1 places the tree at the right; any other number counts as left, so one of the two buttons
    // is set whatever is stored.
    layoutRight->SetValue(v.Number(setting::kDefaultLayout) == 1);
    layoutLeft->SetValue(v.Number(setting::kDefaultLayout) != 1);
  }
  if (theme) {
    // The theme's id sits in the item's client data, since its position in the list need not
    // match. An id that no item carries falls back to the first entry.
    int chosen = 0;
    for (unsigned i = 0; i < theme->GetCount(); ++i)
      if (reinterpret_cast<wxIntPtr>(theme->GetClientData(i)) == v.Number(setting::kTheme))
        chosen = static_cast<int>(i);
    if (theme->GetCount() > 0) theme->SetSelection(chosen);
  }
  if (standard) {
    const int stored = v.Number(setting::kDefaultStandard);
    standard->SetSelection(ComboIndexOfStandard(stored));
    // The releases follow the stored standard, and the list must be filled before a release can be
    // selected in it.
    FillReleases(stored, v.Text(setting::kDefaultVersion));
  }
}

void CSettingsControls::Read(SheetValues& v) const {
  // Read writes over `v` just where there is a control, so callers pass in the loaded page and
  // settings without a control keep their values. The delimiter combos are left out here because
  // their text has to be checked first, in ExchangeDelimiters.
  for (const auto& [row, box] : checks) v.numbers[row] = box->GetValue() ? 1 : 0;
  for (const auto& [row, box] : invertedChecks) v.numbers[row] = box->GetValue() ? 0 : 1;
  for (const auto& [row, choice] : choices) {
    // A combo without a selection keeps the stored value (the Options dialog has no XML entry).
    if (choice->GetSelection() != wxNOT_FOUND) v.numbers[row] = choice->GetSelection();
  }
  for (const auto& [row, field] : texts) v.texts[row] = FromWx(field->GetValue());
  for (const auto& [row, text] : colours) v.texts[row] = text;
  if (layoutLeft) v.numbers[&setting::kDefaultLayout] = layoutRight->GetValue() ? 1 : 0;
  if (theme && theme->GetSelection() != wxNOT_FOUND)
    v.numbers[&setting::kTheme] =
        static_cast<int>(reinterpret_cast<wxIntPtr>(theme->GetClientData(theme->GetSelection())));
  if (standard) {
    v.numbers[&setting::kDefaultStandard] = StandardOfComboIndex(standard->GetSelection());
    // No selected release is stored as an empty text, unlike the other combos, where no selection
    // keeps the old value.
    v.texts[&setting::kDefaultVersion] =
        release->GetSelection() == wxNOT_FOUND ? std::string() : FromWx(release->GetStringSelection());
  }
}

void CSettingsControls::UpdateSamples() {
  for (const auto& pair : colourPairs) pair.sample->ShowSample(colours[pair.text], colours[pair.back]);
}

namespace {
bool PickColour(wxWindow* parent, const wxColour& current, wxColour& chosen) {
  wxColourData data;
  // The dialog opens on the present colour. On Cancel `chosen` is left untouched and the result is
  // false.
  data.SetColour(current);
  wxColourDialog dlg(parent, &data);
  if (dlg.ShowModal() != wxID_OK) return false;
  chosen = dlg.GetColourData().GetColour();
  return true;
}
}  // namespace

void CSettingsControls::ChooseColour(const Setting& colour) {
  wxColour chosen;
  // When colourPicker is set, it is asked in place of the wx colour dialog.
  const auto& pick = colourPicker ? colourPicker : PickColour;
  if (!pick(owner_, ColourOf(colours[&colour]), chosen)) return;
  // Changed in the map alone; the setting is written when OK reads the controls, so Cancel drops
  // the choice.
  colours[&colour] = TextOf(chosen);
  UpdateSamples();
  owner_->Refresh();
}

// ---- themes -------------------------------------------------------------------------------------

namespace {
// The panes below `window` take the theme's background.
void ApplyThemeToPanes(wxWindow* window) {
  if (auto* pane = dynamic_cast<COurControlBarClient*>(window)) pane->ApplyThemeBackground();
  for (wxWindow* child : window->GetChildren()) ApplyThemeToPanes(child);
}
}  // namespace

void ApplyTheme(int themeId) {
  // The palette is switched first, as the windows are themed from the active one. The setting
  // itself is not written here, which lets the sheet try a theme and go back with a second call.
  SetActiveThemePalette(GetAppGlobals().FindPaintManager(themeId));
  for (wxWindow* top : wxTopLevelWindows) {
    ApplyThemeToPanes(top);
    if (auto* sheet = dynamic_cast<CSettingsSheet*>(top)) sheet->ThemeSurfaces();
    else if (auto* frame = dynamic_cast<CMainFrame*>(top)) ThemeWindowSurfaces(frame);
    top->Refresh();
  }
}

void LoadThemeSettings() {
  // The themes must be registered before ApplyTheme can find the stored one by its id.
  AddThemes(GetAppGlobals());
  ApplyTheme(ReadNumber(setting::kTheme));
}

// ---- the sheet ----------------------------------------------------------------------------------

CSettingsSheet::CSettingsSheet(wxWindow* parent, CEDIDictionaryManager* dictionaries, SettingsPageId startPage,
                               bool partnerConnected)
    : dictionaries_(dictionaries), partner_connected_(partnerConnected || PartnerConnected(dictionaries)) {
  Create(parent, wxID_ANY, st::kSettingsCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  wxBookCtrlBase* book = GetBookCtrl();
  // Every CSettingsControls is made before the first page is built. The builders take references
  // to them and their button handlers keep those references, so adding an element later could
  // leave them dangling.
  for (int i = 0; i < kSettingsPageCount; ++i) controls_.emplace_back(this);
  // Pages, controls and titles share one index, and it equals the SettingsPageId cast to int. A
  // page that changes places has to move in the enum, here and in the titles alike.
  pages_[0] = BuildWorkspace(book);
  pages_[1] = BuildViews(book);
  pages_[2] = BuildEdi(book);
  pages_[3] = BuildTallvex(book);
  pages_[4] = BuildValidation(book);
  const char* titles[] = {st::kPageWorkspace, st::kPageViews, st::kPageEdi, st::kPageTallvex, st::kPageValidation};
  for (int i = 0; i < kSettingsPageCount; ++i) book->AddPage(pages_[i], titles[i]);
  ShowValuesFromTheStart(this);
  CreateButtons(wxOK | wxCANCEL);
  LayoutDialog();
  // Selected before the handlers are bound, so OnPageChanged does not see it and the start page is
  // entered in shown_ by hand. Without that entry its edits would not be stored on OK.
  book->SetSelection(static_cast<int>(startPage));
  shown_.insert(static_cast<int>(startPage));
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CSettingsSheet::OnPageChanging, this);
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CSettingsSheet::OnPageChanged, this);
  // Cancel needs a handler of its own because a theme that was tried has to be taken back.
  Bind(wxEVT_BUTTON, &CSettingsSheet::OnCancel, this, wxID_CANCEL);
  ThemeSurfaces();
}

wxPanel* CSettingsSheet::BuildWorkspace(wxWindow* book) {
  auto* page = new wxPanel(book);
  CSettingsControls& c = controls_[0];
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(StartupGroup(page, c), 0, wxEXPAND | wxALL, 6);
  sizer->Add(LayoutRadios(page, c, true), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* themeGroup = Group(page, st::kTheme);
  c.theme = new wxChoice(page, kIdTheme);
  for (std::size_t i = 0;; ++i) {
    const ThemeInfo info = GetAppGlobals().GetTheme(i);
    // An entry without a paint manager marks the end of the theme list.
    if (!info.paintManager) break;
    c.theme->Append(ToWx(info.name), reinterpret_cast<void*>(static_cast<wxIntPtr>(info.id)));
  }
  // A theme is applied as soon as it is picked, so the user sees it on the open windows before
  // deciding on OK or Cancel.
  c.theme->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { ChooseTheme(e.GetSelection()); });
  themeGroup->Add(c.theme, 0, wxEXPAND | wxALL, 3);
  sizer->Add(themeGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  page->SetSizer(sizer);
  return page;
}

wxPanel* CSettingsSheet::BuildViews(wxWindow* book) {
  auto* page = new wxPanel(book);
  CSettingsControls& c = controls_[1];
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxFlexGridSizer(2, 4, 6);
  top->AddGrowableCol(1);
  c.choices[&setting::kDefaultView] = MakeChoice(page, kIdViewType, Items(st::kViewTypes));
  c.choices[&setting::kDefaultLevel] = MakeChoice(page, kIdViewLevel, Items(st::kViewLevels));
  top->Add(new wxStaticText(page, wxID_ANY, st::kDefaultViewType), 0, wxALIGN_CENTER_VERTICAL);
  top->Add(c.choices[&setting::kDefaultView], 1, wxEXPAND);
  top->Add(new wxStaticText(page, wxID_ANY, st::kDefaultViewLevel), 0, wxALIGN_CENTER_VERTICAL);
  top->Add(c.choices[&setting::kDefaultLevel], 1, wxEXPAND);
  sizer->Add(top, 0, wxEXPAND | wxALL, 8);
  sizer->Add(HtmlGroup(page, c), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  // The null label puts the colour sample and its buttons in one row; the Options dialog passes a
  // label and gets two.
  sizer->Add(EditGroup(page, c, nullptr), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* text = TextGroup(page, c);
  sizer->Add(text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  page->SetSizer(sizer);
  return page;
}

wxPanel* CSettingsSheet::BuildEdi(wxWindow* book) {
  auto* page = new wxPanel(book);
  CSettingsControls& c = controls_[2];
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(StandardRows(page, c, true), 0, wxEXPAND | wxALL, 8);
  // The delimiter grid: a row per standard, a column per delimiter; HL7 and the
  // sub-sub-element column are kept but not shown.
  using namespace setting;
  static const Setting* const kColumns[3][7] = {
      {&kX12Segment, &kX12Element, &kX12SubElement, nullptr, nullptr, &kX12Repeat, nullptr},
      {&kUnSegment, &kUnElement, &kUnSubElement, nullptr, &kUnRelease, &kUnRepeat, &kUnDecimal},
      {&kHl7Segment, &kHl7Element, &kHl7SubElement, &kHl7SubSubElement, &kHl7Release, &kHl7Repeat, nullptr},
  };
  // Eight columns: the row's title and seven delimiters. Each cell must be filled, since the sizer
  // places its items purely by the order they are added.
  auto* grid = new wxFlexGridSizer(8, 3, 4);
  grid->Add(new wxStaticText(page, wxID_ANY, ""));
  for (int col = 0; col < 7; ++col) {
    auto* title = new wxStaticText(page, wxID_ANY, st::kDelimiterColumns[col]);
    if (col == 3) title->Hide();
    grid->Add(title, 0, wxALIGN_CENTER_HORIZONTAL);
  }
  // Numbers are used up by real combos only, not by empty cells. The first row gets 1300 to 1303,
  // the second 1304 to 1309 and the third 1310 to 1315.
  int id = kIdDelimiterFirst;
  for (int row = 0; row < 3; ++row) {
    auto* title = new wxStaticText(page, wxID_ANY, GetDelimiterRows()[row].title);
    if (row == 2) title->Hide();
    grid->Add(title, 0, wxALIGN_CENTER_VERTICAL);
    for (int col = 0; col < 7; ++col) {
      const Setting* key = kColumns[row][col];
      if (!key) {
        grid->Add(new wxStaticText(page, wxID_ANY, ""));
        continue;
      }
      auto* combo = new wxComboBox(page, id++, wxString(), wxDefaultPosition, wxSize(124, -1));
      // The combos hidden below are registered as well, so their values are shown, checked and
      // stored with the visible ones.
      c.delimiters[key] = combo;
      if (row == 2 || col == 3) combo->Hide();
      grid->Add(combo, 0);
    }
  }
  sizer->Add(grid, 0, wxALL, 8);
  auto* checks = Group(page, st::kWhenValidating);
  checks->Add(Check(page, c, setting::kVerifyCodes, kIdVerifyCodes, st::kVerifyCodes), 0, wxALL, 3);
  checks->Add(Check(page, c, setting::kVerifyOnSend, kIdVerifyOnSend, st::kVerifyOnSend), 0, wxALL, 3);
  sizer->Add(checks, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* vardel = new wxStaticBoxSizer(wxHORIZONTAL, page, st::kVardel);
  vardel->GetStaticBox()->SetId(kIdVardel);
  c.partnerPrompt = Check(page, c, setting::kUnknownPartnerPrompting, kIdPartnerPrompt, st::kPartnerPrompt);
  control_numbers_ = new wxButton(page, kIdControlNrs, st::kManageControlNrs);
  control_numbers_->Bind(wxEVT_BUTTON, [page](wxCommandEvent&) {
    CDlgControlNrMgt dlg(page);
    dlg.SetPartner("", "", "");
    dlg.ShowModal();
  });
  vardel->Add(c.partnerPrompt, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  vardel->Add(control_numbers_, 0, wxALL, 3);
  // Without a partner database the prompt goes and the button takes its place.
  if (!partner_connected_) {
    c.partnerPrompt->Hide();
    // Taken out of the map so that Show and Read pass the hidden box by. Its setting then keeps
    // the loaded value, and StoreSheetPage is told through partnerPromptShown that the prompt was
    // not there.
    c.checks.erase(&setting::kUnknownPartnerPrompting);
  }
  sizer->Add(vardel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  page->SetSizer(sizer);
  return page;
}

wxPanel* CSettingsSheet::BuildTallvex(wxWindow* book) {
  auto* page = new wxPanel(book);
  CSettingsControls& c = controls_[3];
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* use = Check(page, c, setting::kTallvexEnabled, kIdUseTallvex, st::kUseTallvex);
  // A click changes the other controls at once. Setting the box from code sends no event, so
  // TransferDataToWindow makes this call itself.
  use->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateTallvexEnabling(); });
  sizer->Add(use, 0, wxALL, 8);
  auto* settings = Group(page, st::kTallvexSettings);
  settings->Add(Check(page, c, setting::kTallvexValidate, kIdTallvexValidate, st::kTallvexValidate), 0, wxALL,
                3);
  settings->Add(Check(page, c, setting::kTallvexUpdate, kIdTallvexUpdate, st::kTallvexUpdate), 0, wxALL, 3);
  settings->Add(Check(page, c, setting::kTallvexCreate, kIdTallvexCreate, st::kTallvexCreate), 0, wxALL, 3);
  sizer->Add(settings, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* colors = Group(page, st::kColors);
  colors->Add(Check(page, c, setting::kTallvexHlTotal, kIdTallvexHlTotal, st::kTallvexHlTotal), 0, wxALL, 3);
  colors->Add(ColourRow(page, c, setting::kTallvexFgTotal, setting::kTallvexBgTotal, kIdTotalSample,
                        kIdTotalBack, kIdTotalText, nullptr),
              0, wxEXPAND | wxALL, 3);
  // The box is hidden further down but stays in `checks`, so its stored value passes through Show
  // and Read and comes out the same.
  auto* updaters = Check(page, c, setting::kTallvexHlUpdaters, kIdTallvexHlUpdaters, st::kTallvexHlUpdaters);
  colors->Add(updaters, 0, wxALL, 3);
  colors->Add(ColourRow(page, c, setting::kTallvexFgUpdaters, setting::kTallvexBgUpdaters, kIdUpdatersSample,
                        kIdUpdatersBack, kIdUpdatersText, nullptr),
              0, wxEXPAND | wxALL, 3);
  // The updaters' highlight is kept but not offered.
  for (int id : {int(kIdTallvexHlUpdaters), int(kIdUpdatersSample), int(kIdUpdatersBack), int(kIdUpdatersText)})
    page->FindWindow(id)->Hide();
  sizer->Add(colors, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  page->SetSizer(sizer);
  return page;
}

wxPanel* CSettingsSheet::BuildValidation(wxWindow* book) {
  auto* page = new wxPanel(book);
  CSettingsControls& c = controls_[4];
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* intro = new wxStaticText(page, wxID_ANY, st::kValidationIntro);
  intro->Wrap(420);
  sizer->Add(intro, 0, wxALL, 8);
  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  c.texts[&setting::kValidationUser] = new wxTextCtrl(page, kIdUser);
  c.texts[&setting::kValidationPass] =
      new wxTextCtrl(page, kIdPassword, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
  c.texts[&setting::kValidationPass]->SetMaxLength(255);
  grid->Add(new wxStaticText(page, wxID_ANY, st::kUserName), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(c.texts[&setting::kValidationUser], 1, wxEXPAND);
  grid->Add(new wxStaticText(page, wxID_ANY, st::kPassword), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(c.texts[&setting::kValidationPass], 1, wxEXPAND);
  sizer->Add(grid, 0, wxEXPAND | wxALL, 8);
  // Stored as the position in the list, like the other combos in `choices`, and not as the number
  // a level's text may show.
  c.choices[&setting::kValidationLevel] = MakeChoice(page, kIdLevel, Items(st::kValidationLevels));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(page, wxID_ANY, st::kServiceShouldReturn), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(c.choices[&setting::kValidationLevel], 0, wxRIGHT, 6);
  row->Add(new wxStaticText(page, wxID_ANY, st::kLevelValidation), 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(row, 0, wxALL, 8);
  page->SetSizer(sizer);
  return page;
}

void CSettingsSheet::UpdateTallvexEnabling() {
  CSettingsControls& c = controls_[3];
  // Goes by the box on the page and not by the stored setting, so it is right before OK too. Call
  // it after Show, when the box has its value.
  const bool on = c.checks[&setting::kTallvexEnabled]->GetValue();
  for (auto& [key, box] : c.checks)
    if (key != &setting::kTallvexEnabled) box->Enable(on);
  for (int id : {int(kIdTotalBack), int(kIdTotalText), int(kIdUpdatersBack), int(kIdUpdatersText)})
    pages_[3]->FindWindow(id)->Enable(on);
}

void CSettingsSheet::ChooseTheme(int index) {
  CSettingsControls& c = controls_[0];
  // Also catches wxNOT_FOUND, which is -1, before the index is used to fetch client data.
  if (index < 0 || index >= static_cast<int>(c.theme->GetCount())) return;
  // Changes nothing after a click, but a direct call needs it: Read and Revert take the theme from
  // the combo's selection.
  c.theme->SetSelection(index);
  ApplyTheme(static_cast<int>(reinterpret_cast<wxIntPtr>(c.theme->GetClientData(index))));
}

void CSettingsSheet::ThemeSurfaces() {
  ThemeDialogSurfaces(this);
  // The colour samples keep the colours they show.
  for (CSettingsControls& c : controls_) c.UpdateSamples();
}

bool CSettingsSheet::ExchangeDelimiters() {
  CSettingsControls& c = controls_[2];
  std::map<const Setting*, std::string> texts;
  // The texts are gathered first and checked as a set. Settings are written after CheckDelimiters
  // has accepted them, so a refusal stores none of them.
  for (const auto& [key, combo] : c.delimiters) texts[key] = FromWx(combo->GetValue());
  const auto ask = [this](const std::string& question) {
    // A quiet run answers every question with No, which is also the default button of the box.
    if (IsQuiet()) return false;
    return wxMessageBox(ToWx(question), st::kSettingsCaption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES;
  };
  std::map<const Setting*, int> values;
  DelimiterProblem problem;
  if (!CheckDelimiters(texts, ask, values, problem)) {
    // No second box follows a question: the user has just answered it and knows the reason. Other
    // problems are reported by their message.
    if (!problem.question && !problem.message.empty() && !IsQuiet())
      wxMessageBox(ToWx(problem.message), st::kSettingsCaption, wxOK | wxICON_ERROR, this);
    if (wxComboBox* combo = c.delimiters[problem.setting]) combo->SetFocus();
    return false;
  }
  // Written straight to the settings, both on leaving the EDI page and on OK, without waiting for
  // the rest of the sheet. TransferDataFromWindow relies on this when it reads the delimiters
  // back.
  for (const auto& [key, value] : values) WriteNumber(*key, value);
  return true;
}

void CSettingsSheet::OnPageChanging(wxBookCtrlEvent& event) {
  // Leaving the EDI page is the one change that is checked; the other pages can be left at any
  // time.
  if (event.GetOldSelection() == static_cast<int>(SettingsPageId::Edi) && !ExchangeDelimiters()) {
    event.Veto();
    // Stays set until the deferred call below has run, so that OnPageChanged ignores a page change
    // the toolkit makes in spite of the veto.
    refused_leave_ = true;
    // GTK may change the page of a refused change all the same: the EDI page comes back.
    CallAfter([this] {
      // ChangeSelection sends no page events, so going back does not start another check of the
      // delimiters.
      if (GetBookCtrl()->GetSelection() != static_cast<int>(SettingsPageId::Edi))
        GetBookCtrl()->ChangeSelection(static_cast<size_t>(SettingsPageId::Edi));
      refused_leave_ = false;
    });
  }
}

void CSettingsSheet::OnPageChanged(wxBookCtrlEvent& event) {
  if (refused_leave_) return;  // not really left: see OnPageChanging
  // Pages entered here are the ones OK stores; a page never opened is not written at all.
  shown_.insert(event.GetSelection());
  event.Skip();
}

bool CSettingsSheet::TransferDataToWindow() {
  // Every page is filled, seen or not, so that a page opened later already shows its values.
  for (int i = 0; i < kSettingsPageCount; ++i) controls_[i].Show(LoadSheetPage(static_cast<SettingsPageId>(i)));
  // Remembered for Revert. OK and Cancel differ for the theme just in whether this value is
  // applied again.
  stored_theme_ = ReadNumber(setting::kTheme);
  UpdateTallvexEnabling();
  return true;
}

bool CSettingsSheet::TransferDataFromWindow() {
  // Checked before the first page is stored, so wrong delimiters stop OK with the other pages
  // unwritten. The sheet then turns to the EDI page, where ExchangeDelimiters has set the focus.
  if (shown_.count(static_cast<int>(SettingsPageId::Edi)) && !ExchangeDelimiters()) {
    GetBookCtrl()->SetSelection(static_cast<int>(SettingsPageId::Edi));
    return false;
  }
  SheetStoreOptions options;
  options.partnerPromptShown = partner_connected_;
  for (int i : shown_) {
    const auto page = static_cast<SettingsPageId>(i);
    // Starts from the stored values, because Read replaces just those that have a control on the
    // page.
    SheetValues values = LoadSheetPage(page);
    controls_[i].Read(values);
    // The delimiters were stored by their exchange.
    if (page == SettingsPageId::Edi)
      for (const auto& row : GetDelimiterRows())
        for (const Setting* key : row.settings) values.numbers[key] = ReadNumber(*key);
    const bool changed = StoreSheetPage(page, values, options);
    // The result of storing the Views page is kept apart, as a change there can concern the line
    // breaks of the Text view; the results of the other pages are dropped.
    if (page == SettingsPageId::Views) line_breaks_changed_ = changed;
    if (page == SettingsPageId::Edi) ApplyVerifyCodes(dictionaries_, values.Number(setting::kVerifyCodes));
  }
  return true;
}

void CSettingsSheet::Revert() {
  CSettingsControls& c = controls_[0];
  const int sel = c.theme->GetSelection();
  // An empty selection counts as the stored theme. With 2 stored and 5 chosen, ApplyTheme(2) runs;
  // with 2 still chosen nothing is redrawn.
  const int chosen = sel == wxNOT_FOUND ? stored_theme_ : static_cast<int>(reinterpret_cast<wxIntPtr>(c.theme->GetClientData(sel)));
  if (chosen != stored_theme_) ApplyTheme(stored_theme_);
}

void CSettingsSheet::OnCancel(wxCommandEvent&) {
  Revert();
  EndModal(wxID_CANCEL);
}

// ---- the Options dialog -------------------------------------------------------------------------

COptionsDlg::COptionsDlg(wxWindow* parent, CEDIDictionaryManager* dictionaries, bool partnerConnected)
    : wxDialog(parent, wxID_ANY, st::kOptionsCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      controls_(this),
      dictionaries_(dictionaries),
      partner_connected_(partnerConnected || PartnerConnected(dictionaries)) {
  // One CSettingsControls serves the whole dialog, although its settings belong to three pages of
  // the sheet.
  CSettingsControls& c = controls_;
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* right = new wxBoxSizer(wxVERTICAL);
  // The four names stand for the stored numbers 0 to 3 by their position. A higher number shows as
  // no selection and is kept unless the user picks a view.
  c.choices[&setting::kDefaultView] = MakeChoice(this, kIdViewType, {"HTML", "Edit", "Text", "Hex"});
  left->Add(Labelled(this, st::kDefaultViewType, c.choices[&setting::kDefaultView]), 0, wxEXPAND | wxALL, 6);
  left->Add(LayoutRadios(this, c, true), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  left->Add(StartupGroup(this, c), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  left->Add(HtmlGroup(this, c), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  right->Add(EditGroup(this, c, st::kHighlightColor), 0, wxEXPAND | wxALL, 6);
  right->Add(TextGroup(this, c), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* creating = Group(this, st::kWhenCreating);
  creating->Add(StandardRows(this, c, false), 0, wxEXPAND | wxALL, 3);
  right->Add(creating, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* validating = Group(this, st::kWhenValidating);
  validating->Add(Check(this, c, setting::kVerifyCodes, kIdVerifyCodes, st::kVerifyCodes), 0, wxALL, 3);
  right->Add(validating, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* sending = Group(this, st::kWhenSending);
  sending->Add(Check(this, c, setting::kVerifyOnSend, kIdVerifyOnSend, st::kVerifyOnSend), 0, wxALL, 3);
  right->Add(sending, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* vardel = Group(this, st::kVardel);
  vardel->GetStaticBox()->SetId(kIdVardel);
  c.partnerPrompt = Check(this, c, setting::kUnknownPartnerPrompting, kIdPartnerPrompt, st::kPartnerPrompt);
  vardel->Add(c.partnerPrompt, 0, wxALL, 3);
  right->Add(vardel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  if (!partner_connected_) {
    // The whole group goes, whereas the sheet keeps its group for the control numbers button. The
    // box also leaves `checks`, so that its setting is not read from a hidden control.
    vardel->GetStaticBox()->Hide();
    c.partnerPrompt->Hide();
    c.checks.erase(&setting::kUnknownPartnerPrompting);
  }
  // Each column as wide as its own content (equal shares would make both as wide as the wider).
  columns->Add(left, 0, wxEXPAND);
  columns->Add(right, 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(columns, 1, wxEXPAND | wxALL, 4);
  sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(sizer);
  ShowValuesFromTheStart(this);
  // The keys start in the first field, not on a button; the toolkit's choice takes them only
  // once it is on the screen.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown()) CallAfter([this] { controls_.choices[&setting::kDefaultView]->SetFocus(); });
  });
}

bool COptionsDlg::TransferDataToWindow() {
  SheetValues values;
  for (auto page : {SettingsPageId::Workspace, SettingsPageId::Views, SettingsPageId::Edi}) {
    SheetValues part = LoadSheetPage(page);
    // Show visits all registered controls in one pass, so the values of the three pages are merged
    // first. insert would keep the earlier value if a key came twice.
    values.numbers.insert(part.numbers.begin(), part.numbers.end());
    values.texts.insert(part.texts.begin(), part.texts.end());
  }
  controls_.Show(values);
  return true;
}

bool COptionsDlg::TransferDataFromWindow() {
  SheetStoreOptions options;
  options.partnerPromptShown = partner_connected_;
  line_breaks_changed_ = false;
  // Only the values the dialog shows are written.
  for (auto page : {SettingsPageId::Workspace, SettingsPageId::Views, SettingsPageId::Edi}) {
    SheetValues values = LoadSheetPage(page);
    // Reads the whole dialog each time, including controls that belong to the other two pages. The
    // loop below looks just at the keys of the current page.
    controls_.Read(values);
    for (const Setting* key : GetSheetSettings()) {
      if (key->page != page) continue;
      // Layout, standard and release have members of their own instead of a map entry, and the
      // partner prompt may have been taken out of `checks`, so these four are named one by one.
      // Delimiters and theme have no control here and count as not shown.
      const bool shown = controls_.checks.count(key) || controls_.invertedChecks.count(key) ||
                         controls_.choices.count(key) || controls_.texts.count(key) ||
                         controls_.colours.count(key) || key == &setting::kDefaultLayout ||
                         key == &setting::kDefaultStandard || key == &setting::kDefaultVersion ||
                         key == &setting::kUnknownPartnerPrompting;
      // The comma makes both erasures depend on the test. A key may be in either map, and erasing
      // one that is absent does nothing.
      if (!shown) values.numbers.erase(key), values.texts.erase(key);
    }
    // A change on one page is enough to set the flag, and a later page without changes does not
    // clear it.
    if (StoreSheetPage(page, values, options)) line_breaks_changed_ = true;
  }
  ApplyVerifyCodes(dictionaries_, controls_.checks[&setting::kVerifyCodes]->GetValue() ? 1 : 0);
  return true;
}

}  // namespace tarn::ui
