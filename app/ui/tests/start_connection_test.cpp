// The start-up's connection to the EDI server with the window up: it runs behind a wait with
// Cancel while the window goes on handling its events, its boxes show on the window thread, and
// the program itself shows its window before the server has answered.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "app/data_paths.h"
#include "app/tests/python_server.h"
#include "app/ui/main_frame.h"
#include "app/ui/partner_connection.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/tick_watch.h"
#include "app/ui/tests/window_stack.h"
#include "app/ui/tests/real_input.h"
#include "app/veltra_app.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "common/scoped_override.h"
#include "common/tests/closed_port.h"
#include "common/tests/scratch.h"
#include "common/ui/job_progress_dialog.h"
#include "net/oskan_connect.h"
#include "net/oskan_server.h"
#include "net/ui/select_server_dialog.h"
#include "tarnix_build_dirs.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

using Clock = std::chrono::steady_clock;

// The EDI server's name in these tests; it resolves to the stand-in's address.
constexpr char kServer[] = "edi.test";

class StartConnectionTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    data_.emplace("XDG_DATA_HOME", dir_ + "/xdg");
    std::string error;
    ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, kSetupKey, "Mode", std::uint32_t{2}, error)) << error;
  }
  void TearDown() override {
    if (frame_) CloseFrame(frame_);
    app_.reset();
    data_.reset();
    GuiTest::TearDown();
  }
  // The server kept as the user's current one, with its login, at this port.
  static void KeepServer(int port) {
    ServerDefinition def;
    def.port = port;
    def.user = "ann";
    def.password = "pw";
    SaveServerDefinition(kServer, def, false);
    COskanServer::SetCurrentServer(kServer);
  }
  // An interactive application whose server name resolves to 127.0.0.1 at the port, with the
  // window's boxes, and its main window shown.
  void StartApp(int port) {
    app_ = std::make_unique<CVeltraApp>();
    const char* args[] = {"tarnix"};
    ASSERT_EQ(app_->StartCore(1, args), RunKind::Interactive);
    app_->GetServerConnection().SetResolve(std::string(kServer) + ":" + std::to_string(port) + ":127.0.0.1");
    InstallConnectionDialogs(*app_);
    frame_ = new CMainFrame(app_->GetDictionaryManager());
    frame_->SetSize(0, 0, 900, 600);
    frame_->Show();
    Pump();
  }

  std::optional<tarn::test::ScopedEnv> data_;
  ScopedOverride quiet_{GetQuietFlag, SetQuietFlag, 0};
  std::unique_ptr<CVeltraApp> app_;
  CMainFrame* frame_ = nullptr;
};

// A server that takes the request and never answers: the connection waits behind a progress
// box while the window handles its events; a click on Cancel ends it at once, and the program
// goes on without partners and without a box.
TEST_F(StartConnectionTest, ASilentServerIsWaitedForBehindCancel) {
  tarn::test::PythonServer silent(tarn::test::SilentServerArgs());
  ASSERT_GT(silent.Port(), 0);
  KeepServer(silent.Port());
  StartApp(silent.Port());
  std::vector<wxString> boxes;
  int waits = 0;
  Answers answers([&](wxDialog* dialog) {
    if (dynamic_cast<CJobProgressDialog*>(dialog)) {
      ++waits;
      return static_cast<int>(wxID_NONE);
    }
    boxes.push_back(dialog->GetTitle());
    return static_cast<int>(wxID_CANCEL);
  });
  CTickWatch ticker;
  wxString title;
  auto progress = [] { return ShownDialog<CJobProgressDialog>(); };
  InputScript script(Steps({{Until([&] { return progress() != nullptr; }), Do([&] {
                               title = progress()->GetTitle();
                               ticker.Start();
                               Shot("start-connection-waiting");
                             }),
                             Pause(40)},
                            ClickOn(ProgressCancel)}));
  const Clock::time_point start = Clock::now();
  const bool connected = ConnectPartnersInBackground(*app_, frame_);
  const Clock::duration took = Clock::now() - start;
  ticker.Stop();
  // The click ended the wait at once: the script's last pause may still be running.
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
  EXPECT_FALSE(connected);
  EXPECT_FALSE(app_->IsConnected());
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(title, "Connecting");
  EXPECT_LT(took, std::chrono::seconds(20));  // the server's stall limit alone is 60 s
  // A window blocked by the exchange would miss its ticks for the whole wait (the server's
  // limit).
  ticker.ExpectWindowKeptAnswering();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(app_->GetDictionaryManager()->GetSession(), nullptr);
}

// Beside a window manager, the wait for a silent server that starts as the window comes up
// (before the manager has taken the window) opens centred on the window, above it and with the
// keys, so that its Cancel can be reached; a click on Cancel ends the wait.
TEST_F(StartConnectionTest, TheWaitShownAsTheWindowComesUpIsOnTopWithTheKeys) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "stacking is a window manager's: openbox did not start";
  tarn::test::PythonServer silent(tarn::test::SilentServerArgs());
  ASSERT_GT(silent.Port(), 0);
  KeepServer(silent.Port());
  // As the program starts: the window shown and the connection started at once.
  app_ = std::make_unique<CVeltraApp>();
  const char* args[] = {"tarnix"};
  ASSERT_EQ(app_->StartCore(1, args), RunKind::Interactive);
  app_->GetServerConnection().SetResolve(std::string(kServer) + ":" + std::to_string(silent.Port()) + ":127.0.0.1");
  InstallConnectionDialogs(*app_);
  // The window comes up where it stood last, placed as the program places it: a place asked for
  // before the window is shown is the manager's to ignore (openbox puts a first window in the
  // corner), so the program moves it there once shown.
  ApplicationSettings::FramePlacement placement;
  placement.left = 120;
  placement.top = 90;
  placement.right = 120 + 900;
  placement.bottom = 90 + 600;
  ApplicationSettings::WriteFramePlacement(placement);
  frame_ = new CMainFrame(app_->GetDictionaryManager());
  frame_->Show();
  auto progress = [] { return ShownDialog<CJobProgressDialog>(); };
  bool onTop = false, centred = false, keys = false;
  int looks = 0;
  std::string seen;
  InputScript script(Steps({{Until([&] { return progress() && progress()->IsShownOnScreen(); }),
                             // The manager has a moment to stack and focus it.
                             Until([&] {
                               onTop = OnTopWithTheKeys(progress(), frame_);
                               centred = CentredOn(progress(), frame_);
                               seen = RectText(progress()->GetScreenRect()) + ", window at " + RectText(frame_->GetScreenRect());
                               return (onTop && centred) || ++looks > 600;  // (a look each 50 ms: half a minute for a loaded manager)
                             }),
                             Do([&] {
                               wxWindow* focus = wxWindow::FindFocus();
                               keys = focus && wxGetTopLevelParent(focus) == progress();
                               Shot("start-connection-on-top");
                             })},
                            ClickOn(ProgressCancel)}));
  EXPECT_FALSE(ConnectPartnersInBackground(*app_, frame_));
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }));
  EXPECT_TRUE(onTop) << "stacking " << ::testing::PrintToString(StackingOrder()) << ", box " << XWindowOf(progress())
                     << ", window " << XWindowOf(frame_) << ", active " << ActiveWindow();
  EXPECT_TRUE(centred) << "box at " << seen;
  EXPECT_TRUE(keys);
  EXPECT_FALSE(app_->IsConnected());
}

// A server that refuses: the connection's message (with the reason) and the server selection
// are shown on the window thread while the connection runs on its own.
TEST_F(StartConnectionTest, TheConnectionsBoxesShowOnTheWindowThread) {
  KeepServer(1);  // nothing listens there
  StartApp(1);
  const std::thread::id window = std::this_thread::get_id();
  std::vector<std::string> shown;
  int offThread = 0;
  Answers answers([&](wxDialog* dialog) {
    if (std::this_thread::get_id() != window || !wxThread::IsMain()) ++offThread;
    if (dynamic_cast<CJobProgressDialog*>(dialog)) return static_cast<int>(wxID_NONE);
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) shown.push_back(box->GetMessage().ToStdString());
    if (dynamic_cast<CSelectServer*>(dialog)) shown.push_back("select server");
    return static_cast<int>(wxID_CANCEL);
  });
  EXPECT_FALSE(ConnectPartnersInBackground(*app_, frame_));
  EXPECT_EQ(offThread, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("The server 'edi.test' is not accessible.\n", 0), 0u) << shown[0];
  EXPECT_EQ(app_->GetServerName(), kServer);
}

// Each way the start's connection fails shows one box that says why in plain words, the cause
// on a line of its own below the server's name: a server that refuses the connection, one that
// takes it and never answers (the stall guard set to a second), and one that answers but offers
// no partner database.
TEST_F(StartConnectionTest, EachFailureShowsItsCauseOnALineOfItsOwn) {
  const tarn::test::ClosedPort closed;
  ASSERT_GT(closed.Port(), 0);
  tarn::test::PythonServer silent(tarn::test::SilentServerArgs());
  ASSERT_GT(silent.Port(), 0);
  const std::string served = dir_ + "/served";
  std::filesystem::create_directories(served);
  std::ofstream(served + "/oskan.inf", std::ios::binary) << "[Data]\r\nDatabase=partners\r\n";
  tarn::test::PythonServer answering(
      {std::string(TARNIX_TEST_DIR) + "/../../../net/tests/oskan_fake_server.py", served, dir_ + "/requests.log"});
  ASSERT_GT(answering.Port(), 0);
  WriteProfileInt("Application", "ServerStallSeconds", 1);
  struct Case {
    const char* what;
    int port;
    std::string box;
  };
  const std::string port = std::to_string(silent.Port());
  const Case cases[] = {
      {"refused", closed.Port(),
       "The server 'edi.test' is not accessible.\nThe server 'edi.test' refused the connection on port " +
           std::to_string(closed.Port()) + ": no service is listening there."},
      {"silent", silent.Port(),
       "The server 'edi.test' is not accessible.\nThe server 'edi.test' (port " + port +
           ") did not answer within 1 seconds."},
      {"no partner database", answering.Port(),
       "The server 'edi.test' answered, but it offers no trading partner database: its settings file (oskan.inf) "
       "names none (\"Data\" \"Server\" is empty)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeepServer(c.port);
    std::filesystem::remove_all(COskanServer(kServer).GetDataFolder());  // no settings kept from before
    if (frame_) CloseFrame(frame_);
    frame_ = nullptr;
    StartApp(c.port);
    std::vector<std::string> shown;
    Answers answers([&](wxDialog* dialog) {
      if (dynamic_cast<CJobProgressDialog*>(dialog)) return static_cast<int>(wxID_NONE);
      if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) shown.push_back(box->GetMessage().utf8_string());
      else shown.push_back(dialog->GetTitle().utf8_string());
      return static_cast<int>(wxID_OK);
    });
    EXPECT_FALSE(ConnectPartnersInBackground(*app_, frame_));
    EXPECT_EQ(shown, std::vector<std::string>{c.box});
    EXPECT_EQ(app_->GetPartnerFailure(), c.box);
  }
}

// The program started by the user shows its window while the EDI server has not answered yet,
// and the wait for the server shows over it.
TEST_F(StartConnectionTest, TheWindowShowsBeforeTheServerAnswers) {
  // A name of this machine's loopback that is not this machine's own name: the program asks
  // the server over the network.
  const std::string host = "127.0.0.2";
  tarn::test::PythonServer silent(tarn::test::SilentServerArgs(host));
  ASSERT_GT(silent.Port(), 0);
  ServerDefinition def;
  def.port = silent.Port();
  def.user = "ann";
  def.password = "pw";
  SaveServerDefinition(host, def, false);
  COskanServer::SetCurrentServer(host);
  ASSERT_FALSE(COskanConnect::IsLocalServer(host));
  WriteProfileInt("EDI", "DisableSplash", 1);
  WriteProfileInt("EDI", "EnableWelcome", 0);
  std::filesystem::create_directories(dir_ + "/run");
  const std::string program = std::string(TARNIX_BIN_DIR) + "/tarnix";
  std::vector<std::string> args = {"env",
                                   "XDG_RUNTIME_DIR=" + dir_ + "/run",
                                   "XDG_STATE_HOME=" + dir_ + "/state",
                                   "XDG_DATA_HOME=" + dir_ + "/xdg",
                                   program};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawnp(&pid, "env", nullptr, nullptr, argv.data(), environ), 0);
  // Whether a window of the program with this exact title is on the screen.
  auto windowUp = [](const char* title) {
    const std::string command = std::string("xdotool search --onlyvisible --name '^") + title + "$' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  };
  bool mainUp = false;
  bool waitUp = false;
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(30) && !(mainUp && waitUp)) {
    mainUp = mainUp || windowUp("Corvane Tarnwell");
    waitUp = waitUp || windowUp("Connecting");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const Clock::duration took = Clock::now() - start;
  int status = 0;
  const bool stillRunning = ::waitpid(pid, &status, WNOHANG) == 0;
  if (mainUp && waitUp) Shot("start-connection-program");
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(stillRunning);
  EXPECT_TRUE(mainUp) << "no main window while the server stays silent";
  EXPECT_TRUE(waitUp) << "no wait for the server over the window";
  EXPECT_LT(took, std::chrono::seconds(30));
}

}  // namespace
}  // namespace tarn::ui::test
