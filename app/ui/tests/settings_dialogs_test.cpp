// Tools > Settings, the Options dialog, the start page and the Diagnostics pane in the window:
// every value of the sheet shown with its default and written back on OK, one value of each
// page changing what the program does, the start page's recent files opened from the page,
// and the pane's severity filter.
#include <chrono>
#include <memory>

#include <wx/aui/auibook.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "document/command_ids.h"
#include "app/diagnostics.h"
#include "document/settings_sheet.h"
#include "app/start_page.h"
#include "app/ui/child_frame.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/settings_dialogs.h"
#include "app/ui/start_view.h"
#include "app/tests/python_server.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/ui/wx_text.h"
#include "common/app_globals.h"
#include "common/registry.h"
#include "common/scrambler.h"
#include "common/tests/scratch.h"
#include "common/ui/small_controls.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "macros/tallvex_options.h"
#include "views/ui/text_view.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

using P = SettingsPageId;

// Runs a dialog modally; `inside` runs in its modal loop, then OK is pressed as the user does.
void RunModal(wxDialog& dialog, const std::function<void()>& inside, int button = wxID_OK) {
  wxTheApp->CallAfter([&dialog, inside, button] {
    inside();
    wxCommandEvent click(wxEVT_BUTTON, button);
    click.SetEventObject(dialog.FindWindow(button));
    dialog.GetEventHandler()->ProcessEvent(click);
  });
  dialog.ShowModal();
}

// The value a control shows, as text: a box "1" or "0", a combo its index, a field or
// delimiter combo its text, a colour sample its label.
std::string Shown(wxWindow* w) {
  if (auto* box = dynamic_cast<wxCheckBox*>(w)) return box->GetValue() ? "1" : "0";
  if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetValue() ? "1" : "0";
  // (A combo box is a kind of choice in GTK: asked first.)
  if (auto* combo = dynamic_cast<wxComboBox*>(w)) return FromWx(combo->GetValue());
  // The release combo shows its release; the other combos their index.
  if (auto* choice = dynamic_cast<wxChoice*>(w))
    return w->GetId() == 1005 ? FromWx(choice->GetStringSelection()) : std::to_string(choice->GetSelection());
  if (auto* field = dynamic_cast<wxTextCtrl*>(w)) return FromWx(field->GetValue());
  if (auto* label = dynamic_cast<wxStaticText*>(w)) return FromWx(label->GetLabel());
  return "?";
}

// Sets a control as the user does (a combo's choice is announced, so the page follows it).
void SetShown(wxWindow* w, const std::string& value) {
  if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
    box->SetValue(value == "1");
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(value == "1");
    box->GetEventHandler()->ProcessEvent(e);
  } else if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
    radio->SetValue(true);
  } else if (auto* combo = dynamic_cast<wxComboBox*>(w)) {
    combo->SetValue(ToWx(value));
  } else if (auto* choice = dynamic_cast<wxChoice*>(w)) {
    choice->SetSelection(std::stoi(value));
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(std::stoi(value));
    choice->GetEventHandler()->ProcessEvent(e);
  } else if (auto* field = dynamic_cast<wxTextCtrl*>(w)) {
    field->SetValue(ToWx(value));
  } else {
    ADD_FAILURE() << "no way to set control " << w->GetId();
  }
}

std::string StoredText(const char* key) {
  const Setting* s = FindSheetSetting(key);
  if (!s) return "?";
  if (s->kind == SettingKind::Text || s->kind == SettingKind::Colour || s->kind == SettingKind::Password)
    return GetProfileString(s->section, s->key, "<unset>");
  return std::to_string(GetProfileInt(s->section, s->key, -99999));
}

struct Row {
  P page;
  const char* key;
  int id;
  const char* shownDefault;
  const char* storedDefault;
  const char* shownNew;   // what the test sets (a colour row: the colour the dialog answers)
  const char* storedNew;
};

// Every value of the sheet. Colour rows name the sample label; the new colour is chosen
// through the Set button's colour dialog.
const Row kRows[] = {
    {P::Workspace, "DisableSplash", 1078, "0", "0", "1", "1"},
    {P::Workspace, "OpenMultipleInstances", 1106, "1", "0", "0", "1"},
    {P::Workspace, "EnableWelcome", 1115, "1", "1", "0", "0"},
    {P::Workspace, "DefaultDir", 1099, "", "", "/Data/Start Here", "/Data/Start Here"},
    {P::Workspace, "DefaultLayout", 1119, "0", "0", "1", "1"},
    {P::Workspace, "Theme", 1112, "4", "29764", "3", "29757"},
    {P::Views, "DefaultView", 1069, "0", "0", "4", "4"},
    {P::Views, "DefaultLevel", 1070, "0", "0", "2", "2"},
    {P::Views, "DynamicLookup", 1071, "1", "1", "0", "0"},
    {P::Views, "PromptLargeHTML", 1111, "1", "1", "0", "0"},
    {P::Views, "AutoExpandHTML", 1114, "0", "0", "1", "1"},
    {P::Views, "ListHighlight", 1101, "#000000 on #9696FF", "#9696FF", "#102030", "#102030"},
    {P::Views, "ListHighlightForeground", 1101, "#000000 on #9696FF", "#000000", "#405060", "#405060"},
    {P::Views, "ListAutoQuickEntry", 1103, "0", "0", "1", "1"},
    {P::Views, "ListQuickEntryPreload", 1104, "0", "0", "3", "3"},
    {P::Views, "TextViewLineBreaks", 1072, "0", "0", "1", "1"},
    {P::Edi, "DefaultStandard", 1019, "0", "1", "0", "1"},
    {P::Edi, "DefaultVersion", 1005, "004010", "004010", "", ""},  // new: the list's last release
    {P::Edi, "VerifyCodes", 1076, "1", "1", "0", "0"},
    {P::Edi, "VerifyOnSend", 1077, "1", "1", "0", "0"},
    {P::Edi, "UnknownPartnerPrompting", 1108, "0", "0", "1", "1"},
    {P::Edi, "X12Segment", 1300, "0x0a (LF)", "10", "0x0d (CR)", "13"},
    {P::Edi, "X12Element", 1301, "*", "42", "|", "124"},
    {P::Edi, "X12SubElement", 1302, "~", "126", ":", "58"},
    {P::Edi, "X12Repeat", 1303, "+", "43", "^", "94"},
    {P::Edi, "UNSegment", 1304, "'", "39", "!", "33"},
    {P::Edi, "UNElement", 1305, "+", "43", "(", "40"},
    {P::Edi, "UNSubElement", 1306, ":", "58", ")", "41"},
    {P::Edi, "UNRelease", 1307, "*", "42", "?", "63"},
    {P::Edi, "UNRepeat", 1308, "?", "63", "*", "42"},
    {P::Edi, "UNDecimal", 1309, ".", "46", ",", "44"},
    {P::Edi, "HL7Segment", 1310, "0x0a (LF)", "10", "0x0d (CR)", "13"},
    {P::Edi, "HL7Element", 1311, "|", "124", "*", "42"},
    {P::Edi, "HL7SubElement", 1312, "^", "94", ":", "58"},
    {P::Edi, "HL7SubSubElement", 1313, "&", "38", "@", "64"},
    {P::Edi, "HL7Release", 1314, "~", "126", "[", "91"},
    {P::Edi, "HL7Repeat", 1315, "\\", "92", "]", "93"},
    {P::Tallvex, "TallvexEnabled", 1122, "1", "1", "0", "0"},
    {P::Tallvex, "TallvexValidate", 1126, "1", "1", "0", "0"},
    {P::Tallvex, "TallvexUpdate", 1127, "0", "0", "1", "1"},
    {P::Tallvex, "TallvexCreate", 1125, "1", "1", "0", "0"},
    {P::Tallvex, "TallvexHLTotal", 1120, "1", "1", "0", "0"},
    {P::Tallvex, "TallvexBGTotal", 1199, "#000000 on #FFFDA0", "#FFFDA0", "#A0A0A0", "#A0A0A0"},
    {P::Tallvex, "TallvexFGTotal", 1199, "#000000 on #FFFDA0", "#000000", "#0000FF", "#0000FF"},
    {P::Tallvex, "TallvexHLUpdaters", 1121, "0", "0", "1", "1"},
    {P::Tallvex, "TallvexBGUpdaters", 1202, "#000000 on #CFFFA0", "#CFFFA0", "#EEEEEE", "#EEEEEE"},
    {P::Tallvex, "TallvexFGUpdaters", 1202, "#000000 on #CFFFA0", "#000000", "#111111", "#111111"},
    {P::Validation, "User", 1099, "", "", "Ann Analyst", "Ann Analyst"},
    {P::Validation, "Pass", 1101, "", "", "s3cret pass", "s3cret pass"},  // stored scrambled
    {P::Validation, "Level", 1112, "2", "2", "0", "0"},
};

bool IsColour(const char* key) {
  const Setting* s = FindSheetSetting(key);
  return s && s->kind == SettingKind::Colour;
}

class SettingsDialogsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    AddThemes(GetAppGlobals());
    manager_ = dictmgr_test::StartManagerOn(TARNIX_BUILD_DICTIONARY_DIR);
  }
  void TearDown() override {
    if (frame_) CloseFrame(frame_);
    SetActiveThemePalette(nullptr);
    manager_.reset();
    ResetStandardVersionLists();
    GuiTest::TearDown();
  }
  CMainFrame* NewFrame() {
    frame_ = new CMainFrame(manager_.get());
    frame_->SetSize(0, 0, 1100, 760);
    frame_->Show();
    Pump();
    return frame_;
  }
  static wxWindow* Control(CSettingsSheet& sheet, const Row& row) {
    return sheet.GetPage(row.page)->FindWindow(row.id);
  }
  // Visits every page, so that each writes its values on OK.
  static void VisitAll(CSettingsSheet& sheet) {
    for (int i = kSettingsPageCount - 1; i >= 0; --i) sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(i));
  }
  // Pumps until the condition holds (at most a minute).
  template <typename F>
  static bool PumpUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(2);
      wxMilliSleep(20);
    }
    return true;
  }

  CMainFrame* frame_ = nullptr;
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

// What the settings table gives as a row's default, as the sheet stores it.
std::string TableDefault(const char* key) {
  const Setting* s = FindSheetSetting(key);
  if (!s) return "?";
  if (s->kind == SettingKind::Text || s->kind == SettingKind::Colour || s->kind == SettingKind::Password)
    return s->defaultText;
  return std::to_string(s->defaultNumber);
}

TEST_F(SettingsDialogsTest, EverySettingRoundTripsThroughTheSheetWithItsDefault) {
  EXPECT_EQ(std::size(kRows), GetSheetSettings().size());
  // The sheet's defaults are the table's.
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(TableDefault(row.key), row.storedDefault);
  }
  // Shown with the defaults, and the defaults written by OK.
  {
    CSettingsSheet sheet(nullptr, manager_.get(), P::Workspace, true);
    VisitAll(sheet);
    for (const Row& row : kRows) {
      SCOPED_TRACE(row.key);
      wxWindow* control = Control(sheet, row);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(Shown(control), row.shownDefault);
    }
    ASSERT_TRUE(sheet.TransferDataFromWindow());
    for (const Row& row : kRows) {
      SCOPED_TRACE(row.key);
      if (std::string(row.key) == "Pass") {
        std::string plain = "?";
        EXPECT_TRUE(UnscrambledPassword(StoredText(row.key), plain));
        EXPECT_EQ(plain, "");
      } else EXPECT_EQ(StoredText(row.key), row.storedDefault);
    }
  }
  // New values, set as the user sets them and confirmed with OK.
  std::string lastRelease;
  {
    CSettingsSheet sheet(nullptr, manager_.get(), P::Workspace, true);
    RunModal(sheet, [&] {
      VisitAll(sheet);
      for (const Row& row : kRows) {
        SCOPED_TRACE(row.key);
        if (IsColour(row.key)) {
          // The colour dialog's answer.
          CSettingsControls& controls = sheet.Controls(row.page);
          controls.colourPicker = [&row](wxWindow*, const wxColour&, wxColour& chosen) {
            chosen = wxColour(ToWx(row.shownNew));
            return true;
          };
          controls.ChooseColour(*FindSheetSetting(row.key));
        } else if (std::string(row.key) == "DefaultVersion") {
          auto* release = dynamic_cast<wxChoice*>(Control(sheet, row));
          ASSERT_GT(release->GetCount(), 1u);
          release->SetSelection(static_cast<int>(release->GetCount()) - 1);
          lastRelease = FromWx(release->GetStringSelection());
        } else {
          SetShown(Control(sheet, row), row.shownNew);
        }
      }
      Shot("settings-changed");
    });
  }
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.key);
    const std::string key = row.key;
    if (key == "Pass") {
      const std::string stored = StoredText(row.key);
      EXPECT_TRUE(IsScrambledValue(stored)) << stored;
      std::string plain;
      EXPECT_TRUE(UnscrambledPassword(stored, plain));
      EXPECT_EQ(plain, row.storedNew);
    } else if (key == "DefaultVersion") {
      EXPECT_EQ(StoredText(row.key), lastRelease);
      EXPECT_NE(lastRelease, "004010");
    } else {
      EXPECT_EQ(StoredText(row.key), row.storedNew);
    }
  }
  // Read back: the sheet shows what was stored.
  CSettingsSheet sheet(nullptr, manager_.get(), P::Workspace, true);
  VisitAll(sheet);
  EXPECT_EQ(Shown(sheet.GetPage(P::Views)->FindWindow(1101)), "#405060 on #102030");
  EXPECT_EQ(Shown(sheet.GetPage(P::Tallvex)->FindWindow(1199)), "#0000FF on #A0A0A0");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.key);
    if (IsColour(row.key) || std::string(row.key) == "DefaultVersion") continue;
    EXPECT_EQ(Shown(Control(sheet, row)), row.shownNew);
  }
}

TEST_F(SettingsDialogsTest, EveryPageFitsItsControls) {
  CSettingsSheet sheet(nullptr, manager_.get(), P::Workspace, true);
  sheet.Show();
  const char* names[] = {"workspace", "views", "edi", "tallvex", "validation"};
  for (int i = 0; i < kSettingsPageCount; ++i) {
    SCOPED_TRACE(names[i]);
    sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(i));
    Pump();
    wxWindow* page = sheet.GetPage(static_cast<P>(i));
    const wxRect area(wxPoint(0, 0), page->GetClientSize());
    int shown = 0;
    for (wxWindow* child : page->GetChildren()) {
      if (!child->IsShown()) continue;
      ++shown;
      EXPECT_TRUE(area.Contains(child->GetRect())) << child->GetId() << " " << FromWx(child->GetLabel());
    }
    EXPECT_GT(shown, 3);
    Shot(std::string("settings-") + names[i]);
  }
  sheet.Hide();
}

TEST_F(SettingsDialogsTest, CancelWritesNothingButKeepsDelimitersStoredOnLeavingTheEdiPage) {
  CSettingsSheet sheet(nullptr, manager_.get(), P::Edi, true);
  SetShown(sheet.GetPage(P::Edi)->FindWindow(1300), "0x0d (CR)");
  SetShown(sheet.GetPage(P::Edi)->FindWindow(1076), "0");
  sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(P::Views));  // leaving the page stores the delimiters
  EXPECT_EQ(GetProfileInt("EDI", "X12Segment", -1), 13);
  // The theme chosen in the sheet is applied at once and given up on Cancel.
  sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(P::Workspace));
  sheet.ChooseTheme(7);
  EXPECT_STREQ(GetActiveThemePalette()->paintManager, "CExtPaintManagerOffice2010_R2_Black");
  RunModal(sheet, [] {}, wxID_CANCEL);
  EXPECT_STREQ(GetActiveThemePalette()->paintManager, "CExtPaintManagerOffice2010_R1");
  EXPECT_EQ(GetProfileInt("EDI", "VerifyCodes", -1), -1);
  EXPECT_EQ(GetProfileInt("Settings", "Theme", -1), -1);
}

TEST_F(SettingsDialogsTest, ConflictingDelimitersKeepTheEdiPageOpen) {
  Loud loud;
  Answers answers([](wxDialog*) { return wxID_OK; });
  CSettingsSheet sheet(nullptr, manager_.get(), P::Edi, true);
  SetShown(sheet.GetPage(P::Edi)->FindWindow(1300), "~");  // the sub-element holds ~ already
  EXPECT_FALSE(sheet.TransferDataFromWindow());
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], "ANSI X12 element, subelement, and segment delimiters must be unique.");
  // Leaving the page is refused too, with the same message.
  sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(P::Views));
  Pump();
  EXPECT_EQ(sheet.GetBookCtrl()->GetSelection(), static_cast<int>(P::Edi));
  ASSERT_EQ(answers.messages.size(), 2u);
  EXPECT_EQ(answers.messages[1], answers.messages[0]);
  EXPECT_EQ(GetProfileInt("EDI", "X12Segment", -1), -1);
  // Two characters that are no code fail without a message.
  SetShown(sheet.GetPage(P::Edi)->FindWindow(1300), "ab");
  EXPECT_FALSE(sheet.TransferDataFromWindow());
  EXPECT_EQ(answers.messages.size(), 2u);  // no message for this one
  EXPECT_EQ(GetProfileInt("EDI", "X12Segment", -1), -1);
}

TEST_F(SettingsDialogsTest, WithoutAPartnerDatabaseThePromptIsHiddenAndNotStored) {
  CSettingsSheet sheet(nullptr, manager_.get(), P::Edi, false);
  wxWindow* prompt = sheet.GetPage(P::Edi)->FindWindow(1108);
  wxWindow* button = sheet.GetPage(P::Edi)->FindWindow(1161);
  ASSERT_NE(prompt, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(prompt->IsShown());
  EXPECT_TRUE(button->IsShown());
  ASSERT_TRUE(sheet.TransferDataFromWindow());
  EXPECT_EQ(GetProfileInt("EDI", "UnknownPartnerPrompting", -1), -1);
  EXPECT_EQ(GetProfileInt("EDI", "VerifyCodes", -1), 1);
}

TEST_F(SettingsDialogsTest, ClearingUseTallvexGreysThePage) {
  CSettingsSheet sheet(nullptr, manager_.get(), P::Tallvex, true);
  wxWindow* page = sheet.GetPage(P::Tallvex);
  SetShown(page->FindWindow(1122), "0");
  for (int id : {1126, 1127, 1125, 1120, 1200, 1201}) EXPECT_FALSE(page->FindWindow(id)->IsEnabled()) << id;
  EXPECT_TRUE(page->FindWindow(1199)->IsEnabled());  // the sample label
  SetShown(page->FindWindow(1122), "1");
  for (int id : {1126, 1127, 1125, 1120, 1200, 1201}) EXPECT_TRUE(page->FindWindow(id)->IsEnabled()) << id;
}

// ---- one value of each page changes what the program does -----------------------------------

TEST_F(SettingsDialogsTest, WorkspaceTreePlacementAppliesToTheNextDocumentWindow) {
  NewFrame();
  const std::string path = WriteFile("one.edi", Fixture("orders.x12.edi"));
  ASSERT_TRUE(frame_->OpenDocumentFile(path, true));
  EXPECT_FALSE(frame_->GetActiveChild()->IsTreeRight());
  CSettingsSheet sheet(frame_, manager_.get(), P::Workspace);
  RunModal(sheet, [&] { SetShown(sheet.GetPage(P::Workspace)->FindWindow(1119), "1"); });
  const std::string second = WriteFile("two.edi", Fixture("orders.x12.edi"));
  ASSERT_TRUE(frame_->OpenDocumentFile(second, true));
  Pump();
  EXPECT_TRUE(frame_->GetActiveChild()->IsTreeRight());
}

TEST_F(SettingsDialogsTest, ViewsLineBreaksApplyToTheShownTextViewAtOnce) {
  WriteProfileInt("View", "DefaultView", kViewText);
  NewFrame();
  ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("one.edi", Fixture("orders.x12.edi")), true));
  Pump();
  auto* view = dynamic_cast<CTextView*>(frame_->GetActiveChild()->GetSecondView());
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(view->HasLineBreaks());
  const int lines = view->GetLineCount();
  // Through the menu command, as the user opens it.
  wxTheApp->CallAfter([] {
    CSettingsSheet* sheet = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
      if (auto* s = dynamic_cast<CSettingsSheet*>(top)) sheet = s;
    ASSERT_NE(sheet, nullptr);
    sheet->GetBookCtrl()->SetSelection(static_cast<size_t>(P::Views));
    SetShown(sheet->GetPage(P::Views)->FindWindow(1072), "1");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    sheet->GetEventHandler()->ProcessEvent(ok);
  });
  wxCommandEvent command(wxEVT_MENU, ID_TOOLS_SETTINGS);
  frame_->ProcessWindowEvent(command);
  Pump();
  EXPECT_TRUE(view->HasLineBreaks());
  EXPECT_GT(view->GetLineCount(), lines);
}

TEST_F(SettingsDialogsTest, EdiCodeVerificationReachesTheDictionaryManagerAtOnce) {
  manager_->SetVerifyCodes(1);  // as the program starts it
  CSettingsSheet sheet(nullptr, manager_.get(), P::Edi, true);
  RunModal(sheet, [&] { SetShown(sheet.GetPage(P::Edi)->FindWindow(1076), "0"); });
  EXPECT_EQ(manager_->GetVerifyCodes(), 0);
}

TEST_F(SettingsDialogsTest, TallvexSwitchTurnsTheMacrosOff) {
  ASSERT_EQ(IsTallvexEnabled(), 1);
  CSettingsSheet sheet(nullptr, manager_.get(), P::Tallvex);
  RunModal(sheet, [&] { SetShown(sheet.GetPage(P::Tallvex)->FindWindow(1122), "0"); });
  EXPECT_EQ(IsTallvexEnabled(), 0);
}

TEST_F(SettingsDialogsTest, ValidationCredentialsAreStoredScrambled) {
  WriteProfileString("Validation", "Pass", "old plain");
  WriteProfileInt("Validation", "Level", 9);
  CSettingsSheet sheet(nullptr, manager_.get(), P::Validation);
  wxWindow* page = sheet.GetPage(P::Validation);
  EXPECT_EQ(Shown(page->FindWindow(1101)), "old plain");
  EXPECT_EQ(Shown(page->FindWindow(1112)), "2");
  RunModal(sheet, [&] { SetShown(page->FindWindow(1099), "ann"); });
  const std::string stored = GetProfileString("Validation", "Pass", "");
  EXPECT_TRUE(IsScrambledValue(stored)) << stored;
  EXPECT_EQ(stored.find("old plain"), std::string::npos);
  EXPECT_EQ(GetProfileString("Validation", "User", ""), "ann");
  EXPECT_EQ(GetProfileInt("Validation", "Level", -1), 2);
}

// ---- the Options dialog ---------------------------------------------------------------------

TEST_F(SettingsDialogsTest, OptionsWriteTheirValuesOnly) {
  WriteProfileInt("EDI", "DefaultStandard", 3);
  WriteProfileInt("View", "DefaultView", 4);
  WriteProfileInt("View", "DefaultLevel", 3);
  COptionsDlg dlg(nullptr, manager_.get(), false);
  EXPECT_EQ(Shown(dlg.FindWindow(1019)), "2");  // "ANA TRADACOMS" for standard 3
  EXPECT_EQ(Shown(dlg.FindWindow(1069)), "-1");  // no XML entry
  EXPECT_FALSE(dlg.FindWindow(1108)->IsShown());
  EXPECT_EQ(Shown(dlg.FindWindow(1101)), "#000000 on #9696FF");
  RunModal(dlg, [&] {
    Shot("options-dialog");
    SetShown(dlg.FindWindow(1019), "1");  // a new standard selects no release
    SetShown(dlg.FindWindow(1078), "1");
    SetShown(dlg.FindWindow(1072), "1");
  });
  EXPECT_EQ(GetProfileInt("EDI", "DefaultStandard", -1), 2);
  EXPECT_EQ(GetProfileString("EDI", "DefaultVersion", "<unset>"), "");
  EXPECT_EQ(GetProfileInt("EDI", "DisableSplash", -1), 1);
  EXPECT_EQ(GetProfileInt("View", "DefaultView", -1), 4);    // kept
  EXPECT_EQ(GetProfileInt("View", "DefaultLevel", -1), 3);   // not the dialog's
  EXPECT_EQ(GetProfileInt("EDI", "X12Segment", -1), -1);    // not the dialog's
  EXPECT_EQ(GetProfileInt("Settings", "Theme", -1), -1);    // not the dialog's
  EXPECT_EQ(GetProfileInt("EDI", "UnknownPartnerPrompting", -1), -1);
  EXPECT_EQ(GetProfileInt("EDI", "EnableWelcome", -1), 1);
  EXPECT_TRUE(dlg.IsLineBreaksChanged());
}

// ---- the start page -------------------------------------------------------------------------

TEST_F(SettingsDialogsTest, StartPageListsRecentFilesAndOpensOneWithCapitalsInItsPath) {
  std::filesystem::create_directories(dir_ + "/Orders Dir");
  const std::string path = WriteFile("Orders Dir/PO-Batch.EDI", Fixture("orders.x12.edi"));
  WriteProfileString("Recent File List", "File1", path.c_str());
  WriteProfileString("Recent File List", "File2", "/No/Such/File.EDI");
  NewFrame();
  CStartupView* page = frame_->OpenWelcomePage();
  ASSERT_NE(page, nullptr);
  page->SetResourceFolder(std::string(TARNIX_TEST_DIR) + "/../../../data/resources");
  page->RefreshPage();
  // The load may not have begun when the call returns: wait for the page's own words.
  std::string text;
  EXPECT_TRUE(PumpUntil([&] {
    if (page->IsLoading()) return false;
    text = page->GetPageText();
    return text.find("Recently Opened Files") != std::string::npos;
  }));
  EXPECT_NE(text.find("Recently Opened Files"), std::string::npos) << text;
  EXPECT_NE(text.find("PO-Batch.EDI"), std::string::npos) << text;
  EXPECT_NE(text.find("File.EDI"), std::string::npos) << text;
  EXPECT_NE(text.find("Corvane information is currently unavailable."), std::string::npos) << text;
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPageText(0), "Welcome");
  if (getenv("TARNIX_SHOT_DIR")) {
    // WebKit paints the page some time after its load.
    for (int i = 0; i < 100; ++i) Pump(1), wxMilliSleep(30);
    Shot("start-page");
  }
  // The page's own link, clicked: the file opens under its path as it is.
  wxString href;
  ASSERT_TRUE(page->GetBrowser()->RunScript("document.querySelector('a[title*=\"PO-Batch\"]').href", &href));
  EXPECT_TRUE(href.Lower().StartsWith("action:open:")) << href;
  page->GetBrowser()->LoadURL(href);
  ASSERT_TRUE(PumpUntil([&] { return frame_->GetActiveDocument() != nullptr; }));
  EXPECT_EQ(frame_->GetActiveDocument()->GetPathName(), path);
  EXPECT_EQ(frame_->GetRecentFiles().front(), path);
  // A file that is gone leaves the list.
  page->FollowLink(RecentFileLink("/No/Such/File.EDI"));
  const auto files = frame_->GetRecentFiles();
  EXPECT_EQ(std::count(files.begin(), files.end(), "/No/Such/File.EDI"), 0);
}

TEST_F(SettingsDialogsTest, StartPageHideLinksStoreTheirChoice) {
  NewFrame();
  CStartupView* page = frame_->OpenWelcomePage();
  const int builds = page->GetBuildCount();
  EXPECT_TRUE(page->FollowLink("action:hideostrel"));
  EXPECT_EQ(GetProfileInt("DontShow", "Ostrel", -1), 1);
  EXPECT_TRUE(page->FollowLink("ACTION:HideTallvex"));
  EXPECT_EQ(GetProfileInt("DontShow", "Tallvex", -1), 1);
  EXPECT_EQ(page->GetBuildCount(), builds + 2);
  EXPECT_FALSE(page->StartDownload());  // no source configured: nothing is downloaded
  EXPECT_FALSE(page->FollowLink("https://example.com/"));
  // Opening it again brings the same page to the front.
  EXPECT_EQ(frame_->OpenWelcomePage(), page);
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPageCount(), 1u);
}

// The start page owns the download of its information panel: closing the page while the server
// still holds back its answer cancels the download, which writes nothing afterwards.
TEST_F(SettingsDialogsTest, ClosingTheStartPageEndsItsDownload) {
  NewFrame();
  tarn::test::PythonServer slow(tarn::test::LatePageServerArgs(2));
  ASSERT_GT(slow.Port(), 0);
  tarn::test::ScopedEnv data("XDG_DATA_HOME", dir_ + "/data-home");
  const std::string file = WelcomeInformationFile();
  ASSERT_EQ(file.rfind(dir_, 0), 0u) << file;
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  auto* page = new CStartupView(tabs, frame_, "http://127.0.0.1:" + std::to_string(slow.Port()) + "/panel.html");
  tabs->AddPage(page, "Start", true);
  EXPECT_TRUE(page->IsDownloading());
  EXPECT_FALSE(page->StartDownload());  // one download at a time
  Pump();
  ASSERT_TRUE(tabs->DeletePage(tabs->GetPageIndex(page)));
  // Well past the server's answer: nothing was written for the page that is gone.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
  while (std::chrono::steady_clock::now() < until) Pump();
  EXPECT_FALSE(std::filesystem::exists(file));
}

// ---- the Diagnostics pane -------------------------------------------------------------------

TEST_F(SettingsDialogsTest, DiagnosticsPaneFiltersBySeverityPerDocument) {
  NewFrame();
  CDebugWindow* pane = frame_->GetDiagnosticsPane();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(frame_->GetLocationWindow(ID_VIEW_DIAGNOSTICS_PANE), pane);
  wxCommandEvent toggle(wxEVT_MENU, ID_VIEW_DIAGNOSTICS_PANE);
  frame_->ProcessWindowEvent(toggle);
  Pump();
  ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("a.edi", Fixture("orders.x12.edi")), true));
  CVeltraDoc* first = frame_->GetActiveDocument();
  pane->AddEntry("an error", 3);
  pane->AddEntry("a warning", 4);
  pane->AddEntry("a debug line\r\nwith two lines", 0x107);
  wxListCtrl* list = pane->GetList();
  // "Opened ..." (information) and the three.
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(list->GetItemText(3, 1), "Debug");
  EXPECT_EQ(list->GetItemText(3, 2), "a debug line with two lines");
  EXPECT_FALSE(list->GetItemText(0, 0).empty());  // the time
  Shot("diagnostics-pane");
  pane->ChooseFilter(2);  // "Warning"
  EXPECT_EQ(GetProfileInt("DebugWindow", "ErrorLevel", -1), 4);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 2), "an error");
  EXPECT_EQ(list->GetItemText(1, 2), "a warning");
  pane->ChooseFilter(3);  // "Error"
  ASSERT_EQ(list->GetItemCount(), 1);
  // Another document has messages of its own; coming back refills the first one's.
  ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("b.edi", Fixture("orders.x12.edi")), true));
  EXPECT_EQ(list->GetItemCount(), 0);  // its "Opened" line is information, filtered out
  pane->ChooseFilter(0);  // "Debug"
  EXPECT_EQ(list->GetItemCount(), 1);
  frame_->SetActiveDocument(first);
  EXPECT_EQ(list->GetItemCount(), 4);
  // Delete Entry removes rows from the list only.
  pane->SelectAll();
  pane->DeleteSelected();
  EXPECT_EQ(list->GetItemCount(), 0);
  pane->ToggleAutoRefresh(false);
  EXPECT_EQ(GetProfileString("Settings", "DiagnosticDynUpdate", ""), "false");
  pane->ToggleAutoRefresh(true);
  EXPECT_EQ(list->GetItemCount(), 4);
}

}  // namespace
}  // namespace tarn::ui::test
