// The network paths as an analyst works them, every step by real input through the display
// server: File > Send to a local SMTP server (the file's bytes arrive, a refused login and an
// unreachable server are told as failures), File > Select Server (the definition and the
// current server kept, the password never in the clear), and Tools > Run Business Logic
// Validation against a local HTTPS stand-in whose certificate is verified.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/base64.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "common/tests/closed_port.h"
#include "document/business_validation.h"
#include "app/send_settings.h"
#include "document/settings.h"
#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/send_dialogs.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/partner_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/window_commands.h"
#include "common/registry.h"
#include "common/scrambler.h"
#include "common/tests/program_starts.h"
#include "common/tests/scratch.h"
#include "common/ui/job_progress_dialog.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "net/odbc.h"
#include "net/oskan_server.h"
#include "net/partner_database.h"
#include "net/partner_prompt.h"
#include "net/ui/select_server_dialog.h"
#include "net/validation_texts.h"
#include "tools/ui/validation_dialogs.h"
#include "views/ui/edi_tree_view.h"

#define TARNIX_SMTP_SINK_SCRIPT TARNIX_TEST_DIR "/../../tests/smtp_sink.py"
#include "app/tests/smtp_sink.h"
#define TARNIX_VALIDATION_FAKE_SCRIPT TARNIX_TEST_DIR "/../../tests/validation_fake.py"
#include "app/tests/validation_fake.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

// A password no other text of the tests holds, so a file that holds it holds it in the clear.
constexpr char kMailPassword[] = "Kettle-7pw";

// Every file below `root` (but not below `skip`) that holds `secret`.
std::vector<std::string> FilesHolding(const std::string& root, const std::string& secret, const std::string& skip) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    if (!skip.empty() && path.rfind(skip, 0) == 0) continue;
    if (ReadAll(path).find(secret) != std::string::npos) found.push_back(path);
  }
  return found;
}

// Steps that click a control of the shown dialog of a class.
template <class Dialog>
std::vector<InputScript::Step> ClickControl(int id) {
  return ClickOn([id]() -> wxWindow* {
    Dialog* dialog = ShownDialog<Dialog>();
    return dialog ? dialog->FindWindow(id) : nullptr;
  });
}
// Steps that wait until a dialog of a class is shown on the screen and has had a moment.
template <class Dialog>
std::vector<InputScript::Step> AwaitDialog() {
  return {Until([] {
            Dialog* dialog = ShownDialog<Dialog>();
            return dialog && dialog->IsShownOnScreen();
          }),
          Pause(6)};
}
// Steps that click a text box of the shown dialog, select all its text and type over it.
template <class Dialog>
std::vector<InputScript::Step> TypeInto(int id, const std::string& text) {
  return Steps({ClickControl<Dialog>(id), KeyPress('a', wxMOD_CONTROL), Typing(text)});
}

template <class Control>
Control* ControlOf(wxWindow* dialog, int id) {
  return dialog ? dynamic_cast<Control*>(dialog->FindWindow(id)) : nullptr;
}

// The text of the shown results' headline and list.
struct SendResultsSeen {
  wxString headline;
  std::vector<wxString> lines;
  bool detailsShown = false;
};

class NetworkTrialTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    // The transcript (sio.log) and the server data go below the test's folder.
    for (const char* name : {"XDG_STATE_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      oldEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/xdg").c_str(), 1);
    ShowFrame();
  }
  void TearDown() override {
    DocumentWindowTest::TearDown();
    for (const auto& [name, value] : oldEnv_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

  // The file of clean orders, opened as the user opens it.
  CChildFrame* OpenOrders() {
    original_ = ReadAll(std::string(TARNIX_TEST_DIR) + "/../../tests/data/good.x12.edi");
    EXPECT_FALSE(original_.empty());
    CChildFrame* child = OpenFile("orders.x12", original_);
    EXPECT_NE(child, nullptr);
    if (child) {
      EXPECT_EQ(child->GetDocument()->GetFile()->GetErrorCount(), 0);
    }
    return child;
  }

  // The "SendTo" settings of an earlier send to the local server at `port`, with no password.
  static void StoreSendSettings(int port) {
    SendToSettings s;
    s.to = "buyer@example.com";
    s.from = "seller@example.com";
    s.subject = "Orders";
    s.server = "127.0.0.1";
    s.port = std::to_string(port);
    s.timeout = "30";
    s.filename = "data.edi";
    s.username = "seller";
    SaveSendToSettings(s);
  }

  void MenuKeys(char menu, std::initializer_list<int> keys) { test::MenuKeys(frame_, menu, keys); }

  // Steps that wait for the results of a send, note what they show, open the details, take a
  // picture and close them with a click on Close.
  static std::vector<InputScript::Step> ReadResults(SendResultsSeen& seen, const std::string& shot) {
    auto results = [] { return ShownDialog<CSendResults>(); };
    return Steps({{Until([results] { return results() && results()->IsShownOnScreen(); }), Pause(4), Do([&seen, results] {
                     seen.headline = static_cast<wxStaticText*>(results()->FindWindow(kIdHeadline))->GetLabel();
                     for (unsigned i = 0; i < results()->GetList()->GetCount(); ++i)
                       seen.lines.push_back(results()->GetList()->GetString(i));
                   })},
                  ClickOn([results]() -> wxWindow* { return results() ? results()->FindWindow(kIdDetails) : nullptr; }),
                  {Do([&seen, results, shot] {
                     seen.detailsShown = results()->IsDetailsShown();
                     ShotNow(shot);
                   })},
                  ClickOn([results]() -> wxWindow* { return results() ? results()->FindWindow(wxID_OK) : nullptr; }),
                  {Until([results] { return results() == nullptr; })}});
  }

  // Steps that fill the shown Send To dialog's password by clicks and typing and press Return
  // in it (OK is the default button); `remember` ticks "Remember password" first.
  static std::vector<InputScript::Step> TypePasswordAndSend(const std::string& password, bool remember,
                                                            const std::string& shot) {
    auto sendTo = [] { return ShownDialog<CSendTo>(); };
    std::vector<InputScript::Step> steps{Until([sendTo] { return sendTo() && sendTo()->IsShownOnScreen(); }), Pause(6)};
    if (remember)
      for (auto& s : ClickOn([sendTo]() -> wxWindow* { return sendTo() ? sendTo()->FindWindow(kIdRememberPassword) : nullptr; }))
        steps.push_back(s);
    return Steps({steps,
                  ClickOn([sendTo]() -> wxWindow* { return sendTo() ? sendTo()->FindWindow(kIdPassword) : nullptr; }),
                  Typing(password),
                  {Do([shot] { ShotNow(shot); })},
                  KeyPress(WXK_RETURN)});
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> oldEnv_;
};

// File > Send by the keys (Alt+F, D): the stored settings come up, the password is typed with
// "Remember password" ticked and Return sends. The server receives the file's bytes as the
// attachment with the login; the results say so; the settings keep the password only
// scrambled, and no file the program wrote holds it or the login's encoded form.
TEST_F(NetworkTrialTest, SendByKeysDeliversTheFileAndKeepsThePasswordScrambled) {
  Loud loud;
  tarn::test::SmtpSink sink(dir_ + "/sink", "seller", kMailPassword);
  ASSERT_TRUE(sink.Problem().empty()) << sink.Problem();
  ASSERT_TRUE(WriteProfileInt("SendTo", "AllowLoginWithoutTLS", 1));
  StoreSendSettings(sink.Port());
  CChildFrame* child = OpenOrders();
  ASSERT_NE(child, nullptr);

  SendResultsSeen seen;
  InputScript script(Steps({TypePasswordAndSend(kMailPassword, true, "net-send-to"), ReadResults(seen, "net-send-results")}));
  EXPECT_TRUE(RunWhile(script, [&] { MenuKeys('f', {'d'}); }));

  EXPECT_EQ(seen.headline, "Success!\n250 2.0.0 Ok: stored");
  EXPECT_TRUE(seen.detailsShown);
  ASSERT_FALSE(seen.lines.empty());
  EXPECT_EQ(seen.lines.back(), "> QUIT");
  ASSERT_TRUE(fs::exists(sink.Message(1) + "part1.data"));
  EXPECT_EQ(ReadAll(sink.Message(1) + "part1.data"), original_);  // byte for byte
  EXPECT_EQ(ReadAll(sink.Message(1) + "part1.type"), "application/edi-x12");
  EXPECT_EQ(ReadAll(sink.Message(1) + "envelope"), "seller@example.com\nbuyer@example.com\n");
  EXPECT_EQ(ReadAll(sink.Message(1) + "auth"), "PLAIN seller\n");
  EXPECT_NE(ReadAll(sink.Message(1) + "raw.eml").find("filename=\"data.edi\""), std::string::npos);
  EXPECT_FALSE(child->GetDocument()->IsModified());

  // Kept for the next send: the password readable by the program, scrambled on disk.
  const SendToSettings kept = LoadSendToSettings();
  EXPECT_TRUE(kept.rememberPassword);
  EXPECT_EQ(kept.password, kMailPassword);
  EXPECT_EQ(kept.port, std::to_string(sink.Port()));
  const std::string stored = GetProfileString("SendTo", "Password", "");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find(kMailPassword), std::string::npos) << stored;
  const std::string plainLogin = std::string(1, '\0') + "seller" + '\0' + kMailPassword;
  for (const wxString& line : seen.lines) EXPECT_EQ(line.find(kMailPassword), wxString::npos) << line;
  EXPECT_EQ(FilesHolding(dir_, kMailPassword, dir_ + "/sink"), std::vector<std::string>{});
  EXPECT_EQ(FilesHolding(dir_, wxBase64Encode(plainLogin.data(), plainLogin.size()).ToStdString(), dir_ + "/sink"),
            std::vector<std::string>{});
}

// The same send as the rendered page with a message: "Send HTML" clicked (the attachment's
// name follows), "Add Message Text" clicked and two lines typed with Enter between them, OK
// clicked, then the password and Return. The message arrives as the body with both lines, the
// page as the attachment, and the format and message are kept for the next send.
TEST_F(NetworkTrialTest, SendHtmlWithATypedMessageByClicks) {
  Loud loud;
  tarn::test::SmtpSink sink(dir_ + "/sink", "seller", kMailPassword);
  ASSERT_TRUE(sink.Problem().empty()) << sink.Problem();
  ASSERT_TRUE(WriteProfileInt("SendTo", "AllowLoginWithoutTLS", 1));
  StoreSendSettings(sink.Port());
  ASSERT_NE(OpenOrders(), nullptr);

  auto sendTo = [] { return ShownDialog<CSendTo>(); };
  auto message = [] { return ShownDialog<CSendToMessage>(); };
  wxString attachmentShown, buttonAfter;
  SendResultsSeen seen;
  InputScript script(Steps(
      {AwaitDialog<CSendTo>(), ClickControl<CSendTo>(kIdSendHtml),
       {Do([&] { attachmentShown = static_cast<wxTextCtrl*>(sendTo()->FindWindow(kIdAttachment))->GetValue(); })},
       ClickControl<CSendTo>(kIdMessageText), AwaitDialog<CSendToMessage>(),
       ClickOn([message]() -> wxWindow* { return message() ? message()->GetEdit() : nullptr; }), Typing("Orders of today."),
       KeyPress(WXK_RETURN), Typing("Second line."), {Do([] { ShotNow("net-send-message"); })},
       ClickControl<CSendToMessage>(wxID_OK), {Until([message] { return message() == nullptr; })},
       {Do([&] { buttonAfter = static_cast<wxButton*>(sendTo()->FindWindow(kIdMessageText))->GetLabel(); })},
       TypePasswordAndSend(kMailPassword, false, "net-send-html"), ReadResults(seen, "net-send-html-results")}));
  EXPECT_TRUE(RunWhile(script, [&] { MenuKeys('f', {'d'}); }));

  EXPECT_EQ(attachmentShown, "data.html");
  EXPECT_EQ(buttonAfter, "Edit Message Text");
  EXPECT_EQ(seen.headline, "Success!\n250 2.0.0 Ok: stored");
  EXPECT_EQ(ReadAll(sink.Message(1) + "type"), "multipart/mixed");
  EXPECT_EQ(ReadAll(sink.Message(1) + "part1.type"), "text/plain");
  EXPECT_NE(ReadAll(sink.Message(1) + "part1.data").find("Orders of today.\r\nSecond line."), std::string::npos)
      << ReadAll(sink.Message(1) + "part1.data");
  EXPECT_EQ(ReadAll(sink.Message(1) + "part2.type"), "text/html");
  const std::string page = ReadAll(sink.Message(1) + "part2.data");
  EXPECT_NE(page.find("<td>PO-4471</td>"), std::string::npos) << page.substr(0, 3000);
  EXPECT_NE(ReadAll(sink.Message(1) + "raw.eml").find("filename=\"data.html\""), std::string::npos);
  const SendToSettings kept = LoadSendToSettings();
  EXPECT_EQ(kept.saveType, 1);
  EXPECT_EQ(kept.message, "Orders of today.\nSecond line.");
  EXPECT_EQ(kept.password, "");
}

// A send that cannot succeed, by the same keys: a password the server refuses, a server that
// takes no connection, and one whose certificate is not trusted (no login goes to it). Each is told as a failure, with the reason in the transcript or a
// box, and nothing arrives; the password is not kept when "Remember password" is off.
TEST_F(NetworkTrialTest, RefusedLoginAndUnreachableServerAreToldAsFailures) {
  Loud loud;
  tarn::test::SmtpSink sink(dir_ + "/sink", "seller", kMailPassword);
  ASSERT_TRUE(sink.Problem().empty()) << sink.Problem();
  ASSERT_TRUE(WriteProfileInt("SendTo", "AllowLoginWithoutTLS", 1));
  // One that wants STARTTLS, with a certificate the system does not trust.
  tarn::test::SmtpSink tlsSink(dir_ + "/sink-tls", "seller", kMailPassword, true);
  ASSERT_TRUE(tlsSink.Problem().empty()) << tlsSink.Problem();
  const tarn::test::ClosedPort closed;
  const int closedPort = closed.Port();
  ASSERT_NE(OpenOrders(), nullptr);

  struct Case {
    const char* name;
    int port;
    const char* password;
    const char* reason;  // in the transcript's lines or a box
  };
  const Case cases[] = {{"refused login", sink.Port(), "wrong-pass", "535"},
                        {"unreachable server", closedPort, kMailPassword, "127.0.0.1"},
                        {"untrusted certificate", tlsSink.Port(), kMailPassword, "TLS negotiation with '127.0.0.1' failed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSendSettings(c.port);
    // Boxes are shown for real and answered with Return.
    int boxes = 0;
    std::vector<wxString> told;
    Answers answers([&](wxDialog* dialog) {
      if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        ++boxes;
        told.push_back(box->GetMessage());
      }
      return static_cast<int>(wxID_NONE);
    });
    auto answerBoxes = std::make_shared<int>(0);
    SendResultsSeen seen;
    InputScript script(Steps({TypePasswordAndSend(c.password, false, std::string("net-send-") + std::to_string(&c - cases)),
                              {Until([&, answerBoxes] {
                                 // A box before the results goes with Return.
                                 if (ShownDialog<CSendResults>()) return true;
                                 if (boxes > *answerBoxes && ++*answerBoxes) {
                                   wxMilliSleep(300);
                                   ShotNow("net-send-box");
                                   wxUIActionSimulator().Char(WXK_RETURN);
                                 }
                                 return false;
                               })},
                              ReadResults(seen, "net-send-failed")}));
    EXPECT_TRUE(RunWhile(script, [&] { MenuKeys('f', {'d'}); }));
    EXPECT_EQ(seen.headline, "Your message failed to be sent\n");
    const SendOutcome& outcome = frame_->GetCommands()->GetLastSendOutcome();
    EXPECT_NE(outcome.result, 0);
    EXPECT_FALSE(outcome.cancelled);
    std::string reasons;
    for (const wxString& line : seen.lines) reasons += line.ToStdString() + "\n";
    for (const wxString& box : told) reasons += "box: " + box.ToStdString() + "\n";
    EXPECT_NE(reasons.find(c.reason), std::string::npos) << reasons;
    EXPECT_FALSE(fs::exists(sink.Message(1))) << "a message arrived";
    EXPECT_FALSE(fs::exists(tlsSink.Message(1))) << "a message arrived";
    EXPECT_EQ(GetProfileString("SendTo", "Password", "unset"), "");
    EXPECT_EQ(FilesHolding(dir_, c.password, dir_ + "/sink"), std::vector<std::string>{});
  }
}


// File > Select Server by the keys (Alt+F, E): the current server comes up with its login; a
// new server is typed with its port, made the default, and its login typed; Return keeps it.
// The definition and the current server are stored, the new server heads the server list, and
// the password is nowhere in the clear. Opened again, the dialog
// shows the new server; typing the old one's name fills its login at once; Escape changes
// nothing.
TEST_F(NetworkTrialTest, SelectServerByKeysKeepsTheDefinitionAndTheDefault) {
  Loud loud;
  const std::string oldPassword = "Ann-pw-31";
  const std::string newPassword = "Bob-pw-77";
  ServerDefinition ann;
  ann.port = 4443;
  ann.user = "ann";
  ann.password = oldPassword;
  SaveServerDefinition("edi1", ann, false);
  SetServerList({"edi1"});
  COskanServer::SetCurrentServer("edi1");
  const tarn::test::ClosedPort closed;
  const int port = closed.Port();

  wxString shownUser, shownPort, shownServer;
  std::vector<wxString> boxes;
  Answers answers([&](wxDialog* dialog) {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) boxes.push_back(box->GetMessage());
    return static_cast<int>(wxID_NONE);
  });
  {
    InputScript script(Steps({AwaitDialog<CSelectServer>(), {Do([&] {
                                CSelectServer* d = ShownDialog<CSelectServer>();
                                shownServer = ControlOf<wxComboBox>(d, kIdServerCombo)->GetValue();
                                shownUser = ControlOf<wxTextCtrl>(d, kIdServerUser)->GetValue();
                                shownPort = ControlOf<wxTextCtrl>(d, kIdServerPort)->GetValue();
                                ShotNow("net-select-server");
                              })},
                              TypeInto<CSelectServer>(kIdServerCombo, "localhost"),
                              TypeInto<CSelectServer>(kIdServerPort, std::to_string(port)),
                              ClickControl<CSelectServer>(kIdServerDefault),
                              TypeInto<CSelectServer>(kIdServerUser, "bob"),
                              TypeInto<CSelectServer>(kIdServerPassword, newPassword),
                              {Do([] { ShotNow("net-select-server-typed"); })},
                              KeyPress(WXK_RETURN),
                              {Until([] { return ShownDialog<CSelectServer>() == nullptr; })}}));
    EXPECT_TRUE(RunWhile(script, [&] { MenuKeys('f', {'e'}); }));
  }
  EXPECT_EQ(shownServer, "edi1");
  EXPECT_EQ(shownUser, "ann");
  EXPECT_EQ(shownPort, "4443");
  EXPECT_EQ(boxes, std::vector<wxString>{});
  ServerDefinition kept;
  ASSERT_TRUE(LoadServerDefinition("localhost", kept));
  EXPECT_EQ(kept.port, port);
  EXPECT_EQ(kept.user, "bob");
  EXPECT_EQ(kept.password, newPassword);
  EXPECT_EQ(COskanServer::GetCurrentServer(), "localhost");
  // This machine counts as reachable: the new server heads the list.
  EXPECT_EQ(GetServerList(), (std::vector<std::string>{"localhost", "edi1"}));
  EXPECT_EQ(FilesHolding(dir_, newPassword, ""), std::vector<std::string>{});
  EXPECT_EQ(FilesHolding(dir_, oldPassword, ""), std::vector<std::string>{});

  // Again: the new current server is shown; the old one's name typed fills its login; Escape.
  wxString againServer, againUser, typedUser, typedPort;
  {
    InputScript script(Steps({AwaitDialog<CSelectServer>(), {Do([&] {
                                CSelectServer* d = ShownDialog<CSelectServer>();
                                againServer = ControlOf<wxComboBox>(d, kIdServerCombo)->GetValue();
                                againUser = ControlOf<wxTextCtrl>(d, kIdServerUser)->GetValue();
                              })},
                              TypeInto<CSelectServer>(kIdServerCombo, "edi1"),
                              {Do([&] {
                                CSelectServer* d = ShownDialog<CSelectServer>();
                                typedUser = ControlOf<wxTextCtrl>(d, kIdServerUser)->GetValue();
                                typedPort = ControlOf<wxTextCtrl>(d, kIdServerPort)->GetValue();
                              })},
                              KeyPress(WXK_ESCAPE),
                              {Until([] { return ShownDialog<CSelectServer>() == nullptr; })}}));
    EXPECT_TRUE(RunWhile(script, [&] { MenuKeys('f', {'e'}); }));
  }
  EXPECT_EQ(againServer, "localhost");
  EXPECT_EQ(againUser, "bob");
  EXPECT_EQ(typedUser, "ann");
  EXPECT_EQ(typedPort, "4443");
  EXPECT_EQ(COskanServer::GetCurrentServer(), "localhost");
  ServerDefinition still;
  ASSERT_TRUE(LoadServerDefinition("edi1", still));
  EXPECT_EQ(still.user, "ann");
  EXPECT_EQ(still.password, oldPassword);
}

class ValidationTrialTest : public NetworkTrialTest {
 protected:
  void SetUp() override {
    NetworkTrialTest::SetUp();
    AppValidationResults().Clear();
    saved_ = AppValidationEndpoint();
  }
  void TearDown() override {
    NetworkTrialTest::TearDown();
    AppValidationResults().Clear();
    AppValidationEndpoint() = saved_;
  }
  // Marks the document's first transaction with a click on its tree item.
  void ClickFirstTransaction(CChildFrame* child) {
    CEDITreeView* tree = child->GetTreeView();
    CEDITxn* txn = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
    frame_->Raise();
    ClickTreeItem(tree, tree->FindObjectItem(txn));
    EXPECT_EQ(tree->GetSelectedObject(), txn);
  }
  // Tools > Run Business Logic Validation by the keys: the menu opens with Alt+T, End goes to
  // its last item and two steps up reach the command.
  void RunValidationByKeys() { MenuKeys('t', {WXK_END, WXK_UP, WXK_UP, WXK_RETURN}); }

  ValidationEndpoint saved_;
};

// Tools > Run Business Logic Validation by the keys on a transaction marked by a click: the
// agreement is accepted by a click, the login typed and sent with Return. The service (over
// TLS, its certificate trusted through the endpoint's own file) gets the transaction with the
// login; the findings are listed in the Errors pane; the password is kept only scrambled. Run
// again with only the system's certificates trusted, the service's certificate is refused: the
// box says the server cannot be reached, nothing is sent and the findings stay.
TEST_F(ValidationTrialTest, ToolsMenuByKeysValidatesOverVerifiedTls) {
  Loud loud;
  tarn::test::ScratchDir scratch("validation-trial");
  tarn::test::ValidationFake fake(scratch.Path() + "/service");
  ASSERT_TRUE(fake.Problem().empty()) << fake.Problem();
  ValidationEndpoint& endpoint = AppValidationEndpoint();
  fake.Serve(endpoint);
  CChildFrame* child = OpenOrders();
  ASSERT_NE(child, nullptr);
  ClickFirstTransaction(child);
  const std::string password = "Ana-pw-55";

  std::vector<wxString> boxes;
  Answers answers([&](wxDialog* dialog) {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) boxes.push_back(box->GetMessage());
    return static_cast<int>(wxID_NONE);
  });
  {
    InputScript script(Steps({AwaitDialog<CValidationEULA>(), {Do([] { ShotNow("net-validation-agreement"); })},
                              ClickControl<CValidationEULA>(wxID_OK), AwaitDialog<CValidationRequest>(),
                              TypeInto<CValidationRequest>(kIdValidationUser, "ana"),
                              TypeInto<CValidationRequest>(kIdValidationPassword, password),
                              {Do([] { ShotNow("net-validation-login"); })}, KeyPress(WXK_RETURN),
                              {Until([] { return ShownDialog<CValidationRequest>() == nullptr; })}}));
    EXPECT_TRUE(RunWhile(script, [&] { RunValidationByKeys(); }));
  }
  EXPECT_TRUE(WaitFor([&] { return fake.Received(1) && AppValidationResults().Size() == 1; }, 1000));
  EXPECT_EQ(boxes, std::vector<wxString>{});
  EXPECT_NE(fake.Body(1).find("<reference>850 Ctrl=0001</reference>"), std::string::npos) << fake.Body(1);
  EXPECT_NE(fake.Body(1).find("BEG*00*SA*PO-4471"), std::string::npos) << fake.Body(1);
  const std::string login = "ana:" + password;
  EXPECT_EQ(fake.Auth(1), "Basic " + wxBase64Encode(login.data(), login.size()).ToStdString());
  Settle(20);
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  EXPECT_TRUE(frame_->GetAuiManager().GetPane(pane).IsShown());
  EXPECT_NE(pane->GetClipboardText().find("Business Logic Validation (850 Ctrl=0001)"), std::string::npos)
      << pane->GetClipboardText();
  EXPECT_NE(pane->GetClipboardText().find("\tPO1 unit price is above the agreed price\n"), std::string::npos);
  Shot("net-validation-results");
  EXPECT_TRUE(ValidationSettings::EulaAccepted());
  EXPECT_EQ(ValidationSettings::User(), "ana");
  EXPECT_EQ(ValidationSettings::Password(), password);
  EXPECT_EQ(ValidationSettings::StoredPassword().rfind("::S1:", 0), 0u);
  EXPECT_EQ(FilesHolding(dir_, password, ""), std::vector<std::string>{});

  // Only the system's certificates: the stand-in's own is not trusted.
  endpoint.caFile.clear();
  {
    InputScript script(Steps({{Until([&] { return !boxes.empty(); }), Pause(6), Do([] { ShotNow("net-validation-untrusted"); })},
                              KeyPress(WXK_RETURN)}));
    EXPECT_TRUE(RunWhile(script, [&] { RunValidationByKeys(); }));
  }
  // The message, then the cause on a line of its own: the certificate the service showed.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].StartsWith(wxString(validation_text::kNoConnection) + "\n")) << boxes[0];
  EXPECT_NE(boxes[0].Lower().Find("certificate"), wxNOT_FOUND) << boxes[0];
  EXPECT_FALSE(fake.Received(2));
  ASSERT_EQ(AppValidationResults().Size(), 1u);
}


class PartnerTrialTest : public NetworkTrialTest {
 protected:
  void SetUp() override {
    NetworkTrialTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseStubPartners(dir_, partners_, tool_));
  }
  void TearDown() override {
    CloseWindows();
    SetAppPartnerAccess({});
    NetworkTrialTest::TearDown();
  }
  void Execute(const std::string& sql) { ASSERT_TRUE(partners_.Connection().Execute(sql)) << sql; }

  CPartnerDatabase partners_;
  std::string tool_;
};

// Tools > Trading Partners > Edit Sender and Edit Receiver by the keys, on the interchange marked
// by a click: both parties are known to the partner database (the receiver by its functional
// group, among two partners of its identification), so no question comes and the partner
// manager is started on the owner's partner.
TEST_F(PartnerTrialTest, EditSenderAndReceiverByKeysOpenTheOwningPartners) {
  Loud loud;
  Execute("INSERT INTO Partners (tpid, name, status) VALUES (7, 'Harbour Supply', 'P'), (9, 'Receiver Stores', 'P'), "
          "(1, 'Receiver Invoices', 'P')");
  Execute("INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, tpid, functional_group, standard) VALUES "
          "(1, 'ZZ', 'TARNWELLDEMO', 7, '', 0), (2, 'ZZ', 'RECEIVERDEMO', 1, 'IN', 0), "
          "(3, 'ZZ', 'RECEIVERDEMO', 9, 'PO', 0)");
  CChildFrame* child = OpenOrders();
  ASSERT_NE(child, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  std::vector<wxString> boxes;
  Answers answers([&](wxDialog* dialog) {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) boxes.push_back(box->GetMessage());
    // No question is expected: one that comes is cancelled so that the test goes on.
    return static_cast<int>(wxID_CANCEL);
  });
  const struct {
    char key;
    const char* partner;
  } cases[] = {{'s', "/PARTNER:7"}, {'r', "/PARTNER:9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    tarn::test::RecordedStarts starts;
    frame_->Raise();
    ClickTreeItem(tree, tree->FindObjectItem(child->GetDocument()->GetFirstEnvelope()));
    // A busy display may drop a menu's first keys: the keys go again after Escape.
    for (int round = 0; round < 6 && starts.count == 0 && answers.shown == 0; ++round) {
      if (round > 0) {
        PressKey(WXK_ESCAPE);
        PressKey(WXK_ESCAPE);
        ClickTreeItem(tree, tree->FindObjectItem(child->GetDocument()->GetFirstEnvelope()));
      }
      frame_->Raise();
      Settle(5);
      wxUIActionSimulator sim;
      sim.Char('t', wxMOD_ALT);
      for (const int key : {int(WXK_DOWN), int(WXK_DOWN), int(WXK_DOWN), int(WXK_RIGHT), int(c.key)}) sim.Char(key);
      WaitFor([&] { return starts.count > 0 || answers.shown > 0; }, 400);
    }
    EXPECT_EQ(answers.shown, 0) << (boxes.empty() ? wxString("a question") : boxes.front());
    EXPECT_EQ(starts.count, 1);
    ASSERT_FALSE(starts.last.empty());
    EXPECT_EQ(starts.last.front(), tool_);
    EXPECT_EQ(starts.last.back(), c.partner);
  }
}

}  // namespace
}  // namespace tarn::ui::test
