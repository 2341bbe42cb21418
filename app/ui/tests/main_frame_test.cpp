#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <spawn.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <thread>

#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/single_instance.h"
#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/edi_document.h"
#include "app/ui/errors_pane.h"
#include "document/settings_sheet.h"
#include "app/ui/main_frame.h"
#include "app/ui/settings_dialogs.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/program_run.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/window_stack.h"
#include "common/ui/wx_text.h"
#include "common/control_logic.h"
#include "common/app_globals.h"
#include "common/registry.h"
#include "common/tests/scratch.h"
#include "common/ui/small_controls.h"
#include "engine/edi_parse_object.h"
#include "net/ui/select_server_dialog.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/second_view.h"
#include "tarnix_build_dirs.h"

// The X window of a GDK window (declared here: the X11 headers' macros clash with the
// program's names).
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace tarn::ui::test {
namespace {

CMainFrame* NewFrame(CEDIDictionaryManager* dictionaries = nullptr, const MainFrameOptions& options = {}) {
  auto* frame = new CMainFrame(dictionaries, options);
  frame->Show();
  Pump();
  return frame;
}

// A main frame that takes the files a second start hands over.
CMainFrame* NewHandOffFrame() {
  MainFrameOptions options;
  options.handOff = true;
  return NewFrame(nullptr, options);
}

class MainFrameTest : public GuiTest {
 protected:
  // The hand-off tests listen and hand over in a runtime folder of the test's own
  // (XDG_RUNTIME_DIR, given back when the test ends).
  void UseOwnRuntimeFolder() {
    const std::string runtime = dir_ + "/run";
    std::filesystem::create_directory(runtime);
    runtime_.emplace("XDG_RUNTIME_DIR", runtime);
  }
  // Starts the program as the user's second start does (`tarnix FILE`), with the test's data and
  // state folders, and waits for it; its exit code.
  int StartSecondInstance(const std::string& file, std::string& error) const {
    return RunProgramAndWait({"env", "XDG_DATA_HOME=" + dir_ + "/data", "XDG_STATE_HOME=" + dir_ + "/state",
                              "timeout", "20", std::string(TARNIX_BIN_DIR) + "/tarnix", file},
                             &error);
  }

 private:
  std::optional<::tarn::test::ScopedEnv> runtime_;
};

// From a thread of the test: waits until `done` holds (a minute at most); whether it did.
bool AwaitFromThread(const std::atomic<bool>& done) {
  for (int i = 0; i < 6000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done;
}

// From a thread of the test: presses Return through the display server until `closed` holds,
// again whenever the box has not closed a while after a press (a key that came before the box
// could take it is lost).
void PressReturnUntil(const std::atomic<bool>& closed) {
  for (int i = 0; i < 30 && !closed; ++i) {
    if (std::system("xdotool key Return") != 0) {
      ADD_FAILURE() << "xdotool failed";
      return;
    }
    for (int j = 0; j < 200 && !closed; ++j) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// From a thread of the test: waits until a window titled `title` is on the screen (of `display`
// when one is named) (a minute at most); whether it came.
bool AwaitWindowShown(const std::string& title, const std::string& display = {}) {
  const std::string search = (display.empty() ? std::string() : "DISPLAY=" + display + " ") +
                             "xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1";
  for (int i = 0; i < 600; ++i) {
    if (std::system(search.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string PaneValue(const std::string& key, const char* name) {
  return ReadAppRegistryString(HKEY_CURRENT_USER, "Panes\\" + key, name, "<none>");
}

int PaneNumber(const std::string& key, const char* name) {
  return static_cast<int>(ReadAppRegistryDword(HKEY_CURRENT_USER, "Panes\\" + key, name, 99999));
}

TEST_F(MainFrameTest, MenusAndToolbarComeFromTheCommandTable) {
  CMainFrame* frame = NewFrame();
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const auto& layout = GetMenuLayout();
  ASSERT_EQ(bar->GetMenuCount(), layout.size());
  for (size_t m = 0; m < layout.size(); ++m) {
    SCOPED_TRACE(layout[m].title);
    EXPECT_EQ(bar->GetMenuLabel(m), wxString::FromUTF8(layout[m].title));
    // (A submenu's commands are checked below: "Trading Partners" is there with a partner
    // database only.)
    const std::vector<int>& items = layout[m].items;
    for (int id : items) {
      if (id <= 0) continue;
      SCOPED_TRACE(id);
      wxMenuItem* item = bar->FindItem(id);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->GetItemLabel(), wxString::FromUTF8(MenuText(*FindCommand(id))));
    }
  }
  EXPECT_EQ(bar->FindItem(ID_EDIT_SENDER), nullptr) << "no partner database: no Trading Partners menu";
  EXPECT_EQ(bar->FindItem(ID_FILE_OPEN)->GetItemLabel(), "&Open...\tCtrl+O");
  EXPECT_EQ(bar->FindItem(ID_FIND_IN_TRANSACTIONS)->GetItemLabel(),
            "Find &In Transactions...\tCtrl+Shift+F");

  wxToolBar* tools = frame->GetToolBar();
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools->GetId(), ID_VIEW_TOOLBAR);
  for (int id : {int(ID_FILE_NEW), int(ID_FILE_OPEN), int(ID_FILE_SAVE),
                 int(ID_FILE_PRINT_DIRECT), int(ID_EDIT_COPY), int(ID_EDIT_DELETE),
                 int(ID_VIEW_COMBO), int(ID_VIEW_ERRORS)}) {
    SCOPED_TRACE(id);
    EXPECT_NE(tools->FindById(id), nullptr);
  }
  // Without the dictionary browser installed there is no button for it.
  EXPECT_EQ(tools->FindById(ID_TOOL_LEXDOR), nullptr);
  // Print comes right after Save, Delete right after Copy.
  EXPECT_EQ(tools->GetToolPos(ID_FILE_PRINT_DIRECT), tools->GetToolPos(ID_FILE_SAVE) + 1);
  EXPECT_EQ(tools->GetToolPos(ID_EDIT_DELETE), tools->GetToolPos(ID_EDIT_COPY) + 1);

  ASSERT_NE(frame->GetStatusBar(), nullptr);
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 4);
  EXPECT_EQ(frame->GetStatusBar()->GetId(), ID_VIEW_STATUS_BAR);
  frame->ShowStatusText("Parsing");
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Parsing");
  CloseFrame(frame);
}

TEST_F(MainFrameTest, ViewComboShowsTheDefaultView) {
  struct Case {
    int setting;
    int selection;
  };
  const Case cases[] = {{-5, wxNOT_FOUND}, {0, 0}, {3, 3}, {4, 4}, {7, wxNOT_FOUND}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    WriteProfileInt("View", "DefaultView", c.setting);
    CMainFrame* frame = NewFrame();
    wxChoice* combo = frame->GetViewCombo();
    ASSERT_EQ(combo->GetCount(), 5u);
    EXPECT_EQ(combo->GetString(0), "HTML");
    EXPECT_EQ(combo->GetString(1), "Edit");
    EXPECT_EQ(combo->GetString(2), "Text");
    EXPECT_EQ(combo->GetString(3), "Hex");
    EXPECT_EQ(combo->GetString(4), "XML");
    EXPECT_EQ(combo->GetSelection(), c.selection);
    frame->SelectViewMode(2);
    EXPECT_EQ(combo->GetSelection(), 2);
    frame->SelectViewMode(9);
    EXPECT_EQ(combo->GetSelection(), 2);
    CloseFrame(frame);
  }
}

TEST_F(MainFrameTest, PanesStartHiddenAndDockAtTheBottomOnFirstStart) {
  CMainFrame* frame = NewFrame();
  wxAuiManager& aui = frame->GetAuiManager();
  wxAuiPaneInfo& find = aui.GetPane(frame->GetFindPane());
  wxAuiPaneInfo& errors = aui.GetPane(frame->GetErrorsPane());
  ASSERT_TRUE(find.IsOk());
  ASSERT_TRUE(errors.IsOk());
  EXPECT_FALSE(find.IsShown());
  EXPECT_FALSE(errors.IsShown());
  EXPECT_EQ(find.caption, "Find");
  EXPECT_EQ(errors.caption, "Errors");
  // The Diagnostics pane is made hidden too; View > Diagnostics Pane shows it.
  ASSERT_NE(frame->GetPaneBar(ID_VIEW_DIAGNOSTICS_PANE), nullptr);
  EXPECT_TRUE(frame->GetPaneBar(ID_VIEW_DIAGNOSTICS_PANE)->IsCreated());
  EXPECT_FALSE(frame->GetPaneBar(ID_VIEW_DIAGNOSTICS_PANE)->IsBarVisible());
  wxAuiPaneInfo& diagnostics = aui.GetPane(frame->GetDiagnosticsPane());
  ASSERT_TRUE(diagnostics.IsOk());
  EXPECT_EQ(diagnostics.caption, "Diagnostics");
  EXPECT_EQ(diagnostics.dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_EQ(frame->GetPaneBar(99), nullptr);

  frame->ShowErrorsPane();
  frame->ShowPane(ID_VIEW_FIND_PANE);
  Pump();
  EXPECT_TRUE(find.IsShown());
  EXPECT_TRUE(errors.IsShown());
  // Both at the bottom in the first row, the later one after the earlier one.
  EXPECT_EQ(find.dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_EQ(errors.dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_EQ(find.dock_row, 0);
  EXPECT_EQ(errors.dock_row, 0);
  EXPECT_LT(find.dock_pos, errors.dock_pos);
  EXPECT_EQ(frame->GetPaneBar(ID_ERRORS_PANE)->GetTabPosition(), 2);

  // The pane toggle hides a shown pane and shows a hidden one.
  wxCommandEvent toggle(wxEVT_MENU, ID_VIEW_FIND_PANE);
  frame->ProcessWindowEvent(toggle);
  EXPECT_FALSE(find.IsShown());
  frame->ProcessWindowEvent(toggle);
  EXPECT_TRUE(find.IsShown());
  CloseFrame(frame);
}

TEST_F(MainFrameTest, PaneLayoutIsSavedUnderPanesAndRestored) {
  CMainFrame* frame = NewFrame();
  frame->SetSize(40, 30, 1000, 700);
  wxAuiManager& aui = frame->GetAuiManager();
  aui.GetPane(frame->GetFindPane()).Show().Left().Row(0).BestSize(250, 400);
  aui.GetPane(frame->GetErrorsPane()).Show().Float().FloatingPosition(200, 150)
      .FloatingSize(320, 240);
  aui.Update();
  Pump();
  CloseFrame(frame);

  EXPECT_EQ(PaneValue("Find", "Visibility"), "visible");
  EXPECT_EQ(PaneValue("Find", "DockState"), "left1");  // read without regard to case
  EXPECT_EQ(PaneNumber("Find", "TabPosition"), 0);
  EXPECT_EQ(PaneValue("Errors", "Dockstate"), "float");
  EXPECT_EQ(PaneNumber("Errors", "PosX"), 200);
  EXPECT_EQ(PaneNumber("Errors", "PosY"), 150);
  EXPECT_EQ(PaneNumber("Errors", "SizeX"), 320);
  EXPECT_EQ(PaneNumber("Errors", "SizeY"), 240);
  // The row size lies under the key named by the dock state.
  EXPECT_NE(PaneNumber("left1", "SizeX"), 99999);
  EXPECT_NE(PaneNumber("left1", "SizeY"), 99999);

  frame = NewFrame();
  wxAuiPaneInfo& find = frame->GetAuiManager().GetPane(frame->GetFindPane());
  wxAuiPaneInfo& errors = frame->GetAuiManager().GetPane(frame->GetErrorsPane());
  EXPECT_FALSE(find.IsShown());
  EXPECT_FALSE(errors.IsShown());
  EXPECT_EQ(find.dock_direction, wxAUI_DOCK_LEFT);
  EXPECT_FALSE(find.IsFloating());
  EXPECT_TRUE(errors.IsFloating());
  EXPECT_EQ(errors.floating_pos, wxPoint(200, 150));
  EXPECT_EQ(errors.floating_size, wxSize(320, 240));
  CloseFrame(frame);
}

// The managed windows in the window manager's stacking order, the lowest first.
std::vector<unsigned long> StackingOrder() {
  std::vector<unsigned long> ids;
  FILE* pipe = popen("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null", "r");
  if (!pipe) return ids;
  std::string text;
  char buf[512];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  pclose(pipe);
  for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    ids.push_back(std::strtoul(text.c_str() + at, nullptr, 16));
  return ids;
}
// A top-level window's place in that order; -1 when the manager does not list it.
int StackPlace(wxWindow* top) {
  GdkWindow* window = top ? gtk_widget_get_window(top->GetHandle()) : nullptr;
  if (!window) return -1;
  const std::vector<unsigned long> ids = StackingOrder();
  const auto at = std::find(ids.begin(), ids.end(), gdk_x11_window_get_xid(window));
  return at == ids.end() ? -1 : static_cast<int>(at - ids.begin());
}

// The Errors pane floated in the last run (saved as "float", without a group) comes back in front
// of the main window, and stays there after Ctrl+E.
TEST_F(MainFrameTest, AFloatedPaneComesBackInFrontOfTheWindow) {
  WriteAppRegistryString(HKEY_CURRENT_USER, "Panes\\Errors", "Dockstate", "float");
  WriteAppRegistryString(HKEY_CURRENT_USER, "Panes\\Errors", "Visibility", "visible");
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Panes\\Errors", "PosX", 200);
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Panes\\Errors", "PosY", 150);
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Panes\\Errors", "SizeX", 420);
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Panes\\Errors", "SizeY", 260);
  CMainFrame* frame = NewFrame();
  frame->SetSize(0, 0, 1000, 700);
  wxAuiPaneInfo& errors = frame->GetAuiManager().GetPane(frame->GetErrorsPane());
  ASSERT_TRUE(errors.IsFloating());
  // The pane comes when a file's findings are listed.
  ASSERT_TRUE(frame->OpenDocumentFile(WriteFile("orders.edi", Fixture("orders.x12.edi"))));
  ASSERT_TRUE(WaitFor([&] { return errors.IsShown() && errors.frame != nullptr; }, 500));
  ASSERT_TRUE(WaitFor([&] { return StackPlace(frame) >= 0 && StackPlace(errors.frame) >= 0; }, 300));
  Settle(20);
  Shot("floated-pane-at-start");
  EXPECT_GT(StackPlace(errors.frame), StackPlace(frame)) << "the floated pane lies behind the main window";
  CChildFrame* child = frame->GetActiveChild();
  ASSERT_NE(child, nullptr);
  frame->Raise();
  child->GetTreeView()->SetFocus();
  Settle(10);
  PressKey('e', wxMOD_CONTROL);
  Settle(20);
  EXPECT_TRUE(errors.IsShown());
  EXPECT_GT(StackPlace(errors.frame), StackPlace(frame)) << "Ctrl+E left the floated pane behind the main window";
  Shot("floated-pane-after-ctrl-e");
  CloseUnsaved(frame);
}

TEST_F(MainFrameTest, HiddenPaneAndTabPositionOutOfRange) {
  // A pane saved hidden is placed and stays hidden; one whose tab position is 20 or more is
  // not placed by the restore and keeps its creation place.
  WriteAppRegistryString(HKEY_CURRENT_USER, "Panes\\Find", "Dockstate", "right2");
  WriteAppRegistryString(HKEY_CURRENT_USER, "Panes\\Find", "Visibility", "hidden");
  WriteAppRegistryString(HKEY_CURRENT_USER, "Panes\\Errors", "Dockstate", "top1");
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Panes\\Errors", "TabPosition", 20);
  CMainFrame* frame = NewFrame();
  wxAuiPaneInfo& find = frame->GetAuiManager().GetPane(frame->GetFindPane());
  wxAuiPaneInfo& errors = frame->GetAuiManager().GetPane(frame->GetErrorsPane());
  EXPECT_EQ(find.dock_direction, wxAUI_DOCK_RIGHT);
  EXPECT_EQ(find.dock_row, 1);
  EXPECT_EQ(errors.dock_direction, wxAUI_DOCK_BOTTOM);
  CloseFrame(frame);
}

TEST_F(MainFrameTest, PlacementIsSavedAndRestored) {
  CMainFrame* frame = NewFrame();
  frame->SetSize(50, 60, 800, 600);
  Pump();
  const wxRect before = frame->GetRect();
  CloseFrame(frame);
  EXPECT_EQ(GetProfileInt("Application", "FrameLeft", -7), before.x);
  EXPECT_EQ(GetProfileInt("Application", "FrameTop", -7), before.y);
  EXPECT_EQ(GetProfileInt("Application", "FrameRight", -7), before.x + before.width);
  EXPECT_EQ(GetProfileInt("Application", "FrameBottom", -7), before.y + before.height);
  EXPECT_EQ(GetProfileInt("Application", "FrameShowCmd", -7), 1);
  EXPECT_EQ(GetProfileInt("Application", "TreeWidth", -7), -1);

  frame = NewFrame();
  EXPECT_EQ(frame->GetRect().GetSize(), before.GetSize());
  CloseFrame(frame);

  // A stored top edge of 0 is not restored.
  WriteProfileInt("Application", "FrameTop", 0);
  WriteProfileInt("Application", "FrameBottom", 300);
  WriteProfileInt("Application", "FrameLeft", 0);
  WriteProfileInt("Application", "FrameRight", 333);
  frame = NewFrame();
  EXPECT_NE(frame->GetSize().x, 333);
  CloseFrame(frame);
}

TEST_F(MainFrameTest, RecentFileListKeepsSixNewestFirst) {
  CMainFrame* frame = NewFrame();
  for (int i = 1; i <= 8; ++i) frame->AddRecentFile("/data/f" + std::to_string(i) + ".edi");
  frame->AddRecentFile("/DATA/F5.EDI");  // the same file in other case moves to the top
  std::vector<std::string> files = frame->GetRecentFiles();
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files[0], "/DATA/F5.EDI");
  EXPECT_EQ(files[1], "/data/f8.edi");
  EXPECT_EQ(files[5], "/data/f3.edi");
  CloseFrame(frame);
  EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), "/DATA/F5.EDI");
  EXPECT_EQ(GetProfileString("Recent File List", "File6", ""), "/data/f3.edi");
  EXPECT_EQ(GetProfileString("Recent File List", "File7", "none"), "none");

  frame = NewFrame();
  EXPECT_EQ(frame->GetRecentFiles(), files);
  CloseFrame(frame);
}

// The build's dictionaries bound as the program binds its own: a file whose version has no
// dictionary opens in the Text view whatever the default view is.
class BoundDictionaries {
 public:
  BoundDictionaries() : manager_(dictmgr_test::StartManagerOn(TARNIX_BUILD_DICTIONARY_DIR)) {}
  ~BoundDictionaries() {
    manager_.reset();
    ResetStandardVersionLists();
  }
  CEDIDictionaryManager* Manager() const { return manager_.get(); }

 private:
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

TEST_F(MainFrameTest, DocumentWindowSplitsTreeAndSecondView) {
  BoundDictionaries dictionaries;
  WriteProfileInt("View", "DefaultView", 1);
  const std::string path = WriteFile("one.edi", Fixture("orders.x12.edi"));
  CMainFrame* frame = NewFrame(dictionaries.Manager());
  EXPECT_FALSE(frame->OpenDocumentFile(dir_ + "/missing.edi", true));
  EXPECT_EQ(frame->GetDocumentCount(), 0);
  ASSERT_TRUE(frame->OpenDocumentFile(path));
  Pump();
  ASSERT_EQ(frame->GetDocumentCount(), 1);
  CChildFrame* child = frame->GetActiveChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(frame->GetActiveDocument(), child->GetDocument());
  EXPECT_EQ(child->GetDocument()->GetPathName(), path);
  EXPECT_EQ(frame->GetDocumentTabs()->GetPageText(0), "one.edi");
  EXPECT_EQ(frame->GetRecentFiles().front(), path);
  EXPECT_EQ(child->GetTreeColumn(), 0);
  EXPECT_EQ(child->GetSplitter()->GetWindow1(), child->GetTreeView());
  ASSERT_NE(child->GetSecondView(), nullptr);
  EXPECT_EQ(child->GetSecondView()->GetMode(), 1);
  // (at least the default width: wider when the labels ask for it)
  EXPECT_GE(child->GetSplitter()->GetSashPosition(), 180);

  // A view command replaces the second view and the combo follows.
  wxCommandEvent text(wxEVT_MENU, ID_VIEW_TEXT);
  frame->ProcessWindowEvent(text);
  EXPECT_EQ(child->GetSecondView()->GetMode(), 2);
  EXPECT_EQ(child->GetDocument()->GetViewMode(), 2);
  EXPECT_EQ(frame->GetViewComboMode(), 2);
  // Replacing a view by one of its own mode does nothing.
  EXPECT_FALSE(frame->ReplaceSecondView(0, 1, 2, 100, 100));
  EXPECT_TRUE(frame->ReplaceSecondView(0, 1, 3, 100, 100));

  EXPECT_TRUE(frame->SwitchPaneOrder());
  EXPECT_EQ(child->GetTreeColumn(), 1);
  EXPECT_TRUE(frame->IsTreeRight());
  EXPECT_EQ(child->GetSplitter()->GetWindow2(), child->GetTreeView());
  EXPECT_EQ(frame->GetSecondViewColumn(), 0);
  CloseFrame(frame);
}

TEST_F(MainFrameTest, DefaultViewOutsideTheModesShowsTheTreeAlone) {
  BoundDictionaries dictionaries;
  WriteProfileInt("View", "DefaultView", 9);
  const std::string path = WriteFile("two.edi", Fixture("order.edifact.edi"));
  CMainFrame* frame = NewFrame(dictionaries.Manager());
  ASSERT_TRUE(frame->OpenDocumentFile(path));
  CChildFrame* child = frame->GetActiveChild();
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(child->GetSplitter()->IsSplit());
  EXPECT_EQ(child->GetSecondView(), nullptr);
  CloseFrame(frame);
}

TEST_F(MainFrameTest, TreeOnTheRightIsAtMost180Wide) {
  WriteProfileInt("View", "DefaultLayout", 1);
  WriteProfileInt("Application", "TreeWidth", 400);
  const std::string path = WriteFile("three.edi", Fixture("order.edifact.edi"));
  CMainFrame* frame = NewFrame();
  frame->SetSize(0, 0, 1000, 700);
  ASSERT_TRUE(frame->OpenDocumentFile(path));
  Pump();
  CChildFrame* child = frame->GetActiveChild();
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->IsTreeRight());
  EXPECT_EQ(child->GetSplitter()->GetWindow2(), child->GetTreeView());
  EXPECT_LE(child->GetTreeView()->GetSize().x, 180);
  CloseFrame(frame);
}

// The tree at the right gets its width once the window has its size; a width left by a window
// laid out before it had its size is neither used nor saved.
TEST_F(MainFrameTest, TreeKeepsAUsableWidthOnEitherSide) {
  struct Case {
    int layout;
    int savedWidth;
  };
  for (const Case c : {Case{1, -1}, Case{1, 2}, Case{0, 2}, Case{1, 150}}) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " width " << c.savedWidth);
    WriteProfileInt("View", "DefaultLayout", c.layout);
    WriteProfileInt("Application", "TreeWidth", c.savedWidth);
    int expected = c.savedWidth == 150 ? 150 : 180;
    CMainFrame* frame = NewFrame();
    frame->SetSize(0, 0, 1000, 700);
    ASSERT_TRUE(frame->OpenDocumentFile(WriteFile("tree.edi", Fixture("order.edifact.edi"))));
    for (int i = 0; i < 10; ++i) Pump(1);
    CChildFrame* child = frame->GetActiveChild();
    ASSERT_NE(child, nullptr);
    // At the left without a usable width the tree opens as wide as its labels (180 at least).
    if (c.layout == 0 && c.savedWidth < CChildFrame::kMinTreeWidth) {
      expected = child->GetTreeView()->GetSize().x;
      EXPECT_GE(expected, 180);
    }
    EXPECT_EQ(child->IsTreeRight(), c.layout == 1);
    EXPECT_NEAR(child->GetTreeView()->GetSize().x, expected, 8);
    if (c.layout == 1 && c.savedWidth == 2) Shot("tree-right");
    // A wider window gives the room to the view beside the tree.
    frame->SetSize(0, 0, 1200, 700);
    for (int i = 0; i < 10; ++i) Pump(1);
    EXPECT_NEAR(child->GetTreeView()->GetSize().x, expected, 8);
    CloseUnsaved(frame);
    EXPECT_NEAR(GetProfileInt("Application", "TreeWidth", -1), expected, 8);
  }
}

TEST_F(MainFrameTest, CloseAllButThisKeepsTheActiveDocument) {
  CMainFrame* frame = NewFrame();
  for (const char* name : {"a.edi", "b.edi", "c.edi"})
    ASSERT_TRUE(frame->OpenDocumentFile(WriteFile(name, Fixture("orders.x12.edi"))));
  frame->GetDocumentTabs()->SetSelection(1);
  Pump();
  CChildFrame* keep = frame->GetActiveChild();
  wxCommandEvent cmd(wxEVT_MENU, ID_CLOSE_ALL_BUT_THIS);
  frame->ProcessWindowEvent(cmd);
  Pump();
  ASSERT_EQ(frame->GetDocumentCount(), 1);
  EXPECT_EQ(frame->GetActiveChild(), keep);
  EXPECT_EQ(keep->GetDocument()->GetTitle(), "b.edi");
  CloseFrame(frame);
}

TEST_F(MainFrameTest, HandedOverFilesOpenOnTheUiThread) {
  UseOwnRuntimeFolder();
  const std::string path = WriteFile("handed.edi", Fixture("order.edifact.edi"));
  CMainFrame* frame = NewHandOffFrame();

  bool handed = false;
  std::atomic<bool> done{false};
  std::thread second([&] {
    handed = HandOffFiles({path}, 5000);
    done = true;
  });
  for (int i = 0; i < 500 && !done; ++i) {
    Pump(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  second.join();
  EXPECT_TRUE(handed);
  // The running instance takes the file at once and opens it when its UI thread gets to it.
  for (int i = 0; i < 100 && frame->GetDocumentCount() == 0; ++i) Pump(1);
  ASSERT_EQ(frame->GetDocumentCount(), 1);
  EXPECT_EQ(frame->GetActiveDocument()->GetPathName(), path);
  CloseFrame(frame);
}

// A second start that names a tree path (`tarnix /DOC:000000101/11/0002 FILE`) hands it over
// with the file: the running window opens the file and selects that transaction, as a start of
// its own does.
TEST_F(MainFrameTest, FileHandedOverWithADocPathSelectsIt) {
  UseOwnRuntimeFolder();
  const std::string path = WriteFile("handed.edi", Fixture("orders.x12.edi"));
  CInstanceLock lock;
  ASSERT_TRUE(lock.TryAcquire());
  CMainFrame* frame = NewHandOffFrame();
  std::atomic<int> rc{-1};
  std::atomic<bool> done{false};
  std::string error;
  std::thread second([&] {
    rc = RunProgramAndWait({"env", "XDG_DATA_HOME=" + dir_ + "/data", "XDG_STATE_HOME=" + dir_ + "/state", "timeout",
                            "20", std::string(TARNIX_BIN_DIR) + "/tarnix", "/DOC:000000101/11/0002", path},
                           &error);
    done = true;
  });
  for (int i = 0; i < 3000 && !done; ++i) {
    Pump(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  second.join();
  EXPECT_EQ(rc, 0) << error;
  ASSERT_TRUE(WaitFor([&] { return frame->GetDocumentCount() == 1; }, 500));
  CEDITreeView* tree = frame->GetActiveChild()->GetTreeView();
  const auto selectedControl = [tree] {
    const CEDIParseObject* selected = tree->GetSelectedObject();
    return selected && selected->GetKind() == CEDINodeKind::Transaction ? selected->GetProperty("control")
                                                                         : std::string("<no transaction>");
  };
  EXPECT_TRUE(WaitFor([&] { return selectedControl() == "0002"; }, 300)) << selectedControl();
  EXPECT_EQ(FromWx(tree->GetItemText(tree->GetFocusedItem())).rfind("850", 0), 0u);
  Shot("handed-over-doc-path");
  CloseFrame(frame);
}

// A virtual display of its own (Xvfb, a number it picks itself), ended with the object.
class SecondDisplay {
 public:
  SecondDisplay() {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 3);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Xvfb writes its number once it takes connections.
    std::string number;
    char c;
    while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(out[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~SecondDisplay() {
    if (pid_ > 0) EndProgram(pid_);
  }
  SecondDisplay(const SecondDisplay&) = delete;
  SecondDisplay& operator=(const SecondDisplay&) = delete;
  // ":N"; empty when it did not start.
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// One instance per user and display, also without a runtime folder (an ssh session): the
// program runs on this display, and a start with a file on a second display (a second Xvfb)
// opens a window of its own there with the file, while the first display's window shows no
// document; the file is not handed over to where the user cannot see it.
TEST_F(MainFrameTest, AStartOnAnotherDisplayOpensItsOwnWindowThere) {
  const SecondDisplay second;
  ASSERT_FALSE(second.Name().empty()) << "Xvfb did not start";
  const std::string path = WriteFile("other-display.edi", Fixture("order.edifact.edi"));
  WriteProfileInt("EDI", "DisableSplash", 1);
  WriteProfileInt("EDI", "EnableWelcome", 0);
  std::filesystem::create_directories(dir_ + "/tmp");
  // Without XDG_RUNTIME_DIR: the lock and the socket go to the temporary folder, one for both.
  const auto program = [&](const std::string& display, const std::string& file) {
    std::vector<std::string> args = {"env", "-u", "XDG_RUNTIME_DIR", "DISPLAY=" + display, "TMPDIR=" + dir_ + "/tmp",
                                     "XDG_STATE_HOME=" + dir_ + "/state", "XDG_DATA_HOME=" + dir_ + "/data",
                                     std::string(TARNIX_BIN_DIR) + "/tarnix"};
    if (!file.empty()) args.push_back(file);
    return StartProgram(args);
  };
  const char* here = std::getenv("DISPLAY");
  ASSERT_NE(here, nullptr);
  const int first = program(here, "");
  ASSERT_GT(first, 0);
  const bool firstUp = AwaitWindowShown("Corvane Tarnwell", here);
  const int other = program(second.Name(), path);
  const bool otherUp = other > 0 && AwaitWindowShown("other-display.edi - Corvane Tarnwell", second.Name());
  int status = 0;
  const bool otherRuns = other > 0 && ::waitpid(other, &status, WNOHANG) == 0;
  const std::vector<unsigned long> firstWindows = ProgramWindows(first);
  const std::string firstTitle = firstWindows.empty() ? std::string() : WindowTitle(firstWindows.back());
  ShotNow("first-display-after-a-start-on-another");
  EndProgram(other);
  EndProgram(first);
  EXPECT_TRUE(firstUp) << "the program's window did not come up on this display";
  EXPECT_TRUE(otherUp) << "no window with the file on the second display";
  EXPECT_TRUE(otherRuns) << "the start on the second display ended (it handed its file over)";
  EXPECT_EQ(firstTitle, "Corvane Tarnwell") << "the file went to the first display's window";
}

// A second start while the running window waits on a box: the program started by the user
// (`tarnix FILE`) hands its file over and ends at once; the file opens when the box is closed.
TEST_F(MainFrameTest, FileHandedOverWhileABoxIsUpOpensWhenItCloses) {
  UseOwnRuntimeFolder();
  const std::string path = WriteFile("handed.edi", Fixture("order.edifact.edi"));
  // This process is the running instance: it holds the lock the second start finds.
  CInstanceLock lock;
  ASSERT_TRUE(lock.TryAcquire());
  CMainFrame* frame = NewHandOffFrame();

  std::atomic<bool> boxUp{false};
  std::atomic<bool> boxClosed{false};
  std::atomic<bool> answeredWhileBoxUp{false};
  std::atomic<int> rc{-1};
  std::atomic<int> openedWhileBoxUp{-1};
  std::string error;
  Answers boxes([&boxUp](wxDialog*) {
    boxUp = true;
    return wxID_NONE;
  });
  std::thread second([&] {
    EXPECT_TRUE(AwaitFromThread(boxUp)) << "the box did not come";
    rc = StartSecondInstance(path, error);
    // The second start has its answer while the box still waits for the user: the running
    // window took the file at once instead of keeping the sender waiting on the box.
    answeredWhileBoxUp = !boxClosed;
    PressReturnUntil(boxClosed);
  });
  wxMessageBox("Waiting for the user", "Tarnwell", wxOK, frame);
  boxClosed = true;
  openedWhileBoxUp = frame->GetDocumentCount();
  second.join();
  EXPECT_EQ(rc, 0) << error;
  EXPECT_TRUE(answeredWhileBoxUp);
  EXPECT_EQ(openedWhileBoxUp, 0);
  ASSERT_TRUE(WaitFor([&] { return frame->GetDocumentCount() == 1; }, 3000)) << frame->GetDocumentCount();
  EXPECT_EQ(frame->GetActiveDocument()->GetPathName(), path);
  Shot("hand-off-after-box");
  CloseFrame(frame);
}

// A second start while the running window shows a file's parse-error summary: the summary
// gives way to the handed file (it closes as its OK button would), the Errors pane lists the
// messages it showed, and the handed file opens.
TEST_F(MainFrameTest, FileHandedOverClosesTheParseErrorSummary) {
  UseOwnRuntimeFolder();
  const std::string damaged = WriteFile("damaged.edi", "THIS IS NO EDI\n" + Fixture("order.edifact.edi"));
  const std::string handed = WriteFile("handed.edi", Fixture("order.edifact.edi"));
  CInstanceLock lock;
  ASSERT_TRUE(lock.TryAcquire());
  CMainFrame* frame = NewHandOffFrame();
  std::optional<Loud> loud(std::in_place);
  std::atomic<bool> summaryUp{false};
  std::atomic<bool> released{false};
  std::vector<wxString> titles;
  // The summary shows for real; any other box is answered at once.
  Answers boxes([&](wxDialog* dialog) {
    titles.push_back(dialog->GetTitle());
    if (dialog->GetTitle() != "EDI Parsing Errors") return static_cast<int>(wxID_OK);
    summaryUp = true;
    return static_cast<int>(wxID_NONE);
  });
  std::atomic<int> rc{-1};
  std::string error;
  std::thread second([&] {
    EXPECT_TRUE(AwaitFromThread(summaryUp)) << "the summary did not come";
    EXPECT_TRUE(AwaitWindowShown("EDI Parsing Errors")) << "the summary was not shown";
    rc = StartSecondInstance(handed, error);
    // Should the box stay, the user's Return ends the test instead of leaving it waiting.
    if (!AwaitFromThread(released)) PressReturnUntil(released);
  });
  const bool opened = frame->OpenDocumentFile(damaged);
  released = true;
  loud.reset();
  // The summary's messages are in the Errors pane once its document is open.
  CEDIParseErrors* pane = frame->GetErrorsPane();
  const bool paneShown = frame->GetAuiManager().GetPane(pane).IsShown();
  const std::string listed = pane->GetClipboardText();
  second.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(rc, 0) << error;
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), "EDI Parsing Errors");
  EXPECT_EQ(std::count(titles.begin(), titles.end(), wxString("EDI Parsing Errors")), 1);
  for (int i = 0; i < 100 && frame->GetDocumentCount() < 2; ++i) Pump(1);
  ASSERT_EQ(frame->GetDocumentCount(), 2);
  EXPECT_EQ(frame->GetActiveDocument()->GetPathName(), handed);
  EXPECT_TRUE(paneShown);
  EXPECT_NE(listed.find("THIS IS NO EDI"), std::string::npos) << listed;
  Shot("hand-off-closed-summary");
  CloseFrame(frame);
}

// File > Select Server from the keyboard: the server selection shows, and after OK the program
// connects the chosen server.
TEST_F(MainFrameTest, SelectServerFromTheFileMenu) {
  int chosen = 0;
  MainFrameOptions options;
  options.serverChosen = [&chosen] { ++chosen; };
  CMainFrame* frame = NewFrame(nullptr, options);
  frame->SetSize(0, 0, 800, 600);
  frame->Raise();
  Pump();
  int selections = 0;
  Answers boxes([&selections](wxDialog* dialog) {
    if (dynamic_cast<CSelectServer*>(dialog)) ++selections;
    return wxID_OK;
  });
  wxUIActionSimulator sim;
  sim.MouseMove(frame->GetScreenPosition() + wxPoint(400, 300));
  Pump();
  sim.Char('f', wxMOD_ALT);
  for (int i = 0; i < 20; ++i) Pump(1);
  sim.Char('e');
  for (int i = 0; i < 100 && selections == 0; ++i) Pump(1);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(chosen, 1);
  CloseFrame(frame);
}

// File > Select Server by the keys, beside a window manager, the window away from the screen's
// corner: the selection opens centred on the window, above it and with the keys; Cancel, clicked,
// closes it and connects nothing.
TEST_F(MainFrameTest, SelectServerOpensOverTheWindowWithTheKeys) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "placing is a window manager's: openbox did not start";
  int chosen = 0;
  MainFrameOptions options;
  options.serverChosen = [&chosen] { ++chosen; };
  CMainFrame* frame = NewFrame(nullptr, options);
  frame->SetSize(330, 240, 760, 560);
  ASSERT_TRUE(WaitFor([frame] { return PlacedOnScreen(frame); }, 300));
  Settle(10);
  bool onTop = false, centred = false, keys = false;
  wxRect placed;
  int looks = 0;
  const auto selection = [] { return ShownDialog<CSelectServer>(); };
  ModalWatch watch(20000);
  InputScript script(Steps({{Until([&] { return selection() && PlacedOnScreen(selection()); }), Until([&] {
                               onTop = OnTopWithTheKeys(selection(), frame);
                               centred = CentredOn(selection(), frame);
                               return (onTop && centred) || ++looks > 600;  // (a look each 50 ms: half a minute for a loaded manager)
                             }),
                             Do([&] {
                               placed = selection()->GetScreenRect();
                               wxWindow* focus = wxWindow::FindFocus();
                               keys = focus && wxGetTopLevelParent(focus) == selection();
                               Shot("select-server-over-window");
                             })},
                            ClickOn([&]() -> wxWindow* { return selection() ? selection()->FindWindow(wxID_CANCEL) : nullptr; })}));
  frame->Raise();
  MoveTo(frame, wxPoint(380, 280));
  PressKey('f', wxMOD_ALT);
  Settle(10);
  PressKey('e');
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
  EXPECT_TRUE(onTop) << "stacking " << ::testing::PrintToString(StackingOrder()) << ", active " << ActiveWindow();
  EXPECT_TRUE(centred) << "at " << placed.x << "," << placed.y << " over " << frame->GetScreenRect().x << ","
                       << frame->GetScreenRect().y;
  EXPECT_GT(placed.x, 100);  // not at the screen's corner
  EXPECT_GT(placed.y, 100);
  EXPECT_TRUE(keys);
  EXPECT_EQ(chosen, 0);
  CloseFrame(frame);
}

// The status bar's CAP, NUM and SCRL panes say which lock keys are on, as the keys are pressed.
TEST_F(MainFrameTest, StatusBarShowsTheLockKeys) {
  CMainFrame* frame = NewFrame();
  wxStatusBar* bar = frame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  struct Key {
    const char* name;  // for xdotool
    int pane;
    const char* shown;
  };
  for (const Key& key : {Key{"Caps_Lock", 1, "CAP"}, Key{"Num_Lock", 2, "NUM"}}) {
    SCOPED_TRACE(key.name);
    const wxString before = bar->GetStatusText(key.pane);
    const wxString after = before.empty() ? wxString(key.shown) : wxString();
    ASSERT_EQ(std::system((std::string("xdotool key ") + key.name).c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return bar->GetStatusText(key.pane) == after; })) << bar->GetStatusText(key.pane);
    // The key pressed again: as the display had it.
    ASSERT_EQ(std::system((std::string("xdotool key ") + key.name).c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return bar->GetStatusText(key.pane) == before; })) << bar->GetStatusText(key.pane);
  }
  CloseFrame(frame);
}

// The first start beside a window manager (nothing saved of the window's place): the program's
// main window comes up wholly on the display, its frame included; a place saved larger than the
// display, or off it, is brought wholly onto it.
TEST_F(MainFrameTest, TheProgramsWindowComesUpWhollyOnTheDisplay) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "placing is a window manager's: openbox did not start";
  struct Case {
    const char* what;
    int left, top, right, bottom;  // the saved place (all 0: none)
  };
  const Case cases[] = {
      {"first start", 0, 0, 0, 0},
      {"saved larger than the display", 40, 30, 40 + 1900, 30 + 1500},
      {"saved off the display", 1500, 1200, 1500 + 700, 1200 + 500},
  };
  const wxRect display = wxDisplay(0u).GetGeometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string run = dir_ + "/run-" + std::to_string(&c - cases);
    WriteProfileInt("Application", "FrameLeft", c.left);
    WriteProfileInt("Application", "FrameTop", c.top);
    WriteProfileInt("Application", "FrameRight", c.right);
    WriteProfileInt("Application", "FrameBottom", c.bottom);
    WriteProfileInt("Application", "FrameShowCmd", 1);
    WriteProfileInt("EDI", "DisableSplash", 1);
    WriteProfileInt("EDI", "EnableWelcome", 0);
    const wxRect frame = ProgramWindowFrame(ProgramWithFoldersIn(run), "Corvane Tarnwell");
    ASSERT_FALSE(frame.IsEmpty()) << "the program's window did not come up";
    EXPECT_TRUE(display.Contains(frame)) << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height
                                         << " on " << display.width << "x" << display.height;
    if (c.right == 0) {
      // The first start keeps the window's own size.
      EXPECT_GE(frame.width, 900);
      EXPECT_GE(frame.height, 600);
    }
  }
}

// The main window of the program running as `pid` once the manager has framed it and it has
// stayed put a moment (thirty seconds at most); 0 when none came. `placed` is where it stands,
// its frame included.
unsigned long AwaitProgramWindow(int pid, wxRect& placed, const wxRect& unlike = wxRect()) {
  wxRect before;
  unsigned long window = 0;
  int same = 0;
  for (int look = 0; look < 300 && same < 4; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<unsigned long> windows = ProgramWindows(pid);
    window = windows.size() == 1 ? windows.front() : 0;
    placed = window ? FramedRect(window) : wxRect();
    same = !placed.IsEmpty() && placed != unlike && placed == before ? same + 1 : 0;
    before = placed;
  }
  return same >= 4 ? window : 0;
}

// Drags with the left button from one screen point to another through the display server, in
// small steps.
bool DragOnScreen(const wxPoint& from, const wxPoint& to) {
  std::string words = "mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " sleep 0.2 mousedown 1";
  for (int i = 1; i <= 8; ++i)
    words += " sleep 0.05 mousemove " + std::to_string(from.x + (to.x - from.x) * i / 8) + " " +
             std::to_string(from.y + (to.y - from.y) * i / 8);
  words += " sleep 0.2 mouseup 1";
  return std::system(("timeout 20 xdotool " + words).c_str()) == 0;
}

// Beside a window manager: the first start puts the window in the middle of the display; the
// user moves it by its title bar and sizes it by its corner, ends the program with Ctrl+Q, and
// the next start brings the window back at that place and that size.
TEST_F(MainFrameTest, TheWindowComesBackWhereTheUserLeftIt) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "placing is a window manager's: openbox did not start";
  WriteProfileInt("EDI", "DisableSplash", 1);
  WriteProfileInt("EDI", "EnableWelcome", 0);
  const std::vector<std::string> args = ProgramWithFoldersIn(dir_ + "/run");
  const wxRect display = wxDisplay(0u).GetClientArea();

  int pid = StartProgram(args);
  ASSERT_GT(pid, 0);
  wxRect first;
  unsigned long window = AwaitProgramWindow(pid, first);
  ShotNow("placement-first-start");
  if (!window) EndProgram(pid);
  ASSERT_NE(window, 0u) << "the program's window did not come up";
  EXPECT_NEAR(first.x + first.width / 2, display.x + display.width / 2, 10) << first.x << "," << first.y;
  EXPECT_NEAR(first.y + first.height / 2, display.y + display.height / 2, 10) << first.x << "," << first.y;

  // Moved by its title bar, then sized by its lower right corner.
  const wxPoint title(first.x + first.width / 2, first.y + 8);
  EXPECT_TRUE(DragOnScreen(title, title + wxPoint(-100, -60)));
  wxRect moved;
  EXPECT_NE(AwaitProgramWindow(pid, moved, first), 0u) << "the window did not move";
  const wxPoint corner(moved.GetRight() - 1, moved.GetBottom() - 1);
  EXPECT_TRUE(DragOnScreen(corner, corner + wxPoint(-120, -80)));
  wxRect left;
  EXPECT_NE(AwaitProgramWindow(pid, left, moved), 0u) << "the window was not sized";
  ShotNow("placement-left");
  EXPECT_EQ(left.GetPosition(), moved.GetPosition());
  EXPECT_LT(left.width, moved.width);
  EXPECT_LT(left.height, moved.height);
  const std::string quit = "timeout 20 xdotool windowactivate --sync " + std::to_string(window) + " key ctrl+q";
  EXPECT_EQ(std::system(quit.c_str()), 0);
  int status = 0;
  bool ended = false;
  for (int look = 0; look < 200 && !ended; ++look) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) EndProgram(pid);
  ASSERT_TRUE(ended) << "Ctrl+Q did not end the program";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(GetProfileInt("Application", "FrameLeft", -7), left.x);
  EXPECT_EQ(GetProfileInt("Application", "FrameTop", -7), left.y);

  pid = StartProgram(args);
  ASSERT_GT(pid, 0);
  wxRect again;
  window = AwaitProgramWindow(pid, again);
  ShotNow("placement-again");
  EndProgram(pid);
  ASSERT_NE(window, 0u) << "the program's window did not come up again";
  EXPECT_EQ(again, left) << "came back at " << RectText(again) << ", left at " << RectText(left);
}

// A file without EDI text named as the program starts (the first 3,000 bytes of a program; an
// empty file), the window saved away from the display's middle: the one box saying so comes up
// once the manager has placed the window, centred on it, above it with the keys and wholly on
// the display. The key pressed (Return, Escape) answers it, and the window shows no document.
TEST_F(MainFrameTest, TheBoxForAFileNamedAtStartStandsCentredOnTheWindowWithTheKeys) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "placing is a window manager's: openbox did not start";
  const std::vector<FileWithoutEdi> cases = FilesWithoutEdi("Return", "Escape");  // the key that answers
  ASSERT_FALSE(HasFailure());
  WriteProfileInt("Application", "FrameLeft", 40);
  WriteProfileInt("Application", "FrameTop", 30);
  WriteProfileInt("Application", "FrameRight", 40 + 860);
  WriteProfileInt("Application", "FrameBottom", 30 + 600);
  WriteProfileInt("Application", "FrameShowCmd", 1);
  WriteProfileInt("EDI", "DisableSplash", 1);
  WriteProfileInt("EDI", "EnableWelcome", 0);
  const wxRect display = wxDisplay(0u).GetGeometry();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(c.name, c.bytes);
    const std::string run = dir_ + "/run-" + c.name;
    const int pid = StartProgram(ProgramWithFoldersIn(run, {path}));
    ASSERT_GT(pid, 0);
    // The program's windows, the main window first (the larger); the box's place once it has
    // held a while.
    std::vector<unsigned long> windows;
    wxRect main, box, before;
    int held = 0;
    for (int look = 0; look < 300 && held < 4; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      windows = ProgramWindows(pid);
      if (windows.size() < 2) continue;
      std::sort(windows.begin(), windows.end(), [](unsigned long a, unsigned long b) {
        const wxRect ra = FramedRect(a), rb = FramedRect(b);
        return ra.width * ra.height > rb.width * rb.height;
      });
      main = FramedRect(windows[0]);
      box = FramedRect(windows[1]);
      held = !box.IsEmpty() && !main.IsEmpty() && box == before ? held + 1 : 0;
      before = box;
    }
    ShotNow(std::string("box-at-start-") + c.name);
    const std::vector<unsigned long> stacking = StackingOrder();
    const unsigned long active = ActiveWindow();
    bool answered = false;
    if (held >= 4) {
      EXPECT_EQ(windows.size(), 2u) << "one box, not a summary of the bytes and another";
      const auto boxAt = std::find(stacking.begin(), stacking.end(), windows[1]);
      EXPECT_TRUE(boxAt != stacking.end() && std::find(boxAt, stacking.end(), windows[0]) == stacking.end())
          << "the box is not above the window: " << ::testing::PrintToString(stacking);
      EXPECT_EQ(active, windows[1]) << "the box has not the keys";
      EXPECT_NEAR(box.x + box.width / 2, main.x + main.width / 2, 40) << "not centred on the window";
      EXPECT_NEAR(box.y + box.height / 2, main.y + main.height / 2, 40) << "not centred on the window";
      EXPECT_TRUE(display.Contains(box)) << box.x << "," << box.y << " " << box.width << "x" << box.height;
      EXPECT_EQ(std::system((std::string("xdotool key ") + c.want).c_str()), 0);
      for (int look = 0; look < 50 && !answered; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answered = ProgramWindows(pid).size() == 1;
      }
      // A moment for a box that would follow.
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    const std::vector<unsigned long> after = ProgramWindows(pid);
    const std::string title = after.empty() ? std::string() : WindowTitle(after[0]);
    int status = 0;
    const bool running = ::waitpid(pid, &status, WNOHANG) == 0;
    EndProgram(pid);
    ASSERT_GE(held, 4) << "no box came up over the program's window";
    EXPECT_TRUE(answered) << c.want << " did not answer the box";
    EXPECT_TRUE(running);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], windows[0]);
    EXPECT_EQ(title, "Corvane Tarnwell") << "the window shows a document";
  }
}

// A theme chosen in the settings reaches the panes: their background and the program's own
// label and check boxes drawn on it.
TEST_F(MainFrameTest, ThemeReachesThePanesControls) {
  AddThemes(GetAppGlobals());
  CMainFrame* frame = NewFrame();
  frame->SetSize(0, 0, 900, 700);
  frame->ShowPane(ID_VIEW_DIAGNOSTICS_PANE);
  Pump();
  CDebugWindow* pane = frame->GetDiagnosticsPane();
  COurCheckbox* box = pane->GetAutoRefreshBox();
  ASSERT_NE(box, nullptr);
  const wxColour before = pane->GetBackgroundColour();
  ApplyTheme(29767);  // Office 2010 Black
  for (int i = 0; i < 20; ++i) Pump(1);
  EXPECT_EQ(pane->GetBackgroundColour(), wxColour(80, 80, 80));
  EXPECT_EQ(frame->GetFindPane()->GetBackgroundColour(), wxColour(80, 80, 80));
  EXPECT_NE(pane->GetBackgroundColour(), before);
  // What the screen shows: white text of the check box on the dark pane.
  const std::string shot = dir_ + "/theme.png";
  for (int i = 0; i < 25; ++i) {
    Pump(1);
    wxMilliSleep(20);
  }
  ASSERT_EQ(system(("import -window root '" + shot + "'").c_str()), 0);
  wxImage::AddHandler(new wxPNGHandler);
  wxImage screen(shot, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(screen.IsOk());
  const wxRect area = box->GetScreenRect();
  int white = 0, dark = 0;
  for (int y = area.y; y < area.GetBottom(); ++y)
    for (int x = area.x + 16; x < area.GetRight(); ++x) {
      if (x < 0 || y < 0 || x >= screen.GetWidth() || y >= screen.GetHeight()) continue;
      const int r = screen.GetRed(x, y), g = screen.GetGreen(x, y), b = screen.GetBlue(x, y);
      if (r > 230 && g > 230 && b > 230) ++white;
      if (std::abs(r - 80) < 6 && std::abs(g - 80) < 6 && std::abs(b - 80) < 6) ++dark;
    }
  EXPECT_GT(white, 5);
  EXPECT_GT(dark, 20);
  // The pane's toolbar row: a gradient from the theme's light grey (234) at its top down to its
  // pane grey (80) at its foot, right of the controls.
  const wxRect strip = pane->GetScreenRect();
  const int x = strip.GetRight() - 12;
  auto grey = [&](int y) {
    const int r = screen.GetRed(x, y), g = screen.GetGreen(x, y), b = screen.GetBlue(x, y);
    EXPECT_TRUE(std::abs(r - g) < 4 && std::abs(g - b) < 4) << r << "," << g << "," << b << " at row " << y - strip.y;
    return r;
  };
  ASSERT_LT(x, screen.GetWidth());
  const int top = grey(strip.y + 1), middle = grey(strip.y + 15), foot = grey(strip.y + 28);
  EXPECT_GT(top, 220);
  EXPECT_LT(foot, 95);
  EXPECT_LT(middle, top);
  EXPECT_GT(middle, foot);
  Shot("theme-black");
  SetActiveThemePalette(nullptr);
  CloseFrame(frame);
}

// "Start in folder" is where the first Open dialog of a run starts (Ctrl+O from the keyboard);
// later dialogs start where the toolkit remembers. The first Save As of a run starts there too.
TEST_F(MainFrameTest, FirstFileDialogStartsInTheStartFolder) {
  const std::string start = dir_ + "/Start Here";
  std::filesystem::create_directory(start);
  WriteProfileString("EDI", "DefaultDir", start.c_str());
  std::vector<std::string> folders;
  Answers boxes([&folders](wxDialog* dialog) {
    if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) folders.push_back(files->GetDirectory().ToStdString());
    return wxID_CANCEL;
  });
  for (const bool saveFirst : {false, true}) {
    SCOPED_TRACE(saveFirst ? "Save As first" : "Open first");
    folders.clear();
    CMainFrame* frame = NewFrame();
    frame->SetSize(0, 0, 800, 600);
    frame->Raise();
    Pump();
    if (saveFirst) {
      ASSERT_TRUE(frame->OpenDocumentFile(WriteFile("one.edi", Fixture("orders.x12.edi"))));
      Pump();
      wxCommandEvent saveAs(wxEVT_MENU, ID_FILE_SAVE_AS);
      frame->ProcessWindowEvent(saveAs);
    }
    wxUIActionSimulator sim;
    sim.MouseMove(frame->GetScreenPosition() + wxPoint(400, 300));
    Pump();
    for (int n = 0; n < 2; ++n) {
      const std::size_t before = folders.size();
      sim.Char('o', wxMOD_CONTROL);
      for (int i = 0; i < 100 && folders.size() == before; ++i) Pump(1);
    }
    ASSERT_EQ(folders.size(), saveFirst ? 3u : 2u);
    EXPECT_EQ(folders[0], start);
    for (std::size_t i = 1; i < folders.size(); ++i) EXPECT_NE(folders[i], start);
    CloseUnsaved(frame);
  }
}

}  // namespace
}  // namespace tarn::ui::test
