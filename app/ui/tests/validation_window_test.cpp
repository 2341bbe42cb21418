// The business-validation command in the window: its three dialogs, the command run from the
// Tools menu against a local HTTPS stand-in for the service, and the results in the Errors
// pane, linked to the document's tree.
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "document/business_validation.h"
#include "document/command_ids.h"
#include "document/settings.h"
#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/tick_watch.h"
#include "app/ui/tests/model_fixture.h"
#include "app/ui/tests/real_input.h"
#include "tools/ui/validation_dialogs.h"
#include "common/registry.h"
#include "common/scrambler.h"
#include "common/tests/scratch.h"
#include "common/ui/job_progress_dialog.h"
#include "common/ui/our_tree.h"
#include "net/validation_texts.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/second_view.h"

#define TARNIX_VALIDATION_FAKE_SCRIPT TARNIX_TEST_DIR "/../../tests/validation_fake.py"
#include "app/tests/validation_fake.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

constexpr const char* kResult = tarn::test::kFakeValidationContent;

// Shows a dialog without a modal loop long enough to take its picture.
void ShotOf(wxDialog& dialog, const std::string& name) {
  dialog.Show();
  Pump();
  Shot(name);
  dialog.Hide();
}

class ValidationWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    WriteProfileInt("View", "DefaultView", 1);
    AppValidationResults().Clear();
    saved_ = AppValidationEndpoint();
  }
  void TearDown() override {
    if (frame_) CloseFrame(frame_);
    AppValidationResults().Clear();
    AppValidationEndpoint() = saved_;
    GuiTest::TearDown();
  }
  // A document of two interchanges whose first transaction has three segments.
  CChildFrame* Open() {
    auto file = MakeTwoInterchanges();
    CEDITxn* txn = file->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
    txn->AddSegment("BEG");
    txn->AddSegment("REF");
    txn->AddSegment("PO1");
    frame_ = new CMainFrame(nullptr);
    frame_->Show();
    Pump();
    auto doc = std::make_unique<CVeltraDoc>(nullptr);
    doc->SetPathName(dir_ + "/orders.edi");
    doc->SetFile(std::move(file));
    CChildFrame* child = frame_->OpenDocument(std::move(doc));
    Pump();
    return child;
  }
  CEDITxn* FirstTxn(CChildFrame* child) const {
    return child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  }

  CMainFrame* frame_ = nullptr;
  ValidationEndpoint saved_;
};

TEST_F(ValidationWindow, AgreementWordingFollowsTheSslFlag) {
  CValidationEULA ssl(nullptr, true);
  EXPECT_EQ(ssl.GetTitle(), "Corvane Ostrel Agreement");
  EXPECT_EQ(ssl.GetAgreement()->GetId(), kIdValidationAgreement);
  EXPECT_TRUE(ssl.GetAgreement()->GetValue().Contains("transferred securely via HTTP over"));
  EXPECT_FALSE(ssl.GetAgreement()->IsEditable());
  auto* accept = dynamic_cast<wxButton*>(ssl.FindWindow(wxID_OK));
  ASSERT_NE(accept, nullptr);
  EXPECT_EQ(accept->GetLabel(), "Accept");
  ShotOf(ssl, "validation-agreement");
  CValidationEULA plain(nullptr, false);
  EXPECT_TRUE(plain.GetAgreement()->GetValue().Contains("All data is transferred via HTTP, and no data is"));
}

TEST_F(ValidationWindow, LoginShowsThePlainPasswordAndRequiresAUserName) {
  {
    CValidationRequest login(nullptr, "ana", ScrambledPassword("pa55"));
    EXPECT_EQ(login.GetTitle(), "Business Logic Validation");
    EXPECT_EQ(login.GetUserEdit()->GetValue(), "ana");
    EXPECT_EQ(login.GetPasswordEdit()->GetValue(), "pa55");
    EXPECT_TRUE(login.GetPasswordEdit()->HasFlag(wxTE_PASSWORD));
    ShotOf(login, "validation-login");
    login.GetPasswordEdit()->SetValue("n3w");
    EXPECT_TRUE(login.TransferDataFromWindow());
    EXPECT_EQ(ValidationSettings::User(), "ana");
    EXPECT_EQ(ValidationSettings::Password(), "n3w");
    EXPECT_EQ(GetProfileString("Validation", "Pass", "").rfind("::S1:", 0), 0u);
  }
  CValidationRequest plain(nullptr, "", "stored as is");
  EXPECT_EQ(plain.GetPasswordEdit()->GetValue(), "stored as is");
  // OK without a user name: the message, the dialog stays, the empty name is stored.
  Loud loud;
  Answers answers(AgreeTo);
  EXPECT_FALSE(plain.TransferDataFromWindow());
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], "Username must be provided.");
  EXPECT_EQ(ValidationSettings::User(), "");
}

TEST_F(ValidationWindow, ResponseShowsNoRulesOrTheFaultList) {
  CValidationResponse none(nullptr, 2, "");
  EXPECT_EQ(none.GetHeadline()->GetLabel(), "No Business Logic Validation is available for this document at this time.");
  EXPECT_EQ(none.GetText()->GetValue(), "None");
  const std::string fault =
      "<Envelope><Body><document><code>-1</code><fault><detail><error>ISA06 is not a known sender</error>"
      "<error>No agreement for 850</error></detail></fault></document></Body></Envelope>";
  CValidationResponse failed(nullptr, -1, fault);
  EXPECT_EQ(failed.GetHeadline()->GetLabel(),
            "An error occurred when processing the Business Logic Validation request.");
  wxString text = failed.GetText()->GetValue();
  text.Replace("\r\n", "\n");
  EXPECT_EQ(text, "- ISA06 is not a known sender\n- No agreement for 850\n");
  ShotOf(failed, "validation-response");
}

TEST_F(ValidationWindow, ResultsAreListedInTheErrorsPaneAndLinkedToTheTree) {
  AppValidationResults().Store({"850 Ctrl=0001", 0, "ACME Stores", kResult});
  AppValidationResults().Store({"810 Ctrl=0002", 2, "", kResult});
  AppValidationResults().Store({"997 Ctrl=0003", -1, "", "<fault/>"});  // a fault lists nothing
  CChildFrame* child = Open();
  CEDITreeView* tree = child->GetTreeView();
  wxCommandEvent cmd(wxEVT_MENU, ID_VIEW_ERRORS);
  frame_->ProcessWindowEvent(cmd);
  Pump();
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  EXPECT_TRUE(frame_->GetAuiManager().GetPane(pane).IsShown());
  EXPECT_EQ(pane->GetClipboardText(),
            "Business Logic Validation (850 Ctrl=0001) Partner: ACME Stores\n"
            "\tPO1 unit price is above the agreed price\n"
            "\tShip-to <N1> is missing\n"
            "Business Logic Validation (810 Ctrl=0002)\n"
            "\tNo Business Logic Validation is available for this document at this time\n");
  CEDIParseErrors* errors = pane;
  const wxTreeItemId title = errors->FindItemText("Business Logic Validation (850 Ctrl=0001) Partner: ACME Stores");
  ASSERT_TRUE(title.IsOk());
  EXPECT_EQ(errors->GetItemImage(title), kImgTxnFlagged);
  // Every line is shown: the findings stand below their title.
  EXPECT_EQ(errors->GetRows().Parent(errors->GetRows().Find("Ship-to <N1> is missing")),
            errors->GetRows().Find("Business Logic Validation (850 Ctrl=0001) Partner: ACME Stores"));
  const ErrorItemData titleValue = errors->GetItemData(title);
  const ErrorItemData* titleData = &titleValue;
  ASSERT_NE(titleData, nullptr);
  EXPECT_TRUE(titleData->validation);
  EXPECT_FALSE(titleData->objectItem.IsOk());
  EXPECT_EQ(titleData->text, "850 Ctrl=0001");
  const wxTreeItemId price = errors->FindItemText("PO1 unit price is above the agreed price");
  ASSERT_TRUE(price.IsOk());
  EXPECT_EQ(errors->GetItemImage(price), kImgError);
  const ErrorItemData dataValue = errors->GetItemData(price);
  const ErrorItemData* data = &dataValue;
  ASSERT_NE(data, nullptr);
  CEDITxn* txn = FirstTxn(child);
  EXPECT_EQ(data->objectItem, tree->FindObjectItem(txn));
  EXPECT_EQ(data->row, 2);  // the service counts segments from 1
  EXPECT_TRUE(data->validation);
  EXPECT_EQ(errors->GetItemImage(
                errors->FindItemText("No Business Logic Validation is available for this document at this time")),
            kImgFlagged);
  // The printable report carries the results after the (empty) error report.
  const std::string report = ReadAll(pane->GetReportPath());
  EXPECT_NE(report.find("<br/><table border=0 width=100%%><tr><td colspan=4>Business Logic Validation (850 Ctrl=0001)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("&bull;&nbsp;Ship-to &lt;N1&gt; is missing"), std::string::npos) << report;
  Shot("validation-errors-pane");

  // Selecting a finding selects its transaction and shows its segment row.
  frame_->SelectViewMode(0);
  errors->SelectItem(price);
  Pump();
  EXPECT_EQ(tree->GetSelectedObject(), txn);
  EXPECT_EQ(frame_->GetViewComboMode(), 1);
}

TEST_F(ValidationWindow, ToolsCommandSendsTheTransactionAndListsTheResult) {
  tarn::test::ScratchDir scratch("validation-gui");
  tarn::test::ValidationFake fake(scratch.Path() + "/service");
  if (!fake.Problem().empty()) GTEST_FAIL() << fake.Problem();
  ValidationEndpoint& endpoint = AppValidationEndpoint();
  endpoint.server = "127.0.0.1";
  endpoint.port = fake.Port();
  endpoint.caFile = fake.CaFile();
  endpoint.path = "ok";
  CChildFrame* child = Open();
  CEDITreeView* tree = child->GetTreeView();
  // With an interchange selected the command is off and does nothing.
  tree->SetCaret(tree->FindObjectItem(child->GetDocument()->GetFile()->GetFirstEnvelope()));
  Pump();
  frame_->DoMenuUpdates();
  EXPECT_FALSE(frame_->GetMenuBar()->IsEnabled(ID_RUN_BUSINESS_VALIDATION));
  tree->OnRunBusinessValidation();
  EXPECT_FALSE(fake.Received(1));

  tree->SetCaret(tree->FindObjectItem(FirstTxn(child)));
  Pump();
  frame_->DoMenuUpdates();
  EXPECT_TRUE(frame_->GetMenuBar()->IsEnabled(ID_RUN_BUSINESS_VALIDATION));
  std::vector<std::string> shown;
  Loud loud;
  Answers answers([&](wxDialog* dialog) {
    if (dynamic_cast<CValidationEULA*>(dialog)) shown.push_back("agreement");
    if (auto* login = dynamic_cast<CValidationRequest*>(dialog)) {
      shown.push_back("login");
      login->GetUserEdit()->SetValue("ana");
      login->GetPasswordEdit()->SetValue("pw");
      if (!login->TransferDataFromWindow()) return static_cast<int>(wxID_CANCEL);
    }
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) shown.push_back("message " + box->GetMessage().ToStdString());
    return static_cast<int>(wxID_OK);
  });
  wxCommandEvent run(wxEVT_MENU, ID_RUN_BUSINESS_VALIDATION);
  frame_->ProcessWindowEvent(run);
  Pump();
  EXPECT_EQ(shown, (std::vector<std::string>{"agreement", "login"}));
  ASSERT_TRUE(fake.Received(1));
  EXPECT_NE(fake.Body(1).find("<reference>850 Ctrl=0001</reference>"), std::string::npos) << fake.Body(1);
  EXPECT_EQ(fake.Auth(1), "Basic YW5hOnB3");
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  EXPECT_TRUE(frame_->GetAuiManager().GetPane(pane).IsShown());
  EXPECT_NE(pane->GetClipboardText().find("Business Logic Validation (850 Ctrl=0001) Partner: ACME Stores\n"
                                          "\tPO1 unit price is above the agreed price\n"),
            std::string::npos)
      << pane->GetClipboardText();

  // A refused login: the message, and the earlier result stays as it was.
  shown.clear();
  AppValidationEndpoint().path = "s401";
  frame_->ProcessWindowEvent(run);
  Pump();
  EXPECT_EQ(shown, std::vector<std::string>{std::string("message ") + validation_text::kAccessDenied});
  ASSERT_EQ(AppValidationResults().Size(), 1u);
  EXPECT_EQ(AppValidationResults().Items()[0].partner, "ACME Stores");
}

// A service that takes the request and never answers: the wait shows with Cancel, the window
// goes on handling its events meanwhile, and a click on Cancel ends the wait with nothing
// stored and no "Unable to connect".
TEST_F(ValidationWindow, WaitForASilentServiceStaysLiveAndCancelEndsIt) {
  tarn::test::PythonServer silent(tarn::test::SilentServerArgs());
  ASSERT_GT(silent.Port(), 0);
  ValidationEndpoint& endpoint = AppValidationEndpoint();
  endpoint.server = "127.0.0.1";
  endpoint.port = silent.Port();
  endpoint.ssl = false;
  ASSERT_EQ(endpoint.timeoutSeconds, 120);
  ValidationSettings::SetEulaAccepted();
  ValidationSettings::StoreLogin("ana", "pw");
  CChildFrame* child = Open();
  CEDITreeView* tree = child->GetTreeView();
  tree->SetCaret(tree->FindObjectItem(FirstTxn(child)));
  Pump();

  Loud loud;
  std::vector<std::string> boxes;
  int waits = 0;
  Answers answers([&](wxDialog* dialog) {
    if (dynamic_cast<CJobProgressDialog*>(dialog)) {
      ++waits;
      return static_cast<int>(wxID_NONE);  // shown for real
    }
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) boxes.push_back(box->GetMessage().ToStdString());
    return static_cast<int>(wxID_OK);
  });
  // The window's own event loop ticks while the wait is up.
  using Clock = std::chrono::steady_clock;
  CTickWatch ticker;
  wxString waitText;
  auto progress = [] { return ShownDialog<CJobProgressDialog>(); };
  InputScript script(Steps({{Until([&] { return progress() != nullptr; }), Do([&] {
                               waitText = progress()->GetTitle();
                               ticker.Start();
                               Shot("validation-waiting");
                             }),
                             Pause(40)},  // two seconds of waiting on a server that stays silent
                            ClickOn(ProgressCancel)}));
  const Clock::time_point start = Clock::now();
  wxCommandEvent run(wxEVT_MENU, ID_RUN_BUSINESS_VALIDATION);
  frame_->ProcessWindowEvent(run);
  const Clock::duration took = Clock::now() - start;
  ticker.Stop();
  Pump();
  // The click ended the wait at once: the script's last pause may still be running.
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(waitText, "Business Logic Validation");
  EXPECT_LT(took, std::chrono::seconds(20));  // the request's own limit is 120 s
  // A window blocked by the exchange would miss its ticks for the whole wait (the server's
  // limit).
  ticker.ExpectWindowKeptAnswering();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(AppValidationResults().Size(), 0u);
}

}  // namespace
}  // namespace tarn::ui::test
