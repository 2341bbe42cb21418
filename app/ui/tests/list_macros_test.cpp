// The segment list's Tallvex macro commands and the tree's Manage Tallvex Macros under the virtual
// display: each command sent to its view by id changes the transaction, the marks or the store,
// and the manager opens for the transaction shown.
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include <wx/toplevel.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/registry.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/command_ids.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "macros/macro_store.h"
#include "macros/ui/tallvex_manager.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

// An 850 of three line items whose CTT01 still says 1.
constexpr char kOrder[] =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
    "*261213*1030*U*00401*000000101*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO123**20261213~\n"
    "N1*BT*BILL~\n"
    "PO1*1*10*EA*9.95**BP*ITEM1~\n"
    "PO1*2*5*EA*1.5**BP*ITEM2~\n"
    "PO1*3*1*EA*2**BP*ITEM3~\n"
    "CTT*1~\n"
    "SE*8*0001~\n"
    "GE*1*11~\n"
    "IEA*1*000000101~\n";

// What the manager was opened with.
struct ManagerSeen {
  int shown = 0;
  MacroManagerFilter filter;
  std::string element;
  CTallvexMacro* context = nullptr;
  bool create = false;
};

class ListMacrosTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    WriteProfileInt("View", "DefaultLevel", 3);
    store_.SetFolders(dir_ + "/dict", dir_ + "/user");
    store_.Load();
    ctt_ = store_.UpdateMacro(nullptr, "X12", "850", "CTT01", "count(PO1)", "", "");
    ASSERT_NE(ctt_, nullptr);
    SetAppMacroStore(&store_);
  }
  void TearDown() override {
    CloseWindows();
    SetAppMacroStore(nullptr);
    DocumentWindowTest::TearDown();
  }

  // Opens the order; the list shows its transaction, bound to the build's 850.
  void Open() {
    ShowFrame(1100, 700);
    child_ = OpenFile("order.edi", kOrder);
    ASSERT_NE(child_, nullptr);
    list_ = dynamic_cast<CEDIListView*>(child_->GetSecondView());
    ASSERT_NE(list_, nullptr);
    txn_ = list_->GetTransaction();
    ASSERT_NE(txn_, nullptr);
    ASSERT_NE(DefinitionOf(*txn_), nullptr);
  }

  int Row(const char* tag) const {
    for (int row = 0; row < list_->GetRows().GetRowCount(); ++row)
      if (list_->GetRows().GetSegment(row)->GetTag() == std::string_view(tag)) return row;
    ADD_FAILURE() << "no row " << tag;
    return -1;
  }
  std::string Value(const char* tag, int element) const {
    CEDISeg* seg = txn_->FindSegment(tag);
    return seg ? std::string(seg->GetElement(element, 0)) : "(none)";
  }
  // Selects the one row and opens the context menu's macro part on the character.
  std::vector<int> MenuAt(const char* tag, int charIndex) {
    list_->ClearSelection();
    list_->SelectRow(Row(tag));
    std::vector<int> ids;
    for (const MacroMenuItem& item : list_->PrepareMacroMenu(Row(tag), charIndex, false))
      ids.push_back(item.command);
    return ids;
  }
  static void Send(wxWindow* window, int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(window);
    window->ProcessWindowEvent(command);
    Pump();
  }
  static bool Enabled(wxWindow* window, int id) {
    wxUpdateUIEvent update(id);
    update.SetEventObject(window);
    window->ProcessWindowEvent(update);
    return update.GetSetEnabled() && update.GetEnabled();
  }

  CTallvexMacroStore store_;
  CTallvexMacro* ctt_ = nullptr;
  CChildFrame* child_ = nullptr;
  CEDIListView* list_ = nullptr;
  CEDITxn* txn_ = nullptr;
};

// Records each manager the modal hook sees and closes it at once.
class ManagerAnswers : public Answers {
 public:
  explicit ManagerAnswers(ManagerSeen& seen)
      : Answers([&seen](wxDialog* dialog) {
          auto* manager = dynamic_cast<CTallvexMacroManager*>(dialog);
          if (!manager) return int(wxID_OK);
          ++seen.shown;
          seen.filter = manager->GetFilter();
          seen.element = manager->GetElement();
          seen.context = manager->GetContextMacro();
          seen.create = manager->IsCreating();
          return int(wxID_CANCEL);
        }) {}
};

// A five-deep count and a sum that would join texts without end: the list is filled with their
// results evaluated once; painting, and the mouse resting over the values, evaluate nothing.
// The count's value shows its result in the tip; the stopped macro's value is marked failed.
TEST_F(ListMacrosTest, HeavyMacrosAreEvaluatedOnceAndPaintedFromTheirResults) {
  ASSERT_NE(store_.UpdateMacro(ctt_, "X12", "850", "CTT01", "count(count(count(count(count(PO1)))))", "", ""),
            nullptr);
  ASSERT_NE(store_.UpdateMacro(nullptr, "X12", "850", "BEG03",
                               "sum(sum(sum(sum(sum(sum(sum(sum(sum(PO103)))))))))", "", ""),
            nullptr);
  Open();
  const CMacroResults& results = list_->GetMacroResults();
  const int runs = results.GetEvaluateRuns();
  EXPECT_GE(runs, 1);
  EXPECT_EQ(results.GetEvaluationCount(), 2);
  const int ctt = Row("CTT"), beg = Row("BEG");
  for (int i = 0; i < 3; ++i) {
    list_->Refresh();
    list_->Update();
    Pump();
  }
  std::vector<MacroMark> marks = list_->GetMacroMarks(ctt);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(marks[0].failed);  // 1 stored, the count is 8 (one for each segment)
  marks = list_->GetMacroMarks(beg);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(marks[0].failed);  // stopped
  // The mouse rests over the count's value until its tip shows.
  const std::string data = list_->GetRows().GetCellText(ctt, 1);
  const int y = ctt * list_->GetRowHeight() + list_->GetRowHeight() / 2;
  wxPoint at(-1, -1);
  for (int x = list_->GetColumnWidth(0); x < list_->GetClientSize().x && at.x < 0; ++x) {
    bool right = false;
    if (list_->CharIndexFromPoint(wxPoint(x, y), ctt, &right) == 4 && !right) at = wxPoint(x, y);
  }
  ASSERT_GE(at.x, 0) << data;
  MoveTo(list_, at);
  MoveTo(list_, at + wxPoint(1, 0));
  ASSERT_TRUE(WaitFor([&] { return !list_->GetToolTip().GetDrawnRect().IsEmpty(); }, 100));
  const ToolTipInfo* tip = list_->GetToolTip().FindTool(list_);
  ASSERT_NE(tip, nullptr);
  ASSERT_FALSE(tip->lines.empty());
  EXPECT_EQ(tip->lines.back(), "CTT01=count(count(count(count(count(PO1)))))=8");
  Shot("segment-list-heavy-macros");
  EXPECT_EQ(results.GetEvaluateRuns(), runs);
  // Execute All reports the stopped macro and writes the count; the file saved holds it.
  ASSERT_EQ(list_->RunAllMacros(true),
            "Error executing Tallvex Macro 'BEG03'\nTallvex Macro 'BEG03' stopped: too many steps to evaluate");
  EXPECT_EQ(Value("CTT", 0), "8");
  EXPECT_EQ(Value("BEG", 2), "PO123");
  EXPECT_FALSE(list_->GetMacroMarks(ctt)[0].failed);
  const std::string saved = dir_ + "/saved.edi";
  ASSERT_TRUE(child_->GetDocument()->OnSaveDocument(saved));
  std::ifstream in(saved, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("BEG*00*SA*PO123**20261213~\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("PO1*3*1*EA*2**BP*ITEM3~\nCTT*8~\nSE*8*0001~"), std::string::npos) << bytes;
}

TEST_F(ListMacrosTest, ExecuteWritesTheValueAndClearsItsFailedMark) {
  Open();
  const int ctt = Row("CTT");
  std::vector<MacroMark> marks = list_->GetMacroMarks(ctt);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(marks[0].failed);
  for (int id :
       {ID_MANAGE_MACROS, ID_ADD_EDIT_MACRO, ID_REMOVE_MACRO, ID_EXECUTE_MACRO, ID_EXECUTE_ALL_MACROS})
    EXPECT_TRUE(Enabled(list_, id)) << id;
  // The frame's rule sees the transaction in the Edit view too.
  EXPECT_TRUE(Enabled(frame_, ID_EXECUTE_ALL_MACROS));
  EXPECT_EQ(MenuAt("CTT", 4), (std::vector<int>{ID_EXECUTE_MACRO, ID_ADD_EDIT_MACRO, ID_REMOVE_MACRO}));
  EXPECT_EQ(list_->GetMenuDescription(), "CTT01 - Number of Line Items");
  EXPECT_EQ(list_->GetMenuKeyName(), txn_->FindSegment("CTT")->GetTableKey() + "01");
  Shot("segment-list-macro-failed");

  Send(list_, ID_EXECUTE_MACRO);
  EXPECT_EQ(Value("CTT", 0), "3");
  EXPECT_TRUE(child_->GetDocument()->IsModified());
  EXPECT_EQ(list_->GetMenuKeyName(), "");  // the kept value is used once
  marks = list_->GetMacroMarks(ctt);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_FALSE(marks[0].failed);
  EXPECT_EQ(list_->GetRows().GetCellText(ctt, 1), "CTT*3");
  Shot("segment-list-macro-executed");
  // The computed count is what the saved file holds.
  const std::string saved = dir_ + "/saved.edi";
  ASSERT_TRUE(child_->GetDocument()->OnSaveDocument(saved));
  std::ifstream in(saved, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("PO1*3*1*EA*2**BP*ITEM3~\nCTT*3~\nSE*8*0001~"), std::string::npos) << bytes;

  // With Tallvex off the commands are disabled and nothing is marked.
  WriteProfileInt("View", "TallvexEnabled", 0);
  for (int id :
       {ID_MANAGE_MACROS, ID_ADD_EDIT_MACRO, ID_REMOVE_MACRO, ID_EXECUTE_MACRO, ID_EXECUTE_ALL_MACROS})
    EXPECT_FALSE(Enabled(list_, id)) << id;
  EXPECT_TRUE(list_->GetMacroMarks(ctt).empty());
  EXPECT_TRUE(MenuAt("CTT", 4).empty());
}

TEST_F(ListMacrosTest, ExecuteAllWritesWhatItCanAndReportsTheRestInOneMessage) {
  ASSERT_NE(store_.UpdateMacro(nullptr, "X12", "850", "BEG03", "count(", "", ""), nullptr);
  ASSERT_NE(store_.UpdateMacro(nullptr, "X12", "850", "N102", "count(", "", ""), nullptr);
  Open();
  {
    Loud loud;
    Answers answers(AgreeTo);
    Send(list_, ID_EXECUTE_ALL_MACROS);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Error executing Tallvex Macros 'BEG03', 'N102'");
    EXPECT_EQ(Value("CTT", 0), "3");
    EXPECT_EQ(Value("BEG", 2), "PO123");

    // Execute on the one value reports its own failure.
    EXPECT_EQ(MenuAt("BEG", 11), (std::vector<int>{ID_EXECUTE_MACRO, ID_ADD_EDIT_MACRO, ID_REMOVE_MACRO}));
    EXPECT_EQ(list_->GetMenuDescription().substr(0, 8), "BEG03 - ");
    Send(list_, ID_EXECUTE_MACRO);
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1], "Error updating Tallvex Macro for 'BEG03'");
  }
  // A quiet run shows nothing.
  Answers silent(AgreeTo);
  Send(list_, ID_EXECUTE_ALL_MACROS);
  EXPECT_EQ(silent.shown, 0);
}

TEST_F(ListMacrosTest, RemoveTakesTheMacroAndItsMarkAway) {
  ASSERT_EQ(store_.SaveCustomMacros(), 1);
  const auto reread = [&] {
    CTallvexMacroStore again;
    again.SetFolders(dir_ + "/dict", dir_ + "/user");
    again.Load();
    return again.GetMacros().size();
  };
  ASSERT_EQ(reread(), 1u);
  Open();
  ASSERT_NE(list_->GetMacroMap(), nullptr);
  EXPECT_EQ(MenuAt("CTT", 4).size(), 3u);
  Send(list_, ID_REMOVE_MACRO);
  EXPECT_EQ(list_->GetMacroMap(), nullptr);  // the only macro is gone
  EXPECT_TRUE(list_->GetMacroMarks(Row("CTT")).empty());
  EXPECT_EQ(Value("CTT", 0), "1");
  for (const auto& [key, macro] : store_.GetMacros()) EXPECT_NE(macro->GetElement(), "CTT01") << key;
  // The user's file was written without it: a store read again has none.
  EXPECT_EQ(reread(), 0u);
  // Now the value offers Add.
  EXPECT_EQ(MenuAt("CTT", 4), std::vector<int>{ID_ADD_EDIT_MACRO});
}

// The Tools menu's manager changes the store while the list shows its marks: the list's map points
// at macros that may be gone, so it is not read again until the list builds it anew.
TEST_F(ListMacrosTest, AMapBuiltBeforeTheStoreChangedIsNotRead) {
  Open();
  ASSERT_NE(list_->GetMacroMap(), nullptr);
  store_.RemoveMacro(ctt_);
  EXPECT_EQ(list_->GetMacroMap(), nullptr);
  EXPECT_TRUE(list_->GetMacroMarks(Row("CTT")).empty());
  list_->Refresh();
  list_->Update();
  Pump();
  ASSERT_NE(store_.UpdateMacro(nullptr, "X12", "850", "CTT01", "count(PO1)", "", ""), nullptr);
  EXPECT_EQ(list_->GetMacroMap(), nullptr);
  list_->FillSegments(txn_, true);
  ASSERT_NE(list_->GetMacroMap(), nullptr);
  EXPECT_EQ(list_->GetMacroMarks(Row("CTT")).size(), 1u);
}

TEST_F(ListMacrosTest, AddEditAndManageOpenTheManagerForTheTransaction) {
  Open();
  ManagerSeen seen;
  ManagerAnswers answers(seen);

  // A value without a macro: the manager creates one at once, preset for the transaction.
  EXPECT_EQ(MenuAt("N1", 6), std::vector<int>{ID_ADD_EDIT_MACRO});
  Send(list_, ID_ADD_EDIT_MACRO);
  ASSERT_EQ(seen.shown, 1);
  EXPECT_TRUE(seen.create);
  EXPECT_EQ(seen.context, nullptr);
  EXPECT_EQ(seen.element, "N102");
  EXPECT_EQ(seen.filter.standard, 1);
  EXPECT_EQ(seen.filter.document, "850");
  EXPECT_EQ(seen.filter.version, txn_->GetDictionary()->GetVersion());
  EXPECT_EQ(seen.filter.partner, "ZZ_RECEIVER");
  EXPECT_EQ(list_->GetMenuDescription(), "");

  // A value with one: the manager edits it.
  MenuAt("CTT", 4);
  Send(list_, ID_ADD_EDIT_MACRO);
  ASSERT_EQ(seen.shown, 2);
  EXPECT_EQ(seen.context, ctt_);
  EXPECT_FALSE(seen.create);

  // Manage from the list: the transaction's filter, nothing preset.
  Send(list_, ID_MANAGE_MACROS);
  ASSERT_EQ(seen.shown, 3);
  EXPECT_EQ(seen.filter.document, "850");
  EXPECT_EQ(seen.filter.partner, "ZZ_RECEIVER");
  EXPECT_EQ(seen.context, nullptr);
  EXPECT_FALSE(seen.create);
  // The list built its map again: the marks are still there.
  EXPECT_EQ(list_->GetMacroMarks(Row("CTT")).size(), 1u);
}

TEST_F(ListMacrosTest, TreeOpensTheManagerForTheSelectedTransaction) {
  Open();
  CEDITreeView* tree = child_->GetTreeView();
  ASSERT_EQ(tree->GetSelectedTransaction(), txn_);
  EXPECT_TRUE(Enabled(tree, ID_MANAGE_MACROS));

  // The real dialog: found once it shows, checked and closed.
  ManagerSeen seen;
  int tries = 0;
  std::function<void()> closeWhenShown = [&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* manager = dynamic_cast<CTallvexMacroManager*>(window);
      if (!manager || !manager->IsModal()) continue;
      ++seen.shown;
      seen.filter = manager->GetFilter();
      seen.create = manager->IsCreating();
      EXPECT_EQ(manager->GetList()->GetItemCount(), 1);  // the 850's one macro
      manager->EndModal(wxID_CANCEL);
      return;
    }
    if (++tries < 2000) {
      wxMilliSleep(5);
      wxTheApp->CallAfter(closeWhenShown);
    }
  };
  wxTheApp->CallAfter(closeWhenShown);
  const int hints = list_->GetHintCount();
  Send(tree, ID_MANAGE_MACROS);
  ASSERT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.filter.standard, 1);
  EXPECT_EQ(seen.filter.document, "850");
  EXPECT_EQ(seen.filter.version, txn_->GetDictionary()->GetVersion());
  EXPECT_EQ(seen.filter.partner, "ZZ_RECEIVER");
  EXPECT_FALSE(seen.create);
  // Afterwards the segment list refills.
  EXPECT_GT(list_->GetHintCount(), hints);
  EXPECT_EQ(list_->GetLastHint(), UpdateHint::kHintRefill);

  // Over an interchange too (the manager then lists every macro, as the main menu's command
  // does), but not with Tallvex off.
  tree->SetCaret(tree->FindObjectItem(child_->GetDocument()->GetFile()->GetFirstEnvelope()));
  Pump();
  EXPECT_EQ(tree->GetSelectedTransaction(), nullptr);
  EXPECT_TRUE(Enabled(tree, ID_MANAGE_MACROS));
  tree->SetCaret(tree->FindObjectItem(txn_));
  Pump();
  EXPECT_TRUE(Enabled(tree, ID_MANAGE_MACROS));
  WriteProfileInt("View", "TallvexEnabled", 0);
  EXPECT_FALSE(Enabled(tree, ID_MANAGE_MACROS));
  WriteProfileInt("View", "TallvexEnabled", 1);

  // Tools > Manage Tallvex Macros reaches the tree when it holds the focus.
  tree->SetFocus();
  Pump();
  if (wxWindow::FindFocus() == tree) {
    ManagerSeen viaMenu;
    ManagerAnswers answers(viaMenu);
    Send(frame_, ID_MANAGE_MACROS);
    ASSERT_EQ(viaMenu.shown, 1);
    EXPECT_EQ(viaMenu.filter.document, "850");
  }
}

TEST_F(ListMacrosTest, QuietRunAfterAnEditFollowsTheUpdateSwitchAndTellsTheUndo) {
  Open();
  std::vector<int> changedRows;
  MacroEditHook hook;
  hook.changing = [&](int row, const CEDISeg& seg) {
    EXPECT_EQ(std::string(seg.GetElement(0, 0)), "1");  // as it was
    changedRows.push_back(row);
  };
  list_->SetMacroEditHook(hook);
  Answers answers(AgreeTo);
  // "TallvexUpdate" is off by default: nothing runs.
  EXPECT_FALSE(list_->RunMacrosAfterEdit());
  EXPECT_EQ(Value("CTT", 0), "1");
  EXPECT_FALSE(child_->GetDocument()->IsModified());

  WriteProfileInt("View", "TallvexUpdate", 1);
  EXPECT_TRUE(list_->RunMacrosAfterEdit());
  EXPECT_EQ(Value("CTT", 0), "3");
  EXPECT_TRUE(child_->GetDocument()->IsModified());
  EXPECT_EQ(changedRows, std::vector<int>{Row("CTT")});
  EXPECT_EQ(list_->GetRows().GetCellText(Row("CTT"), 1), "CTT*3");
  // Execute is not offered while updates run by themselves.
  EXPECT_EQ(MenuAt("CTT", 4), (std::vector<int>{ID_ADD_EDIT_MACRO, ID_REMOVE_MACRO}));
  EXPECT_EQ(answers.shown, 0);
}

}  // namespace
}  // namespace tarn::ui::test
