// The window's command table walked as a whole: every command has a place the user can reach
// (menu, toolbar or key), no menu has two items with one mnemonic, and every command the state
// table enables on an open document does its work when chosen (a handler runs and something
// happens: a dialog opens and is cancelled, a window or program starts, or the window or the
// document changes). An enabled command that does nothing fails here.
#include <sys/stat.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/window_commands.h"
#include "common/tests/program_starts.h"
#include "document/command_state.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "tools/ui/property_sheets.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/second_view.h"
#include "views/ui/text_view.h"

namespace tarn::ui::test {
namespace {

// Every command id of a menu, its submenus' included.
std::vector<int> MenuCommands(const std::vector<int>& items) {
  std::vector<int> ids;
  for (int id : items) {
    if (const SubmenuInfo* sub = id < 0 ? FindSubmenu(id) : nullptr) {
      for (int inner : sub->items) ids.push_back(inner);
    } else if (id > 0) {
      ids.push_back(id);
    }
  }
  return ids;
}

// The mnemonic letter of a label ('&' before it), lower case; 0 without one.
char Mnemonic(const std::string& label) {
  for (size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(label[i + 1])));
  }
  return 0;
}

TEST(CommandTableTest, EveryCommandHasAPlaceAndARule) {
  std::set<int> placed;
  for (const auto& menu : GetMenuLayout())
    for (int id : MenuCommands(menu.items)) placed.insert(id);
  for (int id : GetToolbarLayout())
    if (id) placed.insert(id);
  std::set<int> seen;
  for (const CommandInfo& c : GetCommandTable()) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(seen.insert(c.id).second) << "listed twice";
    // A command the user cannot reach is no command: a menu, the toolbar or at least a key.
    EXPECT_TRUE(placed.count(c.id) || (c.accel && *c.accel)) << "no place";
    // Without a rule a menu item stays enabled whether anything handles it or not.
    EXPECT_NE(FindCommandRule(c.id), nullptr) << "no rule in the state table";
  }
  // Every menu and toolbar entry is in the table.
  for (int id : placed) EXPECT_NE(FindCommand(id), nullptr) << id;
}

TEST(CommandTableTest, NoMenuHasTwoItemsWithOneMnemonicAndNoKeyServesTwoCommands) {
  auto check = [](const std::string& title, const std::vector<int>& items) {
    std::map<char, std::string> letters;
    for (int id : items) {
      std::string label;
      if (const SubmenuInfo* sub = id < 0 ? FindSubmenu(id) : nullptr) label = sub->title;
      else if (const CommandInfo* c = id > 0 ? FindCommand(id) : nullptr) label = c->label;
      const char m = Mnemonic(label);
      if (!m) continue;
      auto [at, added] = letters.emplace(m, label);
      EXPECT_TRUE(added) << title << ": '" << m << "' in " << at->second << " and " << label;
    }
  };
  for (const auto& menu : GetMenuLayout()) check(menu.title, menu.items);
  for (const auto& sub : GetSubmenus()) check(sub.title, sub.items);
  // The menu bar's own titles too.
  std::map<char, std::string> bar;
  for (const auto& menu : GetMenuLayout())
    EXPECT_TRUE(bar.emplace(Mnemonic(menu.title), menu.title).second) << menu.title;
  std::map<std::string, std::string> keys;
  for (const CommandInfo& c : GetCommandTable()) {
    if (!c.accel || !*c.accel) continue;
    auto [at, added] = keys.emplace(c.accel, c.label);
    EXPECT_TRUE(added) << c.accel << " for " << at->second << " and " << c.label;
  }
  // The keys people expect of a desktop program.
  const std::map<int, std::string> expected = {
      {ID_FILE_CLOSE, "Ctrl+W"},       {ID_APP_EXIT, "Ctrl+Q"},      {ID_FILE_SAVE_AS, "Ctrl+Shift+S"},
      {ID_FILE_PROPERTIES, "Alt+Enter"}, {ID_EDIT_UNDO, "Ctrl+Z"},   {ID_EDIT_REDO, "Ctrl+Y"},
      {ID_WINDOW_NEXT, "Ctrl+PgDn"},   {ID_WINDOW_PREVIOUS, "Ctrl+PgUp"}};
  for (const auto& [id, key] : expected) {
    ASSERT_NE(FindCommand(id), nullptr) << id;
    EXPECT_EQ(FindCommand(id)->accel, key);
  }
}

// What a user can see of the window and the document, as one text: a command that changes
// none of it and opens nothing has done nothing.
class CommandRunTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
    frame_->SetPrintHook([this](int id) { printed_.push_back(id); });
    SetSheetRunner([this](wxDialog&) {
      ++sheets_;
      return int(wxID_CANCEL);
    });
  }
  void TearDown() override {
    SetSheetRunner(nullptr);
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Clear();
      wxTheClipboard->Close();
    }
    DocumentWindowTest::TearDown();
  }

  // The fixture document, fresh, with its interchange selected and the tree focused.
  CEDITreeView* OpenFixture() {
    while (frame_->GetDocumentCount() > 0) {
      frame_->GetChildAt(0)->GetDocument()->SetModifiedFlag(false);
      frame_->GetCommands()->CloseDocument(frame_->GetChildAt(0));
    }
    path_ = WriteFile("orders.edi", Fixture("orders.x12.edi"));
    if (!frame_->OpenDocumentFile(path_)) return nullptr;
    Pump();
    CChildFrame* child = frame_->GetActiveChild();
    CEDITreeView* tree = child->GetTreeView();
    tree->SetCaret(tree->FindObjectItem(child->GetDocument()->GetFirstEnvelope()));
    // The bars and panes as on a first start, the clipboard empty: what a command shows or
    // copies is then seen.
    for (int pane : {int(ID_VIEW_FIND_PANE), int(ID_ERRORS_PANE), int(ID_VIEW_DIAGNOSTICS_PANE)})
      frame_->GetPaneBar(pane)->ShowBar(false);
    frame_->GetToolBar()->Show();
    frame_->GetStatusBar()->Show();
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Clear();
      wxTheClipboard->Close();
    }
    tree->SetFocus();
    Pump();
    return tree;
  }

  std::string Fingerprint() {
    std::ostringstream s;
    s << "docs " << frame_->GetDocumentCount() << " tab " << frame_->GetDocumentTabs()->GetSelection();
    s << " combo " << frame_->GetViewCombo()->GetSelection();
    if (CChildFrame* child = frame_->GetActiveChild()) {
      CVeltraDoc* doc = child->GetDocument();
      s << " title " << doc->GetTitle() << " modified " << doc->IsModified() << " mode " << doc->GetViewMode()
        << " style " << doc->GetRowStyle() << " bytes " << std::hash<std::string>()(doc->GetRawData())
        << " file " << static_cast<const void*>(doc->GetFile()) << " treecol " << child->GetTreeColumn()
        << " view " << static_cast<const void*>(child->GetSecondView());
      // A redraw is what Refresh does to a document with nothing to parse again.
      if (CContentView* view = child->GetSecondView()) s << " hints " << view->GetHintCount();
      if (CEDITreeView* tree = child->GetTreeView())
        s << " items " << tree->GetCount() << " marked " << tree->GetMarkedItems().size();
      if (auto* text = dynamic_cast<CTextView*>(child->GetSecondView())) s << " freeform " << text->IsFreeFormEditing();
    }
    for (int pane : {int(ID_VIEW_FIND_PANE), int(ID_ERRORS_PANE), int(ID_VIEW_DIAGNOSTICS_PANE)})
      s << " pane" << pane << " " << frame_->GetPaneBar(pane)->IsBarVisible();
    s << " find " << frame_->GetFindPane()->GetTargetKind();
    s << " toolbar " << frame_->GetToolBar()->IsShown() << " status " << frame_->GetStatusBar()->IsShown();
    s << " windows " << wxTopLevelWindows.GetCount();
    struct stat st {};
    if (!path_.empty() && ::stat(path_.c_str(), &st) == 0) s << " saved " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    if (wxTheClipboard->Open()) {
      wxTextDataObject text;
      if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(text))
        s << " clip " << std::hash<std::string>()(text.GetText().ToStdString());
      wxTheClipboard->Close();
    }
    return s.str();
  }

  bool Enabled(int id, bool* checked = nullptr) {
    wxUpdateUIEvent update(id);
    update.SetEventObject(frame_);
    frame_->ProcessWindowEvent(update);
    if (checked) *checked = update.GetSetChecked() && update.GetChecked();
    return update.GetSetEnabled() ? update.GetEnabled() : true;
  }

  // Closes the windows a command left open (previews, find dialogs, report viewers).
  void CloseNewWindows(const std::set<wxWindow*>& before) {
    for (wxWindow* top : wxTopLevelWindows)
      if (!before.count(top) && !top->IsBeingDeleted()) top->Close(true);
    Pump();
  }

  std::string path_;
  std::vector<int> printed_;
  int sheets_ = 0;
  bool exit_asked_ = false;
};

TEST_F(CommandRunTest, EveryEnabledCommandDoesItsWork) {
  Loud loud;
  int dialogs = 0;
  Answers answers([&](wxDialog*) {
    ++dialogs;
    return int(wxID_CANCEL);
  });
  tarn::test::RecordedStarts starts;
  // The view combo is a control on the toolbar (its choice is the command); Exit ends the
  // program and is chosen last.
  const std::set<int> notCommands = {ID_VIEW_COMBO, ID_APP_EXIT};
  std::vector<std::string> ran;
  for (const CommandInfo& c : GetCommandTable()) {
    if (notCommands.count(c.id)) continue;
    SCOPED_TRACE(c.label);
    ASSERT_NE(OpenFixture(), nullptr);
    bool checked = false;
    if (!Enabled(c.id, &checked)) continue;
    // Choosing the checked entry of a set of modes again leaves the mode as it is.
    const CommandRuleEntry* rule = FindCommandRule(c.id);
    if (checked && rule && rule->check != CheckRule::None) continue;
    std::set<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    const std::string before = Fingerprint();
    const int dialogsBefore = dialogs, sheetsBefore = sheets_, startsBefore = starts.count;
    const size_t printsBefore = printed_.size();
    wxCommandEvent command(wxEVT_MENU, c.id);
    command.SetEventObject(frame_);
    const bool handled = frame_->ProcessWindowEvent(command);
    Pump();
    const bool opened = dialogs > dialogsBefore || sheets_ > sheetsBefore || starts.count > startsBefore ||
                        printed_.size() > printsBefore;
    const std::string after = Fingerprint();
    EXPECT_TRUE(handled) << "enabled, and no handler took it";
    EXPECT_TRUE(opened || after != before) << "enabled, and nothing happened: " << before;
    ran.push_back(c.label);
    CloseNewWindows(windows);
    // A command that opened the clipboard closes it: an open one refuses every later copy and
    // paste of the run.
    EXPECT_FALSE(wxTheClipboard->IsOpened()) << "the clipboard was left open";
  }
  // The commands a user reaches most are among them.
  for (const char* label : {"Compa&re...", "&Split Envelope...", "Insert &Envelope...", "Proper&ties",
                            "Create Functional &Acknowledgment", "Select &All Transactions",
                            "E&xport Envelope...", "Corvane on the &Web", "&Support", "&Contents"})
    EXPECT_NE(std::find(ran.begin(), ran.end(), label), ran.end()) << label << " was not enabled";
  // Exit closes the window.
  ASSERT_NE(OpenFixture(), nullptr);
  frame_->GetActiveChild()->GetDocument()->SetModifiedFlag(false);
  frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (exit_asked_ || !e.CanVeto()) {
      e.Skip();
      return;
    }
    exit_asked_ = true;
    e.Veto();  // the fixture closes the window at the end
  });
  wxCommandEvent exit(wxEVT_MENU, ID_APP_EXIT);
  frame_->ProcessWindowEvent(exit);
  Pump();
  EXPECT_TRUE(exit_asked_);
}

// The tree's Paste is enabled by what the clipboard holds. Asking the clipboard waits for its
// answer in a nested event loop, in which the commands' states may be updated again (an idle
// time, a menu showing): a check made while the clipboard is open answers what it held when last
// read, and opens nothing (a second open would fail with a toolkit assertion).
TEST_F(CommandRunTest, TreePasteCheckWhileTheClipboardIsOpenKeepsItsLastAnswer) {
  CEDITreeView* tree = OpenFixture();
  ASSERT_NE(tree, nullptr);
  auto pasteEnabled = [tree] {
    wxUpdateUIEvent update(ID_EDIT_PASTE);
    update.SetEventObject(tree);
    tree->ProcessWindowEvent(update);
    return update.GetSetEnabled() && update.GetEnabled();
  };
  auto pasteEnabledWhileOpen = [&] {
    if (!wxTheClipboard->Open()) {
      ADD_FAILURE() << "the clipboard could not be opened";
      return false;
    }
    const bool enabled = pasteEnabled();
    wxTheClipboard->Close();
    return enabled;
  };
  EXPECT_FALSE(pasteEnabled());
  // Ctrl+C on the marked interchange puts it on the clipboard.
  frame_->Raise();
  ClickTreeItem(tree, tree->FindObjectItem(frame_->GetActiveChild()->GetDocument()->GetFirstEnvelope()));
  wxUIActionSimulator sim;
  sim.Char('c', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return pasteEnabled(); })) << "Ctrl+C copied nothing";
  EXPECT_TRUE(pasteEnabledWhileOpen());
  EXPECT_FALSE(wxTheClipboard->IsOpened());
  // Emptied, the clipboard is read afresh once it is closed, and that answer is kept.
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->Clear();
  wxTheClipboard->Close();
  EXPECT_FALSE(pasteEnabled());
  EXPECT_FALSE(pasteEnabledWhileOpen());
  EXPECT_FALSE(wxTheClipboard->IsOpened());
}

// The dictionary browser's button is there when the user has named the program, and it starts it.
TEST_F(CommandRunTest, DictionaryToolButtonFollowsTheSetting) {
  EXPECT_EQ(frame_->GetToolBar()->FindById(ID_TOOL_LEXDOR), nullptr);
  const std::string tool = WriteFile("lexdor", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
  WriteProfileString("Tools", "Lexdor", tool.c_str());
  CloseWindows();
  ShowFrame();
  ASSERT_NE(frame_->GetToolBar()->FindById(ID_TOOL_LEXDOR), nullptr);
  tarn::test::RecordedStarts starts;
  wxCommandEvent command(wxEVT_MENU, ID_TOOL_LEXDOR);
  EXPECT_TRUE(frame_->ProcessWindowEvent(command));
  EXPECT_EQ(starts.last, std::vector<std::string>{tool});
}

}  // namespace
}  // namespace tarn::ui::test
