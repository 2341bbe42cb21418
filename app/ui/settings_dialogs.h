#pragma once
// Tools > Settings (the five-page settings sheet) and the Options dialog. Both move values only
// between their controls and the page values of document/settings_sheet.h, which read and write the
// settings; controls carry the numbers the settings are known by (1078 "Disable splash screen at
// startup", ...), so tests find them by id.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/propdlg.h>
#include <wx/stattext.h>

#include "document/settings_sheet.h"

class CEDIDictionaryManager;
class wxBookCtrlEvent;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxTextCtrl;
class wxRadioButton;
class wxButton;
class wxPanel;

namespace tarn::ui {

// A label drawn in colours of its own: the colour sample of the sheet and the Options dialog.
class CColoredStatic : public wxStaticText {
 public:
  CColoredStatic(wxWindow* parent, int id);
  void SetBackgroundColor(const wxColour& colour);
  void SetTextColor(const wxColour& colour);
  // Shows "#text on #background" in those colours (texts "#RRGGBB").
  void ShowSample(const std::string& text, const std::string& background);
};

// The controls of one page of values, shared by the sheet's pages and the Options dialog: each
// value has one control, found by its key.
class CSettingsControls {
 public:
  explicit CSettingsControls(wxWindow* owner) : owner_(owner) {}

  // Moves the values into the controls and back.
  void Show(const SheetValues& values);
  void Read(SheetValues& values) const;
  // A colour pair's sample and buttons: the page keeps the two colours.
  struct ColourPair {
    const Setting* text = nullptr;
    const Setting* back = nullptr;
    CColoredStatic* sample = nullptr;
  };

  // Each control by the row of the settings table it edits.
  std::map<const Setting*, wxCheckBox*> checks;
  std::map<const Setting*, wxCheckBox*> invertedChecks;  // checked when the value is 0
  std::map<const Setting*, wxChoice*> choices;           // the value is the index
  std::map<const Setting*, wxTextCtrl*> texts;
  std::map<const Setting*, wxComboBox*> delimiters;  // the text is the delimiter's
  std::vector<ColourPair> colourPairs;
  std::map<const Setting*, std::string> colours;  // "#RRGGBB"
  wxRadioButton* layoutLeft = nullptr;
  wxRadioButton* layoutRight = nullptr;
  wxChoice* theme = nullptr;       // item data: the theme id
  wxChoice* standard = nullptr;    // index 0, 1, 2: standards 1, 2, 5
  wxChoice* release = nullptr;
  wxCheckBox* partnerPrompt = nullptr;

  // Refills the release combo with the standard's releases and selects `release` (none when
  // it is not listed).
  void FillReleases(int standard, const std::string& release);
  // The colour dialog of a Set button; OK there replaces the colour and updates the sample.
  void ChooseColour(const Setting& colour);
  // The colour dialog: answers whether a colour was chosen (tests put their own in place).
  std::function<bool(wxWindow* parent, const wxColour& current, wxColour& chosen)> colourPicker;
  void UpdateSamples();

 private:
  wxWindow* owner_;
};

class CSettingsSheet : public wxPropertySheetDialog {
 public:
  // `dictionaries`: the application's manager (not owned; null: none), which takes the code
  // verification at once; `startPage` is the page shown first; `partnerConnected` (or a manager
  // with a partner session) shows the partner prompt.
  CSettingsSheet(wxWindow* parent, CEDIDictionaryManager* dictionaries,
                 SettingsPageId startPage = SettingsPageId::Workspace, bool partnerConnected = false);

  bool IsLineBreaksChanged() const { return line_breaks_changed_; }
  wxPanel* GetPage(SettingsPageId page) const { return pages_[static_cast<int>(page)]; }
  CSettingsControls& Controls(SettingsPageId page) { return controls_[static_cast<int>(page)]; }
  // The delimiter exchange of the EDI page: checks and stores the sixteen values; false (the
  // page stays) with a message unless quiet.
  bool ExchangeDelimiters();
  // Every page shows its stored values (from the moment the sheet is built).
  bool TransferDataToWindow() override;
  // OK: every page that was shown writes its values; false (the sheet stays open) when the EDI
  // page refuses.
  bool TransferDataFromWindow() override;
  // Cancel: a theme chosen in the sheet gives way to the stored one again.
  void Revert();
  // Chooses a theme as the theme combo does: it is applied at once.
  void ChooseTheme(int index);
  // The sheet's own surfaces in the active theme's colours.
  void ThemeSurfaces();

 private:
  wxPanel* BuildWorkspace(wxWindow* book);
  wxPanel* BuildViews(wxWindow* book);
  wxPanel* BuildEdi(wxWindow* book);
  wxPanel* BuildTallvex(wxWindow* book);
  wxPanel* BuildValidation(wxWindow* book);
  void UpdateTallvexEnabling();
  void OnPageChanging(wxBookCtrlEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnCancel(wxCommandEvent& event);

  wxPanel* pages_[kSettingsPageCount] = {};
  std::vector<CSettingsControls> controls_;
  std::set<int> shown_;
  CEDIDictionaryManager* dictionaries_;
  bool partner_connected_;
  bool line_breaks_changed_ = false;
  bool refused_leave_ = false;  // the EDI page refused to be left
  int stored_theme_ = kDefaultThemeId;
  wxButton* control_numbers_ = nullptr;
};

// The Options dialog: one page with the start-up, view and new-EDI values of the sheet.
class COptionsDlg : public wxDialog {
 public:
  // `dictionaries` and `partnerConnected` as the sheet takes them.
  COptionsDlg(wxWindow* parent, CEDIDictionaryManager* dictionaries, bool partnerConnected = false);
  bool IsLineBreaksChanged() const { return line_breaks_changed_; }
  CSettingsControls& Controls() { return controls_; }
  // The stored start-up, view and new-EDI values (from the moment the dialog is built).
  bool TransferDataToWindow() override;
  // OK: writes the values (the partner prompt only when shown).
  bool TransferDataFromWindow() override;

 private:

  CSettingsControls controls_;
  CEDIDictionaryManager* dictionaries_;
  bool partner_connected_;
  bool line_breaks_changed_ = false;
};

// Applies a theme to the program's own controls at once (the palette of its id).
void ApplyTheme(int themeId);
// Fills the theme table and applies the stored theme: the start of the interactive program.
void LoadThemeSettings();

}  // namespace tarn::ui
