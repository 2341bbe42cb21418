// The small controls, the context-menu builder and the yes/no boxes in a real window.
#include <functional>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/panel.h>

#include "app/ui/tests/display_state.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/control_logic.h"
#include "common/registry.h"
#include "common/ui/dialog_placement.h"
#include "common/ui/our_list.h"
#include "common/ui/our_tree.h"
#include "common/ui/popup_menu.h"
#include "common/ui/small_controls.h"
#include "common/ui/yes_no_dialogs.h"

namespace tarn::ui::test {
namespace {

// Counts the modal boxes that would be shown and answers them without showing them.
class BoxHook : public wxModalDialogHook {
 public:
  // From here until destruction every modal dialog of the program passes through Enter. The answer
  // is stored before Register, so a box can never find the hook without it.
  explicit BoxHook(std::function<int(wxDialog*)> answer) : answer_(std::move(answer)) {
    Register();
  }
  // Taken off the list before answer_ is destroyed; a box opened later in the program would
  // otherwise call into a dead object.
  ~BoxHook() override { Unregister(); }
  int shown = 0;

 protected:
  int Enter(wxDialog* dialog) override {
    // Counted before the answer runs. A box that settles its answer without going modal never gets
    // here, which is how the tests tell a remembered answer from a given one.
    ++shown;
    // wxWidgets uses this value as the result of ShowModal. It must not be wxID_NONE, which would
    // let the box come up and wait for a user.
    return answer_(dialog);
  }
  // The base class declares Exit pure virtual, so it needs a body even though there is nothing to
  // do.
  void Exit(wxDialog*) override {}

 private:
  std::function<int(wxDialog*)> answer_;
};

// Gives each test a shown frame with one panel to put controls on. The tests create their controls
// with new and never delete them: they are children of the panel and go with the frame in
// TearDown.
class SmallControlsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "controls", wxDefaultPosition, wxSize(600, 400));
    panel_ = new wxPanel(frame_);
    frame_->Show();
    // Beside a window manager the frame is placed, and may be moved or sized again, some time
    // after Show: the tests point at its controls on the screen, so they start once its place
    // has held for a while.
    ASSERT_TRUE(PlacedAndStill());
  }
  // Handles pending events and sleeps 10 ms in each round, up to 300 rounds, so it gives up after
  // some 3 seconds plus the time the events take. It then returns false, the assertion in SetUp
  // fails and the test body is not run.
  bool PlacedAndStill() {
    PlacedStillTracker panel(5);
    bool still = false;
    for (int i = 0; i < 300 && !still; ++i) {
      Pump(1);
      wxMilliSleep(10);
      still = panel.Tick(frame_, panel_->GetScreenRect());
    }
    return still;
  }
  void TearDown() override {
    // The hyperlink test installs a starter that refers to its own local vector, which is gone by
    // now; it must not stay behind for the next test.
    SetProgramStarter(nullptr);
    frame_->Destroy();
    GuiTest::TearDown();
  }
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
};

// ---- yes/no boxes ----------------------------------------------------------------------------

TEST_F(SmallControlsTest, AgainBoxRemembersTheChoice) {
  // Ticks the check box as a user would before answering. The cast holds because the boxes of this
  // test are all CYesNoAgainDialog.
  BoxHook hook([](wxDialog* d) {
    static_cast<CYesNoAgainDialog*>(d)->SetChecked(true);
    return int(kAnswerYes);
  });
  {
    CYesNoAgainDialog box("Download?", BoxIcon::Information, "Preferences", "AcrobatCheck",
                          false, frame_, kStyleYesNo, true);
    EXPECT_TRUE(box.RemembersAnswer());
    EXPECT_TRUE(box.GetCheckBox()->IsShown());
    EXPECT_EQ(box.DoModal(), kAnswerYes);
  }
  EXPECT_EQ(hook.shown, 1);
  // The check box state is what is stored: ticked gives 1. The 9 is a value no box here writes, so
  // a missing entry cannot pass for a stored one.
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "Preferences", "AcrobatCheck", 9), 1u);
  // Remembered: the answer comes back at once and nothing is shown.
  {
    CYesNoAgainDialog box("Download?", BoxIcon::Information, "Preferences", "AcrobatCheck",
                          false, frame_, kStyleYesNo, true);
    // The caller gets kAnswerRemembered, not the Yes given the first time, so code that uses this
    // box has to handle that answer as a case of its own.
    EXPECT_EQ(box.DoModal(), kAnswerRemembered);
  }
  EXPECT_EQ(hook.shown, 1);
  // Reset to 0, the box asks again.
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Preferences", "AcrobatCheck", 0);
  {
    CYesNoAgainDialog box("Download?", BoxIcon::Information, "Preferences", "AcrobatCheck",
                          false, frame_, kStyleYesNo, true);
    EXPECT_EQ(box.DoModal(), kAnswerYes);
  }
  EXPECT_EQ(hook.shown, 2);
}

TEST_F(SmallControlsTest, AgainBoxClearCheckWritesZero) {
  // Leaves the check box as the box set it up and only answers No.
  BoxHook hook([](wxDialog*) { return int(kAnswerNo); });
  CYesNoAgainDialog box("Download?", BoxIcon::Question, "Preferences", "AcrobatCheck", false,
                        frame_, kStyleYesNo, true);
  EXPECT_EQ(box.DoModal(), kAnswerNo);
  // Reading 0 and not 9 shows that a clear check is written out as a value, not just left
  // unstored.
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "Preferences", "AcrobatCheck", 9), 0u);
}

TEST_F(SmallControlsTest, AgainBoxWithAllButtonsNeverTouchesTheRegistry) {
  // With a style that remembers, a stored 1 would keep the box from being shown. Here it has to be
  // shown all the same, and the 1 has to survive although the hook clears the check and answers.
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Preferences", "AllCheck", 1);
  BoxHook hook([](wxDialog* d) {
    static_cast<CYesNoAgainDialog*>(d)->SetChecked(false);
    return int(kAnswerYesToAll);
  });
  CYesNoAgainDialog box("Replace?", BoxIcon::Question, "Preferences", "AllCheck", false, frame_,
                        kStyleAll, true);
  EXPECT_FALSE(box.RemembersAnswer());
  EXPECT_FALSE(box.GetCheckBox()->IsShown());
  EXPECT_EQ(box.DoModal(), kAnswerYesToAll);
  EXPECT_EQ(hook.shown, 1);
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "Preferences", "AllCheck", 9), 1u);
}

// The four button slots keep their numbers while their meaning follows the style: slot 3 answers
// "no to all" with kStyleAll but "cancel" with kStyleYesNoCancel, and slot 1 answers "send" or
// "OK". No hook is registered here, so the boxes really run their modal loops.
TEST_F(SmallControlsTest, AgainBoxButtonsAnswerByStyle) {
  struct Case {
    int style;
    int button;
    int answer;
  } cases[] = {{kStyleAll, 0, kAnswerYesToAll}, {kStyleAll, 3, kAnswerNoToAll},
               {kStyleYesNoCancel, 3, kAnswerCancel}, {kStyleSendCancel, 1, kAnswerSend},
               {kStyleSendCancel, 2, kAnswerNo},  {kStyleOk, 1, kAnswerOk}};
  for (const auto& c : cases) {
    CYesNoAgainDialog box("Message", BoxIcon::Warning, "", "", false, frame_, c.style, false);
    // Fatal on purpose: a slot the style hides ends the test before the modal loop is entered.
    ASSERT_TRUE(box.GetButton(c.button)->IsShown()) << c.style;
    // DoModal blocks, so the press is queued first and runs inside its loop. The references stay
    // valid because DoModal does not return before the box is answered.
    wxTheApp->CallAfter([&box, &c] { box.PressButton(c.button); });
    EXPECT_EQ(box.DoModal(), c.answer) << c.style << " " << c.button;
  }
  // Only the style with the All buttons shows them.
  CYesNoAgainDialog plain("Message", BoxIcon::None, "", "", false, frame_, kStyleYesNo, false);
  EXPECT_FALSE(plain.GetButton(0)->IsShown());
  EXPECT_FALSE(plain.GetButton(3)->IsShown());
  EXPECT_EQ(plain.GetButton(1)->GetLabel(), "&Yes");
}

TEST_F(SmallControlsTest, AgainBoxGrowsWithItsMessage) {
  CYesNoAgainDialog small("One line", BoxIcon::None, "", "", false, frame_, kStyleYesNo, false);
  EXPECT_EQ(small.GetGrowth().dy, 0);
  EXPECT_EQ(small.GetGrowth().dx, 0);
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "line " + std::to_string(i) + "\n";
  // Drops the last line break, so the message is exactly 40 lines with no empty one after them.
  forty.pop_back();
  CYesNoAgainDialog tall(forty, BoxIcon::None, "", "", false, frame_, kStyleYesNo, false);
  EXPECT_GT(tall.GetGrowth().dy, 0);
  // Asks for only more than half of the growth, not an exact height: with a dy of 400 the tall box
  // must be over 200 pixels higher than the small one.
  EXPECT_GT(tall.GetSize().y, small.GetSize().y + tall.GetGrowth().dy / 2);
}

TEST_F(SmallControlsTest, DontShowBoxAnswersNoWhenRemembered) {
  // This box translates the modal result: wxID_YES from the hook comes back from DoModal as 1.
  BoxHook hook([](wxDialog*) { return int(wxID_YES); });
  {
    CYesNoDontShowDlg box(frame_);
    box.SetCaption("Corvane Tarnwell");
    box.SetMessage("Make this the default?");
    box.SetEntry("SwapViews");
    box.GetCheckBox()->SetValue(true);
    EXPECT_EQ(box.DoModal(), 1);
  }
  EXPECT_EQ(hook.shown, 1);
  EXPECT_EQ(GetProfileInt("DontShow", "SwapViews", 9), 1);
  CYesNoDontShowDlg again(frame_);
  again.SetEntry("SwapViews");
  // The first box was answered Yes, yet this one returns 2, the No answer. The entry remembers
  // only that the question is not to be asked again, not what was answered. Had the box been
  // shown, the hook would have made it 1.
  EXPECT_EQ(again.DoModal(), 2);
  EXPECT_EQ(hook.shown, 1);
}

TEST_F(SmallControlsTest, DontShowBoxButtonsWriteTheCheckState) {
  CYesNoDontShowDlg box(frame_);
  box.SetEntry("SwapViews");
  // Queued before DoModal so that it runs inside the modal loop; no hook answers in this test.
  wxTheApp->CallAfter([&box] { box.Press(false); });
  EXPECT_EQ(box.DoModal(), 2);
  EXPECT_EQ(GetProfileInt("DontShow", "SwapViews", 9), 0);
  CYesNoDontShowDlg yes(frame_);
  // The entry holds 0 after the first box, so this box asks again. A stored 1 would make DoModal
  // return 2 without waiting for the press.
  yes.SetEntry("SwapViews");
  wxTheApp->CallAfter([&yes] {
    yes.GetCheckBox()->SetValue(true);
    yes.Press(true);
  });
  EXPECT_EQ(yes.DoModal(), 1);
  EXPECT_EQ(GetProfileInt("DontShow", "SwapViews", 9), 1);
}

// ---- owner-drawn controls -------------------------------------------------------------------

TEST_F(SmallControlsTest, CheckboxToggleAndBox) {
  auto* check = new COurCheckbox(panel_, 77, "Show", wxPoint(5, 5), wxSize(100, 15));
  Pump();
  // The 13-pixel box sits in a control 15 pixels high with one pixel above and one below: 1 + 13 +
  // 1 = 15.
  EXPECT_EQ(check->GetBoxRect(), wxRect(0, 1, 13, 13));
  int events = 0;
  bool last = false;
  // Bound on the panel, not on the control: command events travel up to the parent, where the id
  // 77 picks out this check box.
  panel_->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent& e) {
    ++events;
    last = e.IsChecked();
  }, 77);
  check->Toggle();
  EXPECT_TRUE(check->GetValue());
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(last);
  check->Disable();
  // A disabled box ignores Toggle altogether: the value stays true and no second event is sent.
  check->Toggle();
  EXPECT_TRUE(check->GetValue());
  EXPECT_EQ(events, 1);
  check->SetHot(true);
  EXPECT_TRUE(check->IsHot());
}

TEST_F(SmallControlsTest, ButtonColoursAndClick) {
  auto* button = new COurButton(panel_, 78, "Apply", wxPoint(5, 30), wxSize(80, 24));
  int clicks = 0;
  panel_->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; }, 78);
  wxColour text, border, fill;
  button->GetStateColours(&text, &border, &fill);
  // At rest the fill is the theme fill lightened by half; when hot it is the theme's own hot fill,
  // and the border is worked out from that fill.
  EXPECT_EQ(fill, LightenedHalf(ThemeColour(kThemeFill)));
  button->SetHot(true);
  button->GetStateColours(&text, &border, &fill);
  EXPECT_EQ(fill, ThemeColour(kThemeHotFill));
  EXPECT_EQ(border, HotBorder(fill));
  button->Click();
  EXPECT_EQ(clicks, 1);
  button->Disable();
  // The button is still marked hot here, but being disabled decides the text colour.
  button->GetStateColours(&text, &border, &fill);
  EXPECT_EQ(text, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  button->Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(SmallControlsTest, DropDownSelectOrAdd) {
  auto* drop = new COurDropDown(panel_, wxID_ANY);
  drop->Append("ISA");
  drop->SelectOrAddString("GS");
  EXPECT_EQ(drop->GetCount(), 2u);
  EXPECT_EQ(drop->GetSelectedText(), "GS");
  drop->SelectOrAddString("ISA");
  EXPECT_EQ(drop->GetCount(), 2u);
  // "ISA" is found and selected, not added twice. Its index is still 0 although "GS" would sort
  // before it, so items keep the order in which they were added.
  EXPECT_EQ(drop->GetSelection(), 0);
}

TEST_F(SmallControlsTest, HyperlinkOpensOnlyOnItsTextAndOnlyWebAddresses) {
  std::vector<std::vector<std::string>> started;
  // Stands in for starting a program: it records the argument list and reports success, so no
  // browser is opened.
  SetProgramStarter([&](const std::vector<std::string>& argv, std::string*) {
    started.push_back(argv);
    return true;
  });
  auto* link = new CHyperLink;
  ASSERT_TRUE(link->Create("https://example.com/tarnwell", wxRect(5, 60, 400, 20), panel_, 79));
  Pump();
  const wxSize text = link->GetTextExtent();
  ASSERT_GT(text.x, 0);
  EXPECT_TRUE(link->ClickAt(wxPoint(2, 2)));
  ASSERT_EQ(started.size(), 1u);
  // The address travels as one argument of its own beside the program name.
  EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.com/tarnwell"}));
  // To the right of the text: nothing.
  EXPECT_FALSE(link->ClickAt(wxPoint(text.x + 5, 2)));
  EXPECT_EQ(started.size(), 1u);
  auto* local = new CHyperLink;
  ASSERT_TRUE(local->Create("file:///etc/passwd", wxRect(5, 90, 400, 20), panel_, 80));
  // The control accepts a file address when it is created; it is following the link that is
  // refused, and nothing is started.
  EXPECT_FALSE(local->FollowLink());
  EXPECT_EQ(started.size(), 1u);
}

// ---- tooltip --------------------------------------------------------------------------------

TEST_F(SmallControlsTest, TooltipEntriesReplaceTheirLines) {
  auto* control = new wxPanel(panel_, 81, wxPoint(10, 10), wxSize(100, 40));
  COurToolTip tips;
  tips.SetOwner(panel_);
  tips.AddTool(control, "first\nsecond", *wxWHITE, *wxBLACK);
  // A second entry for the same control replaces the text and both colours of the first. The empty
  // line between the two breaks is dropped, leaving "one" and "two".
  tips.AddTool(control, "one\n\ntwo", *wxBLUE, *wxRED);
  const ToolTipInfo* info = tips.FindTool(control);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(info->background, *wxBLUE);
  EXPECT_EQ(info->textColour, *wxRED);
  EXPECT_EQ(info->controlId, 81);
}

TEST_F(SmallControlsTest, TooltipShowsAfterTheDelayAndStaysInside) {
  // The tip is placed by the panel's place on the screen, once a window manager has put it there.
  for (int i = 0; i < 200 && !PlacedOnScreen(panel_); ++i) Pump(1);
  const wxSize client = panel_->GetClientSize();
  // A strip 30 pixels high along the bottom of the panel. The point used below lies 10 pixels
  // above the edge, too low for a tip of two lines to fit under it.
  auto* control = new wxPanel(panel_, 82, wxPoint(0, client.y - 30), wxSize(client.x, 30));
  Pump();
  COurToolTip tips;
  tips.SetOwner(panel_);
  tips.AddTool(control, "two\nlines", *wxWHITE, *wxBLACK);
  const wxPoint screen = panel_->ClientToScreen(wxPoint(40, client.y - 10));
  tips.ShowAt(screen.x, screen.y);
  EXPECT_TRUE(tips.IsTimerRunning());
  // ShowAt only starts the wait of 200 ms; nothing is drawn before the timer fires.
  EXPECT_EQ(tips.GetTimerInterval(), 200);
  EXPECT_TRUE(tips.GetDrawnRect().IsEmpty());
  // Called by hand instead of waiting for the timer. The first Tick draws the tip and sets the
  // interval to 5000 ms, the second one takes it away.
  tips.Tick();  // the show procedure
  const wxRect drawn = tips.GetDrawnRect();
  ASSERT_FALSE(drawn.IsEmpty());
  wxClientDC dc(panel_);
  dc.SetFont(panel_->GetFont());
  // Measured with the panel's font: two lines of text plus 3 pixels, so 37 for a line height of
  // 17.
  EXPECT_EQ(drawn.height, 2 * dc.GetTextExtent("lines").y + 3);
  // It would reach the bottom edge: moved up to end 2 pixels above it.
  EXPECT_EQ(drawn.GetBottom() + 1, client.y - 2);
  EXPECT_EQ(tips.GetTimerInterval(), 5000);
  // The same point again restarts nothing: the tip stays, the hide timer runs on.
  tips.ShowAt(screen.x, screen.y);
  EXPECT_EQ(tips.GetDrawnRect(), drawn);
  EXPECT_EQ(tips.GetTimerInterval(), 5000);
  tips.Tick();  // the hide procedure
  EXPECT_TRUE(tips.GetDrawnRect().IsEmpty());
  // A point outside the owner shows nothing.
  tips.ShowFor(control, panel_->ClientToScreen(wxPoint(-5, 5)));
  EXPECT_TRUE(tips.GetDrawnRect().IsEmpty());
}

TEST_F(SmallControlsTest, TooltipOutlivesItsOwner) {
  auto* owner = new wxPanel(panel_, wxID_ANY, wxPoint(0, 0), wxSize(200, 100));
  Pump();  // laid out and shown, as an owner a user points at is
  ASSERT_EQ(owner->GetClientSize(), wxSize(200, 100));
  COurToolTip tips;
  tips.SetOwner(owner);
  tips.AddTool(owner, "tip", *wxWHITE, *wxBLACK);
  // ShowFor draws at once, unlike ShowAt, so no Tick is needed before the rectangle is checked.
  tips.ShowFor(owner, owner->ClientToScreen(wxPoint(5, 5)));
  EXPECT_FALSE(tips.GetDrawnRect().IsEmpty());
  // A child window is deleted within Destroy, so the tip must have let go of its owner and stopped
  // its timer by the next line, without any event being handled. The owner pointer is dangling
  // from here on.
  owner->Destroy();
  EXPECT_EQ(tips.GetOwner(), nullptr);
  EXPECT_FALSE(tips.IsTimerRunning());
  tips.Hide();  // nothing left to touch
  tips.Tick();
}

// ---- context menu ---------------------------------------------------------------------------

TEST_F(SmallControlsTest, PopupMenuItemsByPositionAndFlags) {
  COurPopupMenu menu(panel_);
  menu.Create();
  EXPECT_TRUE(menu.AppendItem(kMenuString, 1081, "Print Contents"));
  EXPECT_TRUE(menu.AppendItem(kMenuByPosition | kMenuDefault, 140, "Copy to Clipboard\tCtrl+C"));
  EXPECT_TRUE(menu.AppendItem(kMenuSeparator, 0, ""));
  EXPECT_TRUE(menu.AppendItem(kMenuDisabled | kMenuChecked, 150, "Wrapped"));
  // A position past the end is refused and the last position stays.
  EXPECT_FALSE(menu.AppendItem(9, kMenuString, 160, "Nowhere"));
  EXPECT_EQ(menu.GetLastPosition(), 3);
  // Inserted at the front.
  EXPECT_TRUE(menu.AppendItem(0, kMenuString, 170, "First"));
  wxMenu* m = menu.GetMenu();
  ASSERT_EQ(m->GetMenuItemCount(), 5u);
  // The insertion at 0 pushed the others down by one: 1081 went from 0 to 1, the copy item from 1
  // to 2 and the separator from 2 to 3.
  EXPECT_EQ(m->FindItemByPosition(0)->GetId(), 170);
  EXPECT_EQ(m->FindItemByPosition(1)->GetId(), 1081);
  EXPECT_EQ(m->FindItemByPosition(2)->GetItemLabelText(), "Copy to Clipboard");
  EXPECT_TRUE(m->FindItemByPosition(3)->IsSeparator());
  EXPECT_FALSE(m->FindItem(150)->IsEnabled());
  // The check mark of an item is carried as a bitmap.
  EXPECT_TRUE(m->FindItem(150)->GetBitmap().IsOk());
  EXPECT_TRUE(m->FindItem(1081)->IsEnabled());
  EXPECT_EQ(menu.GetDefaultItem(), 140);
  COurPopupMenu sub(panel_);
  // Create was not called on this menu; the search for 180 below shows that the item was added all
  // the same.
  sub.AppendItem(kMenuString, 180, "Inner");
  EXPECT_TRUE(menu.AppendSubMenu(-1, &sub, "More"));
  // Submenus are counted from 1, and 0 gives null. The menu keeps a pointer to sub itself, not a
  // copy, so sub has to outlive its use.
  EXPECT_EQ(menu.GetSubMenu(1), &sub);
  EXPECT_EQ(menu.GetSubMenu(0), nullptr);
  // The search goes down into submenus, so the inner item is found from the outer menu.
  ASSERT_NE(m->FindItem(180), nullptr);
}

// ---- list and tree ----------------------------------------------------------------------------

COurList* FilledList(wxWindow* parent, int rows, int bandSize) {
  auto* list = new COurList(parent, wxID_ANY);
  list->SetSize(400, 300);
  list->SetBandSize(bandSize);
  list->InsertColumn(0, "Tag", wxLIST_FORMAT_LEFT, 60, 11);
  list->InsertColumn(1, "Name", wxLIST_FORMAT_LEFT, 80, 22);
  list->InsertColumn(2, "Value", wxLIST_FORMAT_LEFT, 90);
  for (int r = 0; r < rows; ++r) {
    list->InsertRow(r, wxString::Format("r%d", r));
    list->SetCellText(r, 1, "n");
    list->SetCellText(r, 2, r == 1 ? wxString(100, 'v') : wxString("v"));
  }
  return list;
}

TEST_F(SmallControlsTest, ListBandsAndRebandsAfterDelete) {
  COurList* list = FilledList(panel_, 4, 1);
  std::vector<bool> bands;
  for (long r = 0; r < 4; ++r) bands.push_back(list->GetRow(r)->band);
  // A band size of 1 changes the flag with each row, beginning with a clear one.
  EXPECT_EQ(bands, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(list->GetItemBackgroundColour(1), list->GetBandColour());
  EXPECT_NE(list->GetItemBackgroundColour(0), list->GetBandColour());
  // The rows left had the flags true, false, true. They must now read false, true, false, and the
  // row that had index 3 must have 2: flags and indexes follow the new positions.
  list->DeleteRow(0);
  EXPECT_FALSE(list->GetRow(0)->band);
  EXPECT_TRUE(list->GetRow(1)->band);
  EXPECT_EQ(list->GetRow(2)->index, 2);
  // Unbanded lists keep every flag clear.
  COurList* plain = FilledList(panel_, 3, 0);
  for (long r = 0; r < 3; ++r) EXPECT_FALSE(plain->GetRow(r)->band);
}

TEST_F(SmallControlsTest, ListColumnValues) {
  COurList* list = FilledList(panel_, 1, 0);
  EXPECT_EQ(list->GetColumnValue(1), 22);
  // A column that does not exist gives 0, not an error.
  EXPECT_EQ(list->GetColumnValue(7), 0);
  // Headings are compared without regard to case; a blank heading matches no column and gives 0.
  EXPECT_EQ(list->GetColumnValueByHeading("tag"), 11);
  EXPECT_EQ(list->GetColumnValueByHeading("  "), 0);
}

TEST_F(SmallControlsTest, ListCellHitTestAndTips) {
  COurList* list = FilledList(panel_, 3, 0);
  Pump();
  wxRect row1;
  ASSERT_TRUE(list->GetItemRect(1, row1));
  int column = -1;
  wxRect cell;
  // The first two columns take 60 + 80 = 140 pixels, so a point 145 from the row's left edge lies
  // 5 pixels into the third. The row is returned; the column and the cell's rectangle come back
  // through the pointers.
  EXPECT_EQ(list->HitTestCell(wxPoint(row1.x + 60 + 80 + 5, row1.y + 2), &cell, &column), 1);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(cell.x, row1.x + 140);
  EXPECT_EQ(cell.width, 90);
  // Below the last row: no cell.
  EXPECT_EQ(list->HitTestCell(wxPoint(10, 290), &cell, &column), -1);
  // Tips are off until the option is set; then the first 79 characters.
  const wxPoint at(row1.x + 150, row1.y + 2);
  EXPECT_EQ(list->GetCellTipText(at), "");
  // Only the last option is switched on, so the tip that now appears at the same point is due to
  // it alone.
  list->SetOptions(0, false, false, false, false, true);
  EXPECT_EQ(list->GetCellTipText(at), wxString(79, 'v'));
}

TEST_F(SmallControlsTest, TreePrintsPagesInOrder) {
  auto* tree = new COurTree(panel_, wxID_ANY, wxTR_HAS_BUTTONS);
  const wxTreeItemId a = tree->AppendRootItem("a", -1);
  tree->AppendItem(a, "a1");
  tree->AppendItem(a, "a2");
  tree->AppendRootItem("b", -1);
  tree->AppendRootItem("c", -1);
  wxBitmap bitmap(300, 300);
  wxMemoryDC dc(bitmap);
  // The page height is counted in lines of the tree's own font, so the test has to measure with
  // that font too.
  dc.SetFont(tree->GetFont());
  const int line = dc.GetTextExtent("A").y;
  const wxRect page(0, 0, 300, line * 3);  // three lines less one: two items a page
  EXPECT_EQ(tree->LinesPerPage(dc, page), 2);
  // PrintPage returns how many items it printed. The five items a, a1, a2, b and c fill pages of
  // two, two and one, and a page past the end gives 0.
  EXPECT_EQ(tree->PrintPage(dc, 1, page), 2);
  EXPECT_EQ(tree->PrintPage(dc, 2, page), 2);
  EXPECT_EQ(tree->PrintPage(dc, 3, page), 1);
  EXPECT_EQ(tree->PrintPage(dc, 4, page), 0);
}

TEST_F(SmallControlsTest, TypeAheadComboSelects) {
  auto* combo = new CComboBoxExIS(panel_, wxID_ANY);
  for (const char* s : {"All", "Errors", "Warnings", "Information"}) combo->Append(s);
  // Matches the start of an item whatever the case: "wa" finds "Warnings", the third item added,
  // at index 2.
  EXPECT_EQ(combo->FindPrefix("wa"), 2);
  EXPECT_TRUE(combo->HandleKey('E', 50));
  EXPECT_EQ(combo->GetSelection(), 1);
  // No item begins with "EI", so "Information" is selected by the new letter alone and not by both
  // letters joined.
  EXPECT_TRUE(combo->HandleKey('I', 53));
  EXPECT_EQ(combo->GetSelection(), 3);
  // A letter that leads to no item is reported as not handled, and the prefix typed so far is
  // emptied with it.
  EXPECT_FALSE(combo->HandleKey('Q', 53));
  EXPECT_EQ(combo->GetTypedPrefix(), "");
}

}  // namespace
}  // namespace tarn::ui::test
