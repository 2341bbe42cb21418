// The Errors pane shows the first lines of a fill at once and adds the rest while the program
// is idle: the list scrolls meanwhile, a command finishes the fill first, a new fill or a clear
// drops the one under way, and the lines in the end are those of the whole report.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/vlbox.h>

#include "app/error_report.h"
#include "app/error_rows.h"
#include "app/ui/commands.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/model_fixture.h"
#include "common/app_globals.h"

namespace tarn::ui::test {
namespace {

// `count` interchanges, each with one transaction whose second segment has two findings.
std::unique_ptr<CEDIFile> ManyFindings(int count) {
  auto file = std::make_unique<CEDIFile>();
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    CEDIEnv* env = AddEnv(*file, EDIStandard::X12, "ZZ", "S" + n, "01", "R", n);
    CEDITxn* txn = AddTxn(*AddGrp(*env, "S" + n, "R", n), "850", n);
    txn->AddSegment("BEG");
    CEDISeg* bad = txn->AddSegment("N1");
    bad->Messages().AddErrorF(405, "too long in %d", i);
    bad->Messages().AddErrorF(406, "bad code in %d", i);
  }
  return file;
}

// The pane's lines as the whole report makes them at once.
std::string WholeLines(const CEDIParseObject& object) {
  CErrorRows rows(nullptr);
  CErrorReport(rows, nullptr, false).Build(&object);
  return rows.ClipboardText();
}

class ErrorsPaneFillTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    frame_ = new CMainFrame(nullptr);
    frame_->SetSize(0, 0, 1000, 700);
    frame_->Show();
    frame_->ShowErrorsPane();
    Pump();
    pane_ = frame_->GetErrorsPane();
    // A part (an interchange) a slice: the fill can be seen step by step.
    pane_->SetFillSlices(std::chrono::nanoseconds(0), std::chrono::nanoseconds(0));
  }
  void TearDown() override {
    if (frame_) CloseFrame(frame_);
    GuiTest::TearDown();
  }
  // One idle turn of the program.
  static void Idle() { wxTheApp->ProcessIdle(); }
  // The pane reads what it lists from the model: a model stays until the frame has gone.
  CEDIFile* Keep(std::unique_ptr<CEDIFile> model) {
    models_.push_back(std::move(model));
    return models_.back().get();
  }

  std::vector<std::unique_ptr<CEDIFile>> models_;
  CMainFrame* frame_ = nullptr;
  CEDIParseErrors* pane_ = nullptr;
};

TEST_F(ErrorsPaneFillTest, TheFirstLinesShowAtOnceAndTheRestComeWhileIdle) {
  CEDIFile* file = Keep(ManyFindings(300));
  const std::string whole = WholeLines(*file);
  EXPECT_EQ(pane_->ShowErrors(file), 1);
  ASSERT_TRUE(pane_->IsFilling());
  // "File" and the first interchange's six lines, shown by the list.
  EXPECT_EQ(pane_->GetRows().Size(), 7);
  EXPECT_EQ(pane_->GetList()->GetItemCount(), 7u);
  EXPECT_EQ(whole.rfind(pane_->GetClipboardText(), 0), 0u) << "the lines so far begin the whole";
  Idle();
  EXPECT_EQ(pane_->GetRows().Size(), 13);
  // Scrolled down meanwhile, the list stays where the user put it while lines are added.
  for (int i = 0; i < 20; ++i) Idle();
  const int shown = pane_->GetRows().Size();
  ASSERT_LT(shown, 300 * 6 + 1);
  pane_->GetList()->ScrollToRow(60);
  const size_t top = pane_->GetList()->GetVisibleBegin();
  EXPECT_GT(top, 0u);
  for (int i = 0; i < 20; ++i) Idle();
  EXPECT_GT(pane_->GetRows().Size(), shown);
  EXPECT_EQ(pane_->GetList()->GetVisibleBegin(), top);
  Shot("errors-pane-filling");
  for (int i = 0; i < 1000 && pane_->IsFilling(); ++i) Idle();
  EXPECT_FALSE(pane_->IsFilling());
  EXPECT_EQ(pane_->GetClipboardText(), whole);
  EXPECT_EQ(pane_->GetList()->GetItemCount(), static_cast<size_t>(pane_->GetRows().Size()));
}

TEST_F(ErrorsPaneFillTest, ACommandFinishesTheFillFirst) {
  CEDIFile* file = Keep(ManyFindings(50));
  pane_->ShowErrors(file);
  ASSERT_TRUE(pane_->IsFilling());
  wxCommandEvent command(wxEVT_MENU, wxID_HIGHEST + 998);
  frame_->GetEventHandler()->ProcessEvent(command);
  EXPECT_FALSE(pane_->IsFilling());
  EXPECT_EQ(pane_->GetClipboardText(), WholeLines(*file));
  // What reads the lines gets them all: the report for Print, a line found by its object.
  pane_->ShowErrors(file);
  ASSERT_TRUE(pane_->IsFilling());
  EXPECT_FALSE(pane_->GetReportPath().empty());
  EXPECT_FALSE(pane_->IsFilling());
  // The page goes into this process's own folder, which a run ended by a signal leaves for the
  // next start to purge.
  EXPECT_EQ(pane_->GetReportPath().rfind(GetProcessTempFolder(), 0), 0u) << pane_->GetReportPath();
}

TEST_F(ErrorsPaneFillTest, ANewFillOrAClearDropsTheOneUnderWay) {
  CEDIFile* many = Keep(ManyFindings(50));
  CEDIFile* few = Keep(ManyFindings(1));
  pane_->ShowErrors(many);
  ASSERT_TRUE(pane_->IsFilling());
  pane_->ClearErrors();
  EXPECT_FALSE(pane_->IsFilling());
  EXPECT_EQ(pane_->HasErrors(), 0);
  for (int i = 0; i < 5; ++i) Idle();
  EXPECT_EQ(pane_->GetRows().Size(), 0);
  pane_->ShowErrors(many);
  // The second model is shown whole; nothing of the first comes after it.
  EXPECT_EQ(pane_->ShowErrors(few), 1);
  for (int i = 0; i < 5; ++i) Idle();
  EXPECT_EQ(pane_->GetClipboardText(), WholeLines(*few));
  // A model without findings: the "no errors" line at once, nothing under way.
  CEDIFile* clean = Keep(MakeTwoInterchanges());
  EXPECT_EQ(pane_->ShowErrors(clean), 0);
  EXPECT_FALSE(pane_->IsFilling());
  std::string noErrors(kNoErrorsLine);
  noErrors += '\n';
  EXPECT_EQ(pane_->GetClipboardText(), noErrors);
}

}  // namespace
}  // namespace tarn::ui::test
