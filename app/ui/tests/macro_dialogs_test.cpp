// The Tallvex macro editor and manager under the virtual display: the editor's refusals keep it
// open with their messages, the manager's delete, save and reload cycle reaches the user's file.
#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest-spi.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/quiet.h"
#include "common/scoped_override.h"
#include "dictionary/edi_dictionary_manager.h"
#include "macros/macro_store.h"
#include "macros/tests/macro_editor_fixture.h"
#include "macros/ui/tallvex_editor.h"
#include "macros/ui/tallvex_manager.h"

namespace tarn::ui::test {
namespace {

class MacroDialogsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The editor's document lists ask the dictionary manager of the moment, and would start one
    // that outlives the test: this test's manager serves them and goes with the test, so the
    // tests after it find no manager, as they would alone.
    manager_ = std::make_unique<CEDIDictionaryManager>();
    manager_->Initialize();
    std::filesystem::create_directories(dir_ + "/dict");
    std::ofstream(dir_ + "/dict/Tallvex_Defaults.map", std::ios::binary)
        << "X12.850.*.*\tCTT01=count(PO1)\r\nX12.810.*.*\tTDS01=sum(IT102)\r\n";
    frame_ = new wxFrame(nullptr, wxID_ANY, "macros", wxDefaultPosition, wxSize(700, 500));
    frame_->Show();
  }
  void TearDown() override {
    frame_->Destroy();
    Pump();
    manager_.reset();
    GuiTest::TearDown();
  }
  void LoadStore(CTallvexMacroStore& store) {
    store.SetFolders(dir_ + "/dict", dir_ + "/user");
    store.Load();
  }
  // The texts of a column, sorted: rows of one standard may stand in any order.
  static std::vector<std::string> Column(wxListCtrl* list, int column) {
    std::vector<std::string> texts;
    for (long row = 0; row < list->GetItemCount(); ++row)
      texts.push_back(list->GetItemText(row, column).ToStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  // The row of the macro whose "element = expression" is given; -1 when none.
  static long RowOf(wxListCtrl* list, const std::string& macro) {
    for (long row = 0; row < list->GetItemCount(); ++row)
      if (list->GetItemText(row, 2).ToStdString() == macro) return row;
    return -1;
  }
  static void Select(wxListCtrl* list, long row) {
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump(2);
  }
  std::string UserFile() const {
    std::ifstream in(dir_ + "/user/Corvane/Corvane Tarnwell/Tallvex_Custom.map", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Messages are recorded, not shown, while the run is quiet.
  ScopedOverride quiet_{GetQuietFlag, SetQuietFlag, 1};
  std::unique_ptr<CEDIDictionaryManager> manager_;
  wxFrame* frame_ = nullptr;
};

TEST_F(MacroDialogsTest, EditorOpensWithThePartnerSplitAndTheLimitsEnabledByTheirChecks) {
  MacroEditorValues v = ValidX12Macro();
  v.partner = "ZZ_ACME";
  v.partnerLimit = true;
  CTallvexEditor editor(frame_, manager_.get(), v, dir_ + "/dict");
  EXPECT_EQ(editor.GetStandardList()->GetStringSelection(), "ANSI X12");
  EXPECT_EQ(editor.GetQualifierEdit()->GetValue(), "ZZ");
  EXPECT_EQ(editor.GetIdentifierEdit()->GetValue(), "ACME");
  EXPECT_TRUE(editor.GetIdentifierEdit()->IsEnabled());
  EXPECT_FALSE(editor.GetVersionList()->IsEnabled());
  EXPECT_EQ(editor.GetElementEdit()->GetValue(), "CTT01");
  EXPECT_EQ(editor.GetExpressionEdit()->GetValue(), "count(PO1)");
  editor.Show();
  Shot("macro-editor");
  v.partner = "ACME";
  v.partnerLimit = false;
  v.standard = "HL7";
  CTallvexEditor plain(frame_, manager_.get(), v, dir_ + "/dict");
  EXPECT_EQ(plain.GetStandardList()->GetStringSelection(), "HL7");
  EXPECT_EQ(plain.GetQualifierEdit()->GetValue(), "");
  EXPECT_EQ(plain.GetIdentifierEdit()->GetValue(), "ACME");
  EXPECT_FALSE(plain.GetIdentifierEdit()->IsEnabled());
}

// OK reads the controls: the values the controls hold decide, and a refusal keeps the values
// from before.
TEST_F(MacroDialogsTest, EditorRefusesWithItsMessagesAndStaysOpen) {
  CTallvexEditor editor(frame_, manager_.get(), ValidX12Macro(), dir_ + "/dict");
  // The element edit stores upper case.
  editor.GetElementEdit()->SetValue("se01");
  EXPECT_EQ(editor.GetElementEdit()->GetValue(), "SE01");
  // An item without " - " (a definition that did not load) reads as no document.
  editor.GetDocumentList()->Clear();
  editor.GetDocumentList()->Append("850");
  editor.GetDocumentList()->SetSelection(0);
  EXPECT_FALSE(editor.TransferDataFromWindow());
  EXPECT_EQ(editor.GetLastMessage(), "Unable to create Tallvex Macro without a Document.");
  editor.GetDocumentList()->Append("850 - Purchase Order");
  editor.GetDocumentList()->SetSelection(1);
  struct Case {
    const char* element;
    const char* expression;
    bool versionLimit;
    const char* message;  // empty: accepted
  } cases[] = {
      {"", "count(PO1)", false, "Unable to create Tallvex Macro without an Element."},
      {"CTT01", "", false, "Unable to create Tallvex Macro without a Macro."},
      {"SE01", "count(PO1)", false, "Unable to create Tallvex Macros for Control Segments."},
      {"CTT01", "count(PO1", false, "Tallvex Macro is invalid, please correct any issues."},
      {"CTT01", "count(PO1)", true,
       editor.GetVersionList()->GetCount() ? "" : "Unable to associate to an unspecified Dictionary."},
      {"CTT01", "count(PO1)", false, ""},
  };
  for (const auto& c : cases) {
    editor.GetElementEdit()->SetValue(c.element);
    editor.GetExpressionEdit()->SetValue(c.expression);
    editor.GetVersionLimit()->SetValue(c.versionLimit);
    EXPECT_EQ(editor.TransferDataFromWindow(), !*c.message) << c.element << " " << c.expression;
    if (*c.message) {
      EXPECT_EQ(editor.GetLastMessage(), c.message);
    }
  }
  EXPECT_EQ(editor.Values().element, "CTT01");
  EXPECT_EQ(editor.Values().document, "850");
  EXPECT_EQ(editor.Values().standard, "X12");
  EXPECT_EQ(editor.Values().version, "");
}

// The upper-case edits take typed text in the order it was typed, whatever its case, and the
// macro saved holds it so.
TEST_F(MacroDialogsTest, TypedTextInTheUpperCaseEditsKeepsItsOrder) {
  CTallvexMacroStore store;
  LoadStore(store);
  CTallvexMacroManager manager(frame_, manager_.get(), store, MacroManagerFilter{});
  std::vector<std::string> shown;
  manager.SetEditorRunner([&](MacroEditorValues& v) {
    MacroEditorValues start = ValidX12Macro();
    start.element = "";
    start.partnerLimit = true;
    CTallvexEditor editor(frame_, manager_.get(), start, dir_ + "/dict");
    // The editor runs modally as the user meets it; the typing comes from its event loop. Each
    // text is read once as many characters as were typed have arrived (a loaded display may
    // deliver them late). Should a key or the click on OK be lost, the watch ends the editor
    // and the test fails instead of waiting in its loop.
    std::vector<InputScript::Step> steps;
    for (wxTextCtrl* edit : {editor.GetElementEdit(), editor.GetQualifierEdit(), editor.GetIdentifierEdit()}) {
      const std::string typed = edit == editor.GetElementEdit() ? "ctt01" : edit == editor.GetQualifierEdit() ? "zZ" : "acme7b";
      for (auto& step : Steps({ClickOn([edit] { return edit; }), Typing(typed),
                               {Until([edit, n = typed.size()] { return edit->GetValue().length() >= n; }),
                                Do([&shown, edit] { shown.push_back(edit->GetValue().ToStdString()); })}}))
        steps.push_back(std::move(step));
    }
    steps.push_back(Do([&editor] { ClickNow(editor.FindWindow(wxID_OK)); }));
    ModalWatch watch(20000);
    InputScript script(std::move(steps));
    const bool ok = editor.ShowModal() == wxID_OK;
    EXPECT_TRUE(ok) << editor.GetLastMessage();
    v = editor.Values();
    return ok;
  });
  manager.Create();
  EXPECT_EQ(shown, (std::vector<std::string>{"CTT01", "ZZ", "ACME7B"}));
  ASSERT_TRUE(manager.SaveAndClose());
  const std::string saved = UserFile();
  EXPECT_NE(saved.find("X12.850.*.ZZ_ACME7B\tCTT01=count(PO1)\r\n"), std::string::npos) << saved;
}

// An editor that no input closes is ended by the watch with Cancel, and the test it guards
// fails instead of waiting in the editor's loop for ever.
TEST_F(MacroDialogsTest, AnEditorLeftOpenIsEndedByTheWatchAndFails) {
  CTallvexEditor editor(frame_, manager_.get(), ValidX12Macro(), dir_ + "/dict");
  int result = -1;
  // (The failure's check cannot name locals: the run goes through a static.)
  static std::function<void()> run;
  run = [&] {
    ModalWatch watch(1000);
    result = editor.ShowModal();
  };
  EXPECT_NONFATAL_FAILURE(run(), "left open, closed with Cancel");
  run = nullptr;
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_FALSE(editor.IsModal());
}

TEST_F(MacroDialogsTest, EditorCheckSaysWhatIsWrong) {
  MacroEditorValues v = ValidX12Macro();
  v.expression = "count(PO1";
  CTallvexEditor editor(frame_, manager_.get(), v, dir_ + "/dict");
  editor.GetDocumentList()->Clear();
  EXPECT_FALSE(editor.CheckMacro(false));
  EXPECT_EQ(editor.GetLastMessage(), "Tallvex Macros require a Document.");
  editor.GetDocumentList()->Append("850 - Purchase Order");
  editor.GetDocumentList()->SetSelection(0);
  EXPECT_FALSE(editor.CheckMacro(false));
  EXPECT_EQ(editor.GetLastMessage(), "Error parsing: count(PO1\n\nsyntax error");
  editor.GetExpressionEdit()->SetValue("count(PO1)");
  EXPECT_TRUE(editor.CheckMacro(false));
  EXPECT_EQ(editor.GetLastMessage(), "No errors found.");
}

TEST_F(MacroDialogsTest, ManagerDeletesSavesAndTheReloadedStoreKeepsTheDeletion) {
  CTallvexMacroStore store;
  LoadStore(store);
  CTallvexMacroManager manager(frame_, manager_.get(), store, MacroManagerFilter{});
  wxListCtrl* list = manager.GetList();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"CTT01 = count(PO1)", "TDS01 = sum(IT102)"}));
  EXPECT_FALSE(manager.GetEditButton()->IsEnabled());
  manager.Show();
  Shot("macro-manager");

  // Delete without a selection does nothing.
  manager.Delete();
  EXPECT_EQ(list->GetItemCount(), 2);
  Select(list, RowOf(list, "CTT01 = count(PO1)"));
  EXPECT_TRUE(manager.GetDeleteButton()->IsEnabled());
  manager.Delete();
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"TDS01 = sum(IT102)"}));

  // Create through an editor that answers at once.
  manager.SetEditorRunner([](MacroEditorValues& v) {
    EXPECT_EQ(v.standard, "");
    v = ValidX12Macro();
    v.element = "CTT02";
    v.expression = "sum(PO102)";
    v.partner = "ZZ_ACME";
    return true;
  });
  manager.Create();
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"CTT02 = sum(PO102)", "TDS01 = sum(IT102)"}));
  ASSERT_TRUE(manager.SaveAndClose());

  const std::string saved = UserFile();
  EXPECT_NE(saved.find("X12.850.*.*\tCTT01=\r\n"), std::string::npos) << saved;  // deletes the default
  EXPECT_NE(saved.find("X12.850.*.ZZ_ACME\tCTT02=sum(PO102)\r\n"), std::string::npos) << saved;

  CTallvexMacroStore reread;
  LoadStore(reread);
  CTallvexMacroManager again(frame_, manager_.get(), reread, MacroManagerFilter{});
  EXPECT_EQ(Column(again.GetList(), 2),
            (std::vector<std::string>{"CTT02 = sum(PO102)", "TDS01 = sum(IT102)"}));
  EXPECT_EQ(again.GetList()->GetItemText(RowOf(again.GetList(), "CTT02 = sum(PO102)"), 4), "ZZ_ACME");
  EXPECT_EQ(again.GetList()->GetItemText(RowOf(again.GetList(), "TDS01 = sum(IT102)"), 4), "");
}

// The manager as the user works it: a row clicked and Delete clicked take the macro out of the
// list and the store at once; a click on OK writes the user's file and ends the dialog.
TEST_F(MacroDialogsTest, ClickedDeleteAndOkWriteTheUsersFile) {
  CTallvexMacroStore store;
  LoadStore(store);
  CTallvexMacroManager manager(frame_, manager_.get(), store, MacroManagerFilter{});
  wxListCtrl* list = manager.GetList();
  std::vector<std::string> afterDelete;
  std::string savedBeforeOk = "not looked at";
  InputScript script(Steps({{Until([&] { return manager.IsShownOnScreen(); }), Pause(4), Do([&] {
                               wxRect row;
                               list->GetItemRect(RowOf(list, "CTT01 = count(PO1)"), row);
                               wxUIActionSimulator sim;
                               sim.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(30, row.height / 2)));
                               sim.MouseClick();
                             }),
                             Until([&] { return manager.GetDeleteButton()->IsEnabled(); })},
                            ClickOn([&] { return manager.GetDeleteButton(); }),
                            {Pause(2), Do([&] {
                               afterDelete = Column(list, 2);
                               savedBeforeOk = UserFile();
                             })},
                            ClickOn([&] { return manager.FindWindow(wxID_OK); })}));
  wxTimer stop;  // should the clicks not end it, the test ends the dialog itself and fails
  stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (manager.IsModal()) manager.EndModal(wxID_ABORT);
  });
  stop.StartOnce(15000);
  EXPECT_EQ(manager.ShowModal(), wxID_OK);
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }));  // the pause after the last click
  EXPECT_EQ(afterDelete, (std::vector<std::string>{"TDS01 = sum(IT102)"}));
  EXPECT_EQ(savedBeforeOk, "");  // nothing written before OK
  const std::string saved = UserFile();
  EXPECT_NE(saved.find("X12.850.*.*\tCTT01=\r\n"), std::string::npos) << saved;
}

TEST_F(MacroDialogsTest, EscapeEndsTheManagerWithoutSaving) {
  CTallvexMacroStore store;
  LoadStore(store);
  CTallvexMacroManager manager(frame_, manager_.get(), store, MacroManagerFilter{});
  wxListCtrl* list = manager.GetList();
  int result = -1;
  manager.CallAfter([&] {
    manager.Raise();
    list->SetFocus();
    Select(list, RowOf(list, "CTT01 = count(PO1)"));
    manager.Delete();
    EXPECT_EQ(list->GetItemCount(), 1);
    for (int i = 0; i < 10; ++i) {
      Pump(1);
      wxMilliSleep(15);
    }
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
  });
  // Should the key not end it, the test ends the dialog itself and fails.
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (manager.IsModal()) manager.EndModal(wxID_ABORT);
  });
  stop.StartOnce(5000);
  result = manager.ShowModal();
  EXPECT_EQ(result, wxID_CANCEL);
  // The deletion was not saved.
  EXPECT_EQ(UserFile(), "");
}

TEST_F(MacroDialogsTest, ManagerEditsTheSelectedRowAndAFilterListsOneDocument) {
  CTallvexMacroStore store;
  LoadStore(store);
  MacroManagerFilter filter;
  filter.standard = 1;
  filter.document = "850";
  CTallvexMacroManager manager(frame_, manager_.get(), store, filter);
  wxListCtrl* list = manager.GetList();
  ASSERT_EQ(Column(list, 2), (std::vector<std::string>{"CTT01 = count(PO1)"}));
  int runs = 0;
  manager.SetEditorRunner([&](MacroEditorValues& v) {
    ++runs;
    v.expression = "count(PO1)+1";
    return true;
  });
  manager.Edit();  // nothing selected
  EXPECT_EQ(runs, 0);
  Select(list, 0);
  manager.Edit();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"CTT01 = count(PO1)+1"}));
  EXPECT_TRUE(store.IsModified());
  // Cancel in the editor changes nothing.
  manager.SetEditorRunner([](MacroEditorValues&) { return false; });
  manager.Edit();
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"CTT01 = count(PO1)+1"}));
}

}  // namespace
}  // namespace tarn::ui::test
