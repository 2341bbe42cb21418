// Dialogs and panes as an analyst meets them, each by real input through the display server:
// the segment editor on values longer than their element allows, the group sheet's Version
// cleared with the keys, Split Envelope from the tree's menu, the message text of File > Send,
// the Find pane and the status bar across the documents' tabs, and an interchange dropped on
// another document's tab. Each checks the model, the bytes saved and what the window shows.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/send_settings.h"
#include "document/shell_texts.h"
#include "app/ui/about_box.h"
#include "app/ui/child_frame.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/report_viewer.h"
#include "app/ui/send_dialogs.h"
#include "app/ui/settings_dialogs.h"
#include "app/ui/start_view.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/program_run.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/tests/window_stack.h"
#include "document/veltra_doc.h"
#include "common/app_globals.h"
#include "common/registry.h"
#include "common/settings_table.h"
#include "common/ui/small_controls.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tools/tool_texts.h"
#include "tools/ui/property_grid_control.h"
#include "tools/ui/property_sheets.h"
#include "tools/ui/search_all.h"
#include "tools/ui/segment_edit_dialog.h"
#include "tools/ui/split_dialog.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/view_texts.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

// An invoice whose BIG04 (22 characters at most) holds 28 and whose N402 (2) a state's name.
const char kLongValues810[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261214*0900*^*00401*000000411*0*T*>~\n"
    "GS*IN*SENDER*RECEIVER*20261214*0900*411*X*004010~\n"
    "ST*810*0001~\n"
    "BIG*20261214*INV-411**PO-2026-12-14-ACME-CHICAGO-7~\n"
    "N1*ST*ACME CORP~\n"
    "N4*CHICAGO*ILLINOIS*60601~\n"
    "TDS*10000~\n"
    "SE*6*0001~\n"
    "GE*1*411~\n"
    "IEA*1*000000411~\n";

// Two orders of one sender, each an interchange of its own.
const char kOrderA[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261214*0900*^*00501*000000301*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261214*0900*301*X*005010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO-A77**20261214~\n"
    "SE*3*0001~\n"
    "GE*1*301~\n"
    "IEA*1*000000301~\n";
const char kOrderB[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261215*0900*^*00501*000000302*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261215*0900*302*X*005010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO-B88**20261215~\n"
    "SE*3*0001~\n"
    "GE*1*302~\n"
    "IEA*1*000000302~\n";

// The screen point in the middle of a document's tab; (-1, -1) when its tab is not shown.
wxPoint TabCentre(wxAuiNotebook* tabs, wxWindow* page) {
  for (wxWindow* child : tabs->GetChildren()) {
    auto* strip = dynamic_cast<wxAuiTabCtrl*>(child);
    if (!strip || !strip->IsShown()) continue;
    for (std::size_t i = 0; i < strip->GetPageCount(); ++i) {
      const wxAuiNotebookPage& tab = strip->GetPage(i);
      if (tab.window == page)
        return strip->ClientToScreen(wxPoint(tab.rect.x + tab.rect.width / 2, tab.rect.y + tab.rect.height / 2));
    }
  }
  return {-1, -1};
}

// Steps that type a text through xdotool (which types the braces the toolkit's simulator does
// not).
std::vector<InputScript::Step> TypeWithXdotool(const std::string& text) {
  return {Do([text] {
            if (std::system(("xdotool type --delay 15 '" + text + "'").c_str()) != 0) ADD_FAILURE() << "xdotool failed";
          }),
          Pause(6)};
}

class DialogTrialTest : public TrialWindowTest {
 protected:
  std::string SavedBytes() {
    const std::string out = dir_ + "/saved.edi";
    EXPECT_TRUE(Doc()->OnSaveDocument(out));
    return ReadAll(out);
  }
  std::string StatusShown() const { return frame_->GetStatusBar()->GetStatusText(0).utf8_string(); }
  // File > Send To picked with the keys (Alt+F, D) from the tree, the pointer over the window.
  void PickSendToWithKeys() {
    frame_->Raise();
    MoveTo(frame_, wxPoint(500, 300));
    Tree()->SetFocus();
    Settle();
    PressKey('F', wxMOD_ALT);
    Settle(20);
    PressKey('D');
  }
  std::string FindLabelShown() const {
    auto* label = dynamic_cast<wxStaticText*>(frame_->GetFindPane()->FindWindow(kSearchTargetLabel));
    return label ? label->GetLabel().utf8_string() : std::string("(no label)");
  }
  // Clicks a document's tab.
  void ClickTab(wxWindow* child) {
    const wxPoint at = TabCentre(frame_->GetDocumentTabs(), child);
    ASSERT_NE(at, wxPoint(-1, -1));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    Settle(3);
    AwaitClickDue();
    Click(sim, false);
    Settle(20);
  }
};

// ---- the segment editor ---------------------------------------------------------------------

struct LongValueCase {
  const char* name;
  std::string bytes;
  const char* row;    // the start of the segment's row
  std::string value;  // stored longer than its element allows
  int element;        // from 0
};

// A value stored longer than its element allows opens in the editor as it is stored, with the
// element's finding on its tab; End and Backspace then shorten the value the user sees, and
// Ctrl+S saves it so.
TEST_F(DialogTrialTest, EditorShowsAStoredValueLongerThanItsElement) {
  const std::vector<LongValueCase> cases = {
      {"invoice.edi", kLongValues810, "BIG*", "PO-2026-12-14-ACME-CHICAGO-7", 3},
      {"invoice-state.edi", kLongValues810, "N4*", "ILLINOIS", 1},
      // The patient's second identifier has 16 characters where CX.1 allows 15.
      {"adt.hl7", Sample("hl7/hapi__adt_a03.txt"), "PID|", "ZZZZZZ83M64Z148R", 2},
  };
  for (const LongValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    CChildFrame* child = OpenFile(c.name, c.bytes);
    ASSERT_NE(child, nullptr);
    CEDITxn* txn = Doc()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
    ClickObject(txn);
    ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == txn; }));
    CEDIListView* list = List();
    const int row = RowStarting(list, c.row);
    const std::size_t at = list->GetRows().GetCellText(row, 1).find(c.value);
    ASSERT_NE(at, std::string::npos);
    const int element = c.element;
    const auto control = EditorValueControl(element);
    const auto button = [](int id) {
      return [id]() -> wxWindow* { return ShownDialog<CSegmentEdit>() ? ShownDialog<CSegmentEdit>()->FindWindow(id) : nullptr; };
    };
    std::string shown, finding, refused;
    int tabImage = -1;
    CloseLeftOpen<CSegmentEdit> rescue("editor", 30);
    EXPECT_TRUE(RunScript(Steps({
        ClickAtStep(list, ValuePoint(list, row, static_cast<int>(at) + 1), true),
        ClickOn(control),
        {Do([&] {
          CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
          if (auto* edit = dynamic_cast<wxTextCtrl*>(control())) shown = edit->GetValue().utf8_string();
          const auto& tabs = editor->GetModel().Tabs();
          for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].element == element) {
              finding = tabs[i].message;
              tabImage = editor->GetTabs()->GetPageImage(i);
            }
          ShotNow(std::string("editor-long-value-") + c.name);
        })},
        KeyPress(WXK_END),
        KeyPress(WXK_BACK),
        ClickOn(button(wxID_OK)),
        {Pause(10), Do([&] {
           if (CSegmentEdit* editor = ShownDialog<CSegmentEdit>()) {
             refused = editor->GetLastMessage();
             ClickNow(editor->FindWindow(wxID_CANCEL));
           }
         }),
         Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
    })));
    EXPECT_EQ(shown, c.value);
    EXPECT_FALSE(finding.empty());
    EXPECT_EQ(tabImage, 0);
    EXPECT_EQ(refused, "");
    const std::string shortened = c.value.substr(0, c.value.size() - 1);
    EXPECT_EQ(SavedBytes(), Replaced(c.bytes, c.value, shortened));
    CloseUnsaved(child);
    Settle(10);
  }
}

// ---- the group sheet ------------------------------------------------------------------------

// The group clicked in the tree, Alt+Enter, the Version cell clicked, Ctrl+A and Backspace, OK:
// the sheet says "Version cannot be left blank." and stays open with the empty Version; Cancel
// then leaves GS08 and the file as they were.
TEST_F(DialogTrialTest, GroupVersionClearedWithTheKeysKeepsTheSheetOpen) {
  Loud loud;
  for (const char* sample : {"x12/edinet__204-MGCTLYST-SAMPLE.EDI", "x12/imsweb__x12_multiple_isa.txt"}) {
    SCOPED_TRACE(sample);
    CChildFrame* child = OpenSample(sample);
    ASSERT_NE(child, nullptr);
    // What a save writes before the sheet (a save puts right what the file's trailers count, and
    // the document then holds the bytes saved, read anew).
    const std::string before = SavedBytes();
    CEDIGrp* group = Doc()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
    const std::string version = group->GetProperty(EDIKey::kVersion);
    ASSERT_FALSE(version.empty());
    ClickObject(group);
    const auto grid = []() -> CHalvernPropertyGridControl* {
      CGridSheet* sheet = ShownDialog<CGridSheet>();
      return sheet ? sheet->GetGrid() : nullptr;
    };
    const auto button = [](int id) {
      return [id]() -> wxWindow* { return ShownDialog<CGridSheet>() ? ShownDialog<CGridSheet>()->FindWindow(id) : nullptr; };
    };
    MessageBoxesAnswered told;
    bool openAfterOk = false;
    std::string shownAfterOk = "(no sheet)";
    auto sim = std::make_shared<wxUIActionSimulator>();
    CloseLeftOpen<CGridSheet> rescue("group-sheet", 30);
    EXPECT_TRUE(RunScript(Steps({
        KeyPress(WXK_RETURN, wxMOD_ALT),
        {Until([grid] { return grid() && grid()->IsShownOnScreen(); }), Pause(4),
         Do([sim, grid] { sim->MouseMove(ValueCellOnScreen(grid(), "General", "Version")); }), Pause(3),
         Until([] { return ClickDue(); }), Do([sim] { Click(*sim, false); }), Pause(6)},
        KeyPress('A', wxMOD_CONTROL),
        KeyPress(WXK_BACK),
        {Pause(4), Do([] { ShotNow("group-sheet-version-cleared"); })},
        ClickOn(button(wxID_OK)),
        {Pause(10), Do([&] {
           openAfterOk = ShownDialog<CGridSheet>() != nullptr;
           if (CHalvernPropertyGridControl* g = grid())
             if (wxPGProperty* p = g->FindRowProperty("General", "Version")) shownAfterOk = p->GetValueAsString().utf8_string();
         })},
        ClickOn(button(wxID_CANCEL)),
        {Until([] { return ShownDialog<CGridSheet>() == nullptr; })},
    })));
    EXPECT_EQ(told.Texts(), std::vector<std::string>{"Version cannot be left blank."});
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(shownAfterOk, "");
    EXPECT_EQ(group->GetProperty(EDIKey::kVersion), version);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(SavedBytes(), before);
    CloseUnsaved(child);
    Settle(10);
  }
}

// ---- Split Envelope --------------------------------------------------------------------------

// Split Envelope picked from the interchange's menu in the tree: the pattern has the keys as the
// dialog opens and takes "abc" as typed. A pattern that gives every part one name is refused
// with the reason before anything is written, and the dialog stays; "{seq}" then writes a file
// for each transaction.
TEST_F(DialogTrialTest, SplitFromTheTreeMenuKeepsTheTypedPatternAndRefusesOneFileForTwoParts) {
  CChildFrame* child = OpenSample("x12/pyx12__multiple_st_loops.txt");
  ASSERT_NE(child, nullptr);
  CEDIEnv* env = Doc()->GetFile()->GetFirstEnvelope();
  ClickObject(env);
  const std::string out = dir_ + "/split";
  fs::create_directories(out);
  const auto dialog = [] { return ShownDialog<CDlgSplitEnvelope>(); };
  const auto ok = [dialog]() -> wxWindow* { return dialog() ? dialog()->FindWindow(wxID_OK) : nullptr; };
  CloseLeftOpen<CDlgSplitEnvelope> rescue("split", 60);
  MessageBoxesAnswered told;
  bool focusedAtOpen = false, centred = false, openAfterRefusal = false, nothingWritten = false;
  int focusLooks = 0;
  std::string typed, focusAtOpen;
  std::vector<std::string> names;
  InputScript script(Steps({
      {Until([dialog] { return dialog() && dialog()->IsShownOnScreen(); }), Pause(6)},
      // Asked of the toolkit: after a popup menu the window's own record of the focus may still
      // name the tree, and the toolkit hands the focus over once the menu's grab has ended.
      {Until([&] {
         focusedAtOpen = gtk_widget_has_focus(static_cast<GtkWidget*>(dialog()->GetPattern()->GetHandle()));
         return focusedAtOpen || ++focusLooks > 60;
       }),
       Do([&] {
         wxWindow* focus = wxWindow::FindFocus();
         focusAtOpen = focus ? (wxString(focus->GetClassInfo()->GetClassName()) + " " + focus->GetName()).utf8_string()
                             : std::string("nothing");
         centred = CentredOn(dialog(), frame_);
       })},
      Typing("abc"),
      {Pause(4), Do([&] { typed = dialog()->GetPattern()->GetValue().utf8_string(); })},
      KeyPress('A', wxMOD_CONTROL),
      TypeWithXdotool(out + "/{env}.edi"),
      // (the keys typed by xdotool arrive one by one: the names are read once all of them have)
      {Until([&] { return dialog()->GetPattern()->GetValue().utf8_string() == out + "/{env}.edi"; }), Do([&] {
        names = dialog()->GetNames();
        ShotNow("split-colliding-names");
      })},
      ClickOn(ok),
      {Pause(10), Do([&] {
         openAfterRefusal = dialog() != nullptr;
         nothingWritten = fs::is_empty(out);
       })},
      KeyPress('A', wxMOD_CONTROL),
      TypeWithXdotool(out + "/part{seq}.edi"),
      {Until([&] { return dialog()->GetPattern()->GetValue().utf8_string() == out + "/part{seq}.edi"; })},
      ClickOn(ok),
      {Until([dialog] { return dialog() == nullptr; })},
  }));
  {
    PickFromNextPopup pick({'s'});  // "&Split Envelope..."
    const wxTreeItemId item = Tree()->FindObjectItem(env);
    wxRect rect;
    ASSERT_TRUE(Tree()->GetBoundingRect(item, rect, true));
    MoveTo(Tree(), rect.GetPosition() + wxPoint(6, rect.height / 2));
    AwaitClickDue();
    wxUIActionSimulator sim;
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    NoteClick();
    EXPECT_TRUE(pick.Wait());
  }
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
  EXPECT_TRUE(focusedAtOpen) << focusAtOpen;
  EXPECT_TRUE(centred);
  EXPECT_EQ(typed, "abc");
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(std::count(names.begin(), names.end(), names[0]), 4);
  const std::string collide = "Two parts of the split would be written to the same file '" + out + "/" + names[0] +
                              "' (put {seq} into the pattern)";
  EXPECT_EQ(told.Texts(), (std::vector<std::string>{collide, "Splitting complete."}));
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_TRUE(nothingWritten);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(fs::exists(out + "/part" + std::to_string(i) + ".edi")) << i;
  EXPECT_FALSE(Doc()->IsModified());
}

// ---- a name given relative to the current folder --------------------------------------------

// The title of the program's window that is up (the last one the manager keeps), looked at until
// it is `title` (a minute at most); the last title seen.
std::string AwaitProgramTitle(int pid, const std::string& title) {
  std::string seen;
  for (int look = 0; look < 600 && seen != title; ++look) {
    const std::vector<unsigned long> windows = ProgramWindows(pid);
    seen = windows.empty() ? std::string() : WindowTitle(windows.back());
    if (seen != title) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return seen;
}

// Sends keys to the program's window (activated through the manager); whether xdotool ran.
bool KeysToProgram(int pid, const std::string& keys) {
  const std::vector<unsigned long> windows = ProgramWindows(pid);
  if (windows.empty()) return false;
  const std::string command = "xdotool windowactivate --sync " + std::to_string(windows.back()) +
                              " key --clearmodifiers --delay 120 " + keys + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Waits up to half a minute for a program to end; its exit code, -1 when it did not end (it is
// then ended).
int AwaitProgramEnd(int pid) {
  int status = 0;
  for (int look = 0; look < 300; ++look) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EndProgram(pid);
  return -1;
}

// A file named relative to the folder the program is started from (`tarnix 837p.edi` in the
// file's folder, as from a shell) is kept by its whole path: closed with Alt+F4, the program's
// recent list holds the whole path, and a start from another folder opens it with File > 1
// (Alt+F, 1). In the window, a file opened by a relative name shows its whole path in the tab's
// tip and in the Diagnostics pane, and Split Envelope proposes the file's own folder.
TEST_F(DialogTrialTest, ARelativeNameFromTheCommandLineIsKeptWhole) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "openbox did not start";
  const std::string work = dir_ + "/work", elsewhere = dir_ + "/elsewhere";
  fs::create_directories(work);
  fs::create_directories(elsewhere);
  const std::string whole = work + "/837p.edi";
  std::ofstream(whole, std::ios::binary) << Fixture("orders.x12.edi");
  WriteProfileInt("EDI", "DisableSplash", 1);
  WriteProfileInt("EDI", "EnableWelcome", 0);
  const std::string run = dir_ + "/run-relative";
  fs::create_directories(run);
  const auto program = [&](const std::string& folder, const std::string& file) {
    std::vector<std::string> args = {"env", "--chdir=" + folder, "XDG_RUNTIME_DIR=" + run,
                                     "XDG_STATE_HOME=" + run + "/state", "XDG_DATA_HOME=" + run + "/data",
                                     std::string(TARNIX_BIN_DIR) + "/tarnix"};
    if (!file.empty()) args.push_back(file);
    return StartProgram(args);
  };
  const std::string title = "837p.edi - Corvane Tarnwell";
  const int first = program(work, "837p.edi");
  ASSERT_GT(first, 0);
  EXPECT_EQ(AwaitProgramTitle(first, title), title);
  EXPECT_TRUE(KeysToProgram(first, "alt+F4"));
  EXPECT_EQ(AwaitProgramEnd(first), 0) << "Alt+F4 did not close the program";
  EXPECT_EQ(ReadEntryText(setting::kRecentFiles, "File1"), whole);

  const int second = program(elsewhere, "");
  ASSERT_GT(second, 0);
  EXPECT_EQ(AwaitProgramTitle(second, "Corvane Tarnwell"), "Corvane Tarnwell");
  EXPECT_TRUE(KeysToProgram(second, "alt+f 1"));
  EXPECT_EQ(AwaitProgramTitle(second, title), title) << "File > 1 did not open the file from another folder";
  ShotNow("recent-file-from-another-folder");
  EXPECT_EQ(ProgramWindows(second).size(), 1u) << "a box came up";
  EXPECT_TRUE(KeysToProgram(second, "alt+F4"));
  EXPECT_EQ(AwaitProgramEnd(second), 0);
  EXPECT_EQ(ReadEntryText(setting::kRecentFiles, "File1"), whole) << "the entry was dropped";

  // In this window: the file opened by its relative name from its folder, then looked at from
  // another.
  const fs::path before = fs::current_path();
  fs::current_path(work);
  const bool opened = frame_->OpenDocumentFile("837p.edi");
  fs::current_path(elsewhere);
  ASSERT_TRUE(opened);
  EXPECT_EQ(Doc()->GetPathName(), whole);
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  EXPECT_EQ(tabs->GetPageToolTip(tabs->GetSelection()).utf8_string(), whole);
  EXPECT_EQ(frame_->GetRecentFiles().front(), whole);
  ASSERT_NE(frame_->GetDiagnosticsPane(), nullptr);
  wxListView* diagnostics = frame_->GetDiagnosticsPane()->GetList();
  std::vector<std::string> openedRows;
  for (long row = 0; row < diagnostics->GetItemCount(); ++row) {
    const std::string text = diagnostics->GetItemText(row, 2).utf8_string();
    if (text.rfind("Opened '", 0) == 0) openedRows.push_back(text);
  }
  EXPECT_EQ(openedRows, std::vector<std::string>{"Opened '" + whole + "'"});
  ClickObject(Doc()->GetFile()->GetFirstEnvelope());
  const auto dialog = [] { return ShownDialog<CDlgSplitEnvelope>(); };
  CloseLeftOpen<CDlgSplitEnvelope> rescue("split-relative", 60);
  std::string folder;
  InputScript script(Steps({
      {Until([dialog] { return dialog() && dialog()->IsShownOnScreen(); }), Pause(4),
       Do([&] { folder = dialog()->GetFolder()->GetValue().utf8_string(); })},
      KeyPress(WXK_ESCAPE),
      {Until([dialog] { return dialog() == nullptr; })},
  }));
  StartSplitWithKeys();
  const bool done = WaitFor([&] { return script.Done(); }, 3000);
  fs::current_path(before);
  ASSERT_TRUE(done);
  while (!folder.empty() && folder.size() > 1 && folder.back() == '/') folder.pop_back();
  EXPECT_EQ(folder, work) << "the split's folder is not the file's";
}

// ---- File > Send ----------------------------------------------------------------------------

// File > Send, "Add Message Text" clicked: the message's edit has the keys at once, so a text
// typed with spaces goes into the message (a space on OK would close the box), and OK keeps it.
TEST_F(DialogTrialTest, MessageTextTakesTheKeysAsItOpens) {
  Loud loud;
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  const auto sendTo = [] { return ShownDialog<CSendTo>(); };
  const auto message = [] { return ShownDialog<CSendToMessage>(); };
  const auto click = [](auto find, int id) {
    return ClickOn([find, id]() -> wxWindow* { return find() ? find()->FindWindow(id) : nullptr; });
  };
  bool focused = false, centred = false;
  std::string kept, buttonAfter;
  ModalWatch watch;
  InputScript script(Steps({
      {Until([sendTo] { return sendTo() && sendTo()->IsShownOnScreen(); }), Pause(6)},
      click(sendTo, kIdMessageText),
      {Until([message] { return message() && message()->IsShownOnScreen(); }), Pause(6), Do([&] {
         focused = wxWindow::FindFocus() == message()->GetEdit();
         centred = CentredOn(message(), sendTo());
       })},
      Typing("Orders of today. Second line."),
      {Pause(4), Do([] { ShotNow("send-message-typed"); })},
      click(message, wxID_OK),
      {Until([message] { return message() == nullptr; }), Do([&] {
         kept = sendTo()->GetValues().message;
         buttonAfter = sendTo()->FindWindow(kIdMessageText)->GetLabel().utf8_string();
       })},
      click(sendTo, wxID_CANCEL),
      {Until([sendTo] { return sendTo() == nullptr; })},
  }));
  PickSendToWithKeys();
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
  EXPECT_TRUE(focused);
  EXPECT_TRUE(centred);
  EXPECT_EQ(kept, "Orders of today. Second line.");
  EXPECT_EQ(buttonAfter, "Edit Message Text");
}

// File > Send with an address stored: the To field has the keys with its text selected, so what
// is typed replaces the address instead of going after it; the buttons stand Cancel | OK, as in
// every other dialog. Cancel keeps the stored address.
TEST_F(DialogTrialTest, SendToTypingReplacesTheStoredAddressAndCancelStandsBeforeOk) {
  Loud loud;
  SendToSettings stored = LoadSendToSettings();
  stored.to = "old@example.com";
  SaveSendToSettings(stored);
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  const auto sendTo = [] { return ShownDialog<CSendTo>(); };
  const auto to = [sendTo] { return dynamic_cast<wxTextCtrl*>(sendTo()->FindWindow(kIdSendTo)); };
  bool focused = false;
  std::string shown, typed;
  wxRect cancel, ok;
  ModalWatch watch;
  InputScript script(Steps({
      {Until([sendTo] { return sendTo() && sendTo()->IsShownOnScreen(); }), Pause(6), Do([&] {
         focused = wxWindow::FindFocus() == to();
         shown = to()->GetValue().utf8_string();
         cancel = sendTo()->FindWindow(wxID_CANCEL)->GetScreenRect();
         ok = sendTo()->FindWindow(wxID_OK)->GetScreenRect();
       })},
      Typing("buyer"),
      {Pause(4), Do([&] {
         ShotNow("send-to-typed");
         typed = to()->GetValue().utf8_string();
       })},
      ClickOn([sendTo]() -> wxWindow* { return sendTo() ? sendTo()->FindWindow(wxID_CANCEL) : nullptr; }),
      {Until([sendTo] { return sendTo() == nullptr; })},
  }));
  PickSendToWithKeys();
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
  EXPECT_TRUE(focused);
  EXPECT_EQ(shown, "old@example.com");
  EXPECT_EQ(typed, "buyer");
  EXPECT_LT(cancel.GetRight(), ok.GetLeft());
  EXPECT_EQ(cancel.y, ok.y);
  EXPECT_EQ(LoadSendToSettings().to, "old@example.com");
}

// ---- where the keys start ---------------------------------------------------------------------

// Options, Transaction Properties and About open with the keys in their first field, not on a
// button, centred on the main window and wholly over it: Tools > Options in the default view's
// choice, Alt+Enter on an X12 transaction in its transaction set, Help > About in the licences'
// text. Esc then closes each.
TEST_F(DialogTrialTest, OptionsPropertiesAndAboutOpenWithTheKeysInTheirFirstField) {
  Loud loud;
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  const CEDITxn* txn = Doc()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<wxDialog*()> shown;
    std::function<wxWindow*(wxDialog*)> first;
  };
  const Case cases[] = {
      {"Tools > Options",
       [] {
         PressKey('T', wxMOD_ALT);
         Settle(20);
         PressKey('O');
       },
       [] { return ShownDialog<COptionsDlg>(); },
       [](wxDialog* d) -> wxWindow* {
         return static_cast<COptionsDlg*>(d)->Controls().choices[&setting::kDefaultView];
       }},
      {"Alt+Enter on a transaction",
       [this, txn] {
         ClickObject(txn);
         Settle(10);
         PressKey(WXK_RETURN, wxMOD_ALT);
       },
       [] { return ShownDialog<CTxnPropertySheet>(); },
       [](wxDialog* d) -> wxWindow* { return static_cast<CTxnPropertySheet*>(d)->TxnCombo(); }},
      {"Help > About",
       [] {
         PressKey('H', wxMOD_ALT);
         Settle(20);
         PressKey('A');
       },
       [] { return ShownDialog<CAboutDlg>(); },
       [](wxDialog* d) -> wxWindow* {
         for (wxWindow* child : d->GetChildren())
           if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && text->IsMultiLine()) return text;
         return nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool inFirst = false, onButton = true, centred = false, inside = false;
    int width = 0;
    std::string focusClass = "(none)";
    ModalWatch watch;
    InputScript script(Steps({
        {Until([&c] { return c.shown() && c.shown()->IsShownOnScreen(); }), Pause(6), Do([&] {
           wxWindow* focus = wxWindow::FindFocus();
           if (focus) focusClass = wxString(focus->GetClassInfo()->GetClassName()).utf8_string();
           inFirst = focus && focus == c.first(c.shown());
           onButton = dynamic_cast<wxButton*>(focus) != nullptr;
           centred = CentredOn(c.shown(), frame_);
           inside = frame_->GetScreenRect().Contains(c.shown()->GetScreenRect());
           width = c.shown()->GetSize().x;
           ShotNow(std::string("first-field-") + c.shown()->GetTitle().utf8_string());
         })},
        KeyPress(WXK_ESCAPE),
        {Until([&c] { return c.shown() == nullptr; })},
    }));
    frame_->Raise();
    c.open();
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
    EXPECT_TRUE(inFirst) << focusClass;
    EXPECT_FALSE(onButton);
    // Centred on the main window and wholly on it.
    EXPECT_TRUE(centred);
    EXPECT_TRUE(inside);
    // (no wider than the main window as the program first makes it)
    EXPECT_LE(width, 1000);
    Settle(10);
  }
}

// ---- pictures on the screen ----------------------------------------------------------------------

// The colour at a point of a picture (black outside it).
wxColour PixelAt(const wxImage& image, const wxPoint& at) {
  if (!image.IsOk() || at.x < 0 || at.y < 0 || at.x >= image.GetWidth() || at.y >= image.GetHeight()) return *wxBLACK;
  return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

// Whether each channel lies within `slack` of the other colour's.
bool Near(const wxColour& a, const wxColour& b, int slack = 4) {
  return std::abs(a.Red() - b.Red()) <= slack && std::abs(a.Green() - b.Green()) <= slack &&
         std::abs(a.Blue() - b.Blue()) <= slack;
}

std::string Rgb(const wxColour& c) { return c.GetAsString(wxC2S_CSS_SYNTAX).utf8_string(); }

// How many pixels of a rectangle (screen coordinates) are near white.
int WhitePixels(const wxImage& screen, const wxRect& area) {
  int white = 0;
  for (int y = area.y; y < area.GetBottom(); ++y)
    for (int x = area.x; x < area.GetRight(); ++x) white += Near(PixelAt(screen, wxPoint(x, y)), *wxWHITE, 30);
  return white;
}

// Help > About opened with the keys shows its picture's subtitle clear of the band of marks below
// it: on the screen not one pixel of the marks' colour lies on the subtitle, while the band is
// drawn.
TEST_F(DialogTrialTest, AboutShowsItsSubtitleClearOfTheMarks) {
  const auto about = [] { return ShownDialog<CAboutDlg>(); };
  const wxSize picture(460, 130);
  const wxColour mark = ProductMarkColour();
  int onSubtitle = -1, inBand = -1;
  ModalWatch watch;
  InputScript script(Steps({
      {Until([about] { return about() && about()->IsShownOnScreen(); }), Pause(10), Do([&] {
         CAboutDlg* box = about();
         const wxPoint origin = box->ClientToScreen(wxPoint((box->GetClientSize().x - picture.x) / 2, 0));
         const wxImage screen = DisplayImage(dir_ + "/about.png");
         ShotNow("about-by-keys");
         const wxRect subtitle = ProductSubtitleRect(picture);
         onSubtitle = inBand = 0;
         for (int y = 0; y < picture.y; ++y)
           for (int x = 0; x < picture.x; ++x) {
             if (!Near(PixelAt(screen, origin + wxPoint(x, y)), mark, 2)) continue;
             if (subtitle.Contains(x, y)) ++onSubtitle;
             else if (y > subtitle.GetBottom()) ++inBand;
           }
       })},
      KeyPress(WXK_ESCAPE),
      {Until([about] { return about() == nullptr; })},
  }));
  frame_->Raise();
  Settle();
  PressKey('H', wxMOD_ALT);
  Settle(20);
  PressKey('A');
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
  EXPECT_EQ(onSubtitle, 0);
  EXPECT_GT(inBand, 100);
}

// ---- the Find pane and the status bar across tabs ---------------------------------------------

// One document in the Text view with its line breaks, another in the HTML view; the Find pane
// shown by View > Find Pane names the view in front, and a click on either tab brings its view's
// name to the pane and its own status: the line-break note only under the Text view.
TEST_F(DialogTrialTest, FindPaneAndStatusFollowTheTabInFront) {
  WriteProfileInt("View", "TextViewLineBreaks", 1);
  WriteProfileInt("View", "DefaultView", 2);
  CChildFrame* text = OpenSample("x12/nodex12__856.edi");
  ASSERT_NE(text, nullptr);
  ClickObject(Doc()->GetFile()->GetFirstEnvelope());
  ASSERT_TRUE(WaitFor([&] { return StatusShown() == viewtext::kLineBreakStatus; }, 500)) << StatusShown();
  WriteProfileInt("View", "DefaultView", 0);
  CChildFrame* html = OpenFile("orders.edi", kOrderA);
  ASSERT_NE(html, nullptr);
  ClickObject(Doc()->GetFile()->GetFirstEnvelope());
  Settle(30);
  // View > Find Pane (when it is hidden).
  frame_->Raise();
  if (!frame_->GetFindPane()->IsShownOnScreen()) {
    PressKey('V', wxMOD_ALT);
    Settle(20);
    PressKey('F');
    Settle(20);
  }
  ASSERT_TRUE(WaitFor([&] { return frame_->GetFindPane()->IsShownOnScreen(); }));
  const std::string labelAtShow = FindLabelShown();
  const std::string statusOnHtml = StatusShown();
  ClickTab(text);
  ASSERT_TRUE(WaitFor([&] { return frame_->GetActiveChild() == text; }));
  const std::string labelOnText = FindLabelShown();
  const std::string statusOnText = StatusShown();
  ClickTab(html);
  ASSERT_TRUE(WaitFor([&] { return frame_->GetActiveChild() == html; }));
  Shot("find-pane-across-tabs");
  EXPECT_EQ(labelAtShow, "Find in HTML view");
  EXPECT_NE(statusOnHtml, viewtext::kLineBreakStatus);
  EXPECT_EQ(labelOnText, "Find in Text view");
  EXPECT_EQ(statusOnText, viewtext::kLineBreakStatus);
  EXPECT_EQ(FindLabelShown(), "Find in HTML view");
  EXPECT_NE(StatusShown(), viewtext::kLineBreakStatus);
  EXPECT_FALSE(html->GetDocument()->IsModified());
  EXPECT_FALSE(text->GetDocument()->IsModified());
}

// ---- back to a document with Ctrl+PgUp ---------------------------------------------------------

// Two documents; in the first an interchange clicked in the tree. Ctrl+PgDn to the second and
// Ctrl+PgUp back: the first document's tree has the keys, so Down moves its caret to the
// next item with no click first.
TEST_F(DialogTrialTest, ArrowsMoveInTheTreeAfterCtrlPgUpBack) {
  Loud loud;
  CChildFrame* first = OpenSample("x12/imsweb__x12_multiple_isa.txt");
  ASSERT_NE(first, nullptr);
  CEDITreeView* tree = Tree();
  const CEDIEnv* env = Doc()->GetFile()->GetFirstEnvelope();
  ClickObject(env);
  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == tree; }));
  const wxTreeItemId before = tree->GetFocusedItem();
  ASSERT_EQ(before, tree->FindObjectItem(env));
  const wxTreeItemId next = tree->GetNextVisible(before);
  ASSERT_TRUE(next.IsOk());
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  ASSERT_NE(frame_->GetActiveChild(), first);
  PressKey(WXK_PAGEUP, wxMOD_CONTROL);
  Settle(40);
  ASSERT_EQ(frame_->GetActiveChild(), first);
  // Ctrl+PgDn to the other document and Ctrl+PgUp back.
  const auto thereAndBack = [&] {
    PressKey(WXK_PAGEDOWN, wxMOD_CONTROL);
    Settle(40);
    ASSERT_NE(frame_->GetActiveChild(), first);
    PressKey(WXK_PAGEUP, wxMOD_CONTROL);
    Settle(40);
    ASSERT_EQ(frame_->GetActiveChild(), first);
  };
  thereAndBack();
  wxWindow* focus = wxWindow::FindFocus();
  EXPECT_EQ(focus, tree) << (focus ? focus->GetClassInfo()->GetClassName() : L"(none)");
  PressKey(WXK_DOWN);
  Settle(20);
  ShotNow("ctrl-pgup-then-down");
  EXPECT_EQ(tree->GetFocusedItem(), next);

  // The second view clicked: it is the one that has the keys again after the round.
  wxWindow* view = first->GetSecondView()->GetWindow();
  ClickAt(view, wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 3));
  Settle(20);
  wxWindow* inView = wxWindow::FindFocus();
  ASSERT_TRUE(inView && (inView == view || view->IsDescendant(inView)))
      << (inView ? inView->GetClassInfo()->GetClassName() : L"(none)");
  thereAndBack();
  EXPECT_EQ(wxWindow::FindFocus(), inView);
}

// ---- an interchange dropped on another document's tab -------------------------------------------

// The interchange of one document dragged with the left button onto the tab of another document
// of the same standard is copied to the end of that document; the document it came from stays
// as it was.
TEST_F(DialogTrialTest, InterchangeDroppedOnAnotherDocumentsTabIsCopiedThere) {
  CChildFrame* target = OpenFile("b.edi", kOrderB);
  ASSERT_NE(target, nullptr);
  CChildFrame* source = OpenFile("a.edi", kOrderA);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(frame_->GetActiveChild(), source);
  CEDITreeView* tree = source->GetTreeView();
  CEDIEnv* env = source->GetDocument()->GetFile()->GetFirstEnvelope();
  const wxTreeItemId item = tree->FindObjectItem(env);
  ClickObject(env);
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
  const wxPoint tab = TabCentre(frame_->GetDocumentTabs(), target);
  ASSERT_NE(tab, wxPoint(-1, -1));
  std::atomic<int> begun{0};
  tree->Bind(wxEVT_TREE_BEGIN_DRAG, [&begun](wxTreeEvent& e) {
    ++begun;
    e.Skip();
  });
  const int targetIndex = frame_->GetDocumentTabs()->GetPageIndex(target);
  int over = 0;
  EXPECT_EQ(DragThroughDisplay(tree->ClientToScreen(rect.GetPosition() + wxPoint(6, rect.height / 2)), tab, "", begun,
                               [&] {
                                 wxAuiNotebook* tabs = frame_->GetDocumentTabs();
                                 if (tabs->HitTest(tabs->ScreenToClient(wxGetMousePosition())) != targetIndex) return false;
                                 return ++over > 6;
                               }),
            "");
  Settle(20);
  EXPECT_EQ(begun.load(), 1);
  CEDIFile* file = target->GetDocument()->GetFile();
  ASSERT_NE(file->GetFirstEnvelope(), nullptr);
  ASSERT_NE(file->GetFirstEnvelope()->GetNext(), nullptr);
  EXPECT_EQ(file->GetFirstEnvelope()->GetNext()->GetProperty(EDIKey::kControl), env->GetProperty(EDIKey::kControl));
  EXPECT_TRUE(target->GetDocument()->IsModified());
  EXPECT_FALSE(source->GetDocument()->IsModified());
  const std::string out = dir_ + "/dropped.edi";
  ASSERT_TRUE(target->GetDocument()->OnSaveDocument(out));
  const std::string saved = ReadAll(out);
  EXPECT_EQ(saved.rfind(kOrderB, 0), 0u) << saved;
  // (The copy's own delimiters are the paste's business: its values are looked for here.)
  EXPECT_NE(saved.find("BEG*00*SA*PO-A77**20261214"), std::string::npos) << saved;
  EXPECT_NE(saved.find("IEA*1*000000301"), std::string::npos) << saved;
  const std::string kept = dir_ + "/source.edi";
  ASSERT_TRUE(source->GetDocument()->OnSaveDocument(kept));
  EXPECT_EQ(ReadAll(kept), kOrderA);
}

// ---- viewers ---------------------------------------------------------------------------------

// A report viewer opened from a window that reaches past the screen's edge opens whole on the
// display, as near the middle of the window as that allows.
TEST_F(DialogTrialTest, ReportViewerOpensWholeOnTheDisplay) {
  const wxRect area = wxDisplay(0u).GetClientArea();
  frame_->SetSize(area.GetRight() - 500, area.GetBottom() - 400, 1100, 760);
  Settle(20);
  const std::string page = WriteFile("report.html", "<html><body><p>Report</p></body></html>");
  CReportViewer* viewer = ShowReportViewer(frame_, "Report", page);
  ASSERT_TRUE(WaitFor([&] { return viewer->IsShownOnScreen(); }));
  Settle(20);
  Shot("report-viewer-placed");
  const wxRect placed = viewer->GetScreenRect();
  viewer->Destroy();
  Settle(10);
  EXPECT_TRUE(area.Contains(placed)) << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height;
}

// ---- themes --------------------------------------------------------------------------------------

// The strip of a document tab (where its tab is drawn).
wxWindow* TabStripOf(wxAuiNotebook* tabs, wxWindow* page) {
  wxAuiTabCtrl* strip = nullptr;
  int at = 0;
  return tabs->FindTab(page, &strip, &at) ? strip : nullptr;
}

// Points of the main window's surfaces clear of tools, texts and tabs: the status bar's first
// field, the tool bar's free end, the tab strip's free end.
struct WindowSurfacePoints {
  wxPoint status, tools, strip;
};
WindowSurfacePoints SurfacePointsOf(CMainFrame* frame) {
  WindowSurfacePoints p;
  const wxRect status = frame->GetStatusBar()->GetScreenRect();
  p.status = wxPoint(status.x + status.width * 3 / 5, status.y + status.height / 2);
  const wxRect tools = frame->GetToolBar()->GetScreenRect();
  p.tools = wxPoint(tools.GetRight() - 12, tools.y + tools.height / 2);
  wxAuiNotebook* tabs = frame->GetDocumentTabs();
  wxWindow* strip = TabStripOf(tabs, tabs->GetPage(tabs->GetSelection()));
  const wxRect bar = strip ? strip->GetScreenRect() : wxRect();
  p.strip = wxPoint(bar.GetRight() - 40, bar.y + bar.height / 2);
  return p;
}

// Tools > Settings opened with the keys, the theme list clicked open and Office 2010 Black
// picked from it with the arrow keys and Enter: at once the sheet (its page, its own surface,
// its group boxes' and the field's labels) and the main window (status bar, tool bar, tab strip)
// take the theme's colours as the screen shows them; OK stores the theme, and the program
// started again comes up in it.
TEST_F(DialogTrialTest, ThemeChosenInTheSettingsRecoloursTheWindowAndStays) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "openbox did not start";
  // The tests after this one draw without a theme, as the tests do.
  struct NoThemeAfter {
    ~NoThemeAfter() { SetActiveThemePalette(nullptr); }
  } noThemeAfter;
  LoadThemeSettings();  // as the program starts: the stored theme (none: Office 2010)
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  frame_->Raise();
  Settle(30);
  const wxColour startLight(220, 226, 234), black(80, 80, 80), blackFill(120, 120, 120);
  WindowSurfacePoints at = SurfacePointsOf(frame_);
  wxImage screen = DisplayImage(dir_ + "/before.png");
  ASSERT_TRUE(screen.IsOk());
  EXPECT_TRUE(Near(PixelAt(screen, at.status), startLight)) << Rgb(PixelAt(screen, at.status));

  const auto sheet = [] { return ShownDialog<CSettingsSheet>(); };
  const auto themeList = [sheet]() -> wxWindow* {
    return sheet() ? sheet()->GetPage(SettingsPageId::Workspace)->FindWindow(1112) : nullptr;
  };
  const auto ok = [sheet]() -> wxWindow* { return sheet() ? sheet()->FindWindow(wxID_OK) : nullptr; };
  wxImage withSheet;
  wxRect page, group, label, okButton, sheetClient;
  ModalWatch watch;
  InputScript script(Steps({
      {Until([sheet] { return sheet() && sheet()->IsShownOnScreen(); }), Pause(6)},
      ClickOn(themeList),
      {Pause(10)},
      KeyPress(WXK_DOWN),
      KeyPress(WXK_DOWN),
      KeyPress(WXK_DOWN),
      KeyPress(WXK_RETURN),
      {Until([] { return GetActiveThemePalette() &&
                         std::string(GetActiveThemePalette()->paintManager) == "CExtPaintManagerOffice2010_R2_Black"; }),
       Pause(20), Do([&] {
         wxWindow* workspace = sheet()->GetPage(SettingsPageId::Workspace);
         page = workspace->GetScreenRect();
         for (wxWindow* child : workspace->GetChildren()) {
           if (dynamic_cast<wxStaticBox*>(child) && group.IsEmpty()) group = child->GetScreenRect();
           if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == shelltext::kStartInFolder)
             label = text->GetScreenRect();
         }
         okButton = ok()->GetScreenRect();
         sheetClient = wxRect(sheet()->GetScreenPosition() + sheet()->GetClientAreaOrigin(), sheet()->GetClientSize());
         withSheet = DisplayImage(dir_ + "/sheet.png");
         ShotNow("theme-chosen-in-settings");
       })},
      ClickOn(ok),
      {Until([sheet] { return sheet() == nullptr; })},
  }));
  frame_->Raise();
  Tree()->SetFocus();
  Settle();
  PressKey('T', wxMOD_ALT);
  Settle(20);
  PressKey('S');
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
  EXPECT_EQ(GetProfileInt("Settings", "Theme", -1), 29767);

  // The sheet while it was open, in the theme just chosen.
  ASSERT_TRUE(withSheet.IsOk());
  const wxPoint pageEdge(page.GetRight() - 2, page.y + page.height / 2);
  EXPECT_TRUE(Near(PixelAt(withSheet, pageEdge), black)) << "page " << Rgb(PixelAt(withSheet, pageEdge));
  const wxPoint sheetEdge(sheetClient.x + 3, okButton.y + okButton.height / 2);
  EXPECT_TRUE(Near(PixelAt(withSheet, sheetEdge), black)) << "sheet " << Rgb(PixelAt(withSheet, sheetEdge));
  ASSERT_FALSE(group.IsEmpty());
  ASSERT_FALSE(label.IsEmpty());
  EXPECT_GT(WhitePixels(withSheet, wxRect(group.x, group.y, group.width, 18)), 15) << "group box label";
  EXPECT_GT(WhitePixels(withSheet, label), 15) << "field label";
  // The main window behind it.
  EXPECT_TRUE(Near(PixelAt(withSheet, at.status), black)) << "status " << Rgb(PixelAt(withSheet, at.status));
  EXPECT_TRUE(Near(PixelAt(withSheet, at.tools), black)) << "tools " << Rgb(PixelAt(withSheet, at.tools));
  // (The strip is a gradient up from the theme's fill.)
  const wxColour strip = PixelAt(withSheet, at.strip);
  EXPECT_TRUE(Near(strip, wxColour(strip.Red(), strip.Red(), strip.Red())) && strip.Red() >= blackFill.Red() - 4 &&
              strip.Red() < 190)
      << "tab strip " << Rgb(strip);

  // The program started again comes up in the stored theme: its status bar, along its foot.
  WriteProfileInt("EDI", "DisableSplash", 1);
  WriteProfileInt("EDI", "EnableWelcome", 0);
  const std::vector<std::string> args = ProgramWithFoldersIn(dir_ + "/run");
  wxImage again;
  ASSERT_TRUE(WhileProgramWindowShown(args, "Corvane Tarnwell", [&](unsigned long window, const wxRect&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    again = DisplayImage(dir_ + "/again.png", window);
    ShotNow("theme-at-the-next-start");
  })) << "the program's window did not come up";
  ASSERT_TRUE(again.IsOk());
  const wxPoint foot(again.GetWidth() * 3 / 5, again.GetHeight() - 8);
  EXPECT_TRUE(Near(PixelAt(again, foot), black)) << "status at the next start " << Rgb(PixelAt(again, foot));
}

// ---- the start page -------------------------------------------------------------------------

// The share (0 to 1) of the pixels of `area` that are alike in two pictures.
double SharedShare(const wxImage& a, const wxImage& b, const wxRect& area) {
  int same = 0, all = 0;
  for (int y = area.y; y < area.GetBottom(); y += 2)
    for (int x = area.x; x < area.GetRight(); x += 2) {
      ++all;
      same += Near(PixelAt(a, wxPoint(x, y)), PixelAt(b, wxPoint(x, y)), 8);
    }
  return all ? static_cast<double>(same) / all : 0;
}

// The start page, once looked at, comes back as it was when its tab is selected again, with
// Ctrl+PgUp and with a click on its tab, after a document stood in front of it for seconds: the
// screen shows the page (not a blank view) as soon as the window has drawn the change, and the
// page is not loaded again.
TEST_F(DialogTrialTest, StartPageSelectedAgainShowsItsPageAtOnce) {
  CStartupView* page = frame_->OpenWelcomePage();
  ASSERT_NE(page, nullptr);
  page->SetResourceFolder(std::string(TARNIX_TEST_DIR) + "/../../../data/resources");
  page->RefreshPage();
  ASSERT_TRUE(WaitFor([&] { return page->GetBrowser() && page->GetBrowser()->GetWindow()->IsShown() && !page->IsLoading(); }, 1500));
  // The page's own rebuild after its first seconds has come, so no build is due while the test
  // looks.
  const int firstBuilds = page->GetBuildCount();
  ASSERT_TRUE(WaitFor([&] { return page->GetBuildCount() > firstBuilds && !page->IsLoading(); }, 2000));
  const int loadsBefore = page->GetLoadCount();
  frame_->Raise();
  Settle(50);
  const wxRect area = page->GetScreenRect();
  const wxImage first = DisplayImage(dir_ + "/start-page.png");
  ASSERT_TRUE(first.IsOk());
  // The page itself is on the screen: its texts on white, not the view's own grey.
  const wxColour grey = page->GetBackgroundColour();
  int white = 0, blank = 0, all = 0;
  for (int y = area.y; y < area.GetBottom(); y += 2)
    for (int x = area.x; x < area.GetRight(); x += 2) {
      ++all;
      white += Near(PixelAt(first, wxPoint(x, y)), *wxWHITE, 2);
      blank += Near(PixelAt(first, wxPoint(x, y)), grey, 2);
    }
  ASSERT_GT(white, all / 4) << "the start page was not on the screen to begin with";
  ASSERT_LT(blank, all / 10);
  const int builds = page->GetBuildCount();
  CChildFrame* doc = OpenSample("x12/nodex12__856.edi");
  ASSERT_NE(doc, nullptr);
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  struct Way {
    const char* name;
    std::function<void()> select;
  };
  const Way ways[] = {
      {"Ctrl+PgUp", [] { PressKey(WXK_PAGEUP, wxMOD_CONTROL); }},
      {"a click on its tab", [this, page] { ClickTab(page); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (tabs->GetPage(tabs->GetSelection()) != doc) ClickTab(doc);
    ASSERT_EQ(tabs->GetPage(tabs->GetSelection()), doc);
    // Long enough for the web engine to have put away the drawing of a view it hid.
    for (int i = 0; i < 40; ++i) Settle(10);
    frame_->Raise();
    Tree()->SetFocus();
    Settle();
    way.select();
    ASSERT_TRUE(WaitFor([&] { return tabs->GetPage(tabs->GetSelection()) == page; }, 300));
    Settle(15);  // the window draws the change
    const wxImage again = DisplayImage(dir_ + "/start-page-again.png");
    ShotNow("start-page-again-" + std::to_string(&way - ways));
    // (The Errors pane that came with the document leaves the page less tall.)
    const wxRect shown = area.Intersect(page->GetScreenRect());
    EXPECT_GT(shown.height, 200);
    EXPECT_GT(SharedShare(first, again, shown), 0.95) << "the page did not come back as it was";
  }
  EXPECT_EQ(page->GetLoadCount() - loadsBefore, 0);
  EXPECT_EQ(page->GetBuildCount(), builds);
}

// The pages (".htm") in the own folders ("run-<pid>-XXXXXX") of the process `pid` below a runtime
// folder, and whether it has such a folder at all.
std::vector<std::string> PagesOfProcess(const std::string& runtime, int pid, bool* hasFolder = nullptr) {
  std::vector<std::string> pages;
  const std::string head = "run-" + std::to_string(pid) + "-";
  if (hasFolder) *hasFolder = false;
  std::error_code error;
  for (const auto& folder : fs::directory_iterator(runtime + "/tarnwell", error)) {
    if (folder.path().filename().string().rfind(head, 0) != 0) continue;
    if (hasFolder) *hasFolder = true;
    for (const auto& file : fs::directory_iterator(folder.path(), error))
      if (file.path().extension() == ".htm") pages.push_back(file.path().string());
  }
  return pages;
}

// The start page of a run ended by a signal no program can catch (SIGKILL) stays in the runtime
// folder only until the next start, which purges it, while the pages of a process that still
// runs stay; a run the user closes (Alt+F4 beside the window manager) leaves nothing behind.
TEST_F(DialogTrialTest, StartPagesOfAKilledRunGoAtTheNextStartAndALiveRunsStay) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "openbox did not start";
  WriteProfileInt("EDI", "DisableSplash", 1);
  WriteProfileInt("EDI", "EnableWelcome", 1);
  const std::string run = dir_ + "/run-pages";
  fs::create_directories(run);
  const std::vector<std::string> args = {"env", "XDG_RUNTIME_DIR=" + run, "XDG_STATE_HOME=" + run + "/state",
                                         "XDG_DATA_HOME=" + run + "/data", std::string(TARNIX_BIN_DIR) + "/tarnix"};
  // Starts the program and waits (a minute at most) until its window and its start page are up.
  const auto start = [&] {
    const int pid = StartProgram(args);
    for (int look = 0; look < 600 && pid > 0; ++look) {
      if (!ProgramWindows(pid).empty() && !PagesOfProcess(run, pid).empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return pid;
  };
  const int killed = start();
  ASSERT_GT(killed, 0);
  const std::vector<std::string> left = PagesOfProcess(run, killed);
  ::kill(killed, SIGKILL);
  int status = 0;
  ::waitpid(killed, &status, 0);
  ASSERT_EQ(left.size(), 1u) << "the first run showed no start page";
  ASSERT_TRUE(fs::exists(left[0])) << "the killed run's page is there until the next start";
  // A folder of a process that runs (this test's), with a page in it.
  const std::string live = run + "/tarnwell/run-" + std::to_string(::getpid()) + "-LIVE01";
  fs::create_directories(live);
  const std::string livePage = live + "/" + MakeGuidText() + ".htm";
  std::ofstream(livePage) << "<p>live</p>";

  const int next = start();
  ASSERT_GT(next, 0);
  EXPECT_EQ(PagesOfProcess(run, next).size(), 1u) << "the next start showed no start page";
  EXPECT_FALSE(fs::exists(left[0])) << "the killed run's page was not purged";
  EXPECT_FALSE(fs::exists(fs::path(left[0]).parent_path())) << "the killed run's folder was not purged";
  EXPECT_TRUE(fs::exists(livePage)) << "the page of a process that runs was purged";
  ShotNow("start-page-after-a-killed-run");
  // Closed with the keys: the window manager asks the window to close.
  EXPECT_TRUE(KeysToProgram(next, "alt+F4"));
  EXPECT_EQ(AwaitProgramEnd(next), 0) << "Alt+F4 did not close the program";
  bool folderLeft = true;
  EXPECT_TRUE(PagesOfProcess(run, next, &folderLeft).empty());
  EXPECT_FALSE(folderLeft) << "the closed run left its folder";
  fs::remove_all(live);
}

}  // namespace
}  // namespace tarn::ui::test
