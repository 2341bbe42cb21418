// The menus and keys as the user works them: keys pressed through the display server
// (wxUIActionSimulator) with the window focused, menus opened by their mnemonics, the
// documents switched with Ctrl+Tab and Ctrl+PgDn, the Hex view's context menu clicked open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/msgdlg.h>
#include <wx/stc/stc.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/report_viewer.h"
#include "app/ui/settings_dialogs.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/window_commands.h"
#include "common/app_folders.h"
#include "common/tests/program_starts.h"
#include "common/tests/scratch.h"
#include "common/ui/job_progress_dialog.h"
#include "document/app_info.h"
#include "document/command_ids.h"
#include "document/shell_texts.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "macros/macro_store.h"
#include "macros/ui/tallvex_manager.h"
#include "render/hex_dump.h"
#include "tools/file_compare.h"
#include "tools/report.h"
#include "tools/ui/compare_dialog.h"
#include "tools/ui/property_sheets.h"
#include "tools/ui/purge_dialog.h"
#include "tools/ui/report_dialog.h"
#include "tools/ui/split_dialog.h"
#include "views/ui/browser_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/hex_view.h"

namespace tarn::ui::test {
namespace {

class MenuKeysTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
    SetSheetRunner([this](wxDialog& sheet) {
      sheets_.push_back(sheet.GetTitle().ToStdString());
      return int(wxID_CANCEL);
    });
  }
  void TearDown() override {
    SetSheetRunner(nullptr);
    DocumentWindowTest::TearDown();
  }

  // Opens the fixture as `name`, selects its interchange and clicks it, so the window has the
  // display's keyboard and the tree the focus.
  CEDITreeView* OpenAndFocus(const std::string& name) {
    CChildFrame* child = OpenFile(name, Fixture("orders.x12.edi"));
    if (!child) return nullptr;
    CEDITreeView* tree = child->GetTreeView();
    const wxTreeItemId item = tree->FindObjectItem(child->GetDocument()->GetFirstEnvelope());
    ClickOn(tree, item);
    return tree;
  }
  void ClickOn(CEDITreeView* tree, const wxTreeItemId& item) {
    frame_->Raise();
    ClickTreeItem(tree, item);
    for (int i = 0; i < 50 && wxWindow::FindFocus() != tree; ++i) Pump(1);
  }
  // Presses a key (with modifiers) and lets the window react.
  static void Press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    for (int i = 0; i < 10; ++i) {
      Pump(1);
      wxMilliSleep(10);
    }
  }
  // Opens a menu of the menu bar by its mnemonic and picks an item by its own.
  static void Menu(char menu, char item) {
    Press(menu, wxMOD_ALT);
    Press(item);
  }

  std::vector<std::string> sheets_;
  bool close_asked_ = false;
};

// Clicks a button through the display server.
void ClickButton(wxWindow* button) {
  wxUIActionSimulator sim;
  sim.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
  sim.MouseClick();
}

// Clicks at a point of a window through the display server (the click is handled later).
void ClickPoint(wxWindow* window, const wxPoint& client) {
  wxUIActionSimulator sim;
  sim.MouseMove(window->ClientToScreen(client));
  sim.MouseClick();
}

// Clicks a button (OK unless told) of the first shown dialog of type T once it is on the
// screen, after `first` has clicked in it; every time the dialog is shown.
template <typename T>
class ClickWhenShown {
 public:
  using Before = std::function<void(T& dialog)>;
  explicit ClickWhenShown(int id = wxID_OK, Before first = {}) : id_(id), first_(std::move(first)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<T*>(top);
        wxWindow* button = dialog ? dialog->FindWindow(id_) : nullptr;
        if (button && button->IsShownOnScreen() && dialog != clicked_) {
          if (first_) first_(*dialog);
          ClickButton(button);
          clicked_ = dialog;
          break;
        }
        if (dialog && !dialog->IsShown()) clicked_ = nullptr;  // closed: a new showing is clicked again
      }
      timer_.StartOnce(100);
    });
    timer_.StartOnce(300);
  }

 private:
  int id_;
  Before first_;
  T* clicked_ = nullptr;
  wxTimer timer_;
};
template <typename T>
using ClickOkWhenShown = ClickWhenShown<T>;

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file whose bytes come through a named pipe: whoever reads it waits until Release() lets
// the writer hand them over, so a job reading it is still running when the test acts.
class HeldFile {
 public:
  HeldFile(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path_;
    writer_ = std::thread([this] { Write(); });
  }
  ~HeldFile() {
    Release();
    writer_.join();
    ::unlink(path_.c_str());
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_);
    released_ = true;
    cv_.notify_all();
  }
  const std::string& Path() const { return path_; }

 private:
  void Write() {
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [this] { return released_; });
    }
    // A reader that went away makes the write fail instead of ending the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    int fd = -1;
    for (int i = 0; i < 1000 && fd < 0; ++i) {  // nobody opened it within 10 s: give up
      fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    for (std::size_t at = 0; at < bytes_.size();) {
      const ssize_t n = ::write(fd, bytes_.data() + at, bytes_.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  std::string path_;
  std::string bytes_;
  std::mutex m_;
  std::condition_variable cv_;
  bool released_ = false;
  std::thread writer_;
};

// The report window that shows `path` (the newest when null), or null.
CReportViewer* FindViewer(const std::string& path = {}) {
  CReportViewer* found = nullptr;
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* v = dynamic_cast<CReportViewer*>(top); v && !v->IsBeingDeleted() && (path.empty() || v->GetPath() == path))
      found = v;
  return found;
}

std::string WaitForPageText(CReportViewer* viewer) {
  for (int i = 0; i < 300 && viewer->GetPageText().empty(); ++i) {
    Pump(1);
    wxMilliSleep(10);
  }
  return viewer->GetPageText();
}

// F1, Help > Corvane on the Web and Help > Support hand their page to the desktop's handler.
// Where the desktop has no program for it (no browser), xdg-open ends with its "no method
// available" status (3) and shows nothing: a box then says which page could not be shown (the
// guide: where it is). A handler that shows the page (status 0) gets no box.
TEST_F(MenuKeysTest, HelpPagesWithoutABrowserSayWhichPageWasNotShown) {
  Loud loud;
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  const std::string guide = FindUserGuide(UserGuideCandidates());
  ASSERT_FALSE(guide.empty()) << "no user guide at " << UserGuideBelow(GetProgramPrefix());
  // The desktop's handler of this test, first on the path: it notes what it was handed.
  const std::string bin = dir_ + "/bin";
  std::filesystem::create_directories(bin);
  const std::string handed = dir_ + "/handed.txt";
  const char* path = std::getenv("PATH");
  tarn::test::ScopedEnv onPath("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
  struct Way {
    const char* name;
    std::function<void()> press;
    std::string page;
    std::vector<std::string> said;  // what the box says when nothing showed the page
  };
  const Way ways[] = {
      {"F1", [] { Press(WXK_F1); }, guide,
       {"No program to show HTML pages was found", "Corvane Tarnwell Guide is at:\n" + guide + "\n"}},
      {"Help > Corvane on the Web", [] { Menu('h', 'w'); }, shelltext::kMakerWebSite,
       {std::string("No program could be started to show ") + shelltext::kMakerWebSite + "."}},
      {"Help > Support", [] { Menu('h', 's'); }, shelltext::kMakerSupportSite,
       {std::string("No program could be started to show ") + shelltext::kMakerSupportSite + "."}},
  };
  for (const Way& way : ways) {
    for (const int status : {3, 0}) {
      SCOPED_TRACE(std::string(way.name) + ", handler status " + std::to_string(status));
      std::remove(handed.c_str());
      {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << handed << "'\nexit " << status << "\n";
      }
      ::chmod((bin + "/xdg-open").c_str(), 0700);
      MessageBoxesAnswered boxes;
      frame_->Raise();
      way.press();
      // The handler ran, and its end was looked at (a box comes within the watch's next ticks).
      for (int i = 0; i < 300 && !std::ifstream(handed).good(); ++i) {
        Pump(1);
        wxMilliSleep(10);
      }
      for (int i = 0; i < 150 && boxes.Texts().empty(); ++i) {
        Pump(1);
        wxMilliSleep(10);
      }
      std::ifstream in(handed);
      const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(got, way.page);
      if (status == 0) {
        EXPECT_TRUE(boxes.Texts().empty()) << ::testing::PrintToString(boxes.Texts());
      } else {
        ASSERT_EQ(boxes.Texts().size(), 1u);
        for (const std::string& part : way.said)
          EXPECT_NE(boxes.Texts()[0].find(part), std::string::npos) << boxes.Texts()[0];
      }
    }
  }
}

// Each command of the table is reached from the menu bar with the keyboard alone.
TEST_F(MenuKeysTest, MenuCommandsAreReachedByTheirMnemonics) {
  Loud loud;
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  std::vector<std::string> dialogs;
  Answers answers([&](wxDialog* dialog) {
    if (dynamic_cast<CDlgSplitEnvelope*>(dialog)) dialogs.push_back("split");
    else if (dynamic_cast<CDlgFileDiff*>(dialog)) dialogs.push_back("compare");
    else dialogs.push_back(dialog->GetTitle().ToStdString());
    return int(wxID_CANCEL);
  });
  tarn::test::RecordedStarts starts;
  Menu('e', 's');  // Edit > Split Envelope...
  Menu('f', 'r');  // File > Compare...
  EXPECT_EQ(dialogs, (std::vector<std::string>{"split", "compare"}));
  Menu('f', 't');  // File > Properties
  Menu('e', 'e');  // Edit > Insert Envelope...
  EXPECT_EQ(sheets_, (std::vector<std::string>{"Envelope Properties", "New Envelope Properties"}));
  Menu('h', 'w');  // Help > Corvane on the Web
  EXPECT_EQ(starts.last, (std::vector<std::string>{"xdg-open", shelltext::kMakerWebSite}));
  Menu('h', 's');  // Help > Support
  EXPECT_EQ(starts.last, (std::vector<std::string>{"xdg-open", shelltext::kMakerSupportSite}));
  // Tools > Create Functional Acknowledgment opens the acknowledgement as a document.
  Menu('t', 'a');
  for (int i = 0; i < 100 && frame_->GetDocumentCount() < 2; ++i) Pump(1);
  ASSERT_EQ(frame_->GetDocumentCount(), 2);
  EXPECT_EQ(frame_->GetActiveChild()->GetDocument()->GetTitle(), "fa_tmp.edi");
  ASSERT_NE(frame_->GetActiveChild()->GetDocument()->GetFile(), nullptr);
  EXPECT_NE(frame_->GetActiveChild()->GetDocument()->GetRawData().find("ST*997*"), std::string::npos);
  EXPECT_EQ(starts.count, 2);  // nothing handed to the desktop
}

// Tools > Manage Tallvex Macros by its mnemonics with an interchange, then a group, selected in
// the focused tree: the item is enabled and opens the manager on every macro; with the macros
// switched off it is greyed and opens nothing.
TEST_F(MenuKeysTest, ManageMacrosIsReachedWhateverTheTreeSelects) {
  CTallvexMacroStore store;
  store.SetFolders(dir_ + "/dict", dir_ + "/user");
  store.Load();
  ASSERT_NE(store.UpdateMacro(nullptr, "X12", "850", "CTT01", "count(PO1)", "", ""), nullptr);
  ASSERT_NE(store.UpdateMacro(nullptr, "X12", "810", "TDS01", "sum(IT102)", "", ""), nullptr);
  SetAppMacroStore(&store);
  struct Restore {
    ~Restore() { SetAppMacroStore(nullptr); }
  } restore;
  WriteProfileInt("View", "TallvexEnabled", 1);
  CEDITreeView* tree = OpenAndFocus("orders.edi");
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> opened;
  std::vector<long> rows;
  Answers answers([&](wxDialog* dialog) {
    if (auto* manager = dynamic_cast<CTallvexMacroManager*>(dialog)) {
      opened.push_back(tree->GetSelectedObject() ? std::string(1, char(tree->GetSelectedObject()->GetKind())) : "");
      rows.push_back(manager->GetList()->GetItemCount());
    }
    return int(wxID_CANCEL);
  });
  // The item as the open menu shows it.
  const auto enabledNow = [&] {
    wxMenuBar* bar = frame_->GetMenuBar();
    return bar && bar->FindItem(ID_MANAGE_MACROS) && bar->IsEnabled(ID_MANAGE_MACROS);
  };
  CEDIEnv* env = tree->GetDocument()->GetFirstEnvelope();
  ASSERT_EQ(tree->GetSelectedObject(), env);
  Press('t', wxMOD_ALT);
  const bool enabledOverInterchange = enabledNow();
  Press('t');
  EXPECT_TRUE(enabledOverInterchange);
  ClickOn(tree, tree->FindObjectItem(env->GetFirstGroup()));
  ASSERT_EQ(tree->GetSelectedObject(), env->GetFirstGroup());
  ASSERT_EQ(wxWindow::FindFocus(), tree);
  Menu('t', 't');
  EXPECT_EQ(opened, (std::vector<std::string>{"E", "G"}));
  EXPECT_EQ(rows, (std::vector<long>{2, 2}));  // every macro: no filter

  // Switched off: greyed, and the keys open nothing.
  WriteProfileInt("View", "TallvexEnabled", 0);
  Press('t', wxMOD_ALT);
  const bool enabledWhenOff = enabledNow();
  Press('t');
  Press(WXK_ESCAPE);
  Press(WXK_ESCAPE);
  EXPECT_FALSE(enabledWhenOff);
  EXPECT_EQ(opened.size(), 2u);
  WriteProfileInt("View", "TallvexEnabled", 1);
}

// Edit > Split Envelope: the dialog's OK, clicked, closes it; the split then writes a file per
// transaction and says so.
TEST_F(MenuKeysTest, SplitEnvelopeWritesItsFilesAfterOk) {
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  const std::string pieces = dir_ + "/pieces";
  std::filesystem::create_directories(pieces);
  std::vector<std::string> boxes;
  bool dialogClosed = false;
  Answers answers([&](wxDialog* dialog) {
    if (auto* split = dynamic_cast<CDlgSplitEnvelope*>(dialog)) {
      split->GetPattern()->SetValue(wxString::FromUTF8(pieces + "/{seq}.edi"));
      return int(wxID_NONE);  // shown: its OK is clicked
    }
    // The split has finished by the time it speaks, and its dialog is gone from the screen.
    for (wxWindow* top : wxTopLevelWindows)
      if (auto* split = dynamic_cast<CDlgSplitEnvelope*>(top)) dialogClosed = !split->IsShown();
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) boxes.push_back(box->GetMessage().ToStdString());
    return int(wxID_OK);
  });
  ClickOkWhenShown<CDlgSplitEnvelope> ok;
  Menu('e', 's');
  for (int i = 0; i < 300 && boxes.empty(); ++i) {
    Pump(1);
    wxMilliSleep(10);
  }
  EXPECT_EQ(boxes, std::vector<std::string>{"Splitting complete."});
  EXPECT_TRUE(dialogClosed);
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(pieces)) written.push_back(entry.path().filename());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"1.edi", "2.edi"}));
  std::ifstream first(pieces + "/1.edi", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.rfind("ISA*", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("ST*850*0001~"), std::string::npos) << bytes;
}

// The keys of a desktop program: Alt+Enter, Ctrl+Shift+S, Ctrl+Tab, Ctrl+PgUp/PgDn, Ctrl+W,
// Ctrl+Q, and the Window menu's list of documents.
TEST_F(MenuKeysTest, DocumentKeysAndTheWindowMenu) {
  ASSERT_NE(OpenAndFocus("first.edi"), nullptr);
  ASSERT_NE(OpenAndFocus("second.edi"), nullptr);
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  ASSERT_EQ(tabs->GetSelection(), 1);
  Pump();
  // The Window menu lists both, the active one checked.
  wxMenuBar* bar = frame_->GetMenuBar();
  wxMenuItem* one = bar->FindItem(ID_WINDOW_DOCUMENT_FIRST);
  wxMenuItem* two = bar->FindItem(ID_WINDOW_DOCUMENT_FIRST + 1);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(one->GetItemLabelText(), "1 first.edi");
  EXPECT_EQ(two->GetItemLabelText(), "2 second.edi");
  EXPECT_EQ(bar->FindItem(ID_WINDOW_DOCUMENT_FIRST + 2), nullptr);

  struct Case {
    const char* what;
    std::function<void()> keys;
    int selection;
  };
  const Case cases[] = {
      {"Ctrl+Tab", [] { Press(WXK_TAB, wxMOD_CONTROL); }, 0},
      {"Ctrl+Tab round", [] { Press(WXK_TAB, wxMOD_CONTROL); }, 1},
      {"Ctrl+Shift+Tab", [] { Press(WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT); }, 0},
      {"Ctrl+PgDn", [] { Press(WXK_PAGEDOWN, wxMOD_CONTROL); }, 1},
      {"Ctrl+PgUp", [] { Press(WXK_PAGEUP, wxMOD_CONTROL); }, 0},
      {"Window > 2", [] { Menu('w', '2'); }, 1},
      {"Window > Previous Document", [] { Menu('w', 'p'); }, 0},
      {"Window > Next Document", [] { Menu('w', 'n'); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.keys();
    EXPECT_EQ(tabs->GetSelection(), c.selection);
    CChildFrame* child = frame_->GetActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(frame_->GetActiveDocument(), child->GetDocument());
    // The keys go on in the document shown.
    EXPECT_EQ(wxWindow::FindFocus(), child->GetTreeView());
  }
  ASSERT_EQ(tabs->GetSelection(), 1);

  // Alt+Enter: the selection's properties.
  Press(WXK_RETURN, wxMOD_ALT);
  EXPECT_EQ(sheets_, (std::vector<std::string>{"Envelope Properties"}));
  // Ctrl+Shift+S: Save As asks for a name.
  {
    int asked = 0;
    Answers answers([&](wxDialog*) {
      ++asked;
      return int(wxID_CANCEL);
    });
    Press('s', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(asked, 1);
  }
  // Ctrl+W closes the active document.
  Press('w', wxMOD_CONTROL);
  ASSERT_EQ(frame_->GetDocumentCount(), 1);
  EXPECT_EQ(frame_->GetActiveChild()->GetDocument()->GetTitle(), "first.edi");
  Pump();
  EXPECT_EQ(bar->FindItem(ID_WINDOW_DOCUMENT_FIRST + 1), nullptr);
  EXPECT_EQ(bar->FindItem(ID_WINDOW_DOCUMENT_FIRST)->GetItemLabelText(), "1 first.edi");
  // Ctrl+Q asks the window to close (vetoed here: the fixture closes it).
  frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (!close_asked_ && e.CanVeto()) {
      close_asked_ = true;
      e.Veto();
      return;
    }
    e.Skip();
  });
  frame_->GetActiveChild()->GetTreeView()->SetFocus();
  Press('q', wxMOD_CONTROL);
  EXPECT_TRUE(close_asked_);
}

// Tab in the HTML page goes back to the tree instead of round the page's links for ever.
TEST_F(MenuKeysTest, TabLeavesTheHtmlPage) {
  CEDITreeView* tree = OpenAndFocus("orders.edi");
  ASSERT_NE(tree, nullptr);
  Menu('v', 'h');  // View > HTML
  CChildFrame* child = frame_->GetActiveChild();
  auto* page = dynamic_cast<CBrowserView*>(child->GetSecondView());
  ASSERT_NE(page, nullptr);
  for (int i = 0; i < 200 && page->IsLoading(); ++i) {
    Pump(1);
    wxMilliSleep(10);
  }
  page->GetBrowser()->GetWindow()->SetFocus();
  Pump();
  auto inPage = [&] {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == page->GetWindow()) return true;
    return false;
  };
  ASSERT_TRUE(inPage());
  Press(WXK_TAB);
  EXPECT_EQ(wxWindow::FindFocus(), tree);
  page->GetBrowser()->GetWindow()->SetFocus();
  Pump();
  Press(WXK_TAB, wxMOD_SHIFT);
  EXPECT_EQ(wxWindow::FindFocus(), tree);
}

// The Hex view's context menu, opened with the right button and worked with the keyboard.
TEST_F(MenuKeysTest, HexViewContextMenu) {
  CEDITreeView* tree = OpenAndFocus("orders.edi");
  ASSERT_NE(tree, nullptr);
  Menu('v', 'x');  // View > Data (Hex)
  auto* hex = dynamic_cast<CHexView*>(frame_->GetActiveChild()->GetSecondView());
  ASSERT_NE(hex, nullptr);
  Pump();
  wxStyledTextCtrl* pane = hex->GetCharPane();
  ASSERT_GT(pane->GetLength(), 0);
  EXPECT_TRUE(pane->GetSelectedText().empty());
  // The menu's items and their states.
  std::unique_ptr<wxMenu> menu(hex->BuildContextMenu());
  std::vector<wxString> labels;
  for (wxMenuItem* item : menu->GetMenuItems()) labels.push_back(item->GetItemLabelText());
  EXPECT_EQ(labels, (std::vector<wxString>{"Cut", "Copy", "Paste", "Delete", "", "Find...", "Select All"}));

  // A right click opens it; "a" picks Select All once it is up.
  PickFromNextPopup pick({'a'});
  wxUIActionSimulator sim;
  sim.MouseMove(pane->ClientToScreen(wxPoint(20, 30)));
  Pump();
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(pick.Wait());
  for (int i = 0; i < 100 && pane->GetSelectedText().empty(); ++i) {
    Pump(1);
    wxMilliSleep(10);
  }
  EXPECT_EQ(pane->GetSelectedText().length(), pane->GetText().length());
  // Both panes paint their selections: the hex pane shows every byte selected, and its
  // selection does not come back to narrow the character pane's.
  for (int i = 0; i < 10; ++i) {
    hex->GetCodePane()->Update();
    pane->Update();
    Pump(1);
    wxMilliSleep(20);
  }
  EXPECT_EQ(pane->GetSelectedText().length(), pane->GetText().length());
  const std::size_t bytes = frame_->GetActiveDocument()->GetRawLength();
  const CHexPaneMap map(bytes, hex->GetBytesPerLine());
  EXPECT_EQ(hex->GetCodePane()->GetSelectionStart(), static_cast<int>(map.CodePosOfByte(0)));
  EXPECT_EQ(hex->GetCodePane()->GetSelectionEnd(), static_cast<int>(map.CodePosOfByte(bytes - 1) + 2));
  Shot("hex-context-menu");
}

// Choosing a view in the View menu points a shown Find pane at the new view, as the toolbar's
// view box does.
TEST_F(MenuKeysTest, ViewMenuRetargetsTheFindPane) {
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  frame_->ShowFindPane();
  CSearchAll* find = frame_->GetFindPane();
  find->SetTarget(kSearchContentView, frame_->GetLocationWindow(kSearchContentView), false);
  ASSERT_EQ(find->GetLocationName(), "Edit view");
  frame_->GetActiveChild()->GetTreeView()->SetFocus();
  Pump();
  Menu('v', 'x');  // View > Data (Hex)
  EXPECT_EQ(frame_->GetActiveDocument()->GetViewMode(), kViewHex);
  EXPECT_EQ(find->GetLocationName(), "Hex view");
  EXPECT_EQ(find->GetTargetKind(), kSearchContentView);
  frame_->GetActiveChild()->GetTreeView()->SetFocus();
  Pump();
  Menu('v', 't');  // View > Data (Text)
  EXPECT_EQ(find->GetLocationName(), "Text view");
}

// The report of Tools > Report opens in the program's own viewer, naming its file.
TEST_F(MenuKeysTest, ReportOpensInTheProgramsViewer) {
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  Loud loud;
  tarn::test::RecordedStarts starts;
  // The dialog shows; a click on its OK button writes the report.
  Answers answers([](wxDialog*) { return int(wxID_NONE); });
  ClickOkWhenShown<CDlgReport> click;
  Menu('t', 'r');  // Tools > Report...
  CReportViewer* viewer = FindViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(starts.count, 0);
  EXPECT_NE(viewer->GetPath().find("rpt"), std::string::npos);
  EXPECT_NE(WaitForPageText(viewer).find("ZZ:SENDER"), std::string::npos) << viewer->GetPageText();
  Shot("report-viewer");
  viewer->Close(true);
  Pump();
}

// The reports written so far in the private temporary folder.
std::vector<std::string> WrittenReports() {
  std::vector<std::string> found;
  const std::filesystem::path folder = std::filesystem::path(ReportFilePath(0)).parent_path();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind("rpt", 0) == 0) found.push_back(entry.path().string());
  return found;
}

// Tools > Report: a box ticked with the mouse and OK clicked; the report is written with the
// clicked choice, which is stored. Cancel writes no report but
// keeps the choice as well.
TEST_F(MenuKeysTest, ReportIsWrittenAfterOkWithTheClickedChoices) {
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  ASSERT_EQ(ReadReportOptions().envFlags & reportflag::kEnvVersion, 0u);
  auto versionBox = [](CDlgReport& dialog) { ClickButton(dialog.GetBox(0, reportflag::kEnvVersion)); };
  const std::vector<std::string> before = WrittenReports();
  {
    Answers answers([](wxDialog*) { return int(wxID_NONE); });
    ClickWhenShown<CDlgReport> click(wxID_OK, versionBox);
    Menu('t', 'r');  // Tools > Report...
  }
  ReportOptions stored = ReadReportOptions();
  EXPECT_NE(stored.envFlags & reportflag::kEnvVersion, 0u);
  std::vector<std::string> reports;
  for (const std::string& path : WrittenReports())
    if (std::find(before.begin(), before.end(), path) == before.end()) reports.push_back(path);
  ASSERT_EQ(reports.size(), 1u);
  std::ifstream in(reports[0], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stored.tables = frame_->GetActiveDocument()->GetDictionaryManager();
  EXPECT_EQ(bytes, BuildReport(*frame_->GetActiveDocument()->GetFile(), stored));
  if (CReportViewer* viewer = FindViewer()) viewer->Close(true);
  Pump();
  std::filesystem::remove(reports[0]);

  // Cancel, clicked after the box is cleared again: no report, the choice kept.
  {
    Answers answers([](wxDialog*) { return int(wxID_NONE); });
    ClickWhenShown<CDlgReport> click(wxID_CANCEL, versionBox);
    Menu('t', 'r');
  }
  EXPECT_EQ(WrittenReports(), before);
  EXPECT_EQ(FindViewer(), nullptr);
  EXPECT_EQ(ReadReportOptions().envFlags & reportflag::kEnvVersion, 0u);
}

// The Errors pane's Print shows the pane's report in the program's report window.
TEST_F(MenuKeysTest, ErrorsPanePrintOpensTheReportWindow) {
  Loud loud;
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  tarn::test::RecordedStarts starts;
  wxButton* print = frame_->GetErrorsPane()->GetPrintButton();
  ASSERT_TRUE(print->IsShownOnScreen());
  ASSERT_TRUE(print->IsEnabled());
  ClickButton(print);
  CReportViewer* viewer = nullptr;
  for (int i = 0; i < 100 && !viewer; ++i) {
    Pump(1);
    viewer = FindViewer(frame_->GetErrorsPane()->GetReportPath());
  }
  ASSERT_NE(viewer, nullptr);
  for (int i = 0; i < 300 && !viewer->IsLoaded(); ++i) {
    Pump(1);
    wxMilliSleep(10);
  }
  EXPECT_TRUE(viewer->IsLoaded());
  // The window shows the pane's own report (its page holds the pane's lines).
  std::ifstream in(viewer->GetPath(), std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("The trailer reports 6 segments but there are really 4."), std::string::npos);
  Shot("errors-report-window");
  EXPECT_EQ(starts.count, 0);
  // Escape closes it, once it has the keys.
  viewer->Raise();
  EXPECT_TRUE(WaitFor([&] { return PlacedOnScreen(viewer) && HoldsTheKeys(viewer); }, 500));
  PressKey(WXK_ESCAPE);
  EXPECT_TRUE(WaitFor([&] { return FindViewer() == nullptr; }, 300));
  if (CReportViewer* left = FindViewer()) left->Close(true);
  Pump();
}

// File > Compare's report shows in the program's report window.
TEST_F(MenuKeysTest, CompareReportOpensTheReportWindow) {
  Loud loud;
  ASSERT_NE(OpenAndFocus("left.edi"), nullptr);
  tarn::test::RecordedStarts starts;
  const std::string right = WriteFile("right.edi", Fixture("order.edifact.edi"));
  Answers answers([&right](wxDialog* dialog) {
    // The user types the right file; the left one is the active document's.
    if (auto* compare = dynamic_cast<CDlgFileDiff*>(dialog)) compare->GetRightBox()->SetValue(right);
    return int(wxID_NONE);
  });
  ClickOkWhenShown<CDlgFileDiff> click;
  Menu('f', 'r');  // File > Compare...
  CReportViewer* viewer = nullptr;
  for (int i = 0; i < 100 && !viewer; ++i) {
    Pump(1);
    viewer = FindViewer();
  }
  ASSERT_NE(viewer, nullptr);
  EXPECT_NE(viewer->GetPath().find("diff.html"), std::string::npos);
  const std::string text = WaitForPageText(viewer);
  EXPECT_NE(text.find("left.edi"), std::string::npos) << text;
  EXPECT_NE(text.find("right.edi"), std::string::npos) << text;
  EXPECT_EQ(starts.count, 0);
  viewer->Close(true);
  Pump();
}

// Tools > Settings and Tools > Options: a box clicked and OK clicked store its value; the same
// with Cancel stores nothing.
TEST_F(MenuKeysTest, SettingsAndOptionsStoreTheClickedValueOnOkOnly) {
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  auto splashBox = [](wxDialog& dialog) { ClickButton(dialog.FindWindow(1078)); };
  struct Case {
    char key;
    int button;
    int stored;  // "EDI" "DisableSplash" afterwards
  };
  for (const Case& c : {Case{'s', wxID_CANCEL, -1}, Case{'s', wxID_OK, 1}, Case{'o', wxID_CANCEL, 1},
                        Case{'o', wxID_OK, 0}}) {
    SCOPED_TRACE(std::string(1, c.key) + (c.button == wxID_OK ? " OK" : " Cancel"));
    Answers answers([](wxDialog*) { return int(wxID_NONE); });
    ClickWhenShown<CSettingsSheet> sheet(c.button, [&](CSettingsSheet& d) { splashBox(d); });
    ClickWhenShown<COptionsDlg> options(c.button, [&](COptionsDlg& d) { splashBox(d); });
    frame_->GetActiveChild()->GetTreeView()->SetFocus();
    Menu('t', c.key);
    EXPECT_EQ(answers.shown, 1);
    EXPECT_EQ(GetProfileInt("EDI", "DisableSplash", -1), c.stored);
  }
}

// Tools > Purge: the first interchange clicked, Remove and then Cancel clicked leave the
// document as it was; the same with OK takes the interchange out of the model and the saved
// bytes after the dialog has closed, while the tree has that interchange selected.
TEST_F(MenuKeysTest, PurgeRemovesTheClickedInterchangeAfterOkOnly) {
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  CVeltraDoc* doc = frame_->GetActiveDocument();
  // The bytes as saved before the purge (saving writes the counts of the trailers it finds).
  const std::string saved = dir_ + "/purged.edi";
  auto savedBytes = [&] {
    EXPECT_TRUE(doc->OnSaveDocument(saved));
    std::ifstream in(saved, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string original = savedBytes();
  auto removeFirst = [](CEDIPurge& dialog) {
    wxListCtrl* list = dialog.GetList();
    wxRect row;
    list->GetItemRect(0, row);
    ClickPoint(list, row.GetPosition() + wxPoint(20, row.height / 2));
    ClickButton(dialog.GetRemoveButton());
  };
  for (int button : {int(wxID_CANCEL), int(wxID_OK)}) {
    SCOPED_TRACE(button == wxID_OK ? "OK" : "Cancel");
    Answers answers([](wxDialog*) { return int(wxID_NONE); });
    ClickWhenShown<CEDIPurge> click(button, removeFirst);
    frame_->GetActiveChild()->GetTreeView()->SetFocus();
    Menu('t', 'p');  // Tools > Purge...
    EXPECT_EQ(answers.shown, 1);
    const int left = button == wxID_OK ? 1 : 2;
    EXPECT_EQ(doc->GetFile()->GetEnvelopeCount(), left);
    EXPECT_EQ(savedBytes(), left == 2 ? original : original.substr(original.find("ISA", 1)));
  }
}

// File > Compare whose report cannot be written (a folder stands in its place): the failure is
// told and the dialog comes back holding both files; Cancel then writes nothing.
TEST_F(MenuKeysTest, CompareThatFailsBringsTheDialogBackAndCancelWritesNothing) {
  Loud loud;
  ASSERT_NE(OpenAndFocus("left.edi"), nullptr);
  const std::filesystem::path report = CompareReportPath();
  std::filesystem::remove_all(report);
  std::filesystem::create_directories(report);
  const std::string right = WriteFile("right.edi", Fixture("order.edifact.edi"));
  std::vector<std::string> seen;  // what each showing of the dialog holds, and the boxes
  Answers answers([&](wxDialog* dialog) {
    if (auto* compare = dynamic_cast<CDlgFileDiff*>(dialog)) {
      seen.push_back(compare->GetLeftBox()->GetValue().utf8_string() + " | " +
                     compare->GetRightBox()->GetValue().utf8_string());
      if (seen.size() == 1) {
        compare->GetRightBox()->SetValue(wxString::FromUTF8(right));
        return int(wxID_NONE);  // shown: its OK is clicked
      }
      return int(wxID_CANCEL);
    }
    seen.push_back("box");
    return int(wxID_OK);
  });
  ClickOkWhenShown<CDlgFileDiff> click;
  Menu('f', 'r');  // File > Compare...
  for (int i = 0; i < 300 && seen.size() < 3; ++i) {
    Pump(1);
    wxMilliSleep(10);
  }
  const std::string left = frame_->GetActiveDocument()->GetPathName();
  EXPECT_EQ(seen, (std::vector<std::string>{left + " | ", "box", left + " | " + right}));
  EXPECT_EQ(FindViewer(), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(report));
  EXPECT_TRUE(std::filesystem::is_empty(report));
  std::filesystem::remove_all(report);
}

// A long file of EDIFACT lines, every seventh one changed in the second form.
std::string LongLines(int lines, bool changed) {
  std::string text = "UNB+A'";
  for (int n = 0; n < lines; ++n)
    text += "LIN+" + std::to_string(n) + "++ITEM" + std::to_string(changed && n % 7 == 3 ? n + 1 : n) + ":IN'";
  return text;
}

// File > Compare runs as a job behind its progress dialog (the left file held back until the
// dialog shows): after OK the report is, byte for byte, the one the comparison writes without a
// window. A second comparison cancelled with a click on the progress dialog's Cancel leaves
// that report as it was, no other file, no report window and the document unchanged.
TEST_F(MenuKeysTest, CompareRunsAsAJobAndItsCancelLeavesTheEarlierReport) {
  Loud loud;
  tarn::test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir_);  // a temporary folder of the test's own
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  std::filesystem::create_directories(dir_ + "/plain");
  std::filesystem::create_directories(dir_ + "/held");
  const std::string leftBytes = LongLines(20000, false);
  const std::string plainLeft = WriteFile("plain/left.edi", leftBytes);
  const std::string right = WriteFile("right.edi", LongLines(20000, true));
  const std::string expected = dir_ + "/expected.html";
  std::string error;
  ASSERT_TRUE(CompareFiles(plainLeft, right, expected, error)) << error;
  const std::string report = CompareReportPath();
  ASSERT_FALSE(report.empty());

  std::string leftPath, rightPath;  // what the user names in the dialog
  int progressShown = 0;
  HeldFile* held = nullptr;
  bool releaseOnShow = true;
  Answers answers([&](wxDialog* dialog) {
    if (auto* compare = dynamic_cast<CDlgFileDiff*>(dialog)) {
      compare->GetLeftBox()->SetValue(wxString::FromUTF8(leftPath));
      compare->GetRightBox()->SetValue(wxString::FromUTF8(rightPath));
    }
    if (dynamic_cast<CJobProgressDialog*>(dialog)) {
      ++progressShown;
      if (releaseOnShow) held->Release();
    }
    return int(wxID_NONE);
  });
  {
    // OK: the left file comes once the progress dialog is up; the job ends by itself.
    HeldFile left(dir_ + "/held/left.edi", leftBytes);
    held = &left;
    leftPath = left.Path();
    rightPath = right;
    ClickOkWhenShown<CDlgFileDiff> ok;
    Menu('f', 'r');  // File > Compare...
  }
  EXPECT_EQ(progressShown, 1);
  const std::string written = ReadAll(report);
  EXPECT_EQ(written, ReadAll(expected));
  EXPECT_NE(written.find("<code>left.edi"), std::string::npos);
  CReportViewer* viewer = nullptr;
  for (int i = 0; i < 100 && !viewer; ++i) {
    Pump(1);
    viewer = FindViewer(report);
  }
  ASSERT_NE(viewer, nullptr);
  viewer->Close(true);
  Pump();

  // Cancel: the held file is let go only after the click, so the job is still reading then.
  const std::vector<std::string> before = FolderNames(std::filesystem::path(report).parent_path().string());
  {
    HeldFile left(dir_ + "/held/left.edi", leftBytes);
    held = &left;
    leftPath = left.Path();
    rightPath = plainLeft;  // would report identical files
    releaseOnShow = false;
    ClickOkWhenShown<CDlgFileDiff> ok;
    ClickWhenShown<CJobProgressDialog> cancel(wxID_CANCEL, [&](CJobProgressDialog& progress) {
      Shot("compare-progress");
      progress.GetCancelButton()->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        event.Skip();
        wxTheApp->CallAfter([&] { held->Release(); });
      });
    });
    Menu('f', 'r');
  }
  EXPECT_EQ(progressShown, 2);
  EXPECT_EQ(ReadAll(report), written);
  EXPECT_EQ(FolderNames(std::filesystem::path(report).parent_path().string()), before);
  EXPECT_EQ(FindViewer(report), nullptr);
  EXPECT_FALSE(frame_->GetActiveDocument()->IsModified());
}

// Holds a job's work back until Open() (ten seconds at most).
class Gate {
 public:
  void Open() { open_ = true; }
  void Pass() const {
    for (int i = 0; i < 1000 && !open_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

 private:
  std::atomic<bool> open_{false};
};

// Tools > Report runs as a job behind its progress dialog (the job held back until the dialog
// shows): after OK, with the hierarchical layout clicked, the report is, byte for byte, the
// text of the stored choices. A second report cancelled with a click on the progress dialog's
// Cancel (the job let go only after the click) leaves no file, no report window and the
// document as it was.
TEST_F(MenuKeysTest, ReportRunsAsAJobAndItsCancelLeavesNoFile) {
  Loud loud;
  tarn::test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir_);  // a temporary folder of the test's own
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  CVeltraDoc* doc = frame_->GetActiveDocument();
  const std::string model = doc->WriteModel();
  const std::string folder = std::filesystem::path(ReportFilePath(0)).parent_path().string();
  Gate* gate = nullptr;
  int progressShown = 0;
  bool openOnShow = true;
  Answers answers([&](wxDialog* dialog) {
    if (dynamic_cast<CJobProgressDialog*>(dialog)) {
      ++progressShown;
      if (openOnShow) gate->Open();
    }
    return int(wxID_NONE);
  });
  auto holdWriter = [&gate](CDlgReport& dialog) {
    dialog.SetWriter([&gate](const CEDIFile& file, const ReportOptions& options, std::time_t now, std::string& path,
                             std::string& error, const JobProgress& progress, const std::atomic<bool>& cancel) {
      gate->Pass();
      return WriteReport(file, options, now, path, error, progress, cancel);
    });
  };
  {
    Gate held;
    gate = &held;
    ClickWhenShown<CDlgReport> ok(wxID_OK, [&](CDlgReport& dialog) {
      holdWriter(dialog);
      ClickButton(dialog.GetHierarchical());
    });
    Menu('t', 'r');  // Tools > Report...
  }
  EXPECT_EQ(progressShown, 1);
  ReportOptions stored = ReadReportOptions();
  EXPECT_FALSE(stored.columns);
  const std::vector<std::string> reports = WrittenReports();
  ASSERT_EQ(reports.size(), 1u);
  const std::string written = ReadAll(reports[0]);
  stored.tables = doc->GetDictionaryManager();
  EXPECT_EQ(written, BuildReport(*doc->GetFile(), stored));
  EXPECT_NE(written.find("\tGroup Type      PO\r\n"), std::string::npos) << written;
  CReportViewer* viewer = FindViewer(reports[0]);
  ASSERT_NE(viewer, nullptr);
  viewer->Close(true);
  Pump();
  std::filesystem::remove(reports[0]);

  const std::vector<std::string> inFolder = FolderNames(folder);
  {
    Gate held;
    gate = &held;
    openOnShow = false;
    ClickWhenShown<CDlgReport> ok(wxID_OK, holdWriter);
    ClickWhenShown<CJobProgressDialog> cancel(wxID_CANCEL, [&](CJobProgressDialog& progress) {
      progress.GetCancelButton()->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        event.Skip();
        wxTheApp->CallAfter([&] { gate->Open(); });
      });
    });
    Menu('t', 'r');
  }
  EXPECT_EQ(progressShown, 2);
  EXPECT_EQ(FolderNames(folder), inFolder);  // no report and no temporary file
  EXPECT_EQ(FindViewer(), nullptr);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->WriteModel(), model);
}

// Ctrl+S saves through the document's save job: the file then holds, byte for byte, the model
// as the engine writes it, and the document is no longer modified. A save whose file cannot be
// replaced tells why and leaves the file as it was and the document modified.
TEST_F(MenuKeysTest, CtrlSSavesTheModelAndAFailedSaveLeavesTheFile) {
  Loud loud;
  ASSERT_NE(OpenAndFocus("orders.edi"), nullptr);
  CVeltraDoc* doc = frame_->GetActiveDocument();
  const std::string path = doc->GetPathName();
  const std::string original = ReadAll(path);
  const std::string model = doc->WriteModel();
  ASSERT_NE(model, original);  // the fixture's trailer count is written as it really is

  Answers answers([](wxDialog* dialog) { return AgreeTo(dialog); });
  doc->SetModifiedFlag(true);
  {
    tarn::test::ScopedReplaceFailure failure;
    Press('s', wxMOD_CONTROL);
  }
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_NE(answers.messages[0].find("Could not save"), wxString::npos) << answers.messages[0];
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FALSE(tarn::test::ReplacementLeftBehind(path));

  Press('s', wxMOD_CONTROL);
  EXPECT_EQ(answers.messages.size(), 1u);  // nothing more to tell
  EXPECT_EQ(ReadAll(path), model);
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
}  // namespace tarn::ui::test
