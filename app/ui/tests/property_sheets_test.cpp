#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/ui/tests/display_state.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/window_stack.h"
#include "common/quiet.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "tools/envelope_sheet.h"
#include "tools/group_sheet.h"
#include "tools/txn_sheet.h"
#include "tools/ui/property_grid_control.h"
#include "tools/ui/property_sheets.h"

namespace tarn::ui::test {
namespace {

class PropertySheetTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ResetStandardVersionLists();
    // The sheets' questions and messages go to the tests' own answers here, so they may be asked.
    SetQuietFlag(0);
    frame_ = new wxFrame(nullptr, wxID_ANY, "sheets", wxDefaultPosition, wxSize(600, 400));
    frame_->Show();
  }
  void TearDown() override {
    SetQuietFlag(1);
    frame_->Destroy();
    GuiTest::TearDown();
  }
  static void FillX12(CEnvGeneralPage& page) {
    page.standard = EDIStandard::X12;
    page.version = "00401";
    page.senderQual = "ZZ";
    page.senderId = "TARNWELLDEMO";
    page.receiverQual = "ZZ";
    page.receiverId = "RECEIVERDEMO";
    page.date = "261213";
    page.time = "1030";
    page.control = "000000101";
    page.test = "T";
    page.ack = "0";
    page.terminator = "~";
    page.element = "*";
    page.subElement = ">";
    page.repeat = "U";
  }
  static wxString Shown(CHalvernPropertyGridControl* grid, const std::string& category,
                        const std::string& caption) {
    wxPGProperty* p = grid->FindRowProperty(category, caption);
    return p ? p->GetValueAsString() : wxString("<no row>");
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(PropertySheetTest, EnvelopeSheetShowsTheRowsAndFocusesTheNamedRow) {
  CEnvGeneralPage page;
  FillX12(page);
  page.focusCaption = "Interchange Receiver";
  CEnvPropertySheet sheet(frame_, page);
  sheet.Show();
  Pump();
  // TARNIX_SHOT_DIR set: a picture of the screen with the sheet, for a person to look at.
  if (const char* shots = std::getenv("TARNIX_SHOT_DIR")) {
    const std::string command = "import -window root '" + std::string(shots) + "/envelope-properties.png'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  EXPECT_EQ(sheet.GetTitle(), "Envelope Properties");
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  EXPECT_EQ(Shown(grid, "General", "Control Number"), "000000101");
  EXPECT_EQ(Shown(grid, "General", "Standard"), "ANSI X12");
  EXPECT_EQ(Shown(grid, "Sender", "Sender Qualifier"), "ZZ Mutually Defined");
  ASSERT_NE(grid->FindCategoryProperty("Sender"), nullptr);
  EXPECT_EQ(grid->FindCategoryProperty("Sender")->GetParent(), grid->FindCategoryProperty("Addressing"));
  EXPECT_EQ(grid->FindRowProperty("General", "Control Number")->GetHelpString(),
            "Interchange control number (ICN) [ISA13]");
  ASSERT_NE(grid->GetSelection(), nullptr);
  EXPECT_EQ(grid->GetSelection(), grid->FindRowProperty("Receiver", "Receiver Identifier"));
  sheet.Hide();
}

TEST_F(PropertySheetTest, SwitchingTheStandardAddsRowsAndOffersTheDelimiters) {
  CEnvGeneralPage page;
  FillX12(page);
  std::vector<std::string> asked;
  page.host.askYesNo = [&](const std::string& text, const std::string&) {
    asked.push_back(text);
    return true;
  };
  CEnvPropertySheet sheet(frame_, page);
  sheet.Show();
  Pump();
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  EXPECT_EQ(grid->FindRowProperty("Delimiters", "Release Character"), nullptr);
  // The user picks "UN/EDIFACT", the second option.
  ASSERT_TRUE(grid->EditAsUser("General", "Standard", wxVariant(1L)));
  Pump();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Shown(grid, "General", "Standard"), "UN/EDIFACT");
  ASSERT_NE(grid->FindRowProperty("General", "Character Encoding"), nullptr);
  const char* rows[] = {"Segment Terminator (TR)", "Element Separator (GS)", "Subelement Separator (US)",
                        "Release Character",       "Repeat Character",       "Decimal Character"};
  const char* values[] = {"'", "+", ":", "*", "?", "."};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_EQ(Shown(grid, "Delimiters", rows[i]), values[i]);
  }
  ASSERT_TRUE(sheet.TransferDataFromWindow());
  EXPECT_EQ(page.standard, EDIStandard::EDIFACT);
  EXPECT_EQ(page.release, "*");
  EXPECT_EQ(page.charset, "UNOA");
  sheet.Hide();
}

TEST_F(PropertySheetTest, HiddenHL7EnvelopeOpensReadOnlyUntilVisibleIsTicked) {
  CEnvGeneralPage page;
  page.standard = EDIStandard::HL7;
  page.version = "2.3";
  page.hl7Visible = 0;
  CEnvPropertySheet sheet(frame_, page);
  sheet.Show();
  Pump();
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  EXPECT_EQ(grid->FindCategoryProperty("General")->GetLabel(), "General [Read-Only]");
  EXPECT_EQ(grid->FindCategoryProperty("Delimiters")->GetLabel(), "Delimiters [Read-Only]");
  EXPECT_TRUE(grid->FindRowProperty("General", "Sender")->HasFlag(wxPG_PROP_READONLY));
  ASSERT_TRUE(grid->EditAsUser("HL7", "Visible", wxVariant(true)));
  Pump();
  EXPECT_EQ(grid->FindCategoryProperty("General")->GetLabel(), "General");
  EXPECT_FALSE(grid->FindRowProperty("General", "Sender")->HasFlag(wxPG_PROP_READONLY));
  ASSERT_TRUE(sheet.TransferDataFromWindow());
  EXPECT_EQ(page.hl7Visible, 1);
  sheet.Hide();
}

TEST_F(PropertySheetTest, GroupSheetStaysOpenOnABlankVersion) {
  CGrpGeneralProperty page;
  page.standard = EDIStandard::EDIFACT;
  page.version = "D.96A";
  page.control = "7";
  page.visible = 1;
  std::vector<std::string> told;
  page.host.tell = [&](const std::string& text) { told.push_back(text); };
  CGrpPropertySheet sheet(frame_, page);
  sheet.Show();
  Pump();
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  EXPECT_EQ(sheet.GetTitle(), "Group Properties");
  ASSERT_TRUE(grid->EditAsUser("General", "Control Number", wxVariant(wxString("8"))));
  ASSERT_TRUE(grid->EditAsUser("General", "Version", wxVariant(wxString(""))));
  EXPECT_FALSE(sheet.TransferDataFromWindow());
  EXPECT_EQ(told, (std::vector<std::string>{"Version cannot be left blank."}));
  EXPECT_EQ(Shown(grid, "General", "Control Number"), "8");
  // Unticking "Visible" makes "General" read-only.
  ASSERT_TRUE(grid->EditAsUser("EDIFACT", "Visible", wxVariant(false)));
  Pump();
  EXPECT_EQ(grid->FindCategoryProperty("General")->GetLabel(), "General [Read-Only]");
  EXPECT_TRUE(grid->FindRowProperty("General", "Date")->HasFlag(wxPG_PROP_READONLY));
  sheet.Hide();
}

// Shows the sheet above the window and waits until it is where it stays (a window manager frames
// and places it first): a point computed in it before then may miss it.
void ShowForInput(wxTopLevelWindow& sheet) {
  sheet.Show();
  sheet.Raise();
  for (int i = 0; i < 200 && !PlacedOnScreen(&sheet); ++i) Settle(1);
  EXPECT_TRUE(PlacedOnScreen(&sheet));
  Settle();
}

// Steps that wait until the sheet, shown modally, stands where it stays and holds the keys (the
// window manager has made it the active window), and a moment more.
std::vector<InputScript::Step> HoldingTheKeys(wxTopLevelWindow* sheet) {
  return {Until([sheet] { return PlacedOnScreen(sheet) && HoldsTheKeys(sheet); }), Pause(4)};
}

// Steps that click the value cell of a row, opening its editor (the row is scrolled into view
// and its point taken when the step runs).
std::vector<InputScript::Step> ClickValue(CHalvernPropertyGridControl* grid, const std::string& category,
                                          const std::string& caption) {
  auto sim = std::make_shared<wxUIActionSimulator>();
  return {Do([grid, category, caption] {
            wxPGProperty* p = grid->FindRowProperty(category, caption);
            if (!p) ADD_FAILURE() << "no row " << caption;
            else grid->GetGrid()->EnsureVisible(p);
          }),
          Pause(2),
          Do([sim, grid, category, caption] {
            if (grid->FindRowProperty(category, caption)) sim->MouseMove(ValueCellOnScreen(grid, category, caption));
          }),
          Pause(3), Until([] { return ClickDue(); }), Do([sim] { Click(*sim, false); }), Pause(6)};
}

// Steps that replace the text of the focused editor as the user does: select all, erase, type.
std::vector<InputScript::Step> TypingOver(const std::string& text) {
  return Steps({KeyPress('a', wxMOD_CONTROL), KeyPress(WXK_BACK),
                text.empty() ? std::vector<InputScript::Step>{} : Typing(text)});
}

// Steps that click a button of the sheet.
std::vector<InputScript::Step> ClickButton(wxWindow* sheet, int id) {
  return ClickOn([sheet, id] { return sheet->FindWindow(id); });
}

// Answers the message boxes the sheet shows with what a user who goes on answers, and leaves the
// sheet itself to the input.
int AgreeToBoxes(wxDialog* dialog) { return dynamic_cast<wxMessageDialog*>(dialog) ? AgreeTo(dialog) : int(wxID_NONE); }

TEST_F(PropertySheetTest, GroupSheetStaysOpenOnAVersionClearedByTheUser) {
  Loud loud;
  Answers answers(AgreeToBoxes);
  CGrpGeneralProperty page;
  page.standard = EDIStandard::X12;
  page.version = "004010";
  page.control = "7";
  CGrpPropertySheet sheet(frame_, page);
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  // What the sheet showed once OK was refused.
  bool openAfterRefusal = false;
  wxString controlShown, versionShown;
  ModalWatch watch;
  InputScript script(Steps({
      HoldingTheKeys(&sheet),
      ClickValue(grid, "General", "Control Number"),
      TypingOver("8"),
      ClickValue(grid, "General", "Version"),
      TypingOver(""),
      {Do([] { ShotNow("group-sheet-blank-version"); })},
      ClickButton(&sheet, wxID_OK),
      {Until([&] { return !answers.messages.empty(); }), Pause(4), Do([&] {
         openAfterRefusal = sheet.IsShown();
         controlShown = Shown(grid, "General", "Control Number");
         versionShown = Shown(grid, "General", "Version");
       })},
      // A version typed in then confirms the sheet with every edit.
      ClickValue(grid, "General", "Version"),
      TypingOver("005010"),
      ClickButton(&sheet, wxID_OK),
  }));
  EXPECT_EQ(sheet.ShowModal(), wxID_OK);
  // (The last steps' pauses run from the window's loop once the sheet's has ended.)
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
  ASSERT_EQ(answers.messages, (std::vector<wxString>{"Version cannot be left blank."}));
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(controlShown, "8");
  EXPECT_EQ(versionShown, "");
  EXPECT_FALSE(sheet.IsShown());
  EXPECT_EQ(page.version, "005010");
  EXPECT_EQ(page.control, "8");
  EXPECT_EQ(answers.shown, 1 + 1);  // the sheet, then the one box
}

TEST_F(PropertySheetTest, EnterRefusesABlankPartyAndATerminatorEqualToTheSubelementSeparator) {
  Loud loud;
  Answers answers(AgreeToBoxes);
  CEnvGeneralPage page;
  FillX12(page);
  page.newEnvelope = true;
  CEnvPropertySheet sheet(frame_, page);
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  // What the sheet and the page held once Enter was refused the third time.
  bool openAfterRefusals = false;
  std::string senderKept, subElementKept;
  ModalWatch watch;
  InputScript script(Steps({
      HoldingTheKeys(&sheet),
      ClickValue(grid, "Sender", "Sender Identifier"),
      TypingOver(""),
      KeyPress(WXK_RETURN),
      {Until([&] { return answers.messages.size() == 1; })},
      ClickValue(grid, "Receiver", "Receiver Identifier"),
      TypingOver(""),
      ClickValue(grid, "Sender", "Sender Identifier"),
      TypingOver("ACME"),
      KeyPress(WXK_RETURN),
      {Until([&] { return answers.messages.size() == 2; })},
      ClickValue(grid, "Receiver", "Receiver Identifier"),
      TypingOver("BUYER"),
      ClickValue(grid, "Delimiters", "Subelement Separator (US)"),
      TypingOver("~"),
      {Do([] { ShotNow("new-envelope-terminator-clash"); })},
      KeyPress(WXK_RETURN),
      {Until([&] { return answers.messages.size() == 3; }), Pause(4), Do([&] {
         openAfterRefusals = sheet.IsShown();
         // Nothing reached the page's fields while the sheet was refused.
         senderKept = page.senderId;
         subElementKept = page.subElement;
       })},
      ClickValue(grid, "Delimiters", "Subelement Separator (US)"),
      TypingOver(":"),
      KeyPress(WXK_RETURN),
  }));
  EXPECT_EQ(sheet.ShowModal(), wxID_OK);
  // (The last steps' pauses run from the window's loop once the sheet's has ended.)
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
  EXPECT_EQ(answers.messages, (std::vector<wxString>{"Sender Identifier cannot be left blank.",
                                                     "Receiver Identifier cannot be left blank.",
                                                     "The segment terminator cannot be the same as the subelement separator."}));
  EXPECT_TRUE(openAfterRefusals);
  EXPECT_EQ(senderKept, "TARNWELLDEMO");
  EXPECT_EQ(subElementKept, ">");
  EXPECT_FALSE(sheet.IsShown());
  EXPECT_EQ(page.senderId, "ACME");
  EXPECT_EQ(page.receiverId, "BUYER");
  EXPECT_EQ(page.subElement, ":");
  EXPECT_EQ(answers.shown, 1 + 3);  // the sheet, then the three boxes
}

// The captions of the rows in the order the grid shows them.
std::vector<std::string> ShownCaptions(CHalvernPropertyGridControl* grid) {
  std::vector<std::string> out;
  for (auto it = grid->GetGrid()->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it)
    if (!(*it)->IsCategory()) out.push_back((*it)->GetLabel().ToStdString());
  return out;
}

// Steps that click a tool of the grid's tool bar through the display server. The toolkit lays
// the tools out side by side from the bar's left edge, each as wide as the bar is high.
std::vector<InputScript::Step> ClickTool(CHalvernPropertyGridControl* grid, int pos) {
  auto sim = std::make_shared<wxUIActionSimulator>();
  return {Do([sim, grid, pos] {
            wxToolBar* tools = grid->GetToolBar();
            if (!tools || !tools->GetToolByPos(pos)) {
              ADD_FAILURE() << "no tool " << pos;
              return;
            }
            const int side = tools->GetClientSize().y;
            sim->MouseMove(tools->ClientToScreen(wxPoint(side * pos + side / 2, side / 2)));
          }),
          Pause(3), Until([] { return ClickDue(); }), Do([sim] { Click(*sim, false); }), Pause(6)};
}

TEST_F(PropertySheetTest, AlphabeticalButtonSortsTheRowsAndStaysDownForTheNextSheet) {
  CEnvGeneralPage first;
  FillX12(first);
  CEnvPropertySheet sheet(frame_, first);
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  const std::vector<std::string> categorized = ShownCaptions(grid);
  // What the sheet showed once the button was pressed.
  bool hidden = false;
  std::vector<std::string> shown;
  ModalWatch watch;
  {
    InputScript script(Steps({
        HoldingTheKeys(&sheet),
        ClickTool(grid, 1),
        {Until([grid] { return grid->GetGrid()->HasFlag(wxPG_HIDE_CATEGORIES); }), Pause(4), Do([&] {
           hidden = true;
           shown = ShownCaptions(grid);
           ShotNow("grid-alphabetical");
         })},
        KeyPress(WXK_ESCAPE),
    }));
    EXPECT_EQ(sheet.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
  }
  ASSERT_TRUE(hidden);
  EXPECT_EQ(GridSettings::DefaultView(), 1);
  std::vector<std::string> sorted = categorized;
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return wxString(a).CmpNoCase(wxString(b)) < 0;
  });
  EXPECT_NE(categorized, sorted);
  EXPECT_EQ(shown, sorted);

  CEnvGeneralPage second;
  FillX12(second);
  CEnvPropertySheet later(frame_, second);
  ShowForInput(later);
  CHalvernPropertyGridControl* again = later.GetGrid();
  EXPECT_TRUE(again->GetGrid()->HasFlag(wxPG_HIDE_CATEGORIES));
  EXPECT_EQ(ShownCaptions(again), sorted);
  wxToolBar* tools = again->GetToolBar();
  EXPECT_FALSE(tools->GetToolState(tools->GetToolByPos(0)->GetId()));
  EXPECT_TRUE(tools->GetToolState(tools->GetToolByPos(1)->GetId()));
  later.Hide();
}

TEST_F(PropertySheetTest, AlphabeticalViewIsUsedByEveryLaterGrid) {
  CGrpGeneralProperty first;
  first.standard = EDIStandard::X12;
  first.version = "004010";
  CGrpPropertySheet sheet(frame_, first);
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  EXPECT_FALSE(grid->GetGrid()->HasFlag(wxPG_HIDE_CATEGORIES));
  wxToolBar* tools = grid->GetToolBar();
  ASSERT_NE(tools, nullptr);
  ASSERT_GE(tools->GetToolsCount(), 2u);
  // Pressing "Alphabetical", the second mode button.
  wxCommandEvent press(wxEVT_TOOL, tools->GetToolByPos(1)->GetId());
  press.SetEventObject(tools);
  tools->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(GridSettings::DefaultView(), 1);
  EXPECT_TRUE(grid->GetGrid()->HasFlag(wxPG_HIDE_CATEGORIES));

  CGrpGeneralProperty second;
  second.standard = EDIStandard::X12;
  second.version = "004010";
  CGrpPropertySheet later(frame_, second);
  EXPECT_TRUE(later.GetGrid()->GetGrid()->HasFlag(wxPG_HIDE_CATEGORIES));
  // And "Categorized" brings the categories back for the next one.
  wxCommandEvent back(wxEVT_TOOL, later.GetGrid()->GetToolBar()->GetToolByPos(0)->GetId());
  back.SetEventObject(later.GetGrid()->GetToolBar());
  later.GetGrid()->GetToolBar()->GetEventHandler()->ProcessEvent(back);
  EXPECT_EQ(GridSettings::DefaultView(), 0);
}

TEST_F(PropertySheetTest, PlainTransactionSheetNeedsATransaction) {
  CTxnGeneralProperty page;
  page.standard = EDIStandard::TRADACOMS;
  page.version = "";
  page.control = "1";
  CTxnPropertySheet sheet(frame_, page);
  sheet.TransferDataToWindow();
  // Without a dictionary the one entry is "(No dictionary)", and the set the transaction has is kept.
  ASSERT_EQ(sheet.TxnCombo()->GetCount(), 1u);
  EXPECT_EQ(sheet.TxnCombo()->GetStringSelection(), "(No dictionary)");
  EXPECT_FALSE(sheet.VersionCombo()->IsShown());
  EXPECT_FALSE(sheet.IcRefEdit()->IsShown());
  sheet.ControlEdit()->ChangeValue("2");
  page.txnId = "ORDHDR";
  EXPECT_TRUE(sheet.TransferDataFromWindow());
  EXPECT_EQ(page.control, "2");
  EXPECT_EQ(page.txnId, "ORDHDR");
}

// Keys pressed in the grid while the sheet runs modally.
void PressInGrid(CHalvernPropertyGridControl* grid, int key) {
  wxKeyEvent press(wxEVT_CHAR_HOOK);
  press.m_keyCode = key;
  press.SetEventObject(grid);
  grid->GetEventHandler()->ProcessEvent(press);
}

TEST_F(PropertySheetTest, EnterConfirmsAndEscapeCancelsTheModalSheet) {
  struct Case {
    int key;
    int result;
    const char* control;
  };
  for (const Case& c : {Case{WXK_ESCAPE, wxID_CANCEL, "000000101"}, Case{WXK_RETURN, wxID_OK, "000000202"}}) {
    SCOPED_TRACE(c.key);
    CEnvGeneralPage page;
    FillX12(page);
    CEnvPropertySheet sheet(frame_, page);
    CHalvernPropertyGridControl* grid = sheet.GetGrid();
    sheet.CallAfter([&] {
      grid->EditAsUser("General", "Control Number", wxVariant(wxString("000000202")));
      PressInGrid(grid, c.key);
    });
    EXPECT_EQ(sheet.ShowModal(), c.result);
    // The page's fields change only when the sheet is confirmed.
    EXPECT_EQ(page.control, c.control);
  }
}

TEST_F(PropertySheetTest, TabMovesFromRowToRow) {
  CGrpGeneralProperty page;
  page.standard = EDIStandard::X12;
  page.version = "004010";
  CGrpPropertySheet sheet(frame_, page);
  sheet.Show();
  Pump();
  CHalvernPropertyGridControl* grid = sheet.GetGrid();
  grid->SelectProperty(grid->FindRowProperty("General", "Date"));
  PressInGrid(grid, WXK_TAB);
  EXPECT_EQ(grid->GetSelection(), grid->FindRowProperty("General", "Time"));
  wxKeyEvent back(wxEVT_CHAR_HOOK);
  back.m_keyCode = WXK_TAB;
  back.SetShiftDown(true);
  back.SetEventObject(grid);
  grid->GetEventHandler()->ProcessEvent(back);
  grid->GetEventHandler()->ProcessEvent(back);
  EXPECT_EQ(grid->GetSelection(), grid->FindRowProperty("General", "Receiver Identifier"));
  sheet.Hide();
}

}  // namespace
}  // namespace tarn::ui::test
