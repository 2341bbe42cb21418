// The unknown-partner question as the user meets it: opening a file whose parties the partner
// database does not know, and Edit Sender on such a party. Everything goes through the display
// server: the menu keys, Tab, and the clicks on Create, Add, Cancel and OK.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <fstream>

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/partner_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/window_stack.h"
#include "common/registry.h"
#include "common/tests/program_starts.h"
#include "document/command_ids.h"
#include "engine/edi_env.h"
#include "net/odbc.h"
#include "net/partner_database.h"
#include "net/partner_prompt.h"
#include "net/ui/partner_dialogs.h"
#include "tools/tests/sheet_fixture.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

using Args = std::vector<std::string>;

// Ends the modal dialogs still open after a while, so that input that did not arrive fails the
// test instead of hanging it; names the stage the steps had reached.
class DialogDeadline : public wxTimer {
 public:
  explicit DialogDeadline(const std::string& stage, int ms = 20000) : stage_(stage) { Start(ms); }
  void Notify() override {
    if (!failed_) {
      wxWindow* focus = wxWindow::FindFocus();
      ADD_FAILURE() << "dialogs still open at stage: " << stage_ << "; focus on "
                    << (focus ? focus->GetClassInfo()->GetClassName() : L"nothing");
      Shot("unknown-partner-stuck");
    }
    failed_ = true;
    Start(500);
    for (int round = 0; round < 5; ++round)
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  }

 private:
  const std::string& stage_;
  bool failed_ = false;
};

class UnknownPartnerWindowTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseStubPartners(dir_, partners_, tool_));
    for (const char* row : {"(9, 'Acme Test', 'T')", "(7, 'Bolt', 'P')", "(1, 'Unrelated', 'P')"})
      ASSERT_TRUE(partners_.Connection().Execute(std::string("INSERT INTO Partners (tpid, name, status) VALUES ") + row));
    // Not at the screen's corner, so that a dialog left there is told from one over the window.
    ShowFrame(900, 640);
    frame_->Move(160, 110);
    Settle();
  }
  void TearDown() override {
    CloseWindows();
    SetAppPartnerAccess({});
    DocumentWindowTest::TearDown();
  }

  // Where the question stood, whether the tree was built by then, and the windows Tab reached.
  struct Seen {
    bool shown = false;
    bool treeBuilt = false;
    wxRect dialog;
    wxRect checkBox;
    wxSize client;
    bool checkBoxShown = false;
    std::vector<int> tabbed;  // the ids of the windows Tab reached
    std::vector<bool> tabbedVisible;
  };
  Seen seen_;
  std::string stage_;
  static InputScript::Step Stage(std::string& stage, const char* name) {
    return Do([&stage, name] { stage = name; });
  }

  // Steps that wait for the question, note where it stands and press Tab `tabs` times.
  std::vector<InputScript::Step> LookAtQuestion(int tabs) {
    std::vector<InputScript::Step> steps = {
        Stage(stage_, "waiting for the question"),
        Until([] {
          CVardelAdd* add = ShownDialog<CVardelAdd>();
          return add && add->IsShownOnScreen();
        }),
        Pause(4),
        Do([this] {
          CVardelAdd* add = ShownDialog<CVardelAdd>();
          seen_.shown = true;
          CChildFrame* child = frame_->GetActiveChild();
          seen_.treeBuilt = child && child->GetTreeView() && child->GetTreeView()->GetCount() > 1;
          seen_.dialog = add->GetScreenRect();
          seen_.client = add->GetClientSize();
          wxWindow* box = add->FindWindow(kIdDontShowAgain);
          seen_.checkBoxShown = box && box->IsShown();
          if (box) seen_.checkBox = box->GetRect();
          Shot("unknown-partner-question");
        }),
    };
    steps.push_back(Stage(stage_, "pressing Tab"));
    for (int i = 0; i < tabs; ++i) {
      for (auto& step : KeyPress(WXK_TAB)) steps.push_back(step);
      steps.push_back(Do([this] {
        wxWindow* focus = wxWindow::FindFocus();
        seen_.tabbed.push_back(focus ? focus->GetId() : 0);
        seen_.tabbedVisible.push_back(focus && focus->IsShownOnScreen() && !focus->GetRect().IsEmpty());
      }));
    }
    return steps;
  }
  static std::vector<InputScript::Step> ClickQuestionButton(int id) {
    return ClickOn([id]() -> wxWindow* {
      CVardelAdd* add = ShownDialog<CVardelAdd>();
      return add ? add->FindWindow(id) : nullptr;
    });
  }
  // Steps that pick the first partner of the selection and click OK.
  std::vector<InputScript::Step> ChooseFirstPartner() {
    return Steps({{Stage(stage_, "waiting for the selection"), Until([] {
                    CVardelSelect* select = ShownDialog<CVardelSelect>();
                    return select && select->IsShownOnScreen();
                  }),
                   Pause(4)},
                  // The partner is chosen in the native list (its popup is no window of the
                  // program that the input steps can reach); OK is clicked.
                  {Stage(stage_, "choosing"), Do([] { ShownDialog<CVardelSelect>()->List()->SetSelection(0); }),
                   Do([] { Shot("unknown-partner-select"); }), Stage(stage_, "clicking OK")},
                  ClickOn([]() -> wxWindow* {
                    CVardelSelect* select = ShownDialog<CVardelSelect>();
                    return select ? select->FindWindow(wxID_OK) : nullptr;
                  })});
  }

  // The envelope selected in the tree by a click, then Tools > Trading Partners > Edit Sender by
  // the keys. A busy display may drop the menu's first keys: when no question has come after a
  // while, Escape closes what is open and the keys are sent again.
  std::vector<InputScript::Step> EditSenderByKeys() {
    auto ticks = std::make_shared<int>(0);
    auto sim = std::make_shared<wxUIActionSimulator>();
    return Steps({{Stage(stage_, "Edit Sender by the keys"), Do([this] {
                     CEDITreeView* tree = frame_->GetActiveChild()->GetTreeView();
                     ClickTreeItem(tree, tree->FindObjectItem(tree->GetDocument()->GetFirstEnvelope()));
                   }),
                   Until([ticks, sim] {
                     if (ShownDialog<CVardelAdd>()) return true;
                     if ((*ticks)++ % 80 == 0) {
                       if (*ticks > 1) {
                         sim->Char(WXK_ESCAPE);
                         sim->Char(WXK_ESCAPE);
                       }
                       sim->Char('t', wxMOD_ALT);
                       for (int key : {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RIGHT}) sim->Char(key);
                       sim->Char('s');
                     }
                     return false;
                   })}});
  }

  void ExpectQuestionOverTheWindow() {
    EXPECT_TRUE(seen_.shown);
    EXPECT_TRUE(seen_.treeBuilt);
    const wxRect window = frame_->GetScreenRect();
    const wxPoint middle(seen_.dialog.x + seen_.dialog.width / 2, seen_.dialog.y + seen_.dialog.height / 2);
    const wxPoint windowMiddle(window.x + window.width / 2, window.y + window.height / 2);
    EXPECT_LE(std::abs(middle.x - windowMiddle.x), 40) << seen_.dialog.x << "," << seen_.dialog.y;
    EXPECT_LE(std::abs(middle.y - windowMiddle.y), 60) << seen_.dialog.x << "," << seen_.dialog.y;
  }

  // Runs the steps from the event loop (a loaded machine gets half a minute); whether they all
  // ran, naming the stage reached when not.
  bool RunSteps(std::vector<InputScript::Step> steps) {
    InputScript script(std::move(steps));
    const bool done = WaitFor([&] { return script.Done(); }, 3000);
    EXPECT_TRUE(done) << "steps stopped at stage: " << stage_;
    return done;
  }

  CPartnerDatabase partners_;
  std::string tool_;
};

// Opening a file with two unknown parties: the question comes once the tree is built, stands
// over the main window, shows "Don't show this again" whole, and Tab walks only the visible
// controls. Add with the first partner starts the partner manager once, on that partner; the
// receiver's question is cancelled.
TEST_F(UnknownPartnerWindowTest, OpeningAFileAsksOverTheBuiltTreeAndAddStartsTheManagerOnce) {
  tarn::test::RecordedStarts starts;
  WriteProfileInt("EDI", "UnknownPartnerPrompting", 1);
  DialogDeadline deadline(stage_);
  InputScript script(Steps({LookAtQuestion(6), {Stage(stage_, "clicking Add")}, ClickQuestionButton(kIdPartnerAdd), ChooseFirstPartner(),
                            {Until([] { return ShownDialog<CVardelSelect>() == nullptr; })},
                            {Stage(stage_, "clicking Cancel")}, ClickQuestionButton(wxID_CANCEL)}));
  CChildFrame* child = OpenFile("order.edi", tarn::test::kX12Order);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000)) << stage_;
  Settle();

  ExpectQuestionOverTheWindow();
  EXPECT_TRUE(seen_.checkBoxShown);
  EXPECT_TRUE(wxRect(seen_.client).Contains(seen_.checkBox)) << seen_.checkBox.y << "+" << seen_.checkBox.height
                                                             << " in " << seen_.client.y;
  ASSERT_EQ(seen_.tabbed.size(), 6u);
  for (std::size_t i = 0; i < seen_.tabbed.size(); ++i) EXPECT_TRUE(seen_.tabbedVisible[i]) << "Tab " << i + 1;
  // Create, Add, Cancel and the check box, then round again.
  const std::vector<int>& ids = seen_.tabbed;
  EXPECT_NE(std::find(ids.begin(), ids.end(), int(kIdDontShowAgain)), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), int(wxID_CANCEL)), ids.end());

  EXPECT_EQ(starts.count, 1);
  EXPECT_EQ(starts.last, (Args{tool_, "/SERVER:localhost", "/PARTNER:9", "/NEWTP:ZZ:SENDER:::1:0"}));
  EXPECT_EQ(GetProfileInt("EDI", "UnknownPartnerPrompting", 0), 1);
}

// Opening a file with two unknown parties, "Don't show this again" clicked and then Cancel: the
// choice is stored, the receiver's question is not asked, and nothing is started.
TEST_F(UnknownPartnerWindowTest, DontShowAgainClickedWithCancelAsksNoMore) {
  tarn::test::RecordedStarts starts;
  WriteProfileInt("EDI", "UnknownPartnerPrompting", 1);
  DialogDeadline deadline(stage_);
  bool checked = false;
  InputScript script(Steps({LookAtQuestion(0), {Stage(stage_, "clicking the check box")},
                            ClickQuestionButton(kIdDontShowAgain),
                            {Do([&] {
                               auto* box = dynamic_cast<wxCheckBox*>(ShownDialog<CVardelAdd>()->FindWindow(kIdDontShowAgain));
                               checked = box && box->GetValue();
                             }),
                             Stage(stage_, "clicking Cancel")},
                            ClickQuestionButton(wxID_CANCEL)}));
  CChildFrame* child = OpenFile("order.edi", tarn::test::kX12Order);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000)) << stage_;
  Settle(40);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ShownDialog<CVardelAdd>(), nullptr);  // the receiver is not asked about
  EXPECT_EQ(GetProfileInt("EDI", "UnknownPartnerPrompting", 1), 0);
  EXPECT_EQ(starts.count, 0);
}

// A file opened as the program starts, while the window manager is still taking the main window:
// the question about its unknown sender stands above the main window and has the keys (a key
// pressed reaches it), centred on the window; Cancel, clicked, answers it and the receiver's.
TEST_F(UnknownPartnerWindowTest, QuestionAskedAsTheWindowComesUpIsOnTopWithTheKeys) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "stacking is a window manager's: openbox did not start";
  WriteProfileInt("EDI", "UnknownPartnerPrompting", 1);
  CloseFrame(frame_);
  frame_ = new CMainFrame(manager_.get());
  frame_->SetSize(160, 110, 900, 640);
  frame_->Show();
  DialogDeadline deadline(stage_);
  Answers asked([](wxDialog*) { return int(wxID_NONE); });  // counts the questions, answers none
  bool onTop = false, centred = false, keys = false, tabbed = false;
  int looks = 0;
  wxWindow* focusBefore = nullptr;
  InputScript script(Steps({{Stage(stage_, "waiting for the question"), Until([] {
                               CVardelAdd* add = ShownDialog<CVardelAdd>();
                               return add && PlacedOnScreen(add);
                             }),
                             // The manager has a moment to stack it and give it the keys.
                             Until([&] {
                               CVardelAdd* add = ShownDialog<CVardelAdd>();
                               onTop = OnTopWithTheKeys(add, frame_);
                               centred = CentredOn(add, frame_, 60);
                               return (onTop && centred) || ++looks > 600;  // (a look each 50 ms: half a minute for a loaded manager)
                             }),
                             Do([&] {
                               wxWindow* focus = wxWindow::FindFocus();
                               keys = focus && wxGetTopLevelParent(focus) == ShownDialog<CVardelAdd>();
                               focusBefore = focus;
                               Shot("unknown-partner-at-start");
                             }),
                             Stage(stage_, "pressing Tab")},
                            KeyPress(WXK_TAB),
                            {Do([&] {
                               wxWindow* focus = wxWindow::FindFocus();
                               tabbed = focus && focus != focusBefore &&
                                        wxGetTopLevelParent(focus) == ShownDialog<CVardelAdd>();
                             }),
                             Stage(stage_, "clicking Cancel")},
                            ClickQuestionButton(wxID_CANCEL),
                            // The receiver's question follows; it is cancelled too.
                            {Stage(stage_, "waiting for the receiver's question"), Until([&] {
                               CVardelAdd* add = ShownDialog<CVardelAdd>();
                               return asked.shown >= 2 && add && PlacedOnScreen(add);
                             }),
                             Stage(stage_, "clicking Cancel again")},
                            ClickQuestionButton(wxID_CANCEL),
                            {Until([] { return ShownDialog<CVardelAdd>() == nullptr; })}}));
  CChildFrame* child = OpenFile("order.edi", tarn::test::kX12Order);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000)) << stage_;
  Settle(20);
  EXPECT_TRUE(onTop) << "stacking " << ::testing::PrintToString(StackingOrder()) << ", active " << ActiveWindow()
                     << ", window " << XWindowOf(frame_);
  EXPECT_TRUE(centred);
  EXPECT_TRUE(keys);
  EXPECT_TRUE(tabbed) << "Tab did not move within the question";
  EXPECT_EQ(asked.shown, 2);
  EXPECT_EQ(GetProfileInt("EDI", "UnknownPartnerPrompting", 0), 1);
}

// Edit Sender on an unknown sender: the question (without "Don't show this again", which Tab never
// reaches) stands over the window; Create starts the partner manager once, for the new partner,
// and Add once, on the chosen partner. No partner is opened by id besides.
TEST_F(UnknownPartnerWindowTest, EditSenderCreateStartsOnlyTheNewPartner) {
  tarn::test::RecordedStarts starts;
  WriteProfileInt("EDI", "UnknownPartnerPrompting", 0);
  CChildFrame* child = OpenFile("order.edi", tarn::test::kX12Order);
  ASSERT_NE(child, nullptr);
  Settle();
  EXPECT_EQ(ShownDialog<CVardelAdd>(), nullptr);  // nothing asked on opening
  DialogDeadline deadline(stage_, 60000);

  ASSERT_TRUE(RunSteps(Steps({EditSenderByKeys(), LookAtQuestion(5), {Stage(stage_, "clicking Create")}, ClickQuestionButton(kIdPartnerCreate),
                               {Until([] { return ShownDialog<CVardelAdd>() == nullptr; })}})));
  ExpectQuestionOverTheWindow();
  EXPECT_FALSE(seen_.checkBoxShown);
  for (std::size_t i = 0; i < seen_.tabbed.size(); ++i) {
    EXPECT_TRUE(seen_.tabbedVisible[i]) << "Tab " << i + 1;
    EXPECT_NE(seen_.tabbed[i], int(kIdDontShowAgain)) << "Tab " << i + 1;
  }
  // One start: the new partner. No partner is opened by id afterwards (least of all 1).
  EXPECT_EQ(starts.count, 1);
  EXPECT_EQ(starts.last, (Args{tool_, "/SERVER:localhost", "/NEWTP:ZZ:SENDER:::1:0"}));

  // Edit Sender again, Add to the first partner: one more start, on that partner.
  seen_ = Seen();
  ASSERT_TRUE(RunSteps(Steps({EditSenderByKeys(), LookAtQuestion(0), {Stage(stage_, "clicking Add")}, ClickQuestionButton(kIdPartnerAdd),
                               ChooseFirstPartner(), {Until([] { return ShownDialog<CVardelAdd>() == nullptr; })}})));
  EXPECT_EQ(starts.count, 2);
  EXPECT_EQ(starts.last, (Args{tool_, "/SERVER:localhost", "/PARTNER:9", "/NEWTP:ZZ:SENDER:::1:0"}));
  // The file is as it was opened.
  const std::string saved = dir_ + "/saved.edi";
  ASSERT_TRUE(child->GetDocument()->OnSaveDocument(saved));
  std::ifstream in(saved, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, tarn::test::kX12Order);
}

// No partner manager set (the default here): opening a file with an unknown sender says once,
// over the main window, that it cannot be started and which setting names it; the question
// itself shows its caption and the sender's identification; Create, clicked, says the same
// and starts nothing; the receiver's question that follows says nothing of it again.
TEST_F(UnknownPartnerWindowTest, WithoutPartnerManagerTheSettingIsNamedOnceAndTheQuestionIsWhole) {
  tarn::test::RecordedStarts starts;
  WriteProfileInt("EDI", "UnknownPartnerPrompting", 1);
  WriteProfileString("Tools", "Vardel", "");
  ForgetPartnerManagerNotice();
  Loud loud;
  const wxString note = "The partner manager is the program the setting \"Tools\" \"Vardel\" names; it names none.";
  std::vector<wxString> boxes;
  std::vector<wxWindow*> boxParents;
  Answers answers([&](wxDialog* dialog) {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      boxes.push_back(box->GetMessage());
      boxParents.push_back(box->GetParent());
      return int(wxID_OK);
    }
    return int(wxID_NONE);
  });
  DialogDeadline deadline(stage_, 60000);
  wxString title, label;
  int questions = 0;
  InputScript script(Steps({LookAtQuestion(0),
                            {Do([&] {
                               CVardelAdd* add = ShownDialog<CVardelAdd>();
                               title = add->GetTitle();
                               label = add->MessageLabel()->GetLabel();
                               ++questions;
                             }),
                             Stage(stage_, "clicking Create")},
                            ClickQuestionButton(kIdPartnerCreate),
                            {Stage(stage_, "Create said why"), Until([&] { return boxes.size() >= 2; }),
                             Stage(stage_, "cancelling the sender's question")},
                            ClickQuestionButton(wxID_CANCEL),
                            {Stage(stage_, "the receiver's question"), Pause(10), Until([&] {
                               CVardelAdd* add = ShownDialog<CVardelAdd>();
                               return add && add->IsShownOnScreen() &&
                                      add->MessageLabel()->GetLabel().find("RECEIVER") != wxString::npos;
                             }),
                             Do([&] { ++questions; })},
                            ClickQuestionButton(wxID_CANCEL)}));
  CChildFrame* child = OpenFile("order.edi", tarn::test::kX12Order);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 6000)) << stage_;
  Settle();

  ExpectQuestionOverTheWindow();
  EXPECT_EQ(title, "Corvane Tarnwell");
  EXPECT_NE(label.find("Qual,Id: ZZ,SENDER"), wxString::npos) << label;
  EXPECT_EQ(questions, 2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Could not initialize the Vardel application.\n" + note);
  EXPECT_EQ(boxParents[0], frame_);  // over the main window, not at the screen's corner
  EXPECT_EQ(boxes[1], "VARDEL.EXE could not be located. Vardel failed to launch.\n" + note);
  EXPECT_EQ(starts.count, 0);
}

}  // namespace
}  // namespace tarn::ui::test
