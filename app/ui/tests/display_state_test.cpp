// The display as each window test finds it: a window manager beside it, as users have, and the
// pointer in the middle of the screen, whatever the test before left, so that a key pressed for a
// box that opens over the window reaches the box.
#include <atomic>
#include <thread>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/ui/tests/display_state.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"

namespace tarn::ui::test {
namespace {

class FreshDisplayTest : public GuiTest {};

TEST_F(FreshDisplayTest, PointerAndKeyboardComeBackWhereAFreshDisplayHasThem) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "left behind", wxPoint(0, 0), wxSize(900, 700));
  frame->Show();
  frame->Raise();
  Settle();
  // The pointer left in a corner beside the window, as a click of an earlier test leaves it.
  MoveTo(frame, frame->ScreenToClient(wxPoint(1250, 1000)));
  CloseFrame(frame);
  ASSERT_TRUE(ResetDisplayFocus());
  Settle();
  EXPECT_TRUE(DisplayHasWindowManager()) << "the window tests run beside a window manager";
  const wxSize screen = wxGetDisplaySize();
  EXPECT_EQ(wxGetMousePosition(), wxPoint(screen.x / 2, screen.y / 2));

  // A box over a new window takes the Escape key pressed while it is up.
  frame = new wxFrame(nullptr, wxID_ANY, "window", wxPoint(0, 0), wxSize(900, 700));
  frame->Show();
  Settle();
  int answer = wxID_NONE;
  {
    wxDialog box(frame, wxID_ANY, "box");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxButton(&box, wxID_CANCEL), 0, wxALL, 20);
    box.SetSizerAndFit(sizer);
    box.CentreOnParent();
    std::atomic<int> shown{0};
    Answers answers([&shown](wxDialog*) {
      ++shown;
      return int(wxID_NONE);
    });
    std::thread keys = PressKeyOnceShown(shown, "Escape", 500);
    // Ends the box after ten seconds when the key did not reach it.
    wxTimer deadline;
    deadline.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) { box.EndModal(wxID_ABORT); });
    deadline.StartOnce(10000);
    answer = box.ShowModal();
    deadline.Stop();
    keys.join();
  }
  EXPECT_EQ(answer, wxID_CANCEL);
  CloseFrame(frame);
}

}  // namespace
}  // namespace tarn::ui::test
