// File > Send in the window: the Send To dialog with the stored settings, the message text and
// results dialogs, the progress dialog of a worker-thread job, and sends from the window to a
// local SMTP server (Debian's aiosmtpd) in both formats, one of them cancelled.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/send_settings.h"
#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/send_dialogs.h"
#include "app/ui/tests/display_state.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/window_commands.h"
#include "common/background_job.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "common/ui/job_progress_dialog.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/command_ids.h"
#include "engine/edi_file.h"
#include "engine/edi_standard_info.h"

// A macro body is expanded where it is used, so TARNIX_TEST_DIR need not be defined at this point.
// It must be a string literal there, for the two pieces to join into one path.
#define TARNIX_SMTP_SINK_SCRIPT TARNIX_TEST_DIR "/../../tests/smtp_sink.py"
#include "app/tests/smtp_sink.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

using namespace std::chrono_literals;

// Setting a radio button from code sends no event, so the dialog would not react to SetValue()
// alone. The event a user's click would cause is therefore built and processed by hand; the
// handler has run by the time this returns.
void Choose(wxRadioButton* radio) {
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  // A radio event carries 1 for "selected"; handlers that ask IsChecked() read this value.
  event.SetInt(1);
  radio->GetEventHandler()->ProcessEvent(event);
}

// The id must be that of a text control in the dialog: the cast is unchecked, and FindWindow()
// gives null for an id it does not find.
wxString Text(wxWindow* dialog, int id) {
  return static_cast<wxTextCtrl*>(dialog->FindWindow(id))->GetValue();
}
// ChangeValue() sends no text event, unlike SetValue(), so what a test sees afterwards comes from
// its own click or choice and not from the typing.
void SetText(wxWindow* dialog, int id, const wxString& text) {
  static_cast<wxTextCtrl*>(dialog->FindWindow(id))->ChangeValue(text);
}

// Lets a dialog that has just appeared draw itself.
void Settle() {
  const auto until = std::chrono::steady_clock::now() + 300ms;
  while (std::chrono::steady_clock::now() < until) wxYield(), std::this_thread::sleep_for(10ms);
}

// Lets a shown progress dialog's loop run until its gauge shows `value` (a minute at most).
void AwaitGauge(CJobProgressDialog* progress, int value) {
  // Running out of time is not reported here, so the caller has to check the gauge itself. The
  // loop waits for the exact value: a gauge that jumps past it keeps the loop going for the whole
  // minute.
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (progress->GetGauge()->GetValue() != value && std::chrono::steady_clock::now() < until)
    wxYield(), std::this_thread::sleep_for(10ms);
}

// Saves a picture of the screen when TARNIX_SHOT_DIR is set, for a person to look at.
void Shot(const char* name) {
  // Without the variable nothing runs, so the tests need ImageMagick's import only when pictures
  // are asked for. With it, a failed capture fails the test.
  if (const char* shots = std::getenv("TARNIX_SHOT_DIR")) {
    const std::string command = "import -window root '" + std::string(shots) + "/" + name + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
}

// Settings with each field the dialog insists on filled in. The password and the message stay
// unset, and the format keeps its default; tests that talk to a server replace the port with the
// one in use.
SendToSettings Stored() {
  SendToSettings s;
  s.to = "buyer@example.com";
  s.from = "seller@example.com";
  s.subject = "Orders";
  s.server = "127.0.0.1";
  s.port = "25";
  s.timeout = "30";
  s.filename = "data.edi";
  s.username = "seller";
  return s;
}

// Dialog tests need only a parent window, so a bare frame stands in for the main window and no
// document or dictionary is loaded.
class SendDialogsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "send", wxDefaultPosition, wxSize(700, 500));
    frame_->Show();
  }
  void TearDown() override {
    // Destroy() rather than delete: wxWidgets frees a top-level window later, when events still
    // queued for it can no longer reach a dead object. It comes before the base class takes its
    // own state down.
    frame_->Destroy();
    GuiTest::TearDown();
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(SendDialogsTest, ShowsTheSettingsAndTheFormatSetsTheAttachmentExtension) {
  SendToSettings stored = Stored();
  stored.saveType = 1;
  CSendTo dlg(frame_, stored);
  // The dialog is not shown in this test, so the transfer that showing it would bring about is
  // called directly.
  dlg.TransferDataToWindow();
  EXPECT_EQ(Text(&dlg, kIdSendTo), "buyer@example.com");
  EXPECT_EQ(Text(&dlg, kIdFrom), "seller@example.com");
  EXPECT_EQ(Text(&dlg, kIdServer), "127.0.0.1");
  EXPECT_EQ(Text(&dlg, kIdUser), "seller");
  EXPECT_EQ(Text(&dlg, kIdPort), "25");
  EXPECT_EQ(Text(&dlg, kIdTimeout), "30");
  auto* edi = static_cast<wxRadioButton*>(dlg.FindWindow(kIdSendEdi));
  auto* html = static_cast<wxRadioButton*>(dlg.FindWindow(kIdSendHtml));
  EXPECT_TRUE(html->GetValue());
  // HTML stored: the name offered takes the page's extension.
  EXPECT_EQ(Text(&dlg, kIdAttachment), "data.html");
  EXPECT_TRUE(static_cast<wxTextCtrl*>(dlg.FindWindow(kIdPassword))->HasFlag(wxTE_PASSWORD));

  // The rule the rows pin down: the last extension is replaced, whatever it was ("order.x12" gives
  // "order.edi"); a name without one gets one added ("report" gives "report.html"); and a leading
  // dot does not begin an extension, so ".hidden" becomes ".hidden.html" and not ".html".
  const struct {
    const char* typed;
    bool toHtml;
    const char* shown;
  } cases[] = {{"data.edi", true, "data.html"},
               {"data.html", false, "data.edi"},
               {"report", true, "report.html"},
               {".hidden", true, ".hidden.html"},
               {"order.x12", false, "order.edi"}};
  for (const auto& c : cases) {
    SetText(&dlg, kIdAttachment, c.typed);
    // The event is sent even when the button is already on. The fourth row relies on this: HTML is
    // still chosen from the third, yet the newly typed name must be adjusted.
    Choose(c.toHtml ? html : edi);
    EXPECT_EQ(Text(&dlg, kIdAttachment), c.shown) << c.typed;
  }
  // The last row left EDI chosen and "order.edi" in the field, so these are the values to come
  // back, not the HTML ones the dialog was opened with.
  ASSERT_TRUE(dlg.TransferDataFromWindow());
  EXPECT_EQ(dlg.GetValues().saveType, 0);
  EXPECT_EQ(dlg.GetValues().filename, "order.edi");
}

TEST_F(SendDialogsTest, OkWithEmptyFieldsNamesTheFirstAndStaysOpen) {
  // The test counts message boxes, and in quiet mode no dialog is shown.
  Loud loud;
  CSendTo dlg(frame_, Stored());
  int okClicks = 0;
  Answers answers([&](wxDialog* shown) {
    if (shown != &dlg) return AgreeTo(shown);
    // Once shown: empty To and From, OK; then To and From typed, OK again.
    wxTheApp->CallAfter([&] {
      // This runs inside the dialog's own modal loop, queued before the loop starts. Capturing by
      // reference holds because ShowModal() below does not return until the last click here has
      // ended the dialog.
      SetText(&dlg, kIdSendTo, "");
      SetText(&dlg, kIdFrom, "");
      // Both fields are empty, but one press gives one message, for the first of them. The message
      // box is answered by the hook above, so the click returns with the dialog still open.
      Click(&dlg, wxID_OK);
      ++okClicks;
      EXPECT_TRUE(dlg.IsModal());
      EXPECT_EQ(Text(&dlg, kIdServer), "127.0.0.1");  // the values are kept
      SetText(&dlg, kIdSendTo, "a@example.com");
      SetText(&dlg, kIdFrom, "b@example.com");
      SetText(&dlg, kIdTimeout, "");
      Click(&dlg, wxID_OK);
      ++okClicks;
      EXPECT_TRUE(dlg.IsModal());
      SetText(&dlg, kIdTimeout, "12");
      Click(&dlg, wxID_OK);
    });
    // wxID_NONE lets the dialog open and run as usual; another value would become the result of
    // ShowModal() without the dialog being shown.
    return static_cast<int>(wxID_NONE);
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  // Counts the two refused presses; the third, which closes the dialog, is not counted.
  EXPECT_EQ(okClicks, 2);
  EXPECT_EQ(answers.messages,
            (std::vector<wxString>{"'Send To' cannot be left blank.", "'Timeout' cannot be left blank."}));
  EXPECT_EQ(dlg.GetValues().to, "a@example.com");
  EXPECT_EQ(dlg.GetValues().timeout, "12");
}

TEST_F(SendDialogsTest, MessageTextKeepsItsLinesAndNamesTheButton) {
  CSendTo dlg(frame_, Stored());
  dlg.TransferDataToWindow();
  auto* button = static_cast<wxButton*>(dlg.FindWindow(kIdMessageText));
  EXPECT_EQ(button->GetLabel(), "Add Message Text");
  wxString typed = "first line\nsecond line";
  bool cancel = false;
  // The message dialog is answered before it appears: the hook fills in the text and returns the
  // button's id. It captures `typed` and `cancel` by reference, so changing them below changes the
  // next answer.
  Answers answers([&](wxDialog* shown) {
    auto* message = dynamic_cast<CSendToMessage*>(shown);
    if (!message) return static_cast<int>(wxID_CANCEL);
    EXPECT_TRUE(message->GetEdit()->IsMultiLine());
    message->GetEdit()->ChangeValue(typed);
    return static_cast<int>(cancel ? wxID_CANCEL : wxID_OK);
  });
  dlg.EditMessage();
  EXPECT_EQ(dlg.GetValues().message, "first line\nsecond line");
  // The caption follows whether there is a message: "Edit" once text is kept, "Add" again when it
  // is emptied.
  EXPECT_EQ(button->GetLabel(), "Edit Message Text");
  // Cancel keeps the text.
  cancel = true;
  typed = "lost";
  dlg.EditMessage();
  EXPECT_EQ(dlg.GetValues().message, "first line\nsecond line");
  // Emptied: the caption goes back.
  cancel = false;
  typed = "";
  dlg.EditMessage();
  EXPECT_EQ(dlg.GetValues().message, "");
  EXPECT_EQ(button->GetLabel(), "Add Message Text");
}

TEST_F(SendDialogsTest, ResultsOpenShortAndDetailsListTheTranscript) {
  CSendResults dlg(frame_, "Success!\n250 2.0.0 Ok: stored",
                   {"< 220 ready\r\n", "< 250-mail\r\n250 AUTH PLAIN\r\n", "> QUIT\n"});
  dlg.Show();
  // Its size is taken once a window manager has framed and placed it.
  for (int i = 0; i < 200 && !PlacedOnScreen(&dlg); ++i) Pump(1);
  Pump();
  EXPECT_FALSE(dlg.IsDetailsShown());
  EXPECT_FALSE(dlg.GetList()->IsShown());
  EXPECT_EQ(static_cast<wxStaticText*>(dlg.FindWindow(kIdHeadline))->GetLabel(),
            "Success!\n250 2.0.0 Ok: stored");
  // Taken after the window is placed, since both the growth and the return to the short form are
  // measured against it.
  const wxSize shortSize = dlg.GetSize();
  Click(&dlg, kIdDetails);
  // The window manager answers a resize in its own time (a busy display later).
  WaitFor([&] { return dlg.IsDetailsShown() && dlg.GetSize().GetHeight() > shortSize.GetHeight() + 100; });
  EXPECT_TRUE(dlg.IsDetailsShown());
  EXPECT_TRUE(dlg.GetList()->IsShown());
  EXPECT_GT(dlg.GetSize().GetHeight(), shortSize.GetHeight() + 100);
  EXPECT_EQ(dlg.GetSize().GetWidth(), shortSize.GetWidth());
  // One row for each transcript entry, even though the second entry holds two lines of the
  // server's reply.
  ASSERT_EQ(dlg.GetList()->GetCount(), 3u);
  // Line breaks are dropped with nothing put in their place, so "250-mail" and "250 AUTH PLAIN"
  // run together.
  EXPECT_EQ(dlg.GetList()->GetString(1), "< 250-mail250 AUTH PLAIN");
  Settle();
  Shot("send-results.png");
  Click(&dlg, kIdDetails);
  WaitFor([&] { return !dlg.IsDetailsShown() && dlg.GetSize() == shortSize; });
  EXPECT_FALSE(dlg.IsDetailsShown());
  EXPECT_EQ(dlg.GetSize(), shortSize);
  dlg.Hide();
}

// A job that reports 40 and then waits for its cancel flag (at most 20 s).
void WaitForCancel(const JobProgress& progress, const std::atomic<bool>& cancel) {
  // This runs on the job's worker thread. 40 is a value the test can wait for on the gauge,
  // proving that the report crossed to the window before Cancel is pressed.
  progress(40);
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!cancel.load() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
}

TEST_F(SendDialogsTest, ProgressDialogFollowsItsJobAndCancelStopsIt) {
  Loud loud;
  CBackgroundJob job(WaitForCancel);
  int gauge = -1;
  bool wasModal = false;
  Answers answers([&](wxDialog* shown) {
    auto* progress = dynamic_cast<CJobProgressDialog*>(shown);
    if (!progress) return AgreeTo(shown);
    // Once it shows: the gauge follows the job; then the user cancels.
    wxTheApp->CallAfter([&, progress] {
      // `progress` is captured by value because the hook's local variable is gone when this queued
      // call runs. The gauge and the modal state are read here, as the dialog does not outlive
      // RunJobWithProgress().
      AwaitGauge(progress, 40);
      gauge = progress->GetGauge()->GetValue();
      wasModal = progress->IsModal();
      Click(progress, wxID_CANCEL);
      // Cancelling is a request: the button is disabled at once, while the job has yet to notice
      // its flag and end.
      EXPECT_FALSE(progress->GetCancelButton()->IsEnabled());
    });
    return static_cast<int>(wxID_NONE);
  });
  EXPECT_FALSE(RunJobWithProgress(frame_, "Sending", "Sending the message ...", job));
  EXPECT_TRUE(job.IsDone());
  EXPECT_TRUE(job.IsCancelled());
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(gauge, 40);
}

TEST_F(SendDialogsTest, ProgressDialogClosesByItselfWhenTheJobEnds) {
  Loud loud;
  CBackgroundJob job([](const JobProgress& progress, const std::atomic<bool>&) {
    // Long enough for the dialog to come up before the job is over, so that the count of one below
    // has something to count.
    std::this_thread::sleep_for(300ms);
    progress(100);
  });
  int shown = 0;
  Answers answers([&](wxDialog* dialog) {
    shown += dynamic_cast<CJobProgressDialog*>(dialog) != nullptr;
    return static_cast<int>(wxID_NONE);
  });
  EXPECT_TRUE(RunJobWithProgress(frame_, "Sending", "Sending the message ...", job));
  EXPECT_TRUE(job.IsDone());
  EXPECT_FALSE(job.IsCancelled());
  EXPECT_EQ(shown, 1);
}

// ---- sends from the main window ------------------------------------------------------------------

class WindowSendTest : public GuiTest {
 protected:
  // The order matters: the dictionaries are loaded before the frame, which takes a plain pointer
  // to their manager, and XDG_STATE_HOME is redirected before the window is made.
  void SetUp() override {
    GuiTest::SetUp();
    // The build's dictionaries and the templates of the rendered page.
    manager_ = dictmgr_test::StartManagerOn(TARNIX_BUILD_DICTIONARY_DIR);
    // sio.log goes to the test's folder.
    if (const char* state = std::getenv("XDG_STATE_HOME")) oldState_ = state;
    setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    frame_ = new CMainFrame(manager_.get());
    frame_->Show();
    Pump();
    ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("orders.edi", Fixture("orders.x12.edi"))));
    Pump();
    child_ = frame_->GetActiveChild();
    ASSERT_NE(child_, nullptr);
  }
  // Undoes SetUp in reverse: the window closes first because it holds a pointer to the manager,
  // which is freed after it. The environment is put back last, before the base class cleans up.
  void TearDown() override {
    CloseUnsaved(frame_);
    manager_.reset();
    ResetStandardVersionLists();
    if (oldState_)
      setenv("XDG_STATE_HOME", oldState_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    GuiTest::TearDown();
  }
  // A file that is not there reads as an empty string, so a part the server did not store shows up
  // as a failed comparison.
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  CMainFrame* frame_ = nullptr;
  CChildFrame* child_ = nullptr;
  // Empty when the variable was not set at all, which differs from set to "": TearDown unsets it
  // in the first case and restores it in the second.
  std::optional<std::string> oldState_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

TEST_F(WindowSendTest, FileSendIsEnabledWithADocument) {
  // A fresh update event reports "disabled" until a handler enables it, so the check fails if
  // nobody answers for the command.
  wxUpdateUIEvent update(ID_FILE_SEND);
  frame_->GetCommands()->ProcessEvent(update);
  EXPECT_TRUE(update.GetEnabled());
}

TEST_F(WindowSendTest, SendsThroughTheDialogsToAnSmtpServer) {
  Loud loud;
  tarn::test::SmtpSink sink(dir_ + "/sink", "seller", "pw");
  // A server that cannot start fails the test instead of skipping it.
  if (!sink.Problem().empty()) GTEST_FAIL() << sink.Problem();
  // The stand-in speaks plain SMTP: the login may go without TLS only when the user allows it.
  ASSERT_TRUE(WriteProfileInt("SendTo", "AllowLoginWithoutTLS", 1));
  SendToSettings stored = Stored();
  stored.port = std::to_string(sink.Port());
  // SendDocument() is given no settings, so the sink's port reaches the dialog through the stored
  // ones.
  SaveSendToSettings(stored);

  int progressShown = 0;
  wxString headline;
  std::vector<wxString> lines;
  Answers answers([&](wxDialog* shown) {
    if (auto* sendTo = dynamic_cast<CSendTo*>(shown)) {
      // The user types the password, leaves it unremembered, and presses OK.
      wxTheApp->CallAfter([sendTo] {
        Settle();
        Shot("send-to-dialog.png");
        SetText(sendTo, kIdPassword, "pw");
        Click(sendTo, wxID_OK);
      });
      return static_cast<int>(wxID_NONE);
    }
    if (dynamic_cast<CJobProgressDialog*>(shown)) {
      ++progressShown;
      return static_cast<int>(wxID_NONE);
    }
    if (auto* results = dynamic_cast<CSendResults*>(shown)) {
      // Headline and rows are copied now, because the dialog is closed by the time SendDocument()
      // returns.
      headline = static_cast<wxStaticText*>(results->FindWindow(kIdHeadline))->GetLabel();
      for (unsigned i = 0; i < results->GetList()->GetCount(); ++i)
        lines.push_back(results->GetList()->GetString(i));
    }
    return AgreeTo(shown);
  });
  ASSERT_TRUE(frame_->GetCommands()->SendDocument(child_)) << headline;
  // The fixture holds errors: the document asks before sending.
  ASSERT_GT(child_->GetDocument()->GetFile()->GetErrorCount(), 0);
  EXPECT_EQ(answers.messages, std::vector<wxString>{"EDI contains errors. Continue sending?"});
  EXPECT_EQ(progressShown, 1);
  EXPECT_EQ(headline, "Success!\n250 2.0.0 Ok: stored");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "> QUIT");
  for (const wxString& line : lines) EXPECT_EQ(line.find("pw"), wxString::npos) << line;
  // Received: the document as the attachment, with the login.
  EXPECT_EQ(ReadAll(sink.Message(1) + "auth"), "PLAIN seller\n");
  EXPECT_EQ(ReadAll(sink.Message(1) + "part1.type"), "application/edi-x12");
  // The attachment arrives byte for byte, line feeds and all.
  EXPECT_EQ(ReadAll(sink.Message(1) + "part1.data"), child_->GetDocument()->WriteModel());
  // Stored back: the password only when remembered.
  const SendToSettings after = LoadSendToSettings();
  EXPECT_EQ(after.port, std::to_string(sink.Port()));
  EXPECT_EQ(after.password, "");
  // The default "unset" tells an entry stored as empty from one that is missing: the entry must be
  // there, and blank.
  EXPECT_EQ(GetProfileString("SendTo", "Password", "unset"), "");
}

TEST_F(WindowSendTest, SendsTheRenderedPage) {
  tarn::test::SmtpSink sink(dir_ + "/sink", "seller", "pw");
  if (!sink.Problem().empty()) GTEST_FAIL() << sink.Problem();
  ASSERT_TRUE(WriteProfileInt("SendTo", "AllowLoginWithoutTLS", 1));
  SendToSettings values = Stored();
  values.port = std::to_string(sink.Port());
  // No Send To dialog opens on this path, so the password is part of the values handed over.
  values.password = "pw";
  values.saveType = 1;
  values.filename = "data.html";
  // A line holding a single dot ends a message in SMTP, so the sender has to double it; otherwise
  // the text would be cut before "End".
  values.message = "The orders of today.\n.\nEnd";
  // Quiet: no dialog is shown; the exchange still runs on the worker thread.
  ASSERT_TRUE(frame_->GetCommands()->SendDocumentAs(child_, values));
  EXPECT_EQ(ReadAll(sink.Message(1) + "type"), "multipart/mixed");
  EXPECT_EQ(ReadAll(sink.Message(1) + "part1.type"), "text/plain");
  // The line of a single dot arrives as it was written (dot-stuffing undone by the server).
  EXPECT_NE(ReadAll(sink.Message(1) + "part1.data").find("The orders of today.\r\n.\r\nEnd"),
            std::string::npos)
      << ReadAll(sink.Message(1) + "part1.data");
  EXPECT_EQ(ReadAll(sink.Message(1) + "part2.type"), "text/html");
  const std::string page = ReadAll(sink.Message(1) + "part2.data");
  EXPECT_NE(page.find("<html>"), std::string::npos) << page.substr(0, 200);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_NE(ReadAll(sink.Message(1) + "raw.eml").find("filename=\"data.html\""), std::string::npos);
}

TEST_F(WindowSendTest, CancelStopsASendToASilentServer) {
  Loud loud;
  // A server that takes the connection and never greets.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which asks the system for a free one; getsockname() then reads back which
  // port it gave.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  // Listening is enough: the system completes connections from the backlog without accept(), so
  // the client connects and then waits for a greeting that does not come.
  ASSERT_EQ(::listen(listener, 1), 0);
  SendToSettings values = Stored();
  values.port = std::to_string(ntohs(addr.sin_port));

  wxString headline;
  Answers answers([&](wxDialog* shown) {
    if (auto* progress = dynamic_cast<CJobProgressDialog*>(shown)) {
      wxTheApp->CallAfter([progress] {
        Settle();
        Shot("send-progress.png");
        Click(progress, wxID_CANCEL);
      });
      return static_cast<int>(wxID_NONE);
    }
    if (auto* results = dynamic_cast<CSendResults*>(shown))
      headline = static_cast<wxStaticText*>(results->FindWindow(kIdHeadline))->GetLabel();
    return AgreeTo(shown);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(frame_->GetCommands()->SendDocumentAs(child_, values));
  // The limit lies well above the 300 ms before the click and well below the time-out, so passing
  // it means that Cancel ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // the reply time-out is 30 s
  ::close(listener);
  const SendOutcome& outcome = frame_->GetCommands()->GetLastSendOutcome();
  EXPECT_TRUE(outcome.cancelled);
  ASSERT_FALSE(outcome.transcript.empty());
  // The cancel is the last entry of the transcript, while the headline gives the general failure
  // text.
  EXPECT_EQ(outcome.transcript.back(), "- The send was cancelled.");
  EXPECT_EQ(headline, "Your message failed to be sent\n");
}

}  // namespace
}  // namespace tarn::ui::test
